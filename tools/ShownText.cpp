#include "ShownText.h"

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace morvane {

namespace {

// The length of the valid UTF-8 sequence of two or more bytes that starts
// `text`, or 0.
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint8_t least = 0x80, most = 0xBF;  // of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        most = lead == 0xED ? 0x9F : 0xBF;   // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = lead == 0xF0 ? 0x90 : 0x80;
        most = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < least || byte(1) > most) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// As the list parser quotes a bad line, so that every message looks alike.
void PutEscaped(std::ostream& out, std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out << "\\x" << kDigits[byte >> 4] << kDigits[byte & 0xF];
}

}  // namespace

std::ostream& operator<<(std::ostream& out, ShownText shown) {
    const std::string_view text = shown.text;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out << text[i++];
            continue;
        }
        const std::size_t length = byte >= 0x80 ? SequenceLength(text.substr(i)) : 0;
        const bool c1 =
            length == 2 && byte == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0;
        if (length != 0 && !c1) {
            out << text.substr(i, length);
            i += length;
            continue;
        }
        for (const std::size_t end = i + (c1 ? 2 : 1); i < end; ++i) {
            PutEscaped(out, static_cast<std::uint8_t>(text[i]));
        }
    }
    return out;
}

}  // namespace morvane
