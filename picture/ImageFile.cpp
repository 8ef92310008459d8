/*
 * Checks a list of images and fills it in without opening a file itself: pixels come only through
 * the caller's `source`. KeepImagePixels writes each image's size and kept area back into the
 * list, then looks its pixels up among those seen before, to mark a copy or hand them on. It holds
 * no pixels from one image to the next, so a possible match costs another decode.
 */
#include "ImageFile.h"

#include <map>

#include "ColourProfile.h"
#include <tuple>
#include <utility>

namespace morvane {

bool ImageNamesDiffer(const std::vector<ImageFile>& images, std::string& problem) {
    std::map<std::string_view, const ImageFile*> byName;
    for (const ImageFile& image : images) {
        // emplace leaves an existing entry alone, so on a repeated name `first` still points to
        // the earlier image.
        const auto [first, fresh] = byName.emplace(image.name, &image);
        if (!fresh) {
            problem = "\"" + image.name + "\" is both '" + first->second->path + "' and '" +
                      image.path + "'";
            return false;
        }
    }
    return true;
}

std::string ColourProfilesOf(const std::vector<ImageFile>& images) {
    std::vector<std::string> names;
    for (const ImageFile& image : images) {
        if (image.colourProfile) {
            names.push_back(image.name);
        }
    }
    return ColourProfileLine(names, images.size());
}

bool KeepImagePixels(std::vector<ImageFile>& images, bool trim, bool alias,
                     const ImageSource& source, std::string& problem,
                     std::size_t (*hashOf)(std::string_view),
                     const std::function<void(std::size_t i, RgbaImage&& pixels)>& kept) {
    // The kept pixels' hash and size, and the images that first had them.
    std::map<std::tuple<std::size_t, std::uint32_t, std::uint32_t>, std::vector<std::size_t>>
        firsts;
    const auto keptPixels = [&](std::size_t i, RgbaImage& pixels) {
        if (!source(i, pixels, problem)) {
            return false;
        }
        ImageFile& file = images[i];
        file.width = pixels.width;
        file.height = pixels.height;
        if (trim) {
            file.kept = TrimmedArea(pixels);
        }
        // Without `trim`, `kept` is what the list held on entry: left at its default 0 x 0 it
        // would crop every pixel away, so it must be set beforehand.
        if (file.kept != PackRect{pixels.width, pixels.height, 0, 0}) {
            pixels = CropImage(pixels, file.kept);
        }
        return true;
    };
    for (std::size_t i = 0; i < images.size(); ++i) {
        RgbaImage pixels;
        if (!keptPixels(i, pixels)) {
            return false;
        }
        if (alias) {
            const std::string_view bytes(reinterpret_cast<const char*>(pixels.pixels.data()),
                                         pixels.pixels.size());
            std::vector<std::size_t>& same =
                firsts[{hashOf ? hashOf(bytes) : std::hash<std::string_view>{}(bytes), pixels.width,
                        pixels.height}];
            // Copies are not added to `same`, so `copyOf` leads straight to a first: with images
            // 0, 1 and 2 alike, 2 gets 0, not 1.
            for (const std::size_t first : same) {
                RgbaImage earlier;
                if (!keptPixels(first, earlier)) {
                    return false;
                }
                if (earlier.pixels == pixels.pixels) {
                    images[i].copyOf = first;
                    break;
                }
            }
            if (!images[i].copyOf) {
                same.push_back(i);
            }
        }
        if (kept && !images[i].copyOf) {
            kept(i, std::move(pixels));
        }
    }
    return true;
}

}  // namespace morvane
