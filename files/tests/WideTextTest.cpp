/*
 * Checks UTF-8 to UTF-16 conversion in both directions, through the forms that return success and
 * the forms that return the text, then the wording of system error reasons.
 */
#include "WideText.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "SystemReason.h"

using namespace morvane;

namespace {

TEST(WideText, EveryCharacterSurvivesBothWays) {
    // ASCII, Latin, CJK and one outside the BMP (a surrogate pair).
    const std::string utf8 = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";
    // Ten UTF-8 bytes (1+2+3+4) become five 16-bit units, the last character taking two.
    const std::wstring utf16 = L"a\u00E9\u65E5\U0001F600";
    std::wstring wide;
    ASSERT_TRUE(WideFromUtf8(utf8, wide));
    EXPECT_EQ(wide, utf16);
    std::string back;
    ASSERT_TRUE(Utf8FromWide(wide, back));
    EXPECT_EQ(back, utf8);
    EXPECT_EQ(WideFromUtf8(utf8), utf16);
    EXPECT_EQ(Utf8FromWide(utf16), utf8);
    // `wide` still holds the earlier text, so empty input must succeed and clear it.
    EXPECT_TRUE(WideFromUtf8("", wide));
    EXPECT_EQ(wide, L"");
}

TEST(WideText, WhatIsNotValidFailsTheCheckedFormsAndIsReplacedInTheOthers) {
    std::wstring wide = L"left";
    // The literal is split because `\xFFb` would read as one hex escape.
    EXPECT_FALSE(WideFromUtf8("a\xFF" "b", wide));
    EXPECT_EQ(wide, L"");
    EXPECT_EQ(WideFromUtf8("a\xFF" "b"), L"a\uFFFDb");
    const std::wstring lone(1, static_cast<wchar_t>(0xD800));
    std::string utf8 = "left";
    EXPECT_FALSE(Utf8FromWide(L"a" + lone, utf8));
    EXPECT_EQ(utf8, "");
    EXPECT_EQ(Utf8FromWide(L"a" + lone), "a\xEF\xBF\xBD");
}

TEST(SystemReason, IsTheSystemsTextWithoutItsLineEnd) {
    const std::string reason = SystemReason(ERROR_FILE_NOT_FOUND);
    // Stops here on an empty string, for which `back()` below is undefined.
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    EXPECT_NE(reason.back(), '.') << reason;
    EXPECT_EQ(SystemReason(0xDEADBEEF), "error 3735928559");
}

}  // namespace
