/*
 * Checks the JSON descriptions of atlases, and the paths they name images by, with nlohmann's
 * library as an independent second writer. The Container functions build the expected document
 * from the same frames, and Dumped turns it into text in the writer's style. Comparing whole texts
 * makes the order of members, the spacing and the escaping all count. The test of rotated frames
 * instead parses what was written and compares values, and the last two tests run the path
 * functions over tables of cases.
 */
#include "AtlasJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace morvane;

namespace {

using Ordered = nlohmann::ordered_json;

// A frame's members after its name as nlohmann's containers make them.
Ordered ContainerFrame(const PackRect& r) {
    // Holds only for frames neither trimmed nor turned, whose source is the frame itself: {3, 2,
    // 64, 0} gives x 64, y 0, and 3 x 2 as all three sizes. The order of members here is their
    // order in the text, since ordered_json keeps it.
    return {
        {"frame", {{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}}},
        {"rotated", false},
        {"trimmed", false},
        {"spriteSourceSize", {{"x", 0}, {"y", 0}, {"w", r.width}, {"h", r.height}}},
        {"sourceSize", {{"w", r.width}, {"h", r.height}}},
    };
}

Ordered ContainerFrameArray(const std::vector<AtlasFrame>& frames) {
    Ordered array = Ordered::array();
    for (const AtlasFrame& frame : frames) {
        // The name goes in first: update adds the other keys after it, so it stays the first
        // member.
        Ordered item = {{"filename", frame.name}};
        item.update(ContainerFrame(frame.rect));
        array.push_back(item);
    }
    return array;
}

// The version is fixed, so a test that compares with this must pass "9.8.7" to the writer.
Ordered ContainerMeta(const std::string& image, std::uint32_t width, std::uint32_t height) {
    return {{"app", "morvane-layout"},
            {"version", "9.8.7"},
            {"image", image},
            {"format", "RGBA8888"},
            {"size", {{"w", width}, {"h", height}}},
            {"scale", "1"}};
}

// The description as nlohmann's containers make it: the text the writer
// must give byte for byte.
Ordered ContainerAtlasJson(const std::vector<AtlasFrame>& frames, const std::string& image,
                           std::uint32_t width, std::uint32_t height) {
    Ordered json;
    // Made an object at once, so that no frames gives {} and not null. The reference must be done
    // with before "meta" is added: ordered_json keeps its members in a vector, and a new one may
    // move them.
    Ordered& byName = json["frames"] = Ordered::object();
    for (const AtlasFrame& frame : frames) {
        byName[frame.name] = ContainerFrame(frame.rect);
    }
    json["meta"] = ContainerMeta(image, width, height);
    return json;
}

std::string Dumped(const Ordered& json) {
    // Output is not limited to ASCII, so valid UTF-8 stays as its bytes. The replace handler turns
    // bad bytes into U+FFFD where the default one would throw.
    return json.dump(2, ' ', false, Ordered::error_handler_t::replace);
}

// Names as files on disk may have them: control characters, quotes and
// bytes that are no UTF-8 among them, which nlohmann shows as U+FFFD.
const std::vector<AtlasFrame> kFrames = {
    {"blocks/small.png", {64, 64, 0, 0}},
    {"say \"hi\" \\ back.png", {3, 2, 64, 0}},
    {"tab\there\x01\x1B[31m\x7F.png", {1, 1, 67, 0}},
    {"caf\xC3\xA9 \xC3\x97.png", {5, 4, 0, 64}},
    {"bad \xFF\xFE \xC3 \xED\xA0\x80.png", {2147483647, 4294967295u, 2147483647, 1}},
};

TEST(AtlasJsonTest, OneSheetIsNlohmannsTextByteForByte) {
    JsonWriter json(2);
    // The image is named as given: the data's path to it.
    AddAtlasJson(json, kFrames, "../out/atlas \xFF.png", 160, 96, "9.8.7");
    EXPECT_EQ(json.Text(), Dumped(ContainerAtlasJson(kFrames, "../out/atlas \xFF.png", 160, 96)));
}

TEST(AtlasJsonTest, SeveralSheetsAreAnArrayOfThem) {
    const std::vector<AtlasFrame> second(kFrames.begin() + 3, kFrames.end());
    JsonWriter json(2);
    // The test opens and closes the array itself: AddAtlasJson writes one value wherever the
    // writer stands, indented to that depth.
    json.OpenArray();
    AddAtlasJson(json, {kFrames.begin(), kFrames.begin() + 3}, "sheet.png", 100, 96, "9.8.7");
    AddAtlasJson(json, second, "sheet-2.png", 100, 96, "9.8.7");
    AddAtlasJson(json, {}, "sheet-3", 1, 2, "9.8.7");
    json.Close();
    const Ordered expected = Ordered::array(
        {ContainerAtlasJson({kFrames.begin(), kFrames.begin() + 3}, "sheet.png", 100, 96),
         ContainerAtlasJson(second, "sheet-2.png", 100, 96),
         ContainerAtlasJson({}, "sheet-3", 1, 2)});
    EXPECT_EQ(json.Text(), Dumped(expected));
}

TEST(AtlasJsonTest, RelatedPacksFollowTheScaleEvenWhenNone) {
    const std::vector<std::string> related = {"sheet-2.json", "say \"\xFF\".json"};
    // An empty list is not the same as no list: passed by pointer, it still writes the member as
    // [], while the tests above pass none and expect no member.
    for (const std::vector<std::string>& names : {related, std::vector<std::string>{}}) {
        JsonWriter json(2);
        AddAtlasJson(json, kFrames, "sheet.png", 160, 96, "9.8.7", &names);
        Ordered expected = ContainerAtlasJson(kFrames, "sheet.png", 160, 96);
        expected["meta"]["related_multi_packs"] = names;
        EXPECT_EQ(json.Text(), Dumped(expected));
    }
}

TEST(AtlasJsonTest, ArrayFormKeepsTheOrderAndNamesEachFrame) {
    // Two frames of one name would be one key of a hash; an array keeps both.
    std::vector<AtlasFrame> frames = kFrames;
    frames.push_back(kFrames[0]);
    JsonWriter json(2);
    AddAtlasJsonArray(json, {frames, "a\\b/sheet.png", 160, 96}, "9.8.7");
    Ordered expected;
    expected["frames"] = ContainerFrameArray(frames);
    expected["meta"] = ContainerMeta("a\\b/sheet.png", 160, 96);
    EXPECT_EQ(json.Text(), Dumped(expected));
}

TEST(AtlasJsonTest, MultiAtlasHoldsEverySheetInOrder) {
    const std::vector<AtlasSheet> sheets = {
        {{kFrames.begin(), kFrames.begin() + 3}, "out/sheet.png", 100, 96},
        {{kFrames.begin() + 3, kFrames.end()}, "out/sheet-2.png", 7, 5},
        {{}, "sheet-3.png", 1, 1},
    };
    for (std::size_t count = 0; count <= sheets.size(); ++count) {
        const std::vector<AtlasSheet> some(sheets.begin(), sheets.begin() + count);
        JsonWriter json(2);
        AddMultiAtlasJson(json, some, "9.8.7");
        // An array from the start: a bare Ordered is null, and would dump as null when the count
        // is 0.
        Ordered textures = Ordered::array();
        for (const AtlasSheet& sheet : some) {
            textures.push_back({{"image", sheet.image},
                                {"format", "RGBA8888"},
                                {"size", {{"w", sheet.width}, {"h", sheet.height}}},
                                {"scale", "1"},
                                {"frames", ContainerFrameArray(sheet.frames)}});
        }
        const Ordered expected = {{"textures", textures},
                                  {"meta", {{"app", "morvane-layout"}, {"version", "9.8.7"}}}};
        EXPECT_EQ(json.Text(), Dumped(expected)) << count << " sheets";
    }
}

// A turned frame in every JSON form: `rotated` true, and `frame` at its
// place in the sheet with its upright size, as for any frame, so that a
// loader takes h x w from the sheet; trimmed, its kept part upright too.
TEST(AtlasJsonTest, ARotatedFrameSaysSoWithItsUprightSizes) {
    // After the name come the place in the sheet, the kept part within the source, the source's
    // width and height, and whether it is turned. A source of 0 x 0 marks an untrimmed frame,
    // whose sourceSize is then its own 5 x 2. The last two share their sizes and differ in
    // turning, so the same sizes must come out for both.
    const std::vector<AtlasFrame> frames = {
        {"turned.png", {5, 2, 10, 20}, {0, 0, 0, 0}, 0, 0, true},
        {"trimmed.png", {3, 4, 1, 2}, {3, 4, 1, 0}, 6, 5, true},
        {"upright.png", {3, 4, 7, 0}, {3, 4, 1, 0}, 6, 5, false},
    };
    const Ordered expected[] = {
        {{"frame", {{"x", 10}, {"y", 20}, {"w", 5}, {"h", 2}}},
         {"rotated", true},
         {"trimmed", false},
         {"spriteSourceSize", {{"x", 0}, {"y", 0}, {"w", 5}, {"h", 2}}},
         {"sourceSize", {{"w", 5}, {"h", 2}}}},
        {{"frame", {{"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}}},
         {"rotated", true},
         {"trimmed", true},
         {"spriteSourceSize", {{"x", 1}, {"y", 0}, {"w", 3}, {"h", 4}}},
         {"sourceSize", {{"w", 6}, {"h", 5}}}},
        {{"frame", {{"x", 7}, {"y", 0}, {"w", 3}, {"h", 4}}},
         {"rotated", false},
         {"trimmed", true},
         {"spriteSourceSize", {{"x", 1}, {"y", 0}, {"w", 3}, {"h", 4}}},
         {"sourceSize", {{"w", 6}, {"h", 5}}}},
    };
    const AtlasSheet sheet{frames, "a.png", 16, 24};
    JsonWriter hash(2), array(2), multi(2);
    AddAtlasJson(hash, frames, sheet.image, sheet.width, sheet.height, "1");
    AddAtlasJsonArray(array, sheet, "1");
    AddMultiAtlasJson(multi, {sheet}, "1");
    // Parsed back, so that three forms can be checked against one list of values: the hash has the
    // name as its key, the other two as a `filename` member.
    const Ordered byName = Ordered::parse(hash.Text()).at("frames");
    const Ordered inArray = Ordered::parse(array.Text()).at("frames");
    const Ordered inMulti = Ordered::parse(multi.Text()).at("textures").at(0).at("frames");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(frames[i].name);
        EXPECT_EQ(byName.at(frames[i].name), expected[i]);
        Ordered named = {{"filename", frames[i].name}};
        named.update(expected[i]);
        EXPECT_EQ(inArray.at(i), named);
        EXPECT_EQ(inMulti.at(i), named);
    }
}

TEST(AtlasJsonTest, AnImageIsNamedByItsPathFromTheDataFilesFolder) {
    // `from` is the data file, `target` the image and `base` the current folder. Shared leading
    // folders cancel: out/deep/a.json to out/a.png leaves one step up, ../a.png. With an empty
    // base, the way from ../out back to a.png needs a folder name nobody gave, so the target comes
    // back as it is; so too for a relative image beside an absolute data file.
    const struct {
        std::string from, target, base, path;
    } cases[] = {
        {"a.json", "a.png", "", "a.png"},
        {"out/a.json", "out/a.png", "", "a.png"},
        {"out/a.json", "img/a.png", "", "../img/a.png"},
        {"a.json", "img/deep/a.png", "", "img/deep/a.png"},
        {"out/deep/a.json", "out/a.png", "", "../a.png"},
        {"./out//a.json", "out/./x/../a.png", "", "a.png"},
        {"../a.json", "../img/a.png", "", "img/a.png"},
        {"a.json", "../a.png", "", "../a.png"},
        {"x/../a.json", "a.png", "", "a.png"},
        // Climbing out of the folder needs the folder's own name.
        {"../out/a.json", "a.png", "/home/me", "../me/a.png"},
        {"../out/a.json", "a.png", "", "a.png"},
        {"a.json", "/srv/img/a.png", "/srv/data", "../img/a.png"},
        {"/srv/data/a.json", "img/a.png", "/srv/data", "img/a.png"},
        {"/srv/data/a.json", "/srv/img/a.png", "", "../img/a.png"},
        {"/a.json", "/../img/a.png", "", "img/a.png"},
        {"/srv/a.json", "img/a.png", "", "img/a.png"},
        {"out/a.json", "out/b\xFF c.png", "", "b\xFF c.png"},
#ifdef _WIN32
        {"out\\a.json", "img\\a.png", "", "../img/a.png"},
        {"C:\\data\\a.json", "C:/img/a.png", "", "../img/a.png"},
        {"C:\\data\\a.json", "D:\\img\\a.png", "C:\\data", "D:/img/a.png"},
        {"a.json", "C:\\work\\img\\a.png", "C:\\work", "img/a.png"},
        {"\\\\server\\share\\data\\a.json", "\\\\server\\share\\img\\a.png", "", "../img/a.png"},
        {"\\\\server\\share\\a.json", "\\\\other\\share\\a.png", "", "//other/share/a.png"},
        {"\\data\\a.json", "img\\a.png", "C:\\work", "../work/img/a.png"},
#else
        {"out\\a.json", "img\\a.png", "", "img\\a.png"},
        {"out/a.json", "out/b\xFF \\ c.png", "", "b\xFF \\ c.png"},
        {"//srv/a.json", "//srv/img/a.png", "", "img/a.png"},
#endif
    };
    // The expected paths use forward slashes on Windows too, and an image on another drive or
    // share keeps its full path, as no climbing reaches it. Elsewhere a backslash is an ordinary
    // character of a name.
    for (const auto& c : cases) {
        EXPECT_EQ(AtlasPathFrom(c.from, c.target, c.base), c.path)
            << c.from << " to " << c.target << " from " << c.base;
    }
}

TEST(AtlasJsonTest, FileNameIsThePathsLastPart) {
    // A path that ends in a slash has an empty last part. On Windows the drive prefix is cut as
    // well, so C:sheet.png gives sheet.png.
    const struct {
        std::string path, name;
    } cases[] = {
        {"sheet.png", "sheet.png"},
        {"out/sheet.png", "sheet.png"},
        {"/a/b/c \xFF.png", "c \xFF.png"},
        {"folder/", ""},
#ifdef _WIN32
        {"C:\\out\\sheet.png", "sheet.png"},
        {"C:sheet.png", "sheet.png"},
#else
        {"back\\slash.png", "back\\slash.png"},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AtlasFileName(c.path), c.name) << c.path;
    }
}

}  // namespace
