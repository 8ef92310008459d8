#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AtlasJson.h"

namespace morvane {

// The descriptions of an atlas that --format chooses.
enum class AtlasFormat {
    Hash,        // one JSON hash a sheet: what --json prints for one sheet
    Array,       // one JSON array a sheet
    MultiAtlas,  // one JSON file of every sheet
    MultiPack,   // one JSON hash a sheet, each naming the others' files
    Starling,    // one XML TextureAtlas a sheet
};

// Every format, in the order help lists them.
inline constexpr AtlasFormat kAtlasFormats[] = {AtlasFormat::Hash, AtlasFormat::Array,
                                                AtlasFormat::MultiAtlas, AtlasFormat::MultiPack,
                                                AtlasFormat::Starling};

// "hash", "array", "multiatlas", "multipack" or "starling".
std::string_view AtlasFormatName(AtlasFormat format);
// The format of that name; none for any other text.
std::optional<AtlasFormat> AtlasFormatNamed(std::string_view name);
// False for the one format whose single file describes every sheet.
bool OneFileASheet(AtlasFormat format);

// A sheet and the path of the data file that describes it: multipack's
// `related_multi_packs` names the other sheets' files by their file names,
// as the loader finds them beside the one it was given.
struct AtlasDataSheet {
    AtlasSheet sheet;
    std::string data;
};

// The text of each data file of `sheets` in `format`: one a sheet, in
// order, where the format is one a sheet, else one. Each names its sheet's
// image by its path from the data file's folder (AtlasPathFrom, from
// `base`, the current folder, where it must), as loaders resolve it. Each
// ends with a line break. May throw std::bad_alloc.
std::vector<std::string> AtlasDataTexts(AtlasFormat format,
                                        const std::vector<AtlasDataSheet>& sheets,
                                        const std::string& version,
                                        const std::string& base = {});

}  // namespace morvane
