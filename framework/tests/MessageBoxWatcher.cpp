#include "MessageBoxWatcher.h"

#include <cstring>
#include <stdexcept>

namespace vellix {

namespace {

// The watcher of this thread; the hook procedure has no other way to reach it.
thread_local MessageBoxWatcher* activeWatcher = nullptr;

// The id of a message box's text, its static control.
constexpr int kMessageTextId = 0xFFFF;

using MessageBoxFunction = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);

// user32's MessageBoxA, which the program's import reached before the hook.
MessageBoxFunction realMessageBoxA = nullptr;

// The style of the MessageBoxA call under way on this thread: its box is the
// one that is activated next.
thread_local std::optional<UINT> askedType;

int WINAPI RecordingMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // A box that opens while this one is open (its modal loop dispatches
    // messages) has a call of its own; this one's style is back after it.
    const std::optional<UINT> outer = askedType;
    askedType = type;
    const int result = realMessageBoxA(owner, text, caption, type);
    askedType = outer;
    return result;
}

// The slot of the program's import table through which it calls user32's
// MessageBoxA, found by name; null when the program does not import it.
IMAGE_THUNK_DATA* MessageBoxImportSlot() {
    auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr;
    for (auto* library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + library->Name), "user32.dll") != 0 ||
            library->OriginalFirstThunk == 0)
            continue;
        // The names, one for each slot and in the same order.
        const auto* name =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "MessageBoxA") == 0)
                return slot;
        }
    }
    return nullptr;
}

// Points the program's import of MessageBoxA at RecordingMessageBoxA, once
// for the process. A program without that import makes no box the watcher
// could see the style of.
void HookMessageBoxImport() {
    static const bool hooked = [] {
        IMAGE_THUNK_DATA* const slot = MessageBoxImportSlot();
        if (slot == nullptr)
            return false;
        DWORD protection = 0;
        if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
            throw std::runtime_error("VirtualProtect of the MessageBoxA import failed");
        realMessageBoxA = reinterpret_cast<MessageBoxFunction>(slot->u1.Function);
        slot->u1.Function = reinterpret_cast<ULONG_PTR>(&RecordingMessageBoxA);
        VirtualProtect(slot, sizeof *slot, protection, &protection);
        return true;
    }();
    static_cast<void>(hooked);
}

std::string ClassNameOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher() {
    if (activeWatcher != nullptr)
        throw std::logic_error("one MessageBoxWatcher per thread");
    HookMessageBoxImport();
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
    shown.type = askedType;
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
