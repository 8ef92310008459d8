/*
 * Words error codes of the C library and of Windows as text that can end a message.
 */
#include "SystemReason.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "WideText.h"
#endif

namespace morvane {

std::string ErrnoReason(int code, const char* otherwise) {
    return code != 0 ? std::strerror(code) : otherwise;
}

#ifdef _WIN32
std::string SystemReason(unsigned long code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address through the cast pointer; on failure
    // the length is 0 and the view below is empty.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring_view reason(text != nullptr ? text : L"", length);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                               reason.back() == L' ' || reason.back() == L'.')) {
        reason.remove_suffix(1);
    }
    // Freed also when the conversion runs out of memory.
    struct Freed {
        wchar_t* text;
        ~Freed() { LocalFree(text); }
    } freed{text};
    // The returned string is built before `freed` is destroyed, so the view still points at live
    // text here.
    return reason.empty() ? "error " + std::to_string(code) : Utf8FromWide(reason);
}
#endif

}  // namespace morvane
