/*
 * Escapes text for XML in one pass from the front, a UTF-8 sequence at a time; both public
 * functions share the loop and differ only in how they treat the double quote and the tab.
 */
#include "XmlText.h"

#include "Utf8.h"

namespace morvane {

namespace {

std::string Escaped(std::string_view text, bool attribute) {
    std::string xml;
    while (!text.empty()) {
        const char c = text.front();
        const auto byte = static_cast<unsigned char>(c);
        const std::size_t length = byte < 0x80 ? 1 : Utf8SequenceLength(text);
        // Line feed and carriage return are below 0x20 too, so they are replaced as well; only the
        // tab passes.
        if (length == 0 || (byte < 0x20 && c != '\t')) {
            xml += "\xEF\xBF\xBD";
        } else if (c == '&') {
            xml += "&amp;";
        } else if (c == '<') {
            xml += "&lt;";
        } else if (c == '>') {
            xml += "&gt;";
        } else if (attribute && c == '"') {
            xml += "&quot;";
        } else if (attribute && c == '\t') {
            xml += "&#9;";
        } else {
            xml.append(text.substr(0, length));
        }
        // A replaced byte counts as one: stepping on by a length of 0 would never end the loop.
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return xml;
}

}  // namespace

std::string XmlText(std::string_view text) {
    return Escaped(text, false);
}

std::string XmlAttribute(std::string_view text) {
    return Escaped(text, true);
}

}  // namespace morvane
