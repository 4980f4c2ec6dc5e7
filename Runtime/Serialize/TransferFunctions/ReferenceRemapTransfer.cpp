#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

ReferenceRemapTransfer::ReferenceRemapTransfer(int32_t options, bool writeBack) : TransferBase(options), m_MetaFlagStack(kMemTempAlloc), m_WriteBack(writeBack)
{
    m_MetaFlagStack.reserve(4);
    m_MetaFlagStack.push_back(0);
}

void ReferenceRemapTransfer::PushMetaFlag(int32_t flags)
{
    m_CurrentMetaFlags |= flags;
    m_MetaFlagStack.push_back(m_CurrentMetaFlags);
}

void ReferenceRemapTransfer::PopMetaFlag()
{
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}

InstanceID ReferenceRemapTransfer::RemapReference(InstanceID id, int32_t metaFlags)
{
    if (m_Functor == nullptr)
        return id;
    MetaFlagScope flags(*this, metaFlags);
    return m_Functor->GenerateInstanceID(id, m_CurrentMetaFlags);
}

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID id, int32_t metaFlags)
{
    if ((metaFlags & kMetaStrongReference) == 0)
        return id;
    Object* object = PPtrBase::Resolve(id);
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
    IDCollectorFunctor collector(&ids);
    collector.GenerateInstanceID(object->GetInstanceID(), kMetaStrongReference);
}
