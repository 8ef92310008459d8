/*
 * Compiles the inlined CombinedSummary loop twice for 32-bit x86 builds without SSE2, giving
 * CombinedSummaryHere two functions to choose from at run time. Other builds get no code from it.
 */
#include "FreeSpaceSummary.h"

namespace morvane {

#if defined(__i386__) && !defined(__SSE2__)
// Call only after HasSse2 has returned true.
[[gnu::target("sse2")]] FreeSpaceSummary CombinedSummaryWithSse2(const FreeSpaceSummary& left,
                                                                 const FreeSpaceSummary& right,
                                                                 std::uint8_t widest,
                                                                 std::uint8_t tallest) {
    return CombinedSummary(left, right, widest, tallest);
}

FreeSpaceSummary CombinedSummaryByteByByte(const FreeSpaceSummary& left,
                                           const FreeSpaceSummary& right, std::uint8_t widest,
                                           std::uint8_t tallest) {
    return CombinedSummary(left, right, widest, tallest);
}
#endif

}  // namespace morvane
