#include "AtlasWriter.h"

#include <algorithm>
#include <map>

#include "AtlasRows.h"
#include "ImageFiles.h"
#include "PngRowWriter.h"
#include "PngWriter.h"
#include "Render.h"
#include "RowSweep.h"

namespace morvane {

AtlasResult WriteAtlas(const std::string& path, std::uint32_t width, std::uint32_t height,
                       const std::vector<AtlasPiece>& pieces, std::string& problem) {
    std::vector<PackRect> areas;
    areas.reserve(pieces.size());
    for (const AtlasPiece& piece : pieces) {
        areas.push_back(ClipToSheet(PieceArea(piece.rect, piece.how), width, height));
    }
    RowSweep sweep(std::move(areas));
    PngRowWriter png(path, width, height, PngPixels::Rgba);
    std::map<std::uint32_t, RgbaImage> open;
    std::vector<std::uint8_t> band;
    const std::size_t stride = std::size_t{width} * 4;
    const std::uint32_t rows = BandRows(stride);
    for (std::uint32_t top = 0; top < height && png.Error().empty();) {
        const std::uint32_t count = std::min(rows, height - top);
        // Transparent black: every byte 0.
        band.assign(stride * count, 0);
        sweep.MoveTo(top, top + count);
        for (const std::uint32_t gone : sweep.Left()) {
            open.erase(gone);
        }
        for (const std::uint32_t i : sweep.Active()) {
            const AtlasPiece& piece = pieces[i];
            auto found = open.find(i);
            if (found == open.end()) {
                RgbaImage image;
                std::string why;
                if (!ReadImage(piece.path, image, why)) {
                    problem = "cannot read '" + piece.path + "': " + why;
                    return AtlasResult::BadImage;
                }
                const bool whole = piece.kept.width == 0;
                const std::uint32_t wasWidth = whole ? piece.rect.width : piece.sourceWidth;
                const std::uint32_t wasHeight = whole ? piece.rect.height : piece.sourceHeight;
                if (image.width != wasWidth || image.height != wasHeight) {
                    problem = "cannot read '" + piece.path + "': it is " +
                              std::to_string(image.width) + "x" + std::to_string(image.height) +
                              " now, not the " + std::to_string(wasWidth) + "x" +
                              std::to_string(wasHeight) + " it was";
                    return AtlasResult::BadImage;
                }
                if (!whole) {
                    image = CropImage(image, piece.kept);
                }
                found = open.emplace(i, std::move(image)).first;
            }
            CopyPieceRows(found->second.pixels.data(), piece.rect, piece.how, width, height, top,
                          count, band.data());
        }
        png.AddRows(band.data(), count);
        top += count;
    }
    if (!png.Finish()) {
        problem = png.Error();
        return AtlasResult::OutputFailed;
    }
    return AtlasResult::Written;
}

}  // namespace morvane
