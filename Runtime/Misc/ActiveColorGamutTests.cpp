/*
 * Runs the gamut choice against real settings and time manager objects placed in the manager
 * table. The fixture lists gamut 3 before 0, and the tests vary the time manager, the device
 * capability and the list.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ActiveColorGamut.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
class ActiveColorGamutTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        m_Settings->m_ColorGamuts.clear();
        m_Settings->m_ColorGamuts.push_back(3);
        m_Settings->m_ColorGamuts.push_back(0);
        SetManagerPtrInTable(kPlayerSettingsSlot, m_Settings);
        // Drops whatever an earlier test left in the static cache.
        ResetActiveColorGamut();
    }
    void TearDown() override
    {
        // The table slots are emptied before the objects they point to are destroyed.
        SetManagerPtrInTable(kTimeManagerSlot, nullptr);
        SetManagerPtrInTable(kPlayerSettingsSlot, nullptr);
        if (m_Time != nullptr)
            DestroySingleObject(m_Time);
        DestroySingleObject(m_Settings);
        SetWideGamutScreenQuery(nullptr);
        GetGraphicsCaps().hasWideColor = false;
        ResetActiveColorGamut();
    }
    // Separate from SetUp, so that a test can also run without a time manager.
    void StartTime()
    {
        m_Time = static_cast<TimeManager*>(Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        SetManagerPtrInTable(kTimeManagerSlot, m_Time);
    }

    PlayerSettings* m_Settings = nullptr;
    TimeManager* m_Time = nullptr;
};
}

TEST_F(ActiveColorGamutTest, BeforeTheTimeManagerTheFirstEntryAnswersUnchecked)
{
    EXPECT_EQ(3, GetActiveColorGamut());
}

TEST_F(ActiveColorGamutTest, WithoutWideColourTheFirstUsableEntryAnswersOncePerFrame)
{
    StartTime();
    EXPECT_EQ(0, GetActiveColorGamut());
    // Within the frame the answer is cached, even when the device changes.
    GetGraphicsCaps().hasWideColor = true;
    SetWideGamutScreenQuery([] { return true; });
    EXPECT_EQ(0, GetActiveColorGamut());
    // Computing directly bypasses the cache and sees the new capability at once.
    EXPECT_EQ(3, ComputeActiveColorGamut());
}

TEST_F(ActiveColorGamutTest, AnEmptyListAnswersZero)
{
    // With no entries, both the seed and the computation fall back to 0.
    m_Settings->m_ColorGamuts.clear();
    StartTime();
    EXPECT_EQ(0, GetActiveColorGamut());
}
