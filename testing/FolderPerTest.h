#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace morvane {

// Makes a new, empty folder in GoogleTest's temporary folder, named `prefix`
// and random characters and created only if no such name exists yet, as
// mkdtemp makes one: no other run, on this machine or beside this one, can
// have it. Throws std::filesystem::filesystem_error when none can be made.
std::filesystem::path MakeUniqueFolder(const std::string& prefix);

// Removes `folder` and everything in it, also when a test took its write
// permission away; a failure is ignored, as a test's end cannot report it.
void RemoveFolder(const std::filesystem::path& folder);

// A fixture that gives each test an empty folder of its own, so that "no
// file left" can be checked by listing it, and so that runs side by side
// never meet. The folder is removed afterwards.
class FolderPerTest : public ::testing::Test {
protected:
    // The folder's name starts with `prefix` and the test's name.
    explicit FolderPerTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override;
    void TearDown() override;

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;

private:
    std::string prefix_;
};

}  // namespace morvane
