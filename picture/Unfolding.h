#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "PackRect.h"

namespace morvane {

// How a packing unfolds, one frame more at a time, in the tool's GIF and in
// the page alike. Browsers show shorter delays than 2 hundredths as 10: a
// packing unfolds in about 4 seconds, as fast as that allows, and its last
// frame stays a second.
inline constexpr int kUnfoldSeconds = 4;
inline constexpr int kShortestUnfoldDelay = 2;
inline constexpr int kLongestUnfoldDelay = 10;
inline constexpr int kLastUnfoldDelay = 100;
// At most this many frames, so that an unfolding lasts at most about 10
// seconds (449 x 2 hundredths and the last frame's second) whatever the
// list: a longer list shows several placements a frame.
inline constexpr std::size_t kMaxUnfoldFrames = 450;

// The hundredths of a second each frame of an unfolding of `frames` stays.
constexpr int UnfoldFrameDelay(std::size_t frames) {
    const auto even = static_cast<int>(kUnfoldSeconds * 100 / std::max<std::size_t>(frames, 1));
    return std::clamp(even, kShortestUnfoldDelay, kLongestUnfoldDelay);
}

// The steps (rectangles tried, in packed order) that the frames of the
// unfolding of `packed` up to `step` show: a frame after every placement,
// or after every n-th of them when there are more than kMaxUnfoldFrames; a
// misfit adds no frame. The last frame shows `step` itself, and a packing
// that placed nothing is that one frame. `packed` is the list as the whole
// packing leaves it.
std::vector<std::size_t> UnfoldSteps(const PackRectList& packed, std::size_t step);

}  // namespace morvane
