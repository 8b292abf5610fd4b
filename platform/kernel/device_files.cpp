// Moving and deleting files of the device file system.
#include <windows.h>

#include "win/files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "handset/device_root.h"
#include "handset/faults.h"
#include "kernel_object.h"

namespace {

DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
    }
}

std::optional<std::filesystem::path> Map(LPCWSTR path, handset::device::LastLink last) {
    if (path == nullptr) {
        return std::nullopt;
    }
    return handset::device::MapPath(path, last);
}

// A file put in place of another takes the mode of the one it replaces.
bool KeepMode(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat replaced;
    if (stat(to.c_str(), &replaced) != 0) {
        return errno == ENOENT;
    }
    return chmod(from.c_str(), replaced.st_mode & 07777) == 0;
}

bool SyncPath(const std::filesystem::path& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool synced = fsync(fd) == 0;
    int error = errno;
    close(fd);
    errno = error;
    return synced;
}

bool Rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
    if (replace) {
        return rename(from.c_str(), to.c_str()) == 0;
    }
    // link() fails when the target exists, which rename() would silently replace.
    if (link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    return unlink(from.c_str()) == 0;
}

} // namespace

BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
    if (auto fault = handset::faults::Check("MoveFileExW")) {
        handset::kernel::SetFaultError(*fault, ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The name moves, not what a link there points at; a link in the target's place
    // gets its target replaced, as a write through it would.
    std::optional<std::filesystem::path> from = Map(existing, handset::device::LastLink::Keep);
    std::optional<std::filesystem::path> to = Map(target, handset::device::LastLink::Follow);
    if (!from || !to) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
    // The data must be on disk before the new name is, or a power cut could leave the
    // name pointing at an empty file.
    if (writeThrough && !SyncPath(*from, O_RDONLY)) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    if ((replace && !KeepMode(*from, *to)) || !Rename(*from, *to, replace)) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    if (writeThrough && !SyncPath(to->parent_path(), O_RDONLY | O_DIRECTORY)) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
    if (auto fault = handset::faults::Check("GetFileAttributesW")) {
        handset::kernel::SetFaultError(*fault, ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::optional<std::filesystem::path> mapped = Map(path, handset::device::LastLink::Follow);
    if (!mapped) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat status;
    if (stat(mapped->c_str(), &status) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL WINAPI DeleteFileW(LPCWSTR path) {
    if (auto fault = handset::faults::Check("DeleteFileW")) {
        handset::kernel::SetFaultError(*fault, ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A link is deleted itself, wherever it points.
    std::optional<std::filesystem::path> mapped = Map(path, handset::device::LastLink::Keep);
    if (!mapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (unlink(mapped->c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
