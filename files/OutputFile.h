#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace morvane {

class OutputSet;

// A file that nobody ever finds half written: at any moment the target's
// name holds the whole old file or the whole new one. The bytes go to a
// temporary file in the target's folder, which takes the target's name by
// one rename once every byte has been written, flushed and synced; two
// writers of one target leave one writer's whole file. On Linux the
// temporary file has no name while it is written (O_TMPFILE), so even a
// killed process leaves nothing; it gets one, .morvane-PID-N.tmp, only for
// the instant before the rename, with every signal held off. Elsewhere, or
// where the file system has no unnamed files, it is named so from the
// start. A target that existed keeps its mode; a read-only one (that the
// caller may not write) is refused. A target with more than one name (hard
// links) is replaced like any other: its other names keep the old bytes.
//
// A symbolic link is followed to the file it names, which is the one
// replaced (or made), so the link stays a link; on Windows a link is not
// followed, and the name given is the one replaced. /dev/stdout,
// /dev/stderr, /dev/fd/N and /proc/self/fd/N are written straight to the
// open descriptor, whatever it is open on; a target that exists and is not
// a regular file (a device such as /dev/full, a pipe) is written directly.
// Nothing is created, renamed or removed outside the folder of the file
// written, nor under any name but the target's and the temporary one.
// Whatever fails, Error() says what and why, and the temporary file is
// removed. Names are UTF-8, on Windows too. While an OutputSet is open,
// Commit hands the synced file to it, which puts it in place with the
// set's others.
class OutputFile {
public:
    // Opens the temporary file, or the target itself; a failure shows in
    // Error() and makes every later call fail.
    explicit OutputFile(std::string path);
    // Removes the temporary file unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends `size` bytes. Returns false on this or any earlier failure.
    bool Write(const void* data, std::size_t size);
    // Flushes, syncs and closes, then puts the temporary file in the
    // target's place. Returns false on this or any earlier failure; the
    // target is then left as it was (a device or pipe may have taken part
    // of the bytes).
    bool Commit();
    // Empty until something fails, then "cannot write 'PATH': REASON".
    const std::string& Error() const { return error_; }

    // Whether `path` is written straight rather than replaced: a
    // descriptor's name, or (links followed) a file that exists and is not
    // a regular file, such as a device or a pipe. Such a name takes one
    // output; a second would follow the first. The Windows build replaces
    // every name it is given, so false there.
    static bool WrittenStraight(const std::string& path);

    // Removes the temporary file of every OutputFile of the process that has
    // one: for the handler of a signal (only async-signal-safe calls) or of
    // a console event (on Windows; it waits for a file being made or put in
    // place) that ends the process, so that no temporary file outlives it.
    static void DiscardTemporaryFiles();

    // Whether later temporary files may be unnamed where the system has
    // them (the default); off, they are named from the start, as on other
    // systems. For the tests of that form.
    static void AllowUnnamedFiles(bool allowed);

    // How many unnamed files a set may hold open while descriptors are
    // left for the rest of the run: the descriptor limit less those open
    // and a few spare; 0 where there are no unnamed files.
    static std::size_t DescriptorRoom();

private:
    friend class OutputSet;
    OutputFile() = default;  // for a set's copy of a held file

    bool Fail(const std::string& reason);
    void Discard();
    bool OpenTemporary(bool existed, unsigned mode);
    bool PutInPlace();
    bool GiveName();
    bool Close();
    bool Rename();
    // Hands every part of this file to `kept`, which a set holds; this one
    // is then empty.
    void MoveInto(OutputFile& kept);
    // Named and closed, to wait for a set's renames without a descriptor.
    bool SetAside();
    // Every file of a set named and closed, then renamed one after another
    // with signals held off; false with the first failure in `error`.
    static bool PutAllInPlace(const std::vector<std::unique_ptr<OutputFile>>& files,
                              std::string& error);

    std::string path_;      // as given: what messages name
    std::string target_;    // the file that gets the bytes, links followed
    std::string tempPath_;  // the temporary file's name, once it has one
    std::wstring tempWide_;  // on Windows, tempPath_ for the wide calls
    std::FILE* file_ = nullptr;
    std::string error_;
    int slot_ = -1;           // where DiscardTemporaryFiles finds tempPath_
    bool temporary_ = false;  // false when the target is written directly
    bool unnamed_ = false;    // an O_TMPFILE file, which gets its name at the end
    bool committed_ = false;
};

}  // namespace morvane
