#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

// An SVG picture of filled rectangles read back: the size the root declares
// and its rectangles in document order.
struct SvgPicture {
    long long width = 0, height = 0;
    std::string viewBox;
    struct Rect {
        long long x, y, width, height;
        std::uint32_t colour;  // COLORREF, 0x00BBGGRR
        std::string title;     // of a <title> inside it, unescaped
    };
    std::vector<Rect> rects;
    // Empty when every element was understood; otherwise what was not.
    std::string problem;
};

// The SVG at `path`. Attributes may come in any order; anything but the XML
// declaration, one <svg> root and <rect> elements with whole-number x, y,
// width, height and a #rrggbb fill, each with at most a <title>, is
// reported in `problem`.
SvgPicture ReadSvg(const std::string& path);

// The picture painted as a viewer paints it: white, then each rectangle in
// document order over the ones before; 3 bytes a pixel (red, green, blue),
// rows from the top. Empty when the size is not a small positive one.
std::vector<std::uint8_t> RasteriseSvg(const SvgPicture& picture);

}  // namespace morvane
