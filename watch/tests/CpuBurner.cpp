// cpu_burner: keeps one processor busy for the milliseconds given, then
// ends with 0; the process whose time process_resources_test reads.

#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const ULONGLONG busyMs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000;
    const ULONGLONG until = GetTickCount64() + busyMs;
    volatile unsigned long spins = 0;
    while (GetTickCount64() < until) {
        spins = spins + 1;
    }
    return 0;
}
