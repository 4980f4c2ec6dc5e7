#pragma once
// In which order objects run: a script host runs by its script's execution order, an engine
// object by a per-class order. Every native class also has a sort class, the awake queue an
// object of it is awakened in (kNoSortClass when the class registered none). The per-class
// values are written at start-up and read afterwards; main thread.
//
// While it exists the manager keeps the awake queue's sort classes and orders its script hosts.
#include <cstdint>
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ClassType;

class ExecutionOrderManager
{
public:
    static constexpr int32_t kNoSortClass = 21;

    // One pair (kNoSortClass, 0) per registered class.
    static void Create();
    static void Destroy();
    // Null outside Create and Destroy.
    static ExecutionOrderManager* Get();

    // Grows the table for a class numbered beyond it (the classes added are unset); a class
    // without a runtime type index is ignored.
    void SetClassOrders(const ClassType& type, int32_t sortClass, int32_t executionOrder);
    int32_t GetSortClass(const ClassType& type) const;
    // A script host's order is its script cache's (0 without one); another object's its class's;
    // 0 for an ID without an object.
    int32_t GetExecutionOrder(InstanceID id) const;
    // The same, with type's order for an object that hosts no script.
    int32_t GetExecutionOrderForClass(InstanceID id, const ClassType& type) const;

private:
    struct ClassOrders
    {
        int32_t sortClass;
        int32_t executionOrder;
    };

    explicit ExecutionOrderManager(size_t classCount);
    const ClassOrders* Find(const ClassType& type) const;
    // The order of the object with the ID; classType (its own class when null) for an object
    // that hosts no script.
    int32_t GetOrder(InstanceID id, const ClassType* classType) const;

    dynamic_array<ClassOrders> m_Orders;
};

// The sort predicate by execution order: true when a's order is less than b's.
bool CompareExecutionOrder(InstanceID a, InstanceID b);
