#include "LayoutJson.h"

#include <cstdio>

#include "Palette.h"

namespace {

// A JSON string: quotes, backslashes and control characters escaped; other
// bytes, UTF-8 among them, as they are.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

template <typename Number>
std::string Field(const char* name, Number value) {
    return std::string("\"") + name + "\": " + std::to_string(value);
}

}  // namespace

std::string LayoutJson(const LayoutView& view) {
    std::string json = "{\n  ";
    if (view.generation != 0) {
        json += Field("generation", view.generation) + ", " + Field("seed", view.seed);
    } else {
        json += "\"list\": " + Quoted(view.listName);
    }
    json += ",\n  " + Field("side", view.side) + ", " + Field("colourOffset", view.colourOffset) +
            ",\n  " + Field("rectangles", view.rects.size()) + ", " + Field("step", view.step) +
            ", " + Field("placed", view.Placed()) + ", " + Field("unplaced", view.Unplaced()) +
            ", " + Field("untried", view.Untried()) + ", " + Field("covered", view.Covered()) +
            ",\n  \"rects\": [";
    for (std::size_t i = 0; i < view.rects.size(); ++i) {
        const PackRect& rect = view.rects[i];
        const PackRect& size = view.sizes[i];
        json += i == 0 ? "\n    {" : ",\n    {";
        json += Field("index", i) + ", " + Field("width", size.width) + ", " +
                Field("height", size.height) + ", " +
                Field("colour", PaletteIndex(view.colourOffset, static_cast<std::uint32_t>(i))) +
                ", \"status\": ";
        if (i >= view.step) {
            json += "\"untried\"";
        } else if (IsUnplaced(rect)) {
            json += "\"unplaced\"";
        } else {
            json += "\"placed\", " + Field("x", rect.x) + ", " + Field("y", rect.y);
        }
        json += '}';
    }
    json += view.rects.empty() ? "]" : "\n  ]";
    if (view.hasLeaves) {
        json += ",\n  \"leaves\": [";
        for (std::size_t i = 0; i < view.leaves.size(); ++i) {
            const PackRect& leaf = view.leaves[i];
            json += i == 0 ? "\n    {" : ",\n    {";
            json += Field("width", leaf.width) + ", " + Field("height", leaf.height) + ", " +
                    Field("x", leaf.x) + ", " + Field("y", leaf.y) + '}';
        }
        json += view.leaves.empty() ? "]" : "\n  ]";
    }
    return json + "\n}\n";
}
