#include "OutputFile.h"
#include "OutputSet.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "SystemReason.h"
#include "WideText.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#endif

namespace morvane {

namespace {

constexpr int kNameAttempts = 100;
// Descriptors a set leaves free while it holds files open: for the file
// being written, an image being read, a folder locked and what the C
// library may open.
constexpr std::size_t kSpareDescriptors = 8;
bool unnamedAllowed = true;

std::string FolderOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

long ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

// The names of the temporary files that an ending process must remove, in
// slots that the remover reads without allocating. A slot is filled and
// emptied, and the table grown, only inside a Held section, which keeps the
// remover out: on POSIX by holding off every signal (the remover is a
// signal handler), on Windows by a lock (the remover runs on a console
// event's own thread). A set of sheets may hold a file a sheet, so the
// table grows as it must.
#ifdef _WIN32
using Slot = const std::wstring*;
bool SlotUsed(const Slot& slot) {
    return slot != nullptr;
}
// Taken again by a failure inside a held section: it must be recursive.
CRITICAL_SECTION& SlotLock() {
    static struct Lock {
        CRITICAL_SECTION section;
        Lock() { InitializeCriticalSection(&section); }
    } lock;
    return lock.section;
}
#else
struct Slot {
    volatile sig_atomic_t used;
    char* path;
    bool owned;  // path was made for it, not one of kFirstPaths
};
bool SlotUsed(const Slot& slot) {
    return slot.used != 0;
}
// The first slots' names need no memory of their own, so that a run of one
// file allocates nothing for its slot.
char firstPaths[8][PATH_MAX];
#endif
Slot firstSlots[8];
Slot* slots = firstSlots;
volatile std::size_t slotCount = 8;

class Held {
public:
#ifdef _WIN32
    Held() { EnterCriticalSection(&SlotLock()); }
    ~Held() { LeaveCriticalSection(&SlotLock()); }
#else
    Held() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before_);
    }
    ~Held() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
#endif
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// Inside a Held section: a free slot's index, the table grown when it has
// none. -1 when memory runs out: the file is then made all the same, and
// only an ending process would leave it.
int FreeSlot() {
    for (std::size_t i = 0; i < slotCount; ++i) {
        if (!SlotUsed(slots[i])) {
            return static_cast<int>(i);
        }
    }
    const std::size_t count = slotCount * 2;
    Slot* grown = new (std::nothrow) Slot[count]();
    if (grown == nullptr) {
        return -1;
    }
    std::copy(slots, slots + slotCount, grown);
    const int first = static_cast<int>(slotCount);
    Slot* const before = std::exchange(slots, grown);
    slotCount = count;
    if (before != firstSlots) {
        delete[] before;
    }
    return first;
}

// Inside a Held section.
int TakeSlot(const std::string& path, const std::wstring& wide) {
    const int index = FreeSlot();
    if (index < 0) {
        return -1;
    }
#ifdef _WIN32
    (void)path;
    slots[index] = &wide;
#else
    (void)wide;
    const bool first = static_cast<std::size_t>(index) < std::size(firstPaths) &&
                       path.size() < sizeof firstPaths[0];
    char* copy = first ? firstPaths[index] : new (std::nothrow) char[path.size() + 1];
    if (copy == nullptr) {
        return -1;
    }
    std::memcpy(copy, path.c_str(), path.size() + 1);
    slots[index].path = copy;
    slots[index].owned = !first;
    slots[index].used = 1;
#endif
    return index;
}

// Inside a Held section.
void ReleaseSlot(int& index) {
    if (index >= 0) {
#ifdef _WIN32
        slots[index] = nullptr;
#else
        slots[index].used = 0;
        if (slots[index].owned) {
            delete[] slots[index].path;
        }
        slots[index].path = nullptr;
#endif
        index = -1;
    }
}

#ifndef _WIN32

// The descriptor that a name stands for, or -1: these names are the
// process's own descriptors, whatever they are open on (a file opened by
// the shell, a pipe, a terminal), never a file to replace.
int DescriptorNamed(const std::string& path) {
    if (path == "/dev/stdout") {
        return 1;
    }
    if (path == "/dev/stderr") {
        return 2;
    }
    const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/",
                                    "/proc/" + std::to_string(getpid()) + "/fd/"};
    for (const std::string& prefix : prefixes) {
        if (path.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string digits = path.substr(prefix.size());
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return -1;
        }
        return std::stoi(digits);
    }
    return -1;
}

// Follows symbolic links to the file they name, which may not exist yet.
// Stops at a descriptor's name (`descriptor` is then set). Returns false with
// errno set when the chain cannot be followed.
bool FollowLinks(std::string& path, int& descriptor) {
    for (int hops = 0; hops < 40; ++hops) {
        descriptor = DescriptorNamed(path);
        if (descriptor >= 0) {
            return true;
        }
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            // A name that does not exist is created; any other reason shows
            // when the temporary file is opened beside it.
            return true;
        }
        char link[PATH_MAX];
        const ssize_t size = readlink(path.c_str(), link, sizeof link);
        if (size < 0) {
            return false;
        }
        if (static_cast<std::size_t>(size) >= sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string next(link, static_cast<std::size_t>(size));
        path = next.front() == '/' ? next : FolderOf(path) + next;
    }
    errno = ELOOP;
    return false;
}

// An unnamed file in `folder`, or -1 where the system or the file system
// has none, or where it could not be given a name at the end (no /proc).
int OpenUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
    if (access("/proc/self/fd", X_OK) != 0) {
        return -1;
    }
    return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)folder;
    return -1;
#endif
}

#endif

// Creates `path` only if nobody else has, so a stale or foreign file of the
// same name is never written through. On Windows it may be deleted while
// open, which is what an ending process does.
std::FILE* CreateNew(const std::string& path, std::wstring& wide) {
#ifdef _WIN32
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
#else
    (void)wide;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
#endif
    if (fd >= 0 && file == nullptr) {
        const int reason = errno;
#ifdef _WIN32
        _close(fd);
        _wremove(wide.c_str());
#else
        close(fd);
        unlink(path.c_str());
#endif
        errno = reason;
    }
    return file;
}

std::FILE* OpenDirectly(const std::string& path) {
#ifdef _WIN32
    std::wstring wide;
    if (!WideFromUtf8(path, wide)) {
        errno = EILSEQ;
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

// Called from the destructor, also while a failed allocation unwinds: it
// must not allocate, so Windows gets the wide name made when the file was.
void RemoveFile(const std::string& path, const std::wstring& wide) noexcept {
#ifdef _WIN32
    (void)path;
    _wremove(wide.c_str());
#else
    (void)wide;
    unlink(path.c_str());
#endif
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
    bool exists = false;
    bool regular = false;
    unsigned mode = 0;
#ifdef _WIN32
    std::wstring wide;
    if (!WideFromUtf8(target_, wide)) {
        Fail("the name is not valid UTF-8");
        return;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    regular = exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (regular && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        Fail(ErrnoReason(EACCES));
        return;
    }
#else
    int descriptor = -1;
    if (!FollowLinks(target_, descriptor)) {
        Fail(ErrnoReason(errno));
        return;
    }
    if (descriptor >= 0) {
        const int fd = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        file_ = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (file_ == nullptr) {
            const int reason = errno;
            if (fd >= 0) {
                close(fd);
            }
            Fail(ErrnoReason(reason));
        }
        return;
    }
    struct stat status {};
    exists = stat(target_.c_str(), &status) == 0;
    regular = exists && S_ISREG(status.st_mode);
    mode = status.st_mode & 07777;
    // The rename would replace a file that its owner made read-only (the
    // folder's permission is all it needs): refused, as for a write in place.
    if (regular && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        Fail(ErrnoReason(errno));
        return;
    }
#endif
    if (exists && !regular) {
        file_ = OpenDirectly(target_);
        if (file_ == nullptr) {
            Fail(ErrnoReason(errno));
        }
        return;
    }
    temporary_ = true;
    OpenTemporary(exists, mode);
}

bool OutputFile::OpenTemporary(bool existed, unsigned mode) {
    const std::string folder = FolderOf(target_);
#ifndef _WIN32
    const int unnamed = unnamedAllowed ? OpenUnnamed(folder) : -1;
    if (unnamed >= 0) {
        file_ = fdopen(unnamed, "wb");
        if (file_ == nullptr) {
            const int reason = errno;
            close(unnamed);
            return Fail(ErrnoReason(reason));
        }
        unnamed_ = true;
    }
#endif
    if (file_ == nullptr) {
        // Short, so that it fits wherever the target's name does. The
        // process id keeps two runs apart; counting on covers a leftover of
        // an earlier process that had the same id, which is left alone.
        const std::string stem = folder + ".morvane-" + std::to_string(ProcessId()) + "-";
        int reason = 0;
        for (int attempt = 0; attempt < kNameAttempts && file_ == nullptr; ++attempt) {
            tempPath_ = stem + std::to_string(attempt) + ".tmp";
            const Held held;
            errno = 0;
            file_ = CreateNew(tempPath_, tempWide_);
            reason = errno;
            if (file_ != nullptr) {
                slot_ = TakeSlot(tempPath_, tempWide_);
            } else if (reason != EEXIST) {
                break;
            }
        }
        if (file_ == nullptr) {
            tempPath_.clear();
            return Fail(ErrnoReason(reason, "cannot create a temporary file"));
        }
    }
#ifndef _WIN32
    if (existed && fchmod(fileno(file_), static_cast<mode_t>(mode)) != 0) {
        return Fail("cannot give the new file the old one's mode: " + ErrnoReason(errno));
    }
#else
    (void)existed;
    (void)mode;
#endif
    return true;
}

OutputFile::~OutputFile() {
    if (!committed_) {
        Discard();
    }
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (!error_.empty()) {
        return false;
    }
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) {
        return Fail(ErrnoReason(errno, "the write failed"));
    }
    return true;
}

bool OutputFile::Commit() {
    if (!error_.empty()) {
        return false;
    }
    errno = 0;
    if (std::fflush(file_) != 0) {
        return Fail(ErrnoReason(errno, "the flush failed"));
    }
    if (temporary_) {
        // On the disk before it has the target's name, so that not even a
        // crash of the system shows a name with part of the bytes.
#ifdef _WIN32
        if (_commit(_fileno(file_)) != 0) {
#else
        if (fsync(fileno(file_)) != 0) {
#endif
            return Fail(ErrnoReason(errno, "the sync failed"));
        }
        if (OutputSet* set = OutputSet::open_) {
            return set->Hold(*this);
        }
        if (!PutInPlace()) {
            return false;
        }
    } else if (!Close()) {
        return false;
    }
    committed_ = true;
    return true;
}

// The temporary file takes the target's name in one rename; no signal comes
// between its getting a name and its losing it to the target.
bool OutputFile::PutInPlace() {
#ifdef _WIN32
    if (!Close()) {
        return false;
    }
    const Held held;
    return Rename();
#else
    const Held held;
    return GiveName() && Close() && Rename();
#endif
}

// Inside a Held section where the file is unnamed: it gets a temporary
// name, which an ending process removes.
bool OutputFile::GiveName() {
#ifndef _WIN32
    if (!unnamed_) {
        return true;
    }
    const std::string stem = FolderOf(target_) + ".morvane-" + std::to_string(ProcessId()) + "-";
    const std::string unnamed = "/proc/self/fd/" + std::to_string(fileno(file_));
    int reason = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && reason == EEXIST; ++attempt) {
        tempPath_ = stem + std::to_string(attempt) + ".tmp";
        reason = linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, tempPath_.c_str(),
                        AT_SYMLINK_FOLLOW) == 0
                     ? 0
                     : errno;
    }
    if (reason != 0) {
        tempPath_.clear();
        return Fail(ErrnoReason(reason));
    }
    unnamed_ = false;
    slot_ = TakeSlot(tempPath_, tempWide_);
#endif
    return true;
}

bool OutputFile::Close() {
    if (file_ == nullptr) {
        return true;
    }
    std::FILE* file = std::exchange(file_, nullptr);
    errno = 0;
    if (std::fclose(file) != 0) {
        return Fail(ErrnoReason(errno, "closing the file failed"));
    }
    return true;
}

// Inside a Held section, the file named and closed.
bool OutputFile::Rename() {
#ifdef _WIN32
    std::wstring to;
    if (!WideFromUtf8(target_, to)) {
        return Fail("the name is not valid UTF-8");
    }
    if (!MoveFileExW(tempWide_.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return Fail(SystemReason(GetLastError()));
    }
#else
    if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        return Fail(ErrnoReason(errno));
    }
#endif
    ReleaseSlot(slot_);
    tempPath_.clear();
    committed_ = true;
    return true;
}

void OutputFile::MoveInto(OutputFile& kept) {
    const Held held;
    kept.path_ = std::move(path_);
    kept.target_ = std::move(target_);
    kept.tempPath_ = std::exchange(tempPath_, std::string());
    kept.tempWide_ = std::exchange(tempWide_, std::wstring());
    kept.file_ = std::exchange(file_, nullptr);
    kept.slot_ = std::exchange(slot_, -1);
    kept.temporary_ = temporary_;
    kept.unnamed_ = std::exchange(unnamed_, false);
#ifdef _WIN32
    // Its slot points at the name, which moved.
    if (kept.slot_ >= 0) {
        slots[kept.slot_] = &kept.tempWide_;
    }
#endif
}

bool OutputFile::SetAside() {
    {
        const Held held;
        if (!GiveName()) {
            return false;
        }
    }
    return Close();
}

bool OutputFile::PutAllInPlace(const std::vector<std::unique_ptr<OutputFile>>& files,
                               std::string& error) {
    // First every file named and closed, which leaves every target as it
    // was if it fails; then the renames alone, back to back.
    for (const std::unique_ptr<OutputFile>& file : files) {
        if (!file->SetAside()) {
            error = file->Error();
            return false;
        }
    }
#ifndef _WIN32
    // Another run's set waits for the whole of this one's renames, as this
    // one for its: where flock is not to be had, they may interleave.
    std::vector<std::string> folders;
    for (const std::unique_ptr<OutputFile>& file : files) {
        folders.push_back(FolderOf(file->target_));
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::vector<int> locks;
    for (const std::string& folder : folders) {
        const int lock =
            open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock >= 0) {
            locks.push_back(lock);
            flock(lock, LOCK_EX);
        }
    }
    struct Unlocked {
        std::vector<int>& locks;
        ~Unlocked() {
            for (const int lock : locks) {
                close(lock);
            }
        }
    } unlocked{locks};
#endif
    const Held held;
    for (const std::unique_ptr<OutputFile>& file : files) {
        if (!file->Rename()) {
            error = file->Error();
            return false;
        }
    }
    return true;
}

std::size_t OutputFile::DescriptorRoom() {
#ifdef _WIN32
    return 0;
#else
    // Unnamed files are had only where /proc is.
    struct rlimit limit {};
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr) {
        return 0;
    }
    // ., .. and the listing's own descriptor are among those it counts.
    std::size_t used = 0;
    while (readdir(listing) != nullptr) {
        ++used;
    }
    closedir(listing);
    used = used >= 3 ? used - 3 : 0;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    const std::size_t most = limit.rlim_cur == RLIM_INFINITY
                                 ? std::size_t{1} << 20
                                 : static_cast<std::size_t>(limit.rlim_cur);
    return most > used + kSpareDescriptors ? most - used - kSpareDescriptors : 0;
#endif
}

bool OutputFile::Fail(const std::string& reason) {
    if (error_.empty()) {
        error_ = "cannot write '" + path_ + "': " + reason;
    }
    Discard();
    return false;
}

void OutputFile::Discard() {
    const Held held;
    if (file_ != nullptr) {
        // An unnamed file goes with its descriptor.
        std::fclose(std::exchange(file_, nullptr));
    }
    if (!tempPath_.empty()) {
        RemoveFile(tempPath_, tempWide_);
        tempPath_.clear();
    }
    ReleaseSlot(slot_);
}

void OutputFile::DiscardTemporaryFiles() {
#ifdef _WIN32
    const Held held;
    for (std::size_t i = 0; i < slotCount; ++i) {
        if (slots[i] != nullptr) {
            // Opened to be deleted while open: gone once the process ends.
            DeleteFileW(slots[i]->c_str());
            slots[i] = nullptr;
        }
    }
#else
    for (std::size_t i = 0; i < slotCount; ++i) {
        if (slots[i].used) {
            unlink(slots[i].path);
        }
    }
#endif
}

bool OutputFile::WrittenStraight(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    std::string target = path;
    int descriptor = -1;
    if (!FollowLinks(target, descriptor)) {
        return false;  // the write fails, and says why
    }
    struct stat status {};
    return descriptor >= 0 || (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode));
#endif
}

void OutputFile::AllowUnnamedFiles(bool allowed) {
    unnamedAllowed = allowed;
}

}  // namespace morvane
