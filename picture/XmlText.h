#pragma once

#include <string>
#include <string_view>

namespace morvane {

// `text` as XML character data in a UTF-8 file: markup escaped, and what
// XML 1.0 cannot hold (control characters, bytes that are not UTF-8) shown
// as U+FFFD, one for each such byte, so that the file stays well-formed
// whatever a name holds. May throw std::bad_alloc.
std::string XmlText(std::string_view text);

// `text` as XmlText makes it, fit to stand between an attribute's double
// quotes: the quote escaped too, and the tab as a reference, which a
// parser's attribute normalisation would otherwise turn into a space.
// May throw std::bad_alloc.
std::string XmlAttribute(std::string_view text);

}  // namespace morvane
