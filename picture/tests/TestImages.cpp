#include "TestImages.h"

#include <map>
#include <vector>

#include <zlib.h>

#ifdef MORVANE_TEST_GIF
#include <gif_lib.h>
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

RgbaImage TestPattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed, bool alpha) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = &image.pixels[(std::size_t{y} * width + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(((x + seed) % 4) * 85);
            pixel[1] = static_cast<std::uint8_t>(((y + seed / 4) % 4) * 85);
            pixel[2] = static_cast<std::uint8_t>(((x + y + seed / 16) % 4) * 85);
            pixel[3] = !alpha ? 255 : (x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 128 : 255;
        }
    }
    return image;
}

namespace {

#ifdef MORVANE_TEST_GIF
bool WriteGif(const std::string& path, const RgbaImage& image) {
    std::map<std::uint32_t, int> indexOf;
    std::vector<GifColorType> colours;
    std::vector<GifByteType> indices;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const std::uint32_t key = image.pixels[i] | image.pixels[i + 1] << 8 |
                                  std::uint32_t{image.pixels[i + 2]} << 16;
        const auto [found, fresh] = indexOf.emplace(key, static_cast<int>(colours.size()));
        if (fresh) {
            colours.push_back({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]});
        }
        indices.push_back(static_cast<GifByteType>(found->second));
    }
    if (colours.size() > 256) {
        return false;
    }
    colours.resize(256);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
        return false;
    }
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool written = map != nullptr &&
                   EGifPutScreenDesc(gif, static_cast<int>(image.width),
                                     static_cast<int>(image.height), 8, 0, map) != GIF_ERROR &&
                   EGifPutImageDesc(gif, 0, 0, static_cast<int>(image.width),
                                    static_cast<int>(image.height), false, nullptr) != GIF_ERROR;
    for (std::uint32_t y = 0; written && y < image.height; ++y) {
        written = EGifPutLine(gif, &indices[std::size_t{y} * image.width],
                              static_cast<int>(image.width)) != GIF_ERROR;
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) != GIF_ERROR && written;
}
#endif

}  // namespace

bool CanWriteTestGif() {
#ifdef MORVANE_TEST_GIF
    return true;
#else
    return false;
#endif
}

bool WriteTestImage(const std::string& path, const RgbaImage& image, TestImageFormat format) {
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    const void* data = image.pixels.data();
    switch (format) {
    case TestImageFormat::Png:
        return stbi_write_png(path.c_str(), w, h, 4, data, w * 4) != 0;
    case TestImageFormat::Jpeg:
        return stbi_write_jpg(path.c_str(), w, h, 4, data, 90) != 0;
    case TestImageFormat::Bmp:
        return stbi_write_bmp(path.c_str(), w, h, 4, data) != 0;
    case TestImageFormat::Tga:
        return stbi_write_tga(path.c_str(), w, h, 4, data) != 0;
    case TestImageFormat::Gif:
#ifdef MORVANE_TEST_GIF
        return WriteGif(path, image);
#else
        return false;
#endif
    }
    return false;
}

namespace {

void AppendBig(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift & 0xff));
    }
}

void AppendChunk(std::string& png, const char* type, const std::string& data) {
    AppendBig(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    png += typed;
    AppendBig(png, static_cast<std::uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                             static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string HandMadePng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                        const std::function<std::string(std::uint32_t y)>& row) {
    std::string header;
    AppendBig(header, width);
    AppendBig(header, height);
    header += {static_cast<char>(bitDepth), static_cast<char>(colourType), 0, 0, 0};
    std::string compressed;
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK) {
        return {};
    }
    char chunk[1 << 16];
    bool failed = false;
    for (std::uint32_t y = 0; y <= height && !failed; ++y) {
        std::string bytes = y < height ? row(y) : std::string();
        stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
        stream.avail_in = static_cast<uInt>(bytes.size());
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            result = deflate(&stream, flush);
            failed = result == Z_STREAM_ERROR;
            compressed.append(chunk, sizeof chunk - stream.avail_out);
        } while (!failed && (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END)));
    }
    deflateEnd(&stream);
    if (failed) {
        return {};
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", compressed);
    AppendChunk(png, "IEND", "");
    return png;
}
