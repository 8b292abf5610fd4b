// Message boxes for tests and fuzzing: answer at once instead of waiting for keys.
#pragma once

#include <string>
#include <vector>

namespace handset::user {

struct RecordedMessageBox {
    std::u16string caption;
    std::u16string text;
    unsigned type;  // the MB_* style passed
    bool owned;     // an owner window was given
};

// While on, MessageBoxW shows nothing, records the box and answers `answer` (IDOK or
// IDCANCEL; a box without Cancel answers IDOK) at once, on any thread.
void AutoAnswerMessageBoxes(bool on, int answer = 1);
std::vector<RecordedMessageBox> RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

}  // namespace handset::user
