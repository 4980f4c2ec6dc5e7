// Splash logo selection: durations of at least 2 seconds, the end of the list, and the colours of
// the engine logo and of other logos.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/SplashScreenLogos.h"

namespace
{
// Any live object stands in for a logo sprite: selection only resolves the reference.
class SplashLogoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (Object*& logo : m_Logos)
            logo = Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault);
        GetSplashLogoState() = SplashLogoState();
        GetSplashLogoState().engineLogo = m_Logos[0]->GetInstanceID();
    }
    void TearDown() override
    {
        for (Object* logo : m_Logos)
            DestroySingleObject(logo);
        GetSplashLogoState() = SplashLogoState();
    }
    void Add(InstanceID logo, float duration)
    {
        SplashScreenLogo entry;
        entry.logo.SetInstanceID(logo);
        entry.duration = duration;
        m_Splash.m_SplashScreenLogos.push_back(entry);
    }

    Object* m_Logos[2] = {};
    PlayerSettingsSplashScreen m_Splash{nullptr, kMemBaseObject};
};
}

TEST_F(SplashLogoTest, LogosStayAtLeastTwoSecondsAndTheListEnds)
{
    const InstanceID own = m_Logos[1]->GetInstanceID();
    Add(own, 0.5f);
    Add(own, 3.5f);
    Add(kInstanceIDNone, 1.0f);
    SplashLogoState& state = GetSplashLogoState();
    ASSERT_TRUE(SelectSplashLogo(m_Splash, 0));
    EXPECT_EQ(state.currentDuration, 2.0);
    EXPECT_EQ(state.currentLogo, own);
    EXPECT_EQ(state.currentColor.r, 1.0f);
    ASSERT_TRUE(SelectSplashLogo(m_Splash, 1));
    EXPECT_EQ(state.currentDuration, 3.5);
    // A reference that resolves to nothing leaves no logo for its time.
    ASSERT_TRUE(SelectSplashLogo(m_Splash, 2));
    EXPECT_EQ(state.currentLogo, kInstanceIDNone);
    EXPECT_EQ(state.currentDuration, 2.0);
    state.currentLogo = own;
    EXPECT_FALSE(SelectSplashLogo(m_Splash, 3));
    EXPECT_EQ(state.currentLogo, kInstanceIDNone);
}

TEST_F(SplashLogoTest, TheEngineLogoIsDarkForStyleZeroAndLightOtherwise)
{
    Add(m_Logos[0]->GetInstanceID(), 1.0f);
    SplashLogoState& state = GetSplashLogoState();
    for (int32_t style : {0, 1})
    {
        m_Splash.m_SplashScreenLogoStyle = SplashScreenLogoStyle(style);
        ASSERT_TRUE(SelectSplashLogo(m_Splash, 0));
        EXPECT_EQ(state.currentLogo, m_Logos[0]->GetInstanceID());
        const float expected = style == 0 ? 0.0f : 1.0f;
        EXPECT_EQ(state.currentColor.r, expected);
        EXPECT_EQ(state.currentColor.g, expected);
        EXPECT_EQ(state.currentColor.b, expected);
        EXPECT_EQ(state.currentColor.a, 1.0f);
        EXPECT_EQ(state.currentDuration, 2.0);
    }
}
