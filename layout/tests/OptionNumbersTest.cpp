/*
 * Runs two tables of texts through ReadWholeNumber and SplitSize, each row holding the input and
 * the result expected. The number reader must tell malformed text from a number outside its
 * limits; the splitter only cuts, leaving odd or empty parts as they are.
 */
#include "OptionNumbers.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

TEST(OptionNumbersTest, WholeNumbersAreDigitsWithinTheirRange) {
    struct Case {
        std::string text;
        std::uint32_t least, most;
        NumberRead read;
        std::uint32_t value;
    };
    // A minus before digits still makes a number, so "-1" is OutOfRange, not NotANumber; "-0"
    // counts as 0 and fails only where least is 1.
    const Case cases[] = {
        {"512", 1, 4096, NumberRead::Ok, 512},
        {"0512", 1, 4096, NumberRead::Ok, 512},
        {"000000000000000000001", 1, 4096, NumberRead::Ok, 1},
        {"-0", 0, 10, NumberRead::Ok, 0},
        {"4294967295", 0, 4294967295u, NumberRead::Ok, 4294967295u},
        {"4294967296", 0, 4294967295u, NumberRead::OutOfRange, 0},
        {"99999999999999999999999", 1, 4096, NumberRead::OutOfRange, 0},
        {"0", 1, 4096, NumberRead::OutOfRange, 0},
        {"4097", 1, 4096, NumberRead::OutOfRange, 0},
        {"-1", 0, 10, NumberRead::OutOfRange, 0},
        {"-0", 1, 10, NumberRead::OutOfRange, 0},
        {"", 0, 10, NumberRead::NotANumber, 0},
        {"-", 0, 10, NumberRead::NotANumber, 0},
        {"+1", 0, 10, NumberRead::NotANumber, 0},
        {" 1", 0, 10, NumberRead::NotANumber, 0},
        {"1.0", 0, 10, NumberRead::NotANumber, 0},
        {"1e3", 0, 10000, NumberRead::NotANumber, 0},
        {"--0", 0, 10, NumberRead::NotANumber, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t value = 0;
        EXPECT_EQ(ReadWholeNumber(c.text, c.least, c.most, value), c.read) << c.text;
        // The 0 in the failing rows is filler: what a failed read leaves in value is not checked.
        if (c.read == NumberRead::Ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(OptionNumbersTest, ASizeIsSplitAtItsFirstSign) {
    struct Case {
        std::string text;
        bool split;
        std::string width, height;
    };
    // The literal after \x97 is separate because a hex escape would otherwise take in the digits
    // 40.
    const Case cases[] = {
        {"64x40", true, "64", "40"},
        {"64X40", true, "64", "40"},
        {"64\xC3\x97" "40", true, "64", "40"},
        {"x40", true, "", "40"},
        {"64x", true, "64", ""},
        {"1x2x3", true, "1", "2x3"},
        {"6440", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string_view width, height;
        // A wrong verdict ends the whole test here, so the parts are never compared after it.
        ASSERT_EQ(SplitSize(c.text, width, height), c.split) << c.text;
        if (c.split) {
            EXPECT_EQ(width, c.width) << c.text;
            EXPECT_EQ(height, c.height) << c.text;
        }
    }
}

}  // namespace
}  // namespace morvane
