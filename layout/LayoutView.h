#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GenerationSequence.h"
#include "LayoutJob.h"
#include "PackRect.h"
#include "PackingFigures.h"
#include "RectListText.h"
#include "SheetPacking.h"
#include "SizeSearch.h"

namespace morvane {

// One packing as the layout tool and the page show it: a generation, or one
// sheet of a list of one's own, packed up to some step. The rectangles are
// in packed order as PackRectsSteps leaves them (the ones from `step` on
// untried); `sizes`, when the view was made with them, holds their sizes as
// given, and `source` each one's place in the list.
struct LayoutView : PackedSheet {
    // A generation's number and seed; generation 0 for a list.
    std::uint32_t generation = 0;
    std::uint32_t seed = 0;
    std::uint32_t colourOffset = 0;
    // A list's sheet, from 1.
    std::size_t sheet = 0;

    std::size_t Placed() const { return Figures().placed; }
    std::size_t Unplaced() const { return Figures().unplaced; }
    std::size_t Untried() const { return rects.size() - step; }
    std::uint64_t Covered() const { return Figures().covered; }
};

// `unpacked` packed into a side x side square up to `step` (capped at the
// list's length), with the sizes kept and, if `leaves`, the free leaves.
// One stable sort more than PackRectsSteps. May throw std::bad_alloc.
LayoutView MakeLayoutView(const PackRectList& unpacked, std::uint32_t side, std::size_t step,
                          bool leaves);

// How a list is to be packed: onto sheets of `shape` (given as a square
// side when `square`), at most `maxSheets` of them (0 for as many as place
// anything), the first `step` rectangles tried and, if `leaves`, the free
// leaves kept (both for one sheet).
struct ListJob {
    SheetShape shape;
    bool square = true;
    // With `autoSide`, the smallest square that takes the whole list, no
    // larger than LargestSquare(limits) (SmallestSquare; with several
    // sheets PackSheetsSquare).
    bool autoSide = false;
    // With `autoSize`, the W x H sheet of the smallest area within `limits`
    // (SmallestSheet; with several sheets PackSheetsSized).
    bool autoSize = false;
    SizeLimits limits;
    std::size_t maxSheets = 1;
    std::size_t step = SIZE_MAX;
    bool leaves = false;
};

// How `options` pack a list of one's own, its first `step` rectangles
// tried: the tool's and the page's list jobs alike.
ListJob ListJobOf(const LayoutJob& options, std::size_t step);

// A list packed: its sheets, each rectangle of the list on exactly one of
// them; the misfits that found none stand in the last sheet, marked
// unplaced.
struct ListLayout {
    // The name the list is shown by: its file, or "standard input".
    std::string listName;
    const RectList* list = nullptr;
    // As asked, with the first sheet's size: with an automatic size, the
    // one found, or with several sheets the largest allowed.
    ListJob job;
    // The search of `job.autoSide` (with several sheets, the last sheet's,
    // where it took its own side), and of `job.autoSize` (likewise, where it
    // found one).
    std::optional<SideSearch> search;
    std::optional<SizeFound> size;
    // Empty when the search of one sheet found no side or no size, or only
    // a side larger than the limits allow.
    std::vector<LayoutView> sheets;
    // Where a step view shows one sheet of several (ShownSheet), the only
    // one in `sheets`: how many were packed. 0 otherwise.
    std::size_t shownOf = 0;

    std::size_t SheetCount() const { return shownOf != 0 ? shownOf : sheets.size(); }
    // The rectangles shown: the list's, or those of the one sheet shown.
    std::size_t Rectangles() const;

    // Placed and covered over every sheet; unplaced: the rectangles that
    // found no sheet.
    PackingFigures Figures() const;
    std::size_t Untried() const;
    // The rectangles that found no sheet, as places in the last sheet (its
    // rows before its step), in its packed order: what the text lists, the
    // atlas refuses and the page shows. May throw std::bad_alloc.
    std::vector<std::size_t> Misfits() const;
};

// Why `layout` holds no sheet: "no sheet up to W x H [in powers of two]
// places the whole list" when its size search found none, "no square up
// to ... (its lower bound is N)" when its side search did; empty when it
// holds sheets. The tool and the page say it alike.
std::string SearchFailure(const ListLayout& layout);

// Packs `list` as `job` says; `progress`, when given, hears what is being
// done ("side 1040 (from 1000)", "sheet 3") while the search or the sheets
// go on. `list` must outlive the result. May throw std::bad_alloc.
ListLayout MakeListLayout(const RectList& list, std::string listName, const ListJob& job,
                          const std::function<void(const std::string&)>& progress = {});

// Sheet `shown` (from 1, at most the sheets of `layout`) as a step view
// shows it: the rectangles that stand on it, packed again in their order up
// to `step` (capped at their number), with the free leaves if `leaves`. As
// the packer never moves what it placed and a misfit changes nothing, its
// tries are the first ones of that sheet in `layout`, without the misfits
// passed on. The page shows a sheet so too. Costs one packing of the sheet;
// may throw std::bad_alloc.
LayoutView SheetAtStep(const ListLayout& layout, std::size_t shown, std::size_t step, bool leaves);

// `layout` as a step view of sheet `shown` shows it: SheetAtStep alone, and
// how many sheets there were (`shownOf`), the job's shape that sheet's.
ListLayout ShownSheet(const ListLayout& layout, std::size_t shown, std::size_t step, bool leaves);

// Generation `g` of a run that makes them in turn from the first: false
// when memory runs out.
bool MakeGeneration(GenerationSequence& sequence, std::uint32_t g, std::uint32_t seed);

// The current generation as the job shows it. Without --step or --leaves,
// and where no `sizes` are wanted, the sequence's own packing, copied.
// May throw std::bad_alloc.
LayoutView GenerationView(const GenerationSequence& sequence, const LayoutJob& job, bool sizes);

// The fill ratio of `covered` pixels of a width x height sheet in
// hundredths of a percent, rounded half up, in integers alone so that every
// platform prints the same.
std::uint64_t FillBasisPoints(std::uint64_t covered, std::uint32_t width, std::uint32_t height);

}  // namespace morvane
