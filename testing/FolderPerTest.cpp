/*
 * Creates a uniquely named folder before each test and removes it afterwards. SetUp stores the
 * path that TearDown clears away.
 */
#include "FolderPerTest.h"

#include <cerrno>
#include <random>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <stdlib.h>
#endif

namespace morvane {

namespace fs = std::filesystem;

fs::path MakeUniqueFolder(const std::string& prefix) {
    const fs::path base(::testing::TempDir());
#ifdef _WIN32
    // No mkdtemp here: its loop, with the creation of the folder as the
    // test of whether the name was free.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // Both ends are included: the array has 37 bytes with its closing zero, so the range is 0 to
    // 35.
    std::uniform_int_distribution<int> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 10; ++i) {
            name += kLetters[letter(random)];
        }
        // Returns false when the folder already exists, and the loop tries another name.
        if (fs::create_directory(base / name)) {
            return base / name;
        }
    }
    throw fs::filesystem_error("cannot make a unique folder", base / prefix,
                               std::make_error_code(std::errc::file_exists));
#else
    const std::string pattern = (base / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen characters into its argument, so it needs a writable copy that
    // ends in a zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw fs::filesystem_error("cannot make a unique folder", pattern,
                                   std::error_code(errno, std::generic_category()));
    }
    return fs::path(name.data());
#endif
}

void RemoveFolder(const fs::path& folder) {
    std::error_code ignored;
    // Entries cannot be deleted from a folder without write permission, so that is restored first.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
}

void FolderPerTest::SetUp() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = MakeUniqueFolder(prefix_ + test->name() + "-");
}

void FolderPerTest::TearDown() {
    // Still empty when SetUp threw before a folder was made.
    if (!folder_.empty()) {
        RemoveFolder(folder_);
    }
}

}  // namespace morvane
