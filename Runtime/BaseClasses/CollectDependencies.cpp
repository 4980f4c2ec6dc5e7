/*
 * Walks the graph of strong references by running a remapping transfer over each collected object,
 * with the collector as the callback that receives the IDs and returns them unchanged.
 */
#include "Runtime/BaseClasses/CollectDependencies.h"
#include "Runtime/BaseClasses/PPtr.h"

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID id, int32_t metaFlags)
{
    if ((metaFlags & kMetaStrongReference) == 0)
        return id;
    Object* object = PPtrBase::Resolve(id);
    // The insertion doubles as the visited test, which ends cycles: in a -> b -> a the second a is
    // not queued. An ID that resolves to no object stays out of the set.
    if (object == nullptr || !m_IDs->insert(id).second)
        return id;
    m_Pending.push_back(object);
    if (m_Visiting)
        return id;
    // The outermost call visits every collected object in turn; nested calls only queue.
    m_Visiting = true;
    while (!m_Pending.empty())
    {
        Object* next = m_Pending.back();
        m_Pending.pop_back();
        ReferenceRemapTransfer transfer(kNoTransferInstructionFlags, false);
        transfer.SetGenerateIDFunctor(this);
        next->VirtualRedirectTransfer(transfer);
    }
    m_Visiting = false;
    return id;
}

void CollectDependencies(Object* object, InstanceIDSet& ids)
{
    if (object == nullptr)
        return;
    // The start object takes the same path as a strong reference. If ids already holds its ID,
    // nothing is followed.
    IDCollectorFunctor collector(&ids);
    collector.GenerateInstanceID(object->GetInstanceID(), kMetaStrongReference);
}
