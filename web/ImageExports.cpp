// The exports of the images and their atlas: the visitor's image files,
// decoded, named and packed as the tool's --images packs them, and the
// atlas of the sheet shown, as the tool's --atlas, with its PNG file and
// its data as the tool's --data writes it.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "AtlasData.h"
#include "AtlasImages.h"
#include "AtlasRows.h"
#include "ColourProfile.h"
#include "ImageFile.h"
#include "ImageMemory.h"
#include "ImageNames.h"
#include "PageState.h"
#include "Packing.h"

using namespace morvane;
using namespace morvane::web;

namespace {

// An image as the page was given it: the folder it was found in (empty for
// a file given alone), its path inside it, and its pixels.
struct GivenImage {
    std::string folder;
    std::string inside;
    RgbaImage pixels;
    bool colourProfile = false;
};

// The images given since they were last packed; the images packed, in the
// order of the list made of them, and the kept pixels of each that is no
// copy; and the atlas of the sheet shown, RGBA.
std::vector<GivenImage> given;
std::vector<ImageFile> images;
std::vector<RgbaImage> keptPixels;
std::vector<std::uint8_t> atlas;

// The images given in the tool's order: a folder's (a run of images of one
// folder) by their paths inside it, in byte order.
std::vector<std::size_t> InToolOrder() {
    std::vector<std::size_t> order(given.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        while (end < order.size() && !given[start].folder.empty() &&
               given[end].folder == given[start].folder) {
            ++end;
        }
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                         order.begin() + static_cast<std::ptrdiff_t>(end),
                         [](std::size_t a, std::size_t b) {
                             return given[a].inside < given[b].inside;
                         });
        start = end;
    }
    return order;
}

// The images packed, named as the job names them, each checked as the
// tool checks them and trimmed and aliased as it asks; false with
// `problem` saying why.
bool MakeImages(std::string& problem) {
    const std::vector<std::size_t> order = InToolOrder();
    images.clear();
    keptPixels.assign(order.size(), RgbaImage{});
    for (const std::size_t i : order) {
        const GivenImage& image = given[i];
        ImageFile file;
        file.name = ImageName(image.folder, image.inside, options.naming);
        file.path = image.folder.empty() ? image.inside : image.folder + "/" + image.inside;
        file.width = image.pixels.width;
        file.height = image.pixels.height;
        file.kept = PackRect{file.width, file.height, 0, 0};
        file.colourProfile = image.colourProfile;
        images.push_back(std::move(file));
    }
    if (!ImageNamesDiffer(images, problem) || !ImageKeysDiffer(images, problem)) {
        return false;
    }
    const ImageSource source = [&order](std::size_t i, RgbaImage& pixels, std::string&) {
        pixels = given[order[i]].pixels;
        return true;
    };
    return KeepImagePixels(images, options.trim, options.alias, source, problem, nullptr,
                           [](std::size_t i, RgbaImage&& pixels) {
                               keptPixels[i] = std::move(pixels);
                           });
}

}  // namespace

extern "C" {

// Whether the name in the text buffer is one of the image files a folder
// is searched for, as the tool's --images.
EMSCRIPTEN_KEEPALIVE int MorvaneIsImageName() {
    return IsImageName(text) ? 1 : 0;
}

// Forgets the images.
EMSCRIPTEN_KEEPALIVE void MorvaneClearImages() {
    given.clear();
    images.clear();
    keptPixels.clear();
    atlas.clear();
    listOfImages = false;
}

// Reads the image file that follows the folder it was found in
// (`folderLength` bytes, none for a file given alone) and its path inside
// it (`insideLength` bytes) in the text buffer, and keeps it as the next
// of the images. 1 on success; 0 with MorvaneProblem saying why ("too
// large", ...).
EMSCRIPTEN_KEEPALIVE int MorvaneAddImage(std::uint32_t folderLength, std::uint32_t insideLength) {
    problem.clear();
    try {
        GivenImage image;
        image.folder = text.substr(0, std::min<std::size_t>(folderLength, text.size()));
        image.inside = text.substr(image.folder.size(), insideLength);
        text.erase(0, image.folder.size() + image.inside.size());
        std::string why;
        image.colourProfile = CarriesColourProfile(text);
        if (!DecodeImage(std::move(text), image.pixels, why)) {
            problem = "0\t" + why;
            return 0;
        }
        given.push_back(std::move(image));
    } catch (const std::bad_alloc&) {
        problem = "0\tout of memory";
        return 0;
    }
    return 1;
}

// The line that names the images packed whose colour profile their atlas
// does not apply, as the tool's --atlas says it, in the text buffer: its
// length, 0 when none carries one, or kItemsOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneColourProfiles() {
    try {
        text = listOfImages ? ColourProfilesOf(images) : std::string();
    } catch (const std::bad_alloc&) {
        return kItemsOutOfMemory;
    }
    return static_cast<std::uint32_t>(text.size());
}

// Packs the images given, as MorvaneSetJob said, as the tool's --images
// lists them: in its order, named by its rule, trimmed and aliased as it
// does, one rectangle for each image that is no copy. 1 when it is now the
// view; 0 when it was refused (no image, too many, a name given twice), with
// MorvaneProblem saying why, in the tool's words, and the view unchanged.
EMSCRIPTEN_KEEPALIVE int MorvanePackImages() {
    problem.clear();
    problemTotal = 1;
    try {
        if (given.empty()) {
            problem = "0\tno image to pack";
            return 0;
        }
        if (given.size() > kMaxListRects) {
            problem = "0\t" + std::to_string(given.size()) + " images, more than the " +
                      std::to_string(kMaxListRects) + " a list may hold";
            return 0;
        }
        std::string why;
        if (!MakeImages(why)) {
            problem = "0\t" + why;
            return 0;
        }
        if (!ShowList(ListOfImages(images))) {
            return 0;
        }
        listOfImages = true;
        // Their kept pixels are all the atlas needs.
        given.clear();
    } catch (const std::bad_alloc&) {
        problem = "0\tout of memory";
        return 0;
    }
    problemTotal = 0;
    return 1;
}

// The atlas of the sheet shown, width x height RGBA pixels from the top:
// each placed image's kept pixels at its place, turned and extruded as it
// was packed, fully transparent where none lies, as the tool's --atlas.
// Null when the list shown is not the images', or when memory ran out.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* MorvaneAtlas() {
    if (!showingList || !listOfImages) {
        return nullptr;
    }
    const LayoutView& sheet = Sheet();
    try {
        atlas.assign(std::size_t{sheet.shape.width} * sheet.shape.height * 4, 0);
        const AtlasImages placed(images);
        for (std::size_t j = 0; j < sheet.step; ++j) {
            const RgbaImage& image = keptPixels[placed.ImageOf(sheet.source[j])];
            const PackRect place = AtlasImages::PlaceOf(sheet, j);
            if (image.width != place.width || image.height != place.height) {
                return nullptr;
            }
            if (!IsUnplaced(sheet.rects[j])) {
                // The whole sheet is one band.
                const PieceCopy how{sheet.turned[j], sheet.shape.extrude, options.premultiply};
                CopyPieceRows(image.pixels.data(), place, how, sheet.shape.width,
                              sheet.shape.height, 0, sheet.shape.height, atlas.data());
            }
        }
    } catch (const std::bad_alloc&) {
        atlas.clear();
        return nullptr;
    }
    return atlas.data();
}

// The atlas last made as a PNG file, in the text buffer, compressed by
// stb's own deflate, for a browser that has no compressor to lend; its
// length, or 0 when it could not be made.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneAtlasPng() {
    if (atlas.empty() || !EncodePng(atlas.data(), Sheet().shape.width, Sheet().shape.height,
                                    text)) {
        return 0;
    }
    return static_cast<std::uint32_t>(text.size());
}

// The data file of the images' atlas that describes the sheet shown (or,
// in a format of one file for every sheet, that file), as the tool's
// `--atlas morvane-atlas.png --data FILE` writes it, FILE named as
// MorvaneAtlasDataName names it: in the text buffer, its length; 0 when
// there is none, with MorvaneProblem saying why when images did not fit;
// kItemsOutOfMemory when memory ran out.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneAtlasData() {
    problem.clear();
    if (!showingList || !listOfImages) {
        return 0;
    }
    try {
        const AtlasImages placed(images);
        const std::vector<std::size_t> misfits = layout.Misfits();
        if (!misfits.empty()) {
            const LayoutView& last = layout.sheets.back();
            // Images are counted by their names, as the tool counts them.
            std::size_t unplaced = 0;
            for (const std::size_t j : misfits) {
                unplaced += 1 + placed.CopiesOf(last.source[j]).size();
            }
            problem = "0\t" + std::to_string(unplaced) + " of " +
                      std::to_string(images.size()) + " images do not fit into " +
                      std::to_string(last.shape.width) + " x " +
                      std::to_string(last.shape.height) + ", and the tool writes no atlas then";
            return 0;
        }
        const std::string name = AtlasDataName(options.format);
        std::vector<std::string> texts = AtlasDataTexts(
            options.format, placed.Describe(layout, kAtlasName, name),
            MORVANE_VERSION);
        text = std::move(texts[OneFileASheet(options.format) ? sheetShown : 0]);
    } catch (const std::bad_alloc&) {
        return kItemsOutOfMemory;
    }
    return static_cast<std::uint32_t>(text.size());
}

// What MorvaneAtlasData's file is called, in the text buffer; its length,
// or kItemsOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneAtlasDataName() {
    try {
        text = OneFileASheet(options.format)
                   ? SheetFileName(AtlasDataName(options.format), sheetShown + 1)
                   : AtlasDataName(options.format);
    } catch (const std::bad_alloc&) {
        return kItemsOutOfMemory;
    }
    return static_cast<std::uint32_t>(text.size());
}

// The atlas last made as the image data of its PNG file before it is
// compressed, in the text buffer, for the browser's deflate to compress;
// its length, or 0 when it could not be made.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneAtlasImageData() {
    if (atlas.empty() ||
        !PngImageData(atlas.data(), Sheet().shape.width, Sheet().shape.height, text)) {
        return 0;
    }
    return static_cast<std::uint32_t>(text.size());
}

// The text buffer's zlib stream, the image data of a width x height atlas
// compressed, made into its PNG file in the text buffer: the tool's file
// where the stream is zlib's. Its length, or 0 when it could not be made.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvanePngOfStream(std::uint32_t width, std::uint32_t height) {
    std::string png;
    if (!PngOfStream(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), width,
                     height, png)) {
        return 0;
    }
    text = std::move(png);
    return static_cast<std::uint32_t>(text.size());
}

}  // extern "C"
