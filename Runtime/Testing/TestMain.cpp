// Test entry shared by every test executable: the main thread is recorded, memory initialised
// and the static initialisations run before any test, as the player does at start-up.
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    testing::InitGoogleTest(&argc, argv);
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
