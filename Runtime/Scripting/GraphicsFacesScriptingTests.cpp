// The managed light and line-renderer faces over natives registered under their calls' names
// (their engine bodies come with the rendering subsystems), and the material, rect-transform and
// time calls over the engine's own bodies.
#include <cmath>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/Bindings/DestroyedObjectCallTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
std::string& CallLog()
{
    static std::string log;
    return log;
}

void Record(const std::string& text)
{
    CallLog() += (CallLog().empty() ? "" : " ") + text;
}

std::string Number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The engine writes red and blue only.
void TestLightGetColor(ScriptingObjectPtr, ColorRGBAf* ret)
{
    ret->r = 0.25f;
    ret->b = 0.75f;
}

void TestSetStartWidth(ScriptingObjectPtr, float value)
{
    Record("startWidth " + Number(value));
}

void TestSetEndWidth(ScriptingObjectPtr, float value)
{
    Record("endWidth " + Number(value));
}

void TestSetStartColor(ScriptingObjectPtr, ColorRGBAf* value)
{
    Record("startColor " + Number(value->r) + "," + Number(value->b) + "," + Number(value->a));
}

void TestSetEndColor(ScriptingObjectPtr, ColorRGBAf* value)
{
    Record("endColor " + Number(value->r) + "," + Number(value->b) + "," + Number(value->a));
}

void TestSetPositionCount(ScriptingObjectPtr, int32_t value)
{
    Record("positionCount " + std::to_string(value));
}

void RegisterFaceNatives()
{
    static const bool registered = [] {
        const std::pair<const char*, const void*> kNatives[] = {
            {"VuzadEngine.Light::get_color_Injected", reinterpret_cast<const void*>(&TestLightGetColor)},
            {"VuzadEngine.LineRenderer::set_startWidth", reinterpret_cast<const void*>(&TestSetStartWidth)},
            {"VuzadEngine.LineRenderer::set_endWidth", reinterpret_cast<const void*>(&TestSetEndWidth)},
            {"VuzadEngine.LineRenderer::set_startColor_Injected", reinterpret_cast<const void*>(&TestSetStartColor)},
            {"VuzadEngine.LineRenderer::set_endColor_Injected", reinterpret_cast<const void*>(&TestSetEndColor)},
            {"VuzadEngine.LineRenderer::set_positionCount", reinterpret_cast<const void*>(&TestSetPositionCount)},
        };
        for (const auto& [name, function] : kNatives)
            ScriptingRegisterRawInternalCall(name, function);
        return true;
    }();
    (void)registered;
}

std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects = {}, std::initializer_list<const char*> strings = {})
{
    return AnswerText(InvokeCaller("GraphicsFaces", method, objects, strings));
}

}

TEST(GraphicsFaces, LightColorReadsZeroInChannelsTheEngineDoesNotWrite)
{
    RegisterFaceNatives();
    EXPECT_EQ("0.25,0,0.75,0", Call("LightColor"));
}

// Each two-value helper makes two calls, start first; the point count and the property reach one
// call each.
TEST(GraphicsFaces, LineRendererHelpersCallStartThenEnd)
{
    RegisterFaceNatives();
    CallLog().clear();
    InvokeCaller("GraphicsFaces", "LineHelpers", {});
    EXPECT_EQ("startWidth 1.5 endWidth 2.5 startColor 1,0,1 endColor 0,1,0.5 positionCount 4 positionCount 5", CallLog());
}

class ManagedFaces : public ManagedCallerTest
{
protected:
    UI::RectTransform& MakeRect(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        AddComponentByName(gameObject, "RectTransform");
        UI::RectTransform* rect = dynamic_cast<UI::RectTransform*>(gameObject.QueryTransform());
        EXPECT_NE(nullptr, rect);
        return *rect;
    }
};

// One unit in the last place changes no anchor; the anchored position read folds the transform's
// move in first; the rectangle follows pivot and size.
TEST_F(ManagedFaces, LayoutPropertiesFollowTheRectTransformsRules)
{
    UI::RectTransform& rect = MakeRect("Layout");
    EXPECT_EQ("0.25,0.5 / 0.125,0.5 0.75,1 / 6,2 / 0.5,0.5 40,20 -20,-10,40,20", Call("RectLayout", {Wrap(rect)}));
    EXPECT_EQ(Vector2f(0.125f, 0.5f), rect.GetAnchorMin());
    EXPECT_EQ(Vector2f(6.0f, 2.0f), rect.GetAnchoredPosition());
}

TEST_F(ManagedFaces, EveryCallOnADestroyedRectTransformRaises)
{
    UI::RectTransform& doomed = MakeRect("Doomed");
    ScriptingObjectPtr wrapper = Wrap(doomed);
    DestroyObjectNow(doomed.GetGameObject());
    ExpectCallsOnDestroyedObjectRaise(TestMethod("GraphicsFaces", "OnDestroyedRect"),
                                      wrapper,
                                      nullptr,
                                      {"rect",
                                       "anchorMin",
                                       "anchorMin=",
                                       "anchorMax",
                                       "anchorMax=",
                                       "anchoredPosition",
                                       "anchoredPosition=",
                                       "sizeDelta",
                                       "sizeDelta=",
                                       "pivot",
                                       "pivot="});
}

namespace
{
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}
}

// Past 65536 s a 32-bit float steps by 1/128 s: readings 1 ms apart stay on that grid and every
// change is at least one step.
TEST_F(ManagedFaces, ClocksAreRoundedFromSixtyFourBits)
{
    TimeManager& time = m_Managers.GetTime();
    time.SetMaximumAllowedTimestep(100000.0f);
    s_Now = 0.0;
    time.SetRealTimeSource(&TestClock);
    time.ResetTime(true);
    time.Update();
    s_Now += 0.25;
    time.Update();
    s_Now += 65536.0;
    time.Update();
    float previous[3] = {0.0f, 0.0f, 0.0f};
    int32_t changes = 0;
    for (int32_t frame = 0; frame < 40; ++frame)
    {
        s_Now += 0.001;
        time.Update();
        const double expected[3] = {time.GetCurTime(), time.GetActiveClock().unscaledTime, time.GetRealtimeSinceStartup()};
        std::istringstream readings(Call("Clocks"));
        for (int32_t clock = 0; clock < 3; ++clock)
        {
            float reading = 0.0f;
            readings >> reading;
            EXPECT_EQ(static_cast<float>(expected[clock]), reading) << clock;
            ASSERT_GT(expected[clock], 65536.0) << clock;
            EXPECT_EQ(0.0f, std::fmod(reading, 1.0f / 128.0f)) << clock;
            if (frame > 0 && reading != previous[clock])
            {
                EXPECT_GE(reading - previous[clock], 1.0f / 128.0f) << clock;
                ++changes;
            }
            previous[clock] = reading;
        }
    }
    // 40 ms spans several steps of each clock.
    EXPECT_GE(changes, 6);
}

// Over the engine's material: by-name forms convert with Shader.PropertyToID first; SetInt stores
// a float; a vector is kept as a colour; offset and scale are the halves of one value; a null name
// fails (or not) as PropertyToID does. A material from text is refused with its message.
TEST_F(ManagedFaces, MaterialPropertiesGoThroughPropertyIdentifiers)
{
    TestConsoleCapture console;
    const std::string answer = Call("MaterialProperties");
    EXPECT_NE(std::string::npos, console.GetText().find("Trying to create a material from string - this is no longer supported."));
    const size_t nullPart = answer.rfind(" / ");
    ASSERT_NE(std::string::npos, nullPart);
    EXPECT_EQ("3 3 / 0.1,0.2,0.3,0.4 0.1,0.2,0.3,0.4 / 3,4 1,2", answer.substr(0, nullPart));
    const std::string nullOutcomes = answer.substr(nullPart + 3);
    const size_t separator = nullOutcomes.find(" ; ");
    ASSERT_NE(std::string::npos, separator);
    EXPECT_EQ(nullOutcomes.substr(0, separator), nullOutcomes.substr(separator + 3));
}

// Creation binds the managed material to a new native one; missing arguments raise; the copy
// keeps shader and values; keywords are kept sorted; an unset texture is null.
TEST_F(ManagedFaces, MaterialCallsReachTheEngineMaterial)
{
    // A shader declaring a colour and a texture; without a texture class the texture stays unset.
    Shader& shader = ProduceObject<Shader>();
    ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
    impl->defaultProperties.SetVector(FastPropertyName("_Color").index, Vector4f(1, 1, 1, 1), kShaderPropertySetColor);
    impl->defaultProperties.AddTextureProperty(TexturePropertyNames(FastPropertyName("_MainTex").index), nullptr);
    shader.SetShaderImpl(impl);
    ScriptingObjectPtr managed = InvokeCaller("GraphicsFaces", "MaterialOf", {ScriptingWrapperFor(&shader)});
    Material* material = ScriptingObjectGetCachedPtr<Material>(managed);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(&shader, material->GetShader());
    EXPECT_STREQ("A C", material->GetShaderKeywords().c_str());
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), material->GetColor(FastPropertyName("_Color")));
    EXPECT_EQ("System.ArgumentNullException|Value cannot be null.\nParameter name: shader / "
              "System.ArgumentNullException|Value cannot be null.\nParameter name: source / same shader / 0.5,0.25,1,1 / null / lacks",
              Call("MaterialCalls", {managed}));
    DestroyObjectNow(material);
    DestroyObjectNow(&shader);
}
