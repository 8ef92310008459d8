/*
 * Logs the messages sent on the constructing thread for as long as the object lives; a hook
 * callback receives no object pointer, so the constructor leaves one in a thread-local, through
 * which the static callback finds the log.
 */
#include "SentMessageSpy.h"

#include <stdexcept>

namespace vellix {

namespace {

thread_local SentMessageSpy* activeSpy = nullptr;

}  // namespace

SentMessageSpy::SentMessageSpy() {
    if (activeSpy != nullptr)
        throw std::logic_error("one SentMessageSpy per thread");
    hook = SetWindowsHookExA(WH_CALLWNDPROC, CallWndProcHook, nullptr, GetCurrentThreadId());
    if (hook == nullptr)
        throw std::runtime_error("SetWindowsHookExA(WH_CALLWNDPROC) failed");
    // Set only once the hook is installed, so a constructor that throws leaves the slot free for a
    // later spy.
    activeSpy = this;
}

SentMessageSpy::~SentMessageSpy() {
    UnhookWindowsHookEx(hook);
    activeSpy = nullptr;
}

LRESULT CALLBACK SentMessageSpy::CallWndProcHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && activeSpy != nullptr) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        activeSpy->messages.push_back({sent->hwnd, sent->message});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace vellix
