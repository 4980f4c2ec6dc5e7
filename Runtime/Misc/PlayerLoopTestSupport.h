#pragma once
// A fixture of the player-loop tests: a time manager in its manager slot on a clock that counts
// its reads, the step slots and hooks empty, and the loop tables cleared before and after.
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopFlags.h"

class PlayerLoopTestBase : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 100.0;
        s_ClockReads = 0;
        m_Saved = GetPlayerLoopCallbacks();
        ClearCallbacks();
        m_PreviousTime = GetManagerFromTable(kTimeManagerSlot);
        m_Time = static_cast<TimeManager*>(Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Time);
        m_Time->SetRealTimeSource(&CountingClock);
        m_Time->ResetTime(true);
        SetManagerPtrInTable(kTimeManagerSlot, m_Time);
        PlayerLoop::Cleanup();
    }
    void TearDown() override
    {
        PlayerLoop::Cleanup();
        SetManagerPtrInTable(kTimeManagerSlot, m_PreviousTime);
        DestroySingleObject(m_Time);
        GetPlayerLoopCallbacks() = m_Saved;
    }
    static void ClearCallbacks() { memset(static_cast<void*>(&GetPlayerLoopCallbacks()), 0, sizeof(PlayerLoopCallbacks)); }

    // Each read advances real time by 10 ms.
    static double CountingClock()
    {
        ++s_ClockReads;
        s_Now += 0.01;
        return s_Now;
    }

    static inline double s_Now = 0.0;
    static inline int s_ClockReads = 0;
    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
    PlayerLoopCallbacks m_Saved{};
};
