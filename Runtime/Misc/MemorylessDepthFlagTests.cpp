#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/MemorylessDepthFlag.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
constexpr const char* kGrabWarning = "Metal: Cannot grab pixels into RenderTexture if current render target is framebuffer with memoryless depth, "
                                     "because this would require depth store (In PlayerSettings change Memoryless Depth to 'Unused' or 'Automatic')";

class MemorylessDepthFlagTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        SetManagerPtrInTable(kPlayerSettingsSlot, m_Settings);
        ASSERT_NE(nullptr, GetMemorylessDepthFlag());
        GetMemorylessDepthFlag()->Set(1);
    }
    void TearDown() override
    {
        SetManagerPtrInTable(kPlayerSettingsSlot, nullptr);
        DestroySingleObject(m_Settings);
        GetMemorylessDepthFlag()->Set(1);
    }
    MemorylessDepthFlag& Flag() { return *GetMemorylessDepthFlag(); }

    PlayerSettings* m_Settings = nullptr;
};

TEST_F(MemorylessDepthFlagTest, ModeZeroAndUnknownModesNeverWantMemorylessAndGrabsStayQuiet)
{
    for (int32_t mode : {0, 3, -1})
    {
        m_Settings->framebufferDepthMemorylessMode = FramebufferDepthMemorylessMode(mode);
        EXPECT_FALSE(IsFramebufferDepthMemorylessWanted(Flag())) << mode;
        ScopedLogCapture log;
        RefuseFramebufferGrabWithMemorylessDepth(Flag());
        EXPECT_TRUE(log.GetEntries().empty()) << mode;
        EXPECT_EQ(0, Flag().Get()) << mode;
        EXPECT_FALSE(IsFramebufferDepthMemorylessWanted(Flag())) << mode;
        EXPECT_FALSE(IsFramebufferDepthAlwaysMemoryless()) << mode;
        Flag().Set(1);
    }
}

TEST_F(MemorylessDepthFlagTest, ModeOneIsAlwaysMemorylessAndWarnsAtEveryGrab)
{
    m_Settings->framebufferDepthMemorylessMode = kMemorylessDepthAlways;
    EXPECT_TRUE(IsFramebufferDepthAlwaysMemoryless());
    ScopedLogCapture log;
    for (int grab = 0; grab < 2; ++grab)
    {
        RefuseFramebufferGrabWithMemorylessDepth(Flag());
        EXPECT_TRUE(IsFramebufferDepthMemorylessWanted(Flag()));
    }
    ASSERT_EQ(2u, log.GetEntries().size());
    for (const CapturedLogEntry& entry : log.GetEntries())
    {
        EXPECT_EQ(kGrabWarning, entry.message);
        EXPECT_EQ(kModeWarning, entry.mode);
    }
}

TEST_F(MemorylessDepthFlagTest, ModeTwoFollowsTheFlagThatGrabsClearAndSceneUnloadsSet)
{
    m_Settings->framebufferDepthMemorylessMode = kMemorylessDepthWhenRequested;
    EXPECT_TRUE(IsFramebufferDepthMemorylessWanted(Flag()));
    EXPECT_FALSE(IsFramebufferDepthAlwaysMemoryless());
    ScopedLogCapture log;
    RefuseFramebufferGrabWithMemorylessDepth(Flag());
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_FALSE(IsFramebufferDepthMemorylessWanted(Flag()));
    // Any scene's unload re-arms it, whichever scene was active.
    GlobalCallbacks::sceneUnloaded.Invoke(12345);
    EXPECT_TRUE(IsFramebufferDepthMemorylessWanted(Flag()));
}

TEST_F(MemorylessDepthFlagTest, NoPlayerSettingsMeansNeverMemoryless)
{
    SetManagerPtrInTable(kPlayerSettingsSlot, nullptr);
    EXPECT_FALSE(IsFramebufferDepthMemorylessWanted(Flag()));
    EXPECT_FALSE(IsFramebufferDepthAlwaysMemoryless());
}
}
