// What the page's exports share: the one view the module holds, a
// generation of a seed or a sheet of a list of the visitor's own packed as
// the layout tool packs it, and the text buffer and the problem through
// which text passes to and from the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "GenerationSequence.h"
#include "LayoutJob.h"
#include "LayoutView.h"
#include "RectListText.h"

namespace morvane::web {

// The largest square the page shows, per side.
constexpr std::uint32_t kMaxPageSide = 4096;
// A step of kAllSteps packs the whole list.
constexpr std::uint32_t kAllSteps = 0xFFFFFFFF;
// What MorvaneListItems gives instead of a length.
constexpr std::uint32_t kItemsNameNotWritable = 0xFFFFFFFF;
constexpr std::uint32_t kItemsOutOfMemory = 0xFFFFFFFE;
// How many of a refused list's bad lines the page is told of.
constexpr std::size_t kShownProblems = 20;

// The name a list's JSON gives it: the file the page's list is saved as.
constexpr const char* kListName = "morvane-list.txt";

// The files the page's atlas downloads are, as the tool's --atlas and
// --data would write them.
constexpr const char* kAtlasName = "morvane-atlas.png";

extern GenerationSequence sequence;
extern bool showingList;
extern RectList ownList;  // the visitor's list as written
// How it is packed, the options as the tool takes them and the list job
// they make, and the packing: its sheets, one of them shown.
extern LayoutJob options;
extern ListJob job;
extern ListLayout layout;
extern std::size_t sheetShown;
// Per placement of the whole packing shown, the rectangles tried when it is
// made; filled when asked for.
extern std::vector<std::uint32_t> placementSteps;
// Whether the list shown is the images', which have an atlas.
extern bool listOfImages;

// The misfits of the list shown, in the order the last sheet tried them:
// each one's place in the list. Found when first asked for.
extern std::vector<std::uint32_t> misfits;
extern bool misfitsFound;

extern std::string text;  // a list the page hands in
// Why the last list was refused: its first bad lines, one a row, each
// as its number, a tab and the problem; and how many there are.
extern std::string problem;
extern std::uint32_t problemTotal;

const LayoutView& Sheet();

// The tool's list options that the page takes, by the names an address
// gives them (the tool's without their dashes), in the order it writes
// them; whether each is a switch, and whether it goes with images alone.
struct PageOption {
    std::string_view name;
    bool isSwitch = false;
    bool imagesOnly = false;
};

inline constexpr PageOption kPageOptions[] = {
    {"--side"},           {"--sheet"},
    {"--padding"},        {"--sheets"},
    {"--edge"},           {"--extrude"},
    {"--rotate", true},   {"--size"},
    {"--pot", true},      {"--max-size"},
    {"--trim", true, true}, {"--alias", true, true},
    {"--names", false, true}, {"--strip-extension", true, true},
    {"--format", false, true}, {"--premultiply", true, true},
};

// The job that the list options in `given` ask for, read and checked by the
// tool's own code: each option by the address's name for it (the tool's
// without its dashes) and its value, ended by a zero byte; a switch given
// when its value is "1". A list of one's own, or with `images` the images
// with their atlas and its data, whose options only they take. Within the
// page's limits: no side or largest size of more than kMaxPageSide, which
// is the largest size when none is given. False, with `problem` saying why
// as the tool says it without its options' dashes. May throw
// std::bad_alloc.
bool ReadPageJob(std::string_view given, bool images, LayoutJob& made, std::string& problem);

// The tool's message as the page tells it: without its options' dashes.
std::string WithoutDashes(const std::string& message);

// The data file of the page's atlas, by its format.
std::string AtlasDataName(AtlasFormat format);

// Packs `list` as `job` says and shows its first sheet; false, with
// `problem` saying why, when no square places it or a sheet is larger
// than the page shows.
bool ShowList(RectList&& list);

}  // namespace morvane::web
