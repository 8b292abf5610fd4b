/*
 * Packs an entry identifier into a fixed 17 bytes and unpacks it again, byte by byte through
 * shifts, so that the layout does not depend on the machine's byte order. Both functions use the
 * same offsets (type at 4, store at 5, object at 9) and must change together.
 */
#include "entry_id.h"

#include <cemapi.h>

namespace handset::mapi {

std::array<BYTE, kEntryIdSize> EncodeEntryId(const EntryId& id) {
    std::array<BYTE, kEntryIdSize> bytes{};
    bytes[4] = static_cast<BYTE>(id.objectType);
    // Only the low 32 bits are kept, so a store id round-trips from 0 to 4294967295. Id 0x0102
    // becomes the bytes 02 01 00 00.
    auto store = static_cast<uint32_t>(id.storeId);
    for (int i = 0; i < 4; ++i) {
        bytes[5 + i] = static_cast<BYTE>(store >> (8 * i));
    }
    auto object = static_cast<uint64_t>(id.objectId);
    for (int i = 0; i < 8; ++i) {
        bytes[9 + i] = static_cast<BYTE>(object >> (8 * i));
    }
    return bytes;
}

std::optional<EntryId> DecodeEntryId(ULONG size, const BYTE* bytes) {
    if (size != kEntryIdSize || bytes == nullptr) {
        return std::nullopt;
    }
    if (bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 0) {
        return std::nullopt;
    }
    EntryId id;
    id.objectType = bytes[4];
    if (id.objectType != MAPI_STORE && id.objectType != MAPI_FOLDER &&
        id.objectType != MAPI_MESSAGE) {
        return std::nullopt;
    }
    uint32_t store = 0;
    for (int i = 0; i < 4; ++i) {
        store |= static_cast<uint32_t>(bytes[5 + i]) << (8 * i);
    }
    uint64_t object = 0;
    for (int i = 0; i < 8; ++i) {
        object |= static_cast<uint64_t>(bytes[9 + i]) << (8 * i);
    }
    id.storeId = store;
    id.objectId = static_cast<int64_t>(object);
    return id;
}

} // namespace handset::mapi
