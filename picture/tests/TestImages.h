#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ImageFiles.h"

using namespace morvane;

// Image files that tests make as sources for the image reader and the atlas.
enum class TestImageFormat { Png, Jpeg, Bmp, Tga, Gif };

// A width x height image that differs from pixel to pixel and from `seed`
// to seed, in at most 64 colours (so that a GIF holds it exactly), with
// some pixels transparent or half so where `alpha` is set.
RgbaImage TestPattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed,
                      bool alpha = false);

// Writes `image` at `path` in `format` (a GIF through giflib, opaque; false
// in a build without it). Returns false when it cannot be written.
bool WriteTestImage(const std::string& path, const RgbaImage& image, TestImageFormat format);

// Whether this build can make GIF sources.
bool CanWriteTestGif();

// A PNG file made by hand, with zlib: a width x height header of
// `bitDepth` bits a channel and colour type `colourType` (0 grey, 2 RGB, 6
// RGBA), then the rows that `row` gives for each y (its filter byte first),
// deflated as they come, so that a file that declares far more pixels than
// memory holds (a decompression bomb) is made in a few rows of it. Empty
// when zlib fails.
std::string HandMadePng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                        const std::function<std::string(std::uint32_t y)>& row);
