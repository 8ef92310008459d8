#include "Render.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>

#include "Palette.h"

namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

Rgb PixelAt(const std::vector<std::uint8_t>& rgb, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kRenderSide + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// COLORREF is 0x00BBGGRR; the picture holds red, green, blue.
Rgb EntryRgb(std::uint32_t index) {
    const std::uint32_t colour = kPalette[index];
    return {static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16)};
}

TEST(PaletteTest, IndexCountsOnFromTheOffsetAndWrapsLikeTheUnsignedCounter) {
    const struct {
        std::uint32_t offset;
        std::uint32_t index;
        std::uint32_t expected;
    } cases[] = {
        {1202, 0, 12},  // olive, as after the first generation from seed 0
        {1202, 1, 13},  // grey
        {1202, 2, 0},   // blue
        {0, 14, 0},         {0xFFFFFFFF, 0, 0xFFFFFFFFu % 14},
        {0xFFFFFFFF, 1, 0},  // the counter wraps to 0 before the remainder
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaletteIndex(c.offset, c.index), c.expected) << c.offset << " + " << c.index;
    }
    EXPECT_EQ(EntryRgb(12), (Rgb{0x7F, 0x7F, 0x00}));
    EXPECT_EQ(EntryRgb(0), (Rgb{0x00, 0x00, 0xFF}));
}

// The colours the program must paint, in the order of the colour rule,
// written out here rather than taken from the table that everything paints
// with: comparing the window, the tool and the page with each other cannot
// see two entries swapped.
TEST(PaletteTest, EveryEntryIsTheColourThatMustBePainted) {
    const struct {
        const char* name;
        std::uint32_t colour;  // COLORREF, 0x00BBGGRR
    } expected[] = {
        {"blue", 0x00FF0000},       {"green", 0x0000FF00},     {"red", 0x000000FF},
        {"magenta", 0x00FF00FF},    {"cyan", 0x00FFFF00},      {"yellow", 0x0000FFFF},
        {"black", 0x00000000},      {"dark blue", 0x007F0000}, {"dark green", 0x00007F00},
        {"dark red", 0x0000007F},   {"purple", 0x007F007F},    {"teal", 0x007F7F00},
        {"olive", 0x00007F7F},      {"grey", 0x007F7F7F},
    };
    ASSERT_EQ(kPalette.size(), std::size(expected));
    // One pixel in each colour, in list order from offset 0.
    PackRectList rects;
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
        rects.push_back({1, 1, static_cast<std::int32_t>(i), 0});
    }
    const std::vector<std::uint8_t> rgb = RenderGeneration(rects, 0);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(kPalette[i], expected[i].colour);
        const std::uint32_t c = expected[i].colour;
        EXPECT_EQ(PixelAt(rgb, static_cast<int>(i), 0),
                  (Rgb{static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8 & 0xFF),
                       static_cast<std::uint8_t>(c >> 16 & 0xFF)}));
    }
}

TEST(RenderTest, FillsInListOrderFromTheOffsetAndUnplacedTakeTheirTurn) {
    const PackRectList rects = {
        {10, 20, 0, 0},     // colour 12
        kUnplacedRect,      // colour 13, fills nothing
        {12, 4, 500, 508},  // colour 0, up to the last column and row
        {1, 1, 10, 0},      // colour 1, right beside the first one
    };
    const std::vector<std::uint8_t> rgb = RenderGeneration(rects, 1202);
    ASSERT_EQ(rgb.size(), std::size_t{512} * 512 * 3);

    EXPECT_EQ(PixelAt(rgb, 0, 0), EntryRgb(12));
    EXPECT_EQ(PixelAt(rgb, 9, 19), EntryRgb(12));
    // Right and bottom edges are excluded, as FillRect does.
    EXPECT_EQ(PixelAt(rgb, 0, 20), kWhite);
    EXPECT_EQ(PixelAt(rgb, 10, 0), EntryRgb(1));
    EXPECT_EQ(PixelAt(rgb, 11, 0), kWhite);
    EXPECT_EQ(PixelAt(rgb, 10, 1), kWhite);

    EXPECT_EQ(PixelAt(rgb, 500, 508), EntryRgb(0));
    EXPECT_EQ(PixelAt(rgb, 511, 511), EntryRgb(0));
    EXPECT_EQ(PixelAt(rgb, 499, 508), kWhite);
    EXPECT_EQ(PixelAt(rgb, 500, 507), kWhite);

    std::size_t coloured = 0;
    for (int y = 0; y < kRenderSide; ++y) {
        for (int x = 0; x < kRenderSide; ++x) {
            coloured += PixelAt(rgb, x, y) != kWhite;
        }
    }
    EXPECT_EQ(coloured, 10u * 20 + 12 * 4 + 1);

    // The indexed picture is the same painting, one entry per pixel.
    const std::vector<std::uint8_t> indices = RenderGenerationIndices(rects, 1202);
    ASSERT_EQ(indices.size(), std::size_t{512} * 512);
    for (int y = 0; y < kRenderSide; ++y) {
        for (int x = 0; x < kRenderSide; ++x) {
            const std::uint8_t index = indices[static_cast<std::size_t>(y) * kRenderSide + x];
            ASSERT_EQ(PixelAt(rgb, x, y), index == kBackgroundIndex ? kWhite : EntryRgb(index))
                << x << ", " << y;
        }
    }
    EXPECT_EQ(indices[0], 12);
    EXPECT_EQ(indices[20 * kRenderSide], kBackgroundIndex);
}

TEST(RenderTest, ClipsToTheSquareLikeAClientArea) {
    const PackRectList rects = {{20, 20, 500, 500}, {8, 8, -4, -4}};
    const std::vector<std::uint8_t> rgb = RenderGeneration(rects, 0);
    EXPECT_EQ(PixelAt(rgb, 511, 511), EntryRgb(0));
    EXPECT_EQ(PixelAt(rgb, 0, 0), EntryRgb(1));
    EXPECT_EQ(PixelAt(rgb, 3, 3), EntryRgb(1));
    EXPECT_EQ(PixelAt(rgb, 4, 4), kWhite);
}

}  // namespace
