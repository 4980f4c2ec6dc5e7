#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Threads/ThreadLocalContextPair.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
struct AwakeRecord
{
    std::string label;
    int32_t mode;
    void* contextFirst;
    void* contextSecond;
};
std::vector<AwakeRecord>& AwakeJournal()
{
    static std::vector<AwakeRecord> journal;
    return journal;
}

void Record(const std::string& label, AwakeFromLoadMode mode)
{
    void* first = nullptr;
    void* second = nullptr;
    ThreadLocalContextPair::Get(first, second);
    AwakeJournal().push_back(AwakeRecord{label, int32_t(mode), first, second});
}
}

// One class of each family the queue tells apart; each records its awakening.
class AwakeQueueTestComponent : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(AwakeQueueTestComponent, Vuzad::Component)
    explicit AwakeQueueTestComponent(MemLabelId memLabel)
        : Vuzad::Component(memLabel)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Record(label, mode);
        if (leftContext != nullptr)
            ThreadLocalContextPair::Set(leftContext, leftContext);
    }
    void CheckConsistency() override
    {
        const char* block = watched == nullptr ? "" : watched->HasHierarchy() ? " (its transform with a block)" : " (its transform without a block)";
        Record(label + block + " repaired", kRepairMode);
        if (repair)
            repair();
    }
    static constexpr AwakeFromLoadMode kRepairMode = AwakeFromLoadMode(-1);
    std::string label;
    // A transform whose block the repair looks at, when set.
    Transform* watched = nullptr;
    // What else the repair does, when set.
    std::function<void()> repair;
    // Written into both slots of the context pair by the awakening, when set.
    void* leftContext = nullptr;
};

class AwakeQueueTestHost : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(AwakeQueueTestHost, Vuzad::Component)
    explicit AwakeQueueTestHost(MemLabelId memLabel)
        : Vuzad::Component(memLabel)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { Record(label, mode); }
    std::string label;
};

class AwakeQueueTestAsset : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(AwakeQueueTestAsset, NamedObject)
    explicit AwakeQueueTestAsset(MemLabelId memLabel)
        : NamedObject(memLabel)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { Record(label, mode); }
    std::string label;
};

class AwakeQueueTestManager : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(AwakeQueueTestManager, GlobalGameManager)
    explicit AwakeQueueTestManager(MemLabelId memLabel)
        : GlobalGameManager(memLabel)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { Record(label, mode); }
    std::string label;
};

VZ_DEFINE_OBJECT_CLASS(AwakeQueueTestComponent)
VZ_DEFINE_OBJECT_CLASS(AwakeQueueTestHost)
VZ_DEFINE_OBJECT_CLASS(AwakeQueueTestAsset)
VZ_DEFINE_OBJECT_CLASS(AwakeQueueTestManager)

void AwakeQueueTestComponent::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AwakeQueueTestComponent>(row, false));
}

void AwakeQueueTestHost::RegisterClass(const ClassRegistration& row)
{
    static const TypeAttribute kAttributes[] = {{GetManagedObjectHostAttributeKind().GetAttributeType(), nullptr}};
    ClassTypeRegistration registration = MakeObjectClassRegistration<AwakeQueueTestHost>(row, false);
    registration.fields.attributes = kAttributes;
    registration.fields.attributeCount = 1;
    RegisterClassType(registration);
}

void AwakeQueueTestAsset::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AwakeQueueTestAsset>(row, false));
}

void AwakeQueueTestManager::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AwakeQueueTestManager>(row, false));
}

namespace
{
// Registered by the static initialisation pass, before the test environment numbers the classes.
void RegisterAwakeQueueTestClasses(void*)
{
    AwakeQueueTestComponent::RegisterClass({"SerializeTests", "AwakeQueueTestComponent", 1998012301, ""});
    AwakeQueueTestHost::RegisterClass({"SerializeTests", "AwakeQueueTestHost", 1998012302, ""});
    AwakeQueueTestAsset::RegisterClass({"SerializeTests", "AwakeQueueTestAsset", 1998012303, ""});
    AwakeQueueTestManager::RegisterClass({"SerializeTests", "AwakeQueueTestManager", 1998012304, ""});
}
StaticInitCleanupRegistration s_AwakeQueueTestClassRegistration(&RegisterAwakeQueueTestClasses, nullptr, 1);

class AwakeFromLoadQueueTest : public testing::Test
{
protected:
    void SetUp() override { AwakeJournal().clear(); }
    void TearDown() override
    {
        for (InstanceID id : m_Created)
            DestroySingleObject(InstanceIDToObjectNoRead(id, true));
    }

    template<typename T>
    T& Make(const char* label)
    {
        T* object = static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        object->label = label;
        m_Created.push_back(object->GetInstanceID());
        return *object;
    }

    // A transform as a load makes it, without a block, destroyed at the end of the test.
    Transform& MakeTransform()
    {
        Transform* transform =
            static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        m_Created.push_back(transform->GetInstanceID());
        return *transform;
    }

    // The awakenings; with repairs also the consistency repairs, in the order of both.
    static std::vector<std::string> AwakenedLabels(bool repairs = false)
    {
        std::vector<std::string> labels;
        for (const AwakeRecord& record : AwakeJournal())
            if (repairs || record.mode != int32_t(AwakeQueueTestComponent::kRepairMode))
                labels.push_back(record.label);
        return labels;
    }

    std::vector<InstanceID> m_Created;
};

TEST_F(AwakeFromLoadQueueTest, ClassesGoToTheQueueOfTheirFamily)
{
    EXPECT_EQ(AwakeFromLoadQueue::QueueIndex(GameObject::GetClassTypeStatic()), 1);
    EXPECT_EQ(AwakeFromLoadQueue::QueueIndex(Transform::GetClassTypeStatic()), 2);
    EXPECT_EQ(AwakeFromLoadQueue::QueueIndex(AwakeQueueTestHost::GetClassTypeStatic()), 20);
    EXPECT_EQ(AwakeFromLoadQueue::QueueIndex(AwakeQueueTestComponent::GetClassTypeStatic()), 16);
    EXPECT_EQ(AwakeFromLoadQueue::QueueIndex(AwakeQueueTestManager::GetClassTypeStatic()), 0);
    EXPECT_EQ(AwakeFromLoadQueue::QueueIndex(AwakeQueueTestAsset::GetClassTypeStatic()), 7);
}

TEST_F(AwakeFromLoadQueueTest, QueuesAwakenInFamilyOrder)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(Make<AwakeQueueTestHost>("host"));
    queue.Add(Make<AwakeQueueTestComponent>("component"));
    queue.Add(Make<AwakeQueueTestAsset>("asset"));
    queue.Add(Make<AwakeQueueTestManager>("manager"));
    queue.AwakeAllInExecutionOrder(kAwakeFromLoadCreatedOrInstantiated);

    EXPECT_EQ(AwakenedLabels(), (std::vector<std::string>{"manager", "asset", "component", "host"}));
    for (const AwakeRecord& record : AwakeJournal())
        EXPECT_EQ(record.mode, int32_t(kAwakeFromLoadCreatedOrInstantiated));
}

// A batch of runs of several classes, after single objects and before more, lands each object in
// its class's queue, in the order of adding, with its ID and class; large batches too.
TEST_F(AwakeFromLoadQueueTest, BatchesAppendEachObjectToItsQueueInOrder)
{
    for (const size_t runLength : {size_t(1), size_t(3), size_t(40)})
    {
        AwakeFromLoadQueue queue(kMemTempAlloc);
        std::vector<Object*> expected[AwakeFromLoadQueue::kQueueCount];
        const auto single = [&](Object& object, int32_t index) {
            queue.Add(object);
            expected[index].push_back(&object);
        };
        single(Make<AwakeQueueTestComponent>("single component"), AwakeFromLoadQueue::kComponentQueue);
        single(Make<AwakeQueueTestAsset>("single asset"), AwakeFromLoadQueue::kAssetQueue);

        std::vector<Object*> batch;
        const std::pair<int32_t, size_t> runs[] = {{AwakeFromLoadQueue::kComponentQueue, runLength},
                                                   {AwakeFromLoadQueue::kAssetQueue, 2 * runLength},
                                                   {AwakeFromLoadQueue::kComponentQueue, 1},
                                                   {AwakeFromLoadQueue::kManagedObjectHostQueue, runLength}};
        for (const auto& [index, length] : runs)
            for (size_t i = 0; i < length; ++i)
            {
                Object* object = index == AwakeFromLoadQueue::kComponentQueue ? static_cast<Object*>(&Make<AwakeQueueTestComponent>("component"))
                                 : index == AwakeFromLoadQueue::kAssetQueue   ? static_cast<Object*>(&Make<AwakeQueueTestAsset>("asset"))
                                                                              : static_cast<Object*>(&Make<AwakeQueueTestHost>("host"));
                batch.push_back(object);
                expected[index].push_back(object);
            }
        queue.Add(batch.data(), batch.size());
        single(Make<AwakeQueueTestAsset>("last asset"), AwakeFromLoadQueue::kAssetQueue);

        for (int32_t index = 0; index < AwakeFromLoadQueue::kQueueCount; ++index)
        {
            const dynamic_array<AwakeFromLoadQueue::Item>& items = queue.GetQueue(index);
            ASSERT_EQ(expected[index].size(), items.size()) << runLength << " queue " << index;
            for (size_t i = 0; i < items.size(); ++i)
            {
                EXPECT_EQ(expected[index][i], items[i].object) << runLength << " queue " << index << " item " << i;
                EXPECT_EQ(expected[index][i]->GetInstanceID(), items[i].instanceID);
                EXPECT_EQ(expected[index][i]->GetClassType(), items[i].type);
            }
        }
    }
}

TEST_F(AwakeFromLoadQueueTest, AwakeAllSortsEachQueueByAscendingInstanceID)
{
    // Run-time IDs decrease, so the later object has the lower ID.
    AwakeQueueTestComponent& earlier = Make<AwakeQueueTestComponent>("earlier");
    AwakeQueueTestComponent& later = Make<AwakeQueueTestComponent>("later");
    ASSERT_LT(later.GetInstanceID(), earlier.GetInstanceID());

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(earlier);
    queue.Add(later);
    queue.AwakeAll();

    EXPECT_EQ(AwakenedLabels(), (std::vector<std::string>{"later", "earlier"}));
    EXPECT_EQ(AwakeJournal().back().mode, int32_t(kAwakeFromLoadReadFromFile));
}

// Loaded objects are repaired, every one of them, before the first is awakened; objects awakened
// for another reason are not.
TEST_F(AwakeFromLoadQueueTest, AwakeAllRepairsEveryLoadedObjectBeforeAwakeningAny)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(Make<AwakeQueueTestComponent>("first"));
    queue.Add(Make<AwakeQueueTestComponent>("second"));
    queue.AwakeAll();
    EXPECT_EQ(AwakenedLabels(true), (std::vector<std::string>{"first repaired", "second repaired", "second", "first"}));

    AwakeJournal().clear();
    queue.AwakeAllInExecutionOrder(kAwakeFromLoadActivated);
    EXPECT_EQ(AwakenedLabels(true), (std::vector<std::string>{"second", "first"}));
}

// A loaded child whose parent's stored list lacks it joins that list before anything awakens, so
// that its destruction finds it there.
TEST_F(AwakeFromLoadQueueTest, ALoadedChildMissingFromItsParentsListIsAddedToIt)
{
    Transform& parent = MakeTransform();
    Transform& child = MakeTransform();
    child.SetParentInternal(&parent);

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(parent);
    queue.Add(child);
    queue.AwakeAll();
    ASSERT_EQ(1, parent.GetChildrenCount());
    EXPECT_EQ(&child, parent.GetChildren()[0]);
    child.DetachForDestroy();
    EXPECT_EQ(0, parent.GetChildrenCount());
    EXPECT_EQ(nullptr, child.GetParent());
}

TEST_F(AwakeFromLoadQueueTest, ExecutionOrderKeepsInsertionOrderAndPutsTiedScriptHostsHigherIDFirst)
{
    AwakeQueueTestComponent& firstComponent = Make<AwakeQueueTestComponent>("c-high");
    AwakeQueueTestComponent& secondComponent = Make<AwakeQueueTestComponent>("c-low");
    AwakeQueueTestHost& highHost = Make<AwakeQueueTestHost>("h-high");
    AwakeQueueTestHost& lowHost = Make<AwakeQueueTestHost>("h-low");

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(secondComponent);
    queue.Add(firstComponent);
    queue.Add(lowHost);
    queue.Add(highHost);
    queue.AwakeAllInExecutionOrder(kAwakeFromLoadActivated);

    EXPECT_EQ(AwakenedLabels(), (std::vector<std::string>{"c-low", "c-high", "h-high", "h-low"}));
}

TEST_F(AwakeFromLoadQueueTest, DestroyedItemIsSkipped)
{
    AwakeQueueTestComponent& kept = Make<AwakeQueueTestComponent>("kept");
    AwakeQueueTestComponent& gone = Make<AwakeQueueTestComponent>("gone");
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(kept);
    queue.Add(gone);
    DestroySingleObject(&gone);

    queue.AwakeAll();
    queue.AwakeAllInExecutionOrder(kAwakeFromLoadDefault);
    EXPECT_EQ(AwakenedLabels(), (std::vector<std::string>{"kept", "kept"}));
}

TEST_F(AwakeFromLoadQueueTest, AwakeningRunsWithTheThreadContextPairClearedAndRestoresIt)
{
    int first = 0;
    int second = 0;
    ThreadLocalContextPair::Set(&first, &second);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(Make<AwakeQueueTestComponent>("component"));
    queue.AwakeAll();

    void* afterFirst = nullptr;
    void* afterSecond = nullptr;
    ThreadLocalContextPair::Get(afterFirst, afterSecond);
    ThreadLocalContextPair::Set(nullptr, nullptr);
    // The repair comes first; the awakening is the last entry.
    ASSERT_EQ(AwakenedLabels(), std::vector<std::string>{"component"});
    EXPECT_EQ(AwakeJournal().back().contextFirst, nullptr);
    EXPECT_EQ(AwakeJournal().back().contextSecond, nullptr);
    EXPECT_EQ(afterFirst, &first);
    EXPECT_EQ(afterSecond, &second);
}

// Whatever an awakening leaves in the pair, the pair from before it comes back, a clear one too.
TEST_F(AwakeFromLoadQueueTest, AwakeningPutsBackThePairItFoundWhateverTheObjectLeftInIt)
{
    int prior = 0;
    int left = 0;
    for (void* before : {static_cast<void*>(nullptr), static_cast<void*>(&prior)})
    {
        ThreadLocalContextPair::Set(before, before);
        AwakeQueueTestComponent& component = Make<AwakeQueueTestComponent>("component");
        component.leftContext = &left;
        AwakeFromLoadQueue queue(kMemTempAlloc);
        queue.Add(component);
        queue.AwakeAll();

        void* afterFirst = &left;
        void* afterSecond = &left;
        ThreadLocalContextPair::Get(afterFirst, afterSecond);
        ThreadLocalContextPair::Set(nullptr, nullptr);
        EXPECT_EQ(AwakeJournal().back().contextFirst, nullptr);
        EXPECT_EQ(AwakeJournal().back().contextSecond, nullptr);
        EXPECT_EQ(afterFirst, before);
        EXPECT_EQ(afterSecond, before);
    }
}

// What an awakening leaves in the pair is cleared before the next one, in both awakening orders,
// and the pair from before the whole run comes back after it.
TEST_F(AwakeFromLoadQueueTest, EveryAwakeningRunsWithThePairClearWhatTheOneBeforeLeft)
{
    int prior = 0;
    int left = 0;
    for (const bool inExecutionOrder : {false, true})
        for (void* before : {static_cast<void*>(nullptr), static_cast<void*>(&prior)})
        {
            AwakeJournal().clear();
            ThreadLocalContextPair::Set(before, before);
            AwakeFromLoadQueue queue(kMemTempAlloc);
            for (const char* label : {"one", "two", "three"})
            {
                AwakeQueueTestComponent& component = Make<AwakeQueueTestComponent>(label);
                component.leftContext = &left;
                queue.Add(component);
            }
            if (inExecutionOrder)
                queue.AwakeAllInExecutionOrder(kAwakeFromLoadDefault);
            else
                queue.AwakeAll();

            void* afterFirst = &left;
            void* afterSecond = &left;
            ThreadLocalContextPair::Get(afterFirst, afterSecond);
            ThreadLocalContextPair::Set(nullptr, nullptr);
            ASSERT_EQ(AwakenedLabels().size(), 3u);
            for (const AwakeRecord& record : AwakeJournal())
                if (record.mode != int32_t(AwakeQueueTestComponent::kRepairMode))
                {
                    EXPECT_EQ(record.contextFirst, nullptr) << record.label;
                    EXPECT_EQ(record.contextSecond, nullptr) << record.label;
                }
            EXPECT_EQ(afterFirst, before);
            EXPECT_EQ(afterSecond, before);
        }
}

TEST_F(AwakeFromLoadQueueTest, RegisterAllObjectsRegistersLoadedObjectsUnderTheirClass)
{
    const InstanceID id = 1998012399;
    Object* loaded = Object::Produce(nullptr, &AwakeQueueTestAsset::GetClassTypeStatic(), id, kMemBaseObject, kCreateFromLoadingThread);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(InstanceIDToObjectNoRead(id, true), nullptr);

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    queue.RegisterAllObjects();
    m_Created.push_back(id);

    EXPECT_EQ(InstanceIDToObjectNoRead(id, true), loaded);
    EXPECT_EQ(loaded->GetRuntimeTypeIndex(), AwakeQueueTestAsset::GetClassTypeStatic().runtimeTypeIndex);
}

// Batches are registered and repaired in runs of objects: every object of a batch longer than
// several runs, whatever run it falls in, is registered under its class, and only the live ones
// of them are repaired, in the order they were added.
TEST_F(AwakeFromLoadQueueTest, BatchesLongerThanSeveralRunsAreRegisteredAndRepairedWhole)
{
    constexpr int32_t kCount = 200;
    const InstanceID firstID = 1998014001;
    AwakeFromLoadQueue queue(kMemTempAlloc);
    std::vector<Object*> loaded;
    for (int32_t i = 0; i < kCount; ++i)
    {
        const InstanceID id = firstID + 2 * i;
        Object* object = Object::Produce(nullptr, &AwakeQueueTestComponent::GetClassTypeStatic(), id, kMemBaseObject, kCreateFromLoadingThread);
        ASSERT_NE(object, nullptr);
        static_cast<AwakeQueueTestComponent*>(object)->label = std::to_string(i);
        queue.Add(*object);
        loaded.push_back(object);
    }
    queue.RegisterAllObjects();
    for (int32_t i = 0; i < kCount; ++i)
    {
        ASSERT_EQ(InstanceIDToObjectNoRead(firstID + 2 * i, true), loaded[i]) << i;
        EXPECT_EQ(loaded[i]->GetRuntimeTypeIndex(), AwakeQueueTestComponent::GetClassTypeStatic().runtimeTypeIndex);
    }
    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfType<AwakeQueueTestComponent>(found);
    EXPECT_EQ(found.size(), size_t(kCount));

    // Gone: the first of the batch, the last of a run, the first of the next, and the last.
    const std::vector<int32_t> destroyed = {0, 63, 64, kCount - 1};
    for (int32_t i : destroyed)
        DestroySingleObject(loaded[i]);
    for (int32_t i = 0; i < kCount; ++i)
        if (std::find(destroyed.begin(), destroyed.end(), i) == destroyed.end())
            m_Created.push_back(firstID + 2 * i);
    queue.AwakeAll();

    std::vector<std::string> expected;
    for (int32_t i = 0; i < kCount; ++i)
        if (std::find(destroyed.begin(), destroyed.end(), i) == destroyed.end())
            expected.push_back(std::to_string(i) + " repaired");
    for (int32_t i = 0; i < kCount; ++i)
        if (std::find(destroyed.begin(), destroyed.end(), i) == destroyed.end())
            expected.push_back(std::to_string(i));
    EXPECT_EQ(AwakenedLabels(true), expected);
}

// A repair may awaken what it repairs (a component given back to its game object), and the
// awakening reads the game object's transform: the load's transforms have their blocks before any
// repair runs.
TEST_F(AwakeFromLoadQueueTest, LoadedTransformsHaveTheirBlocksBeforeAnyRepair)
{
    Transform& transform = MakeTransform();
    AwakeQueueTestComponent& component = Make<AwakeQueueTestComponent>("component");
    component.watched = &transform;

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(component);
    queue.Add(transform);
    queue.AwakeAll();
    EXPECT_EQ(AwakenedLabels(true), (std::vector<std::string>{"component (its transform with a block) repaired", "component"}));
}

// A repair that changes the links of transforms whose blocks were built (here a parent that lets
// go of its child): the tree whose block no longer agrees gets a new one before the awakening, so
// the child, now a root, has a block of its own and the parent's holds the parent alone.
TEST_F(AwakeFromLoadQueueTest, ATreeWhoseLinksARepairChangedGetsANewBlock)
{
    Transform& parent = MakeTransform();
    Transform& child = MakeTransform();
    child.SetParentInternal(&parent);
    parent.GetChildrenInternal().push_back(&child);
    AwakeQueueTestComponent& component = Make<AwakeQueueTestComponent>("component");
    component.repair = [&] {
        parent.GetChildrenInternal().clear();
        child.SetParentInternal(nullptr);
    };

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(parent);
    queue.Add(child);
    queue.Add(component);
    queue.AwakeAll();
    ASSERT_TRUE(child.HasHierarchy());
    EXPECT_NE(parent.GetTransformAccessNoSync().hierarchy, child.GetTransformAccessNoSync().hierarchy);
    EXPECT_TRUE(parent.HierarchyMatchesLinks());
    EXPECT_TRUE(child.HierarchyMatchesLinks());
    EXPECT_EQ(1u, parent.GetHierarchyTransformCount());
    EXPECT_EQ(1u, child.GetHierarchyTransformCount());
}

// The blocks built for the scripts that run before the first scene loads: each transform's slot,
// which they read, holds its loaded pose repaired (non-finite values 0, the rotation of unit
// length, (0, 0, 0, 0) the identity).
TEST_F(AwakeFromLoadQueueTest, BuildMissingTransformHierarchiesGivesQueuedTransformsABlockOfTheRepairedPose)
{
    Transform* transform = &MakeTransform();
    ASSERT_FALSE(transform->HasHierarchy());
    Transform& zero = MakeTransform();
    const float unit = 0.7072f / std::sqrt(2.0f * 0.7072f * 0.7072f);
    transform->SetCachedTRS(Vector3f(NAN, 1, INFINITY), Quaternionf(0, 0.7072f, 0, 0.7072f), Vector3f(1, -INFINITY, 1));
    zero.SetCachedTRS(Vector3f(2, 3, 4), Quaternionf(0, 0, 0, 0), Vector3f(1, 1, 1));

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*transform);
    queue.Add(zero);
    queue.BuildMissingTransformHierarchies();
    ASSERT_TRUE(transform->HasHierarchy());
    EXPECT_EQ(transform->GetTransformAccessNoSync().hierarchy->transformPointers[0], transform);
    ASSERT_TRUE(zero.HasHierarchy());
    EXPECT_EQ(Vector3f(0, 1, 0), transform->GetLocalPosition());
    EXPECT_EQ(Vector3f(1, 0, 1), transform->GetLocalScale());
    const Quaternionf rotation = transform->GetLocalRotation();
    EXPECT_NEAR(0.0f, rotation.x, 1e-6f);
    EXPECT_NEAR(unit, rotation.y, 1e-6f);
    EXPECT_NEAR(0.0f, rotation.z, 1e-6f);
    EXPECT_NEAR(unit, rotation.w, 1e-6f);
    EXPECT_EQ(kQuaternionIdentity, zero.GetLocalRotation());
    EXPECT_EQ(Vector3f(2, 3, 4), zero.GetLocalPosition());

    queue.Clear();
    EXPECT_TRUE(queue.GetQueue(AwakeFromLoadQueue::kTransformQueue).empty());
}

// Loaded transforms whose links loop (one its own parent and child, two each other's) get their
// hierarchies before the awakening's repair: the loop is broken first, with its line, and each
// tree gets one block holding its transforms once.
TEST_F(AwakeFromLoadQueueTest, BuildMissingTransformHierarchiesBreaksLoadedLoopsFirst)
{
    auto make = []() {
        return static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    };
    for (size_t size : {1, 2})
    {
        std::vector<Transform*> loop;
        for (size_t i = 0; i < size; ++i)
            loop.push_back(make());
        for (size_t i = 0; i < size; ++i)
        {
            loop[i]->SetParentInternal(loop[(i + 1) % size]);
            loop[i]->GetChildrenInternal() = Transform::TransformChildren{loop[(i + size - 1) % size]};
        }
        AwakeFromLoadQueue queue(kMemTempAlloc);
        for (Transform* transform : loop)
            queue.Add(*transform);
        TestConsoleCapture console;
        queue.BuildMissingTransformHierarchies();
        EXPECT_NE(std::string::npos, console.GetText().find("CheckConsistency: Transform is its own ancestor; its parent link was removed")) << size;
        Transform* root = &loop[0]->GetRoot();
        EXPECT_EQ(nullptr, root->GetParent()) << size;
        EXPECT_EQ(int32_t(size), root->CountTransformsInSubtree()) << size;
        for (Transform* transform : loop)
        {
            ASSERT_TRUE(transform->HasHierarchy()) << size;
            EXPECT_EQ(root->GetTransformAccessNoSync().hierarchy, transform->GetTransformAccessNoSync().hierarchy) << size;
        }
        queue.Clear();
        // Children go before their root.
        for (Transform* transform : loop)
            if (transform != root)
                DestroySingleObject(transform);
        DestroySingleObject(root);
    }
}
}
