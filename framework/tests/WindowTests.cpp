// Window, CustomWindow and SharedWindowProc against real windows: which
// messages reach the object, creation and destruction, and the wrappers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "RecordingWindow.h"
#include "SentMessageSpy.h"
#include "TestSupport.h"

using namespace vellix;

namespace {

class WindowTest : public FrameworkTest {};

// The index of the first message sent to window as msg, or -1.
int FirstSent(const SentMessageSpy& spy, HWND window, UINT msg) {
    const auto& sent = spy.Messages();
    for (std::size_t i = 0; i < sent.size(); ++i)
        if (sent[i].window == window && sent[i].msg == msg)
            return static_cast<int>(i);
    return -1;
}

TEST_F(WindowTest, WmCreateIsTheFirstMessageTheObjectSees) {
    WindowRecord record;
    RecordingWindow window(record);
    // Installed before the window is created, so that it also catches what is sent while
    // CreateWindowExA is still running.
    SentMessageSpy spy;
    ASSERT_TRUE(window.CreateDefault(WS_OVERLAPPEDWINDOW));

    ASSERT_FALSE(record.messages.empty());
    EXPECT_EQ(record.messages.front(), static_cast<UINT>(WM_CREATE));
    // Together with the check of the front, this shows that the creation message came first and
    // was not delivered twice.
    EXPECT_EQ(std::count(record.messages.begin(), record.messages.end(), WM_CREATE), 1);

    // Windows sent these before WM_CREATE; they reached the window procedure
    // but not the object.
    const int create = FirstSent(spy, window.hwnd, WM_CREATE);
    ASSERT_GE(create, 0);
    for (const UINT early : {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE}) {
        const int sent = FirstSent(spy, window.hwnd, early);
        ASSERT_GE(sent, 0) << "message " << early << " was not sent";
        // Both numbers are positions in the same log, so the smaller one was sent earlier.
        EXPECT_LT(sent, create);
    }
    // DefWindowProcA's WM_NCCREATE is what stores the caption.
    char title[32] = {};
    window.GetText(title, sizeof title);
    EXPECT_STREQ(title, "Vellix test");
}

TEST_F(WindowTest, HwndIsStillNullDuringWmCreate) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault());

    // A handler running during WM_CREATE must use its window argument: the object's own field gets
    // the handle only after that message.
    EXPECT_EQ(record.hwndFieldAtCreate, nullptr);
    EXPECT_NE(record.windowAtCreate, nullptr);
    EXPECT_EQ(window.hwnd, record.windowAtCreate);
    EXPECT_TRUE(window.IsValid());
}

TEST_F(WindowTest, TheUserDataSlotHoldsTheObject) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault());
    // The slot holds the address of the CustomWindow part, so the pointer is converted to that
    // base before it becomes a number. Storing it in a LONG relies on a 32-bit build, where both
    // have the same size.
    EXPECT_EQ(GetWindowLongA(window.hwnd, GWL_USERDATA),
              reinterpret_cast<LONG>(static_cast<CustomWindow*>(&window)));
    EXPECT_EQ(window.SendMessage(kPingMessage, 0, 0), kPingReply);
}

TEST_F(WindowTest, DestroyClearsTheSlotFirstSoWmDestroyNeverReachesTheObject) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault());
    // Destroy sets the field to null, so the handle is kept here for the checks that follow.
    const HWND old = window.hwnd;
    SentMessageSpy spy;
    // Create calls Destroy, which asks IsValid, so the count is no longer 0 at this point.
    // Resetting it leaves the single call made by the Destroy below.
    record.isValidCalls = 0;

    EXPECT_TRUE(window.Destroy());
    EXPECT_EQ(window.hwnd, nullptr);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_GE(FirstSent(spy, old, WM_DESTROY), 0) << "the window did get WM_DESTROY";
    EXPECT_FALSE(record.Saw(WM_DESTROY));
    EXPECT_FALSE(record.Saw(WM_NCDESTROY));
    // This counter was not reset: the 1 covers creation too, so creating the window made no
    // virtual SetLong call.
    EXPECT_EQ(record.setLongCalls, 1) << "the slot is cleared through SetLong, virtually";
    EXPECT_EQ(record.isValidCalls, 1) << "the window is checked through IsValid, virtually";
}

TEST_F(WindowTest, WmDestroyNeverReachesTheObjectWhenDefaultWmCloseDestroysTheWindow) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault());
    const HWND old = window.hwnd;
    SentMessageSpy spy;

    // The default handling of WM_CLOSE calls DestroyWindow directly. The object's Destroy does not
    // run, which is why its hwnd field is still set afterwards.
    window.SendMessage(WM_CLOSE, 0, 0);

    EXPECT_TRUE(record.Saw(WM_CLOSE));
    EXPECT_GE(FirstSent(spy, old, WM_DESTROY), 0);
    EXPECT_FALSE(record.Saw(WM_DESTROY));
    EXPECT_FALSE(record.Saw(WM_NCDESTROY));
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(window.hwnd, old) << "the object still holds the dead handle";

    // Destroy finds no valid window: neither SetLong nor DestroyWindow.
    const std::size_t sentBefore = spy.Messages().size();
    EXPECT_EQ(window.Destroy(), 0);
    EXPECT_EQ(window.hwnd, nullptr);
    EXPECT_FALSE(window.IsValid());
    // The count covers the whole test, so nothing done during WM_CLOSE went through the object's
    // virtual SetLong either.
    EXPECT_EQ(record.setLongCalls, 0);
    EXPECT_EQ(spy.Messages().size(), sentBefore);
}

TEST_F(WindowTest, APostedDestructionMessageLeavesALiveWindowLinked) {
    // Another process can post these to any window, shown or hidden; they
    // destroy nothing.
    for (const DWORD style : {WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_OVERLAPPEDWINDOW})
        for (const UINT posted : {WM_DESTROY, WM_NCDESTROY}) {
            // Two styles and two messages make four rounds; the traces name the round in which a
            // check failed.
            SCOPED_TRACE(posted == WM_DESTROY ? "WM_DESTROY" : "WM_NCDESTROY");
            SCOPED_TRACE((style & WS_VISIBLE) ? "shown" : "hidden");
            WindowRecord record;
            RecordingWindow window(record);
            ASSERT_TRUE(window.CreateDefault(style));
            const HWND live = window.hwnd;

            ASSERT_TRUE(PostMessageA(live, posted, 0, 0));
            // A posted message waits in the queue until it is dispatched, so the window procedure
            // first sees it here.
            PumpMessages();

            ASSERT_TRUE(IsWindow(live));
            EXPECT_FALSE(record.Saw(posted)) << "destruction messages never reach the object";
            // The reply can come only from the object's handler, so it proves that the window
            // still finds its object. Default handling would not return kPingReply.
            EXPECT_EQ(window.SendMessage(kPingMessage, 0, 0), kPingReply) << "the link was cut";

            // The real destruction, by the default handling of WM_CLOSE, still
            // keeps its messages from the object and cuts the link.
            window.SendMessage(WM_CLOSE, 0, 0);
            EXPECT_TRUE(record.Saw(WM_CLOSE));
            EXPECT_FALSE(IsWindow(live));
            EXPECT_FALSE(record.Saw(WM_DESTROY));
            EXPECT_FALSE(record.Saw(WM_NCDESTROY));
        }
}

TEST_F(WindowTest, ALaterWmCreateChangesNothing) {
    // Anyone can send WM_CREATE to a live window, with whatever creation
    // parameter; only the window's own creation binds it to its object.
    WindowRecord otherRecord;
    // Never given a window, so its record stays empty unless a forged creation parameter gets
    // messages routed to it.
    RecordingWindow other(otherRecord);
    const struct {
        const char* name;
        void* parameter;
    } cases[] = {
        {"null", nullptr},
        {"another object", static_cast<CustomWindow*>(&other)},
        {"a bogus address", reinterpret_cast<void*>(0x12345678)},
    };
    // Each round uses a fresh window, so one bad parameter cannot hide the effect of the next. The
    // bogus address must never be followed: a call through it would most likely crash the test.
    for (const auto& sent : cases) {
        SCOPED_TRACE(sent.name);
        WindowRecord record;
        RecordingWindow window(record);
        ASSERT_TRUE(window.CreateDefault());
        // Taken before the forged message, as the value that the slot must still hold afterwards.
        const LONG bound = GetWindowLongA(window.hwnd, GWL_USERDATA);

        CREATESTRUCTA creation{};
        creation.lpCreateParams = sent.parameter;
        creation.lpszClass = kDefaultWindowClass;
        window.SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&creation));

        EXPECT_EQ(GetWindowLongA(window.hwnd, GWL_USERDATA), bound);
        // The 1 is the message from the window's own creation, which the object did handle.
        EXPECT_EQ(std::count(record.messages.begin(), record.messages.end(), WM_CREATE), 1)
            << "a later WM_CREATE gets default handling, not the object's";
        EXPECT_EQ(window.SendMessage(kPingMessage, 0, 0), kPingReply) << "the link moved";
        EXPECT_TRUE(otherRecord.messages.empty());
    }
}

TEST_F(WindowTest, DestroyWithoutAWindowReturnsZero) {
    WindowRecord record;
    RecordingWindow window(record);
    EXPECT_EQ(window.Destroy(), 0);
    EXPECT_EQ(window.hwnd, nullptr);
    EXPECT_FALSE(window.IsValid());
    // Without a window there is no slot to clear, so Destroy must stop before it reaches SetLong.
    EXPECT_EQ(record.setLongCalls, 0);
}

TEST_F(WindowTest, DestroyingTheObjectDestroysItsWindowUnseen) {
    WindowRecord record;
    HWND old = nullptr;
    {
        RecordingWindow window(record);
        ASSERT_TRUE(window.CreateDefault());
        old = window.hwnd;
        // Wipes what creation recorded, so that whatever is found after the block came from the
        // destructor. The assignment changes the record in place, and the window's reference to it
        // stays good.
        record = WindowRecord();
    }
    EXPECT_FALSE(IsWindow(old));
    EXPECT_TRUE(record.messages.empty()) << "no destruction message reached the object";
    // The destructor uses Window's own IsValid and SetLong.
    EXPECT_EQ(record.isValidCalls, 0);
    EXPECT_EQ(record.setLongCalls, 0);
}

TEST_F(WindowTest, CreateOnAnObjectWithAWindowDestroysTheOldOneFirst) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault());
    const HWND old = window.hwnd;

    ASSERT_TRUE(window.CreateDefault());
    EXPECT_FALSE(IsWindow(old));
    EXPECT_NE(window.hwnd, old);
    EXPECT_TRUE(window.IsValid());
    // The first Create counts too, although there was no window to destroy then: one call for each
    // Create makes 2.
    EXPECT_EQ(record.destroyCalls, 2) << "each Create calls Destroy, virtually";
    EXPECT_FALSE(record.Saw(WM_DESTROY));
    // One for each of the two windows; both reached the same object.
    EXPECT_EQ(std::count(record.messages.begin(), record.messages.end(), WM_CREATE), 2);
}

TEST_F(WindowTest, CreateWithAnUnregisteredClassShowsTheErrorBoxAndReturnsFalse) {
    // What the system leaves as the last error for this failure.
    ASSERT_EQ(CreateWindowExA(0, "VellixNoSuchClass", "none", WS_POPUP, 0, 0, 100, 100, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr),
              nullptr);
    // Read straight after the failed call, before another API call can replace it.
    const DWORD code = GetLastError();
    ASSERT_NE(code, 0u);

    WindowRecord record;
    RecordingWindow window(record);
    EXPECT_FALSE(window.Create(WS_POPUP, 0, "VellixNoSuchClass", "none", nullptr, nullptr));
    EXPECT_EQ(window.hwnd, nullptr);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const int line = ReportLineAfter("CreateWindowExA(");
    // A line of 0 would mean that the header's text no longer matches the search, so it is told
    // apart from a wrong report.
    EXPECT_NE(line, 0);
    EXPECT_EQ(boxes.Boxes()[0].text,
              ExpectedReport(SystemText(code), static_cast<long>(code), kFrameworkFile, line));
    EXPECT_EQ(boxes.Boxes()[0].caption, "Vellix Framework Error");
}

TEST_F(WindowTest, CreateStartsAtTheOriginWithSize100By100) {
    WindowRecord record;
    RecordingWindow window(record);
    // A popup is used because an overlapped window has a minimum tracking size that could make it
    // larger than 100 × 100.
    ASSERT_TRUE(window.CreateDefault(WS_POPUP));
    RECT outer{};
    ASSERT_TRUE(window.GetWindowRect(&outer));
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, 100);
    EXPECT_EQ(outer.bottom, 100);
}

TEST_F(WindowTest, CreateMakesAChildOfTheParentWithTheGivenStyles) {
    WindowRecord parentRecord, childRecord;
    RecordingWindow parent(parentRecord);
    // Declared after the parent and so destroyed before it; the other way round, destroying the
    // parent's window would take the child's window along while its object still held the handle.
    RecordingWindow child(childRecord);
    ASSERT_TRUE(parent.CreateDefault(WS_OVERLAPPEDWINDOW));
    ASSERT_TRUE(
        child.Create(WS_CHILD | WS_BORDER, WS_EX_CLIENTEDGE, nullptr, "child", &parent, nullptr));
    EXPECT_EQ(GetParent(child.hwnd), parent.hwnd);
    // Single bits are tested and not the whole value, since user32 may add style bits of its own.
    EXPECT_TRUE(child.GetStyle() & WS_CHILD);
    EXPECT_TRUE(child.GetStyle() & WS_BORDER);
    EXPECT_TRUE(child.GetExStyle() & WS_EX_CLIENTEDGE);
}

// Another base ahead of CustomWindow, so the CustomWindow part does not
// start at the object's address.
struct Payload {
    // The virtual destructor gives Payload a vtable pointer. Without one, a compiler may place the
    // polymorphic CustomWindow at offset 0 in spite of the order of the bases, and the case under
    // test would be gone.
    virtual ~Payload() = default;
    LRESULT answer = 41;
};

class SecondBaseWindow : public Payload, public CustomWindow {
public:
    LRESULT HandleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override {
        // `answer` lies in the Payload part, so 41 + 1 = 42 comes out only if the call arrived
        // with a correctly adjusted object pointer.
        if (msg == kPingMessage)
            return answer + 1;
        return CustomWindow::HandleMessage(window, msg, wParam, lParam);
    }
};

TEST_F(WindowTest, WithCustomWindowAsASecondBaseTheSlotHoldsThatBase) {
    SecondBaseWindow window;
    ASSERT_TRUE(window.Create(WS_POPUP, 0, nullptr, "second base", nullptr, nullptr));

    const LONG slot = GetWindowLongA(window.hwnd, GWL_USERDATA);
    EXPECT_EQ(slot, reinterpret_cast<LONG>(static_cast<CustomWindow*>(&window)));
    // Guards the test itself: were both addresses equal, a slot filled with the wrong pointer
    // would pass unnoticed. Typically a 4-byte vtable pointer and the 4-byte `answer` put the
    // CustomWindow part 8 bytes in.
    EXPECT_NE(slot, reinterpret_cast<LONG>(&window));
    EXPECT_EQ(window.SendMessage(kPingMessage, 0, 0), 42) << "the derived handler ran";
}

TEST_F(WindowTest, ShowReturnsTheFormerVisibility) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault());
    // The default style, WS_POPUP, lacks WS_VISIBLE, so the window was hidden before this call and
    // the result is false.
    EXPECT_FALSE(window.Show(SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window.hwnd));
    EXPECT_TRUE(window.Show(SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window.hwnd));
}

TEST_F(WindowTest, TextStylesAndLongsAreTheWindowsOwn) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault(WS_OVERLAPPEDWINDOW));

    EXPECT_TRUE(window.SetText("renamed"));
    char text[16] = {};
    // The returned length leaves out the terminating null: "renamed" has 7 characters.
    EXPECT_EQ(window.GetText(text, sizeof text), 7);
    EXPECT_STREQ(text, "renamed");
    // A buffer of 4 has room for "ren" and the terminating null.
    EXPECT_EQ(window.GetText(text, 4), 3) << "cut to the buffer";

    EXPECT_EQ(window.GetStyle(), GetWindowLongA(window.hwnd, GWL_STYLE));
    EXPECT_EQ(window.GetExStyle(), GetWindowLongA(window.hwnd, GWL_EXSTYLE));
    EXPECT_EQ(window.GetLong(GWL_ID), GetWindowLongA(window.hwnd, GWL_ID));

    const LONG slot = window.GetLong(GWL_USERDATA);
    // While the slot is 0, messages do not find the object, so the next line puts the old value
    // back before the window is used or destroyed.
    EXPECT_EQ(window.SetLong(GWL_USERDATA, 0), slot) << "returns the previous value";
    EXPECT_EQ(window.SetLong(GWL_USERDATA, slot), 0);
}

TEST_F(WindowTest, PostMessageArrivesThroughTheQueue) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault());
    EXPECT_TRUE(window.PostMessage(kPingMessage, 0, 0));
    // Posting only queues the message; the handler must not have run before the queue is pumped.
    EXPECT_FALSE(record.Saw(kPingMessage));
    PumpMessages();
    EXPECT_TRUE(record.Saw(kPingMessage));
}

TEST_F(WindowTest, SetParentReturnsThePreviousParent) {
    WindowRecord record;
    // All three can share one record because this test never reads it. `child` comes last so that
    // it is destroyed before either parent.
    RecordingWindow first(record), second(record), child(record);
    ASSERT_TRUE(first.CreateDefault(WS_OVERLAPPEDWINDOW));
    ASSERT_TRUE(second.CreateDefault(WS_OVERLAPPEDWINDOW));
    ASSERT_TRUE(child.Create(WS_CHILD, 0, nullptr, "child", &first, nullptr));

    // The result is the raw handle of the former parent, not its object, hence the comparison with
    // hwnd.
    EXPECT_EQ(child.SetParent(&second), first.hwnd);
    EXPECT_EQ(GetParent(child.hwnd), second.hwnd);
}

TEST_F(WindowTest, GetDCAndReleaseDCPairUp) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault());
    const HDC dc = window.GetDC();
    ASSERT_NE(dc, nullptr);
    // 1 means that the DC was released. The default class has no CS_OWNDC, so each DC taken has to
    // be given back.
    EXPECT_EQ(window.ReleaseDC(dc), 1);
    EXPECT_TRUE(window.Update());
}

TEST_F(WindowTest, ReleaseCaptureEndsTheThreadsCaptureEvenWithoutAWindow) {
    WindowRecord record;
    RecordingWindow window(record), none(record);
    ASSERT_TRUE(window.CreateDefault(WS_POPUP | WS_VISIBLE));
    // Null because no window of the thread held the capture yet; the second SetCapture below gets
    // this window back as the former holder.
    EXPECT_EQ(window.SetCapture(), nullptr);
    EXPECT_EQ(GetCapture(), window.hwnd);
    EXPECT_EQ(window.SetCapture(), window.hwnd) << "returns the former capture";

    // Capture belongs to the thread and releasing it takes no window handle, so an object without
    // a window can end the capture that another one holds.
    EXPECT_TRUE(none.ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
