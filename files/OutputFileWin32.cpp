// OutputFile's Windows part: a lock around the slots that the console
// event's thread waits for, names in UTF-16, files that may be deleted while
// open, MoveFileExW. Windows has no unnamed files and follows no links here:
// the name given is the one replaced.
#include "OutputFileSystem.h"

#include <io.h>
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <new>
#include <utility>

#include "SystemReason.h"
#include "WideText.h"

namespace morvane::output_system {

namespace {

// The names of the temporary files that an ending process must remove: a
// slot points at its OutputFile's wide name. Filled and emptied, and the
// table grown, only inside a Held section, a lock that the console event's
// thread takes too.
using Slot = const std::wstring*;
Slot firstSlots[8];
Slot* slots = firstSlots;
std::size_t slotCount = std::size(firstSlots);

// Taken again by a failure inside a held section: it must be recursive.
CRITICAL_SECTION& SlotLock() {
    static struct Lock {
        CRITICAL_SECTION section;
        Lock() { InitializeCriticalSection(&section); }
    } lock;
    return lock.section;
}

std::FILE* OpenDirectly(const std::string& path) {
    std::wstring wide;
    if (!WideFromUtf8(path, wide)) {
        errno = EILSEQ;
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"wb");
}

}  // namespace

Held::Held() : saved_{} {
    EnterCriticalSection(&SlotLock());
}

Held::~Held() {
    LeaveCriticalSection(&SlotLock());
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

long ProcessId() {
    return _getpid();
}

int TakeSlot(const std::string&, const std::wstring& wide) {
    const int index =
        FreeSlot(slots, slotCount, firstSlots, [](Slot slot) { return slot != nullptr; });
    if (index >= 0) {
        slots[index] = &wide;
    }
    return index;
}

void MoveSlot(int index, const std::wstring& wide) {
    if (index >= 0) {
        slots[index] = &wide;
    }
}

void ReleaseSlot(int& index) {
    if (index >= 0) {
        slots[index] = nullptr;
        index = -1;
    }
}

void RemoveSlotted() {
    const Held held;
    for (std::size_t i = 0; i < slotCount; ++i) {
        if (slots[i] != nullptr) {
            // Opened to be deleted while open: gone once the process ends.
            DeleteFileW(slots[i]->c_str());
            slots[i] = nullptr;
        }
    }
}

Target Examine(std::string& target) {
    Target examined;
    std::wstring wide;
    if (!WideFromUtf8(target, wide)) {
        examined.problem = "the name is not valid UTF-8";
        return examined;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        examined.straight = OpenDirectly(target);
        if (examined.straight == nullptr) {
            examined.problem = ErrnoReason(errno);
        }
        return examined;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        examined.problem = ErrnoReason(EACCES);
        return examined;
    }
    examined.exists = exists;
    return examined;
}

bool WrittenStraight(const std::string&) {
    // Every name given is replaced.
    return false;
}

std::FILE* OpenUnnamed(const std::string&) {
    errno = 0;
    return nullptr;
}

std::FILE* CreateNew(const std::string& path, std::wstring& wide) {
    if (!WideFromUtf8(path, wide)) {
        errno = EILSEQ;
        return nullptr;
    }
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
        case ERROR_ACCESS_DENIED: errno = EACCES; break;
        case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
        case ERROR_DISK_FULL: errno = ENOSPC; break;
        default: errno = EINVAL;
        }
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
    }
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr) {
        const int reason = errno;
        _close(fd);
        _wremove(wide.c_str());
        errno = reason;
    }
    return file;
}

void RemoveFile(const std::string&, const std::wstring& wide) noexcept {
    _wremove(wide.c_str());
}

bool KeepMode(std::FILE*, unsigned) {
    // Windows keeps no mode but read-only, which a target that has it is
    // refused for.
    return true;
}

bool Sync(std::FILE* file) {
    return _commit(_fileno(file)) == 0;
}

bool LinkUnnamed(std::FILE*, const std::string&) {
    // Never asked: there are no unnamed files here.
    errno = EINVAL;
    return false;
}

bool RenameOver(const std::string&, const std::wstring& fromWide, const std::string& to,
                std::string& reason) {
    std::wstring wide;
    if (!WideFromUtf8(to, wide)) {
        reason = "the name is not valid UTF-8";
        return false;
    }
    if (!MoveFileExW(fromWide.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        reason = SystemReason(GetLastError());
        return false;
    }
    return true;
}

std::vector<int> LockFolders(const std::vector<std::string>&) {
    // No lock: two runs' renames may interleave.
    return {};
}

void UnlockFolders(std::vector<int>& locks) {
    locks.clear();
}

std::size_t DescriptorRoom(std::size_t) {
    return 0;
}

}  // namespace morvane::output_system
