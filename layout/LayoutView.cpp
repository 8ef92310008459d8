/*
 * Packs generations and lists of rectangles through PackOneSheet and the PackSheets functions and
 * wraps each result in a LayoutView. For a list, ListJobOf turns options into a job and
 * MakeListLayout runs it: search for a size if one is wanted, write that size into the layout's
 * job, then pack. The layout keeps only a pointer to the list, and its views refer to rectangles
 * by their place in it through `source`. ShownSheet and SheetAtStep pack one finished sheet again
 * from that `source`, so the list must still be there unchanged.
 */
#include "LayoutView.h"

#include <algorithm>
#include <numeric>

namespace morvane {

namespace {

// The places 0 to count - 1 in list order, for a packing that offers the whole list to one sheet.
std::vector<std::uint32_t> Everything(std::size_t count) {
    std::vector<std::uint32_t> all(count);
    std::iota(all.begin(), all.end(), 0u);
    return all;
}

// Only the PackedSheet part is filled by the move. Generation, seed and colour offset stay 0,
// which marks a list's view, until GenerationView sets them.
LayoutView ViewOf(PackedSheet sheet, std::size_t number) {
    LayoutView view;
    static_cast<PackedSheet&>(view) = std::move(sheet);
    view.sheet = number;
    return view;
}

}  // namespace

LayoutView MakeLayoutView(const PackRectList& unpacked, std::uint32_t side, std::size_t step,
                          bool leaves) {
    return ViewOf(PackOneSheet(unpacked, Everything(unpacked.size()), SheetShape{side, side, 0},
                               step, leaves),
                  0);
}

// Adding up every sheet's unplaced would count a rectangle again on each sheet that passed it on.
// If sheet 1 places 6 of 10 and sheet 2 places 3 of the other 4, the figures are 9 placed and 1
// unplaced, not 5.
PackingFigures ListLayout::Figures() const {
    PackingFigures figures;
    for (const LayoutView& sheet : sheets) {
        const PackingFigures own = FiguresOf(sheet.rects, sheet.step);
        figures.placed += own.placed;
        figures.covered += own.covered;
    }
    // Those passed on stand placed on a later sheet; the last one's misfits
    // found none.
    if (!sheets.empty()) {
        figures.unplaced = FiguresOf(sheets.back().rects, sheets.back().step).unplaced;
    }
    return figures;
}

std::size_t ListLayout::Rectangles() const {
    // With one sheet shown out of several, the list's length would count rectangles that stand on
    // other sheets.
    return shownOf != 0 ? sheets.front().rects.size() : list->rects.size();
}

std::size_t ListLayout::Untried() const {
    return sheets.empty() ? 0 : sheets.back().Untried();
}

// The results index the last sheet's rows, not the list: go through that sheet's `source` for a
// line or name, and through its `sizes` for the size asked for.
std::vector<std::size_t> ListLayout::Misfits() const {
    std::vector<std::size_t> misfits;
    if (!sheets.empty()) {
        const LayoutView& last = sheets.back();
        // Rows from `step` on were never tried, so they count as untried and not as misfits.
        for (std::size_t i = 0; i < last.step; ++i) {
            if (IsUnplaced(last.rects[i])) {
                misfits.push_back(i);
            }
        }
    }
    return misfits;
}

std::string SearchFailure(const ListLayout& layout) {
    const SizeLimits& limits = layout.job.limits;
    // A width of 0 marks a size search that ran and found nothing, while an empty optional means
    // there is no search result to report.
    if (layout.size && layout.size->width == 0) {
        return "no sheet up to " + std::to_string(limits.maxWidth) + " x " +
               std::to_string(limits.maxHeight) + (limits.powersOfTwo ? " in powers of two" : "") +
               " places the whole list";
    }
    if (layout.search && layout.search->side == 0) {
        return "no square up to " + std::to_string(kLargestSide) +
               " places the whole list (its lower bound is " +
               std::to_string(layout.search->lowerBound) + ")";
    }
    return {};
}

ListJob ListJobOf(const LayoutJob& options, std::size_t step) {
    ListJob job;
    job.shape = options.sheetWidth
                    ? SheetShape{*options.sheetWidth, options.sheetHeight, options.padding}
                    : SheetShape{options.side, options.side, options.padding};
    job.shape.edge = options.edge;
    job.shape.extrude = options.extrude;
    job.shape.rotate = options.rotate;
    job.autoSize = options.autoSize;
    job.limits = SizeLimits{options.maxWidth, options.maxHeight, options.powersOfTwo};
    // Without a sheet width the job counts as square, even with automatic size; MakeListLayout
    // clears the flag once it packs by size.
    job.square = !options.sheetWidth;
    job.autoSide = options.autoSide;
    job.maxSheets = options.maxSheets;
    job.step = step;
    job.leaves = options.leaves;
    return job;
}

ListLayout MakeListLayout(const RectList& list, std::string listName, const ListJob& job,
                          const std::function<void(const std::string&)>& progress) {
    ListLayout layout;
    layout.listName = std::move(listName);
    layout.list = &list;
    layout.job = job;
    // The first side tried is the lower bound.
    std::uint32_t from = 0;
    std::function<void(std::uint32_t)> onSide;
    if (progress) {
        // The first call fixes `from`, and later ones keep it: sides 1000 and then 1040 are told
        // as "side 1000 (from 1000)" and "side 1040 (from 1000)". The references captured are good
        // only during this call.
        onSide = [&progress, &from](std::uint32_t side) {
            from = from == 0 ? side : from;
            progress("side " + std::to_string(side) + " (from " + std::to_string(from) + ")");
        };
    }
    if (job.autoSide && job.maxSheets == 1) {
        layout.search = SmallestSquare(list.rects, job.shape, onSide);
        // Beyond the bound it is told, not packed.
        if (layout.search->side == 0 || layout.search->side > LargestSquare(job.limits)) {
            return layout;
        }
        // The packing below reads its shape from `layout.job`, not from `job`, so the side found
        // has to be written here first.
        layout.job.shape.width = layout.search->side;
        layout.job.shape.height = layout.search->side;
        layout.job.square = true;
    }
    if (job.autoSize && job.maxSheets == 1) {
        layout.size = SmallestSheet(list.rects, job.shape, job.limits);
        if (layout.size->width == 0) {
            return layout;
        }
        layout.job.shape.width = layout.size->width;
        layout.job.shape.height = layout.size->height;
        layout.job.square = false;
    }
    // Only this branch uses the job's step and leaves; the calls for several sheets are not given
    // them.
    if (job.maxSheets == 1) {
        layout.sheets.push_back(ViewOf(PackOneSheet(list.rects, Everything(list.rects.size()),
                                                    layout.job.shape, job.step, job.leaves),
                                       1));
        return layout;
    }
    std::function<void(std::size_t)> onSheet;
    if (progress) {
        onSheet = [&progress](std::size_t sheet) { progress("sheet " + std::to_string(sheet)); };
    }
    // Automatic sizes: the sheets at the largest allowed, the last at its
    // own smallest.
    std::vector<PackedSheet> sheets;
    if (job.autoSide) {
        SideSearch last;
        sheets = PackSheetsSquare(list.rects, job.shape, job.limits, job.maxSheets, onSheet, &last,
                                  onSide);
        layout.job.square = true;
        // The search is kept only if the last sheet took a side of its own. A stored side of 0
        // would make SearchFailure report a failure although there are sheets.
        if (last.side != 0) {
            layout.search = last;
        }
    } else if (job.autoSize) {
        SizeFound last;
        sheets = PackSheetsSized(list.rects, job.shape, job.limits, job.maxSheets, onSheet, &last);
        layout.job.square = false;
        if (last.width != 0) {
            layout.size = last;
        }
    } else {
        sheets = PackSheets(list.rects, layout.job.shape, job.maxSheets, onSheet);
    }
    // The first sheet's size: the largest allowed where there are several.
    layout.job.shape.width = sheets.front().shape.width;
    layout.job.shape.height = sheets.front().shape.height;
    // Sheets are numbered from 1, so sheet n stands at n - 1, as SheetAtStep expects.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        layout.sheets.push_back(ViewOf(std::move(sheets[i]), i + 1));
    }
    return layout;
}

LayoutView SheetAtStep(const ListLayout& layout, std::size_t shown, std::size_t step,
                       bool leaves) {
    // A `shown` of 0 wraps round to a huge index, so at() throws std::out_of_range for it just as
    // for a number past the last sheet.
    const LayoutView& sheet = layout.sheets.at(shown - 1);
    return ViewOf(PackOneSheet(layout.list->rects, sheet.source, sheet.shape, step, leaves),
                  sheet.sheet);
}

ListLayout ShownSheet(const ListLayout& layout, std::size_t shown, std::size_t step, bool leaves) {
    ListLayout one;
    one.listName = layout.listName;
    one.list = layout.list;
    one.job = layout.job;
    one.search = layout.search;
    one.size = layout.size;
    one.sheets.push_back(SheetAtStep(layout, shown, step, leaves));
    one.shownOf = layout.sheets.size();
    // With automatic sizes the last sheet can be smaller than the first, whose size the copied job
    // holds.
    one.job.shape = one.sheets.front().shape;
    return one;
}

// Adding half the sheet before dividing does the rounding: 2 of 3 pixels gives (20000 + 1) / 3 =
// 6667, shown as 66.67%. An empty sheet gives 0 instead of a division by zero.
std::uint64_t FillBasisPoints(std::uint64_t covered, std::uint32_t width, std::uint32_t height) {
    std::uint64_t sheet = std::uint64_t{width} * height;
    if (sheet == 0) {
        return 0;
    }
    // covered x 10000 must fit 64 bits; beyond that both lose their lowest
    // bits alike, which moves the ratio by far less than its last digit.
    while (covered > (UINT64_MAX - sheet / 2) / 10000) {
        covered >>= 1;
        sheet >>= 1;
    }
    return (covered * 10000 + sheet / 2) / sheet;
}

// Apart from the test for 1, `g` is not used: the sequence only steps forward, so calls must come
// as 1, 2, 3 and so on. The seed matters only for the first.
bool MakeGeneration(GenerationSequence& sequence, std::uint32_t g, std::uint32_t seed) {
    return g == 1 ? sequence.Start(1, seed) : sequence.Next();
}

LayoutView GenerationView(const GenerationSequence& sequence, const LayoutJob& options,
                          bool sizes) {
    LayoutView view;
    if (options.step || options.leaves || sizes) {
        view = MakeLayoutView(sequence.Unpacked(), kSquareSide,
                              options.step.value_or(kRectsPerGeneration), options.leaves);
    } else {
        // On this path `sizes`, `source` and `leaves` stay empty, so a caller that reads them must
        // ask for them. The step is the full count, which leaves nothing untried.
        view.shape = SheetShape{kSquareSide, kSquareSide, 0};
        view.rects = sequence.Rects();
        view.step = view.rects.size();
    }
    view.generation = sequence.Generation();
    view.seed = options.seed;
    view.colourOffset = sequence.ColourOffset();
    return view;
}

}  // namespace morvane
