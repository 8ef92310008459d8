/*
 * Turns a soak's samples and exit code into a pass flag and report lines. JudgeSoak counts the
 * samples in which PictureFault finds something, picks a baseline sample, has JudgeGrowth measure
 * each counter from there, and looks at the exit code last. A failed check does not stop the later
 * ones, so the report still covers them.
 */
#include "SoakVerdict.h"

#include <algorithm>
#include <cstdio>

#include "Timing.h"

namespace morvane {

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // Longer text is cut to 159 characters plus the terminator.
    char line[160];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

// Growth of one counter over the baseline; false (and a line saying so)
// beyond the margin or when a sample could not read it.
template <typename T>
bool JudgeGrowth(const char* name, const std::vector<SoakSample>& samples, std::size_t baseline,
                 std::optional<T> SoakSample::*field, std::int64_t margin,
                 std::vector<std::string>& lines) {
    // `field` selects the counter, so one body serves the 64-bit memory size and the 32-bit
    // counts.
    const auto& base = samples[baseline].*field;
    if (!base) {
        lines.push_back(Format("%s: not readable", name));
        return false;
    }
    // Keeps the highest rise, not the last one: from a base of 5000, readings of 5600 and 4900
    // give 600. Starting at 0 makes a counter that only shrinks report +0.
    std::int64_t growth = 0;
    for (std::size_t i = baseline; i < samples.size(); ++i) {
        const auto& value = samples[i].*field;
        if (!value) {
            lines.push_back(Format("%s: not readable at %.1f s", name,
                                   static_cast<double>(samples[i].elapsedMs) / 1000.0));
            return false;
        }
        // Subtracted as signed values, since a reading below the base would wrap around in
        // unsigned arithmetic.
        growth =
            std::max(growth, static_cast<std::int64_t>(*value) - static_cast<std::int64_t>(*base));
    }
    const bool flat = growth <= margin;
    lines.push_back(Format(
        "%s: %lld at %.1f s, growth %+lld (margin %lld): %s", name, static_cast<long long>(*base),
        static_cast<double>(samples[baseline].elapsedMs) / 1000.0, static_cast<long long>(growth),
        static_cast<long long>(margin), flat ? "flat" : "GROWS"));
    return flat;
}

}  // namespace

std::string PictureFault(const SoakSample& sample) {
    switch (sample.picture) {
        case SoakSample::Picture::kWindowGone:
            return "window gone";
        case SoakSample::Picture::kNotRead:
            return "no picture";
        case SoakSample::Picture::kRead:
            break;
    }
    // Tested before the clock bounds: the earliest generation is at least 1, so 0 would otherwise
    // be reported as a lag.
    if (sample.shown == 0) {
        return "no generation";
    }
    // At 10500 ms the lag allowed is 2105 ms, so generations 9 to 12 pass, 8 lags and 13 is ahead.
    if (sample.shown < EarliestGeneration(sample.elapsedMs)) {
        return "lags the clock";
    }
    if (sample.shown > LatestGeneration(sample.elapsedMs)) {
        return "ahead of the clock";
    }
    return "";
}

SoakVerdict JudgeSoak(const std::vector<SoakSample>& samples,
                      std::optional<std::uint32_t> exitCode) {
    SoakVerdict verdict;
    bool pass = !samples.empty();
    const auto faults = static_cast<std::size_t>(
        std::count_if(samples.begin(), samples.end(),
                      [](const SoakSample& s) { return !PictureFault(s).empty(); }));
    verdict.lines.push_back(Format("pictures: %zu of %zu samples the expected generation",
                                   samples.size() - faults, samples.size()));
    pass = pass && faults == 0;
    if (!samples.empty()) {
        std::size_t baseline = 0;
        // Samples at 500, 5500 and 10500 ms give index 2. The bound stops at the last sample,
        // which a shorter run then compares with itself.
        while (baseline + 1 < samples.size() && samples[baseline].elapsedMs < kBaselineAfterMs) {
            ++baseline;
        }
        // The call stands left of `&& pass` so that it runs, and adds its line, even after an
        // earlier failure.
        pass = JudgeGrowth("resident memory/kB", samples, baseline, &SoakSample::residentKb,
                           kResidentMarginKb, verdict.lines) &&
               pass;
        pass = JudgeGrowth("GDI objects", samples, baseline, &SoakSample::gdiObjects, kGdiMargin,
                           verdict.lines) &&
               pass;
        pass = JudgeGrowth("handles", samples, baseline, &SoakSample::handles, kHandleMargin,
                           verdict.lines) &&
               pass;
    }
    if (!exitCode) {
        verdict.lines.push_back("Morvane did not end after the close box");
        pass = false;
    } else {
        // Read as Windows does: 0xFFFFFFFF is -1.
        verdict.lines.push_back(Format("Morvane exited with code %ld",
                                       static_cast<long>(static_cast<std::int32_t>(*exitCode))));
        pass = pass && *exitCode == 0;
    }
    verdict.pass = pass;
    return verdict;
}

}  // namespace morvane
