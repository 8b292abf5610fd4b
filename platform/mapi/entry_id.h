// Entry identifiers: four zero flag bytes, the object type (MAPI_STORE, MAPI_FOLDER,
// MAPI_MESSAGE), the store's id and the object's id, little-endian.
#pragma once

#include <cemapi.h>
#include <windows.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace handset::mapi {

inline constexpr size_t kEntryIdSize = 4 + 1 + 4 + 8;

struct EntryId {
    ULONG objectType;
    int64_t storeId;
    int64_t objectId;
};

namespace entry_id {

// The identifiers are little-endian whatever the host: on a little-endian host (every
// handset and emulator) a copy, else byte by byte.
template <typename T> void PutLittle(BYTE* to, T value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(to, &value, sizeof value);
    } else {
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

} // namespace entry_id

// Written at `to`, which has room for kEntryIdSize bytes. Inline, with the reading: a
// folder read writes one and reads one for every message.
inline void EncodeEntryIdInto(const EntryId& id, BYTE* to) {
    entry_id::PutLittle(to, uint32_t{0});
    to[4] = static_cast<BYTE>(id.objectType);
    entry_id::PutLittle(to + 5, static_cast<uint32_t>(id.storeId));
    entry_id::PutLittle(to + 9, static_cast<uint64_t>(id.objectId));
}

inline std::array<BYTE, kEntryIdSize> EncodeEntryId(const EntryId& id) {
    std::array<BYTE, kEntryIdSize> bytes;
    EncodeEntryIdInto(id, bytes.data());
    return bytes;
}

// Absent when the bytes are not an entry identifier of this store.
inline std::optional<EntryId> DecodeEntryId(ULONG size, const BYTE* bytes) {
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
    id.storeId = entry_id::GetLittle<uint32_t>(bytes + 5);
    id.objectId = static_cast<int64_t>(entry_id::GetLittle<uint64_t>(bytes + 9));
    return id;
}

} // namespace handset::mapi
