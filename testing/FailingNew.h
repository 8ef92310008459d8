#pragma once

#include <span>

// The allocation-failure tests' operator new and delete: a test binary that
// links morvane_failing_new gets them in place of the runtime's. They are
// malloc and free (the nothrow form through the throwing one, so that a
// library's allocations through it fail alike), except while a FailingNew
// lives: then the allocations
// after the first `allowed` raise std::bad_alloc, and the blocks given and
// freed are recorded, the first kRecorded of each, without allocating. One
// at a time; the program's single thread only.
class FailingNew {
public:
    // Room for a hand-built chain of 100,000 nodes.
    static constexpr int kRecorded = 1 << 17;

    // `allowed` < 0: none fails, the allocations are only counted. With
    // `onlyThatOne`, the one after the first `allowed` fails and the rest
    // pass again: a large request refused (as under ulimit -v) while small
    // ones are still served, which is what finds a failure taken quietly.
    explicit FailingNew(long allowed, bool onlyThatOne = false);
    ~FailingNew();
    FailingNew(const FailingNew&) = delete;
    FailingNew& operator=(const FailingNew&) = delete;

    // In the life of the last one (so far, while it lives): the allocations
    // given, and the blocks given and freed, in order. Read them once it has
    // ended when the reading allocates.
    static long Made();
    static std::span<void* const> Given();
    static std::span<void* const> Freed();
};
