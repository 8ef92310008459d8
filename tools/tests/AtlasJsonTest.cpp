/*
 * Compares the text that AddAtlasJson puts into a JsonWriter with nlohmann's dump of the same
 * data, byte for byte. ContainerAtlasJson builds the expected tree, Dumped turns it into text with
 * the writer's indent of two, and both tests draw their frames from kFrames. A lone sheet is
 * checked first, then an array of sheets that ends with one without frames.
 */
#include "AtlasJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace morvane;

namespace {

using Ordered = nlohmann::ordered_json;

// The description as nlohmann's containers make it: the text the writer
// must give byte for byte.
Ordered ContainerAtlasJson(const std::vector<AtlasFrame>& frames, const std::string& image,
                           std::uint32_t width, std::uint32_t height) {
    Ordered json;
    // ordered_json keeps its members in a vector, so adding "meta" may move "frames": byName must
    // not be used after that.
    Ordered& byName = json["frames"] = Ordered::object();
    for (const AtlasFrame& frame : frames) {
        const PackRect& r = frame.rect;
        // The order of these keys is part of the check, since ordered_json dumps them as inserted.
        byName[frame.name] = {
            {"frame", {{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}}},
            {"rotated", false},
            {"trimmed", false},
            {"spriteSourceSize", {{"x", 0}, {"y", 0}, {"w", r.width}, {"h", r.height}}},
            {"sourceSize", {{"w", r.width}, {"h", r.height}}},
        };
    }
    json["meta"] = {{"app", "morvane-layout"},
                    {"version", "9.8.7"},
                    {"image", image},
                    {"format", "RGBA8888"},
                    {"size", {{"w", width}, {"h", height}}},
                    {"scale", "1"}};
    return json;
}

std::string Dumped(const Ordered& json) {
    // The default handler, strict, would throw on the names that are not UTF-8.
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
    // The path has a folder, but the expected image is the file name alone.
    AddAtlasJson(json, kFrames, "out/atlas \xFF.png", 160, 96, "9.8.7");
    EXPECT_EQ(json.Text(), Dumped(ContainerAtlasJson(kFrames, "atlas \xFF.png", 160, 96)));
}

TEST(AtlasJsonTest, SeveralSheetsAreAnArrayOfThem) {
    const std::vector<AtlasFrame> second(kFrames.begin() + 3, kFrames.end());
    JsonWriter json(2);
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

}  // namespace
