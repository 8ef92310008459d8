// The version resource of Morvane.exe as the shell's Properties read it:
// through GetFileVersionInfo and VerQueryValue, for the exe built beside
// this test or the one MORVANE_EXE names.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string ExePath() {
    const char* chosen = std::getenv("MORVANE_EXE");
    // The environment variable wins when it is set and not empty. The MORVANE_EXE at the end is
    // the macro holding the path set at build time; the quoted name above is a string, which the
    // preprocessor leaves alone.
    return chosen != nullptr && *chosen != '\0' ? chosen : MORVANE_EXE;
}

class ExeVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        DWORD ignored = 0;
        // The size comes first because the buffer must hold the whole resource; 0 is how the call
        // reports failure, with the reason in GetLastError.
        const DWORD size = GetFileVersionInfoSizeA(ExePath().c_str(), &ignored);
        ASSERT_NE(size, 0u) << ExePath() << " has no version resource (error " << GetLastError()
                            << ")";
        info.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(ExePath().c_str(), 0, size, info.data()));
    }

    // The value at `path` in the resource and its length in bytes, or null.
    const void* Query(const char* path, UINT& length) {
        void* value = nullptr;
        length = 0;
        // The pointer handed back leads into info and is not a copy, so it holds as long as the
        // fixture lives and info is not resized.
        if (!VerQueryValueA(info.data(), path, &value, &length))
            return nullptr;
        return value;
    }

    std::vector<char> info;
};

TEST_F(ExeVersionTest, FixedPartHoldsTheProjectVersionOfAnApplication) {
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query("\\", length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // project()'s four numbers, the missing ones 0.
    constexpr WORD kNumbers[4] = {MORVANE_VERSION_NUMBERS};
    // MAKELONG takes the low word first, hence the swapped indices: numbers 1, 2, 3, 4 give high
    // 0x00010002 and low 0x00030004.
    const DWORD high = MAKELONG(kNumbers[1], kNumbers[0]);
    const DWORD low = MAKELONG(kNumbers[3], kNumbers[2]);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    // A flag bit counts where the mask has it set, so the two are combined before the test for 0.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release flag";
}

TEST_F(ExeVersionTest, StringsNameTheProductItsVersionAndItsMakers) {
    // One translation: US English in Unicode, under which the strings stand.
    UINT length = 0;
    const auto* translation =
        static_cast<const WORD*>(Query("\\VarFileInfo\\Translation", length));
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(length, 2 * sizeof(WORD));
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);

    const struct {
        const char* name;
        const char* value;
    } expected[] = {
        {"ProductName", "Morvane"},
        {"ProductVersion", MORVANE_VERSION},
        {"FileVersion", MORVANE_VERSION},
        {"CompanyName", "The Morvane developers"},
        {"LegalCopyright", "Copyright (c) 2026 The Morvane developers"},
        {"FileDescription", "Morvane: rectangles packed live into a square"},
        {"OriginalFilename", "Morvane.exe"},
    };
    for (const auto& entry : expected) {
        SCOPED_TRACE(entry.name);
        // The block's name is the translation pair in hexadecimal: language 0x0409, then code page
        // 1200, which is 0x04B0. If the pair tested above changes, this path has to change with
        // it.
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + entry.name;
        const auto* value = static_cast<const char*>(Query(path.c_str(), length));
        ASSERT_NE(value, nullptr) << "no " << entry.name;
        EXPECT_STREQ(value, entry.value);
    }
}

}  // namespace
