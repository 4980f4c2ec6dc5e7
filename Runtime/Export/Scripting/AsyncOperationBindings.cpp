// The script-callable completion query of an asynchronous operation.
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"

bool AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    AsyncOperation* operation = PointerSelfOrRaise<AsyncOperation>(self);
    return operation != nullptr && operation->IsDone();
}
