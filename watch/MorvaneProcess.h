#pragma once

#include <windows.h>

#include <string>

namespace morvane {

// The first visible top-level window of `processId` with that class and
// title; null when it has none.
HWND FindVisibleWindowOfProcess(DWORD processId, const char* className, const char* title);

// The Morvane.exe the harness drives (UTF-8, a Windows path): MORVANE_EXE
// from the environment when it is set (the shipped exe, an installed copy),
// otherwise the one built with the harness.
std::string MorvaneExePath();

// One started copy of Morvane.exe, seen from outside as a user's tools see
// it: its process and its main window. Ends the process on destruction if it
// is still running, so a failed check never leaves a program behind.
class MorvaneProcess {
public:
    // Starts `exePath` (a Windows path, UTF-8). Check Started() afterwards;
    // StartError() then says why it failed.
    explicit MorvaneProcess(const std::string& exePath);
    MorvaneProcess(const MorvaneProcess&) = delete;
    MorvaneProcess& operator=(const MorvaneProcess&) = delete;
    virtual ~MorvaneProcess();

    bool Started() const { return process.hProcess != nullptr; }
    // The system's reason when the process could not be started.
    const std::string& StartError() const { return startError; }

    // Waits up to `timeoutMs` for this process's visible top-level window of
    // class "_VellixWndCls" titled "Morvane". Null when none appeared.
    HWND FindMainWindow(DWORD timeoutMs);

    // Closes the window as its close box does (WM_SYSCOMMAND SC_CLOSE).
    bool PostClose(HWND window) const;

    // Waits up to `timeoutMs` for the process to end; true and its exit code
    // in `exitCode` when it did.
    bool WaitForExit(DWORD timeoutMs, DWORD& exitCode);

    DWORD ProcessId() const { return process.dwProcessId; }
    // The process's handle, with every access right; still owned here.
    HANDLE ProcessHandle() const { return process.hProcess; }
    // Its first thread's handle, with every access right; still owned here.
    HANDLE ThreadHandle() const { return process.hThread; }

private:
    PROCESS_INFORMATION process{};
    bool ended = false;
    std::string startError;
};

}  // namespace morvane
