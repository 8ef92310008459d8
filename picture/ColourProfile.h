#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Whether the image file held in `bytes` tells how its colours are to be
// shown beyond the standard: a PNG's iCCP chunk, or its gAMA and cHRM
// together where no sRGB chunk says the pixels are standard (iCCP ranks
// above sRGB, sRGB above gAMA and cHRM, as viewers rank them); a JPEG's
// ICC_PROFILE in an APP2 segment; a BMP's linked or embedded profile. The
// atlas keeps the raw pixels, so such an image may look different there.
// Only the PNG chunks before the first IDAT, or the JPEG segments before
// the first scan, are walked by their lengths: a cost of the header, not
// of the pixels. A file cut short or of another format carries none.
bool CarriesColourProfile(std::string_view bytes);

// How many images shown are named by the line of those that carry one.
inline constexpr std::size_t kNamedProfiles = 3;

// The line that tells of the images that carry a colour profile, `names`
// being theirs in order, among `images`: "2 of 9 images carry a colour
// profile, which the atlas does not apply (their pixels are packed as they
// are): \"a.png\", \"b.png\"", the first kNamedProfiles and how many
// more; empty for none. The tool and the page say the same.
std::string ColourProfileLine(const std::vector<std::string>& names, std::size_t images);

}  // namespace morvane
