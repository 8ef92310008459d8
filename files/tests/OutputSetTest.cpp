#include "OutputSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "FolderPerTest.h"
#include "OutputFile.h"

using namespace morvane;

namespace fs = std::filesystem;

namespace {

class OutputSetTest : public FolderPerTest {
protected:
    OutputSetTest() : FolderPerTest("output-set-") {}
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::size_t Temporaries() const {
        const std::vector<std::string> names = Files();
        return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [](const std::string& name) {
            return name.rfind(".morvane-", 0) == 0;
        }));
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Put(const std::string& name, const std::string& text) const {
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    // Writes `text` to `name` and commits it, into the open set.
    bool Commit(const std::string& name, const std::string& text) const {
        OutputFile file(PathOf(name));
        return file.Write(text.data(), text.size()) && file.Commit();
    }
    template <class Body>
    void InBothForms(Body body) {
        for (const bool unnamed : {true, false}) {
            SCOPED_TRACE(unnamed ? "unnamed" : "named");
            OutputFile::AllowUnnamedFiles(unnamed);
            body();
            for (const std::string& name : Files()) {
                fs::remove(PathOf(name));
            }
        }
        OutputFile::AllowUnnamedFiles(true);
    }
};

TEST_F(OutputSetTest, EveryFileTakesItsNameAtTheSetsCommitOnly) {
    InBothForms([&] {
        Put("a.png", "old a");
        Put("a-2.png", "old a-2");
        {
            OutputSet set;
            for (const char* name : {"a.png", "a-2.png", "a-3.png"}) {
                ASSERT_TRUE(Commit(name, std::string("new ") + name));
            }
            EXPECT_EQ(Read("a.png"), "old a");
            EXPECT_EQ(Read("a-2.png"), "old a-2");
            EXPECT_FALSE(fs::exists(PathOf("a-3.png")));
            ASSERT_TRUE(set.Commit()) << set.Error();
            // A committed set holds no more files, though it still stands.
            ASSERT_TRUE(Commit("b.png", "after"));
            EXPECT_EQ(Read("b.png"), "after");
        }
        EXPECT_EQ(Files(), (std::vector<std::string>{"a-2.png", "a-3.png", "a.png", "b.png"}));
        EXPECT_EQ(Read("a.png"), "new a.png");
        EXPECT_EQ(Read("a-2.png"), "new a-2.png");
        EXPECT_EQ(Read("a-3.png"), "new a-3.png");
        // Once the set is done, a file takes its name at its own Commit.
        ASSERT_TRUE(Commit("a.png", "alone"));
        EXPECT_EQ(Read("a.png"), "alone");
    });
}

// A set of hundreds of sheets waits under as many temporary names at once.
TEST_F(OutputSetTest, HundredsOfFilesWaitAndTakeTheirNamesTogether) {
    constexpr int kFiles = 250;
    InBothForms([&] {
        {
            OutputSet set;
            for (int i = 0; i < kFiles; ++i) {
                ASSERT_TRUE(Commit("s-" + std::to_string(i), std::to_string(i))) << i;
            }
            ASSERT_TRUE(set.Commit()) << set.Error();
        }
        EXPECT_EQ(Files().size(), static_cast<std::size_t>(kFiles));
        EXPECT_EQ(Temporaries(), 0u);
        for (int i = 0; i < kFiles; i += 37) {
            EXPECT_EQ(Read("s-" + std::to_string(i)), std::to_string(i));
        }
    });
}

// A failure of a later file, or a set given up, leaves every old file and
// no temporary one.
TEST_F(OutputSetTest, ASetNotCommittedLeavesEveryOldFile) {
    InBothForms([&] {
        Put("a.png", "old a");
        {
            OutputSet set;
            ASSERT_TRUE(Commit("a.png", "new a"));
            ASSERT_TRUE(Commit("a-2.png", "new a-2"));
            OutputFile failing(PathOf("missing/a-3.png"));
            EXPECT_FALSE(failing.Commit());
        }
        EXPECT_EQ(Files(), std::vector<std::string>{"a.png"});
        EXPECT_EQ(Read("a.png"), "old a");
    });
}

// What a signal's handler does before the process ends: every named
// temporary file of the set goes, however many, and the set can put
// nothing in place. On POSIX in a child that then ends at once, as the
// handler's process does, so that no destructor tidies up after it.
TEST_F(OutputSetTest, DiscardedTemporaryFilesLeaveTheOldOnes) {
    Put("a.png", "old a");
    // True when all went as it should; ends the child before the set's
    // destructor could remove anything.
    const auto run = [&](bool child) {
        OutputFile::AllowUnnamedFiles(false);
        OutputSet set;
        bool held = true;
        for (int i = 0; i < 20; ++i) {
            held = held && Commit("a-" + std::to_string(i) + ".png", "new");
        }
        held = held && Commit("a.png", "new a") && Temporaries() == 21;
        OutputFile::DiscardTemporaryFiles();
        held = held && !set.Commit();
        OutputFile::AllowUnnamedFiles(true);
        if (child) {
            std::_Exit(held ? 0 : 1);
        }
        return held;
    };
#ifdef _WIN32
    EXPECT_TRUE(run(false));
#else
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        run(true);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
    EXPECT_EQ(Files(), std::vector<std::string>{"a.png"});
    EXPECT_EQ(Read("a.png"), "old a");
}

#ifndef _WIN32
// One folder named two ways is one folder to lock: a set whose files lie
// in it by both names is put in place, not left waiting for itself. In a
// child, which a wait for ever would leave behind, killed.
TEST_F(OutputSetTest, AFolderNamedTwoWaysIsLockedOnce) {
    fs::create_directories(PathOf("sub"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputSet set;
        const bool held = Commit("a.png", "new a") && Commit("sub/../b.png", "new b") &&
                          Commit("./sub/./../c.png", "new c") && set.Commit();
        std::_Exit(held ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    for (int tenths = 0; tenths < 200 && ended == 0; ++tenths) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0) {
            usleep(100000);
        }
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the set's commit still waits after 20 seconds";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read("b.png"), "new b");
    EXPECT_EQ(Read("c.png"), "new c");
}

// Under a small descriptor limit, the files beyond the room for unnamed
// ones wait closed under temporary names: the set is still whole or not at
// all. In a child, whose limit is its own.
TEST_F(OutputSetTest, FilesPastTheDescriptorRoomWaitUnderTemporaryNames) {
    constexpr int kFiles = 40;
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "given up");
        for (int i = 0; i < kFiles; ++i) {
            Put("s-" + std::to_string(i), "old");
        }
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit small{24, 24};
            long figures[2] = {-1, -1};
            if (setrlimit(RLIMIT_NOFILE, &small) == 0) {
                OutputSet set;
                figures[0] = static_cast<long>(OutputFile::DescriptorRoom());
                bool held = true;
                for (int i = 0; i < kFiles; ++i) {
                    held = held && Commit("s-" + std::to_string(i), "new " + std::to_string(i));
                }
                figures[1] = held ? static_cast<long>(Temporaries()) : -2;
                if (commit && !set.Commit()) {
                    figures[1] = -3;
                }
            }
            const bool sent = write(report[1], figures, sizeof figures) == sizeof figures;
            _exit(sent ? 0 : 1);
        }
        close(report[1]);
        long figures[2] = {};
        EXPECT_EQ(read(report[0], figures, sizeof figures), static_cast<ssize_t>(sizeof figures));
        close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // 24 less stdin, stdout, stderr, the pipe and the spare ones.
        EXPECT_GT(figures[0], 0);
        EXPECT_LT(figures[0], 24 - 8);
        EXPECT_EQ(figures[1], kFiles - figures[0]);
        EXPECT_EQ(Temporaries(), 0u);
        for (int i = 0; i < kFiles; ++i) {
            EXPECT_EQ(Read("s-" + std::to_string(i)), commit ? "new " + std::to_string(i) : "old");
        }
    }
}
#endif

}  // namespace
