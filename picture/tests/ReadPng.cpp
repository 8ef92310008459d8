/*
 * Reads a PNG into RGB bytes with stb_image, whose implementation is compiled here, with some
 * warnings silenced just around its header.
 */
#include "ReadPng.h"

#include <cstdio>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "ReadWhole.h"

namespace morvane {

std::vector<std::uint8_t> ReadPng(const std::string& path, int& width, int& height) {
    int channels = 0;
    // Names are UTF-8, on Windows too.
    std::FILE* file = OpenFile(path, "rb");
    // The caller's width and height stay as they were in this case.
    if (file == nullptr) {
        return {};
    }
    // The 3 asks for RGB whatever the file holds, so an alpha channel is dropped; channels
    // receives the file's own count.
    stbi_uc* pixels = stbi_load_from_file(file, &width, &height, &channels, 3);
    std::fclose(file);
    if (pixels == nullptr) {
        return {};
    }
    std::vector<std::uint8_t> rgb(pixels, pixels + static_cast<std::size_t>(width) * height * 3);
    stbi_image_free(pixels);
    return rgb;
}

}  // namespace morvane
