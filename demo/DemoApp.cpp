#include "DemoApp.h"

#include "PaintRects.h"
#include "Packing.h"
#include "RandomSource.h"
#include "Resource.h"

namespace morvane {

using namespace vellix;

namespace {

// The client area is the packing square.
constexpr int kClientSide = static_cast<int>(kSquareSide);
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerPeriodMs = 1000;

}  // namespace

DemoApp::DemoApp() : colourOffset(0) {}

DemoApp::~DemoApp() {
    // The list goes before the window part's destructor destroys the window.
    PackRectList().swap(rects);
}

int DemoApp::Run() {
    MenuResource menu(IDR_MAINMENU);
    if (!Create(WS_SYSMENU, 0, nullptr, "Morvane", nullptr, menu.Handle())) {
        return kCreateFailedExitCode;
    }
    // The metrics are read once: the window keeps this size for good.
    SetSize(2 * GetSystemMetrics(SM_CXDLGFRAME) + kClientSide,
            2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) +
                GetSystemMetrics(SM_CYMENU) + kClientSide);
    CenterOnScreen();
    Show(SW_SHOW);
    RandomSource::Seed(0);
    GenerateRects(rects);
    colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
    InvalidateRect(hwnd, nullptr, TRUE);
    SetTimer(hwnd, kTimerId, kTimerPeriodMs, nullptr);
    return RunMessageLoop(nullptr, nullptr);
}

LRESULT DemoApp::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The shared window procedure hands this object only its own window's
    // messages; a mismatch means the routing is broken.
    if (this->hwnd != nullptr && this->hwnd != hwnd) {
        DebugBreak();
    }
    switch (msg) {
        case WM_PAINT:
            return Paint(hwnd, WM_PAINT, wParam, lParam);
        case WM_COMMAND:
            switch (static_cast<std::uint16_t>(LOWORD(wParam))) {
                case IDM_ABOUT:
                    ShowAbout();
                    return 0;
                case IDM_EXIT:
                    return Close();
                default:
                    return DefWindowProcA(hwnd, WM_COMMAND, wParam, lParam);
            }
        case WM_CLOSE:
            return Close();
        case WM_TIMER:
            NextGeneration();
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void DemoApp::ShowAbout() {
    // Commands posted faster than boxes are closed would otherwise nest
    // boxes until the stack runs out.
    if (aboutOpen) {
        return;
    }
    aboutOpen = true;
    // Modal, but its loop goes on dispatching the timer: the picture behind
    // the box keeps changing.
    MessageBoxA(hwnd, "Morvane\n\nA live view of rectangles packed by an area-ordered tree.",
                "About", MB_OK | MB_ICONINFORMATION);
    aboutOpen = false;
}

LRESULT DemoApp::Close() {
    // The window stays until the loop has ended and the object goes, so the
    // menu is destroyed before the window, as in every other way out of Run.
    PostQuitMessage(0);
    return 0;
}

void DemoApp::NextGeneration() {
    GenerateRects(rects);
    colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT DemoApp::Paint(HWND hwnd, UINT, WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    PaintRects(ps.hdc, rects, colourOffset);
    EndPaint(hwnd, &ps);
    return 1;
}

}  // namespace morvane
