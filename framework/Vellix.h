#pragma once

// Vellix: a thin framework over the Win32 window manager. Window wraps one
// window handle, CustomWindow adds creation and a message handler,
// SharedWindowProc routes a window's messages to its object, Application and
// RunMessageLoop give a program its main routine, MenuResource owns a menu.
//
// Header-only: include this file and link Morvane::vellix (user32, gdi32,
// comctl32). The three places that check a Win32 result and report it
// (class registration, window creation, menu loading) all stand in this file,
// so the error box always names "framework/Vellix.h" and the check's line.
//
// Wrappers are one Win32 call on the object's own handle and hand back that
// call's result unchanged; none of them checks the handle first.

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "CenteredOrigin.h"

namespace vellix {

// The user-data slot keeps an object's address through SetWindowLongA, which
// holds 32 bits: the framework is for 32-bit Windows only.
static_assert(sizeof(void*) == sizeof(LONG), "Vellix needs a 32-bit target");

// ---------------------------------------------------------------------------
// Win32 error report

// The system's description of the calling thread's last-error code, exactly
// as FormatMessageA writes it in the user's default language, trailing line
// break included. The empty string when the system has no text for the code
// (or FormatMessageA fails). Leaves the last-error code as it found it.
inline std::string GetLastErrorText() {
    // Frees the buffer that FormatMessageA allocates, also when copying the
    // text runs out of heap.
    struct LocalDeleter {
        void operator()(char* text) const { LocalFree(text); }
    };
    const DWORD code = GetLastError();
    char* systemText = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<char*>(&systemText), 0, nullptr);
    std::string text;
    if (length != 0) {
        const std::unique_ptr<char, LocalDeleter> owner(systemText);
        // The length comes from the terminating zero, not from FormatMessageA's count.
        text = systemText;
    }
    // A lookup that finds no text sets a code of its own; the caller is
    // reporting the failure before it, and reads the code again.
    SetLastError(code);
    return text;
}

// Room that the error report's buffer keeps beside the system text: the fixed
// words of the report (47 characters), both numbers at their longest (a sign
// and ten digits each), a file path of up to kMaxReportedPathLength
// characters and the terminating zero.
inline constexpr std::size_t kReportSlack = 388;
inline constexpr int kMaxReportedPathLength = 318;
static_assert(47 + 11 + 11 + kMaxReportedPathLength + 1 == kReportSlack);

// Formats the error report into buffer, which holds size characters: "The
// Win32 error", the system text, "Number" with code, an empty line, "Occured
// in file", the file path and "Line" with line, both numbers as signed
// decimals. A path longer than kMaxReportedPathLength is cut there, so with
// size = strlen(text) + kReportSlack the whole report always fits; a smaller
// buffer cuts the report short. Never writes past buffer[size - 1] and always
// terminates it (for size > 0). Returns snprintf's result: the length of the
// report as formatted before any cut by size, negative on an encoding error.
inline int FormatWin32ErrorReport(char* buffer, std::size_t size, const char* text, int code,
                                  const char* file, int line) {
    return std::snprintf(buffer, size,
                         "The Win32 error\n%sNumber %i\n\nOccured in file\n%.*s\nLine %i", text,
                         code, kMaxReportedPathLength, file, line);
}

// Shows the framework's modal error box for the calling thread's last-error
// code: its system text and number, and the source file and line of the check
// that noticed the failure. Owned by the thread's active window (none if it
// has none), caption "Vellix Framework Error", the error icon and one OK
// button. Returns when the box is dismissed; nothing is reported when the box
// cannot be shown. Throws std::bad_alloc, without a box, when the heap is
// exhausted.
inline void ReportWin32Error(const char* file, int line) {
    const std::string text = GetLastErrorText();
    const std::size_t size = text.size() + kReportSlack;
    const std::unique_ptr<char[]> report(new char[size]);
    // Read again here, after the text and the buffer: the code is not handed
    // on from GetLastErrorText.
    const int code = static_cast<int>(GetLastError());
    FormatWin32ErrorReport(report.get(), size, text.c_str(), code, file, line);
    MessageBoxA(GetActiveWindow(), report.get(), "Vellix Framework Error", MB_ICONERROR);
}

// ---------------------------------------------------------------------------
// Window class registration and framework start-up

// The window procedure of every framework class; defined below CustomWindow.
LRESULT CALLBACK SharedWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The framework's default window class, used by CustomWindow::Create when it
// is given no class name.
inline constexpr const char* kDefaultWindowClass = "_VellixWndCls";

// Registers a window class of the framework: SharedWindowProc as procedure,
// the executable's module as instance, the large and small icons loaded from
// its resources by name (none for a null name), the arrow cursor, background
// as the class brush (COLOR_WINDOW + 1 when it is 0), no menu, no extra bytes.
// Returns className itself on success. On failure shows the error box and
// returns null.
inline const char* RegisterWindowClass(const char* className, UINT classStyle, const char* iconName,
                                       const char* smallIconName, HBRUSH background) {
    WNDCLASSEXA windowClass;
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = SharedWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(windowClass.hInstance, iconName);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground =
        background ? background : reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = className;
    windowClass.hIconSm = LoadIconA(windowClass.hInstance, smallIconName);
    if (RegisterClassExA(&windowClass) == 0) {
        ReportWin32Error(__FILE__, __LINE__);
        return nullptr;
    }
    return className;
}

// Starts the framework: registers the default class "_VellixWndCls"
// (CS_HREDRAW | CS_VREDRAW, no icons, default background) and, only if that
// worked, initialises the common controls. Succeeds once per process: the
// class is never unregistered. Returns false when the registration failed
// (after the error box) or the common controls could not be initialised (no
// box; the class stays registered).
inline bool InitFramework() {
    if (RegisterWindowClass(kDefaultWindowClass, CS_HREDRAW | CS_VREDRAW, nullptr, nullptr,
                            nullptr) == nullptr)
        return false;
    constexpr DWORD kCommonControlClasses = ICC_WIN95_CLASSES | ICC_DATE_CLASSES |
                                            ICC_USEREX_CLASSES | ICC_COOL_CLASSES |
                                            ICC_INTERNET_CLASSES | ICC_PAGESCROLLER_CLASS;
    static_assert(kCommonControlClasses == 0x1FFF);
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof(INITCOMMONCONTROLSEX);
    controls.dwICC = kCommonControlClasses;
    return InitCommonControlsEx(&controls) != FALSE;
}

// ---------------------------------------------------------------------------
// Window wrapper

// A rectangle by its edges, passed and returned by value.
struct WindowRect {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// A window's position and size as Window::SetPosition(rec, flags) takes them.
struct WindowPosition {
    LONG x;
    LONG y;
    LONG width;
    LONG height;
};

// Wraps one window handle; the object owns the window and destroys it with
// itself. Not copyable: two objects must never own one window.
//
// SetSize, SetRect and CenterOnScreen keep the z-order with SWP_NOZORDER but
// do not pass SWP_NOACTIVATE: SetWindowPos activates a top-level window that
// is not active yet, and activation raises it. A child window keeps its place.
//
// windows.h maps SendMessage and PostMessage to SendMessageA and PostMessageA,
// so after preprocessing those two members carry the A names; code that
// includes this header may call them by either.
class Window {
public:
    // The window handle; null while the object has no window.
    HWND hwnd = nullptr;

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Destroys the window if the object still has one, after clearing its
    // user-data slot so that no message of the destruction reaches the object.
    // Uses Window's own IsValid and SetLong, never a derived class's.
    virtual ~Window() {
        if (Window::IsValid()) {
            Window::SetLong(GWL_USERDATA, 0);
            ::DestroyWindow(hwnd);
        }
    }

    // Resizes the window to cx × cy, keeping its position and place in the
    // z-order. Returns SetPosition's result: FALSE on failure.
    virtual BOOL SetSize(int cx, int cy) {
        return SetPosition(0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
    }

    // Destroys the window, if the object has a live one, after clearing its
    // user-data slot (so the object never sees WM_DESTROY); hwnd is null
    // afterwards in every case. Returns DestroyWindow's result, or 0 when
    // there was no live window.
    virtual BOOL Destroy() {
        BOOL result = FALSE;
        if (IsValid()) {
            SetLong(GWL_USERDATA, 0);
            result = ::DestroyWindow(hwnd);
        }
        hwnd = nullptr;
        return result;
    }

    // IsWindow: non-zero while hwnd names an existing window, 0 otherwise.
    virtual BOOL IsValid() { return ::IsWindow(hwnd); }

    // ShowWindow with cmd (SW_SHOW, SW_HIDE, ...). Returns non-zero if the
    // window was visible before, 0 if it was hidden.
    virtual BOOL Show(int cmd) { return ::ShowWindow(hwnd, cmd); }

    // SetWindowPos with rec's x, y, width and height used as they are, and
    // flags; a null insert-after window, so without SWP_NOZORDER the window
    // goes to the top. Returns FALSE on failure.
    virtual BOOL SetPosition(const WindowPosition& rec, UINT flags) {
        return ::SetWindowPos(hwnd, nullptr, rec.x, rec.y, rec.width, rec.height, flags);
    }

    // SetWindowPos(hwnd, NULL, x, y, cx, cy, flags); a null insert-after
    // window, so without SWP_NOZORDER the window goes to the top. Returns
    // FALSE on failure.
    virtual BOOL SetPosition(int x, int y, int cx, int cy, UINT flags) {
        return ::SetWindowPos(hwnd, nullptr, x, y, cx, cy, flags);
    }

    // GetWindowRect: the outer rectangle in screen coordinates into out.
    // Returns FALSE on failure.
    virtual BOOL GetWindowRect(RECT* out) { return ::GetWindowRect(hwnd, out); }

    // Moves and sizes the window to rect (width right - left, height
    // bottom - top), keeping its place in the z-order. Returns SetPosition's
    // result: FALSE on failure.
    virtual BOOL SetRect(WindowRect rect) {
        return SetPosition(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                           SWP_NOZORDER);
    }

    // The client rectangle (origin 0, 0) by value; all zeros where
    // GetClientRect writes nothing, as for an object without a window.
    virtual WindowRect GetClientRect() {
        RECT client{};
        ::GetClientRect(hwnd, &client);
        return WindowRect{client.left, client.top, client.right, client.bottom};
    }

    // GetClientRect into out. Returns FALSE on failure.
    virtual BOOL GetClientRect(RECT* out) { return ::GetClientRect(hwnd, out); }

    // SendMessageA: the window procedure's result, 0 when hwnd names no
    // window.
    virtual LRESULT SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
        return ::SendMessageA(hwnd, msg, wParam, lParam);
    }

    // PostMessageA. Returns FALSE on failure.
    virtual BOOL PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
        return ::PostMessageA(hwnd, msg, wParam, lParam);
    }

    // SetParent to parent's window, or to none for null. Returns the previous
    // parent's handle, null on failure.
    virtual HWND SetParent(Window* parent) {
        return ::SetParent(hwnd, parent ? parent->hwnd : nullptr);
    }

    // SetWindowTextA. Returns FALSE on failure.
    virtual BOOL SetText(const char* text) { return ::SetWindowTextA(hwnd, text); }

    // GetWindowTextA into buffer of maxCount characters. Returns the length
    // copied, 0 on failure or for an empty text.
    virtual int GetText(char* buffer, int maxCount) {
        return ::GetWindowTextA(hwnd, buffer, maxCount);
    }

    // GetDC: the client area's device context, null on failure.
    virtual HDC GetDC() { return ::GetDC(hwnd); }

    // ReleaseDC of dc. Returns 1 when released, 0 otherwise.
    virtual int ReleaseDC(HDC dc) { return ::ReleaseDC(hwnd, dc); }

    // SetCapture: captures the mouse. Returns the window that had the capture
    // before, null if none did.
    virtual HWND SetCapture() { return ::SetCapture(hwnd); }

    // ReleaseCapture: ends the calling thread's mouse capture, whichever of
    // its windows has it; does not use hwnd. Returns FALSE on failure.
    virtual BOOL ReleaseCapture() { return ::ReleaseCapture(); }

    // UpdateWindow: paints a pending update region now. Returns FALSE on
    // failure.
    virtual BOOL Update() { return ::UpdateWindow(hwnd); }

    // GetWindowLongA(GWL_STYLE): the window style, 0 on failure.
    virtual LONG GetStyle() { return ::GetWindowLongA(hwnd, GWL_STYLE); }

    // GetWindowLongA(GWL_EXSTYLE): the extended style, 0 on failure.
    virtual LONG GetExStyle() { return ::GetWindowLongA(hwnd, GWL_EXSTYLE); }

    // GetWindowLongA at index. Returns the value, 0 on failure.
    virtual LONG GetLong(int index) { return ::GetWindowLongA(hwnd, index); }

    // SetWindowLongA at index. Returns the previous value, 0 on failure (or
    // when the previous value was 0).
    virtual LONG SetLong(int index, LONG value) { return ::SetWindowLongA(hwnd, index, value); }

    // Moves the window to the middle of the full-screen client area
    // (SM_CXFULLSCREEN × SM_CYFULLSCREEN, see CenteredOrigin), keeping its
    // size and place in the z-order. Reports nothing on failure.
    void CenterOnScreen() {
        const int areaWidth = GetSystemMetrics(SM_CXFULLSCREEN);
        const int areaHeight = GetSystemMetrics(SM_CYFULLSCREEN);
        RECT outer{};
        GetWindowRect(&outer);
        const LONG width = outer.right - outer.left;
        const LONG height = outer.bottom - outer.top;
        const WindowOrigin origin = CenteredOrigin(areaWidth, areaHeight, width, height);
        SetPosition(origin.x, origin.y, width, height, SWP_NOZORDER);
    }
};

// ---------------------------------------------------------------------------
// Custom window and shared window procedure

// A window of a framework class (one registered by RegisterWindowClass). From
// WM_CREATE until the window's destruction, Destroy or the destructor, every
// message of its window reaches HandleMessage except WM_DESTROY and
// WM_NCDESTROY; messages before and after get DefWindowProcA.
// The window's user-data slot holds the address of this CustomWindow part of
// the object, which is not the whole object's address when CustomWindow is
// not its first base.
class CustomWindow : public Window {
public:
    // The object's message handler, called by SharedWindowProc. The default
    // hands every message to DefWindowProcA and returns its result.
    virtual LRESULT HandleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(window, msg, wParam, lParam);
    }

    // Creates the object's window at (0, 0) with size 100 × 100, after
    // destroying any window it still has (Destroy). className null means the
    // default class "_VellixWndCls"; parent may be null; menu may be null. The
    // window delivers WM_CREATE to HandleMessage before this returns, while
    // hwnd is still null. Returns TRUE when the window exists; on failure
    // shows the error box and returns FALSE, hwnd staying null.
    virtual BOOL Create(DWORD style, DWORD exStyle, const char* className, const char* title,
                        Window* parent, HMENU menu) {
        Destroy();
        hwnd = CreateWindowExA(exStyle, className ? className : kDefaultWindowClass, title, style,
                               0, 0, 100, 100, parent ? parent->hwnd : nullptr, menu,
                               GetModuleHandleA(nullptr), this);
        if (hwnd == nullptr) {
            ReportWin32Error(__FILE__, __LINE__);
            return FALSE;
        }
        return TRUE;
    }
};

// The window procedure of every framework class, and the only place where a
// window handle is turned into its object. At the window's own WM_CREATE it
// stores the creation parameter in the user-data slot; a WM_CREATE that comes
// while the slot already holds an object gets DefWindowProcA and changes
// nothing. While the slot holds an object, the message goes to its
// HandleMessage, otherwise to DefWindowProcA.
// WM_DESTROY and WM_NCDESTROY never reach the object. A window of a framework
// class must therefore be created with a CustomWindow (or null) as its
// creation parameter, which CustomWindow::Create does.
inline LRESULT CALLBACK SharedWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        // Only the window's own creation binds it, while the slot is still
        // empty. Any process can send WM_CREATE later, with any parameter;
        // taking it then would cut the window from its object or hand its
        // messages to whatever address came with it.
        if (GetWindowLongA(window, GWL_USERDATA) != 0)
            return DefWindowProcA(window, msg, wParam, lParam);
        const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongA(window, GWL_USERDATA, reinterpret_cast<LONG>(creation->lpCreateParams));
    } else if (msg == WM_DESTROY || msg == WM_NCDESTROY) {
        // Anyone can post these to a live window, and nothing tells a posted
        // one from the real destruction; cutting the link at them would leave
        // a window whose close box no longer reaches its object. So the link
        // stays: the object's Destroy and destructor clear it before they
        // destroy the window, and a window destroyed some other way gets no
        // message after WM_NCDESTROY.
        return DefWindowProcA(window, msg, wParam, lParam);
    }
    auto* object = reinterpret_cast<CustomWindow*>(GetWindowLongA(window, GWL_USERDATA));
    if (object == nullptr)
        return DefWindowProcA(window, msg, wParam, lParam);
    return object->HandleMessage(window, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Application base, message loop and menu holder

// Runs the calling thread's message loop until the quit message: every
// message of the thread's windows is translated and dispatched, except that
// when both accelerators and window are given, keystrokes that
// TranslateAcceleratorA turns into commands for window go no further.
// Returns the code given to PostQuitMessage. Reports nothing.
inline int RunMessageLoop(HACCEL accelerators, HWND window) {
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) != 0) {
        if (accelerators && window && TranslateAcceleratorA(window, accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

// The base of a program's application object; Run is the program's main
// routine. The entry point assigns the three fields after construction.
class Application {
public:
    // The module instance handle given to the entry point.
    HINSTANCE hInstance = nullptr;
    // The command line given to the entry point, without the program name;
    // not copied.
    LPSTR cmdLine = nullptr;
    // The show command given to the entry point.
    int cmdShow = 0;

    virtual ~Application() = default;

    // The program's main routine. The default runs RunMessageLoop(NULL, NULL)
    // and returns its result, the quit message's code.
    virtual int Run() { return RunMessageLoop(nullptr, nullptr); }
};

// Owns a menu loaded from the executable's resources and destroys it with
// itself, also after the menu was given to a window. Not copyable.
class MenuResource {
public:
    // Loads menu id from the executable's own module. When it is missing,
    // shows the error box and keeps a null handle.
    explicit MenuResource(UINT id)
        : handle(LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id))) {
        if (handle == nullptr)
            ReportWin32Error(__FILE__, __LINE__);
    }

    MenuResource(const MenuResource&) = delete;
    MenuResource& operator=(const MenuResource&) = delete;

    // Destroys the menu, if one was loaded.
    virtual ~MenuResource() {
        if (handle)
            DestroyMenu(handle);
    }

    // The menu handle, null when loading failed. The holder keeps ownership.
    HMENU Handle() const { return handle; }

private:
    HMENU handle;
};

}  // namespace vellix
