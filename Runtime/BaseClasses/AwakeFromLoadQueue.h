#pragma once
// Collects the objects of one load or copy operation, registers them in one locked batch and
// awakens them queue by queue. An object's queue follows from its class: managers first, then
// game objects, transforms, textures, shaders, materials, other assets, canvases, rigid bodies,
// colliders, particle systems, other components, animators and, last, the hosts of managed
// script instances. Items are re-resolved by instance ID before use, so an object destroyed
// after it was queued is skipped.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeFromLoadQueue
{
public:
    static constexpr int32_t kQueueCount = 21;
    // The sort class of a class that registered none.
    static constexpr int32_t kNoSortClass = 21;
    static constexpr int32_t kManagerQueue = 0;
    static constexpr int32_t kGameObjectQueue = 1;
    static constexpr int32_t kTransformQueue = 2;
    static constexpr int32_t kTextureQueue = 3;
    static constexpr int32_t kAssetQueue = 7;
    static constexpr int32_t kColliderQueue = 13;
    static constexpr int32_t kComponentQueue = 16;
    static constexpr int32_t kManagedObjectHostQueue = 20;

    struct Item
    {
        Object* object;
        InstanceID instanceID;
        const ClassType* type;
    };

    explicit AwakeFromLoadQueue(MemLabelId label);
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    // Room for count items in each of the queues 1 to 20.
    void Reserve(size_t count);
    void Add(Object& object);
    // Add of each of count objects, in order.
    void Add(Object* const* objects, size_t count);
    // Registers every queued object with the object registry under one object-creation lock.
    void RegisterAllObjects();
    // Awakens as objects loaded from files (mode 3): each queue sorted by ascending instance ID.
    void AwakeAll();
    // Awakens with mode; only the script hosts' queue is sorted (by script execution order).
    void AwakeAllInExecutionOrder(AwakeFromLoadMode mode);
    // Repairs the loaded pose and links of every queued transform, then builds the block of the
    // tree of every one that has none yet.
    void BuildMissingTransformHierarchies();
    void Clear();

    const dynamic_array<Item>& GetQueue(int32_t index) const { return m_Queues[index]; }

    // The queue of objects of the class: its sort class when it has one, else its class family.
    static int32_t QueueIndex(const ClassType& type);
    // The sort classes of the classes this system registers (unregistered classes are skipped).
    static void RegisterSortClasses();

    // Where the sort classes are kept and how the script hosts are put in execution order: the
    // scripting layer's execution-order manager. Without it the queue keeps the sort classes
    // itself and all script hosts have order 0 (the higher instance ID first).
    struct Ordering
    {
        void (*setSortClass)(const ClassType& type, int32_t sortClass);
        int32_t (*getSortClass)(const ClassType& type); // kNoSortClass when none
        void (*sortScriptHosts)(dynamic_array<Item>& items);
    };
    // Null removes it; the sort classes are registered again where they are then kept.
    static void SetOrdering(const Ordering* ordering);

private:
    dynamic_array<Item> m_Queues[kQueueCount];
};
