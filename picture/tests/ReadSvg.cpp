/*
 * Reads back a narrow kind of SVG and paints it. ReadSvg walks the tags with a regular expression,
 * keeping track of whether the root and a rect are open, and stops at the first thing it does not
 * understand, which it puts in the problem text. RasteriseSvg then turns the collected rectangles
 * into RGB bytes; it does not look at the problem text, so callers have to.
 */
#include "ReadSvg.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace morvane {

namespace {

std::map<std::string, std::string> Attributes(const std::string& text) {
    static const std::regex attribute(R"re(([a-zA-Z:-]+)="([^"]*)")re");
    std::map<std::string, std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute);
         it != std::sregex_iterator(); ++it) {
        // When a name is repeated, the last value stays.
        found[(*it)[1]] = (*it)[2];
    }
    return found;
}

bool WholeNumber(const std::string& text, long long& value) {
    static const std::regex number("-?[0-9]+");
    // The whole text must match, so an empty text, "+5" and "1.5" are refused, and value is then
    // left alone.
    if (!std::regex_match(text, number)) {
        return false;
    }
    value = std::stoll(text);
    return true;
}

}  // namespace

SvgPicture ReadSvg(const std::string& path) {
    SvgPicture picture;
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    // Tells a file that could not be opened. An empty one passes and ends as a missing root below.
    if (!in) {
        picture.problem = "cannot read " + path;
        return picture;
    }
    const std::string text = buffer.str();
    // Captures the slash of a closing tag, the name, and everything up to the bracket, including
    // the slash of a self-closing tag.
    static const std::regex element(R"re(<(/?)([?a-zA-Z]+)([^>]*)>)re");
    bool rootOpen = false, rootClosed = false, rectOpen = false;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), element);
         it != std::sregex_iterator() && picture.problem.empty(); ++it) {
        const std::string closing = (*it)[1], name = (*it)[2], rest = (*it)[3];
        const auto attributes = Attributes(rest);
        if (name == "?xml") {
            continue;
        }
        if (name == "svg" && closing.empty() && !rootOpen) {
            rootOpen = true;
            // A missing attribute becomes an empty text, which WholeNumber refuses.
            if (!WholeNumber(attributes.count("width") ? attributes.at("width") : "",
                             picture.width) ||
                !WholeNumber(attributes.count("height") ? attributes.at("height") : "",
                             picture.height) ||
                attributes.count("xmlns") == 0 ||
                attributes.at("xmlns") != "http://www.w3.org/2000/svg") {
                picture.problem = "a root without a whole size or the SVG namespace";
            }
            picture.viewBox = attributes.count("viewBox") ? attributes.at("viewBox") : "";
        } else if (name == "svg" && !closing.empty() && rootOpen && !rootClosed) {
            rootClosed = true;
        } else if (name == "title" && closing.empty() && rectOpen) {
            // Its text, up to the next tag, with the markup unescaped.
            const std::string after = (*it).suffix().str();
            std::string title = after.substr(0, after.find('<'));
            for (const auto& [escaped, plain] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                                 {"&gt;", ">"}, {"&amp;", "&"}}) {
                // Ampersands come last and the search goes on behind each replacement, so nothing
                // is unescaped twice: "&amp;lt;" becomes "&lt;" and stays that way.
                for (std::size_t at = title.find(escaped); at != std::string::npos;
                     at = title.find(escaped, at + plain.size())) {
                    title.replace(at, escaped.size(), plain);
                }
            }
            // There is a last rectangle, because rectOpen is set only after one was added.
            picture.rects.back().title = title;
        } else if (name == "title" && !closing.empty() && rectOpen) {
            continue;
        } else if (name == "rect" && !closing.empty() && rectOpen) {
            // From here the next rect may begin; one opened inside another is reported as
            // unexpected.
            rectOpen = false;
        } else if (name == "rect" && closing.empty() && rootOpen && !rootClosed && !rectOpen &&
                   !rest.empty()) {
            SvgPicture::Rect rect{};
            static const std::regex hex("#[0-9a-f]{6}");
            const auto get = [&](const char* key) {
                return attributes.count(key) ? attributes.at(key) : std::string();
            };
            if (!WholeNumber(get("x"), rect.x) || !WholeNumber(get("y"), rect.y) ||
                !WholeNumber(get("width"), rect.width) ||
                !WholeNumber(get("height"), rect.height) ||
                !std::regex_match(get("fill"), hex)) {
                picture.problem = "a rect that is not whole numbers and a #rrggbb fill: " + rest;
            } else {
                // The match above leaves six hex digits, so this cannot throw. Red and blue change
                // places: #0000ff becomes 0x00FF0000.
                const unsigned long rgb = std::stoul(get("fill").substr(1), nullptr, 16);
                rect.colour = static_cast<std::uint32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) |
                                                         ((rgb & 0xFF) << 16));
                picture.rects.push_back(rect);
                // A rect with content, such as its title, closes later.
                rectOpen = rest.back() != '/';
            }
        } else {
            picture.problem = "an unexpected element: " + (*it).str();
        }
    }
    // Keeps an earlier problem, which says more than the missing end it caused.
    if (picture.problem.empty() && !(rootOpen && rootClosed)) {
        picture.problem = "no complete <svg> root";
    }
    return picture;
}

std::vector<std::uint8_t> RasteriseSvg(const SvgPicture& picture) {
    // Bounds the buffer to 8192 * 8192 * 3 bytes, about 201 million.
    constexpr long long kLargest = 8192;
    if (picture.width <= 0 || picture.height <= 0 || picture.width > kLargest ||
        picture.height > kLargest) {
        return {};
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width * picture.height * 3),
                                  0xFF);
    for (const SvgPicture::Rect& rect : picture.rects) {
        // Clips to the picture: a rectangle at x -2 with width 5 paints columns 0 to 2. A negative
        // width or height paints nothing.
        for (long long y = std::max(rect.y, 0LL); y < std::min(rect.y + rect.height, picture.height);
             ++y) {
            for (long long x = std::max(rect.x, 0LL); x < std::min(rect.x + rect.width, picture.width);
                 ++x) {
                const std::size_t i = static_cast<std::size_t>((y * picture.width + x) * 3);
                rgb[i] = static_cast<std::uint8_t>(rect.colour & 0xFF);
                rgb[i + 1] = static_cast<std::uint8_t>((rect.colour >> 8) & 0xFF);
                rgb[i + 2] = static_cast<std::uint8_t>((rect.colour >> 16) & 0xFF);
            }
        }
    }
    return rgb;
}

}  // namespace morvane
