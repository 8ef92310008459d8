#pragma once

#include <cstdint>

namespace morvane {

// The process-wide 15-bit pseudo-random generator. Its arithmetic is fixed
// so that every platform shows the same pictures; every draw anywhere
// advances the one state, so the order of draws is part of the behaviour.
// Not thread-safe: each user draws from one thread only (the program's GUI
// thread, the layout tool, the web page).
class RandomSource {
public:
    static constexpr std::uint32_t kInitialState = 1;
    static constexpr int kMax = 32767;
    // Every 32-bit state is a seed, and each gives its own sequence: the
    // tool and the page take them all, 0 to 4,294,967,295.
    static constexpr std::uint32_t kLargestSeed = 0xFFFFFFFFu;

    static void Seed(std::uint32_t seed);
    // Advances the state and returns its bits 16 to 30: 0 to kMax. Inline:
    // a generation draws 3,461 times.
    static int Next() {
        state = state * kMultiplier + kIncrement;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
    // Advances the state as `count` calls of Next would, in O(log count)
    // steps: the generations before a wanted one are skipped at once.
    static void Discard(std::uint64_t count);

private:
    static constexpr std::uint32_t kMultiplier = 214013u;
    static constexpr std::uint32_t kIncrement = 2531011u;

    static std::uint32_t state;
};

}  // namespace morvane
