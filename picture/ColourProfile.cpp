/*
 * Tells from a file's leading bytes whether it is a PNG, JPEG or BMP, and passes it to that
 * format's helper, which looks through the headers without decoding pixels. The helpers rely on
 * the signature having matched and start just after it or at fixed offsets. Separately, the names
 * of the images found are worded into one line for the user.
 */
#include "ColourProfile.h"

#include <cstdint>

namespace morvane {

namespace {

// The caller must make sure that four bytes exist from `at`, as the indexing does not check. Going
// through an unsigned byte keeps values from 0x80 up from turning negative.
std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
    return std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 3])};
}

bool PngCarriesProfile(std::string_view bytes) {
    // A profile chunk settles the answer at once, but these three are only weighed after the walk,
    // since an sRGB chunk may follow the other two.
    bool gamma = false, chromaticities = false, standard = false;
    // Each chunk: its length, its kind, its data and a CRC of 4 bytes.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint64_t length = BigEndian32(bytes, at);
        const std::string_view kind = bytes.substr(at + 4, 4);
        if (kind == "IDAT" || kind == "IEND") {
            break;
        }
        if (kind == "iCCP") {
            return true;
        }
        gamma = gamma || kind == "gAMA";
        chromaticities = chromaticities || kind == "cHRM";
        standard = standard || kind == "sRGB";
        // 64 bits: a length near 2^32 must not wrap a 32-bit size.
        const std::uint64_t next = std::uint64_t{at} + 12 + length;
        if (next > bytes.size()) {
            break;
        }
        at = static_cast<std::size_t>(next);
    }
    return gamma && chromaticities && !standard;
}

bool JpegCarriesProfile(std::string_view bytes) {
    // The explicit 12 keeps the closing zero byte in the name; without it the view would end at 11
    // characters.
    constexpr std::string_view kIccName("ICC_PROFILE\0", 12);
    for (std::size_t at = 2; at + 4 <= bytes.size();) {
        if (static_cast<std::uint8_t>(bytes[at]) != 0xFF) {
            return false;
        }
        const auto marker = static_cast<std::uint8_t>(bytes[at + 1]);
        // Fill bytes, and the markers that stand alone.
        if (marker == 0xFF) {
            // One byte only, because the second 0xFF may itself begin the marker.
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            // No length follows these markers, so reading one would take the next marker's bytes
            // for it.
            at += 2;
            continue;
        }
        // The first scan starts the pixels.
        if (marker == 0xDA || marker == 0xD9) {
            return false;
        }
        const std::size_t length = std::size_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8 |
                                   static_cast<std::uint8_t>(bytes[at + 3]);
        // The loop's bound keeps `at + 4` within the file, so substr cannot throw, and a shortened
        // name simply fails to match. The length test makes sure the name lies inside this
        // segment: 2 + 12 = 14 bytes at least.
        if (marker == 0xE2 && bytes.substr(at + 4, kIccName.size()) == kIccName &&
            length >= 2 + kIccName.size()) {
            return true;
        }
        // The length counts its own two bytes but not the marker's two: a length of 16 moves on by
        // 18.
        at += 2 + length;
    }
    return false;
}

bool BmpCarriesProfile(std::string_view bytes) {
    // A version 5 header of 124 bytes after the file's 14 names its colour
    // space in the four bytes from 56 on, little-endian: 'LINK' or 'MBED'.
    constexpr std::size_t kHeaderAt = 14, kSpaceAt = kHeaderAt + 56;
    if (bytes.size() < kSpaceAt + 4) {
        return false;
    }
    const std::uint32_t headerSize = std::uint32_t{static_cast<std::uint8_t>(bytes[kHeaderAt])} |
                                     std::uint32_t{static_cast<std::uint8_t>(bytes[kHeaderAt + 1])} << 8 |
                                     std::uint32_t{static_cast<std::uint8_t>(bytes[kHeaderAt + 2])} << 16 |
                                     std::uint32_t{static_cast<std::uint8_t>(bytes[kHeaderAt + 3])} << 24;
    if (headerSize < 124) {
        return false;
    }
    const std::string_view space = bytes.substr(kSpaceAt, 4);
    // The four letters stand reversed in the file, as a little-endian number puts its lowest byte
    // first.
    return space == "KNIL" || space == "DEBM";
}

}  // namespace

bool CarriesColourProfile(std::string_view bytes) {
    if (bytes.substr(0, 8) == "\x89PNG\r\n\x1A\n") {
        return PngCarriesProfile(bytes);
    }
    if (bytes.substr(0, 2) == "\xFF\xD8") {
        return JpegCarriesProfile(bytes);
    }
    if (bytes.substr(0, 2) == "BM") {
        return BmpCarriesProfile(bytes);
    }
    return false;
}

std::string ColourProfileLine(const std::vector<std::string>& names, std::size_t images) {
    if (names.empty()) {
        return "";
    }
    // The noun agrees with the total and the verb with the names, so one name among nine gives "1
    // of 9 images carries". Five names end as three quoted ones " and 2 more".
    std::string line = std::to_string(names.size()) + " of " + std::to_string(images) +
                       (images == 1 ? " image" : " images") +
                       (names.size() == 1 ? " carries" : " carry") +
                       " a colour profile, which the atlas does not apply (" +
                       (names.size() == 1 ? "its pixels are" : "their pixels are") +
                       " packed as they are): ";
    for (std::size_t i = 0; i < names.size() && i < kNamedProfiles; ++i) {
        line += (i == 0 ? "\"" : ", \"") + names[i] + "\"";
    }
    if (names.size() > kNamedProfiles) {
        line += " and " + std::to_string(names.size() - kNamedProfiles) + " more";
    }
    return line;
}

}  // namespace morvane
