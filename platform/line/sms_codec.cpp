#include "sms_codec.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "civil_time.h"
#include "handset/utf8.h"

namespace handset::phone {
namespace {

bool SameText(const unsigned char* a, const unsigned char* b) {
    size_t length = UnicodeLength(a);
    return length == UnicodeLength(b) && std::memcmp(a, b, 2 * length) == 0;
}

// Whether every part reads back as it was written once framed in the 7-bit alphabet.
bool RoundTripsInGsm7(const GSM_MultiSMSMessage& parts) {
    for (int i = 0; i < parts.Number; ++i) {
        GSM_SMSMessage framed = parts.SMS[i];
        unsigned char frame[GSM_MAX_SMS_LENGTH * 2];
        int length = 0;
        if (GSM_EncodeSMSFrame(nullptr, &framed, frame, PHONE_SMSSubmit, &length, TRUE) !=
            ERR_NONE) {
            return false;
        }
        GSM_SMSMessage back;
        GSM_SetDefaultSMSData(&back);
        if (GSM_DecodeSMSFrame(nullptr, &back, frame, PHONE_SMSSubmit) != ERR_NONE ||
            !SameText(back.Text, parts.SMS[i].Text)) {
            return false;
        }
    }
    return true;
}

GSM_Error EncodeAs(const std::vector<unsigned char>& text, bool unicode,
                   GSM_MultiSMSMessage* parts) {
    GSM_MultiPartSMSInfo info;
    GSM_ClearMultiPartSMSInfo(&info);
    info.EntriesNum = 1;
    info.UnicodeCoding = unicode ? TRUE : FALSE;
    info.Entries[0].ID = SMS_ConcatenatedTextLong;
    info.Entries[0].Buffer = const_cast<unsigned char*>(text.data());
    std::memset(parts, 0, sizeof *parts);
    return GSM_EncodeMultiPartSMS(nullptr, &info, parts);
}

// FNV-1a: a stable digest of what a message holds, part of its identity.
uint64_t Digest(uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

uint64_t TicksOf(const GSM_DateTime& time) {
    kernel::CivilTime civil{
        {time.Year, static_cast<unsigned>(time.Month), static_cast<unsigned>(time.Day)},
        static_cast<unsigned>(time.Hour),
        static_cast<unsigned>(time.Minute),
        static_cast<unsigned>(time.Second),
        0};
    uint64_t ticks = 0;
    if (!kernel::TicksFromCivil(civil, &ticks)) {
        return 0;
    }
    // The network stamps its local time with its offset from UTC.
    int64_t offset = static_cast<int64_t>(time.Timezone) * kernel::kTicksPerSecond;
    return static_cast<uint64_t>(static_cast<int64_t>(ticks) - offset);
}

bool IsConcatenated(const GSM_SMSMessage& part) {
    return part.UDH.Type == UDH_ConcatenatedMessages ||
           part.UDH.Type == UDH_ConcatenatedMessages16bit;
}

std::u16string TextOf(GSM_MultiSMSMessage& message) {
    GSM_MultiPartSMSInfo info;
    GSM_ClearMultiPartSMSInfo(&info);
    std::u16string text;
    if (GSM_DecodeMultiPartSMS(nullptr, &info, &message, FALSE) && info.EntriesNum > 0 &&
        info.Entries[0].Buffer != nullptr) {
        text = FromGammu(info.Entries[0].Buffer);
    } else {
        // Parts the decoder does not join (a single one without header): their texts
        // in order.
        for (int i = 0; i < message.Number; ++i) {
            text += FromGammu(message.SMS[i].Text);
        }
    }
    GSM_FreeMultiPartSMSInfo(&info);
    return text;
}

} // namespace

void ToGammu(std::u16string_view text, unsigned char* out, size_t capacity) {
    size_t units = std::min(text.size(), capacity / 2 - 1);
    for (size_t i = 0; i < units; ++i) {
        out[2 * i] = static_cast<unsigned char>(text[i] >> 8);
        out[2 * i + 1] = static_cast<unsigned char>(text[i] & 0xFF);
    }
    out[2 * units] = out[2 * units + 1] = 0;
}

std::u16string FromGammu(const unsigned char* text) {
    std::u16string out;
    for (size_t i = 0; text[i] != 0 || text[i + 1] != 0; i += 2) {
        out.push_back(static_cast<char16_t>((text[i] << 8) | text[i + 1]));
    }
    return out;
}

std::string Utf8FromGammu(const unsigned char* text) {
    return utf8::Utf8FromUtf16(FromGammu(text));
}

std::optional<EncodedText> Encode(std::u16string_view text, int reference, std::string* error) {
    std::vector<unsigned char> buffer(2 * text.size() + 2);
    ToGammu(text, buffer.data(), buffer.size());
    EncodedText encoded;
    encoded.parts = std::make_unique<GSM_MultiSMSMessage>();
    GSM_Error status = EncodeAs(buffer, false, encoded.parts.get());
    if (status == ERR_NONE && !RoundTripsInGsm7(*encoded.parts)) {
        encoded.encoding = Encoding::Ucs2;
        status = EncodeAs(buffer, true, encoded.parts.get());
    }
    if (status != ERR_NONE || encoded.parts->Number < 1) {
        *error = std::string("the text cannot be made into SMS: ") + GSM_ErrorString(status);
        return std::nullopt;
    }
    GSM_MultiSMSMessage& parts = *encoded.parts;
    if (IsConcatenated(parts.SMS[0])) {
        encoded.reference = parts.SMS[0].UDH.ID8bit;
        if (reference >= 0) {
            for (int i = 0; i < parts.Number; ++i) {
                parts.SMS[i].UDH.ID8bit = reference;
                GSM_EncodeUDHHeader(nullptr, &parts.SMS[i].UDH);
            }
            encoded.reference = reference;
        }
    }
    return encoded;
}

std::optional<Segments> Measure(std::u16string_view text) {
    std::string ignored;
    std::optional<EncodedText> encoded = Encode(text, -1, &ignored);
    if (!encoded) {
        return std::nullopt;
    }
    return Segments{encoded->encoding, encoded->parts->Number};
}

const char* EncodingName(Encoding encoding) {
    return encoding == Encoding::Gsm7 ? "gsm7" : "ucs2";
}

std::vector<ReceivedMessage> Join(const std::vector<GSM_SMSMessage>& incoming) {
    // The linker takes and gives messages of one part each, null-terminated.
    std::vector<std::unique_ptr<GSM_MultiSMSMessage>> singles;
    std::vector<GSM_MultiSMSMessage*> input;
    for (const GSM_SMSMessage& part : incoming) {
        auto single = std::make_unique<GSM_MultiSMSMessage>();
        std::memset(single.get(), 0, sizeof *single);
        single->Number = 1;
        single->SMS[0] = part;
        input.push_back(single.get());
        singles.push_back(std::move(single));
    }
    input.push_back(nullptr);
    std::vector<GSM_MultiSMSMessage*> output(input.size(), nullptr);
    std::vector<ReceivedMessage> messages;
    if (GSM_LinkSMS(nullptr, input.data(), output.data(), FALSE) != ERR_NONE) {
        return messages;
    }
    for (GSM_MultiSMSMessage* linked : output) {
        if (linked == nullptr) {
            break;
        }
        const GSM_SMSMessage& first = linked->SMS[0];
        bool whole = !IsConcatenated(first) || linked->Number >= first.UDH.AllParts;
        if (whole && linked->Number > 0) {
            ReceivedMessage message;
            message.from = Utf8FromGammu(first.Number);
            message.at = TicksOf(first.DateTime);
            message.text = TextOf(*linked);
            uint64_t hash = 1469598103934665603ull;
            for (int i = 0; i < linked->Number; ++i) {
                const GSM_SMSMessage& part = linked->SMS[i];
                message.parts.push_back(part);
                message.identity +=
                    std::to_string(part.Folder) + ":" + std::to_string(part.Location) + ",";
                hash = Digest(hash, part.Number, 2 * UnicodeLength(part.Number));
                hash = Digest(hash, part.Text, 2 * UnicodeLength(part.Text));
                hash = Digest(hash, &part.DateTime, sizeof part.DateTime);
                hash = Digest(hash, part.UDH.Text, static_cast<size_t>(part.UDH.Length));
            }
            char digest[17];
            std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
            message.identity += digest;
            messages.push_back(std::move(message));
        }
        free(linked);
    }
    return messages;
}

} // namespace handset::phone
