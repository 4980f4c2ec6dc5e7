/*
 * Drives script coroutines. CreateCoroutine makes a counted native record, links it into its
 * owner's list and runs the first step; Run calls MoveNext, and ProcessCurrent turns the yielded
 * value into a wait. A wait holds one reference to the record, which passes to a delayed call, to
 * an operation's callback or to the coroutine waited for. ContinueCallback then runs the next
 * step, and the last Release unlinks the record and frees it, or leaves it to the finalizer of its
 * managed wrapper. The counts and links are shared by all these paths, so a reference must be
 * taken before its wait is set up.
 */
#include "Runtime/Mono/Coroutine.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptDelayedCalls.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Counts records constructed and not yet deleted, including finished ones that wait for their
// wrapper's finalizer.
std::atomic<int32_t> s_LiveRecords{0};
const CoroutineOperationHooks* s_OperationHooks = nullptr;

// The native record behind a managed Coroutine: its first field.
Coroutine* RecordOf(ScriptingObjectPtr wrapper)
{
    // Relies on the layout that CreateManagedCoroutine writes: the record's pointer sits at the
    // very start of the wrapper's data.
    return *static_cast<Coroutine**>(ScriptingObjectUnbox(wrapper));
}

// A base class that was not found matches nothing, so the branch for that kind of yield is passed
// over.
bool IsOfClass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return base != nullptr && ScriptingClassIsSubclassOf(klass, base);
}
}

void SetCoroutineOperationHooks(const CoroutineOperationHooks* hooks)
{
    s_OperationHooks = hooks;
}

// Overwrites both links, so the record must not be in a list already. A record is linked exactly
// while it has an owner: Stop and Release unlink it and clear m_Owner together.
void Coroutine::List::Append(Coroutine& record)
{
    record.m_Previous = last;
    record.m_Next = nullptr;
    if (last != nullptr)
        last->m_Next = &record;
    else
        first = &record;
    last = &record;
    record.m_InList = true;
}

void Coroutine::List::Remove(Coroutine& record)
{
    // Makes a second removal harmless: Stop unlinks the record, and the last Release may come
    // later.
    if (!record.m_InList)
        return;
    if (record.m_Previous != nullptr)
        record.m_Previous->m_Next = record.m_Next;
    else
        first = record.m_Next;
    if (record.m_Next != nullptr)
        record.m_Next->m_Previous = record.m_Previous;
    else
        last = record.m_Previous;
    record.m_Previous = nullptr;
    record.m_Next = nullptr;
    record.m_InList = false;
}

Coroutine::Coroutine()
{
    // The cleanup callback is embedded in the record and needs this pointer back to it, so queuing
    // it from the finalizer allocates no separate object here.
    m_MainThreadCleanup.record = this;
    ++s_LiveRecords;
}

Coroutine::~Coroutine()
{
    --s_LiveRecords;
}

int32_t Coroutine::GetLiveRecordCount()
{
    return s_LiveRecords.load();
}

int32_t Coroutine::OwnerID() const
{
    return m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
}

bool Coroutine::CreateCoroutine(MonoBehaviour& owner, ScriptingObjectPtr enumerator, ScriptingMethodPtr method, Coroutine** record)
{
    *record = nullptr;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // Both methods are looked up on the enumerator's actual class once and kept in the record for
    // its later steps. A null enumerator leaves both null and is refused below.
    ScriptingMethodPtr moveNext = enumerator != nullptr ? ScriptingObjectGetVirtualMethod(enumerator, common.iEnumeratorMoveNext) : nullptr;
    ScriptingMethodPtr current = enumerator != nullptr ? ScriptingObjectGetVirtualMethod(enumerator, common.iEnumeratorGetCurrent) : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        const core::string text = method != nullptr ? Format("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(method))
                                                    : core::string("Coroutine couldn't be started!");
        DebugStringToFile(text.c_str(), VZ_REPORT_UNIT, __LINE__, kModeLog, owner.GetInstanceID());
        return false;
    }
    GameObject* gameObject = owner.GetGameObject();
    if (gameObject != nullptr && (gameObject->GetActivationState() & (GameObject::kDeactivating | GameObject::kDeactivatingComponents)) != 0)
    {
        const core::string text = method != nullptr
                                      ? Format("Coroutine '%s' couldn't be started because the game object '%s' is being deactivated!",
                                               ScriptingMethodGetName(method),
                                               owner.GetName())
                                      : Format("Coroutine couldn't be started because the game object '%s' is being deactivated!", owner.GetName());
        ErrorStringObject(text.c_str(), owner.GetInstanceID());
        return false;
    }
    Coroutine* created = VZ_NEW(Coroutine, kMemDefault)();
    created->m_Enumerator.AcquireStrong(enumerator);
    created->m_Method = method;
    created->m_MoveNext = moveNext;
    created->m_Current = current;
    created->m_Owner = &owner;
    // This first reference belongs to CreateCoroutine and keeps the record alive through its first
    // step.
    created->m_RefCount = 1;
    *record = created;
    owner.GetCoroutines().Append(*created);
    bool threw = false;
    Run(created, &threw);
    // Read before Release, which may free the record. A count above 1 means that something still
    // holds it, such as a scheduled call; at 1 the coroutine is over, and the caller must get no
    // pointer. A coroutine that finishes in its first step therefore returns true with a null
    // record, while one that threw there returns false.
    const int32_t count = created->m_RefCount;
    Release(created);
    if (count > 1)
        return true;
    *record = nullptr;
    return !threw;
}

bool Coroutine::Run(Coroutine* record, bool* threw)
{
    // The script may stop its own coroutine during the step, so Run holds a reference of its own
    // until the call is back.
    ++record->m_RefCount;
    uint8_t moveNextResult = 0;
    // Without the managed step method the coroutine ends as a finished one.
    ScriptingMethodPtr moveNext = GetCoreScriptingClasses().MethodToInvoke(kCore_SetupCoroutine_InvokeMoveNext);
    ScriptingInvocation step(moveNext);
    step.m_LogContextInstanceID = record->OwnerID();
    step.AddObject(record->m_Enumerator.Resolve());
    // The managed step method writes MoveNext's result through this address, so the variable has
    // to outlive the call.
    step.AddIntPtr(&moveNextResult);
    ScriptingExceptionPtr exception = nullptr;
    if (moveNext != nullptr)
        step.Invoke(&exception);
    const int32_t count = record->m_RefCount;
    Release(record);
    // The other holders let go during the step, so the Release above was the last one and the
    // record must not be touched again.
    if (count == 1)
        return false;
    if (threw != nullptr)
        *threw = exception != nullptr;
    // After an exception no new wait is set up. The coroutine ends when the reference that led to
    // this step is given back.
    if (exception != nullptr)
        return true;
    if (moveNextResult != 0)
    {
        // The owner is null when the step stopped this coroutine; its yielded value is then
        // ignored.
        if (record->m_Owner != nullptr)
            record->ProcessCurrent();
        return true;
    }
    // Finished: the waiter resumes within this step.
    ++record->m_RefCount;
    if (Coroutine* waiter = record->m_Waiter)
    {
        // Both links are cut before the waiter runs, since its next step may set up a new wait on
        // either side.
        waiter->m_WaitingFor = nullptr;
        record->m_Waiter = nullptr;
        if (waiter->m_Owner != nullptr)
        {
            // Marked done first, so a waiter that yields this same coroutine again goes straight
            // on instead of waiting for a finished one.
            record->m_IsDone = 1;
            Run(waiter, nullptr);
        }
        // Gives back the reference the waiter took when it began to wait. Any new wait begun in
        // Run has taken its own.
        Release(waiter);
    }
    const bool alive = record->m_RefCount != 1;
    Release(record);
    return alive;
}

// The caller must have taken a reference already. It passes to the delayed call, with Release as
// that call's clean-up; without a scheduler it is given back here, as nothing would resume the
// coroutine.
void Coroutine::Schedule(int32_t mode, float time)
{
    if (const ScriptDelayedCalls* delayed = GetScriptDelayedCalls())
        delayed->schedule(&Coroutine::ContinueCallback, OwnerID(), this, &Coroutine::Release, mode, time, 0.0f);
    else
        Release(this);
}

void Coroutine::ProcessCurrent()
{
    ScriptingObjectPtr enumerator = m_Enumerator.Resolve();
    ScriptingInvocation get(enumerator, m_Current);
    // A value-type enumerator's method runs on the value inside the box.
    if (ScriptingClassIsValueType(ScriptingObjectGetClass(enumerator)))
        get.m_Object = static_cast<ScriptingObjectPtr>(ScriptingObjectUnbox(enumerator));
    get.m_LogContextInstanceID = OwnerID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr yielded = get.Invoke(&exception);
    // No reference was taken yet, so a failing Current ends the coroutine without anything to
    // undo.
    if (exception != nullptr)
        return;
    if (yielded == nullptr)
    {
        ++m_RefCount;
        Schedule(kNextFrameMode, 0.0f);
        return;
    }
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClassPtr klass = ScriptingObjectGetClass(yielded);
    if (IsOfClass(klass, core.Class(kCore_WaitForSeconds)))
    {
        ++m_RefCount;
        const float seconds = *static_cast<const float*>(ScriptingObjectUnbox(yielded));
        // A NaN time is reported but still scheduled.
        if (std::isnan(seconds))
            ErrorString("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.");
        Schedule(kNextFrameMode, seconds);
    }
    else if (IsOfClass(klass, core.Class(kCore_WaitForFixedUpdate)))
    {
        ++m_RefCount;
        Schedule(kFixedUpdateMode, 0.0f);
    }
    else if (IsOfClass(klass, core.Class(kCore_WaitForEndOfFrame)))
    {
        ++m_RefCount;
        Schedule(kEndOfFrameMode, -1.0f);
    }
    else if (IsOfClass(klass, GetCommonScriptingClasses().iEnumerator))
    {
        // The reference is for the child, which will hold this coroutine as its waiter. The
        // child's first step runs inside CreateCoroutine.
        ++m_RefCount;
        Coroutine* child = nullptr;
        if (!CreateCoroutine(*m_Owner, yielded, nullptr, &child))
        {
            // Nothing will resume this coroutine: it is abandoned like a refused wait, instead of
            // keeping a reference that no stop ever gives back.
            Release(this);
            return;
        }
        if (child != nullptr)
        {
            // The nested marks let a stop of the outer coroutine reach the inner one. A null child
            // has already finished, and its parent goes on in the next frame.
            m_IsNested = 1;
            child->m_IsNested = 1;
            child->m_Waiter = this;
            m_WaitingFor = child;
        }
        else
            Schedule(kNextFrameMode, 0.0f);
    }
    else if (IsOfClass(klass, core.Class(kCore_Coroutine)))
    {
        // A wrapper without a record waits one frame, and a finished coroutine lets this one go on
        // within the same step. If another coroutine already waits for it, the wait is refused
        // without taking a reference, so nothing resumes this one.
        Coroutine* other = RecordOf(yielded);
        if (other == nullptr)
        {
            ++m_RefCount;
            Schedule(kNextFrameMode, 0.0f);
        }
        else if (other->m_IsDone != 0)
            ContinueCallback(m_Owner, this);
        else if (other->m_Waiter != nullptr)
            DebugStringToFile(
                "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                VZ_REPORT_UNIT,
                __LINE__,
                kModeLog,
                OwnerID());
        else
        {
            ++m_RefCount;
            other->m_Waiter = this;
            m_WaitingFor = other;
        }
    }
    else if (IsOfClass(klass, core.Class(kCore_AsyncOperation)))
    {
        ++m_RefCount;
        WaitForOperation(*static_cast<void**>(ScriptingObjectUnbox(yielded)));
    }
    else
    {
        ++m_RefCount;
        Schedule(kNextFrameMode, 0.0f);
    }
}

// Enters with a reference already taken by ProcessCurrent, and each path passes it on: to a
// next-frame call when there is nothing to wait for or the operation is taken, otherwise to the
// completion callback.
void Coroutine::WaitForOperation(void* operation)
{
    const CoroutineOperationHooks* hooks = s_OperationHooks;
    if (hooks == nullptr || operation == nullptr || hooks->isDone(operation))
    {
        Schedule(kNextFrameMode, 0.0f);
        return;
    }
    if (hooks->hasCompletionCallback(operation))
    {
        ErrorString(
            "This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.");
        Schedule(kNextFrameMode, 0.0f);
        return;
    }
    hooks->setCompletionCallback(operation, &Coroutine::ContinueFromOperation, m_Owner, this, &Coroutine::Release);
    if (m_Operation != nullptr)
        hooks->release(m_Operation);
    // Held with its own reference until a later operation replaces it or the record is released,
    // so the pointer stays usable after the operation completes.
    m_Operation = operation;
    hooks->retain(operation);
}

void Coroutine::ContinueFromOperation(Object* object, void* record)
{
    ContinueCallback(object, record);
}

bool Coroutine::ContinueCallback(Object* object, void* userData)
{
    Coroutine* record = static_cast<Coroutine*>(userData);
    // A stopped coroutine has no owner, so a late call for it fails this test and does not step
    // the script.
    if (object != nullptr && object == record->m_Owner)
        return Run(record, nullptr);
    ErrorString("Coroutine continue failure");
    return true;
}

void Coroutine::Release(void* userData)
{
    Coroutine* record = static_cast<Coroutine*>(userData);
    if (--record->m_RefCount > 0)
        return;
    record->m_IsDone = 1;
    // A waiter still linked here was not resumed by Run, for instance because this coroutine
    // threw. It only gets its reference back and so ends too, unless something else holds it.
    if (Coroutine* waiter = record->m_Waiter)
    {
        record->m_Waiter = nullptr;
        Release(waiter);
    }
    if (Coroutine* waitingFor = record->m_WaitingFor)
    {
        // The other coroutine may run on; without this it would later resume a record that is
        // gone.
        waitingFor->m_Waiter = nullptr;
        record->m_WaitingFor = nullptr;
    }
    // A done record kept for its wrapper must not reach an owner that may be gone by then.
    if (record->m_Owner != nullptr)
        record->m_Owner->GetCoroutines().Remove(*record);
    record->m_Owner = nullptr;
    if (void* operation = record->m_Operation)
    {
        record->m_Operation = nullptr;
        if (s_OperationHooks != nullptr)
        {
            // The callback is removed before the operation's reference is dropped, so the
            // operation cannot call back into this record later.
            s_OperationHooks->setCompletionCallback(operation, nullptr, nullptr, nullptr, nullptr);
            s_OperationHooks->release(operation);
        }
    }
    record->m_Enumerator.Release();
    record->ReleaseWrapperOrFree();
}

void Coroutine::ReleaseWrapperOrFree()
{
    if (!m_Wrapper.HasTarget())
    {
        VZ_DELETE(this, kMemDefault);
        return;
    }
    // The wrapper's finalizer frees the record: a script may still yield or stop the wrapper.
    m_Wrapper.Release();
}

void Coroutine::CleanupCoroutineGC(Coroutine* record)
{
    // The finalizer just queues the work, because the record's count, list and handle belong to
    // the main thread.
    if (record != nullptr)
        EndOfFrameCallback::Schedule(&record->m_MainThreadCleanup, false);
}

void Coroutine::MainThreadCleanup::Run()
{
    if (record->m_RefCount != 0)
    {
        // Still running: the last release frees it, finding no wrapper.
        record->m_Wrapper.Release();
        return;
    }
    // At a count of zero Release has already unlinked the record; one still in the list would
    // leave its neighbours pointing at freed memory.
    if (record->IsInList())
        AssertString("coroutine->IsInList()");
    VZ_DELETE(record, kMemDefault);
}

ScriptingObjectPtr Coroutine::CreateManagedCoroutine(Coroutine* record)
{
    ScriptingClassPtr klass = GetCoreScriptingClasses().Class(kCore_Coroutine);
    // A coroutine that finished in its first step has no record, and the script then gets null
    // instead of a wrapper.
    if (record == nullptr || klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    *static_cast<Coroutine**>(ScriptingObjectUnbox(wrapper)) = record;
    // The strong handle keeps the wrapper from being collected while the coroutine runs;
    // ReleaseWrapperOrFree lets go of it at the end.
    record->m_Wrapper.AcquireStrong(wrapper);
    return wrapper;
}

// Cuts the record off from its owner first, so a continuation that still arrives is rejected by
// ContinueCallback. It does not cancel the record's own timed call: the MonoBehaviour stop methods
// do that before they call it.
void Coroutine::Stop(Coroutine* record)
{
    MonoBehaviour* owner = record->m_Owner;
    if (owner != nullptr)
        owner->GetCoroutines().Remove(*record);
    record->m_Owner = nullptr;
    if (owner == nullptr)
        return;
    if (record->m_WaitingFor == nullptr && record->m_Operation == nullptr)
        return;
    // With nothing waited for, the check above guarantees an operation here. Its callback loses
    // its owner.
    if (record->m_WaitingFor == nullptr && s_OperationHooks != nullptr)
        s_OperationHooks->clearCallbackOwner(record->m_Operation);
    Coroutine* target = record;
    // Finds the innermost nested coroutine, the one whose call is pending. If A waits for nested B
    // and B for nested C, the target is C; once C's last reference is given back, Release passes
    // on to B and then to A. A coroutine started separately is not marked nested, which ends the
    // walk, and it keeps running.
    for (Coroutine* next = record->m_WaitingFor; next != nullptr && next->m_IsNested != 0; next = next->m_WaitingFor)
        target = next;
    if (const ScriptDelayedCalls* delayed = GetScriptDelayedCalls())
        delayed->cancel(owner->GetInstanceID(), &Coroutine::ContinueCallback, &Coroutine::IsRecordOrNestedIn, target);
}

bool Coroutine::IsRecordOrNestedIn(void* callUserData, void* record)
{
    const Coroutine* pending = static_cast<const Coroutine*>(callUserData);
    // Looks one level up only: a pending call of B matches A when B is nested directly in A.
    // Deeper chains are covered by the walk in Stop.
    return pending == record || (pending->m_IsNested != 0 && pending->m_Waiter == record);
}

bool Coroutine::HasEnumeratorOrNestedIn(void* callUserData, void* enumerator)
{
    const Coroutine* pending = static_cast<const Coroutine*>(callUserData);
    if (pending->m_Enumerator.Resolve() == enumerator)
        return true;
    return pending->m_IsNested != 0 && pending->m_Waiter != nullptr && pending->m_Waiter->m_Enumerator.Resolve() == enumerator;
}

bool Coroutine::HasMethodNamed(void* callUserData, void* name)
{
    const Coroutine* pending = static_cast<const Coroutine*>(callUserData);
    // Coroutines started from an enumerator have no method, so a stop by name does not find them.
    return pending->m_Method != nullptr && strcmp(ScriptingMethodGetName(pending->m_Method), static_cast<const char*>(name)) == 0;
}

// ---- The coroutine entries of script components ----------------------------------------------

Coroutine* MonoBehaviour::StartCoroutineFromReturn(ScriptingMethodPtr method, ScriptingObjectPtr returned)
{
    // A returned object starts a coroutine only when the method is declared as one. The result is
    // null as well when the coroutine ran to its end in the first step.
    if (returned == nullptr || !IsCoroutineMethod(method))
        return nullptr;
    Coroutine* record = nullptr;
    Coroutine::CreateCoroutine(*this, returned, method, &record);
    return record;
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    // Checked before the method lookup, so an inactive object gets the message about its state and
    // not the one about a missing method.
    if (!IsActiveOnGameObject())
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name, GetName()).c_str(),
                          GetInstanceID());
        return nullptr;
    }
    ScriptingClassPtr klass = m_ScriptRef.GetScriptClass();
    ScriptingMethodPtr method =
        klass != nullptr && GetInstance() != nullptr ? ScriptingClassFindMethodFiltered(klass, name, -1, kScriptingMethodInstanceOnly) : nullptr;
    if (method == nullptr)
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name).c_str(), GetInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

Coroutine* MonoBehaviour::StartCoroutineWithEnumerator(ScriptingObjectPtr enumerator)
{
    if (!IsActiveOnGameObject())
    {
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()).c_str(), GetInstanceID());
        return nullptr;
    }
    Coroutine* record = nullptr;
    Coroutine::CreateCoroutine(*this, enumerator, nullptr, &record);
    return record;
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    // Pending calls are cancelled before the walk, because giving back their references can unlink
    // records from the list.
    if (const ScriptDelayedCalls* delayed = GetScriptDelayedCalls())
        delayed->cancel(GetInstanceID(), &Coroutine::ContinueCallback, &Coroutine::HasMethodNamed, const_cast<char*>(name));
    for (Coroutine* record = m_Coroutines.first; record != nullptr; record = record->GetNext())
        if (Coroutine::HasMethodNamed(record, const_cast<char*>(name)))
        {
            Coroutine::Stop(record);
            // Must leave the loop: Stop has unlinked the record and cleared its next link, and may
            // have led to its release. One call therefore stops the first match in the list.
            return;
        }
}

void MonoBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    // Also matches calls of a coroutine nested directly in the one that runs this enumerator,
    // while the walk below compares the enumerator itself.
    if (const ScriptDelayedCalls* delayed = GetScriptDelayedCalls())
        delayed->cancel(GetInstanceID(), &Coroutine::ContinueCallback, &Coroutine::HasEnumeratorOrNestedIn, enumerator);
    for (Coroutine* record = m_Coroutines.first; record != nullptr; record = record->GetNext())
        if (record->GetEnumerator() == enumerator)
        {
            Coroutine::Stop(record);
            return;
        }
}

void MonoBehaviour::StopCoroutineRecord(Coroutine* record)
{
    if (record == nullptr)
        return;
    if (const ScriptDelayedCalls* delayed = GetScriptDelayedCalls())
        delayed->cancel(GetInstanceID(), &Coroutine::ContinueCallback, &Coroutine::IsRecordOrNestedIn, record);
    Coroutine::Stop(record);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.IsEmpty())
        return;
    // Passes no filter, so the owner's pending coroutine continuations are cancelled whatever
    // record they belong to.
    if (const ScriptDelayedCalls* delayed = GetScriptDelayedCalls())
        delayed->cancel(GetInstanceID(), &Coroutine::ContinueCallback, nullptr, nullptr);
    // Starts again from the head each time because Stop removes the record it is given. Linked
    // records have an owner, so each pass shortens the list and the loop ends.
    while (!m_Coroutines.IsEmpty())
        Coroutine::Stop(m_Coroutines.first);
}
