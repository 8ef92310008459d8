// The helpers' one option loop, on a table like theirs: each option with its
// value in order, the first refusal named, and whole numbers within bounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HelperMain.h"

using namespace morvane;

namespace {

// A helper's options as a test sees them: what was taken, and the message of
// the first refusal (empty when there was none).
struct Read {
    long seconds = 10;
    std::wstring output = L"unset";
    std::string refused;
};

Read ReadArguments(std::vector<std::wstring> arguments) {
    Read read;
    arguments.insert(arguments.begin(), L"helper.exe");
    std::vector<wchar_t*> argv;
    for (std::wstring& argument : arguments)
        argv.push_back(argument.data());
    read.refused = ReadHelperOptions(
        static_cast<int>(argv.size()), argv.data(),
        {{"--output", "DIR",
          [&read](const wchar_t* value) {
              read.output = value;
              return std::string();
          }},
         WholeOption("--seconds", "N", 1, 3600, read.seconds, "--seconds: 1 to 3600")});
    return read;
}

TEST(HelperOptions, TakesEachOptionsValueInOrderAndNamesTheFirstRefusal) {
    const std::string unknown = "unknown option (use --output DIR, --seconds N)";
    const std::string noValue = "every option needs a value";
    struct Case {
        std::vector<std::wstring> arguments;
        long seconds;
        std::wstring output;
        std::string refused;
    };
    const Case cases[] = {
        {{}, 10, L"unset", ""},
        {{L"--seconds", L"5", L"--output", L"d"}, 5, L"d", ""},
        // The last of an option given twice; a value that looks like an option.
        {{L"--seconds", L"5", L"--seconds", L"7", L"--output", L"--seconds"}, 7, L"--seconds", ""},
        {{L"--output", L""}, 10, L"", ""},
        {{L"--seconds"}, 10, L"unset", noValue},
        // A last argument without a value is refused so whatever its name.
        {{L"--output", L"d", L"--bogus"}, 10, L"d", noValue},
        {{L"--bogus", L"1", L"--seconds", L"5"}, 10, L"unset", unknown},
        {{L"--Seconds", L"5"}, 10, L"unset", unknown},
        {{L"--seconds=5", L"x"}, 10, L"unset", unknown},
        // What came before a refusal was taken, nothing after it.
        {{L"--seconds", L"5", L"--seconds", L"0", L"--output", L"d"},
         5,
         L"unset",
         "--seconds: 1 to 3600"},
    };
    for (const Case& c : cases) {
        std::wstring shown;
        for (const std::wstring& argument : c.arguments)
            shown += L" [" + argument + L"]";
        SCOPED_TRACE(std::string(shown.begin(), shown.end()));
        const Read read = ReadArguments(c.arguments);
        EXPECT_EQ(read.refused, c.refused);
        EXPECT_EQ(read.seconds, c.seconds);
        EXPECT_TRUE(read.output == c.output);
    }
}

TEST(HelperOptions, AWholeNumberIsTakenFromTheLowestToTheHighestOnly) {
    // What the number is left as: refused values leave it alone.
    constexpr long kLeft = 42;
    struct Case {
        const wchar_t* text;
        long number;
    };
    const Case cases[] = {
        {L"1", 1},      {L"3600", 3600},
        {L"0", kLeft},  {L"3601", kLeft},
        {L"-1", kLeft}, {L"1e3", kLeft},
        {L"5x", kLeft}, {L"", kLeft},
        {L"x", kLeft},  {L"99999999999999999999", kLeft},
    };
    for (const Case& c : cases) {
        const std::wstring text = c.text;
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        long number = kLeft;
        EXPECT_EQ(ParseWhole(c.text, 1, 3600, number), c.number != kLeft);
        EXPECT_EQ(number, c.number);
    }
}

}  // namespace
