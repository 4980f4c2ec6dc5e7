#pragma once
// The remapping kind of the managed-field commands: every object reference held in a script
// object's fields goes through the pass's GenerateIDFunctor (replaced when the pass writes back),
// values with a native counterpart are converted there and back, missing nested objects and
// arrays are filled in, and objects held by managed references are collected and then visited.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class ReferenceRemapTransfer;
class ManagedReferencesRegistry;
struct MonoScriptCache;
struct TransferFunctionScriptingTraits;

template<typename TransferFunction>
void FillTransferFunctionScriptingTraits(TransferFunctionScriptingTraits& traits);
template<>
void FillTransferFunctionScriptingTraits<ReferenceRemapTransfer>(TransferFunctionScriptingTraits& traits);

// Visits the serialized fields of the object of the class (only those that can reach object
// references unless option 0x1 is set), then every object its managed references hold, with
// meta flag 1 pushed. Managed references are collected in the registry given, else in one of the
// run's own. Nothing happens for a null object.
void TransferManagedObject(ReferenceRemapTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                           MonoScriptCache* scriptCache = nullptr, ManagedReferencesRegistry* registry = nullptr);
