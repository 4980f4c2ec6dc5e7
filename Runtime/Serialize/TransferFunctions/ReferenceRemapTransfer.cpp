#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

ReferenceRemapTransfer::ReferenceRemapTransfer(int32_t options, bool writeBack)
    : TransferBase(options)
    , m_MetaFlagStack(kMemTempAlloc)
    , m_WriteBack(writeBack)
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
