// The functions the page calls. Plain C names and numbers, and pointers into
// the module's memory for the arrays, which the page reads in place.
//
// The module holds one view: a generation of a seed, or a sheet of a list of
// the visitor's own packed as the layout tool packs it (square or sheet,
// padding, the smallest square, several sheets), as far as a step, with or
// without the outlines of the free leaves and the borders, and the picture
// of it as canvas pixels.
#include <emscripten/emscripten.h>


#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "AtlasRows.h"
#include "CanvasPixels.h"
#include "GenerationSequence.h"
#include "ImageMemory.h"
#include "LayoutJob.h"
#include "LayoutJson.h"
#include "LayoutView.h"
#include "OptionNumbers.h"
#include "Packing.h"
#include "PackingFigures.h"
#include "RandomSource.h"
#include "RectListText.h"
#include "Render.h"
#include "Unfolding.h"

using namespace morvane;

namespace {

// The largest square the page shows, and the largest backing store it
// gives the canvas per side, in device pixels: 64 MB of pixels at most.
constexpr std::uint32_t kMaxPageSide = 4096;
constexpr std::uint32_t kMaxBackingSide = 4096;
// A step of kAllSteps packs the whole list.
constexpr std::uint32_t kAllSteps = 0xFFFFFFFF;
// What MorvaneListItems gives instead of a length.
constexpr std::uint32_t kItemsNameNotWritable = 0xFFFFFFFF;
constexpr std::uint32_t kItemsOutOfMemory = 0xFFFFFFFE;
// How many of a refused list's bad lines the page is told of.
constexpr std::size_t kShownProblems = 20;

// The name a list's JSON gives it: the file the page's list is saved as.
constexpr const char* kListName = "morvane-list.txt";

GenerationSequence sequence;
bool showingList = false;
RectList ownList;  // the visitor's list as written
// How it is packed, and the packing: its sheets, one of them shown.
ListJob job;
ListLayout layout;
std::size_t sheetShown = 0;
// Per placement of the whole packing shown, the rectangles tried when it is
// made; filled when asked for.
std::vector<std::uint32_t> placementSteps;

std::uint32_t step = kAllSteps;
bool outlines = false;
bool borders = false;

// What the last paint showed.
PackRectList stepped;  // a packing stopped at the step, or with its leaves
std::vector<PackRect> leaves;
std::vector<std::uint32_t> pixels;  // RGBA bytes as the canvas takes them
PackingFigures figures;

// The visitor's images, decoded, in the order of the list made of them,
// and their names; and the atlas of the sheet shown, RGBA.
std::vector<RgbaImage> images;
std::vector<std::string> imageNames;
std::vector<std::uint8_t> atlas;

// The misfits of the list shown, in the order the last sheet tried them:
// each one's place in the list. Found when first asked for.
std::vector<std::uint32_t> misfits;
bool misfitsFound = false;

std::string text;     // a list the page hands in
PackRect sizeRead{};  // the last size MorvaneReadSize read
// Why the last list was refused: its first bad lines, one a row, each
// as its number, a tab and the problem; and how many there are.
std::string problem;
std::uint32_t problemTotal = 0;

const LayoutView& Sheet() {
    return layout.sheets[sheetShown];
}

std::uint32_t Width() {
    return showingList ? Sheet().shape.width : kRenderSide;
}

std::uint32_t Height() {
    return showingList ? Sheet().shape.height : kRenderSide;
}

std::size_t Length() {
    return showingList ? Sheet().rects.size() : sequence.Rects().size();
}

std::uint32_t ColourOffset() {
    // A list of one's own is painted from the palette's first colour.
    return showingList ? 0 : sequence.ColourOffset();
}

// The whole packing shown. Its first K rectangles are the packing stopped
// after K tries: the packer places them in order and never moves one.
const PackRectList& WholePacking() {
    return showingList ? Sheet().rects : sequence.Rects();
}

// The list as painted: the whole packing, drawn up to the step, or a
// packing of its own when the leaves of its tree are outlined.
const PackRectList& PackedView() {
    if (!outlines) {
        return WholePacking();
    }
    if (showingList) {
        PackedSheet again = PackOneSheet(ownList.rects, Sheet().source, Sheet().shape, step, true);
        stepped = std::move(again.rects);
        leaves = std::move(again.leaves);
    } else {
        stepped = sequence.Unpacked();
        PackRectsSteps(stepped, kRenderSide, step, &leaves);
    }
    return stepped;
}

// Packs `list` as `job` says and shows its first sheet; false, with
// `problem` saying why, when no square places it or a sheet is larger
// than the page shows.
bool ShowList(RectList&& list) {
    RectList kept = std::move(list);
    ListLayout packed = MakeListLayout(kept, kListName, job);
    if (packed.search && packed.search->side == 0) {
        problem = "0\tno square up to " + std::to_string(kLargestSide) +
                  " places the whole list (its lower bound is " +
                  std::to_string(packed.search->lowerBound) + ")";
        return false;
    }
    const SheetShape& shape = packed.sheets.front().shape;
    if (shape.width > kMaxPageSide || shape.height > kMaxPageSide) {
        problem = "0\tthe smallest side, " + std::to_string(shape.width) +
                  ", is more than the " + std::to_string(kMaxPageSide) + " the page shows";
        return false;
    }
    ownList = std::move(kept);
    // The layout points at the list it packed.
    packed.list = &ownList;
    layout = std::move(packed);
    sheetShown = 0;
    showingList = true;
    placementSteps.clear();
    misfits.clear();
    misfitsFound = false;
    return true;
}

}  // namespace

extern "C" {

// Seeds `seed` and makes generation `generation` (1 or more). 1 on
// success, 0 when memory ran out.
EMSCRIPTEN_KEEPALIVE int MorvaneStart(std::uint32_t generation, std::uint32_t seed) {
    showingList = false;
    placementSteps.clear();
    return sequence.Start(generation, seed) ? 1 : 0;
}

// The next generation, as the program's timer makes it. 1 on success, 0 when
// memory ran out.
EMSCRIPTEN_KEEPALIVE int MorvaneNext() {
    placementSteps.clear();
    return sequence.Next() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneGeneration() {
    return sequence.Generation();
}

// Room for a list of `length` bytes, which the page writes in before calling
// MorvaneLoadList. Null when memory ran out.
EMSCRIPTEN_KEEPALIVE char* MorvaneTextBuffer(std::uint32_t length) {
    try {
        text.assign(length, '\0');
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return text.data();
}

// How the next lists are packed, as the layout tool's options say: into a
// width x height sheet (`square`: --side, else --sheet), or the smallest
// square (`autoSide`), with `padding`, onto at most `sheets` sheets (0:
// all). 1 when the page can show it; 0 with MorvaneProblem saying why.
EMSCRIPTEN_KEEPALIVE int MorvaneSetJob(std::uint32_t width, std::uint32_t height, int square,
                                       int autoSide, std::uint32_t padding,
                                       std::uint32_t sheets) {
    problem.clear();
    problemTotal = 1;
    if (!autoSide && (width < 1 || width > kMaxPageSide || height < 1 ||
                      height > kMaxPageSide)) {
        problem = "0\tthe sheet's sides must be from 1 to " + std::to_string(kMaxPageSide);
        return 0;
    }
    job = ListJob{};
    job.shape = SheetShape{width, height, padding};
    job.square = square != 0;
    job.autoSide = autoSide != 0;
    job.maxSheets = sheets;
    problemTotal = 0;
    return 1;
}

// Reads the list in the text buffer, items separated by `separator` (a
// newline as in the tool's files, a comma as in an address), and packs it
// as MorvaneSetJob said. 1 when it is now the view; 0 when it was refused,
// with MorvaneProblem saying why and the view unchanged.
EMSCRIPTEN_KEEPALIVE int MorvaneLoadList(char separator) {
    problem.clear();
    problemTotal = 1;
    try {
        RectList list;
        RectListProblems refused;
        if (!ParseRectList(text, list, refused, separator)) {
            problemTotal = static_cast<std::uint32_t>(refused.badLines);
            for (std::size_t i = 0; i < refused.first.size() && i < kShownProblems; ++i) {
                problem += std::to_string(refused.first[i].line) + '\t' +
                           refused.first[i].problem + '\n';
            }
            return 0;
        }
        if (!ShowList(std::move(list))) {
            return 0;
        }
    } catch (const std::bad_alloc&) {
        problem = "0\tout of memory";
        return 0;
    }
    problemTotal = 0;
    return 1;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneProblemTotal() {
    return problemTotal;
}

// An empty width x height sheet: the view of a list that was refused. 0
// when memory ran out.
EMSCRIPTEN_KEEPALIVE int MorvaneClearList(std::uint32_t width, std::uint32_t height) {
    job = ListJob{};
    job.shape = SheetShape{std::clamp<std::uint32_t>(width, 1, kMaxPageSide),
                           std::clamp<std::uint32_t>(height, 1, kMaxPageSide), 0};
    try {
        return ShowList(RectList{}) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// The sheets of the list shown, and which of them (from 0) is painted.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneSheets() {
    return showingList ? static_cast<std::uint32_t>(layout.sheets.size()) : 1;
}

EMSCRIPTEN_KEEPALIVE void MorvaneShowSheet(std::uint32_t sheet) {
    if (showingList && sheet < layout.sheets.size()) {
        sheetShown = sheet;
        placementSteps.clear();
    }
}

// The side the smallest square came to; 0 when none was searched for.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneFoundSide() {
    return showingList && layout.search ? layout.search->side : 0;
}

// How many rectangles of the list found no place on any sheet: the last
// sheet's misfits, which MorvaneMisfitLine and the others name by their
// place among them (from 0) in the order they were tried. 0 for a
// generation; kItemsOutOfMemory when memory ran out.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMisfitCount() {
    if (!showingList) {
        return 0;
    }
    if (!misfitsFound) {
        try {
            for (const std::size_t i : layout.Misfits()) {
                misfits.push_back(layout.sheets.back().source[i]);
            }
        } catch (const std::bad_alloc&) {
            misfits.clear();
            return kItemsOutOfMemory;
        }
        misfitsFound = true;
    }
    return static_cast<std::uint32_t>(misfits.size());
}

// Misfit `misfit`'s line, width and height, as the list gives them.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMisfitLine(std::uint32_t misfit) {
    return static_cast<std::uint32_t>(ownList.Line(misfits.at(misfit)));
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMisfitWidth(std::uint32_t misfit) {
    return ownList.rects[misfits.at(misfit)].width;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMisfitHeight(std::uint32_t misfit) {
    return ownList.rects[misfits.at(misfit)].height;
}

// Misfit `misfit`'s name, whatever bytes it holds, in the text buffer;
// returns its length, or kItemsOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMisfitName(std::uint32_t misfit) {
    try {
        text = ownList.Name(misfits.at(misfit));
    } catch (const std::bad_alloc&) {
        return kItemsOutOfMemory;
    }
    return static_cast<std::uint32_t>(text.size());
}

// The list's JSON as `morvane-layout --json --input morvane-list.txt` with
// the job's options writes it, up to `steps` tries and with the leaves if
// `withLeaves` (one sheet only, as the tool), in the text buffer. Returns
// the length, or kItemsOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneListJson(std::uint32_t steps, int withLeaves) {
    try {
        ListJob asked = job;
        if (job.maxSheets == 1) {
            asked.step = std::min<std::size_t>(steps, ownList.rects.size());
            asked.leaves = withLeaves != 0;
        }
        text = LayoutJson(MakeListLayout(ownList, kListName, asked));
    } catch (const std::bad_alloc&) {
        return kItemsOutOfMemory;
    }
    return static_cast<std::uint32_t>(text.size());
}

// The list just loaded, its items separated by `separator` (a comma as an
// address carries them, a newline as the page's storage keeps them), a run
// of equal sizes and names written once with its count. Stands in the text
// buffer; its length is the result, or kItemsOutOfMemory, or
// kItemsNameNotWritable when a name would not read back as itself: one
// that holds the separator, a newline or the comment's `#`, or starts or
// ends with a blank (the images' names, which no list made).
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneListItems(char separator) {
    try {
        if (!WriteRectList(ownList, text, separator)) {
            return kItemsNameNotWritable;
        }
    } catch (const std::bad_alloc&) {
        return kItemsOutOfMemory;
    }
    return static_cast<std::uint32_t>(text.size());
}

// The rules the page follows as the tool does, for its messages and its
// controls: the largest side it shows and the side by default, the highest
// generation and seed, the most sheets (one per rectangle of the longest
// list), how many bad lines a refusal names, the step that stands for every
// rectangle, and what MorvaneListItems and the other item calls give
// instead of a length.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMaxPageSide() {
    return kMaxPageSide;
}

// The square a list is packed into when no side is given, as the tool's.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneDefaultSide() {
    return kSquareSide;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMaxGeneration() {
    return kMaxGeneration;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneLargestSeed() {
    return RandomSource::kLargestSeed;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMaxSheets() {
    return static_cast<std::uint32_t>(kMaxListRects);
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneShownProblems() {
    return static_cast<std::uint32_t>(kShownProblems);
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneAllSteps() {
    return kAllSteps;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneItemsOutOfMemory() {
    return kItemsOutOfMemory;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneItemsNameNotWritable() {
    return kItemsNameNotWritable;
}

// The text buffer as a whole number from `least` to `most`, as the tool
// reads its options' numbers: the number; -1 when it is no number, -2 when
// it is one out of range.
EMSCRIPTEN_KEEPALIVE double MorvaneWholeNumber(std::uint32_t least, std::uint32_t most) {
    std::uint32_t value = 0;
    switch (ReadWholeNumber(text, least, most, value)) {
    case NumberRead::Ok:
        return value;
    case NumberRead::NotANumber:
        return -1;
    case NumberRead::OutOfRange:
        break;
    }
    return -2;
}

// The text buffer as a size, WxH, each side from 1 to `most`, as the
// tool's --sheet reads it. 1 with the sides in MorvaneSizeWidth and
// MorvaneSizeHeight; 0 when it is none.
EMSCRIPTEN_KEEPALIVE int MorvaneReadSize(std::uint32_t most) {
    std::string_view width, height;
    return SplitSize(text, width, height) &&
                   ReadWholeNumber(width, 1, most, sizeRead.width) == NumberRead::Ok &&
                   ReadWholeNumber(height, 1, most, sizeRead.height) == NumberRead::Ok
               ? 1
               : 0;
}

// The first of the tool's combination rules that refuses the packing
// options in the text buffer (each name, as the address gives it, and its
// value ended by a zero byte; a list is given), told as the tool tells it
// without its options' dashes, in the text buffer; its length, 0 when none
// refuses them, or kItemsOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneListConflict() {
    // The tool's names, which outlive the options given.
    static constexpr std::string_view kPacking[] = {"--side", "--sheet", "--padding", "--sheets"};
    try {
        GivenOptions given;
        given.Add("--input", "-");
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t nameEnd = text.find('\0', at);
            const std::size_t valueEnd =
                nameEnd == std::string::npos ? nameEnd : text.find('\0', nameEnd + 1);
            if (valueEnd == std::string::npos) {
                break;
            }
            const std::string_view name(text.data() + at, nameEnd - at);
            for (const std::string_view option : kPacking) {
                if (option.substr(2) == name) {
                    given.Add(option, text.substr(nameEnd + 1, valueEnd - nameEnd - 1));
                }
            }
            at = valueEnd + 1;
        }
        std::string told;
        try {
            CheckCombinations(given);
        } catch (const BadInput& refused) {
            for (std::size_t i = 0; i < refused.problem.size(); ++i) {
                if (refused.problem.compare(i, 2, "--") == 0) {
                    ++i;
                } else {
                    told += refused.problem[i];
                }
            }
        }
        text = std::move(told);
    } catch (const std::bad_alloc&) {
        return kItemsOutOfMemory;
    }
    return static_cast<std::uint32_t>(text.size());
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneSizeWidth() {
    return sizeRead.width;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneSizeHeight() {
    return sizeRead.height;
}

EMSCRIPTEN_KEEPALIVE const char* MorvaneText() {
    return text.data();
}

EMSCRIPTEN_KEEPALIVE const char* MorvaneProblem() {
    return problem.data();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneProblemLength() {
    return static_cast<std::uint32_t>(problem.size());
}

// How far the packing goes (kAllSteps, or anything beyond the view's length,
// for all of it) and whether the free leaves are outlined, for every paint
// from now on.
EMSCRIPTEN_KEEPALIVE void MorvaneSetView(std::uint32_t steps, int withOutlines) {
    step = steps;
    outlines = withOutlines != 0;
}

// Whether every rectangle is outlined in its border shade, from the next
// paint on.
EMSCRIPTEN_KEEPALIVE void MorvaneSetBorders(int withBorders) {
    borders = withBorders != 0;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneWidth() {
    return Width();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneHeight() {
    return Height();
}

// The rectangles of the view: 865 for a generation, or the list's.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneLength() {
    return static_cast<std::uint32_t>(Length());
}

// The largest number of canvas pixels per square pixel for the view's side.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMaxScale() {
    return std::max<std::uint32_t>(1, kMaxBackingSide / std::max(Width(), Height()));
}

// Paints the view, each square pixel as `scale` x `scale` canvas pixels:
// the native renderer's picture, as RGBA rows of side x scale pixels from
// the top. Returns where they stand; null when memory ran out.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* MorvanePaint(std::uint32_t scale) {
    try {
        const PackRectList& rects = PackedView();
        const std::size_t drawn = std::min<std::size_t>(step, rects.size());
        RenderView view;
        view.side = Width();
        view.height = Height();
        view.drawn = drawn;
        view.outlines = outlines ? &leaves : nullptr;
        view.borders = borders;
        ExpandToCanvas(RenderGenerationIndices(rects, ColourOffset(), view), Width(), Height(),
                       std::clamp<std::uint32_t>(scale, 1, MorvaneMaxScale()), borders, pixels);
        figures = FiguresOf(rects, drawn);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return pixels.data();
}

// The rectangles placed in the whole packing shown: the frames of its
// unfolding, which gives none to a rectangle that was not placed. 0 when
// memory ran out, as for a packing that places nothing.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvanePlacements() {
    if (placementSteps.empty()) {
        const PackRectList& rects = WholePacking();
        try {
            for (std::size_t i = 0; i < rects.size(); ++i) {
                if (!IsUnplaced(rects[i])) {
                    placementSteps.push_back(static_cast<std::uint32_t>(i + 1));
                }
            }
        } catch (const std::bad_alloc&) {
            placementSteps.clear();
        }
    }
    return static_cast<std::uint32_t>(placementSteps.size());
}

// The step that frame `frame` (from 1) of the unfolding shows: every
// rectangle tried up to its placement; the whole packing for its last.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvanePlacementStep(std::uint32_t frame) {
    const std::uint32_t frames = MorvanePlacements();
    if (frame == 0 || frames == 0) {
        return 0;
    }
    return frame >= frames ? static_cast<std::uint32_t>(Length()) : placementSteps[frame - 1];
}

// How many rectangles a second the tool's GIF of the same packing unfolds:
// its placements over the time its frames take (several placements a
// frame past kMaxUnfoldFrames). 0 when memory ran out.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneUnfoldSpeed() {
    try {
        const std::size_t frames = UnfoldSteps(WholePacking(), Length()).size();
        const std::size_t hundredths = frames * UnfoldFrameDelay(frames);
        return static_cast<std::uint32_t>(
            std::max<std::size_t>(1, (MorvanePlacements() * 100 + hundredths / 2) /
                                         std::max<std::size_t>(hundredths, 1)));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Figures of the last paint: rectangles placed and not placed among those
// tried, and the pixels they cover.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvanePlaced() {
    return static_cast<std::uint32_t>(figures.placed);
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneUnplaced() {
    return static_cast<std::uint32_t>(figures.unplaced);
}

EMSCRIPTEN_KEEPALIVE double MorvaneCovered() {
    return static_cast<double>(figures.covered);
}

// Whether the name in the text buffer is one of the image files a folder
// is searched for, as the tool's --images.
EMSCRIPTEN_KEEPALIVE int MorvaneIsImageName() {
    return IsImageName(text) ? 1 : 0;
}

// Forgets the images.
EMSCRIPTEN_KEEPALIVE void MorvaneClearImages() {
    images.clear();
    imageNames.clear();
    atlas.clear();
}

// Reads the image file that follows its name, `nameLength` bytes, in the
// text buffer, and keeps it as the next of the images, under that name. 1
// on success; 0 with MorvaneProblem saying why ("too large", ...).
EMSCRIPTEN_KEEPALIVE int MorvaneAddImage(std::uint32_t nameLength) {
    problem.clear();
    try {
        std::string name = text.substr(0, std::min<std::size_t>(nameLength, text.size()));
        text.erase(0, name.size());
        RgbaImage image;
        std::string why;
        if (!DecodeImage(std::move(text), image, why)) {
            problem = "0\t" + why;
            return 0;
        }
        images.push_back(std::move(image));
        imageNames.push_back(std::move(name));
    } catch (const std::bad_alloc&) {
        problem = "0\tout of memory";
        return 0;
    }
    return 1;
}

// Packs the images kept, as MorvaneSetJob said, as the tool's --images
// lists them: one rectangle per image, its size the image's, its line its
// place among them, named as the image. 1 when it is now the view; 0 when
// it was refused (no image, too many, a name given twice), with
// MorvaneProblem saying why and the view unchanged.
EMSCRIPTEN_KEEPALIVE int MorvanePackImages() {
    problem.clear();
    problemTotal = 1;
    try {
        if (images.empty()) {
            problem = "0\tno image to pack";
            return 0;
        }
        if (images.size() > kMaxListRects) {
            problem = "0\t" + std::to_string(images.size()) + " images, more than the " +
                      std::to_string(kMaxListRects) + " a list may hold";
            return 0;
        }
        std::vector<std::uint32_t> byName(images.size());
        for (std::uint32_t i = 0; i < byName.size(); ++i) {
            byName[i] = i;
        }
        std::sort(byName.begin(), byName.end(),
                  [](std::uint32_t a, std::uint32_t b) { return imageNames[a] < imageNames[b]; });
        for (std::size_t i = 1; i < byName.size(); ++i) {
            if (imageNames[byName[i]] == imageNames[byName[i - 1]]) {
                problem = "0\t\"" + imageNames[byName[i]] + "\" is given twice";
                return 0;
            }
        }
        RectList list;
        for (std::size_t i = 0; i < images.size(); ++i) {
            list.rects.push_back({images[i].width, images[i].height, 0, 0});
            list.entryOf.push_back(static_cast<std::uint32_t>(i));
            list.entries.push_back({i + 1, imageNames[i]});
        }
        if (!ShowList(std::move(list))) {
            return 0;
        }
    } catch (const std::bad_alloc&) {
        problem = "0\tout of memory";
        return 0;
    }
    problemTotal = 0;
    return 1;
}

// The atlas of the sheet shown, width x height RGBA pixels from the top:
// each placed image's own pixels at its place, fully transparent where
// none lies, as the tool's --atlas. Null when the list shown is not the
// images' (another length, or a size that is not its image's), or when
// memory ran out.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* MorvaneAtlas() {
    if (!showingList || images.empty() || images.size() != ownList.rects.size()) {
        return nullptr;
    }
    const LayoutView& sheet = Sheet();
    const std::size_t width = sheet.shape.width;
    const std::size_t height = sheet.shape.height;
    try {
        atlas.assign(width * height * 4, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (std::size_t i = 0; i < sheet.step; ++i) {
        const RgbaImage& image = images[sheet.source[i]];
        const PackRect& rect = sheet.rects[i];
        if (image.width != sheet.sizes[i].width || image.height != sheet.sizes[i].height) {
            return nullptr;
        }
        if (!IsUnplaced(rect)) {
            // The whole sheet is one band.
            const PackRect place{image.width, image.height, rect.x, rect.y};
            CopyPieceRows(image.pixels.data(), place, sheet.shape.width, sheet.shape.height, 0,
                          sheet.shape.height, atlas.data());
        }
    }
    return atlas.data();
}

// The atlas last made as a PNG file, in the text buffer; its length, or 0
// when it could not be made.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneAtlasPng() {
    if (atlas.empty() || !EncodePng(atlas.data(), Sheet().shape.width, Sheet().shape.height,
                                    text)) {
        return 0;
    }
    return static_cast<std::uint32_t>(text.size());
}

}  // extern "C"
