#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AtlasData.h"
#include "ImageNames.h"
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

// The options as given: each one seen, with its value (empty for an option
// that takes none), by a name that outlives it. Every option may be given
// once.
class GivenOptions {
public:
    bool Has(std::string_view name) const { return values_.count(name) != 0; }
    std::optional<std::string> Value(std::string_view name) const {
        const auto found = values_.find(name);
        return found == values_.end() ? std::nullopt : std::optional(found->second);
    }
    void Add(std::string_view name, std::string value) {
        if (!values_.emplace(name, std::move(value)).second) {
            throw BadInput{std::string(name) + " is given more than once"};
        }
    }
    // Another option's value, or none, for a job that changes one.
    void Set(std::string_view name, std::string value) { values_[name] = std::move(value); }
    void Remove(std::string_view name) { values_.erase(name); }

private:
    std::map<std::string_view, std::string> values_;
};

// What the options ask for, checked as a whole: the outputs, the
// generations or the list, and how they are packed and shown.
struct LayoutJob {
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
    // --edge E, --extrude X, --rotate.
    std::optional<std::uint32_t> edge;
    std::uint32_t extrude = 0;
    bool rotate = false;
    // --size auto, --pot, --max-size WxH.
    bool autoSize = false;
    bool powersOfTwo = false;
    std::uint32_t maxWidth = kLargestSide;
    std::uint32_t maxHeight = kLargestSide;
    std::size_t maxSheets = 1;
    std::optional<std::uint32_t> step;
    // --show K: the sheet, from 1, that a step view of several shows.
    std::uint32_t show = 1;
    // --step with --input as given: checked against the list's length once
    // that is known, and then the step.
    std::optional<std::string> listStep;
    bool leaves = false;
    std::vector<std::string> images;
    // --images-from FILE|-: the images' paths are its lines, once read.
    std::optional<std::string> imagesFrom;
    std::optional<std::string> atlas;
    // --trim: images are packed without their transparent margins.
    bool trim = false;
    // --alias: images of identical pixels share one place.
    bool alias = false;
    // --premultiply: the atlas's pixels premultiplied by their alpha.
    bool premultiply = false;
    // --names RULE and --strip-extension.
    ImageNaming naming;
    // --data FILE and --format: the atlas's description in a file (one a
    // sheet, named as the sheets are, where the format is one a sheet).
    std::optional<std::string> data;
    AtlasFormat format = AtlasFormat::Hash;
    bool borders = false;
    // The options it was made of: what a hint changes to place its misfits.
    GivenOptions given;

    // One packing shown: a picture, JSON or an unfolding.
    bool OneView() const { return png || svg || json || unfold; }
    // A list of one's own, read from a file or made of images.
    bool OwnList() const { return input || !images.empty() || imagesFrom; }
    // A packing shown part-way, with its tree or placement by placement:
    // of a list on several sheets, the one sheet --show chooses.
    bool StepView() const { return step || listStep || leaves || unfold; }
};

// The job that `given` asks for: its options in a combination that goes
// together (the first rule that refuses it is told) and its numbers in
// range. Throws BadInput, and std::bad_alloc.
LayoutJob MakeLayoutJob(const GivenOptions& given);

// The combination rules alone, which the page also follows: BadInput
// telling the first rule that refuses `given`, in the order of the rules.
void CheckCombinations(const GivenOptions& given);

// The sheet that --show K asks for (from 1) among the `sheets` packed:
// BadInput naming how many there are when there is none of that number.
// The page follows the same rule for its `show`.
void CheckShownSheet(std::uint32_t shown, std::size_t sheets);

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

PictureLimit PictureLimitOf(const LayoutJob& job);

}  // namespace morvane
