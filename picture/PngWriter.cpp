/*
 * Makes PNG files by feeding rows to a PngRowWriter, either from a finished RGB buffer or from a
 * RenderRows painter asked for one band after another. Failures collect in the writer's Error(),
 * which Refuse copies to the caller's string when there is one.
 */
#include "PngWriter.h"

#include <algorithm>

#include "PngRowWriter.h"

namespace morvane {

namespace {

bool Refuse(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

constexpr std::uint64_t kBandBytes = 1 << 18;

}  // namespace

std::uint32_t BandRows(std::uint64_t bytesPerRow) {
    // A row of 1,000 bytes gives 262144 / 1000 = 262 rows; one of 300,000 gives 0, raised to 1 so
    // that a caller's loop moves on. The inner max keeps a row of 0 bytes from dividing by zero.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kBandBytes / std::max<std::uint64_t>(bytesPerRow, 1)));
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height,
              std::string* error) {
    // The signs are tested first: a negative side cast to size_t would become a huge number.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        return Refuse(error, "cannot write '" + path + "': the pixels do not match the size");
    }
    PngRowWriter png(path, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                     PngPixels::Rgb);
    if (!png.AddRows(rgb.data(), static_cast<std::uint32_t>(height)) || !png.Finish()) {
        return Refuse(error, png.Error());
    }
    return true;
}

bool WritePicturePng(const std::string& path, const PackRectList& rects,
                     std::uint32_t colourOffset, const RenderView& view, std::string* error) {
    // Only the colours the picture can hold, so that a picture without
    // borders keeps its small table.
    std::vector<std::uint32_t> colours;
    const std::size_t used = view.borders ? kRenderColourCount : kBorderIndex;
    for (std::size_t i = 0; i < used; ++i) {
        colours.push_back(RenderColour(static_cast<std::uint8_t>(i)));
    }
    RenderRows painter(rects, colourOffset, view);
    PngRowWriter png(path, painter.Width(), painter.Height(), PngPixels::Indexed, colours);
    std::vector<std::uint8_t> band;
    const std::uint32_t rows = BandRows(painter.Width());
    // AddRows' result is not needed here: a failure fills Error(), which ends the loop, and Finish
    // then returns false for it too.
    while (png.Error().empty()) {
        const std::uint32_t painted = painter.Next(band, rows);
        if (painted == 0) {
            break;
        }
        png.AddRows(band.data(), painted);
    }
    if (!png.Finish()) {
        return Refuse(error, png.Error());
    }
    return true;
}

}  // namespace morvane
