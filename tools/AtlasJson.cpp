#include "AtlasJson.h"

namespace morvane {

namespace {

void AddSize(JsonWriter& json, std::uint32_t width, std::uint32_t height) {
    json.Member("w", width).Member("h", height);
}

// The last part of `path`, as the engine finds the image beside its data.
// Taken from the bytes, not through std::filesystem: a Windows path object
// refuses bytes that are not UTF-8 where a POSIX name may hold them.
std::string FileNameOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\:");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    json.Key("meta")
        .OpenObject()
        .Member("app", "morvane-layout")
        .Member("version", version)
        .Member("image", FileNameOf(image))
        .Member("format", "RGBA8888")
        .Key("size")
        .OpenObject();
    AddSize(json, width, height);
    json.Close().Member("scale", "1").Close().Close();
}

}  // namespace morvane
