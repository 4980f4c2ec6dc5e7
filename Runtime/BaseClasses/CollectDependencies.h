#pragma once
// Dependency collection over the remapping transfer kind.
#include <functional>
#include <set>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

typedef std::set<InstanceID, std::less<InstanceID>, MemLabelAllocator<InstanceID, kMemSerializationId>> InstanceIDSet;

// Collects the IDs of objects reached through strong references (kMetaStrongReference), each
// object once, following the references of every object it collects. Visiting is iterative, so
// long chains of references do not deepen the stack.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(InstanceIDSet* ids)
        : m_IDs(ids)
        , m_Pending(kMemTempAlloc)
    {
    }

    InstanceID GenerateInstanceID(InstanceID id, int32_t metaFlags) override;

private:
    InstanceIDSet* m_IDs;
    dynamic_array<Object*> m_Pending;
    bool m_Visiting = false;
};

// The object and everything it strongly references, directly or indirectly, end in ids.
void CollectDependencies(Object* object, InstanceIDSet& ids);
