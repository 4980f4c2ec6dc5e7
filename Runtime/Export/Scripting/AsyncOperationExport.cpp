/*
 * Ties a native operation to the managed object a script holds, with a pointer in the wrapper and
 * a link back from the operation. Creation takes over the caller's reference and releases it at
 * once when no wrapper can be made. Otherwise the reference lasts until the destroy call.
 */
#include "Runtime/Export/Scripting/AsyncOperationExport.h"

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

ScriptingObjectPtr CreateManagedAsyncOperation(AsyncOperation* operation)
{
    return CreateManagedAsyncOperation(operation, GetCoreScriptingClasses().Class(kCore_AsyncOperation));
}

ScriptingObjectPtr CreateManagedAsyncOperation(AsyncOperation* operation, ScriptingClassPtr klass)
{
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(wrapper) + kScriptingCachedPtrOffset) = operation;
    operation->SetManagedWrapper(wrapper);
    return wrapper;
}

void AsyncOperationRelease(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    // The wrapper link goes first, because the release after it may end the operation.
    operation->ReleaseManagedWrapper();
    operation->Release();
}

void AsyncOperation_InternalDestroy(AsyncOperation* ptr)
{
    AsyncOperationRelease(ptr);
}
