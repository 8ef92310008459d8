#pragma once

// Test seam: a WH_CALLWNDPROC hook that writes down every message sent to a
// window procedure on the calling thread, whoever handles it. Compared with a
// RecordingWindow's log it shows which messages never reached the object.

#include <windows.h>

#include <vector>

namespace vellix {

class SentMessageSpy {
public:
    SentMessageSpy();
    ~SentMessageSpy();
    SentMessageSpy(const SentMessageSpy&) = delete;
    SentMessageSpy& operator=(const SentMessageSpy&) = delete;

    // The messages sent so far, in order, with the window each was sent to.
    struct Sent {
        HWND window;
        UINT msg;
    };
    const std::vector<Sent>& Messages() const { return messages; }

private:
    static LRESULT CALLBACK CallWndProcHook(int code, WPARAM wParam, LPARAM lParam);

    HHOOK hook;
    std::vector<Sent> messages;
};

}  // namespace vellix
