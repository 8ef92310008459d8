#include "RandomSource.h"

namespace morvane {

std::uint32_t RandomSource::state = RandomSource::kInitialState;

void RandomSource::Seed(std::uint32_t seed) {
    state = seed;
}

void RandomSource::Discard(std::uint64_t count) {
    // One step is the map s -> a s + c; 2^k steps are that map composed
    // with itself k times, so count steps are the composition of the maps
    // of count's set bits (all modulo 2^32).
    std::uint32_t multiplier = kMultiplier;
    std::uint32_t increment = kIncrement;
    for (; count != 0; count >>= 1) {
        if (count & 1) {
            state = state * multiplier + increment;
        }
        increment = increment * multiplier + increment;
        multiplier *= multiplier;
    }
}

}  // namespace morvane
