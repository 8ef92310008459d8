// Times the steps of one generation in the build it is compiled in, so that
// the shipped i686 build under Wine and the native build can be set side by
// side (scripts/bench-windows runs both): FillRandomRects, GenerateRects,
// PackRects on generation 1 and the paint of one generation (on Windows the
// program's own PaintRects into a memory device context, natively the
// picture renderer). Every round times each case once, over a batch of calls,
// in an order that turns from round to round; a case's figure is the median
// of its rounds. Prints one line per case: name, median, lowest and highest
// round, in microseconds per call.
//
//   generation_bench [ROUNDS [CASE]]     (21 rounds of every case unless told)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GenerationSequence.h"
#include "Packing.h"
#include "RandomSource.h"

#ifdef _WIN32
#include <windows.h>

#include "PaintRects.h"
#else
#include <chrono>

#include "Render.h"
#endif

using namespace morvane;

namespace {

#ifdef _WIN32
std::int64_t Ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double TicksPerMicrosecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
}
#else
std::int64_t Ticks() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double TicksPerMicrosecond() {
    return 1e3;
}
#endif

// One case: `run` makes one timed call, with whatever it needs set up
// untimed before, and returns the ticks it took.
struct Case {
    std::string name;
    int callsPerRound;
    std::function<std::int64_t()> run;
    std::vector<double> rounds;
};

#ifdef _WIN32
// A 512 x 512 bitmap of the screen's format in a memory device context, as
// the window's client area would be.
class MemoryCanvas {
public:
    MemoryCanvas() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 512, 512);
        ReleaseDC(nullptr, screen);
        if (dc == nullptr || bitmap == nullptr) {
            std::fprintf(stderr, "generation_bench: no memory device context (error %lu)\n",
                         GetLastError());
            std::exit(1);
        }
        old = SelectObject(dc, bitmap);
    }
    ~MemoryCanvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    HDC dc = nullptr;

private:
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};
#endif

}  // namespace

int main(int argc, char** argv) {
    int roundCount = 21;
    if (argc > 3 || (argc >= 2 && (roundCount = std::atoi(argv[1])) < 1)) {
        std::fprintf(stderr, "usage: generation_bench [ROUNDS [CASE]]\n");
        return 2;
    }

    // Generation 1 as drawn and as painted.
    GenerationSequence first;
    if (!first.Start(1)) {
        std::fprintf(stderr, "generation_bench: out of memory at generation 1\n");
        return 1;
    }
    const PackRectList& source = first.Unpacked();
    const PackRectList& painted = first.Rects();
    const std::uint32_t colourOffset = first.ColourOffset();
    PackRectList list;
    std::uint64_t sink = 0;

    std::vector<Case> cases;
    cases.push_back({"FillRandomRects", 200, [&] {
                         const std::int64_t start = Ticks();
                         FillRandomRects(list);
                         const std::int64_t ticks = Ticks() - start;
                         sink += list[0].width;
                         return ticks;
                     }, {}});
    cases.push_back({"GenerateRects", 50, [&] {
                         const std::int64_t start = Ticks();
                         GenerateRects(list);
                         const std::int64_t ticks = Ticks() - start;
                         sink += static_cast<std::uint32_t>(list[0].x);
                         return ticks;
                     }, {}});
    cases.push_back({"PackRects", 50, [&] {
                         list = source;
                         const std::int64_t start = Ticks();
                         PackRects(list, kSquareSide);
                         const std::int64_t ticks = Ticks() - start;
                         sink += static_cast<std::uint32_t>(list[0].x);
                         return ticks;
                     }, {}});
#ifdef _WIN32
    MemoryCanvas canvas;
    cases.push_back({"Paint", 20, [&] {
                         const std::int64_t start = Ticks();
                         PaintRects(canvas.dc, painted, colourOffset);
                         GdiFlush();
                         const std::int64_t ticks = Ticks() - start;
                         sink += GetPixel(canvas.dc, 0, 0);
                         return ticks;
                     }, {}});
#else
    cases.push_back({"Paint", 20, [&] {
                         const std::int64_t start = Ticks();
                         const std::vector<std::uint8_t> pixels =
                             RenderGeneration(painted, colourOffset);
                         const std::int64_t ticks = Ticks() - start;
                         sink += pixels[0];
                         return ticks;
                     }, {}});
#endif

    // One case alone, for a profile of it.
    if (argc == 3) {
        std::erase_if(cases, [&](const Case& timed) { return timed.name != argv[2]; });
        if (cases.empty()) {
            std::fprintf(stderr, "generation_bench: no case %s\n", argv[2]);
            return 2;
        }
    }

    const double perMicrosecond = TicksPerMicrosecond();
    // Round 0 warms caches, the heap and the code, and is not counted.
    for (int round = 0; round <= roundCount; ++round) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            Case& timed = cases[(k + static_cast<std::size_t>(round)) % cases.size()];
            RandomSource::Seed(0);
            std::int64_t ticks = 0;
            for (int call = 0; call < timed.callsPerRound; ++call) {
                ticks += timed.run();
            }
            if (round > 0) {
                timed.rounds.push_back(static_cast<double>(ticks) / perMicrosecond /
                                       timed.callsPerRound);
            }
        }
    }

    for (Case& timed : cases) {
        std::vector<double>& rounds = timed.rounds;
        std::sort(rounds.begin(), rounds.end());
        std::printf("%s %.2f %.2f %.2f\n", timed.name.c_str(), rounds[rounds.size() / 2],
                    rounds.front(), rounds.back());
    }
    // Keeps every result alive, so no call is optimised away.
    std::fprintf(stderr, "generation_bench: %d rounds (checksum %llu)\n", roundCount,
                 static_cast<unsigned long long>(sink));
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
