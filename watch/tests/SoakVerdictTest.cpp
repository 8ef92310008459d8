// The soak's verdict from its samples and Morvane's exit code: each fault
// alone fails it, whatever the rest says.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SoakVerdict.h"
#include "Timing.h"

using namespace morvane;

namespace {

using Picture = SoakSample::Picture;

// A minute of a sound program: a sample every 5 s, half a second after a
// tick, each showing the generation of its time, every counter flat.
std::vector<SoakSample> CleanMinute() {
    std::vector<SoakSample> samples;
    for (std::uint64_t t = 500; t <= 60000; t += 5000) {
        SoakSample s;
        s.elapsedMs = t;
        s.shown = static_cast<std::uint32_t>(1 + t / kPeriodMs);
        s.residentKb = 23832;
        s.gdiObjects = 77;
        s.handles = 31;
        samples.push_back(s);
    }
    return samples;
}

// The sample at about `seconds` into the minute.
SoakSample& At(std::vector<SoakSample>& samples, int seconds) {
    return samples.at(static_cast<std::size_t>(seconds / 5));
}

struct VerdictCase {
    const char* what;
    std::function<void(std::vector<SoakSample>&)> change;
    std::optional<std::uint32_t> exitCode;
    bool pass;
    // A line of the verdict that says why.
    const char* says;
};

TEST(SoakVerdict, FailsOnEachFaultAloneAndPassesOnlyASoundRun) {
    const auto none = [](std::vector<SoakSample>&) {};
    const VerdictCase cases[] = {
        {"a clean run", none, 0, true, "pictures: 12 of 12 samples"},
        {"a clean run, Morvane ending with 1", none, 1, false, "exited with code 1"},
        {"a clean run, Morvane ending with -1", none, 0xFFFFFFFFu, false, "exited with code -1"},
        {"a clean run, Morvane never ending", none, std::nullopt, false, "did not end"},
        {"a wrong picture, exit 0", [](auto& s) { At(s, 30).shown = 0; }, 0, false,
         "pictures: 11 of 12 samples"},
        {"a picture ahead of the clock, exit 0",
         [](auto& s) { At(s, 30).shown = LatestGeneration(At(s, 30).elapsedMs) + 1; }, 0, false,
         "pictures: 11 of 12"},
        {"a picture behind the allowed lag, exit 0",
         [](auto& s) { At(s, 30).shown = EarliestGeneration(At(s, 30).elapsedMs) - 1; }, 0, false,
         "pictures: 11 of 12"},
        {"a picture at the allowed lag",
         [](auto& s) { At(s, 30).shown = EarliestGeneration(At(s, 30).elapsedMs); }, 0, true,
         "pictures: 12 of 12"},
        {"an unreadable picture", [](auto& s) { At(s, 30).picture = Picture::kNotRead; }, 0, false,
         "pictures: 11 of 12"},
        {"the window gone", [](auto& s) { s.back().picture = Picture::kWindowGone; }, 0, false,
         "pictures: 11 of 12"},
        {"memory grown beyond the margin",
         [](auto& s) { s.back().residentKb = *s.back().residentKb + kResidentMarginKb + 1; }, 0,
         false, "resident memory/kB: 23832 at 10.5 s, growth +1025 (margin 1024): GROWS"},
        {"memory grown by the margin",
         [](auto& s) { s.back().residentKb = *s.back().residentKb + kResidentMarginKb; }, 0, true,
         "growth +1024 (margin 1024): flat"},
        {"a GDI object too many", [](auto& s) { At(s, 40).gdiObjects = 77 + kGdiMargin + 1; }, 0,
         false, "GDI objects: 77 at 10.5 s, growth +2 (margin 1): GROWS"},
        {"handles grown beyond the margin",
         [](auto& s) { At(s, 20).handles = 31 + kHandleMargin + 1; }, 0, false,
         "handles: 31 at 10.5 s, growth +3 (margin 2): GROWS"},
        {"growth while settling, before the baseline",
         [](auto& s) {
             At(s, 0).residentKb = 10000;
             At(s, 5).gdiObjects = 60;
         },
         0, true, "resident memory/kB: 23832 at 10.5 s, growth +0"},
        {"a counter unreadable after the baseline", [](auto& s) { At(s, 50).handles.reset(); }, 0,
         false, "handles: not readable at 50.5 s"},
        {"no samples", [](auto& s) { s.clear(); }, 0, false, "pictures: 0 of 0"},
    };
    for (const VerdictCase& c : cases) {
        std::vector<SoakSample> samples = CleanMinute();
        c.change(samples);
        const SoakVerdict verdict = JudgeSoak(samples, c.exitCode);
        std::string lines;
        for (const std::string& line : verdict.lines) {
            lines += line + "\n";
        }
        EXPECT_EQ(verdict.pass, c.pass) << c.what << ":\n" << lines;
        EXPECT_NE(lines.find(c.says), std::string::npos) << c.what << ":\n" << lines;
    }
}

TEST(SoakVerdict, NamesWhyAPictureIsWrong) {
    struct Case {
        Picture picture;
        std::uint32_t shown;
        const char* fault;
    };
    // At 30.5 s the clock allows generations 29 to 32.
    for (const Case& c :
         {Case{Picture::kRead, 31, ""}, Case{Picture::kRead, 29, ""}, Case{Picture::kRead, 32, ""},
          Case{Picture::kRead, 28, "lags the clock"},
          Case{Picture::kRead, 33, "ahead of the clock"}, Case{Picture::kRead, 0, "no generation"},
          Case{Picture::kNotRead, 31, "no picture"},
          Case{Picture::kWindowGone, 31, "window gone"}}) {
        SoakSample sample;
        sample.elapsedMs = 30500;
        sample.picture = c.picture;
        sample.shown = c.shown;
        EXPECT_EQ(PictureFault(sample), c.fault) << "shown " << c.shown;
    }
}

}  // namespace
