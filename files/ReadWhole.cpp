#include "ReadWhole.h"

#include <sys/stat.h>

#include <cerrno>
#include <ios>
#include <istream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "SystemReason.h"
#include "WideText.h"

namespace morvane {

namespace {

constexpr std::size_t kChunk = 65536;

// Closes the file however the read ends, also by bad_alloc.
struct ClosedAtEnd {
    std::FILE* file;
    ~ClosedAtEnd() { std::fclose(file); }
};

// Puts a stream's exception mask back however the read ends.
struct MaskRestored {
    std::istream& in;
    std::ios::iostate mask;
    ~MaskRestored() {
        in.clear(in.rdstate() & ~std::ios::badbit);
        in.exceptions(mask);
    }
};

}  // namespace

std::FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
    std::wstring wide, wideMode;
    if (!WideFromUtf8(path, wide) || wide.empty() || !WideFromUtf8(mode, wideMode)) {
        errno = wide.empty() && !path.empty() ? EILSEQ : ENOENT;
        return nullptr;
    }
    return _wfopen(wide.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& problem) {
    bytes.clear();
    errno = 0;
    std::FILE* file = OpenFile(path, "rb");
#ifdef _WIN32
    // Windows refuses to open a folder as a file for want of permission.
    std::wstring wide;
    if (file == nullptr && errno == EACCES && WideFromUtf8(path, wide)) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
        }
    }
#endif
    if (file == nullptr) {
        problem = ErrnoReason(errno, "it cannot be opened");
        return false;
    }
    const ClosedAtEnd closed{file};
    struct stat status {};
    if (fstat(fileno(file), &status) == 0) {
        // A folder opens for reading on some systems and reads as nothing.
        if (S_ISDIR(status.st_mode)) {
            problem = ErrnoReason(EISDIR);
            return false;
        }
        // The whole size at once, so that a file that does not fit in
        // memory fails before its first byte is read.
        if (S_ISREG(status.st_mode) && status.st_size > 0) {
            bytes.reserve(static_cast<std::size_t>(status.st_size));
        }
    }
    char chunk[kChunk];
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes.append(chunk, got);
        if (got < sizeof chunk) {
            break;
        }
    }
    if (std::ferror(file)) {
        problem = ErrnoReason(errno, "the read failed");
        bytes.clear();
        return false;
    }
    return true;
}

bool ReadWholeStream(std::istream& in, std::string& bytes, std::string& problem) {
    bytes.clear();
    if (in.bad()) {
        problem = "the stream failed before it was read";
        return false;
    }
    // With badbit in the mask, a read that raises (bad_alloc while a buffer
    // grows, a read error of a file stream) raises out of read() instead of
    // leaving a quiet badbit that looks much like the end of the input.
    const MaskRestored restored{in, in.exceptions()};
    in.exceptions(std::ios::badbit);
    char chunk[kChunk];
    try {
        do {
            in.read(chunk, sizeof chunk);
            bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        } while (in);
    } catch (const std::ios_base::failure& failure) {
        const std::error_code code = failure.code();
        problem = code.category() == std::system_category() ||
                          code.category() == std::generic_category()
                      ? ErrnoReason(code.value(), "the read failed")
                      : "the read failed";
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace morvane
