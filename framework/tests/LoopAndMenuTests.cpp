// The message loop, the application base and the menu holder, with menus
// from this executable's own resources.

#include <gtest/gtest.h>

#include "RecordingWindow.h"
#include "TestResources.h"
#include "TestSupport.h"

using namespace vellix;

namespace {

// Runs the message loop, its accelerator translation and the menu holder without any user input.
// Whatever the loop is to see is posted to the thread's queue beforehand together with a quit, so
// that RunMessageLoop returns instead of waiting for more. The menu tests load from the
// executable's resources and use the Win32 menu functions to tell whether a handle is still alive.
class LoopTest : public FrameworkTest {};

TEST_F(LoopTest, PostQuitMessageEndsTheLoopWithItsCode) {
    PostQuitMessage(0);
    EXPECT_EQ(RunMessageLoop(nullptr, nullptr), 0);
    // The first loop has consumed its quit, so a second one is needed. A code other than 0 shows
    // that the result comes from the quit message.
    PostQuitMessage(7);
    EXPECT_EQ(RunMessageLoop(nullptr, nullptr), 7);
}

TEST_F(LoopTest, DispatchesWaitingMessagesBeforeTheQuit) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault());
    window.PostMessage(kPingMessage, 0, 0);
    // GetMessage hands out a quit only once no posted messages are left, so the ping reaches the
    // window first.
    PostQuitMessage(3);
    EXPECT_EQ(RunMessageLoop(nullptr, nullptr), 3);
    EXPECT_TRUE(record.Saw(kPingMessage));
}

TEST_F(LoopTest, TheDefaultRunIsTheMessageLoop) {
    Application application;
    EXPECT_EQ(application.hInstance, nullptr);
    EXPECT_EQ(application.cmdLine, nullptr);
    EXPECT_EQ(application.cmdShow, 0);
    PostQuitMessage(5);
    EXPECT_EQ(application.Run(), 5);
}

// F5 becomes command kAcceleratorCommand.
constexpr WORD kAcceleratorCommand = 4242;

// Holds an accelerator table with one entry and a visible window, so that each test can leave out
// one of the two and see what becomes of the same keystroke.
class AcceleratorTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        // FVIRTKEY makes the key a virtual key code instead of a character, and without modifier
        // flags it stands for F5 pressed alone.
        ACCEL entry{FVIRTKEY, VK_F5, kAcceleratorCommand};
        table = CreateAcceleratorTableA(&entry, 1);
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(window.CreateDefault(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    }
    void TearDown() override { DestroyAcceleratorTable(table); }

    // Posts F5 to the window and runs the loop over it.
    void PressF5AndRun(HACCEL accelerators, HWND target) {
        window.PostMessage(WM_KEYDOWN, VK_F5, 1);
        PostQuitMessage(0);
        // A failed ASSERT leaves only this helper, not the test that called it; the checks after
        // the call still run.
        ASSERT_EQ(RunMessageLoop(accelerators, target), 0);
    }

    HACCEL table = nullptr;
    WindowRecord record;
    // Declared after record, which it writes to, and therefore destroyed before it.
    RecordingWindow window{record};
};

TEST_F(AcceleratorTest, AreTranslatedWhenTableAndWindowAreGiven) {
    PressF5AndRun(table, window.hwnd);
    ASSERT_EQ(record.commands.size(), 1u);
    EXPECT_EQ(LOWORD(record.commands[0]), kAcceleratorCommand);
    // The high word of a WM_COMMAND is 1 for an accelerator and 0 for a menu item, so the whole
    // value here is 65536 + 4242 = 69778.
    EXPECT_EQ(HIWORD(record.commands[0]), 1) << "from an accelerator";
    EXPECT_FALSE(record.Saw(WM_KEYDOWN)) << "a translated keystroke goes no further";
}

TEST_F(AcceleratorTest, AreNotTranslatedWithoutAWindow) {
    // The table is valid here, but without a target window the keystroke must be dispatched as an
    // ordinary message.
    PressF5AndRun(table, nullptr);
    EXPECT_TRUE(record.commands.empty());
    EXPECT_TRUE(record.Saw(WM_KEYDOWN));
}

TEST_F(AcceleratorTest, AreNotTranslatedWithoutATable) {
    PressF5AndRun(nullptr, window.hwnd);
    EXPECT_TRUE(record.commands.empty());
    EXPECT_TRUE(record.Saw(WM_KEYDOWN));
}

class MenuTest : public FrameworkTest {};

TEST_F(MenuTest, LoadsAMenuFromTheExecutablesResources) {
    // Kept outside the block so that the handle can still be examined after the holder is gone.
    HMENU handle = nullptr;
    {
        const MenuResource menu(IDR_TESTMENU);
        handle = menu.Handle();
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(IsMenu(handle));
        EXPECT_EQ(GetMenuItemCount(handle), 2);
        // GetMenuItemID gives no id for an item that opens a submenu, so the commands are looked
        // up one level down.
        EXPECT_EQ(GetMenuItemID(GetSubMenu(handle, 0), 0), static_cast<UINT>(IDM_TESTOPEN));
        EXPECT_EQ(GetMenuItemID(GetSubMenu(handle, 1), 0), static_cast<UINT>(IDM_TESTABOUT));
    }
    EXPECT_FALSE(IsMenu(handle)) << "the holder destroys its menu";
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MenuTest, AWindowCreatedWithTheMenuShowsIt) {
    WindowRecord record;
    RecordingWindow window(record);
    // Declared after the window, so destroyed before it, as a program's
    // holder in its Run is.
    const MenuResource menu(IDR_TESTMENU);
    ASSERT_TRUE(window.Create(WS_OVERLAPPEDWINDOW, 0, nullptr, "menu", nullptr, menu.Handle()));
    EXPECT_EQ(GetMenu(window.hwnd), menu.Handle());
}

TEST_F(MenuTest, AMissingMenuShowsTheErrorBoxOnceAndDestroysNothing) {
    // What loading the missing menu leaves as the last error.
    ASSERT_EQ(LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MISSINGMENU)), nullptr);
    // Read straight after the failed load, before another call can replace the code.
    const DWORD code = GetLastError();
    ASSERT_NE(code, 0u);

    // An unrelated menu that has to survive the failed holder's destructor.
    const HMENU other = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_TESTMENU));
    ASSERT_NE(other, nullptr);
    {
        const MenuResource missing(IDR_MISSINGMENU);
        EXPECT_EQ(missing.Handle(), nullptr);
    }
    EXPECT_TRUE(IsMenu(other)) << "the failed holder destroyed nothing";
    DestroyMenu(other);

    // Counted after the holder's scope has ended, so a second box from the destructor would show
    // up too.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const int line = ReportLineAfter("LoadMenuA(");
    EXPECT_NE(line, 0);
    EXPECT_EQ(boxes.Boxes()[0].text,
              ExpectedReport(SystemText(code), static_cast<long>(code), kFrameworkFile, line));
}

}  // namespace
