/*
 * Tests WritePng, which takes a whole RGB picture at once. One test reads the file back with
 * ReadPng and compares every byte; the others expect false, with no file left for a bad size and a
 * reason in the optional error text for a bad path.
 */
#include "PngWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FolderPerTest.h"
#include "ReadPng.h"

using namespace morvane;

namespace {

class PngWriterTest : public FolderPerTest {
protected:
    PngWriterTest() : FolderPerTest("png-") {}
};

TEST_F(PngWriterTest, WritesEveryPixelAsGiven) {
    // Not square, so rows and columns cannot be swapped unnoticed.
    const int width = 5, height = 3;
    std::vector<std::uint8_t> rgb(width * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // 45 values in steps of 7, wrapping at 256, are all different, so any two swapped bytes
        // show.
        rgb[i] = static_cast<std::uint8_t>(i * 7);
    }
    const std::string path = PathOf("picture.png");
    ASSERT_TRUE(WritePng(path, rgb, width, height));
    int readWidth = 0, readHeight = 0;
    const std::vector<std::uint8_t> read = ReadPng(path, readWidth, readHeight);
    std::remove(path.c_str());
    EXPECT_EQ(readWidth, width);
    EXPECT_EQ(readHeight, height);
    EXPECT_EQ(read, rgb);
}

TEST_F(PngWriterTest, RefusesPixelsThatDoNotMatchTheSize) {
    const std::string path = PathOf("refused.png");
    const struct {
        int width, height;
        std::size_t bytes;
    } cases[] = {{2, 2, 11}, {2, 2, 13}, {0, 2, 0}, {2, -1, 0}};
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePng(path, std::vector<std::uint8_t>(c.bytes), c.width, c.height))
            << c.width << "x" << c.height << ", " << c.bytes << " bytes";
        EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
    }
}

TEST_F(PngWriterTest, FailureSaysWhatAndWhy) {
    const std::string path = PathOf("no-such-folder/picture.png");
    std::string error;
    EXPECT_FALSE(WritePng(path, std::vector<std::uint8_t>(2 * 2 * 3), 2, 2, &error));
    EXPECT_EQ(error.rfind("cannot write '" + path + "': ", 0), 0u) << error;
    // Longer than the beginning alone means that some reason follows.
    EXPECT_GT(error.size(), ("cannot write '" + path + "': ").size()) << error;
    // The error text may be left out.
    EXPECT_FALSE(WritePng(path, std::vector<std::uint8_t>(2 * 2 * 3), 2, 2));
}

}  // namespace
