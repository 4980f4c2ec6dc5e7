/*
 * Stores callbacks in a multiset ordered by due time and runs the due ones in passes selected by a
 * mode mask. Calls and cleanups may schedule or cancel entries while a pass is running, so Update
 * keeps its position in m_NextEntry, which Remove moves on when that very entry is erased. A pass
 * counter stamped on each entry holds back those registered during the running pass. Scripts reach
 * the same manager through a table of functions installed by the constructor.
 */
#include "Runtime/Misc/CallDelayed.h"
#include <algorithm>
#include <limits>
#include <utility>
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptDelayedCalls.h"

VZ_DEFINE_OBJECT_CLASS(DelayedCallManager)

namespace
{
// Script components reach the manager of slot 8 through this table; nothing happens without one.
DelayedCallManager* FindDelayedCallManager()
{
    Object* manager = GetManagerFromTable(kDelayedCallManagerSlot);
    // The slot's type is checked before the cast; an object of another class counts as no manager.
    return manager != nullptr && manager->Is<DelayedCallManager>() ? static_cast<DelayedCallManager*>(manager) : nullptr;
}

const ScriptDelayedCalls kScriptDelayedCalls = {
    [](ScriptDelayedCalls::Call call, InstanceID object, void* userData, ScriptDelayedCalls::Cleanup cleanup, int32_t mode, float delay,
       float repeatRate) {
        // Without a manager the call will not run, so the user data is released at once instead of
        // being lost.
        if (DelayedCallManager* manager = FindDelayedCallManager())
            manager->ScheduleCall(call, object, userData, cleanup, mode, delay, repeatRate);
        else if (cleanup != nullptr)
            cleanup(userData);
    },
    [](InstanceID object, ScriptDelayedCalls::Call call, ScriptDelayedCalls::Match match, void* matchData) {
        if (DelayedCallManager* manager = FindDelayedCallManager())
            manager->CancelCalls(object, call, match, matchData);
    },
    [](InstanceID object, ScriptDelayedCalls::Call call, ScriptDelayedCalls::Match match, void* matchData) {
        DelayedCallManager* manager = FindDelayedCallManager();
        return manager != nullptr && manager->HasPendingCall(object, call, match, matchData);
    },
};
}

DelayedCallManager::DelayedCallManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_NextEntry(m_PendingCalls.end())
    , m_PassCounter(0)
{
    SetScriptDelayedCalls(&kScriptDelayedCalls);
}

DelayedCallManager::~DelayedCallManager() = default;

void DelayedCallManager::Teardown()
{
    // Comes before the base teardown, because run-on-clear entries still call into their objects
    // here.
    ClearAll();
    Super::Teardown();
}

void DelayedCallManager::ScheduleCall(DelayedCall call, InstanceID objectID, void* userData, CleanupUserData cleanup, int32_t mode, float delay,
                                      float repeatRate)
{
    TimeManager& time = GetTimeManager();
    // The maximum is only a starting value for std::min. With both clock bits set the earlier
    // clock wins: fixed time 10.00 and frame time 10.02 give 10.00, and a delay of 0.5 makes the
    // entry due at 10.50.
    double due = std::numeric_limits<double>::max();
    if ((mode & kDelayedFixedFrameRate) != 0)
        due = time.GetFixedCurrentTime();
    if ((mode & kDelayedDynamicFrameRate) != 0)
        due = std::min(due, time.GetFrameCurrentTime());
    if ((mode & (kDelayedFixedFrameRate | kDelayedDynamicFrameRate)) == 0)
        due = time.GetCurTime();

    PendingCall entry;
    entry.time = due + static_cast<double>(delay);
    // Registered in frame 100 with the bit set, the entry may run from frame 101; -1 lets the
    // frame check in Update pass.
    entry.frame = (mode & kNotBeforeNextFrame) != 0 ? time.GetFrameCount() + 1 : -1;
    entry.repeatRate = repeatRate;
    // A rate of zero means the entry runs once.
    entry.repeat = repeatRate != 0.0f;
    entry.userData = userData;
    entry.call = call;
    entry.cleanup = cleanup;
    entry.objectInstanceID = objectID;
    entry.mode = mode;
    // Update raises the counter before it visits anything. An entry added during pass 7 is stamped
    // 7 and skipped there; one added after that pass is also stamped 7 and can run in pass 8.
    entry.timeStamp = m_PassCounter;
    m_PendingCalls.insert(entry);
}

DelayedCallManager::Container::iterator DelayedCallManager::Remove(Container::iterator entry)
{
    // Erasing invalidates only iterators to the erased entry, so this is the one case in which the
    // cursor needs moving.
    if (entry == m_NextEntry)
        ++m_NextEntry;
    return m_PendingCalls.erase(entry);
}

template<typename Matches>
void DelayedCallManager::CancelMatching(InstanceID objectID, Matches&& matches)
{
    // The set is sorted by time, not by object, so a cancel has to walk all entries.
    for (Container::iterator it = m_PendingCalls.begin(); it != m_PendingCalls.end();)
    {
        if (it->objectInstanceID != objectID || !matches(*it))
        {
            ++it;
            continue;
        }
        // Copied first, since Remove destroys the entry they are stored in.
        const CleanupUserData cleanup = it->cleanup;
        void* const userData = it->userData;
        it = Remove(it);
        if (cleanup != nullptr)
            cleanup(userData);
    }
}

void DelayedCallManager::CancelCalls(InstanceID objectID, DelayedCall call, ShouldCancelCall match, void* matchData)
{
    CancelMatching(objectID, [&](const PendingCall& entry) { return entry.call == call && (match == nullptr || match(entry.userData, matchData)); });
}

void DelayedCallManager::CancelCallsOfEither(InstanceID objectID, DelayedCall call, DelayedCall otherCall)
{
    CancelMatching(objectID, [&](const PendingCall& entry) { return entry.call == call || entry.call == otherCall; });
}

bool DelayedCallManager::HasPendingCall(InstanceID objectID, DelayedCall call, ShouldCancelCall match, void* matchData) const
{
    // A one-time entry is taken out before its call runs, so a query from inside that call does
    // not count it; a repeating entry is already back in the set and does count.
    return std::any_of(m_PendingCalls.begin(), m_PendingCalls.end(), [&](const PendingCall& entry) {
        return entry.objectInstanceID == objectID && entry.call == call && (match == nullptr || match(entry.userData, matchData));
    });
}

bool DelayedCallManager::HasPendingCallsOfMode(int32_t modeMask) const
{
    return std::any_of(m_PendingCalls.begin(), m_PendingCalls.end(), [&](const PendingCall& entry) { return (entry.mode & modeMask) != 0; });
}

void DelayedCallManager::Update(int32_t modeMask)
{
    ManagedTempMemScope tempScope;
    TimeManager& time = GetTimeManager();
    // Read once, so the time limit stays fixed however long the calls of this pass take.
    const double now = time.GetCurTime();
    const int32_t frameCount = time.GetFrameCount();
    const int32_t pass = ++m_PassCounter;

    Container::iterator it = m_PendingCalls.begin();
    // Due times ascend, so the first entry later than now ends the pass.
    while (it != m_PendingCalls.end() && it->time <= now)
    {
        // Set before the call, which may erase any entry, including the next one; Remove then
        // corrects the cursor.
        m_NextEntry = std::next(it);
        const PendingCall& entry = *it;
        // Entries registered during this pass, or limited to a later frame, wait.
        if ((entry.mode & modeMask) == 0 || entry.timeStamp == pass || entry.frame > frameCount)
        {
            it = m_NextEntry;
            continue;
        }

        // A copy, because the stored entry may be erased by Remove or by a cancel from inside its
        // own call.
        const PendingCall due = entry;
        Object* object = FindRegisteredObject(due.objectInstanceID);
        if (object != nullptr && due.repeat)
        {
            // Re-armed in its own tree node: taken out (the cursor already names the entry after
            // it), updated, and put back after the entries of equal time.
            Container::node_type node = m_PendingCalls.extract(it);
            PendingCall& rearmed = node.value();
            // Added to the old due time, not to now, so a late pass does not shift the rhythm: due
            // at 2.0 with rate 0.5 and run at 2.1, the next time is 2.5.
            rearmed.time += rearmed.repeatRate;
            if ((rearmed.mode & kNotBeforeNextFrame) != 0)
                rearmed.frame = frameCount + 1;
            // Put back before the call, so the callback can find and cancel its own repetition.
            // The call's result is ignored here because the entry keeps its user data for the next
            // round.
            m_PendingCalls.insert(std::move(node));
            due.call(object, due.userData);
        }
        else if (object != nullptr)
        {
            Remove(it);
            // The call runs first and its result decides: false means the entry no longer owns the
            // user data, so cleanup is skipped.
            if (due.call(object, due.userData) && due.cleanup != nullptr)
                due.cleanup(due.userData);
        }
        else
        {
            // The object is gone, so even a repeating entry ends here, with its cleanup but
            // without its call.
            Remove(it);
            if (due.cleanup != nullptr)
                due.cleanup(due.userData);
        }
        it = m_NextEntry;
    }
    // No pass is running: the cursor must not keep naming an entry that may be removed later.
    m_NextEntry = m_PendingCalls.end();
}

void DelayedCallManager::ClearAll()
{
    // Starts from the front each time instead of keeping an iterator, because calls and cleanups
    // may add or remove entries; added ones are drained as well.
    while (!m_PendingCalls.empty())
    {
        // Removed before its call runs, so a call that cancels calls of its object finds it gone.
        const PendingCall entry = *m_PendingCalls.begin();
        Remove(m_PendingCalls.begin());
        if ((entry.mode & kRunOnClear) != 0)
            if (Object* object = FindRegisteredObject(entry.objectInstanceID))
                entry.call(object, entry.userData);
        if (entry.cleanup != nullptr)
            entry.cleanup(entry.userData);
    }
}

void DelayedCallManager::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<DelayedCallManager>(row, false));
}

DelayedCallManager& GetDelayedCallManager()
{
    Object* manager = GetManagerFromTable(kDelayedCallManagerSlot);
    // Unlike the script table, which tolerates a missing manager, callers of this function get a
    // fatal error.
    if (manager == nullptr || !manager->Is<DelayedCallManager>())
        FatalErrorString("The delayed-call manager does not exist");
    return *static_cast<DelayedCallManager*>(manager);
}
