#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// A file that nobody ever finds half written. The bytes go to a temporary
// file beside the target, named .morvane-PID-N.tmp (N counts up past any
// name that is taken), which takes the target's place only once every byte
// has been written, flushed and closed; a target that existed keeps its
// mode. A symbolic link is followed to the file it names, which is the one
// replaced, so the link stays a link. A target with more than one name
// (hard links) is written in place once the temporary file is complete, so
// that every name shows the new content. /dev/stdout, /dev/stderr,
// /dev/fd/N and /proc/self/fd/N are written straight to the open
// descriptor, whatever it is open on; a target that exists and is not a
// regular file (a device such as /dev/full, a pipe) is written directly.
// Nothing is created, renamed or removed outside the folder of the file
// written. Whatever fails, Error() says what and why, and the temporary file
// is removed. Names are UTF-8, on Windows too.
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
    // Flushes and closes, then puts the temporary file in the target's place.
    // Returns false on this or any earlier failure; the target is then left
    // as it was (a device or pipe may have taken part of the bytes, and a
    // hard-linked file that fails while it is written in place may hold part
    // of them: its space is reserved first, so a full disk stops it before
    // its first byte changes).
    bool Commit();
    // Empty until something fails, then "cannot write 'PATH': REASON".
    const std::string& Error() const { return error_; }

    // Removes the temporary file of every OutputFile of the process that has
    // one. Only async-signal-safe calls: for the handler of a signal that
    // ends the process, so that no temporary file outlives it.
    static void DiscardTemporaryFiles();

private:
    bool Fail(const std::string& reason);
    void Discard();
    bool CopyInPlace();

    std::string path_;    // as given: what messages name
    std::string target_;  // the file that gets the bytes, links followed
    std::string tempPath_;  // empty when the target is written directly
    std::wstring tempWide_;  // on Windows, tempPath_ for the wide calls
    std::FILE* file_ = nullptr;
    std::string error_;
    int signalSlot_ = -1;  // where DiscardTemporaryFiles finds tempPath_
    bool inPlace_ = false;
    bool committed_ = false;
};
