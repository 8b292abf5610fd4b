#include "message_props.h"

#include "entry_id.h"

namespace handset::mapi {
namespace {

// On false nothing is written and `value` is as the caller left it; WriteLong and WriteTime do the
// same.
bool WriteText(PropWriter& writer, SPropValue& value, ULONG tag,
               const std::optional<std::u16string>& text) {
    if (!text) {
        return false;
    }
    writer.String(value, tag, *text);
    return true;
}

} // namespace

bool WriteMessageProperty(const MessageData& message, int64_t storeId, ULONG tag,
                          PropWriter& writer, SPropValue& value) {
    // The whole tag is compared, including the property type in its low 16 bits, so a known
    // property asked for with another type ends in the default case.
    switch (tag) {
    case PR_ENTRYID: {
        if (message.id == 0) {
            return false; // not stored yet
        }
        // The identifier carries the store as well as the message's row id, hence the storeId
        // parameter.
        auto id = EncodeEntryId({MAPI_MESSAGE, storeId, message.id});
        writer.Binary(value, tag, id.data(), id.size());
        return true;
    }
    case PR_OBJECT_TYPE: writer.Long(value, tag, MAPI_MESSAGE); return true;
    case PR_SUBJECT: return WriteText(writer, value, tag, message.subject);
    case PR_SENDER_EMAIL_ADDRESS: return WriteText(writer, value, tag, message.sender);
    case PR_MESSAGE_FLAGS: return WriteLong(writer, value, tag, message.flags);
    case PR_MSG_STATUS: return WriteLong(writer, value, tag, message.status);
    case PR_MESSAGE_DELIVERY_TIME: return WriteTime(writer, value, tag, message.deliveryTime);
    case PR_LAST_MODIFICATION_TIME: return WriteTime(writer, value, tag, message.modificationTime);
    default: return false;
    }
}

namespace {

// GetProps's answer to no tags: the properties a message has, in this order.
std::vector<ULONG> PresentTags(bool stored, bool subject, bool sender, bool flags, bool status,
                               bool delivery, bool modification) {
    std::vector<ULONG> tags = {PR_OBJECT_TYPE};
    const std::pair<bool, ULONG> present[] = {{stored, PR_ENTRYID},
                                              {subject, PR_SUBJECT},
                                              {sender, PR_SENDER_EMAIL_ADDRESS},
                                              {flags, PR_MESSAGE_FLAGS},
                                              {status, PR_MSG_STATUS},
                                              {delivery, PR_MESSAGE_DELIVERY_TIME},
                                              {modification, PR_LAST_MODIFICATION_TIME}};
    for (const auto& [has, tag] : present) {
        if (has) {
            tags.push_back(tag);
        }
    }
    return tags;
}

} // namespace

std::vector<ULONG> MessagePropertyTags(const MessageData& message) {
    return PresentTags(message.id != 0, message.subject.has_value(), message.sender.has_value(),
                       message.flags.has_value(), message.status.has_value(),
                       message.deliveryTime.has_value(), message.modificationTime.has_value());
}

std::vector<ULONG> CopiedPropertyTags(const RowCopy& row) {
    return PresentTags(true, row.subjectLength >= 0, row.senderLength >= 0, row.flags.has_value(),
                       row.status.has_value(), row.deliveryTime.has_value(),
                       row.modificationTime.has_value());
}

} // namespace handset::mapi
