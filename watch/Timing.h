#pragma once

#include <cstdint>

namespace morvane {

// How long the harness waits for Morvane, and which generation it may show
// when. Every check of the running program takes its times from here.

// From the start of the process to its window on the screen; Wine's first
// start in a prefix is the slow one.
inline constexpr std::uint32_t kWindowTimeoutMs = 15000;
// From the close box (or File > Exit) to the end of the process.
inline constexpr std::uint32_t kExitTimeoutMs = 10000;

// A read of the client area counts once two reads this far apart agree (a
// repaint is never caught half done); reading gives up after the timeout.
inline constexpr std::uint32_t kSettleMs = 40;
inline constexpr std::uint32_t kSettleTimeoutMs = 3000;

// The program's timer makes a new generation every period.
inline constexpr std::uint64_t kPeriodMs = 1000;

// The clock rule: a picture may lag, never lead by more than half a second.
// The program sets its timer right after its window shows and ticks never
// come early, so a picture can lead the watcher's clock only by how late the
// window was found, at most kFoundLateMs. Ticks do come late on a loaded
// machine, and each late one delays the rest.
inline constexpr std::uint64_t kFoundLateMs = 500;

// The latest generation (1-based) the window may show `elapsedMs` after it
// was found.
constexpr std::uint32_t LatestGeneration(std::uint64_t elapsedMs) {
    return static_cast<std::uint32_t>(1 + (elapsedMs + kFoundLateMs) / kPeriodMs);
}

// How far a long run may lag: 2 s, plus 1 % of the time elapsed, since each
// late tick delays every later one.
inline constexpr std::uint64_t kLagMs = 2000;
inline constexpr std::uint64_t kLagPerMille = 10;

// The earliest generation a soak still takes as on time `elapsedMs` after
// the window was found.
constexpr std::uint32_t EarliestGeneration(std::uint64_t elapsedMs) {
    const std::uint64_t lag = kLagMs + elapsedMs * kLagPerMille / 1000;
    return static_cast<std::uint32_t>(1 + (elapsedMs > lag ? (elapsedMs - lag) / kPeriodMs : 0));
}

}  // namespace morvane
