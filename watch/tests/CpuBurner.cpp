// cpu_burner MS EVENT: keeps one processor busy until its thread has used
// MS milliseconds of processor time by its own count, however long a loaded
// machine makes that take, then sets the event named EVENT and waits to be
// ended (a minute at most); the process whose time process_resources_test
// reads. Exit code 1 when the event cannot be opened.

#include <windows.h>

#include <cstdlib>

namespace {

double ThreadCpuMs() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) {
        return 0;
    }
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 1;
    }
    const double busyMs = std::strtod(argv[1], nullptr);
    const HANDLE burned = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (burned == nullptr) {
        return 1;
    }
    volatile unsigned long spins = 0;
    while (ThreadCpuMs() < busyMs) {
        for (int i = 0; i < 100000; ++i) {
            spins = spins + 1;
        }
    }
    SetEvent(burned);
    Sleep(60000);
    return 0;
}
