/*
 * Starts, joins and reprioritises the pthread behind a Thread. Create must succeed before the
 * other two have any effect: both return early without a handle. Priority levels 0 to 5 are
 * translated to scheduler values and back, so that the Thread's level can follow what the system
 * really applied.
 */
#include "Runtime/Threads/PlatformThread.h"
#include <algorithm>
#include <climits>
#include <sched.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

int32_t ThreadPriorityToSchedulingPriority(int32_t priority)
{
    // Levels 2 and 3 share 25, so the way back gives 2 for both.
    static const int32_t kTable[] = {15, 20, 25, 25, 35, 45};
    if (priority < 0 || priority > 5)
        return 25;
    return kTable[priority];
}

int32_t SchedulingPriorityToThreadPriority(int32_t schedulingPriority, int32_t currentPriority)
{
    switch (schedulingPriority)
    {
        case 15: return 0;
        case 20: return 1;
        case 25: return 2;
        case 35: return 4;
        case 45: return 5;
        // A value outside the table, such as one clamped to the policy's range, keeps the current
        // level.
        default: return currentPriority;
    }
}

bool PlatformThread::Create(Thread* thread, uint64_t stackSize, int32_t processor)
{
    m_Processor = processor;
    m_HasHandle = true;

    int result;
    if (stackSize != 0)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // Below the system minimum the size would be refused and the default used instead.
        pthread_attr_setstacksize(&attributes, std::max<uint64_t>(stackSize, PTHREAD_STACK_MIN));
        result = pthread_create(&m_Handle, &attributes, &Thread::ThreadStartRoutine, thread);
        pthread_attr_destroy(&attributes);
    }
    else
    {
        result = pthread_create(&m_Handle, nullptr, &Thread::ThreadStartRoutine, thread);
    }

    if (result != 0)
    {
        VZ_REPORT(kModeError, "Thread '%s' could not be created (pthread_create error %d)", thread->GetName().c_str(), result);
        // Makes a later Join or UpdatePriority return at once instead of using an invalid handle.
        m_HasHandle = false;
        return false;
    }

    int policy;
    sched_param parameters;
    if (pthread_getschedparam(m_Handle, &policy, &parameters) == 0)
        m_SchedulingPriority = parameters.sched_priority;
    if (thread->GetPriority() != Thread::kNormalPriority)
        UpdatePriority(thread);
    return true;
}

void PlatformThread::Join(Thread* thread)
{
    if (!m_HasHandle)
        return;

    if (pthread_equal(m_Handle, pthread_self()))
        VZ_REPORT(kModeError, "***Thread '%s' tried to join itself!***", thread->GetName().c_str());
    const int result = pthread_join(m_Handle, nullptr);
    if (result != 0)
        VZ_REPORT(kModeError, "Error joining threads: %d", result);
    // A pthread may be joined only once; a second call now returns early.
    m_HasHandle = false;
}

void PlatformThread::UpdatePriority(Thread* thread)
{
    if (!m_HasHandle)
        return;

    int policy;
    sched_param parameters;
    if (pthread_getschedparam(m_Handle, &policy, &parameters) != 0)
        return;
    // Under Linux's default policy both limits are 0, so every level clamps to 0 and nothing
    // changes.
    const int32_t wanted =
        std::clamp(ThreadPriorityToSchedulingPriority(thread->m_Priority), sched_get_priority_min(policy), sched_get_priority_max(policy));
    if (wanted == parameters.sched_priority)
        return;

    parameters.sched_priority = wanted;
    pthread_setschedparam(m_Handle, policy, &parameters);
    // Read back because the system may refuse the change: if 45 was wanted but 35 stayed, level 5
    // becomes 4.
    if (pthread_getschedparam(m_Handle, &policy, &parameters) != 0)
        return;
    m_SchedulingPriority = parameters.sched_priority;
    if (parameters.sched_priority != wanted)
        thread->m_Priority = SchedulingPriorityToThreadPriority(parameters.sched_priority, thread->m_Priority);
}
