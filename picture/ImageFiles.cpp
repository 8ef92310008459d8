#include "ImageFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "ColourProfile.h"
#include "FileIdentity.h"
#include "ReadWhole.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// The outputs that stand, each with its identity.
using Outputs = std::vector<std::pair<FileIdentity, const std::string*>>;

// The name of the output that `path` is, or null; a stat when any stands.
const std::string* OutputAt(const std::string& path, const Outputs& ours) {
    if (ours.empty()) {
        return nullptr;
    }
    const std::optional<FileIdentity> identity = IdentityOf(path);
    for (const auto& [known, name] : ours) {
        if (identity && *identity == known) {
            return name;
        }
    }
    return nullptr;
}

bool ListFolder(const std::string& given, const fs::path& folder, std::vector<ImageFile>& images,
                std::string& problem, const Outputs& ours, std::vector<SkippedImage>* skipped,
                const ImageNaming& naming) {
    // Each image by its path inside the folder, the order whatever the names.
    std::vector<std::pair<std::string, ImageFile>> found;
    const std::size_t skippedBefore = skipped != nullptr ? skipped->size() : 0;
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
            image.name = ImageName(given, name, naming);
            image.path = Utf8Of(entry->path());
            if (const std::string* output = OutputAt(image.path, ours)) {
                if (skipped != nullptr) {
                    skipped->push_back({image.path, *output});
                }
                continue;
            }
            found.emplace_back(name, std::move(image));
        }
    }
    if (error) {
        problem = "cannot read " + Quoted(given) + ": " + error.message();
        return false;
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    if (skipped != nullptr) {
        std::sort(skipped->begin() + static_cast<std::ptrdiff_t>(skippedBefore), skipped->end(),
                  [](const SkippedImage& a, const SkippedImage& b) { return a.path < b.path; });
    }
    for (auto& [inside, image] : found) {
        images.push_back(std::move(image));
    }
    return true;
}

}  // namespace

bool ListImages(const std::vector<std::string>& paths, std::vector<ImageFile>& images,
                std::string& problem, const std::vector<std::string>& outputs,
                std::vector<SkippedImage>* skipped, const ImageNaming& naming) {
    images.clear();
    Outputs ours;
    for (const std::string& output : outputs) {
        if (const std::optional<FileIdentity> identity = IdentityOf(output)) {
            ours.push_back({*identity, &output});
        }
    }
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
            if (!ListFolder(given, path, images, problem, ours, skipped, naming)) {
                return false;
            }
        } else {
            ImageFile image;
            image.name = ImageName("", given, naming);
            image.path = given;
            images.push_back(std::move(image));
        }
    }
    return ImageNamesDiffer(images, problem);
}

bool ReadImage(const std::string& path, RgbaImage& image, std::string& problem) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes, problem)) {
        return false;
    }
    return DecodeImage(std::move(bytes), image, problem);
}

bool ReadImageSizes(std::vector<ImageFile>& images, std::string& problem) {
    for (ImageFile& file : images) {
        std::string bytes, why;
        if (!ReadWholeFile(file.path, bytes, why) ||
            !ReadImageHeader(bytes, file.width, file.height, why)) {
            problem = "cannot read " + Quoted(file.path) + ": " + why;
            return false;
        }
        file.kept = PackRect{file.width, file.height, 0, 0};
        file.colourProfile = CarriesColourProfile(bytes);
    }
    return true;
}

bool ReadImagePixels(std::vector<ImageFile>& images, bool trim, bool alias,
                     std::string& problem, std::size_t (*hashOf)(std::string_view)) {
    const ImageSource fromFile = [&images](std::size_t i, RgbaImage& pixels,
                                           std::string& why) {
        if (!ReadImage(images[i].path, pixels, why)) {
            why = "cannot read " + Quoted(images[i].path) + ": " + why;
            return false;
        }
        return true;
    };
    return KeepImagePixels(images, trim, alias, fromFile, problem, hashOf);
}

}  // namespace morvane
