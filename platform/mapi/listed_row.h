// The row a folder listing stands on. A message opened from it reads its properties
// from the listing's statement while the listing stays there, so that a folder read
// copies each message once, into the property values it asks for; when the listing
// moves on, each such message is given the row as read. Every call here is made with
// the database mutex held.
#pragma once

#include <cemapi.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "message_data.h"
#include "props.h"

namespace handset::mapi {

// A message reading from a listed row.
class RowReader {
  public:
    // The listing leaves the row: from now on the message answers from `row`.
    virtual void TakeRow(MessageData&& row) = 0;

  protected:
    ~RowReader() = default;
};

class ListedRow {
  public:
    // The message the row holds, or 0 when it is on none that may be opened from it.
    int64_t ListedId() const { return listedId_; }
    int64_t ListedFolder() const { return folderId_; }

    // GetProps of the row's message, as the message would answer it; one property of it
    // (false when the message lacks it).
    virtual HRESULT GetRowProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                                LPSPropValue* props) = 0;
    virtual bool WriteRowProperty(ULONG tag, PropWriter& writer, SPropValue& value) const = 0;
    // The whole row, with the recipients of a message without a sender.
    virtual void ReadRow(MessageData* row) = 0;
    // The recipients of the row's message as the listing reads them along; null when it
    // cannot give them.
    virtual std::shared_ptr<std::vector<RecipientData>> RowRecipients() = 0;

    void Attach(RowReader* reader) { readers_.push_back(reader); }
    void Detach(RowReader* reader) {
        readers_.erase(std::find(readers_.begin(), readers_.end(), reader));
    }

    // Gives every reader the row as read; the row is no longer opened from the listing.
    void Leave() {
        listedId_ = 0;
        for (RowReader* reader : readers_) {
            MessageData row;
            ReadRow(&row);
            reader->TakeRow(std::move(row));
        }
        readers_.clear();
    }

  protected:
    ~ListedRow() = default;

    int64_t listedId_ = 0;
    int64_t folderId_ = 0;

  private:
    std::vector<RowReader*> readers_;
};

} // namespace handset::mapi
