/*
 * Gives the framework's tests their common ground. The default class being registered serves as
 * the sign that the framework has started, and it is started only when that sign is missing. The
 * text an error box should show is put together from the system's message, the code, and a line
 * number found by scanning the framework's header, so tests need no fixed line numbers.
 */
#include "TestSupport.h"

#include <fstream>

namespace vellix {

bool FrameworkStarted() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    return GetClassInfoExA(GetModuleHandleA(nullptr), kDefaultWindowClass, &windowClass) != 0;
}

void EnsureFrameworkStarted() {
    if (!FrameworkStarted()) {
        // A failed ASSERT returns from this function only; the fixture wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(InitFramework());
    }
}

std::string SystemText(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<char*>(&text), 0, nullptr);
    if (length == 0)
        return std::string();
    std::string result(text);
    LocalFree(text);
    return result;
}

std::string ExpectedReport(const std::string& systemText, long code, const std::string& file,
                           int line) {
    // System messages normally end with a line break of their own, so none is added before
    // "Number".
    return "The Win32 error\n" + systemText + "Number " + std::to_string(code) +
           "\n\nOccured in file\n" + file + "\nLine " + std::to_string(line);
}

int ReportLineAfter(const std::string& checkedCall) {
    // The header's path on the building machine; Wine shows that file
    // system as drive Z:.
    std::ifstream header("Z:" VELLIX_HEADER_SOURCE);
    std::string text;
    bool callSeen = false;
    for (int number = 1; std::getline(header, text); ++number) {
        if (!callSeen)
            callSeen = text.find(checkedCall) != std::string::npos;
        else if (text.find("ReportWin32Error(__FILE__, __LINE__)") != std::string::npos)
            return number;
    }
    return 0;
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace vellix
