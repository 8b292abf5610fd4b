/*
 * Gives each test a device root of its own on the host and lets it reach the program's directory
 * there with plain host file calls, beside the Windows calls under test. SetUp makes the tree and
 * points the device at it, then resets the fault rules and message boxes, which are shared by the
 * whole process. The file helpers build their paths from root_, so they work only after SetUp.
 * TearDown drops the rules and the tree. Utf8 needs none of this and only turns UTF-16 into
 * readable text.
 */
#include "program_files_test.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/shell.h"
#include "handset/device_root.h"
#include "handset/faults.h"

namespace {

const char kProgramDirectory[] = "fs/Program Files/Vantorel";

} // namespace

void ProgramFilesTest::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have slashes in their names.
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    root_ = std::filesystem::path(VT_BINARY_DIR) / "test-devices" / name;
    // A run that was stopped before TearDown leaves its tree behind, and old files would upset the
    // listings, so it goes before the root is set.
    std::filesystem::remove_all(root_);
    ASSERT_TRUE(handset::device::SetRoot(root_));
    std::filesystem::create_directories(root_ / kProgramDirectory);
    handset::faults::Clear();
    handset::user::AutoAnswerMessageBoxes(true);
    handset::user::ClearRecordedMessageBoxes();
}

void ProgramFilesTest::TearDown() {
    handset::faults::Clear();
    std::filesystem::remove_all(root_);
}

std::filesystem::path ProgramFilesTest::HostPath(const std::string& name) const {
    return root_ / kProgramDirectory / name;
}

void ProgramFilesTest::WriteProgramFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(HostPath(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
}

std::string ProgramFilesTest::ReadProgramFile(const std::string& name) const {
    std::ifstream in(HostPath(name), std::ios::binary);
    // A missing file fails the test here but does not end it: the caller gets an empty string.
    EXPECT_TRUE(in.good()) << name << " does not exist";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ProgramFilesTest::ProgramFileExists(const std::string& name) const {
    return std::filesystem::exists(HostPath(name));
}

std::vector<std::string> ProgramFilesTest::ProgramFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / kProgramDirectory)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, so tests can compare whole lists only after sorting.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<handset::user::RecordedMessageBox> ProgramFilesTest::Boxes() const {
    return handset::user::RecordedMessageBoxes();
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair and steps over its second half. D83D DE00 gives 10000 + (3D
            // << 10) + 200 = 1F600, all in hexadecimal.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
            // Control characters and lone surrogates are shown as escapes.
            static const char digits[] = "0123456789ABCDEF";
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += digits[(c >> shift) & 0xF];
            }
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
