// What the UI dump shows of each control besides its window: list view columns and rows,
// list box strings and selection, edit selection, limit and input mode.
#include <aygshell.h>
#include <commctrl.h>

#include <nlohmann/json.hpp>

#include "control_dump.h"
#include "edit_state.h"
#include "json_text.h"
#include "listbox_state.h"
#include "listview_state.h"

namespace handset::controls {

void DumpListView(HWND window, nlohmann::json& object) {
    StateLock lock(StateMutex());
    ListViewState* state = ListViews().FindLocked(window);
    if (state == nullptr) {
        return;
    }
    nlohmann::json columns = nlohmann::json::array();
    for (const ListColumn& column : state->model.Columns()) {
        columns.push_back(column.width);
    }
    nlohmann::json items = nlohmann::json::array();
    for (int row = 0; row < state->model.RowCount(); ++row) {
        nlohmann::json texts = nlohmann::json::array();
        const RowTexts& shown = state->model.Row(row).texts;
        for (int i = 0; i < shown.Count(); ++i) {
            texts.push_back(JsonText(shown.Get(i)));
        }
        items.push_back({{"texts", texts}, {"state", state->model.State(row)}});
    }
    object["columns"] = columns;
    object["items"] = items;
}

void DumpListBox(HWND window, nlohmann::json& object) {
    StateLock lock(StateMutex());
    ListBoxState* state = ListBoxes().FindLocked(window);
    if (state == nullptr) {
        return;
    }
    nlohmann::json strings = nlohmann::json::array();
    for (const ListBoxItem& item : state->items) {
        strings.push_back(JsonText(item.text));
    }
    object["strings"] = strings;
    // No selection (a negative index) is written as JSON null, so a reader cannot take it for a
    // row.
    object["cursel"] = state->selection >= 0 ? nlohmann::json(state->selection) : nlohmann::json();
}

void DumpEdit(HWND window, nlohmann::json& object) {
    StateLock lock(StateMutex());
    EditState* state = Edits().FindLocked(window);
    if (state == nullptr) {
        return;
    }
    // Two plain numbers in braces become an array: a selection from 2 to 5 is written as [2, 5].
    object["selection"] = {state->text.SelectionStart(), state->text.SelectionEnd()};
    object["limit"] = state->text.Limit();
    // A mode other than these two keeps its raw number. Each branch is wrapped in json because the
    // conditional operator needs one common type for text and number.
    object["inputmode"] = state->inputMode == EIM_NUMBERS ? nlohmann::json("numbers")
                          : state->inputMode == EIM_TEXT  ? nlohmann::json("text")
                                                          : nlohmann::json(state->inputMode);
}

} // namespace handset::controls
