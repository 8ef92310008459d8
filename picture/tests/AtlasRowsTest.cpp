/*
 * Checks CopyPieceRows and PieceArea against results written out in the tests. Numbered makes a
 * piece whose pixels can be told apart, Copied puts a sheet together from bands copied one by one,
 * and Sheet cuts the result down to one number a pixel. Since each band gets a buffer of its own,
 * a copy that relied on rows written for an earlier band would show. The premultiplying test calls
 * Copied directly, as its four channels differ.
 */
#include "AtlasRows.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace morvane {
namespace {

// A piece's pixels, each one's four bytes its own number from 1, so that a
// sheet shows which pixel went where.
std::vector<std::uint8_t> Numbered(std::uint32_t width, std::uint32_t height) {
    // The numbers start at 1 because 0 stands for a pixel nothing was copied to. They fit a byte
    // up to 255 pixels; the largest piece here has six.
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), 4, static_cast<std::uint8_t>(i + 1));
    }
    return pixels;
}

// What a width x height sheet holds after `pixels` are copied in bands of
// `rows`, four bytes a pixel.
std::vector<std::uint8_t> Copied(const std::vector<std::uint8_t>& pixels, const PackRect& place,
                                 const PieceCopy& how, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t rows) {
    std::vector<std::uint8_t> sheet;
    for (std::uint32_t top = 0; top < height; top += rows) {
        // The last band may be shorter: a height of 5 in bands of 2 gives 2, 2 and 1 rows.
        const std::uint32_t count = std::min(rows, height - top);
        // Starts out as zeros, so that what the copy leaves alone reads as 0 in the finished
        // sheet.
        std::vector<std::uint8_t> band(std::size_t{width} * count * 4, 0);
        CopyPieceRows(pixels.data(), place, how, width, height, top, count, band.data());
        sheet.insert(sheet.end(), band.begin(), band.end());
    }
    return sheet;
}

// The same for a numbered piece, one number a pixel (0: nothing).
std::vector<std::uint8_t> Sheet(const PackRect& place, const PieceCopy& how, std::uint32_t width,
                                std::uint32_t height, std::uint32_t rows) {
    const std::vector<std::uint8_t> all =
        Copied(Numbered(place.width, place.height), place, how, width, height, rows);
    std::vector<std::uint8_t> shown;
    // The first byte of each four is enough, since Numbered gives a pixel the same value in all of
    // them.
    for (std::size_t i = 0; i < all.size(); i += 4) {
        shown.push_back(all[i]);
    }
    return shown;
}

// `place` holds the piece's size before it is turned and the corner of its frame without the
// extrusion. So a 2 x 3 piece placed at (1, 1) and turned fills 3 x 2 pixels from there, and
// extruded by 1 as well it fills 5 x 4 from (0, 0). What falls outside the sheet is dropped
// without shifting the rest: a 2 x 2 piece at (-1, -1) leaves only its pixel 4, at the corner.
TEST(AtlasRowsTest, APieceLandsTurnedAndExtrudedAtItsPlaceInEveryBandAndOutsideIsLeftOut) {
    struct Case {
        const char* what;
        PackRect place;
        PieceCopy how;
        std::uint32_t width, height;
        std::vector<std::uint8_t> sheet;
    };
    // The 2 x 3 piece is   1 2   and turned clockwise   5 3 1
    //                      3 4                          6 4 2
    //                      5 6
    const Case cases[] = {
        {"inside", {2, 2, 1, 1}, {}, 4, 3, {0, 0, 0, 0,  0, 1, 2, 0,  0, 3, 4, 0}},
        {"over the right and bottom edges", {2, 2, 3, 2}, {}, 4, 3,
         {0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 1}},
        {"over the left and top edges", {2, 2, -1, -1}, {}, 4, 3,
         {4, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0}},
        {"wider than the sheet", {6, 1, -1, 1}, {}, 4, 3, {0, 0, 0, 0,  2, 3, 4, 5,  0, 0, 0, 0}},
        {"outside", {2, 2, 4, 0}, {}, 4, 3, std::vector<std::uint8_t>(12, 0)},
        {"turned", {2, 3, 1, 1}, {true}, 5, 4,
         {0, 0, 0, 0, 0,  0, 5, 3, 1, 0,  0, 6, 4, 2, 0,  0, 0, 0, 0, 0}},
        {"turned at the sheet's corner", {2, 3, 0, 0}, {true}, 3, 2, {5, 3, 1,  6, 4, 2}},
        {"turned, over the right and bottom edges", {2, 3, 3, 3}, {true}, 5, 4,
         {0, 0, 0, 0, 0,  0, 0, 0, 0, 0,  0, 0, 0, 0, 0,  0, 0, 0, 5, 3}},
        {"extruded by 1: every edge pixel once more, corners too", {2, 3, 1, 1}, {false, 1}, 4,
         5, {1, 1, 2, 2,  1, 1, 2, 2,  3, 3, 4, 4,  5, 5, 6, 6,  5, 5, 6, 6}},
        {"extruded by 2, inset in a larger sheet", {2, 3, 3, 2}, {false, 2}, 8, 7,
         {0, 1, 1, 1, 2, 2, 2, 0,  0, 1, 1, 1, 2, 2, 2, 0,  0, 1, 1, 1, 2, 2, 2, 0,
          0, 3, 3, 3, 4, 4, 4, 0,  0, 5, 5, 5, 6, 6, 6, 0,  0, 5, 5, 5, 6, 6, 6, 0,
          0, 5, 5, 5, 6, 6, 6, 0}},
        {"extruded beyond the sheet's corner", {2, 3, 0, 0}, {false, 2}, 4, 3,
         {1, 2, 2, 2,  3, 4, 4, 4,  5, 6, 6, 6}},
        {"turned and extruded", {2, 3, 1, 1}, {true, 1}, 5, 4,
         {5, 5, 3, 1, 1,  5, 5, 3, 1, 1,  6, 6, 4, 2, 2,  6, 6, 4, 2, 2}},
        {"turned and extruded, over the right and bottom edges", {2, 3, 3, 2}, {true, 1}, 5, 4,
         {0, 0, 0, 0, 0,  0, 0, 5, 5, 3,  0, 0, 5, 5, 3,  0, 0, 6, 6, 4}},
        {"extruded, only the extrusion inside", {2, 2, 4, 1}, {false, 1}, 4, 3,
         {0, 0, 0, 1,  0, 0, 0, 1,  0, 0, 0, 3}},
        {"a pixel extruded by 1", {1, 1, 1, 1}, {true, 1}, 3, 3, std::vector<std::uint8_t>(9, 1)},
    };
    for (const Case& c : cases) {
        // A number missing from an expected sheet would otherwise look like a fault of the copy.
        ASSERT_EQ(c.sheet.size(), std::size_t{c.width} * c.height) << c.what;
        // One row at a time puts the extruded rows into other bands than the edge row they repeat;
        // the full height copies everything at once. The expected sheet is the same for each, as
        // banding must not change the result.
        for (const std::uint32_t rows : {1u, 2u, 3u, c.height}) {
            EXPECT_EQ(Sheet(c.place, c.how, c.width, c.height, rows), c.sheet)
                << c.what << ", bands of " << rows;
        }
    }
}

// Each colour becomes colour x alpha / 255, rounded to the nearest whole number, while alpha is
// kept. With alpha 0 all colours become 0, with alpha 255 they stay as they are, and 3 at alpha 1
// gives 0.012, so 0.
TEST(AtlasRowsTest, PremultipliedColoursRoundToTheNearestAndAlphaStays) {
    using Pixel = std::array<std::uint8_t, 4>;
    struct Case {
        Pixel given, written;
    };
    const Case cases[] = {
        {{255, 128, 1, 255}, {255, 128, 1, 255}},
        {{200, 100, 50, 0}, {0, 0, 0, 0}},
        {{255, 255, 255, 128}, {128, 128, 128, 128}},
        // 0.502 up to 1, 63.75 up to 64, 64.25 down to 64.
        {{1, 127, 128, 128}, {1, 64, 64, 128}},
        {{3, 2, 1, 1}, {0, 0, 0, 1}},
        // 9.96 up to 10.
        {{255, 10, 0, 254}, {254, 10, 0, 254}},
        // 0.498 down to 0, 63.25 down to 63.
        {{1, 127, 0, 127}, {0, 63, 0, 127}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> pixel(c.given.begin(), c.given.end());
        // Upright, turned and extruded, every pixel written is the one
        // premultiplied.
        for (const PieceCopy how : {PieceCopy{false, 0, true}, PieceCopy{true, 1, true}}) {
            const std::vector<std::uint8_t> sheet = Copied(pixel, {1, 1, 1, 1}, how, 3, 3, 2);
            // On the 3 x 3 sheet the plain piece covers only the middle pixel, number 4 from 0, so
            // bytes 16 to 19. Extruded by 1 it covers all nine, and each has to hold the same
            // colour.
            const std::size_t first = how.extrude == 0 ? 4 * 4 : 0;
            const std::size_t last = how.extrude == 0 ? 5 * 4 : sheet.size();
            for (std::size_t at = first; at < last; at += 4) {
                EXPECT_EQ((Pixel{sheet[at], sheet[at + 1], sheet[at + 2], sheet[at + 3]}),
                          c.written)
                    << int{c.given[0]} << "," << int{c.given[1]} << "," << int{c.given[2]} << ","
                    << int{c.given[3]} << " at " << at / 4 << (how.turned ? ", turned" : "");
            }
        }
    }
}

TEST(AtlasRowsTest, APiecesAreaIsItsFrameTurnedAndGrownByTheExtrusion) {
    struct Case {
        PackRect place;
        PieceCopy how;
        PackRect area;
    };
    // Turning swaps the sides first; the extrusion then adds twice its width to both and moves the
    // corner back by it once: 2 x 3 at (5, 7), turned and extruded by 2, is 7 x 6 at (3, 5). The
    // last case sits at the limits of the types: its width and x stay at the largest and smallest
    // value instead of wrapping round, while its height and y still change as usual.
    const Case cases[] = {
        {{2, 3, 5, 7}, {}, {2, 3, 5, 7}},
        {{2, 3, 5, 7}, {true}, {3, 2, 5, 7}},
        {{2, 3, 5, 7}, {false, 2}, {6, 7, 3, 5}},
        {{2, 3, 5, 7}, {true, 2}, {7, 6, 3, 5}},
        {{0xFFFFFFFFu, 1, INT32_MIN, 0}, {false, 1}, {0xFFFFFFFFu, 3, INT32_MIN, -1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PieceArea(c.place, c.how), c.area)
            << c.place.width << "x" << c.place.height << (c.how.turned ? " turned" : "")
            << " extruded by " << c.how.extrude;
    }
}

}  // namespace
}  // namespace morvane
