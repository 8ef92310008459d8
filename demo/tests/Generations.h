#pragma once

#include <cstdint>
#include <vector>

#include "Packing.h"
#include "RandomSource.h"
#include "Render.h"

// The pictures the program shows from its start on, rendered natively:
// element 0 is generation 1. Reseeds the random source as the program does.
inline std::vector<std::vector<std::uint8_t>> RenderGenerations(int count) {
    std::vector<std::vector<std::uint8_t>> pictures;
    PackRectList rects;
    RandomSource::Seed(0);
    for (int i = 0; i < count; ++i) {
        GenerateRects(rects);
        const auto colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
        pictures.push_back(RenderGeneration(rects, colourOffset));
    }
    return pictures;
}
