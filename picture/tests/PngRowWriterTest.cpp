/*
 * Writes PNG files through PngRowWriter and reads them back, and checks what is left when writing
 * fails. Rows go in through AddRows in any grouping, Finish ends the picture, and Error holds the
 * reason after a failure. A second route, PngImageData followed by a deflate of the caller's and
 * PngOfStream, is held to the same bytes as the writer's file. Each test works in its own folder,
 * so leftovers show up by listing it.
 */
#include "PngRowWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FolderPerTest.h"
#include "ImageFiles.h"
#include "ImageMemory.h"

using namespace morvane;

namespace {

class PngRowWriterTest : public FolderPerTest {
protected:
    PngRowWriterTest() : FolderPerTest("png-rows-") {}

    // Looks at the folder and not at one path, so a leftover under any name counts.
    bool Empty() const { return std::filesystem::is_empty(folder_); }
};

// Pixels that differ everywhere, so that no row or column can be lost or
// swapped unnoticed, and compress badly, so that a large picture takes
// many chunks.
std::vector<std::uint8_t> Noise(std::size_t bytes, std::uint32_t seed) {
    std::vector<std::uint8_t> data(bytes);
    for (std::uint8_t& byte : data) {
        // The unsigned product wraps modulo 2^32, which is well defined. The byte is taken from
        // bits 16 to 23, because the lowest bits of such a generator repeat after a few steps.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    return data;
}

TEST_F(PngRowWriterTest, EveryKindOfPixelReadsBackAsWrittenInRowsOfAnyCount) {
    // Red lies in the low byte: 0x000000FF has to read back as 255, 0, 0.
    const std::vector<std::uint32_t> colours = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF};
    const struct {
        const char* name;
        PngPixels pixels;
        std::size_t bytes;
        std::uint32_t width, height;
    } cases[] = {
        {"rgb", PngPixels::Rgb, 3, 7, 5},
        {"rgba", PngPixels::Rgba, 4, 7, 5},
        {"indexed", PngPixels::Indexed, 1, 7, 5},
        // Some megabytes that do not compress: dozens of chunks.
        {"rgba, large", PngPixels::Rgba, 4, 1500, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(std::string(c.name) + ".png");
        std::vector<std::uint8_t> data = Noise(c.bytes * c.width * c.height, c.width);
        if (c.pixels == PngPixels::Indexed) {
            // Keeps every index inside the colour table: with four colours a byte of 7 becomes 3.
            for (std::uint8_t& index : data) {
                index %= colours.size();
            }
        }
        {
            PngRowWriter png(path, c.width, c.height, c.pixels, colours);
            // One row, then two, then the rest.
            const std::size_t row = c.bytes * c.width;
            ASSERT_TRUE(png.AddRows(data.data(), 1)) << png.Error();
            ASSERT_TRUE(png.AddRows(data.data() + row, 2)) << png.Error();
            // That is 2 rows of the 5-row pictures and 697 of the 700-row one, so both small and
            // very large calls are covered.
            ASSERT_TRUE(png.AddRows(data.data() + 3 * row, c.height - 3)) << png.Error();
            ASSERT_TRUE(png.Finish()) << png.Error();
        }
        RgbaImage read;
        std::string problem;
        ASSERT_TRUE(ReadImage(path, read, problem)) << problem;
        ASSERT_EQ(read.width, c.width);
        ASSERT_EQ(read.height, c.height);
        std::vector<std::uint8_t> expected;
        // The reader gives four bytes a pixel whatever was stored, so the expected picture is
        // widened to that: an index is looked up in the table, and a pixel without alpha gets 255.
        for (std::size_t i = 0; i < data.size(); i += c.bytes) {
            if (c.pixels == PngPixels::Indexed) {
                const std::uint32_t colour = colours[data[i]];
                expected.insert(expected.end(),
                                {std::uint8_t(colour), std::uint8_t(colour >> 8),
                                 std::uint8_t(colour >> 16), 255});
            } else {
                expected.insert(expected.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                                data.begin() + static_cast<std::ptrdiff_t>(i + 3));
                expected.push_back(c.pixels == PngPixels::Rgba ? data[i + 3] : 255);
            }
        }
        EXPECT_TRUE(read.pixels == expected);
    }
}

// The page makes its PNG around the browser's deflate: with zlib's in its
// place, the halves must make the writer's very file.
TEST_F(PngRowWriterTest, ImageDataCompressedByZlibWrapsIntoTheWritersFileByteForByte) {
    const struct {
        const char* name;
        std::uint32_t width, height;
        bool noise;
    } cases[] = {
        {"one pixel", 1, 1, true},
        {"transparent", 300, 200, false},
        // Some megabytes that do not compress: dozens of chunks.
        {"large", 1500, 700, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without noise the vector is all zeros, which is a fully transparent picture that
        // compresses very well.
        const std::vector<std::uint8_t> rgba =
            c.noise ? Noise(std::size_t{4} * c.width * c.height, c.width)
                    : std::vector<std::uint8_t>(std::size_t{4} * c.width * c.height);
        const std::string path = PathOf(std::string(c.name) + ".png");
        {
            PngRowWriter png(path, c.width, c.height, PngPixels::Rgba);
            ASSERT_TRUE(png.AddRows(rgba.data(), c.height)) << png.Error();
            ASSERT_TRUE(png.Finish()) << png.Error();
        }
        // Binary mode matters on Windows, where text mode would alter the line ends that a PNG's
        // signature contains.
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as the
        // declaration of a function.
        const std::string written((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());

        std::string data;
        ASSERT_TRUE(PngImageData(rgba.data(), c.width, c.height, data));
        // compressBound gives the largest size the result can take, so the buffer cannot be too
        // small for noise.
        std::vector<std::uint8_t> stream(compressBound(static_cast<uLong>(data.size())));
        // Goes in as the room in the buffer and comes back as the length of the stream, which is
        // what PngOfStream needs.
        uLongf length = static_cast<uLongf>(stream.size());
        // compress works at zlib's default level, so the files stay equal only while the writer's
        // own settings yield the same stream.
        ASSERT_EQ(compress(stream.data(), &length, reinterpret_cast<const Bytef*>(data.data()),
                           static_cast<uLong>(data.size())),
                  Z_OK);
        std::string png;
        ASSERT_TRUE(PngOfStream(stream.data(), length, c.width, c.height, png));
        EXPECT_EQ(png.size(), written.size());
        // Compared as a truth value, since EXPECT_EQ would print both strings, megabytes of them,
        // on a mismatch. It has to come before `png` is moved into DecodeImage.
        EXPECT_TRUE(png == written) << "the wrapped stream differs from the writer's file";
        RgbaImage decoded;
        std::string problem;
        ASSERT_TRUE(DecodeImage(std::move(png), decoded, problem)) << problem;
        EXPECT_TRUE(decoded.pixels == rgba);
    }
    // The outputs start out filled, so a call that fails without clearing them is noticed.
    std::string png = "left";
    EXPECT_FALSE(PngOfStream(nullptr, 0, 2, 2, png));
    EXPECT_TRUE(png.empty());
    const std::uint8_t pixel[4] = {};
    std::string data = "left";
    EXPECT_FALSE(PngImageData(pixel, 0, 1, data));
    EXPECT_TRUE(data.empty());
}

TEST_F(PngRowWriterTest, APictureWithRowsMissingOrTooManyLeavesNothing) {
    // Enough for three rows of four RGB pixels, 36 bytes, so the call with one row too many still
    // points at real memory.
    const std::vector<std::uint8_t> rows(3 * 4 * 3);
    {
        PngRowWriter png(PathOf("short.png"), 4, 3, PngPixels::Rgb);
        ASSERT_TRUE(png.AddRows(rows.data(), 2));
        EXPECT_FALSE(png.Finish());
        EXPECT_EQ(png.Error(), "cannot write '" + PathOf("short.png") +
                                   "': the picture ended after 2 of its 3 rows");
    }
    {
        PngRowWriter png(PathOf("long.png"), 4, 2, PngPixels::Rgb);
        EXPECT_FALSE(png.AddRows(rows.data(), 3));
        // The refusal sticks: Finish fails too, and the message stays that of the surplus row.
        EXPECT_FALSE(png.Finish());
        EXPECT_EQ(png.Error(), "cannot write '" + PathOf("long.png") +
                                   "': more rows than the picture has");
    }
    {
        PngRowWriter png(PathOf("empty.png"), 0, 2, PngPixels::Rgb);
        EXPECT_FALSE(png.Finish());
        PngRowWriter noColours(PathOf("nocolours.png"), 2, 2, PngPixels::Indexed);
        // No row was added either, but the complaint about the colours is the one that stands.
        EXPECT_FALSE(noColours.Finish());
        EXPECT_EQ(noColours.Error(), "cannot write '" + PathOf("nocolours.png") +
                                         "': an indexed picture needs 1 to 256 colours");
    }
    // Checked after the blocks above have ended, so that each writer has been destroyed by then.
    EXPECT_TRUE(Empty());
}

TEST_F(PngRowWriterTest, AFileThatCannotBeMadeSaysWhy) {
    const std::string path = PathOf("no-such-folder/picture.png");
    PngRowWriter png(path, 2, 2, PngPixels::Rgba);
    // The constructor does not throw; the error is there before any row is added.
    EXPECT_FALSE(png.Error().empty());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the system's reason open.
    EXPECT_EQ(png.Error().rfind("cannot write '" + path + "': ", 0), 0u) << png.Error();
    const std::vector<std::uint8_t> rows(2 * 2 * 4);
    EXPECT_FALSE(png.AddRows(rows.data(), 2));
    EXPECT_FALSE(png.Finish());
}

}  // namespace
