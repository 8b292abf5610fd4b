/*
 * Works out where the window module lies from the running executable's own path, then loads it and
 * asks its entry function for the front end.
 */
#include "window_loader.h"

#include <dlfcn.h>

namespace vantorel {
namespace {

constexpr const char* kModuleName = "vantorel-window.so";

} // namespace

std::filesystem::path WindowModulePath() {
    std::error_code ec;
    const std::filesystem::path bin =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const std::filesystem::path beside = bin / kModuleName;
    if (std::filesystem::exists(beside, ec)) {
        return beside;
    }
    // Returned without checking that it exists; a missing module comes to light when dlopen fails.
    // Normalizing folds any ".." in the text alone, without following symlinks.
    return (bin / VT_WINDOW_MODULE_FROM_BIN / kModuleName).lexically_normal();
}

WindowFrontEnd* LoadWindowFrontEnd(const std::filesystem::path& module, std::string* error) {
    // Never unloaded: SDL keeps threads and handlers of its own to the end.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *error = dlerror();
        return nullptr;
    }
    auto entry = reinterpret_cast<WindowFrontEndEntry>(dlsym(handle, kWindowFrontEndEntry));
    if (!entry) {
        *error = module.string() + " has no " + kWindowFrontEndEntry;
        return nullptr;
    }
    return entry();
}

} // namespace vantorel
