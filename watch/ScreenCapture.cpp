/*
 * Copies the screen pixels under a window's client area into a packed RGB picture.
 * CaptureSettledClientArea repeats CaptureClientArea until two pictures match; that one measures
 * the window and hands a BitBlt to DrawOffscreen, which owns the GDI objects and converts the
 * pixels. Failure at any level comes back as an empty picture.
 */
#include "ScreenCapture.h"

#include <functional>
#include <utility>

namespace morvane {

ClientPicture DrawOffscreen(int width, int height,
                            const std::function<bool(HDC memory, HDC screen)>& draw) {
    ClientPicture picture;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool drawn = false;
    if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        drawn = draw(memory, screen);
        // GDI may batch drawing calls, so they must be finished before `bits` is read directly.
        GdiFlush();
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(memory, previous);
    }
    if (drawn) {
        picture.width = width;
        picture.height = height;
        picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
        const auto* bgra = static_cast<const std::uint8_t*>(bits);
        // Pixels lie as blue, green, red and an unused byte, and 32-bit rows need no padding, so
        // one index runs over the whole bitmap: pixel 1 goes from bytes 4-6 to bytes 3-5,
        // reversed.
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
            picture.rgb[i * 3 + 0] = bgra[i * 4 + 2];
            picture.rgb[i * 3 + 1] = bgra[i * 4 + 1];
            picture.rgb[i * 3 + 2] = bgra[i * 4 + 0];
        }
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    if (memory != nullptr) {
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    return picture;
}

ClientPicture CaptureClientArea(HWND window) {
    RECT client{};
    POINT origin{0, 0};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin) || client.right <= 0 ||
        client.bottom <= 0) {
        return {};
    }
    const int width = client.right;
    const int height = client.bottom;
    return DrawOffscreen(width, height, [&](HDC memory, HDC screen) {
        return BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != 0;
    });
}

ClientPicture CaptureSettledClientArea(HWND window, DWORD settleMs, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    ClientPicture previous = CaptureClientArea(window);
    while (GetTickCount64() < deadline) {
        Sleep(settleMs);
        ClientPicture current = CaptureClientArea(window);
        // Two failed reads are equal too; without the empty check they would end the wait at once
        // instead of trying again.
        if (!current.rgb.empty() && current == previous) {
            return current;
        }
        previous = std::move(current);
    }
    return {};
}

}  // namespace morvane
