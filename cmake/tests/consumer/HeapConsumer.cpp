// A program with Morvane's heap linked in (Morvane::heap): generation 1
// packed on it, and its signs that it serves this program's operator new:
// freed blocks given again in the order they were first given (the system's
// heaps give the last one freed first), and an aligned request of SIZE_MAX
// refused with std::bad_alloc.
#include <morvane/GenerationSequence.h>
#include <morvane/Packing.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <new>

int main() {
    int failures = 0;
    morvane::GenerationSequence sequence;
    if (!sequence.Start(1) || sequence.Rects().size() != morvane::kRectsPerGeneration) {
        std::cerr << "heap_consumer: generation 1 was not made\n";
        ++failures;
    }

    constexpr std::size_t kNode = 88;
    void* first[3];
    for (void*& block : first) {
        block = ::operator new(kNode);
    }
    ::operator delete(first[2]);
    ::operator delete(first[0]);
    ::operator delete(first[1]);
    void* again[3];
    for (void*& block : again) {
        block = ::operator new(kNode);
    }
    for (int i = 0; i < 3; ++i) {
        if (again[i] != first[i]) {
            std::cerr << "heap_consumer: block " << i << " came back elsewhere: "
                      << "not Morvane's heap\n";
            ++failures;
        }
        ::operator delete(again[i]);
    }

    volatile std::size_t huge = std::numeric_limits<std::size_t>::max();
    try {
        void* block = ::operator new(huge, std::align_val_t{64});
        std::cerr << "heap_consumer: SIZE_MAX bytes aligned to 64 were given\n";
        ::operator delete(block, std::align_val_t{64});
        ++failures;
    } catch (const std::bad_alloc&) {
    }
    if (failures == 0) {
        std::cout << "heap_consumer: generation 1 packed on Morvane's heap\n";
    }
    return failures == 0 ? 0 : 1;
}
