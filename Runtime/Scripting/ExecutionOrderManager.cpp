/*
 * Keeps a sort class and an execution order for each native class and works out the order in which
 * an object runs. Create builds the table and then installs kAwakeQueueOrdering, through which the
 * awake queue stores and reads its sort classes here and has its script hosts sorted. An object
 * that hosts a script takes its order from the script's cache, another object from its class's
 * table entry. The hooks and the public getter share the single s_ExecutionOrderManager, so it
 * must exist for as long as the hooks are installed.
 */
#include "Runtime/Scripting/ExecutionOrderManager.h"

#include <algorithm>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"

namespace
{
// The hooks dereference this without a check, so Create sets it before installing them and Destroy
// clears it after removing them.
ExecutionOrderManager* s_ExecutionOrderManager = nullptr;

// Ascending execution order (each item's order asked once), the higher instance ID first among
// equal orders.
void SortScriptHosts(dynamic_array<AwakeFromLoadQueue::Item>& items)
{
    dynamic_array<std::pair<int32_t, AwakeFromLoadQueue::Item>> ordered(kMemTempAlloc);
    ordered.reserve(items.size());
    for (const AwakeFromLoadQueue::Item& item : items)
        ordered.push_back(std::make_pair(s_ExecutionOrderManager->GetExecutionOrder(item.instanceID), item));
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        // Of two hosts with order 0 and IDs -10 and -14, -10 goes first. Different objects have
        // different IDs, so they never tie and the instability of std::sort can't change the
        // result.
        return a.first != b.first ? a.first < b.first : a.second.instanceID > b.second.instanceID;
    });
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = ordered[i].second;
}

// The awake queue keeps its sort classes here (with execution order 0) and orders its script
// hosts by execution order.
const AwakeFromLoadQueue::Ordering kAwakeQueueOrdering = {
    [](const ClassType& type, int32_t sortClass) { s_ExecutionOrderManager->SetClassOrders(type, sortClass, 0); },
    [](const ClassType& type) { return s_ExecutionOrderManager->GetSortClass(type); },
    &SortScriptHosts,
};

// The execution order of the script cache of the script the object hosts; 0 without one.
int32_t HostedScriptOrder(const Object& host)
{
    ScriptComponentServices* services = GetScriptComponentServices();
    const MonoManager* manager = GetMonoManagerPtr();
    if (services == nullptr || manager == nullptr)
        return 0;
    // A missing class or cache ends in 0, the same answer as for a script whose order is 0.
    ScriptingClassPtr klass = services->GetHostedScriptClass(host);
    const MonoScriptCache* cache = klass != nullptr ? manager->FindScriptCache(klass) : nullptr;
    return cache != nullptr ? cache->executionOrder : 0;
}
}

ExecutionOrderManager::ExecutionOrderManager(size_t classCount)
    : m_Orders(kMemBaseObject)
{
    m_Orders.resize_initialized(classCount, ClassOrders{kNoSortClass, 0});
}

void ExecutionOrderManager::Create()
{
    // A second call keeps the existing table with everything set in it.
    if (s_ExecutionOrderManager != nullptr)
        return;
    // Without a type manager the table starts empty and grows as SetClassOrders is called.
    const size_t classCount = IsTypeManagerCreated() ? static_cast<size_t>(GetTypeManager().GetRuntimeTypes().count) : 0;
    s_ExecutionOrderManager = VZ_NEW(ExecutionOrderManager, kMemBaseObject)(classCount);
    // Has to precede RegisterSortClasses, whose registrations reach the table through this hook.
    AwakeFromLoadQueue::SetOrdering(&kAwakeQueueOrdering);
    if (classCount != 0)
        AwakeFromLoadQueue::RegisterSortClasses();
}

void ExecutionOrderManager::Destroy()
{
    if (s_ExecutionOrderManager == nullptr)
        return;
    // From here on the queue answers from its own sort classes and no longer calls into the
    // manager about to be deleted.
    AwakeFromLoadQueue::SetOrdering(nullptr);
    VZ_DELETE(s_ExecutionOrderManager, kMemBaseObject);
    s_ExecutionOrderManager = nullptr;
}

ExecutionOrderManager* ExecutionOrderManager::Get()
{
    return s_ExecutionOrderManager;
}

void ExecutionOrderManager::SetClassOrders(const ClassType& type, int32_t sortClass, int32_t executionOrder)
{
    if (!type.HasRuntimeTypeIndex())
        return;
    // Classes the growth adds were never set either: they answer as such (not sort class 0,
    // which would awaken their objects with the managers).
    if (type.runtimeTypeIndex >= m_Orders.size())
        m_Orders.resize_initialized(type.runtimeTypeIndex + 1, ClassOrders{kNoSortClass, 0});
    // Both values are replaced, so a sort class arriving through the awake queue's hook also puts
    // the class's execution order back to 0.
    m_Orders[type.runtimeTypeIndex] = ClassOrders{sortClass, executionOrder};
}

const ExecutionOrderManager::ClassOrders* ExecutionOrderManager::Find(const ClassType& type) const
{
    // Points into the table, so the result must be used before a SetClassOrders call that may grow
    // it and move the entries.
    return type.HasRuntimeTypeIndex() && type.runtimeTypeIndex < m_Orders.size() ? &m_Orders[type.runtimeTypeIndex] : nullptr;
}

int32_t ExecutionOrderManager::GetSortClass(const ClassType& type) const
{
    const ClassOrders* orders = Find(type);
    return orders != nullptr ? orders->sortClass : kNoSortClass;
}

int32_t ExecutionOrderManager::GetOrder(InstanceID id, const ClassType* classType) const
{
    Object* object = InstanceIDToObjectNoRead(id, true);
    if (object == nullptr)
        return 0;
    // Tested before the class table, so for a script host a classType passed in has no effect.
    if (GetIManagedObjectHost(object) != nullptr)
        return HostedScriptOrder(*object);
    const ClassOrders* orders = Find(classType != nullptr ? *classType : *object->GetClassType());
    return orders != nullptr ? orders->executionOrder : 0;
}

int32_t ExecutionOrderManager::GetExecutionOrder(InstanceID id) const
{
    return GetOrder(id, nullptr);
}

int32_t ExecutionOrderManager::GetExecutionOrderForClass(InstanceID id, const ClassType& type) const
{
    return GetOrder(id, &type);
}

bool CompareExecutionOrder(InstanceID a, InstanceID b)
{
    const ExecutionOrderManager* manager = ExecutionOrderManager::Get();
    // Strictly less, as a sort predicate must be: equal orders give false both ways. Without a
    // manager all objects count as equal.
    return manager != nullptr && manager->GetExecutionOrder(a) < manager->GetExecutionOrder(b);
}
