#pragma once

// What OutputFile asks of the system, in one file a platform beside it:
// OutputFilePosix.cpp and OutputFileWin32.cpp. Not installed; for
// OutputFile.cpp only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace morvane::output_system {

// A section that the remover of temporary files (a signal's handler on
// POSIX, a console event's thread on Windows) cannot enter: slots are
// taken and released only inside one. Sections nest.
class Held {
public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    std::uint64_t saved_[16];  // POSIX: the signal mask held off
};

// Inside a Held section: the index of a slot of `table` (`count` slots,
// `first` until it grows) that `used` finds free, the table grown to twice
// its size when none is; -1 when memory runs out. A slot made by default
// is free.
template <class Slot, class Count, class Used>
int FreeSlot(Slot*& table, Count& count, Slot* first, Used used) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!used(table[i])) {
            return static_cast<int>(i);
        }
    }
    const std::size_t grownCount = count * 2;
    Slot* grown = new (std::nothrow) Slot[grownCount]();
    if (grown == nullptr) {
        return -1;
    }
    std::copy(table, table + count, grown);
    const int free = static_cast<int>(count);
    Slot* const before = std::exchange(table, grown);
    count = grownCount;
    if (before != first) {
        delete[] before;
    }
    return free;
}

// The folder part of `path`, with its last separator; empty for none.
std::string FolderOf(const std::string& path);
long ProcessId();

// Inside a Held section: a slot that names a temporary file for
// RemoveSlotted, or -1 when memory runs out (the file is then made all the
// same, and only an ending process would leave it). Windows keeps a
// pointer to `wide`, which MoveSlot points elsewhere when it moves.
int TakeSlot(const std::string& path, const std::wstring& wide);
void MoveSlot(int index, const std::wstring& wide);
void ReleaseSlot(int& index);
// Removes every file that a slot names, for a handler that ends the
// process: on POSIX with async-signal-safe calls only.
void RemoveSlotted();

// What a target's name stands for, its links followed into `target` where
// the system follows them.
struct Target {
    std::string problem;            // set when it cannot be written
    std::FILE* straight = nullptr;  // a descriptor's or device's file, opened
    bool exists = false;            // a regular file that a rename replaces
    unsigned mode = 0;              // its mode, to keep
};
Target Examine(std::string& target);
// Whether `path` is written straight rather than replaced.
bool WrittenStraight(const std::string& path);

// An unnamed file in `folder`; nullptr with errno 0 where the system or the
// file system has none (or no /proc to name it by at the end), nullptr with
// errno set when one could not be made.
std::FILE* OpenUnnamed(const std::string& folder);
// Creates `path` only if nobody else has, so a stale or foreign file of the
// same name is never written through; on Windows `wide` gets its name.
std::FILE* CreateNew(const std::string& path, std::wstring& wide);
// Called from the destructor, also while a failed allocation unwinds: it
// must not allocate, so Windows gets the wide name made when the file was.
void RemoveFile(const std::string& path, const std::wstring& wide) noexcept;
// Gives the new file the old one's mode; false with errno set.
bool KeepMode(std::FILE* file, unsigned mode);
// Puts the file's bytes on the disk; false with errno set.
bool Sync(std::FILE* file);
// Gives an unnamed file the name `path`; false with errno set (EEXIST for
// a name that is taken).
bool LinkUnnamed(std::FILE* file, const std::string& path);
// Renames `from` (`fromWide` on Windows) over `to`; false with the reason.
bool RenameOver(const std::string& from, const std::wstring& fromWide, const std::string& to,
                std::string& reason);

// Locks each folder against another process's set of renames, where the
// system has a lock for them; Unlock lets them go.
std::vector<int> LockFolders(const std::vector<std::string>& folders);
void UnlockFolders(std::vector<int>& locks);

// How many more descriptors may be held open while `spare` are left for the
// rest of the run; 0 where there are no unnamed files to hold.
std::size_t DescriptorRoom(std::size_t spare);

}  // namespace morvane::output_system
