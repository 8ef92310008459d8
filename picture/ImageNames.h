#pragma once

#include <string>
#include <string_view>

namespace morvane {

// How an image is named in its atlas. The tool and the page name alike.
enum class ImageNames {
    Relative,  // by its path inside the folder it was found in; a file given alone as given
    Base,      // by the last part of its path
    Full,      // by its path as given: the folder as given, then the path inside it
};

// How every image of a run is named: by `names`, and with
// `stripExtension` without the last part's extension.
struct ImageNaming {
    ImageNames names = ImageNames::Relative;
    bool stripExtension = false;
};

// "relative", "base" or "full"; false for any other text.
bool ImageNamesNamed(std::string_view text, ImageNames& names);

// The name of an image found at `inside` (its path inside the folder
// `folder`, parts joined by '/'), or of a file given alone as `inside` with
// `folder` empty, by `naming`: without the extension, the last part's
// (".png" of "a.b.png"; a name that is all extension, as ".png", keeps it).
// A Windows build takes '\' and ':' as separators too.
std::string ImageName(std::string_view folder, std::string_view inside,
                      const ImageNaming& naming);

}  // namespace morvane
