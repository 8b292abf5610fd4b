// Opening the selected message, Reply, Forward and New. The screens work on a copy of
// the record, never on MessageTable itself.
// The table type comes before common/shell.h, whose pointer of the same name hides it.
#include "msglist/message_handover.h"
#include "store/message_table.h"

#include "common/shell.h"
#include "msglist/folder_view.h"
#include "screens/compose.h"
#include "screens/read_view.h"

namespace {

// The copy the open screen works on; the screens are modal, so one copy is enough and
// it outlives the screen that received it.
MessageRecord HandedRecord;
MessageHandover Handover = {MessageScreen::None, nullptr};

// A copy of the selected record, or null when nothing is selected or the selected item
// has no record behind it.
MessageRecord* CopySelectedRecord() {
    if (MessageTable == nullptr) {
        return nullptr;
    }
    int index = SelectedMessageItem();
    if (index < 0 || index >= MessageTable->count) {
        return nullptr;
    }
    HandedRecord = MessageTable->records[index];
    return &HandedRecord;
}

// The screen's result is ignored, and nothing in the list changes when it closes.
void OpenMessageScreen(HWND window, MessageScreen screen, MessageRecord* record) {
    Handover = {screen, record};
    if (screen == MessageScreen::ReadView) {
        OpenReadView(window, record);
    } else {
        OpenCompose(window, record);
    }
}

void ComposeFromSelected(HWND window, LONG mode) {
    MessageRecord* copy = CopySelectedRecord();
    if (copy != nullptr) {
        copy->mode = mode;
        OpenMessageScreen(window, MessageScreen::Compose, copy);
    }
}

} // namespace

MessageHandover LastMessageHandover() {
    return Handover;
}

void OpenSelectedMessage(HWND window) {
    MessageRecord* copy = CopySelectedRecord();
    if (copy == nullptr) {
        return;
    }
    FolderId folder = MessageTable->folder;
    if (folder == FolderDrafts || folder == FolderOutbox) {
        copy->mode = ComposeEdit;
        OpenMessageScreen(window, MessageScreen::Compose, copy);
    } else {
        OpenMessageScreen(window, MessageScreen::ReadView, copy);
    }
}

int ReplyToSelectedMessage(HWND window, int) {
    ComposeFromSelected(window, ComposeReply);
    return 0;
}

int ForwardSelectedMessage(HWND window, int) {
    ComposeFromSelected(window, ComposeForward);
    return 0;
}

int ComposeNewMessage(HWND window, int) {
    OpenMessageScreen(window, MessageScreen::Compose, nullptr);
    return 0;
}
