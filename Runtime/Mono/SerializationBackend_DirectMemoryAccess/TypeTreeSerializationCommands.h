#pragma once
// The type-tree kind of the managed-field commands: each command adds the nodes that describe
// its field. Commands read no field values; the object may be null.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class TypeTreeGenerator;
struct MonoScriptCache;
struct TransferFunctionScriptingTraits;

// A new table of the type-tree command functions (rows from the current scripting classes).
TransferFunctionScriptingTraits* CreateTypeTreeTransferTraits();
// Adds the nodes of the class's serialized fields (the object's, when one is given).
void TransferManagedObject(TypeTreeGenerator& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* scriptCache = nullptr);
