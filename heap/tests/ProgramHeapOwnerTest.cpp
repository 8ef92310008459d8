// The heap's one-thread check, in a build that keeps assertions (this
// binary's copy of ProgramHeap.cpp is compiled without NDEBUG): the first
// thread that allocates owns the heap, and another thread's first new or
// delete ends the program with a message, before it can corrupt anything.

#include <gtest/gtest.h>

#include <new>
#include <thread>

namespace {

TEST(ProgramHeapOwnerDeathTest, ASecondThreadEndsTheProgramWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The owner's own uses go on: this one, and all of GoogleTest's.
    void* owned = ::operator new(8);
    ::operator delete(owned);

    EXPECT_DEATH(std::thread([] { ::operator delete(::operator new(8)); }).join(),
                 "program heap: used by a second thread");
    EXPECT_DEATH(
        {
            void* block = ::operator new(8);
            std::thread([block] { ::operator delete(block); }).join();
        },
        "program heap: used by a second thread");
}

}  // namespace
