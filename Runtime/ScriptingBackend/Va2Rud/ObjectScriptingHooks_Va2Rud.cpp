// What engine objects need of the managed runtime (their wrapper handles, the wrappers' native
// pointers and the null-reference exception), installed while the runtime runs.
#include "Runtime/ScriptingBackend/Va2Rud/ObjectScriptingHooks_Va2Rud.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectScriptingHooks.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ManagedGCHandle.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

static_assert(Object::kInstanceIDOffset == kNativeObjectInstanceIDOffset, "managed wrappers read the instance ID at this offset");

namespace
{
// The objects' records hold the same {handle, kind, object} as ManagedGCHandle, in 32 bits.
ManagedGCHandle ToHandle(const ManagedWrapperHandle& record)
{
    ManagedGCHandle handle;
    handle.m_Handle = record.HasHandle() ? record.handle : ManagedGCHandle::kEmpty;
    handle.m_Kind = record.kind;
    handle.m_Object = reinterpret_cast<ScriptingObjectPtr>(record.object);
    return handle;
}

void AcquireStrong(ManagedWrapperHandle& record, ScriptingManagedObjectPtr object)
{
    ManagedGCHandle handle;
    handle.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(object));
    record.handle = handle.HasTarget() ? static_cast<uint32_t>(handle.m_Handle) : ManagedWrapperHandle::kNoHandle;
    record.kind = handle.m_Kind;
    record.object = object;
}

void Release(ManagedWrapperHandle& record)
{
    ManagedGCHandle handle = ToHandle(record);
    handle.Release();
    record = ManagedWrapperHandle();
}

ScriptingManagedObjectPtr GetTarget(const ManagedWrapperHandle& record)
{
    return reinterpret_cast<ScriptingManagedObjectPtr>(ToHandle(record).Resolve());
}

void* GetCachedPtr(ScriptingManagedObjectPtr object)
{
    return ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(object));
}

void ClearCachedPtr(ScriptingManagedObjectPtr object)
{
    if (object != nullptr)
        *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingCachedPtrOffset) = nullptr;
}

const ObjectScriptingHooks kHooks = {AcquireStrong, Release, GetTarget, GetCachedPtr, ClearCachedPtr, RaiseNullReferenceException};
}

void InstallObjectScriptingHooks()
{
    SetObjectScriptingHooks(&kHooks);
}

void RemoveObjectScriptingHooks()
{
    if (GetObjectScriptingHooks() == &kHooks)
        SetObjectScriptingHooks(nullptr);
}
