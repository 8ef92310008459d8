/*
 * Builds small PNG, JPEG and BMP files as byte strings and checks which of them
 * CarriesColourProfile reports. The helpers nest: BigEndian serves Chunk, whose chunks Png puts
 * around its pixels, and Segment does the same for Jpeg. Two further tests check that such chunks
 * do not alter the decoded pixels and how ColourProfileLine words its message. Strings with null
 * bytes inside are mostly built with an explicit length, since a plain literal would end at the
 * first null.
 */
#include "ColourProfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ImageMemory.h"

using namespace morvane;

namespace {

// Highest byte first, with zero bytes kept: 45455 is 0xB18F and gives 00 00 B1 8F.
std::string BigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A PNG chunk: its length, kind, data and a CRC that nothing here checks.
std::string Chunk(const std::string& kind, const std::string& data) {
    // The length counts the data alone, not the kind or the CRC.
    return BigEndian(static_cast<std::uint32_t>(data.size())) + kind + data + "CRC!";
}

// A 1 x 1 grey PNG with `ancillary` chunks before its pixels and `after`
// after them; stb_image decodes it whatever they are.
std::string Png(const std::string& ancillary, const std::string& after = "") {
    const std::string header = BigEndian(1) + BigEndian(1) + std::string("\x08\x00\x00\x00\x00", 5);
    // zlib of the row: filter 0, grey 0x80.
    const std::string pixels("\x78\x01\x63\x68\x00\x00\x00\x82\x00\x81", 10);
    return "\x89PNG\r\n\x1A\n" + Chunk("IHDR", header) + ancillary + Chunk("IDAT", pixels) +
           after + Chunk("IEND", "");
}

// A JPEG's start and `segments` (each marker with its length and data),
// then the start of a scan and what follows it.
std::string Segment(unsigned char marker, const std::string& data) {
    // A JPEG segment's length includes its own two bytes but not the marker: 65 bytes of data are
    // written as 67. The Exif case is longer than 255 bytes, so there the high byte counts too.
    const std::size_t length = data.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           data;
}

std::string Jpeg(const std::string& segments, const std::string& afterScan = "") {
    return "\xFF\xD8" + segments + Segment(0xDA, std::string(10, '\0')) + afterScan + "\xFF\xD9";
}

// A BMP whose header of `headerSize` bytes names colour space `space`
// (as it stands in the file, little-endian).
std::string Bmp(std::uint32_t headerSize, const std::string& space) {
    std::string bmp = "BM" + std::string(12, '\0');
    std::string header(headerSize, '\0');
    // Lowest byte first, unlike in PNG and JPEG.
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<char>(headerSize >> (8 * i));
    }
    // The colour space stands at byte 56 of the header, so one of 40 bytes has no room for it and
    // `space` is left out; replace would throw std::out_of_range there.
    if (headerSize >= 60) {
        header.replace(56, 4, space);
    }
    return bmp + header;
}

const std::string kGamma = Chunk("gAMA", BigEndian(45455));
const std::string kChromaticities = Chunk("cHRM", std::string(32, '\x01'));
const std::string kStandard = Chunk("sRGB", std::string(1, '\0'));
// The data after the name is no real compressed profile: the chunk's presence is what counts, not
// what it holds.
const std::string kProfile = Chunk("iCCP", std::string("icc\0\0", 5) + "x\x01zlib");
const std::string kIcc = std::string("ICC_PROFILE\0", 12) + "\x01\x01" + "profile";

// In a PNG, iCCP counts even next to sRGB. gAMA and cHRM count only together, in either order, and
// not when sRGB is there. A profile after the pixels or after the start of a JPEG's scan is not
// reported, nor is one in a file cut short before it can be recognised.
TEST(ColourProfileTest, FilesThatTellHowTheirColoursAreShownAreFoundInTheirHeaders) {
    // The oversized chunk starts at byte 33, so its data starts at 41. Adding its length
    // 0xFFFFFFF0 in 32 bits would wrap round to 25, a place before the chunk itself. The JPEG cut
    // to 9 bytes ends three letters into "ICC_PROFILE".
    const struct {
        const char* what;
        std::string bytes;
        bool carries;
    } cases[] = {
        {"PNG with iCCP", Png(kProfile), true},
        {"PNG with gAMA and cHRM", Png(kGamma + kChromaticities), true},
        {"PNG with cHRM and gAMA", Png(kChromaticities + kGamma), true},
        {"PNG with gAMA alone", Png(kGamma), false},
        {"PNG with cHRM alone", Png(kChromaticities), false},
        {"PNG with sRGB", Png(kStandard), false},
        {"PNG with sRGB, gAMA and cHRM", Png(kStandard + kGamma + kChromaticities), false},
        {"PNG with iCCP and sRGB", Png(kStandard + kProfile), true},
        {"PNG with none", Png(Chunk("tEXt", "Comment\0x")), false},
        {"PNG with iCCP after its pixels", Png("", kProfile), false},
        {"PNG whose chunk runs past its end", Png(BigEndian(0xFFFFFFF0) + "tEXt"), false},
        {"PNG cut in its header", Png(kProfile).substr(0, 20), false},
        {"JPEG with ICC_PROFILE", Jpeg(Segment(0xE0, "JFIF\0") + Segment(0xE2, kIcc)), true},
        {"JPEG with Exif, then ICC", Jpeg(Segment(0xE1, "Exif\0\0" + std::string(300, 'e')) +
                                          Segment(0xE2, kIcc)),
         true},
        {"JPEG with fill bytes before ICC", Jpeg("\xFF\xFF" + Segment(0xE2, kIcc)), true},
        {"JPEG with another APP2", Jpeg(Segment(0xE2, std::string("MPF\0", 4) + "data")), false},
        {"JPEG with none", Jpeg(Segment(0xE0, "JFIF\0") + Segment(0xDB, std::string(65, 'q'))),
         false},
        {"JPEG with ICC after its scan", Jpeg("", Segment(0xE2, kIcc)), false},
        {"JPEG cut in a segment", Jpeg(Segment(0xE2, kIcc)).substr(0, 9), false},
        {"BMP with an embedded profile", Bmp(124, "DEBM"), true},
        {"BMP with a linked profile", Bmp(124, "KNIL"), true},
        {"BMP in sRGB", Bmp(124, "BGRs"), false},
        {"BMP of version 3", Bmp(40, "DEBM"), false},
        {"TGA", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\0\0\0\0", 21), false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CarriesColourProfile(c.bytes), c.carries) << c.what;
    }
}

// The fixtures are images a decoder takes: a profile changes nothing in
// the pixels packed.
TEST(ColourProfileTest, AProfileLeavesThePixelsAsTheyAre) {
    // The empty string is the plain image to compare with: all three have to give the same pixel,
    // grey 0x80 in each colour and opaque.
    for (const std::string& ancillary : {std::string(), kProfile, kGamma + kChromaticities}) {
        std::string bytes = Png(ancillary);
        RgbaImage image;
        std::string problem;
        ASSERT_TRUE(DecodeImage(std::move(bytes), image, problem)) << problem;
        EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{0x80, 0x80, 0x80, 0xFF}));
    }
}

// The verb and "its" or "their" go by how many images carry a profile, but "image" or "images"
// goes by the total, hence "1 of 3 images carries". Up to three names are listed and the rest
// counted: five give three and "2 more". With no names the line is empty, however many images
// there are.
TEST(ColourProfileTest, TheLineCountsTheImagesAndNamesTheFirstFew) {
    const struct {
        std::vector<std::string> names;
        std::size_t images;
        std::string line;
    } cases[] = {
        {{}, 4, ""},
        {{"a.png"}, 1,
         "1 of 1 image carries a colour profile, which the atlas does not apply (its pixels "
         "are packed as they are): \"a.png\""},
        {{"b.jpg"}, 3,
         "1 of 3 images carries a colour profile, which the atlas does not apply (its pixels "
         "are packed as they are): \"b.jpg\""},
        {{"a.png", "b/c.jpg"}, 9,
         "2 of 9 images carry a colour profile, which the atlas does not apply (their pixels "
         "are packed as they are): \"a.png\", \"b/c.jpg\""},
        {{"a", "b", "c", "d", "e"}, 5,
         "5 of 5 images carry a colour profile, which the atlas does not apply (their pixels "
         "are packed as they are): \"a\", \"b\", \"c\" and 2 more"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColourProfileLine(c.names, c.images), c.line);
    }
}

}  // namespace
