// Run when the main window cannot be created: here the framework was never
// started, so the default window class does not exist. A process of its own,
// since every other DemoApp test needs the started framework.

#include <windows.h>

#include <gtest/gtest.h>

#include "DemoApp.h"
#include "MessageBoxWatcher.h"

using namespace morvane;
using namespace vellix;

namespace {

TEST(DemoAppCreateFailure, RunReportsAndEndsWithoutTheLoop) {
    MessageBoxWatcher watcher;
    int result = 0;
    {
        DemoApp app;
        app.hInstance = GetModuleHandleA(nullptr);
        app.cmdLine = nullptr;
        app.cmdShow = SW_SHOW;
        // Had Run entered the loop, it would end there with this code.
        PostQuitMessage(7);
        result = app.Run();
        EXPECT_EQ(app.hwnd, nullptr);
        EXPECT_TRUE(app.rects.empty()) << "no generation without a window";
    }

    EXPECT_EQ(result, kCreateFailedExitCode);
    EXPECT_NE(result, 0);
    MSG msg{};
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "the loop took the quit message";
    ASSERT_EQ(watcher.Boxes().size(), 1u) << "one error box, for the window";
    EXPECT_EQ(watcher.Boxes()[0].caption, "Vellix Framework Error");
    EXPECT_EQ(watcher.Boxes()[0].text.rfind("The Win32 error\n", 0), 0u) << watcher.Boxes()[0].text;
}

}  // namespace
