#include "ImageMemory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TestImages.h"

using namespace morvane;

namespace {

namespace fs = std::filesystem;

// The fuzz target's seeds: real files of every format taken, a folder a
// format, some cut short ("cut-"), some that the fuzz target found stb
// faulting on ("bad-"), and some of the formats refused.
#ifdef _WIN32
const fs::path kSeeds = "Z:" MORVANE_IMAGE_SEEDS;
#else
const fs::path kSeeds = MORVANE_IMAGE_SEEDS;
#endif

std::string BytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The header and the decoder must refuse `bytes` alike, with `problem`.
void ExpectRefused(const std::string& bytes, const std::string& problem) {
    std::uint32_t width = 0, height = 0;
    std::string why;
    EXPECT_FALSE(ReadImageHeader(bytes, width, height, why));
    EXPECT_EQ(why, problem);
    RgbaImage image;
    why.clear();
    EXPECT_FALSE(DecodeImage(std::string(bytes), image, why));
    EXPECT_EQ(why, problem);
    EXPECT_TRUE(image.pixels.empty());
}

// A 1 x 1 grey PNG whose header then declares width x height: stb reads
// the header's size before anything that could tell.
std::string PngHeaderOf(std::uint32_t width, std::uint32_t height) {
    std::string png = HandMadePng(1, 1, 8, 0, [](std::uint32_t) { return std::string(2, '\0'); });
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    return png;
}

TEST(ImageMemoryTest, EveryFormatTakenHasTheSizeOfItsHeaderAndEveryCutIsTruncated) {
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSeeds)) {
        const std::string name = entry.path().lexically_relative(kSeeds).generic_string();
        if (!entry.is_regular_file() || name.rfind("not-taken/", 0) == 0 ||
            entry.path().filename().string().rfind("cut-", 0) == 0 ||
            entry.path().filename().string().rfind("bad-", 0) == 0) {
            continue;
        }
        SCOPED_TRACE(name);
        ++files;
        const std::string bytes = BytesOf(entry.path());
        std::uint32_t width = 0, height = 0;
        std::string problem;
        ASSERT_TRUE(ReadImageHeader(bytes, width, height, problem)) << problem;
        RgbaImage image;
        ASSERT_TRUE(DecodeImage(std::string(bytes), image, problem)) << problem;
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        EXPECT_EQ(image.pixels.size(), std::size_t{width} * height * 4);
        for (const std::size_t quarters : {1, 2, 3}) {
            SCOPED_TRACE(quarters);
            const std::string cut = bytes.substr(0, bytes.size() * quarters / 4);
            problem.clear();
            EXPECT_FALSE(DecodeImage(std::string(cut), image, problem));
            EXPECT_EQ(problem, "truncated");
            // Where the header survives, it is the header's size.
            if (ReadImageHeader(cut, width, height, problem)) {
                EXPECT_EQ(width, image.width);
            }
        }
    }
    EXPECT_GE(files, 20);
}

TEST(ImageMemoryTest, FormatsNotTakenAreRefusedByTheirFirstBytes) {
    const std::string taken = "PNG, JPEG, BMP, TGA and GIF are)";
    const struct {
        const char* name;
        std::string bytes;
        std::string problem;
    } cases[] = {
        // Decoded, a Radiance file cut short spun for ever.
        {"a cut HDR", BytesOf(kSeeds / "not-taken/cut.hdr"), "format not taken (HDR; " + taken},
        {"an HDR", BytesOf(kSeeds / "not-taken/rgb.hdr"), "format not taken (HDR; " + taken},
        // Decoded, 16-bit PNM was read past the end of its buffer.
        {"a 16-bit PGM", BytesOf(kSeeds / "not-taken/grey16.pgm"), "format not taken (PNM; " + taken},
        {"a 16-bit PGM of 3000 x 3000 in its header",
         "P5\n3000 3000\n65535\n" + std::string(64, '\x7f'), "format not taken (PNM; " + taken},
        {"a PPM", BytesOf(kSeeds / "not-taken/rgb.ppm"), "format not taken (PNM; " + taken},
        {"a PSD", "8BPS\0\1\0\0\0\0\0\0\0\3\0\0\0\4\0\0\0\4\0\x08\0\3" + std::string(64, '\0'),
         "format not taken (PSD; " + taken},
        {"a PIC", "\x53\x80\xf6\x34" + std::string(84, ' ') + "PICT" + std::string(64, '\0'),
         "format not taken (PIC; " + taken},
        {"a run-length BMP", BytesOf(kSeeds / "not-taken/rle8.bmp"),
         "format not taken (compressed BMP; " + taken},
        {"text", "this is not a picture at all", "format not taken (" + taken},
        {"nothing", "", "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty() && c.problem != "empty");
        ExpectRefused(c.bytes, c.problem);
    }
}

TEST(ImageMemoryTest, JpegsThatStbWouldDecodeOutOfBoundsAreRefusedBeforeIt) {
    // The seed's AC table of 498 codes, its 11-bit count cut from 255 to 14:
    // 257 codes, one more than there is room for.
    std::string codes257 = BytesOf(kSeeds / "jpeg/bad-huffman-257.jpg");
    ASSERT_EQ(codes257.at(308), '\xff');
    codes257[308] = 14;
    const struct {
        const char* name;
        std::string bytes;
        std::string problem;
    } cases[] = {
        // stb wrote the sizes of 257 codes into room for 256.
        {"jpeg/bad-huffman-257.jpg", BytesOf(kSeeds / "jpeg/bad-huffman-257.jpg"),
         "corrupt: a Huffman table of more than 256 codes"},
        {"a table of exactly 257 codes", codes257,
         "corrupt: a Huffman table of more than 256 codes"},
        // stb read an AC table never defined from uninitialised memory.
        {"jpeg/bad-undefined-table.jpg", BytesOf(kSeeds / "jpeg/bad-undefined-table.jpg"),
         "corrupt: a scan uses a Huffman table never defined"},
        // stb multiplied by a quantisation table never defined: overflow.
        {"jpeg/bad-undefined-quantisation.jpg",
         BytesOf(kSeeds / "jpeg/bad-undefined-quantisation.jpg"),
         "corrupt: a scan uses a quantisation table never defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.bytes, c.problem);
    }
}

TEST(ImageMemoryTest, AHeaderOverThePixelLimitIsTooLargeBeforeAnyPixelIsDecoded) {
    // A decompression bomb: 256 MB of grey pixels in a quarter of a MB.
    const std::string bomb = HandMadePng(16000, 16000, 8, 0, [](std::uint32_t) {
        return std::string(16001, '\0');
    });
    ASSERT_LT(bomb.size(), 300'000u);
    const std::string more = "pixels an image may hold";
    ExpectRefused(bomb, "too large: 16000 x 16000, more than the 67108864 " + more);
    ExpectRefused(PngHeaderOf(8192, 8193), "too large: 8192 x 8193, more than the 67108864 " + more);
    std::uint32_t width = 0, height = 0;
    std::string problem;
    EXPECT_TRUE(ReadImageHeader(PngHeaderOf(8192, 8192), width, height, problem)) << problem;
    EXPECT_EQ(std::uint64_t{width} * height, kMaxImagePixels);
}

TEST(ImageMemoryTest, SixteenBitPngsKeepTheHighByteOfEachChannel) {
    const struct {
        const char* name;
        int colourType;
        std::string row;
        std::vector<std::uint8_t> pixels;
    } cases[] = {
        {"RGBA", 6, std::string("\0\x12\x34\x56\x78\x9a\xbc\xde\xf0\xff\x01\x80\x00\x00\x00\x07\xff", 17),
         {0x12, 0x56, 0x9a, 0xde, 0xff, 0x80, 0x00, 0x07}},
        {"grey", 0, std::string("\0\xab\xcd\x01\x02", 5), {0xab, 0xab, 0xab, 0xff, 0x01, 0x01, 0x01, 0xff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage image;
        std::string problem;
        ASSERT_TRUE(DecodeImage(HandMadePng(2, 1, 16, c.colourType, [&](std::uint32_t) { return c.row; }),
                                image, problem))
            << problem;
        EXPECT_EQ(image.width, 2u);
        EXPECT_EQ(image.pixels, c.pixels);
    }
}


// A width x height image whose pixels are all coloured but transparent,
// save those listed, which are opaque.
RgbaImage WithVisible(std::uint32_t width, std::uint32_t height,
                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& visible) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(std::size_t{width} * height * 4, 0x7F);
    for (std::size_t at = 3; at < image.pixels.size(); at += 4) {
        image.pixels[at] = 0;
    }
    for (const auto& [x, y] : visible) {
        image.pixels[(std::size_t{y} * width + x) * 4 + 3] = 0xFF;
    }
    return image;
}

TEST(ImageMemoryTest, TrimmingKeepsTheSmallestPartThatHoldsEveryVisiblePixel) {
    struct Case {
        const char* what;
        std::uint32_t width, height;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> visible;
        PackRect kept;
    };
    const Case cases[] = {
        {"no margin", 3, 2, {{0, 0}, {2, 1}}, {3, 2, 0, 0}},
        {"a margin on the left", 5, 2, {{2, 0}, {4, 1}}, {3, 2, 2, 0}},
        {"a margin on the right", 5, 2, {{0, 0}, {1, 1}}, {2, 2, 0, 0}},
        {"a margin on top", 2, 6, {{0, 4}, {1, 5}}, {2, 2, 0, 4}},
        {"a margin below", 2, 6, {{0, 0}, {1, 2}}, {2, 3, 0, 0}},
        {"margins all round", 9, 7, {{3, 2}, {5, 4}}, {3, 3, 3, 2}},
        // The leftmost and the rightmost pixels lie in rows of their own.
        {"columns from different rows", 8, 8, {{6, 1}, {2, 3}, {4, 6}}, {5, 6, 2, 1}},
        {"one visible pixel", 4, 4, {{3, 3}}, {1, 1, 3, 3}},
        {"a one-pixel image", 1, 1, {{0, 0}}, {1, 1, 0, 0}},
        {"nothing visible", 6, 3, {}, {1, 1, 0, 0}},
        {"a transparent one-pixel image", 1, 1, {}, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RgbaImage image = WithVisible(c.width, c.height, c.visible);
        const PackRect kept = TrimmedArea(image);
        EXPECT_EQ(kept, c.kept) << kept.width << "x" << kept.height << " at " << kept.x << ","
                                << kept.y;
        const RgbaImage part = CropImage(image, kept);
        ASSERT_EQ(part.width, c.kept.width);
        ASSERT_EQ(part.height, c.kept.height);
        for (std::uint32_t y = 0; y < part.height; ++y) {
            for (std::uint32_t x = 0; x < part.width; ++x) {
                const std::size_t from =
                    (std::size_t(c.kept.y + std::int32_t(y)) * c.width + c.kept.x + x) * 4;
                EXPECT_TRUE(std::equal(&part.pixels[(std::size_t{y} * part.width + x) * 4],
                                       &part.pixels[(std::size_t{y} * part.width + x) * 4 + 4],
                                       &image.pixels[from]))
                    << x << "," << y;
            }
        }
    }
}

}  // namespace
