// The managed light, line-renderer and material faces over natives registered under their calls'
// names (their engine bodies come with the rendering subsystems), and the rect-transform and time
// calls over the engine's own bodies.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/Bindings/DestroyedObjectCallTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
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

// A material's properties as the engine would keep them: four floats per identifier; texture
// scale and offset read (1, 2, 3, 4).
std::map<int32_t, Vector4f>& Properties()
{
    static std::map<int32_t, Vector4f> properties;
    return properties;
}

void TestCreateWithString(ScriptingObjectPtr)
{
    Record("CreateWithString");
}

void TestSetFloat(ScriptingObjectPtr, int32_t name, float value)
{
    Record("SetFloat " + std::to_string(name));
    Properties()[name] = Vector4f(value, 0.0f, 0.0f, 0.0f);
}

float TestGetFloat(ScriptingObjectPtr, int32_t name)
{
    return Properties()[name].x;
}

void TestSetColor(ScriptingObjectPtr, int32_t name, ColorRGBAf* value)
{
    Record("SetColor " + std::to_string(name));
    Properties()[name] = Vector4f(value->r, value->g, value->b, value->a);
}

void TestGetColor(ScriptingObjectPtr, int32_t name, ColorRGBAf* ret)
{
    const Vector4f& value = Properties()[name];
    *ret = ColorRGBAf(value.x, value.y, value.z, value.w);
}

void TestGetScaleAndOffset(ScriptingObjectPtr, int32_t name, Vector4f* ret)
{
    Record("GetTextureScaleAndOffset " + std::to_string(name));
    *ret = Vector4f(1.0f, 2.0f, 3.0f, 4.0f);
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
            {"VuzadEngine.Material::CreateWithString", reinterpret_cast<const void*>(&TestCreateWithString)},
            {"VuzadEngine.Material::SetFloatImpl", reinterpret_cast<const void*>(&TestSetFloat)},
            {"VuzadEngine.Material::GetFloatImpl", reinterpret_cast<const void*>(&TestGetFloat)},
            {"VuzadEngine.Material::SetColorImpl_Injected", reinterpret_cast<const void*>(&TestSetColor)},
            {"VuzadEngine.Material::GetColorImpl_Injected", reinterpret_cast<const void*>(&TestGetColor)},
            {"VuzadEngine.Material::GetTextureScaleAndOffsetImpl_Injected", reinterpret_cast<const void*>(&TestGetScaleAndOffset)},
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

int32_t PropertyID(const char* name)
{
    ScriptingInvocation invocation(TestMethod("GraphicsFaces", "PropertyID"));
    if (name != nullptr)
        invocation.AddString(name);
    else
        invocation.AddObject(nullptr);
    return invocation.InvokeInt(nullptr);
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

// By-name forms convert with Shader.PropertyToID first; SetInt stores a float; a vector is kept
// as a colour; offset and scale each make one call and return the halves of one value; a null
// name fails (or not) as PropertyToID does.
TEST(GraphicsFaces, MaterialPropertiesGoThroughPropertyIdentifiers)
{
    RegisterFaceNatives();
    CallLog().clear();
    Properties().clear();
    const std::string answer = Call("MaterialProperties");
    const std::string count = std::to_string(PropertyID("_Count"));
    const std::string tint = std::to_string(PropertyID("_Tint"));
    const std::string mainTex = std::to_string(PropertyID("_MainTex"));
    const size_t nullPart = answer.rfind(" / ");
    ASSERT_NE(std::string::npos, nullPart);
    EXPECT_EQ("3 3 / 0.1,0.2,0.3,0.4 0.1,0.2,0.3,0.4 / 3,4 1,2", answer.substr(0, nullPart));
    const std::string nullOutcomes = answer.substr(nullPart + 3);
    const size_t separator = nullOutcomes.find(" ; ");
    ASSERT_NE(std::string::npos, separator);
    // The material call sees the name only after PropertyToID answered for it.
    const std::string propertyOutcome = nullOutcomes.substr(0, separator);
    EXPECT_EQ(propertyOutcome, nullOutcomes.substr(separator + 3));
    std::string expected =
        "CreateWithString SetFloat " + count + " SetColor " + tint + " GetTextureScaleAndOffset " + mainTex + " GetTextureScaleAndOffset " + mainTex;
    if (propertyOutcome == "none")
        expected += " SetFloat " + std::to_string(PropertyID(nullptr));
    EXPECT_EQ(expected, CallLog());
    EXPECT_EQ(3.0f, Properties()[PropertyID("_Count")].x);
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
