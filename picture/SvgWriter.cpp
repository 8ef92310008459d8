#include "SvgWriter.h"

#include <algorithm>
#include <cstdio>

#include "OutputFile.h"

namespace {

// COLORREF is 0x00BBGGRR; SVG takes #RRGGBB.
std::string HexColour(std::uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

void AppendRect(std::string& svg, const PackRect& rect, const std::string& fill) {
    svg += "<rect x=\"" + std::to_string(rect.x) + "\" y=\"" + std::to_string(rect.y) +
           "\" width=\"" + std::to_string(rect.width) + "\" height=\"" +
           std::to_string(rect.height) + "\" fill=\"" + fill + "\"/>\n";
}

}  // namespace

bool WriteSvg(const std::string& path, const PackRectList& rects, std::uint32_t colourOffset,
              const RenderView& view, std::string* error) {
    const std::string side = std::to_string(view.side);
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side +
        "\" viewBox=\"0 0 " + side + " " + side + "\" shape-rendering=\"crispEdges\">\n";
    AppendRect(svg, ClipToSquare({view.side, view.side, 0, 0}, view.side),
               HexColour(kBackgroundColour));
    const std::size_t drawn = std::min(view.drawn, rects.size());
    for (std::size_t i = 0; i < drawn; ++i) {
        const PackRect clipped = ClipToSquare(rects[i], view.side);
        if (clipped.width > 0) {
            AppendRect(svg, clipped,
                       HexColour(kPalette[PaletteIndex(colourOffset, static_cast<std::uint32_t>(i))]));
        }
    }
    if (view.outlines != nullptr) {
        const std::string black = HexColour(kPalette[kOutlineIndex]);
        for (const PackRect& outline : *view.outlines) {
            for (const PackRect& edge : OutlineEdges(outline, view.side)) {
                AppendRect(svg, edge, black);
            }
        }
    }
    svg += "</svg>\n";

    OutputFile file(path);
    if (!file.Write(svg.data(), svg.size()) || !file.Commit()) {
        if (error != nullptr) {
            *error = file.Error();
        }
        return false;
    }
    return true;
}
