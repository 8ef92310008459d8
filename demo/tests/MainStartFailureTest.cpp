// The entry point when the framework cannot start: the default window class
// is taken already, so InitFramework fails after its error box, and WinMain
// returns -1 without making a window or running a loop.

#include <windows.h>

#include <gtest/gtest.h>

#include "MessageBoxWatcher.h"

using namespace vellix;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR cmdLine, int cmdShow);

namespace {

TEST(WinMain, ReturnsMinusOneWhenTheFrameworkCannotStart) {
    WNDCLASSEXA taken{};
    taken.cbSize = sizeof taken;
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(nullptr);
    taken.lpszClassName = "_VellixWndCls";
    ASSERT_NE(RegisterClassExA(&taken), 0);
    MessageBoxWatcher watcher;
    // Had WinMain gone on into a message loop, it would end there with 7.
    PostQuitMessage(7);

    char cmdLine[] = "";
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOW);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(FindWindowA("_VellixWndCls", "Morvane"), nullptr);
    MSG msg{};
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "a loop ran";
    ASSERT_EQ(watcher.Boxes().size(), 1u) << "one error box, for the registration";
    EXPECT_EQ(watcher.Boxes()[0].caption, "Vellix Framework Error");
}

}  // namespace
