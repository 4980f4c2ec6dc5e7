#pragma once
// The delayed-call manager (manager slot 8): callbacks bound to an object that run at a later
// time or frame (delayed destruction, a script's first start call, invokes, coroutine waits).
// Entries are kept in due-time order, ties in registration order; each player-loop step runs one
// pass with its mode mask. An entry whose object is gone when it falls due is dropped and only
// its user data is released. Main thread; no locks.
#include <cstdint>
#include <set>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"

class DelayedCallManager : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)

    // Runs the call; returns false when the entry no longer owns its user data (no cleanup then).
    typedef bool (*DelayedCall)(Object* object, void* userData);
    typedef void (*CleanupUserData)(void* userData);
    typedef bool (*ShouldCancelCall)(void* callUserData, void* matchData);

    // Mode bits: which clock the delay is measured on and which passes may run the call.
    enum
    {
        kDelayedFixedFrameRate = 1,   // fixed-step clock; the fixed-step pass
        kDelayedDynamicFrameRate = 2, // frame clock; the frame passes
        kDelayedStartupFrame = 4,     // the early start-of-frame pass
        kNotBeforeNextFrame = 8,      // never in the frame in which it was registered or re-armed
        kAfterSceneLoad = 16,         // the pass after a scene load was integrated
        kEndOfFrame = 32,             // the end-of-frame pass
        kRunOnClear = 64,             // still run (object present) when the manager is cleared
    };

    struct PendingCall
    {
        double time;      // due time on the clock the mode gives
        int32_t frame;    // earliest frame count at which it may run; -1 when not limited
        float repeatRate; // seconds added to time after each call of a repeating entry
        bool repeat;
        void* userData;
        DelayedCall call;
        CleanupUserData cleanup; // may be null
        InstanceID objectInstanceID;
        int32_t mode;
        int32_t timeStamp; // the pass counter at registration
    };

    explicit DelayedCallManager(MemLabelId label);
    // Frees the entries without calling anything; Teardown has run ClearAll before.
    ~DelayedCallManager() override;
    // ClearAll, then the game-manager part.
    void Teardown() override;

    // Registers one entry due delay seconds from now on the mode's clock.
    void ScheduleCall(DelayedCall call, InstanceID objectID, void* userData, CleanupUserData cleanup, int32_t mode, float delay, float repeatRate);
    // Removes every entry of the object and call that match accepts (every one when match is null),
    // running each removed entry's cleanup right after its removal. Safe inside a pass.
    void CancelCalls(InstanceID objectID, DelayedCall call, ShouldCancelCall match, void* matchData);
    // Removes every entry of the object whose call is one of the two, with its cleanup.
    void CancelCallsOfEither(InstanceID objectID, DelayedCall call, DelayedCall otherCall);
    bool HasPendingCall(InstanceID objectID, DelayedCall call, ShouldCancelCall match, void* matchData) const;

    // One pass over the due entries whose mode shares a bit with modeMask.
    virtual void Update(int32_t modeMask);
    // Empties the manager: run-on-clear entries of living objects are called, every cleanup runs.
    void ClearAll();

    size_t GetPendingCallCount() const { return m_PendingCalls.size(); }
    // Whether an entry whose mode shares a bit with modeMask is waiting (due or not).
    bool HasPendingCallsOfMode(int32_t modeMask) const;

private:
    struct EarlierTime
    {
        bool operator()(const PendingCall& a, const PendingCall& b) const { return a.time < b.time; }
    };
    // A multiset inserts after the entries of equal time, which keeps ties in registration order.
    typedef std::multiset<PendingCall, EarlierTime, MemLabelAllocator<PendingCall, kMemManagerId>> Container;

    // Erases the entry, first moving m_NextEntry past it when it is the next one to visit.
    Container::iterator Remove(Container::iterator entry);
    // Removes the matching entries of the object in time order, each followed by its cleanup.
    template<typename Matches>
    void CancelMatching(InstanceID objectID, Matches&& matches);

    Container m_PendingCalls;
    Container::iterator m_NextEntry;
    int32_t m_PassCounter;
};

// The delayed-call manager of manager slot 8; it must exist.
DelayedCallManager& GetDelayedCallManager();
