// The benchmark's families of lists, made smaller, against the plain walk,
// upright and with rotation: each is summarised its own way, and the long
// ones take the paths that only lists of kLongList rectangles take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FreeLeafIndex.h"
#include "GenerationSequence.h"
#include "ImageSizesText.h"
#include "Packing.h"
#include "PackingOracle.h"
#include "RectListText.h"

using namespace morvane;

namespace {

// Rectangles of each list that take part: the reference walks the whole
// tree for each, and the index is checked after every one.
constexpr std::size_t kRealRects = 1200;

// Both ends are inclusive, and low must not exceed high. The span is taken in 64 bits because 0 to
// 2^32 - 1 would wrap a 32-bit span to 0, a division by zero.
std::uint32_t Uniform(std::mt19937& random, std::uint32_t low, std::uint32_t high) {
    return low + static_cast<std::uint32_t>(random() % (std::uint64_t{high} - low + 1));
}

// A share below 1 gives a square too small for the whole list. The sum is in double, since large
// rectangles would overflow 32 bits: 1200 areas of 720720 at share 1.1 are 951,350,400, whose root
// rounds to 30844.
std::uint32_t SideOfArea(const PackRectList& list, double share) {
    double area = 0;
    for (const PackRect& rect : list) {
        area += static_cast<double>(rect.width) * rect.height;
    }
    return static_cast<std::uint32_t>(std::lround(std::sqrt(area * share)));
}

PackRectList Drawn(std::mt19937& random, std::size_t count, std::uint32_t lowWidth,
                   std::uint32_t highWidth, std::uint32_t lowHeight, std::uint32_t highHeight) {
    PackRectList list(count);
    for (PackRect& rect : list) {
        // The width has its own statement ahead of the height, which keeps the order of draws
        // fixed for a given seed.
        const std::uint32_t width = Uniform(random, lowWidth, highWidth);
        rect = {width, Uniform(random, lowHeight, highHeight), 0, 0};
    }
    return list;
}

// The sizes of the real images the benchmark draws from, read as the tool
// would read a list.
PackRectList ImageSizes() {
    RectList list;
    RectListProblems problems;
    // EXPECT, because ASSERT cannot return from a function that has a value. After a failure the
    // list may come back empty, so callers must allow for that.
    EXPECT_TRUE(ParseRectList(kImageSizesText, list, problems));
    EXPECT_FALSE(list.rects.empty());
    return list.rects;
}

// With one area throughout, an order by area is all ties, so a packer that breaks them differently
// shows up. The loop stops once the height would drop below 106, so neither side does: the
// flattest shapes are 110 x 6552 and 6552 x 110.
PackRectList EqualAreas(std::mt19937& random, std::size_t count) {
    constexpr std::uint32_t kArea = 720720;
    std::vector<std::uint32_t> widths;
    for (std::uint32_t width = 106; kArea / width >= 106; ++width) {
        // Divisors only, so that the height below divides exactly and the area stays 720720.
        if (kArea % width == 0) {
            widths.push_back(width);
        }
    }
    PackRectList list;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t width = widths[random() % widths.size()];
        list.push_back(PackRect{width, kArea / width, 0, 0});
    }
    return list;
}

struct Made {
    PackRectList list;
    std::uint32_t side;
};

// The lambdas in the table capture nothing, which lets them convert to this plain function
// pointer; whatever varies must come from `random`.
struct FamilyCase {
    const char* name;
    Made (*make)(std::mt19937& random);
};

const FamilyCase kFamilies[] = {
    {"uniform",
     [](std::mt19937&) {
         GenerationSequence sequence;
         EXPECT_TRUE(sequence.Start(1));
         PackRectList list = sequence.Unpacked();
         EXPECT_TRUE(sequence.Next());
         list.insert(list.end(), sequence.Unpacked().begin(), sequence.Unpacked().end());
         // Two generations share the square, so its side grows by the root of 2 and its area
         // doubles.
         return Made{list, static_cast<std::uint32_t>(std::lround(kSquareSide * std::sqrt(2.0)))};
     }},
    {"sides-1-2000, a square forty times their area",
     [](std::mt19937& random) {
         PackRectList list = Drawn(random, kRealRects, 1, 2000, 1, 2000);
         return Made{list, SideOfArea(list, 40)};
     }},
    {"wide-thin",
     [](std::mt19937& random) {
         return Made{Drawn(random, kRealRects, 1, kLargestSide, 1, 3), kLargestSide};
     }},
    {"tall-narrow",
     [](std::mt19937& random) {
         return Made{Drawn(random, kRealRects, 1, 3, 1, kLargestSide), kLargestSide};
     }},
    {"huge-and-small",
     [](std::mt19937& random) {
         PackRectList list = Drawn(random, kRealRects, 4, 34, 4, 34);
         // Taken before the huge square joins the list. That square covers 49/64 of the area and
         // leaves 15/64, and 15/64 of 64/15 times the small ones' area is just their area again.
         // Dividing by 8 first rounds the huge side down.
         const std::uint32_t side = SideOfArea(list, 64.0 / 15);
         list.push_back(PackRect{side / 8 * 7, side / 8 * 7, 0, 0});
         return Made{list, side};
     }},
    {"all-equal",
     [](std::mt19937&) {
         // The root of 1200 is about 34.6, so the side is 35 * 16 = 560: 1225 cells for 1200
         // squares.
         return Made{PackRectList(kRealRects, PackRect{16, 16, 0, 0}),
                     static_cast<std::uint32_t>(16 * std::ceil(std::sqrt(kRealRects)))};
     }},
    {"copies-that-miss",
     [](std::mt19937& random) {
         PackRectList list = Drawn(random, kRealRects / 2, 1, 2000, 1, 2000);
         // The side comes from the 600 drawn rectangles alone, at nine tenths of their area, so
         // they cannot all fit; the 600 equal copies are added afterwards.
         const std::uint32_t side = SideOfArea(list, 0.9);
         list.resize(kRealRects, PackRect{150, 150, 0, 0});
         return Made{list, side};
     }},
    {"image-sizes",
     [](std::mt19937& random) {
         const PackRectList sizes = ImageSizes();
         PackRectList list;
         // The check for empty sizes guards the remainder below against a zero divisor when the
         // text did not parse.
         for (std::size_t i = 0; i < kRealRects && !sizes.empty(); ++i) {
             list.push_back(sizes[random() % sizes.size()]);
         }
         return Made{list, SideOfArea(list, 1.1)};
     }},
    {"equal-areas-1.1",
     [](std::mt19937& random) {
         PackRectList list = EqualAreas(random, kRealRects);
         return Made{list, SideOfArea(list, 1.1)};
     }},
    {"equal-areas-1.5",
     [](std::mt19937& random) {
         PackRectList list = EqualAreas(random, kRealRects);
         return Made{list, SideOfArea(list, 1.5)};
     }},
    {"log-uniform-1-4096",
     [](std::mt19937& random) {
         // A uniform exponent makes each doubling equally likely: sides of 1 to 2 come as often as
         // 2048 to 4096.
         std::uniform_real_distribution<double> exponent(0, 12);
         PackRectList list(kRealRects);
         for (PackRect& rect : list) {
             const auto width = static_cast<std::uint32_t>(std::lround(std::exp2(exponent(random))));
             rect = {width, static_cast<std::uint32_t>(std::lround(std::exp2(exponent(random)))), 0,
                     0};
         }
         return Made{list, SideOfArea(list, 1.1)};
     }},
    {"half-tiny-half-large",
     [](std::mt19937& random) {
         PackRectList list;
         for (std::size_t i = 0; i < kRealRects; ++i) {
             const bool tiny = i % 2 == 0;
             const std::uint32_t low = tiny ? 1 : 500;
             const std::uint32_t high = tiny ? 4 : 2000;
             list.push_back(Drawn(random, 1, low, high, low, high).front());
         }
         return Made{list, SideOfArea(list, 1.1)};
     }},
    {"widths-1-65535",
     [](std::mt19937& random) {
         PackRectList list = Drawn(random, kRealRects, 1, 65535, 1, 3);
         // About 32768 x 2 on average, 1200 rectangles give a side near 9300, so most are wider
         // than the square and fit neither way up.
         return Made{list, SideOfArea(list, 1.1)};
     }},
};

// Which family, and whether its list is made long by empty rectangles,
// which add no size and no area and are never placed.
class ListFamilyTest : public testing::TestWithParam<std::tuple<int, bool>> {
protected:
    Made Family() const {
        const auto [family, padded] = GetParam();
        // Seeded afresh on each call, so both tests, short and long, pack the same rectangles of a
        // family.
        std::mt19937 random(20261226);
        Made made = kFamilies[family].make(random);
        if (padded) {
            // This lengthens the list only while a family makes fewer than kLongList rectangles; a
            // longer one would be cut.
            made.list.resize(FreeLeafIndex::kLongList, PackRect{0, 0, 0, 0});
        }
        return made;
    }
};

// The packers overwrite their list, so each gets its own copy and `made.list` stays as the input
// that the fault check needs. The third packing checks the index as it goes, and must still end in
// the same result.
TEST_P(ListFamilyTest, UprightSameAsReference) {
    const Made made = Family();
    PackRectList fast = made.list;
    PackRects(fast, made.side);
    PackRectList reference = made.list;
    ReferencePackRects(reference, made.side);
    ASSERT_EQ(FindDifference(fast, reference), "");
    ASSERT_EQ(FindPackingFault(made.list, fast, made.side), "");
    PackRectList checked = made.list;
    ASSERT_EQ(PackCheckingIndex(checked, made.side), "");
    EXPECT_EQ(FindDifference(checked, fast), "");
}

TEST_P(ListFamilyTest, RotatingSameAsReference) {
    const Made made = Family();
    PackRectList fast = made.list;
    TurnedFlags turned;
    PackRectsRotating(fast, made.side, made.side, turned);
    PackRectList reference = made.list;
    std::vector<bool> referenceTurned;
    ReferencePackRectsRotating(reference, made.side, made.side, referenceTurned);
    ASSERT_EQ(FindDifference(fast, reference), "");
    // The flags are compared as well as the lists, since a 16 x 16 square has the same sides
    // turned or not.
    ASSERT_EQ(turned, referenceTurned);
    PackRectList checked = made.list;
    std::vector<bool> checkedTurned;
    ASSERT_EQ(PackCheckingIndex(checked, made.side, made.side, &checkedTurned), "");
    EXPECT_EQ(FindDifference(checked, fast), "");
    EXPECT_EQ(checkedTurned, turned);
}

// GoogleTest wants unique names of letters, digits and underscores: "equal-areas-1.1" becomes
// "equal_areas_1_1_short". Families that differ only in punctuation would collide.
std::string FamilyName(const testing::TestParamInfo<std::tuple<int, bool>>& info) {
    std::string name = kFamilies[std::get<0>(info.param)].name;
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        c = plain ? c : '_';
    }
    return name + (std::get<1>(info.param) ? "_long" : "_short");
}

// Range leaves out its end, so the indices match the table, and a family added there is run
// without a change here.
INSTANTIATE_TEST_SUITE_P(Families, ListFamilyTest,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(kFamilies))),
                                          testing::Bool()),
                         FamilyName);

}  // namespace
