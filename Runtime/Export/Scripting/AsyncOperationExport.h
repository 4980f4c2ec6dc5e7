#pragma once
// The script-visible face of asynchronous operations: the managed VuzadEngine.AsyncOperation made
// for a native operation, and its release when the managed object is finalised.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class AsyncOperation;

// A managed operation (no constructor runs) that names the operation in its first field and holds
// it through a strong handle; takes over the caller's reference. Null, with the reference
// released, when the managed class is missing.
ScriptingObjectPtr CreateManagedAsyncOperation(AsyncOperation* operation);
// The same with a managed class derived from VuzadEngine.AsyncOperation (null: the class missing).
ScriptingObjectPtr CreateManagedAsyncOperation(AsyncOperation* operation, ScriptingClassPtr klass);
// Releases the handle on the managed object, then the managed object's reference; the operation
// is destroyed only when that was the last one. Null does nothing.
void AsyncOperationRelease(AsyncOperation* operation);

void AddAsyncOperationExportBindings();
