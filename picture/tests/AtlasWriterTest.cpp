#include "AtlasWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FolderPerTest.h"
#include "ImageFiles.h"
#include "PngWriter.h"
#include "TestImages.h"

using namespace morvane;

namespace {

class AtlasWriterTest : public FolderPerTest {
protected:
    AtlasWriterTest() : FolderPerTest("atlas-") {}
};

// The w x h part of `image` from (x, y).
std::vector<std::uint8_t> Part(const RgbaImage& image, std::uint32_t x, std::uint32_t y,
                               std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> part;
    for (std::uint32_t row = y; row < y + h; ++row) {
        const auto start = image.pixels.begin() + static_cast<std::ptrdiff_t>((std::size_t{row} * image.width + x) * 4);
        part.insert(part.end(), start, start + static_cast<std::ptrdiff_t>(w) * 4);
    }
    return part;
}

TEST_F(AtlasWriterTest, EveryPieceHoldsItsSourcesPixelsAndTheRestIsTransparent) {
    struct Source {
        const char* name;
        TestImageFormat format;
        PackRect rect;
        bool alpha;
    };
    // Wide enough that a band is some 200 rows: pieces cross its edges.
    std::vector<Source> sources = {
        {"a.png", TestImageFormat::Png, {40, 300, 0, 0}, true},
        {"b.jpg", TestImageFormat::Jpeg, {33, 17, 40, 210}, false},
        {"c.bmp", TestImageFormat::Bmp, {1, 1, 299, 999}, false},
        {"d.tga", TestImageFormat::Tga, {250, 3, 50, 0}, true},
    };
    if (CanWriteTestGif()) {
        sources.push_back({"e.gif", TestImageFormat::Gif, {20, 500, 280, 400}, false});
    }
    std::vector<AtlasPiece> pieces;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Source& s = sources[i];
        ASSERT_TRUE(WriteTestImage(PathOf(s.name),
                                   TestPattern(s.rect.width, s.rect.height,
                                               static_cast<std::uint32_t>(i), s.alpha),
                                   s.format));
        pieces.push_back({PathOf(s.name), s.rect});
    }
    std::string problem;
    ASSERT_EQ(WriteAtlas(PathOf("atlas.png"), 300, 1000, pieces, problem), AtlasResult::Written)
        << problem;

    RgbaImage atlas;
    ASSERT_TRUE(ReadImage(PathOf("atlas.png"), atlas, problem)) << problem;
    ASSERT_EQ(atlas.width, 300u);
    ASSERT_EQ(atlas.height, 1000u);
    std::vector<bool> covered(300 * 1000);
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        RgbaImage source;
        ASSERT_TRUE(ReadImage(PathOf(s.name), source, problem)) << problem;
        const std::uint32_t x = static_cast<std::uint32_t>(s.rect.x);
        const std::uint32_t y = static_cast<std::uint32_t>(s.rect.y);
        EXPECT_TRUE(Part(atlas, x, y, s.rect.width, s.rect.height) == source.pixels);
        for (std::uint32_t row = y; row < y + s.rect.height; ++row) {
            for (std::uint32_t column = x; column < x + s.rect.width; ++column) {
                covered[row * 300 + column] = true;
            }
        }
    }
    std::size_t visible = 0;
    for (std::size_t i = 0; i < covered.size(); ++i) {
        if (!covered[i]) {
            visible += atlas.pixels[i * 4 + 3] != 0;
        }
    }
    EXPECT_EQ(visible, 0u);
}

TEST_F(AtlasWriterTest, TurnedAndExtrudedPiecesAcrossBandsAreThePiecesCopiedWhole) {
    // Each piece's extrusion reaches into the band above its frame, or its
    // frame into the band below, so that a piece read only for its frame's
    // rows, or let go after them, shows.
    const std::uint32_t width = 300, height = 700;
    const auto band = static_cast<std::int32_t>(BandRows(width * 4));
    ASSERT_LT(2 * band + 40, static_cast<std::int32_t>(height));
    struct Piece {
        PackRect rect;
        PieceCopy how;
    };
    const Piece cases[] = {
        {{40, 30, 5, band + 1}, {true, 3}},
        {{25, 12, 100, band - 13}, {false, 2}},
        {{9, 50, 200, 2 * band - 5}, {true, 4, true}},
        {{1, 1, 299, 699}, {false, 1, true}},
        {{7, 3, 150, 0}, {true}},
    };
    std::vector<AtlasPiece> pieces;
    std::vector<std::uint8_t> whole(std::size_t{width} * height * 4, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Piece& c = cases[i];
        const std::string path = PathOf("p" + std::to_string(i) + ".png");
        const RgbaImage image =
            TestPattern(c.rect.width, c.rect.height, static_cast<std::uint32_t>(i), true);
        ASSERT_TRUE(WriteTestImage(path, image, TestImageFormat::Png));
        AtlasPiece piece{path, c.rect};
        piece.how = c.how;
        pieces.push_back(piece);
        CopyPieceRows(image.pixels.data(), c.rect, c.how, width, height, 0, height, whole.data());
    }
    std::string problem;
    ASSERT_EQ(WriteAtlas(PathOf("atlas.png"), width, height, pieces, problem),
              AtlasResult::Written)
        << problem;
    RgbaImage atlas;
    ASSERT_TRUE(ReadImage(PathOf("atlas.png"), atlas, problem)) << problem;
    ASSERT_EQ(atlas.pixels.size(), whole.size());
    for (std::size_t at = 0; at < whole.size(); at += 4) {
        ASSERT_TRUE(std::equal(&whole[at], &whole[at + 4], &atlas.pixels[at]))
            << "pixel " << at / 4 % width << "," << at / 4 / width;
    }
}

TEST_F(AtlasWriterTest, AnImageThatCannotBeReadOrChangedSizeLeavesNothing) {
    ASSERT_TRUE(WriteTestImage(PathOf("good.png"), TestPattern(4, 4, 0), TestImageFormat::Png));
    std::ofstream(folder_ / "bad.png") << "no picture";
    ASSERT_TRUE(WriteTestImage(PathOf("taller.png"), TestPattern(4, 8, 0), TestImageFormat::Png));
    const struct {
        const char* name;
        PackRect rect;
        std::string problem;
    } cases[] = {
        {"bad.png", {4, 4, 10, 10}, "cannot read '" + PathOf("bad.png") +
                                   "': format not taken (PNG, JPEG, BMP, TGA and GIF are)"},
        {"good.png", {5, 4, 10, 10},
         "cannot read '" + PathOf("good.png") + "': it is 4x4 now, not the 5x4 it was"},
        {"taller.png", {4, 4, 10, 10},
         "cannot read '" + PathOf("taller.png") + "': it is 4x8 now, not the 4x4 it was"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AtlasPiece> pieces = {{PathOf("good.png"), {4, 4, 0, 0}},
                                                {PathOf(c.name), c.rect}};
        std::string problem;
        EXPECT_EQ(WriteAtlas(PathOf("atlas.png"), 20, 20, pieces, problem), AtlasResult::BadImage);
        EXPECT_EQ(problem, c.problem);
        EXPECT_FALSE(std::filesystem::exists(folder_ / "atlas.png"));
    }
    std::string problem;
    EXPECT_EQ(WriteAtlas(PathOf("no/atlas.png"), 20, 20, {{PathOf("good.png"), {4, 4, 0, 0}}},
                         problem),
              AtlasResult::OutputFailed);
    EXPECT_EQ(problem.rfind("cannot write '" + PathOf("no/atlas.png") + "': ", 0), 0u) << problem;
}

}  // namespace
