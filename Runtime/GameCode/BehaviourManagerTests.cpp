// The behaviour managers' lists and pass: order by queue index and registration, changes made
// while a pass runs, the temporary-memory scope of the pass, and destruction with linked nodes.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/GameCode/BehaviourManager.h"

namespace
{
typedef std::vector<std::string> Journal;

// A detached behaviour that joins one manager under its queue index and records its calls.
class PassBehaviour : public Behaviour
{
public:
    PassBehaviour(const char* name, BaseBehaviourManager& manager, int32_t queueIndex, Journal& journal)
        : Behaviour(kMemBaseObject)
        , m_Name(name)
        , m_Manager(&manager)
        , m_QueueIndex(queueIndex)
        , m_Journal(journal)
    {
    }

    void AddToManager() override { m_Manager->Register(node, m_QueueIndex); }
    void RemoveFromManager() override { node.Unlink(); }
    void Update() override { Record("update"); }
    void FixedUpdate() override { Record("fixed"); }
    void LateUpdate() override { Record("late"); }

    // Joins (enabled and active) or leaves the manager.
    void Join() { SyncManagerRegistration(true); }
    void Leave() { SyncManagerRegistration(false); }

    ManagerListNode node{this};
    std::function<void()> onCall;

private:
    void Record(const char* operation)
    {
        m_Journal.push_back(m_Name + (operation == std::string("update") ? "" : std::string(":") + operation));
        if (onCall)
            onCall();
    }

    std::string m_Name;
    BaseBehaviourManager* m_Manager;
    int32_t m_QueueIndex;
    Journal& m_Journal;
};

class BehaviourManagerTest : public testing::Test
{
protected:
    PassBehaviour& Add(const char* name, int32_t queueIndex, bool join = true)
    {
        m_Behaviours.push_back(std::make_unique<PassBehaviour>(name, m_Manager, queueIndex, m_Journal));
        if (join)
            m_Behaviours.back()->Join();
        return *m_Behaviours.back();
    }
    Journal Pass()
    {
        m_Journal.clear();
        m_Manager.Update();
        return m_Journal;
    }

    Journal m_Journal;
    // Declared before the behaviours, so that it outlives them.
    BehaviourManager m_Manager;
    std::vector<std::unique_ptr<PassBehaviour>> m_Behaviours;
};

TEST_F(BehaviourManagerTest, LowerQueueIndicesRunFirstAndRegistrationOrderHoldsWithinOne)
{
    Add("a0", 0);
    Add("b-100", -100);
    Add("c0", 0);
    Add("d-100", -100);
    Add("e7", 7);
    const Journal expected = {"b-100", "d-100", "a0", "c0", "e7"};
    EXPECT_EQ(expected, Pass());
    EXPECT_EQ(expected, Pass());
}

TEST_F(BehaviourManagerTest, ABehaviourEnabledDuringAPassRunsFromTheNextPassAfterEarlierOnes)
{
    struct Case
    {
        const char* what;
        int32_t queueIndex;
    };
    for (const Case c : {Case{"same queue", 0}, Case{"earlier queue", -100}, Case{"later queue", 50}, Case{"new later queue", 60}})
    {
        SCOPED_TRACE(c.what);
        BehaviourManager manager;
        Journal journal;
        PassBehaviour first("first", manager, 0, journal), second("second", manager, 0, journal), late("late", manager, 50, journal);
        PassBehaviour added("added", manager, c.queueIndex, journal);
        first.Join();
        second.Join();
        late.Join();
        first.onCall = [&] { added.Join(); };
        manager.Update();
        EXPECT_EQ(Journal({"first", "second", "late"}), journal);

        first.onCall = nullptr;
        journal.clear();
        manager.Update();
        const Journal expected = c.queueIndex < 0    ? Journal{"added", "first", "second", "late"}
                                 : c.queueIndex == 0 ? Journal{"first", "second", "added", "late"}
                                                     : Journal{"first", "second", "late", "added"};
        EXPECT_EQ(expected, journal);
    }
}

TEST_F(BehaviourManagerTest, ABehaviourDisabledBeforeItsTurnIsSkipped)
{
    PassBehaviour& first = Add("first", 0);
    PassBehaviour& second = Add("second", 0);
    Add("third", 0);
    PassBehaviour& later = Add("later", 5);
    first.onCall = [&] {
        second.Leave();
        later.Leave();
    };
    EXPECT_EQ(Journal({"first", "third"}), Pass());
    first.onCall = nullptr;
    EXPECT_EQ(Journal({"first", "third"}), Pass());
}

TEST_F(BehaviourManagerTest, ABehaviourThatRemovesItselfLeavesTheRestOfThePassIntact)
{
    Add("first", 0);
    PassBehaviour& self = Add("self", 0);
    Add("third", 0);
    self.onCall = [&] { self.Leave(); };
    EXPECT_EQ(Journal({"first", "self", "third"}), Pass());
    EXPECT_FALSE(self.node.IsInList());
    EXPECT_EQ(Journal({"first", "third"}), Pass());
}

TEST_F(BehaviourManagerTest, RegisteringAgainMovesToTheEndOfTheQueueAtTheNextPass)
{
    PassBehaviour& first = Add("first", 0);
    Add("second", 0);
    Pass();
    m_Manager.Register(first.node, 0);
    EXPECT_EQ(Journal({"second", "first"}), Pass());

    // Unlinking from the added list before the merge removes it as well.
    Add("third", 0);
    m_Behaviours.back()->Leave();
    EXPECT_EQ(Journal({"second", "first"}), Pass());
}

TEST(BehaviourManagers, EachManagerCallsItsOwnOperation)
{
    Journal journal;
    BehaviourManager update;
    FixedBehaviourManager fixed;
    LateBehaviourManager late;
    PassBehaviour a("a", update, 0, journal), b("b", fixed, 0, journal), c("c", late, 0, journal);
    a.Join();
    b.Join();
    c.Join();
    update.Update();
    fixed.Update();
    late.Update();
    EXPECT_EQ(Journal({"a", "b:fixed", "c:late"}), journal);
}

// Destruction with nodes still linked: every node is unlinked and its behaviour no longer counts
// as registered, so later unlinks and registrations touch no freed list head.
TEST(BehaviourManagers, DestructionUnlinksEveryNodeAndClearsTheRegisteredFlag)
{
    Journal journal;
    auto manager = std::make_unique<BehaviourManager>();
    auto other = std::make_unique<BehaviourManager>();
    PassBehaviour walked("walked", *manager, 0, journal), added("added", *manager, 3, journal), untouched("untouched", *other, 0, journal);
    walked.Join();
    manager->Update();
    added.Join();
    untouched.Join();
    ASSERT_TRUE(walked.IsRegistered() && added.IsRegistered());

    manager.reset();
    for (PassBehaviour* behaviour : {&walked, &added})
    {
        EXPECT_FALSE(behaviour->node.IsInList());
        EXPECT_EQ(nullptr, behaviour->node.next);
        EXPECT_FALSE(behaviour->IsRegistered());
    }
    EXPECT_TRUE(untouched.IsRegistered());
    EXPECT_TRUE(untouched.node.IsInList());

    // Leaving calls nothing now; unlinking directly is harmless.
    walked.Leave();
    added.node.Unlink();
    other->Update();
    EXPECT_EQ(Journal({"walked", "untouched"}), journal);
}

TEST(BehaviourManagers, ANodeDestroyedWhileLinkedLeavesItsList)
{
    Journal journal;
    BehaviourManager manager;
    PassBehaviour kept("kept", manager, 0, journal);
    kept.Join();
    {
        PassBehaviour gone("gone", manager, 0, journal);
        gone.Join();
        manager.Update();
    }
    journal.clear();
    manager.Update();
    EXPECT_EQ(Journal({"kept"}), journal);
}

// ------------------------------------------------------------------------------------------
// Temporary memory of a pass

TEST(ManagedTempMemScope, ClosingFreesOnlyWhatWasAllocatedInTheScope)
{
    StackAllocator* stack = ManagedTempMemScope::GetCurrentThreadStack();
    ASSERT_NE(nullptr, stack);
    void* outer = VZ_MALLOC(kMemTempAlloc, 64);
    const void* topBefore = stack->GetTop();
    ASSERT_EQ(outer, topBefore);
    {
        ManagedTempMemScope scope;
        VZ_MALLOC(kMemTempAlloc, 32);
        {
            ManagedTempMemScope inner;
            VZ_MALLOC(kMemTempAlloc, 16);
            void* freedEarly = VZ_MALLOC(kMemTempAlloc, 16);
            VZ_MALLOC(kMemTempAlloc, 16);
            VZ_FREE(kMemTempAlloc, freedEarly);
        }
        EXPECT_NE(topBefore, stack->GetTop());
    }
    EXPECT_EQ(topBefore, stack->GetTop());
    VZ_FREE(kMemTempAlloc, outer);
}

TEST(ManagedTempMemScope, APassFreesTheTemporaryMemoryItsBehavioursLeft)
{
    StackAllocator* stack = ManagedTempMemScope::GetCurrentThreadStack();
    ASSERT_NE(nullptr, stack);
    void* held = VZ_MALLOC(kMemTempAlloc, 48);
    const void* topBefore = stack->GetTop();
    Journal journal;
    BehaviourManager manager;
    PassBehaviour leaky("leaky", manager, 0, journal);
    leaky.Join();
    const void* topInside = nullptr;
    leaky.onCall = [&] {
        VZ_MALLOC(kMemTempAlloc, 128);
        topInside = stack->GetTop();
    };
    manager.Update();
    EXPECT_NE(topBefore, topInside);
    EXPECT_EQ(topBefore, stack->GetTop());
    VZ_FREE(kMemTempAlloc, held);
}
}
