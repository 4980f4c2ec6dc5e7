// What engine objects need of the managed runtime (their wrapper handles, the wrappers' native
// pointers and the null-reference exception), installed while the runtime runs.
#include "Runtime/ScriptingBackend/Va2Rud/ObjectScriptingHooks_Va2Rud.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ObjectScriptingHooks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

static_assert(Object::kInstanceIDOffset == kNativeObjectInstanceIDOffset, "managed wrappers read the instance ID at this offset");

namespace
{
// These small forwarders give the hook table plain function addresses for operations that are
// members or overloads elsewhere.
void AcquireStrong(ManagedGCHandle& record, ScriptingObjectPtr object)
{
    record.AcquireStrong(object);
}

void Release(ManagedGCHandle& record)
{
    record.Release();
}

ScriptingObjectPtr GetTarget(const ManagedGCHandle& record)
{
    return record.Resolve();
}

void* GetCachedPtr(ScriptingObjectPtr object)
{
    return ScriptingObjectGetCachedPtr(object);
}

// Zeroes the wrapper's native pointer slot in place and accepts a null wrapper.
void ClearCachedPtr(ScriptingObjectPtr object)
{
    if (object != nullptr)
        *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingCachedPtrOffset) = nullptr;
}

// Nothing is called while the managed method is not known.
void SendReapplyDrivenProperties(ScriptingObjectPtr managed, InstanceID context)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().MethodToInvoke(kCore_RectTransform_SendReapplyDrivenProperties);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(managed);
    // Set before the call so that whatever the invocation logs can be tied to this instance ID.
    invocation.m_LogContextInstanceID = context;
    // No exception slot is passed, so this caller learns nothing of a failure.
    invocation.Invoke(nullptr);
}

// The initialisers are positional and must follow the member order of ObjectScriptingHooks. The
// table has static storage, so the installed pointer stays valid.
const ObjectScriptingHooks kHooks = {
    AcquireStrong, Release, GetTarget, GetCachedPtr, ClearCachedPtr, RaiseNullReferenceException, SendReapplyDrivenProperties};
}

void InstallObjectScriptingHooks()
{
    SetObjectScriptingHooks(&kHooks);
}

// Clears the hooks only while this table is the installed one. If another table has replaced it,
// that one stays, and calling this twice does no harm.
void RemoveObjectScriptingHooks()
{
    if (GetObjectScriptingHooks() == &kHooks)
        SetObjectScriptingHooks(nullptr);
}
