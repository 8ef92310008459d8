#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace morvane {

// What a running process holds, read from outside as a task manager reads
// it: resident memory, GDI objects, kernel handles and processor time. The
// process handle needs PROCESS_QUERY_INFORMATION and PROCESS_VM_READ access
// (a handle from CreateProcess has both); `mainThread`, when given, is its
// first thread, with THREAD_QUERY_INFORMATION. Neither is owned.
class ProcessResources {
public:
    explicit ProcessResources(HANDLE process, HANDLE mainThread = nullptr)
        : process(process), mainThread(mainThread) {}

    // The working set, in KiB. Empty when it cannot be read.
    std::optional<std::uint64_t> ResidentKb() const;

    // Open kernel handles: GetProcessHandleCount where the system answers
    // it, otherwise HandlesByProbing. Empty when they cannot be counted.
    std::optional<std::uint32_t> Handles() const;

    // The handles found by duplicating every handle value in turn, up to
    // 0x4000 handles. Wine's list of every handle in the system is no way:
    // asked for it while other processes start and end, its server has been
    // seen to stop answering.
    std::optional<std::uint32_t> HandlesByProbing() const;

    // GDI objects: GetGuiResources where the system answers it, otherwise
    // the process's own GDI handle table (GdiObjectsFromHandleTable).
    std::optional<std::uint32_t> GdiObjects() const;

    // The live entries of the process's GDI handle table, which its PEB
    // points to; read with ReadProcessMemory. Wine keeps this table with
    // 64-bit entries also for 32-bit processes, as 64-bit Windows does for
    // a 32-bit process; the table is not read where GetGuiResources answers.
    // Empty when the table cannot be read.
    std::optional<std::uint32_t> GdiObjectsFromHandleTable() const;

    // The processor time, user and kernel, that the process has used, in
    // ms: GetProcessTimes, or the main thread's GetThreadTimes where that is
    // more. Wine answers GetProcessTimes for another process with no user
    // time at all, while its thread times are right; and a process has used
    // at least what any of its threads has. Empty when neither is read.
    std::optional<double> CpuMs() const;

private:
    HANDLE process;
    HANDLE mainThread;
};

}  // namespace morvane
