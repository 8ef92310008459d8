#include "LayoutTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Packing.h"
#include "Palette.h"
#include "RandomSource.h"
#include "Render.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

Result RunTool(std::vector<const char*> args) {
    args.insert(args.begin(), "morvane-layout");
    std::ostringstream out, err;
    const int exitCode = RunLayoutTool(static_cast<int>(args.size()), args.data(), out, err);
    return {exitCode, out.str(), err.str()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LayoutToolTest, BadInputIsRefusedWithUsage) {
    const struct {
        std::vector<const char*> args;
        const char* problem;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--generations"}, "--generations needs a value"},
        {{"--generations", "x3"}, "--generations needs a whole number"},
        {{"--generations", "-1"}, "--generations needs a whole number"},
        {{"--generations", "3.5"}, "--generations needs a whole number"},
        {{"--generations", "0"}, "between 1 and 100000"},
        {{"--generations", "100001"}, "between 1 and 100000"},
        {{"--generations", "99999999999"}, "--generations needs a whole number"},
        {{"--seed", "abc"}, "--seed needs a whole number"},
        {{"--seed", "4294967296"}, "--seed needs a whole number"},
        {{"--csv", "--seed"}, "--seed needs a value"},
        {{"--generation", "2"}, "--generation goes with --png"},
        {{"--png", "a.png", "--generation", "0"}, "between 1 and 100000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        const Result result = RunTool(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        const std::vector<std::string> lines = Lines(result.err);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[0].find(c.problem), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1].rfind("usage: morvane-layout", 0), 0u) << lines[1];
    }
}

TEST(LayoutToolTest, CsvRowsAreTheProgramsGenerations) {
    const Result result = RunTool({"--generations", "3", "--csv"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u + 3u * kRectsPerGeneration);
    EXPECT_EQ(lines[0], "generation,index,width,height,x,y,colour");

    // The program's order of draws: seed 0, a generation, a colour offset...
    RandomSource::Seed(0);
    for (int generation = 1; generation <= 3; ++generation) {
        PackRectList rects;
        GenerateRects(rects);
        const auto colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
        if (generation == 1) {
            EXPECT_EQ(colourOffset, 1202u);
        }
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const PackRect& r = rects[i];
            const std::string expected =
                std::to_string(generation) + ',' + std::to_string(i) + ',' +
                std::to_string(r.width) + ',' + std::to_string(r.height) + ',' +
                std::to_string(r.x) + ',' + std::to_string(r.y) + ',' +
                std::to_string(PaletteIndex(colourOffset, static_cast<std::uint32_t>(i)));
            ASSERT_EQ(lines[1 + (generation - 1) * kRectsPerGeneration + i], expected);
        }
    }
    // 1202 mod 14: the largest rectangle of generation 1 is olive.
    EXPECT_EQ(lines[1].substr(lines[1].rfind(',')), ",12");
}

TEST(LayoutToolTest, SeedOptionChangesTheSequence) {
    const Result zero = RunTool({"--csv", "--seed", "0"});
    const Result byDefault = RunTool({"--csv"});
    const Result other = RunTool({"--csv", "--seed", "1"});
    EXPECT_EQ(zero.out, byDefault.out);
    EXPECT_NE(zero.out, other.out);
}

TEST(LayoutToolTest, TextSummarisesEachGeneration) {
    const Result result = RunTool({"--generations", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);

    RandomSource::Seed(0);
    PackRectList rects;
    GenerateRects(rects);
    std::size_t placed = 0;
    std::uint64_t area = 0;
    for (const PackRect& r : rects) {
        if (!IsUnplaced(r)) {
            ++placed;
            area += Area(r);
        }
    }
    ASSERT_FALSE(lines.empty());
    const std::string summary = lines[0];
    EXPECT_EQ(summary.rfind("generation 1: " + std::to_string(placed) + " placed, " +
                                std::to_string(kRectsPerGeneration - placed) + " unplaced, area " +
                                std::to_string(area) + " of 262144 (",
                            0),
              0u)
        << summary;
    EXPECT_NE(summary.find("% filled), colour offset 1202"), std::string::npos) << summary;
    // Two blocks of a summary, a heading and the rows, one blank line apart.
    ASSERT_EQ(lines.size(), 2u * (2 + kRectsPerGeneration) + 1);
    EXPECT_EQ(lines[2 + kRectsPerGeneration], "");
    EXPECT_EQ(lines[3 + kRectsPerGeneration].rfind("generation 2: ", 0), 0u);
}

TEST(LayoutToolTest, PngShowsTheChosenGeneration) {
    const std::string path = ::testing::TempDir() + "morvane-layout-test.png";
    const Result result = RunTool({"--png", path.c_str(), "--generation", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");

    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    const std::vector<std::uint8_t> written(pixels, pixels + width * height * 3);
    stbi_image_free(pixels);
    std::remove(path.c_str());

    RandomSource::Seed(0);
    PackRectList rects;
    GenerateRects(rects);
    RandomSource::Next();
    GenerateRects(rects);
    const auto colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 512);
    EXPECT_TRUE(written == RenderGeneration(rects, colourOffset));
}

TEST(LayoutToolTest, PngThatCannotBeWrittenFails) {
    const Result result = RunTool({"--png", "no-such-folder/x.png"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("cannot write"), std::string::npos);
}

}  // namespace
