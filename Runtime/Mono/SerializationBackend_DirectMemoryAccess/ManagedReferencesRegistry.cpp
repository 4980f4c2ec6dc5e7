/*
 * Keeps the numbered objects of one transfer and the places waiting for them, and translates
 * between classes and their stored names. When writing, Register turns an object into an id. When
 * reading, the fix-up calls record places and append empty slots, SetSlot fills those slots, and
 * ApplyFixups then stores the objects into the places. Slots and fix-ups are tied together only by
 * the id, which is the index into the slot array. The name functions at the end decide which class
 * a stored entry may become.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Only the address of this variable matters: it is unique, so it cannot equal the pointer of a
// real class.
char s_EndMarker;
}

ScriptingClassPtr ManagedReferenceEndMarker()
{
    // The result may be compared but not handed to the scripting API, which would take the single
    // byte for a class.
    return reinterpret_cast<ScriptingClassPtr>(&s_EndMarker);
}

ManagedReferencesRegistry::~ManagedReferencesRegistry()
{
    // The handles taken in AppendSlot, SetSlot and AddFixup are given back here, except those
    // SetSlot has already replaced.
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
    // The lookup goes by address, which works because the slot's handle keeps the object in place.
    // Null is a key like any other, so all null references share one slot.
    auto found = m_ObjectToId.find(object);
    if (found != m_ObjectToId.end())
        return found->second;
    const int32_t id = AppendSlot(object);
    m_ObjectToId.emplace(object, id);
    return id;
}

void ManagedReferencesRegistry::AddFixup(int32_t id, ScriptingObjectPtr target, const ManagedReferenceFixup& fixup)
{
    // One call appends at most one slot, however large the id, so stored data cannot force a huge
    // array. With ids 0, 5, 1 the count goes 1, 2, 2: the fix-up for 5 is recorded, but
    // ApplyFixups never reaches it. A negative id appends nothing and is not reached either.
    if (id >= GetSlotCount())
        AppendSlot(nullptr);
    ManagedReferenceFixup& added = FixupsFor(id).emplace_back(fixup);
    added.target = ManagedGCHandle();
    added.target.AcquireStrong(target);
}

void ManagedReferencesRegistry::AddFieldFixup(int32_t id, const SerializationCommandState& state, int32_t fieldOffset,
                                              ScriptingClassPtr declaredClass)
{
    // The initializer is positional and must follow the member order of ManagedReferenceFixup. The
    // target handle is passed empty, since AddFixup acquires it.
    AddFixup(id,
             static_cast<ScriptingObjectPtr>(state.data),
             ManagedReferenceFixup{0, declaredClass, state.hasObjectHeader, state.klass, state.inlineOffset, fieldOffset, 0, ManagedGCHandle()});
}

void ManagedReferencesRegistry::AddArrayElementFixup(int32_t id, ScriptingArrayPtr array, int32_t index, ScriptingClassPtr declaredClass)
{
    AddFixup(id, reinterpret_cast<ScriptingObjectPtr>(array), ManagedReferenceFixup{1, declaredClass, 0, nullptr, 0, 0, index, ManagedGCHandle()});
}

void ManagedReferencesRegistry::SetSlot(int32_t id, ScriptingObjectPtr object)
{
    if (id < 0 || id >= GetSlotCount())
        return;
    ManagedGCHandle& slot = m_Slots[static_cast<size_t>(id)];
    // The old handle goes first, because acquiring over it would lose the only means to release
    // it.
    slot.Release();
    slot.AcquireStrong(object);
}

void ManagedReferencesRegistry::ApplyFixups()
{
    bool mismatchReported = false;
    // Walking the ids rather than the unordered map gives a fixed order, so which mismatch gets
    // reported does not depend on hashing.
    for (int32_t id = 0; id < GetSlotCount(); ++id)
    {
        auto found = m_Fixups.find(id);
        if (found == m_Fixups.end())
            continue;
        ScriptingObjectPtr object = GetSlot(id);
        for (const ManagedReferenceFixup& fixup : found->second)
        {
            ScriptingObjectPtr target = fixup.target.Resolve();
            if (target == nullptr)
                continue;
            // An object of a class the place was not declared with must not land in it.
            ScriptingObjectPtr stored = object != nullptr && fixup.declaredClass != nullptr &&
                                                ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), fixup.declaredClass)
                                            ? object
                                            : nullptr;
            // An empty slot is no mismatch and stores null silently. Only the first real mismatch
            // of a call is logged; later ones still store null.
            if (stored == nullptr && object != nullptr && !mismatchReported)
            {
                mismatchReported = true;
                const core::string message =
                    Format("A managed reference of class \"%s\" is not of the class the place was declared with (\"%s\"); the "
                           "place stays null.",
                           ScriptingClassGetName(ScriptingObjectGetClass(object)),
                           fixup.declaredClass != nullptr ? ScriptingClassGetName(fixup.declaredClass) : "");
                DebugStringToFile(
                    message.c_str(), "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry", __LINE__, kModeWarning, 0);
            }
            if (fixup.isArrayElement)
            {
                ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(target);
                // The index is checked against the array's length now, before the element is
                // written.
                if (fixup.index >= 0 && fixup.index < ScriptingArrayGetLength(array))
                    ScriptingArraySetObjectElement(array, fixup.index, stored);
                continue;
            }
            char* address = reinterpret_cast<char*>(target) + fixup.fieldOffset;
            // Field offsets count from the start of an object, header included, but a value stored
            // inline has no header. With a header of H bytes, a field at offset H + 4 in a value
            // at inline offset 32 lies 36 bytes from the target.
            if (!fixup.hasObjectHeader)
            {
                address += fixup.inlineOffset;
                address -= kScriptingObjectHeaderSize;
            }
            ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(address), stored);
        }
    }
}

dynamic_array<ManagedReferenceFixup>& ManagedReferencesRegistry::FixupsFor(int32_t id)
{
    // Merely asking for an id creates its entry, after which HasPendingFixups returns true even if
    // no fix-up is added.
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
    // The walk goes outwards and puts each name in front: "Inner" becomes "Middle/Inner" and then
    // "Outer/Middle/Inner". It ends with outermost at Outer, whose namespace is the one stored.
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
    // All three names must match, so a class that merely shares the name Terminus is still looked
    // up in the normal way.
    if (std::strcmp(className, kTerminusClassName) == 0 && std::strcmp(nameSpace, kTerminusNamespace) == 0 &&
        std::strcmp(assemblyName, kTerminusAssembly) == 0)
        return ManagedReferenceEndMarker();
    // Stored assembly names carry no file extension; the scripting manager lists file names.
    const core::string fileName = core::string(assemblyName) + ".dll";
    return LookupScriptingClass(fileName.c_str(), nameSpace, className);
}

ScriptingClassPtr ResolveReferencedClass(const ManagedReferenceTypeNames& names)
{
    // This null looks the same as the one for a refused class; the readers tell a null slot apart
    // with IsNullEntry.
    if (names.className.empty())
        return nullptr;
    ScriptingClassPtr klass = ManagedReferenceTypeFromNames(names.className.c_str(), names.nameSpace.c_str(), names.assemblyName.c_str());
    // The marker has to leave here, because the checks below would treat it as a real class.
    if (klass == nullptr || klass == ManagedReferenceEndMarker())
        return klass;
    // Names come from the data: only classes a reference field may hold are created.
    if (!IsSerializableClass(klass, true) || ScriptingClassIsInterface(klass) || ScriptingClassIsAbstract(klass) || ScriptingClassIsGeneric(klass))
        return nullptr;
    return klass;
}
