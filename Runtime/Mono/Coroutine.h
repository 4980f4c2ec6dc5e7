#pragma once
// The native record of a running coroutine: a script enumerator that the engine steps (MoveNext,
// then a look at what Current yielded) and resumes through the delayed calls, or through the
// coroutine it waits for. Records belong to one script component and live in its coroutine list.
// References are counted: a pending continuation, a waited-for coroutine's waiter link and the
// running step each hold one; list membership holds none. A record whose count reaches 0 is
// done and unlinked, and freed then, or once its managed wrapper is finalized when it has one.
// Main thread only, except CleanupCoroutineGC.
#include <cstdint>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Threads/EndOfFrameCallback.h"

class MonoBehaviour;
class Object;

// The asynchronous operations a coroutine can wait for, installed by the library that runs them.
// Without them a yielded operation waits for the next frame only.
struct CoroutineOperationHooks
{
    typedef void (*Callback)(Object* owner, void* userData);
    typedef void (*Cleanup)(void* userData);

    bool (*isDone)(void* operation);
    bool (*hasCompletionCallback)(void* operation);
    // All null clears the callback without running its cleanup.
    void (*setCompletionCallback)(void* operation, Callback callback, Object* owner, void* userData, Cleanup cleanup);
    // On completion no callback runs then, but the cleanup still does.
    void (*clearCallbackOwner)(void* operation);
    void (*retain)(void* operation);
    void (*release)(void* operation);
};

// Null removes the hooks; they must outlive their installation.
void SetCoroutineOperationHooks(const CoroutineOperationHooks* hooks);

class Coroutine
{
public:
    // The owner's list of records in start order.
    struct List
    {
        Coroutine* first = nullptr;
        Coroutine* last = nullptr;

        bool IsEmpty() const { return first == nullptr; }
        void Append(Coroutine& record);
        void Remove(Coroutine& record);
    };

    // The delayed-call modes of the waits: the next frame, the fixed-update pass, the end of the frame.
    static constexpr int32_t kNextFrameMode = 10;
    static constexpr int32_t kFixedUpdateMode = 1;
    static constexpr int32_t kEndOfFrameMode = 32;

    // Starts the enumerator on the owner and runs its first step. The out record is the record
    // while the coroutine still runs after that step, else null. False when it could not start,
    // or when the first step threw.
    static bool CreateCoroutine(MonoBehaviour& owner, ScriptingObjectPtr enumerator, ScriptingMethodPtr method, Coroutine** record);
    // One step; false when the record died during it.
    static bool Run(Coroutine* record, bool* threw);
    // The continuation of the delayed calls; a record whose owner changed is only released.
    static bool ContinueCallback(Object* object, void* record);
    static void Release(void* record);
    // The managed wrapper was finalized: any thread. The record is handed to the main thread,
    // which releases the wrapper handle and frees a record whose count already reached 0.
    static void CleanupCoroutineGC(Coroutine* record);
    // Unlinks the record, clears its owner and cancels the continuations of the innermost
    // coroutine it waits for.
    static void Stop(Coroutine* record);
    // A managed Coroutine holding the record (null for null), kept by a strong wrapper handle.
    static ScriptingObjectPtr CreateManagedCoroutine(Coroutine* record);

    // Records are freed only by their last release or by CleanupCoroutineGC.
    ~Coroutine();

    // The records not yet freed, for leak checks.
    static int32_t GetLiveRecordCount();

    bool IsInList() const { return m_InList; }
    bool IsDone() const { return m_IsDone != 0; }
    ScriptingMethodPtr GetMethod() const { return m_Method; }
    ScriptingObjectPtr GetEnumerator() const { return m_Enumerator.Resolve(); }
    Coroutine* GetNext() const { return m_Next; }

    // The delayed-call predicates of the stop entries (match data: a record, an enumerator or a
    // method name).
    static bool IsRecordOrNestedIn(void* callUserData, void* record);
    static bool HasEnumeratorOrNestedIn(void* callUserData, void* enumerator);
    static bool HasMethodNamed(void* callUserData, void* name);

private:
    // Runs CleanupCoroutineGC's work on the main thread.
    struct MainThreadCleanup : EndOfFrameCallback
    {
        Coroutine* record = nullptr;
        void Run() override;
    };

    Coroutine();
    void ProcessCurrent();
    void WaitForOperation(void* operation);
    static void ContinueFromOperation(Object* object, void* record);
    void Schedule(int32_t mode, float time);
    void ReleaseWrapperOrFree();
    int32_t OwnerID() const;

    Coroutine* m_Previous = nullptr;
    Coroutine* m_Next = nullptr;
    ManagedGCHandle m_Enumerator;
    ManagedGCHandle m_Wrapper;
    ScriptingMethodPtr m_Method = nullptr;
    ScriptingMethodPtr m_MoveNext = nullptr;
    ScriptingMethodPtr m_Current = nullptr;
    MonoBehaviour* m_Owner = nullptr;
    int32_t m_RefCount = 0;
    uint8_t m_IsDone = 0;
    uint8_t m_IsNested = 0;
    bool m_InList = false;
    Coroutine* m_Waiter = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    void* m_Operation = nullptr; // a counted reference
    MainThreadCleanup m_MainThreadCleanup;
};
