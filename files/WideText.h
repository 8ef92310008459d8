#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

namespace morvane {

// Text is UTF-8 throughout Morvane, names of files and command lines too;
// Windows' wide calls take UTF-16, which holds every name the system can,
// whatever the ANSI code page. These are the one place where the two meet.

// False, with `wide` empty, when `text` is not valid UTF-8.
bool WideFromUtf8(std::string_view text, std::wstring& wide);
// False, with `utf8` empty, when `text` is not valid UTF-16 (a lone surrogate).
bool Utf8FromWide(std::wstring_view text, std::string& utf8);

// For text that is only shown or handed on: what is not valid becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace morvane

#endif
