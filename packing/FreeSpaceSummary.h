#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace morvane {

// The kernels of the free-leaf index's summaries: one entry's summary from
// its own class and size along and its treap children's, the loop that every
// update of the index runs. Inline, as each update runs several of them.
using FreeSpaceSummary = std::array<std::uint8_t, 16>;

// A byte a class: class c holds the largest rank along of the leaves whose
// class across is at least c. The leaf itself counts in the classes up to
// `widest` with `tallest`. References, not pointers: the compiler then knows
// that nothing here overlaps the result, and makes the loop a few vector
// operations.
[[gnu::always_inline]] inline FreeSpaceSummary CombinedSummary(const FreeSpaceSummary& left,
                                                               const FreeSpaceSummary& right,
                                                               std::uint8_t widest,
                                                               std::uint8_t tallest) {
    static constexpr FreeSpaceSummary kClasses = [] {
        FreeSpaceSummary classes{};
        for (std::size_t c = 0; c < classes.size(); ++c) {
            classes[c] = static_cast<std::uint8_t>(c);
        }
        return classes;
    }();
    FreeSpaceSummary summary;
    for (std::size_t c = 0; c < summary.size(); ++c) {
        const auto own =
            static_cast<std::uint8_t>(tallest & -static_cast<std::uint8_t>(kClasses[c] <= widest));
        const std::uint8_t below = left[c] > right[c] ? left[c] : right[c];
        summary[c] = below > own ? below : own;
    }
    return summary;
}

// The same with exact sides along, 32 bits for each of four classes.
inline FreeSpaceSummary CombinedSummaryExactly(const FreeSpaceSummary& left,
                                               const FreeSpaceSummary& right, std::uint8_t widest,
                                               std::uint32_t tallest) {
    std::uint32_t a[4];
    std::uint32_t b[4];
    std::uint32_t out[4];
    std::memcpy(a, left.data(), sizeof a);
    std::memcpy(b, right.data(), sizeof b);
    for (std::uint32_t c = 0; c < 4; ++c) {
        const std::uint32_t own = c <= widest ? tallest : 0;
        out[c] = std::max({a[c], b[c], own});
    }
    FreeSpaceSummary summary;
    std::memcpy(summary.data(), out, sizeof out);
    return summary;
}

#if defined(__i386__) && !defined(__SSE2__)
// The 32-bit build must run on processors without SSE2, where the loop is
// done byte by byte; where the processor has it, the same loop compiled for
// it takes a few vector operations instead. Chosen once, at run time.
FreeSpaceSummary CombinedSummaryWithSse2(const FreeSpaceSummary& left,
                                         const FreeSpaceSummary& right, std::uint8_t widest,
                                         std::uint8_t tallest);
FreeSpaceSummary CombinedSummaryByteByByte(const FreeSpaceSummary& left,
                                           const FreeSpaceSummary& right, std::uint8_t widest,
                                           std::uint8_t tallest);

inline bool HasSse2() {
#ifdef MORVANE_WITHOUT_SSE2
    // Built for the tests of the other path, as a processor without SSE2.
    return false;
#endif
    static const bool hasSse2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return hasSse2;
}
#endif

// CombinedSummary in the code this processor runs best.
inline FreeSpaceSummary CombinedSummaryHere(const FreeSpaceSummary& left,
                                            const FreeSpaceSummary& right, std::uint8_t widest,
                                            std::uint8_t tallest) {
#if defined(__i386__) && !defined(__SSE2__)
    return HasSse2() ? CombinedSummaryWithSse2(left, right, widest, tallest)
                     : CombinedSummaryByteByByte(left, right, widest, tallest);
#else
    return CombinedSummary(left, right, widest, tallest);
#endif
}

// A word at a time: compared as arrays, WebAssembly's build went byte by
// byte, in the loop that most updates run through.
inline bool SameSummary(const FreeSpaceSummary& a, const FreeSpaceSummary& b) {
    static_assert(sizeof(FreeSpaceSummary) == 16);
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&a1, a.data() + 8, 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&b1, b.data() + 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

}  // namespace morvane
