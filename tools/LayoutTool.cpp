#include "LayoutTool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <istream>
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
#include "LayoutJob.h"
#include "LayoutJson.h"
#include "LayoutOptions.h"
#include "LayoutText.h"
#include "LayoutView.h"
#include "OutputFile.h"
#include "OutputSet.h"
#include "Packing.h"
#include "PngWriter.h"
#include "ProgressLine.h"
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

constexpr int kFrameDelay = 100;  // hundredths of a second: the program's timer
// A GIF frame is painted whole and compared with the last; an unfolding of
// a larger sheet is scaled down to this.
constexpr std::uint32_t kMaxGifSide = 1024;
constexpr std::size_t kShownBadLines = 20;

// Generation `g` of a run that makes them in turn from the first.
bool MakeGeneration(GenerationSequence& sequence, std::uint32_t g, std::uint32_t seed) {
    return g == 1 ? sequence.Start(1, seed) : sequence.Next();
}

// The current generation as the options show it. Without --step or
// --leaves, and where no sizes are wanted, the sequence's own packing.
LayoutView GenerationView(const GenerationSequence& sequence, const LayoutJob& options,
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

RenderView PictureOf(const LayoutView& view, const LayoutJob& options) {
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

int WritePicture(const LayoutJob& options, const LayoutView& view, std::ostream& err,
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

int WriteOneView(const LayoutJob& options, const LayoutView& view, std::ostream& out,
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
int WriteUnfolding(const LayoutJob& options, const LayoutView& view, std::ostream& err,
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

int WriteAnimation(const LayoutJob& options, std::ostream& err,
                   const LayoutTerminal& terminal) {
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

int PrintGenerations(const LayoutJob& options, std::ostream& out, std::ostream& err,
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
int WriteImageAtlas(const LayoutJob& options, const std::vector<ImageFile>& images,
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
bool ReadImageList(const LayoutJob& options, std::vector<ImageFile>& images, RectList& list,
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
int ShowList(const LayoutJob& options, std::ostream& out, std::ostream& err,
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
    LayoutJob listOptions = options;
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
int ShowGeneration(const LayoutJob& options, std::ostream& out, std::ostream& err) {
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

int Run(const LayoutJob& options, std::ostream& out, std::ostream& err,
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
        const LayoutJob options = ParseLayoutOptions(argc, argv);
        if (options.help) {
            return WriteText(out, err, LayoutHelp());
        }
        if (options.version) {
            return WriteText(out, err, std::string("morvane-layout ") + MORVANE_VERSION + '\n');
        }
        return Run(options, out, err, terminal);
    } catch (const BadInput& bad) {
        err << "morvane-layout: " << ShownText{bad.problem} << '\n' << LayoutUsage();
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
