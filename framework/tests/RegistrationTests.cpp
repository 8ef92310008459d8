// Window class registration and framework start-up, read back from the
// real user32 with GetClassInfoExA.

#include <gtest/gtest.h>

#include "RecordingWindow.h"
#include "TestSupport.h"

using namespace vellix;

namespace {

// Looks the class up under the executable's own module handle, the one ScopedClass also
// unregisters with. cbSize has to be set before the call, because user32 checks the struct by it.
WNDCLASSEXA ClassInfo(const char* className) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    GetClassInfoExA(GetModuleHandleA(nullptr), className, &windowClass);
    return windowClass;
}

// A plain TEST on purpose: the SetUp of the FrameworkTest fixture would start the framework before
// this body ran. That is also why the body has a watcher of its own.
TEST(InitFramework, SucceedsTheFirstTimeInAProcess) {
    // The default class can be registered only once per process, so when the whole binary runs, a
    // test that came earlier may have used up the one successful start.
    if (FrameworkStarted())
        GTEST_SKIP() << "an earlier test of this process started the framework";
    MessageBoxWatcher boxes;
    EXPECT_TRUE(InitFramework());
    EXPECT_TRUE(FrameworkStarted());
    EXPECT_TRUE(boxes.Boxes().empty());
}

class RegistrationTest : public FrameworkTest {};

TEST_F(RegistrationTest, RegistersTheDefaultClass) {
    const WNDCLASSEXA windowClass = ClassInfo(kDefaultWindowClass);
    EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    // CS_VREDRAW is 1 and CS_HREDRAW is 2; the literal pins the value apart from the macros.
    EXPECT_EQ(windowClass.style, 3u);
    EXPECT_EQ(windowClass.lpfnWndProc, &SharedWindowProc);
    EXPECT_EQ(windowClass.cbClsExtra, 0);
    EXPECT_EQ(windowClass.cbWndExtra, 0);
    EXPECT_EQ(windowClass.hIcon, nullptr);
    EXPECT_EQ(windowClass.hIconSm, nullptr);
    // A system cursor is a shared resource, so loading it again gives the same handle and the two
    // can be compared.
    EXPECT_EQ(windowClass.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(windowClass.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    // COLOR_WINDOW is 5. Class brushes given as a system colour are the index plus one, so that
    // colour 0 does not look like a null brush.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(windowClass.hbrBackground), 6);
    EXPECT_EQ(windowClass.lpszMenuName, nullptr);
}

TEST_F(RegistrationTest, ASecondInitFrameworkFailsWithTheErrorBox) {
    // SetUp has already started the framework, so this call is the second start. The fixture's
    // watcher presses OK; without it the box would block the test.
    EXPECT_FALSE(InitFramework());

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              ExpectedReport(SystemText(ERROR_CLASS_ALREADY_EXISTS), ERROR_CLASS_ALREADY_EXISTS,
                             kFrameworkFile, ReportLineAfter("RegisterClassExA(")));
    // 0 would mean that the search of the header found no report after the call, which is a
    // different failure from a wrong line in the box.
    EXPECT_NE(ReportLineAfter("RegisterClassExA("), 0);
    EXPECT_TRUE(FrameworkStarted()) << "the class stays registered";
}

// Registers a class for one test and unregisters it at the end, so that a
// later test of the same process can register it again.
class ScopedClass {
public:
    ScopedClass(const char* name, UINT style, HBRUSH background)
        : name(name), result(RegisterWindowClass(name, style, nullptr, nullptr, background)) {}
    ~ScopedClass() {
        // A failed registration owns nothing: unregistering then could remove a class of the same
        // name that someone else registered.
        if (result)
            UnregisterClassA(name, GetModuleHandleA(nullptr));
    }
    // A copy would unregister the same class a second time.
    ScopedClass(const ScopedClass&) = delete;
    ScopedClass& operator=(const ScopedClass&) = delete;

    const char* const name;
    const char* const result;
};

TEST_F(RegistrationTest, ReturnsTheClassNamePointerItself) {
    // One named array gives one known address to compare with; two equal string literals need not
    // share theirs.
    static const char name[] = "VellixTestPointerClass";
    const ScopedClass registered(name, 0, nullptr);
    EXPECT_EQ(registered.result, name);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(RegistrationTest, UsesANonZeroBackgroundBrushAsGiven) {
    // This is 15 + 1 = 16, not the 6 of the default class, so a brush replaced by that default
    // would be noticed.
    const HBRUSH brush = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    const ScopedClass registered("VellixTestBrushClass", CS_DBLCLKS, brush);
    ASSERT_NE(registered.result, nullptr);

    const WNDCLASSEXA windowClass = ClassInfo("VellixTestBrushClass");
    EXPECT_EQ(windowClass.hbrBackground, brush);
    EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_DBLCLKS));
    EXPECT_EQ(windowClass.lpfnWndProc, &SharedWindowProc);
    EXPECT_EQ(windowClass.hCursor, LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(RegistrationTest, FailsWithTheErrorBoxAndNullForAClassThatExists) {
    const ScopedClass first("VellixTestTwiceClass", 0, nullptr);
    ASSERT_NE(first.result, nullptr);

    // Called without a ScopedClass, since a null result leaves nothing to unregister; `first`
    // still removes the class at the end.
    EXPECT_EQ(RegisterWindowClass("VellixTestTwiceClass", 0, nullptr, nullptr, nullptr), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              ExpectedReport(SystemText(ERROR_CLASS_ALREADY_EXISTS), ERROR_CLASS_ALREADY_EXISTS,
                             kFrameworkFile, ReportLineAfter("RegisterClassExA(")));
}

TEST_F(RegistrationTest, RoutesTheWindowsOfARegisteredClassToTheirObjects) {
    const ScopedClass registered("VellixTestRoutedClass", 0, nullptr);
    ASSERT_NE(registered.result, nullptr);

    WindowRecord record;
    // Declared after `registered`, so it is destroyed first: Windows refuses to unregister a class
    // while a window of it exists.
    RecordingWindow window(record);
    ASSERT_TRUE(window.Create(WS_POPUP, 0, registered.result, "routed", nullptr, nullptr));
    EXPECT_EQ(window.SendMessage(kPingMessage, 0, 0), kPingReply);
    EXPECT_TRUE(record.Saw(WM_CREATE));
}

}  // namespace
