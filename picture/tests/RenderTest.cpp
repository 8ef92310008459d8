/*
 * Tests how lists of rectangles are painted, as palette indices by RenderGenerationIndices and as
 * RGB bytes by RenderGeneration. Small pictures are compared with expected ones written out as
 * text or counted by hand. Larger ones, from the repeatable lists of Scattered, are painted in two
 * ways, whole and in bands or full size and scaled, and must agree. The palette, the edges of
 * outlines and the choice of a picture size are checked on their own as well.
 */
#include "Render.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Palette.h"

using namespace morvane;

namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

Rgb PixelAt(const std::vector<std::uint8_t>& rgb, int x, int y) {
    // Fits only pictures kRenderSide wide, and checks no bounds. In a row of 512, pixel (10, 1)
    // starts at byte (512 + 10) * 3 = 1566.
    const std::size_t i = (static_cast<std::size_t>(y) * kRenderSide + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// COLORREF is 0x00BBGGRR; the picture holds red, green, blue.
Rgb EntryRgb(std::uint32_t index) {
    // Takes palette entries only; callers sort out the background index first.
    const std::uint32_t colour = kPalette[index];
    return {static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16)};
}

TEST(PaletteTest, IndexCountsOnFromTheOffsetAndWrapsLikeTheUnsignedCounter) {
    // The largest offset leaves 3 after division by 14. One step further the 32-bit sum is 0, so
    // the colour jumps to entry 0 and does not go on to 4.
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
    // Both lists are walked with one index below, so unequal lengths must end the test here.
    ASSERT_EQ(kPalette.size(), std::size(expected));
    // One pixel in each colour, in list order from offset 0.
    PackRectList rects;
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
        // The fields are width, height, x and y: rectangle i is the single pixel in column i of
        // the top row, and with offset 0 it takes entry i.
        rects.push_back({1, 1, static_cast<std::int32_t>(i), 0});
    }
    const std::vector<std::uint8_t> rgb = RenderGeneration(rects, 0);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        // The table and the painted pixel are checked separately, so an error in turning a colour
        // into bytes shows even when the table is right.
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
    // The last pixel of a rectangle 10 wide and 20 high that starts in the corner.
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

    // The single pixels above cannot see paint in a wrong place. No palette entry is white, so
    // this counts every painted pixel: 200 + 48 + 1 = 249, with none from the unplaced rectangle.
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
            // The background has no palette entry and must be told apart before the lookup.
            ASSERT_EQ(PixelAt(rgb, x, y), index == kBackgroundIndex ? kWhite : EntryRgb(index))
                << x << ", " << y;
        }
    }
    EXPECT_EQ(indices[0], 12);
    // Column 0 of row 20, just below the first rectangle.
    EXPECT_EQ(indices[20 * kRenderSide], kBackgroundIndex);
}

TEST(RenderTest, ClipsToTheSquareLikeAClientArea) {
    // The first reaches to 519 and is cut at 511; the second covers -4 to 3, so (3, 3) is its last
    // pixel and (4, 4) is free.
    const PackRectList rects = {{20, 20, 500, 500}, {8, 8, -4, -4}};
    const std::vector<std::uint8_t> rgb = RenderGeneration(rects, 0);
    EXPECT_EQ(PixelAt(rgb, 511, 511), EntryRgb(0));
    EXPECT_EQ(PixelAt(rgb, 0, 0), EntryRgb(1));
    EXPECT_EQ(PixelAt(rgb, 3, 3), EntryRgb(1));
    EXPECT_EQ(PixelAt(rgb, 4, 4), kWhite);
}

// A small picture as text: '.' background, '#' outline black, a-n the
// palette's entries.
std::string AsText(const std::vector<std::uint8_t>& indices, std::uint32_t side) {
    std::string text;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint8_t index = indices[y * side + x];
            // The two special indices are tested first, since only palette entries may become
            // letters.
            text += index == kBackgroundIndex ? '.'
                    : index == kOutlineIndex  ? '#'
                                              : static_cast<char>('a' + index);
        }
        text += '\n';
    }
    return text;
}

TEST(RenderTest, AViewOfAnySideFirstRectanglesAndOutlinesAfterThem) {
    const PackRectList rects = {{3, 2, 0, 0}, {2, 2, 3, 0}, {5, 1, 0, 2}, {1, 1, 5, 5}};
    const std::vector<PackRect> leaves = {
        {4, 3, 0, 3},   // drawn over nothing
        {3, 3, 5, 0},   // partly over the second rectangle, one column outside
        {1, 1, 2, 5},   // a single pixel
        {0, 4, 1, 1},   // empty: nothing
        {8, 8, -2, -2}, // only its bottom and right edges reach the square
    };
    // A view here is the side, how many rectangles of the list to paint, and the outlines or null.
    // SIZE_MAX stands for the whole list, however long it is.
    const struct {
        const char* name;
        RenderView view;
        const char* expected;
    } cases[] = {
        {"all rectangles", {6, SIZE_MAX, nullptr},
         "aaabb.\n"
         "aaabb.\n"
         "ccccc.\n"
         "......\n"
         "......\n"
         ".....d\n"},
        {"the first two", {6, 2, nullptr},
         "aaabb.\n"
         "aaabb.\n"
         "......\n"
         "......\n"
         "......\n"
         "......\n"},
        {"none, with outlines", {6, 0, &leaves},
         ".....#\n"
         ".....#\n"
         ".....#\n"
         "####.#\n"
         "#..#.#\n"
         "######\n"},
        {"all, with outlines over them", {6, SIZE_MAX, &leaves},
         "aaabb#\n"
         "aaabb#\n"
         "ccccc#\n"
         "####.#\n"
         "#..#.#\n"
         "######\n"},
    };
    // With outlines, the d in the last corner disappears under the edge of the largest leaf, and
    // so does the single-pixel leaf in the bottom row. The second leaf shows just its left edge,
    // in column 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> indices = RenderGenerationIndices(rects, 0, c.view);
        ASSERT_EQ(indices.size(), 36u);
        EXPECT_EQ(AsText(indices, 6), c.expected);

        const std::vector<std::uint8_t> rgb = RenderGeneration(rects, 0, c.view);
        ASSERT_EQ(rgb.size(), 36u * 3);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // Outline pixels are looked up in the palette too, so kOutlineIndex has to be one of
            // its entries.
            const std::uint32_t colour =
                indices[i] == kBackgroundIndex ? kBackgroundColour : kPalette[indices[i]];
            const Rgb expected{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                               static_cast<std::uint8_t>(colour >> 16)};
            ASSERT_EQ((Rgb{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]}), expected) << i;
        }
    }
}

// Rows are filled by stores of several widths, the last one of a row
// overlapping: every width and offset must cover its pixels, and no others.
TEST(RenderTest, EveryWidthAndOffsetFillsExactlyItsPixels) {
    // The furthest rectangle starts at column 5 and is 40 wide, so it ends before column 45. Free
    // columns remain on both sides, where a store that is too wide would show.
    constexpr std::uint32_t kSide = 48;
    for (std::uint32_t width = 1; width <= 40; ++width) {
        for (std::int32_t x = 0; x < 5; ++x) {
            SCOPED_TRACE("width " + std::to_string(width) + " at x " + std::to_string(x));
            const PackRect rect{width, 3, x + 1, 1};
            const std::vector<std::uint8_t> indices =
                RenderGenerationIndices({rect}, 0, {kSide, SIZE_MAX, nullptr});
            for (std::uint32_t py = 0; py < kSide; ++py) {
                for (std::uint32_t px = 0; px < kSide; ++px) {
                    // The rectangle is 3 high from row 1, so rows 1 to 3 are inside; the rows
                    // around it must stay background.
                    const bool inside = px >= std::uint32_t(rect.x) &&
                                        px < rect.x + width && py >= 1 && py < 4;
                    ASSERT_EQ(indices[py * kSide + px], inside ? 0 : kBackgroundIndex)
                        << "pixel " << px << ", " << py;
                }
            }
        }
    }
}

TEST(RenderTest, OutlineEdgesTileTheInsideEdgeOnce) {
    // The edges are expected in the order top, bottom, left, right, with the corners belonging to
    // the first two. A 3x3 rectangle gives 3 + 3 + 1 + 1 = 8 pixels, none of them twice; a
    // rectangle one pixel wide or high has no second edge to repeat.
    const struct {
        PackRect rect;
        std::uint32_t side;
        std::vector<PackRect> edges;
    } cases[] = {
        {{1, 1, 2, 3}, 8, {{1, 1, 2, 3}}},
        {{4, 1, 2, 3}, 8, {{4, 1, 2, 3}}},
        {{1, 4, 2, 3}, 8, {{1, 1, 2, 3}, {1, 1, 2, 6}, {1, 2, 2, 4}}},
        {{2, 2, 0, 0}, 8, {{2, 1, 0, 0}, {2, 1, 0, 1}}},
        {{3, 3, 0, 0}, 8, {{3, 1, 0, 0}, {3, 1, 0, 2}, {1, 1, 0, 1}, {1, 1, 2, 1}}},
        {{0, 5, 1, 1}, 8, {}},
        // Clipped: only what lies inside is left.
        {{4, 4, 6, 6}, 8, {{2, 1, 6, 6}, {1, 1, 6, 7}}},
        {{5, 5, -2, -2}, 8, {{3, 1, 0, 2}, {1, 2, 2, 0}}},
        {{4, 4, 9, 9}, 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.width << "x" << c.rect.height << " at "
                                        << c.rect.x << "," << c.rect.y);
        const std::vector<PackRect> edges = OutlineEdges(c.rect, c.side);
        // Ends the test before the loop could index past the shorter list.
        ASSERT_EQ(edges.size(), c.edges.size());
        for (std::size_t i = 0; i < edges.size(); ++i) {
            EXPECT_EQ(edges[i].width, c.edges[i].width) << i;
            EXPECT_EQ(edges[i].height, c.edges[i].height) << i;
            EXPECT_EQ(edges[i].x, c.edges[i].x) << i;
            EXPECT_EQ(edges[i].y, c.edges[i].y) << i;
        }
    }
}

TEST(RenderTest, TheDefaultViewIsTheWindowsPicture) {
    const PackRectList rects = {{20, 20, 500, 500}, {8, 8, -4, -4}, {30, 2, 100, 7}};
    // Spells out the side and the full count, so a change to the defaults of the view shows as a
    // difference.
    const RenderView window{kRenderSide, rects.size(), nullptr};
    EXPECT_EQ(RenderGenerationIndices(rects, 5), RenderGenerationIndices(rects, 5, window));
    EXPECT_EQ(RenderGeneration(rects, 5), RenderGeneration(rects, 5, window));
}

// A list that overlaps itself, reaches out of the sheet on every side and
// has unplaced and empty rectangles: what any band or scale must paint as
// the whole picture does.
PackRectList Scattered(std::uint32_t width, std::uint32_t height, std::uint32_t count) {
    PackRectList rects;
    // The fixed seed makes each call start the same sequence. Two lists for the same sheet
    // therefore begin alike: 40 outlines for 150x90 are the first 40 of its 300 rectangles.
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        // Drops the low bits, which repeat soonest, and gives a value from 0 to range - 1.
        return (seed >> 8) % range;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        // Entries 5, 22, 39 and so on are unplaced; they use up no random numbers.
        if (i % 17 == 5) {
            rects.push_back(kUnplacedRect);
            continue;
        }
        // Sizes run from 0 to a third of the sheet, and positions from 10 before it to 9 past its
        // far side. Values in braces are evaluated from left to right, so the sequence does not
        // depend on the compiler.
        rects.push_back({next(width / 3 + 1), next(height / 3 + 1),
                         static_cast<std::int32_t>(next(width + 20)) - 10,
                         static_cast<std::int32_t>(next(height + 20)) - 10});
    }
    return rects;
}

TEST(RenderTest, RowsPaintedABandAtATimeAreTheWholePicture) {
    const PackRectList rects = Scattered(150, 90, 300);
    const std::vector<PackRect> outlines = Scattered(150, 90, 40);
    // After the borders flag come the sheet's height and the picture's width and height. The
    // second case stops at 250 of the 300 rectangles, and the last two paint fewer pixels than the
    // sheet has.
    const struct {
        const char* name;
        RenderView view;
    } cases[] = {
        {"plain square", {90, SIZE_MAX, nullptr}},
        {"sheet with outlines and borders", {150, 250, &outlines, true, 90}},
        {"scaled down with borders", {150, SIZE_MAX, &outlines, true, 90, 61, 23}},
        {"scaled to a single pixel", {150, SIZE_MAX, nullptr, false, 90, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> whole = RenderGenerationIndices(rects, 3, c.view);
        ASSERT_EQ(whole.size(), std::size_t{c.view.PictureWidth()} * c.view.PictureHeight());
        // One row at a time, then a count that divides neither 90 nor 23 and so ends with a
        // shorter band, then more rows than any of the pictures has.
        for (const std::uint32_t rows : {1u, 7u, 1000u}) {
            SCOPED_TRACE(std::to_string(rows) + " rows a band");
            // A painter goes through its picture once, so each band height needs a new one.
            RenderRows painter(rects, 3, c.view);
            EXPECT_EQ(painter.Width(), c.view.PictureWidth());
            EXPECT_EQ(painter.Height(), c.view.PictureHeight());
            std::vector<std::uint8_t> joined, band;
            // Next returns the number of rows it painted, and 0 ends the loop. The band holds only
            // those rows, which is why they are collected in joined.
            while (const std::uint32_t painted = painter.Next(band, rows)) {
                EXPECT_EQ(band.size(), std::size_t{painted} * painter.Width());
                joined.insert(joined.end(), band.begin(), band.end());
            }
            EXPECT_TRUE(joined == whole);
        }
    }
}

TEST(RenderTest, AScaledPictureShowsTheNearestSheetPixelAtEachCorner) {
    const PackRectList rects = Scattered(200, 120, 150);
    const std::vector<PackRect> outlines = Scattered(200, 120, 20);
    for (const bool borders : {false, true}) {
        const RenderView sheet{200, SIZE_MAX, &outlines, borders, 120};
        const std::vector<std::uint8_t> full = RenderGenerationIndices(rects, 9, sheet);
        // Half the sheet, an uneven reduction that differs between the two directions, and one
        // pixel less each way, where a rounding error would show first.
        for (const auto& [width, height] : {std::pair{100u, 60u}, {77u, 13u}, {199u, 119u}}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            // Copied from the sheet, so that nothing but the size of the picture differs.
            RenderView scaled = sheet;
            scaled.pictureWidth = width;
            scaled.pictureHeight = height;
            const std::vector<std::uint8_t> picture = RenderGenerationIndices(rects, 9, scaled);
            ASSERT_EQ(picture.size(), std::size_t{width} * height);
            for (std::uint32_t y = 0; y < height; ++y) {
                for (std::uint32_t x = 0; x < width; ++x) {
                    // The division rounds down: in the picture 77 wide, column 76 shows sheet
                    // column 76 * 200 / 77 = 197, and row 12 of 13 shows sheet row 110.
                    ASSERT_EQ(picture[y * width + x], full[(y * 120 / height) * 200 + x * 200 / width])
                        << x << ", " << y;
                }
            }
        }
    }
}

TEST(RenderTest, FitPictureScalesTheLongerSideDownToTheLimit) {
    // The shorter side shrinks in proportion and is rounded down: 3000 * 1024 / 6599 is 465.5 and
    // gives 465. A sheet within the limit is not enlarged.
    const struct {
        std::uint32_t width, height, longest, pictureWidth, pictureHeight;
    } cases[] = {
        {1024, 1024, 1024, 1024, 1024},
        {1028, 1028, 1024, 1024, 1024},
        {6599, 3000, 1024, 1024, 465},
        {3000, 6599, 1024, 465, 1024},
        {100000, 10, 1024, 1024, 1},  // never below a pixel
        {500, 300, 1024, 500, 300},
    };
    for (const auto& c : cases) {
        const RenderView view = FitPicture({c.width, SIZE_MAX, nullptr, false, c.height}, c.longest);
        EXPECT_EQ(view.PictureWidth(), c.pictureWidth) << c.width << "x" << c.height;
        EXPECT_EQ(view.PictureHeight(), c.pictureHeight) << c.width << "x" << c.height;
        // Only the picture shrinks; the sheet keeps its size, as the rectangles are still placed
        // on it.
        EXPECT_EQ(view.SheetWidth(), c.width);
        EXPECT_EQ(view.SheetHeight(), c.height);
    }
}

TEST(RenderTest, BordersOutlineEachRectangleInsideInADarkerShadeOfItsColour) {
    // Three of one colour (offset 0, every 14th) side by side, and a thin
    // one of another: its border is all of it.
    PackRectList rects(29, kUnplacedRect);
    rects[0] = {3, 3, 0, 0};
    rects[14] = {4, 3, 3, 0};
    rects[28] = {7, 2, 0, 3};
    rects[1] = {1, 5, 7, 0};
    RenderView view{8, SIZE_MAX, nullptr, true, 6};
    // '.' background, a-n the palette, A-N the border shades.
    const auto text = [](const std::vector<std::uint8_t>& indices) {
        std::string out;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // Border indices lie above the background index and palette entries below it, so two
            // comparisons tell the three apart.
            const std::uint8_t index = indices[i];
            out += index == kBackgroundIndex ? '.'
                   : index > kBackgroundIndex ? static_cast<char>('A' + index - kBorderIndex)
                                              : static_cast<char>('a' + index);
            // Breaks the line after every 8 pixels, the width of the view.
            out += i % 8 == 7 ? "\n" : "";
        }
        return out;
    };
    // The 3x3 rectangle keeps one inner pixel and the 4x3 one keeps two. The 7x2 one has no
    // inside, so it is border throughout.
    EXPECT_EQ(text(RenderGenerationIndices(rects, 0, view)),
              "AAAAAAAB\n"
              "AaAAaaAB\n"
              "AAAAAAAB\n"
              "AAAAAAAB\n"
              "AAAAAAAB\n"
              "........\n");
    // Without borders the three rectangles of one colour run together.
    view.borders = false;
    EXPECT_EQ(text(RenderGenerationIndices(rects, 0, view)),
              "aaaaaaab\n"
              "aaaaaaab\n"
              "aaaaaaab\n"
              "aaaaaaab\n"
              "aaaaaaab\n"
              "........\n");

    for (std::uint8_t i = 0; i < kPalette.size(); ++i) {
        const std::uint32_t fill = kPalette[i];
        const std::uint32_t border = RenderColour(static_cast<std::uint8_t>(kBorderIndex + i));
        EXPECT_EQ(border, BorderColour(fill));
        EXPECT_NE(border, fill) << int(i);
        // Black is left out: its border must differ from it, so some channel has to be brighter.
        if (fill != 0) {
            for (int shift = 0; shift < 24; shift += 8) {
                // Equal is allowed because a channel at 0 cannot get darker; the inequality above
                // makes sure that the colour changes at all.
                EXPECT_LE((border >> shift) & 0xFF, (fill >> shift) & 0xFF) << int(i);
            }
        }
    }
    EXPECT_EQ(RenderColour(kBackgroundIndex), kBackgroundColour);
}

}  // namespace
