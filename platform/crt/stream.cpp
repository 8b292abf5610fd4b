// _wfopen, fgetws and fputws: the runtime's text files, UTF-8 on disk.
//
// The FILE is the host's, opened in binary mode; the coding happens here, byte by byte,
// under the stream's lock.
#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>

#include "handset/device_root.h"
#include "handset/faults.h"
#include "handset/utf8.h"
#include "wcrt.h"

namespace {

// The second half of a surrogate pair that did not fit into a one-unit buffer, per stream.
// A stream's entry is dropped when _wfopen hands out the same FILE again.
class PendingUnits {
  public:
    void Put(FILE* stream, WCHAR unit) {
        std::lock_guard lock(mutex_);
        units_[stream] = unit;
    }
    bool Take(FILE* stream, WCHAR* unit) {
        std::lock_guard lock(mutex_);
        auto it = units_.find(stream);
        if (it == units_.end()) {
            return false;
        }
        *unit = it->second;
        units_.erase(it);
        return true;
    }
    void Forget(FILE* stream) {
        std::lock_guard lock(mutex_);
        units_.erase(stream);
    }

  private:
    std::mutex mutex_;
    std::unordered_map<FILE*, WCHAR> units_;
};

PendingUnits& Pending() {
    static PendingUnits pending;
    return pending;
}

struct StreamBytes {
    FILE* stream;
    int Next() { return getc_unlocked(stream); }
    void PutBack(int byte) { ungetc(byte, stream); }
};

// The host mode for a handset mode, or empty when the mode is not one we open.
std::string HostMode(std::u16string_view mode) {
    if (mode.empty() || (mode[0] != u'r' && mode[0] != u'w' && mode[0] != u'a')) {
        return {};
    }
    bool update = false;
    for (char16_t c : mode.substr(1)) {
        if (c == u'+') {
            update = true;
        } else if (c != u't' && c != u'b') {
            return {};
        }
    }
    std::string host(1, static_cast<char>(mode[0]));
    if (update) {
        host += '+';
    }
    return host + "be"; // binary: the coding is ours; close-on-exec
}

bool IsFourByteLead(int byte) {
    return byte >= 0xF0 && byte <= 0xF4;
}

} // namespace

FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    std::u16string_view modeText(mode);
    if (handset::faults::CheckQualified(
            "_wfopen", [modeText] { return handset::utf8::Utf8FromUtf16(modeText); })) {
        errno = EACCES;
        return nullptr;
    }
    std::string hostMode = HostMode(modeText);
    if (hostMode.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    auto hostPath = handset::device::MapPath(path);
    if (!hostPath) {
        errno = ENOENT;
        return nullptr;
    }
    FILE* stream = std::fopen(hostPath->c_str(), hostMode.c_str());
    if (stream != nullptr) {
        Pending().Forget(stream);
    }
    return stream;
}

WCHAR* fgetws(WCHAR* buf, int n, FILE* stream) {
    if (n <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    size_t room = static_cast<size_t>(n - 1);
    size_t length = 0;
    bool failed = false;
    WCHAR pending;
    if (room > 0 && Pending().Take(stream, &pending)) {
        buf[length++] = pending;
    }

    flockfile(stream);
    StreamBytes bytes{stream};
    while (length < room) {
        int lead = bytes.Next();
        if (lead == EOF) {
            failed = ferror_unlocked(stream) != 0;
            break;
        }
        if (lead < 0x80) {
            buf[length++] = static_cast<WCHAR>(lead);
            if (lead == '\n') {
                break;
            }
            continue;
        }
        // A pair would not fit: leave the whole character for the next call.
        if (IsFourByteLead(lead) && room - length == 1 && length > 0) {
            bytes.PutBack(lead);
            break;
        }
        char32_t cp = handset::utf8::DecodeUtf8(lead, bytes);
        if (cp < 0x10000) {
            buf[length++] = static_cast<WCHAR>(cp);
            continue;
        }
        buf[length++] = handset::utf8::HighSurrogateOf(cp);
        WCHAR low = handset::utf8::LowSurrogateOf(cp);
        if (length < room) {
            buf[length++] = low;
        } else {
            Pending().Put(stream, low);
        }
    }
    funlockfile(stream);

    if (failed || (length == 0 && room > 0)) {
        return nullptr;
    }
    buf[length] = 0;
    return buf;
}

int fputws(const WCHAR* s, FILE* stream) {
    // A failing write (a full disk, a pulled card) is reachable by fault injection.
    if (handset::faults::Check("fputws")) {
        return EOF;
    }
    size_t length = wcslen(s);
    flockfile(stream);
    char bytes[4];
    for (size_t i = 0; i < length;) {
        int count = handset::utf8::EncodeUtf8(handset::utf8::NextFromUtf16(s, length, &i), bytes);
        for (int k = 0; k < count; ++k) {
            putc_unlocked(bytes[k], stream);
        }
    }
    bool failed = ferror_unlocked(stream) != 0;
    funlockfile(stream);
    return failed ? EOF : 0;
}
