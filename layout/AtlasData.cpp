/*
 * Turns described sheets into the finished text of their data files. AtlasDataTexts first rewrites
 * each sheet's image as a path from its data file, then hands the sheets to a JSON writer, through
 * JsonText, or to AtlasXml. The two name functions convert between a format and its option text,
 * both resting on one switch.
 */
#include "AtlasData.h"

#include "AtlasXml.h"

namespace morvane {

namespace {

// A JSON file's text, laid out as --json lays out the hash.
template <class Add>
std::string JsonText(Add add) {
    JsonWriter json(2);
    add(json);
    json.Text() += '\n';
    // Text() gives a reference, so without the move the whole text would be copied out of a writer
    // about to go.
    return std::move(json.Text());
}

}  // namespace

std::string_view AtlasFormatName(AtlasFormat format) {
    switch (format) {
    case AtlasFormat::Hash:
        return "hash";
    case AtlasFormat::Array:
        return "array";
    case AtlasFormat::MultiAtlas:
        return "multiatlas";
    case AtlasFormat::MultiPack:
        return "multipack";
    case AtlasFormat::Starling:
        return "starling";
    }
    return {};
}

std::optional<AtlasFormat> AtlasFormatNamed(std::string_view name) {
    // Searching by AtlasFormatName keeps the spellings in one place; a format left out of
    // kAtlasFormats would not be found.
    for (const AtlasFormat format : kAtlasFormats) {
        if (AtlasFormatName(format) == name) {
            return format;
        }
    }
    return std::nullopt;
}

bool OneFileASheet(AtlasFormat format) {
    return format != AtlasFormat::MultiAtlas;
}

std::vector<std::string> AtlasDataTexts(AtlasFormat format,
                                        const std::vector<AtlasDataSheet>& given,
                                        const std::string& version, const std::string& base) {
    // Each sheet as its data file names its image.
    std::vector<AtlasSheet> sheets;
    sheets.reserve(given.size());
    for (const AtlasDataSheet& one : given) {
        sheets.push_back(one.sheet);
        // Only the folder of `data` counts here: "out/a.json" and "out/a-2.json" give the same
        // path to "img/a.png".
        sheets.back().image = AtlasPathFrom(one.data, one.sheet.image, base);
    }
    std::vector<std::string> texts;
    // One text comes out even for no sheets at all, where the other formats then give none.
    if (format == AtlasFormat::MultiAtlas) {
        texts.push_back(
            JsonText([&](JsonWriter& json) { AddMultiAtlasJson(json, sheets, version); }));
        return texts;
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const AtlasSheet& sheet = sheets[i];
        switch (format) {
        case AtlasFormat::Hash:
        case AtlasFormat::MultiPack: {
            std::vector<std::string> related;
            // With three sheets, the second names the files of the first and third. A lone
            // multipack sheet passes an empty list, not null, so the member is still written.
            for (std::size_t j = 0; j < sheets.size(); ++j) {
                if (j != i) {
                    related.push_back(AtlasFileName(given[j].data));
                }
            }
            const bool multi = format == AtlasFormat::MultiPack;
            texts.push_back(JsonText([&](JsonWriter& json) {
                AddAtlasJson(json, sheet.frames, sheet.image, sheet.width, sheet.height, version,
                             multi ? &related : nullptr);
            }));
            break;
        }
        case AtlasFormat::Array:
            texts.push_back(
                JsonText([&](JsonWriter& json) { AddAtlasJsonArray(json, sheet, version); }));
            break;
        case AtlasFormat::Starling:
            texts.push_back(AtlasXml(sheet));
            break;
        case AtlasFormat::MultiAtlas:
            break;
        }
    }
    return texts;
}

}  // namespace morvane
