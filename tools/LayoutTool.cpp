#include "LayoutTool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <istream>
#include <iterator>
#include <map>
#include <numeric>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "AtlasJson.h"
#include "AtlasWriter.h"
#include "FileIdentity.h"
#include "GenerationSequence.h"
#include "ImageFiles.h"
#include "JsonWriter.h"
#include "LayoutJson.h"
#include "LayoutText.h"
#include "LayoutView.h"
#include "OptionNumbers.h"
#include "OutputFile.h"
#include "OutputSet.h"
#include "Packing.h"
#include "PngWriter.h"
#include "ProgressLine.h"
#include "RandomSource.h"
#include "RectListText.h"
#include "Render.h"
#include "ReadWhole.h"
#include "ShownText.h"
#include "SvgWriter.h"
#include "Unfolding.h"
#ifdef MORVANE_HAVE_GIF
#include "GifWriter.h"
#endif

namespace morvane {

namespace {

constexpr std::uint32_t kMaxGifFrames = 1000;
constexpr std::uint32_t kDefaultGifFrames = 10;
constexpr int kFrameDelay = 100;  // hundredths of a second: the program's timer
// A PNG or atlas is painted and written a band of rows at a time, but a
// picture larger than this is more than a viewer or a game takes.
constexpr std::uint32_t kMaxPngSide = 16384;
// A GIF frame is painted whole and compared with the last; an unfolding of
// a larger sheet is scaled down to this.
constexpr std::uint32_t kMaxGifSide = 1024;
constexpr std::size_t kShownBadLines = 20;
constexpr std::string_view kUsage =
    "usage: morvane-layout [--generations N] [--seed S] [--csv] [--step K] [--leaves]\n"
    "       morvane-layout --png FILE|--svg FILE|--json [--generation N] [--seed S] [--step K]\n"
    "                      [--leaves]\n"
    "       morvane-layout --gif FILE [--generations N] [--seed S] [--step K] [--leaves]\n"
    "       morvane-layout --gif FILE --unfold [--generation N] [--seed S] [--step K] [--leaves]\n"
    "       morvane-layout --input FILE [--side S|auto|--sheet WxH] [--padding P]\n"
    "                      [--sheets N|all] [--csv|--json|--png FILE|--svg FILE|\n"
    "                      --gif FILE --unfold] [--step K] [--leaves] [--borders]\n"
    "       morvane-layout --images PATH... [--side S|auto|--sheet WxH] [--padding P]\n"
    "                      [--atlas FILE.png [--json]]\n"
    "       morvane-layout --help | --version\n";
constexpr std::string_view kHelp =
    "Prints or paints the generations that Morvane shows, in its own order of draws,\n"
    "or the packing of a list of rectangles of one's own.\n"
    "\n"
    "  --generations N  the first N generations as text, or with --csv as CSV rows\n"
    "                   (1 to 100000, default 1); with --gif, frames 1 to N (1 to 1000,\n"
    "                   default 10)\n"
    "  --csv            rows generation,index,width,height,x,y,colour instead of text\n"
    "  --json           one generation (--generation N) or the list as JSON on stdout\n"
    "  --seed S         start from seed S (0 to 4294967295) instead of the program's 0\n"
    "  --png FILE       paint generation N (--generation N, 1 to 100000, default 1)\n"
    "  --svg FILE       the same picture as SVG\n"
    "  --gif FILE       write generations 1 to N as an animated GIF, one a second\n"
    "  --unfold         with --gif: the packing placement by placement (misfits add no\n"
    "                   frame), in at most about 10 seconds\n"
    "  --input FILE     pack the list in FILE (- for stdin): one WxH or WxHxN a line,\n"
    "                   each with an optional NAME after it, # comments; at most\n"
    "                   100000 rectangles, sides 1 to 2147483647\n"
    "  --images PATH... pack images instead of a list: each file (any name) and every\n"
    "                   image in each folder, searched deep (.png .jpg .jpeg .jpe .bmp\n"
    "                   .tga .gif; PNG, JPEG, BMP, TGA and GIF only, at most 67108864\n"
    "                   pixels each), one rectangle of its pixel size each, named by\n"
    "                   its path in the folder, or as given\n"
    "  --atlas FILE.png with --images: the packed sheet of the images' own pixels, RGBA,\n"
    "                   transparent where no image is; with --json, the atlas's JSON\n"
    "                   description (frames keyed by name) on stdout\n"
    "  --side S         the square's side for --input or --images (1 to 2147483647,\n"
    "                   default 512; at most 16384 with --png and --atlas; a --gif\n"
    "                   unfolding of more than 1024 is scaled down to 1024, nearest\n"
    "                   pixel); auto: the smallest square that places the whole list\n"
    "  --sheet WxH      pack into a W x H sheet instead of a square\n"
    "  --padding P      keep P pixels between rectangles and from the sheet's edge\n"
    "  --sheets N|all   carry the misfits of each sheet to a next one, up to N sheets\n"
    "                   or as many as place anything; pictures: FILE, then FILE-2...\n"
    "  --step K         show the packing after its first K rectangles were tried\n"
    "                   (0 to the list's length)\n"
    "  --leaves         also the free leaves of the tree: outlined in pictures, listed\n"
    "                   in text and JSON\n"
    "  --borders        outline each rectangle of a picture in a darker shade of its\n"
    "                   colour, so that neighbours of one colour stay apart\n"
    "  --help           show this and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Options take their value as --option VALUE or --option=VALUE, each at most once;\n"
    "--images takes every word after it up to the next that starts with --.\n"
#ifndef _WIN32
    "FILE may be /dev/stdout or /dev/fd/N to write to an open descriptor.\n"
#endif
    "Exit codes: 0 written; 1 the output could not be written or memory ran out;\n"
    "2 bad input (a bad line of a list: FILE:LINE: and the problem); 3 --gif in a\n"
    "build without giflib. A closed pipe ends the run silently by SIGPIPE (141 in a\n"
    "shell).\n";

#ifdef _WIN32
constexpr std::string_view kStandardOutputHint = "";
#else
constexpr std::string_view kStandardOutputHint = " (for standard output, give /dev/stdout)";
#endif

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

struct KnownOption {
    std::string_view name;
    Takes takes;
};

// Every option the tool knows; what each one means is decided after parsing,
// so that the combinations can be checked as a whole.
constexpr KnownOption kOptions[] = {
    {"--generations", Takes::Value},
    {"--generation", Takes::Value},
    {"--seed", Takes::Value},
    {"--csv", Takes::Nothing},
    {"--json", Takes::Nothing},
    {"--png", Takes::File},
    {"--svg", Takes::File},
    {"--gif", Takes::File},
    {"--unfold", Takes::Nothing},
    {"--input", Takes::Value},
    {"--side", Takes::Value},
    {"--sheet", Takes::Value},
    {"--padding", Takes::Value},
    {"--sheets", Takes::Value},
    {"--step", Takes::Value},
    {"--leaves", Takes::Nothing},
    {"--images", Takes::Values},
    {"--atlas", Takes::File},
    {"--borders", Takes::Nothing},
    {"--help", Takes::Nothing},
    {"--version", Takes::Nothing},
};

// The command line as given: each option seen, with its value (empty for an
// option that takes none). Every option may be given once.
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

private:
    std::map<std::string_view, std::string> values_;
};

GivenOptions ParseCommandLine(int argc, const char* const* argv) {
    GivenOptions given;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const KnownOption* known = nullptr;
        for (const KnownOption& candidate : kOptions) {
            if (candidate.name == name) {
                known = &candidate;
            }
        }
        if (known == nullptr) {
            throw BadInput{"unknown option '" + std::string(word) + "'"};
        }
        std::string value;
        if (known->takes == Takes::Nothing) {
            if (equals != std::string_view::npos) {
                throw BadInput{std::string(name) + " takes no value"};
            }
        } else if (equals != std::string_view::npos) {
            value = std::string(word.substr(equals + 1));
        } else if (i + 1 < argc &&
                   (known->takes != Takes::Values || std::string_view(argv[i + 1]).rfind("--", 0) != 0)) {
            value = argv[++i];
        } else {
            throw BadInput{std::string(name) + " needs a value"};
        }
        if (known->takes == Takes::Values) {
            // The words are kept apart by NUL, which no path holds.
            while (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0) {
                value += '\0';
                value += argv[++i];
            }
        }
        // "-" would mean standard output to many; a file of that name is
        // what nobody wants.
        if (known->takes == Takes::File && value == "-") {
            throw BadInput{std::string(name) + " needs a file name, not '-'" +
                           std::string(kStandardOutputHint)};
        }
        given.Add(known->name, std::move(value));
    }
    return given;
}

// A whole number between `least` and `most`. Whatever its size, a number
// outside the range gets the same message; only text that is not a number
// at all gets another.
std::uint32_t NumberIn(std::string_view option, std::string_view text, std::uint32_t least,
                       std::uint32_t most, std::string_view context = "") {
    std::uint32_t value = 0;
    switch (ReadWholeNumber(text, least, most, value)) {
    case NumberRead::Ok:
        break;
    case NumberRead::NotANumber:
        throw BadInput{std::string(option) + " needs a whole number, not '" + std::string(text) +
                       "'"};
    case NumberRead::OutOfRange:
        throw BadInput{std::string(option) + " must be between " + std::to_string(least) +
                       " and " + std::to_string(most) + std::string(context) + ", not " +
                       std::string(text)};
    }
    return value;
}

struct Options {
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

// The largest sheet side a picture takes, and why, for the option's message.
struct PictureLimit {
    std::uint32_t most = kLargestSide;
    std::string why;
};

// A --gif unfolding of a larger sheet is scaled down to fit its frame.
PictureLimit PictureLimitOf(const Options& options) {
    if (options.png) {
        return {kMaxPngSide, " with --png (--svg draws any side)"};
    }
    if (options.atlas) {
        return {kMaxPngSide, " with --atlas"};
    }
    return {};
}

// The outputs that exclude each other, in the order their messages name them.
constexpr std::string_view kOutputs[] = {"--csv", "--json", "--gif", "--png", "--svg"};

Options ParseOptions(int argc, const char* const* argv) {
    const GivenOptions given = ParseCommandLine(argc, argv);
    Options options;
    options.help = given.Has("--help");
    options.version = given.Has("--version");
    if (options.help || options.version) {
        return options;
    }
    for (std::size_t i = 0; i < std::size(kOutputs); ++i) {
        for (std::size_t j = i + 1; j < std::size(kOutputs); ++j) {
            if (given.Has(kOutputs[i]) && given.Has(kOutputs[j])) {
                throw BadInput{std::string(kOutputs[i]) + " does not go with " +
                               std::string(kOutputs[j])};
            }
        }
    }
    options.csv = given.Has("--csv");
    options.json = given.Has("--json");
    options.png = given.Value("--png");
    options.svg = given.Value("--svg");
    options.gif = given.Value("--gif");
    options.unfold = given.Has("--unfold");
    options.input = given.Value("--input");
    options.leaves = given.Has("--leaves");
    options.atlas = given.Value("--atlas");
    options.borders = given.Has("--borders");
    if (const auto words = given.Value("--images")) {
        if (options.input) {
            throw BadInput{"--images does not go with --input"};
        }
        for (std::size_t start = 0;;) {
            const std::size_t end = words->find('\0', start);
            options.images.push_back(words->substr(start, end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    if (options.atlas) {
        if (options.images.empty()) {
            throw BadInput{"--atlas goes with --images: its pixels are the images'"};
        }
        for (const char* other : {"--csv", "--png", "--svg", "--gif", "--step", "--leaves"}) {
            if (given.Has(other)) {
                throw BadInput{std::string(other) + " does not go with --atlas"};
            }
        }
    }
    if (options.borders && !options.png && !options.svg && !options.gif) {
        throw BadInput{"--borders goes with --png, --svg or --gif"};
    }
    if (options.unfold && !options.gif) {
        throw BadInput{"--unfold goes with --gif"};
    }
    if (options.OwnList()) {
        const char* list = options.input ? "--input" : "--images";
        for (const char* generated : {"--seed", "--generation", "--generations"}) {
            if (given.Has(generated)) {
                throw BadInput{std::string(generated) + " does not go with " + list};
            }
        }
        if (options.gif && !options.unfold) {
            throw BadInput{"--gif with " + std::string(list) +
                           " needs --unfold: a list is one packing"};
        }
    } else {
        for (const char* listOnly : {"--side", "--sheet", "--padding", "--sheets"}) {
            if (given.Has(listOnly)) {
                throw BadInput{std::string(listOnly) +
                               " goes with --input or --images: generations are packed into "
                               "512 x 512"};
            }
        }
    }
    if (given.Has("--side") && given.Has("--sheet")) {
        throw BadInput{"--side does not go with --sheet"};
    }
    if (given.Value("--side") == "auto" && given.Has("--sheets")) {
        throw BadInput{"--side auto finds one square for the whole list; it does not go with "
                       "--sheets"};
    }
    if (given.Has("--sheets")) {
        for (const char* oneSheet : {"--step", "--leaves", "--unfold"}) {
            if (given.Has(oneSheet)) {
                throw BadInput{std::string(oneSheet) +
                               " shows the packing of one sheet; it does not go with --sheets"};
            }
        }
    }
    if (given.Has("--generation") && !options.OneView()) {
        throw BadInput{"--generation goes with --png, --svg, --json or --gif --unfold"};
    }
    if (given.Has("--generations") && options.OneView()) {
        const std::string_view output = options.png    ? "--png"
                                        : options.svg  ? "--svg"
                                        : options.json ? "--json"
                                                       : "--unfold";
        throw BadInput{"--generations does not go with " + std::string(output) +
                       "; --generation N chooses the one"};
    }
    if (options.leaves && options.csv) {
        throw BadInput{"--leaves does not go with --csv, whose rows are rectangles; --json "
                       "lists the leaves"};
    }
    if (const auto text = given.Value("--generation")) {
        options.generation = NumberIn("--generation", *text, 1, kMaxGeneration);
    }
    if (const auto text = given.Value("--generations")) {
        options.generations =
            options.gif ? NumberIn("--generations", *text, 1, kMaxGifFrames, " with --gif")
                        : NumberIn("--generations", *text, 1, kMaxGeneration);
    }
    if (const auto text = given.Value("--seed")) {
        options.seed = NumberIn("--seed", *text, 0, RandomSource::kLargestSeed);
    }
    const PictureLimit limit = PictureLimitOf(options);
    if (const auto text = given.Value("--side")) {
        if (*text == "auto") {
            options.autoSide = true;
        } else {
            options.side = NumberIn("--side", *text, 1, limit.most, limit.why);
        }
    }
    if (const auto text = given.Value("--sheet")) {
        std::string_view width, height;
        if (!SplitSize(*text, width, height)) {
            throw BadInput{"--sheet needs WxH, not '" + *text + "'"};
        }
        options.sheetWidth = NumberIn("--sheet's width", width, 1, limit.most, limit.why);
        options.sheetHeight = NumberIn("--sheet's height", height, 1, limit.most, limit.why);
    }
    if (const auto text = given.Value("--padding")) {
        options.padding = NumberIn("--padding", *text, 0, kLargestSide);
    }
    if (const auto text = given.Value("--sheets")) {
        options.maxSheets =
            *text == "all" ? 0 : NumberIn("--sheets", *text, 1, kMaxListRects, " (or all)");
    }
    if (const auto text = given.Value("--step")) {
        // A list's range is known once it is read.
        if (options.OwnList()) {
            options.listStep = *text;
        } else {
            options.step = NumberIn("--step", *text, 0, kRectsPerGeneration,
                                    " (the rectangles of a generation)");
        }
    }
    return options;
}

// Generation `g` of a run that makes them in turn from the first.
bool MakeGeneration(GenerationSequence& sequence, std::uint32_t g, std::uint32_t seed) {
    return g == 1 ? sequence.Start(1, seed) : sequence.Next();
}

// The current generation as the options show it. Without --step or
// --leaves, and where no sizes are wanted, the sequence's own packing.
LayoutView GenerationView(const GenerationSequence& sequence, const Options& options,
                          bool sizes) {
    LayoutView view;
    if (options.step || options.leaves || sizes) {
        view = MakeLayoutView(sequence.Unpacked(), kSquareSide,
                              options.step.value_or(kRectsPerGeneration), options.leaves);
    } else {
        view.shape = SheetShape{kSquareSide, kSquareSide, 0};
        view.rects = sequence.Rects();
        view.step = view.rects.size();
    }
    view.generation = sequence.Generation();
    view.seed = options.seed;
    view.colourOffset = sequence.ColourOffset();
    return view;
}

RenderView PictureOf(const LayoutView& view, const Options& options) {
    RenderView picture;
    picture.side = view.shape.width;
    picture.height = view.shape.height;
    picture.drawn = view.step;
    picture.outlines = view.hasLeaves ? &view.leaves : nullptr;
    picture.borders = options.borders;
    return picture;
}

// Every message shows the values in it (names, lines, options) escaped:
// see ShownText.
int Failed(std::ostream& err, const std::string& what) {
    err << "morvane-layout: " << ShownText{what} << '\n';
    return kLayoutOutputFailed;
}

int Failed(std::ostream& err, ProgressLine& progress, const std::string& what) {
    progress.Clear();
    return Failed(err, what);
}

std::string OutOfMemory(std::uint32_t generation) {
    return "out of memory making generation " + std::to_string(generation);
}

// The stream's own state says only that a write failed; the system's reason
// is in errno when the failure came from a write to a file.
std::string OutputFailure() {
    const int reason = errno;
    return std::string("cannot write the output: ") +
           (reason != 0 ? std::strerror(reason) : "the stream failed");
}

// The picture of sheet `sheet` (from 1) of `sheets`: FILE itself for the
// first, then FILE with "-2", "-3"... before its extension (the last dot of
// its last part, unless that starts it), or after it when it has none.
std::string SheetFileName(const std::string& file, std::size_t sheet) {
    if (sheet <= 1) {
        return file;
    }
#ifdef _WIN32
    const std::size_t slash = file.find_last_of("/\\");
#else
    const std::size_t slash = file.find_last_of('/');
#endif
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = file.find_last_of('.');
    const std::string suffix = "-" + std::to_string(sheet);
    if (dot == std::string::npos || dot <= start) {
        return file + suffix;
    }
    return file.substr(0, dot) + suffix + file.substr(dot);
}

// The sheets past the last of `sheets` that an earlier run with more
// sheets left: stale, named as such once the run's own are in place, and
// left alone, as they may be someone's own files. Found before, so that
// nothing is allocated once the files are written.
std::vector<std::string> StaleSheets(const std::string& file, std::size_t sheets) {
    std::vector<std::string> stale;
    if (OutputFile::WrittenStraight(file)) {
        return stale;
    }
    for (std::size_t sheet = sheets + 1;; ++sheet) {
        std::string name = SheetFileName(file, sheet);
        std::error_code error;
        const std::filesystem::file_status status =
            std::filesystem::symlink_status(std::u8string(name.begin(), name.end()), error);
        if (!std::filesystem::exists(status)) {
            return stale;
        }
        stale.push_back(std::move(name));
    }
}

// The set put in place, then the stale sheets named.
int CommitSheets(OutputSet& set, const std::vector<std::string>& stale, std::ostream& err) {
    if (!set.Commit()) {
        return Failed(err, set.Error());
    }
    for (const std::string& name : stale) {
        err << "morvane-layout: '" << ShownText{name}
            << "' is stale: a sheet of an earlier run with more sheets, left as it is\n";
    }
    return kLayoutOk;
}

// Per rectangle of a list's sheet, what its SVG <title> says: its name and
// line, or its line alone.
std::vector<std::string> TitlesOf(const LayoutView& view, const RectList& list) {
    std::vector<std::string> titles;
    titles.reserve(view.rects.size());
    for (const std::uint32_t source : view.source) {
        const std::string line = "line " + std::to_string(list.Line(source));
        const std::string& name = list.Name(source);
        titles.push_back(name.empty() ? line : name + " (" + line + ")");
    }
    return titles;
}

int WritePicture(const Options& options, const LayoutView& view, std::ostream& err,
                 std::size_t sheet = 1, ProgressLine* progress = nullptr,
                 const RectList* list = nullptr) {
    std::string error;
    const RenderView picture = PictureOf(view, options);
    std::vector<std::string> titles;
    if (options.svg && list != nullptr) {
        titles = TitlesOf(view, *list);
    }
    const bool written =
        options.png
            ? WritePicturePng(SheetFileName(*options.png, sheet), view.rects, view.colourOffset,
                              picture, &error)
            : WriteSvg(SheetFileName(*options.svg, sheet), view.rects, view.colourOffset, picture,
                       &error, list != nullptr ? &titles : nullptr);
    if (!written && progress != nullptr) {
        progress->Clear();
    }
    return written ? kLayoutOk : Failed(err, error);
}

// Text on `out` in one piece, so that a failure part-way leaves the
// least behind, and checked to the flush.
int WriteText(std::ostream& out, std::ostream& err, const std::string& text) {
    errno = 0;
    out << text;
    if (!out.flush()) {
        return Failed(err, OutputFailure());
    }
    return kLayoutOk;
}

// Text made whole in `made`, written as WriteText writes it.
int WriteMadeText(std::ostream& out, std::ostream& err, const std::ostringstream& made) {
    // A string stream takes a failed allocation as a failed write and goes
    // on, quietly short of the rest.
    if (!made) {
        throw std::bad_alloc();
    }
    return WriteText(out, err, made.str());
}

int WriteOneView(const Options& options, const LayoutView& view, std::ostream& out,
                 std::ostream& err) {
    if (options.json) {
        return WriteText(out, err, LayoutJson(view));
    }
    if (options.png || options.svg) {
        return WritePicture(options, view, err);
    }
    std::ostringstream text;
    if (options.csv) {
        text << kCsvHeader;
        PrintCsv(text, view);
    } else {
        PrintText(text, view, options.step.has_value());
    }
    return WriteMadeText(out, err, text);
}

// The frames of UnfoldSteps, up to the view's step; a sheet larger than a
// GIF frame may be is scaled down to fit, nearest pixel.
int WriteUnfolding(const Options& options, const LayoutView& view, std::ostream& err,
                   ProgressLine* progress = nullptr) {
#ifdef MORVANE_HAVE_GIF
    // The tries up to the step are those of the whole packing.
    const std::vector<std::size_t> steps = UnfoldSteps(view.rects, view.step);
    const int delay = UnfoldFrameDelay(steps.size());
    const RenderView fitted = FitPicture(PictureOf(view, options), kMaxGifSide);
    GifWriter gif(*options.gif, static_cast<int>(fitted.PictureWidth()),
                  static_cast<int>(fitted.PictureHeight()), delay, options.borders);
    LayoutView frame = view;
    std::vector<std::uint32_t> everything(view.sizes.size());
    std::iota(everything.begin(), everything.end(), 0u);
    for (std::size_t n = 0; n < steps.size() && gif.Error().empty(); ++n) {
        const std::size_t k = steps[n];
        if (view.hasLeaves) {
            // The leaves of every step need that step's tree; the sizes
            // stand in packed order already, which the packing keeps.
            PackedSheet stepped = PackOneSheet(view.sizes, everything, view.shape, k, true);
            frame.rects = std::move(stepped.rects);
            frame.leaves = std::move(stepped.leaves);
        }
        if (progress != nullptr) {
            progress->Show("frame " + std::to_string(k) + " of " + std::to_string(view.step));
        }
        frame.step = k;
        RenderView picture = PictureOf(frame, options);
        picture.pictureWidth = fitted.pictureWidth;
        picture.pictureHeight = fitted.pictureHeight;
        gif.AddChangedFrame(RenderGenerationIndices(frame.rects, frame.colourOffset, picture),
                            n + 1 == steps.size() ? kLastUnfoldDelay : delay);
    }
    if (progress != nullptr) {
        progress->Clear();
    }
    if (!gif.Finish()) {
        return Failed(err, gif.Error());
    }
    return kLayoutOk;
#else
    // Refused before this, in Run.
    (void)options;
    (void)view;
    (void)err;
    (void)progress;
    return kLayoutNoGif;
#endif
}

int WriteAnimation(const Options& options, std::ostream& err, const LayoutTerminal& terminal) {
#ifdef MORVANE_HAVE_GIF
    const std::uint32_t frames = options.generations.value_or(kDefaultGifFrames);
    ProgressLine progress(err, terminal.errIsTerminal, frames, terminal.now);
    GifWriter gif(*options.gif, kRenderSide, kRenderSide, kFrameDelay, options.borders);
    GenerationSequence sequence;
    for (std::uint32_t g = 1; g <= frames && gif.Error().empty(); ++g) {
        if (!MakeGeneration(sequence, g, options.seed)) {
            return Failed(err, progress, OutOfMemory(g));
        }
        const LayoutView view = GenerationView(sequence, options, false);
        gif.AddFrame(
            RenderGenerationIndices(view.rects, view.colourOffset, PictureOf(view, options)));
        progress.Update(g);
    }
    if (!gif.Finish()) {
        return Failed(err, progress, gif.Error());
    }
    return kLayoutOk;
#else
    (void)options;
    (void)err;
    (void)terminal;
    return kLayoutNoGif;
#endif
}

int PrintGenerations(const Options& options, std::ostream& out, std::ostream& err,
                     const LayoutTerminal& terminal) {
    const std::uint32_t generations = options.generations.value_or(1);
    // On the screen the rows themselves show the progress.
    ProgressLine progress(err, terminal.errIsTerminal && !terminal.outIsTerminal, generations,
                          terminal.now);
    errno = 0;
    if (options.csv) {
        out << kCsvHeader;
    }
    GenerationSequence sequence;
    for (std::uint32_t g = 1; g <= generations; ++g) {
        if (!MakeGeneration(sequence, g, options.seed)) {
            return Failed(err, progress, OutOfMemory(g));
        }
        const LayoutView view = GenerationView(sequence, options, false);
        errno = 0;
        if (options.csv) {
            PrintCsv(out, view);
        } else {
            if (g > 1)
                out << '\n';
            PrintText(out, view, options.step.has_value());
        }
        if (!out) {
            return Failed(err, progress, OutputFailure());
        }
        progress.Update(g);
    }
    errno = 0;
    if (!out.flush()) {
        return Failed(err, progress, OutputFailure());
    }
    return kLayoutOk;
}

// The whole of `name` (standard input for "-") in `text`; false with the
// reason in `problem` when it cannot be read to its end. Out of memory
// raises, however deep in the read it happens: a list cut short would be
// packed as if it were whole.
bool ReadInput(const std::string& name, std::istream* standardInput, std::string& text,
               std::string& problem) {
    if (name != "-") {
        return ReadWholeFile(name, text, problem);
    }
    if (standardInput == nullptr) {
        problem = "there is no standard input";
        return false;
    }
    return ReadWholeStream(*standardInput, text, problem);
}

// The first kShownBadLines of a list's bad lines as FILE:LINE: problem,
// and how many more there are: enough to mend a file a screenful at a time.
void ReportBadLines(std::ostream& err, const std::string& shownName,
                    const RectListProblems& bad) {
    const std::size_t shown = std::min(bad.first.size(), kShownBadLines);
    for (std::size_t i = 0; i < shown; ++i) {
        err << "morvane-layout: " << ShownText{shownName} << ':' << bad.first[i].line << ": "
            << ShownText{bad.first[i].problem} << '\n';
    }
    if (bad.badLines > shown) {
        err << "morvane-layout: " << ShownText{shownName} << ": " << bad.badLines - shown
            << " more bad line" << (bad.badLines - shown == 1 ? "" : "s") << " ("
            << bad.badLines << " in all)\n";
    }
}

// The atlas of the images, one file a sheet (named as the pictures of
// sheets are): every image placed, or exit 2 naming those that are not;
// then the sheets, and with --json their description on `out`, only once
// every sheet is written: one object for one sheet, an array of them for
// several.
int WriteImageAtlas(const Options& options, const std::vector<ImageFile>& images,
                    const ListLayout& layout, std::ostream& out, std::ostream& err) {
    const std::vector<std::size_t> misfits = layout.Misfits();
    if (!misfits.empty()) {
        const LayoutView& last = layout.sheets.back();
        err << "morvane-layout: " << misfits.size() << " of " << images.size()
            << " images do not fit into " << last.shape.width << " x " << last.shape.height
            << "; nothing written (a larger --side, --side auto or --sheets places more):";
        for (std::size_t i = 0; i < misfits.size() && i < kShownBadLines; ++i) {
            const std::size_t j = misfits[i];
            err << "\n  " << ShownText{images[last.source[j]].name} << " ("
                << last.sizes[j].width << "x" << last.sizes[j].height << ")";
        }
        err << (misfits.size() > kShownBadLines ? "\n  ..." : "") << '\n';
        return kLayoutBadInput;
    }
    // Each sheet's images in their own order, not the packer's.
    const auto inImageOrder = [](const LayoutView& sheet) {
        std::vector<std::size_t> order(sheet.rects.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return sheet.source[a] < sheet.source[b]; });
        return order;
    };
    const auto placeOf = [](const LayoutView& sheet, std::size_t j) {
        return PackRect{sheet.sizes[j].width, sheet.sizes[j].height, sheet.rects[j].x,
                        sheet.rects[j].y};
    };
    // The description is made whole before any sheet is written, so that
    // memory that runs out leaves no file behind. Names are bytes as found
    // on disk: one that is no UTF-8 is shown with U+FFFD, as the list JSON
    // shows names, rather than refused.
    JsonWriter descriptions(2);
    if (options.json) {
        const bool several = layout.sheets.size() > 1;
        if (several) {
            descriptions.OpenArray();
        }
        for (const LayoutView& sheet : layout.sheets) {
            std::vector<AtlasFrame> frames;
            for (const std::size_t j : inImageOrder(sheet)) {
                frames.push_back({images[sheet.source[j]].name, placeOf(sheet, j)});
            }
            AddAtlasJson(descriptions, frames, SheetFileName(*options.atlas, sheet.sheet),
                         sheet.shape.width, sheet.shape.height, MORVANE_VERSION);
        }
        if (several) {
            descriptions.Close();
        }
        descriptions.Text() += '\n';
    }
    OutputSet set;
    for (const LayoutView& sheet : layout.sheets) {
        std::vector<AtlasPiece> pieces;
        for (const std::size_t j : inImageOrder(sheet)) {
            pieces.push_back({images[sheet.source[j]].path, placeOf(sheet, j)});
        }
        const std::string file = SheetFileName(*options.atlas, sheet.sheet);
        std::string problem;
        switch (WriteAtlas(file, sheet.shape.width, sheet.shape.height, pieces, problem)) {
        case AtlasResult::Written:
            break;
        case AtlasResult::BadImage:
            err << "morvane-layout: " << ShownText{problem} << '\n';
            return kLayoutBadInput;
        case AtlasResult::OutputFailed:
            return Failed(err, problem);
        }
    }
    const std::vector<std::string> stale = StaleSheets(*options.atlas, layout.sheets.size());
    if (const int failed = CommitSheets(set, stale, err)) {
        return failed;
    }
    return options.json ? WriteText(out, err, descriptions.Text()) : kLayoutOk;
}

// An image's name as the atlas's JSON writes it, between its quotes.
std::string JsonKey(const std::string& name) {
    JsonWriter json;
    const std::string& quoted = json.Value(name).Text();
    return quoted.substr(1, quoted.size() - 2);
}

// False, with both paths in `problem`, when two images' names differ but
// would be one once written: as JSON, where bytes that are not UTF-8 become
// U+FFFD, or as XML, where control characters do too. A reader would keep
// one frame of the two.
bool KeysDiffer(const std::vector<ImageFile>& images, std::string& problem) {
    for (const auto escaped : {JsonKey, +[](const std::string& name) { return XmlText(name); }}) {
        std::map<std::string, const ImageFile*> byKey;
        for (const ImageFile& image : images) {
            const std::string key = escaped(image.name);
            const auto [first, fresh] = byKey.emplace(key, &image);
            if (!fresh) {
                problem = "\"" + first->second->name + "\" and \"" + image.name +
                          "\" are one name, \"" + key + "\", once written as JSON or XML: '" +
                          first->second->path + "' and '" + image.path + "'";
                return false;
            }
        }
    }
    return true;
}

// The list that --images makes: one rectangle per image, its line its
// place in the order of the images, named as the image. 2 when a path or
// an image cannot be read, or a name is taken twice.
bool ReadImageList(const Options& options, std::vector<ImageFile>& images, RectList& list,
                   std::ostream& err) {
    // What this run writes: a folder searched for images must not give back
    // an earlier run's pictures or sheets. Every sheet's name that stands.
    std::vector<std::string> outputs;
    for (const std::optional<std::string>& file :
         {options.atlas, options.png, options.svg, options.gif}) {
        for (std::size_t sheet = 1; file && (options.maxSheets == 0 || sheet <= options.maxSheets);
             ++sheet) {
            outputs.push_back(SheetFileName(*file, sheet));
            if (sheet > 1 && !IdentityOf(outputs.back())) {
                break;
            }
        }
    }
    std::string problem;
    std::vector<SkippedImage> skipped;
    if (!ListImages(options.images, images, problem, outputs, &skipped) ||
        !KeysDiffer(images, problem) || !ReadImageSizes(images, problem)) {
        err << "morvane-layout: " << ShownText{problem} << '\n';
        return false;
    }
    for (const SkippedImage& image : skipped) {
        err << "morvane-layout: skipped '" << ShownText{image.path} << "': it is the output '"
            << ShownText{image.output} << "'\n";
    }
    if (images.empty()) {
        err << "morvane-layout: --images found no image in what it was given\n";
        return false;
    }
    if (images.size() > kMaxListRects) {
        err << "morvane-layout: --images found " << images.size() << " images, more than the "
            << kMaxListRects << " a list may hold\n";
        return false;
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        list.rects.push_back({images[i].width, images[i].height, 0, 0});
        list.entryOf.push_back(static_cast<std::uint32_t>(i));
        list.entries.push_back({i + 1, images[i].name});
    }
    return true;
}

// A list of one's own, read from a file (2 with FILE:LINE: for a bad
// line) or made of images, packed and shown.
int ShowList(const Options& options, std::ostream& out, std::ostream& err,
             const LayoutTerminal& terminal) {
    RectList read;
    std::vector<ImageFile> images;
    std::string shownName = "images";
    if (options.input) {
        const std::string& name = *options.input;
        shownName = name == "-" ? "standard input" : name;
        std::string text, problem;
        if (!ReadInput(name, terminal.in, text, problem)) {
            err << "morvane-layout: cannot read "
                << (name == "-" ? "" : "'") << ShownText{name == "-" ? shownName : name}
                << (name == "-" ? "" : "'") << ": " << problem << '\n';
            return kLayoutBadInput;
        }
        RectListProblems bad;
        if (!ParseRectList(text, read, bad)) {
            ReportBadLines(err, shownName, bad);
            return kLayoutBadInput;
        }
    } else if (!ReadImageList(options, images, read, err)) {
        return kLayoutBadInput;
    }
    const PackRectList& list = read.rects;
    Options listOptions = options;
    if (options.listStep) {
        listOptions.step = NumberIn("--step", *options.listStep, 0,
                                    static_cast<std::uint32_t>(list.size()), " (the list's length)");
    }
    const std::size_t step = listOptions.step.value_or(static_cast<std::uint32_t>(list.size()));
    ListJob job;
    job.shape = options.sheetWidth
                    ? SheetShape{*options.sheetWidth, options.sheetHeight, options.padding}
                    : SheetShape{options.side, options.side, options.padding};
    job.square = !options.sheetWidth;
    job.autoSide = options.autoSide;
    job.maxSheets = options.maxSheets;
    job.step = step;
    job.leaves = options.leaves;
    // The search and the sheets come before any output: the line is
    // cleared before it, wherever that goes.
    ProgressLine progress(err, terminal.errIsTerminal, 0, terminal.now);
    const ListLayout layout = MakeListLayout(
        read, shownName, job, [&progress](const std::string& what) { progress.Show(what); });
    progress.Clear();
    if (layout.search && layout.search->side == 0) {
        err << "morvane-layout: no square up to " << kLargestSide
            << " places the whole list (its lower bound is " << layout.search->lowerBound
            << ")\n";
        return kLayoutBadInput;
    }
    const PictureLimit limit = PictureLimitOf(options);
    if (layout.search && layout.search->side > limit.most) {
        err << "morvane-layout: the smallest side, " << layout.search->side
            << ", is more than the " << limit.most << " a picture takes" << limit.why << '\n';
        return kLayoutBadInput;
    }
    // Found before any sheet is written: a second sheet's name made from a
    // device's (/dev/stdout-2) would be a new file beside it.
    for (const std::optional<std::string>* file : {&options.atlas, &options.png, &options.svg}) {
        if (*file && layout.sheets.size() > 1 && OutputFile::WrittenStraight(**file)) {
            throw BadInput{"'" + **file + "' takes one output, and the list takes " +
                           std::to_string(layout.sheets.size()) +
                           " sheets: give a file's name, which names the sheets"};
        }
    }
    if (options.atlas) {
        return WriteImageAtlas(options, images, layout, out, err);
    }
    if (options.unfold) {
        return WriteUnfolding(listOptions, layout.sheets.front(), err, &progress);
    }
    if (options.png || options.svg) {
        OutputSet set;
        for (const LayoutView& sheet : layout.sheets) {
            if (layout.sheets.size() > 1) {
                progress.Show("picture " + std::to_string(sheet.sheet) + " of " +
                              std::to_string(layout.sheets.size()));
            }
            if (const int failed =
                    WritePicture(listOptions, sheet, err, sheet.sheet, &progress, &read)) {
                return failed;
            }
        }
        progress.Clear();
        return CommitSheets(
            set, StaleSheets(options.png ? *options.png : *options.svg, layout.sheets.size()),
            err);
    }
    std::ostringstream shown;
    if (options.json) {
        shown << LayoutJson(layout);
    } else if (options.csv) {
        shown << kListCsvHeader;
        PrintListCsv(shown, layout);
    } else {
        PrintListText(shown, layout, listOptions.step.has_value());
    }
    return WriteMadeText(out, err, shown);
}

// At once, whatever the generation: the ones before it are skipped by their
// draws, not packed.
int ShowGeneration(const Options& options, std::ostream& out, std::ostream& err) {
    const std::uint32_t wanted = options.generation.value_or(1);
    GenerationSequence sequence;
    if (!sequence.Start(wanted, options.seed)) {
        return Failed(err, OutOfMemory(wanted));
    }
    const LayoutView view = GenerationView(sequence, options, options.json);
    if (options.unfold) {
        return WriteUnfolding(options, view, err);
    }
    return WriteOneView(options, view, out, err);
}

int Run(const Options& options, std::ostream& out, std::ostream& err,
        const LayoutTerminal& terminal) {
#ifndef MORVANE_HAVE_GIF
    if (options.gif) {
        err << "morvane-layout: --gif is not available in this build: it was built without "
               "giflib, which exists for native builds only; use a native build of the tool\n";
        return kLayoutNoGif;
    }
#endif
    if (options.OwnList()) {
        return ShowList(options, out, err, terminal);
    }
    if (options.OneView()) {
        return ShowGeneration(options, out, err);
    }
    if (options.gif) {
        return WriteAnimation(options, err, terminal);
    }
    return PrintGenerations(options, out, err, terminal);
}

int RunOrThrow(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               const LayoutTerminal& terminal) {
    try {
        const Options options = ParseOptions(argc, argv);
        if (options.help) {
            return WriteText(out, err, std::string(kUsage) + '\n' + std::string(kHelp));
        }
        if (options.version) {
            return WriteText(out, err, std::string("morvane-layout ") + MORVANE_VERSION + '\n');
        }
        return Run(options, out, err, terminal);
    } catch (const BadInput& bad) {
        err << "morvane-layout: " << ShownText{bad.problem} << '\n' << kUsage;
        return kLayoutBadInput;
    }
}

}  // namespace

int RunLayoutTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                  const LayoutTerminal& terminal) {
    try {
        return RunOrThrow(argc, argv, out, err, terminal);
    } catch (const std::bad_alloc&) {
        // Every output file is removed as its writer goes; text on stdout
        // is made whole before it is written, except the rows of
        // generation after generation, which stop where they are.
        return Failed(err, "out of memory");
    }
}

}  // namespace morvane
