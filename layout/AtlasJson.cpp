/*
 * Writes the JSON descriptions of an atlas and works out the paths they name images by. The three
 * description writers share small helpers that add members to whichever object is open in the
 * JsonWriter, so the order of calls decides the nesting. AtlasPathFrom splits paths into a root
 * and folded parts, compares them as written, and only where that fails takes both from the base
 * folder. It works on text alone and touches no file system.
 */
#include "AtlasJson.h"

#include <optional>

namespace morvane {

namespace {

void AddSize(JsonWriter& json, std::uint32_t width, std::uint32_t height) {
    json.Member("w", width).Member("h", height);
}

// A frame's members after its name, alike in every JSON form.
void AddFrame(JsonWriter& json, const AtlasFrame& frame) {
    const PackRect& r = frame.rect;
    // The size goes in upright even for a rotated frame; `rotated` tells a reader to swap width
    // and height in the sheet.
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
        // An array entry has no key, so the name goes in as a member.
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

// `meta` stays open on return, so that a caller can add the image's members; the caller must close
// it.
void AddMeta(JsonWriter& json, const std::string& version) {
    json.Key("meta").OpenObject().Member("app", "morvane-layout").Member("version", version);
}

}  // namespace

std::string AtlasFileName(const std::string& path) {
#ifdef _WIN32
    // A colon ends a drive, so "C:a.json" gives "a.json".
    const std::size_t slash = path.find_last_of("/\\:");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

bool IsSeparator(char c) {
    return c == '/' || (kWindows && c == '\\');
}

// A path as its root ("" for a relative one, "/", and on Windows "C:",
// "C:/" or "//server/share/") and its parts, "." and ".." folded away as
// far as they go.
struct PathParts {
    std::string root;
    std::vector<std::string> parts;

    // A bare drive, "C:", does not end in '/' and so counts as relative: it means that drive's
    // current folder.
    bool Absolute() const { return !root.empty() && root.back() == '/'; }
};

PathParts Split(const std::string& path) {
    PathParts split;
    std::size_t at = 0;
    if (kWindows && path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        split.root = path.substr(0, 2);
        at = 2;
    }
    const bool share = kWindows && at == 0 && path.size() >= 2 && IsSeparator(path[0]) &&
                       IsSeparator(path[1]);
    if (at < path.size() && IsSeparator(path[at])) {
        split.root += '/';
    }
    std::vector<std::string> parts;
    // The separator after the root is not skipped, so "/a" gives "" and "a"; empty parts are
    // dropped further down.
    for (std::size_t start = at; start <= path.size();) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) {
            ++end;
        }
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    // Counts the parts the root uses up, empty ones included: "//srv/share/a" splits into "", "",
    // "srv", "share" and "a", so it ends at 4 and "a" remains.
    std::size_t first = 0;
    if (share) {
        // The server and the share are the root.
        std::vector<std::string> named;
        for (const std::string& part : parts) {
            if (!part.empty() && named.size() < 2) {
                named.push_back(part);
                ++first;
            } else if (named.size() < 2) {
                ++first;
            } else {
                break;
            }
        }
        split.root = "//";
        for (const std::string& name : named) {
            split.root += name + "/";
        }
    }
    for (std::size_t i = first; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty() || part == ".") {
            continue;
        }
        // A ".." removes the part before it unless that is itself a kept "..": "a/../../b" becomes
        // "../b", while "/../b" becomes "/b".
        if (part == ".." && !split.parts.empty() && split.parts.back() != "..") {
            split.parts.pop_back();
        } else if (part != ".." || !split.Absolute()) {
            // Above an absolute root is the root itself.
            split.parts.push_back(part);
        }
    }
    return split;
}

std::string Joined(const std::string& root, const std::vector<std::string>& parts,
                   std::size_t from) {
    std::string joined = root;
    for (std::size_t i = from; i < parts.size(); ++i) {
        joined += (i > from ? "/" : "") + parts[i];
    }
    return joined;
}

// `path` taken from the absolute folder `base`, where it is not absolute.
PathParts From(const PathParts& base, const PathParts& path) {
    // Must come before the Absolute() test, which "/" passes: "/img" from "D:/w" is "D:/img".
    if (kWindows && path.root == "/" && base.root.size() == 3 && base.root[1] == ':') {
        // The root of the base's drive.
        PathParts onDrive = path;
        onDrive.root = base.root;
        return onDrive;
    }
    if (path.Absolute()) {
        return path;
    }
    // The path is not absolute here, so its root is empty or a bare drive. "C:a" from "C:/w" is
    // "C:/w/a".
    const std::string drive = path.root.empty() ? "" : path.root.substr(0, 2);
    if (!drive.empty() && base.root.compare(0, drive.size(), drive) != 0) {
        // Another drive's own folder is not known here.
        return path;
    }
    PathParts whole = base;
    for (const std::string& part : path.parts) {
        // An absolute base holds no ".." parts, and climbing past its root stops there: "../../x"
        // from "/w" is "/x".
        if (part == ".." && !whole.parts.empty()) {
            whole.parts.pop_back();
        } else if (part != "..") {
            whole.parts.push_back(part);
        }
    }
    return whole;
}

// The path of `target` from `folder`, or nothing where it cannot be told
// from the two alone.
std::optional<std::string> Between(const PathParts& folder, const PathParts& target) {
    if (folder.root != target.root) {
        return std::nullopt;
    }
    std::size_t common = 0;
    // `common + 1` keeps the target's last part out of the match, so a target named like the
    // folder still yields a name: folder "a" and target "a" give "../a". Written as a sum, it
    // cannot wrap when the target has no parts.
    while (common < folder.parts.size() && common + 1 < target.parts.size() &&
           folder.parts[common] == target.parts[common]) {
        ++common;
    }
    std::string path;
    for (std::size_t i = common; i < folder.parts.size(); ++i) {
        // The name of the folder that ".." climbs out of is unknown, so the way back down to it
        // cannot be written. A ".." that both paths begin with was matched above and does not get
        // here.
        if (folder.parts[i] == "..") {
            return std::nullopt;
        }
        path += "../";
    }
    return path + Joined("", target.parts, common);
}

}  // namespace

std::string AtlasPathFrom(const std::string& from, const std::string& target,
                          const std::string& base) {
    PathParts folder = Split(from);
    if (!folder.parts.empty()) {
        folder.parts.pop_back();
    }
    const PathParts to = Split(target);
    if (const std::optional<std::string> path = Between(folder, to)) {
        return *path;
    }
    const PathParts start = Split(base);
    // An empty base has no root and skips this. From "../out/a.json" to "a.png" with base "/w/p",
    // the folder is "/w/out" and the target "/w/p/a.png", giving "../p/a.png".
    if (start.Absolute()) {
        if (const std::optional<std::string> path = Between(From(start, folder), From(start, to))) {
            return *path;
        }
    }
    return Joined(to.root, to.parts, 0);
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
    json.Member("image", image);
    AddImageFacts(json, width, height);
    // Null leaves the member out; an empty list writes an empty array.
    if (relatedPacks != nullptr) {
        json.Key("related_multi_packs").OpenArray();
        for (const std::string& name : *relatedPacks) {
            json.Value(name);
        }
        json.Close();
    }
    // The first closes `meta`, which has held everything since AddMeta, the second the whole
    // description.
    json.Close().Close();
}

void AddAtlasJsonArray(JsonWriter& json, const AtlasSheet& sheet, const std::string& version) {
    json.OpenObject();
    AddFrameArray(json, sheet.frames);
    AddMeta(json, version);
    json.Member("image", sheet.image);
    AddImageFacts(json, sheet.width, sheet.height);
    json.Close().Close();
}

void AddMultiAtlasJson(JsonWriter& json, const std::vector<AtlasSheet>& sheets,
                       const std::string& version) {
    json.OpenObject().Key("textures").OpenArray();
    for (const AtlasSheet& sheet : sheets) {
        json.OpenObject().Member("image", sheet.image);
        // Each texture holds its own image facts, so `meta` gets no more than AddMeta writes.
        AddImageFacts(json, sheet.width, sheet.height);
        AddFrameArray(json, sheet.frames);
        json.Close();
    }
    json.Close();
    AddMeta(json, version);
    json.Close().Close();
}

}  // namespace morvane
