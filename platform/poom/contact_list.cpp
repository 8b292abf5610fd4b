#include "contact_list.h"

namespace handset::poom {
namespace {

// Contacts read at once: few enough that a reader that stops early reads few it does not
// need; each batch runs the query once more, which costs far less than the rows it saves.
constexpr int kBatch = 16;

} // namespace

std::shared_ptr<ContactList> ContactList::Take(std::shared_ptr<ContactsConnection> connection) {
    int count = 0;
    int64_t last = 0;
    std::string error;
    {
        std::lock_guard guard(connection->lock);
        if (!connection->db || !connection->db->Extent(&count, &last, &error)) {
            return nullptr;
        }
    }
    return std::shared_ptr<ContactList>(new ContactList(std::move(connection), count, last));
}

bool ContactList::Text(int index, std::string StoredContact::*field, std::string* text) {
    std::lock_guard guard(connection_->lock);
    std::string error;
    while (static_cast<int>(read_.size()) < index) {
        size_t before = read_.size();
        if (!connection_->db ||
            !connection_->db->ReadRange(&readUpTo_, last_, kBatch, &read_, &error) ||
            read_.size() == before) {
            return false;
        }
    }
    *text = read_[static_cast<size_t>(index - 1)].*field;
    return true;
}

} // namespace handset::poom
