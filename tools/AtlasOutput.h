#pragma once

// The atlas of --images: the list its images make, and the sheets of their
// own pixels with the data that describes them.
#include <iosfwd>
#include <vector>

#include "ImageFiles.h"
#include "LayoutJob.h"
#include "LayoutView.h"
#include "RectListText.h"

namespace morvane {

// The list that --images makes: one rectangle per image, its line its
// place in the order of the images, named as the image. False, with the
// problem on `err`, when a path or an image cannot be read, or a name is
// taken twice.
bool ReadImageList(const LayoutJob& job, std::vector<ImageFile>& images, RectList& list,
                   std::ostream& err);

// The atlas of the images, one file a sheet (named as the pictures of
// sheets are): every image placed, or exit 2 naming those that are not;
// then the sheets and, with --data, their description in the files of
// --format, put in place together as one set; with --json their
// description on `out`, only once every file is written: one object for
// one sheet, an array of them for several.
int WriteImageAtlas(const LayoutJob& job, const std::vector<ImageFile>& images,
                    const ListLayout& layout, std::ostream& out, std::ostream& err);

}  // namespace morvane
