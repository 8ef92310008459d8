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
