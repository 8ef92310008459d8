#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Timing.h"

namespace morvane {

// A window's client area as it stands on the screen: width x height pixels,
// rows from the top, 3 bytes each (red, green, blue), like RenderGeneration.
struct ClientPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool operator==(const ClientPicture&) const = default;
};

// Runs `draw` on a memory device context that holds a width x height
// 32-bit bitmap compatible with the screen (`screen` is the screen's own),
// and returns what the bitmap then holds. An empty picture when `draw`
// returns false or a call fails.
ClientPicture DrawOffscreen(int width, int height,
                            const std::function<bool(HDC memory, HDC screen)>& draw);

// Reads what the screen shows inside `window`'s client area. Read from the
// screen rather than from the window's DC because the window belongs to
// another process; so anything covering the client area is read with it.
// An empty picture when the window is gone or a call fails.
ClientPicture CaptureClientArea(HWND window);

// Captures until two reads `settleMs` apart agree, so a picture caught in
// the middle of a repaint is never returned. Gives up after `timeoutMs`
// and returns an empty picture.
ClientPicture CaptureSettledClientArea(HWND window, DWORD settleMs = kSettleMs,
                                       DWORD timeoutMs = kSettleTimeoutMs);

}  // namespace morvane
