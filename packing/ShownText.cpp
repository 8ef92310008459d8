/*
 * Walks the text once, copying printable ASCII and valid UTF-8 other than C1 controls straight to
 * the stream and escaping the rest byte by byte.
 */
#include "ShownText.h"

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "Utf8.h"

namespace morvane {

namespace {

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
        // ASCII that gets here is a control or DEL; length 0 sends it to the escapes.
        const std::size_t length = byte >= 0x80 ? Utf8SequenceLength(text.substr(i)) : 0;
        // Length 2 ensures that text[i + 1] exists.
        const bool c1 =
            length == 2 && byte == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0;
        if (length != 0 && !c1) {
            out << text.substr(i, length);
            i += length;
            continue;
        }
        // A malformed byte is escaped alone, so decoding resumes at the next one: E2 41 gives
        // \xE2, then A.
        for (const std::size_t end = i + (c1 ? 2 : 1); i < end; ++i) {
            PutEscaped(out, static_cast<std::uint8_t>(text[i]));
        }
    }
    return out;
}

}  // namespace morvane
