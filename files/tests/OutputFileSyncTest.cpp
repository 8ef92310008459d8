// The sync before the rename, seen from the calls themselves: this binary
// defines fsync, and a definition in the program is what OutputFile's call
// is linked to, so each sync is recorded with what the file and the target
// were at that moment, then done by the system call. A binary of its own,
// so that no other test syncs through it.
#include "OutputFile.h"
#include "OutputSet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "FolderPerTest.h"

namespace {

struct SyncSeen {
    dev_t device;
    ino_t inode;
    off_t size;
    bool targetIsThisFile;  // the target's name already held it
};

std::string watchedTarget;
std::vector<SyncSeen> syncs;

}  // namespace

extern "C" int fsync(int fd) {
    struct stat file {};
    if (!watchedTarget.empty() && fstat(fd, &file) == 0) {
        struct stat target {};
        const bool named = stat(watchedTarget.c_str(), &target) == 0 &&
                           target.st_dev == file.st_dev && target.st_ino == file.st_ino;
        syncs.push_back({file.st_dev, file.st_ino, file.st_size, named});
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

using namespace morvane;

class OutputFileSyncTest : public FolderPerTest {
protected:
    OutputFileSyncTest() : FolderPerTest("output-file-sync-") {}
    void TearDown() override {
        watchedTarget.clear();
        OutputFile::AllowUnnamedFiles(true);
        FolderPerTest::TearDown();
    }
};

// Every byte is synced, under no name or the temporary one, before the
// target's name shows the file: a crash of the system can leave the old
// file or the whole new one, never a name with part of the bytes.
TEST_F(OutputFileSyncTest, TheNewFileIsSyncedWholeBeforeItTakesTheTargetsName) {
    const std::string bytes(100000, 'n');
    for (const bool unnamed : {true, false}) {
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") +
                         (replaced ? ", replacing a file" : ", a new file"));
            const std::string path = PathOf("out.bin");
            std::remove(path.c_str());
            if (replaced) {
                std::ofstream(path, std::ios::binary) << "old";
            }
            OutputFile::AllowUnnamedFiles(unnamed);
            watchedTarget = path;
            syncs.clear();
            {
                OutputFile file(path);
                ASSERT_TRUE(file.Write(bytes.data(), bytes.size())) << file.Error();
                ASSERT_TRUE(file.Commit()) << file.Error();
            }
            watchedTarget.clear();
            struct stat written {};
            ASSERT_EQ(stat(path.c_str(), &written), 0);
            ASSERT_EQ(written.st_size, static_cast<off_t>(bytes.size()));
            ASSERT_EQ(syncs.size(), 1u);
            const SyncSeen& sync = syncs.front();
            EXPECT_TRUE(sync.device == written.st_dev && sync.inode == written.st_ino);
            EXPECT_EQ(sync.size, written.st_size);
            EXPECT_FALSE(sync.targetIsThisFile);
        }
    }
}

// A set's files are synced whole as they are committed into it, before
// any takes its name at the set's commit.
TEST_F(OutputFileSyncTest, EveryFileOfASetIsSyncedWholeBeforeTheSetTakesTheirNames) {
    const std::string bytes(50000, 's');
    const std::vector<std::string> names = {"a.png", "a-2.png", "a-3.png"};
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        OutputFile::AllowUnnamedFiles(unnamed);
        watchedTarget = PathOf(names.front());
        syncs.clear();
        {
            OutputSet set;
            for (const std::string& name : names) {
                std::remove(PathOf(name).c_str());
                OutputFile file(PathOf(name));
                ASSERT_TRUE(file.Write(bytes.data(), bytes.size())) << file.Error();
                ASSERT_TRUE(file.Commit()) << file.Error();
            }
            ASSERT_TRUE(set.Commit()) << set.Error();
        }
        watchedTarget.clear();
        ASSERT_EQ(syncs.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            struct stat written {};
            ASSERT_EQ(stat(PathOf(names[i]).c_str(), &written), 0);
            EXPECT_TRUE(syncs[i].device == written.st_dev && syncs[i].inode == written.st_ino)
                << names[i];
            EXPECT_EQ(syncs[i].size, written.st_size) << names[i];
            EXPECT_FALSE(syncs[i].targetIsThisFile) << names[i];
        }
    }
}

}  // namespace
