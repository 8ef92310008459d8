/*
 * Turns the options given into a checked LayoutJob, or throws BadInput with the message to show.
 * MakeLayoutJob refuses one pair itself, then JobOf runs the table of combination rules and reads
 * the values one by one. The order of the reads matters: the picture limit depends on --png and
 * --atlas, the bound of --generations on --gif, and the meaning of --step on whether a list is
 * given. What depends on the list's length or the sheets packed is left for later, to
 * CheckShownSheet for one.
 */
#include "LayoutJob.h"

#include <iterator>
#include <tuple>
#include <utility>

#include "OptionNumbers.h"
#include "RandomSource.h"
#include "RectListText.h"

namespace morvane {

namespace {

// A combination that the tool refuses: every option of `all` given (the
// first with `value`, when that is set, or with any other where `otherValue`)
// and none of `unless`. The message has {0} and {1} for the options of
// `all`. Only the first rule that refuses is told, so the rows stand in the
// order of their messages.
struct Combination {
    // A rule on one option leaves the second name empty, and an empty name counts as given.
    std::string_view all[2];
    // Any one of these given lifts the rule; empty places are ignored.
    std::string_view unless[4];
    std::string_view message;
    // Compared with the value of `all[0]` alone, so the option whose value matters has to stand
    // first.
    std::string_view value = {};
    bool otherValue = false;
};

constexpr std::string_view kDoesNotGo = "{0} does not go with {1}";
// The same wording with the options swapped, so that a row can list the governing option first:
// {"--input", "--seed"} is told as "--seed does not go with --input".
constexpr std::string_view kNotWithIt = "{1} does not go with {0}";
constexpr std::string_view kListOnly =
    "{0} goes with --input or --images: generations are packed into 512 x 512";
constexpr std::string_view kChoosesOne = "{0} does not go with {1}; --generation N chooses the one";
constexpr std::string_view kNeedsUnfold = "{1} with {0} needs --unfold: a list is one packing";
constexpr std::string_view kNoTurnedFrames =
    "--rotate goes with --format hash or multipack: no loader tested draws a turned frame of "
    "the others";
constexpr std::string_view kMaxSizeOfAuto = "--max-size goes with --size auto or --side auto";

// Read from the top until a row refuses. A row with two options and no `unless` forbids the pair;
// a row with one option and some `unless` makes that option need a companion, as --trim needs
// --images. A new row's place decides which message wins: --csv, --json and --trim together are
// told of the first two, not of the missing --images.
constexpr Combination kCombinations[] = {
    // The outputs exclude each other.
    {{"--csv", "--json"}, {}, kDoesNotGo},
    {{"--csv", "--gif"}, {}, kDoesNotGo},
    {{"--csv", "--png"}, {}, kDoesNotGo},
    {{"--csv", "--svg"}, {}, kDoesNotGo},
    {{"--json", "--gif"}, {}, kDoesNotGo},
    {{"--json", "--png"}, {}, kDoesNotGo},
    {{"--json", "--svg"}, {}, kDoesNotGo},
    {{"--gif", "--png"}, {}, kDoesNotGo},
    {{"--gif", "--svg"}, {}, kDoesNotGo},
    {{"--png", "--svg"}, {}, kDoesNotGo},
    {{"--images", "--input"}, {}, kDoesNotGo},
    {{"--atlas"}, {"--images"}, "--atlas goes with --images: its pixels are the images'"},
    {{"--trim"}, {"--images"}, "--trim goes with --images: it cuts the images' margins"},
    {{"--alias"}, {"--images"}, "--alias goes with --images: it packs identical images once"},
    {{"--names"}, {"--images"}, "--names goes with --images: it names the images"},
    {{"--strip-extension"}, {"--images"}, "--strip-extension goes with --images: it names the images"},
    {{"--atlas", "--csv"}, {}, kNotWithIt},
    {{"--atlas", "--png"}, {}, kNotWithIt},
    {{"--atlas", "--svg"}, {}, kNotWithIt},
    {{"--atlas", "--gif"}, {}, kNotWithIt},
    {{"--atlas", "--step"}, {}, kNotWithIt},
    {{"--atlas", "--leaves"}, {}, kNotWithIt},
    {{"--data"}, {"--atlas"}, "--data goes with --atlas: it describes the atlas's sheets"},
    {{"--format"}, {"--data"}, "--format goes with --data, the file it chooses the form of"},
    {{"--premultiply"},
     {"--atlas"},
     "--premultiply goes with --atlas: it changes the atlas's pixels"},
    {{"--borders"}, {"--png", "--svg", "--gif"}, "--borders goes with --png, --svg or --gif"},
    {{"--unfold"}, {"--gif"}, "--unfold goes with --gif"},
    // A list of one's own is one packing, not a sequence of generations.
    {{"--input", "--seed"}, {}, kNotWithIt},
    {{"--input", "--generation"}, {}, kNotWithIt},
    {{"--input", "--generations"}, {}, kNotWithIt},
    {{"--input", "--gif"}, {"--unfold"}, kNeedsUnfold},
    {{"--images", "--seed"}, {}, kNotWithIt},
    {{"--images", "--generation"}, {}, kNotWithIt},
    {{"--images", "--generations"}, {}, kNotWithIt},
    {{"--images", "--gif"}, {"--unfold"}, kNeedsUnfold},
    {{"--side"}, {"--input", "--images"}, kListOnly},
    {{"--sheet"}, {"--input", "--images"}, kListOnly},
    {{"--padding"}, {"--input", "--images"}, kListOnly},
    {{"--edge"}, {"--input", "--images"}, kListOnly},
    {{"--extrude"}, {"--input", "--images"}, kListOnly},
    {{"--rotate"}, {"--input", "--images"}, kListOnly},
    {{"--format", "--rotate"}, {}, kNoTurnedFrames, "array"},
    {{"--format", "--rotate"}, {}, kNoTurnedFrames, "multiatlas"},
    {{"--format", "--rotate"}, {}, kNoTurnedFrames, "starling"},
    {{"--size"}, {"--input", "--images"}, kListOnly},
    {{"--side", "--size"}, {}, kDoesNotGo},
    {{"--sheet", "--size"}, {}, kDoesNotGo},
    {{"--pot"}, {"--size"}, "--pot goes with --size auto"},
    {{"--max-size"}, {"--size", "--side"}, kMaxSizeOfAuto},
    {{"--side", "--max-size"}, {}, kMaxSizeOfAuto, "auto", true},
    {{"--sheets"}, {"--input", "--images"}, kListOnly},
    {{"--side", "--sheet"}, {}, kDoesNotGo},
    {{"--show"}, {"--input", "--images"}, "--show goes with --input or --images: it chooses a sheet"},
    {{"--show"},
     {"--step", "--leaves", "--unfold"},
     "--show goes with --step, --leaves or --unfold: the other views show every sheet"},
    {{"--generation"},
     {"--png", "--svg", "--json", "--unfold"},
     "--generation goes with --png, --svg, --json or --gif --unfold"},
    {{"--generations", "--png"}, {}, kChoosesOne},
    {{"--generations", "--svg"}, {}, kChoosesOne},
    {{"--generations", "--json"}, {}, kChoosesOne},
    {{"--generations", "--unfold"}, {}, kChoosesOne},
    {{"--leaves", "--csv"},
     {},
     "{0} does not go with {1}, whose rows are rectangles; --json lists the leaves"},
};

// The paths of --images-from are those of --images: every rule of --images
// is its rule, told by the name the user gave.
bool Gives(const GivenOptions& given, std::string_view option) {
    // This one-way substitution lets the table name --images alone and still cover both options;
    // asking for --images-from does not count --images.
    return given.Has(option) || (option == "--images" && given.Has("--images-from"));
}

std::string_view ShownName(const GivenOptions& given, std::string_view option) {
    // Told asks this for the options of a rule that has refused, so when --images is among them
    // and was not given itself, --images-from must have been.
    return option == "--images" && !given.Has(option) ? "--images-from" : option;
}

// `message` with {0} and {1} replaced by the options they stand for.
std::string Told(std::string_view message, const std::string_view (&all)[2],
                 const GivenOptions& given) {
    std::string told;
    for (std::size_t i = 0; i < message.size(); ++i) {
        // A brace is a placeholder when another closes it two characters on; the test of the size
        // keeps that look-ahead inside the message. The character between becomes an index into
        // `all`, so a message may hold {0} and {1} but no other such group.
        if (message[i] == '{' && i + 2 < message.size() && message[i + 2] == '}') {
            told += ShownName(given, all[message[i + 1] - '0']);
            // Together with the loop's own step this passes the three characters of the
            // placeholder.
            i += 2;
        } else {
            told += message[i];
        }
    }
    return told;
}

// A WxH value of `option`, each side from 1 to the picture's limit.
std::pair<std::uint32_t, std::uint32_t> SizeIn(const std::string& option, const std::string& text,
                                               const PictureLimit& limit) {
    std::string_view width, height;
    if (!SplitSize(text, width, height)) {
        throw BadInput{option + " needs WxH, not '" + text + "'"};
    }
    // Braces evaluate in order, so the width is checked first: 0x0 is told of its width. The
    // reason in `limit.why` follows the range in either message.
    return {NumberIn(option + "'s width", width, 1, limit.most, limit.why),
            NumberIn(option + "'s height", height, 1, limit.most, limit.why)};
}

}  // namespace

// Each rule starts as refusing and has to survive three tests: its options are given, the value
// fits, and nothing in `unless` is there. The first survivor is thrown, so later rules are not
// looked at.
void CheckCombinations(const GivenOptions& given) {
    for (const Combination& rule : kCombinations) {
        bool refused = true;
        for (const std::string_view option : rule.all) {
            refused = refused && (option.empty() || Gives(given, option));
        }
        if (refused && !rule.value.empty()) {
            // Without `otherValue` an equal value refuses: --format array with --rotate. With it
            // the sense turns round: for --side 256 with --max-size, "256" == "auto" is false,
            // false != true holds, and the rule refuses; for --side auto it is true != true, and
            // the pair passes.
            refused = (given.Value(rule.all[0]) == rule.value) != rule.otherValue;
        }
        for (const std::string_view rescue : rule.unless) {
            refused = refused && (rescue.empty() || !Gives(given, rescue));
        }
        if (refused) {
            throw BadInput{Told(rule.message, rule.all, given)};
        }
    }
}

void CheckShownSheet(std::uint32_t shown, std::size_t sheets) {
    // Only the upper bound is tested here, as NumberIn has held --show to 1 or more. The default
    // of 1 passes whenever a sheet was packed, so a job without --show can be checked too.
    if (shown > sheets) {
        throw BadInput{sheets == 1 ? "--show must be 1 (one sheet is packed), not " +
                                         std::to_string(shown)
                                   : "--show must be between 1 and " + std::to_string(sheets) +
                                         " (the sheets packed), not " + std::to_string(shown)};
    }
}

// Both failures throw, so the return is reached only with a number inside the range, both ends
// included.
std::uint32_t NumberIn(std::string_view option, std::string_view text, std::uint32_t least,
                       std::uint32_t most, std::string_view context) {
    std::uint32_t value = 0;
    switch (ReadWholeNumber(text, least, most, value)) {
        case NumberRead::Ok:
            break;
        case NumberRead::NotANumber:
            throw BadInput{std::string(option) + " needs a whole number, not '" +
                           std::string(text) + "'"};
        // The message repeats the text as typed rather than `value`, since a number too large for
        // 32 bits has no value to print.
        case NumberRead::OutOfRange:
            throw BadInput{std::string(option) + " must be between " + std::to_string(least) +
                           " and " + std::to_string(most) + std::string(context) + ", not " +
                           std::string(text)};
    }
    return value;
}

// A --gif unfolding of a larger sheet is scaled down to fit its frame.
PictureLimit PictureLimitOf(const LayoutJob& options) {
    // The rules refuse --atlas with --png, so for a checked job the order of these two tests does
    // not matter.
    if (options.png) {
        return {kMaxPngSide, " with --png (--svg draws any side)"};
    }
    if (options.atlas) {
        return {kMaxPngSide, " with --atlas"};
    }
    // Neither picture is made: the limit is kLargestSide, with no reason to add to the message.
    return {};
}

LayoutJob JobOf(const GivenOptions& given) {
    LayoutJob options;
    options.help = given.Has("--help");
    options.version = given.Has("--version");
    // Help and version win over everything else: the job returns before any rule or value is
    // checked, so a bad option beside --help is not reported, and the other fields keep their
    // defaults.
    if (options.help || options.version) {
        return options;
    }
    // Has to come before the reads below, so that options that clash are told as such rather than
    // by a complaint about one of their values.
    CheckCombinations(given);
    options.csv = given.Has("--csv");
    options.json = given.Has("--json");
    options.png = given.Value("--png");
    options.svg = given.Value("--svg");
    options.gif = given.Value("--gif");
    options.unfold = given.Has("--unfold");
    options.input = given.Value("--input");
    options.leaves = given.Has("--leaves");
    options.imagesFrom = given.Value("--images-from");
    options.atlas = given.Value("--atlas");
    options.data = given.Value("--data");
    // --data needs --atlas by the rules, so both hold a path here. The paths are compared as
    // written, without looking at the file system.
    if (options.data && options.data == options.atlas) {
        throw BadInput{"--data and --atlas name one file, '" + *options.data + "'"};
    }
    if (const auto text = given.Value("--format")) {
        const std::optional<AtlasFormat> format = AtlasFormatNamed(*text);
        if (!format) {
            throw BadInput{"--format takes hash, array, multiatlas, multipack or starling, not '" +
                           *text + "'"};
        }
        options.format = *format;
    }
    options.borders = given.Has("--borders");
    options.trim = given.Has("--trim");
    options.alias = given.Has("--alias");
    options.premultiply = given.Has("--premultiply");
    if (const auto text = given.Value("--names")) {
        // Writes the rule into `naming` itself and returns false for a word it does not know.
        if (!ImageNamesNamed(*text, options.naming.names)) {
            throw BadInput{"--names takes relative, base or full, not '" + *text + "'"};
        }
    }
    options.naming.stripExtension = given.Has("--strip-extension");
    if (const auto words = given.Value("--images")) {
        // The value of --images is its paths joined by null characters, and the loop cuts it at
        // each: "a.png\0b.png" gives "a.png" from 0 to 5, then "b.png" from 6 on. An empty value
        // still gives one path, an empty one.
        for (std::size_t start = 0;;) {
            const std::size_t end = words->find('\0', start);
            // On the last path `end` is npos; the count is then far too large, and substr stops at
            // the end of the string.
            options.images.push_back(words->substr(start, end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    if (const auto text = given.Value("--generation")) {
        options.generation = NumberIn("--generation", *text, 1, kMaxGeneration);
    }
    if (const auto text = given.Value("--generations")) {
        // `options.gif` is already read above, which this choice needs: each generation counts
        // against the frames a GIF may have.
        options.generations =
            options.gif ? NumberIn("--generations", *text, 1, kMaxGifFrames, " with --gif")
                        : NumberIn("--generations", *text, 1, kMaxGeneration);
    }
    if (const auto text = given.Value("--seed")) {
        options.seed = NumberIn("--seed", *text, 0, RandomSource::kLargestSeed);
    }
    // Taken once --png and --atlas are stored, as it reads both, and before the first size that it
    // bounds.
    const PictureLimit limit = PictureLimitOf(options);
    if (const auto text = given.Value("--side")) {
        // `side` keeps its default here; `autoSide` is what tells that a side is to be found.
        if (*text == "auto") {
            options.autoSide = true;
        } else {
            options.side = NumberIn("--side", *text, 1, limit.most, limit.why);
        }
    }
    if (const auto text = given.Value("--sheet")) {
        // Setting the optional width also marks that --sheet was given; the height has no such
        // mark and means nothing without it.
        std::tie(options.sheetWidth, options.sheetHeight) = SizeIn("--sheet", *text, limit);
    }
    if (const auto text = given.Value("--padding")) {
        // The spacings are bounded by kLargestSide, not by the picture's limit, which concerns
        // whole sheets.
        options.padding = NumberIn("--padding", *text, 0, kLargestSide);
    }
    if (const auto text = given.Value("--edge")) {
        options.edge = NumberIn("--edge", *text, 0, kLargestSide);
    }
    if (const auto text = given.Value("--extrude")) {
        options.extrude = NumberIn("--extrude", *text, 0, kLargestSide);
    }
    options.rotate = given.Has("--rotate");
    if (const auto text = given.Value("--size")) {
        if (*text != "auto") {
            throw BadInput{"--size takes auto, not '" + *text + "'"};
        }
        options.autoSize = true;
    }
    options.powersOfTwo = given.Has("--pot");
    // A picture's limit bounds the size found as any maximum does.
    options.maxWidth = limit.most;
    // Set before --max-size is read, which replaces both sides but is itself held to the same
    // limit.
    options.maxHeight = limit.most;
    if (const auto text = given.Value("--max-size")) {
        std::tie(options.maxWidth, options.maxHeight) = SizeIn("--max-size", *text, limit);
    }
    if (const auto text = given.Value("--sheets")) {
        // Zero stands for no maximum, and only the word "all" gives it: a typed 0 is below the
        // least of 1 and is refused.
        options.maxSheets =
            *text == "all" ? 0 : NumberIn("--sheets", *text, 1, kMaxListRects, " (or all)");
    }
    if (const auto text = given.Value("--show")) {
        // Beyond the sheets packed is known once they are.
        options.show = NumberIn("--show", *text, 1, kMaxListRects);
    }
    if (const auto text = given.Value("--step")) {
        // A list's range is known once it is read.
        if (options.OwnList()) {
            options.listStep = *text;
        } else {
            // Zero is a valid step, the view before the first rectangle is tried.
            options.step = NumberIn("--step", *text, 0, kRectsPerGeneration,
                                    " (the rectangles of a generation)");
        }
    }
    return options;
}

LayoutJob MakeLayoutJob(const GivenOptions& given) {
    // This pair cannot be a row of the table: Gives counts --images-from as --images, so such a
    // row would refuse --images-from on its own. CheckCombinations alone therefore lets the pair
    // through. Help and version are excepted here as well, since JobOf, which lets them win, has
    // not run yet.
    if (given.Has("--images-from") && given.Has("--images") && !given.Has("--help") &&
        !given.Has("--version")) {
        throw BadInput{"--images-from does not go with --images: it gives the paths"};
    }
    LayoutJob job = JobOf(given);
    // A copy of the options as they came, so that a changed set can be made from it and turned
    // into a job again.
    job.given = given;
    return job;
}

}  // namespace morvane
