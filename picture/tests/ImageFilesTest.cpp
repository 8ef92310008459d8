#include "ImageFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FolderPerTest.h"
#include "TestImages.h"

using namespace morvane;

namespace {

namespace fs = std::filesystem;

class ImageFilesTest : public FolderPerTest {
protected:
    ImageFilesTest() : FolderPerTest("image-files-") {}

    std::string Make(const std::string& name, TestImageFormat format = TestImageFormat::Png,
                     std::uint32_t width = 3, std::uint32_t height = 2) {
        const fs::path path = folder_ / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(WriteTestImage(path.string(), TestPattern(width, height, 1), format)) << name;
        return path.string();
    }

    void MakeText(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
};

std::vector<std::string> NamesOf(const std::vector<ImageFile>& images) {
    std::vector<std::string> names;
    for (const ImageFile& image : images) {
        names.push_back(image.name);
    }
    return names;
}

TEST_F(ImageFilesTest, FoldersAreSearchedDeepInNameOrderAndFilesNamedAsGiven) {
    Make("sprites/b.png");
    Make("sprites/a/z.jpg", TestImageFormat::Jpeg);
    Make("sprites/a/Y.BMP", TestImageFormat::Bmp);
    Make("sprites/B.tga", TestImageFormat::Tga);
    MakeText("sprites/notes.txt", "not an image, and not taken");
    MakeText("sprites/a/atlas.json", "{}");
    const std::string loose = Make("loose.png");

    std::vector<ImageFile> images;
    std::string problem;
    ASSERT_TRUE(ListImages({loose, PathOf("sprites")}, images, problem)) << problem;
    EXPECT_EQ(NamesOf(images),
              (std::vector<std::string>{loose, "B.tga", "a/Y.BMP", "a/z.jpg", "b.png"}));
    EXPECT_EQ(images[3].path, (folder_ / "sprites" / "a" / "z.jpg").generic_string());
    EXPECT_EQ(images[0].path, loose);

    // A file given is taken whatever its name.
    MakeText("data.bin", "");
    ASSERT_TRUE(ListImages({PathOf("data.bin")}, images, problem)) << problem;
    EXPECT_EQ(NamesOf(images), (std::vector<std::string>{PathOf("data.bin")}));

    // An empty folder gives no images: not an error here.
    fs::create_directories(folder_ / "empty");
    ASSERT_TRUE(ListImages({PathOf("empty")}, images, problem)) << problem;
    EXPECT_TRUE(images.empty());
}

TEST_F(ImageFilesTest, EachNamingRuleNamesTheImagesFoundAndAClashNamesBothPaths) {
    Make("sprites/b.png");
    Make("sprites/gui/a.png");
    Make("sprites/gui/hud/c.b.tga", TestImageFormat::Tga);
    const std::string loose = Make("loose/d.png");
    const std::string sprites = PathOf("sprites");
    struct Case {
        ImageNaming naming;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{}, {"b.png", "gui/a.png", "gui/hud/c.b.tga", loose}},
        {{ImageNames::Base, false}, {"b.png", "a.png", "c.b.tga", "d.png"}},
        {{ImageNames::Full, false},
         {sprites + "/b.png", sprites + "/gui/a.png", sprites + "/gui/hud/c.b.tga", loose}},
        {{ImageNames::Relative, true},
         {"b", "gui/a", "gui/hud/c.b", loose.substr(0, loose.size() - 4)}},
        {{ImageNames::Base, true}, {"b", "a", "c.b", "d"}},
    };
    for (const Case& c : cases) {
        std::vector<ImageFile> images;
        std::string problem;
        ASSERT_TRUE(ListImages({sprites, loose}, images, problem, {}, nullptr, c.naming))
            << problem;
        // The order is the paths', whatever the names.
        EXPECT_EQ(NamesOf(images), c.names);
    }
    // Two images that one name takes: refused, naming both.
    Make("sprites/gui/b.tga", TestImageFormat::Tga);
    std::vector<ImageFile> images;
    std::string problem;
    EXPECT_TRUE(ListImages({sprites}, images, problem, {}, nullptr, {ImageNames::Relative, true}))
        << problem;
    EXPECT_FALSE(ListImages({sprites}, images, problem, {}, nullptr, {ImageNames::Base, true}));
    const std::string found = fs::path(sprites).generic_string();
    EXPECT_EQ(problem, "\"b\" is both '" + found + "/b.png' and '" + found + "/gui/b.tga'");
}

TEST_F(ImageFilesTest, TheRunsOwnFilesAreSkippedInFoldersByIdentityNotByName) {
    Make("sprites/a.png");
    Make("sprites/atlas.png");
    Make("sprites/deep/atlas-2.png");
    Make("atlas.png");  // another file of that name
    const std::vector<std::string> outputs = {PathOf("sprites/../sprites/atlas.png"),
                                              PathOf("sprites/deep/atlas-2.png"),
                                              PathOf("sprites/missing.png")};
    std::vector<ImageFile> images;
    std::vector<SkippedImage> skipped;
    std::string problem;
    ASSERT_TRUE(ListImages({PathOf("sprites"), PathOf("atlas.png")}, images, problem, outputs,
                           &skipped))
        << problem;
    EXPECT_EQ(NamesOf(images), (std::vector<std::string>{"a.png", PathOf("atlas.png")}));
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].path, (folder_ / "sprites" / "atlas.png").generic_string());
    EXPECT_EQ(skipped[0].output, outputs[0]);
    EXPECT_EQ(skipped[1].path, (folder_ / "sprites" / "deep" / "atlas-2.png").generic_string());
    EXPECT_EQ(skipped[1].output, outputs[1]);
}

TEST_F(ImageFilesTest, ARepeatedNameOrAMissingPathIsRefusedNamingThem) {
    Make("one/x.png");
    Make("two/x.png");
    const std::string file = Make("y.png");
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::string problem;
    } cases[] = {
        {"the same name in two folders",
         {PathOf("one"), PathOf("two")},
         "\"x.png\" is both '" + (folder_ / "one" / "x.png").generic_string() + "' and '" +
             (folder_ / "two" / "x.png").generic_string() + "'"},
        {"one file twice", {file, file}, "\"" + file + "\" is both '" + file + "' and '" + file + "'"},
        {"a missing folder",
         {PathOf("one"), PathOf("three")},
         "cannot read '" + PathOf("three") + "': No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ImageFile> images;
        std::string problem;
        EXPECT_FALSE(ListImages(c.paths, images, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

TEST_F(ImageFilesTest, EveryFormatReadsBackAsItsPixels) {
    struct Case {
        const char* name;
        TestImageFormat format;
        bool alpha;
        bool exact;
    };
    std::vector<Case> cases = {
        {"p.png", TestImageFormat::Png, true, true},
        {"b.bmp", TestImageFormat::Bmp, false, true},
        {"t.tga", TestImageFormat::Tga, true, true},
        {"j.jpg", TestImageFormat::Jpeg, false, false},
    };
    if (CanWriteTestGif()) {
        cases.push_back({"g.gif", TestImageFormat::Gif, false, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage source = TestPattern(13, 7, 5, c.alpha);
        if (!c.exact) {
            // JPEG keeps smooth pictures nearly as they are: a gradient.
            for (std::size_t i = 0; i < source.pixels.size(); ++i) {
                source.pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i / 4 % 13 * 10 + i % 4 * 40);
            }
        }
        const std::string path = PathOf(c.name);
        ASSERT_TRUE(WriteTestImage(path, source, c.format));
        RgbaImage read;
        std::string problem;
        ASSERT_TRUE(ReadImage(path, read, problem)) << problem;
        EXPECT_EQ(read.width, 13u);
        EXPECT_EQ(read.height, 7u);
        ASSERT_EQ(read.pixels.size(), source.pixels.size());
        if (c.exact) {
            EXPECT_TRUE(read.pixels == source.pixels);
        } else {
            // Lossy: near, opaque.
            long difference = 0;
            for (std::size_t i = 0; i < read.pixels.size(); ++i) {
                difference += std::abs(int(read.pixels[i]) - int(source.pixels[i]));
            }
            EXPECT_LT(difference / long(read.pixels.size()), 8);
        }
    }
}

TEST_F(ImageFilesTest, AnImageThatCannotBeReadIsNamedWithTheReason) {
    Make("good.png");
    MakeText("text.png", "this is not a picture at all");
    MakeText("empty.gif", "");
    MakeText("cut.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 64 +X 64\n\x02\x02\x00\x40");
    {
        // A real PNG cut short in its header.
        const std::string whole = Make("whole.png", TestImageFormat::Png, 64, 64);
        std::ifstream in(whole, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
        MakeText("cut.png", bytes.substr(0, 20));
    }
    MakeText("bomb.png", HandMadePng(16000, 16000, 8, 0, [](std::uint32_t) {
                 return std::string(16001, '\0');
             }));
    const std::string taken = "PNG, JPEG, BMP, TGA and GIF are)";
    const struct {
        const char* name;
        std::string reason;
    } cases[] = {
        {"text.png", "format not taken (" + taken},
        {"empty.gif", "empty"},
        {"cut.hdr", "format not taken (HDR; " + taken},
        {"cut.png", "truncated"},
        {"bomb.png", "too large: 16000 x 16000, more than the 67108864 pixels an image may hold"},
        {"missing.png", "No such file or directory"},
        {"", ""},  // the folder itself: the system's words
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ImageFile> images = {{"good", PathOf("good.png")}, {c.name, PathOf(c.name)}};
        std::string problem;
        EXPECT_FALSE(ReadImageSizes(images, problem));
        const std::string start = "cannot read '" + PathOf(c.name) + "': ";
        EXPECT_EQ(problem.rfind(start, 0), 0u) << problem;
        EXPECT_GT(problem.size(), start.size()) << problem;
        if (!c.reason.empty()) {
            EXPECT_EQ(problem, start + c.reason);
        }
        EXPECT_EQ(images[0].width, 3u);
        EXPECT_EQ(images[0].height, 2u);
    }
}

TEST_F(ImageFilesTest, SizesComeFromHeadersAndPixelsAreDecodedOnlyWhenRead) {
    // A header of 3 x 2 over rows that no filter makes: only decoding sees.
    MakeText("rows.png", HandMadePng(3, 2, 8, 6, [](std::uint32_t) {
                 return std::string(13, '\x09');
             }));
    std::vector<ImageFile> images = {{"rows", PathOf("rows.png")}};
    std::string problem;
    ASSERT_TRUE(ReadImageSizes(images, problem)) << problem;
    EXPECT_EQ(images[0].width, 3u);
    EXPECT_EQ(images[0].height, 2u);
    RgbaImage image;
    EXPECT_FALSE(ReadImage(PathOf("rows.png"), image, problem));
    EXPECT_EQ(problem, "corrupt: invalid filter");
}

TEST_F(ImageFilesTest, CopiesAreFoundByTheirPixelsAndAHashCollisionMakesNone) {
    // a; b, a's pixels in a TGA; c, a with one byte changed; d, a's size and
    // other pixels; e, b again.
    const RgbaImage a = TestPattern(5, 4, 3, true);
    RgbaImage c = a;
    c.pixels[41] ^= 0x10;
    const std::pair<const char*, const RgbaImage*> files[] = {
        {"a.png", &a}, {"b.tga", &a}, {"c.png", &c}, {"d.png", nullptr}, {"e.png", &a}};
    const RgbaImage d = TestPattern(5, 4, 4, true);
    std::vector<ImageFile> images;
    for (const auto& [name, image] : files) {
        ASSERT_TRUE(WriteTestImage(PathOf(name), image ? *image : d,
                                   name[2] == 't' ? TestImageFormat::Tga : TestImageFormat::Png));
        images.push_back({name, PathOf(name)});
    }
    // With every image of one hash, only the bytes tell them apart.
    for (const auto hashOf : {static_cast<std::size_t (*)(std::string_view)>(nullptr),
                              +[](std::string_view) { return std::size_t{7}; }}) {
        SCOPED_TRACE(hashOf == nullptr ? "std::hash" : "one hash");
        std::string problem;
        ASSERT_TRUE(ReadImageSizes(images, problem)) << problem;
        for (ImageFile& image : images) {
            image.copyOf.reset();
        }
        ASSERT_TRUE(ReadImagePixels(images, false, true, problem, hashOf)) << problem;
        const std::optional<std::size_t> expected[] = {{}, 0, {}, {}, 0};
        for (std::size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].copyOf, expected[i]) << images[i].name;
        }
    }
}

TEST(ImageNameTest, TheExtensionsOfTheFormatsTakenInAnyCase) {
    for (const char* name : {"a.png", "a.PNG", "b/c.jpg", "c.jpeg", "d.JPE", "e.bmp", "f.gif",
                             "g.tga"}) {
        EXPECT_TRUE(IsImageName(name)) << name;
    }
    // A name that is all extension is a hidden file, not an image.
    for (const char* name : {"png", ".png", ".JPEG", ".png.txt", "a.json", "a.svg", "a.webp",
                             "apng", "", "sub/.png", "s.d/.gif", "h.psd", "i.hdr", "j.pic", "k.pnm", "l.ppm", "m.pgm"}) {
        EXPECT_FALSE(IsImageName(name)) << name;
    }
}

}  // namespace
