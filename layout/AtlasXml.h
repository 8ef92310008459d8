#pragma once

#include <string>

#include "AtlasJson.h"

namespace morvane {

// The XML `TextureAtlas` of one sheet that Starling- and Sparrow-style
// loaders read: `imagePath` the sheet's image as given, then one `SubTexture`
// a frame in the order given, with `name`, `x`, `y`, `width` and `height`.
// Frames must be upright: no loader tested draws a turned XML frame, so
// --rotate does not go with this format.
// Names and the path are attributes as XmlAttribute writes them, so the
// file is well-formed whatever they hold. Ends with a line break. May
// throw std::bad_alloc.
std::string AtlasXml(const AtlasSheet& sheet);

}  // namespace morvane
