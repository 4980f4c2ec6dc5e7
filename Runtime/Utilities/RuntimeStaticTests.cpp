/*
 * Follows objects through RuntimeStatic by counting constructions and destructions of a small
 * service type. Each test registers its statics in the fixture's own list and runs the init and
 * cleanup passes by hand, so the order of events is under its control. The list is a fixture
 * member and thus outlives the statics local to a test.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Atomic because the concurrent test may construct on any of its threads; global because the
// counts must outlive the objects.
std::atomic<int> g_Constructed{0};
std::atomic<int> g_Destroyed{0};

struct Service
{
    // Being constructible from a label makes RuntimeStatic pass its own label in, which the first
    // test reads back.
    explicit Service(MemLabelId label)
        : m_Label(label)
    {
        ++g_Constructed;
    }
    ~Service() { ++g_Destroyed; }
    MemLabelId m_Label;
    int m_Value = 42;
};

class RuntimeStaticTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Constructed = 0;
        g_Destroyed = 0;
    }

    StaticInitCleanupList m_List;
};
}

TEST_F(RuntimeStaticTest, LazyStaticIsCreatedOnFirstUseAndDestroyedByCleanup)
{
    RuntimeStatic<Service> lazy(kMemManager, 16, "Managers", "Lazy", false, 0, m_List);
    // A lazy static registers no create callback, so the init pass leaves the slot empty.
    m_List.ExecuteInitializations();
    EXPECT_EQ(lazy.GetIfCreated(), nullptr);

    // The arrow operator goes through Get(), so this line is what creates the object.
    EXPECT_EQ(lazy->m_Value, 42);
    EXPECT_EQ(lazy.Get(), lazy.GetIfCreated());
    EXPECT_EQ(lazy->m_Label, kMemManager);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lazy.Get()) % 16, 0u);
    EXPECT_EQ(g_Constructed, 1);

    m_List.ExecuteCleanups();
    EXPECT_EQ(lazy.GetIfCreated(), nullptr);
    EXPECT_EQ(g_Destroyed, 1);
}

TEST_F(RuntimeStaticTest, EagerStaticIsCreatedByTheInitPassUnlessReachedBefore)
{
    RuntimeStatic<Service> eager(kMemDefault, 16, nullptr, nullptr, true, 0, m_List);
    RuntimeStatic<Service> reachedEarly(kMemDefault, 16, nullptr, nullptr, true, 0, m_List);
    Service* early = reachedEarly.Get();
    // The pass calls Initialize for both statics, but the one reached early already holds an
    // object and keeps it: two constructions, not three.
    m_List.ExecuteInitializations();
    EXPECT_NE(eager.GetIfCreated(), nullptr);
    EXPECT_EQ(reachedEarly.GetIfCreated(), early);
    EXPECT_EQ(g_Constructed, 2);
    m_List.ExecuteCleanups();
    EXPECT_EQ(g_Destroyed, 2);
}

TEST_F(RuntimeStaticTest, NeverCreatedLazyStaticHasNothingToDestroy)
{
    RuntimeStatic<Service> lazy(kMemDefault, 16, nullptr, nullptr, false, 0, m_List);
    m_List.ExecuteInitializations();
    // Cleanup still calls the destroy callback, which finds an empty slot and returns without
    // running a destructor.
    m_List.ExecuteCleanups();
    EXPECT_EQ(g_Destroyed, 0);
}

TEST_F(RuntimeStaticTest, ConcurrentFirstUseCreatesExactlyOneObject)
{
    RuntimeStatic<Service> shared(kMemDefault, 16, nullptr, nullptr, false, 0, m_List);
    // The threads spin on this flag until all four are started, so that their first calls overlap
    // instead of running one after another.
    std::atomic<bool> go{false};
    Service* seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&, i] {
            while (!go.load())
            {
            }
            // Each thread writes only its own element, and the array is read after the joins, so
            // it needs no lock.
            seen[i] = shared.Get();
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(g_Constructed, 1);
    for (Service* object : seen)
        EXPECT_EQ(object, seen[0]);
    m_List.ExecuteInitializations();
    // The slot's own destructor does not free the object; only the cleanup pass does.
    m_List.ExecuteCleanups();
}

TEST_F(RuntimeStaticTest, NamesAreCutTo31Characters)
{
    // 26 + 5 letters fill the 32-byte buffer together with the terminating zero. The object name
    // below has 34 letters beginning with the same 31, so both must read back alike.
    const char* name31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde";
    ASSERT_EQ(strlen(name31), 31u);
    RuntimeStatic<Service> named(kMemDefault, 16, name31, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh", false, 0, m_List);
    EXPECT_STREQ(named.GetAreaName(), name31);
    EXPECT_STREQ(named.GetObjectName(), name31);

    named.SetAreaAndObjectNames(nullptr, "Log System");
    EXPECT_STREQ(named.GetAreaName(), "");
    EXPECT_STREQ(named.GetObjectName(), "Log System");
}
