#include "device_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vt_test {

std::filesystem::path FreshDeviceRoot() {
    // There is test info only while a test runs, so this cannot be called from static
    // initialisation or from main.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto root = std::filesystem::path(VT_BINARY_DIR) / "test-devices" /
                (std::string(info->test_suite_name()) + "." + info->name());
    // Removes what an earlier run of the same test left; a directory that does not exist is no
    // error here.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    return root;
}

int RunMainWindow(HINSTANCE instance, WNDPROC proc, const std::function<void(HWND)>& created) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = proc;
    cls.hInstance = instance;
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    cls.lpszClassName = u"Main";
    if (!RegisterClassW(&cls)) {
        return -1;
    }
    HWND main = CreateWindowExW(0, u"Main", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!main) {
        return -1;
    }
    // Runs before the loop starts, so a message posted from `created` waits in the queue and is
    // handled by the loop below.
    if (created) {
        created(main);
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

std::string CompareWithGolden(const handset::gdi::Surface& surface, const std::string& name) {
    return CompareWithGoldenIn(
        surface, std::filesystem::path(VT_SOURCE_DIR) / "tests/platform/device/data", name);
}

} // namespace vt_test
