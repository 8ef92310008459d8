#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace morvane {

// Tells on a terminal how far long work has come: "generation K of N", or
// whatever the work says of itself ("side 1040 (from 1000)"), on one line
// of `err`, drawn over itself with a carriage return and cleared at the
// end, so that nothing of it stays on the screen. It shows only when enabled
// (the caller knows whether `err` is a terminal) and only once the work has
// run for about a second; it is redrawn at most ten times a second.
class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    ProgressLine(std::ostream& err, bool enabled, std::uint32_t total,
                 Clock now = std::chrono::steady_clock::now);
    // Clears the line if it is shown.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Reports that generation `done` of the total is finished.
    void Update(std::uint32_t done);
    // Shows `text` as the line, under the same rules.
    void Show(const std::string& text);
    // Removes the line, so that a message or the shell's prompt starts on a
    // clean line; a later Update may draw it again.
    void Clear();

private:
    std::ostream& err_;
    bool enabled_;
    std::uint32_t total_;
    Clock now_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
    std::size_t shownWidth_ = 0;
};

}  // namespace morvane
