#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ImageFile.h"
#include "ImageMemory.h"
#include "ImageNames.h"

namespace morvane {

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
// is taken and its size within kMaxImagePixels, each kept whole, and
// whether it carries a colour profile; no pixel is decoded.
// Returns false at the first that cannot be read, `problem` then saying
// "cannot read 'PATH': WHY" as ReadImage does.
bool ReadImageSizes(std::vector<ImageFile>& images, std::string& problem);

// KeepImagePixels over the files that ReadImageSizes has read, each
// decoded from its path, `problem` then saying "cannot read 'PATH': WHY"
// as ReadImage does.
bool ReadImagePixels(std::vector<ImageFile>& images, bool trim, bool alias,
                     std::string& problem, std::size_t (*hashOf)(std::string_view) = nullptr);

}  // namespace morvane
