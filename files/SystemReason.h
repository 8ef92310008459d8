#pragma once

#include <string>

namespace morvane {

// Why a call to the system failed, as the system words it, for messages of
// the form "cannot ... 'NAME': REASON".

// The reason for errno value `code`; `otherwise` when `code` is 0 (a C
// library call that failed without saying why).
std::string ErrnoReason(int code, const char* otherwise = "the system gave no reason");

#ifdef _WIN32
// The system's text for a Windows error code (GetLastError) in UTF-8,
// without its line end and full stop; "error N" where the system has none.
std::string SystemReason(unsigned long code);
#endif

}  // namespace morvane
