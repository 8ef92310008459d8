// The view the module holds, and the exports through which text passes to
// and from the page.
#include "PageState.h"

#include <emscripten/emscripten.h>

#include <new>
#include <utility>

#include "Packing.h"

namespace morvane::web {

GenerationSequence sequence;
bool showingList = false;
RectList ownList;
ListJob job;
ListLayout layout;
std::size_t sheetShown = 0;
std::vector<std::uint32_t> placementSteps;

std::vector<std::uint32_t> misfits;
bool misfitsFound = false;

std::string text;
std::string problem;
std::uint32_t problemTotal = 0;

const LayoutView& Sheet() {
    return layout.sheets[sheetShown];
}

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

}  // namespace morvane::web

using namespace morvane::web;

extern "C" {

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

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneProblemTotal() {
    return problemTotal;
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

}  // extern "C"
