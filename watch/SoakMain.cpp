// morvane-soak: runs Morvane.exe for minutes and, every few seconds, records
// its resident memory, GDI objects, handles and processor time, and checks
// that its picture is the generation the clock calls for. Prints each row as
// it is sampled, then what was judged and a verdict, and closes the program
// with its close box. Used by scripts/soak.
//
//   morvane-soak [--minutes N] [--interval SECONDS] [--exe PATH]
//
// Exit code 0 when every picture was right, nothing grew beyond its margin
// and Morvane ended with 0; 1 otherwise; 125 when the soak itself failed.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ExpectedPictures.h"
#include "HelperMain.h"
#include "MorvaneProcess.h"
#include "ProcessResources.h"
#include "Render.h"
#include "ScreenCapture.h"
#include "SoakVerdict.h"
#include "Timing.h"
#include "WideText.h"

using namespace morvane;

namespace {

constexpr int kSoakFailed = 125;

int Fail(const std::string& what) {
    std::fprintf(stderr, "morvane-soak: %s\n", what.c_str());
    return kSoakFailed;
}

template <typename T>
std::string Value(const std::optional<T>& value) {
    return value ? std::to_string(*value) : "?";
}

std::string CpuValue(const std::optional<double>& msPerSecond) {
    if (!msPerSecond) {
        return "?";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *msPerSecond);
    return text;
}

// Wine's GetProcessTimes and GetThreadTimes for another process do not give
// that process's own time: they read many times what the kernel counts for
// Morvane's process (bench/README.md).
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// False when stdout takes no more: a soak whose rows are lost is no soak.
bool PrintRow(const SoakSample& s, const std::optional<double>& cpuMsPerSecond) {
    const std::string shown = s.shown == 0 ? "none" : std::to_string(s.shown);
    const std::string fault = PictureFault(s);
    return std::printf("%8.1f  %4u-%-5u %7s  %11s  %5s  %7s  %8s  %s\n",
                       static_cast<double>(s.elapsedMs) / 1000.0,
                       static_cast<unsigned>(EarliestGeneration(s.elapsedMs)),
                       static_cast<unsigned>(LatestGeneration(s.elapsedMs)), shown.c_str(),
                       Value(s.residentKb).c_str(), Value(s.gdiObjects).c_str(),
                       Value(s.handles).c_str(), CpuValue(cpuMsPerSecond).c_str(),
                       fault.empty() ? "ok" : fault.c_str()) >= 0 &&
           StdoutWritten();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    long minutes = 10;
    long interval = 5;
    std::string exePath = MorvaneExePath();
    // The same bounds as scripts/soak's.
    const std::string refused =
        ReadHelperOptions(argc, argv,
                          {WholeOption("--minutes", "N", 1, 24 * 60, minutes,
                                       "--minutes takes a whole number from 1 to 1440"),
                           WholeOption("--interval", "SECONDS", 1, 600, interval,
                                       "--interval takes a whole number of seconds from 1 to 600"),
                           {"--exe", "PATH", [&exePath](const wchar_t* value) {
                                exePath = Utf8FromWide(value);
                                return std::string();
                            }}});
    if (!refused.empty()) {
        return Fail(refused);
    }

    MorvaneProcess morvane(exePath);
    if (!morvane.Started()) {
        return Fail("cannot start '" + exePath + "': " + morvane.StartError());
    }
    HWND window = morvane.FindMainWindow(kWindowTimeoutMs);
    if (window == nullptr) {
        return Fail("Morvane's window did not appear");
    }
    const ULONGLONG start = GetTickCount64();
    const ProcessResources resources(morvane.ProcessHandle(), morvane.ThreadHandle());
    const std::optional<double> cpuAtStart = resources.CpuMs();
    ExpectedPictures expected;

    std::printf(
        "Morvane for %ld min, a sample every %ld s; a picture may lag the clock by "
        "%llu ms + %llu per mille, lead it by %llu ms\n",
        minutes, interval, static_cast<unsigned long long>(kLagMs),
        static_cast<unsigned long long>(kLagPerMille),
        static_cast<unsigned long long>(kFoundLateMs));
    std::printf("  time/s  expected   shown  resident/kB    GDI  handles  cpu ms/s\n");
    if (!StdoutWritten()) {
        return Fail("cannot write to stdout");
    }

    // Samples fall half a period after a tick is due, clear of the repaint.
    const ULONGLONG runMs = static_cast<ULONGLONG>(minutes) * 60 * 1000;
    const ULONGLONG stepMs = static_cast<ULONGLONG>(interval) * 1000;
    std::vector<SoakSample> samples;
    std::optional<double> cpuBefore = cpuAtStart;
    ULONGLONG elapsedBefore = 0;
    for (ULONGLONG due = kPeriodMs / 2; due <= runMs; due += stepMs) {
        const ULONGLONG now = GetTickCount64() - start;
        if (due > now) {
            Sleep(static_cast<DWORD>(due - now));
        }
        SoakSample s;
        const ClientPicture picture = CaptureSettledClientArea(window);
        s.elapsedMs = GetTickCount64() - start;
        s.residentKb = resources.ResidentKb();
        s.gdiObjects = resources.GdiObjects();
        s.handles = resources.Handles();
        const std::optional<double> cpu = resources.CpuMs();
        if (picture.width != kRenderSide || picture.height != kRenderSide) {
            s.picture =
                IsWindow(window) ? SoakSample::Picture::kNotRead : SoakSample::Picture::kWindowGone;
        } else {
            const std::uint32_t earliest = EarliestGeneration(s.elapsedMs);
            const std::uint32_t latest = LatestGeneration(s.elapsedMs);
            s.shown = expected.Find(picture.rgb, earliest, latest);
            if (s.shown == 0) {
                s.shown = expected.Find(picture.rgb, 1, latest + kSearchBeyond);
            }
        }
        std::optional<double> cpuMsPerSecond;
        if (cpu && cpuBefore && s.elapsedMs > elapsedBefore) {
            cpuMsPerSecond =
                (*cpu - *cpuBefore) * 1000.0 / static_cast<double>(s.elapsedMs - elapsedBefore);
        }
        if (!PrintRow(s, cpuMsPerSecond)) {
            return Fail("cannot write to stdout");
        }
        cpuBefore = cpu;
        elapsedBefore = s.elapsedMs;
        samples.push_back(s);
        if (s.picture == SoakSample::Picture::kWindowGone) {
            break;
        }
    }
    // A measurement for whoever works on speed, not judged; cpuBefore now
    // holds the last sample's reading.
    const ULONGLONG wallMs = samples.empty() ? 0 : samples.back().elapsedMs;
    const bool cpuKnown = cpuAtStart && cpuBefore && wallMs > 0;

    if (IsWindow(window)) {
        morvane.PostClose(window);
    }
    DWORD exitCode = 0;
    std::optional<std::uint32_t> ended;
    if (morvane.WaitForExit(kExitTimeoutMs, exitCode)) {
        ended = exitCode;
    }
    const SoakVerdict verdict = JudgeSoak(samples, ended);
    for (const std::string& line : verdict.lines) {
        std::printf("%s\n", line.c_str());
    }
    if (cpuKnown) {
        std::printf("cpu: %.1f ms per second%s\n",
                    (*cpuBefore - *cpuAtStart) * 1000.0 / static_cast<double>(wallMs),
                    UnderWine() ? ", as Wine reports Morvane's time: not the program's own "
                                  "(scripts/bench-windows --cpu measures that)"
                                : "");
    } else {
        std::printf("cpu: not readable\n");
    }
    std::printf("verdict: %s\n", verdict.pass ? "PASS" : "FAIL");
    if (!StdoutWritten()) {
        return Fail("cannot write to stdout");
    }
    return verdict.pass ? 0 : 1;
}
