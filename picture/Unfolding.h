#pragma once

#include <algorithm>
#include <cstddef>

// How a packing unfolds, one frame more at a time, in the tool's GIF and in
// the page alike. Browsers show shorter delays than 2 hundredths as 10: a
// packing unfolds in about 4 seconds, as fast as that allows, and its last
// frame stays a second.
inline constexpr int kUnfoldSeconds = 4;
inline constexpr int kShortestUnfoldDelay = 2;
inline constexpr int kLongestUnfoldDelay = 10;
inline constexpr int kLastUnfoldDelay = 100;

// The hundredths of a second each frame of an unfolding of `frames` stays.
constexpr int UnfoldFrameDelay(std::size_t frames) {
    const auto even = static_cast<int>(kUnfoldSeconds * 100 / std::max<std::size_t>(frames, 1));
    return std::clamp(even, kShortestUnfoldDelay, kLongestUnfoldDelay);
}
