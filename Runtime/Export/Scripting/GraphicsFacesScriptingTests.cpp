// The managed light and line-renderer faces over natives registered under their calls' names
// (their engine bodies come with the rendering subsystems), and the material, rect-transform and
// time calls over the engine's own bodies.
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Scripting/Bindings/DestroyedObjectCallTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
std::string Number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The settings of the lights a test binds to native objects, by those objects' instance IDs.
struct TestLight
{
    int32_t type;
    ColorRGBAf color;
    float intensity;
    float bounceIntensity;
    float range;
    float spotAngle;
    int32_t shadows;
};
std::map<InstanceID, TestLight>& TestLights()
{
    static std::map<InstanceID, TestLight> lights;
    return lights;
}
bool s_LightsUseLinearIntensity = true;

const TestLight* LightOf(ScriptingObjectPtr self)
{
    const Object* native = ScriptingObjectGetCachedPtr<Object>(self);
    const auto found = native != nullptr ? TestLights().find(native->GetInstanceID()) : TestLights().end();
    return found != TestLights().end() ? &found->second : nullptr;
}

// For a light without settings the engine writes red and blue only.
void TestLightGetColor(ScriptingObjectPtr self, ColorRGBAf* ret)
{
    if (const TestLight* light = LightOf(self))
    {
        *ret = light->color;
        return;
    }
    ret->r = 0.25f;
    ret->b = 0.75f;
}

template<typename T, T TestLight::*Field>
T TestLightValue(ScriptingObjectPtr self)
{
    const TestLight* light = LightOf(self);
    return light != nullptr ? light->*Field : T();
}

bool TestLightsUseLinearIntensity()
{
    return s_LightsUseLinearIntensity;
}

void TestSetStartWidth(ScriptingObjectPtr, float value)
{
    RecordCall("startWidth " + Number(value));
}

void TestSetEndWidth(ScriptingObjectPtr, float value)
{
    RecordCall("endWidth " + Number(value));
}

void TestSetStartColor(ScriptingObjectPtr, ColorRGBAf* value)
{
    RecordCall("startColor " + Number(value->r) + "," + Number(value->b) + "," + Number(value->a));
}

void TestSetEndColor(ScriptingObjectPtr, ColorRGBAf* value)
{
    RecordCall("endColor " + Number(value->r) + "," + Number(value->b) + "," + Number(value->a));
}

void TestSetPositionCount(ScriptingObjectPtr, int32_t value)
{
    RecordCall("positionCount " + std::to_string(value));
}

void RegisterFaceNatives()
{
    static const bool registered = [] {
        const std::pair<const char*, const void*> kNatives[] = {
            {"VuzadEngine.Light::get_color_Injected", reinterpret_cast<const void*>(&TestLightGetColor)},
            {"VuzadEngine.Light::get_type", reinterpret_cast<const void*>(&TestLightValue<int32_t, &TestLight::type>)},
            {"VuzadEngine.Light::get_intensity", reinterpret_cast<const void*>(&TestLightValue<float, &TestLight::intensity>)},
            {"VuzadEngine.Light::get_bounceIntensity", reinterpret_cast<const void*>(&TestLightValue<float, &TestLight::bounceIntensity>)},
            {"VuzadEngine.Light::get_range", reinterpret_cast<const void*>(&TestLightValue<float, &TestLight::range>)},
            {"VuzadEngine.Light::get_spotAngle", reinterpret_cast<const void*>(&TestLightValue<float, &TestLight::spotAngle>)},
            {"VuzadEngine.Light::get_shadows", reinterpret_cast<const void*>(&TestLightValue<int32_t, &TestLight::shadows>)},
            {"VuzadEngine.Rendering.GraphicsSettings::get_lightsUseLinearIntensity", reinterpret_cast<const void*>(&TestLightsUseLinearIntensity)},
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
    RecordedCalls().clear();
    InvokeCaller("GraphicsFaces", "LineHelpers", {});
    EXPECT_EQ("startWidth 1.5 endWidth 2.5 startColor 1,0,1 endColor 0,1,0.5 positionCount 4 positionCount 5", RecordedCalls());
}

class ManagedFaces : public ManagedCallerTest
{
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

// Past 65536 s a 32-bit float steps by 1/128 s: readings 1 ms apart stay on that grid and every
// change is at least one step.
TEST_F(ManagedFaces, ClocksAreRoundedFromSixtyFourBits)
{
    TimeManager& time = m_Managers.GetTime();
    time.SetMaximumAllowedTimestep(100000.0f);
    ScopedTestPlayerManagers::s_ClockNow = 0.0;
    time.SetRealTimeSource(&ScopedTestPlayerManagers::Clock);
    time.ResetTime(true);
    time.Update();
    ScopedTestPlayerManagers::s_ClockNow += 0.25;
    time.Update();
    ScopedTestPlayerManagers::s_ClockNow += 65536.0;
    time.Update();
    float previous[3] = {0.0f, 0.0f, 0.0f};
    int32_t changes = 0;
    for (int32_t frame = 0; frame < 40; ++frame)
    {
        ScopedTestPlayerManagers::s_ClockNow += 0.001;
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

namespace
{
// The record the engine reads per light.
struct LightDataRecord
{
    int32_t instanceId;
    float color[4];
    float indirectColor[4];
    float orientation[4];
    float position[3];
    float range, coneAngle, innerConeAngle, shapeA, shapeB;
    uint8_t lightKind, bakeMode, castsShadows, falloff;
};
static_assert(sizeof(LightDataRecord) == 88, "the engine's light record");

std::vector<float> Floats(const float* values, int count)
{
    return std::vector<float>(values, values + count);
}
}

// The engine asks for the light data with the lights and a buffer of one record per light: a
// spot becomes kind 2 with its cones, a light of an unlisted kind keeps the previous entry's values
// except its ID and mode 3, a black light has colour 0, a directional light looks along its forward
// axis without position or falloff.
TEST_F(ManagedFaces, LightDataIsExtractedIntoTheEnginesRecords)
{
    RegisterFaceNatives();
    s_LightsUseLinearIntensity = true;
    struct Setup
    {
        TestLight light;
        Vector3f position;
        Quaternionf rotation;
    };
    const Quaternionf quarterTurn(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    const Setup setups[] = {
        {{0, ColorRGBAf(1, 1, 1, 1), 2.0f, 1.0f, 10.0f, 90.0f, 1}, Vector3f(1, 2, 3), quarterTurn},
        {{7, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 1.0f, 4.0f, 30.0f, 0}, Vector3f(9, 9, 9), Quaternionf(0, 0, 0, 1)},
        {{1, ColorRGBAf(0, 0, 0, 1), 3.0f, 1.0f, 0.0f, 0.0f, 0}, Vector3f(5, 5, 5), Quaternionf(0, 0, 0, 1)},
        {{2, ColorRGBAf(1, 0.5f, 0.25f, 1), 0.0f, 1.0f, 6.0f, 0.0f, 2}, Vector3f(-1, 0, 4), quarterTurn},
    };
    ScriptingClassPtr lightClass = EngineClass("Light");
    ASSERT_NE(nullptr, lightClass);
    ScriptingArrayPtr lights = ScriptingArrayNew(lightClass, sizeof(ScriptingObjectPtr), int32_t(std::size(setups)));
    std::vector<InstanceID> ids;
    for (int32_t i = 0; i < int32_t(std::size(setups)); ++i)
    {
        Transform& transform = *MakeGameObject("Light").QueryTransform();
        transform.SetPositionAndRotation(setups[i].position, setups[i].rotation);
        TestLights()[transform.GetInstanceID()] = setups[i].light;
        ids.push_back(transform.GetInstanceID());
        // A managed light over the object: its ID and transform are the object's.
        ScriptingObjectPtr light = ScriptingObjectNew(lightClass);
        *reinterpret_cast<void**>(reinterpret_cast<char*>(light) + kScriptingCachedPtrOffset) = &transform;
        ScriptingArraySetObjectElement(lights, i, light);
    }
    LightDataRecord records[std::size(setups)];
    std::memset(records, 0xAB, sizeof(records));
    ScriptingInvocation request(GetCoreScriptingClasses().MethodToInvoke(kCore_Lightmapping_RequestLights));
    request.AddArray(lights);
    request.AddIntPtr(records);
    request.AddInt(int32_t(std::size(setups)));
    ScriptingExceptionPtr exception = nullptr;
    request.Invoke(&exception);
    ASSERT_EQ(nullptr, exception);

    const LightDataRecord& spot = records[0];
    EXPECT_EQ(ids[0], spot.instanceId);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 2}), Floats(spot.color, 4));
    EXPECT_EQ((std::vector<float>{1, 1, 1, 2}), Floats(spot.indirectColor, 4));
    EXPECT_EQ((std::vector<float>{1, 2, 3}), Floats(spot.position, 3));
    EXPECT_NEAR(quarterTurn.y, spot.orientation[1], 1e-6f);
    EXPECT_NEAR(quarterTurn.w, spot.orientation[3], 1e-6f);
    EXPECT_EQ(10.0f, spot.range);
    EXPECT_EQ(90.0f * 0.017453292f, spot.coneAngle);
    // 2 atan(tan 45 degrees x 46 / 64) = 2 atan(0.71875), in single precision.
    EXPECT_EQ(2.0f * std::atan(std::tan(90.0f * 0.5f * 0.017453292f) * 46.0f * 0.015625f), spot.innerConeAngle);
    EXPECT_NEAR(1.2464f, spot.innerConeAngle, 1e-4f);
    EXPECT_EQ(0.0f, spot.shapeA);
    EXPECT_EQ((std::vector<int>{2, 0, 1, 3}), (std::vector<int>{spot.lightKind, spot.bakeMode, spot.castsShadows, spot.falloff}));

    // Everything but the ID and the mode is the spot's.
    LightDataRecord unlisted = records[1];
    EXPECT_EQ(ids[1], unlisted.instanceId);
    EXPECT_EQ(3, unlisted.bakeMode);
    unlisted.instanceId = spot.instanceId;
    unlisted.bakeMode = spot.bakeMode;
    EXPECT_EQ(0, std::memcmp(&unlisted, &spot, sizeof(spot)));

    const LightDataRecord& directional = records[2];
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), Floats(directional.color, 4));
    EXPECT_EQ((std::vector<float>{0, 0, 0}), Floats(directional.position, 3));
    EXPECT_NEAR(1.0f, directional.orientation[3], 1e-6f);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 4}),
              (std::vector<int>{directional.lightKind, directional.bakeMode, directional.castsShadows, directional.falloff}));

    const LightDataRecord& point = records[3];
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), Floats(point.color, 4)) << "intensity 0 is black";
    EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), Floats(point.orientation, 4));
    EXPECT_EQ((std::vector<float>{-1, 0, 4}), Floats(point.position, 3));
    EXPECT_EQ(6.0f, point.range);
    EXPECT_EQ(0.0f, point.coneAngle);
    EXPECT_EQ((std::vector<int>{1, 0, 1, 3}), (std::vector<int>{point.lightKind, point.bakeMode, point.castsShadows, point.falloff}));

    // SetDelegate(null) restores the default callback, ResetDelegate too.
    EXPECT_EQ("True True True", AnswerText(InvokeCaller("RuntimeServiceCalls", "LightDelegates", {})));
    for (InstanceID id : ids)
        TestLights().erase(id);
}
