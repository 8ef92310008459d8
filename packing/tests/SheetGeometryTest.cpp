// A sheet's edge, padding, extrusion and rotation: the geometry that
// SheetShape states, held to the plain packing of the grown areas, and the
// properties every such sheet must have.
#include "SheetPacking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "GenerationSequence.h"
#include "PackingOracle.h"

using namespace morvane;

namespace {

// Prints Edge() and not the stored option, so a shape whose edge was not given shows the one in
// force: {600, 300, 3, std::nullopt, 2} reads "600x300 padding 3 edge 3 extrude 2".
std::string Named(const SheetShape& shape) {
    return std::to_string(shape.width) + "x" + std::to_string(shape.height) + " padding " +
           std::to_string(shape.padding) + " edge " + std::to_string(shape.Edge()) +
           " extrude " + std::to_string(shape.extrude) + (shape.rotate ? " rotate" : "");
}

// Every placed rectangle of the sheet at its size as given, or turned where
// flagged and no square; its occupied area, grown by the extrusion, at least
// the edge inside the sheet; two occupied areas at least the padding apart,
// across or down (so disjoint). Returns how many were placed.
std::size_t ExpectSound(const PackedSheet& sheet) {
    const SheetShape& shape = sheet.shape;
    // Signed 64-bit, like the edge and the padding below, so that a rectangle too near the left or
    // top gives a negative difference that fails its check, where unsigned arithmetic would wrap
    // to a huge value and pass.
    const std::int64_t x = shape.extrude;
    const std::int64_t edge = shape.Edge();
    const std::int64_t padding = shape.padding;
    std::vector<std::size_t> placed;
    // Bounded by step and not by the size of the list: on a sheet packed part-way the rectangles
    // from step on have not been tried, so their positions mean nothing yet.
    for (std::size_t i = 0; i < sheet.step; ++i) {
        const PackRect& rect = sheet.rects[i];
        if (IsUnplaced(rect)) {
            EXPECT_FALSE(sheet.turned[i]) << i;
            continue;
        }
        const PackRect& size = sheet.sizes[i];
        if (sheet.turned[i]) {
            EXPECT_TRUE(shape.rotate) << i;
            // Turning a square changes nothing, so the flag has to stay clear for it.
            EXPECT_NE(size.width, size.height) << i << ": a square turned";
            EXPECT_EQ(rect.width, size.height) << i;
            EXPECT_EQ(rect.height, size.width) << i;
        } else {
            EXPECT_EQ(rect.width, size.width) << i;
            EXPECT_EQ(rect.height, size.height) << i;
        }
        // The rectangle's own position excludes the extrusion, so it is taken off here and added
        // on the far side. With edge 3 and extrusion 2, a 10 x 10 at 5, 5 starts at 5 - 2 = 3 and
        // needs a side of 5 + 10 + 2 + 3 = 20.
        EXPECT_GE(rect.x - x, edge) << i;
        EXPECT_GE(rect.y - x, edge) << i;
        EXPECT_LE(rect.x + std::int64_t{rect.width} + x + edge, std::int64_t{shape.width}) << i;
        EXPECT_LE(rect.y + std::int64_t{rect.height} + x + edge, std::int64_t{shape.height})
            << i;
        placed.push_back(i);
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const PackRect& a = sheet.rects[placed[i]];
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const PackRect& b = sheet.rects[placed[j]];
            // The gaps between the occupied areas, each a rectangle grown by x.
            const std::int64_t across = std::max(b.x - (a.x + std::int64_t{a.width}),
                                                 a.x - (b.x + std::int64_t{b.width})) -
                                        2 * x;
            const std::int64_t down = std::max(b.y - (a.y + std::int64_t{a.height}),
                                               a.y - (b.y + std::int64_t{b.height})) -
                                      2 * x;
            // One direction is enough, since rectangles side by side overlap in the other. Two 10
            // x 10 at x 2 and 16 with extrusion 2 give 16 - 12 - 4 = 0 across and 2 - 12 - 4 = -14
            // down, which satisfies a padding of 0.
            EXPECT_GE(std::max(across, down), padding) << placed[i] << " and " << placed[j];
            // Also true for a failure recorded earlier in the test. Leaving here keeps one bad
            // layout from reporting a message for pair after pair; the count returned is complete
            // either way.
            if (::testing::Test::HasFailure()) {
                return placed.size();
            }
        }
    }
    return placed.size();
}

// The sheet as its comment states it, by the plain algorithm: the occupied
// areas grown by the padding, packed by the plain walk (with rotation) or
// PackRects into the sheet less the edges plus one padding, moved by the
// edge and the extrusion.
void ExpectAsStated(const PackRectList& list, const PackedSheet& sheet) {
    const SheetShape& shape = sheet.shape;
    // The extrusion counts on both sides, the padding only once: each grown area carries it on its
    // right and bottom.
    const std::uint32_t growth = shape.padding + 2 * shape.extrude;
    PackRectList grown = list;
    for (PackRect& rect : grown) {
        rect = PackRect{rect.width + growth, rect.height + growth, 0, 0};
    }
    // One padding is added back because the last area in a row needs none after it. A side of 14
    // with padding 2 and edge 2 gives 14 + 2 - 4 = 12, just a 10 grown by 2. Edges that use up the
    // sheet would make this negative, hence the clamp to 0 before the cast to unsigned.
    const auto inner = [&shape](std::uint32_t side) {
        return static_cast<std::uint32_t>(
            std::max<std::int64_t>(0, std::int64_t{side} + shape.padding - 2 * shape.Edge()));
    };
    // Stays all false without rotation, so the comparison below also proves that such a sheet
    // flags nothing as turned.
    std::vector<bool> turned(list.size(), false);
    if (shape.rotate) {
        ReferencePackRectsRotating(grown, inner(shape.width), inner(shape.height), turned);
    } else {
        PackRects(grown, inner(shape.width), inner(shape.height));
    }
    ASSERT_EQ(sheet.rects.size(), grown.size());
    // The padding is no part of the shift, as it trails the rectangle within its grown area.
    const std::int32_t shift = static_cast<std::int32_t>(shape.Edge() + shape.extrude);
    for (std::size_t i = 0; i < grown.size(); ++i) {
        // Compared index by index, so the order of the two packings has to agree as well. Sizes
        // are left to ExpectSound.
        ASSERT_EQ(IsUnplaced(sheet.rects[i]), IsUnplaced(grown[i])) << i;
        ASSERT_EQ(sheet.turned[i], turned[i]) << i;
        if (!IsUnplaced(grown[i])) {
            ASSERT_EQ(sheet.rects[i].x, grown[i].x + shift) << i;
            ASSERT_EQ(sheet.rects[i].y, grown[i].y + shift) << i;
        }
    }
}

TEST(SheetGeometryTest, EdgePaddingExtrusionAndRotationAsStated) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(1));
    std::mt19937 random(29);
    // The bounds 60 and 8, then 5 and 40, stretch the two random lists in opposite directions. The
    // fixed seed repeats them on every run.
    const PackRectList lists[] = {sequence.Unpacked(), RandomList(random, 3000, 60, 8),
                                  RandomList(random, 6000, 5, 40)};
    // The last two are extremes: padding 25 without an edge packs into 40 + 25 = 65, more than the
    // sheet itself, and an edge of 20 leaves 40 - 40 = 0.
    const SheetShape shapes[] = {
        {512, 512, 0, 3},
        {512, 512, 2, 0},
        {512, 512, 1, 4, 1},
        {600, 300, 3, std::nullopt, 2},
        {300, 600, 0, 0, 0, true},
        {300, 500, 2, 1, 1, true},
        {701, 211, 4, 9, 3, true},
        {40, 40, 25, 0},
        {40, 40, 0, 20},
    };
    std::size_t turned = 0;
    for (const PackRectList& list : lists) {
        for (const SheetShape& shape : shapes) {
            SCOPED_TRACE(Named(shape) + " list of " + std::to_string(list.size()));
            const PackedSheet sheet = PackOneSheet(list, All(list), shape);
            ExpectAsStated(list, sheet);
            const std::size_t placed = ExpectSound(sheet);
            // Guards against an empty check: the sheet must take a fair number and still turn some
            // away, so that both outcomes are compared. The 40 wide extremes are exempt.
            if (shape.width > 40) {
                EXPECT_GT(placed, 20u);
                EXPECT_LT(placed, list.size());
            }
            turned += static_cast<std::size_t>(
                std::count(sheet.turned.begin(), sheet.turned.end(), true));
            // A failed ASSERT in a helper leaves only that helper, so the loops have to be ended
            // here.
            if (HasFailure()) {
                return;
            }
        }
    }
    // Without this the rotating shapes could pass while hardly turning anything.
    EXPECT_GT(turned, 100u);
}

TEST(SheetGeometryTest, ExactFitsOfTheOccupiedAreas) {
    const PackRectList one = {{10, 10, 0, 0}};
    const PackRectList two = {{10, 10, 0, 0}, {10, 10, 0, 0}};
    const PackRectList wide = {{12, 4, 0, 0}};
    const struct {
        const char* name;
        const PackRectList& list;
        SheetShape shape;
        // The first rectangle's place, or kUnplacedRect; whether it is turned.
        PackRect first;
        bool turned = false;
    } cases[] = {
        {"edge 3, extrusion 2: 3 + 2 + 10 + 2 + 3", one, {20, 20, 1, 3, 2}, {10, 10, 5, 5}},
        {"a pixel short across", one, {19, 20, 1, 3, 2}, kUnplacedRect},
        {"a pixel short down", one, {20, 19, 1, 3, 2}, kUnplacedRect},
        {"no edge: the padding only between", one, {10, 10, 5, 0}, {10, 10, 0, 0}},
        {"the edge the padding when not given", one, {14, 14, 2}, {10, 10, 2, 2}},
        {"edge above the padding", one, {16, 16, 2, 3}, {10, 10, 3, 3}},
        {"edges that leave nothing", one, {6, 30, 0, 3}, kUnplacedRect},
        {"two extruded areas side by side", two, {28, 14, 0, 0, 2},
         {10, 10, 2, 2}},
        {"turned to fit, extruded", wide, {8, 16, 0, 1, 1, true}, {4, 12, 2, 2}, true},
        {"upright where it fits", wide, {16, 16, 0, 1, 1, true}, {12, 4, 2, 2}},
        {"without rotation it does not fit", wide, {8, 16, 0, 1, 1}, kUnplacedRect},
    };
    // In the turned case the 12 x 4 grows by its extrusion to 14 x 6, and the 8 x 16 sheet less
    // its edges is 6 x 14: it fits only turned, and exactly, at edge 1 + extrusion 1 = 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PackedSheet sheet = PackOneSheet(c.list, All(c.list), c.shape);
        EXPECT_EQ(sheet.rects[0], c.first);
        EXPECT_EQ(sheet.turned[0], c.turned);
        // The table states only the first rectangle, so this is what checks the second one in the
        // case with two.
        ExpectSound(sheet);
    }
    // Two side by side, 2 + 10 + 2 apart from the next 2 + 10 + 2, and none
    // a pixel narrower.
    EXPECT_EQ(PackOneSheet(two, All(two), SheetShape{28, 14, 0, 0, 2}).rects[1],
              (PackRect{10, 10, 16, 2}));
    EXPECT_EQ(PackOneSheet(two, All(two), SheetShape{27, 14, 0, 0, 2}).Figures().placed,
              1u);
}

TEST(SheetGeometryTest, TheEdgeNotGivenIsThePaddingAndNoOptionIsPackRects) {
    GenerationSequence sequence;
    ASSERT_TRUE(sequence.Start(2));
    const PackRectList list = sequence.Unpacked();
    for (const std::uint32_t padding : {0u, 1u, 3u}) {
        SCOPED_TRACE(padding);
        const PackedSheet unsaid = PackOneSheet(list, All(list), SheetShape{500, 400, padding});
        const PackedSheet said =
            PackOneSheet(list, All(list), SheetShape{500, 400, padding, padding});
        EXPECT_EQ(FindDifference(unsaid.rects, said.rects), "");
    }
    // No edge, padding, extrusion or rotation: PackRects' layout, and no
    // rectangle turned.
    PackRectList plain = list;
    // Packs in place, hence the copy. With edge and extrusion 0 the positions need no shift before
    // they are compared.
    PackRects(plain, 500, 400);
    const PackedSheet sheet = PackOneSheet(list, All(list), SheetShape{500, 400, 0, 0});
    EXPECT_EQ(FindDifference(sheet.rects, plain), "");
    EXPECT_EQ(std::count(sheet.turned.begin(), sheet.turned.end(), true), 0);
}

TEST(SheetGeometryTest, FreeLeavesAndTheGrownAreasTileTheSheetWithinItsEdges) {
    std::mt19937 random(31);
    const PackRectList list = RandomList(random, 400, 30, 30);
    const SheetShape shapes[] = {{300, 200, 2, 5, 1}, {300, 200, 4, 1, 0, true},
                                 {250, 260, 0, 3, 2, true}};
    for (const SheetShape& shape : shapes) {
        SCOPED_TRACE(Named(shape));
        // Nothing placed, so that the leaves alone must cover the area; then part-way; then the
        // whole list.
        for (const std::size_t step : {std::size_t{0}, std::size_t{37}, list.size()}) {
            SCOPED_TRACE(step);
            const PackedSheet sheet = PackOneSheet(list, All(list), shape, step, true);
            ExpectSound(sheet);
            // Inside the packed part: from the edge to the sheet less the
            // edge plus one padding.
            const std::int64_t edge = shape.Edge();
            const std::int64_t innerWidth = shape.width + shape.padding - 2 * edge;
            const std::int64_t innerHeight = shape.height + shape.padding - 2 * edge;
            std::int64_t area = 0;
            for (const PackRect& leaf : sheet.leaves) {
                // Leaves are bounded by the edge alone, without the extrusion, because they are
                // free space for whole grown areas.
                ASSERT_GE(leaf.x, edge);
                ASSERT_GE(leaf.y, edge);
                ASSERT_LE(leaf.x + std::int64_t{leaf.width}, edge + innerWidth);
                ASSERT_LE(leaf.y + std::int64_t{leaf.height}, edge + innerHeight);
                area += std::int64_t{leaf.width} * leaf.height;
            }
            // The same growth as in ExpectAsStated. It is equal in both directions, so a turned
            // rectangle needs no special case.
            const std::int64_t grow = shape.padding + 2 * std::int64_t{shape.extrude};
            for (std::size_t i = 0; i < sheet.step; ++i) {
                if (!IsUnplaced(sheet.rects[i])) {
                    area += (sheet.rects[i].width + grow) * (sheet.rects[i].height + grow);
                }
            }
            // A lost leaf would leave the sum short, and a leaf over space already taken would
            // push it above. For {300, 200, 2, 5, 1} the total is 292 x 192.
            EXPECT_EQ(area, innerWidth * innerHeight);
        }
    }
}

}  // namespace
