#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Packing.h"

namespace morvane {

inline constexpr std::uint32_t kMaxGifFrames = 1000;
inline constexpr std::uint32_t kDefaultGifFrames = 10;
// A PNG or atlas is painted and written a band of rows at a time, but a
// picture larger than this is more than a viewer or a game takes.
inline constexpr std::uint32_t kMaxPngSide = 16384;

// A command line that cannot be run, found while parsing it or, for what
// only the list's length decides, once the list is read: exit code 2, the
// problem and the usage on `err`, nothing on `out`.
struct BadInput {
    std::string problem;
};

// What an option takes after it. A file is one to write, which may not be
// "-"; a value is a number or the list to read, where "-" is standard input;
// values are one or more words up to the next option.
enum class Takes { Nothing, Value, File, Values };

// One option of the tool: its name, what it takes and the value's name in
// the help, its help as the help's lines (none for an option that another
// one's help explains), and the group the man page lists it under.
struct OptionRow {
    std::string_view name;
    Takes takes;
    std::string_view value;
    std::string_view help;
    std::string_view group;
};

// Every option the tool knows, in the order the help lists them.
std::span<const OptionRow> LayoutOptionRows();

// What the command line asks for, checked as a whole.
struct LayoutOptions {
    bool help = false;
    bool version = false;
    std::optional<std::uint32_t> generations;
    std::uint32_t seed = 0;  // the program's own
    bool csv = false;
    bool json = false;
    std::optional<std::string> png;
    std::optional<std::string> svg;
    std::optional<std::string> gif;
    bool unfold = false;
    std::optional<std::uint32_t> generation;
    std::optional<std::string> input;
    std::uint32_t side = kSquareSide;
    // --side auto, --sheet WxH, --padding P, --sheets N|all (0 for all).
    bool autoSide = false;
    std::optional<std::uint32_t> sheetWidth;
    std::uint32_t sheetHeight = 0;
    std::uint32_t padding = 0;
    std::size_t maxSheets = 1;
    std::optional<std::uint32_t> step;
    // --step with --input as given: checked against the list's length once
    // that is known, and then the step.
    std::optional<std::string> listStep;
    bool leaves = false;
    std::vector<std::string> images;
    std::optional<std::string> atlas;
    bool borders = false;

    // One packing shown: a picture, JSON or an unfolding.
    bool OneView() const { return png || svg || json || unfold; }
    // A list of one's own, read from a file or made of images.
    bool OwnList() const { return input || !images.empty(); }
};

// The command line's options, checked: each known and given at most once,
// with the values it needs, in a combination that goes together, its
// numbers in range. Throws BadInput naming the first problem, and
// std::bad_alloc.
LayoutOptions ParseLayoutOptions(int argc, const char* const* argv);

// A whole number between `least` and `most`, or BadInput: whatever its
// size, a number outside the range gets the same message (`context` after
// the range); only text that is not a number at all gets another.
std::uint32_t NumberIn(std::string_view option, std::string_view text, std::uint32_t least,
                       std::uint32_t most, std::string_view context = "");

// The largest sheet side a picture takes, and why, for the option's message.
struct PictureLimit {
    std::uint32_t most = kLargestSide;
    std::string why;
};

PictureLimit PictureLimitOf(const LayoutOptions& options);

// The usage lines, shown after every refused command line; the whole
// --help; and the man page morvane-layout(1) of `version`: all three made
// from the rows.
std::string LayoutUsage();
std::string LayoutHelp();
std::string LayoutManPage(std::string_view version);

}  // namespace morvane
