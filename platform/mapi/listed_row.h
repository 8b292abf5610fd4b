// The row a folder listing stands on. A message opened from it right after it was listed
// copies the row at once, without a second query: its numbers, and its texts into the
// message itself when they fit, so that opening it needs no heap block and the message
// shares nothing with the listing afterwards. Every call here is made with the database
// mutex held.
#pragma once

#include <cemapi.h>

#include <memory>
#include <optional>
#include <vector>

#include "message_data.h"

namespace handset::mapi {

// A listed message as a message opened from its row keeps it.
struct RowCopy {
    // The subject and the sender, each ended: an SMS and its sender fit many times over.
    static constexpr size_t kTextUnits = 720;

    int64_t id = 0;
    std::optional<LONG> flags;
    std::optional<LONG> status;
    std::optional<uint64_t> deliveryTime;
    std::optional<uint64_t> modificationTime;
    // The texts' lengths in units, -1 for a missing one; the sender starts after the
    // subject's end.
    int32_t subjectLength = -1;
    int32_t senderLength = -1;
    char16_t texts[kTextUnits];

    const char16_t* Sender() const { return texts + (subjectLength < 0 ? 0 : subjectLength + 1); }
};

class ListedRow {
  public:
    // The message the row holds, or 0 when it is on none that may be opened from it.
    int64_t ListedId() const { return listedId_; }
    int64_t ListedFolder() const { return folderId_; }

    // The row into `copy`; false when its texts do not fit there.
    virtual bool CopyRow(RowCopy* copy) const = 0;
    // The whole row, with the recipients of a message without a sender.
    virtual void ReadRow(MessageData* row) = 0;
    // The recipients of the row's message as the listing reads them along; null when it
    // cannot give them.
    virtual std::shared_ptr<std::vector<RecipientData>> RowRecipients() = 0;

    // The row is no longer opened from the listing (it moves on, or the store is written).
    void Leave() { listedId_ = 0; }

  protected:
    ~ListedRow() = default;

    int64_t listedId_ = 0;
    int64_t folderId_ = 0;
};

} // namespace handset::mapi
