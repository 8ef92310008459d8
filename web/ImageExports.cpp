// The exports of the images and their atlas: the visitor's image files,
// decoded and packed as the tool's --images packs them, and the atlas of
// the sheet shown, as the tool's --atlas, with its PNG file.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "AtlasRows.h"
#include "ImageMemory.h"
#include "PageState.h"
#include "Packing.h"

using namespace morvane;
using namespace morvane::web;

namespace {

// The visitor's images, decoded, in the order of the list made of them,
// and their names; and the atlas of the sheet shown, RGBA.
std::vector<RgbaImage> images;
std::vector<std::string> imageNames;
std::vector<std::uint8_t> atlas;

}  // namespace

extern "C" {

// Whether the name in the text buffer is one of the image files a folder
// is searched for, as the tool's --images.
EMSCRIPTEN_KEEPALIVE int MorvaneIsImageName() {
    return IsImageName(text) ? 1 : 0;
}

// Forgets the images.
EMSCRIPTEN_KEEPALIVE void MorvaneClearImages() {
    images.clear();
    imageNames.clear();
    atlas.clear();
}

// Reads the image file that follows its name, `nameLength` bytes, in the
// text buffer, and keeps it as the next of the images, under that name. 1
// on success; 0 with MorvaneProblem saying why ("too large", ...).
EMSCRIPTEN_KEEPALIVE int MorvaneAddImage(std::uint32_t nameLength) {
    problem.clear();
    try {
        std::string name = text.substr(0, std::min<std::size_t>(nameLength, text.size()));
        text.erase(0, name.size());
        RgbaImage image;
        std::string why;
        if (!DecodeImage(std::move(text), image, why)) {
            problem = "0\t" + why;
            return 0;
        }
        images.push_back(std::move(image));
        imageNames.push_back(std::move(name));
    } catch (const std::bad_alloc&) {
        problem = "0\tout of memory";
        return 0;
    }
    return 1;
}

// Packs the images kept, as MorvaneSetJob said, as the tool's --images
// lists them: one rectangle per image, its size the image's, its line its
// place among them, named as the image. 1 when it is now the view; 0 when
// it was refused (no image, too many, a name given twice), with
// MorvaneProblem saying why and the view unchanged.
EMSCRIPTEN_KEEPALIVE int MorvanePackImages() {
    problem.clear();
    problemTotal = 1;
    try {
        if (images.empty()) {
            problem = "0\tno image to pack";
            return 0;
        }
        if (images.size() > kMaxListRects) {
            problem = "0\t" + std::to_string(images.size()) + " images, more than the " +
                      std::to_string(kMaxListRects) + " a list may hold";
            return 0;
        }
        std::vector<std::uint32_t> byName(images.size());
        for (std::uint32_t i = 0; i < byName.size(); ++i) {
            byName[i] = i;
        }
        std::sort(byName.begin(), byName.end(),
                  [](std::uint32_t a, std::uint32_t b) { return imageNames[a] < imageNames[b]; });
        for (std::size_t i = 1; i < byName.size(); ++i) {
            if (imageNames[byName[i]] == imageNames[byName[i - 1]]) {
                problem = "0\t\"" + imageNames[byName[i]] + "\" is given twice";
                return 0;
            }
        }
        RectList list;
        for (std::size_t i = 0; i < images.size(); ++i) {
            list.rects.push_back({images[i].width, images[i].height, 0, 0});
            list.entryOf.push_back(static_cast<std::uint32_t>(i));
            list.entries.push_back({i + 1, imageNames[i]});
        }
        if (!ShowList(std::move(list))) {
            return 0;
        }
    } catch (const std::bad_alloc&) {
        problem = "0\tout of memory";
        return 0;
    }
    problemTotal = 0;
    return 1;
}

// The atlas of the sheet shown, width x height RGBA pixels from the top:
// each placed image's own pixels at its place, fully transparent where
// none lies, as the tool's --atlas. Null when the list shown is not the
// images' (another length, or a size that is not its image's), or when
// memory ran out.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* MorvaneAtlas() {
    if (!showingList || images.empty() || images.size() != ownList.rects.size()) {
        return nullptr;
    }
    const LayoutView& sheet = Sheet();
    const std::size_t width = sheet.shape.width;
    const std::size_t height = sheet.shape.height;
    try {
        atlas.assign(width * height * 4, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (std::size_t i = 0; i < sheet.step; ++i) {
        const RgbaImage& image = images[sheet.source[i]];
        const PackRect& rect = sheet.rects[i];
        if (image.width != sheet.sizes[i].width || image.height != sheet.sizes[i].height) {
            return nullptr;
        }
        if (!IsUnplaced(rect)) {
            // The whole sheet is one band.
            const PackRect place{image.width, image.height, rect.x, rect.y};
            CopyPieceRows(image.pixels.data(), place, sheet.shape.width, sheet.shape.height, 0,
                          sheet.shape.height, atlas.data());
        }
    }
    return atlas.data();
}

// The atlas last made as a PNG file, in the text buffer; its length, or 0
// when it could not be made.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneAtlasPng() {
    if (atlas.empty() || !EncodePng(atlas.data(), Sheet().shape.width, Sheet().shape.height,
                                    text)) {
        return 0;
    }
    return static_cast<std::uint32_t>(text.size());
}

}  // extern "C"
