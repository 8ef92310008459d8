#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PackRect.h"
#include "Render.h"

namespace morvane {

// Writes `rgb` (width x height pixels, 3 bytes each, rows from the top) as a
// PNG file through an OutputFile: the target appears only when complete.
// Returns false when the size does not match the pixels or the file cannot
// be written; `error`, when given, then says what failed and why.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height,
              std::string* error = nullptr);

// Writes the picture that RenderGenerationIndices paints for the same
// arguments as a PNG with a colour table, painted and written a band of
// rows at a time: memory is a few words per rectangle and a few rows, so
// any side up to 2^31 - 1 can be written that the disk can hold. Returns
// false when the file cannot be written; `error`, when given, then says
// what failed and why. May throw std::bad_alloc.
bool WritePicturePng(const std::string& path, const PackRectList& rects,
                     std::uint32_t colourOffset, const RenderView& view = {},
                     std::string* error = nullptr);

// The rows of a band a picture of `width` pixels a row is made in: some
// 256 KiB of them, at least one.
std::uint32_t BandRows(std::uint64_t bytesPerRow);

}  // namespace morvane
