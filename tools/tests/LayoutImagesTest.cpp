// Images in, an atlas and its description out, through the whole tool, read
// back against the sources; and pictures of real size in bounded memory.
#include "LayoutTool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "FolderPerTest.h"
#include "ImageFiles.h"
#include "ReadPng.h"
#include "ToolReport.h"
#include "Render.h"
#include "RunLayout.h"
#include "TestImages.h"

using namespace morvane;

namespace fs = std::filesystem;

namespace {

// Fixture for the tests that run the tool on files. Source writes a generated picture below
// folder_ and hands back its path, ready to be an argument of RunLayout; Exists looks a name up in
// the same folder.
class LayoutImages : public FolderPerTest {
protected:
    LayoutImages() : FolderPerTest("layout-images-") {}

    // A source image at `name` in the test's folder; its path.
    std::string Source(const std::string& name, TestImageFormat format, std::uint32_t width,
                       std::uint32_t height, std::uint32_t seed, bool alpha = false) {
        // Missing parent folders are made first, so a name such as "tiles/deep/water.tga" needs no
        // set-up. A failed write is reported with EXPECT because gtest's ASSERT needs a function
        // that returns nothing; the path is returned either way and the test goes on.
        const fs::path path = folder_ / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(WriteTestImage(path.string(), TestPattern(width, height, seed, alpha), format))
            << name;
        return path.string();
    }

    bool Exists(const std::string& name) const { return fs::exists(folder_ / name); }
};

// One row of the table in the next test. A row's index in that table is also the seed of its
// pattern, so moving a row changes its pixels.
struct SourceImage {
    const char* name;  // in the folder "sprites", or given as a file
    TestImageFormat format;
    std::uint32_t width, height;
    bool alpha;
};

// One run over a folder and a loose file is checked in three steps: the order of the frame names,
// the meta block, then each frame's pixels against its decoded source. Sizes and pixels are
// compared with what ReadImage gives for the source file, not with the generated pattern, because
// a JPEG does not give its pattern back exactly.
TEST_F(LayoutImages, TheAtlasHoldsEveryImagesPixelsAndItsJsonSaysWhere) {
    std::vector<SourceImage> sources = {
        {"hero.png", TestImageFormat::Png, 40, 32, true},
        {"tiles/grass.jpg", TestImageFormat::Jpeg, 64, 16, false},
        {"tiles/stone.bmp", TestImageFormat::Bmp, 16, 16, false},
        {"tiles/deep/water.tga", TestImageFormat::Tga, 30, 30, true},
        {"ui/button.png", TestImageFormat::Png, 16, 16, true},  // the same size as stone
        {"ui/icon.png", TestImageFormat::Png, 1, 1, false},
    };
    // A GIF takes part only where the helper can write one. The counts expected below come from
    // the size of the list, so they hold with and without it.
    if (CanWriteTestGif()) {
        sources.push_back({"coin.gif", TestImageFormat::Gif, 12, 12, false});
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const SourceImage& s = sources[i];
        paths.push_back(Source("sprites/" + std::string(s.name), s.format, s.width, s.height,
                               static_cast<std::uint32_t>(i), s.alpha));
    }
    // A file given by itself is named as given.
    const std::string loose = Source("loose.png", TestImageFormat::Png, 20, 10, 99, true);
    // A text file in a folder of its own below the searched one: the run must still end with 0,
    // say nothing on stderr and give it no frame.
    fs::create_directories(folder_ / "sprites" / "notes");
    std::ofstream(folder_ / "sprites" / "notes" / "readme.txt") << "not an image";

    const std::string atlas = PathOf("atlas.png");
    const Result result = RunLayout({"--images", PathOf("sprites"), loose, "--side", "100",
                                     "--atlas", atlas, "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(result.out);
    // Frames in the order of the images: the folder's by name, then the file.
    std::vector<std::string> expectedNames;
    std::vector<std::string> expectedPaths;
    {
        // Names and paths are sorted as pairs, so a path stays with its name. In the table
        // coin.gif is last and hero.png first; sorted, coin.gif comes before hero.png, and
        // tiles/deep/water.tga before tiles/grass.jpg. The loose file is appended after the sort,
        // because it must come last whatever its name is.
        std::vector<std::pair<std::string, std::string>> inFolder;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            inFolder.push_back({sources[i].name, paths[i]});
        }
        std::sort(inFolder.begin(), inFolder.end());
        for (const auto& [name, path] : inFolder) {
            expectedNames.push_back(name);
            expectedPaths.push_back(path);
        }
        expectedNames.push_back(loose);
        expectedPaths.push_back(loose);
    }
    ASSERT_EQ(json.size(), 2u);
    ASSERT_TRUE(json.at("frames").is_object());
    std::vector<std::string> names;
    // ordered_json keeps the order of the keys in the text. Plain nlohmann::json would sort them,
    // and the comparison of the order would then show nothing.
    for (const auto& [name, frame] : json.at("frames").items()) {
        names.push_back(name);
    }
    EXPECT_EQ(names, expectedNames);

    const nlohmann::ordered_json& meta = json.at("meta");
    EXPECT_EQ(meta.size(), 6u);
    EXPECT_EQ(meta.at("app"), "morvane-layout");
    EXPECT_EQ(meta.at("version"), MORVANE_PROJECT_VERSION);
    EXPECT_EQ(meta.at("image"), "atlas.png");
    EXPECT_EQ(meta.at("format"), "RGBA8888");
    EXPECT_EQ(meta.at("size"), (nlohmann::ordered_json{{"w", 100}, {"h", 100}}));
    EXPECT_EQ(meta.at("scale"), "1");

    RgbaImage sheet;
    std::string problem;
    ASSERT_TRUE(ReadImage(atlas, sheet, problem)) << problem;
    ASSERT_EQ(sheet.width, 100u);
    ASSERT_EQ(sheet.height, 100u);
    // One cell for each pixel of the 100 x 100 sheet: -1 while no frame covers it, otherwise the
    // index of the frame that does. It shows overlaps in the loop below and stray pixels after it.
    std::vector<int> owner(100 * 100, -1);
    for (std::size_t i = 0; i < expectedNames.size(); ++i) {
        SCOPED_TRACE(expectedNames[i]);
        const nlohmann::ordered_json& entry = json.at("frames").at(expectedNames[i]);
        EXPECT_EQ(entry.size(), 5u);
        RgbaImage source;
        ASSERT_TRUE(ReadImage(expectedPaths[i], source, problem)) << problem;
        const int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
        const nlohmann::ordered_json& frame = entry.at("frame");
        ASSERT_EQ(frame.size(), 4u);
        const int x = frame.at("x"), y = frame.at("y");
        EXPECT_EQ(frame.at("w"), w);
        EXPECT_EQ(frame.at("h"), h);
        EXPECT_EQ(entry.at("rotated"), false);
        EXPECT_EQ(entry.at("trimmed"), false);
        EXPECT_EQ(entry.at("spriteSourceSize"),
                  (nlohmann::ordered_json{{"x", 0}, {"y", 0}, {"w", w}, {"h", h}}));
        EXPECT_EQ(entry.at("sourceSize"), (nlohmann::ordered_json{{"w", w}, {"h", h}}));
        // This has to stop the test before the loops, which index owner and sheet.pixels with x
        // and y: a frame past the edge would make them read outside both.
        ASSERT_TRUE(x >= 0 && y >= 0 && x + w <= 100 && y + h <= 100) << x << "," << y;
        // The frame's pixels are the source's as stb_image decodes it (the
        // JPEG's too: its own decode is what the atlas holds).
        bool same = true;
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                // For a frame at 40,2 the pixel in its row 1 and column 3 is cell (2 + 1) * 100 +
                // 43 = 343, and its four bytes start at 343 * 4 = 1372.
                const std::size_t at = std::size_t(y + row) * 100 + std::size_t(x + column);
                EXPECT_EQ(owner[at], -1) << "frames overlap at " << x + column << "," << y + row;
                owner[at] = static_cast<int>(i);
                // The results are gathered in one flag, so a wrong picture gives one failure and
                // not one for each pixel.
                same = same && std::equal(&sheet.pixels[at * 4], &sheet.pixels[at * 4 + 4],
                                          &source.pixels[(std::size_t(row) * w + column) * 4]);
            }
        }
        EXPECT_TRUE(same);
    }
    std::size_t visible = 0;
    for (std::size_t at = 0; at < owner.size(); ++at) {
        // Adds 1 for each cell that no frame has claimed and whose alpha, the fourth byte, is not
        // 0. The colour bytes of such a cell are not looked at.
        visible += owner[at] == -1 && sheet.pixels[at * 4 + 3] != 0;
    }
    EXPECT_EQ(visible, 0u) << "pixels outside every frame are transparent";

    // Without --atlas the images are a list like any other.
    const Result text = RunLayout({"--images", PathOf("sprites"), loose, "--side", "100"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the summary and leaves the lines after it open.
    EXPECT_EQ(text.out.rfind("list images, side 100: " + std::to_string(expectedNames.size()) +
                                 " placed, 0 unplaced",
                             0),
              0u)
        << text.out;
}

// Margins of known width are cut into generated pictures by setting their alpha to 0; after a run
// with --trim, each frame's size, offset and pixels must be those of what was left. This needs a
// pattern that is visible along the edges of the kept part, or the tool would rightly trim more
// than the table says.
TEST_F(LayoutImages, TrimmedFramesHoldTheVisiblePartAndTheJsonSaysWhereItLay) {
    struct Trimmed {
        const char* name;
        std::uint32_t width, height;
        std::uint32_t left, top, right, bottom;  // the transparent margins
        bool empty;                              // no visible pixel at all
    };
    // The first four each cut one side alone, so that two sides mixed up would show. round.png
    // cuts all four by different amounts: 20 - 3 - 2 = 15 wide and 16 - 5 - 1 = 10 high, at offset
    // 3,5. none.png and dot.png have nothing to trim.
    const Trimmed cases[] = {
        {"left.png", 12, 5, 4, 0, 0, 0, false},   {"top.png", 6, 9, 0, 3, 0, 0, false},
        {"right.png", 10, 4, 0, 0, 7, 0, false},  {"bottom.png", 5, 8, 0, 0, 0, 2, false},
        {"round.png", 20, 16, 3, 5, 2, 1, false}, {"none.png", 7, 6, 0, 0, 0, 0, false},
        {"clear.png", 9, 9, 0, 0, 0, 0, true},    {"dot.png", 1, 1, 0, 0, 0, 0, false},
    };
    fs::create_directories(PathOf("t"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Trimmed& c = cases[i];
        RgbaImage image = TestPattern(c.width, c.height, static_cast<std::uint32_t>(i));
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                // The subtractions are unsigned and do not wrap, as no margin in the table is
                // wider than its picture. right.png is 10 wide with a right margin of 7, so
                // columns 3 to 9 turn transparent and 0 to 2 stay.
                const bool margin = c.empty || x < c.left || x >= c.width - c.right ||
                                    y < c.top || y >= c.height - c.bottom;
                if (margin) {
                    // Only alpha is cleared and the colour bytes stay as they were, so a trim that
                    // went by colour would keep too much.
                    image.pixels[(std::size_t{y} * c.width + x) * 4 + 3] = 0;
                }
            }
        }
        ASSERT_TRUE(WriteTestImage(PathOf(std::string("t/") + c.name), image,
                                   TestImageFormat::Png));
    }
    const Result result = RunLayout({"--images", PathOf("t"), "--side", "auto", "--padding", "1",
                                     "--trim", "--atlas", PathOf("a.png"), "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(result.out);
    RgbaImage sheet;
    std::string problem;
    ASSERT_TRUE(ReadImage(PathOf("a.png"), sheet, problem)) << problem;
    for (const Trimmed& c : cases) {
        SCOPED_TRACE(c.name);
        // A picture with no visible pixel is expected to keep a frame of 1 x 1 at offset 0,0:
        // clear.png has a frame of one pixel and a source size of 9 x 9.
        const std::uint32_t w = c.empty ? 1 : c.width - c.left - c.right;
        const std::uint32_t h = c.empty ? 1 : c.height - c.top - c.bottom;
        const nlohmann::ordered_json& entry = json.at("frames").at(c.name);
        const nlohmann::ordered_json& frame = entry.at("frame");
        EXPECT_EQ(frame.at("w"), w);
        EXPECT_EQ(frame.at("h"), h);
        // Set only where trimming took something away: none.png and dot.png went through --trim
        // too and must still say false.
        EXPECT_EQ(entry.at("trimmed"), w != c.width || h != c.height);
        EXPECT_EQ(entry.at("spriteSourceSize"),
                  (nlohmann::ordered_json{{"x", c.left}, {"y", c.top}, {"w", w}, {"h", h}}));
        EXPECT_EQ(entry.at("sourceSize"),
                  (nlohmann::ordered_json{{"w", c.width}, {"h", c.height}}));
        RgbaImage source;
        ASSERT_TRUE(ReadImage(PathOf(std::string("t/") + c.name), source, problem)) << problem;
        const std::uint32_t x = frame.at("x"), y = frame.at("y");
        // Checked before the loops, which would otherwise index past the end of the sheet's
        // pixels.
        ASSERT_TRUE(x + w <= sheet.width && y + h <= sheet.height);
        for (std::uint32_t row = 0; row < h; ++row) {
            for (std::uint32_t column = 0; column < w; ++column) {
                // The sheet's index starts at the frame's corner, the source's at the trimmed
                // offset. For round.png the first kept pixel is row 5, column 3 of a picture 20
                // wide, so from starts at (5 * 20 + 3) * 4 = 412.
                const std::size_t at = (std::size_t{y + row} * sheet.width + x + column) * 4;
                const std::size_t from =
                    (std::size_t{c.top + row} * c.width + c.left + column) * 4;
                ASSERT_TRUE(std::equal(&sheet.pixels[at], &sheet.pixels[at + 4],
                                       &source.pixels[from]))
                    << column << "," << row;
            }
        }
    }
}

// Five files, the same for each set of options, are packed with and without --alias and --trim. A
// frame must lie at a.png's place exactly when its kept pixels are a's, and whether it shares a
// place or not, it must show its own source's pixels.
TEST_F(LayoutImages, IdenticalImagesShareOnePlaceAndEachKeepsItsFrame) {
    // a; b, a's pixels in another file; c, a's pixels in transparent
    // margins; d, a with one pixel changed; e, a's pixels in a JPEG.
    fs::create_directories(PathOf("s"));
    const RgbaImage a = TestPattern(6, 5, 1);
    RgbaImage c = TestPattern(9, 8, 2);
    for (std::uint32_t y = 0; y < c.height; ++y) {
        for (std::uint32_t x = 0; x < c.width; ++x) {
            std::uint8_t* pixel = &c.pixels[(std::size_t{y} * c.width + x) * 4];
            // a's 6 x 5 pixels lie at column 2, row 1 of c's 9 x 8. That leaves transparent
            // margins of 2 on the left, 1 on the right, 1 above and 2 below, so trimming c gives a
            // again.
            const bool inside = x >= 2 && x < 8 && y >= 1 && y < 6;
            if (inside) {
                std::copy_n(&a.pixels[(std::size_t{y - 1} * a.width + x - 2) * 4], 4, pixel);
            } else {
                pixel[3] = 0;
            }
        }
    }
    RgbaImage d = a;
    // Byte 17 is the green value of the fifth pixel, as 17 = 4 * 4 + 1. Flipping its lowest bit is
    // the smallest difference two pictures can have, and it must be enough to keep d apart from a.
    d.pixels[17] ^= 1;
    ASSERT_TRUE(WriteTestImage(PathOf("s/a.png"), a, TestImageFormat::Png));
    // The same pixels in another format: b can share a's place only if decoded pixels are
    // compared, not the bytes of the files. The JPEG below loses detail when it is written and so
    // is expected to stay apart.
    ASSERT_TRUE(WriteTestImage(PathOf("s/b.tga"), a, TestImageFormat::Tga));
    ASSERT_TRUE(WriteTestImage(PathOf("s/c.png"), c, TestImageFormat::Png));
    ASSERT_TRUE(WriteTestImage(PathOf("s/d.png"), d, TestImageFormat::Png));
    ASSERT_TRUE(WriteTestImage(PathOf("s/e.jpg"), a, TestImageFormat::Jpeg));
    // packed is the number of images less those that go to a's place: 5 - (sharingA.size() - 1).
    // With a, b and c in the list that is 5 - 2 = 3. A new image in the folder changes packed in
    // every row.
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> sharingA;  // the frames at a's place
        std::size_t packed;                 // rectangles in the list
    };
    const Case cases[] = {
        {{}, {"a.png"}, 5},
        {{"--alias"}, {"a.png", "b.tga"}, 4},
        {{"--alias", "--trim"}, {"a.png", "b.tga", "c.png"}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.options.size());
        std::vector<std::string> args = {"--images", PathOf("s"), "--side", "auto", "--padding",
                                         "1"};
        args.insert(args.end(), k.options.begin(), k.options.end());
        // The same options run twice. The first run, without an atlas, gives the count of
        // rectangles in its text; the second gives the sheet and the JSON, which must list all
        // five images however few rectangles were packed.
        const Result text = RunLayout(args);
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_NE(text.out.find(": " + std::to_string(k.packed) + " placed"), std::string::npos)
            << text.out;
        args.insert(args.end(), {"--atlas", PathOf("atlas.png"), "--json"});
        const Result result = RunLayout(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // This has to be a copy: the parsed document is a temporary that ends with the statement,
        // and a reference into it would dangle.
        const nlohmann::ordered_json frames = nlohmann::ordered_json::parse(result.out)["frames"];
        ASSERT_EQ(frames.size(), 5u);
        RgbaImage sheet;
        std::string problem;
        ASSERT_TRUE(ReadImage(PathOf("atlas.png"), sheet, problem)) << problem;
        std::set<std::pair<int, int>> places;
        for (const auto& [name, entry] : frames.items()) {
            SCOPED_TRACE(name);
            const nlohmann::ordered_json& frame = entry.at("frame");
            places.insert({frame.at("x").get<int>(), frame.at("y").get<int>()});
            // The whole frame is compared, size and place. a.png equals itself, which is why it
            // stands in every sharingA list.
            const bool shares = frame == frames.at("a.png").at("frame");
            EXPECT_EQ(shares, std::count(k.sharingA.begin(), k.sharingA.end(), name) == 1);
            // Every frame holds its own source's kept pixels.
            RgbaImage source;
            ASSERT_TRUE(ReadImage(PathOf("s/" + name), source, problem)) << problem;
            // The offset of the kept part differs among images that share a place: with --trim,
            // c's begins at 2,1 and a's at 0,0, yet both must lead to the same sheet pixels.
            const nlohmann::ordered_json& kept = entry.at("spriteSourceSize");
            const std::uint32_t x = frame.at("x"), y = frame.at("y"), w = frame.at("w"),
                                h = frame.at("h"), left = kept.at("x"), top = kept.at("y");
            for (std::uint32_t row = 0; row < h; ++row) {
                for (std::uint32_t column = 0; column < w; ++column) {
                    const std::size_t at = (std::size_t{y + row} * sheet.width + x + column) * 4;
                    const std::size_t from =
                        (std::size_t{top + row} * source.width + left + column) * 4;
                    ASSERT_TRUE(std::equal(&sheet.pixels[at], &sheet.pixels[at + 4],
                                           &source.pixels[from]))
                        << column << "," << row;
                }
            }
        }
        // places is a set of corners, so frames that share one count once and its size is the
        // number of different places in the sheet.
        EXPECT_EQ(places.size(), k.packed);
    }
}

// The atlas's pixels read back against the sources, frame by frame, from
// what its JSON says alone: a rotated frame's upright w x h lies turned 90
// degrees clockwise (the source's top row its right column), and every
// pixel of the ring of X around it repeats the frame's nearest one.
TEST_F(LayoutImages, TurnedAndExtrudedFramesHoldTheirSourcesPixelsAndRepeatTheirEdges) {
    // The strip finds a place on a 20-wide sheet only turned; the others
    // have transparent margins, and c is a's pixels again.
    struct Image {
        const char* name;
        std::uint32_t width, height;
        std::uint32_t margin;  // transparent rows and columns on every side
        std::uint32_t seed;
    };
    // The strip is 30 wide and the sheets of the --rotate cases 20; turned it is 3 wide and 30
    // high, or 32 with an extrusion of 1, which the lowest of them, 40, still takes. With a margin
    // of 1, trimming leaves 5 x 3 of the 7 x 5 of a and c.
    const Image images[] = {
        {"a.png", 7, 5, 1, 1}, {"b.png", 9, 4, 0, 2}, {"c.png", 7, 5, 1, 1},
        {"d.png", 4, 4, 0, 3}, {"strip.png", 30, 3, 0, 4}, {"tall.png", 2, 11, 0, 5},
    };
    fs::create_directories(PathOf("s"));
    for (const Image& image : images) {
        RgbaImage pixels = TestPattern(image.width, image.height, image.seed, true);
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                // Adding the margin to x rather than taking it from the width keeps the unsigned
                // arithmetic from wrapping. With width 7 and margin 1, columns 0 and 6 are
                // cleared.
                if (x < image.margin || y < image.margin || x + image.margin >= image.width ||
                    y + image.margin >= image.height) {
                    pixels.pixels[(std::size_t{y} * image.width + x) * 4 + 3] = 0;
                }
            }
        }
        ASSERT_TRUE(WriteTestImage(PathOf(std::string("s/") + image.name), pixels,
                                   TestImageFormat::Png));
    }
    // extrude and premultiply repeat what options asks of the tool. The checks read these two
    // fields and do not parse the options, so a change to one side needs the same change on the
    // other.
    struct Case {
        std::vector<std::string> options;
        std::uint32_t extrude;
        bool premultiply;
    };
    // The rows mix the options so that each meets others: plain turning, turning with a ring,
    // trimming with aliases, and several sheets with premultiplied pixels. The last has no
    // --rotate, and its side of 64 takes the strip upright even with its ring: 30 + 2 * 3 = 36.
    const Case cases[] = {
        {{"--sheet", "20x64", "--rotate"}, 0, false},
        {{"--sheet", "20x64", "--rotate", "--extrude", "1"}, 1, false},
        {{"--sheet", "20x72", "--rotate", "--extrude", "2", "--trim", "--padding", "1", "--edge",
          "0", "--alias"},
         2, false},
        {{"--sheet", "20x40", "--sheets", "all", "--rotate", "--extrude", "1", "--trim",
          "--premultiply"},
         1, true},
        {{"--side", "64", "--extrude", "3", "--premultiply", "--padding", "2"}, 3, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--images", PathOf("s")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"--atlas", PathOf("atlas.png"), "--json"});
        // Labels the case in failures and is searched for "--rotate" at the end, so it must hold
        // the options as they were given.
        std::string shown;
        for (const std::string& arg : c.options) {
            shown += " " + arg;
        }
        SCOPED_TRACE(shown);
        const Result result = RunLayout(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        nlohmann::ordered_json json = nlohmann::ordered_json::parse(result.out);
        // A run may give one sheet as an object or several as an array. Wrapping the single one
        // lets the same loop read both.
        if (!json.is_array()) {
            json = nlohmann::ordered_json::array({json});
        }
        std::size_t frames = 0, turned = 0;
        for (const nlohmann::ordered_json& sheet : json) {
            RgbaImage atlas;
            std::string problem;
            ASSERT_TRUE(ReadImage(PathOf(sheet.at("meta").at("image")), atlas, problem))
                << problem;
            const auto width = static_cast<std::int64_t>(atlas.width);
            // One flag for each pixel of the sheet, all false at first. The loop below sets those
            // of every frame and its ring; what is still false afterwards must be transparent.
            std::vector<bool> occupied(atlas.pixels.size() / 4);
            for (const auto& [name, entry] : sheet.at("frames").items()) {
                SCOPED_TRACE(name);
                ++frames;
                RgbaImage source;
                ASSERT_TRUE(ReadImage(PathOf("s/" + name), source, problem)) << problem;
                const nlohmann::ordered_json& f = entry.at("frame");
                // Signed 64-bit values, because the ring begins before the frame: sx - x is
                // negative there, and in unsigned arithmetic it would wrap to a huge number and
                // clamp to the wrong edge.
                const std::int64_t x = f.at("x"), y = f.at("y"), w = f.at("w"), h = f.at("h");
                const nlohmann::ordered_json& kept = entry.at("spriteSourceSize");
                const std::int64_t left = kept.at("x"), top = kept.at("y");
                // The JSON gives w and h as the upright size also for a turned frame, so they must
                // agree with the kept part in both cases. Only across and down below swap them.
                EXPECT_EQ(kept.at("w"), w);
                EXPECT_EQ(kept.at("h"), h);
                const bool rotated = entry.at("rotated");
                turned += rotated;
                // The frame's size in the sheet, then the ring around it.
                const std::int64_t across = rotated ? h : w, down = rotated ? w : h;
                const std::int64_t ring = c.extrude;
                // The ring belongs to the frame's room and must lie inside the sheet as well. The
                // loops rely on this, as they index the atlas over the ring too.
                ASSERT_TRUE(x - ring >= 0 && y - ring >= 0 && x + across + ring <= width &&
                            y + down + ring <= atlas.height);
                for (std::int64_t sy = y - ring; sy < y + down + ring; ++sy) {
                    for (std::int64_t sx = x - ring; sx < x + across + ring; ++sx) {
                        // Clamping folds the ring onto the frame's nearest pixel. With x 5, across
                        // 3 and ring 2, sx runs from 3 to 9 and u is 0, 0, 0, 1, 2, 2, 2: the edge
                        // columns repeat twice outwards. In a corner both u and v clamp, so it
                        // repeats the corner pixel.
                        const std::int64_t u = std::clamp(sx - x, std::int64_t{0}, across - 1);
                        const std::int64_t v = std::clamp(sy - y, std::int64_t{0}, down - 1);
                        // Upright column and row in the kept part.
                        const std::int64_t column = rotated ? v : u;
                        // Undoes the clockwise turn. The 30 x 3 strip lies 3 wide and 30 high:
                        // sheet position u 2, v 0 gives row 3 - 1 - 2 = 0 and column 0, the
                        // source's top left; u 0, v 29 gives row 2 and column 29, its bottom
                        // right.
                        const std::int64_t row = rotated ? h - 1 - u : v;
                        const std::uint8_t* from =
                            &source.pixels[((top + row) * source.width + left + column) * 4];
                        std::uint8_t expected[4] = {from[0], from[1], from[2], from[3]};
                        if (c.premultiply) {
                            for (int k = 0; k < 3; ++k) {
                                // Each colour is scaled by alpha and rounded to the nearest value:
                                // 201 at alpha 128 is 100.89 and becomes 101, where cutting off
                                // the fraction would give 100. Alpha itself is left as it is, so
                                // the loop stops at three.
                                expected[k] = static_cast<std::uint8_t>(
                                    std::lround(from[k] * from[3] / 255.0));
                            }
                        }
                        const std::size_t at = static_cast<std::size_t>(sy * width + sx);
                        // Ring pixels are marked too, or the check below would take them for
                        // strays.
                        occupied[at] = true;
                        ASSERT_TRUE(std::equal(expected, expected + 4, &atlas.pixels[at * 4]))
                            << "sheet pixel " << sx << "," << sy;
                    }
                }
            }
            for (std::size_t at = 0; at < occupied.size(); ++at) {
                ASSERT_TRUE(occupied[at] || atlas.pixels[at * 4 + 3] == 0)
                    << "pixel " << at % atlas.width << "," << at / atlas.width
                    << " lies outside every frame and its ring";
            }
        }
        // Counted over all the sheets of the run: trimming, sharing a place or spreading over
        // sheets must not lose an image or list it twice.
        EXPECT_EQ(frames, std::size(images));
        // Every case with --rotate turns the strip at least.
        EXPECT_EQ(turned > 0, shown.find("--rotate") != std::string::npos) << turned;
    }
}

// The same images with and without their colour profiles: one line on
// stderr names those that carry one, and stdout and every file are the same
// bytes.
TEST_F(LayoutImages, ColourProfilesAreNamedOnceAndChangeNoOutput) {
    // Both helpers open files as binary, since text mode would change line ends on Windows and
    // with them the bytes compared.
    const auto bytesOf = [this](const std::string& name) {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const auto put = [this](const std::string& name, const std::string& bytes) {
        std::ofstream out(PathOf(name), std::ios::binary);
        out << bytes;
        ASSERT_TRUE(out.flush()) << name;
    };
    // Builds a PNG chunk: the length of the data in four bytes, highest first, then the kind, the
    // data, and four bytes where the checksum goes. The length leaves out kind and checksum.
    // "CRC!" is no real checksum, so the test depends on a reader that does not verify it.
    const auto chunk = [](const std::string& kind, const std::string& data) {
        const auto size = static_cast<std::uint32_t>(data.size());
        // Each cast keeps the lowest eight bits of the shifted value: a length of 300 becomes the
        // bytes 0, 0, 1, 44.
        return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                           static_cast<char>(size >> 8), static_cast<char>(size)} +
               kind + data + "CRC!";
    };
    // Each of a..e, and after the PNG's header (8 + 25 bytes) or the JPEG's
    // start (2), what it carries.
    const std::string icc = std::string("ICC_PROFILE\0\x01\x01", 14) + "profile";
    // The explicit lengths 14 and 6 keep the NUL bytes inside these strings; built from the
    // pointer alone they would end at the first one. The JPEG segment's length counts its own two
    // bytes, hence icc.size() + 2: 14 + 7 + 2 = 23, which fits the low byte and leaves the high
    // one 0.
    const struct {
        const char* name;
        TestImageFormat format;
        std::string carried;
        bool profile;
    } images[] = {
        {"a.png", TestImageFormat::Png, chunk("iCCP", std::string("icc\0\0x", 6)), true},
        {"b.png", TestImageFormat::Png, chunk("gAMA", "\0\0\xB1\x8F") + chunk("cHRM", std::string(32, '\1')), true},
        {"c.png", TestImageFormat::Png, chunk("gAMA", "\0\0\xB1\x8F"), false},
        {"d.png", TestImageFormat::Png, chunk("sRGB", std::string(1, '\0')), false},
        {"e.jpg", TestImageFormat::Jpeg,
         std::string("\xFF\xE2") + static_cast<char>(0) + static_cast<char>(icc.size() + 2) + icc,
         true},
        {"f.png", TestImageFormat::Png, chunk("iCCP", std::string("icc\0\0x", 6)), true},
        {"g.png", TestImageFormat::Png, chunk("iCCP", std::string("icc\0\0x", 6)), true},
    };
    std::uint32_t seed = 0;
    for (const auto& image : images) {
        // Both folders get the same picture under the same name, so that the profile added below
        // is the only difference between the two runs. The width grows with the seed, from 5 to
        // 11.
        for (const char* folder : {"plain/", "profiled/"}) {
            Source(folder + std::string(image.name), image.format, 5 + seed, 4, seed);
        }
        ++seed;
        const std::string name = "profiled/" + std::string(image.name);
        std::string bytes = bytesOf(name);
        // The place matters: a PNG's header chunk must come first and its colour chunks before the
        // image data, and a JPEG's segments follow its start marker. Put at the front, the
        // addition would spoil the signature by which the format is known.
        bytes.insert(image.format == TestImageFormat::Png ? 33 : 2, image.carried);
        put(name, bytes);
    }
    struct Run {
        Result result;
        std::string atlas, data;
    };
    // Runs the tool on one folder, takes the files it wrote into memory and deletes them. The next
    // run can then write the same names, which it has to, because the outputs name the image and
    // would differ otherwise. Deleting also lets a run without an atlas leave both strings empty.
    const auto run = [&](const std::string& folder, const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--images", PathOf(folder), "--side", "auto"};
        args.insert(args.end(), more.begin(), more.end());
        Run done{RunLayout(args), "", ""};
        if (fs::exists(PathOf("atlas.png"))) {
            done.atlas = bytesOf("atlas.png");
            done.data = bytesOf("atlas.xml");
            fs::remove(PathOf("atlas.png"));
            fs::remove(PathOf("atlas.xml"));
        }
        return done;
    };
    const std::vector<std::string> atlas = {"--atlas", PathOf("atlas.png"), "--json", "--data",
                                            PathOf("atlas.xml"), "--format", "starling"};
    const Run plain = run("plain", atlas);
    const Run profiled = run("profiled", atlas);
    ASSERT_EQ(plain.result.exitCode, 0) << plain.result.err;
    ASSERT_EQ(profiled.result.exitCode, 0) << profiled.result.err;
    EXPECT_EQ(plain.result.err, "");
    // Five of seven count: a, e, f and g, and b with gAMA and cHRM together. c with gAMA alone and
    // d with sRGB do not. Three names are shown and the rest as a number, 5 - 3 = 2, which is why
    // the table needs f and g.
    EXPECT_EQ(profiled.result.err,
              "morvane-layout: 5 of 7 images carry a colour profile, which the atlas does not "
              "apply (their pixels are packed as they are): \"a.png\", \"b.png\", \"e.jpg\" "
              "and 2 more\n");
    EXPECT_EQ(profiled.result.out, plain.result.out);
    EXPECT_FALSE(plain.atlas.empty());
    // EXPECT_TRUE on a comparison rather than EXPECT_EQ, so that a failure does not print whole
    // binary files.
    EXPECT_TRUE(profiled.atlas == plain.atlas);
    EXPECT_TRUE(profiled.data == plain.data);
    // Without an atlas no pixel is written, and nothing is said.
    const Run text = run("profiled", {});
    EXPECT_EQ(text.result.exitCode, 0);
    EXPECT_EQ(text.result.err, "");
    EXPECT_EQ(text.result.out, run("plain", {}).result.out);
}

// The same two images are given in three ways, as arguments, in a file of lines and on standard
// input, and must give the same text. After that come the options the list refuses and the lists
// that cannot be read.
TEST_F(LayoutImages, ImagesFromAFileOrStandardInputAreTheImagesOfItsLines) {
    const std::string a = Source("s/a.png", TestImageFormat::Png, 5, 4, 1);
    const std::string b = Source("s/t/b.tga", TestImageFormat::Tga, 3, 2, 2);
    // One line ends with CR LF, one is empty and one ends with LF: the carriage return must not
    // become part of the path, and the empty line must not count as an image.
    std::ofstream(PathOf("paths.txt"), std::ios::binary) << a << "\r\n\n" << b << "\n";
    const Result given = RunLayout({"--images", a, b, "--side", "16"});
    ASSERT_EQ(given.exitCode, 0) << given.err;
    const Result fromFile = RunLayout({"--images-from", PathOf("paths.txt"), "--side", "16"});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, given.out);
    // The last argument is what the run reads as standard input. Its second line has no newline at
    // the end and must count all the same.
    const Result fromInput =
        RunLayout({"--images-from", "-", "--side", "16"}, a + "\n" + b);
    EXPECT_EQ(fromInput.exitCode, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, given.out);
    // Its rules are those of --images, told by the option given.
    std::ofstream(PathOf("none.png.txt"), std::ios::binary) << "\n";
    // Each row adds one option that does not go with the list. The messages must speak of
    // --images-from, the option given, and not of --images.
    const struct {
        std::vector<std::string> args;
        std::string said;
    } refused[] = {
        {{"--seed", "2"}, "--seed does not go with --images-from"},
        {{"--input", "-"}, "--images-from does not go with --input"},
        {{"--gif", PathOf("a.gif")}, "--gif with --images-from needs --unfold: a list is one packing"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.said);
        std::vector<std::string> args = {"--images-from", PathOf("paths.txt")};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const Result result = RunLayout(args);
        EXPECT_EQ(result.exitCode, 2);
        // Only the first line is compared. Without a newline find gives npos, and substr then
        // takes the whole text.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "morvane-layout: " + r.said);
    }
    const Result noImage = RunLayout({"--images-from", PathOf("none.png.txt")});
    EXPECT_EQ(noImage.exitCode, 2);
    EXPECT_EQ(noImage.err, "morvane-layout: --images-from found no image in what it was given\n");
    const Result both = RunLayout({"--images-from", PathOf("paths.txt"), "--images", a});
    EXPECT_EQ(both.exitCode, 2);
    // A line longer than any line buffer is one path, whole.
    const std::string longer(70000, 'x');
    std::ofstream(PathOf("long.txt"), std::ios::binary) << a << "\n" << longer << "\n";
    const Result tooLong = RunLayout({"--images-from", PathOf("long.txt")});
    EXPECT_EQ(tooLong.exitCode, 2);
    // The message must quote the path in full: a line read in pieces would be reported as a
    // shorter name.
    EXPECT_NE(tooLong.err.find("cannot read '" + longer + "': "), std::string::npos);
    const Result missing = RunLayout({"--images-from", PathOf("none.txt")});
    EXPECT_EQ(missing.exitCode, 2);
    // The system's own reason follows the colon and differs between platforms, so only the start
    // is compared.
    EXPECT_EQ(missing.err.rfind("morvane-layout: cannot read '" + PathOf("none.txt") +
                                    "' for --images-from: ",
                                0),
              0u)
        << missing.err;
}

// Each data file names its sheet's image by the path that, taken from the
// data file's folder, is the sheet, in every format, whether the two are
// given absolute or relative to the current folder.
TEST_F(LayoutImages, DataNameEachSheetsImageFromTheirOwnFolder) {
    // 30 x 30 and 20 x 20 do not fit together on a side of 32, as 30 + 20 = 50 either way. The run
    // therefore gives two sheets, and the loop below counts on exactly two.
    Source("s/a.png", TestImageFormat::Png, 30, 30, 1);
    Source("s/b.png", TestImageFormat::Png, 20, 20, 2);
    fs::create_directories(PathOf("out/deep"));
    fs::create_directories(PathOf("img"));
    struct Case {
        std::string data, atlas;
    };
    // The image lies in a sibling folder, two folders up, and in a folder below the data file's
    // own. data has no extension, as that depends on the format; atlas has its own.
    std::vector<Case> cases = {
        {PathOf("out/a"), PathOf("img/a.png")},
        {PathOf("out/deep/a"), PathOf("a.png")},
        {PathOf("a"), PathOf("img/a.png")},
    };
    // The test's folder as the current folder reaches it, where it can (not
    // from another drive).
    const std::string here = fs::relative(folder_, fs::current_path()).generic_string();
    // fs::relative gives an empty path where none leads from one to the other, and the two cases
    // with a relative path are then left out. The second also walks back through "..", so its
    // folder is not written in the shortest way.
    if (!here.empty()) {
        cases.push_back({here + "/out/a", PathOf("img/a.png")});
        cases.push_back({PathOf("img/a"), here + "/img/../img/a.png"});
    }
    for (const auto& c : cases) {
        for (const char* format : {"hash", "array", "multiatlas", "multipack", "starling"}) {
            SCOPED_TRACE(c.data + " and " + c.atlas + " in " + format);
            const std::string extension = std::string(format) == "starling" ? ".xml" : ".json";
            const Result result = RunLayout({"--images", PathOf("s"), "--side", "32", "--sheets",
                                             "all", "--atlas", c.atlas, "--data",
                                             c.data + extension, "--format", format});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const fs::path folder = fs::path(c.data).parent_path();
            // The first sheet's files have no number and the second's end in "-2". multiatlas is
            // the exception for the data: one file describes both sheets, and the sheet is picked
            // from its "textures" by index, sheet - 1.
            for (std::size_t sheet = 1; sheet <= 2; ++sheet) {
                const std::string number = sheet == 1 ? "" : "-" + std::to_string(sheet);
                std::ifstream file(std::string(format) == "multiatlas"
                                       ? c.data + extension
                                       : c.data + number + extension);
                const std::string text{std::istreambuf_iterator<char>(file), {}};
                std::string image;
                if (std::string(format) == "starling") {
                    // The 11 skips imagePath=" itself, nine letters, the equals sign and the
                    // quote, so start is the first character of the value and the next quote ends
                    // it.
                    const std::size_t start = text.find("imagePath=\"") + 11;
                    image = text.substr(start, text.find('"', start) - start);
                } else if (std::string(format) == "multiatlas") {
                    image = nlohmann::json::parse(text).at("textures").at(sheet - 1).at("image");
                } else {
                    image = nlohmann::json::parse(text).at("meta").at("image");
                }
                // The path must use forward slashes on Windows too, so that the data can be read
                // elsewhere.
                EXPECT_EQ(image.find('\\'), std::string::npos) << image;
                const fs::path sheetFile =
                    fs::path(c.atlas).replace_filename(fs::path(c.atlas).stem().string() +
                                                       number + ".png");
                // equivalent asks whether both paths lead to the same file on disk, so whatever
                // way the tool writes the path passes as long as it arrives at the sheet.
                EXPECT_TRUE(fs::equivalent(folder / image, sheetFile))
                    << image << " from " << folder << " is not " << sheetFile;
            }
        }
    }
}

// The images of one run are spread over sheets, and each sheet is checked for its name, its size,
// its frames' pixels and the distance between them. seen runs across the sheets, so an image
// placed on two of them, or on none, is found.
TEST_F(LayoutImages, SheetsGiveOneAtlasEachAndPaddingKeepsFramesApart) {
    // 30 x 30 and 20 x 10 with 2 pixels of padding: two a 64 x 40 sheet.
    std::vector<std::string> sources;
    for (std::uint32_t i = 0; i < 5; ++i) {
        sources.push_back(Source("s/" + std::to_string(i) + ".png", TestImageFormat::Png,
                                 i % 2 == 0 ? 30 : 20, i % 2 == 0 ? 30 : 10, i, true));
    }
    const Result result = RunLayout({"--images", PathOf("s"), "--sheet", "64x40", "--padding",
                                     "2", "--sheets", "all", "--atlas", PathOf("a.png"),
                                     "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(result.out);
    ASSERT_TRUE(json.is_array());
    // Two of the large images side by side need 2 + 30 + 2 + 30 + 2 = 66 pixels, more than the 64
    // across, and one above the other more than the 40 down. So no sheet holds two of them.
    ASSERT_GE(json.size(), 2u);
    std::set<std::string> seen;
    for (std::size_t sheet = 0; sheet < json.size(); ++sheet) {
        SCOPED_TRACE(sheet + 1);
        const std::string file = sheet == 0 ? "a.png" : "a-" + std::to_string(sheet + 1) + ".png";
        EXPECT_EQ(json[sheet].at("meta").at("image"), file);
        EXPECT_EQ(json[sheet].at("meta").at("size"), (nlohmann::ordered_json{{"w", 64}, {"h", 40}}));
        RgbaImage atlas;
        std::string problem;
        ASSERT_TRUE(ReadImage(PathOf(file), atlas, problem)) << problem;
        std::vector<PackRect> frames;
        for (const auto& [name, entry] : json[sheet].at("frames").items()) {
            EXPECT_TRUE(seen.insert(name).second) << name << " on two sheets";
            const nlohmann::ordered_json& f = entry.at("frame");
            // PackRect takes its size before its place, unlike the JSON's x, y, w, h; in the
            // JSON's order the two would be swapped without an error.
            const PackRect r{f.at("w"), f.at("h"), f.at("x"), f.at("y")};
            RgbaImage source;
            ASSERT_TRUE(ReadImage(PathOf("s/" + name), source, problem)) << problem;
            ASSERT_EQ(r.width, source.width);
            ASSERT_EQ(r.height, source.height);
            // The padding holds at the sheet's edges as well as between frames: x is at least 2,
            // and x + width at most 62.
            ASSERT_TRUE(r.x >= 2 && r.y >= 2 && r.x + r.width + 2 <= 64 && r.y + r.height + 2 <= 40)
                << name;
            for (std::uint32_t y = 0; y < r.height; ++y) {
                // Compares a row at a time, which works because the frames are neither turned nor
                // trimmed. The end of the range stays inside the pixels, as the check above leaves
                // two columns to the right of the frame.
                ASSERT_TRUE(std::equal(&atlas.pixels[((y + r.y) * 64 + r.x) * 4],
                                       &atlas.pixels[((y + r.y) * 64 + r.x + r.width) * 4],
                                       &source.pixels[y * r.width * 4]))
                    << name << " row " << y;
            }
            // Each frame is compared with those before it on its sheet, so every pair is looked at
            // once. frames starts empty for each sheet, as frames on different sheets may have the
            // same place.
            for (const PackRect& other : frames) {
                // At least 2 pixels apart across or down.
                const bool apart = r.x >= other.x + std::int64_t{other.width} + 2 ||
                                   other.x >= r.x + std::int64_t{r.width} + 2 ||
                                   r.y >= other.y + std::int64_t{other.height} + 2 ||
                                   other.y >= r.y + std::int64_t{r.height} + 2;
                EXPECT_TRUE(apart) << name;
            }
            frames.push_back(r);
        }
    }
    EXPECT_EQ(seen.size(), 5u);
}

#ifndef _WIN32
// Whether this process has `path` open other than as descriptor `except`.
bool ReadersOpen(const std::string& path, int except) {
    std::error_code error;
    // /proc/self/fd holds a link for each descriptor this process has open. Where it does not
    // exist, error is set, the loop has nothing to visit and the answer is false.
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", error)) {
        // A descriptor may be closed between the listing and this look. gone takes that error, and
        // read_symlink then gives an empty path, which matches nothing.
        std::error_code gone;
        if (fd.path().filename() != std::to_string(except) &&
            fs::read_symlink(fd.path(), gone) == path) {
            return true;
        }
    }
    return false;
}

// An image that changes between its two reads (its size, then its pixels)
// is found on the second sheet, when the first is written: every old
// atlas stays as it was. The image is a FIFO that gives one picture to the
// first read and another to the second.
TEST_F(LayoutImages, AnImageThatChangesOnALaterSheetLeavesEveryOldAtlas) {
    // Sheets of 10 x 10 take one of these images each, which puts the second image on a sheet of
    // its own. before.png and after.png are not given to the tool: they are the two answers that
    // the feeder sends through the FIFO.
    const std::string first = Source("first.png", TestImageFormat::Png, 10, 10, 1);
    Source("before.png", TestImageFormat::Png, 10, 10, 2);
    Source("after.png", TestImageFormat::Png, 12, 12, 3);
    const std::string changing = PathOf("changing.png");
    ASSERT_EQ(mkfifo(changing.c_str(), 0600), 0);
    for (const char* atlas : {"atlas.png", "atlas-2.png"}) {
        std::ofstream(PathOf(atlas)) << "old";
    }
    // A write end opens without waiting only while a reader has the FIFO.
    const auto openWithReader = [&] {
        // With O_NONBLOCK, opening the write end fails at once while nobody reads. A plain open
        // would wait, for ever if the tool read the image only once.
        return open(changing.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    };
    // The feeder needs a thread of its own: RunLayout reads the FIFO on this one and would wait
    // there for data that nobody sends.
    std::thread feeder([&] {
        for (const char* name : {"before.png", "after.png"}) {
            std::ifstream in(PathOf(name), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            // Up to 10 seconds for each wait, so that a run that reads the
            // image once cannot hang the test.
            int fd = -1;
            for (int tries = 0; fd < 0 && tries < 10000; ++tries) {
                fd = openWithReader();
                if (fd < 0) {
                    usleep(1000);
                }
            }
            if (fd < 0) {
                return;
            }
            // Clears O_NONBLOCK again. The write below must wait when the pipe is full, where a
            // non-blocking one could take only part of the picture.
            fcntl(fd, F_SETFL, 0);
            const bool whole =
                write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            // The reader's descriptor (this process's) is there once its
            // open has returned, and gone once it has read to the end: only
            // then may the next write end meet the next reader alone.
            for (int tries = 0; !ReadersOpen(changing, fd) && tries < 10000; ++tries) {
                usleep(1000);
            }
            // Closing the last write end is what tells the reader that the file is over. It has to
            // come after the wait for the reader and before the wait for its end.
            close(fd);
            // No descriptor is called -1, so here every one that is still open counts.
            for (int tries = 0; ReadersOpen(changing, -1) && tries < 10000; ++tries) {
                usleep(1000);
            }
            if (!whole) {
                return;
            }
        }
    });
    const Result result = RunLayout({"--images", first, changing, "--sheet", "10x10", "--sheets",
                                     "all", "--atlas", PathOf("atlas.png")});
    // The thread is joined before anything is checked: a std::thread destroyed while it still runs
    // ends the program, and the feeder uses locals of this test.
    feeder.join();
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("it is 12x12 now, not the 10x10 it was"), std::string::npos)
        << result.err;
    for (const char* atlas : {"atlas.png", "atlas-2.png"}) {
        std::ifstream in(PathOf(atlas));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old") << atlas;
    }
    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
        left.insert(entry.path().filename().string());
    }
    // The folder must hold exactly the files put there by the test, so a temporary file left
    // behind by the failed run would show here as well.
    EXPECT_EQ(left, (std::set<std::string>{"after.png", "atlas-2.png", "atlas.png", "before.png",
                                           "changing.png", "first.png"}));
}
#endif

// The atlas goes into the folder that is searched for sprites, so from the second run on the tool
// meets its own earlier sheets. It must leave them out and say so, and its output must stay the
// same.
TEST_F(LayoutImages, ARunInItsSpriteFolderSkipsTheSheetsItWrites) {
    Source("sprites/a.png", TestImageFormat::Png, 8, 8, 1);
    Source("sprites/b.png", TestImageFormat::Png, 6, 4, 2);
    // Two sheets, in the folder searched, named through a path of its own.
    const std::vector<std::string> args = {"--images", PathOf("sprites"), "--side", "8",
                                           "--sheets", "all", "--atlas",
                                           PathOf("sprites/../sprites/atlas.png"), "--json"};
    // An image of 8 x 8 fills a sheet of side 8, so the 6 x 4 one needs a second sheet and
    // atlas-2.png is written. Nothing is skipped yet, as the folder holds no sheet so far.
    const Result first = RunLayout(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    ASSERT_TRUE(Exists("sprites/atlas-2.png"));
    const Result second = RunLayout(args);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    const std::string sprites = (folder_ / "sprites").generic_string();
    const std::string named = PathOf("sprites/../sprites/atlas");
    // Each line has the path as found in the folder and then the output as named on the command
    // line, with its detour through "..". "-2.png" comes before ".png" because a hyphen sorts
    // before a full stop.
    EXPECT_EQ(second.err, "morvane-layout: skipped '" + sprites + "/atlas-2.png': it is the output '" +
                              named + "-2.png'\nmorvane-layout: skipped '" + sprites +
                              "/atlas.png': it is the output '" + named + ".png'\n");
    // Had the old sheets been packed as sprites, the run would have needed more than two sheets.
    EXPECT_FALSE(Exists("sprites/atlas-3.png"));
    // A later sheet is known also when the first is gone.
    ASSERT_TRUE(fs::remove(folder_ / "sprites/atlas.png"));
    const Result third = RunLayout(args);
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(third.out, first.out);
    EXPECT_EQ(third.err, "morvane-layout: skipped '" + sprites + "/atlas-2.png': it is the output '" +
                             named + "-2.png'\n");
}

// The skipped outputs are listed by path, whatever order the folder gives:
// five sheets, so that few folders could give that order by chance.
TEST_F(LayoutImages, TheOutputsSkippedAreListedByPath) {
    // Each image is as large as a sheet of side 8, so five images make five sheets, atlas.png to
    // atlas-5.png.
    for (int i = 1; i <= 5; ++i) {
        Source("sprites/" + std::to_string(i) + ".png", TestImageFormat::Png, 8, 8, i);
    }
    const std::vector<std::string> args = {"--images", PathOf("sprites"), "--side", "8",
                                           "--sheets", "all", "--atlas", PathOf("sprites/atlas.png")};
    const Result first = RunLayout(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(Exists("sprites/atlas-5.png"));
    const Result second = RunLayout(args);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    const std::string sprites = (folder_ / "sprites").generic_string();
    std::string expected;
    // The unnumbered sheet comes last, since the hyphen of "-2" sorts before the full stop of
    // ".png".
    for (const std::string sheet : {"-2", "-3", "-4", "-5", ""}) {
        expected += "morvane-layout: skipped '" + sprites + "/atlas" + sheet +
                    ".png': it is the output '" + PathOf("sprites/atlas") + sheet + ".png'\n";
    }
    EXPECT_EQ(second.err, expected);
}

// Every case runs with a side of 64, an atlas and JSON, and must end with code 2, an empty stdout,
// a message that begins as told and no atlas.png. The sources are made first, since several cases
// share the folder "good", whose one image fits.
TEST_F(LayoutImages, BadImagesAndMisfitsAreRefusedAndNothingIsWritten) {
    Source("a/x.png", TestImageFormat::Png, 8, 8, 1);
    Source("b/x.png", TestImageFormat::Png, 8, 8, 2);
    Source("good/y.png", TestImageFormat::Png, 8, 8, 3);
    Source("big/huge.png", TestImageFormat::Png, 90, 90, 4);
    fs::create_directories(folder_ / "broken");
    std::ofstream(folder_ / "broken" / "z.png") << "no picture here";
    // Cut short, a Radiance file hung the tool at full speed.
    std::ofstream(folder_ / "cut.hdr", std::ios::binary)
        << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 64 +X 64\n\x02\x02\x00\x40\x81";
    fs::create_directories(folder_ / "empty");
    const std::string x1 = (folder_ / "a" / "x.png").generic_string();
    const std::string x2 = (folder_ / "b" / "x.png").generic_string();
    // Identical: with --alias, one rectangle of two images.
    Source("twins/a.png", TestImageFormat::Png, 90, 90, 11);
    Source("twins/b.png", TestImageFormat::Png, 90, 90, 11);
    // Three that fit a sheet alone, and on two sheets leave one out.
    for (const char* name : {"mid/a.png", "mid/b.png", "mid/c.png"}) {
        // 40 + 40 = 80 is more than 64, so a sheet takes one of these. On two sheets the third is
        // left out, though none of them is too large by itself.
        Source(name, TestImageFormat::Png, 40, 40, 12);
    }
    // problem is what follows "morvane-layout: " on stderr. Only its start has to match unless
    // whole is set, which the two cases that test where the list ends need.
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::string problem;
        std::vector<std::string> options = {};
        // The whole message, not its start.
        bool whole = false;
    };
    // Misfits wider than high, as many as the message lists and one more.
    const std::string misfitsTold =
        " images do not fit into 64 x 64; nothing written (--side auto places them):";
    std::string listed;
    // Runs kShownBadLines + 1 times. The last image goes to a folder of its own and adds nothing
    // to listed, so the same text serves the full list and the one cut off with "...". Counting
    // from 100 gives every name three digits, which keeps the sorted order that of the numbers.
    for (int i = 0; i <= static_cast<int>(kShownBadLines); ++i) {
        const std::string name = "m" + std::to_string(100 + i) + ".png";
        Source((i < static_cast<int>(kShownBadLines) ? "misfits/" : "one more/") + name,
               TestImageFormat::Png, 70, 66, 20 + i);
        listed += i < static_cast<int>(kShownBadLines) ? "\n  " + name + " (70x66)" : "";
    }
    const std::string shown = std::to_string(kShownBadLines);
    const std::string more = std::to_string(kShownBadLines + 1);
    // The folder "good" adds one image that fits, so "1 of 2" tells the misfits from the total.
    // The 96 is 90 + 2 * 2 for the extrusion on both sides + 2 * 1 for the padding at both edges.
    // With --sheets all, more sheets cannot help a 90-wide image, so the advice is a larger side.
    std::vector<Case> cases = {
        {"misfits as many as are listed", {PathOf("misfits")},
         shown + " of " + shown + misfitsTold + listed + "\n", {}, true},
        {"one misfit more than are listed", {PathOf("misfits"), PathOf("one more")},
         more + " of " + more + misfitsTold + listed + "\n  ...\n", {}, true},
        {"a name taken twice", {PathOf("a"), PathOf("b")},
         "\"x.png\" is both '" + x1 + "' and '" + x2 + "'"},
        {"an image that cannot be read", {PathOf("good"), PathOf("broken")},
         "cannot read '" + (folder_ / "broken" / "z.png").generic_string() +
             "': format not taken (PNG, JPEG, BMP, TGA and GIF are)"},
        {"a format not taken", {PathOf("good"), PathOf("cut.hdr")},
         "cannot read '" + PathOf("cut.hdr") +
             "': format not taken (HDR; PNG, JPEG, BMP, TGA and GIF are)"},
        {"a missing folder", {PathOf("good"), PathOf("nowhere")},
         "cannot read '" + PathOf("nowhere") + "': No such file or directory"},
        {"no image at all", {PathOf("empty")}, "--images found no image"},
        {"a misfit", {PathOf("good"), PathOf("big")},
         "1 of 2 images do not fit into 64 x 64; nothing written (--side auto places "
         "them):\n  huge.png (90x90)"},
        {"a misfit and its copy, two images", {PathOf("good"), PathOf("twins")},
         "2 of 3 images do not fit into 64 x 64; nothing written (--side auto places "
         "them):\n  a.png (90x90)\n  b.png (90x90)\n",
         {"--alias"}},
        {"what a misfit needs with its extrusion and edge, and what places it",
         {PathOf("good"), PathOf("big")},
         "1 of 2 images do not fit into 64 x 64; nothing written (--side auto places them):\n"
         "  huge.png (90x90, needs 96 x 96 with extrude 2 and padding 1 at the edge)\n",
         {"--padding", "1", "--extrude", "2"}},
        {"with --sheets all, only what makes the sheets larger", {PathOf("good"), PathOf("big")},
         "1 of 2 images do not fit into 64 x 64; nothing written (--side 90 or --side auto "
         "places them):\n  huge.png (90x90)\n",
         {"--sheets", "all"}},
        {"more sheets, where each fits alone", {PathOf("good"), PathOf("mid")},
         "1 of 4 images do not fit into 64 x 64; nothing written (--side auto or --sheets all "
         "places them):\n  ",
         {"--sheets", "2"}},
    };
#ifndef _WIN32
    // Names that only JSON's U+FFFD for bytes that are not UTF-8, or XML's
    // for control characters, would make one key; messages show the bytes
    // escaped.
    const std::string raw = (folder_ / "raw").generic_string() + "/";
    Source("raw/\xFE.png", TestImageFormat::Png, 8, 8, 5);
    Source("raw/\xFF.png", TestImageFormat::Png, 8, 8, 6);
    const std::string control = (folder_ / "control").generic_string() + "/";
    Source("control/a\x01.png", TestImageFormat::Png, 8, 8, 7);
    Source("control/a\x02.png", TestImageFormat::Png, 8, 8, 8);
    // The bytes EF BF BD are U+FFFD in UTF-8: the message shows the shared key as it would be
    // written and the two names with their bytes escaped, or they could not be told apart.
    cases.push_back({"one key in JSON", {PathOf("raw")},
                     "\"\\xFE.png\" and \"\\xFF.png\" are one name, \"\xEF\xBF\xBD.png\", once "
                     "written as JSON or XML: '" + raw + "\\xFE.png' and '" + raw + "\\xFF.png'"});
    cases.push_back({"one key in XML", {PathOf("control")},
                     "\"a\\x01.png\" and \"a\\x02.png\" are one name, \"a\xEF\xBF\xBD.png\", "
                     "once written as JSON or XML: '" + control + "a\\x01.png' and '" + control +
                         "a\\x02.png'"});
    Source("wide/huge\x1b.png", TestImageFormat::Png, 90, 90, 9);
    // The name's escape byte must come out as \x1B, since written raw it could control the
    // terminal that shows the message.
    cases.push_back({"a misfit whose name holds a control character", {PathOf("good"), PathOf("wide")},
                     "1 of 2 images do not fit into 64 x 64; nothing written (--side auto "
                     "places them):\n  huge\\x1B.png (90x90)"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--images"};
        args.insert(args.end(), c.paths.begin(), c.paths.end());
        args.insert(args.end(), {"--side", "64", "--atlas", PathOf("atlas.png"), "--json"});
        // The case's own options come after the common ones and add to them.
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result result = RunLayout(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("morvane-layout: " + c.problem, 0), 0u) << result.err;
        if (c.whole) {
            EXPECT_EQ(result.err, "morvane-layout: " + c.problem);
        }
        // The cases share one folder and nothing removes atlas.png between them, so one written by
        // mistake would fail the later cases too: the first failure is the one to look at.
        EXPECT_FALSE(Exists("atlas.png"));
    }
#ifndef _WIN32
    // Names that differ in case only are two keys, and two frames.
    Source("case/A.png", TestImageFormat::Png, 8, 8, 9);
    Source("case/a.png", TestImageFormat::Png, 8, 8, 10);
    const Result cased = RunLayout({"--images", PathOf("case"), "--atlas", PathOf("atlas.png"),
                                    "--json"});
    ASSERT_EQ(cased.exitCode, 0) << cased.err;
    const nlohmann::json frames = nlohmann::json::parse(cased.out)["frames"];
    EXPECT_TRUE(frames.contains("A.png") && frames.contains("a.png")) << cased.out;
#endif
}

// The picture that the tool writes is decoded and compared with one rendered in this process from
// the same rectangles, packed by PackRects with the same side.
TEST_F(LayoutImages, BordersOutlineEveryRectangleOfAPicture) {
    const std::string list = PathOf("list.txt");
    std::ofstream(list) << "10x10x4\n3x7\n1x1\n";
    const std::string png = PathOf("borders.png");
    const Result result =
        RunLayout({"--input", list, "--side", "21", "--png", png, "--borders"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The list written out by hand: "10x10x4" stands for four rectangles of 10 x 10. Sizes and
    // order must follow the text above, as the two packings could differ otherwise.
    PackRectList rects = {{10, 10, 0, 0}, {10, 10, 0, 0}, {10, 10, 0, 0}, {10, 10, 0, 0},
                          {3, 7, 0, 0},   {1, 1, 0, 0}};
    // Fills in the places, which are all 0,0 until then.
    PackRects(rects, 21);
    int width = 0, height = 0;
    const std::vector<std::uint8_t> read = ReadPng(png, width, height);
    ASSERT_EQ(width, 21);
    RenderView view{21};
    view.borders = true;
    EXPECT_TRUE(read == RenderGeneration(rects, 0, view));
    view.borders = false;
    // Shows that borders change this picture at all. Without it the check above would also pass if
    // the option had no effect on either side.
    EXPECT_FALSE(read == RenderGeneration(rects, 0, view));
}

#ifndef _WIN32
// The built tool run as a process of its own: its exit code and the most
// memory it held, in KiB.
struct Peak {
    // Stays -1 when the fork or the wait fails or a signal ends the tool, so an ASSERT on 0
    // catches these too. A tool that cannot be started gives 127.
    int exitCode = -1;
    long kilobytes = 0;
};

// Starts the tool as a child and waits for it. A run inside the test process would count the
// memory of the tests along with the tool's.
Peak RunTool(const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        std::string tool = MORVANE_LAYOUT_TOOL;
        argv.push_back(tool.data());
        // execv takes pointers to writable characters and args is const, hence the copies. The
        // pointers lead into these strings, so copies must not grow or change once they are taken.
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and the flushing of
        // output buffers, which the child has as copies of its parent's and which would otherwise
        // run twice.
        _exit(127);
    }
    Peak peak;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. getrusage for children would give the largest of
    // all those waited for so far, and the first case would then hide the second.
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
        peak.exitCode = WEXITSTATUS(status);
        // Linux counts ru_maxrss in KiB, which the limit in the test below is written in.
        peak.kilobytes = usage.ru_maxrss;
    }
    return peak;
}
#endif

// The width and height in a PNG's header, without decoding a gigabyte.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // 24 bytes reach to the end of the height: 8 of signature, 8 for the header chunk's length and
    // kind, 4 for the width from byte 16 and 4 for the height from byte 20. The array starts as
    // zeros, so a file that is missing gives 0 x 0 and fails the comparison.
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    const auto word = [&](int at) {
        // PNG stores its numbers with the highest byte first: 00 00 40 00 is 64 * 256 = 16384.
        // Each byte is widened to 32 unsigned bits before the shift, since a shift by 24 could
        // overflow a signed int.
        return std::uint32_t{header[at]} << 24 | std::uint32_t{header[at + 1]} << 16 |
               std::uint32_t{header[at + 2]} << 8 | header[at + 3];
    };
    return {word(16), word(20)};
}

// The smallest side may be the largest a picture takes, and no more.
TEST_F(LayoutImages, TheSmallestSideOfAPictureIsWithinItsLimit) {
    // One rectangle of 16384 x 16384 makes the smallest side exactly the limit, and the picture
    // must be written.
    const Result largest =
        RunLayout({"--input", "-", "--side", "auto", "--png", PathOf("largest.png")},
                  "16384x16384\n");
    ASSERT_EQ(largest.exitCode, 0) << largest.err;
    EXPECT_EQ(PngSize(PathOf("largest.png")),
              (std::pair<std::uint32_t, std::uint32_t>{16384, 16384}));
    // One pixel wider and only one high: the side follows the longer edge, 16385, so the picture
    // is refused although the rectangle covers very little.
    const Result larger =
        RunLayout({"--input", "-", "--side", "auto", "--png", PathOf("larger.png")}, "16385x1\n");
    EXPECT_EQ(larger.exitCode, 2);
    EXPECT_EQ(larger.err, "morvane-layout: the smallest side, 16385, is more than the 16384 a "
                          "picture takes with --png (--svg draws any side); no change of one "
                          "option places them\n");
    EXPECT_FALSE(fs::exists(PathOf("larger.png")));
}

#ifndef _WIN32

// A 16,384 picture holds 268 million pixels: whole, it would take 256 MiB
// as indices and 768 MiB as RGB, and an atlas 1 GiB.
TEST_F(LayoutImages, PicturesOf16384ASideTakeAFewRowsOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow and quarantine are no measure of the tool's memory";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer's shadow and quarantine are no measure of the tool's memory";
#endif
#endif
    // 48 MiB, more than twice the 21 MiB that the images of the atlas may take and far below the
    // 256 MiB of the smallest whole picture, so a tool that held one in full would fail clearly.
    constexpr long kMostKilobytes = 48 * 1024;
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        // * and % have the same rank and go from left to right, so this is 40 + (i * 37) % 400:
        // widths from 40 to 439 and heights from 40 to 339. For i = 11 that is 407 % 400 = 7 and
        // 583 % 300 = 283, or 47x323. The list is the same in every run.
        text += std::to_string(40 + i * 37 % 400) + "x" + std::to_string(40 + i * 53 % 300) + "\n";
    }
    const std::string list = PathOf("list.txt");
    std::ofstream(list) << text;
    // The atlas holds the images that cross a band of rows: 60 of 300 x 300
    // are 21 MiB at most.
    for (int i = 0; i < 60; ++i) {
        Source("sprites/s" + std::to_string(i) + ".png", TestImageFormat::Png, 300, 300,
               static_cast<std::uint32_t>(i), true);
    }
    // The picture of a list and the atlas of images are measured apart, each in a process of its
    // own, so the peak of one does not count for the other.
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* output;
    } cases[] = {
        {"--png", {"--input", list, "--side", "16384", "--png", PathOf("big.png"), "--borders"},
         "big.png"},
        {"--atlas", {"--images", PathOf("sprites"), "--side", "16384", "--atlas",
                     PathOf("atlas.png")}, "atlas.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Peak peak = RunTool(c.args);
        ASSERT_EQ(peak.exitCode, 0);
        // A peak of 0 would mean that nothing was measured, and would pass the upper limit below.
        EXPECT_GT(peak.kilobytes, 0);
        EXPECT_LT(peak.kilobytes, kMostKilobytes);
        // The size is read from the header, as decoding the picture here would take the very
        // memory that the tool must do without.
        EXPECT_EQ(PngSize(PathOf(c.output)), (std::pair<std::uint32_t, std::uint32_t>{16384, 16384}));
        // Removed at once, so that the two pictures do not take up disk space together.
        fs::remove(PathOf(c.output));
    }
}
#endif

}  // namespace
