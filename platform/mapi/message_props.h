// A message's properties as GetProps and the contents table give them.
#pragma once

#include <vector>

#include "entry_id.h"
#include "listed_row.h"
#include "message_data.h"
#include "props.h"

namespace handset::mapi {

// A number or a time a message may lack: false when it does.
inline bool WriteLong(PropWriter& writer, SPropValue& value, ULONG tag,
                      const std::optional<LONG>& number) {
    if (!number) {
        return false;
    }
    writer.Long(value, tag, *number);
    return true;
}

inline bool WriteTime(PropWriter& writer, SPropValue& value, ULONG tag,
                      const std::optional<uint64_t>& ticks) {
    if (!ticks) {
        return false;
    }
    writer.Time(value, tag, *ticks);
    return true;
}

// False when the message lacks the property.
bool WriteMessageProperty(const MessageData& message, int64_t storeId, ULONG tag,
                          PropWriter& writer, SPropValue& value);
std::vector<ULONG> MessagePropertyTags(const MessageData& message);

// A text copied from a listed row, -1 long when missing.
inline bool WriteCopiedText(PropWriter& writer, SPropValue& value, ULONG tag, const char16_t* text,
                            int32_t length) {
    if (length < 0) {
        return false;
    }
    writer.String(value, tag, std::u16string_view(text, static_cast<size_t>(length)));
    return true;
}

// The same for a message copied from a listed row: inline, as every property a folder
// read asks for is one of these.
inline bool WriteCopiedProperty(const RowCopy& row, int64_t storeId, ULONG tag, PropWriter& writer,
                                SPropValue& value) {
    switch (tag) {
    case PR_ENTRYID:
        if (BYTE* id = writer.Bytes(value, tag, kEntryIdSize)) {
            EncodeEntryIdInto({MAPI_MESSAGE, storeId, row.id}, id);
        }
        return true;
    case PR_OBJECT_TYPE: writer.Long(value, tag, MAPI_MESSAGE); return true;
    case PR_SUBJECT: return WriteCopiedText(writer, value, tag, row.texts, row.subjectLength);
    case PR_SENDER_EMAIL_ADDRESS:
        return WriteCopiedText(writer, value, tag, row.Sender(), row.senderLength);
    case PR_MESSAGE_FLAGS: return WriteLong(writer, value, tag, row.flags);
    case PR_MSG_STATUS: return WriteLong(writer, value, tag, row.status);
    case PR_MESSAGE_DELIVERY_TIME: return WriteTime(writer, value, tag, row.deliveryTime);
    case PR_LAST_MODIFICATION_TIME: return WriteTime(writer, value, tag, row.modificationTime);
    default: return false;
    }
}

std::vector<ULONG> CopiedPropertyTags(const RowCopy& row);

} // namespace handset::mapi
