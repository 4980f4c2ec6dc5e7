#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Threads/ThreadLocalContextPair.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The queues of the classes that registered a sort class, by runtime type index, and the
// families known by name only (their classes belong to modules that may be absent).
struct QueueClasses
{
    uint8_t sortClass[kMaxRuntimeTypeCount];
    const ClassType* collider = nullptr;
    const ClassType* collider2D = nullptr;
    const ClassType* texture = nullptr;
};
QueueClasses s_QueueClasses;
bool s_SortClassesRegistered = false;
const AwakeFromLoadQueue::Ordering* s_Ordering = nullptr;

struct SortClassEntry
{
    const char* className;
    int32_t queue;
};
// Further sort classes of the execution-order table (queues 6, 9, 10, 12, 14 and 18) name
// classes this system never registers and are left out.
constexpr SortClassEntry kSortClasses[] = {
    {"GameObject", 1},
    {"Shader", 4},
    {"Material", 5},
    {"Canvas", 8},
    {"Rigidbody", 11},
    {"Rigidbody2D", 11},
    {"ParticleSystem", 15},
    {"Animator", 17},
};

const ClassType* FindRegisteredClass(const char* name)
{
    const ClassType* type = GetTypeManager().FindByName(name);
    return type != nullptr && type->HasRuntimeTypeIndex() ? type : nullptr;
}

bool IsOfFamily(const ClassType& type, const ClassType* family)
{
    return family != nullptr && type.IsDerivedFrom(*family);
}

// Starts loading the registry buckets and the objects of items [first, last).
void PrefetchItems(const dynamic_array<AwakeFromLoadQueue::Item>& items, size_t first, size_t last)
{
    constexpr size_t kMaxItems = 16;
    InstanceID ids[kMaxItems];
    size_t count = 0;
    for (size_t i = first; i < last && count < kMaxItems; ++i, ++count)
    {
        ids[count] = items[i].instanceID;
        __builtin_prefetch(items[i].object);
    }
    PrefetchRegisteredObjects(ids, count);
}

// The objects of the listed IDs, in one lookup batch whose table misses overlap, and each one's
// memory asked for; an ID not registered is asked of the loading thread alone.
void ResolveRun(const InstanceID* ids, size_t count, Object** objects)
{
    {
        ObjectCreationLock lock;
        FindRegisteredObjects(ids, count, objects);
    }
    for (size_t i = 0; i < count; ++i)
        __builtin_prefetch(objects[i]);
    for (size_t i = 0; i < count; ++i)
        if (objects[i] == nullptr)
            objects[i] = InstanceIDToObjectNoRead(ids[i], true);
}

// Live objects receive AwakeFromLoad with the thread's context pair cleared. The pair found is
// cleared once before the run and put back once after it; between two awakenings only what an
// awakening left in the pair is cleared again, so that the next one runs with it clear too.
// Nothing between two awakenings reads the pair. Every item is resolved right before its
// awakening, since an earlier one may destroy it; a registered object is found without the
// object-creation lock, which only the loading thread's table behind it needs. The memory of the
// next run of items is asked for a run ahead, so its misses overlap the awakenings before it.
void AwakeItems(const dynamic_array<AwakeFromLoadQueue::Item>& items, AwakeFromLoadMode mode)
{
    if (items.empty())
        return;
    void* first = nullptr;
    void* second = nullptr;
    ThreadLocalContextPair::Get(first, second);
    if (first != nullptr || second != nullptr)
        ThreadLocalContextPair::Set(nullptr, nullptr);
    constexpr size_t kRunLength = 16;
    PrefetchItems(items, 0, std::min(items.size(), kRunLength));
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i % kRunLength == 0 && i + kRunLength < items.size())
            PrefetchItems(items, i + kRunLength, std::min(items.size(), i + 2 * kRunLength));
        const AwakeFromLoadQueue::Item& item = items[i];
        Object* object = FindRegisteredObject(item.instanceID);
        if (object == nullptr)
            object = InstanceIDToObjectNoRead(item.instanceID, true);
        if (object == nullptr)
            continue;
        object->AwakeFromLoad(mode);
        if (ThreadLocalContextPair::IsSet())
            ThreadLocalContextPair::Set(nullptr, nullptr);
    }
    if (first != nullptr || second != nullptr)
        ThreadLocalContextPair::Set(first, second);
}

// Calls visit with each object that is not null; the memory of the objects a run ahead is asked
// for first, so that the misses of a pass over a large load overlap.
template<typename Visit>
void VisitObjects(const dynamic_array<Object*>& objects, Visit visit)
{
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (i + kAhead < objects.size())
            __builtin_prefetch(objects[i + kAhead]);
        if (objects[i] != nullptr)
            visit(*objects[i]);
    }
}

// The objects of the transform queue's items, in item order (null for one not found), looked up
// once a run at a time: each transform's loaded pose and links are repaired as soon as its run is
// found, and then the tree of every one without a block gets one. The blocks are filled with the
// repaired values, and built only once every link is repaired: a walk over a loop of parents or
// children would never end. Nothing here creates or destroys objects.
void RepairAndBuildTransformHierarchies(const dynamic_array<AwakeFromLoadQueue::Item>& items, dynamic_array<Object*>& objects)
{
    constexpr size_t kRunLength = 64;
    InstanceID ids[kRunLength];
    objects.resize_uninitialized(items.size());
    for (size_t first = 0; first < items.size(); first += kRunLength)
    {
        const size_t count = std::min(kRunLength, items.size() - first);
        for (size_t i = 0; i < count; ++i)
            ids[i] = items[first + i].instanceID;
        Object** run = objects.data() + first;
        ResolveRun(ids, count, run);
        for (size_t i = 0; i < count; ++i)
            if (run[i] != nullptr && run[i]->Is<Transform>())
            {
                static_cast<Transform*>(run[i])->RepairLoadedPose();
                static_cast<Transform*>(run[i])->RepairLoadedLinks();
            }
    }
    VisitObjects(objects, [](Object& object) {
        if (object.Is<Transform>() && !static_cast<Transform&>(object).HasHierarchy())
            static_cast<Transform&>(object).CreateHierarchyForTree();
    });
}
}

void AwakeFromLoadQueue::SetOrdering(const Ordering* ordering)
{
    s_Ordering = ordering;
    s_SortClassesRegistered = false;
}

void AwakeFromLoadQueue::RegisterSortClasses()
{
    std::fill(std::begin(s_QueueClasses.sortClass), std::end(s_QueueClasses.sortClass), uint8_t(kNoSortClass));
    for (const SortClassEntry& entry : kSortClasses)
        if (const ClassType* type = FindRegisteredClass(entry.className))
        {
            if (s_Ordering != nullptr)
                s_Ordering->setSortClass(*type, entry.queue);
            else
                s_QueueClasses.sortClass[type->runtimeTypeIndex] = uint8_t(entry.queue);
        }
    s_QueueClasses.collider = FindRegisteredClass("Collider");
    s_QueueClasses.collider2D = FindRegisteredClass("Collider2D");
    s_QueueClasses.texture = FindRegisteredClass("Texture");
    s_SortClassesRegistered = true;
}

int32_t AwakeFromLoadQueue::QueueIndex(const ClassType& type)
{
    if (!s_SortClassesRegistered)
        RegisterSortClasses();
    if (type.HasRuntimeTypeIndex() && type.runtimeTypeIndex < kMaxRuntimeTypeCount)
    {
        const int32_t sortClass = s_Ordering != nullptr ? s_Ordering->getSortClass(type) : s_QueueClasses.sortClass[type.runtimeTypeIndex];
        if (sortClass != kNoSortClass)
            return sortClass;
    }
    if (type.IsDerivedFrom(Transform::GetClassTypeStatic()))
        return kTransformQueue;
    if (GetManagedObjectHostAttributeKind().HasAttribute(type))
        return kManagedObjectHostQueue;
    if (IsOfFamily(type, s_QueueClasses.collider2D) || IsOfFamily(type, s_QueueClasses.collider))
        return kColliderQueue;
    if (type.IsDerivedFrom(Vuzad::Component::GetClassTypeStatic()))
        return kComponentQueue;
    if (type.IsDerivedFrom(GameManager::GetClassTypeStatic()))
        return kManagerQueue;
    if (IsOfFamily(type, s_QueueClasses.texture))
        return kTextureQueue;
    return kAssetQueue;
}

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelId label)
{
    for (dynamic_array<Item>& queue : m_Queues)
        queue.set_memory_label(label);
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
    for (int32_t i = 1; i < kQueueCount; ++i)
        m_Queues[i].reserve(count);
}

void AwakeFromLoadQueue::Add(Object& object)
{
    Object* const objects[] = {&object};
    Add(objects, 1);
}

void AwakeFromLoadQueue::Add(Object* const* objects, size_t count)
{
    // Each object's class is read from the object: the objects a run ahead are asked for first,
    // so those misses overlap. Objects of one class mostly come together: a run of them, up to a
    // chunk still in the cache when its items are written, finds its queue and makes its room once.
    constexpr size_t kAhead = 16;
    constexpr size_t kChunk = 64;
    for (size_t i = 0; i < std::min(count, kAhead); ++i)
        __builtin_prefetch(objects[i]);
    size_t first = 0;
    while (first < count)
    {
        if (first + kAhead < count)
            __builtin_prefetch(objects[first + kAhead]);
        const ClassType* type = objects[first]->GetClassType();
        size_t end = first + 1;
        for (; end < count && end - first < kChunk; ++end)
        {
            if (end + kAhead < count)
                __builtin_prefetch(objects[end + kAhead]);
            if (objects[end]->GetClassType() != type)
                break;
        }
        // A queue that must grow takes room for all the objects still to come at once (at least
        // doubling): a large batch of one class is then never copied to a larger array.
        dynamic_array<Item>& queue = m_Queues[QueueIndex(*type)];
        const size_t size = queue.size();
        if (queue.capacity() < size + (end - first))
            queue.reserve(std::max(queue.capacity() * 2, size + (count - first)));
        queue.resize_uninitialized(size + (end - first));
        Item* items = queue.data() + size;
        for (size_t i = first; i < end; ++i)
            items[i - first] = Item{objects[i], objects[i]->GetInstanceID(), type};
        first = end;
    }
}

void AwakeFromLoadQueue::RegisterAllObjects()
{
    constexpr size_t kRunLength = 64;
    Object* objects[kRunLength];
    ObjectCreationLock lock;
    for (dynamic_array<Item>& queue : m_Queues)
        for (size_t first = 0; first < queue.size(); first += kRunLength)
        {
            const size_t count = std::min(kRunLength, queue.size() - first);
            for (size_t i = 0; i < count; ++i)
                objects[i] = queue[first + i].object;
            Object::RegisterInstanceIDsWithClassType(objects, count);
        }
}

void AwakeFromLoadQueue::AwakeAll()
{
    // The transforms' links are repaired and their trees given blocks before anything else: a
    // repair below that gives a component back to its game object awakens it, and the awakening
    // reads the game object's transform (a camera's position, a canvas's matrix) and merges
    // transforms, which needs their links whole. The transforms found then serve the repairs too.
    const uint32_t linkEdits = Transform::GetLinkEditCount();
    dynamic_array<Object*> transforms(kMemTempAlloc);
    RepairAndBuildTransformHierarchies(m_Queues[kTransformQueue], transforms);
    // Loaded data is repaired first (a child missing from its parent's list, a component its game
    // object does not list), so that no awakening meets it inconsistent. Repairs create and
    // destroy no objects, so a run of items is resolved in one batch.
    constexpr size_t kRunLength = 64;
    InstanceID ids[kRunLength];
    Object* objects[kRunLength];
    for (int32_t i = 0; i < kQueueCount; ++i)
    {
        if (i == kTransformQueue)
        {
            VisitObjects(transforms, [](Object& object) { object.CheckConsistency(); });
            continue;
        }
        const dynamic_array<Item>& queue = m_Queues[i];
        for (size_t first = 0; first < queue.size(); first += kRunLength)
        {
            const size_t count = std::min(kRunLength, queue.size() - first);
            for (size_t j = 0; j < count; ++j)
                ids[j] = queue[first + j].instanceID;
            ResolveRun(ids, count, objects);
            for (size_t j = 0; j < count; ++j)
                if (objects[j] != nullptr)
                    objects[j]->CheckConsistency();
        }
    }
    // The repairs may change the links of transforms whose blocks were built before them (a
    // child dropped by a parent, a component given back to its game object, transforms merged);
    // a tree whose block no longer agrees with its links gets a new one, so that no transform is
    // left with a slot of another tree, of a freed block or of none. Sound data changes no links
    // past the blocks, and its transforms are not looked at again; otherwise they are looked up
    // anew by ID, so that one destroyed meanwhile is skipped.
    if (Transform::GetLinkEditCount() != linkEdits)
        for (const Item& item : m_Queues[kTransformQueue])
        {
            Object* object = InstanceIDToObjectNoRead(item.instanceID, true);
            if (object != nullptr && object->Is<Transform>() && !static_cast<Transform*>(object)->HierarchyMatchesLinks())
                static_cast<Transform*>(object)->CreateHierarchyForTree();
        }
    for (int32_t i = 0; i < kQueueCount; ++i)
    {
        dynamic_array<Item>& queue = m_Queues[i];
        // A load's objects mostly arrive in ID order already; checking that is cheaper than a sort.
        const auto byInstanceID = [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; };
        if (!std::is_sorted(queue.begin(), queue.end(), byInstanceID))
            std::sort(queue.begin(), queue.end(), byInstanceID);
        // Loaded game objects learn their active state again once their whole set is awake. The
        // item's class tells which items are game objects; only those are looked up, a run of
        // them at a time: the awakenings of the earlier queues may have destroyed some.
        for (size_t first = 0; first < queue.size();)
        {
            size_t count = 0;
            for (; first < queue.size() && count < kRunLength; ++first)
                if (queue[first].type != nullptr && queue[first].type->IsDerivedFrom(GameObject::GetClassTypeStatic()))
                    ids[count++] = queue[first].instanceID;
            if (count == 0)
                continue;
            ResolveRun(ids, count, objects);
            for (size_t j = 0; j < count; ++j)
                if (objects[j] != nullptr)
                    static_cast<GameObject*>(objects[j])->InvalidateActiveCache();
        }
        const uint32_t previous = i == kGameObjectQueue ? SetDisallowedOperations(kDisallowSendMessage) : 0;
        AwakeItems(queue, kAwakeFromLoadReadFromFile);
        if (i == kGameObjectQueue)
            SetDisallowedOperations(previous);
    }
}

void AwakeFromLoadQueue::AwakeAllInExecutionOrder(AwakeFromLoadMode mode)
{
    for (int32_t i = 0; i < kQueueCount; ++i)
    {
        dynamic_array<Item>& queue = m_Queues[i];
        // Script hosts run by script execution order, the higher instance ID first among equal
        // orders.
        if (i == kManagedObjectHostQueue && s_Ordering != nullptr)
            s_Ordering->sortScriptHosts(queue);
        else if (i == kManagedObjectHostQueue)
            std::stable_sort(queue.begin(), queue.end(), [](const Item& a, const Item& b) { return a.instanceID > b.instanceID; });
        AwakeItems(queue, mode);
    }
}

void AwakeFromLoadQueue::BuildMissingTransformHierarchies()
{
    dynamic_array<Object*> transforms(kMemTempAlloc);
    RepairAndBuildTransformHierarchies(m_Queues[kTransformQueue], transforms);
}

void AwakeFromLoadQueue::Clear()
{
    for (dynamic_array<Item>& queue : m_Queues)
        queue.free_storage();
}
