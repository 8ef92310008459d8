#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "PackRect.h"

namespace morvane {

// The coarse sizes in which the free-leaf index summarises free space, so
// that a summary of every size is a few bytes: a size maps to the number of
// a scale's bounds that it reaches. The bounds are the sizes of the list to
// be packed where it has few enough of them, so that the map is exact for
// every size looked for; where it has more, every so many of them in order.
// The map never decreases with the size, so a summary may overstate what
// fits, never understate it.
template <int kBounds>
class SizeScale {
public:
    static constexpr int kMaxBounds = kBounds;

    // The number of bounds at or below `size`: 0 below the first.
    int Reached(std::uint32_t size) const {
        // The second test, never false, shows the compiler the table's end.
        if (size < tabled && size < kMaxTabled) {
            return table[size];
        }
        return static_cast<int>(std::upper_bound(bounds.begin(), bounds.begin() + count, size) -
                                bounds.begin());
    }
    // Whether the bounds are every size of the list: then a size of the list
    // is reached by exactly the sizes at least as large.
    bool Exact() const { return exact; }
    int Count() const { return count; }

    // Bounds at the sizes of `sizes` where there are at most `most` (at
    // most kBounds) of them, otherwise at `most` of them (see Pick); exact
    // when they are all the sizes the map will be asked for. `sizes` is a
    // DistinctSizes.
    template <class Sizes>
    void Set(const Sizes& sizes, int most = kBounds) {
        const int n = sizes.Count();
        exact = sizes.Complete() && n <= most;
        count = 0;
        if (n == 0) {
            return;
        }
        int rank = 0;
        sizes.ForEach([this, n, most, &rank](std::uint32_t size) {
            // The first bound is the smallest size, which every one reaches;
            // one bound a size at most, so they ascend.
            if (count < most && Pick(count, n, most) <= rank) {
                bounds[count++] = size;
            }
            ++rank;
        });
    }

private:
    // The rank among `n` sizes of bound `i` of `most`: every size while they
    // are few; otherwise denser among the small ones, as the cube of
    // i / most. The
    // small rectangles at the end of an area order are many and meet the
    // most leaves, so their near misses cost most; a large one's rare fit
    // is found by the second summary.
    static long Pick(int i, int n, int most) {
        if (n <= most) {
            return i;
        }
        const double share = static_cast<double>(i) / most;
        return static_cast<long>(n * share * share * share);
    }

public:
    // A fixed scale for sizes not known ahead: exact below 32, then eight
    // bounds per doubling, as far as `most` bounds go.
    void SetLogarithmic(int most = kBounds) {
        count = 0;
        for (std::uint32_t size = 1; size < 32 && count < most; ++size) {
            bounds[count++] = size;
        }
        for (int bit = 5; bit < 32 && count < most; ++bit) {
            for (std::uint32_t eighth = 0; eighth < 8 && count < most; ++eighth) {
                bounds[count++] = (std::uint32_t{8} + eighth) << (bit - 3);
            }
        }
        exact = false;
    }

    // `most` bounds spread evenly over the logarithm of `smallest` to
    // `largest`, for sizes too many to keep: the first is `smallest`.
    void SetGeometric(std::uint32_t smallest, std::uint32_t largest, int most = kBounds) {
        count = 0;
        exact = false;
        const double ratio = static_cast<double>(largest) / smallest;
        for (int i = 0; i < most; ++i) {
            const double bound = smallest * std::pow(ratio, static_cast<double>(i) / most);
            const auto size = static_cast<std::uint32_t>(std::min(bound, 4294967295.0));
            if (count == 0 || size > bounds[count - 1]) {
                bounds[count++] = size;
            }
        }
    }

    // Maps the sizes below `end` (at most 4096) by a table from now on, the
    // others by a binary search: for sizes that come often, after the
    // bounds are set.
    void Tabulate(std::uint32_t end) {
        tabled = std::min(end, kMaxTabled);
        std::uint32_t size = 0;
        for (int reached = 0; reached <= count && size < tabled; ++reached) {
            const std::uint32_t upTo = reached == count ? tabled : std::min(bounds[reached], tabled);
            std::fill(table.begin() + size, table.begin() + std::max(size, upTo),
                      static_cast<std::uint8_t>(reached));
            size = std::max(size, upTo);
        }
    }

private:
    static constexpr std::uint32_t kMaxTabled = 4096;

    // Only the first `count` bounds and `tabled` entries mean anything, so
    // neither is cleared: a packing sets up its scales every call.
    std::array<std::uint32_t, kBounds> bounds;
    int count = 0;
    bool exact = false;
    std::uint32_t tabled = 0;
    std::array<std::uint8_t, kMaxTabled> table;
};

// The distinct sizes of one dimension of a list, ascending, as long as there
// are at most kKept of them beyond those below 4096, which a bitmap holds.
class DistinctSizes {
public:
    static constexpr int kKept = 256;

    void Add(std::uint32_t size) {
        if (size < kMapped) {
            small[size / 64] |= std::uint64_t{1} << (size % 64);
            return;
        }
        if (tooMany) {
            return;
        }
        auto* const end = large.begin() + largeCount;
        auto* const at = std::lower_bound(large.begin(), end, size);
        if (at != end && *at == size) {
            return;
        }
        if (largeCount == kKept) {
            tooMany = true;
            return;
        }
        std::copy_backward(at, end, end + 1);
        *at = size;
        ++largeCount;
    }

    // Whether every size added is among those kept.
    bool Complete() const { return !tooMany; }
    int Count() const {
        int n = largeCount;
        for (const std::uint64_t word : small) {
            n += std::popcount(word);
        }
        return n;
    }
    // Calls `visit` with each size kept, ascending.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (std::uint32_t word = 0; word < kMapped / 64; ++word) {
            for (std::uint64_t bits = small[word]; bits != 0; bits &= bits - 1) {
                visit(word * 64 + static_cast<std::uint32_t>(std::countr_zero(bits)));
            }
        }
        for (int i = 0; i < largeCount; ++i) {
            visit(large[i]);
        }
    }

private:
    static constexpr std::uint32_t kMapped = 4096;
    std::array<std::uint64_t, kMapped / 64> small{};
    // Only the first `largeCount` mean anything.
    std::array<std::uint32_t, kKept> large;
    int largeCount = 0;
    bool tooMany = false;
};

}  // namespace morvane
