#pragma once

#include <cstdint>

#include "PackRect.h"
#include "Vellix.h"

namespace morvane {

// The program: its application object and its main window in one. The
// window part is the second base, so the window's user-data slot holds the
// address of that part; HandleMessage runs on it and reaches the whole object.
class DemoApp : public vellix::Application, public vellix::CustomWindow {
public:
    DemoApp();
    ~DemoApp() override;

    // Opens the centred 512 x 512 window, makes the first generation, starts
    // the one-second timer and runs the message loop. Returns the loop's exit
    // code, or kCreateFailedExitCode when the window cannot be created.
    int Run() override;

    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // WM_PAINT: erases the client area and fills every rectangle of `rects`
    // in list order with the next palette colour, counting from colourOffset.
    // Uses only `hwnd`; returns 1.
    LRESULT Paint(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // The current generation, in packing order.
    PackRectList rects;
    // The palette entry of the list's first rectangle, mod 14: a random value
    // drawn after every generation, 0 before the first.
    std::uint32_t colourOffset;

private:
    // Help > About: the modal About box, unless one is open already.
    void ShowAbout();
    // WM_CLOSE and File > Exit: ends the message loop with exit code 0.
    LRESULT Close();
    // WM_TIMER: a new generation, a new colour offset, a full repaint.
    void NextGeneration();

    // The About box's modal loop dispatches this window's messages, so a
    // second About command would open a box inside the first one's loop.
    bool aboutOpen = false;
};

// Run's result when the main window cannot be created: the error box has
// been shown, and without a window there is no way to quit a message loop.
inline constexpr int kCreateFailedExitCode = 1;

}  // namespace morvane
