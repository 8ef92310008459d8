#pragma once

// What the benchmarks share: the real image sizes and a uniform draw.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "PackRect.h"
#include "RectListText.h"

namespace morvane {

// The sizes of bench/image-sizes.txt, one per image; a file that cannot be
// read ends the benchmark `bench` with the reason, as its figures would lie.
inline PackRectList BenchImageSizes(const char* bench) {
    std::ifstream in(MORVANE_IMAGE_SIZES, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    RectList list;
    RectListProblems problems;
    if (!in || !text || !ParseRectList(text.str(), list, problems) || list.rects.empty()) {
        const std::string problem =
            problems.first.empty() ? "" : ": " + problems.first.front().problem;
        std::fprintf(stderr, "%s: cannot read %s%s\n", bench, MORVANE_IMAGE_SIZES,
                     problem.c_str());
        std::exit(1);
    }
    return list.rects;
}

// low to high, both included.
inline std::uint32_t Uniform(std::uint32_t low, std::uint32_t high, std::mt19937& random) {
    return low + static_cast<std::uint32_t>(random() % (std::uint64_t{high} - low + 1));
}

}  // namespace morvane
