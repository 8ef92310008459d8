#pragma once

// Test seam: watches the message boxes of the calling thread through a WH_CBT
// hook, records what each one shows and dismisses it with OK, so a test can
// check the real box of the real user32 without anyone pressing a key.

#include <windows.h>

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
    // The icon of the box's SS_ICON static child, null when it shows none.
    HICON icon = nullptr;
    // The control ids of the box's buttons, in child order.
    std::vector<int> buttonIds;
};

// Installs the hook on construction and removes it on destruction; one at a
// time per thread. Every box shown on the thread meanwhile is recorded and
// dismissed, so an unexpected box makes a test fail instead of hang.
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
