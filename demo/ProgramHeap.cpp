// Morvane.exe's operator new and delete: every allocation of the program,
// each packing node among them, is one HeapAlloc and one HeapFree on a heap
// of its own. The program has one thread, so the heap takes no lock
// (HEAP_NO_SERIALIZE), and it starts with a megabyte committed, more than a
// generation's tree and list: a heap that gives the pages of a freed tree
// back faults them in again on the next one. Under Wine that took a quarter
// off PackRects's time with msvcrt's malloc, which locks the process heap.
#include <windows.h>

#include <new>

namespace {

constexpr SIZE_T kCommittedAtStart = 1 << 20;

HANDLE ProgramHeap() {
    // Made on the first allocation, which may come before any constructor
    // of this file would run.
    static const HANDLE heap = HeapCreate(HEAP_NO_SERIALIZE, kCommittedAtStart, 0);
    return heap;
}

}  // namespace

void* operator new(std::size_t size) {
    for (;;) {
        const HANDLE heap = ProgramHeap();
        if (void* memory = heap ? HeapAlloc(heap, 0, size ? size : 1) : nullptr) {
            return memory;
        }
        // The standard's way out of an exhausted heap: the new-handler, if
        // any, may make room; without one it is std::bad_alloc.
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void operator delete(void* memory) noexcept {
    if (memory != nullptr) {
        HeapFree(ProgramHeap(), 0, memory);
    }
}

void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}
