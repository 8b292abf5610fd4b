/*
 * Turns an EntryId into 17 bytes and back. EncodeEntryId provides the array and EncodeEntryIdInto
 * fills it at offsets 0, 4, 5 and 9; DecodeEntryId reads the same offsets, so the two must change
 * together. Decoding gives nothing for a null pointer, another size, a nonzero flag byte or an
 * object type other than the three it accepts. No state is kept between calls.
 */
#include "entry_id.h"

#include <cemapi.h>

#include <bit>
#include <cstring>

namespace handset::mapi {

namespace {

// The identifiers are little-endian whatever the host: on a little-endian host (every
// handset and emulator) a copy, else byte by byte.
template <typename T> void PutLittle(BYTE* to, T value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(to, &value, sizeof value);
    } else {
        // For 258 (0x0102) byte 0 gets 2, byte 1 gets 1 and the rest get 0.
        for (size_t i = 0; i < sizeof value; ++i) {
            to[i] = static_cast<BYTE>(value >> (8 * i));
        }
    }
}

template <typename T> T GetLittle(const BYTE* from) {
    T value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, from, sizeof value);
    } else {
        for (size_t i = 0; i < sizeof value; ++i) {
            value |= static_cast<T>(from[i]) << (8 * i);
        }
    }
    return value;
}

} // namespace

std::array<BYTE, kEntryIdSize> EncodeEntryId(const EntryId& id) {
    std::array<BYTE, kEntryIdSize> bytes;
    EncodeEntryIdInto(id, bytes.data());
    return bytes;
}

void EncodeEntryIdInto(const EntryId& id, BYTE* to) {
    PutLittle(to, uint32_t{0});
    to[4] = static_cast<BYTE>(id.objectType);
    // Four bytes hold the store's id, so values from 0 to 4294967295 come back unchanged.
    PutLittle(to + 5, static_cast<uint32_t>(id.storeId));
    PutLittle(to + 9, static_cast<uint64_t>(id.objectId));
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
    id.storeId = GetLittle<uint32_t>(bytes + 5);
    id.objectId = static_cast<int64_t>(GetLittle<uint64_t>(bytes + 9));
    return id;
}

} // namespace handset::mapi
