#include "AtlasRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace morvane {
namespace {

// A piece's pixels, each one's four bytes its own number from 1, so that a
// sheet shows which pixel went where.
std::vector<std::uint8_t> Numbered(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), 4, static_cast<std::uint8_t>(i + 1));
    }
    return pixels;
}

// What a width x height sheet holds, pixel by pixel (0: nothing), after
// the piece is copied in bands of `rows`.
std::vector<std::uint8_t> Sheet(const PackRect& place, std::uint32_t width, std::uint32_t height,
                                std::uint32_t rows) {
    const std::vector<std::uint8_t> pixels = Numbered(place.width, place.height);
    std::vector<std::uint8_t> shown;
    for (std::uint32_t top = 0; top < height; top += rows) {
        const std::uint32_t count = std::min(rows, height - top);
        std::vector<std::uint8_t> band(std::size_t{width} * count * 4, 0);
        CopyPieceRows(pixels.data(), place, width, height, top, count, band.data());
        for (std::size_t i = 0; i < band.size(); i += 4) {
            shown.push_back(band[i]);
        }
    }
    return shown;
}

TEST(AtlasRowsTest, APieceLandsAtItsPlaceInEveryBandAndOutsideIsLeftOut) {
    struct Case {
        const char* what;
        PackRect place;
        std::vector<std::uint8_t> sheet;  // 4 x 3
    };
    const Case cases[] = {
        {"inside", {2, 2, 1, 1}, {0, 0, 0, 0,  0, 1, 2, 0,  0, 3, 4, 0}},
        {"over the right and bottom edges", {2, 2, 3, 2}, {0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 1}},
        {"over the left and top edges", {2, 2, -1, -1}, {4, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0}},
        {"wider than the sheet", {6, 1, -1, 1}, {0, 0, 0, 0,  2, 3, 4, 5,  0, 0, 0, 0}},
        {"outside", {2, 2, 4, 0}, std::vector<std::uint8_t>(12, 0)},
    };
    for (const Case& c : cases) {
        for (const std::uint32_t rows : {1u, 2u, 3u}) {
            EXPECT_EQ(Sheet(c.place, 4, 3, rows), c.sheet) << c.what << ", bands of " << rows;
        }
    }
}

}  // namespace
}  // namespace morvane
