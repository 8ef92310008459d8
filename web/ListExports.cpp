// The exports of the generations and the lists: a generation of a seed, or
// a list of the visitor's own packed as the layout tool packs it (square or
// sheet, padding, the smallest square, several sheets), its sheets, its
// misfits, and its JSON and items as the tool writes them.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "LayoutJson.h"
#include "PageState.h"

using namespace morvane;
using namespace morvane::web;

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

// How the next lists are packed (or with `images`, the next images): as
// the layout tool's options in the text buffer say, read as ReadPageJob
// reads them. 1 when the page can show it; 0 with MorvaneProblem saying
// why.
EMSCRIPTEN_KEEPALIVE int MorvaneSetJob(int images) {
    problem.clear();
    problemTotal = 1;
    try {
        LayoutJob made;
        std::string why;
        if (!ReadPageJob(text, images != 0, made, why)) {
            problem = "0\t" + why;
            return 0;
        }
        options = std::move(made);
        job = ListJobOf(options, SIZE_MAX);
    } catch (const std::bad_alloc&) {
        problem = "0\tout of memory";
        return 0;
    }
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

// An empty width x height sheet: the view of a list that was refused. 0
// when memory ran out.
EMSCRIPTEN_KEEPALIVE int MorvaneClearList(std::uint32_t width, std::uint32_t height) {
    options = LayoutJob{};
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
// `withLeaves`, in the text buffer: on several sheets, as a step view
// (kAllSteps and no leaves is none) shows the sheet shown, with --show.
// Returns the length, or kItemsOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneListJson(std::uint32_t steps, int withLeaves) {
    try {
        if (job.maxSheets != 1 && (steps != kAllSteps || withLeaves != 0)) {
            text = LayoutJson(ShownSheet(layout, sheetShown + 1, steps, withLeaves != 0));
            return static_cast<std::uint32_t>(text.size());
        }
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

}  // extern "C"
