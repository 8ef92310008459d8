#pragma once

#include <cstddef>
#include <cstdint>

namespace morvane {

// How the PNG files written here lay out their image data, whoever
// compresses it (zlib in the tools, the browser in the page), so that the
// same pixels make the same file from the same compressor.

// The filter byte before each row: none. The pictures are runs of one
// colour, and the atlases transparent wherever no image lies, which
// deflate takes as they are.
inline constexpr std::uint8_t kPngNoFilter = 0;

// An IDAT chunk is written each time this much compressed data is ready;
// the last one holds what is left.
inline constexpr std::size_t kPngChunkBytes = std::size_t{1} << 16;

}  // namespace morvane
