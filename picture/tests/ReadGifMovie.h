#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morvane {

// A GIF read whole by giflib, closed when it goes.
struct GifCloser {
    void operator()(GifFileType* gif) const;
};
using SlurpedGif = std::unique_ptr<GifFileType, GifCloser>;

// The GIF at `path` with every frame read; null when it cannot be read.
SlurpedGif SlurpGif(const std::string& path);

// An animated GIF as a viewer shows it: every frame composed over the ones
// before (each frame's own rectangle laid over the last picture), as palette
// indices, with its delay and its stored rectangle.
struct GifFrame {
    std::vector<std::uint8_t> indices;  // the whole picture, rows from the top
    int delay = 0;                       // hundredths of a second
    int left = 0, top = 0, width = 0, height = 0;
};

struct GifMovie {
    int width = 0;
    int height = 0;
    std::vector<GifFrame> frames;
};

// The GIF at `path`; no frames and width 0 when it cannot be read. Disposal
// modes other than "leave in place" are not composed: the writer uses none.
GifMovie ReadGifMovie(const std::string& path);

}  // namespace morvane
