/*
 * Builds the SVG text in one string and passes it on to an OutputFile piece by piece. The sheet's
 * background comes first, then each drawn rectangle with its border, then the outlines: SVG paints
 * elements in document order, so what comes later covers what came before. Rectangles are cut to
 * the sheet by ClipToSheet, frames are made by OutlineEdges, and colours come from kPalette. The
 * outcome hangs on the Commit at the end, which has to follow the last flush.
 */
#include "SvgWriter.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "OutputFile.h"

namespace morvane {

namespace {

// COLORREF is 0x00BBGGRR; SVG takes #RRGGBB.
std::string HexColour(std::uint32_t colour) {
    // Just enough for '#', six digits and the terminating null: 0x00CC8040 becomes "#4080cc", red
    // taken from the lowest byte.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

void AppendRect(std::string& svg, const PackRect& rect, const std::string& fill,
                const std::string* title = nullptr) {
    svg += "<rect x=\"" + std::to_string(rect.x) + "\" y=\"" + std::to_string(rect.y) +
           "\" width=\"" + std::to_string(rect.width) + "\" height=\"" +
           std::to_string(rect.height) + "\" fill=\"" + fill + "\"";
    svg += title == nullptr ? "/>\n" : "><title>" + XmlText(*title) + "</title></rect>\n";
}

}  // namespace

bool WriteSvg(const std::string& path, const PackRectList& rects, std::uint32_t colourOffset,
              const RenderView& view, std::string* error,
              const std::vector<std::string>* titles) {
    OutputFile file(path);
    // Written as it is made, a few kilobytes at a time.
    std::string svg;
    // Hands the text over once it holds 65536 bytes, or at once with `always`, so that the string
    // does not grow with the list.
    const auto flush = [&](bool always) {
        if (always || svg.size() >= (1u << 16)) {
            file.Write(svg.data(), svg.size());
            svg.clear();
        }
    };
    const std::uint32_t width = view.SheetWidth(), height = view.SheetHeight();
    const std::string w = std::to_string(width), h = std::to_string(height);
    svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
          "\" viewBox=\"0 0 " + w + " " + h + "\" shape-rendering=\"crispEdges\">\n";
    AppendRect(svg, ClipToSheet({width, height, 0, 0}, width, height),
               HexColour(kBackgroundColour));
    const std::size_t drawn = std::min(view.drawn, rects.size());
    for (std::size_t i = 0; i < drawn; ++i) {
        const PackRect clipped = ClipToSheet(rects[i], width, height);
        if (clipped.width > 0) {
            const std::uint32_t index = PaletteIndex(colourOffset, static_cast<std::uint32_t>(i));
            // Titles may be fewer than the rectangles: those past the end of the list get none.
            AppendRect(svg, clipped, HexColour(kPalette[index]),
                       titles != nullptr && i < titles->size() ? &(*titles)[i] : nullptr);
            if (view.borders) {
                const std::string shade = HexColour(BorderColour(kPalette[index]));
                // Made from the whole rectangle, not from `clipped`, whose sides may lie where the
                // sheet cuts it.
                for (const PackRect& edge : OutlineEdges(rects[i], width, height)) {
                    AppendRect(svg, edge, shade);
                }
            }
        }
        flush(false);
    }
    if (view.outlines != nullptr) {
        const std::string black = HexColour(kPalette[kOutlineIndex]);
        for (const PackRect& outline : *view.outlines) {
            for (const PackRect& edge : OutlineEdges(outline, width, height)) {
                AppendRect(svg, edge, black);
            }
            flush(false);
        }
    }
    svg += "</svg>\n";
    // What is still below the threshold has to go out before Commit.
    flush(true);
    if (!file.Commit()) {
        if (error != nullptr) {
            *error = file.Error();
        }
        return false;
    }
    return true;
}

}  // namespace morvane
