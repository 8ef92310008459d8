#pragma once

// The arithmetic of Window::CenterOnScreen, apart from the Win32 calls around
// it so that it can be checked as a table. No platform header on purpose.

#include <cstdint>

namespace vellix {

// A window's top-left corner in screen coordinates.
struct WindowOrigin {
    std::int32_t x;
    std::int32_t y;
};

// The origin that puts a window of windowWidth × windowHeight in the middle of
// an area of areaWidth × areaHeight (the full-screen client area). Each of the
// four values is halved on its own, as an unsigned 32-bit number rounded down,
// before the subtraction, so 519 × 571 on 1024 × 738 lands at (253, 84) just
// like 518 × 570 does. The difference is taken back as a signed position: a
// window larger than the area gets a negative x or y. Never fails.
constexpr WindowOrigin CenteredOrigin(std::int32_t areaWidth, std::int32_t areaHeight,
                                      std::int32_t windowWidth, std::int32_t windowHeight) {
    const auto half = [](std::int32_t value) { return static_cast<std::uint32_t>(value) / 2u; };
    return WindowOrigin{static_cast<std::int32_t>(half(areaWidth) - half(windowWidth)),
                        static_cast<std::int32_t>(half(areaHeight) - half(windowHeight))};
}

}  // namespace vellix
