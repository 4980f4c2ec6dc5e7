#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Export/Math/GradientBindings.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
struct Key
{
    float red, green, blue, alpha, time;
};

std::vector<Key> ColorKeys(const Gradient& gradient)
{
    ScriptingArrayPtr array = Gradient_Bindings::GetColorKeys(gradient);
    EXPECT_NE(nullptr, array);
    std::vector<Key> keys;
    for (int32_t i = 0; i < ScriptingArrayGetLength(array); ++i)
        keys.push_back(*static_cast<const Key*>(ScriptingArrayElementAddress(array, i, sizeof(Key))));
    return keys;
}
}

TEST(GradientBindings, EqualityComparesModeCountsTimesAndTheKeysInUse)
{
    Gradient* base = Gradient_Bindings::Init();
    const struct
    {
        const char* name;
        void (*change)(Gradient&);
        bool equal;
    } kCases[] = {
        {"copy", [](Gradient&) {}, true},
        {"unused key", [](Gradient& g) { g.m_Keys[5].r = 0.25f; }, true},
        {"unused time", [](Gradient& g) { g.m_ColorTimes[4] = 7; }, true},
        {"mode", [](Gradient& g) { g.m_Mode = kGradientModeFixed; }, false},
        {"colour count", [](Gradient& g) { g.m_NumColorKeys = 3; }, false},
        {"alpha time", [](Gradient& g) { g.m_AlphaTimes[1] = 60000; }, false},
        {"key colour", [](Gradient& g) { g.m_Keys[1].g = 0.5f; }, false},
    };
    for (const auto& c : kCases)
    {
        Gradient* other = Gradient_Bindings::Init();
        c.change(*other);
        EXPECT_EQ(c.equal, Gradient_Bindings::Internal_Equals(base, other)) << c.name;
        Gradient_Bindings::Cleanup(other);
    }
    EXPECT_TRUE(Gradient_Bindings::Internal_Equals(base, base));
    EXPECT_FALSE(Gradient_Bindings::Internal_Equals(base, nullptr));
    EXPECT_FALSE(Gradient_Bindings::Internal_Equals(nullptr, base));
    Gradient_Bindings::Cleanup(base);
    Gradient_Bindings::Cleanup(nullptr);
}

TEST(GradientBindings, ColorKeysCarryColourAndTimeWithOpaqueAlpha)
{
    Gradient gradient;
    std::vector<Key> keys = ColorKeys(gradient);
    ASSERT_EQ(2u, keys.size());
    for (const Key& key : keys)
    {
        EXPECT_EQ(1.0f, key.red);
        EXPECT_EQ(1.0f, key.green);
        EXPECT_EQ(1.0f, key.blue);
        EXPECT_EQ(1.0f, key.alpha);
    }
    EXPECT_EQ(0.0f, keys[0].time);
    EXPECT_EQ(1.0f, keys[1].time);

    const Gradient::ColorKey colors[] = {{{0.5f, 0.25f, 0.0f, 0.0f}, 0.5f}, {{0.0f, 0.0f, 1.0f, 0.0f}, 0.0f}, {{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f}};
    const Gradient::AlphaKey alphas[] = {{0.2f, 0.0f}, {0.4f, 1.0f}};
    gradient.SetColorKeys(colors, 3);
    gradient.SetAlphaKeys(alphas, 2);
    keys = ColorKeys(gradient);
    ASSERT_EQ(3u, keys.size());
    EXPECT_EQ(1.0f, keys[0].blue);
    EXPECT_EQ(0.0f, keys[0].time);
    EXPECT_EQ(0.5f, keys[1].red);
    EXPECT_EQ(0.25f, keys[1].green);
    EXPECT_NEAR(0.5f, keys[1].time, 1.0f / 65535);
    EXPECT_EQ(1.0f, keys[2].time);
    for (const Key& key : keys)
        EXPECT_EQ(1.0f, key.alpha) << "the alpha keys do not show in the colour keys";
    EXPECT_EQ(GetCoreScriptingClasses().Class(kCore_GradientColorKey),
              ScriptingTypeGetClassOrElementClass(
                  ScriptingClassGetType(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(Gradient_Bindings::GetColorKeys(gradient))))));
}
