#pragma once

// A CustomWindow that writes down what reaches it, for the routing tests:
// every message its handler sees, and every call of the virtual operations
// that other operations are meant to call virtually.

#include <array>
#include <vector>

#include "Vellix.h"

namespace vellix {

// A message that RecordingWindow answers itself with kPingReply.
inline constexpr UINT kPingMessage = WM_APP + 1;
inline constexpr LRESULT kPingReply = 0x5EED;

// Kept outside the window, so it can be read after the window object is gone.
struct WindowRecord {
    // Every message HandleMessage saw, in order.
    std::vector<UINT> messages;
    // The wParam of every WM_COMMAND it saw.
    std::vector<WPARAM> commands;
    // The object's hwnd field and the handler's window argument at WM_CREATE.
    HWND hwndFieldAtCreate = nullptr;
    HWND windowAtCreate = nullptr;
    int destroyCalls = 0;
    int isValidCalls = 0;
    int setLongCalls = 0;
    int getWindowRectCalls = 0;
    // The arguments of every five-value SetPosition call: x, y, cx, cy, flags.
    std::vector<std::array<int, 5>> positions;

    bool Saw(UINT msg) const {
        for (const UINT seen : messages)
            if (seen == msg)
                return true;
        return false;
    }
};

class RecordingWindow : public CustomWindow {
public:
    explicit RecordingWindow(WindowRecord& record) : record(record) {}

    // Overriding one SetPosition must not hide the other.
    using Window::SetPosition;

    LRESULT HandleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override {
        record.messages.push_back(msg);
        if (msg == WM_CREATE) {
            record.hwndFieldAtCreate = hwnd;
            record.windowAtCreate = window;
        } else if (msg == WM_COMMAND) {
            record.commands.push_back(wParam);
        } else if (msg == kPingMessage) {
            return kPingReply;
        }
        return CustomWindow::HandleMessage(window, msg, wParam, lParam);
    }

    BOOL Destroy() override {
        ++record.destroyCalls;
        return CustomWindow::Destroy();
    }

    BOOL IsValid() override {
        ++record.isValidCalls;
        return CustomWindow::IsValid();
    }

    LONG SetLong(int index, LONG value) override {
        ++record.setLongCalls;
        return CustomWindow::SetLong(index, value);
    }

    BOOL GetWindowRect(RECT* out) override {
        ++record.getWindowRectCalls;
        return CustomWindow::GetWindowRect(out);
    }

    BOOL SetPosition(int x, int y, int cx, int cy, UINT flags) override {
        record.positions.push_back({x, y, cx, cy, static_cast<int>(flags)});
        return CustomWindow::SetPosition(x, y, cx, cy, flags);
    }

    // Creates a window of the default class with the given style at (0, 0),
    // 100 × 100, titled "Vellix test".
    BOOL CreateDefault(DWORD style = WS_POPUP) {
        return Create(style, 0, nullptr, "Vellix test", nullptr, nullptr);
    }

private:
    WindowRecord& record;
};

}  // namespace vellix
