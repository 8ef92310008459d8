/*
 * Checks the data texts made for packed sheets, in each format, against texts made another way.
 * The shared kFrames and kSheets hold awkward names, very large numbers and an empty sheet. One
 * test puts them through AtlasDataTexts and compares each text with what the single-format writers
 * give for the same sheet; others parse the JSON, or search the XML, for image paths and related
 * files. That comparison cannot judge AtlasXml itself, so the last tests hold its output against
 * literal text.
 */
#include "AtlasData.h"
#include "AtlasXml.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace morvane;

namespace {

// Each rectangle is width, height, x, y. The last frame's name holds bytes that are not UTF-8, and
// its height is past the signed 32-bit range, so a writer that went through int would show.
// kSheets copies from this list while it is initialized, so the list must stay defined above it.
const std::vector<AtlasFrame> kFrames = {
    {"a.png", {4, 3, 0, 0}},
    {"say \"hi\" & <bye>.png", {2, 2, 4, 0}},
    {"tab\tline\nnul", {1, 1, 6, 0}},
    {"caf\xC3\xA9 \xFF\xC3.png", {2147483647, 4294967295u, 2147483647, 1}},
};

// Three sheets whose data files lie in a folder, as the tool names them.
const std::vector<AtlasDataSheet> kSheets = {
    {{{kFrames.begin(), kFrames.begin() + 2}, "out/atlas.png", 8, 4}, "out/atlas.json"},
    {{{kFrames.begin() + 2, kFrames.end()}, "out/atlas-2.png", 8, 8}, "out/atlas-2.json"},
    {{{}, "out/atlas-3.png", 1, 1}, "out/atlas \"3\".json"},
};

// Runs `add` on a fresh writer with an indent of two. JsonWriter ends its text without a newline,
// while a JSON data file's text is expected to end with one, so it is added here.
template <class Add>
std::string Written(Add add) {
    JsonWriter json(2);
    add(json);
    return json.Text() + '\n';
}

TEST(AtlasDataTest, FormatsAreFoundByTheirNamesOnly) {
    for (const AtlasFormat format : kAtlasFormats) {
        EXPECT_EQ(AtlasFormatNamed(AtlasFormatName(format)), format);
    }
    for (const char* other : {"", "Hash", "json", "hash ", "multi", "xml", "star"}) {
        EXPECT_FALSE(AtlasFormatNamed(other).has_value()) << other;
    }
    // The length of 5 keeps the nul in the view; a lookup that stopped there, as C strings do,
    // would see only "hash".
    EXPECT_FALSE(AtlasFormatNamed(std::string_view("hash\0", 5)).has_value());
}

// Every format that is one a sheet gives one text a sheet, each that
// sheet's description alone; multiatlas gives one of them all.
TEST(AtlasDataTest, EachFormatGivesItsFilesInSheetOrder) {
    for (const AtlasFormat format : kAtlasFormats) {
        SCOPED_TRACE(std::string(AtlasFormatName(format)));
        // No current folder is passed: data and images all lie in `out`, so each image comes down
        // to its file name.
        const std::vector<std::string> texts = AtlasDataTexts(format, kSheets, "9.8.7");
        if (!OneFileASheet(format)) {
            std::vector<AtlasSheet> all;
            for (const AtlasDataSheet& s : kSheets) {
                all.push_back(s.sheet);
                // Beside its data, an image is named by its file name.
                all.back().image = AtlasFileName(s.sheet.image);
            }
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0],
                      Written([&](JsonWriter& json) { AddMultiAtlasJson(json, all, "9.8.7"); }));
            continue;
        }
        ASSERT_EQ(texts.size(), kSheets.size());
        for (std::size_t i = 0; i < kSheets.size(); ++i) {
            AtlasSheet s = kSheets[i].sheet;
            s.image = AtlasFileName(s.image);
            std::string expected;
            switch (format) {
            case AtlasFormat::Hash:
                expected = Written([&](JsonWriter& json) {
                    AddAtlasJson(json, s.frames, s.image, s.width, s.height, "9.8.7");
                });
                break;
            case AtlasFormat::MultiPack: {
                std::vector<std::string> others;
                for (std::size_t j = 0; j < kSheets.size(); ++j) {
                    // A sheet does not name itself: the second one's list is atlas.json and atlas
                    // "3".json, in sheet order.
                    if (j != i) {
                        others.push_back(AtlasFileName(kSheets[j].data));
                    }
                }
                expected = Written([&](JsonWriter& json) {
                    AddAtlasJson(json, s.frames, s.image, s.width, s.height, "9.8.7", &others);
                });
                break;
            }
            case AtlasFormat::Array:
                expected = Written([&](JsonWriter& json) { AddAtlasJsonArray(json, s, "9.8.7"); });
                break;
            case AtlasFormat::Starling:
                expected = AtlasXml(s);
                break;
            // Left to the `continue` above. Should OneFileASheet ever say true for this format,
            // `expected` stays empty and the comparison fails.
            case AtlasFormat::MultiAtlas:
                break;
            }
            EXPECT_EQ(texts[i], expected) << "sheet " << i + 1;
        }
    }
}

// Each format names a sheet's image by its path from its data file's
// folder, which loaders resolve it against.
TEST(AtlasDataTest, EachFormatNamesItsImagesFromTheDataFilesFolder) {
    const std::vector<AtlasDataSheet> sheets = {
        {{{kFrames[0]}, "img/atlas.png", 8, 4}, "out/atlas.json"},
        {{{kFrames[1]}, "img/atlas-2.png", 8, 4}, "out/atlas-2.json"},
    };
    const std::vector<std::string> expected = {"../img/atlas.png", "../img/atlas-2.png"};
    for (const AtlasFormat format : kAtlasFormats) {
        SCOPED_TRACE(std::string(AtlasFormatName(format)));
        const std::vector<std::string> texts = AtlasDataTexts(format, sheets, "1", "/work");
        std::vector<std::string> named;
        // The one multiatlas text yields both images and the other formats yield one a text, so
        // the same list of two is expected either way.
        for (const std::string& text : texts) {
            if (format == AtlasFormat::Starling) {
                // 11 is the length of the text searched for, its opening quote included, so
                // `start` is the first character of the value, which runs to the next quote.
                const std::size_t start = text.find("imagePath=\"") + 11;
                named.push_back(text.substr(start, text.find('"', start) - start));
            } else if (format == AtlasFormat::MultiAtlas) {
                const nlohmann::json all = nlohmann::json::parse(text);
                for (const auto& texture : all.at("textures")) {
                    named.push_back(texture.at("image"));
                }
            } else {
                named.push_back(nlohmann::json::parse(text).at("meta").at("image"));
            }
        }
        EXPECT_EQ(named, expected);
    }
    // The folder it climbs out of is named from the current one.
    const std::vector<std::string> climbing = AtlasDataTexts(
        AtlasFormat::Hash, {{{{}, "atlas.png", 1, 1}, "../out/atlas.json"}}, "1", "/home/me");
    // The data lies in /home/out and the image in /home/me: up one, then into `me`, a name that
    // only the current folder can supply.
    EXPECT_EQ(nlohmann::json::parse(climbing.at(0)).at("meta").at("image"), "../me/atlas.png");
}

TEST(AtlasDataTest, MultiPackNamesTheOtherFilesBesideIt) {
    const std::vector<std::string> texts = AtlasDataTexts(AtlasFormat::MultiPack, kSheets, "1");
    ASSERT_EQ(texts.size(), 3u);
    // Indexing a parsed object that lacks the member gives null, not an error. Null equals neither
    // a list of names nor an empty array, so a missing member still fails the checks.
    const auto related = [&](std::size_t i) {
        return nlohmann::json::parse(texts[i])["meta"]["related_multi_packs"];
    };
    EXPECT_EQ(related(0), nlohmann::json({"atlas-2.json", "atlas \"3\".json"}));
    EXPECT_EQ(related(1), nlohmann::json({"atlas.json", "atlas \"3\".json"}));
    EXPECT_EQ(related(2), nlohmann::json({"atlas.json", "atlas-2.json"}));
    const std::vector<std::string> alone =
        AtlasDataTexts(AtlasFormat::MultiPack, {kSheets[0]}, "1");
    EXPECT_EQ(nlohmann::json::parse(alone.at(0))["meta"]["related_multi_packs"],
              nlohmann::json::array());
}

TEST(AtlasDataTest, StarlingSheetIsTheTextureAtlasOfItsFrames) {
    AtlasSheet sheet = kSheets[0].sheet;
    // AtlasXml writes the image as it is given; shortening the path is left to AtlasDataTexts, so
    // the name is set by hand here.
    sheet.image = "atlas.png";
    EXPECT_EQ(AtlasXml(sheet),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<TextureAtlas imagePath=\"atlas.png\">\n"
              "  <SubTexture name=\"a.png\" x=\"0\" y=\"0\" width=\"4\" height=\"3\"/>\n"
              "  <SubTexture name=\"say &quot;hi&quot; &amp; &lt;bye&gt;.png\" x=\"4\" y=\"0\" "
              "width=\"2\" height=\"2\"/>\n"
              "</TextureAtlas>\n");
    EXPECT_EQ(AtlasXml({{}, "", 0, 0}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TextureAtlas imagePath=\"\">\n"
              "</TextureAtlas>\n");
    // A trimmed frame, its 3 x 2 kept at 1, 2 of a 5 x 6 source: drawn at
    // minus that offset.
    EXPECT_EQ(AtlasXml({{{"t.png", PackRect{3, 2, 6, 1}, PackRect{3, 2, 1, 2}, 5, 6}}, "t.png", 9, 3}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TextureAtlas imagePath=\"t.png\">\n"
              "  <SubTexture name=\"t.png\" x=\"6\" y=\"1\" width=\"3\" height=\"2\" frameX=\"-1\" "
              "frameY=\"-2\" frameWidth=\"5\" frameHeight=\"6\"/>\n"
              "</TextureAtlas>\n");
}

// What a name becomes as an attribute: the markup and the quote escaped,
// the tab kept as a reference (a parser would make a bare one a space),
// and what XML cannot hold as U+FFFD, one a byte.
TEST(AtlasDataTest, StarlingNamesAreAttributesWhateverTheyHold) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    // The nul case gives its length, 8, since a plain literal would end at the nul. The bytes of a
    // broken sequence are replaced singly: the cut one's two bytes give two marks, the surrogate's
    // three give three.
    const struct {
        std::string name, attribute;
    } cases[] = {
        {"plain name.png", "plain name.png"},
        {"'single' \"double\"", "'single' &quot;double&quot;"},
        {"a&amp;b<c>", "a&amp;amp;b&lt;c&gt;"},
        {"tab\there", "tab&#9;here"},
        {"line\nfeed\rreturn", "line" + kReplacement + "feed" + kReplacement + "return"},
        {std::string("nul\0esc\x1B", 8), "nul" + kReplacement + "esc" + kReplacement},
        {"delete \x7F", "delete \x7F"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"bad \xFF\xFE", "bad " + kReplacement + kReplacement},
        {"cut \xE2\x82", "cut " + kReplacement + kReplacement},
        {"surrogate \xED\xA0\x80", "surrogate " + kReplacement + kReplacement + kReplacement},
    };
    for (const auto& c : cases) {
        const std::string xml = AtlasXml({{{c.name, {1, 2, 3, 4}}}, "dir/" + c.name, 9, 9});
        // The search takes in the closing quote and what follows it, so anything left over after
        // the name would not match.
        EXPECT_NE(xml.find("<TextureAtlas imagePath=\"dir/" + c.attribute + "\">"),
                  std::string::npos)
            << xml;
        // The rectangle {1, 2, 3, 4} is width 1 and height 2 at x 3, y 4; four different numbers
        // make a swap show.
        EXPECT_NE(xml.find("<SubTexture name=\"" + c.attribute +
                           "\" x=\"3\" y=\"4\" width=\"1\" height=\"2\"/>"),
                  std::string::npos)
            << xml;
    }
}

}  // namespace
