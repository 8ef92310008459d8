// frame_check: checks frames saved by scripts/run. Every file must show one
// generation of the program exactly, and the generations must increase from
// one frame to the next (a slow timer repeats one). Frame k is saved about
// k - 1/2 seconds after the window appeared; by the clock rule it may show
// a generation that lags, never one that leads by more than half a second,
// so a fast timer shows up too.
//
//   frame_check FRAME.png...
//
// Takes its arguments in UTF-16 (wmain), so that frames in a folder outside
// the ANSI code page are read too.

#include <cstdio>
#include <string>
#include <vector>

#include "ExpectedPictures.h"
#include "ReadPng.h"
#include "Render.h"
#include "Timing.h"
#include "WideText.h"

using namespace morvane;

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: frame_check FRAME.png...\n");
        return 2;
    }
    ExpectedPictures expected;
    std::uint32_t previous = 0;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        int width = 0;
        int height = 0;
        const std::string name = Utf8FromWide(argv[i]);
        const std::vector<std::uint8_t> rgb = ReadPng(name, width, height);
        if (rgb.empty()) {
            std::fprintf(stderr, "%s: cannot read\n", name.c_str());
            return 1;
        }
        const auto savedAtMs = static_cast<std::uint64_t>(i - 1) * kPeriodMs + kPeriodMs / 2;
        const std::uint32_t latest = LatestGeneration(savedAtMs);
        const std::uint32_t shown = width == kRenderSide && height == kRenderSide
                                        ? expected.Find(rgb, 1, latest + kSearchBeyond)
                                        : 0;
        if (shown == 0) {
            std::printf("%s: %dx%d, no generation\n", name.c_str(), width, height);
            status = 1;
        } else if (shown <= previous) {
            std::printf("%s: generation %u after %u\n", name.c_str(), shown, previous);
            status = 1;
        } else if (shown > latest) {
            std::printf("%s: generation %u in frame %d, ahead of the clock\n", name.c_str(), shown,
                        i);
            status = 1;
        } else {
            std::printf("%s: generation %u\n", name.c_str(), shown);
        }
        previous = shown == 0 ? previous : shown;
    }
    return status;
}
