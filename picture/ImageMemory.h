#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PackRect.h"

namespace morvane {

// An image's pixels: width x height, 4 bytes each (red, green, blue, alpha),
// rows from the top.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Image files decoded from memory and written to it, with Debian's stb
// (stb_image, compiled with the decoders of the formats taken only;
// stb_image_write). No file system: the page decodes and encodes the same
// way.
//
// The formats taken are those a game atlas needs: PNG (8 and 16 bits a
// channel), JPEG, BMP, TGA and GIF (its first frame). Each file's format is
// known from its first bytes before stb sees it, and its size from its
// header before any pixel is decoded. stb_image is not meant for untrusted
// files: the others it reads (HDR, PIC, PSD, PNM) are refused, not even
// compiled in.

// The most pixels an image may hold: 8192 x 8192, or any other shape of
// that area (256 MiB as RGBA). A header that declares more is refused as
// "too large" before any pixel is decoded.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;

// What an image file may be called to be found in a folder: the formats
// taken, by their usual extensions (.png .jpg .jpeg .jpe .bmp .tga .gif),
// in any case.
bool IsImageName(const std::string& name);

// The size that the header of the image file held in `bytes` declares, in
// `width` and `height`, without decoding a pixel. Returns false, with
// `problem` saying why in words, for a file that is no image of a format
// taken ("format not taken (Radiance HDR; ...)"), whose header is cut short
// ("truncated") or wrong ("corrupt: ..."), or that declares more than
// kMaxImagePixels ("too large: ..."). Costs a read of the header only.
bool ReadImageHeader(const std::string& bytes, std::uint32_t& width, std::uint32_t& height,
                     std::string& problem);

// Decodes the image file held in `bytes` into `image`, once its header has
// passed ReadImageHeader; the bytes go before the pixels are copied, so that
// memory is at most the file, the decoder's buffers and the pixels once.
// Returns false, with `problem` saying why as ReadImageHeader does, when it
// cannot be decoded. Throws std::bad_alloc when memory runs out.
bool DecodeImage(std::string&& bytes, RgbaImage& image, std::string& problem);

// The smallest part of `image` that holds every pixel whose alpha is not 0,
// as {width, height, x, y} inside it; for an image with no such pixel, its
// top-left pixel, so that every image keeps a frame of its own. Costs one
// read of the pixels at most.
PackRect TrimmedArea(const RgbaImage& image);

// The part `area` of `image` (which lies inside it) as an image of its own.
// Throws std::bad_alloc when memory runs out.
RgbaImage CropImage(const RgbaImage& image, const PackRect& area);

// `rgba`, width x height pixels of 4 bytes from the top, as a PNG file in
// `png`, compressed by stb_image_write's own deflate. Returns false when it
// could not be made (memory ran out).
bool EncodePng(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
               std::string& png);

// A PNG file made in two halves around a compressor of the caller's (the
// browser's, in the page): the image data of `rgba`, width x height pixels
// of 4 bytes from the top, as the tools' PNG writer has it before deflate
// (PngLayout.h's filter before each row), in `data`; then, from that data
// compressed as a zlib stream, the file, in `png`, its chunks laid out as
// the tools lay out theirs. The same stream gives the tools' file byte for
// byte. Both return false, with the output empty, when memory ran out,
// the stream is empty, or the sizes are beyond what a PNG or this
// machine's memory holds.
bool PngImageData(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                  std::string& data);
bool PngOfStream(const std::uint8_t* stream, std::size_t size, std::uint32_t width,
                 std::uint32_t height, std::string& png);

}  // namespace morvane
