/*
 * Reads a GIF with giflib and plays it onto one canvas of palette indices. SlurpGif hands over the
 * decoded file in an owner that closes it, and ReadGifMovie lays each frame's rectangle over the
 * canvas and stores a copy of the whole canvas per frame.
 */
#include "ReadGifMovie.h"

namespace morvane {

void GifCloser::operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
}

SlurpedGif SlurpGif(const std::string& path) {
    int error = 0;
    SlurpedGif gif(DGifOpenFileName(path.c_str(), &error));
    if (gif == nullptr || DGifSlurp(gif.get()) == GIF_ERROR) {
        // Returning null here still closes a file that was opened but could not be decoded.
        return nullptr;
    }
    return gif;
}

GifMovie ReadGifMovie(const std::string& path) {
    const SlurpedGif gif = SlurpGif(path);
    if (gif == nullptr) {
        return {};
    }
    GifMovie movie;
    movie.width = gif->SWidth;
    movie.height = gif->SHeight;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(movie.width) * movie.height,
                                      static_cast<std::uint8_t>(gif->SBackGroundColor));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        // The loops below write without a check, so a frame reaching outside the canvas gives up
        // the whole movie.
        if (desc.Left < 0 || desc.Top < 0 || desc.Left + desc.Width > movie.width ||
            desc.Top + desc.Height > movie.height) {
            return {};
        }
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif.get(), i, &control);
        // A transparent pixel leaves the one beneath it.
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const GifByteType index = image.RasterBits[static_cast<std::size_t>(y) * desc.Width + x];
                // giflib reports -1 when a frame has no transparent colour, which no index equals.
                if (index != control.TransparentColor) {
                    picture[static_cast<std::size_t>(desc.Top + y) * movie.width + desc.Left + x] =
                        index;
                }
            }
        }
        movie.frames.push_back({picture, control.DelayTime, desc.Left, desc.Top, desc.Width,
                                desc.Height});
    }
    return movie;
}

}  // namespace morvane
