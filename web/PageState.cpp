// The view the module holds, and the exports through which text passes to
// and from the page.
#include "PageState.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "AtlasData.h"
#include "Packing.h"

namespace morvane::web {

// Holds the state shared by the page's exports, turns the page's option text into a checked layout
// job and makes a packed list the current view. Options go through ReadPageJob into a LayoutJob,
// from which the caller derives `job`. ShowList then packs by that `job`, so it has to be set
// before a list is loaded. `text` carries both what the page hands in and what many exports hand
// back, so each use overwrites the last, while refusals are told in `problem`.
GenerationSequence sequence;
bool showingList = false;
RectList ownList;
LayoutJob options;
ListJob job;
ListLayout layout;
std::size_t sheetShown = 0;
std::vector<std::uint32_t> placementSteps;
bool listOfImages = false;

std::vector<std::uint32_t> misfits;
bool misfitsFound = false;

std::string text;
std::string problem;
std::uint32_t problemTotal = 0;

// The index is unchecked, so callers test `showingList` first: before any list is shown `layout`
// has no sheets.
const LayoutView& Sheet() {
    return layout.sheets[sheetShown];
}

std::string WithoutDashes(const std::string& message) {
    std::string told;
    for (std::size_t i = 0; i < message.size(); ++i) {
        // At the last character compare sees one character and cannot match. Only pairs go:
        // "--max-size" becomes "max-size".
        if (message.compare(i, 2, "--") == 0) {
            ++i;
        } else {
            told += message[i];
        }
    }
    return told;
}

std::string AtlasDataName(AtlasFormat format) {
    return format == AtlasFormat::Starling ? "morvane-atlas.xml" : "morvane-atlas.json";
}

bool ReadPageJob(std::string_view given, bool images, LayoutJob& made, std::string& problem) {
    GivenOptions options;
    try {
        if (images) {
            options.Add("--images", "the images chosen");
            options.Add("--atlas", kAtlasName);
        } else {
            options.Add("--input", "-");
        }
        std::optional<std::string> format;
        for (std::size_t at = 0; at < given.size();) {
            const std::size_t nameEnd = given.find('\0', at);
            const std::size_t valueEnd =
                nameEnd == std::string_view::npos ? nameEnd : given.find('\0', nameEnd + 1);
            // A name or value without its closing zero byte ends the reading, and what was read
            // before it still counts. "side", zero, "512", zero gives nameEnd 4, valueEnd 8 and
            // the next start 9.
            if (valueEnd == std::string_view::npos) {
                break;
            }
            const std::string_view name = given.substr(at, nameEnd - at);
            const std::string_view value = given.substr(nameEnd + 1, valueEnd - nameEnd - 1);
            at = valueEnd + 1;
            for (const PageOption& option : kPageOptions) {
                // Unknown names, image options given for a plain list and switches with a value
                // other than "1" are passed over, not refused.
                if (option.name.substr(2) != name || (option.imagesOnly && !images) ||
                    (option.isSwitch && value != "1")) {
                    continue;
                }
                options.Add(option.name, option.isSwitch ? std::string() : std::string(value));
                if (option.name == "--format") {
                    format = value;
                }
            }
        }
        // Done after the loop because the data file's name depends on the format: .xml for
        // Starling, else .json.
        if (images) {
            // Named by its format, as a visitor would name it; a format of
            // no name is the tool's to refuse.
            options.Add("--data", AtlasDataName(AtlasFormatNamed(format.value_or("hash"))
                                                    .value_or(AtlasFormat::Hash)));
        }
        // From here `made` is filled even if a page limit below refuses it, so callers may use it
        // only when the result is true.
        made = MakeLayoutJob(options);
    } catch (const BadInput& refused) {
        problem = WithoutDashes(refused.problem);
        return false;
    }
    const std::uint32_t widest = made.sheetWidth ? std::max(*made.sheetWidth, made.sheetHeight)
                                                 : made.side;
    // With autoSide the side is not known yet; the largest size, held to the page's limit below,
    // bounds it instead.
    if (!made.autoSide && widest > kMaxPageSide) {
        problem = "the sheet's sides must be from 1 to " + std::to_string(kMaxPageSide);
        return false;
    }
    if (options.Has("--max-size")) {
        if (made.maxWidth > kMaxPageSide || made.maxHeight > kMaxPageSide) {
            problem = "max-size's sides must be from 1 to " + std::to_string(kMaxPageSide) +
                      ", the largest the page shows";
            return false;
        }
    } else {
        // A largest size the visitor did not give is lowered silently; one they gave is refused
        // above instead.
        made.maxWidth = std::min(made.maxWidth, kMaxPageSide);
        made.maxHeight = std::min(made.maxHeight, kMaxPageSide);
    }
    return true;
}

bool ShowList(RectList&& list) {
    RectList kept = std::move(list);
    // Packed into locals, so a refusal or a bad_alloc leaves the view as it was.
    ListLayout packed = MakeListLayout(kept, kListName, job);
    // What the visitor can change: the list goes onto sheets the page shows.
    const std::string onSheets = "sheets all to carry what does not fit onto more sheets";
    const std::string onSquares =
        "; give a side of at most " + std::to_string(kMaxPageSide) + ", and " + onSheets;
    if (const std::string failed = SearchFailure(packed); !failed.empty()) {
        problem = "0\t" + failed + (packed.size ? "; give " + onSheets : onSquares);
        return false;
    }
    // The one square found is left unpacked beyond its bound.
    if (packed.sheets.empty()) {
        // If `most` is below the page's 4096, the message blames max-size; otherwise it blames the
        // page.
        const std::uint32_t most = LargestSquare(job.limits);
        problem = "0\tthe smallest side, " + std::to_string(packed.search->side) +
                  ", is more than the " + std::to_string(most) +
                  (most < kMaxPageSide ? " that max-size " + std::to_string(job.limits.maxWidth) +
                                             "x" + std::to_string(job.limits.maxHeight) +
                                             " allows"
                                       : std::string(" the page shows")) +
                  onSquares;
        return false;
    }
    // Nothing past this point refuses the list. The list moves first, since `kept` ends with this
    // call and the layout must not go on pointing at it.
    ownList = std::move(kept);
    // The layout points at the list it packed.
    packed.list = &ownList;
    layout = std::move(packed);
    sheetShown = 0;
    showingList = true;
    // Reset for every list, so whoever shows images has to set it after this returns.
    listOfImages = false;
    // These are caches of the old view. An empty `placementSteps` means not yet counted, but a
    // list may truly have no misfits, hence the separate flag.
    placementSteps.clear();
    misfits.clear();
    misfitsFound = false;
    return true;
}

}  // namespace morvane::web

using namespace morvane::web;

extern "C" {

// Room for a list of `length` bytes, which the page writes in before calling
// MorvaneLoadList. Null when memory ran out.
EMSCRIPTEN_KEEPALIVE char* MorvaneTextBuffer(std::uint32_t length) {
    try {
        // The pointer returned holds only until `text` is next changed, as by an export that
        // writes its result there.
        text.assign(length, '\0');
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return text.data();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneProblemTotal() {
    // Can exceed the rows in `problem`: 45 bad lines give 45 here but 20 rows there.
    return problemTotal;
}

EMSCRIPTEN_KEEPALIVE const char* MorvaneText() {
    // Fetch this anew after each call that writes `text`, which may have moved its bytes; the
    // length comes from that call's result.
    return text.data();
}

EMSCRIPTEN_KEEPALIVE const char* MorvaneProblem() {
    return problem.data();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneProblemLength() {
    return static_cast<std::uint32_t>(problem.size());
}

}  // extern "C"
