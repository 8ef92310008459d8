#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PackRect.h"
#include "Render.h"
#include "XmlText.h"

namespace morvane {

// Writes the picture that RenderGenerationIndices paints for the same
// arguments as an SVG file, through an OutputFile: the target appears only
// when complete. A white sheet, one filled <rect> per rectangle drawn that
// covers a pixel (unplaced ones are left out but keep their colour turn),
// each followed by its border's rects with view.borders, then the outlines
// as the black rects of OutlineEdges; always at the sheet's own size. Every
// edge falls on a whole pixel, so the shapes cover exactly the pixels the
// renderer paints. Any side up to 2^31 - 1: nothing is held per pixel, and
// the file is written as it is made. Returns false when the file cannot be
// written; `error`, when given, then says what failed and why. `titles`,
// when given, holds a text per rectangle in list order that its filled
// <rect> carries as a <title> (tooltips show it): XML-escaped, with what
// XML cannot hold (control characters, bytes that are not UTF-8) as
// U+FFFD. May throw std::bad_alloc.
bool WriteSvg(const std::string& path, const PackRectList& rects, std::uint32_t colourOffset,
              const RenderView& view = {}, std::string* error = nullptr,
              const std::vector<std::string>* titles = nullptr);

}  // namespace morvane
