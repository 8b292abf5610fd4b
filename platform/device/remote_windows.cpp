// Windows across the processes of one device: the server's find_window and
// raise_window, and the window system's hooks that send them.
#include <windows.h>

#include "control_server.h"
#include "handset/control_socket.h"
#include "handset/device_root.h"
#include "handset/remote_windows.h"
#include "system_view.h"

namespace handset::control {
namespace {

// A second start must not hang on a handset that stopped answering.
constexpr std::chrono::milliseconds kRemoteTimeout{3000};

// Plain handles are even, so the lowest bit is free to carry the request's "owned" flag: 0x1234
// with the flag set becomes 0x1235.
constexpr uintptr_t kOwnedBit = 1;

// What the other process calls the window: an even handle without the remote bit.
bool IsPlainHandle(uint64_t value) {
    return value != 0 && (value & kOwnedBit) == 0 && (value & user::kRemoteWindowBit) == 0;
}

// A field that is missing or null stays unset and reaches FindWindowW as a null pointer, which
// matches any class or title. Finding nothing is no error: the reply then has a null "window".
nlohmann::json FindWindowHandler(const nlohmann::json& request) {
    std::optional<std::u16string> className;
    std::optional<std::u16string> text;
    for (auto [field, value] : {std::pair{"class", &className}, std::pair{"text", &text}}) {
        auto found = request.find(field);
        if (found == request.end() || found->is_null()) {
            continue;
        }
        if (!found->is_string()) {
            return ErrorReply(std::string("\"") + field + "\" must be a string or null");
        }
        *value = user::view::FromUtf8(found->get<std::string>());
        if (!*value) {
            return ErrorReply(std::string("\"") + field + "\" is not valid UTF-8");
        }
    }
    HWND window =
        FindWindowW(className ? className->c_str() : nullptr, text ? text->c_str() : nullptr);
    if (!window) {
        return {{"window", nullptr}};
    }
    return {{"window", static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window))}};
}

// A request without "owned" counts as owned.
nlohmann::json RaiseWindowHandler(const nlohmann::json& request) {
    auto window = request.find("window");
    // The order matters: the value is read as a number only once it is known to be an unsigned
    // one, so strings, fractions and negative numbers end in the error reply.
    if (window == request.end() || !window->is_number_unsigned() ||
        !IsPlainHandle(window->get<uint64_t>())) {
        return ErrorReply("\"window\" must be a window handle");
    }
    bool owned = true;
    if (auto found = request.find("owned"); found != request.end()) {
        if (!found->is_boolean()) {
            return ErrorReply("\"owned\" must be true or false");
        }
        owned = found->get<bool>();
    }
    // IsPlainHandle has made sure the bit is clear, so it says only what "owned" said.
    uintptr_t handle = static_cast<uintptr_t>(window->get<uint64_t>()) | (owned ? kOwnedBit : 0);
    if (!SetForegroundWindow(reinterpret_cast<HWND>(handle))) {
        return ErrorReply("no such window");
    }
    NotifyRaised();
    return nlohmann::json::object();
}

// Opens a new connection for each request. Every failure, from no server to a reply without a true
// "ok", comes back as nullopt and the error text is dropped; the callers treat it as if there were
// no such window.
std::optional<nlohmann::json> AskServer(const nlohmann::json& request) {
    if (ServesDevice() || device::Root().empty()) {
        return std::nullopt; // nobody else serves this device
    }
    std::string error;
    auto client = Client::Connect(device::Root(), &error, kRemoteTimeout);
    if (!client) {
        return std::nullopt;
    }
    auto reply = client->Send(request, &error);
    if (!reply || reply->value("ok", false) != true) {
        return std::nullopt;
    }
    return reply;
}

// Asks the serving process for the window and returns its handle with the remote bit added. A null
// class or title is sent as null, which FindWindowHandler takes as no condition.
HWND FindRemote(LPCWSTR className, LPCWSTR windowName) {
    if (className && IS_INTRESOURCE(className)) {
        return nullptr; // atoms mean nothing in another process
    }
    nlohmann::json request = {{"op", "find_window"}, {"class", nullptr}, {"text", nullptr}};
    if (className) {
        request["class"] = user::view::ToUtf8(className);
    }
    if (windowName) {
        request["text"] = user::view::ToUtf8(windowName);
    }
    auto reply = AskServer(request);
    if (!reply) {
        return nullptr;
    }
    // A null "window", the answer for nothing found, fails the number check and ends here too.
    auto window = reply->find("window");
    if (window == reply->end() || !window->is_number_unsigned() ||
        !IsPlainHandle(window->get<uint64_t>())) {
        return nullptr;
    }
    // The bit marks the handle as another process's; RaiseRemote takes it off again before
    // sending.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(window->get<uint64_t>()) |
                                  user::kRemoteWindowBit);
}

// Undoes the packing: the remote bit plus 0x1235 is sent as window 0x1234 with "owned" true. The
// other side refuses a handle that still has either bit.
BOOL RaiseRemote(HWND hwnd) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
    const uintptr_t handle = value & ~(user::kRemoteWindowBit | kOwnedBit);
    auto reply = AskServer({{"op", "raise_window"},
                            {"window", static_cast<uint64_t>(handle)},
                            {"owned", (value & kOwnedBit) != 0}});
    if (!reply) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

constexpr user::RemoteWindowHooks kHooks{FindRemote, RaiseRemote};

} // namespace

// These names are the "op" values that FindRemote and RaiseRemote send, so both sides have to
// change together.
void AddWindowHandlers() {
    SetHandler("find_window", FindWindowHandler);
    SetHandler("raise_window", RaiseWindowHandler);
}

void EnableRemoteWindows() {
    // Only the address is stored; kHooks has static storage, so it stays valid until the process
    // ends.
    user::remoteWindowHooks.store(&kHooks);
}

} // namespace handset::control
