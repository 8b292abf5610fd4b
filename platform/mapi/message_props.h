// A message's properties as GetProps and the contents table give them.
#pragma once

#include <vector>

#include "listed_row.h"
#include "message_data.h"
#include "props.h"

namespace handset::mapi {

// A number or a time a message may lack: false when it does.
bool WriteLong(PropWriter& writer, SPropValue& value, ULONG tag, const std::optional<LONG>& number);
bool WriteTime(PropWriter& writer, SPropValue& value, ULONG tag,
               const std::optional<uint64_t>& ticks);

// False when the message lacks the property.
bool WriteMessageProperty(const MessageData& message, int64_t storeId, ULONG tag,
                          PropWriter& writer, SPropValue& value);
std::vector<ULONG> MessagePropertyTags(const MessageData& message);

// The same for a message copied from a listed row.
bool WriteCopiedProperty(const RowCopy& row, int64_t storeId, ULONG tag, PropWriter& writer,
                         SPropValue& value);
std::vector<ULONG> CopiedPropertyTags(const RowCopy& row);

} // namespace handset::mapi
