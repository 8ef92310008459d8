// End-to-end tests of Morvane.exe as a user meets it: started as its own
// process, its window found on the screen, its picture read back from the
// screen, and quit through its menu and close box.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "ExpectedPictures.h"
#include "MorvaneProcess.h"
#include "PngWriter.h"
#include "Render.h"
#include "ScreenCapture.h"
#include "Timing.h"

using namespace morvane;

namespace {

// How far a picture is looked for among the generations.
constexpr int kGenerationsKept = 40;

ExpectedPictures& Expected() {
    static ExpectedPictures pictures;
    return pictures;
}

// True when `picture` shows `expected` at every pixel outside `hidden`
// (client coordinates; an empty rectangle hides nothing).
bool ShowsOutside(const ClientPicture& picture, const std::vector<std::uint8_t>& expected,
                  const RECT& hidden) {
    if (picture.width != kRenderSide || picture.height != kRenderSide ||
        picture.rgb.size() != expected.size()) {
        return false;
    }
    for (int y = 0; y < kRenderSide; ++y) {
        for (int x = 0; x < kRenderSide; ++x) {
            if (x >= hidden.left && x < hidden.right && y >= hidden.top && y < hidden.bottom) {
                continue;
            }
            const std::size_t i = (static_cast<std::size_t>(y) * kRenderSide + x) * 3;
            if (!std::equal(&picture.rgb[i], &picture.rgb[i] + 3, &expected[i])) {
                return false;
            }
        }
    }
    return true;
}

// The generation (1-based) that the window shows outside `hidden`, or 0.
int ShownGeneration(const ClientPicture& picture, const RECT& hidden = RECT{}) {
    for (int g = 1; g <= kGenerationsKept; ++g) {
        if (ShowsOutside(picture, Expected().Picture(g), hidden)) {
            return g;
        }
    }
    return 0;
}

// Saves a picture that matched nothing for a look afterwards; returns where.
std::string SavedForDiagnosis(const ClientPicture& picture) {
    static int saved = 0;
    const std::string path = ::testing::TempDir() + "morvane-unexpected-" +
                             std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++saved) +
                             ".png";
    if (picture.rgb.empty() || !WritePng(path, picture.rgb, picture.width, picture.height)) {
        return "(no picture)";
    }
    return path;
}

// The part of `window`'s client area that `cover` (null: nothing) hides,
// in client coordinates.
RECT CoveredBy(HWND window, HWND cover) {
    RECT covered{};
    if (cover != nullptr && GetWindowRect(cover, &covered)) {
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&covered), 2);
    }
    return covered;
}

// Reads the client area until it shows generation `wanted` wherever `cover`
// leaves it visible; a read that catches a repaint half done is simply read
// again. False after the timeout.
bool WaitForGeneration(HWND window, int wanted, DWORD timeoutMs, HWND cover = nullptr) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    do {
        if (ShowsOutside(CaptureClientArea(window), Expected().Picture(wanted),
                         CoveredBy(window, cover))) {
            return true;
        }
        Sleep(20);
    } while (GetTickCount64() < deadline);
    return false;
}

// Checks that `window` goes on to its next generation, then that `process`
// ends with 0 after the close box.
void ExpectTicksOnAndExitZero(MorvaneProcess& process, HWND window) {
    const int shown = ShownGeneration(CaptureSettledClientArea(window));
    ASSERT_GE(shown, 1);
    ASSERT_LT(shown + 1, kGenerationsKept);
    EXPECT_TRUE(WaitForGeneration(window, shown + 1, 5000)) << "the picture froze";
    ASSERT_TRUE(process.PostClose(window));
    DWORD exitCode = 0xDEAD;
    EXPECT_TRUE(process.WaitForExit(kExitTimeoutMs, exitCode)) << "Morvane did not end";
    EXPECT_EQ(exitCode, 0u);
}

HWND FindAboutBox(DWORD processId, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    do {
        if (HWND box = FindVisibleWindowOfProcess(processId, "#32770", "About")) {
            return box;
        }
        Sleep(20);
    } while (GetTickCount64() < deadline);
    return nullptr;
}

std::vector<HWND> VisibleChildren(HWND parent, const char* wantedClass) {
    std::vector<HWND> found;
    HWND child = nullptr;
    while ((child = FindWindowExA(parent, child, wantedClass, nullptr)) != nullptr) {
        if (IsWindowVisible(child)) {
            found.push_back(child);
        }
    }
    return found;
}

// What `icon` looks like drawn by this process over `background`, as RGB.
std::vector<std::uint8_t> DrawIconPicture(HICON icon, int width, int height, COLORREF background) {
    const auto drawIcon = [&](HDC memory, HDC) {
        HBRUSH brush = CreateSolidBrush(background);
        const RECT all{0, 0, width, height};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        return DrawIconEx(memory, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL) != 0;
    };
    return DrawOffscreen(width, height, drawIcon).rgb;
}

// A started Morvane.exe with its window found; ended with the close box
// unless a test has already ended it.
class MorvaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        process = std::make_unique<MorvaneProcess>(MorvaneExePath());
        ASSERT_TRUE(process->Started()) << "cannot start " << MorvaneExePath();
        window = process->FindMainWindow(kWindowTimeoutMs);
        ASSERT_NE(window, nullptr) << "no visible Morvane window appeared";
        shownAt = GetTickCount64();
    }

    void TearDown() override {
        if (process && process->Started() && window != nullptr && IsWindow(window)) {
            process->PostClose(window);
            DWORD ignored = 0;
            process->WaitForExit(kExitTimeoutMs, ignored);
        }
    }

    DWORD CloseAndWait() {
        DWORD exitCode = 0xDEAD;
        EXPECT_TRUE(process->WaitForExit(kExitTimeoutMs, exitCode)) << "Morvane did not end";
        return exitCode;
    }

    // Milliseconds since the window was found to be on screen.
    ULONGLONG Elapsed() const { return GetTickCount64() - shownAt; }

    std::unique_ptr<MorvaneProcess> process;
    HWND window = nullptr;
    // When the window was found; the program sets its timer right after
    // showing it, so no tick comes earlier than a period after this.
    ULONGLONG shownAt = 0;
};

TEST_F(MorvaneTest, WindowHasItsCaptionClassAndAFixedFrame) {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    EXPECT_STREQ(text, "Morvane");
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    EXPECT_STREQ(className, "_VellixWndCls");

    const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION)) << std::hex << style;
    EXPECT_TRUE(style & WS_SYSMENU) << std::hex << style;
    EXPECT_TRUE(style & WS_VISIBLE) << std::hex << style;
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << std::hex << style;
    EXPECT_FALSE(style & WS_THICKFRAME) << std::hex << style;
    EXPECT_FALSE(style & (WS_CHILD | WS_POPUP)) << std::hex << style;
    EXPECT_NE(GetMenu(window), nullptr);
}

TEST_F(MorvaneTest, ClientAreaIsThePackingSquareAndTheWindowIsCentred) {
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right - client.left, 512);
    EXPECT_EQ(client.bottom - client.top, 512);

    RECT outer{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    const auto width = static_cast<std::uint32_t>(outer.right - outer.left);
    const auto height = static_cast<std::uint32_t>(outer.bottom - outer.top);
    const auto screenWidth = static_cast<std::uint32_t>(GetSystemMetrics(SM_CXFULLSCREEN));
    const auto screenHeight = static_cast<std::uint32_t>(GetSystemMetrics(SM_CYFULLSCREEN));
    EXPECT_EQ(outer.left, static_cast<LONG>(screenWidth / 2 - width / 2));
    EXPECT_EQ(outer.top, static_cast<LONG>(screenHeight / 2 - height / 2));
    // Frame, caption and menu bar around the square, from the metrics.
    EXPECT_EQ(width, static_cast<std::uint32_t>(2 * GetSystemMetrics(SM_CXDLGFRAME) + 512));
    EXPECT_EQ(height, static_cast<std::uint32_t>(2 * GetSystemMetrics(SM_CYDLGFRAME) +
                                                 GetSystemMetrics(SM_CYCAPTION) +
                                                 GetSystemMetrics(SM_CYMENU) + 512));
}

TEST_F(MorvaneTest, ShowsGenerationOneThenGenerationTwoAfterTheTick) {
    ASSERT_TRUE(WaitForGeneration(window, 1, 900))
        << "first picture is not generation 1, saved as "
        << SavedForDiagnosis(CaptureSettledClientArea(window));
    // Nothing else may show up between the two: every settled read is one
    // of them until generation 2 arrives.
    const ULONGLONG deadline = GetTickCount64() + 5000;
    int shown = 1;
    while (shown == 1 && GetTickCount64() < deadline) {
        Sleep(50);
        const ClientPicture picture = CaptureSettledClientArea(window);
        shown = ShownGeneration(picture);
        ASSERT_TRUE(shown == 1 || shown == 2)
            << "read generation " << shown << ", saved as " << SavedForDiagnosis(picture);
    }
    EXPECT_EQ(shown, 2);
}

TEST_F(MorvaneTest, GenerationsKeepTimeWithTheOneSecondTimer) {
    // The clock rule: the generation shown may lag the clock freely, but
    // never lead it by more than the half period allowed for finding the
    // window.
    constexpr ULONGLONG kWatchMs = 3500;
    int shown = 0;
    ULONGLONG elapsed = 0;
    do {
        const ClientPicture picture = CaptureSettledClientArea(window);
        elapsed = Elapsed();
        const int now = ShownGeneration(picture);
        ASSERT_GE(now, 1) << "no generation at " << elapsed << " ms, saved as "
                          << SavedForDiagnosis(picture);
        ASSERT_GE(now, shown) << "generations went back";
        shown = now;
        const auto latest = static_cast<int>(LatestGeneration(elapsed));
        ASSERT_LE(shown, latest) << "generation " << shown << " after only " << elapsed
                                 << " ms: the timer runs fast";
        Sleep(100);
    } while (elapsed < kWatchMs);
    EXPECT_GE(shown, 2) << "no tick in " << elapsed << " ms";
}

TEST_F(MorvaneTest, APostedWmDestroyNeitherFreezesThePictureNorKeepsTheProcess) {
    // What another process can do to any window: it destroys nothing.
    ASSERT_TRUE(PostMessageA(window, WM_DESTROY, 0, 0));
    Sleep(100);
    ASSERT_TRUE(IsWindow(window));
    ASSERT_NO_FATAL_FAILURE(ExpectTicksOnAndExitZero(*process, window));
}

TEST(MorvaneFromOutside, AWmCreateFromAnotherProcessChangesNothing) {
    // This test is that other process. The system copies the creation
    // record across, creation parameter included, so the program gets a
    // readable record whose parameter is whatever the sender chose.
    const struct {
        const char* name;
        void* parameter;
    } cases[] = {
        {"null", nullptr},
        {"bogus", reinterpret_cast<void*>(0x12345678)},
    };
    for (const auto& sent : cases) {
        SCOPED_TRACE(sent.name);
        MorvaneProcess process(MorvaneExePath());
        ASSERT_TRUE(process.Started());
        HWND window = process.FindMainWindow(kWindowTimeoutMs);
        ASSERT_NE(window, nullptr);
        const LONG bound = GetWindowLongA(window, GWL_USERDATA);
        ASSERT_NE(bound, 0);

        CREATESTRUCTA creation{};
        creation.lpCreateParams = sent.parameter;
        creation.lpszClass = "_VellixWndCls";
        creation.lpszName = "Morvane";
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&creation),
                                      SMTO_ABORTIFHUNG, 5000, &answer),
                  0)
            << "no answer: the program hung or crashed";
        ASSERT_EQ(WaitForSingleObject(process.ProcessHandle(), 200), static_cast<DWORD>(WAIT_TIMEOUT))
            << "the program ended";
        EXPECT_EQ(GetWindowLongA(window, GWL_USERDATA), bound);
        ASSERT_NO_FATAL_FAILURE(ExpectTicksOnAndExitZero(process, window));
    }
}

TEST(MorvaneStarts, EveryStartShowsTheSameFirstPicture) {
    std::vector<ClientPicture> firstPictures;
    for (int start = 0; start < 2; ++start) {
        MorvaneProcess process(MorvaneExePath());
        ASSERT_TRUE(process.Started());
        HWND window = process.FindMainWindow(kWindowTimeoutMs);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitForGeneration(window, 1, 900)) << "start " << start + 1;
        firstPictures.push_back(CaptureSettledClientArea(window));
        process.PostClose(window);
        DWORD exitCode = 0xDEAD;
        ASSERT_TRUE(process.WaitForExit(kExitTimeoutMs, exitCode));
        EXPECT_EQ(exitCode, 0u);
    }
    EXPECT_TRUE(firstPictures[0] == firstPictures[1]);
}

TEST_F(MorvaneTest, CloseBoxEndsWithExitCodeZero) {
    // What the close box sends; the window menu's Close sends the same.
    ASSERT_TRUE(process->PostClose(window));
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(MorvaneTest, ExitCommandEndsWithExitCodeZero) {
    ASSERT_TRUE(PostMessageA(window, WM_COMMAND, MAKEWPARAM(32771, 0), 0));
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(MorvaneTest, FileExitThroughTheMenuBarEndsWithExitCodeZero) {
    // Alt+F opens the File menu; its mnemonic x picks E&xit.
    ASSERT_TRUE(PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 'f'));
    Sleep(300);
    ASSERT_TRUE(PostMessageA(window, WM_CHAR, 'x', 0));
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(MorvaneTest, HelpAboutThroughTheMenuBarOpensTheAboutBox) {
    // Alt+H opens the Help menu; its mnemonic a picks "&About ...".
    ASSERT_TRUE(PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 'h'));
    Sleep(300);
    ASSERT_TRUE(PostMessageA(window, WM_CHAR, 'a', 0));
    HWND box = FindAboutBox(process->ProcessId(), 5000);
    ASSERT_NE(box, nullptr) << "Help > About opened no box";
    ASSERT_TRUE(PostMessageA(box, WM_COMMAND, IDOK, 0));
    ASSERT_TRUE(process->PostClose(window));
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(MorvaneTest, AboutBoxShowsTheNameAndLetsThePictureGoOn) {
    ASSERT_TRUE(WaitForGeneration(window, 1, 900));
    // Low word 104 with high word 1, as an accelerator would send it.
    ASSERT_TRUE(PostMessageA(window, WM_COMMAND, MAKEWPARAM(104, 1), 0));
    HWND box = FindAboutBox(process->ProcessId(), 5000);
    ASSERT_NE(box, nullptr) << "no About box appeared";
    EXPECT_EQ(GetWindow(box, GW_OWNER), window);

    char text[512] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    const std::string message = text;
    ASSERT_EQ(message.rfind("Morvane\n\n", 0), 0u) << message;
    const std::string credits = message.substr(9);
    EXPECT_FALSE(credits.empty());
    EXPECT_EQ(credits.find('\n'), std::string::npos) << "credits take one line: " << credits;

    const std::vector<HWND> buttons = VisibleChildren(box, "Button");
    ASSERT_EQ(buttons.size(), 1u);
    char label[32] = {};
    GetWindowTextA(buttons[0], label, sizeof label);
    EXPECT_STREQ(label, "OK");
    EXPECT_EQ(GetDlgCtrlID(buttons[0]), IDOK);

    // The icon control shows the system's information icon: drawn here over
    // the control's own background, it gives the same pixels as on screen.
    HWND iconControl = nullptr;
    for (HWND statics : VisibleChildren(box, "Static")) {
        if ((GetWindowLongA(statics, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            iconControl = statics;
        }
    }
    ASSERT_NE(iconControl, nullptr) << "the box shows no icon";
    const ClientPicture shownIcon = CaptureSettledClientArea(iconControl);
    ASSERT_FALSE(shownIcon.rgb.empty());
    const COLORREF background = RGB(shownIcon.rgb[0], shownIcon.rgb[1], shownIcon.rgb[2]);
    const auto expectedIcon = [&](LPCSTR which) {
        return DrawIconPicture(LoadIconA(nullptr, which), shownIcon.width, shownIcon.height,
                               background);
    };
    EXPECT_TRUE(shownIcon.rgb == expectedIcon(IDI_INFORMATION));
    EXPECT_FALSE(shownIcon.rgb == expectedIcon(IDI_ERROR));

    // The box stays where it opened, over the picture; the rest of the
    // picture is read around it.
    const int shown = ShownGeneration(CaptureSettledClientArea(window), CoveredBy(window, box));
    ASSERT_GE(shown, 1) << "the picture behind the box is no generation";
    ASSERT_LT(shown + 2, kGenerationsKept);
    // Generous timeouts: a loaded machine may deliver a tick late, and what
    // is checked is that the ticks go on, in order.
    for (int next = shown + 1; next <= shown + 2; ++next) {
        EXPECT_TRUE(WaitForGeneration(window, next, 5000, box))
            << "no generation " << next << "; the picture shows generation "
            << ShownGeneration(CaptureSettledClientArea(window), CoveredBy(window, box))
            << ", saved as " << SavedForDiagnosis(CaptureSettledClientArea(window));
    }

    ASSERT_TRUE(PostMessageA(box, WM_COMMAND, IDOK, 0));
    const ULONGLONG deadline = GetTickCount64() + 3000;
    while (IsWindow(box) && GetTickCount64() < deadline) {
        Sleep(20);
    }
    EXPECT_FALSE(IsWindow(box)) << "OK did not close the box";
    ASSERT_TRUE(process->PostClose(window));
    EXPECT_EQ(CloseAndWait(), 0u);
}

}  // namespace
