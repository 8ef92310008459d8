#include "ReadPng.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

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

#ifdef _WIN32
// The name arrives as UTF-8; the wide open takes every name the system can
// hold, whatever the ANSI code page. Null when the name is no UTF-8 or the
// file cannot be opened.
std::FILE* OpenForReading(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                         static_cast<int>(path.size()), nullptr, 0);
    if (size <= 0) {
        return nullptr;
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                            static_cast<int>(path.size()), wide.data(), size) != size) {
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"rb");
}
#endif

}  // namespace

std::vector<std::uint8_t> ReadPng(const std::string& path, int& width, int& height) {
    int channels = 0;
#ifdef _WIN32
    std::FILE* file = OpenForReading(path);
    if (file == nullptr) {
        return {};
    }
    stbi_uc* pixels = stbi_load_from_file(file, &width, &height, &channels, 3);
    std::fclose(file);
#else
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
#endif
    if (pixels == nullptr) {
        return {};
    }
    std::vector<std::uint8_t> rgb(pixels, pixels + static_cast<std::size_t>(width) * height * 3);
    stbi_image_free(pixels);
    return rgb;
}
