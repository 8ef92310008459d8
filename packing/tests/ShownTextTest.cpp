#include "ShownText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace morvane;

namespace {

std::string Shown(const std::string& text) {
    std::ostringstream out;
    out << ShownText{text};
    return out.str();
}

TEST(ShownText, ControlsAndBrokenUtf8AreEscapedAndEverythingElseKept) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain 7x7x100 # fine", "plain 7x7x100 # fine"},
        {"C:\\maps\\list.txt", "C:\\maps\\list.txt"},  // a Windows path keeps its backslashes
        {"\x1b]0;PWNED\a", "\\x1B]0;PWNED\\x07"},         // would set the terminal's title
        {"\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\b\t\n\v\f\r", "\\x08\\x09\\x0A\\x0B\\x0C\\x0D"},
        {"\x7f\x1f", "\\x7F\\x1F"},
        {"\xC5\x82\xC3\xB3" "d\xC5\xBA \xE6\x97\xA5 \xF0\x9F\x98\x80",
         "\xC5\x82\xC3\xB3" "d\xC5\xBA \xE6\x97\xA5 \xF0\x9F\x98\x80"},  // łódź 日 😀
        {"\xC2\xA0\xC2\x9B" "2J", "\xC2\xA0\\xC2\\x9B" "2J"},  // U+00A0 kept, CSI (U+009B) not
        {"5x\xC2\x9F\xC2\xA0", "5x\\xC2\\x9F\xC2\xA0"},      // the last C1 control, the first kept
        {"\x9b" "2J", "\\x9B" "2J"},                       // CSI as a lone byte
        {"\xC3", "\\xC3"},                                 // cut short
        {"\xC0\xAF", "\\xC0\\xAF"},                        // overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},               // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},      // past U+10FFFF
        {"\xE6\x97" "x", "\\xE6\\x97x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(c.text), c.shown);
    }
}

}  // namespace
