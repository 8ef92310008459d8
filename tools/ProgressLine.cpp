/*
 * Keeps one terminal line up to date without flooding it. Update puts a count into words and hands
 * it to Show, which decides by the clock whether to draw. Show and Clear share shownWidth_, the
 * columns now on screen, where 0 means that no line is up.
 */
#include "ProgressLine.h"

#include <ostream>
#include <utility>

namespace morvane {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

ProgressLine::ProgressLine(std::ostream& err, bool enabled, std::uint32_t total, Clock now)
    : err_(err), enabled_(enabled), total_(total), now_(std::move(now)) {
    if (enabled_) {
        start_ = now_();
    }
}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::Update(std::uint32_t done) {
    if (!enabled_ || done >= total_) {
        return;
    }
    Show("generation " + std::to_string(done) + " of " + std::to_string(total_));
}

void ProgressLine::Show(const std::string& text) {
    if (!enabled_) {
        return;
    }
    const auto now = now_();
    // The redraw limit counts only while a line is up: one drawn at 1.00 s holds back 1.05 s, but
    // after Clear 1.05 s draws.
    if (now - start_ < kQuietStart || (shownWidth_ != 0 && now - lastDrawn_ < kRedrawEvery)) {
        return;
    }
    lastDrawn_ = now;
    // Spaces cover what a longer earlier line left; a terminal escape would
    // not work on every console.
    const std::size_t width = text.size() < shownWidth_ ? shownWidth_ : text.size();
    err_ << '\r' << text << std::string(width - text.size(), ' ') << std::flush;
    shownWidth_ = width;
}

void ProgressLine::Clear() {
    if (shownWidth_ != 0) {
        err_ << '\r' << std::string(shownWidth_, ' ') << '\r' << std::flush;
        shownWidth_ = 0;
    }
}

}  // namespace morvane
