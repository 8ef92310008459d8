#include "ProcessResources.h"

#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace morvane {

namespace {

// Offset of GdiSharedHandleTable in a 32-bit process's PEB.
constexpr std::size_t kPebGdiTableOffset = 0x94;
// The table's entries: an 8-byte object pointer, a 4-byte owner, a 2-byte
// unique count, the 1-byte type (0 for a free entry), a 1-byte extended
// type and an 8-byte user pointer.
constexpr std::size_t kGdiEntrySize = 24;
constexpr std::size_t kGdiEntryTypeOffset = 14;
constexpr std::size_t kGdiMaxEntries = 0x10000;

bool ReadFrom(HANDLE process, std::uintptr_t address, void* buffer, std::size_t size) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, reinterpret_cast<const void*>(address), buffer, size,
                             &read) &&
           read == size;
}

// User plus kernel time, in ms, from the two FILETIMEs (100 ns units).
double CpuMsOf(const FILETIME& kernel, const FILETIME& user) {
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

}  // namespace

std::optional<std::uint64_t> ProcessResources::ResidentKb() const {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(counters.WorkingSetSize) / 1024;
}

std::optional<std::uint32_t> ProcessResources::Handles() const {
    // A running process holds some handles, so 0 means the call is not
    // implemented (Wine).
    DWORD count = 0;
    if (GetProcessHandleCount(process, &count) && count != 0) {
        return count;
    }
    return HandlesByProbing();
}

std::optional<std::uint32_t> ProcessResources::HandlesByProbing() const {
    // Handle values are multiples of 4 and given out lowest first, so every
    // handle of a process that holds fewer than kProbedHandles lies below
    // the bound. Each one that exists can be duplicated into this process.
    constexpr std::uintptr_t kProbedHandles = 0x4000;
    std::uint32_t count = 0;
    for (std::uintptr_t value = 4; value < 4 * kProbedHandles; value += 4) {
        HANDLE copy = nullptr;
        if (DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0,
                            FALSE, DUPLICATE_SAME_ACCESS)) {
            CloseHandle(copy);
            ++count;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    return count;
}

std::optional<std::uint32_t> ProcessResources::GdiObjects() const {
    // Every process that has touched GDI holds stock objects, so 0 means
    // the call is not implemented (Wine: 0 with ERROR_CALL_NOT_IMPLEMENTED).
    SetLastError(ERROR_SUCCESS);
    const DWORD count = GetGuiResources(process, GR_GDIOBJECTS);
    if (count != 0) {
        return count;
    }
    return GdiObjectsFromHandleTable();
}

std::optional<std::uint32_t> ProcessResources::GdiObjectsFromHandleTable() const {
    PROCESS_BASIC_INFORMATION basic{};
    ULONG length = 0;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic,
                                  &length) != 0 ||
        basic.PebBaseAddress == nullptr) {
        return std::nullopt;
    }
    std::uint32_t table = 0;
    if (!ReadFrom(process,
                  reinterpret_cast<std::uintptr_t>(basic.PebBaseAddress) + kPebGdiTableOffset,
                  &table, sizeof table) ||
        table == 0) {
        return std::nullopt;
    }
    // Read in pieces: the table is 1.5 MiB, and its end may lie in pages
    // the process has not committed.
    constexpr std::size_t kChunkEntries = 4096;
    std::vector<unsigned char> chunk(kChunkEntries * kGdiEntrySize);
    std::uint32_t live = 0;
    for (std::size_t first = 0; first < kGdiMaxEntries; first += kChunkEntries) {
        if (!ReadFrom(process, table + first * kGdiEntrySize, chunk.data(), chunk.size())) {
            if (first == 0) {
                return std::nullopt;
            }
            break;
        }
        for (std::size_t i = 0; i < kChunkEntries; ++i) {
            if (chunk[i * kGdiEntrySize + kGdiEntryTypeOffset] != 0) {
                ++live;
            }
        }
    }
    return live;
}

std::optional<double> ProcessResources::CpuMs() const {
    FILETIME created{}, exited{}, kernel{}, user{};
    std::optional<double> used;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        used = CpuMsOf(kernel, user);
    }
    if (mainThread != nullptr && GetThreadTimes(mainThread, &created, &exited, &kernel, &user)) {
        used = std::max(used.value_or(0.0), CpuMsOf(kernel, user));
    }
    return used;
}

}  // namespace morvane
