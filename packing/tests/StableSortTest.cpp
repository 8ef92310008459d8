#include "StableSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "Packing.h"

using namespace morvane;

namespace {

// A key with many ties and the original position, so stability is visible.
using Item = std::pair<int, int>;
bool KeyLess(const Item& a, const Item& b) {
    return a.first < b.first;
}

TEST(StableSortTest, MatchesTheStandardStableSortOnRandomLists) {
    std::mt19937 random(12345);
    for (int size : {0, 1, 2, 3, 15, 16, 17, 31, 33, 100, 865, 1000, 4097}) {
        for (int keys : {1, 2, 7, 1000000}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", keys " << keys);
            std::vector<Item> items;
            for (int i = 0; i < size; ++i) {
                items.emplace_back(static_cast<int>(random() % keys), i);
            }
            std::vector<Item> expected = items;
            std::stable_sort(expected.begin(), expected.end(), KeyLess);
            StableSort(items.begin(), items.end(), KeyLess);
            EXPECT_EQ(items, expected);
        }
    }
}

TEST(StableSortTest, ByKeyDescendingMatchesTheStandardStableSort) {
    // Up to the buffer's 1024 elements by radix, beyond by merging; keys
    // that differ in one byte, in several, and in all four.
    std::mt19937 random(54321);
    for (int size : {0, 1, 2, 3, 255, 256, 865, 1024, 1025, 3000}) {
        for (std::uint32_t keys : {1u, 2u, 200u, 70000u, 0u}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", keys " << keys);
            std::vector<std::pair<std::uint32_t, int>> items;
            for (int i = 0; i < size; ++i) {
                items.emplace_back(keys == 0 ? random() : random() % keys, i);
            }
            auto expected = items;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            StableSortByKeyDescending<1024>(items.begin(), items.end(),
                                            [](const auto& item) { return item.first; });
            EXPECT_EQ(items, expected);
        }
    }
}

TEST(StableSortTest, ByKeyDescendingInPlaceMatchesTheStandardStableSort) {
    // Keys whose differing bits take one pass, two and three; that differ
    // only in their highest bits, or share them; all alike. The scratch
    // word starts as anything and ends as anything.
    struct Item {
        std::uint32_t key;
        int place;
        std::uint32_t scratch;
        bool operator==(const Item& other) const {
            return key == other.key && place == other.place;
        }
    };
    const struct {
        const char* name;
        std::uint32_t (*draw)(std::mt19937&);
    } keyCases[] = {
        {"one key", [](std::mt19937&) { return 7u; }},
        {"two keys", [](std::mt19937& r) { return static_cast<std::uint32_t>(r() % 2); }},
        {"under 4096", [](std::mt19937& r) { return static_cast<std::uint32_t>(r() % 4096); }},
        {"under 70000", [](std::mt19937& r) { return static_cast<std::uint32_t>(r() % 70000); }},
        {"any", [](std::mt19937& r) { return static_cast<std::uint32_t>(r()); }},
        {"the highest bits alone",
         [](std::mt19937& r) { return static_cast<std::uint32_t>(r() % 4) << 30; }},
        {"the highest bits shared",
         [](std::mt19937& r) { return 0xFFFF0000u | static_cast<std::uint32_t>(r() % 300); }},
    };
    std::mt19937 random(4321);
    for (const auto& keys : keyCases) {
        for (int size : {0, 1, 2, 1025, 5000}) {
            SCOPED_TRACE(testing::Message() << keys.name << ", size " << size);
            std::vector<Item> items;
            for (int i = 0; i < size; ++i) {
                items.push_back(Item{keys.draw(random), i, static_cast<std::uint32_t>(random())});
            }
            auto expected = items;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const Item& a, const Item& b) { return a.key > b.key; });
            StableSortByKeyDescendingInPlace(
                items.begin(), items.end(), [](const Item& item) { return item.key; },
                [](Item& item) -> std::uint32_t& { return item.scratch; });
            EXPECT_EQ(items, expected);
        }
    }
}

TEST(StableSortTest, PackRectsKeepsEqualAreasInListOrder) {
    // Areas 12, 12, 12, 20, 12 with distinct shapes: the 20 goes first and
    // the twelves keep their list order. The square holds them all, so the
    // shapes survive packing and show the order.
    PackRectList list{{3, 4, 0, 0}, {4, 3, 1, 1}, {2, 6, 2, 2}, {4, 5, 3, 3}, {6, 2, 4, 4}};
    PackRects(list, 100);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{
        {4, 5}, {3, 4}, {4, 3}, {2, 6}, {6, 2}};
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(std::make_pair(list[i].width, list[i].height), expected[i]) << i;
    }
}

}  // namespace
