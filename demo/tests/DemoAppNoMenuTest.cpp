// Run in an executable that holds no menu 109: the program reports the
// missing menu once and runs on without a menu bar, its client area taller
// by the bar it has not got, until it is closed as usual.

#include <windows.h>

#include <gtest/gtest.h>

#include "DemoApp.h"
#include "MessageBoxWatcher.h"

using namespace morvane;
using namespace vellix;

namespace {

// What the running program looked like when the close box was pressed.
struct SeenWhileRunning {
    bool found = false;
    HMENU menu = nullptr;
    RECT client{};
};
SeenWhileRunning seen;

// Fires inside Run's message loop: looks at the window, then closes it the
// way the close box does.
void CALLBACK LookAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND window = FindWindowA("_VellixWndCls", "Morvane");
    seen.found = window != nullptr;
    if (window != nullptr) {
        seen.menu = GetMenu(window);
        GetClientRect(window, &seen.client);
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

TEST(DemoAppWithoutMenu, ReportsOnceRunsWithoutAMenuBarAndQuitsWithZero) {
    ASSERT_TRUE(InitFramework());
    MessageBoxWatcher watcher;
    ASSERT_NE(SetTimer(nullptr, 0, 300, LookAndClose), 0u);
    int result = -2;
    {
        DemoApp app;
        app.hInstance = GetModuleHandleA(nullptr);
        app.cmdLine = nullptr;
        app.cmdShow = SW_SHOW;
        result = app.Run();
    }

    EXPECT_EQ(result, 0);
    ASSERT_EQ(watcher.Boxes().size(), 1u) << "one error box, for the menu";
    EXPECT_EQ(watcher.Boxes()[0].caption, "Vellix Framework Error");
    ASSERT_TRUE(seen.found) << "no window while the loop ran";
    EXPECT_EQ(seen.menu, nullptr);
    EXPECT_EQ(seen.client.right, 512);
    EXPECT_EQ(seen.client.bottom, 512 + GetSystemMetrics(SM_CYMENU))
        << "the size still counts the menu bar";
}

}  // namespace
