// _wfopen, fgetws and fputws: the runtime's text files, UTF-8 on disk.
//
// The FILE is the host's, opened without translation; the coding and the text mode's
// line ends happen here, byte by byte, under the stream's lock.
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include "handset/device_root.h"
#include "handset/faults.h"
#include "handset/utf8.h"
#include "wcrt.h"

namespace {

// What the runtime keeps beside a stream it opened. A stream's entry is replaced when
// _wfopen hands out the same FILE again; a FILE it did not open reads as text.
struct StreamState {
    // The second half of a surrogate pair that did not fit into a one-unit buffer.
    std::optional<WCHAR> pendingUnit;
    bool binary = false; // opened with "b": a CR before a newline is kept
    std::string name;    // the file's name, the qualifier of the fgetws fault
};

class Streams {
  public:
    void Opened(FILE* stream, StreamState state) {
        std::lock_guard lock(mutex_);
        states_[stream] = std::move(state);
    }
    // A copy of the stream's state with the pending unit taken out of it.
    StreamState Take(FILE* stream) {
        std::lock_guard lock(mutex_);
        auto it = states_.find(stream);
        if (it == states_.end()) {
            return {};
        }
        StreamState state = it->second;
        it->second.pendingUnit.reset();
        return state;
    }
    bool IsBinary(FILE* stream) {
        std::lock_guard lock(mutex_);
        auto it = states_.find(stream);
        return it != states_.end() && it->second.binary;
    }
    void Put(FILE* stream, WCHAR unit) {
        std::lock_guard lock(mutex_);
        states_[stream].pendingUnit = unit;
    }

  private:
    std::mutex mutex_;
    std::unordered_map<FILE*, StreamState> states_;
};

Streams& TheStreams() {
    static Streams streams;
    return streams;
}

struct StreamBytes {
    FILE* stream;
    int Next() { return getc_unlocked(stream); }
    void PutBack(int byte) { ungetc(byte, stream); }
};

struct OpenMode {
    int flags = 0;          // for open()
    const char* stdio = ""; // for fdopen()
    bool binary = false;
    bool exclusive = false;
};

// The host's way to open for a handset mode, or absent when the mode is not one we
// open: "r", "w" or "a", optionally "+", then "t" or "b" and "x" (with "w": fails when
// the file is there, and never through a link) in any order.
std::optional<OpenMode> ParseMode(std::u16string_view mode) {
    if (mode.empty() || (mode[0] != u'r' && mode[0] != u'w' && mode[0] != u'a')) {
        return std::nullopt;
    }
    OpenMode open;
    bool update = false;
    for (char16_t c : mode.substr(1)) {
        if (c == u'+') {
            update = true;
        } else if (c == u'b') {
            open.binary = true;
        } else if (c == u'x' && mode[0] == u'w') {
            open.exclusive = true;
        } else if (c != u't') {
            return std::nullopt;
        }
    }
    int access = update ? O_RDWR : (mode[0] == u'r' ? O_RDONLY : O_WRONLY);
    switch (mode[0]) {
    case u'r':
        open.flags = access;
        open.stdio = update ? "r+" : "r";
        break;
    case u'w':
        open.flags = access | O_CREAT | (open.exclusive ? O_EXCL : O_TRUNC);
        open.stdio = update ? "w+" : "w";
        break;
    default:
        open.flags = access | O_CREAT | O_APPEND;
        open.stdio = update ? "a+" : "a";
        break;
    }
    return open;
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
    if (handset::faults::Check("_wfopen", handset::utf8::Utf8FromUtf16(modeText))) {
        errno = EACCES;
        return nullptr;
    }
    std::optional<OpenMode> open = ParseMode(modeText);
    if (!open) {
        errno = EINVAL;
        return nullptr;
    }
    // An exclusive file is made where the name is, never where a link there points.
    auto hostPath =
        handset::device::MapPath(path, open->exclusive ? handset::device::LastLink::Keep
                                                       : handset::device::LastLink::Follow);
    if (!hostPath) {
        if (errno != EACCES && errno != ELOOP) {
            errno = ENOENT;
        }
        return nullptr;
    }
    // The mapped path names no link; one planted since is not followed either. What
    // the handset makes is for the user alone.
    int fd = ::open(hostPath->c_str(), open->flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    FILE* stream = fdopen(fd, open->stdio);
    if (stream == nullptr) {
        int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    TheStreams().Opened(stream, {std::nullopt, open->binary, hostPath->filename().string()});
    return stream;
}

namespace {

// A failing read (a card pulled, a sector gone), reachable by fault injection: from
// here on the stream reads nothing and its error indicator is set, as after an I/O
// error of the host.
void BreakReading(FILE* stream) {
    int unreadable = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (unreadable >= 0) {
        dup2(unreadable, fileno(stream));
        close(unreadable);
    }
    __fpurge(stream);
}

} // namespace

WCHAR* fgetws(WCHAR* buf, int n, FILE* stream) {
    if (n <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    StreamState state = TheStreams().Take(stream);
    if (handset::faults::Check("fgetws", state.name)) {
        BreakReading(stream);
    }
    size_t room = static_cast<size_t>(n - 1);
    size_t length = 0;
    bool failed = false;
    if (room > 0 && state.pendingUnit) {
        buf[length++] = *state.pendingUnit;
    } else if (state.pendingUnit) {
        TheStreams().Put(stream, *state.pendingUnit);
    }

    flockfile(stream);
    StreamBytes bytes{stream};
    while (length < room) {
        int lead = bytes.Next();
        if (lead == EOF) {
            failed = ferror_unlocked(stream) != 0;
            break;
        }
        // In text mode a CR before a newline is part of the line end, as the handset's
        // runtime reads files written elsewhere.
        if (lead == '\r' && !state.binary) {
            int next = bytes.Next();
            if (next == '\n') {
                lead = next;
            } else if (next != EOF) {
                bytes.PutBack(next);
            }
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
            TheStreams().Put(stream, low);
        }
    }
    funlockfile(stream);

    // As the C runtime does: null on a read error even after some characters, and the
    // caller tells it from the end of the file with ferror.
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
    const bool text = !TheStreams().IsBinary(stream);
    flockfile(stream);
    char bytes[4];
    for (size_t i = 0; i < length;) {
        // A CR of the text before its newline would read back as part of the line end;
        // written twice, one of them stays.
        if (text && s[i] == u'\r' && i + 1 < length && s[i + 1] == u'\n') {
            putc_unlocked('\r', stream);
        }
        int count = handset::utf8::EncodeUtf8(handset::utf8::NextFromUtf16(s, length, &i), bytes);
        for (int k = 0; k < count; ++k) {
            putc_unlocked(bytes[k], stream);
        }
    }
    bool failed = ferror_unlocked(stream) != 0;
    funlockfile(stream);
    return failed ? EOF : 0;
}
