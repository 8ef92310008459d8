#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

// What one sample of a soak saw of the running program.
struct SoakSample {
    enum class Picture {
        kRead,        // the client area was read; `shown` says what it was
        kNotRead,     // the window is there, its client area could not be read
        kWindowGone,  // the window no longer exists
    };

    // Since the window was found.
    std::uint64_t elapsedMs = 0;
    Picture picture = Picture::kRead;
    // The generation the picture is, searched well beyond what the clock
    // allows so that a leading or lagging picture is still named; 0 when it
    // is no generation.
    std::uint32_t shown = 0;
    // Empty where a counter could not be read.
    std::optional<std::uint64_t> residentKb;
    std::optional<std::uint32_t> gdiObjects;
    std::optional<std::uint32_t> handles;
};

// Growth over the baseline that still counts as noise. A sample may fall
// inside a paint, which holds one brush at a time.
inline constexpr std::int64_t kResidentMarginKb = 1024;
inline constexpr std::int64_t kGdiMargin = 1;
inline constexpr std::int64_t kHandleMargin = 2;
// Wine and the program settle in the first seconds: the baseline is the
// first sample from then on (the last one, in a run that is shorter).
inline constexpr std::uint64_t kBaselineAfterMs = 10000;

// Why the sample's picture is not the generation the clock rule allows at
// its time ("window gone", "no picture", "no generation", "lags the clock",
// "ahead of the clock"); empty when it is.
std::string PictureFault(const SoakSample& sample);

struct SoakVerdict {
    bool pass = false;
    // What was judged, one line each: the pictures, every counter's growth,
    // how Morvane ended.
    std::vector<std::string> lines;
};

// Judges a soak from its samples and Morvane's exit code after the close box
// (empty: it did not end). It passes only when there are samples, every
// picture is on time, every counter was read in every sample from the
// baseline on and grew by no more than its margin, and Morvane ended with 0;
// each of these alone fails it.
SoakVerdict JudgeSoak(const std::vector<SoakSample>& samples,
                      std::optional<std::uint32_t> exitCode);

}  // namespace morvane
