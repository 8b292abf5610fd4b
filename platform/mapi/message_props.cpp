/*
 * Turns the fields of a MessageData into MAPI property values, one tag at a time, and lists the
 * tags a message can answer. WriteMessageProperty chooses the field by tag and passes it to the
 * PropWriter, with small helpers that turn an empty optional into false. MessagePropertyTags tests
 * the same fields, so each tag it returns is one that WriteMessageProperty can write. A property
 * added to one function has to be added to the other.
 */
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

bool WriteLong(PropWriter& writer, SPropValue& value, ULONG tag,
               const std::optional<LONG>& number) {
    if (!number) {
        return false;
    }
    writer.Long(value, tag, *number);
    return true;
}

bool WriteTime(PropWriter& writer, SPropValue& value, ULONG tag,
               const std::optional<uint64_t>& ticks) {
    if (!ticks) {
        return false;
    }
    writer.Time(value, tag, *ticks);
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

// Never empty, as the object type does not depend on the message's fields.
std::vector<ULONG> MessagePropertyTags(const MessageData& message) {
    std::vector<ULONG> tags = {PR_OBJECT_TYPE};
    if (message.id != 0) {
        tags.push_back(PR_ENTRYID);
    }
    if (message.subject) {
        tags.push_back(PR_SUBJECT);
    }
    if (message.sender) {
        tags.push_back(PR_SENDER_EMAIL_ADDRESS);
    }
    if (message.flags) {
        tags.push_back(PR_MESSAGE_FLAGS);
    }
    if (message.status) {
        tags.push_back(PR_MSG_STATUS);
    }
    if (message.deliveryTime) {
        tags.push_back(PR_MESSAGE_DELIVERY_TIME);
    }
    if (message.modificationTime) {
        tags.push_back(PR_LAST_MODIFICATION_TIME);
    }
    return tags;
}

} // namespace handset::mapi
