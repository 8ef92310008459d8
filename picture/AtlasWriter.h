#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AtlasRows.h"
#include "PackRect.h"

namespace morvane {

// One image of an atlas: the file its pixels come from and the place they
// take, its frame's top-left corner at (x, y), laid as `how` says. The
// place holds the part `kept` of a sourceWidth x sourceHeight image, of the
// place's size (upright); or, with `kept` left empty, the whole image, of
// the place's size.
struct AtlasPiece {
    std::string path;
    PackRect rect;
    PackRect kept{0, 0, 0, 0};
    std::uint32_t sourceWidth = 0;
    std::uint32_t sourceHeight = 0;
    PieceCopy how = {};
};

enum class AtlasResult {
    Written,
    BadImage,      // an image could not be read, or not at the size it had
    OutputFailed,  // the atlas could not be written
};

// Writes a width x height RGBA PNG made of the pieces' own pixels, as
// CopyPieceRows lays them, fully transparent wherever no piece lies,
// through an OutputFile: the target appears only when complete. Pieces'
// areas (PieceArea) must not overlap; any part outside the sheet is left
// out. Each image is read when the first band of rows it
// reaches is made and let go after its last, so memory is the images that
// cross one band and a few rows. On failure `problem` says what and why,
// and nothing is left at `path`. May throw std::bad_alloc.
AtlasResult WriteAtlas(const std::string& path, std::uint32_t width, std::uint32_t height,
                       const std::vector<AtlasPiece>& pieces, std::string& problem);

}  // namespace morvane
