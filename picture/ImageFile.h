#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ImageMemory.h"

namespace morvane {

// One image to pack: its name in the atlas, where it is read from (a
// file's path, or for the page the path inside what was dropped), its size
// in pixels and the part of it that is packed, inside it (the whole image
// unless it is trimmed).
struct ImageFile {
    std::string name;
    std::string path;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PackRect kept{0, 0, 0, 0};
    // With aliases: the earlier image whose kept pixels are these, byte for
    // byte, and whose place this one shares.
    std::optional<std::size_t> copyOf = std::nullopt;
    // Its file tells how its colours are to be shown (CarriesColourProfile),
    // which the atlas's raw pixels do not.
    bool colourProfile = false;

    bool Trimmed() const { return kept != PackRect{width, height, 0, 0}; }
};

// False, with `problem` saying "\"NAME\" is both 'PATH' and 'PATH'", when
// two images have one name: a reader would keep one frame of the two.
// May throw std::bad_alloc.
bool ImageNamesDiffer(const std::vector<ImageFile>& images, std::string& problem);

// ColourProfileLine of those of `images` that carry a colour profile, by
// their names; empty for none. May throw std::bad_alloc.
std::string ColourProfilesOf(const std::vector<ImageFile>& images);

// Decodes image `i` into `pixels`; false with `problem` saying why.
using ImageSource = std::function<bool(std::size_t i, RgbaImage& pixels, std::string& problem)>;

// For every image in turn, its pixels from `source`: with `trim`, keeps its
// TrimmedArea only; with `alias`, makes each image whose kept pixels are
// those of an earlier one, byte for byte, a copy of the first of them
// (`copyOf`). Pixels are hashed, and an image whose hash and size an
// earlier one had is compared byte for byte with it, decoded again, so that
// a collision makes no copy. `kept`, when given, takes the kept pixels of
// each image that is no copy. Returns false at the first image that cannot
// be decoded, with `source`'s problem. Memory is two images' at most, and
// what `kept` keeps. `hashOf`, when given, replaces std::hash, so that a
// test can make every image collide. May throw std::bad_alloc.
bool KeepImagePixels(std::vector<ImageFile>& images, bool trim, bool alias,
                     const ImageSource& source, std::string& problem,
                     std::size_t (*hashOf)(std::string_view) = nullptr,
                     const std::function<void(std::size_t i, RgbaImage&& pixels)>& kept = {});

}  // namespace morvane
