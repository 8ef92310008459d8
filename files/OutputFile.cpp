#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "SystemReason.h"
#include "WideText.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>

#include <climits>
#endif

namespace {

constexpr int kNameAttempts = 100;

std::string FolderOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

#ifndef _WIN32

// Slots that a signal handler can read without taking a lock: a path is
// written before its slot is marked used and unmarked before it changes.
constexpr int kSignalSlots = 8;
struct SignalSlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
SignalSlot signalSlots[kSignalSlots];

int TakeSignalSlot(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (int i = 0; i < kSignalSlots; ++i) {
        SignalSlot& slot = signalSlots[i];
        if (!slot.used.load()) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.used.store(true);
            return i;
        }
    }
    return -1;
}

void ReleaseSignalSlot(int& index) {
    if (index >= 0) {
        signalSlots[index].used.store(false);
        index = -1;
    }
}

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

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

#endif

// Creates `path` only if nobody else has, so a stale or foreign file of the
// same name is never written through.
std::FILE* CreateNew(const std::string& path, std::wstring& wide) {
#ifdef _WIN32
    if (!WideFromUtf8(path, wide)) {
        errno = EILSEQ;
        return nullptr;
    }
    const int fd = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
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

long ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
    bool exists = false;
    bool regular = false;
#ifdef _WIN32
    std::wstring wide;
    if (!WideFromUtf8(target_, wide)) {
        Fail("the name is not valid UTF-8");
        return;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    regular = exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
    int descriptor = -1;
    if (!FollowLinks(target_, descriptor)) {
        Fail(std::strerror(errno));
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
            Fail(std::strerror(reason));
        }
        return;
    }
    struct stat status {};
    exists = stat(target_.c_str(), &status) == 0;
    regular = exists && S_ISREG(status.st_mode);
    const mode_t mode = status.st_mode & 07777;
    inPlace_ = regular && status.st_nlink > 1;
#endif
    if (exists && !regular) {
        file_ = OpenDirectly(target_);
        if (file_ == nullptr) {
            Fail(std::strerror(errno));
        }
        return;
    }
    // Short, so that it fits wherever the target's name does. The process id
    // keeps two runs apart; counting on covers a leftover of an earlier
    // process that had the same id, which is left alone.
    const std::string stem = FolderOf(target_) + ".morvane-" + std::to_string(ProcessId()) + "-";
    int reason = 0;
    for (int attempt = 0; attempt < kNameAttempts && file_ == nullptr; ++attempt) {
        tempPath_ = stem + std::to_string(attempt) + ".tmp";
        errno = 0;
        file_ = CreateNew(tempPath_, tempWide_);
        reason = errno;
        if (file_ == nullptr && reason != EEXIST) {
            break;
        }
    }
    if (file_ == nullptr) {
        tempPath_.clear();
        Fail(ErrnoReason(reason, "cannot create a temporary file"));
        return;
    }
#ifndef _WIN32
    signalSlot_ = TakeSignalSlot(tempPath_);
    if (exists && fchmod(fileno(file_), mode) != 0) {
        Fail(std::string("cannot give the new file the old one's mode: ") + std::strerror(errno));
    }
#endif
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
    std::FILE* file = std::exchange(file_, nullptr);
    errno = 0;
    if (std::fclose(file) != 0) {
        return Fail(ErrnoReason(errno, "closing the file failed"));
    }
    if (!tempPath_.empty()) {
        if (inPlace_) {
            if (!CopyInPlace()) {
                return false;
            }
            RemoveFile(tempPath_, tempWide_);
        } else {
#ifdef _WIN32
            std::wstring from, to;
            if (!WideFromUtf8(tempPath_, from) || !WideFromUtf8(target_, to) ||
                !MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
                return Fail(SystemReason(GetLastError()));
            }
#else
            if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
                return Fail(std::strerror(errno));
            }
#endif
        }
        tempPath_.clear();
#ifndef _WIN32
        ReleaseSignalSlot(signalSlot_);
#endif
    }
    committed_ = true;
    return true;
}

// Every name of a hard-linked file keeps pointing at it: the complete bytes
// are copied over its old ones, after the space for them is reserved.
bool OutputFile::CopyInPlace() {
#ifdef _WIN32
    return Fail("a file with more than one name cannot be written in place here");
#else
    const int from = open(tempPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        return Fail(std::strerror(errno));
    }
    struct stat status {};
    const int to = fstat(from, &status) == 0 ? open(target_.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    if (to < 0) {
        const int reason = errno;
        close(from);
        return Fail(std::strerror(reason));
    }
    std::string failure;
    const int reserved = posix_fallocate(to, 0, status.st_size);
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
        failure = std::strerror(reserved);
    }
    char buffer[65536];
    while (failure.empty()) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || !WriteAll(to, buffer, static_cast<std::size_t>(got < 0 ? 0 : got))) {
            failure = std::strerror(errno);
        } else if (got == 0) {
            break;
        }
    }
    if (failure.empty() && ftruncate(to, status.st_size) != 0) {
        failure = std::strerror(errno);
    }
    close(from);
    if (close(to) != 0 && failure.empty()) {
        failure = std::strerror(errno);
    }
    return failure.empty() || Fail(failure);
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
    if (file_ != nullptr) {
        std::fclose(std::exchange(file_, nullptr));
    }
    if (!tempPath_.empty()) {
        RemoveFile(tempPath_, tempWide_);
        tempPath_.clear();
    }
#ifndef _WIN32
    ReleaseSignalSlot(signalSlot_);
#endif
}

void OutputFile::DiscardTemporaryFiles() {
#ifndef _WIN32
    for (SignalSlot& slot : signalSlots) {
        if (slot.used.load()) {
            unlink(slot.path);
        }
    }
#endif
}
