#include "LayoutTool.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "GenerationSequence.h"
#include "Packing.h"
#include "Palette.h"
#include "PngWriter.h"
#include "ProgressLine.h"
#include "Render.h"
#ifdef MORVANE_HAVE_GIF
#include "GifWriter.h"
#endif

namespace {

constexpr std::uint32_t kMaxGenerations = 100000;
constexpr std::uint32_t kMaxGifFrames = 1000;
constexpr std::uint32_t kDefaultGifFrames = 10;
constexpr int kFrameDelay = 100;  // hundredths of a second: the program's timer
constexpr std::string_view kUsage =
    "usage: morvane-layout [--generations N] [--seed S] [--csv]\n"
    "       morvane-layout --png FILE [--generation N] [--seed S]\n"
    "       morvane-layout --gif FILE [--generations N] [--seed S]\n"
    "       morvane-layout --help | --version\n";
constexpr std::string_view kHelp =
    "Prints or paints the generations that Morvane shows, in its own order of draws.\n"
    "\n"
    "  --generations N  the first N generations as text, or with --csv as CSV rows\n"
    "                   (1 to 100000, default 1); with --gif, frames 1 to N (1 to 1000,\n"
    "                   default 10)\n"
    "  --csv            rows generation,index,width,height,x,y,colour instead of text\n"
    "  --seed S         start from seed S (0 to 4294967295) instead of the program's 0\n"
    "  --png FILE       paint generation N (--generation N, 1 to 100000, default 1)\n"
    "  --gif FILE       write generations 1 to N as an animated GIF, one a second\n"
    "  --help           show this and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Options take their value as --option VALUE or --option=VALUE, each at most once.\n"
    "FILE may be /dev/stdout or /dev/fd/N to write to an open descriptor.\n"
    "Exit codes: 0 written; 1 the output could not be written; 2 bad input;\n"
    "3 --gif in a build without giflib. A closed pipe ends the run silently by\n"
    "SIGPIPE (141 in a shell).\n";

struct BadInput {
    std::string problem;
};

// What an option takes after it.
enum class Takes { Nothing, Number, File };

struct OptionSpec {
    std::string_view name;
    Takes takes;
};

// Every option the tool knows; what each one means is decided after parsing,
// so that the combinations can be checked as a whole.
constexpr OptionSpec kOptions[] = {
    {"--generations", Takes::Number},
    {"--generation", Takes::Number},
    {"--seed", Takes::Number},
    {"--csv", Takes::Nothing},
    {"--png", Takes::File},
    {"--gif", Takes::File},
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
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : kOptions) {
            if (candidate.name == name) {
                spec = &candidate;
            }
        }
        if (spec == nullptr) {
            throw BadInput{"unknown option '" + std::string(word) + "'"};
        }
        std::string value;
        if (spec->takes == Takes::Nothing) {
            if (equals != std::string_view::npos) {
                throw BadInput{std::string(name) + " takes no value"};
            }
        } else if (equals != std::string_view::npos) {
            value = std::string(word.substr(equals + 1));
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            throw BadInput{std::string(name) + " needs a value"};
        }
        // "-" would mean standard output to many; a file of that name is
        // what nobody wants. Standard output is /dev/stdout.
        if (spec->takes == Takes::File && value == "-") {
            throw BadInput{std::string(name) +
                           " needs a file name, not '-' (for standard output, give /dev/stdout)"};
        }
        given.Add(spec->name, std::move(value));
    }
    return given;
}

// A whole number between `least` and `most`. Whatever its size, a number
// outside the range gets the same message; only text that is not a number
// at all gets another.
std::uint32_t NumberIn(std::string_view option, std::string_view text, std::uint32_t least,
                       std::uint32_t most, std::string_view context = "") {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        throw BadInput{std::string(option) + " needs a whole number, not '" + std::string(text) +
                       "'"};
    }
    std::uint64_t value = 0;
    for (const char digit : digits) {
        // Saturates: anything this large is out of range anyway.
        value = value > std::uint64_t{most} ? value : value * 10 + static_cast<unsigned>(digit - '0');
    }
    if ((negative && value != 0) || value < least || value > most) {
        throw BadInput{std::string(option) + " must be between " + std::to_string(least) +
                       " and " + std::to_string(most) + std::string(context) + ", not " +
                       std::string(text)};
    }
    return static_cast<std::uint32_t>(value);
}

struct Options {
    bool help = false;
    bool version = false;
    std::optional<std::uint32_t> generations;
    std::uint32_t seed = 0;  // the program's own
    bool csv = false;
    std::optional<std::string> png;
    std::optional<std::string> gif;
    std::optional<std::uint32_t> generation;
};

Options ParseOptions(int argc, const char* const* argv) {
    const GivenOptions given = ParseCommandLine(argc, argv);
    Options options;
    options.help = given.Has("--help");
    options.version = given.Has("--version");
    if (options.help || options.version) {
        return options;
    }
    options.csv = given.Has("--csv");
    options.png = given.Value("--png");
    options.gif = given.Value("--gif");
    if (options.png && options.gif) {
        throw BadInput{"--gif does not go with --png"};
    }
    if (given.Has("--generation") && !options.png) {
        throw BadInput{"--generation goes with --png"};
    }
    if (options.png && given.Has("--generations")) {
        throw BadInput{"--generations does not go with --png; --generation N chooses the one"};
    }
    if (options.csv && (options.png || options.gif)) {
        throw BadInput{std::string("--csv does not go with ") + (options.png ? "--png" : "--gif")};
    }
    if (const auto text = given.Value("--generation")) {
        options.generation = NumberIn("--generation", *text, 1, kMaxGenerations);
    }
    if (const auto text = given.Value("--generations")) {
        options.generations =
            options.gif ? NumberIn("--generations", *text, 1, kMaxGifFrames, " with --gif")
                        : NumberIn("--generations", *text, 1, kMaxGenerations);
    }
    if (const auto text = given.Value("--seed")) {
        options.seed = NumberIn("--seed", *text, 0, std::numeric_limits<std::uint32_t>::max());
    }
    return options;
}

// Generation `g` of a run that makes them in turn from the first.
bool MakeGeneration(GenerationSequence& sequence, std::uint32_t g, std::uint32_t seed) {
    return g == 1 ? sequence.Start(1, seed) : sequence.Next();
}

void PrintCsv(std::ostream& out, std::uint32_t generation, const PackRectList& rects,
              std::uint32_t colourOffset) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PackRect& r = rects[i];
        out << generation << ',' << i << ',' << r.width << ',' << r.height << ',' << r.x << ','
            << r.y << ',' << PaletteIndex(colourOffset, static_cast<std::uint32_t>(i)) << '\n';
    }
}

void PrintText(std::ostream& out, std::uint32_t generation, const PackRectList& rects,
               std::uint32_t colourOffset) {
    std::size_t placed = 0;
    std::uint64_t area = 0;
    for (const PackRect& r : rects) {
        if (!IsUnplaced(r)) {
            ++placed;
            area += Area(r);
        }
    }
    constexpr std::uint64_t kSquareArea = std::uint64_t{kSquareSide} * kSquareSide;
    // Fill ratio in hundredths of a percent, rounded, without floating point.
    const std::uint64_t basisPoints = (area * 10000 + kSquareArea / 2) / kSquareArea;
    const std::string fraction = std::to_string(basisPoints % 100);
    out << "generation " << generation << ": " << placed << " placed, " << rects.size() - placed
        << " unplaced, area " << area << " of " << kSquareArea << " (" << basisPoints / 100 << '.'
        << (fraction.size() == 1 ? "0" : "") << fraction << "% filled), colour offset "
        << colourOffset << '\n';
    out << "index width height    x    y colour\n";
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PackRect& r = rects[i];
        out << std::setw(5) << i << std::setw(6) << r.width << std::setw(7) << r.height
            << std::setw(5) << r.x << std::setw(5) << r.y << std::setw(7)
            << PaletteIndex(colourOffset, static_cast<std::uint32_t>(i)) << '\n';
    }
}

int Failed(std::ostream& err, const std::string& what) {
    err << "morvane-layout: " << what << '\n';
    return kLayoutOutputFailed;
}

int Failed(std::ostream& err, ProgressLine& progress, const std::string& what) {
    progress.Clear();
    return Failed(err, what);
}

std::string OutOfMemory(std::uint32_t generation) {
    return "out of memory making generation " + std::to_string(generation);
}

// At once, whatever the generation: the ones before it are skipped by their
// draws, not packed.
int WritePicture(const Options& options, std::ostream& err) {
    const std::uint32_t wanted = options.generation.value_or(1);
    GenerationSequence sequence;
    if (!sequence.Start(wanted, options.seed)) {
        return Failed(err, OutOfMemory(wanted));
    }
    std::string error;
    if (!WritePng(*options.png, RenderGeneration(sequence.Rects(), sequence.ColourOffset()),
                  kRenderSide, kRenderSide, &error)) {
        return Failed(err, error);
    }
    return kLayoutOk;
}

int WriteAnimation(const Options& options, std::ostream& err, const LayoutTerminal& terminal) {
#ifdef MORVANE_HAVE_GIF
    const std::uint32_t frames = options.generations.value_or(kDefaultGifFrames);
    ProgressLine progress(err, terminal.errIsTerminal, frames, terminal.now);
    GifWriter gif(*options.gif, kRenderSide, kRenderSide, kFrameDelay);
    GenerationSequence sequence;
    for (std::uint32_t g = 1; g <= frames && gif.Error().empty(); ++g) {
        if (!MakeGeneration(sequence, g, options.seed)) {
            return Failed(err, progress, OutOfMemory(g));
        }
        gif.AddFrame(RenderGenerationIndices(sequence.Rects(), sequence.ColourOffset()));
        progress.Update(g);
    }
    if (!gif.Finish()) {
        return Failed(err, progress, gif.Error());
    }
    return kLayoutOk;
#else
    (void)options;
    (void)terminal;
    err << "morvane-layout: --gif is not available in this build: it was built without giflib, "
           "which exists for native builds only; use a native build of the tool\n";
    return kLayoutNoGif;
#endif
}

// The stream's own state says only that a write failed; the system's reason
// is in errno when the failure came from a write to a file.
std::string OutputFailure() {
    const int reason = errno;
    return std::string("cannot write the output: ") +
           (reason != 0 ? std::strerror(reason) : "the stream failed");
}

int PrintGenerations(const Options& options, std::ostream& out, std::ostream& err,
                     const LayoutTerminal& terminal) {
    const std::uint32_t generations = options.generations.value_or(1);
    // On the screen the rows themselves show the progress.
    ProgressLine progress(err, terminal.errIsTerminal && !terminal.outIsTerminal, generations,
                          terminal.now);
    errno = 0;
    if (options.csv) {
        out << "generation,index,width,height,x,y,colour\n";
    }
    GenerationSequence sequence;
    for (std::uint32_t g = 1; g <= generations; ++g) {
        if (!MakeGeneration(sequence, g, options.seed)) {
            return Failed(err, progress, OutOfMemory(g));
        }
        const PackRectList& rects = sequence.Rects();
        const std::uint32_t colourOffset = sequence.ColourOffset();
        errno = 0;
        if (options.csv) {
            PrintCsv(out, g, rects, colourOffset);
        } else {
            if (g > 1)
                out << '\n';
            PrintText(out, g, rects, colourOffset);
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

}  // namespace

int RunLayoutTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                  const LayoutTerminal& terminal) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const BadInput& bad) {
        err << "morvane-layout: " << bad.problem << '\n' << kUsage;
        return kLayoutBadInput;
    }

    if (options.help || options.version) {
        errno = 0;
        if (options.help) {
            out << kUsage << '\n' << kHelp;
        } else {
            out << "morvane-layout " << MORVANE_VERSION << '\n';
        }
        if (!out.flush()) {
            return Failed(err, OutputFailure());
        }
        return kLayoutOk;
    }
    if (options.png) {
        return WritePicture(options, err);
    }
    if (options.gif) {
        return WriteAnimation(options, err, terminal);
    }
    return PrintGenerations(options, out, err, terminal);
}
