#include "ImageNames.h"

#include <utility>

namespace morvane {

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\:";
#else
constexpr std::string_view kSeparators = "/";
#endif

// Where the last part of `path` starts.
std::size_t LastPartAt(std::string_view path) {
    const std::size_t separator = path.find_last_of(kSeparators);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace

bool ImageNamesNamed(std::string_view text, ImageNames& names) {
    constexpr std::pair<std::string_view, ImageNames> kNames[] = {
        {"relative", ImageNames::Relative}, {"base", ImageNames::Base}, {"full", ImageNames::Full}};
    for (const auto& [name, value] : kNames) {
        if (text == name) {
            names = value;
            return true;
        }
    }
    return false;
}

std::string ImageName(std::string_view folder, std::string_view inside,
                      const ImageNaming& naming) {
    std::string name;
    switch (naming.names) {
        case ImageNames::Relative:
            name = inside;
            break;
        case ImageNames::Base:
            name = inside.substr(LastPartAt(inside));
            break;
        case ImageNames::Full:
            name = folder;
            if (!name.empty() && kSeparators.find(name.back()) == std::string_view::npos) {
                name += '/';
            }
            name += inside;
            break;
    }
    if (naming.stripExtension) {
        const std::size_t part = LastPartAt(name);
        const std::size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && dot > part) {
            name.erase(dot);
        }
    }
    return name;
}

}  // namespace morvane
