#pragma once

// An atlas made of images, as the tool and the page make it alike: the
// names its descriptions can hold, which image lies where on each sheet,
// and the descriptions themselves.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AtlasData.h"
#include "ImageFile.h"
#include "LayoutView.h"
#include "RectListText.h"

namespace morvane {

// The sheet `sheet` (from 1) of an output named `file`: FILE itself for the
// first, then FILE with "-2", "-3"... before its extension (the last dot of
// its last part, unless that starts it), or after it when it has none.
std::string SheetFileName(const std::string& file, std::size_t sheet);

// False, with both paths in `problem`, when two images' names differ but
// would be one once written: as JSON, where bytes that are not UTF-8 become
// U+FFFD, or as XML, where control characters do too. A reader would keep
// one frame of the two. May throw std::bad_alloc.
bool ImageKeysDiffer(const std::vector<ImageFile>& images, std::string& problem);

// The list that images make: one rectangle for each image that is no copy,
// its size the kept part's, its line the image's place among them all,
// named as the image. May throw std::bad_alloc.
RectList ListOfImages(const std::vector<ImageFile>& images);

// The images of a list that ListOfImages made, placed on a layout's sheets.
class AtlasImages {
public:
    explicit AtlasImages(const std::vector<ImageFile>& images);

    // The image that rectangle `rect` of the list is.
    std::size_t ImageOf(std::size_t rect) const { return packed_[rect]; }
    // The images whose pixels are those of rectangle `rect`'s image.
    const std::vector<std::size_t>& CopiesOf(std::size_t rect) const { return copies_[rect]; }

    // `sheet`'s images in their own order, not the packer's: for each, the
    // image and the sheet's row that holds its pixels; with `withCopies`,
    // the copies too, beside the image they copy.
    std::vector<std::pair<std::size_t, std::size_t>> InImageOrder(const LayoutView& sheet,
                                                                  bool withCopies) const;

    // The place of the sheet's row `j`: its size as given, where it lies.
    static PackRect PlaceOf(const LayoutView& sheet, std::size_t j);

    // The description of every sheet of `layout`: its frames, its image
    // (`atlas`, named a sheet at a time) and its size, and with `data` the
    // file that describes it, named so too. May throw std::bad_alloc.
    std::vector<AtlasDataSheet> Describe(const ListLayout& layout, const std::string& atlas,
                                         const std::optional<std::string>& data) const;

private:
    const std::vector<ImageFile>& images_;
    std::vector<std::size_t> packed_;
    std::vector<std::vector<std::size_t>> copies_;
};

}  // namespace morvane
