#include "MessageBoxWatcher.h"

#include <cstring>
#include <stdexcept>

namespace vellix {

namespace {

// The watcher of this thread; the hook procedure has no other way to reach it.
thread_local MessageBoxWatcher* activeWatcher = nullptr;

// The id of a message box's text, its static control.
constexpr int kMessageTextId = 0xFFFF;

std::string ClassNameOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher() {
    if (activeWatcher != nullptr)
        throw std::logic_error("one MessageBoxWatcher per thread");
    hook = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
    if (hook == nullptr)
        throw std::runtime_error("SetWindowsHookExA(WH_CBT) failed");
    activeWatcher = this;
}

MessageBoxWatcher::~MessageBoxWatcher() {
    UnhookWindowsHookEx(hook);
    activeWatcher = nullptr;
}

LRESULT CALLBACK MessageBoxWatcher::CbtHook(int code, WPARAM wParam, LPARAM lParam) {
    // HCBT_ACTIVATE comes once the box is built, its controls in place.
    if (code == HCBT_ACTIVATE && activeWatcher != nullptr) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        if (ClassNameOf(window) == "#32770")
            activeWatcher->Record(window);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void MessageBoxWatcher::Record(HWND box) {
    ShownMessageBox shown;
    char buffer[8192] = {};
    GetWindowTextA(box, buffer, sizeof buffer);
    shown.caption = buffer;
    std::memset(buffer, 0, sizeof buffer);
    GetDlgItemTextA(box, kMessageTextId, buffer, sizeof buffer);
    shown.text = buffer;
    shown.owner = GetWindow(box, GW_OWNER);
    shown.exStyle = GetWindowLongA(box, GWL_EXSTYLE);
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string childClass = ClassNameOf(child);
        if (childClass == "Button")
            shown.buttonIds.push_back(GetDlgCtrlID(child));
        else if (childClass == "Static" &&
                 (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            shown.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    }
    boxes.push_back(shown);
    // Posted, not sent: the box's own modal loop picks it up and closes.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

}  // namespace vellix
