#pragma once
// The tolerant reading kind of the managed-field commands: each field is looked up by name in
// the stored type tree of the object (by one of its former names when nothing is stored under the
// current one), values stored with another type go through the registered conversions, and fields
// missing from the data keep their current values.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class SafeBinaryRead;
struct MonoScriptCache;
struct TransferFunctionScriptingTraits;

template<typename TransferFunction>
void FillTransferFunctionScriptingTraits(TransferFunctionScriptingTraits& traits);
template<>
void FillTransferFunctionScriptingTraits<SafeBinaryRead>(TransferFunctionScriptingTraits& traits);

// Reads the serialized fields of the object of the class from the transfer's current node; the
// node's expected type becomes the class's name, so field renames registered for it apply.
// Nothing happens for a null object. Managed-reference fields are resolved through the stored
// "references" node after the fields.
void TransferManagedObject(SafeBinaryRead& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* scriptCache = nullptr);
