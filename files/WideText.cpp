/*
 * Converts between UTF-8 and UTF-16 with one helper overload for each direction. The flags decide
 * what malformed text does: the public functions that return bool have the system reject it, those
 * that return a string pass 0 and get replacements.
 */
#include "WideText.h"

#ifdef _WIN32

#include <windows.h>

#include <climits>

namespace morvane {

namespace {

bool Convert(std::string_view text, DWORD flags, std::wstring& wide) {
    wide.clear();
    // The system calls take a length of 0 as an error, so empty text has to succeed here.
    if (text.empty()) {
        return true;
    }
    if (text.size() > INT_MAX) {
        return false;
    }
    const int length = static_cast<int>(text.size());
    // This call only measures: the two bytes of "é" give a size of 1. As the length is explicit,
    // no terminator is needed or counted.
    const int size = MultiByteToWideChar(CP_UTF8, flags, text.data(), length, nullptr, 0);
    if (size <= 0) {
        return false;
    }
    wide.resize(static_cast<std::size_t>(size));
    if (MultiByteToWideChar(CP_UTF8, flags, text.data(), length, wide.data(), size) != size) {
        wide.clear();
        return false;
    }
    return true;
}

bool Convert(std::wstring_view text, DWORD flags, std::string& utf8) {
    utf8.clear();
    if (text.empty()) {
        return true;
    }
    if (text.size() > INT_MAX) {
        return false;
    }
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return false;
    }
    utf8.resize(static_cast<std::size_t>(size));
    if (WideCharToMultiByte(CP_UTF8, flags, text.data(), length, utf8.data(), size, nullptr,
                            nullptr) != size) {
        utf8.clear();
        return false;
    }
    return true;
}

}  // namespace

bool WideFromUtf8(std::string_view text, std::wstring& wide) {
    return Convert(text, MB_ERR_INVALID_CHARS, wide);
}

bool Utf8FromWide(std::wstring_view text, std::string& utf8) {
    return Convert(text, WC_ERR_INVALID_CHARS, utf8);
}

std::wstring WideFromUtf8(std::string_view text) {
    std::wstring wide;
    // The result can be dropped: a failure, as for text longer than INT_MAX, leaves `wide` empty.
    Convert(text, 0, wide);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    std::string utf8;
    Convert(text, 0, utf8);
    return utf8;
}

}  // namespace morvane

#endif
