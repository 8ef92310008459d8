#include "ImageFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <new>
#include <string_view>
#include <system_error>

#include "ReadWhole.h"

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

namespace morvane {
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

bool ListFolder(const std::string& given, const fs::path& folder, std::vector<ImageFile>& images,
                std::string& problem) {
    std::vector<ImageFile> found;
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, fs::directory_options::none, error);
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        std::error_code ignored;
        if (!entry->is_regular_file(ignored)) {
            continue;
        }
        const std::string name = Utf8Of(entry->path().lexically_relative(folder));
        if (IsImageName(name)) {
            ImageFile image;
            image.name = name;
            image.path = Utf8Of(entry->path());
            found.push_back(std::move(image));
        }
    }
    if (error) {
        problem = "cannot read " + Quoted(given) + ": " + error.message();
        return false;
    }
    std::sort(found.begin(), found.end(),
              [](const ImageFile& a, const ImageFile& b) { return a.name < b.name; });
    images.insert(images.end(), std::make_move_iterator(found.begin()),
                  std::make_move_iterator(found.end()));
    return true;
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

bool ListImages(const std::vector<std::string>& paths, std::vector<ImageFile>& images,
                std::string& problem) {
    images.clear();
    for (const std::string& given : paths) {
        const fs::path path = PathOf(given);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (error || !fs::exists(status)) {
            problem = "cannot read " + Quoted(given) + ": " +
                      (error ? error.message() : std::strerror(ENOENT));
            return false;
        }
        if (fs::is_directory(status)) {
            if (!ListFolder(given, path, images, problem)) {
                return false;
            }
        } else {
            ImageFile image;
            image.name = given;
            image.path = given;
            images.push_back(std::move(image));
        }
    }
    std::map<std::string, const ImageFile*> byName;
    for (const ImageFile& image : images) {
        const auto [first, fresh] = byName.emplace(image.name, &image);
        if (!fresh) {
            problem = "\"" + image.name + "\" is both " + Quoted(first->second->path) + " and " +
                      Quoted(image.path);
            return false;
        }
    }
    return true;
}

bool ReadImage(const std::string& path, RgbaImage& image, std::string& problem) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes, problem)) {
        return false;
    }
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

bool ReadImageSizes(std::vector<ImageFile>& images, std::string& problem) {
    for (ImageFile& file : images) {
        RgbaImage image;
        std::string why;
        if (!ReadImage(file.path, image, why)) {
            problem = "cannot read " + Quoted(file.path) + ": " + why;
            return false;
        }
        file.width = image.width;
        file.height = image.height;
    }
    return true;
}

}  // namespace morvane
