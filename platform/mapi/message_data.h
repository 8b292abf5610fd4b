// What the store keeps of a message and its recipients; absent values are
// properties the message lacks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace handset::mapi {

struct RecipientData {
    std::optional<std::u16string> displayName;
    std::u16string address;
    std::u16string addressType;
    LONG recipientType = 1;
};

struct MessageData {
    int64_t id = 0; // 0 until stored
    int64_t folderId = 0;
    std::optional<std::u16string> subject;
    std::optional<LONG> flags;
    std::optional<std::u16string> sender;
    std::optional<uint64_t> deliveryTime;
    std::optional<uint64_t> modificationTime;
    std::optional<LONG> status;
    // The recipients, when the listing that gave the message read them along.
    std::optional<std::vector<RecipientData>> listedRecipients;
};

} // namespace handset::mapi
