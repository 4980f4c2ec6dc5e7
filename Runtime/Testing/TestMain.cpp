// Test entry shared by every test executable: the main thread is recorded and memory
// initialised before any test runs, as the player does at start-up.
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    testing::InitGoogleTest(&argc, argv);
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
