#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/ObjectScriptingHooks.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

AsyncOperation::~AsyncOperation()
{
    ReleaseManagedWrapper();
}

namespace
{
AsyncOperation& Operation(void* operation)
{
    return *static_cast<AsyncOperation*>(operation);
}

const CoroutineOperationHooks kCoroutineOperationHooks = {
    [](void* operation) { return Operation(operation).IsDone(); },
    [](void* operation) { return Operation(operation).HasCompletionCallback(); },
    [](void* operation, CoroutineOperationHooks::Callback callback, Object* owner, void* userData, CoroutineOperationHooks::Cleanup cleanup) {
        Operation(operation).SetCompletionCallback(callback, owner, userData, cleanup);
    },
    [](void* operation) { Operation(operation).SetCallbackOwner(nullptr); },
    [](void* operation) { Operation(operation).Retain(); },
    [](void* operation) { Operation(operation).Release(); },
};
}

AsyncOperation::AsyncOperation(MemLabelId label)
    : ThreadSharedObject(label)
{
    SetCoroutineOperationHooks(&kCoroutineOperationHooks);
}

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, Object* owner, void* userData, CleanupUserData cleanup)
{
    m_CompletionCallback = callback;
    m_CompletionCleanup = cleanup;
    m_UserData = userData;
    SetCallbackOwner(owner);
}

void AsyncOperation::SetCallbackOwner(Object* owner)
{
    m_CallbackOwner = owner != nullptr ? owner->GetInstanceID() : kInstanceIDNone;
}

void AsyncOperation::CancelCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (m_CompletionCleanup != nullptr)
        m_CompletionCleanup(m_UserData);
    m_CompletionCallback = nullptr;
}

void AsyncOperation::SetManagedWrapper(ScriptingObjectPtr wrapper)
{
    const ObjectScriptingHooks* hooks = GetObjectScriptingHooks();
    if (hooks == nullptr)
        return;
    // A handle still held would keep its object alive for ever.
    ReleaseManagedWrapper();
    hooks->acquireStrong(m_ManagedWrapper, wrapper);
}

void AsyncOperation::ReleaseManagedWrapper()
{
    if (!m_ManagedWrapper.HasTarget())
        return;
    if (const ObjectScriptingHooks* hooks = GetObjectScriptingHooks())
        hooks->release(m_ManagedWrapper);
    else
        m_ManagedWrapper = ManagedGCHandle(); // the runtime that issued the handle is gone
}

ScriptingObjectPtr AsyncOperation::ResolveManagedWrapper() const
{
    const ObjectScriptingHooks* hooks = GetObjectScriptingHooks();
    if (hooks == nullptr || !m_ManagedWrapper.HasTarget())
        return nullptr;
    return hooks->getTarget(m_ManagedWrapper);
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    // Taken out first, so that a callback that sets up a new wait does not lose it.
    const CompletionCallback callback = m_CompletionCallback;
    const CleanupUserData cleanup = m_CompletionCleanup;
    void* const userData = m_UserData;
    m_CompletionCallback = nullptr;
    if (Object* owner = PPtrBase::Resolve(m_CallbackOwner))
        callback(owner, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::InvokeCompletionEvent()
{
    InvokeCompletionCallback();

    ScriptingObjectPtr wrapper = ResolveManagedWrapper();
    if (wrapper != nullptr)
    {
        if (ScriptingMethodPtr method = GetCoreScriptingClasses().MethodToInvoke(kCore_AsyncOperation_InvokeCompletionEvent))
        {
            ScriptingInvocation invocation(wrapper, method);
            invocation.Invoke(nullptr);
        }
    }
    // The wrapper is not kept after its event.
    ReleaseManagedWrapper();
}
