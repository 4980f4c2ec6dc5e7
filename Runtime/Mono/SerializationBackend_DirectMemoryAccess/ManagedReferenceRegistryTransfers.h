#pragma once
// The registry of managed references as it is stored after a script object's fields: per slot
// the class's names and the object's own fields, then the end entry. Reading creates each slot's
// object without running a constructor and finally stores the objects into the places the id
// fields recorded.
class BinaryReadTransfer;
class BinaryWriteTransfer;
class ManagedReferencesRegistry;
class SafeBinaryRead;

// Writes every slot, those registered while writing included, then the end entry.
void WriteManagedReferenceRegistry(ManagedReferencesRegistry& registry, BinaryWriteTransfer& transfer);
// Reads the slots (only with fix-ups pending) and applies the fix-ups. Reading stops at an entry
// whose class cannot be created, since the length of its data is unknown; the slots left keep
// null.
void ReadManagedReferenceRegistry(ManagedReferencesRegistry& registry, BinaryReadTransfer& transfer);
// The same from inside the stored "references" node, each slot found by its name.
void SafeReadManagedReferenceRegistry(ManagedReferencesRegistry& registry, SafeBinaryRead& transfer);
