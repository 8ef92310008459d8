// OutputFile's POSIX part: signals held off around the slots, links
// followed, unnamed files (O_TMPFILE) named through /proc, folders locked
// by flock.
#include "OutputFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "SystemReason.h"

namespace morvane::output_system {

namespace {

// The names of the temporary files that an ending process must remove, in
// slots that the signal handler reads without allocating. A slot is filled
// and emptied, and the table grown, only inside a Held section, with every
// signal held off. A set of sheets may hold a file a sheet, so the table
// grows as it must.
struct Slot {
    volatile sig_atomic_t used;
    char* path;
    bool owned;  // path was made for it, not one of firstPaths
};
// The first slots' names need no memory of their own, so that a run of one
// file allocates nothing for its slot.
char firstPaths[8][PATH_MAX];
Slot firstSlots[std::size(firstPaths)];
Slot* slots = firstSlots;
volatile std::size_t slotCount = std::size(firstSlots);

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

// `fd` as a stream, or nullptr with errno set and `fd` closed.
std::FILE* StreamOf(int fd) {
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr) {
        const int reason = errno;
        close(fd);
        errno = reason;
    }
    return file;
}

}  // namespace

static_assert(sizeof(sigset_t) <= sizeof(std::uint64_t[16]), "Held keeps the mask it replaced");

Held::Held() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, reinterpret_cast<sigset_t*>(saved_));
}

Held::~Held() {
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

long ProcessId() {
    return static_cast<long>(getpid());
}

int TakeSlot(const std::string& path, const std::wstring&) {
    const int index =
        FreeSlot(slots, slotCount, firstSlots, [](const Slot& slot) { return slot.used != 0; });
    if (index < 0) {
        return -1;
    }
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
    return index;
}

void MoveSlot(int, const std::wstring&) {
    // The slot holds a copy of the name.
}

void ReleaseSlot(int& index) {
    if (index >= 0) {
        slots[index].used = 0;
        if (slots[index].owned) {
            delete[] slots[index].path;
        }
        slots[index].path = nullptr;
        index = -1;
    }
}

void RemoveSlotted() {
    for (std::size_t i = 0; i < slotCount; ++i) {
        if (slots[i].used) {
            unlink(slots[i].path);
        }
    }
}

Target Examine(std::string& target) {
    Target examined;
    int descriptor = -1;
    if (!FollowLinks(target, descriptor)) {
        examined.problem = ErrnoReason(errno);
        return examined;
    }
    if (descriptor >= 0) {
        examined.straight = StreamOf(fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
        if (examined.straight == nullptr) {
            examined.problem = ErrnoReason(errno);
        }
        return examined;
    }
    struct stat status {};
    const bool exists = stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        examined.straight = std::fopen(target.c_str(), "wb");
        if (examined.straight == nullptr) {
            examined.problem = ErrnoReason(errno);
        }
        return examined;
    }
    // The rename would replace a file that its owner made read-only (the
    // folder's permission is all it needs): refused, as for a write in place.
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        examined.problem = ErrnoReason(errno);
        return examined;
    }
    examined.exists = exists;
    examined.mode = status.st_mode & 07777;
    return examined;
}

bool WrittenStraight(const std::string& path) {
    std::string target = path;
    int descriptor = -1;
    if (!FollowLinks(target, descriptor)) {
        return false;  // the write fails, and says why
    }
    struct stat status {};
    return descriptor >= 0 || (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode));
}

std::FILE* OpenUnnamed(const std::string& folder) {
    errno = 0;
#ifdef O_TMPFILE
    if (access("/proc/self/fd", X_OK) != 0) {
        errno = 0;
        return nullptr;
    }
    const int fd =
        open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Where the file system has none, a named file is made instead.
        errno = 0;
        return nullptr;
    }
    return StreamOf(fd);
#else
    (void)folder;
    return nullptr;
#endif
}

std::FILE* CreateNew(const std::string& path, std::wstring&) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    std::FILE* file = StreamOf(fd);
    if (fd >= 0 && file == nullptr) {
        const int reason = errno;
        unlink(path.c_str());
        errno = reason;
    }
    return file;
}

void RemoveFile(const std::string& path, const std::wstring&) noexcept {
    unlink(path.c_str());
}

bool KeepMode(std::FILE* file, unsigned mode) {
    return fchmod(fileno(file), static_cast<mode_t>(mode)) == 0;
}

bool Sync(std::FILE* file) {
    return fsync(fileno(file)) == 0;
}

bool LinkUnnamed(std::FILE* file, const std::string& path) {
    const std::string unnamed = "/proc/self/fd/" + std::to_string(fileno(file));
    return linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool RenameOver(const std::string& from, const std::wstring&, const std::string& to,
                std::string& reason) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        reason = ErrnoReason(errno);
        return false;
    }
    return true;
}

std::vector<int> LockFolders(const std::vector<std::string>& folders) {
    // Where a folder cannot be opened or locked, the renames go on without.
    // One folder named two ways ("img", "out/../img") is locked once, as a
    // second lock of its own would wait for the first for ever; and folders
    // are locked in the order of their identity, not of their names, so
    // that two runs that name them otherwise cannot wait for each other.
    struct Opened {
        dev_t device;
        ino_t inode;
        int lock;
    };
    std::vector<Opened> opened;
    for (const std::string& folder : folders) {
        const int lock =
            open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat status;
        if (lock >= 0 && fstat(lock, &status) == 0) {
            opened.push_back({status.st_dev, status.st_ino, lock});
        } else if (lock >= 0) {
            close(lock);
        }
    }
    std::sort(opened.begin(), opened.end(), [](const Opened& a, const Opened& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    std::vector<int> locks;
    for (std::size_t i = 0; i < opened.size(); ++i) {
        if (i > 0 && opened[i].device == opened[i - 1].device &&
            opened[i].inode == opened[i - 1].inode) {
            close(opened[i].lock);
            continue;
        }
        locks.push_back(opened[i].lock);
        flock(opened[i].lock, LOCK_EX);
    }
    return locks;
}

void UnlockFolders(std::vector<int>& locks) {
    for (const int lock : locks) {
        close(lock);
    }
    locks.clear();
}

std::size_t DescriptorRoom(std::size_t spare) {
    // Unnamed files are had only where /proc is.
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
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    const std::size_t most = limit.rlim_cur == RLIM_INFINITY
                                 ? std::size_t{1} << 20
                                 : static_cast<std::size_t>(limit.rlim_cur);
    return most > used + spare ? most - used - spare : 0;
}

}  // namespace morvane::output_system
