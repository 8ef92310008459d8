#pragma once

#include <iosfwd>
#include <string_view>

namespace morvane {

// `text` as it may be shown on a terminal: a name or a line that came from
// outside cannot set the terminal's title, move its cursor or ring it.
// Each byte of a control character becomes \xHH (\x1B for ESC, \x07 for
// BEL, as the list parser shows a bad line's), of a C1 control too (U+0080
// to U+009F: \xC2\x9B), and so does each byte that is not part of valid
// UTF-8. Everything else,
// every printable character of any script and the backslash of a Windows
// path, stays as it is. Written straight to the stream (`err <<
// ShownText{what}`), so that it needs no memory: it also shows that memory
// ran out.
struct ShownText {
    std::string_view text;
};
std::ostream& operator<<(std::ostream& out, ShownText shown);

}  // namespace morvane
