#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "JsonWriter.h"
#include "PackRect.h"

namespace morvane {

// One frame of an atlas: its name and where its image lies in the sheet.
struct AtlasFrame {
    std::string name;
    PackRect rect;
};

// Writes into `json`, as its next value, the JSON-hash description of an
// atlas that game frameworks load: `frames` keyed by name in the order
// given, each with `frame` {x, y, w, h}, `rotated` and `trimmed` false,
// `spriteSourceSize` {x 0, y 0, w, h} and `sourceSize` {w, h}; `meta` with
// `app`, `version`, `image` (`image`, the atlas file's own name without its
// folder), `format` "RGBA8888", `size` {w, h} and `scale` "1". Names must
// differ. May throw std::bad_alloc.
void AddAtlasJson(JsonWriter& json, const std::vector<AtlasFrame>& frames, const std::string& image,
                  std::uint32_t width, std::uint32_t height, const std::string& version);

}  // namespace morvane
