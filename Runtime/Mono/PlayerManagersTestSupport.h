#pragma once
// Fresh time and delayed-call managers in the manager table for the life of a script-component
// test, the previous ones put back afterwards. The two classes are registered by the script
// component tests' static initialisation.
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"

class ScopedTestPlayerManagers
{
public:
    // A real-time source for the fresh time manager that the test moves by hand.
    static inline double s_ClockNow = 0.0;
    static double Clock() { return s_ClockNow; }

    ScopedTestPlayerManagers()
        : m_PreviousTime(GetManagerFromTable(kTimeManagerSlot))
        , m_PreviousDelayed(GetManagerFromTable(kDelayedCallManagerSlot))
        , m_Time(ProduceObject<TimeManager>())
        , m_Delayed(ProduceObject<DelayedCallManager>())
    {
        SetManagerPtrInTable(kTimeManagerSlot, &m_Time);
        SetManagerPtrInTable(kDelayedCallManagerSlot, &m_Delayed);
    }
    ~ScopedTestPlayerManagers()
    {
        DestroySingleObject(&m_Delayed);
        DestroySingleObject(&m_Time);
        SetManagerPtrInTable(kTimeManagerSlot, m_PreviousTime);
        SetManagerPtrInTable(kDelayedCallManagerSlot, m_PreviousDelayed);
    }
    ScopedTestPlayerManagers(const ScopedTestPlayerManagers&) = delete;
    ScopedTestPlayerManagers& operator=(const ScopedTestPlayerManagers&) = delete;

    TimeManager& GetTime() { return m_Time; }
    DelayedCallManager& GetDelayed() { return m_Delayed; }

private:
    Object* m_PreviousTime;
    Object* m_PreviousDelayed;
    TimeManager& m_Time;
    DelayedCallManager& m_Delayed;
};
