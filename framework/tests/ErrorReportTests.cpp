// The Win32 error report: GetLastErrorText, the bounded formatting of the
// report, and the real message box that ReportWin32Error shows.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace vellix;

namespace {

// A code (customer bit set) for which the system has no text.
constexpr DWORD kCodeWithoutText = 0x20000001;

class ErrorReportTest : public FrameworkTest {};

TEST(GetLastErrorText, IsTheSystemTextOfTheLastErrorWithItsLineBreak) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    const std::string text = GetLastErrorText();
    EXPECT_EQ(text, SystemText(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_NE(text.find("Class already exists"), std::string::npos) << text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "nothing is trimmed";
}

TEST(GetLastErrorText, IsEmptyForACodeWithoutSystemText) {
    ASSERT_EQ(SystemText(kCodeWithoutText), "");
    SetLastError(kCodeWithoutText);
    EXPECT_EQ(GetLastErrorText(), "");
    EXPECT_EQ(GetLastError(), kCodeWithoutText) << "the lookup leaves the code as it was";
}

TEST(FormatWin32ErrorReport, WritesTheReportLineByLine) {
    const std::string text = "Access is denied.\r\n";
    std::vector<char> buffer(text.size() + kReportSlack);
    FormatWin32ErrorReport(buffer.data(), buffer.size(), text.c_str(), 5, "framework/Vellix.h", 42);
    EXPECT_STREQ(buffer.data(),
                 "The Win32 error\nAccess is denied.\r\nNumber 5\n\n"
                 "Occured in file\nframework/Vellix.h\nLine 42");
}

TEST(FormatWin32ErrorReport, ShowsBothNumbersAsSignedDecimals) {
    std::vector<char> buffer(kReportSlack);
    FormatWin32ErrorReport(buffer.data(), buffer.size(), "", static_cast<int>(0x80004005), "f", -7);
    EXPECT_STREQ(buffer.data(),
                 "The Win32 error\nNumber -2147467259\n\nOccured in file\nf\nLine -7");
}

// Guard bytes after the buffer show whether anything was written past it.
constexpr char kGuard = '\x5A';
constexpr std::size_t kGuardSize = 64;

bool GuardIntact(const std::vector<char>& storage, std::size_t size) {
    for (std::size_t i = size; i < storage.size(); ++i)
        if (storage[i] != kGuard)
            return false;
    return true;
}

TEST(FormatWin32ErrorReport, TheLongestReportFillsTheSlackExactly) {
    // Both numbers at their longest and a path of the longest length that
    // the slack holds: the report is one character short of the buffer.
    const std::string text = "Some system text.\r\n";
    const std::string path(kMaxReportedPathLength, 'p');
    const std::size_t size = text.size() + kReportSlack;
    std::vector<char> storage(size + kGuardSize, kGuard);
    const int length =
        FormatWin32ErrorReport(storage.data(), size, text.c_str(), INT_MIN, path.c_str(), INT_MIN);
    EXPECT_EQ(length, static_cast<int>(size - 1));
    EXPECT_EQ(std::strlen(storage.data()), size - 1);
    EXPECT_TRUE(GuardIntact(storage, size));
}

TEST(FormatWin32ErrorReport, CutsAPathLongerThanTheSlackHolds) {
    const std::string text = "Some system text.\r\n";
    const std::string path(5000, 'p');
    const std::size_t size = text.size() + kReportSlack;
    std::vector<char> storage(size + kGuardSize, kGuard);
    FormatWin32ErrorReport(storage.data(), size, text.c_str(), INT_MIN, path.c_str(), INT_MIN);
    EXPECT_EQ(std::string(storage.data()),
              ExpectedReport(text, INT_MIN, path.substr(0, kMaxReportedPathLength), INT_MIN));
    EXPECT_TRUE(GuardIntact(storage, size));
}

TEST(FormatWin32ErrorReport, NeverWritesPastASmallerBuffer) {
    constexpr std::size_t size = 20;
    std::vector<char> storage(size + kGuardSize, kGuard);
    const int length =
        FormatWin32ErrorReport(storage.data(), size, "text\r\n", 1, "framework/Vellix.h", 1);
    EXPECT_GT(length, static_cast<int>(size));
    EXPECT_EQ(std::string(storage.data()),
              std::string("The Win32 error\ntext").substr(0, size - 1));
    EXPECT_TRUE(GuardIntact(storage, size));
}

TEST_F(ErrorReportTest, ShowsTextCodeFileAndLineInTheErrorBox) {
    ASSERT_EQ(GetActiveWindow(), nullptr);
    SetLastError(ERROR_ACCESS_DENIED);
    ReportWin32Error("some/source.cpp", 123);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const ShownMessageBox& box = boxes.Boxes()[0];
    EXPECT_EQ(box.text, ExpectedReport(SystemText(ERROR_ACCESS_DENIED), 5, "some/source.cpp", 123));
    EXPECT_EQ(box.caption, "Vellix Framework Error");
    EXPECT_EQ(box.owner, nullptr) << "no active window, no owner";
}

TEST_F(ErrorReportTest, ShowsTheErrorIconAndOneOkButtonOnly) {
    SetLastError(ERROR_ACCESS_DENIED);
    ReportWin32Error("f", 1);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const ShownMessageBox& box = boxes.Boxes()[0];
    EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_HAND));
    EXPECT_NE(box.icon, LoadIconA(nullptr, IDI_EXCLAMATION));
    EXPECT_EQ(box.buttonIds, std::vector<int>{IDOK});
    // A system-modal box stays above every window; the report is no such box.
    // (Wine marks only MB_SYSTEMMODAL boxes topmost, not MB_TOPMOST ones, so
    // under Wine this sees the one flag and not the other.)
    EXPECT_EQ(box.exStyle & WS_EX_TOPMOST, 0) << std::hex << box.exStyle;
    // What the box was asked for sees every flag: the icon and nothing else,
    // so no other buttons, no topmost, system- or task-modal box.
    ASSERT_TRUE(box.type.has_value()) << "the box was not asked for through MessageBoxA";
    EXPECT_EQ(*box.type, static_cast<UINT>(MB_ICONERROR)) << std::hex << *box.type;
}

TEST_F(ErrorReportTest, TheTopmostReadingSeesASystemModalBox) {
    // The same reading of a box that is topmost, so that the check above can
    // fail at all.
    MessageBoxA(nullptr, "topmost", "control", MB_ICONERROR | MB_SYSTEMMODAL);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].exStyle & WS_EX_TOPMOST, 0) << std::hex << boxes.Boxes()[0].exStyle;
}

TEST_F(ErrorReportTest, TheStyleReadingSeesATopmostBox) {
    // The flag that the box's window does not show under Wine, and more: the
    // style is seen whole, so that the report's check above can fail.
    const UINT asked = MB_OKCANCEL | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND;
    MessageBoxA(nullptr, "topmost", "control", asked);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    ASSERT_TRUE(boxes.Boxes()[0].type.has_value());
    EXPECT_EQ(*boxes.Boxes()[0].type, asked) << std::hex << *boxes.Boxes()[0].type;
}

TEST_F(ErrorReportTest, IsOwnedByTheActiveWindow) {
    CustomWindow window;
    ASSERT_TRUE(
        window.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, "owner", nullptr, nullptr));
    SetActiveWindow(window.hwnd);
    ASSERT_EQ(GetActiveWindow(), window.hwnd);

    SetLastError(ERROR_ACCESS_DENIED);
    ReportWin32Error("f", 1);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].owner, window.hwnd);
}

TEST_F(ErrorReportTest, LeavesTheDescriptionEmptyForACodeWithoutSystemText) {
    // The failed lookup of the text sets a code of its own; the box still
    // shows the code being reported.
    SetLastError(kCodeWithoutText);
    ReportWin32Error("f", 9);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              ExpectedReport("", static_cast<long>(kCodeWithoutText), "f", 9));
}

TEST_F(ErrorReportTest, CutsAPathTooLongForTheBufferAndStillShowsTheBox) {
    const std::string path(3000, 'd');
    SetLastError(ERROR_ACCESS_DENIED);
    ReportWin32Error(path.c_str(), 77);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::string systemText = SystemText(ERROR_ACCESS_DENIED);
    const std::string& shown = boxes.Boxes()[0].text;
    EXPECT_EQ(shown, ExpectedReport(systemText, 5, path.substr(0, kMaxReportedPathLength), 77));
    EXPECT_LT(shown.size(), systemText.size() + kReportSlack);
}

}  // namespace
