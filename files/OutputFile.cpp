#include "OutputFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "OutputFileSystem.h"
#include "OutputSet.h"
#include "SystemReason.h"

// The portable flow; what it asks of the system is in OutputFileSystem.h,
// one file a platform.
namespace morvane {

using namespace output_system;

namespace {

constexpr int kNameAttempts = 100;
// A set holds many temporaries at once, so each takes the next number of
// the process rather than the first free one from 0.
std::atomic<unsigned> nextNumber{0};
// Descriptors a set leaves free while it holds files open: for the file
// being written, an image being read, a folder locked and what the C
// library may open.
constexpr std::size_t kSpareDescriptors = 8;
bool unnamedAllowed = true;

// Short, so that it fits wherever the target's name does. The process id
// keeps two runs apart; counting on covers a leftover of an earlier
// process that had the same id, which is left alone.
std::string TemporaryName(const std::string& target) {
    return FolderOf(target) + ".morvane-" + std::to_string(ProcessId()) + "-" +
           std::to_string(nextNumber++) + ".tmp";
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
    const Target examined = Examine(target_);
    if (!examined.problem.empty()) {
        Fail(examined.problem);
        return;
    }
    if (examined.straight != nullptr) {
        file_ = examined.straight;
        return;
    }
    temporary_ = true;
    OpenTemporary(examined.exists, examined.mode);
}

bool OutputFile::OpenTemporary(bool existed, unsigned mode) {
    if (unnamedAllowed) {
        file_ = OpenUnnamed(FolderOf(target_));
        if (file_ == nullptr && errno != 0) {
            return Fail(ErrnoReason(errno));
        }
        unnamed_ = file_ != nullptr;
    }
    if (file_ == nullptr) {
        int reason = 0;
        for (int attempt = 0; attempt < kNameAttempts && file_ == nullptr; ++attempt) {
            tempPath_ = TemporaryName(target_);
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
    if (existed && !KeepMode(file_, mode)) {
        return Fail("cannot give the new file the old one's mode: " + ErrnoReason(errno));
    }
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
        if (!Sync(file_)) {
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
    const Held held;
    return GiveName() && Close() && Rename();
}

// Inside a Held section where the file is unnamed: it gets a temporary
// name, which an ending process removes.
bool OutputFile::GiveName() {
    if (!unnamed_) {
        return true;
    }
    int reason = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && reason == EEXIST; ++attempt) {
        tempPath_ = TemporaryName(target_);
        reason = LinkUnnamed(file_, tempPath_) ? 0 : errno;
    }
    if (reason != 0) {
        tempPath_.clear();
        return Fail(ErrnoReason(reason));
    }
    unnamed_ = false;
    slot_ = TakeSlot(tempPath_, tempWide_);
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
    std::string reason;
    if (!RenameOver(tempPath_, tempWide_, target_, reason)) {
        return Fail(reason);
    }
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
    MoveSlot(kept.slot_, kept.tempWide_);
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
    // Another run's set waits for the whole of this one's renames, as this
    // one for its: where there is no lock to be had, they may interleave.
    std::vector<std::string> folders;
    for (const std::unique_ptr<OutputFile>& file : files) {
        folders.push_back(FolderOf(file->target_));
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    struct Locked {
        std::vector<int> locks;
        ~Locked() { UnlockFolders(locks); }
    } locked{LockFolders(folders)};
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
    return output_system::DescriptorRoom(kSpareDescriptors);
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
    RemoveSlotted();
}

bool OutputFile::WrittenStraight(const std::string& path) {
    return output_system::WrittenStraight(path);
}

void OutputFile::AllowUnnamedFiles(bool allowed) {
    unnamedAllowed = allowed;
}

}  // namespace morvane
