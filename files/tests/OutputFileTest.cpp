#include "OutputFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "FolderPerTest.h"

using namespace morvane;

namespace fs = std::filesystem;

namespace {

class OutputFileTest : public FolderPerTest {
protected:
    OutputFileTest() : FolderPerTest("output-file-") {}
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // `body` with each form of temporary file: unnamed where the system has
    // one, and named, as elsewhere.
    template <class Body>
    void InBothForms(Body body) {
        for (const bool unnamed : {true, false}) {
            SCOPED_TRACE(unnamed ? "unnamed" : "named");
            OutputFile::AllowUnnamedFiles(unnamed);
            body();
        }
        OutputFile::AllowUnnamedFiles(true);
    }
};

TEST_F(OutputFileTest, TargetAppearsOnlyWhenCommitted) {
    const std::string path = PathOf("out.bin");
    InBothForms([&] {
        Put(path, "old");
        {
            OutputFile file(path);
            ASSERT_TRUE(file.Write("new ", 4));
            ASSERT_TRUE(file.Write("bytes", 5));
            EXPECT_EQ(Read(path), "old");
            ASSERT_TRUE(file.Commit()) << file.Error();
            EXPECT_EQ(file.Error(), "");
        }
        EXPECT_EQ(Read(path), "new bytes");
        EXPECT_EQ(Files(), std::vector<std::string>{"out.bin"});
    });
}

TEST_F(OutputFileTest, UncommittedFileLeavesNothing) {
    InBothForms([&] {
        {
            OutputFile file(PathOf("out.bin"));
            ASSERT_TRUE(file.Write("abc", 3));
        }
        EXPECT_TRUE(Files().empty());
    });
}

TEST_F(OutputFileTest, MissingFolderFailsWithTheReasonAndCreatesNothing) {
    const std::string path = PathOf("missing/out.bin");
    OutputFile file(path);
    EXPECT_FALSE(file.Write("abc", 3));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error().rfind("cannot write '" + path + "': ", 0), 0u) << file.Error();
    EXPECT_NE(file.Error().find("No such file or directory"), std::string::npos) << file.Error();
    EXPECT_TRUE(Files().empty());
}

TEST_F(OutputFileTest, FolderAsTargetFailsAndIsLeftAlone) {
    fs::create_directory(PathOf("sub"));
    OutputFile file(PathOf("sub"));
    EXPECT_FALSE(file.Commit());
    EXPECT_NE(file.Error(), "");
    EXPECT_TRUE(fs::is_directory(PathOf("sub")));
    EXPECT_EQ(Files(), std::vector<std::string>{"sub"});
}

// Short temporary names: whatever name fits the folder, its temporary one
// fits too. 255 bytes is the most a name may have on Linux's file systems.
TEST_F(OutputFileTest, LongestNamesAreWritten) {
    for (const std::size_t length : {250, 255}) {
        const std::string name = std::string(length - 4, 'n') + ".png";
        SCOPED_TRACE(length);
        {
            OutputFile file(PathOf(name));
            ASSERT_TRUE(file.Write("long", 4)) << file.Error();
            ASSERT_TRUE(file.Commit()) << file.Error();
        }
        EXPECT_EQ(Read(PathOf(name)), "long");
        EXPECT_EQ(Files(), std::vector<std::string>{name});
        fs::remove(PathOf(name));
    }
}

// Names outside any ANSI code page, so that on Windows only the wide calls
// can reach them; the second write replaces the first.
TEST_F(OutputFileTest, UnicodeNamesAreWrittenAndReplaced) {
    const std::string name = "\xC5\x82\xC3\xB3" "d\xC5\xBA-\xE6\x97\xA5\xE6\x9C\xAC.png";  // łódź-日本
    const std::string path = folder_.string() + "/" + name;
    for (const std::string text : {"first", "second!"}) {
        OutputFile file(path);
        ASSERT_TRUE(file.Write(text.data(), text.size())) << file.Error();
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    const fs::path wide = folder_ / fs::path(u8"\u0142\u00F3d\u017A-\u65E5\u672C.png");
    ASSERT_TRUE(fs::exists(wide));
    EXPECT_EQ(fs::file_size(wide), 7u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// A leftover of a crashed run that had this process's id takes the first
// temporary name; the write goes on under the next one and the leftover
// stays as it was.
TEST_F(OutputFileTest, StaleTemporaryFileNeitherStopsAWriteNorIsTouched) {
#ifdef _WIN32
    const long pid = _getpid();
#else
    const long pid = static_cast<long>(getpid());
#endif
    const std::string stale = ".morvane-" + std::to_string(pid) + "-0.tmp";
    Put(PathOf(stale), "stale");
    InBothForms([&] {
        {
            OutputFile file(PathOf("out.bin"));
            ASSERT_TRUE(file.Write("fresh", 5)) << file.Error();
            ASSERT_TRUE(file.Commit()) << file.Error();
        }
        EXPECT_EQ(Read(PathOf("out.bin")), "fresh");
        EXPECT_EQ(Read(PathOf(stale)), "stale");
        EXPECT_EQ(Files().size(), 2u);
        fs::remove(PathOf("out.bin"));
    });
}

// What a signal or console handler calls: the temporary file goes at once
// (on Windows once it is closed), and the write that was under way can no
// longer put anything in place. (Unnamed files need no removing: they go
// with their process.)
TEST_F(OutputFileTest, DiscardTemporaryFilesRemovesThemAll) {
    OutputFile::AllowUnnamedFiles(false);
    {
        OutputFile first(PathOf("first.bin"));
        OutputFile second(PathOf("second.bin"));
        OutputFile::AllowUnnamedFiles(true);
        ASSERT_TRUE(first.Write("1", 1));
        ASSERT_TRUE(second.Write("2", 1));
        ASSERT_EQ(Files().size(), 2u);
        OutputFile::DiscardTemporaryFiles();
#ifndef _WIN32
        EXPECT_TRUE(Files().empty());
#endif
        EXPECT_FALSE(first.Commit());
        EXPECT_NE(first.Error(), "");
    }
    EXPECT_TRUE(Files().empty());
}

#ifdef _WIN32
TEST_F(OutputFileTest, ReadOnlyTargetIsRefusedAndKept) {
    const std::string path = PathOf("kept.bin");
    Put(path, "old");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        OutputFile file(path);
        EXPECT_FALSE(file.Write("new", 3) && file.Commit());
        EXPECT_EQ(file.Error(), "cannot write '" + path + "': Permission denied");
    }
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"kept.bin"});
    fs::permissions(path, fs::perms::all);
}
#else

TEST_F(OutputFileTest, ReplacedFileKeepsItsMode) {
    const fs::perms modes[] = {
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,  // 640
        fs::perms::owner_read | fs::perms::owner_write,                          // 600
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
            fs::perms::others_read | fs::perms::others_exec,  // 755
    };
    const std::string path = PathOf("out.bin");
    InBothForms([&] {
        for (const fs::perms mode : modes) {
            SCOPED_TRACE(static_cast<int>(mode));
            Put(path, "old");
            fs::permissions(path, mode);
            {
                OutputFile file(path);
                ASSERT_TRUE(file.Write("new", 3)) << file.Error();
                ASSERT_TRUE(file.Commit()) << file.Error();
            }
            EXPECT_EQ(Read(path), "new");
            EXPECT_EQ(fs::status(path).permissions(), mode);
            fs::remove(path);
        }
    });
}

// A file that its owner made read-only is kept, as cp keeps it, although
// the folder's permission would let a rename replace it. Root may write any
// file, as with cp, so the write is made as an ordinary user.
TEST_F(OutputFileTest, ReadOnlyTargetIsRefusedAndKept) {
    const std::string path = PathOf("kept.bin");
    Put(path, "old");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder_, fs::perms::all);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(3);
        }
        OutputFile file(path);
        const bool written = file.Write("new", 3) && file.Commit();
        _exit(written                                                                  ? 1
              : file.Error() == "cannot write '" + path + "': Permission denied" ? 0
                                                                                   : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: another message, 3: no ordinary user";
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"kept.bin"});
}

// The link stays a link, however it names its file; the file it names gets
// the bytes, or is made when it does not exist yet.
TEST_F(OutputFileTest, SymbolicLinksAreWrittenThrough) {
    fs::create_directory(PathOf("real"));
    const struct {
        const char* name;
        std::string linksTo;
        const char* written;  // inside the folder "real"
        bool existed;
    } cases[] = {
        {"relative", "real/a.bin", "a.bin", true},
        {"absolute", PathOf("real/b.bin"), "b.bin", true},
        {"chain", "relative", "a.bin", true},
        {"dangling", "real/new.bin", "new.bin", false},
        {"up-and-down", "../" + folder_.filename().string() + "/real/c.bin", "c.bin", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string real = PathOf(std::string("real/") + c.written);
        if (c.existed) {
            Put(real, "old");
            fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
        }
        fs::create_symlink(c.linksTo, PathOf(c.name));
        {
            OutputFile file(PathOf(c.name));
            ASSERT_TRUE(file.Write(c.name, std::strlen(c.name))) << file.Error();
            ASSERT_TRUE(file.Commit()) << file.Error();
        }
        EXPECT_TRUE(fs::is_symlink(PathOf(c.name)));
        EXPECT_EQ(fs::read_symlink(PathOf(c.name)).string(), c.linksTo);
        EXPECT_EQ(Read(real), c.name);
        if (c.existed) {
            EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    // No temporary file left beside a link or its file.
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
        EXPECT_EQ(entry.path().filename().string().rfind(".morvane-", 0), std::string::npos)
            << entry.path();
    }
}

// A hard-linked file is replaced like any other, by a rename of the name
// given: the other names keep the old bytes, and no write ever goes through
// a name that may have changed since the start.
TEST_F(OutputFileTest, HardLinkedFileIsReplacedUnderTheNameGivenOnly) {
    const std::string first = PathOf("first.bin");
    const std::string second = PathOf("second.bin");
    Put(first, "an older and longer content");
    fs::create_hard_link(first, second);
    fs::permissions(first, fs::perms::owner_read | fs::perms::owner_write);
    {
        OutputFile file(second);
        ASSERT_TRUE(file.Write("new", 3)) << file.Error();
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    EXPECT_EQ(Read(first), "an older and longer content");
    EXPECT_EQ(Read(second), "new");
    EXPECT_EQ(fs::hard_link_count(first), 1u);
    EXPECT_EQ(fs::status(second).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Files().size(), 2u);
}

// The name of a hard-linked target turned into a link to a file elsewhere
// while the bytes are written: that name is replaced, the file it came to
// name outside the folder is not touched.
TEST_F(OutputFileTest, NameTurnedIntoALinkDuringTheWriteIsReplacedItself) {
    fs::create_directory(PathOf("out"));
    fs::create_directory(PathOf("victim"));
    const std::string secret = PathOf("victim/secret.txt");
    const std::string target = PathOf("out/h.gif");
    Put(secret, "secret");
    Put(target, "old picture");
    fs::create_hard_link(target, PathOf("out/other.gif"));
    {
        OutputFile file(target);
        ASSERT_TRUE(file.Write("new picture", 11)) << file.Error();
        fs::remove(target);
        fs::create_symlink("../victim/secret.txt", target);
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    EXPECT_EQ(Read(secret), "secret");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Read(target), "new picture");
    EXPECT_EQ(Read(PathOf("out/other.gif")), "old picture");
}

// Where the system has unnamed files, the temporary one shows no name while
// it is written, so not even SIGKILL, which no handler sees, leaves one.
TEST_F(OutputFileTest, KilledWriterLeavesNoTemporaryFile) {
    const std::string path = PathOf("out.bin");
    Put(path, "old");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputFile file(path);
        const std::string block(100000, 'x');
        const bool wrote = file.Write(block.data(), block.size());
        const char state = wrote ? 'w' : 'f';
        if (write(ready[1], &state, 1) != 1) {
            _exit(2);
        }
        for (;;) {
            pause();
        }
    }
    close(ready[1]);
    char state = 0;
    EXPECT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(state, 'w');
    EXPECT_EQ(Files(), std::vector<std::string>{"out.bin"});
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"out.bin"});
}

// The process's own descriptors, whatever they are open on: here a regular
// file that the caller opened, as a shell does for `> out.png`. It gets the
// bytes at its offset, nothing is made beside it, and it stays open.
TEST_F(OutputFileTest, DescriptorNamesAreWrittenToTheDescriptor) {
    const std::string path = PathOf("redirected.bin");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "<", 1), 1);
    const std::string names[] = {
        "/dev/fd/" + std::to_string(fd),
        "/proc/self/fd/" + std::to_string(fd),
        "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd),
    };
    for (const std::string& name : names) {
        OutputFile file(name);
        ASSERT_TRUE(file.Write("ab", 2)) << file.Error();
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    // /dev/stdout and /dev/stderr with their descriptor sent to the same
    // file and the other one to /dev/null, so that neither takes the other's.
    const int null = open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    const struct {
        const char* name;
        int descriptor;
        const char* bytes;
    } standard[] = {{"/dev/stdout", 1, "cd"}, {"/dev/stderr", 2, "ef"}};
    for (const auto& c : standard) {
        SCOPED_TRACE(c.name);
        std::fflush(stdout);
        std::fflush(stderr);
        const int savedStdout = dup(1), savedStderr = dup(2);
        ASSERT_GE(savedStdout, 0);
        ASSERT_GE(savedStderr, 0);
        // Nothing reports until both are back.
        bool committed = false;
        std::string error = "cannot redirect";
        if (dup2(c.descriptor == 1 ? fd : null, 1) == 1 &&
            dup2(c.descriptor == 2 ? fd : null, 2) == 2) {
            OutputFile file(c.name);
            committed = file.Write(c.bytes, 2) && file.Commit();
            error = file.Error();
        }
        dup2(savedStdout, 1);
        dup2(savedStderr, 2);
        close(savedStdout);
        close(savedStderr);
        EXPECT_TRUE(committed) << error;
    }
    close(null);
    EXPECT_EQ(write(fd, ">", 1), 1);  // still open
    close(fd);
    EXPECT_EQ(Read(path), "<abababcdef>");
    EXPECT_EQ(Files(), std::vector<std::string>{"redirected.bin"});
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    for (const auto& entry : fs::directory_iterator("/dev")) {
        EXPECT_EQ(entry.path().filename().string().rfind(".morvane-", 0), std::string::npos)
            << entry.path();
    }
}

TEST_F(OutputFileTest, DescriptorThatIsNotOpenFailsWithTheReason) {
    OutputFile file("/dev/fd/987654");
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error(), "cannot write '/dev/fd/987654': Bad file descriptor");
}

TEST_F(OutputFileTest, UnwritableFolderFailsWithTheReason) {
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    // Permissions do not stop root; /sys refuses new files to everyone.
    const std::string path =
        access(folder_.c_str(), W_OK) == 0 ? "/sys/out.bin" : PathOf("out.bin");
    OutputFile file(path);
    EXPECT_FALSE(file.Write("abc", 3));
    EXPECT_FALSE(file.Commit());
    EXPECT_NE(file.Error().find("Permission denied"), std::string::npos) << file.Error();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(Files().empty());
}

TEST_F(OutputFileTest, FullDeviceIsWrittenDirectlyAndItsFailureReported) {
    {
        OutputFile file("/dev/full");
        EXPECT_TRUE(file.Write("abc", 3));  // still in the buffer
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Error(), "cannot write '/dev/full': No space left on device");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    for (const auto& entry : fs::directory_iterator("/dev")) {
        EXPECT_NE(entry.path().filename().string().rfind("full.", 0), 0u) << entry.path();
    }
}

TEST_F(OutputFileTest, PipeIsWrittenDirectlyAndNeverReplaced) {
    const std::string path = PathOf("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        OutputFile file(path);
        ASSERT_TRUE(file.Write("through", 7));
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    close(reader);
    EXPECT_EQ(std::string(got), "through");
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_EQ(Files(), std::vector<std::string>{"pipe"});
}

// A file size limit fails a write part way through the way a full disk
// does, on an ordinary file in an ordinary folder.
TEST_F(OutputFileTest, WriteThatRunsOutOfSpaceKeepsTheOldTarget) {
    const std::string path = PathOf("out.bin");
    Put(path, "old");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    {
        OutputFile file(path);
        const std::string block(1000, 'x');
        for (int i = 0; i < 14; ++i) {
            file.Write(block.data(), block.size());
        }
        EXPECT_FALSE(file.Commit());
        error = file.Error();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(error, "cannot write '" + path + "': File too large");
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"out.bin"});
}

#endif

}  // namespace
