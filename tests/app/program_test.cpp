/*
 * Runs the program under test on a simulated handset whose files live in a host directory of the
 * test's own. SetUp builds the driver over that directory and the start methods launch an entry on
 * it; keys then go in through the driver, and state comes back as parsed JSON dumps or as files.
 * driver_ holds a value only between SetUp and TearDown, so the helpers that use it belong in that
 * span. A failed ASSERT in a void helper leaves only that helper, so a test that must stop as well
 * wraps the call in ASSERT_NO_FATAL_FAILURE.
 */
#include "program_test.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/shell.h"
#include "handset/faults.h"
#include "handset/menu_walk.h"

namespace {

const char kProgramDirectory[] = "fs/Program Files/Vantorel";

} // namespace

void ProgramTest::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised tests have slashes in their names, which would nest directories:
    // "App/AppStartUpFonts" becomes "App_AppStartUpFonts".
    std::replace(name.begin(), name.end(), '/', '_');
    root_ = std::filesystem::path(VT_BINARY_DIR) / "test-devices" / name;
    // A run that broke off before TearDown may have left files here.
    std::filesystem::remove_all(root_);
    driver_.emplace(root_);
    // Front-ends install the shell themselves, so that the linker keeps it.
    handset::shell::Install();
    // Made up front because an ofstream creates no directories, and tests write their files before
    // the start.
    std::filesystem::create_directories(root_ / kProgramDirectory);
    handset::faults::Clear();
}

void ProgramTest::TearDown() {
    driver_.reset();
    handset::faults::Clear();
    std::filesystem::remove_all(root_);
}

void ProgramTest::StartProgram() {
    StartEntry(WinMain);
    CloseLoaderBox();
}

void ProgramTest::CloseLoaderBox() {
    // The idle wait counts the loader: once idle, its box is up, or it has ended.
    nlohmann::json box = Dump()["messagebox"];
    // Another box, such as an error, stays up for the test to examine.
    if (box.is_object() && box["text"] == kLoaderGreeting) {
        Press("ACTION");
    }
}

std::vector<handset::user::RecordedMessageBox> ProgramTest::RecordedBoxes() {
    std::vector<handset::user::RecordedMessageBox> boxes;
    for (auto& box : handset::user::RecordedMessageBoxes()) {
        if (box.owned || box.text != u"Successfully read SIM and Phone contacts") {
            boxes.push_back(std::move(box));
        }
    }
    return boxes;
}

void ProgramTest::StartEntry(handset::WinMainFn entry) {
    ASSERT_TRUE(driver_->Start(std::move(entry))) << driver_->Error();
}

nlohmann::json ProgramTest::Dump() {
    return nlohmann::json::parse(driver_->Dump());
}

void ProgramTest::Press(const std::string& key, int count) {
    // Ended() is asked only when the key reports failure, so an ordinary press costs no extra
    // wait.
    ASSERT_TRUE(driver_->Key(key, count) || Ended()) << driver_->Error();
}

// Polls at most 100 times, 10 ms apart, so about a second, and returns as soon as the driver
// stops.
bool ProgramTest::Ended() {
    // The release of a key that ended the program finds no window to go to.
    for (int i = 0; i < 100 && driver_->Running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !driver_->Running();
}

void ProgramTest::ChooseMenuItem(const std::u16string& path) {
    handset::shell::MenuWalk walk = handset::shell::WalkMenu(GetForegroundWindow(), path);
    ASSERT_TRUE(walk.ok) << walk.error;
    for (UINT key : walk.keys) {
        ASSERT_TRUE(driver_->KeyCode(key) || Ended()) << driver_->Error();
    }
}

HWND ProgramTest::MainWindow() const {
    return FindWindowW(MAIN_WINDOW_CLASS, nullptr);
}

int ProgramTest::Finish() {
    return driver_->Finish(std::chrono::seconds(1));
}

std::filesystem::path ProgramTest::ProgramFile(const std::string& name) const {
    return root_ / kProgramDirectory / name;
}

void ProgramTest::WriteProgramFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(ProgramFile(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
}

std::string ProgramTest::ReadProgramFile(const std::string& name) const {
    std::ifstream in(ProgramFile(name), std::ios::binary);
    // ASSERT cannot be used in a function that returns a value; a missing file is recorded as a
    // failure and reads as an empty string.
    EXPECT_TRUE(in.good()) << name << " does not exist";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> MenuTexts(const nlohmann::json& menu) {
    std::vector<std::string> texts;
    for (const auto& item : menu) {
        texts.push_back(item["separator"].get<bool>() ? "-" : item["text"].get<std::string>());
    }
    return texts;
}
