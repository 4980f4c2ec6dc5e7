#pragma once
// The objects held by SerializeReference fields of one transferred script object. Fields store
// an id; the objects are stored once, after the object's fields. Ids count up from 0 in order of
// first registration, null included. While reading, the places that receive each id's object
// are recorded as fix-ups. Every object and array the registry remembers is held by a pinned
// handle, so collections during a transfer neither free nor move them.
#include <cstdint>
#include <map>
#include <unordered_map>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

struct SerializationCommandState;

// Names of the stored registry and of managed-reference fields.
inline constexpr const char* kManagedReferenceTypeName = "managedReference";
inline constexpr const char* kManagedReferenceIdName = "id";
inline constexpr const char* kManagedReferenceArrayItemTypeName = "ManagedRefArrayItem";
inline constexpr const char* kManagedReferenceArrayItemName = "reference";
inline constexpr const char* kManagedReferencesRegistryName = "references";
inline constexpr const char* kManagedReferencesRegistryTypeName = "ManagedReferencesRegistry";
inline constexpr const char* kReferencedObjectTypeName = "ReferencedObject";
inline constexpr const char* kReferencedTypeName = "type";
inline constexpr const char* kReferencedTypeTypeName = "ReferencedManagedType";
inline constexpr const char* kReferencedClassName = "class";
inline constexpr const char* kReferencedNamespaceName = "ns";
inline constexpr const char* kReferencedAssemblyName = "asm";
inline constexpr const char* kReferencedDataName = "data";
inline constexpr const char* kReferencedDataTypeName = "ReferencedObjectData";
inline constexpr const char* kEndOfObjectListMarkerName = "EndOfObjectListMarker";
inline constexpr const char* kTerminusClassName = "Terminus";
inline constexpr const char* kTerminusNamespace = "VuzadEngine.DMAT";
inline constexpr const char* kTerminusAssembly = "FAKE_ASM";
inline constexpr const char* kRegistryTemplateEntryName = "xxxxxxxx";

// Stands for the end entry of a stored registry where a class is expected; never a real class.
ScriptingClassPtr ManagedReferenceEndMarker();

// A place that receives the object of an id once the registry is read: a field of an object or
// of a value stored inline, or an element of a managed array.
struct ManagedReferenceFixup
{
    uint8_t isArrayElement;
    // The class the field or element is declared with: an object of another class is not stored.
    ScriptingClassPtr declaredClass;
    // Field fix-ups: the state the field was met in (its data held by the handle) and the offset.
    uint8_t hasObjectHeader;
    ScriptingClassPtr klass;
    int32_t inlineOffset;
    int32_t fieldOffset;
    // Array fix-ups: the element index.
    int32_t index;
    ManagedGCHandle target;
};

class ManagedReferencesRegistry
{
public:
    ManagedReferencesRegistry() = default;
    ManagedReferencesRegistry(const ManagedReferencesRegistry&) = delete;
    ManagedReferencesRegistry& operator=(const ManagedReferencesRegistry&) = delete;
    ~ManagedReferencesRegistry();

    // The object's id; an object not met before (null included) becomes a new slot.
    int32_t Register(ScriptingObjectPtr object);
    // Records the field (declared with the class) as a place for the id's object; an id not below
    // the slot count first appends one empty slot.
    void AddFieldFixup(int32_t id, const SerializationCommandState& state, int32_t fieldOffset, ScriptingClassPtr declaredClass);
    void AddArrayElementFixup(int32_t id, ScriptingArrayPtr array, int32_t index, ScriptingClassPtr declaredClass);
    // The id's fix-ups, created empty when missing.
    dynamic_array<ManagedReferenceFixup>& FixupsFor(int32_t id);
    bool HasPendingFixups() const { return !m_Fixups.empty(); }
    // Puts the object into the slot of the id (ignored out of range).
    void SetSlot(int32_t id, ScriptingObjectPtr object);
    // Stores each slot's object, in slot order, into the places recorded for its id: null for an
    // empty slot and where the object is not of the declared class. Ids at or beyond the slot
    // count are never applied.
    void ApplyFixups();

    int32_t GetSlotCount() const { return static_cast<int32_t>(m_Slots.size()); }
    bool IsEmpty() const { return m_Slots.empty(); }
    // The slot's object; null for an empty slot or an id out of range.
    ScriptingObjectPtr GetSlot(int32_t id) const;

private:
    int32_t AppendSlot(ScriptingObjectPtr object);
    void AddFixup(int32_t id, ScriptingObjectPtr target, const ManagedReferenceFixup& fixup);

    dynamic_array<ManagedGCHandle> m_Slots{kMemSerialization};
    std::map<ScriptingObjectPtr, int32_t> m_ObjectToId;
    std::unordered_map<int32_t, dynamic_array<ManagedReferenceFixup>> m_Fixups;
};

struct ManagedReferenceTypeNames
{
    core::string className;
    core::string nameSpace;
    core::string assemblyName;
};
// Nested classes are named by their enclosing classes and their own name joined by "/", with
// the outermost class's namespace; the end marker gives the Terminus triple; null gives empty
// names.
ManagedReferenceTypeNames ManagedReferenceTypeToNames(ScriptingClassPtr klass);
// The Terminus triple gives the end marker; otherwise the class, or null when not found.
ScriptingClassPtr ManagedReferenceTypeFromNames(const char* className, const char* nameSpace, const char* assemblyName);
// The class of a stored registry entry as reading creates it: the end marker for the Terminus
// triple; otherwise the named class only when it may be referenced (serializable, from a listed
// assembly) and can have instances; null for empty, unknown and refused names.
ScriptingClassPtr ResolveReferencedClass(const ManagedReferenceTypeNames& names);
