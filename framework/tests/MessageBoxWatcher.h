#pragma once

// Test seam: watches the message boxes of the calling thread through a WH_CBT
// hook, records what each one shows and dismisses it with OK, so a test can
// check the real box of the real user32 without anyone pressing a key. The
// style each box was asked for is seen through the program's own import of
// MessageBoxA, which the watcher takes over: the box's window does not show
// every flag (Wine makes a MB_TOPMOST box no topmost window).

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vellix {

// What one message box showed, read from the "#32770" dialog when it was
// activated.
struct ShownMessageBox {
    std::string caption;
    // The message: dialog item 0xFFFF, the box's static text.
    std::string text;
    // GetWindow(box, GW_OWNER): the owner window, null for none.
    HWND owner = nullptr;
    LONG exStyle = 0;
    // The style MessageBoxA was called with (its uType), when the box came
    // from a call through this program's import of it; none otherwise.
    std::optional<UINT> type;
    // The icon of the box's SS_ICON static child, null when it shows none.
    HICON icon = nullptr;
    // The control ids of the box's buttons, in child order.
    std::vector<int> buttonIds;
};

// Installs the hook on construction and removes it on destruction; one at a
// time per thread. Every box shown on the thread meanwhile is recorded and
// dismissed, so an unexpected box makes a test fail instead of hang. The
// first watcher of a process also points the program's import of MessageBoxA
// at a recorder that calls the real one, for the rest of the process.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // The boxes seen so far, oldest first.
    const std::vector<ShownMessageBox>& Boxes() const { return boxes; }
    // Forgets the boxes seen so far.
    void Clear() { boxes.clear(); }

private:
    static LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam);
    void Record(HWND box);

    HHOOK hook;
    std::vector<ShownMessageBox> boxes;
};

}  // namespace vellix
