/*
 * Starts the program, finds its window, asks it to close and waits for it to end. A failed start
 * leaves its reason in `startError` and a zeroed `process`. WaitForExit records a seen exit in
 * `ended`, and the destructor stops a process that is still running before it closes the handles.
 */
#include "MorvaneProcess.h"

#include <cstdlib>
#include <vector>

#include "SystemReason.h"
#include "WideText.h"

namespace morvane {

HWND FindVisibleWindowOfProcess(DWORD processId, const char* className, const char* title) {
    HWND candidate = nullptr;
    // Passing the last candidate back resumes the search after it, so same-named windows of other
    // processes are stepped over.
    while ((candidate = FindWindowExA(nullptr, candidate, className, title)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(candidate, &owner);
        if (owner == processId && IsWindowVisible(candidate)) {
            return candidate;
        }
    }
    return nullptr;
}

std::string MorvaneExePath() {
    const wchar_t* chosen = _wgetenv(L"MORVANE_EXE");
    // An empty variable counts as unset.
    std::string path = chosen != nullptr && *chosen != L'\0' ? Utf8FromWide(chosen)
                                                             : std::string(MORVANE_BUILT_EXE);
    // CMake writes paths with forward slashes.
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

MorvaneProcess::MorvaneProcess(const std::string& exePath) {
    // CreateProcessW may write into the command line, so it gets its own copy.
    const std::wstring path = WideFromUtf8(exePath);
    std::wstring commandLine = L"\"" + path + L"\"";
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(path.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        startError = SystemReason(GetLastError());
        process = PROCESS_INFORMATION{};
    }
}

MorvaneProcess::~MorvaneProcess() {
    if (!Started()) {
        return;
    }
    if (!ended && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 125);
        // TerminateProcess returns before the process is gone, hence the wait, bounded at five
        // seconds.
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

HWND MorvaneProcess::FindMainWindow(DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (HWND window =
                FindVisibleWindowOfProcess(process.dwProcessId, "_VellixWndCls", "Morvane")) {
            return window;
        }
        // The wait is also the 10 ms pause between searches, cut short if the process exits. As
        // the search comes first, a timeout of 0 still looks once.
        if (GetTickCount64() >= deadline ||
            WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
            return nullptr;
        }
    }
}

bool MorvaneProcess::PostClose(HWND window) const {
    // True means only that the message was queued; WaitForExit tells whether the process ended.
    return PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0) != 0;
}

bool MorvaneProcess::WaitForExit(DWORD timeoutMs, DWORD& exitCode) {
    if (!Started() || WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        return false;
    }
    // Set before the exit code is read, so the destructor skips termination even if that read
    // fails.
    ended = true;
    return GetExitCodeProcess(process.hProcess, &exitCode) != 0;
}

}  // namespace morvane
