// Entry identifiers: four zero flag bytes, the object type (MAPI_STORE, MAPI_FOLDER,
// MAPI_MESSAGE), the store's id and the object's id, little-endian.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>

namespace handset::mapi {

inline constexpr size_t kEntryIdSize = 4 + 1 + 4 + 8;

struct EntryId {
    ULONG objectType;
    int64_t storeId;
    int64_t objectId;
};

std::array<BYTE, kEntryIdSize> EncodeEntryId(const EntryId& id);
// The same written at `to`, which has room for kEntryIdSize bytes.
void EncodeEntryIdInto(const EntryId& id, BYTE* to);
// Absent when the bytes are not an entry identifier of this store.
std::optional<EntryId> DecodeEntryId(ULONG size, const BYTE* bytes);

} // namespace handset::mapi
