/*
 * Writes a packing as JSON text, either one generation's view or a whole list's layout. Both
 * LayoutJson overloads fill a Document with the top-level members and hand it arrays of elements
 * that are finished JSON text already, made by RectJson, LeavesJson or a Members chain. Text grows
 * by appending, so the order of the Add calls is the order of the members in the output. Scalars
 * go through Dump, which does the escaping.
 */
#include "LayoutJson.h"

#include <nlohmann/json.hpp>

#include "Palette.h"

namespace morvane {

namespace {

using Json = nlohmann::json;

// Each value is nlohmann's own text of one scalar; the objects and arrays
// around them are put together here. A scalar never allocates as it goes,
// where nlohmann's containers allocate while they are destroyed, which an
// exhausted heap would turn into std::terminate.
std::string Dump(const Json& value) {
    // Indent -1 keeps the value on one line and `false` leaves valid non-ASCII characters as they
    // are. With nlohmann's default handler, strict, a name holding invalid UTF-8 would throw
    // instead.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One object's text, member by member, as nlohmann writes it compactly.
class Members {
public:
    // `key` goes in without escaping, so it must be plain text with no quotes, backslashes or
    // control characters.
    Members& Add(const char* key, const Json& value) {
        // Size 1 means just the opening brace is there, so the first member gets no comma.
        text_ += text_.size() == 1 ? "\"" : ",\"";
        text_ += key;
        text_ += "\":" + Dump(value);
        return *this;
    }
    // The brace is closed on a copy; `text_` stays open for further members.
    std::string Text() const { return text_ + "}"; }

private:
    std::string text_ = "{";
};

// The document: one member a line, and each element of an array on its own
// line, so that it reads well and greps by rectangle.
class Document {
public:
    void Add(const char* key, const Json& value) { Open(key) += Dump(value); }
    void AddArray(const char* key, const std::vector<std::string>& elements) {
        std::string& text = Open(key);
        // An empty array stays on its member's line as "[]", without the line breaks below.
        if (elements.empty()) {
            text += "[]";
            return;
        }
        text += "[";
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // Elements are inserted verbatim and must be valid JSON themselves; passed through
            // Dump, they would turn into quoted strings.
            text += (i == 0 ? "\n    " : ",\n    ") + elements[i];
        }
        text += "\n  ]";
    }
    std::string Text() const { return text_ + "\n}\n"; }

private:
    // Writes the separator and the key, then returns the whole text so that the caller can append
    // the value. Exactly one value must follow, or the next key makes the document invalid.
    std::string& Open(const char* key) {
        text_ += text_.size() == 1 ? "\n  \"" : ",\n  \"";
        text_ += key;
        text_ += "\": ";
        return text_;
    }
    std::string text_ = "{";
};

// The rectangle at `i` of `view`; a list's shows where it came from.
std::string RectJson(const LayoutView& view, std::size_t i, const RectList* list) {
    // `rects` and `sizes` run in parallel and neither index is checked, so a view made without its
    // sizes must not come here.
    const PackRect& rect = view.rects[i];
    const PackRect& size = view.sizes[i];
    Members json;
    json.Add("index", i);
    if (list != nullptr) {
        // `source` leads from the packed index back to the place in the list, which knows the line
        // and the name.
        json.Add("line", list->Line(view.source[i])).Add("name", list->Name(view.source[i]));
    }
    json.Add("width", size.width)
        .Add("height", size.height)
        .Add("colour", PaletteIndex(view.colourOffset, static_cast<std::uint32_t>(i)));
    // The step is asked first, so whatever position an untried rectangle holds is not looked at.
    // With step 2 of 3 rectangles, index 2 is untried.
    if (i >= view.step) {
        json.Add("status", "untried");
    } else if (IsUnplaced(rect)) {
        json.Add("status", "unplaced");
    } else {
        json.Add("status", "placed");
        if (list != nullptr) {
            json.Add("sheet", view.sheet);
        }
        json.Add("x", rect.x).Add("y", rect.y);
    }
    return json.Text();
}

std::vector<std::string> LeavesJson(const LayoutView& view) {
    std::vector<std::string> leaves;
    for (const PackRect& leaf : view.leaves) {
        leaves.push_back(Members()
                             .Add("width", leaf.width)
                             .Add("height", leaf.height)
                             .Add("x", leaf.x)
                             .Add("y", leaf.y)
                             .Text());
    }
    return leaves;
}

}  // namespace

std::string LayoutJson(const LayoutView& view) {
    Document json;
    const PackingFigures figures = view.Figures();
    json.Add("generation", view.generation);
    json.Add("seed", view.seed);
    json.Add("side", view.shape.width);
    json.Add("colourOffset", view.colourOffset);
    json.Add("rectangles", view.rects.size());
    json.Add("step", view.step);
    json.Add("placed", figures.placed);
    json.Add("unplaced", figures.unplaced);
    json.Add("untried", view.Untried());
    json.Add("covered", figures.covered);
    std::vector<std::string> rects;
    for (std::size_t i = 0; i < view.rects.size(); ++i) {
        rects.push_back(RectJson(view, i, nullptr));
    }
    json.AddArray("rects", rects);
    // Leaves that were not kept give no member at all, while kept but empty ones give "[]".
    if (view.hasLeaves) {
        json.AddArray("leaves", LeavesJson(view));
    }
    return json.Text();
}

std::string LayoutJson(const ListLayout& layout) {
    Document json;
    json.Add("list", layout.listName);
    const SheetShape& shape = layout.job.shape;
    // A search that ended with side 0 found no square, so there is no size to report. Without a
    // search the shape is the one asked for.
    if (!layout.search || layout.search->side != 0) {
        if (layout.job.square) {
            json.Add("side", shape.width);
        }
        json.Add("width", shape.width);
        json.Add("height", shape.height);
    }
    if (layout.search) {
        json.Add("lowerBound", layout.search->lowerBound);
    }
    json.Add("padding", shape.padding);
    json.Add("colourOffset", 0);
    json.Add("rectangles", layout.list->rects.size());
    // Counted back from the untried ones, since the job's own step may lie beyond the end of the
    // list: 4 rectangles with none untried give 4, even for a step of SIZE_MAX.
    json.Add("step", layout.list->rects.size() - layout.Untried());
    const PackingFigures figures = layout.Figures();
    json.Add("placed", figures.placed);
    json.Add("unplaced", figures.unplaced);
    json.Add("untried", layout.Untried());
    json.Add("covered", figures.covered);
    std::vector<std::string> sheets;
    std::vector<std::string> rects;
    for (const LayoutView& sheet : layout.sheets) {
        const PackingFigures own = sheet.Figures();
        sheets.push_back(Members()
                             .Add("sheet", sheet.sheet)
                             .Add("placed", own.placed)
                             .Add("unplaced", own.unplaced)
                             .Add("covered", own.covered)
                             .Text());
        // `i` starts again at 0 on each sheet, so "index" alone does not identify a rectangle of
        // the list; "line" leads back to the text.
        for (std::size_t i = 0; i < sheet.rects.size(); ++i) {
            rects.push_back(RectJson(sheet, i, layout.list));
        }
    }
    json.AddArray("sheets", sheets);
    json.AddArray("rects", rects);
    if (layout.sheets.size() == 1 && layout.sheets.front().hasLeaves) {
        json.AddArray("leaves", LeavesJson(layout.sheets.front()));
    }
    return json.Text();
}

}  // namespace morvane
