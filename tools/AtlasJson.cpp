#include "AtlasJson.h"

#include <filesystem>

namespace morvane {

namespace {

void AddSize(JsonWriter& json, std::uint32_t width, std::uint32_t height) {
    json.Member("w", width).Member("h", height);
}

}  // namespace

void AddAtlasJson(JsonWriter& json, const std::vector<AtlasFrame>& frames, const std::string& image,
                  std::uint32_t width, std::uint32_t height, const std::string& version) {
    // Frames stay in the order given, which a reader can follow.
    json.OpenObject().Key("frames").OpenObject();
    for (const AtlasFrame& frame : frames) {
        const PackRect& r = frame.rect;
        json.Key(frame.name).OpenObject();
        json.Key("frame").OpenObject().Member("x", r.x).Member("y", r.y);
        AddSize(json, r.width, r.height);
        json.Close().Member("rotated", false).Member("trimmed", false);
        json.Key("spriteSourceSize").OpenObject().Member("x", 0).Member("y", 0);
        AddSize(json, r.width, r.height);
        json.Close().Key("sourceSize").OpenObject();
        AddSize(json, r.width, r.height);
        json.Close().Close();
    }
    json.Close();
    const std::u8string file =
        std::filesystem::path(std::u8string(image.begin(), image.end())).filename().u8string();
    json.Key("meta")
        .OpenObject()
        .Member("app", "morvane-layout")
        .Member("version", version)
        .Member("image", std::string(file.begin(), file.end()))
        .Member("format", "RGBA8888")
        .Key("size")
        .OpenObject();
    AddSize(json, width, height);
    json.Close().Member("scale", "1").Close().Close();
}

}  // namespace morvane
