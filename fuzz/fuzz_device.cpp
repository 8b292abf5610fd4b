/*
 * Gives the fuzz targets a temporary directory that stands in for the handset's file system and is
 * shared by the whole process. PrepareDevice has to run first, since it fills the static paths the
 * read and write helpers build on. Files stay from one input to the next until overwritten, while
 * recorded boxes are cleared at every PrepareDevice call.
 */
#include "fuzz_device.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>


#include "common/shell.h"
#include "handset/device_root.h"

namespace fuzz {
namespace {

std::filesystem::path& ProgramDirectoryOnHost() {
    static std::filesystem::path directory;
    return directory;
}

std::string& RootOnHost() {
    static std::string root;
    return root;
}

void RemoveDevice() {
    std::error_code ignored;
    std::filesystem::remove_all(RootOnHost(), ignored);
}

} // namespace

void PrepareDevice() {
    std::filesystem::path& directory = ProgramDirectoryOnHost();
    if (directory.empty()) {
        std::string& root = RootOnHost();
        root = (std::filesystem::temp_directory_path() / "vantorel-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so SetRoot, evaluated second, already
        // gets the real name.
        if (mkdtemp(root.data()) == nullptr || !handset::device::SetRoot(root)) {
            Fail("cannot make a device root");
        }
        // The static root string was constructed before this registration, so at exit the handler
        // runs before that string is destroyed. An abort in Fail skips the handler and leaves the
        // directory behind.
        std::atexit(RemoveDevice);
        directory = std::filesystem::path(root) / "fs" / "Program Files" / "Vantorel";
        std::filesystem::create_directories(directory);
        handset::user::AutoAnswerMessageBoxes(true);
    }
    handset::user::ClearRecordedMessageBoxes();
}

void WriteProgramFile(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(ProgramDirectoryOnHost() / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.good()) {
        Fail("cannot write the input file");
    }
}

std::string ReadProgramFile(const char* name) {
    std::ifstream in(ProgramDirectoryOnHost() / name, std::ios::binary);
    if (!in.good()) {
        Fail("the program's file is gone");
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<handset::user::RecordedMessageBox> Boxes() {
    return handset::user::RecordedMessageBoxes();
}

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz expectation broken: %s\n", what);
    std::abort();
}

} // namespace fuzz
