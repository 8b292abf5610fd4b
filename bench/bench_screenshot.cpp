// One `screenshot` of the Inbox, shown once before: composing the screen and writing it
// as a PNG file.
// The file is decoded afterwards and must hold the screen, pixel for pixel. Counted in
// instructions with callgrind.
//
// Run normally, the program runs itself again under callgrind and prints
// screenshot_instructions=N (and the file's size); under valgrind it takes the shot.
#include "bench_device.h"
#include "callgrind.h"

namespace {

constexpr const char* kName = "bench_screenshot";

int TakeOne() {
    bench::Device device(kName);
    if (!device.Ok() || !bench::Fill(device.Root(), {handset::mapi::Folder::Inbox, 200, 160, 0})) {
        return 1;
    }
    handset::Driver driver(device.Root());
    if (!bench::StartProgram(driver, kName)) {
        return 1;
    }
    const std::filesystem::path png = device.Root() / "screen.png";
    // The screen has been shown before a person asks for a picture of it: its glyphs are
    // rendered.
    handset::screen::Compose();
    CALLGRIND_START_INSTRUMENTATION;
    bool written = driver.Screenshot(png);
    CALLGRIND_STOP_INSTRUMENTATION;
    handset::gdi::Surface decoded;
    const handset::gdi::Surface screen = handset::screen::Compose();
    int status = 1;
    if (!written || !handset::gdi::ReadPng(png.string(), &decoded)) {
        std::fprintf(stderr, "%s: no readable screenshot\n", kName);
    } else if (bench::ChangedPixels(decoded, screen) != 0) {
        std::fprintf(stderr, "%s: the screenshot is not the screen\n", kName);
    } else {
        std::printf("screenshot_bytes=%ju\n",
                    static_cast<uintmax_t>(std::filesystem::file_size(png)));
        status = 0;
    }
    driver.Finish();
    return status;
}

} // namespace

int main() {
    return bench::CountedMain(kName, "screenshot_instructions", TakeOne);
}
