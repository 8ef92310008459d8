#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace morvane;

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A clock that moves on by `step` at every reading.
ProgressLine::Clock SteppingClock(milliseconds step) {
    auto now = std::make_shared<steady_clock::time_point>();
    return [now, step] { return *now += step; };
}

std::string RunProgress(bool enabled, milliseconds step, std::uint32_t total) {
    std::ostringstream err;
    {
        ProgressLine progress(err, enabled, total, SteppingClock(step));
        for (std::uint32_t done = 1; done <= total; ++done) {
            progress.Update(done);
        }
    }
    return err.str();
}

TEST(ProgressLineTest, ShowsOnlyOnATerminalAndOnlyForWorkBeyondASecond) {
    EXPECT_EQ(RunProgress(false, milliseconds(400), 10), "");
    EXPECT_EQ(RunProgress(true, milliseconds(50), 10), "");  // half a second in all
    const std::string shown = RunProgress(true, milliseconds(400), 10);
    // The clock reads 400 ms more at each step: a second has gone by at the
    // third.
    EXPECT_EQ(shown.rfind("\rgeneration 3 of 10", 0), 0u) << shown;
    EXPECT_NE(shown.find("\rgeneration 9 of 10"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
    const std::string cleared = "\r" + std::string(std::string("generation 9 of 10").size(), ' ');
    EXPECT_EQ(shown.substr(shown.size() - cleared.size() - 1), cleared + "\r") << shown;
}

TEST(ProgressLineTest, RedrawsAtMostTenTimesASecondAndCoversALongerLine) {
    std::ostringstream err;
    ProgressLine progress(err, true, 100000, SteppingClock(milliseconds(10)));
    for (std::uint32_t done = 1; done <= 300; ++done) {
        progress.Update(done);
    }
    // Three seconds in all: drawn at 1 s and then every 100 ms.
    std::size_t draws = 0;
    for (const char c : err.str()) {
        draws += c == '\r';
    }
    EXPECT_EQ(draws, 21u);
    EXPECT_NE(err.str().find("\rgeneration 110 of 100000"), std::string::npos);
    EXPECT_EQ(err.str().find("\rgeneration 105 of 100000"), std::string::npos);

    progress.Clear();
    err.str("");
    progress.Update(99999);
    progress.Clear();
    EXPECT_EQ(err.str(), "\rgeneration 99999 of 100000\r" + std::string(26, ' ') + "\r");
}

}  // namespace
