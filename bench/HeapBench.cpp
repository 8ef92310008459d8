// The programs' heap (heap/ProgramHeap.cpp, linked in) where it was slow:
// a block freed below the place where the search for a free block of its
// size starts, with many blocks of that size held. Each cycle frees one
// held block, takes it again, and takes and frees one more block, which is
// the allocation that has to find the next free place after the freed one.
// Blocks of a packing node's size.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kNodeBytes = 88;

void AllocationAfterAFreeBelowTheCursor(benchmark::State& state) {
    std::vector<void*> held(static_cast<std::size_t>(state.range(0)));
    for (void*& block : held) {
        block = ::operator new(kNodeBytes);
    }
    // The freed block wanders over the held ones, as a tree's nodes are
    // freed all over the heap.
    std::uint32_t random = 12345;
    for (auto _ : state) {
        random = random * 1664525u + 1013904223u;
        void*& freed = held[random % held.size()];
        ::operator delete(freed);
        freed = ::operator new(kNodeBytes);
        void* next = ::operator new(kNodeBytes);
        benchmark::DoNotOptimize(freed);
        benchmark::DoNotOptimize(next);
        ::operator delete(next);
    }
    for (void* block : held) {
        ::operator delete(block);
    }
}
BENCHMARK(AllocationAfterAFreeBelowTheCursor)
    ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Arg(4'000'000)
    ->Unit(benchmark::kMicrosecond);

// The common case beside it: a tree of nodes made and freed whole, as each
// generation does, with the same blocks held.
void TreeMadeAndFreed(benchmark::State& state) {
    std::vector<void*> held(static_cast<std::size_t>(state.range(0)));
    for (void*& block : held) {
        block = ::operator new(kNodeBytes);
    }
    std::vector<void*> tree(2342);
    for (auto _ : state) {
        for (void*& node : tree) {
            node = ::operator new(kNodeBytes);
        }
        benchmark::DoNotOptimize(tree.data());
        for (auto node = tree.rbegin(); node != tree.rend(); ++node) {
            ::operator delete(*node);
        }
    }
    for (void* block : held) {
        ::operator delete(block);
    }
}
BENCHMARK(TreeMadeAndFreed)->Arg(0)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
