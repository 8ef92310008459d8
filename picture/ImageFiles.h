#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ImageMemory.h"
#include "ImageNames.h"

namespace morvane {

// One image to pack: its name in the atlas, the file it is read from, its
// size in pixels and the part of it that is packed, inside it (the whole
// image unless it is trimmed).
struct ImageFile {
    std::string name;
    std::string path;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PackRect kept{0, 0, 0, 0};
    // With aliases: the earlier image whose kept pixels are these, byte for
    // byte, and whose place this one shares.
    std::optional<std::size_t> copyOf = std::nullopt;

    bool Trimmed() const { return kept != PackRect{width, height, 0, 0}; }
};

// A file that a folder holds and that a search left out: it is the output
// named `output`, under another name or its own.
struct SkippedImage {
    std::string path;
    std::string output;
};

// The images that `paths` (UTF-8, also on Windows) name, in order: a file
// is taken whatever its name; a folder is searched recursively (links to
// folders are not followed) for files that IsImageName takes, in the byte
// order of their paths relative to the folder, '/' between the parts. Each
// is named by ImageName with `naming`: by default a file as given, a file
// found by that path relative to its folder. A file found in
// a folder that is one of `outputs` (the files the run writes, known by
// identity, whatever the name) is left out, and added to `skipped`. Sizes
// are left at 0. Returns false, with `problem` saying which path and why,
// for a path that does not exist or cannot be listed, and for two images
// of one name ("NAME" is both 'PATH' and 'PATH'). Costs a stat more a file
// found when `outputs` stand. May throw std::bad_alloc.
bool ListImages(const std::vector<std::string>& paths, std::vector<ImageFile>& images,
                std::string& problem, const std::vector<std::string>& outputs = {},
                std::vector<SkippedImage>* skipped = nullptr, const ImageNaming& naming = {});

// Decodes the image at `path` (UTF-8) into `image`, as DecodeImage does.
// Returns false, with `problem` saying why ("truncated", "format not taken
// (...)", "too large: ...", "No such file or directory", ...), when it
// cannot be read. Memory is the file, the decoder's buffers and its pixels.
bool ReadImage(const std::string& path, RgbaImage& image, std::string& problem);

// Reads every image's header, once, to know its size and that its format
// is taken and its size within kMaxImagePixels, each kept whole; no pixel is
// decoded.
// Returns false at the first that cannot be read, `problem` then saying
// "cannot read 'PATH': WHY" as ReadImage does.
bool ReadImageSizes(std::vector<ImageFile>& images, std::string& problem);

// Decodes every image that ReadImageSizes has read, one at a time: with
// `trim`, keeps its TrimmedArea only; with `alias`, makes each image whose
// kept pixels are those of an earlier one, byte for byte, a copy of the
// first of them (`copyOf`). Pixels are hashed, and an image whose hash and
// size an earlier one had is compared byte for byte with it, decoded again,
// so that a collision makes no copy. Returns false at the first image that
// cannot be decoded, `problem` saying why as ReadImage does. Memory is two
// images' at most. `hashOf`, when given, replaces std::hash, so that a
// test can make every image collide. May throw std::bad_alloc.
bool ReadImagePixels(std::vector<ImageFile>& images, bool trim, bool alias,
                     std::string& problem, std::size_t (*hashOf)(std::string_view) = nullptr);

}  // namespace morvane
