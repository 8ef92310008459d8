#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

// An image's pixels: width x height, 4 bytes each (red, green, blue, alpha),
// rows from the top.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Image files decoded from memory and written to it, with Debian's stb
// (stb_image, every format it reads; stb_image_write). No file system: the
// page decodes and encodes the same way.

// What an image file may be called to be found in a folder: the formats
// stb_image reads (PNG, JPEG, BMP, GIF, TGA, PSD, HDR, PIC, PNM), by their
// usual extensions, in any case.
bool IsImageName(const std::string& name);

// Decodes the image file held in `bytes` (any format stb_image reads) into
// `image`; the bytes go before the pixels are copied, so that memory is at
// most the file and its pixels once. Returns false, with `problem` saying
// why ("unknown image type", ...), when it is none.
bool DecodeImage(std::string&& bytes, RgbaImage& image, std::string& problem);

// `rgba`, width x height pixels of 4 bytes from the top, as a PNG file in
// `png`. Returns false when it could not be made (memory ran out).
bool EncodePng(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
               std::string& png);

}  // namespace morvane
