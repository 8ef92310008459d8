#include "RandomSource.h"

std::uint32_t RandomSource::state = RandomSource::kInitialState;

void RandomSource::Seed(std::uint32_t seed) {
    state = seed;
}

int RandomSource::Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}
