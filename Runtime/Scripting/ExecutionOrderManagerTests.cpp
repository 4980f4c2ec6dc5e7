// Execution orders of objects and classes, the sort classes of the awake queue and the order in
// which it awakens script hosts.
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ExecutionOrderManager.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Gives each test a fresh manager, and keeps a list of the objects and script caches a test makes
// so that TearDown can give them back.
class ExecutionOrderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Create does nothing when a manager exists, so one left over would bring its old orders
        // into the test.
        ASSERT_EQ(nullptr, ExecutionOrderManager::Get());
        ExecutionOrderManager::Create();
    }
    void TearDown() override
    {
        // A test may have destroyed the manager already; the second call then returns at once.
        ExecutionOrderManager::Destroy();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        // Balances the Retain that Host made for each cache.
        for (MonoScriptCache* cache : m_Caches)
            cache->Release();
    }

    // Makes an object that the fixture destroys; tests must not destroy it themselves.
    template<typename T>
    T& Make()
    {
        T& object = ProduceObject<T>();
        m_Objects.push_back(&object);
        return object;
    }

    // A script host running the test class, whose cache is retained with the order (none for null).
    TestScriptComponent& Host(const char* className, const int32_t* order)
    {
        TestScriptComponent& host = Make<TestScriptComponent>();
        host.scriptClass = TestClass(className);
        if (order != nullptr)
        {
            // The host finds its order through this cache, so the reference taken here keeps it
            // alive until TearDown. With a null order no cache is made, which leaves the host at
            // order 0.
            MonoScriptCache* cache = GetOrCreateScriptCache(host.scriptClass, &host, *order);
            cache->Retain();
            m_Caches.push_back(cache);
        }
        return host;
    }

    // Dereferences the manager unchecked, so it can't be used once a test has called Destroy.
    static ExecutionOrderManager& Manager() { return *ExecutionOrderManager::Get(); }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the services are
    // there for the whole life of the objects.
    FakeScriptServices m_Services;
    std::vector<Object*> m_Objects;
    std::vector<MonoScriptCache*> m_Caches;
};

TEST_F(ExecutionOrderTest, ClassesStartUnsetAndTakeTheirOrders)
{
    TestScriptAsset& asset = Make<TestScriptAsset>();
    const ClassType& assetType = TestScriptAsset::GetClassTypeStatic();
    EXPECT_EQ(ExecutionOrderManager::kNoSortClass, Manager().GetSortClass(assetType));
    EXPECT_EQ(0, Manager().GetExecutionOrder(asset.GetInstanceID()));

    Manager().SetClassOrders(assetType, 9, 40);
    EXPECT_EQ(9, Manager().GetSortClass(assetType));
    EXPECT_EQ(40, Manager().GetExecutionOrder(asset.GetInstanceID()));
    Manager().SetClassOrders(GameObject::GetClassTypeStatic(), 1, -3);
    // The ID is the asset's, but the class passed in decides: -3 and not the asset's own 40.
    EXPECT_EQ(-3, Manager().GetExecutionOrderForClass(asset.GetInstanceID(), GameObject::GetClassTypeStatic()));
    // A new GameObject has its class's order, -3, which is less than 40; an object is never less
    // than itself.
    EXPECT_TRUE(CompareExecutionOrder(Make<GameObject>().GetInstanceID(), asset.GetInstanceID()));
    EXPECT_FALSE(CompareExecutionOrder(asset.GetInstanceID(), asset.GetInstanceID()));

    // No object, and a class without a runtime type index, change nothing.
    EXPECT_EQ(0, Manager().GetExecutionOrder(1999021699));
    // A default ClassType has no runtime type index, so setting its orders is ignored and it still
    // reads as unset.
    ClassType unnumbered;
    Manager().SetClassOrders(unnumbered, 3, 3);
    EXPECT_EQ(ExecutionOrderManager::kNoSortClass, Manager().GetSortClass(unnumbered));
}

TEST_F(ExecutionOrderTest, ClassesNumberedBeyondTheTableStayUnsetWhenItGrows)
{
    // The table covers the indices 0 to count - 1, so count is the first one outside it.
    const uint32_t count = static_cast<uint32_t>(GetTypeManager().GetRuntimeTypes().count);
    ClassType later, skipped;
    later.runtimeTypeIndex = count + 2;
    skipped.runtimeTypeIndex = count;
    // Reading beyond the table answers unset and does not grow it.
    EXPECT_EQ(ExecutionOrderManager::kNoSortClass, Manager().GetSortClass(later));
    // Grows the table to count + 3 entries; count and count + 1 are added on the way and must not
    // look like sort class 0.
    Manager().SetClassOrders(later, 4, 2);
    EXPECT_EQ(4, Manager().GetSortClass(later));
    EXPECT_EQ(ExecutionOrderManager::kNoSortClass, Manager().GetSortClass(skipped));
}

TEST_F(ExecutionOrderTest, AScriptHostRunsByItsScriptsCache)
{
    const int32_t late = 25;
    TestScriptComponent& withCache = Host("PlainStart", &late);
    TestScriptComponent& withoutCache = Host("CoroutineStart", nullptr);
    // The host's class order is never asked for.
    Manager().SetClassOrders(TestScriptComponent::GetClassTypeStatic(), ExecutionOrderManager::kNoSortClass, 99);
    // The class order 99 set above would show up here if the host were looked up by class.
    EXPECT_EQ(25, Manager().GetExecutionOrder(withCache.GetInstanceID()));
    EXPECT_EQ(0, Manager().GetExecutionOrder(withoutCache.GetInstanceID()));
    // Naming another class makes no difference to a script host.
    EXPECT_EQ(25, Manager().GetExecutionOrderForClass(withCache.GetInstanceID(), GameObject::GetClassTypeStatic()));
}

TEST_F(ExecutionOrderTest, TheAwakeQueueKeepsItsSortClassesHere)
{
    // This 1 was written by the registration that Create starts, and the queue reads the same
    // entry.
    EXPECT_EQ(1, Manager().GetSortClass(GameObject::GetClassTypeStatic()));
    EXPECT_EQ(1, AwakeFromLoadQueue::QueueIndex(GameObject::GetClassTypeStatic()));
    Manager().SetClassOrders(Transform::GetClassTypeStatic(), 5, 0);
    EXPECT_EQ(5, AwakeFromLoadQueue::QueueIndex(Transform::GetClassTypeStatic()));
    ExecutionOrderManager::Destroy();
    // The 5 went away with the manager, and the queue is back to its own answer for Transform.
    EXPECT_EQ(AwakeFromLoadQueue::kTransformQueue, AwakeFromLoadQueue::QueueIndex(Transform::GetClassTypeStatic()));
    EXPECT_EQ(1, AwakeFromLoadQueue::QueueIndex(GameObject::GetClassTypeStatic()));
}

TEST_F(ExecutionOrderTest, ScriptHostsAwakenByOrderAndEqualOrdersHigherInstanceIDFirst)
{
    const int32_t early = -50, late = 30, none = 0;
    // Run-time IDs decrease: each host made later has the lower ID.
    std::vector<TestScriptComponent*> hosts = {
        &Host("PlainStart", &late), &Host("Ordered", &early), &Host("CoroutineStart", &none), &Host("AwakeOverloads", nullptr)};
    ASSERT_EQ(-50, Manager().GetExecutionOrder(hosts[1]->GetInstanceID()));

    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Queued in neither the order of creation nor the expected order, so a queue that didn't sort
    // would fail.
    for (TestScriptComponent* host : {hosts[3], hosts[0], hosts[2], hosts[1]})
        queue.Add(*host);
    queue.AwakeAllInExecutionOrder(kAwakeFromLoadCreatedOrInstantiated);

    std::vector<Object*> awakened;
    for (const AwakeFromLoadQueue::Item& item : queue.GetQueue(AwakeFromLoadQueue::kManagedObjectHostQueue))
        awakened.push_back(item.object);
    // Order -50 comes first and 30 last. Between them are the two hosts of order 0, one by its
    // cache and one for lack of a cache; hosts[2] was made before hosts[3], has the higher ID and
    // so precedes it.
    EXPECT_EQ((std::vector<Object*>{hosts[1], hosts[2], hosts[3], hosts[0]}), awakened);
}
}
