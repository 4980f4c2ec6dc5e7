#pragma once
// The binary reading and writing kinds of the managed-field commands: values move directly
// between the managed object's memory and the transfer's cached reader or writer, in machine
// byte order, 1- and 2-byte values padded to 4, arrays as an int32 count and their elements.
// A stream written by a class's write list is read back by its read list.
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class ManagedReferencesRegistry;
struct MonoScriptCache;
struct TransferFunctionScriptingTraits;

// Fills a table of the kind's command functions (rows from the current scripting classes).
template<typename TransferFunction>
void FillTransferFunctionScriptingTraits(TransferFunctionScriptingTraits& traits);
template<>
void FillTransferFunctionScriptingTraits<BinaryReadTransfer>(TransferFunctionScriptingTraits& traits);
template<>
void FillTransferFunctionScriptingTraits<BinaryWriteTransfer>(TransferFunctionScriptingTraits& traits);

// Writes or reads the serialized fields of the object of the class; nothing happens for a null
// object. Managed references are registered (writing) or their places recorded (reading) in the
// registry given, else in one of the run's own; a registry with slots is transferred after the
// fields and, when read, its objects stored into the recorded places.
void TransferManagedObject(BinaryWriteTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* scriptCache = nullptr,
                           ManagedReferencesRegistry* registry = nullptr);
void TransferManagedObject(BinaryReadTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* scriptCache = nullptr,
                           ManagedReferencesRegistry* registry = nullptr);

// A string as the managed fields store it: int32 byte length, the bytes, padding to 4.
void WriteStoredString(BinaryWriteTransfer& transfer, const core::string& text);
// Reads one such string; a length the stream cannot hold is corrupt and reads as "".
void ReadStoredString(BinaryReadTransfer& transfer, core::string& text);
