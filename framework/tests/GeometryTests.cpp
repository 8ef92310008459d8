// Sizing, moving and centring on real windows of the real window manager.

#include <gtest/gtest.h>

#include "RecordingWindow.h"
#include "TestSupport.h"

using namespace vellix;

namespace {

// Drives the sizing, moving and centring methods on live windows and reads the outcome back from
// the window manager. Where a method is expected to go through SetPosition, the test also checks
// the WindowRecord behind its RecordingWindow, whose entries hold x, y, width, height and flags in
// that order. Such a test clears the positions once its setup is done, so that a single entry
// stands for the one call made by the method under test.
class GeometryTest : public FrameworkTest {};

// The result is in screen coordinates with the frame included, and stays all zeros if the call
// fails. For a child window it matches the position inside the parent only while the parent's
// client area starts at the screen origin.
RECT OuterRect(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    return outer;
}

// Whether below lies under above in the z-order of their siblings.
bool IsBelow(HWND below, HWND above) {
    // GW_HWNDNEXT steps downwards from above, so below is met only if it lies lower. The walk
    // starts one step further down, which means that a window does not count as below itself.
    for (HWND next = GetWindow(above, GW_HWNDNEXT); next != nullptr;
         next = GetWindow(next, GW_HWNDNEXT))
        if (next == below)
            return true;
    return false;
}

TEST_F(GeometryTest, SetSizeKeepsPositionAndZOrder) {
    // Siblings inside one parent: SetWindowPos without SWP_NOACTIVATE also
    // activates a top-level window, and activation raises it whatever the
    // z-order flags say, so only child windows show the z-order alone.
    WindowRecord parentRecord, lowerRecord, upperRecord;
    RecordingWindow parent(parentRecord), lower(lowerRecord), upper(upperRecord);
    ASSERT_TRUE(parent.CreateDefault(WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(parent.SetSize(800, 600));
    ASSERT_TRUE(lower.Create(WS_CHILD | WS_VISIBLE, 0, nullptr, "lower", &parent, nullptr));
    ASSERT_TRUE(upper.Create(WS_CHILD | WS_VISIBLE, 0, nullptr, "upper", &parent, nullptr));
    ASSERT_TRUE(lower.SetPosition(30, 40, 100, 100, SWP_NOZORDER));
    // With moving and sizing switched off, the null insert-after window is all that takes effect:
    // upper goes to the top, which fixes the starting order.
    ASSERT_TRUE(upper.SetPosition(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    ASSERT_TRUE(IsBelow(lower.hwnd, upper.hwnd));
    lowerRecord.positions.clear();

    EXPECT_TRUE(lower.SetSize(640, 480));

    const RECT outer = OuterRect(lower.hwnd);
    EXPECT_EQ(outer.left, 30);
    EXPECT_EQ(outer.top, 40);
    EXPECT_EQ(outer.right - outer.left, 640);
    EXPECT_EQ(outer.bottom - outer.top, 480);
    EXPECT_TRUE(IsBelow(lower.hwnd, upper.hwnd));
    // The zeros are only placeholders for the position. SWP_NOMOVE makes the system ignore them,
    // which is why the window is still at 30, 40 above.
    const std::array<int, 5> viaSetPosition{0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER};
    ASSERT_EQ(lowerRecord.positions.size(), 1u) << "a virtual call of SetPosition";
    EXPECT_EQ(lowerRecord.positions[0], viaSetPosition);

    // Without SWP_NOZORDER the null insert-after window brings it to the top.
    lower.SetPosition(0, 0, 640, 480, SWP_NOMOVE);
    // The order is now the reverse of the earlier check, which shows that IsBelow would have
    // noticed a SetSize without SWP_NOZORDER.
    EXPECT_TRUE(IsBelow(upper.hwnd, lower.hwnd));
}

TEST_F(GeometryTest, SetRectMovesAndSizesByTheEdges) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault(WS_POPUP | WS_VISIBLE));
    record.positions.clear();

    EXPECT_TRUE(window.SetRect(WindowRect{10, 20, 110, 220}));

    const RECT outer = OuterRect(window.hwnd);
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.top, 20);
    EXPECT_EQ(outer.right - outer.left, 100);
    EXPECT_EQ(outer.bottom - outer.top, 200);
    // Edges become a size by subtraction: 110 - 10 gives the width 100 and 220 - 20 the height
    // 200.
    const std::array<int, 5> viaSetPosition{10, 20, 100, 200, SWP_NOZORDER};
    ASSERT_EQ(record.positions.size(), 1u);
    EXPECT_EQ(record.positions[0], viaSetPosition);
}

TEST_F(GeometryTest, SetPositionFromARecordTakesItsValuesAsTheyAre) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault(WS_POPUP | WS_VISIBLE));

    // The last two values are a width and a height, not edges, so the right edge ends up at 15 +
    // 50 = 65 and the bottom at 25 + 60 = 85.
    EXPECT_TRUE(window.SetPosition(WindowPosition{15, 25, 50, 60}, SWP_NOZORDER));

    const RECT outer = OuterRect(window.hwnd);
    EXPECT_EQ(outer.left, 15);
    EXPECT_EQ(outer.top, 25);
    EXPECT_EQ(outer.right, 65);
    EXPECT_EQ(outer.bottom, 85);
}

TEST_F(GeometryTest, CenterOnScreenUsesTheFullScreenMetrics) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault(WS_POPUP | WS_VISIBLE));
    // Away from the origin, so that the size is known to come from the
    // window's own edges, left and right, top and bottom.
    ASSERT_TRUE(window.SetPosition(37, 83, 301, 201, SWP_NOZORDER));
    record.positions.clear();

    window.CenterOnScreen();

    // Taken from the live metrics, so the test holds at any screen resolution. The odd size makes
    // the rounding count: 301 and 201 halve to 150 and 100.
    const WindowOrigin expected = CenteredOrigin(GetSystemMetrics(SM_CXFULLSCREEN),
                                                 GetSystemMetrics(SM_CYFULLSCREEN), 301, 201);
    const RECT outer = OuterRect(window.hwnd);
    EXPECT_EQ(outer.left, expected.x);
    EXPECT_EQ(outer.top, expected.y);
    EXPECT_EQ(outer.right - outer.left, 301);
    EXPECT_EQ(outer.bottom - outer.top, 201);
    const std::array<int, 5> viaSetPosition{expected.x, expected.y, 301, 201, SWP_NOZORDER};
    ASSERT_EQ(record.positions.size(), 1u) << "a virtual call of SetPosition";
    EXPECT_EQ(record.positions[0], viaSetPosition);
    // This counter is not reset with the positions, so it covers the setup as well. OuterRect
    // calls the Win32 function directly and adds nothing to it.
    EXPECT_EQ(record.getWindowRectCalls, 1) << "a virtual call of GetWindowRect";
}

TEST_F(GeometryTest, GetClientRectReturnsTheClientAreaByValue) {
    WindowRecord record;
    RecordingWindow window(record);
    ASSERT_TRUE(window.CreateDefault(WS_OVERLAPPEDWINDOW));
    ASSERT_TRUE(window.SetSize(300, 250));

    RECT expected{};
    ASSERT_TRUE(GetClientRect(window.hwnd, &expected));
    const WindowRect client = window.GetClientRect();
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
    EXPECT_GT(client.right, 0);
    EXPECT_LT(client.right, 300) << "the frame is not part of the client area";

    RECT out{};
    // The pointer overload reports success and fills the caller's RECT, which has to agree with
    // the system's own answer in all four edges.
    EXPECT_TRUE(window.GetClientRect(&out));
    EXPECT_TRUE(EqualRect(&out, &expected));
}

TEST_F(GeometryTest, GetClientRectOfAnObjectWithoutAWindowIsAllZeros) {
    WindowRecord record;
    RecordingWindow window(record);
    // Create was not called, so there is no client area to ask for; the returned rectangle must
    // still have defined values.
    const WindowRect client = window.GetClientRect();
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(client.bottom, 0);
}

}  // namespace
