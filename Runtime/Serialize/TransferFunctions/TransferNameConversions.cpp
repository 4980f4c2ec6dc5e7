/*
 * Registration and lookup share the one table that Get returns. Both build the same (type, current
 * field name) key, so a lookup starts from the new name and yields the old ones.
 */
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<TransferNameConversions> s_NameConversions(kMemSerialization, 16, "Serialization", "TransferNameConversions", true, 0);
}

TransferNameConversions& TransferNameConversions::Get()
{
    return *s_NameConversions.Get();
}

void TransferNameConversions::Register(const char* typeName, const char* oldName, const char* newName)
{
    // The first rename for a key creates its set, and later ones join it.
    m_Renames[std::make_pair(typeName, newName)].insert(oldName);
}

const TransferNameConversions::OldNames* TransferNameConversions::Find(const char* typeName, const char* name) const
{
    // The null check keeps strcmp from receiving a null type name.
    if (m_Renames.empty() || typeName == nullptr)
        return nullptr;
    const auto found = m_Renames.find(std::make_pair(typeName, name));
    return found != m_Renames.end() ? &found->second : nullptr;
}

void RegisterFieldRename(const char* typeName, const char* oldName, const char* newName)
{
    TransferNameConversions::Get().Register(typeName, oldName, newName);
}
