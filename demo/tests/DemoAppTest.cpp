// DemoApp driven in-process: its painter, its handlers and Run's start-up,
// each checked against the real window manager.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "DemoApp.h"
#include "MessageBoxWatcher.h"
#include "Packing.h"
#include "Palette.h"
#include "RandomSource.h"

using namespace morvane;
using namespace vellix;

namespace {

class FrameworkEnvironment : public ::testing::Environment {
public:
    // A fatal failure here makes googletest skip the tests, none of which could open a window
    // without the framework.
    void SetUp() override { ASSERT_TRUE(InitFramework()); }
};

// The variable exists for its initialiser, which registers the environment before main starts the
// tests. googletest owns the object and deletes it.
const auto* const frameworkEnvironment =
    ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

// A COLORREF is 0x00BBGGRR, blue in the highest of the three bytes: 0x00007F7F is half red and
// half green, and 0x00FF0000 is blue, not red.
constexpr COLORREF kOlive = 0x00007F7F;
constexpr COLORREF kGrey = 0x007F7F7F;
constexpr COLORREF kBlue = 0x00FF0000;
constexpr COLORREF kMagenta = 0x00FF00FF;
constexpr COLORREF kWhite = 0x00FFFFFF;

// A DemoApp with its window up, 512 x 512 client area, but no loop running.
class DemoAppWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.Create(WS_SYSMENU, 0, nullptr, "Morvane", nullptr, nullptr));
        RECT outer{0, 0, 512, 512};
        // Grows the client square to the outer window size. FALSE because Create was given no
        // menu; left and top come out negative, so the size is taken as a difference.
        AdjustWindowRect(&outer, WS_CAPTION | WS_SYSMENU, FALSE);
        app.SetSize(outer.right - outer.left, outer.bottom - outer.top);
        app.Show(SW_SHOW);
    }

    // Repaints now and reads the pixel at (x, y) of the client area.
    COLORREF PaintedPixel(int x, int y) {
        // Invalidating first matters: UpdateWindow sends WM_PAINT at once, without a message loop,
        // but does nothing when the update region is empty. TRUE has the background erased, so the
        // fills of an earlier case do not show through.
        InvalidateRect(app.hwnd, nullptr, TRUE);
        UpdateWindow(app.hwnd);
        HDC dc = GetDC(app.hwnd);
        const COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(app.hwnd, dc);
        return pixel;
    }

    // Made anew for each test, as googletest builds a fixture per test; its destructor takes the
    // window down.
    DemoApp app;
};

// colours[i] is what probes[i] must show. The loop runs over the probes, so both lists need the
// same length.
struct PaintCase {
    const char* name;
    std::uint32_t colourOffset;
    PackRectList rects;
    std::vector<POINT> probes;
    std::vector<COLORREF> colours;
};

TEST_F(DemoAppWindow, PaintFillsInListOrderCountingFromTheColourOffset) {
    // The fields are width, height, x, y: a covers columns 0 to 9, b 10 to 19 and c 20 to 29, all
    // in rows 0 to 9.
    const PackRect a{10, 10, 0, 0};
    const PackRect b{10, 10, 10, 0};
    const PackRect c{10, 10, 20, 0};
    // 1202 mod 14 is 12, so three rectangles take entries 12, 13 and 0: olive, grey, blue. With
    // the middle one unplaced, c still gets entry 0. 0xFFFFFFFF mod 14 is 3, magenta; adding 1
    // wraps to 0, blue, where a wider sum would give entry 4. In the last case 500 + 12 and 508 +
    // 4 both reach 512, so pixel 511 is filled and column 499 is not.
    const std::vector<PaintCase> cases = {
        {"first generation's offset",
         1202,
         {a, b, c},
         {{0, 0}, {10, 0}, {29, 9}},
         {kOlive, kGrey, kBlue}},
        {"an unplaced rectangle takes its turn",
         1202,
         {a, kUnplacedRect, c},
         {{0, 0}, {20, 0}},
         {kOlive, kBlue}},
        {"the counter wraps as unsigned",
         0xFFFFFFFFu,
         {a, b},
         {{5, 5}, {15, 5}},
         {kMagenta, kBlue}},
        {"edges excluded, background white",
         1202,
         {a, c},
         {{10, 0}, {0, 10}, {30, 5}},
         {kWhite, kWhite, kWhite}},
        {"filled up to the square's last column",
         1202,
         {{12, 4, 500, 508}},
         {{500, 508}, {511, 511}, {499, 508}},
         {kOlive, kOlive, kWhite}},
    };
    for (const PaintCase& paintCase : cases) {
        SCOPED_TRACE(paintCase.name);
        app.rects = paintCase.rects;
        app.colourOffset = paintCase.colourOffset;
        for (std::size_t i = 0; i < paintCase.probes.size(); ++i) {
            EXPECT_EQ(PaintedPixel(paintCase.probes[i].x, paintCase.probes[i].y),
                      paintCase.colours[i])
                << "at " << paintCase.probes[i].x << ", " << paintCase.probes[i].y;
        }
        EXPECT_EQ(app.colourOffset, paintCase.colourOffset) << "painting changed the offset";
    }
}

TEST_F(DemoAppWindow, TimerOfAnyIdMakesTheNextGenerationAndInvalidates) {
    PackRectList expected;
    // The same seed is set again before the handler runs, so both sides draw the same numbers. The
    // order counts too: the offset is the draw that follows the packing.
    RandomSource::Seed(0);
    GenerateRects(expected);
    const auto expectedOffset = static_cast<std::uint32_t>(RandomSource::Next());

    // Uses up the update region left from showing the window, so the one found at the end comes
    // from the timer message.
    UpdateWindow(app.hwnd);
    RandomSource::Seed(0);
    // 77 is not the id that Run gives its timer, which is 1; the handler does not look at it.
    EXPECT_EQ(app.HandleMessage(app.hwnd, WM_TIMER, 77, 0), 0);
    ASSERT_EQ(app.rects.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(app.rects[i] == expected[i]) << "rectangle " << i;
    }
    EXPECT_EQ(app.colourOffset, expectedOffset);
    EXPECT_EQ(expectedOffset, 1202u);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(app.hwnd, &update, FALSE));
    EXPECT_EQ(update.right - update.left, 512);
    EXPECT_EQ(update.bottom - update.top, 512);
}

TEST_F(DemoAppWindow, CloseAndExitPostQuitZeroAndKeepTheWindow) {
    struct QuitCase {
        const char* name;
        UINT msg;
        WPARAM wParam;
    };
    // The last case sets the high word to 1, which must not matter: the handler compares the low
    // word alone.
    const QuitCase cases[] = {
        {"WM_CLOSE", WM_CLOSE, 0},
        {"File Exit", WM_COMMAND, MAKEWPARAM(32771, 0)},
        {"Exit with a notification code", WM_COMMAND, MAKEWPARAM(32771, 1)},
    };
    for (const QuitCase& quitCase : cases) {
        SCOPED_TRACE(quitCase.name);
        EXPECT_EQ(app.HandleMessage(app.hwnd, quitCase.msg, quitCase.wParam, 0), 0);
        MSG msg{};
        // Taking the message out of the queue keeps a later case from passing on the quit of an
        // earlier one.
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(msg.wParam, 0u);
        EXPECT_TRUE(IsWindow(app.hwnd));
    }
}

// The About boxes among those the watcher has seen (and dismissed).
int AboutBoxesOpened(const MessageBoxWatcher& watcher) {
    // Told apart by caption, so an error box of the framework is not counted as an About box.
    return static_cast<int>(
        std::count_if(watcher.Boxes().begin(), watcher.Boxes().end(),
                      [](const ShownMessageBox& box) { return box.caption == "About"; }));
}

void DispatchWaitingMessages() {
    MSG msg;
    // PeekMessage does not wait, so this ends once the queue is empty. An About command runs its
    // box's modal loop inside DispatchMessage, and the call returns after that box has closed.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

TEST_F(DemoAppWindow, AnAboutCommandWhileTheBoxIsOpenOpensNoSecondBox) {
    MessageBoxWatcher watcher;
    // The second command waits in the queue ahead of the OK that closes the
    // first box, so the box's own loop dispatches it while the box is open.
    ASSERT_TRUE(PostMessageA(app.hwnd, WM_COMMAND, MAKEWPARAM(104, 0), 0));
    ASSERT_TRUE(PostMessageA(app.hwnd, WM_COMMAND, MAKEWPARAM(104, 0), 0));
    DispatchWaitingMessages();
    EXPECT_EQ(AboutBoxesOpened(watcher), 1);

    // Once it is closed, About opens a box again.
    ASSERT_TRUE(PostMessageA(app.hwnd, WM_COMMAND, MAKEWPARAM(104, 0), 0));
    DispatchWaitingMessages();
    EXPECT_EQ(AboutBoxesOpened(watcher), 2);
}

TEST_F(DemoAppWindow, AnUnknownCommandGetsDefaultHandlingOnly) {
    // Only the low word names the command: these hold the known ones in the
    // high word or beside the low word, and must do nothing of theirs.
    const WPARAM unknown[] = {
        MAKEWPARAM(0, 0),     MAKEWPARAM(103, 0), MAKEWPARAM(105, 0),   MAKEWPARAM(32770, 0),
        MAKEWPARAM(32772, 0), MAKEWPARAM(5, 104), MAKEWPARAM(5, 32771), MAKEWPARAM(0xFFFF, 1),
    };
    MessageBoxWatcher watcher;
    const PackRect only{10, 10, 0, 0};
    // One rectangle and offset 3 serve as marks: a generation made by mistake would replace the
    // list and draw a new offset.
    app.rects = {only};
    app.colourOffset = 3;
    for (const WPARAM wParam : unknown) {
        SCOPED_TRACE(wParam);
        // The expected value is asked of DefWindowProcA itself, so the test does not fix what the
        // system returns.
        EXPECT_EQ(app.HandleMessage(app.hwnd, WM_COMMAND, wParam, 0),
                  DefWindowProcA(app.hwnd, WM_COMMAND, wParam, 0));
        MSG msg{};
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "it quit";
        EXPECT_EQ(AboutBoxesOpened(watcher), 0);
        EXPECT_TRUE(IsWindow(app.hwnd));
        EXPECT_EQ(app.rects.size(), 1u) << "it made a generation";
        EXPECT_EQ(app.colourOffset, 3u);
    }
}

TEST(DemoAppRun, StartsWithTheFirstGenerationAndTheDestructorTakesTheWindow) {
    HWND window = nullptr;
    {
        DemoApp app;
        app.hInstance = GetModuleHandleA(nullptr);
        app.cmdLine = nullptr;
        // Run calls Show with SW_SHOW whatever cmdShow holds; SW_HIDE makes the visibility test
        // below tell the two apart.
        app.cmdShow = SW_HIDE;
        // Quits as soon as the loop begins, after all of Run's start-up.
        PostQuitMessage(0);
        EXPECT_EQ(app.Run(), 0);
        // Copied out of the block, since the object is gone when the last check asks about its
        // window.
        window = app.hwnd;
        ASSERT_TRUE(IsWindow(window));
        EXPECT_TRUE(IsWindowVisible(window)) << "the show command must not be passed on";
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, 512);
        // Run's size counts a menu bar, so a height of 512 also shows that the menu was loaded;
        // without it the client area would be taller by the bar.
        EXPECT_EQ(client.bottom, 512);
        EXPECT_EQ(app.rects.size(), static_cast<std::size_t>(kRectsPerGeneration));
        // Run seeds with 0, which makes the first offset the same in each run.
        EXPECT_EQ(app.colourOffset, 1202u);
    }
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
