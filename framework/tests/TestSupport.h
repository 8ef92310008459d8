#pragma once

// Helpers shared by the framework's tests: starting the framework in a
// process that may already have started it, the expected text of an error
// report, and the line of each checked point in Vellix.h.

#include <gtest/gtest.h>

#include <string>

#include "MessageBoxWatcher.h"
#include "Vellix.h"

namespace vellix {

// Whether the default class "_VellixWndCls" is registered in this process.
bool FrameworkStarted();

// Calls InitFramework unless an earlier test of this process already did:
// the framework can start only once per process, and a test may run alone
// (ctest gives each its own process) or after others (the whole binary).
void EnsureFrameworkStarted();

// The system's text for code, fetched with FormatMessageA the same way the
// framework does (user's default language), independently of it.
std::string SystemText(DWORD code);

// The error box text for a report of code with systemText, file and line.
std::string ExpectedReport(const std::string& systemText, long code, const std::string& file,
                           int line);

// The line of Vellix.h on which the check that follows the first call of
// `checkedCall` (such as "RegisterClassExA(") reports: the first line after
// it that calls ReportWin32Error(__FILE__, __LINE__). Read from the source,
// so no line number is written into the tests. 0 if not found.
int ReportLineAfter(const std::string& checkedCall);

// The file that the framework's reports name.
inline const std::string kFrameworkFile = "framework/Vellix.h";

// Dispatches every message waiting in the thread's queue.
void PumpMessages();

// The base of the tests that create windows or expect error boxes: the
// framework is started, and every box of the test thread is recorded and
// dismissed.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EnsureFrameworkStarted());
        boxes.Clear();
    }

    MessageBoxWatcher boxes;
};

}  // namespace vellix
