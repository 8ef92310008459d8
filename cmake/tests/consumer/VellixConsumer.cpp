// A window of the framework, made and destroyed through Morvane::vellix.
#include <morvane/Vellix.h>

#include <cstdio>

namespace {

class CountingWindow : public vellix::CustomWindow {
public:
    int creates = 0;

    // Counts and then passes the message on, so the window behaves as a plain CustomWindow would.
    LRESULT HandleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_CREATE)
            ++creates;
        return vellix::CustomWindow::HandleMessage(window, msg, wParam, lParam);
    }
};

int Fail(const char* what) {
    std::fprintf(stderr, "vellix_consumer: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    if (!vellix::InitFramework())
        return Fail("InitFramework failed");
    CountingWindow window;
    if (!window.Create(WS_OVERLAPPEDWINDOW, 0, nullptr, "Vellix consumer", nullptr, nullptr))
        return Fail("Create failed");
    // Kept because Destroy has to clear window.hwnd: the old handle is needed afterwards to ask
    // whether the window itself is gone.
    HWND handle = window.hwnd;
    // The system sends WM_CREATE before window creation returns, so the count must be 1 here
    // although no message loop has run.
    if (!IsWindow(handle) || window.creates != 1)
        return Fail("the window does not exist or its object did not see WM_CREATE");
    if (!window.Destroy() || window.hwnd != nullptr || IsWindow(handle))
        return Fail("Destroy left the window or its handle behind");
    std::puts("vellix_consumer: a CustomWindow created and destroyed");
    return 0;
}
