/*
 * Finds which changes of a job's options would place a whole list, and words them for a message.
 * WaysToPlaceAll measures each rectangle with NeedAlone, builds candidate changes from what is too
 * large, and keeps those that PlacesAll confirms by packing the list again. The measurements only
 * propose values; the packing decides. Each candidate can therefore cost a full packing or size
 * search. WaysClause joins the surviving words into a clause, and NeedWords names the options that
 * make a rectangle need more than its own size.
 */
#include "MisfitHints.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "LayoutView.h"
#include "SizeSearch.h"

namespace morvane {

namespace {

// One change of a job: options set to a value, or taken away (no value).
struct Change {
    // What the user is shown; it can leave out an option that the change takes away.
    std::string words;
    std::vector<std::pair<std::string_view, std::optional<std::string>>> options;
};

// Whether `job` with `change`, as the tool would run it, places all.
bool PlacesAll(const RectList& list, const LayoutJob& job, const Change& change) {
    // The change is made on a copy of the options as given and goes through MakeLayoutJob again,
    // so the rules for combining options hold for it too. A combination refused there is no way to
    // place the list.
    GivenOptions given = job.given;
    for (const auto& [name, value] : change.options) {
        if (value) {
            given.Set(name, *value);
        } else {
            given.Remove(name);
        }
    }
    LayoutJob changed;
    try {
        changed = MakeLayoutJob(given);
    } catch (const BadInput&) {
        return false;
    }
    // With SIZE_MAX every rectangle is tried. A smaller step would leave some untried, and Misfits
    // does not count those.
    const ListLayout layout = MakeListLayout(list, "", ListJobOf(changed, SIZE_MAX));
    return !layout.sheets.empty() && layout.Misfits().empty() &&
           !(layout.size && layout.size->width == 0);
}

std::string SizeWords(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

// Extrusion and edge are added on both sides, and an edge that is given, even 0, replaces the
// padding there. A width of 30 with extrude 1, padding 2 and no edge needs 30 + 2 * (1 + 2) = 36.
SheetNeed NeedAlone(const PackRect& rect, const LayoutJob& job) {
    const std::uint64_t grown = 2 * (std::uint64_t{job.extrude} + job.edge.value_or(job.padding));
    return SheetNeed{rect.width + grown, rect.height + grown};
}

std::string NeedWords(const LayoutJob& job) {
    std::vector<std::string> parts;
    if (job.extrude != 0) {
        parts.push_back("extrude " + std::to_string(job.extrude));
    }
    if (job.edge.value_or(0) != 0) {
        // Padding is named only where it stands in for an edge that was not given; with an edge of
        // 0 neither is named.
        parts.push_back("edge " + std::to_string(*job.edge));
    } else if (!job.edge && job.padding != 0) {
        parts.push_back("padding " + std::to_string(job.padding) + " at the edge");
    }
    std::string words;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        words += (i == 0 ? "" : " and ") + parts[i];
    }
    return words;
}

std::vector<std::string> WaysToPlaceAll(const RectList& list, const LayoutJob& job) {
    // The largest sheet the job packs on.
    const SizeLimits limits{job.maxWidth, job.maxHeight, job.powersOfTwo};
    std::uint64_t width = job.side;
    std::uint64_t height = job.side;
    if (job.autoSide) {
        width = height = LargestSquare(limits);
    } else if (job.autoSize) {
        width = LargestWidth(limits);
        height = LargestHeight(limits);
    } else if (job.sheetWidth) {
        width = *job.sheetWidth;
        height = job.sheetHeight;
    }
    // The rectangles that no sheet of it takes alone, and what would.
    const std::uint64_t edge = job.edge.value_or(job.padding);
    // Starting from the present sheet means that a proposed size never shrinks a direction that is
    // already large enough.
    std::uint64_t needWidth = width;
    std::uint64_t needHeight = height;
    bool tooLarge = false;
    // The largest extrusion and edge that would let each fit alone.
    std::int64_t extrude = job.extrude;
    std::int64_t fittingEdge = static_cast<std::int64_t>(edge);
    for (const PackRect& rect : list.rects) {
        const SheetNeed need = NeedAlone(rect, job);
        const bool fits = need.width <= width && need.height <= height;
        const bool fitsTurned = job.rotate && need.height <= width && need.width <= height;
        if (fits || fitsTurned) {
            continue;
        }
        tooLarge = true;
        needWidth = std::max(needWidth, need.width);
        needHeight = std::max(needHeight, need.height);
        // On a 100 x 100 sheet, 95 x 50 with extrude 2 and edge 1 needs a width of 101. The room
        // is 5, so extrude may be (5 - 2) / 2 = 1, or the edge (5 - 4) / 2 = 0. Division drops the
        // fraction towards zero, so -1 also gives 0; PlacesAll then turns that candidate down.
        const std::int64_t room = std::min(static_cast<std::int64_t>(width) - rect.width,
                                           static_cast<std::int64_t>(height) - rect.height);
        extrude = std::min(extrude, (room - 2 * static_cast<std::int64_t>(edge)) / 2);
        fittingEdge = std::min(fittingEdge, (room - 2 * std::int64_t{job.extrude}) / 2);
    }
    std::vector<Change> changes;
    std::optional<Change> larger;
    if (tooLarge) {
        if (job.autoSide || job.autoSize) {
            const std::uint64_t side = std::max(needWidth, needHeight);
            // A square is held back by the smaller limit, so both are raised to the side needed
            // and neither is lowered: limits of 4096 x 2048 and a side of 3000 give 4096x3000.
            larger = job.autoSide
                         ? Change{"", {{"--max-size", SizeWords(std::max<std::uint64_t>(
                                                                    job.maxWidth, side),
                                                                std::max<std::uint64_t>(
                                                                    job.maxHeight, side))}}}
                         : Change{"", {{"--max-size", SizeWords(needWidth, needHeight)}}};
            larger->words = "--max-size " + *larger->options[0].second;
        } else if (job.sheetWidth) {
            larger = Change{"--sheet " + SizeWords(needWidth, needHeight),
                            {{"--sheet", SizeWords(needWidth, needHeight)}}};
        } else {
            const std::string side = std::to_string(std::max(needWidth, needHeight));
            larger = Change{"--side " + side, {{"--side", side}}};
        }
        changes.push_back(*larger);
    }
    if (!job.autoSide && !job.autoSize) {
        if (job.sheetWidth) {
            // The fixed sheet is taken away in the same change, so that the new job does not ask
            // for both.
            changes.push_back({"--size auto", {{"--sheet", std::nullopt}, {"--size", "auto"}}});
        } else {
            changes.push_back({"--side auto", {{"--side", "auto"}}});
        }
    }
    if (job.maxSheets != 0) {
        changes.push_back({"--sheets all", {{"--sheets", "all"}}});
    }
    if (!job.rotate) {
        changes.push_back({"--rotate", {{"--rotate", ""}}});
    }
    // Only a real reduction is proposed: a value equal to the present one would change nothing,
    // and one below zero means that no extrusion is small enough.
    if (tooLarge && extrude >= 0 && extrude < std::int64_t{job.extrude}) {
        changes.push_back({"--extrude " + std::to_string(extrude),
                           {{"--extrude", std::to_string(extrude)}}});
    }
    if (tooLarge && fittingEdge >= 0 && fittingEdge < static_cast<std::int64_t>(edge)) {
        changes.push_back({"--edge " + std::to_string(fittingEdge),
                           {{"--edge", std::to_string(fittingEdge)}}});
    }
    std::vector<std::string> ways;
    // The order of the candidates is the order in which the ways are shown.
    for (const Change& change : changes) {
        if (PlacesAll(list, job, change)) {
            ways.push_back(change.words);
        }
    }
    // A larger sheet may take every rectangle alone and still not hold them all, so the pair is
    // tried, but only when no single change was enough.
    if (ways.empty() && larger && job.maxSheets != 0) {
        Change both = *larger;
        both.words += " --sheets all";
        both.options.push_back({"--sheets", "all"});
        if (PlacesAll(list, job, both)) {
            ways.push_back(both.words);
        }
    }
    return ways;
}

std::string WaysClause(const std::vector<std::string>& ways) {
    if (ways.empty()) {
        return "no change of one option places them";
    }
    std::string clause;
    for (std::size_t i = 0; i < ways.size(); ++i) {
        // Three ways read "A, B or C", two "A or B", and a single one stands without a joining
        // word because the first test wins.
        clause += (i == 0 ? "" : i + 1 == ways.size() ? " or " : ", ") + ways[i];
    }
    return clause + " places them";
}

}  // namespace morvane
