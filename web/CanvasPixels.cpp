#include "CanvasPixels.h"

#include <wasm_simd128.h>

#include <algorithm>
#include <cstddef>

#include "Render.h"

namespace morvane {

namespace {

// The canvas pixels of the colour table, 32 entries: with borders the
// renderer's indices go past 16.
static_assert(kRenderColourCount <= 32, "the colour table fits two shuffles");
using ColourTable = std::uint32_t[32];

// One table lookup per pixel, 16 at a time: a byte shuffle per colour
// channel turns 16 indices below 16 into 16 channel values. With `Borders`,
// a second shuffle takes indices 16 to 31 from the table's upper half; each
// shuffle gives 0 for the indices of the other's half.
template <bool Borders>
std::size_t ExpandSixteens(const std::uint8_t* in, std::size_t count, std::uint32_t* out,
                           const ColourTable& colours) {
    alignas(16) std::uint8_t channel[3][32];
    for (int i = 0; i < 32; ++i) {
        for (int c = 0; c < 3; ++c) {
            channel[c][i] = static_cast<std::uint8_t>(colours[i] >> (8 * c));
        }
    }
    const v128_t red = wasm_v128_load(channel[0]);
    const v128_t green = wasm_v128_load(channel[1]);
    const v128_t blue = wasm_v128_load(channel[2]);
    const v128_t redHigh = wasm_v128_load(channel[0] + 16);
    const v128_t greenHigh = wasm_v128_load(channel[1] + 16);
    const v128_t blueHigh = wasm_v128_load(channel[2] + 16);
    const v128_t sixteen = wasm_i8x16_splat(16);
    const v128_t opaque = wasm_i8x16_splat(static_cast<std::int8_t>(0xFF));
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) {
        const v128_t indices = wasm_v128_load(in + done);
        v128_t r = wasm_i8x16_swizzle(red, indices);
        v128_t g = wasm_i8x16_swizzle(green, indices);
        v128_t b = wasm_i8x16_swizzle(blue, indices);
        if constexpr (Borders) {
            // Below 16 the difference wraps to 240 or more: out of range.
            const v128_t upper = wasm_i8x16_sub(indices, sixteen);
            r = wasm_v128_or(r, wasm_i8x16_swizzle(redHigh, upper));
            g = wasm_v128_or(g, wasm_i8x16_swizzle(greenHigh, upper));
            b = wasm_v128_or(b, wasm_i8x16_swizzle(blueHigh, upper));
        }
        const v128_t rgLow = wasm_i8x16_shuffle(r, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21,
                                                6, 22, 7, 23);
        const v128_t rgHigh = wasm_i8x16_shuffle(r, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                                 13, 29, 14, 30, 15, 31);
        const v128_t baLow = wasm_i8x16_shuffle(b, opaque, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20,
                                                5, 21, 6, 22, 7, 23);
        const v128_t baHigh = wasm_i8x16_shuffle(b, opaque, 8, 24, 9, 25, 10, 26, 11, 27, 12,
                                                 28, 13, 29, 14, 30, 15, 31);
        std::uint32_t* at = out + done;
        wasm_v128_store(at, wasm_i16x8_shuffle(rgLow, baLow, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(at + 4, wasm_i16x8_shuffle(rgLow, baLow, 4, 12, 5, 13, 6, 14, 7, 15));
        wasm_v128_store(at + 8, wasm_i16x8_shuffle(rgHigh, baHigh, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(at + 12,
                        wasm_i16x8_shuffle(rgHigh, baHigh, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    return done;
}

}  // namespace

void ExpandToCanvas(const std::vector<std::uint8_t>& indices, std::uint32_t width,
                    std::uint32_t height, std::uint32_t scale, bool borders,
                    std::vector<std::uint32_t>& pixels) {
    // RGBA in memory order is 0xAABBGGRR in a little-endian word: COLORREF
    // with its top byte opaque.
    ColourTable colours = {};
    for (std::uint8_t i = 0; i < kRenderColourCount; ++i) {
        colours[i] = RenderColour(i) | 0xFF000000u;
    }
    const std::size_t row = std::size_t{width} * scale;
    pixels.resize(row * height * scale);
    std::uint32_t* out = pixels.data();
    const std::uint8_t* in = indices.data();
    if (scale == 1) {
        const std::size_t sixteens =
            borders ? ExpandSixteens<true>(in, indices.size(), out, colours)
                    : ExpandSixteens<false>(in, indices.size(), out, colours);
        for (std::size_t i = sixteens; i < indices.size(); ++i) {
            out[i] = colours[in[i]];
        }
        return;
    }
    for (std::uint32_t y = 0; y < height; ++y, in += width) {
        std::uint32_t* first = out;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t colour = colours[in[x]];
            for (std::uint32_t i = 0; i < scale; ++i) {
                *out++ = colour;
            }
        }
        for (std::uint32_t i = 1; i < scale; ++i, out += row) {
            std::copy(first, first + row, out);
        }
    }
}

}  // namespace morvane
