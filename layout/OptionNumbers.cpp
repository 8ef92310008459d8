/*
 * Takes apart the text of numbers and sizes: SplitSize cuts a size in two without looking at the
 * halves, and ReadWholeNumber judges one number and sets `value` only when it returns Ok.
 */
#include "OptionNumbers.h"

namespace morvane {

NumberRead ReadWholeNumber(std::string_view text, std::uint32_t least, std::uint32_t most,
                           std::uint32_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return NumberRead::NotANumber;
    }
    std::uint64_t read = 0;
    // With `most` 100, "1234" goes 1, 12, 123 and stays there, above the range. A step from at
    // most 2^32 - 1 cannot overflow 64 bits.
    for (const char digit : digits) {
        // Saturates: anything this large is out of range anyway.
        read = read > std::uint64_t{most} ? read : read * 10 + static_cast<unsigned>(digit - '0');
    }
    if ((negative && read != 0) || read < least || read > most) {
        return NumberRead::OutOfRange;
    }
    value = static_cast<std::uint32_t>(read);
    return NumberRead::Ok;
}

bool SplitSize(std::string_view text, std::string_view& width, std::string_view& height) {
    std::size_t times = text.find_first_of("xX");
    std::size_t sign = 1;
    if (times == std::string_view::npos) {
        // Sought only when there is no x. It is two bytes in UTF-8, so `sign` skips both.
        times = text.find("\xC3\x97");  // ×
        sign = 2;
    }
    if (times == std::string_view::npos) {
        return false;
    }
    width = text.substr(0, times);
    height = text.substr(times + sign);
    return true;
}

}  // namespace morvane
