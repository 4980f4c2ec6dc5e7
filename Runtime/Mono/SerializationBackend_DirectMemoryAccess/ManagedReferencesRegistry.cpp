#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include <cstring>
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
char s_EndMarker;
}

ScriptingClassPtr ManagedReferenceEndMarker()
{
    return reinterpret_cast<ScriptingClassPtr>(&s_EndMarker);
}

ManagedReferencesRegistry::~ManagedReferencesRegistry()
{
    for (ManagedGCHandle& slot : m_Slots)
        slot.Release();
    for (auto& entry : m_Fixups)
        for (ManagedReferenceFixup& fixup : entry.second)
            fixup.target.Release();
}

int32_t ManagedReferencesRegistry::AppendSlot(ScriptingObjectPtr object)
{
    ManagedGCHandle handle;
    handle.AcquireStrong(object);
    m_Slots.push_back(handle);
    return static_cast<int32_t>(m_Slots.size()) - 1;
}

int32_t ManagedReferencesRegistry::Register(ScriptingObjectPtr object)
{
    auto found = m_ObjectToId.find(object);
    if (found != m_ObjectToId.end())
        return found->second;
    const int32_t id = AppendSlot(object);
    m_ObjectToId.emplace(object, id);
    return id;
}

void ManagedReferencesRegistry::AddFixup(int32_t id, ScriptingObjectPtr target, const ManagedReferenceFixup& fixup)
{
    if (id >= GetSlotCount())
        AppendSlot(nullptr);
    ManagedReferenceFixup& added = FixupsFor(id).emplace_back(fixup);
    added.target = ManagedGCHandle();
    added.target.AcquireStrong(target);
}

void ManagedReferencesRegistry::AddFieldFixup(int32_t id, const SerializationCommandState& state, int32_t fieldOffset)
{
    AddFixup(id,
             static_cast<ScriptingObjectPtr>(state.data),
             ManagedReferenceFixup{0, state.hasObjectHeader, state.klass, state.inlineOffset, fieldOffset, 0, ManagedGCHandle()});
}

void ManagedReferencesRegistry::AddArrayElementFixup(int32_t id, ScriptingArrayPtr array, int32_t index)
{
    AddFixup(id, reinterpret_cast<ScriptingObjectPtr>(array), ManagedReferenceFixup{1, 0, nullptr, 0, 0, index, ManagedGCHandle()});
}

dynamic_array<ManagedReferenceFixup>& ManagedReferencesRegistry::FixupsFor(int32_t id)
{
    auto found = m_Fixups.find(id);
    if (found == m_Fixups.end())
        found = m_Fixups.emplace(id, dynamic_array<ManagedReferenceFixup>(kMemSerialization)).first;
    return found->second;
}

ScriptingObjectPtr ManagedReferencesRegistry::GetSlot(int32_t id) const
{
    return id >= 0 && id < GetSlotCount() ? m_Slots[static_cast<size_t>(id)].Resolve() : nullptr;
}

ManagedReferenceTypeNames ManagedReferenceTypeToNames(ScriptingClassPtr klass)
{
    ManagedReferenceTypeNames names;
    if (klass == nullptr)
        return names;
    if (klass == ManagedReferenceEndMarker())
        return ManagedReferenceTypeNames{kTerminusClassName, kTerminusNamespace, kTerminusAssembly};
    ScriptingClassPtr outermost = klass;
    names.className = ScriptingClassGetName(klass);
    for (ScriptingClassPtr outer = ScriptingClassGetDeclaringType(klass); outer != nullptr; outer = ScriptingClassGetDeclaringType(outer))
    {
        names.className = core::string(ScriptingClassGetName(outer)) + "/" + names.className;
        outermost = outer;
    }
    names.nameSpace = ScriptingClassGetNamespace(outermost);
    names.assemblyName = ScriptingClassGetAssemblyName(klass);
    return names;
}

ScriptingClassPtr ManagedReferenceTypeFromNames(const char* className, const char* nameSpace, const char* assemblyName)
{
    if (std::strcmp(className, kTerminusClassName) == 0 && std::strcmp(nameSpace, kTerminusNamespace) == 0 &&
        std::strcmp(assemblyName, kTerminusAssembly) == 0)
        return ManagedReferenceEndMarker();
    // Stored assembly names carry no file extension; the scripting manager lists file names.
    const core::string fileName = core::string(assemblyName) + ".dll";
    return LookupScriptingClass(fileName.c_str(), nameSpace, className);
}
