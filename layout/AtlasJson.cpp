#include "AtlasJson.h"

namespace morvane {

namespace {

void AddSize(JsonWriter& json, std::uint32_t width, std::uint32_t height) {
    json.Member("w", width).Member("h", height);
}

// A frame's members after its name, alike in every JSON form.
void AddFrame(JsonWriter& json, const AtlasFrame& frame) {
    const PackRect& r = frame.rect;
    json.Key("frame").OpenObject().Member("x", r.x).Member("y", r.y);
    AddSize(json, r.width, r.height);
    json.Close().Member("rotated", frame.rotated).Member("trimmed", frame.Trimmed());
    const PackRect kept = frame.Kept();
    json.Key("spriteSourceSize").OpenObject().Member("x", kept.x).Member("y", kept.y);
    AddSize(json, kept.width, kept.height);
    json.Close().Key("sourceSize").OpenObject();
    AddSize(json, frame.SourceWidth(), frame.SourceHeight());
    json.Close();
}

void AddFrameArray(JsonWriter& json, const std::vector<AtlasFrame>& frames) {
    json.Key("frames").OpenArray();
    for (const AtlasFrame& frame : frames) {
        json.OpenObject().Member("filename", frame.name);
        AddFrame(json, frame);
        json.Close();
    }
    json.Close();
}

// What a sheet's image is, after its name.
void AddImageFacts(JsonWriter& json, std::uint32_t width, std::uint32_t height) {
    json.Member("format", "RGBA8888").Key("size").OpenObject();
    AddSize(json, width, height);
    json.Close().Member("scale", "1");
}

void AddMeta(JsonWriter& json, const std::string& version) {
    json.Key("meta").OpenObject().Member("app", "morvane-layout").Member("version", version);
}

}  // namespace

std::string AtlasFileName(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\:");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void AddAtlasJson(JsonWriter& json, const std::vector<AtlasFrame>& frames, const std::string& image,
                  std::uint32_t width, std::uint32_t height, const std::string& version,
                  const std::vector<std::string>* relatedPacks) {
    // Frames stay in the order given, which a reader can follow.
    json.OpenObject().Key("frames").OpenObject();
    for (const AtlasFrame& frame : frames) {
        json.Key(frame.name).OpenObject();
        AddFrame(json, frame);
        json.Close();
    }
    json.Close();
    AddMeta(json, version);
    json.Member("image", AtlasFileName(image));
    AddImageFacts(json, width, height);
    if (relatedPacks != nullptr) {
        json.Key("related_multi_packs").OpenArray();
        for (const std::string& name : *relatedPacks) {
            json.Value(name);
        }
        json.Close();
    }
    json.Close().Close();
}

void AddAtlasJsonArray(JsonWriter& json, const AtlasSheet& sheet, const std::string& version) {
    json.OpenObject();
    AddFrameArray(json, sheet.frames);
    AddMeta(json, version);
    json.Member("image", AtlasFileName(sheet.image));
    AddImageFacts(json, sheet.width, sheet.height);
    json.Close().Close();
}

void AddMultiAtlasJson(JsonWriter& json, const std::vector<AtlasSheet>& sheets,
                       const std::string& version) {
    json.OpenObject().Key("textures").OpenArray();
    for (const AtlasSheet& sheet : sheets) {
        json.OpenObject().Member("image", AtlasFileName(sheet.image));
        AddImageFacts(json, sheet.width, sheet.height);
        AddFrameArray(json, sheet.frames);
        json.Close();
    }
    json.Close();
    AddMeta(json, version);
    json.Close().Close();
}

}  // namespace morvane
