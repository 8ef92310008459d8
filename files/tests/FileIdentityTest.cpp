/*
 * Checks that IdentityOf gives equal values for names that reach one file, different ones for
 * separate files, and none for a missing name.
 */
#include "FileIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FolderPerTest.h"

using namespace morvane;

namespace {

namespace fs = std::filesystem;

class FileIdentityTest : public FolderPerTest {
protected:
    FileIdentityTest() : FolderPerTest("identity-") {}
};

TEST_F(FileIdentityTest, EveryNameOfAFileHasItsIdentityAndNoOtherFile) {
    fs::create_directories(folder_ / "sub");
    std::ofstream(folder_ / "a.png") << "a";
    // The same byte as in a.png, so an identity drawn from content would fail the comparison
    // below.
    std::ofstream(folder_ / "b.png") << "a";
    fs::create_hard_link(folder_ / "a.png", folder_ / "sub" / "linked.png");
    const std::optional<FileIdentity> a = IdentityOf(PathOf("a.png"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(IdentityOf(PathOf("sub/../a.png")), a);
    EXPECT_EQ(IdentityOf(PathOf("sub/linked.png")), a);
    const std::optional<FileIdentity> b = IdentityOf(PathOf("b.png"));
    ASSERT_TRUE(b.has_value());
    EXPECT_NE(b, a);
    EXPECT_FALSE(IdentityOf(PathOf("missing.png")).has_value());
    // Replaced under its name, as an output is: another file.
    fs::remove(folder_ / "a.png");
    // The hard link in sub keeps the old file alive, so the new one cannot be given its inode
    // number.
    std::ofstream(folder_ / "c.png") << "c";
    fs::rename(folder_ / "c.png", folder_ / "a.png");
    EXPECT_NE(IdentityOf(PathOf("a.png")), IdentityOf(PathOf("sub/linked.png")));
}

}  // namespace
