/*
 * Writes the objects registered during a transfer as a run of entries in slot order, and reads
 * them back either from a plain binary stream or by node names. An entry holds three type names,
 * followed by the object's data unless the slot is null. Reading relies on the fix-ups recorded
 * while the owner's fields were read, so those fields must be transferred first. New objects enter
 * their slots as they are read, and their own fields can add further fix-ups and slots.
 * ApplyFixups comes last, so an object may refer to one stored after it.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferenceRegistryTransfers.h"
#include <cstdio>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedSerializationServices.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char* kRegistrySource = "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferenceRegistryTransfers";

void WriteTypeNames(BinaryWriteTransfer& transfer, const ManagedReferenceTypeNames& names)
{
    // ReadTypeNames must keep this same order, since the binary form carries no field names to
    // match by.
    WriteStoredString(transfer, names.className);
    WriteStoredString(transfer, names.nameSpace);
    WriteStoredString(transfer, names.assemblyName);
}

void ReadTypeNames(BinaryReadTransfer& transfer, ManagedReferenceTypeNames& names)
{
    ReadStoredString(transfer, names.className);
    ReadStoredString(transfer, names.nameSpace);
    ReadStoredString(transfer, names.assemblyName);
}

bool IsNullEntry(const ManagedReferenceTypeNames& names)
{
    // A null slot is stored as three empty names with no data behind them. An entry that lacks
    // only its class name is not null and gets reported as unreadable.
    return names.className.empty() && names.nameSpace.empty() && names.assemblyName.empty();
}

// Binary data cannot be read past such an entry, since the length of its data is unknown.
void ReportUnreadableEntry(int32_t id, const ManagedReferenceTypeNames& names, bool endsReading)
{
    const core::string message = Format("The managed reference %d names the class \"%s\" (namespace \"%s\", assembly \"%s\"), which cannot be "
                                        "read; %s stay null.",
                                        id,
                                        names.className.c_str(),
                                        names.nameSpace.c_str(),
                                        names.assemblyName.c_str(),
                                        endsReading ? "it and the references after it" : "the places that refer to it");
    DebugStringToFile(message.c_str(), kRegistrySource, __LINE__, kModeWarning, 0);
}

// The slot receives a new object of the class (no constructor run), read by the kind's list.
void ReadSlotObject(ManagedReferencesRegistry& registry, int32_t id, ScriptingClassPtr klass, uint8_t code, void* transfer)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    // The slot takes the object before its fields are read, so a strong handle holds it through
    // any collection during the reading. A field that refers back to the same id only records a
    // fix-up, so cycles need no special handling.
    registry.SetSlot(id, object);
    RunObjectSerializationCommands(SerializationCommandKey{code, 0}, transfer, object, klass, nullptr);
}

// One stored entry under its name: its class, and its data when the class can be created.
void SafeReadEntry(ManagedReferencesRegistry& registry, int32_t id, const char* name, SafeBinaryRead& transfer)
{
    // A node that is not found was never entered, so this path leaves without EndTransfer; each
    // successful BeginTransfer below is paired with one.
    if (transfer.BeginTransfer(name, kReferencedObjectTypeName, nullptr, true) == SafeBinaryRead::kNotFound)
        return;
    ManagedReferenceTypeNames names;
    if (transfer.BeginTransfer(kReferencedTypeName, kReferencedTypeTypeName, nullptr, true) != SafeBinaryRead::kNotFound)
    {
        transfer.Transfer(names.className, kReferencedClassName);
        transfer.Transfer(names.nameSpace, kReferencedNamespaceName);
        transfer.Transfer(names.assemblyName, kReferencedAssemblyName);
        transfer.EndTransfer();
    }
    ScriptingClassPtr klass = IsNullEntry(names) ? nullptr : ResolveReferencedClass(names);
    // When the type node is missing, the names stay empty and the entry passes as a null slot
    // without a warning.
    if (klass == nullptr && !IsNullEntry(names))
        ReportUnreadableEntry(id, names, false);
    // The end entry comes with id -1 and resolves to the marker, which is no real class and must
    // not reach ScriptingObjectNew.
    if (id >= 0 && klass != nullptr && klass != ManagedReferenceEndMarker() &&
        transfer.BeginTransfer(kReferencedDataName, kReferencedDataTypeName, nullptr, true) != SafeBinaryRead::kNotFound)
    {
        ReadSlotObject(registry, id, klass, kSerializationSafeBinaryRead, &transfer);
        transfer.EndTransfer();
    }
    transfer.EndTransfer();
}
}

void WriteManagedReferenceRegistry(ManagedReferencesRegistry& registry, BinaryWriteTransfer& transfer)
{
    // Writing an object can register further objects: they are written by the same loop.
    for (int32_t id = 0; id < registry.GetSlotCount(); ++id)
    {
        // For example, with a node in slot 0 and null in slot 1 the count starts at 2. If writing
        // slot 0 registers another node as id 2, the count becomes 3 and the loop goes on to it.
        ScriptingObjectPtr object = registry.GetSlot(id);
        ScriptingClassPtr klass = object != nullptr ? ScriptingObjectGetClass(object) : nullptr;
        WriteTypeNames(transfer, ManagedReferenceTypeToNames(klass));
        if (object != nullptr)
            RunObjectSerializationCommands(SerializationCommandKey{kSerializationBinaryWrite, 0}, &transfer, object, klass, nullptr);
    }
    WriteTypeNames(transfer, ManagedReferenceTypeToNames(ManagedReferenceEndMarker()));
}

void ReadManagedReferenceRegistry(ManagedReferencesRegistry& registry, BinaryReadTransfer& transfer)
{
    if (!registry.HasPendingFixups())
        return;
    ManagedReferenceTypeNames names;
    bool complete = true;
    // The count is read anew on each pass, because the fields of an object read here can name ids
    // that append slots.
    for (int32_t id = 0; id < registry.GetSlotCount(); ++id)
    {
        ReadTypeNames(transfer, names);
        if (IsNullEntry(names))
            continue;
        ScriptingClassPtr klass = ResolveReferencedClass(names);
        // The end entry before the last slot: the stream stored fewer slots than its ids name.
        if (klass == ManagedReferenceEndMarker())
        {
            complete = false;
            break;
        }
        if (klass == nullptr)
        {
            ReportUnreadableEntry(id, names, true);
            complete = false;
            break;
        }
        ReadSlotObject(registry, id, klass, kSerializationBinaryRead, &transfer);
    }
    // After a full pass the end entry is still unread and is consumed here. When the loop met it
    // early, it has already been consumed.
    if (complete)
        ReadTypeNames(transfer, names);
    // This also runs after an incomplete read, so places that wait for an unread slot receive null
    // instead of keeping their earlier object.
    registry.ApplyFixups();
}

void SafeReadManagedReferenceRegistry(ManagedReferencesRegistry& registry, SafeBinaryRead& transfer)
{
    if (!registry.HasPendingFixups())
        return;
    for (int32_t id = 0; id < registry.GetSlotCount(); ++id)
    {
        char name[16];
        // Id 31 gives "0000001F" and id 32 gives "00000020"; the buffer has room for the eight
        // digits and the terminator.
        std::snprintf(name, sizeof(name), "%08X", static_cast<uint32_t>(id));
        SafeReadEntry(registry, id, name, transfer);
    }
    // The id -1 belongs to no slot, so the entry's names are read but no object is created.
    SafeReadEntry(registry, -1, kEndOfObjectListMarkerName, transfer);
    registry.ApplyFixups();
}
