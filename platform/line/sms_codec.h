// Texts to SMS parts and back, with libGammu's encoder and decoder.
#pragma once

#include <gammu.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "handset/phone.h"

namespace handset::phone {

// Gammu's texts are UCS-2 big-endian, two zero bytes at the end.
void ToGammu(std::u16string_view text, unsigned char* out, size_t capacity);
std::u16string FromGammu(const unsigned char* text);
std::string Utf8FromGammu(const unsigned char* text);

// The parts of `text`, in GSM 7-bit when every character round-trips through it, else
// in UCS-2. A `reference` of 0 to 255 is written into every part's concatenation header
// (so that parts sent again join the ones sent before); -1 keeps the one chosen here.
// Absent with `error` when the text does not fit in the most parts a message can have.
struct EncodedText {
    Encoding encoding = Encoding::Gsm7;
    std::unique_ptr<GSM_MultiSMSMessage> parts;
    int reference = -1; // the concatenation reference, -1 for a single part
};
std::optional<EncodedText> Encode(std::u16string_view text, int reference, std::string* error);

// A message as it arrived: its parts joined, the sender's number, the network's time
// (FILETIME ticks, UTC), and each part's place on the phone.
struct ReceivedMessage {
    std::string from;
    uint64_t at = 0;
    std::u16string text;
    std::vector<GSM_SMSMessage> parts;
    std::string identity; // what names it on the phone, for the store
};
// Joins the incoming parts read from the phone into messages; parts of a message that
// has not wholly arrived yet are left out (they stay on the phone).
std::vector<ReceivedMessage> Join(const std::vector<GSM_SMSMessage>& incoming);

} // namespace handset::phone
