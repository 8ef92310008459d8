// morvane-watch: starts Morvane.exe, saves what its client area shows once a
// second as PNG files, then closes it with the close box and passes its exit
// code on. Used by scripts/run when there is no display to watch on.
//
//   morvane-watch --output DIR [--seconds N] [--exe PATH]
//
// Takes its arguments in UTF-16, so that a folder outside the ANSI code
// page is written like any other, and saves the frames from inside DIR.

#include <windows.h>

#include <cstdio>
#include <string>

#include "HelperMain.h"
#include "MorvaneProcess.h"
#include "PngWriter.h"
#include "ScreenCapture.h"
#include "Timing.h"
#include "SystemReason.h"
#include "WideText.h"

using namespace morvane;

namespace {

constexpr int kWatchFailed = 125;
// The same bounds as scripts/run's.
constexpr long kMaxSeconds = 3600;

int Fail(const std::string& what) {
    std::fprintf(stderr, "morvane-watch: %s\n", what.c_str());
    return kWatchFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    long seconds = 10;
    std::wstring output;
    std::string exePath = MorvaneExePath();
    const std::string refused = ReadHelperOptions(
        argc, argv,
        {{"--output", "DIR",
          [&output](const wchar_t* value) {
              output = value;
              return std::string();
          }},
         WholeOption("--seconds", "N", 1, kMaxSeconds, seconds,
                     "--seconds takes a whole number from 1 to " + std::to_string(kMaxSeconds)),
         {"--exe", "PATH", [&exePath](const wchar_t* value) {
              exePath = Utf8FromWide(value);
              return std::string();
          }}});
    if (!refused.empty()) {
        return Fail(refused);
    }
    if (output.empty()) {
        return Fail("--output DIR is required");
    }
    // Frames are written by their short names inside the folder, so that a
    // failure names the frame and the folder each on its own.
    const std::string folder = Utf8FromWide(output);
    if (!CreateDirectoryW(output.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return Fail("cannot make the folder '" + folder + "': " + SystemReason(GetLastError()));
    }
    if (!SetCurrentDirectoryW(output.c_str())) {
        return Fail("cannot use the folder '" + folder + "': " + SystemReason(GetLastError()));
    }

    MorvaneProcess morvane(exePath);
    if (!morvane.Started()) {
        return Fail("cannot start '" + exePath + "': " + morvane.StartError());
    }
    HWND window = morvane.FindMainWindow(kWindowTimeoutMs);
    if (window == nullptr) {
        return Fail("Morvane's window did not appear");
    }
    // The program's timer was set right after the window appeared; reading
    // half a period later keeps every frame clear of a tick.
    const ULONGLONG start = GetTickCount64() + kPeriodMs / 2;
    for (long frame = 1; frame <= seconds; ++frame) {
        const ULONGLONG due = start + kPeriodMs * static_cast<ULONGLONG>(frame - 1);
        const ULONGLONG now = GetTickCount64();
        if (due > now) {
            Sleep(static_cast<DWORD>(due - now));
        }
        const ClientPicture picture = CaptureSettledClientArea(window);
        if (picture.rgb.empty()) {
            return Fail("cannot read the client area");
        }
        char name[32];
        std::snprintf(name, sizeof name, "frame-%03ld.png", frame);
        std::string error;
        if (!WritePng(name, picture.rgb, picture.width, picture.height, &error)) {
            return Fail(error + " (in the folder '" + folder + "')");
        }
        if (std::printf("%s\\%s\n", folder.c_str(), name) < 0 || !StdoutWritten()) {
            return Fail("cannot write to stdout");
        }
    }

    morvane.PostClose(window);
    DWORD exitCode = 0;
    if (!morvane.WaitForExit(kExitTimeoutMs, exitCode)) {
        return Fail("Morvane did not end after the close box");
    }
    std::printf("Morvane exited with code %ld\n", static_cast<long>(exitCode));
    if (!StdoutWritten()) {
        return Fail("cannot write to stdout");
    }
    return static_cast<int>(exitCode);
}
