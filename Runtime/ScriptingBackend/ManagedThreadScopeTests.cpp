#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
struct SeenScopes
{
    ManagedTempMemScope* before = nullptr;
    ManagedTempMemScope* inside = nullptr;
    ManagedTempMemScope* insidePrevious = nullptr;
    ManagedTempMemScope* after = nullptr;
};

// Opens a thread scope, optionally inside an outer temporary-memory scope, and records the
// calling thread's current temporary-memory scope around and inside it.
SeenScopes OpenThreadScope(bool withOuterScope, ManagedTempMemScope** outerSeen)
{
    SeenScopes seen;
    auto open = [&seen] {
        seen.before = ManagedTempMemScope::GetCurrent();
        {
            ManagedThreadScope scope;
            seen.inside = ManagedTempMemScope::GetCurrent();
            if (seen.inside != nullptr)
                seen.insidePrevious = seen.inside->GetPrevious();
        }
        seen.after = ManagedTempMemScope::GetCurrent();
    };
    if (withOuterScope)
    {
        ManagedTempMemScope outer;
        *outerSeen = &outer;
        open();
    }
    else
    {
        open();
    }
    return seen;
}
}

// On the main thread and on a worker, with and without an outer scope: the thread scope makes its
// own temporary-memory scope current and restores the one it found when it closes.
TEST(ManagedThreadScope, OpensATemporaryMemoryScopeAndRestoresTheOneItFound)
{
    for (const bool onWorker : {false, true})
    {
        for (const bool withOuterScope : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "worker " << onWorker << ", outer scope " << withOuterScope);
            ManagedTempMemScope* outer = nullptr;
            SeenScopes seen;
            if (onWorker)
                std::thread([&] { seen = OpenThreadScope(withOuterScope, &outer); }).join();
            else
                seen = OpenThreadScope(withOuterScope, &outer);
            EXPECT_EQ(outer, seen.before);
            ASSERT_NE(nullptr, seen.inside);
            EXPECT_NE(outer, seen.inside);
            EXPECT_EQ(outer, seen.insidePrevious);
            EXPECT_EQ(outer, seen.after);
        }
    }
}
