#pragma once

#include <cstdint>
#include <string_view>

namespace morvane {

// The syntax of the numbers and sizes that the tool's options and the
// page's address and forms take: one rule for both.

// The highest generation the tool and the page make.
inline constexpr std::uint32_t kMaxGeneration = 100000;

enum class NumberRead {
    Ok,
    NotANumber,  // not digits, with at most a '-' before them
    OutOfRange,  // digits, but below `least` or above `most` (or negative)
};

// `text` as a whole number from `least` to `most`, in `value`: decimal
// digits, leading zeros allowed, and "-0" read as 0. Any number outside the
// range is OutOfRange whatever its length. Costs one pass over `text`.
NumberRead ReadWholeNumber(std::string_view text, std::uint32_t least, std::uint32_t most,
                           std::uint32_t& value);

// `text` split at the sign between a size's width and height ('x', 'X' or
// '×', as a list writes them) into `width` and `height`, each still to be
// read as a number. False when it holds no such sign.
bool SplitSize(std::string_view text, std::string_view& width, std::string_view& height);

}  // namespace morvane
