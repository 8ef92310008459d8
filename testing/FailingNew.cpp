/*
 * Replaces the global operator new and delete with ones over malloc and free that count, record
 * and refuse while a FailingNew lives. The constructor resets the shared counters and switches
 * them on; the destructor only switches them off, so the records stay readable until the next one
 * starts.
 */
#include "FailingNew.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Plain arrays and counters: recording must not allocate.
bool active = false;
// Allocations still to be granted before one is refused; negative means none is.
long left = 0;
bool once = false;
long made = 0;
void* given[FailingNew::kRecorded];
int givenCount = 0;
void* freed[FailingNew::kRecorded];
int freedCount = 0;

}  // namespace

FailingNew::FailingNew(long allowed, bool onlyThatOne) {
    if (active) {
        std::fputs("FailingNew: one at a time\n", stderr);
        std::abort();
    }
    left = allowed;
    once = onlyThatOne;
    made = 0;
    givenCount = 0;
    freedCount = 0;
    active = true;
}

FailingNew::~FailingNew() {
    active = false;
}

long FailingNew::Made() {
    return made;
}

std::span<void* const> FailingNew::Given() {
    return {given, static_cast<std::size_t>(givenCount)};
}

std::span<void* const> FailingNew::Freed() {
    return {freed, static_cast<std::size_t>(freedCount)};
}

// The replacements below pair malloc with free through new and delete, which
// the compiler cannot see across the two.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (active) {
        if (left == 0) {
            // After `allowed` 2 the third request fails. With `once` the count turns to -1 and the
            // fourth passes; otherwise it stays 0 and the fourth fails too.
            left = once ? -1 : 0;
            throw std::bad_alloc();
        }
        if (left > 0) {
            --left;
        }
    }
    // malloc may return null for size 0, where operator new must not.
    void* memory = std::malloc(size ? size : 1);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    if (active) {
        ++made;
        if (givenCount < FailingNew::kRecorded) {
            given[givenCount++] = memory;
        }
    }
    return memory;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* memory) noexcept {
    if (active && memory != nullptr && freedCount < FailingNew::kRecorded) {
        freed[freedCount++] = memory;
    }
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}
