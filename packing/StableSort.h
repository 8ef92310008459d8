#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

namespace morvane {

// A stable sort that allocates nothing. std::stable_sort asks the heap for a
// buffer (without throwing: refused, it merges in place, more slowly); this
// one keeps the packer's heap use to its tree nodes, so the allocation tests
// count nodes alone and a packing's time does not hang on whether the heap
// grants a list-sized block. Insertion sort of short runs, then merges:
// through a buffer of 8 KiB on the stack while the first run fits into it, in
// place by rotation beyond. O(n log n) comparisons and at most O(n log^2 n)
// moves, with recursion O(log n) deep. The elements must be
// default-constructible.
template <class It, class Less>
void StableSort(It first, It last, Less less) {
    using Diff = typename std::iterator_traits<It>::difference_type;
    using Value = typename std::iterator_traits<It>::value_type;
    constexpr Diff kRun = 16;
    constexpr Diff kBuffered = std::max<Diff>(1, 8192 / static_cast<Diff>(sizeof(Value)));
    std::array<Value, kBuffered> buffer;

    const auto insertionSort = [&less](It begin, It end) {
        for (It i = begin; i != end; ++i) {
            auto value = std::move(*i);
            It j = i;
            for (; j != begin && less(value, *(j - 1)); --j) {
                *j = std::move(*(j - 1));
            }
            *j = std::move(value);
        }
    };
    // Merges the sorted ranges [begin, middle) and [middle, end). Equal
    // elements of the first range stay ahead of those of the second.
    const auto merge = [&less, &buffer](auto& self, It begin, It middle, It end) -> void {
        const Diff left = middle - begin;
        const Diff right = end - middle;
        if (left == 0 || right == 0 || !less(*middle, *(middle - 1))) {
            return;
        }
        if (left <= kBuffered) {
            // The first run moves aside; ties take from it first.
            const auto spare = std::move(begin, middle, buffer.begin());
            auto from = buffer.begin();
            It to = begin;
            It next = middle;
            while (from != spare && next != end) {
                *to++ = less(*next, *from) ? std::move(*next++) : std::move(*from++);
            }
            std::move(from, spare, to);
            return;
        }
        It leftCut;
        It rightCut;
        if (left > right) {
            leftCut = begin + left / 2;
            rightCut = std::lower_bound(middle, end, *leftCut, less);
        } else {
            rightCut = middle + right / 2;
            leftCut = std::upper_bound(begin, middle, *rightCut, less);
        }
        const It newMiddle = std::rotate(leftCut, middle, rightCut);
        self(self, begin, leftCut, newMiddle);
        self(self, newMiddle, rightCut, end);
    };

    const Diff size = last - first;
    for (Diff start = 0; start < size; start += kRun) {
        insertionSort(first + start, first + std::min(start + kRun, size));
    }
    for (Diff width = kRun; width < size; width *= 2) {
        for (Diff start = 0; start + width < size; start += 2 * width) {
            merge(merge, first + start, first + start + width,
                  first + std::min(start + 2 * width, size));
        }
    }
}

// The order that StableSort gives with `key(a) > key(b)` for 32-bit unsigned
// keys, on a contiguous range, by radix passes of a byte each through a
// buffer of kMost elements on the stack: a few steps per element instead of
// a comparison per element and level, many of them mispredicted. Only the
// bytes in which the keys differ take a pass, so small keys cost one or two.
// Longer ranges, which the buffer cannot take, go to StableSort.
template <std::size_t kMost, class It, class Key>
void StableSortByKeyDescending(It first, It last, Key key) {
    using Value = typename std::iterator_traits<It>::value_type;
    const auto size = static_cast<std::size_t>(last - first);
    if (size > kMost) {
        StableSort(first, last, [&key](const Value& a, const Value& b) { return key(a) > key(b); });
        return;
    }
    // Ascending by the complement is descending by the key, ties in order.
    const auto sortKey = [&key](const Value& value) {
        return ~static_cast<std::uint32_t>(key(value));
    };
    std::uint32_t anySet = 0;
    std::uint32_t allSet = 0xFFFFFFFF;
    for (It i = first; i != last; ++i) {
        const std::uint32_t k = sortKey(*i);
        anySet |= k;
        allSet &= k;
    }
    std::array<Value, kMost> buffer;
    Value* from = std::to_address(first);
    Value* to = buffer.data();
    for (int shift = 0; shift < 32; shift += 8) {
        if ((((anySet ^ allSet) >> shift) & 0xFF) == 0) {
            continue;
        }
        std::array<std::uint32_t, 256> places{};
        for (std::size_t i = 0; i < size; ++i) {
            ++places[(sortKey(from[i]) >> shift) & 0xFF];
        }
        std::uint32_t place = 0;
        for (std::uint32_t& count : places) {
            place += std::exchange(count, place);
        }
        for (std::size_t i = 0; i < size; ++i) {
            to[places[(sortKey(from[i]) >> shift) & 0xFF]++] = std::move(from[i]);
        }
        std::swap(from, to);
    }
    if (from != std::to_address(first)) {
        std::move(from, from + size, first);
    }
}

// The order that StableSortByKeyDescending gives, for a range whose
// elements each have 32 bits that the sort may overwrite, reached through
// `slot(value)`: it keeps there where each element goes, so it needs no
// buffer. A stable counting pass for each digit of up to 12 of the bits in
// which the keys differ, least significant first, writes each element's
// place and then moves the elements there by swaps along the permutation's
// cycles: O(n) steps a pass, one or two passes for most lists, about a
// third of the merges' time on 100,000 rectangles. Ranges of 2^32 elements
// or more go to StableSort.
template <class It, class Key, class Slot>
void StableSortByKeyDescendingInPlace(It first, It last, Key key, Slot slot) {
    using Value = typename std::iterator_traits<It>::value_type;
    const auto size = static_cast<std::size_t>(last - first);
    if (size > 0xFFFFFFFF) {
        StableSort(first, last, [&key](const Value& a, const Value& b) { return key(a) > key(b); });
        return;
    }
    Value* const values = std::to_address(first);
    std::uint32_t anySet = 0;
    std::uint32_t allSet = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t k = key(values[i]);
        anySet |= k;
        allSet &= k;
    }
    const std::uint32_t differing = anySet ^ allSet;
    if (differing == 0) {
        return;
    }
    constexpr int kMostBits = 12;
    const int lowest = std::countr_zero(differing);
    const int bits = 32 - std::countl_zero(differing) - lowest;
    const int passes = (bits + kMostBits - 1) / kMostBits;
    const int digitBits = (bits + passes - 1) / passes;
    const std::uint32_t digitMask = (std::uint32_t{1} << digitBits) - 1;
    std::array<std::uint32_t, std::size_t{1} << kMostBits> places;
    for (int shift = lowest; shift < lowest + bits; shift += digitBits) {
        // The largest digit first, so the largest keys lead; ties in order.
        const auto bucketOf = [&key, shift, digitMask](const Value& value) {
            return digitMask - ((static_cast<std::uint32_t>(key(value)) >> shift) & digitMask);
        };
        std::fill(places.begin(), places.begin() + digitMask + 1, 0);
        for (std::size_t i = 0; i < size; ++i) {
            ++places[bucketOf(values[i])];
        }
        std::uint32_t place = 0;
        for (std::uint32_t b = 0; b <= digitMask; ++b) {
            place += std::exchange(places[b], place);
        }
        for (std::size_t i = 0; i < size; ++i) {
            slot(values[i]) = places[bucketOf(values[i])]++;
        }
        for (std::size_t i = 0; i < size; ++i) {
            while (slot(values[i]) != i) {
                std::swap(values[i], values[slot(values[i])]);
            }
        }
    }
}

}  // namespace morvane
