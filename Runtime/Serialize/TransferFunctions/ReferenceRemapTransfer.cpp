/*
 * Carries the state of a remapping pass while it asks the functor for each reference's ID. Meta
 * flags gather on a stack as fields nest, and on a tracking pass the field path grows and is cut
 * back the same way, so each push needs its matching undo.
 */
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include <cstdio>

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
    // Stores the union with the outer flags, so a pop restores them without knowing which bits
    // were new.
    m_CurrentMetaFlags |= flags;
    m_MetaFlagStack.push_back(m_CurrentMetaFlags);
}

void ReferenceRemapTransfer::PopMetaFlag()
{
    // The 0 pushed by the constructor stays, so back() below has an entry to read.
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}

size_t ReferenceRemapTransfer::PushFieldName(const char* name)
{
    const size_t outer = m_FieldPath.size();
    if (name == nullptr)
        return outer;
    if (name[0] != '[' && !m_FieldPath.empty())
        m_FieldPath += '.';
    m_FieldPath += name;
    return outer;
}

core::string ReferenceRemapTransfer::ElementName(size_t index)
{
    char text[24];
    std::snprintf(text, sizeof(text), "[%zu]", index);
    return core::string(text);
}

InstanceID ReferenceRemapTransfer::RemapTrackedReference(InstanceID id, int32_t metaFlags, const char* name, const char* typeName)
{
    const size_t outer = PushFieldName(name);
    m_ReferenceTypeName = typeName;
    const InstanceID remapped = RemapReference(id, metaFlags);
    // The functor can read the path only during its call.
    m_FieldPath.erase(outer);
    return remapped;
}

InstanceID ReferenceRemapTransfer::RemapReference(InstanceID id, int32_t metaFlags)
{
    if (m_Functor == nullptr)
        return id;
    MetaFlagScope flags(*this, metaFlags);
    return m_Functor->GenerateInstanceID(id, m_CurrentMetaFlags);
}
