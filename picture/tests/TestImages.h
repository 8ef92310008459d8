#pragma once

#include <cstdint>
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
