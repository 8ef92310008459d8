#include "LayoutText.h"

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>

#include "Palette.h"
#include "ShownText.h"

namespace morvane {

namespace {

// ": N placed, ... colour offset C" and the line's end, after the header.
void PrintFigures(std::ostream& out, const LayoutView& view, bool steps) {
    const std::uint64_t sheet = std::uint64_t{view.shape.width} * view.shape.height;
    const std::uint64_t covered = view.Covered();
    const std::uint64_t basisPoints =
        FillBasisPoints(covered, view.shape.width, view.shape.height);
    const std::string fraction = std::to_string(basisPoints % 100);
    if (steps) {
        out << ", " << view.step << " of " << view.rects.size() << " tried";
    }
    out << ": " << view.Placed() << " placed, " << view.Unplaced() << " unplaced, ";
    if (steps) {
        out << view.Untried() << " untried, ";
    }
    out << "area " << covered << " of " << sheet << " (" << basisPoints / 100 << '.'
        << (fraction.size() == 1 ? "0" : "") << fraction << "% filled), colour offset "
        << view.colourOffset << '\n';
}

// `value` at the right of a column of `width` characters, the first of
// which keeps it from the column before: a value too long for the rest
// widens its column by what it needs, and a row of values that fit stays
// as it always was.
void PutColumn(std::ostream& out, std::size_t width, std::string_view value) {
    out << std::setw(static_cast<int>(std::max(width, value.size() + 1))) << value;
}

void PutColumn(std::ostream& out, std::size_t width, std::int64_t value) {
    PutColumn(out, width, std::to_string(value));
}

// A name at the end of a row, after a space, escaped as messages show it:
// a name cannot act on the terminal that shows the rows.
void PutName(std::ostream& out, const std::string& name) {
    out << (name.empty() ? "" : " ") << ShownText{name};
}

void PrintLeaves(std::ostream& out, const LayoutView& view) {
    if (view.hasLeaves) {
        out << "free leaves: " << view.leaves.size() << '\n';
        out << "width height    x    y\n";
        for (const PackRect& leaf : view.leaves) {
            out << std::setw(5) << leaf.width;
            PutColumn(out, 7, leaf.height);
            PutColumn(out, 5, leaf.x);
            PutColumn(out, 5, leaf.y);
            out << '\n';
        }
    }
}

// A text row's index, `size`, position (`-` while untried) and colour.
void PrintRowStart(std::ostream& out, const LayoutView& view, std::size_t i,
                   const PackRect& size) {
    out << std::setw(5) << i;
    PutColumn(out, 6, size.width);
    PutColumn(out, 7, size.height);
    if (i < view.step) {
        PutColumn(out, 5, view.rects[i].x);
        PutColumn(out, 5, view.rects[i].y);
    } else {
        PutColumn(out, 5, "-");
        PutColumn(out, 5, "-");
    }
    PutColumn(out, 7, PaletteIndex(view.colourOffset, static_cast<std::uint32_t>(i)));
}

// A CSV field: quoted when it holds a comma, a quote or a line break, its
// quotes doubled.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

// "list NAME, side S" or "list NAME, W x H", with what else was asked.
void PrintListHeader(std::ostream& out, const ListLayout& layout, const LayoutView& view) {
    out << "list " << ShownText{layout.listName};
    if (layout.SheetCount() > 1) {
        out << ", sheet " << view.sheet << " of " << layout.SheetCount();
    }
    if (layout.job.square) {
        out << ", side " << view.shape.width;
    } else {
        out << ", " << view.shape.width << " x " << view.shape.height;
    }
    // The searches size the last sheet, and only where it holds all of its
    // own; the others take the largest size allowed.
    const bool last = view.sheet == layout.SheetCount();
    if (last && layout.size) {
        out << " (the smallest" << (layout.job.limits.powersOfTwo ? " in powers of two)" : ")");
    }
    if (last && layout.search) {
        out << " (the smallest; lower bound " << layout.search->lowerBound << ')';
    }
    if (view.shape.padding != 0) {
        out << ", padding " << view.shape.padding;
    }
    if (view.shape.edge) {
        out << ", edge " << *view.shape.edge;
    }
    if (view.shape.extrude != 0) {
        out << ", extrude " << view.shape.extrude;
    }
    if (view.shape.rotate) {
        out << ", rotated";
    }
}

}  // namespace

void PrintCsv(std::ostream& out, const LayoutView& view) {
    // A list of one's own is generation 1, as it is the only one.
    const std::uint32_t generation = view.generation != 0 ? view.generation : 1;
    for (std::size_t i = 0; i < view.rects.size(); ++i) {
        const PackRect& r = view.rects[i];
        out << generation << ',' << i << ',' << r.width << ',' << r.height << ',';
        // An untried rectangle has its size and no position yet.
        if (i < view.step) {
            out << r.x << ',' << r.y;
        } else {
            out << ',';
        }
        out << ',' << PaletteIndex(view.colourOffset, static_cast<std::uint32_t>(i)) << '\n';
    }
}

void PrintText(std::ostream& out, const LayoutView& view, bool steps) {
    out << "generation " << view.generation;
    PrintFigures(out, view, steps);
    out << "index width height    x    y colour\n";
    for (std::size_t i = 0; i < view.rects.size(); ++i) {
        // A generation's rows show the packer's own mark, 0 0 -1 -1.
        PrintRowStart(out, view, i, view.rects[i]);
        out << '\n';
    }
    PrintLeaves(out, view);
}

// A list's rows, sheet by sheet: each rectangle once, with the size that
// was asked for also when it found no place (x and y -1, sheet 0), and its
// line and name.
void PrintListCsv(std::ostream& out, const ListLayout& layout) {
    for (const LayoutView& view : layout.sheets) {
        for (std::size_t i = 0; i < view.rects.size(); ++i) {
            const PackRect& r = view.rects[i];
            const PackRect& size = view.sizes[i];
            // A list of one's own is generation 1, as it is the only one.
            out << "1," << i << ',' << size.width << ',' << size.height << ',';
            if (i >= view.step) {
                out << ",,";  // untried: no position yet, on no sheet yet
            } else if (IsUnplaced(r)) {
                out << "-1,-1,";
            } else {
                out << r.x << ',' << r.y << ',';
            }
            out << PaletteIndex(view.colourOffset, static_cast<std::uint32_t>(i)) << ',';
            if (i < view.step) {
                out << (IsUnplaced(r) ? 0 : view.sheet);
            }
            out << ',' << layout.list->Line(view.source[i]) << ','
                << CsvField(layout.list->Name(view.source[i]));
            if (view.shape.rotate) {
                out << ',' << (view.turned[i] ? 1 : 0);
            }
            out << '\n';
        }
    }
}

// Per sheet its figures and rows; then, when some found no place, the
// misfits with their lines, names and sizes.
void PrintListText(std::ostream& out, const ListLayout& layout, bool steps) {
    for (const LayoutView& view : layout.sheets) {
        if (&view != &layout.sheets.front()) {
            out << '\n';
        }
        PrintListHeader(out, layout, view);
        PrintFigures(out, view, steps);
        out << (view.shape.rotate ? "index width height    x    y colour sheet turned  line name\n"
                                  : "index width height    x    y colour sheet  line name\n");
        for (std::size_t i = 0; i < view.rects.size(); ++i) {
            const PackRect& r = view.rects[i];
            PrintRowStart(out, view, i, view.sizes[i]);
            if (i < view.step && !IsUnplaced(r)) {
                PutColumn(out, 6, view.sheet);
            } else {
                PutColumn(out, 6, "-");
            }
            if (view.shape.rotate) {
                PutColumn(out, 7, view.turned[i] ? "yes" : "-");
            }
            PutColumn(out, 6, layout.list->Line(view.source[i]));
            PutName(out, layout.list->Name(view.source[i]));
            out << '\n';
        }
        PrintLeaves(out, view);
    }
    const std::vector<std::size_t> misfits = layout.Misfits();
    if (misfits.empty()) {
        return;
    }
    const LayoutView& last = layout.sheets.back();
    out << "misfits: " << misfits.size() << '\n';
    out << " line  width height name\n";
    for (const std::size_t i : misfits) {
        out << std::setw(5) << layout.list->Line(last.source[i]);
        PutColumn(out, 7, last.sizes[i].width);
        PutColumn(out, 7, last.sizes[i].height);
        PutName(out, layout.list->Name(last.source[i]));
        out << '\n';
    }
}

}  // namespace morvane
