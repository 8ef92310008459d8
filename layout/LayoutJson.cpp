/*
 * Writes a packing as JSON, in one form for a generation and another for a list. Both make an
 * indented outer document and fill its arrays with elements that small compact writers have
 * already written, spliced in as raw text. RectJson serves both forms: the list pointer decides
 * whether a rectangle tells its origin and sheet. Members come out in the order of the calls, so
 * moving a call moves the member.
 */
#include "LayoutJson.h"

#include "JsonWriter.h"
#include "Palette.h"

namespace morvane {

namespace {

// The document: one member a line, and each element of an array, written
// compactly, on a line of its own, so that it reads well and greps by
// rectangle.
void AddArray(JsonWriter& json, const char* key, const std::vector<std::string>& elements) {
    // With no elements the array is closed at once and reads [].
    json.Key(key).OpenArray();
    for (const std::string& element : elements) {
        json.Raw(element);
    }
    json.Close();
}

// The rectangle at `i` of `view`; a list's shows where it came from.
std::string RectJson(const LayoutView& view, std::size_t i, const RectList* list) {
    const PackRect& rect = view.rects[i];
    // `rects`, `sizes`, `source` and `turned` run in parallel, one entry a rectangle. The width
    // and height written are those of `sizes`, and the placed rectangle gives only the position.
    const PackRect& size = view.sizes[i];
    JsonWriter json;
    json.OpenObject().Member("index", i);
    if (list != nullptr) {
        // `i` counts within this view; `source` maps it to the rectangle's index in the list.
        json.Member("line", list->Line(view.source[i])).Member("name", list->Name(view.source[i]));
    }
    json.Member("width", size.width)
        .Member("height", size.height)
        .Member("colour", PaletteIndex(view.colourOffset, static_cast<std::uint32_t>(i)));
    // Tested first, so what `rects` holds from the step on is never read as a placement. With a
    // step of 3, rectangles 0 to 2 were tried and 3 is the first untried.
    if (i >= view.step) {
        json.Member("status", "untried");
    } else if (IsUnplaced(rect)) {
        json.Member("status", "unplaced");
    } else {
        json.Member("status", "placed");
        if (list != nullptr) {
            json.Member("sheet", view.sheet);
        }
        json.Member("x", rect.x).Member("y", rect.y);
        if (view.shape.rotate) {
            // The cast picks the writer's bool overload, which gives true or false, whatever type
            // the elements have.
            json.Member("turned", static_cast<bool>(view.turned[i]));
        }
    }
    // Close returns the writer, whose text is moved out rather than copied, as the writer ends
    // here.
    return std::move(json.Close().Text());
}

std::vector<std::string> LeavesJson(const LayoutView& view) {
    std::vector<std::string> leaves;
    for (const PackRect& leaf : view.leaves) {
        JsonWriter json;
        json.OpenObject()
            .Member("width", leaf.width)
            .Member("height", leaf.height)
            .Member("x", leaf.x)
            .Member("y", leaf.y)
            .Close();
        leaves.push_back(std::move(json.Text()));
    }
    return leaves;
}

}  // namespace

std::string LayoutJson(const LayoutView& view) {
    JsonWriter json(2);
    json.OpenObject();
    const PackingFigures figures = view.Figures();
    json.Member("generation", view.generation);
    json.Member("seed", view.seed);
    json.Member("side", view.shape.width);
    json.Member("colourOffset", view.colourOffset);
    json.Member("rectangles", view.rects.size());
    json.Member("step", view.step);
    json.Member("placed", figures.placed);
    json.Member("unplaced", figures.unplaced);
    json.Member("untried", view.Untried());
    json.Member("covered", figures.covered);
    std::vector<std::string> rects;
    for (std::size_t i = 0; i < view.rects.size(); ++i) {
        // Without a list, the line, name and sheet are left out.
        rects.push_back(RectJson(view, i, nullptr));
    }
    AddArray(json, "rects", rects);
    // Asks whether leaves were wanted, not whether there are some: a view with none left still
    // gets an empty array.
    if (view.hasLeaves) {
        AddArray(json, "leaves", LeavesJson(view));
    }
    json.Close().Text() += '\n';
    return std::move(json.Text());
}

std::string LayoutJson(const ListLayout& layout) {
    JsonWriter json(2);
    json.OpenObject().Member("list", layout.listName);
    const SheetShape& shape = layout.job.shape;
    // A search that ended with side 0 has no size to tell, so the sizes are left out, while its
    // lower bound is still written below.
    if (!layout.search || layout.search->side != 0) {
        if (layout.job.square) {
            json.Member("side", shape.width);
        }
        json.Member("width", shape.width);
        json.Member("height", shape.height);
    }
    if (layout.search) {
        json.Member("lowerBound", layout.search->lowerBound);
    }
    json.Member("padding", shape.padding);
    if (shape.edge) {
        json.Member("edge", *shape.edge);
    }
    if (shape.extrude != 0) {
        json.Member("extrude", shape.extrude);
    }
    if (shape.rotate) {
        json.Member("rotate", true);
    }
    json.Member("colourOffset", 0);
    json.Member("rectangles", layout.Rectangles());
    // Derived from the counts: 10 rectangles with 3 untried make a step of 7.
    json.Member("step", layout.Rectangles() - layout.Untried());
    // Nonzero when one sheet of several is shown; that sheet is then the front one, so `sheets`
    // must not be empty.
    if (layout.shownOf != 0) {
        json.Member("show", layout.sheets.front().sheet);
        json.Member("sheetsPacked", layout.shownOf);
    }
    const PackingFigures figures = layout.Figures();
    json.Member("placed", figures.placed);
    json.Member("unplaced", figures.unplaced);
    json.Member("untried", layout.Untried());
    json.Member("covered", figures.covered);
    std::vector<std::string> sheets;
    // One pass fills both arrays, which are written afterwards because `sheets` has to be complete
    // before `rects` begins.
    std::vector<std::string> rects;
    for (const LayoutView& sheet : layout.sheets) {
        const PackingFigures own = sheet.Figures();
        JsonWriter figuresJson;
        figuresJson.OpenObject()
            .Member("sheet", sheet.sheet)
            .Member("width", sheet.shape.width)
            .Member("height", sheet.shape.height)
            .Member("placed", own.placed)
            .Member("unplaced", own.unplaced)
            .Member("covered", own.covered)
            .Close();
        sheets.push_back(std::move(figuresJson.Text()));
        for (std::size_t i = 0; i < sheet.rects.size(); ++i) {
            // The index starts again from 0 on each sheet; the line tells rectangles of different
            // sheets apart.
            rects.push_back(RectJson(sheet, i, layout.list));
        }
    }
    AddArray(json, "sheets", sheets);
    AddArray(json, "rects", rects);
    // Leaves carry no sheet number, so they are written only when there is a single sheet they can
    // belong to.
    if (layout.sheets.size() == 1 && layout.sheets.front().hasLeaves) {
        AddArray(json, "leaves", LeavesJson(layout.sheets.front()));
    }
    json.Close().Text() += '\n';
    return std::move(json.Text());
}

}  // namespace morvane
