// The behaviour managers' lists and pass: order by queue index and registration, changes made
// while a pass runs, the temporary-memory scope of the pass, and destruction with linked nodes.
#include <gtest/gtest.h>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/GameCode/BehaviourManager.h"

namespace
{
// Names in call order, so comparing two journals checks which behaviours ran, how often and in
// what order.
typedef std::vector<std::string> Journal;

// A detached behaviour that joins one manager under its queue index and records its calls.
class PassBehaviour : public Behaviour
{
public:
    // The name is copied, so a temporary string may be passed; the manager and the journal are
    // kept by address and must still exist whenever they are used.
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

    // Bind copies the behaviour named here into the slot, and the pass calls through that copy.
    ManagerListNode node{this};
    // Runs inside the manager's walk, after the call is recorded, so tests can change
    // registrations in mid-pass. It must not assign to itself while it is running.
    std::function<void()> onCall;

private:
    // An update is recorded as the bare name and the other operations with a suffix, as in
    // "b:fixed".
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
    // The reference stays good when more behaviours are added, because the vector moves its
    // unique_ptrs and not the objects.
    PassBehaviour& Add(const char* name, int32_t queueIndex, bool join = true)
    {
        m_Behaviours.push_back(std::make_unique<PassBehaviour>(name, m_Manager, queueIndex, m_Journal));
        if (join)
            m_Behaviours.back()->Join();
        return *m_Behaviours.back();
    }
    // Clears the journal first, so the result holds the calls of this one pass.
    Journal Pass()
    {
        m_Journal.clear();
        m_Manager.Update();
        return m_Journal;
    }

    // Declared first because the behaviours hold a reference to it; members are destroyed in
    // reverse order.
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
    // Nothing is left to merge this time, so this checks that a walk leaves the order of the main
    // lists as it was.
    EXPECT_EQ(expected, Pass());
}

TEST_F(BehaviourManagerTest, ABehaviourEnabledDuringAPassRunsFromTheNextPassAfterEarlierOnes)
{
    struct Case
    {
        const char* what;
        int32_t queueIndex;
    };
    // Each case is held back for its own reason. At index 0 the walk fixed its end at 2, and the
    // new node takes slot 2. At -100 the map entry is inserted behind the iterator. At 50 the walk
    // has not begun, but that queue's merged count is still 1, so slot 1 is left out. At 60 the
    // new entry is visited with a merged count of 0.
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
        // Indices 50 and 60 give the same order: at 50 the node stands behind "late" in the same
        // queue, at 60 in a queue that comes after it.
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
    // Both nodes are unlinked while their slots are still ahead of the walk, one in the queue
    // being walked and one in a later queue.
    first.onCall = [&] {
        second.Leave();
        later.Leave();
    };
    EXPECT_EQ(Journal({"first", "third"}), Pass());
    first.onCall = nullptr;
    // Queue 0 still has the dead slot, since one skipped of three is not more than half, and steps
    // over it again. Queue 5 lost its single slot, so the first pass already compacted it to
    // empty.
    EXPECT_EQ(Journal({"first", "third"}), Pass());
}

TEST_F(BehaviourManagerTest, ABehaviourThatRemovesItselfLeavesTheRestOfThePassIntact)
{
    Add("first", 0);
    PassBehaviour& self = Add("self", 0);
    Add("third", 0);
    // The slot becomes a self-link during its own call; the slots behind it do not shift, so
    // "third" is still reached at index 2.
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
    // Register unlinks the node from slot 0 and binds it to slot 2, so the next walk skips slot 0
    // and calls "second" and then "first". The behaviour's registered flag plays no part in this.
    m_Manager.Register(first.node, 0);
    EXPECT_EQ(Journal({"second", "first"}), Pass());

    // Unlinking from the added list before the merge removes it as well.
    Add("third", 0);
    m_Behaviours.back()->Leave();
    // The merge takes in the self-linked slot 3 as well, and the walk skips it. Two skipped slots
    // of four are not more than half, so the array is not compacted here.
    EXPECT_EQ(Journal({"second", "first"}), Pass());
}

TEST(BehaviourManagers, EachManagerCallsItsOwnOperation)
{
    Journal journal;
    BehaviourManager update;
    FixedBehaviourManager fixed;
    LateBehaviourManager late;
    // Each behaviour overrides all three operations, so a manager that ran the wrong one would
    // show up by its suffix.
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
    // The pass merges "walked" into the main list, while "added" joins later and stays in the
    // added list of another queue index. The destructor has to reach both, so it goes up to size
    // and not just to merged.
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
    // The second manager shows that destruction touches the nodes of its own queues and no others.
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
        // Puts "gone" in the main list before it is destroyed; if its slot stayed linked, the next
        // pass would call through a pointer to a dead behaviour.
        manager.Update();
    }
    journal.clear();
    manager.Update();
    EXPECT_EQ(Journal({"kept"}), journal);
}

// A node that names no behaviour has nothing to call; it keeps its place through the moves of
// the slots and is unlinked with the rest when the manager goes.
TEST(BehaviourManagers, ANodeWithoutABehaviourIsKeptButNotCalled)
{
    Journal journal;
    // Bind finds no behaviour in this node, so it points the slot's prev at the node but its next
    // at the slot itself: the slot counts as held, yet not as callable.
    ManagerListNode ownerless;
    auto manager = std::make_unique<BehaviourManager>();
    PassBehaviour a("a", *manager, 0, journal);
    manager->Register(ownerless, 0);
    a.Join();
    // Each round leaves a dead slot behind. The array of 16 is full after 14 rounds, so the 15th
    // compacts it to the ownerless node and adds "a" again at slot 1. The same happens at the
    // 30th, and the loop ends with 12 slots in use.
    for (int i = 0; i < 40; ++i)
        manager->Register(a.node, 0);
    // Eleven of the twelve slots are skipped, so the walk also ends in a compaction, which must
    // keep the ownerless node.
    manager->Update();
    EXPECT_EQ(Journal({"a"}), journal);
    EXPECT_TRUE(ownerless.IsInList());

    manager.reset();
    EXPECT_FALSE(ownerless.IsInList());
    EXPECT_FALSE(a.node.IsInList());
}

// ------------------------------------------------------------------------------------------
// Long runs against a plain model of the lists

// The lists as plain linked lists, walked as the pass walks them: every node moves from the main
// list to a local list, and back to the end of the main list just before its call.
class ListModel
{
public:
    // A behaviour is known here by its position in queueIndices, which has to match its position
    // in the test's own vector.
    explicit ListModel(const std::vector<int32_t>& queueIndices)
        : m_QueueIndices(queueIndices)
        , m_In(queueIndices.size(), nullptr)
        , m_At(queueIndices.size())
        , m_Registered(queueIndices.size(), false)
    {
    }

    void Join(size_t i)
    {
        if (!m_Registered[i])
        {
            m_Registered[i] = true;
            Register(i);
        }
    }
    void Leave(size_t i)
    {
        if (m_Registered[i])
        {
            m_Registered[i] = false;
            Unlink(i);
        }
    }
    // Leaves m_Registered alone, as the manager's Register does. A behaviour registered this way
    // without having joined is therefore still called after a Leave, and a later Join moves it to
    // the end of the added list.
    void Register(size_t i)
    {
        std::list<size_t>& added = m_Lists[m_QueueIndices[i]].second;
        Unlink(i);
        Place(i, added, added.end());
    }
    template<typename OnCall>
    void Pass(OnCall&& onCall)
    {
        // Every queue is merged before the first one is walked, so whatever a call registers waits
        // in an added list for the next pass.
        for (auto& entry : m_Lists)
            while (!entry.second.second.empty())
                Move(entry.second.second.front(), entry.second.first);
        for (auto& entry : m_Lists)
        {
            std::list<size_t>& main = entry.second.first;
            // A node that leaves before its turn is erased from here through m_In. The list is
            // empty again when it goes out of scope, so no m_In entry is left pointing at it.
            std::list<size_t> pending;
            while (!main.empty())
                Move(main.front(), pending);
            while (!pending.empty())
            {
                const size_t i = pending.front();
                // Must come before the call: onCall may make i leave or register again, and moving
                // it afterwards would undo that.
                Move(i, main);
                onCall(i);
            }
        }
    }

private:
    // The stored iterator is stale after the erase; the null in m_In marks it as not to be used.
    void Unlink(size_t i)
    {
        if (m_In[i] != nullptr)
            m_In[i]->erase(m_At[i]);
        m_In[i] = nullptr;
    }
    // Expects i to be in no list, since the old position is overwritten.
    void Place(size_t i, std::list<size_t>& list, std::list<size_t>::iterator before)
    {
        m_At[i] = list.insert(before, i);
        m_In[i] = &list;
    }
    // The index is taken by value because callers pass front() of the very list whose element
    // Unlink erases.
    void Move(size_t i, std::list<size_t>& target)
    {
        Unlink(i);
        Place(i, target, target.end());
    }

    std::vector<int32_t> m_QueueIndices;
    // For each queue index, first is the main list and second the added list.
    std::map<int32_t, std::pair<std::list<size_t>, std::list<size_t>>> m_Lists;
    std::vector<std::list<size_t>*> m_In;
    // List iterators stay valid while other elements are inserted and erased, which makes
    // unlinking from the middle possible without a search.
    std::vector<std::list<size_t>::iterator> m_At;
    std::vector<bool> m_Registered;
};

// Many behaviours joining, leaving and registering again, between passes and from inside them,
// so that the slot arrays grow while walked and are compacted between passes: every pass calls
// the same behaviours in the same order as the model.
TEST(BehaviourManagers, LongRunsOfChangesCallWhatThePlainListsCall)
{
    enum Kind
    {
        kJoin,
        kLeave,
        kAgain
    };
    struct Action
    {
        Kind kind;
        size_t who;
    };
    struct Phase
    {
        const char* what;
        int leavePercent;   // share of leaving among the actions
        int inPassPercent;  // chance that a call changes registrations
        int betweenActions; // actions between two passes
    };
    // The phases run in turn on the same manager and model, so each starts from the lists the one
    // before it left.
    const Phase phases[] = {
        {"growing", 10, 20, 40},
        {"mostly leaving", 80, 30, 60},
        {"churn inside passes", 40, 90, 5},
        {"regrowing", 5, 10, 80},
    };

    // Mostly three queue indices, a few behaviours with a queue index of their own.
    std::vector<int32_t> queueIndices;
    // Positions 49, 99 and 149 get the indices -210, 290 and 790 to themselves. The others share
    // -5, 2 and 9, with 49 behaviours each, enough to outgrow a first array of 16 slots.
    for (size_t i = 0; i < 150; ++i)
        queueIndices.push_back(i % 50 == 49 ? int32_t(i) * 10 - 700 : int32_t(i % 3) * 7 - 5);

    // The fixed seed makes a failure repeat with the same sequence of actions.
    std::mt19937 random(135);
    Journal journal;
    BehaviourManager manager;
    std::vector<std::unique_ptr<PassBehaviour>> behaviours;
    for (size_t i = 0; i < queueIndices.size(); ++i)
        behaviours.push_back(std::make_unique<PassBehaviour>(("b" + std::to_string(i)).c_str(), manager, queueIndices[i], journal));
    ListModel model(queueIndices);

    const auto randomAction = [&](int leavePercent) {
        const int roll = int(random() % 100);
        // What is not leaving is split about one to three between registering again and joining:
        // with 10 percent leaving, rolls 0 to 9 leave, 10 to 31 register again and 32 to 99 join.
        const Kind kind = roll < leavePercent ? kLeave : roll < leavePercent + (100 - leavePercent) / 4 ? kAgain : kJoin;
        return Action{kind, size_t(random() % behaviours.size())};
    };
    const auto applyReal = [&](const Action& action) {
        PassBehaviour& behaviour = *behaviours[action.who];
        if (action.kind == kJoin)
            behaviour.Join();
        else if (action.kind == kLeave)
            behaviour.Leave();
        else
            manager.Register(behaviour.node, queueIndices[action.who]);
    };
    const auto applyModel = [&](const Action& action) {
        if (action.kind == kJoin)
            model.Join(action.who);
        else if (action.kind == kLeave)
            model.Leave(action.who);
        else
            model.Register(action.who);
    };

    for (const Phase& phase : phases)
    {
        SCOPED_TRACE(phase.what);
        for (int round = 0; round < 40; ++round)
        {
            for (int a = 0; a < phase.betweenActions; ++a)
            {
                const Action action = randomAction(phase.leavePercent);
                applyReal(action);
                applyModel(action);
            }

            // The real pass decides what each call changes; the model repeats it call by call.
            std::vector<std::vector<Action>> changesPerCall;
            // Set anew in each round, because the callbacks refer to this round's changesPerCall.
            for (size_t i = 0; i < behaviours.size(); ++i)
                behaviours[i]->onCall = [&] {
                    // An entry is added even when the call changes nothing, so that entry k
                    // belongs to the k-th call of the pass.
                    changesPerCall.emplace_back();
                    if (int(random() % 100) >= phase.inPassPercent)
                        return;
                    for (unsigned n = 1 + random() % 4; n > 0; --n)
                    {
                        changesPerCall.back().push_back(randomAction(phase.leavePercent));
                        applyReal(changesPerCall.back().back());
                    }
                };
            journal.clear();
            manager.Update();

            Journal expected;
            size_t call = 0;
            model.Pass([&](size_t i) {
                expected.push_back("b" + std::to_string(i));
                // If the model makes more calls than the real pass did, there is no entry to
                // replay; the comparison of the journals then reports the difference.
                if (call < changesPerCall.size())
                    for (const Action& action : changesPerCall[call])
                        applyModel(action);
                ++call;
            });
            // Stops at the first difference, since the later rounds would start from lists that no
            // longer agree.
            ASSERT_EQ(expected, journal) << "round " << round;
        }
    }
}

// ------------------------------------------------------------------------------------------
// Temporary memory of a pass

TEST(ManagedTempMemScope, ClosingFreesOnlyWhatWasAllocatedInTheScope)
{
    StackAllocator* stack = ManagedTempMemScope::GetCurrentThreadStack();
    ASSERT_NE(nullptr, stack);
    // Allocated before the scope opens, it gives the mark to which the stack's top must return.
    void* outer = VZ_MALLOC(kMemTempAlloc, 64);
    const void* topBefore = stack->GetTop();
    ASSERT_EQ(outer, topBefore);
    {
        ManagedTempMemScope scope;
        VZ_MALLOC(kMemTempAlloc, 32);
        {
            ManagedTempMemScope inner;
            VZ_MALLOC(kMemTempAlloc, 16);
            // Freed while a later block still lies above it, so the inner scope closes over a
            // block that was released out of order.
            void* freedEarly = VZ_MALLOC(kMemTempAlloc, 16);
            VZ_MALLOC(kMemTempAlloc, 16);
            VZ_FREE(kMemTempAlloc, freedEarly);
        }
        // The inner scope has closed, but the 32 bytes of the outer one are still on the stack.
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
        // Read during the pass to show that the allocation did move this stack's top; without it,
        // the final check would also hold if nothing had been allocated here.
        topInside = stack->GetTop();
    };
    manager.Update();
    EXPECT_NE(topBefore, topInside);
    // RunPass opens its scope around the whole walk, so the block left by the behaviour is gone
    // while the one held from before remains.
    EXPECT_EQ(topBefore, stack->GetTop());
    VZ_FREE(kMemTempAlloc, held);
}
}
