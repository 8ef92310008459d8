#include "AtlasJson.h"

#include <filesystem>

namespace morvane {

nlohmann::ordered_json AtlasJson(const std::vector<AtlasFrame>& frames, const std::string& image,
                      std::uint32_t width, std::uint32_t height, const std::string& version) {
    // Frames stay in the order given, which a reader can follow.
    nlohmann::ordered_json json;
    nlohmann::ordered_json& byName = json["frames"] = nlohmann::ordered_json::object();
    for (const AtlasFrame& frame : frames) {
        const PackRect& r = frame.rect;
        byName[frame.name] = {
            {"frame", {{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}}},
            {"rotated", false},
            {"trimmed", false},
            {"spriteSourceSize", {{"x", 0}, {"y", 0}, {"w", r.width}, {"h", r.height}}},
            {"sourceSize", {{"w", r.width}, {"h", r.height}}},
        };
    }
    const std::u8string file =
        std::filesystem::path(std::u8string(image.begin(), image.end())).filename().u8string();
    json["meta"] = {
        {"app", "morvane-layout"},
        {"version", version},
        {"image", std::string(file.begin(), file.end())},
        {"format", "RGBA8888"},
        {"size", {{"w", width}, {"h", height}}},
        {"scale", "1"},
    };
    return json;
}

}  // namespace morvane
