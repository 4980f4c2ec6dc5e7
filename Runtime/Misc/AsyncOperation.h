#pragma once
// The base of every operation a script can wait for (scene and asset loads, web requests): a
// reference count shared by all holders, one native completion callback bound to an owner object
// (a coroutine waiting for the operation) and the managed wrapper scripts see, whose completion
// event is raised once when the operation finishes.
//
// Threads: the reference count may change on any thread; the callback, the owner and the wrapper
// are touched on the main thread only.
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/SharedObject.h"

class Object;

class AsyncOperation : public ThreadSharedObject<AsyncOperation, SharedObjectFactory<AsyncOperation>>
{
public:
    typedef void (*CompletionCallback)(Object* owner, void* userData);
    typedef void (*CleanupUserData)(void* userData);

    // Subclasses provide their destructors and run this one, which drops the managed wrapper.
    ~AsyncOperation() override = 0;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int32_t GetPriority() { return 0; }
    virtual void SetPriority(int32_t priority) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) {}
    // Called by the operation's owner once it has finished: runs a pending callback (when its
    // owner still exists) and its cleanup, then raises the managed completion event once.
    virtual void InvokeCompletionEvent();

    // The owner is kept as its instance ID (0 for null). Refusing a second waiter is the caller's
    // business (HasCompletionCallback).
    void SetCompletionCallback(CompletionCallback callback, Object* owner, void* userData, CleanupUserData cleanup);
    void SetCallbackOwner(Object* owner);
    // Releases the user data of a pending callback without calling the callback.
    void CancelCompletionCallback();
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }
    InstanceID GetCallbackOwner() const { return m_CallbackOwner; }

    // Takes a strong handle on the script-visible object.
    void SetManagedWrapper(ScriptingObjectPtr wrapper);
    void ReleaseManagedWrapper();
    const ManagedGCHandle& GetManagedWrapper() const { return m_ManagedWrapper; }

    // The holders' protocol: Release at 0 destroys the operation and frees it with its label.
    void Retain() { AddRef(); }

protected:
    // Also lets coroutines wait for operations.
    explicit AsyncOperation(MemLabelId label);

private:
    void InvokeCompletionCallback();
    ScriptingObjectPtr ResolveManagedWrapper() const;

    CompletionCallback m_CompletionCallback = nullptr;
    CleanupUserData m_CompletionCleanup = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_CallbackOwner = kInstanceIDNone;
    ManagedGCHandle m_ManagedWrapper;
};
