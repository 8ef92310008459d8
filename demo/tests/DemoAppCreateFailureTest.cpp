// Run when the main window cannot be created: here the framework was never
// started, so the default window class does not exist. A process of its own,
// since every other DemoApp test needs the started framework.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoApp.h"

namespace {

struct SeenBox {
    std::string caption;
    std::string text;
};

std::vector<SeenBox> seenBoxes;

// Reads every message box of this thread as it opens and dismisses it.
LRESULT CALLBACK DismissBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        char className[16] = {};
        GetClassNameA(box, className, sizeof className);
        if (std::string(className) == "#32770") {
            char caption[128] = {};
            char text[1024] = {};
            GetWindowTextA(box, caption, sizeof caption);
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            seenBoxes.push_back({caption, text});
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(DemoAppCreateFailure, RunReportsAndEndsWithoutTheLoop) {
    HHOOK hook = SetWindowsHookExA(WH_CBT, DismissBoxes, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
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
    UnhookWindowsHookEx(hook);

    EXPECT_EQ(result, kCreateFailedExitCode);
    EXPECT_NE(result, 0);
    MSG msg{};
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "the loop took the quit message";
    ASSERT_EQ(seenBoxes.size(), 1u) << "one error box, for the window";
    EXPECT_EQ(seenBoxes[0].caption, "Vellix Framework Error");
    EXPECT_EQ(seenBoxes[0].text.rfind("The Win32 error\n", 0), 0u) << seenBoxes[0].text;
}

}  // namespace
