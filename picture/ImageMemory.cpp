#include "ImageMemory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>

#include "PngLayout.h"

namespace {

// stb_image's memory comes from operator new like everyone else's, so that
// running out of it is the same std::bad_alloc (below) as anywhere. It is
// zeroed: stb does not clear its decoders' state, and a file that uses what
// it never set (the fuzz target found two) then reads zeros, the same on
// every run, rather than what the memory last held.
//
// A failed allocation is remembered: stb then tries its other formats'
// tests, and their words replace its "outofmem".
#ifdef STBI_NO_THREAD_LOCALS
bool allocationFailed = false;
#else
thread_local bool allocationFailed = false;
#endif

void* ImageAllocate(std::size_t size) {
    void* memory = ::operator new(size, std::nothrow);
    if (memory == nullptr) {
        allocationFailed = true;
        return nullptr;
    }
    std::memset(memory, 0, size);
    return memory;
}

void* ImageReallocate(void* memory, std::size_t oldSize, std::size_t newSize) {
    void* moved = ImageAllocate(newSize);
    if (moved != nullptr && memory != nullptr) {
        std::memcpy(moved, memory, oldSize < newSize ? oldSize : newSize);
        ::operator delete(memory);
    }
    return moved;
}

void ImageFree(void* memory) {
    ::operator delete(memory);
}

}  // namespace

#define STBI_MALLOC(size) ImageAllocate(size)
#define STBI_REALLOC_SIZED(memory, oldSize, newSize) ImageReallocate(memory, oldSize, newSize)
#define STBI_FREE(memory) ImageFree(memory)
// Only the decoders of the formats taken are compiled in: the others (HDR
// hangs on a cut file, 16-bit PNM reads past its buffer) cannot be reached
// whatever a file holds. Files come from memory only.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
// Static, so that a program that links another copy of stb_image (a test's
// reader, say) keeps both.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace morvane {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

enum class Format { Png, Jpeg, Bmp, Tga, Gif, NotTaken };

const char kTaken[] = "PNG, JPEG, BMP, TGA and GIF are";

bool StartsWith(std::string_view bytes, std::string_view start) {
    return bytes.substr(0, start.size()) == start;
}

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
    return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : 0;
}

std::uint32_t Little(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | Byte(bytes, at + static_cast<std::size_t>(i));
    }
    return value;
}

// The format of `bytes` from its first bytes, with `named` naming a format
// that stb_image knows and that is not taken. The five signatures differ in
// their first two bytes, and a TGA's second is 0 or 1 where no other's is,
// so that stb's own tests, tried in its order, can only find the format
// named here.
Format FormatOf(std::string_view bytes, const char** named = nullptr) {
    const char* ignored = nullptr;
    const char*& name = named != nullptr ? *named : ignored;
    name = nullptr;
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) {
        return Format::Png;
    }
    if (StartsWith(bytes, "\xff\xd8")) {
        return Format::Jpeg;
    }
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) {
        return Format::Gif;
    }
    if (StartsWith(bytes, "BM")) {
        return Format::Bmp;
    }
    if (StartsWith(bytes, "#?")) {
        name = "HDR";
    } else if (StartsWith(bytes, "8BPS")) {
        name = "PSD";
    } else if (StartsWith(bytes, "\x53\x80\xf6\x34")) {
        name = "PIC";
    } else if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') {
        name = "PNM";
    } else {
        const std::uint8_t type = Byte(bytes, 2);
        if (bytes.size() >= 18 && Byte(bytes, 1) <= 1 &&
            (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11)) {
            return Format::Tga;
        }
    }
    return Format::NotTaken;
}

// What in the JPEG in `bytes` stb would decode unchecked, or null: a
// Huffman table of more than the 256 codes its tables have room for (it
// fills them before counting), or a scan that uses a Huffman or
// quantisation table never defined (it reads whatever its memory held). The segments are walked as stb walks
// them (bytes between them skipped one at a time, each table of a DHT
// segment in turn), so that none it would take goes unseen.
const char* JpegFault(std::string_view bytes) {
    bool defined[2][4] = {};
    bool quantised[4] = {};
    // The quantisation table of each of the frame's components.
    std::uint8_t quantisation[256] = {};
    bool progressive = false;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        const std::uint8_t marker = Byte(bytes, at + 1);
        if (Byte(bytes, at) != 0xff || marker == 0xff) {
            ++at;  // coded data, or a fill byte before a marker
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            at += 2;  // stuffing, or a marker with no segment
            continue;
        }
        if (marker == 0xd9) {
            break;
        }
        const std::size_t length = std::size_t{Byte(bytes, at + 2)} << 8 | Byte(bytes, at + 3);
        if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2) {
            progressive = marker == 0xc2;
            for (std::size_t i = 0; i < Byte(bytes, at + 9); ++i) {
                quantisation[Byte(bytes, at + 10 + 3 * i)] = Byte(bytes, at + 12 + 3 * i);
            }
        } else if (marker == 0xdb) {
            std::size_t table = at + 4;
            for (long left = long(length) - 2; left > 0;) {
                const std::uint8_t kind = Byte(bytes, table);
                const bool wide = kind >> 4 != 0;
                if ((kind & 15) <= 3) {
                    quantised[kind & 15] = true;
                }
                table += wide ? 129 : 65;
                left -= wide ? 129 : 65;
            }
        } else if (marker == 0xc4) {
            std::size_t table = at + 4;
            for (long left = long(length) - 2; left > 0;) {
                const std::uint8_t kind = Byte(bytes, table);
                unsigned codes = 0;
                for (std::size_t i = 1; i <= 16; ++i) {
                    codes += Byte(bytes, table + i);
                }
                if (codes > 256) {
                    return "a Huffman table of more than 256 codes";
                }
                if (kind >> 4 <= 1 && (kind & 15) <= 3) {
                    defined[kind >> 4][kind & 15] = true;
                }
                table += 17 + codes;
                left -= 17 + long(codes);
            }
        } else if (marker == 0xda) {
            const std::size_t components = Byte(bytes, at + 4);
            const std::size_t after = at + 5 + 2 * components;
            const bool dc = Byte(bytes, after) == 0;
            const bool refining = Byte(bytes, after + 2) >> 4 != 0;
            for (std::size_t i = 0; i < components; ++i) {
                const std::uint8_t quantiser = quantisation[Byte(bytes, at + 5 + 2 * i)];
                if (quantiser > 3 || !quantised[quantiser]) {
                    return "a scan uses a quantisation table never defined";
                }
                const std::uint8_t tables = Byte(bytes, at + 6 + 2 * i);
                // A progressive scan codes either DC (not when refining it)
                // or AC; a sequential one both.
                const bool usesDc = progressive ? dc && !refining : true;
                const bool usesAc = progressive ? !dc : true;
                if ((usesDc && (tables >> 4 > 3 || !defined[0][tables >> 4])) ||
                    (usesAc && ((tables & 15) > 3 || !defined[1][tables & 15]))) {
                    return "a scan uses a Huffman table never defined";
                }
            }
        }
        at += 2 + length;
    }
    return nullptr;
}

// Whether every chunk of the PNG in `bytes`, up to its end chunk, lies
// within the file: stb makes room for a chunk's data, as large as its
// length says, before it reads a byte of it.
bool PngChunksFit(std::string_view bytes) {
    for (std::uint64_t at = 8; at < bytes.size();) {
        const std::uint64_t end = at + 12 + (std::uint64_t{Byte(bytes, at)} << 24 |
                                             std::uint64_t{Byte(bytes, at + 1)} << 16 |
                                             std::uint64_t{Byte(bytes, at + 2)} << 8 |
                                             Byte(bytes, at + 3));
        if (end > bytes.size()) {
            return false;
        }
        if (bytes.substr(at + 4, 4) == "IEND") {
            break;
        }
        at = end;
    }
    return true;
}

// A BMP's compression and the bytes its pixels take when they are not
// compressed (0 when they are), from its headers.
struct BmpLayout {
    std::uint32_t compression = 0;
    std::uint64_t end = 0;
};

BmpLayout BmpLayoutOf(std::string_view bytes) {
    BmpLayout layout;
    const std::uint32_t infoSize = Little(bytes, 14, 4);
    std::uint64_t width = 0, height = 0, bits = 0;
    if (infoSize == 12) {
        width = Little(bytes, 18, 2);
        height = Little(bytes, 20, 2);
        bits = Little(bytes, 24, 2);
    } else {
        width = Little(bytes, 18, 4);
        // Rows from the top have a negative height.
        const auto rows = static_cast<std::int32_t>(Little(bytes, 22, 4));
        height = rows < 0 ? 0 - std::uint64_t(std::int64_t{rows}) : std::uint64_t(rows);
        bits = Little(bytes, 28, 2);
        layout.compression = Little(bytes, 30, 4);
    }
    // Uncompressed and bit-field pixels: rows of whole 32-bit words.
    if (layout.compression == 0 || layout.compression == 3) {
        layout.end = Little(bytes, 10, 4) + (width * bits + 31) / 32 * 4 * height;
    }
    return layout;
}

// Whether `bytes`, of `format`, ends before its format says it does: no
// closing chunk, marker or trailer, or fewer bytes than its headers count.
bool IsCutShort(std::string_view bytes, Format format) {
    switch (format) {
    case Format::Png:
        return bytes.size() < 12 || bytes.substr(bytes.size() - 8, 4) != "IEND";
    case Format::Jpeg:
        return bytes.size() < 4 || bytes.substr(bytes.size() - 2) != "\xff\xd9";
    case Format::Gif:
        return bytes.size() < 14 || bytes.back() != '\x3b';
    case Format::Bmp:
        return bytes.size() < 30 || bytes.size() < BmpLayoutOf(bytes).end;
    case Format::Tga: {
        const std::uint64_t pixelBytes = (Byte(bytes, 16) + 7) / 8;
        const std::uint64_t pixels = std::uint64_t{Little(bytes, 12, 2)} * Little(bytes, 14, 2);
        std::uint64_t at = 18 + Byte(bytes, 0) +
                           std::uint64_t{Little(bytes, 5, 2)} * ((Byte(bytes, 7) + 7) / 8);
        if (Byte(bytes, 2) < 9) {
            return bytes.size() < at + pixels * pixelBytes;
        }
        // Run-length packets: a header byte, then one pixel repeated or
        // that many pixels as they are.
        for (std::uint64_t done = 0; done < pixels;) {
            if (at >= bytes.size()) {
                return true;
            }
            const std::uint8_t packet = Byte(bytes, at);
            const std::uint64_t count = (packet & 0x7f) + 1u;
            at += 1 + ((packet & 0x80) != 0 ? 1 : count) * pixelBytes;
            done += count;
        }
        return bytes.size() < at;
    }
    case Format::NotTaken:
        break;
    }
    return false;
}

// Why stb failed on `bytes`, in words. Out of memory is the same
// std::bad_alloc here as anywhere, never a bad image.
std::string Failure(std::string_view bytes, Format format) {
    const char* reason = stbi_failure_reason();
    if (allocationFailed || (reason != nullptr && std::string_view(reason) == "outofmem")) {
        throw std::bad_alloc();
    }
    if (IsCutShort(bytes, format)) {
        return "truncated";
    }
    return std::string("corrupt: ") + (reason != nullptr ? reason : "no image");
}

std::string Size(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

bool IsImageName(const std::string& name) {
    static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".jpe",
                                              ".bmp", ".tga", ".gif"};
    // Only the last part counts: `sub/.png` is as hidden as `.png`.
#ifdef _WIN32
    const std::size_t slash = name.find_last_of("/\\");
#else
    const std::size_t slash = name.find_last_of('/');
#endif
    const std::string lower = Lower(slash == std::string::npos ? name : name.substr(slash + 1));
    return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* ending) {
        const std::size_t size = std::strlen(ending);
        return lower.size() > size && lower.compare(lower.size() - size, size, ending) == 0;
    });
}

bool ReadImageHeader(const std::string& bytes, std::uint32_t& width, std::uint32_t& height,
                     std::string& problem) {
    if (bytes.empty()) {
        problem = "empty";
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        problem = "the file is larger than 2 GiB";
        return false;
    }
    const char* named = nullptr;
    const Format format = FormatOf(bytes, &named);
    if (format == Format::NotTaken) {
        problem = std::string("format not taken (") + (named != nullptr ? named : "") +
                  (named != nullptr ? "; " : "") + kTaken + ")";
        return false;
    }
    if (format == Format::Bmp && BmpLayoutOf(bytes).compression != 0 &&
        BmpLayoutOf(bytes).compression != 3 && bytes.size() >= 34) {
        problem = std::string("format not taken (compressed BMP; ") + kTaken + ")";
        return false;
    }
    if (format == Format::Png && !PngChunksFit(bytes)) {
        problem = "truncated";
        return false;
    }
    // stb builds a JPEG's tables while it looks for its size.
    if (const char* fault = format == Format::Jpeg ? JpegFault(bytes) : nullptr) {
        problem = std::string("corrupt: ") + fault;
        return false;
    }
    allocationFailed = false;
    int w = 0, h = 0, channels = 0;
    if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &w, &h, &channels) == 0) {
        problem = Failure(bytes, format);
        return false;
    }
    if (w <= 0 || h <= 0) {
        problem = "corrupt: its header declares " + Size(static_cast<std::uint32_t>(w),
                                                          static_cast<std::uint32_t>(h));
        return false;
    }
    if (std::uint64_t(w) * std::uint64_t(h) > kMaxImagePixels) {
        problem = "too large: " + Size(std::uint64_t(w), std::uint64_t(h)) + ", more than the " +
                  std::to_string(kMaxImagePixels) + " pixels an image may hold";
        return false;
    }
    // stb fills in what is missing of these three with black: a file cut
    // short would be taken with pixels it does not hold.
    if (format != Format::Png && format != Format::Jpeg && IsCutShort(bytes, format)) {
        problem = "truncated";
        return false;
    }
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
    return true;
}

bool DecodeImage(std::string&& bytes, RgbaImage& image, std::string& problem) {
    std::uint32_t headerWidth = 0, headerHeight = 0;
    if (!ReadImageHeader(bytes, headerWidth, headerHeight, problem)) {
        return false;
    }
    allocationFailed = false;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height,
                                            &channels, 4);
    if (pixels == nullptr) {
        problem = Failure(bytes, FormatOf(bytes));
        return false;
    }
    // The header is read again by the decoder: what it finds must be what
    // the size was taken from.
    if (std::uint32_t(width) != headerWidth || std::uint32_t(height) != headerHeight) {
        stbi_image_free(pixels);
        problem = "corrupt: its pixels are " + Size(std::uint32_t(width), std::uint32_t(height)) +
                  ", its header says " + Size(headerWidth, headerHeight);
        return false;
    }
    // The file's bytes go before its pixels are copied.
    std::string().swap(bytes);
    image.width = headerWidth;
    image.height = headerHeight;
    try {
        image.pixels.assign(pixels, pixels + std::size_t{image.width} * image.height * 4);
    } catch (...) {
        stbi_image_free(pixels);
        throw;
    }
    stbi_image_free(pixels);
    return true;
}

bool EncodePng(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
               std::string& png) {
    png.clear();
    bool failed = false;
    struct Out {
        std::string* png;
        bool* failed;
    } out{&png, &failed};
    const auto append = [](void* context, void* data, int size) {
        Out& into = *static_cast<Out*>(context);
        try {
            into.png->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            *into.failed = true;
        }
    };
    const int w = static_cast<int>(width);
    return stbi_write_png_to_func(append, &out, w, static_cast<int>(height), 4, rgba, w * 4) != 0 &&
           !failed;
}

bool PngImageData(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                  std::string& data) {
    data.clear();
    const std::size_t row = std::size_t{width} * 4;
    if (width == 0 || height == 0 || row / 4 != width ||
        (row + 1) > std::numeric_limits<std::size_t>::max() / height) {
        return false;
    }
    try {
        data.resize((row + 1) * height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    char* out = data.data();
    for (std::uint32_t y = 0; y < height; ++y, rgba += row) {
        *out++ = static_cast<char>(kPngNoFilter);
        std::memcpy(out, rgba, row);
        out += row;
    }
    return true;
}

bool PngOfStream(const std::uint8_t* stream, std::size_t size, std::uint32_t width,
                 std::uint32_t height, std::string& png) {
    png.clear();
    constexpr std::uint32_t kLargestSide = 0x7FFFFFFF;
    if (size == 0 || width == 0 || height == 0 || width > kLargestSide ||
        height > kLargestSide) {
        return false;
    }
    const auto put32 = [&](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            png.push_back(static_cast<char>(value >> shift));
        }
    };
    // A chunk's CRC covers its type and data, which lie together in `png`.
    const auto chunk = [&](const char* type, const std::uint8_t* data, std::size_t length) {
        put32(static_cast<std::uint32_t>(length));
        const std::size_t typeAt = png.size();
        png.append(type, 4);
        if (length > 0) {
            png.append(reinterpret_cast<const char*>(data), length);
        }
        put32(stbiw__crc32(reinterpret_cast<unsigned char*>(png.data() + typeAt),
                           static_cast<int>(length + 4)));
    };
    const std::size_t chunks = (size + kPngChunkBytes - 1) / kPngChunkBytes;
    try {
        png.reserve(8 + 25 + size + 12 * chunks + 12);
        static const char kSignature[] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
        png.append(kSignature, sizeof kSignature);
        std::uint8_t header[13] = {};
        for (int i = 0; i < 4; ++i) {
            header[i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
            header[4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
        }
        header[8] = 8;  // bits per sample
        header[9] = 6;  // RGBA
        chunk("IHDR", header, sizeof header);
        for (std::size_t at = 0; at < size; at += kPngChunkBytes) {
            chunk("IDAT", stream + at, std::min(kPngChunkBytes, size - at));
        }
        chunk("IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        png.clear();
        return false;
    }
    return true;
}

PackRect TrimmedArea(const RgbaImage& image) {
    const auto visible = [&](std::uint32_t x, std::uint32_t y) {
        return image.pixels[(std::size_t{y} * image.width + x) * 4 + 3] != 0;
    };
    const auto rowVisible = [&](std::uint32_t y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (visible(x, y)) {
                return true;
            }
        }
        return false;
    };
    std::uint32_t top = 0;
    while (top < image.height && !rowVisible(top)) {
        ++top;
    }
    if (top == image.height) {
        return PackRect{1, 1, 0, 0};
    }
    std::uint32_t bottom = image.height;
    while (!rowVisible(bottom - 1)) {
        --bottom;
    }
    // The columns are looked for in the rows that hold something only.
    std::uint32_t left = image.width, right = 0;
    for (std::uint32_t y = top; y < bottom; ++y) {
        for (std::uint32_t x = 0; x < left; ++x) {
            if (visible(x, y)) {
                left = x;
                break;
            }
        }
        for (std::uint32_t x = image.width; x > right; --x) {
            if (visible(x - 1, y)) {
                right = x;
                break;
            }
        }
    }
    return PackRect{right - left, bottom - top, static_cast<std::int32_t>(left),
                    static_cast<std::int32_t>(top)};
}

RgbaImage CropImage(const RgbaImage& image, const PackRect& area) {
    RgbaImage part;
    part.width = area.width;
    part.height = area.height;
    part.pixels.resize(std::size_t{area.width} * area.height * 4);
    const std::size_t rowBytes = std::size_t{area.width} * 4;
    for (std::uint32_t row = 0; row < area.height; ++row) {
        const std::size_t from =
            (std::size_t(area.y + std::int32_t(row)) * image.width + std::size_t(area.x)) * 4;
        std::copy_n(image.pixels.begin() + std::ptrdiff_t(from), rowBytes,
                    part.pixels.begin() + std::ptrdiff_t(row * rowBytes));
    }
    return part;
}

}  // namespace morvane
