/*
 * Links images to the rectangles packed for them and back. ListOfImages makes one rectangle for
 * each image that is no copy, and AtlasImages, built from the same vector, numbers them by the
 * same rule, so a layout's row leads to its image and that image's copies. Describe turns a layout
 * into the sheets that AtlasDataTexts takes. ImageKeysDiffer stands apart and checks for names
 * that would collide in those descriptions.
 */
#include "AtlasImages.h"

#include <algorithm>
#include <map>

#include "JsonWriter.h"
#include "XmlText.h"

namespace morvane {

namespace {

// An image's name as the atlas's JSON writes it, between its quotes.
std::string JsonKey(const std::string& name) {
    JsonWriter json;
    // The writer puts the quotes on, so the first and last characters are cut off.
    const std::string& quoted = json.Value(name).Text();
    return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

std::string SheetFileName(const std::string& file, std::size_t sheet) {
    if (sheet <= 1) {
        return file;
    }
#ifdef _WIN32
    const std::size_t slash = file.find_last_of("/\\");
#else
    const std::size_t slash = file.find_last_of('/');
#endif
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = file.find_last_of('.');
    const std::string suffix = "-" + std::to_string(sheet);
    // "a/b.png" becomes "a/b-2.png". A dot in a folder, as in "out.d/atlas", or one that starts
    // the name, as in ".atlas", begins no extension, so the suffix goes last.
    if (dot == std::string::npos || dot <= start) {
        return file + suffix;
    }
    return file.substr(0, dot) + suffix + file.substr(dot);
}

bool ImageKeysDiffer(const std::vector<ImageFile>& images, std::string& problem) {
    for (const auto escaped : {JsonKey, +[](const std::string& name) { return XmlText(name); }}) {
        // A new map for each pass, as JSON keys must not be compared with XML ones. Two images
        // with equal names fail as well.
        std::map<std::string, const ImageFile*> byKey;
        for (const ImageFile& image : images) {
            const std::string key = escaped(image.name);
            const auto [first, fresh] = byKey.emplace(key, &image);
            if (!fresh) {
                problem = "\"" + first->second->name + "\" and \"" + image.name +
                          "\" are one name, \"" + key + "\", once written as JSON or XML: '" +
                          first->second->path + "' and '" + image.path + "'";
                return false;
            }
        }
    }
    return true;
}

RectList ListOfImages(const std::vector<ImageFile>& images) {
    // A copy is no rectangle of its own: it is shown in the atlas only.
    RectList list;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i].copyOf) {
            continue;
        }
        list.entryOf.push_back(static_cast<std::uint32_t>(list.entries.size()));
        list.rects.push_back({images[i].kept.width, images[i].kept.height, 0, 0});
        list.entries.push_back({i + 1, images[i].name});
    }
    return list;
}

// `images` is held by reference and must outlive this object. `copyOf` must name an earlier image
// that is no copy itself, as `rectOf` is filled only for those. For an image, its copy and a third
// image, packed_ is {0, 2} and copies_ is {{1}, {}}.
AtlasImages::AtlasImages(const std::vector<ImageFile>& images) : images_(images) {
    std::vector<std::size_t> rectOf(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i].copyOf) {
            copies_[rectOf[*images[i].copyOf]].push_back(i);
        } else {
            rectOf[i] = packed_.size();
            packed_.push_back(i);
            copies_.emplace_back();
        }
    }
}

std::vector<std::pair<std::size_t, std::size_t>> AtlasImages::InImageOrder(const LayoutView& sheet,
                                                                           bool withCopies) const {
    std::vector<std::pair<std::size_t, std::size_t>> order;
    for (std::size_t j = 0; j < sheet.rects.size(); ++j) {
        order.emplace_back(packed_[sheet.source[j]], j);
        if (withCopies) {
            for (const std::size_t copy : copies_[sheet.source[j]]) {
                order.emplace_back(copy, j);
            }
        }
    }
    // Pairs compare by image first. With those three images and rows holding rectangles 1 and 0,
    // (2,0), (0,1), (1,1) become (0,1), (1,1), (2,0): the copy shares its original's row.
    std::sort(order.begin(), order.end());
    return order;
}

PackRect AtlasImages::PlaceOf(const LayoutView& sheet, std::size_t j) {
    // The size comes from `sizes`, not `rects`, because a frame's rect keeps its upright size even
    // when turned.
    return PackRect{sheet.sizes[j].width, sheet.sizes[j].height, sheet.rects[j].x,
                    sheet.rects[j].y};
}

std::vector<AtlasDataSheet> AtlasImages::Describe(const ListLayout& layout,
                                                  const std::string& atlas,
                                                  const std::optional<std::string>& data) const {
    // Names are bytes as found on disk: one that is no UTF-8 is shown with
    // U+FFFD, as the list JSON shows names, rather than refused.
    std::vector<AtlasDataSheet> described;
    for (const LayoutView& sheet : layout.sheets) {
        AtlasDataSheet one;
        for (const auto& [i, j] : InImageOrder(sheet, true)) {
            const ImageFile& image = images_[i];
            // A copy's frame has its own name and source size but its original's place. `kept` is
            // passed for whole images too, as Trimmed() compares it with the source size.
            one.sheet.frames.push_back({image.name, PlaceOf(sheet, j), image.kept, image.width,
                                        image.height, sheet.turned[j]});
        }
        // One sheet number names both files, so "atlas-2.png" goes with "atlas-2.json".
        one.sheet.image = SheetFileName(atlas, sheet.sheet);
        one.sheet.width = sheet.shape.width;
        one.sheet.height = sheet.shape.height;
        if (data) {
            one.data = SheetFileName(*data, sheet.sheet);
        }
        described.push_back(std::move(one));
    }
    return described;
}

}  // namespace morvane
