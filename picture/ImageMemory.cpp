#include "ImageMemory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>

namespace {

// stb_image's memory comes from operator new like everyone else's, so that
// running out of it is the same std::bad_alloc (below) as anywhere.
void* ImageAllocate(std::size_t size) {
    return ::operator new(size, std::nothrow);
}

void* ImageReallocate(void* memory, std::size_t oldSize, std::size_t newSize) {
    void* moved = ::operator new(newSize, std::nothrow);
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

}  // namespace

bool IsImageName(const std::string& name) {
    static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".jpe", ".bmp", ".gif",
                                              ".tga", ".psd", ".hdr", ".pic", ".pnm", ".ppm",
                                              ".pgm"};
    const std::string lower = Lower(name);
    return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* ending) {
        const std::size_t size = std::strlen(ending);
        return lower.size() > size && lower.compare(lower.size() - size, size, ending) == 0;
    });
}

bool DecodeImage(std::string&& bytes, RgbaImage& image, std::string& problem) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        problem = "the file is larger than 2 GiB";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height,
                                            &channels, 4);
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        // Out of memory is the same std::bad_alloc here as anywhere, never
        // a bad image.
        if (reason != nullptr && std::string_view(reason) == "outofmem") {
            throw std::bad_alloc();
        }
        problem = reason != nullptr ? reason : "it is no image";
        return false;
    }
    // The file's bytes go before its pixels are copied.
    std::string().swap(bytes);
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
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

}  // namespace morvane
