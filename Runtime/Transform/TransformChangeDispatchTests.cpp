/*
 * Each test runs the process's one dispatch against real scene transforms: it registers systems,
 * gives chosen slots interest, calls a transform setter, then compares the collected transforms or
 * bits and the block's place in the queue with what it expects. Collecting clears the bits it
 * returns, so the order of setters and collections within a test matters. The fixture remembers
 * the handles and frees them after each test, because registrations outlive a test. The
 * parameterised fixture at the end repeats the larger collections with and without the job system.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
class TransformChangeDispatchTest : public SceneGraphTest
{
protected:
    void TearDown() override
    {
        // Unregistering does not clear bits already stored in blocks, so the base fixture tears
        // down while the handles are still taken. Entries that a test has already released are -1
        // and are ignored.
        SceneGraphTest::TearDown();
        for (int32_t& handle : m_Systems)
            Dispatch().UnregisterSystem(handle);
    }

    static TransformChangeDispatch& Dispatch() { return GetTransformChangeDispatch(); }

    int32_t Register(const char* name, uint32_t kinds)
    {
        const int32_t handle = Dispatch().RegisterSystem(name, kinds);
        m_Systems.push_back(handle);
        return handle;
    }
    // Registering with a kind mask does not make existing slots interested; each slot has to be
    // opted in. This covers the one slot, not its children.
    static void Interest(Transform& transform, int32_t handle)
    {
        const TransformAccess access = transform.GetTransformAccess();
        Dispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), handle, true);
    }
    static std::set<Transform*> Collect(int32_t handle)
    {
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        const size_t count = Dispatch().GetAndClearChangedTransforms(handle, changed);
        std::set<Transform*> transforms;
        for (size_t i = 0; i < count; ++i)
            transforms.insert(changed[i].hierarchy->transformPointers[changed[i].index]);
        // The set would hide a transform that was reported twice, so its size is checked against
        // the returned count.
        EXPECT_EQ(count, transforms.size());
        return transforms;
    }
    // The masks are compared for equality by the callers, so they must hold bits of the requested
    // systems only, not those of others such as the has-changed system.
    static std::map<Transform*, uint64_t> CollectBits(uint64_t systems)
    {
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        dynamic_array<uint64_t> bits(kMemTempAlloc);
        const size_t count = Dispatch().GetAndClearChangedTransformsAndMasks(systems, changed, bits);
        std::map<Transform*, uint64_t> result;
        for (size_t i = 0; i < count; ++i)
            result[changed[i].hierarchy->transformPointers[changed[i].index]] = bits[i];
        return result;
    }
    // The index belongs to the block, so all transforms of one hierarchy give the same value; -1
    // means the block is not queued.
    static int32_t QueueIndexOf(Transform& transform) { return transform.GetTransformAccess().hierarchy->dispatchQueueIndex; }

    std::vector<int32_t> m_Systems;
};

TEST_F(TransformChangeDispatchTest, SixtyFiveSystemsAreTooManyAndFreedHandlesAreReused)
{
    // Systems registered outside this test also take handles, so the number left is worked out.
    // With 5 already registered, 64 - 5 = 59 registrations must succeed and the next must fail.
    const int32_t free = TransformChangeDispatch::kMaxSystems - __builtin_popcountll(Dispatch().GetRegisteredSystems());
    TestConsoleCapture console;
    for (int32_t i = 0; i < free; ++i)
        EXPECT_NE(-1, Register("TestFill", TransformChangeDispatch::kTranslation));
    EXPECT_EQ("", console.GetText());
    EXPECT_EQ(-1, Dispatch().RegisterSystem("TestOneTooMany", TransformChangeDispatch::kTranslation));
    EXPECT_NE(std::string::npos, console.GetText().find("Only up to 64 systems are supported in TransformChangeDispatch\n"));
    EXPECT_NE(std::string::npos, console.GetText().find("(Filename: Runtime/Transform/TransformChangeDispatch Line: "));

    int32_t freed = m_Systems[size_t(free / 2)];
    // The handle is copied because unregistering writes -1 through the reference. Passing the
    // vector's own element also keeps teardown from freeing the same handle again.
    const int32_t handle = freed;
    Dispatch().UnregisterSystem(m_Systems[size_t(free / 2)]);
    EXPECT_EQ(-1, m_Systems[size_t(free / 2)]);
    EXPECT_EQ("(old TestFill)", Dispatch().GetSystemName(handle));
    // All other handles are taken, so the freed one is the only possible result. The two checks
    // after it show that the handle now follows its new kind mask and kept nothing of the old one.
    m_Systems[size_t(free / 2)] = Dispatch().RegisterSystem("TestAgain", TransformChangeDispatch::kRotation);
    EXPECT_EQ(handle, m_Systems[size_t(free / 2)]);
    EXPECT_EQ(uint64_t(1) << handle, Dispatch().GetSystemsInterestedIn(TransformChangeDispatch::kRotation) & (uint64_t(1) << handle));
    EXPECT_EQ(0u, Dispatch().GetSystemsInterestedIn(TransformChangeDispatch::kTranslation) & (uint64_t(1) << handle));
}

TEST_F(TransformChangeDispatchTest, OnlyRealChangesAreQueued)
{
    const int32_t system = Register("TestMoves", TransformChangeDispatch::kTranslation);
    Transform& transform = TransformOf(NewGameObject("Mover"));
    // Only the has-changed system's bits are pending: the new block is not queued.
    EXPECT_EQ(-1, QueueIndexOf(transform));
    Interest(transform, system);

    transform.SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_NE(-1, QueueIndexOf(transform));
    EXPECT_EQ(std::set<Transform*>{&transform}, Collect(system));
    EXPECT_EQ(-1, QueueIndexOf(transform));

    // Writing the present values again must neither mark nor queue. The transform has no parent,
    // so its local and world positions are the same and all four setters can be given the same
    // numbers.
    transform.SetLocalPosition(Vector3f(1, 2, 3));
    transform.SetPosition(Vector3f(1, 2, 3));
    transform.SetLocalRotation(kQuaternionIdentity);
    transform.SetPositionAndRotation(Vector3f(1, 2, 3), kQuaternionIdentity);
    EXPECT_EQ(-1, QueueIndexOf(transform));
    EXPECT_EQ(0u, Dispatch().GetPendingSystems() & (uint64_t(1) << system));
    EXPECT_TRUE(Collect(system).empty());

    // A NaN component always counts as a change.
    transform.SetLocalPosition(Vector3f(NAN, 2, 3));
    // NaN is unequal even to itself, so repeating the write counts as a change too. Both writes
    // set the same bit, and the transform is still collected once.
    transform.SetLocalPosition(Vector3f(NAN, 2, 3));
    EXPECT_EQ(std::set<Transform*>{&transform}, Collect(system));
    transform.SetLocalPosition(Vector3f(0, 0, 0));
}

TEST_F(TransformChangeDispatchTest, CollectingOneSystemLeavesTheOthers)
{
    const int32_t first = Register("TestFirst", TransformChangeDispatch::kTranslation);
    const int32_t second = Register("TestSecond", TransformChangeDispatch::kTranslation);
    const int32_t idle = Register("TestIdle", TransformChangeDispatch::kScale);
    Transform& transform = TransformOf(NewGameObject("Shared"));
    Interest(transform, first);
    Interest(transform, second);
    Interest(transform, idle);
    transform.SetLocalPosition(Vector3f(4, 0, 0));
    const int32_t queued = QueueIndexOf(transform);

    // The idle system listens to scale, and only the position was written, so it has no bit here.
    // Collecting for it must leave the block at the same queue index.
    EXPECT_TRUE(Collect(idle).empty());
    EXPECT_EQ(queued, QueueIndexOf(transform));
    EXPECT_EQ(0u, Dispatch().GetPendingSystems() & (uint64_t(1) << idle));
    EXPECT_EQ(std::set<Transform*>{&transform}, Collect(first));
    // The second system's bit is still set, which keeps the block queued; only when that is
    // collected as well does the index return to -1.
    EXPECT_NE(-1, QueueIndexOf(transform));
    EXPECT_EQ(std::set<Transform*>{&transform}, Collect(second));
    EXPECT_EQ(-1, QueueIndexOf(transform));
    EXPECT_FALSE(Dispatch().GetAndClearAnyChanged(uint64_t(1) << first));
}

TEST_F(TransformChangeDispatchTest, SettersMarkTheirKinds)
{
    const int32_t t = Register("TestT", TransformChangeDispatch::kTranslation);
    const int32_t r = Register("TestR", TransformChangeDispatch::kRotation);
    const int32_t s = Register("TestS", TransformChangeDispatch::kScale);
    const int32_t d = Register("TestDirect", TransformChangeDispatch::kDirectChange);
    const uint64_t T = uint64_t(1) << t, R = uint64_t(1) << r, S = uint64_t(1) << s, D = uint64_t(1) << d;
    GameObject& parentObject = NewGameObject("Parent");
    Transform& parent = TransformOf(parentObject);
    Transform& child = TransformOf(NewChild(parentObject, "Child"));
    for (Transform* transform : {&parent, &child})
        for (int32_t handle : {t, r, s, d})
            Interest(*transform, handle);
    // Drops whatever building the hierarchy has marked, so that the first case sees only its own
    // bits.
    CollectBits(T | R | S | D);

    struct Case
    {
        std::function<void()> set;
        // Expected bits on the parent, which is the transform being set.
        uint64_t self;
        // Expected bits on the child, which is never set itself and so never gets the
        // direct-change bit.
        uint64_t below;
    };
    // The cases build on one another: the fifth resets the rotation made by the second, which the
    // fourth passes back unchanged to leave only a translation. Rotating a parent can also move
    // its children, and scaling it marks translation, rotation and scale below. The extra argument
    // of the last two setters is a system mask, not a kind mask: S adds that system on both
    // transforms, and D leaves that system out.
    const Case cases[] = {
        {[&] { parent.SetLocalPosition(Vector3f(1, 0, 0)); }, D | T, T},
        {[&] { parent.SetLocalRotation(Quaternionf(0, 1, 0, 1)); }, D | R, T | R},
        {[&] { parent.SetLocalScale(Vector3f(2, 2, 2)); }, D | S, T | R | S},
        {[&] { parent.SetPositionAndRotation(Vector3f(2, 0, 0), parent.GetRotation()); }, D | T, T},
        {[&] { parent.SetPositionAndRotation(parent.GetPosition(), kQuaternionIdentity); }, D | R, T | R},
        {[&] { parent.SetLocalPositionWithKinds(Vector3f(3, 0, 0), S); }, D | T | S, T | S},
        {[&] { parent.SetLocalPositionExcludingSystems(Vector3f(4, 0, 0), D); }, T, T},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        cases[i].set();
        // Some of the setters mark bits without queueing, and a collection visits only queued
        // blocks, so the block is queued by hand for every case.
        parent.QueueTransformChanges();
        const std::map<Transform*, uint64_t> bits = CollectBits(T | R | S | D);
        // A transform missing from the result has no changes for these systems and counts as 0.
        EXPECT_EQ(cases[i].self, bits.count(&parent) ? bits.at(&parent) : 0) << "case " << i;
        EXPECT_EQ(cases[i].below, bits.count(&child) ? bits.at(&child) : 0) << "case " << i;
    }
    // The forms for animation and physics do not queue.
    EXPECT_EQ(-1, QueueIndexOf(parent));
    // The extra mask of 0 adds no system, but the rotation differs from the identity left by the
    // fifth case, so bits are marked and the later call has something to queue.
    parent.SetLocalRotationWithKinds(Quaternionf(1, 0, 0, 1), 0);
    EXPECT_EQ(-1, QueueIndexOf(parent));
    parent.QueueTransformChanges();
    EXPECT_NE(-1, QueueIndexOf(parent));
}

TEST_F(TransformChangeDispatchTest, TypeInterestFollowsTheComponents)
{
    // The system is registered for the base type while the component added below is of a derived
    // type, so the test also covers the lookup through inheritance.
    const int32_t typed = Dispatch().RegisterSystemForTypes("TestTyped", TestRecorder::GetClassTypeStatic(), TransformChangeDispatch::kTranslation);
    m_Systems.push_back(typed);
    EXPECT_NE(0u, Dispatch().GetTypeInterestSystems() & (uint64_t(1) << typed));
    GameObject& gameObject = NewGameObject("Typed");
    Transform& transform = TransformOf(gameObject);
    const TransformAccess access = transform.GetTransformAccess();
    EXPECT_FALSE(Dispatch().IsSystemInterested(*access.hierarchy, int32_t(access.index), typed));

    TestDerivedRecorder& recorder = AddComponent<TestDerivedRecorder>(gameObject);
    MessageData added(&Vuzad::Component::GetClassTypeStatic(), static_cast<Object*>(&recorder));
    gameObject.SendMessage(kDidAddComponent, added);
    EXPECT_TRUE(Dispatch().IsSystemInterested(*access.hierarchy, int32_t(access.index), typed));
    transform.SetLocalPosition(Vector3f(0, 1, 0));

    // The move above was made while the system was interested. Removing the component must end the
    // interest and also leave no change from that move to collect.
    gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(&recorder));
    EXPECT_FALSE(Dispatch().IsSystemInterested(*access.hierarchy, int32_t(access.index), typed));
    EXPECT_TRUE(Collect(typed).empty());
    // Removal only detaches the component from its game object; the object still exists and has to
    // be destroyed separately.
    DestroySingleObject(&recorder);
}

// Collections run serially (no job system) and as parallel jobs.
class TransformChangeCollection : public TransformChangeDispatchTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        TransformChangeDispatchTest::SetUp();
        if (GetParam())
            InitializeJobSystem();
    }
    void TearDown() override
    {
        if (GetParam())
        {
            // The workers are stopped before the job system is shut down, and both happen before
            // the scene and the handles are released, in the reverse order of the setup.
            StopJobSystemWorkers();
            ShutdownJobSystem();
        }
        TransformChangeDispatchTest::TearDown();
    }
};

TEST_P(TransformChangeCollection, FindsEveryChangedTransformOfManyBlocks)
{
    const int32_t all = Register("TestAll", TransformChangeDispatch::kTranslation);
    const int32_t some = Register("TestSome", TransformChangeDispatch::kTranslation);
    std::set<Transform*> everything, someOfThem;
    // There are more blocks than the 16 jobs allowed, so some job must handle several. The first
    // system expects 40 * 4 = 160 transforms, the second one child in each of the 14 blocks where
    // i is divisible by 3.
    for (int i = 0; i < 40; ++i)
    {
        GameObject& root = NewGameObject("Root");
        for (int k = 0; k < 3; ++k)
            NewChild(root, "Child");
        Transform& rootTransform = TransformOf(root);
        for (Transform* transform :
             std::vector<Transform*>{&rootTransform, rootTransform.GetChild(0), rootTransform.GetChild(1), rootTransform.GetChild(2)})
        {
            Interest(*transform, all);
            everything.insert(transform);
        }
        if (i % 3 == 0)
        {
            Interest(*rootTransform.GetChild(1), some);
            someOfThem.insert(rootTransform.GetChild(1));
        }
        // One write to the root marks its three children too. Using i + 1 avoids writing the zero
        // position, which would be no change for a root still at the origin.
        rootTransform.SetLocalPosition(Vector3f(float(i + 1), 0, 0));
    }
    EXPECT_EQ(everything, Collect(all));
    const dynamic_array<TransformHierarchy*>& queue = Dispatch().GetQueue();
    // Collecting for the first system takes blocks out of the queue and moves others, so each
    // remaining block must have its stored index brought up to date.
    for (size_t i = 0; i < queue.size(); ++i)
        EXPECT_EQ(int32_t(i), queue[i]->dispatchQueueIndex);
    EXPECT_EQ(someOfThem, Collect(some));
}

// Blocks with changes left for another system stay queued. Each collection job keeps its blocks at
// the front of its range; the gaps below the number kept are then filled with the kept blocks taken
// from the end, and the queue is cut there.
TEST_P(TransformChangeCollection, KeptBlocksCloseTheGapsFromTheEnd)
{
    const int32_t collected = Register("TestCollected", TransformChangeDispatch::kTranslation);
    const int32_t other = Register("TestOther", TransformChangeDispatch::kTranslation);
    for (int i = 0; i < 40; ++i)
    {
        Transform& transform = TransformOf(NewGameObject("Root"));
        Interest(transform, collected);
        // Every third block, 13 of the 40, has changes only for the collected system and leaves
        // the queue; the other 27 stay.
        if (i % 3 != 1)
            Interest(transform, other);
        transform.SetLocalPosition(Vector3f(float(i + 1), 0, 0));
    }
    const dynamic_array<TransformHierarchy*>& queue = Dispatch().GetQueue();
    // The collection reorders the live queue that the reference shows, so the starting order is
    // copied first.
    const std::vector<TransformHierarchy*> before(queue.begin(), queue.end());
    ASSERT_EQ(40u, before.size());

    // The queue the rule gives for the ranges the collection splits the queue into.
    JobRange ranges[TransformChangeDispatch::kMaxJobs];
    // The expected order depends on where the ranges begin, so this must split the queue in the
    // same way as the collection does.
    const int32_t rangeCount = SplitWorkIntoJobRanges(ranges, int32_t(before.size()), 1);
    std::vector<std::vector<size_t>> keptPerRange(static_cast<size_t>(rangeCount));
    size_t keptCount = 0;
    for (int32_t r = 0; r < rangeCount; ++r)
        for (int64_t i = ranges[r].firstItem; i < ranges[r].firstItem + ranges[r].itemCount.load(); ++i)
            if ((before[size_t(i)]->changedSystems & (uint64_t(1) << other)) != 0)
            {
                keptPerRange[size_t(r)].push_back(size_t(i));
                ++keptCount;
            }
    // After packing, kept block k of a range sits at firstItem + k. Those at or past keptCount
    // would be cut off, so they are listed from the last range backwards as fillers. For example,
    // take ranges 0-3 and 4-7 with items 1, 4 and 7 dropped: five are kept, items 5 and 6 pack
    // into positions 4 and 5, and only item 6 lies beyond the cut.
    std::vector<TransformHierarchy*> beyondCut;
    for (int32_t r = rangeCount - 1; r >= 0; --r)
        for (size_t k = keptPerRange[size_t(r)].size(); k-- > 0;)
            if (size_t(ranges[r].firstItem) + k >= keptCount)
                beyondCut.push_back(before[keptPerRange[size_t(r)][k]]);
    std::vector<TransformHierarchy*> expected;
    size_t donor = 0;
    // Walks the positions below the cut, taking a kept block where the range has one and the next
    // filler where it has a gap. In the same example position 3 is a gap filled by item 6, giving
    // 0, 2, 3, 6, 5.
    for (int32_t r = 0; r < rangeCount && expected.size() < keptCount; ++r)
        for (int64_t k = 0; k < ranges[r].itemCount.load() && expected.size() < keptCount; ++k)
            expected.push_back(size_t(k) < keptPerRange[size_t(r)].size() ? before[keptPerRange[size_t(r)][size_t(k)]] : beyondCut[donor++]);
    // There are as many gaps below the cut as kept blocks beyond it, so every filler is used
    // exactly once.
    EXPECT_EQ(beyondCut.size(), donor);

    EXPECT_EQ(40u, Collect(collected).size());
    EXPECT_EQ(expected, std::vector<TransformHierarchy*>(queue.begin(), queue.end()));
    for (size_t i = 0; i < queue.size(); ++i)
        EXPECT_EQ(int32_t(i), queue[i]->dispatchQueueIndex);
}

// A block whose slots no longer follow one another: a subtree moved in front of slots made
// before it, and a slot freed by a subtree that moved to another root. The collection follows
// the links, so it finds exactly the block's transforms and nothing from the freed slot.
TEST_P(TransformChangeCollection, FollowsTheLinksOfARearrangedBlock)
{
    const int32_t system = Register("TestLinks", TransformChangeDispatch::kTranslation);
    GameObject& root = NewGameObject("Root");
    GameObject& first = NewChild(root, "First");
    GameObject& second = NewChild(root, "Second");
    NewChild(second, "SecondChild");
    GameObject& third = NewChild(root, "Third");
    NewChild(third, "ThirdChild");
    GameObject& last = NewChild(root, "Last");
    // Both moves come before interest is given, as they change the slots. With slots numbered in
    // creation order, the links now run 0, 1, 4, 5, 2, 3, and slot 6 is left behind by the subtree
    // that went to the other root.
    ASSERT_TRUE(TransformOf(third).SetParent(&TransformOf(first)));
    ASSERT_TRUE(TransformOf(last).SetParent(&TransformOf(NewGameObject("Away"))));

    Transform& rootTransform = TransformOf(root);
    const TransformHierarchy& block = *rootTransform.GetTransformAccess().hierarchy;
    std::set<Transform*> expected;
    bool outOfOrder = false;
    for (int32_t slot = 0; slot != -1; slot = block.nextIndices[slot])
    {
        expected.insert(block.transformPointers[slot]);
        // A link to anything but the next slot is a jump; the -1 that ends the chain is not
        // counted. The assertion below makes sure that the setup really produced one.
        outOfOrder |= block.nextIndices[slot] != -1 && block.nextIndices[slot] != slot + 1;
    }
    ASSERT_TRUE(outOfOrder);
    ASSERT_EQ(6u, expected.size());
    for (Transform* transform : expected)
        Interest(*transform, system);
    rootTransform.SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(expected, Collect(system));
    // An empty second collection shows that the bits were also cleared in the slots reached by a
    // jump.
    EXPECT_TRUE(Collect(system).empty());
}

INSTANTIATE_TEST_SUITE_P(SerialAndJobs, TransformChangeCollection, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& paramInfo) { return std::string(paramInfo.param ? "Jobs" : "Serial"); });
}
