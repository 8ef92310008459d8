#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "JsonWriter.h"
#include "PackRect.h"

namespace morvane {

// One frame of an atlas: its name and where its image lies in the sheet
// (`rect`: its upright size, and the top-left corner of what it takes in
// the sheet); for a trimmed image, also the part of the sourceWidth x
// sourceHeight source that the frame holds (`kept`, left empty for the
// whole image). A `rotated` frame's pixels lie turned 90 degrees
// clockwise, rect.height x rect.width in the sheet.
struct AtlasFrame {
    std::string name;
    PackRect rect;
    PackRect kept{0, 0, 0, 0};
    std::uint32_t sourceWidth = 0;
    std::uint32_t sourceHeight = 0;
    bool rotated = false;

    // Whether the frame holds less than its source.
    bool Trimmed() const {
        return kept.width != 0 && kept != PackRect{sourceWidth, sourceHeight, 0, 0};
    }
    // Where the frame lies in its source, and the source's size.
    PackRect Kept() const { return kept.width == 0 ? PackRect{rect.width, rect.height, 0, 0} : kept; }
    std::uint32_t SourceWidth() const { return kept.width == 0 ? rect.width : sourceWidth; }
    std::uint32_t SourceHeight() const { return kept.width == 0 ? rect.height : sourceHeight; }
};

// One sheet of an atlas: its frames in the order written, its image (as
// a path to it, or, for the writers below, as the description names it)
// and its size.
struct AtlasSheet {
    std::vector<AtlasFrame> frames;
    std::string image;
    std::uint32_t width = 0, height = 0;
};

// The last part of `path`. Taken from the bytes, not through
// std::filesystem: a Windows path object refuses bytes that are not UTF-8
// where a POSIX name may hold them.
std::string AtlasFileName(const std::string& path);

// The path of `target` from the folder that holds the file `from`, as a
// loader resolves a relative address against its data file: '/' between
// the parts, taken from the bytes as they are written (no link is
// followed): "." parts and empty ones left out, a part followed by ".."
// folded away, the folders both begin with left out, then ".." for each
// of `from`'s folders left and the rest of `target` ("out/a.json" and
// "img/a.png" give "../img/a.png"). Where one path is absolute and the
// other is not, or `from`'s folders left climb out of it ("../out/a.json"
// and "a.png"), both are first taken from `base`, an absolute folder; with
// no `base` for that, or paths of two roots (on Windows, drives), `target`
// itself with '/' between its parts. On Windows '\' parts too, and a path
// may start with a drive ("C:") or a share ("\\server\share").
std::string AtlasPathFrom(const std::string& from, const std::string& target,
                          const std::string& base);

// Writes into `json`, as its next value, the JSON-hash description of an
// atlas that game frameworks load: `frames` keyed by name in the order
// given, each with `frame` {x, y, w, h} (the upright size, also of a
// rotated frame), `rotated`, `trimmed`,
// `spriteSourceSize` {x, y, w, h} (where the frame lies in its source) and
// `sourceSize` {w, h}: false, {0, 0, w, h} and {w, h} for a whole image;
// `meta` with
// `app`, `version`, `image` (`image` as given: the name the engine loads
// the sheet by), `format` "RGBA8888", `size` {w, h} and `scale` "1", and, when
// `relatedPacks` is given, `related_multi_packs` holding its names. Names
// must differ. May throw std::bad_alloc.
void AddAtlasJson(JsonWriter& json, const std::vector<AtlasFrame>& frames, const std::string& image,
                  std::uint32_t width, std::uint32_t height, const std::string& version,
                  const std::vector<std::string>* relatedPacks = nullptr);

// The JSON-array description of `sheet`: as AddAtlasJson's, but `frames`
// is an array in the order given, each frame's `filename` first.
void AddAtlasJsonArray(JsonWriter& json, const AtlasSheet& sheet, const std::string& version);

// One description of every sheet: `textures`, one a sheet in order, each
// with `image`, `format`, `size`, `scale` and `frames` as the JSON array
// has them; `meta` with `app` and `version`.
void AddMultiAtlasJson(JsonWriter& json, const std::vector<AtlasSheet>& sheets,
                       const std::string& version);

}  // namespace morvane
