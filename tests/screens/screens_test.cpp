/*
 * Runs a single screen inside a small host program and lets tests drive and inspect it. An Open
 * method fills the plan, OpenHosted publishes it and starts HostEntry, whose window posts itself
 * the request to open the screen. HostProc copies the record, runs the screen until it closes and
 * turns its result into the exit code. Meanwhile the test sends input and reads dumps or
 * screenshots through the driver; the two sides share the globals below. Deliver and Folder work
 * on the message store under the test's root directory instead.
 */
#include "screens_test.h"

#include <chrono>

#include "handset/surface.h"

#include "common/fonts.h"
#include "common/screen_frame.h"
#include "common/shell.h"
#include "screens/compose.h"
#include "screens/read_view.h"
#include "signature/signature.h"

using nlohmann::json;

namespace {

// Points into the running test's fixture, so it must be set before the program starts and the
// fixture must outlive the program's use of it.
const HostPlan* Plan = nullptr;
// The record the screen really works on. It stays here after the screen has changed it, so tests
// can look at the result while the plan keeps the original.
MessageRecord HostCopy;

constexpr UINT WM_OPEN_SCREEN = WM_APP + 1;
constexpr UINT WM_OPEN_OTHER_SCREEN = WM_APP + 2;

// Kept so that the test can post to the host while a screen is open.
HWND Host = nullptr;

// Another screen over the active one, as the contact picker will be; Back closes it.
INT_PTR CALLBACK OtherScreenProc(HWND screen, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: SetWindowTextW(screen, TEXT("Other")); return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(screen, IDCANCEL);
        }
        return TRUE;
    default: return FALSE;
    }
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_OPEN_SCREEN: {
        // The screens work on the opener's copy, as they do under the folder view.
        HostCopy = Plan->record;
        // Without a record the screen gets null, not an empty record.
        MessageRecord* record = Plan->withRecord ? &HostCopy : nullptr;
        // Returns only when the screen has closed. Until then this call stays on the stack and the
        // screen's own loop delivers messages, including further ones to this procedure.
        INT_PTR result = Plan->screen == HostedScreen::ReadView ? OpenReadView(window, record)
                                                                : OpenCompose(window, record);
        PostQuitMessage(static_cast<int>(result));
        return 0;
    }
    // Owned by whichever window is active, so that it lies over the open screen and not just over
    // the host.
    case WM_OPEN_OTHER_SCREEN: OpenScreen(GetActiveWindow(), OtherScreenProc, 0); return 0;
    // Posts no quit: the window is destroyed after the loop has already ended.
    case WM_DESTROY: return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Stands in for the main window: the screens' owner, with the program's fonts.
int HostEntry(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    ProgramInstance = instance;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = TEXT("ScreensHost");
    RegisterClassW(&windowClass);
    // Starts below the 20-pixel caption bar and reaches down to row 200.
    HWND host = CreateWindowExW(0, TEXT("ScreensHost"), TEXT("Host"), WS_VISIBLE, 0, 20, 176, 180,
                                nullptr, nullptr, instance, nullptr);
    Host = host;
    CreateProgramFonts(host);
    // Posted after the fonts exist, so the screen opens from the loop below with everything it
    // needs. The fonts are deleted only after that loop has ended and the window is gone.
    PostMessageW(host, WM_OPEN_SCREEN, 0, 0);
    MSG message;
    // Ends on WM_QUIT, which gives 0, and also on an error, which gives -1.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DestroyWindow(host);
    DeleteProgramFonts();
    return static_cast<int>(message.wParam);
}

} // namespace

// Tests in one process share these globals, so what an earlier test left in them is cleared.
void ScreensTest::SetUp() {
    ProgramTest::SetUp();
    SignatureLines = {};
    CurrentRecord = nullptr;
}

void ScreensTest::OpenHosted() {
    Plan = &plan_;
    StartEntry(HostEntry);
}

void ScreensTest::OpenReadView(const MessageRecord& record) {
    plan_ = {HostedScreen::ReadView, true, record};
    OpenHosted();
}

void ScreensTest::OpenReadViewWithoutRecord() {
    plan_ = {HostedScreen::ReadView, false, {}};
    OpenHosted();
}

void ScreensTest::OpenCompose(const MessageRecord& record) {
    plan_ = {HostedScreen::Compose, true, record};
    OpenHosted();
}

void ScreensTest::OpenNewCompose() {
    plan_ = {HostedScreen::Compose, false, {}};
    OpenHosted();
}

// A reference to the host's own copy, so tests can also compare its address with CurrentRecord.
const MessageRecord& ScreensTest::HostedRecord() const {
    return HostCopy;
}

// True when a line exactly one pixel high, black across the full width, lies at client row y. For
// y = 42 that is screen row 62, and rows 61 and 63 must each have some other pixel; this rules out
// a thicker bar or a black area.
bool ScreensTest::SeparatorAt(int y) {
    std::filesystem::path png = root_ / "separator.png";
    handset::gdi::Surface screen;
    if (!driver_->Screenshot(png) || !handset::gdi::ReadPng(png.string(), &screen)) {
        ADD_FAILURE() << "no screenshot";
        return false;
    }
    auto solidRow = [&](int row) {
        for (int x = 0; x < screen.width; ++x) {
            if (screen.At(x, row) != 0) {
                return false;
            }
        }
        return true;
    };
    // The client area starts below the 20-pixel caption bar.
    int row = 20 + y;
    return solidRow(row) && !solidRow(row - 1) && !solidRow(row + 1);
}

void ScreensTest::OpenOtherScreen() {
    // The host's procedure runs inside the open screen's loop.
    ASSERT_TRUE(PostMessageW(Host, WM_OPEN_OTHER_SCREEN, 0, 0));
    // The request was only posted; waiting for idle makes sure the screen is up before the dump is
    // taken.
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    ASSERT_EQ(Dump()["caption"], "Other");
}

json ScreensTest::Front() {
    return Dump()["windows"][0];
}

json ScreensTest::Control(int id) {
    // Held in a variable because the loop refers into it; looping over a part of a temporary would
    // leave the reference dangling.
    json front = Front();
    for (const json& child : front["children"]) {
        if (child["id"] == id) {
            return child;
        }
    }
    ADD_FAILURE() << "no control " << id << " in " << front.dump();
    // The failure is already recorded; an empty object lets the caller's lookup yield null instead
    // of throwing.
    return json::object();
}

// The latest text the control drew, or an empty string when it has drawn nothing.
std::string ScreensTest::DrawnText(int id) {
    json drawn = Control(id)["drawn"];
    return drawn.empty() ? std::string() : drawn.back()["text"].get<std::string>();
}

std::vector<std::string> ScreensTest::SoftKeys() {
    std::vector<std::string> keys;
    json dump = Dump();
    for (const json& key : dump["softkeys"]) {
        keys.push_back(key["text"]);
    }
    return keys;
}

std::vector<bool> ScreensTest::SoftKeysEnabled() {
    std::vector<bool> enabled;
    json dump = Dump();
    for (const json& key : dump["softkeys"]) {
        enabled.push_back(key["enabled"]);
    }
    return enabled;
}

void ScreensTest::Type(const std::string& utf8) {
    ASSERT_TRUE(driver_->Type(utf8)) << driver_->Error();
}

void ScreensTest::Deliver(handset::mapi::Folder folder,
                          const handset::mapi::StoredMessage& message) {
    std::string error;
    auto store = handset::mapi::MessageStore::Open(root_, &error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_TRUE(store->Deliver(folder, message, &error)) << error;
}

std::vector<handset::mapi::StoredMessage> ScreensTest::Folder(handset::mapi::Folder folder) {
    std::string error;
    auto store = handset::mapi::MessageStore::Open(root_, &error);
    EXPECT_NE(store, nullptr) << error;
    // ASSERT macros return without a value and cannot be used here, so the failure is recorded
    // above and an empty list returned.
    if (store == nullptr) {
        return {};
    }
    auto messages = store->List(folder, &error);
    EXPECT_TRUE(messages.has_value()) << error;
    return messages.value_or(std::vector<handset::mapi::StoredMessage>{});
}

namespace {

void CopyText(WCHAR* field, size_t size, const std::string& utf8) {
    std::u16string text = U16(utf8);
    // Strictly less, because size includes the closing zero. A longer text fails the test and
    // leaves the field as it was, which is empty in a new record.
    ASSERT_LT(text.size(), size);
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = 0;
}

} // namespace

MessageRecord Record(const std::string& name, const std::string& number, const std::string& body,
                     LONG flags, LONG mode, uint64_t time) {
    MessageRecord record = {};
    CopyText(record.name, RecordNameLength, name);
    CopyText(record.number, RecordNumberLength, number);
    CopyText(record.body, RecordBodyLength, body);
    record.time.dwLowDateTime = static_cast<DWORD>(time);
    record.time.dwHighDateTime = static_cast<DWORD>(time >> 32);
    record.flags = flags;
    record.mode = mode;
    return record;
}

// Converts a calendar time, taken as it stands with no time zone, to FILETIME units: 100 ns steps
// since 1601. The first second of 1970 gives 116444736000000000.
uint64_t Ticks(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    // The types are written in full because the parameters of the same names hide them.
    sys_days date =
        year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    auto since1970 = duration_cast<seconds>(date.time_since_epoch()) + hours(hour) +
                     minutes(minute) + seconds(second);
    constexpr uint64_t kSeconds1601To1970 = 11644473600ULL;
    return (static_cast<uint64_t>(since1970.count()) + kSeconds1601To1970) * 10000000ULL;
}

// Expects well-formed UTF-8. The lead byte gives the sequence length and its top bits; each
// following byte adds six more.
std::u16string U16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        char32_t code;
        size_t length;
        if (byte < 0x80) {
            code = byte;
            length = 1;
        } else if (byte < 0xE0) {
            code = byte & 0x1F;
            length = 2;
        } else if (byte < 0xF0) {
            code = byte & 0x0F;
            length = 3;
        } else {
            code = byte & 0x07;
            length = 4;
        }
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        if (code >= 0x10000) {
            // Code points above 0xFFFF become a surrogate pair. For 0x1F468 the rest is 0xF468:
            // its upper bits 0x3D give 0xD83D and its lower ten bits 0x68 give 0xDC68.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            // For example, 0x20AC becomes E2 82 AC: four bits, then six, then six.
            out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return out;
}
