// The counters the soak reads, tried on this very process: objects made here
// must show up as that many more, and go again when they are freed; and the
// processor time of another process, as the soak reads Morvane's.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessResources.h"

using namespace morvane;

namespace {

constexpr int kMade = 100;

TEST(ProcessResources, CountsGdiObjectsMadeAndDeleted) {
    const ProcessResources resources(GetCurrentProcess());
    // Both ways of counting, the system's where it answers and the table's.
    using Counter = std::optional<std::uint32_t> (ProcessResources::*)() const;
    for (const Counter count :
         {&ProcessResources::GdiObjects, &ProcessResources::GdiObjectsFromHandleTable}) {
        const auto before = (resources.*count)();
        ASSERT_TRUE(before.has_value());
        std::vector<HBRUSH> brushes;
        for (int i = 0; i < kMade; ++i) {
            brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
            ASSERT_NE(brushes.back(), nullptr);
        }
        const auto during = (resources.*count)();
        for (HBRUSH brush : brushes) {
            DeleteObject(brush);
        }
        const auto after = (resources.*count)();
        ASSERT_TRUE(during.has_value() && after.has_value());
        EXPECT_EQ(*during, *before + kMade);
        EXPECT_EQ(*after, *before);
    }
}

TEST(ProcessResources, CountsHandlesOpenedAndClosed) {
    const ProcessResources resources(GetCurrentProcess());
    using Counter = std::optional<std::uint32_t> (ProcessResources::*)() const;
    for (const Counter count : {&ProcessResources::Handles, &ProcessResources::HandlesByProbing}) {
        const auto before = (resources.*count)();
        ASSERT_TRUE(before.has_value());
        std::vector<HANDLE> events;
        for (int i = 0; i < kMade; ++i) {
            events.push_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
            ASSERT_NE(events.back(), nullptr);
        }
        const auto during = (resources.*count)();
        for (HANDLE event : events) {
            CloseHandle(event);
        }
        ASSERT_TRUE(during.has_value());
        EXPECT_EQ(*during, *before + kMade);
        EXPECT_EQ((resources.*count)(), before);
    }
}

TEST(ProcessResources, CountsResidentMemory) {
    const ProcessResources resources(GetCurrentProcess());

    // Touching 8 MiB makes that much more of it resident.
    const auto residentBefore = resources.ResidentKb();
    ASSERT_TRUE(residentBefore.has_value());
    std::vector<char> touched(8 << 20, 1);
    const auto residentAfter = resources.ResidentKb();
    ASSERT_TRUE(residentAfter.has_value());
    EXPECT_GE(*residentAfter, *residentBefore + 7 * 1024) << static_cast<int>(touched[4096]);
}

// Independent of the machine's load: the burner says when it has used the
// time by its own count, however long that took.
TEST(ProcessResources, CountsTheProcessorTimeOfAnotherProcess) {
    constexpr double kBusyMs = 400;
    // What another process's reading may lag behind the thread's own: the
    // system's accounting tick (10 to 16 ms), with room to spare.
    constexpr double kTickMs = 50;
    const std::string event = "morvane-cpu-burned-" + std::to_string(GetCurrentProcessId()) +
                              "-" + std::to_string(GetTickCount64());
    const HANDLE burned = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    ASSERT_NE(burned, nullptr) << "error " << GetLastError();
    std::string commandLine = std::string("\"") + CPU_BURNER + "\" " +
                              std::to_string(static_cast<int>(kBusyMs + kTickMs)) + " " + event;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child))
        << "cannot start " << CPU_BURNER << ": error " << GetLastError();
    const ULONGLONG started = GetTickCount64();
    const DWORD waited = WaitForSingleObject(burned, 60000);
    const auto used = ProcessResources(child.hProcess, child.hThread).CpuMs();
    const ULONGLONG wall = GetTickCount64() - started;
    TerminateProcess(child.hProcess, 0);
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(burned);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the burner did not say it had used its time";
    ASSERT_TRUE(used.has_value());
    // All of the time the burner used, and no more than one processor for
    // as long as it ran (it has one thread).
    EXPECT_GE(*used, kBusyMs);
    EXPECT_LE(*used, static_cast<double>(wall) + kTickMs);
}

}  // namespace
