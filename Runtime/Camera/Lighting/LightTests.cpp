/*
 * Exercises lights end to end: their settings, derived colours and constants, the manager's list,
 * halo and flare entries, animation, loading of older data, and what culling and shading read. The
 * tests share one fixture, which starts in linear colour space and builds lights that are already
 * awake and active. Most expectations look at the light's SharedLightData, a reference-counted
 * record that is written in place while the light alone holds it and replaced by a copy otherwise.
 * A reference or pointer to the record is therefore good for reading later values only until a
 * write finds a second holder. Recording fakes take the place of the halo and flare managers, the
 * light listener and the animation module.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightAnimationBinding.h"
#include "Runtime/Camera/Lighting/LightCullingSource.h"
#include "Runtime/Camera/Lighting/LightUtil.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows/Shadows.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Holds the active colour space a test asks for; none when it is uninitialised.
ColorSpace s_ColorSpace = kUninitializedColorSpace;
// A plain function, since the colour space query is installed as a function pointer; tests steer
// it through s_ColorSpace and can change the answer in mid-test.
ColorSpace TestColorSpace()
{
    return s_ColorSpace;
}

// Records what the light asks of the halo and flare managers.
class RecordingEffects : public ILightHaloRegistry, public ILightFlareRegistry
{
public:
    int32_t AddHalo() override { return nextHalo; }
    void UpdateHalo(int32_t handle, Transform&, ColorRGBA32 color, uint32_t layerMask, Light&, float size) override
    {
        // Handles are collected in a list while the other arguments overwrite the previous ones,
        // so a test sees the values of the latest update.
        haloUpdates.push_back(handle);
        haloColor = color;
        haloLayers = layerMask;
        haloSize = size;
    }
    void DeleteHalo(int32_t handle) override { deletedHalos.push_back(handle); }
    int32_t AddFlare(int32_t hierarchySystem) override
    {
        flareSystem = hierarchySystem;
        return nextFlare;
    }
    void UpdateFlare(int32_t index, Object&, Transform&, bool directional, const ColorRGBAf&, uint32_t, uint32_t ignoredLayers, float brightness,
                     float) override
    {
        flareUpdates.push_back(index);
        flareDirectional = directional;
        flareIgnored = ignoredLayers;
        flareBrightness = brightness;
    }
    void FreeFlare(int32_t index) override { freedFlares.push_back(index); }

    // The next handles to give out. They differ from the values that mean "no entry" to a light,
    // which are 0 for a halo and -1 for a flare, so a handle that was really taken can be told
    // apart.
    int32_t nextHalo = 7;
    int32_t nextFlare = 3;
    std::vector<int32_t> haloUpdates, deletedHalos, flareUpdates, freedFlares;
    ColorRGBA32 haloColor{0, 0, 0, 0};
    uint32_t haloLayers = 0;
    float haloSize = 0.0f;
    int32_t flareSystem = -1;
    bool flareDirectional = false;
    uint32_t flareIgnored = 0;
    float flareBrightness = 0.0f;
};

// Writes each notification as a word and the light's name into one list, so a single comparison
// checks the kind, the light and the order of the calls.
class RecordingListener : public LightManager::LightListener
{
public:
    void OnLightAdded(Light& light) override { events.push_back("added " + std::string(light.GetName())); }
    void OnLightRemoved(Light& light) override { events.push_back("removed " + std::string(light.GetName())); }
    void OnLightChanged(Light& light) override { events.push_back("changed " + std::string(light.GetName())); }
    std::vector<std::string> events;
};

class LightTest : public testing::Test, protected CameraTestObjects
{
protected:
    void SetUp() override
    {
        Begin();
        // The query is global state. TearDown sets it back to null so that later tests do not
        // inherit this fixture's colour space.
        SetActiveColorSpaceQuery(&TestColorSpace);
        s_ColorSpace = kLinearColorSpace;
    }
    void TearDown() override
    {
        // The slot and both registries are emptied before End. A RecordingEffects is a local of
        // the test body and is already destroyed when TearDown runs, so nothing that happens
        // during the clean-up may still reach it through the registries.
        SetManagerPtrInTable(kRenderSettingsSlot, nullptr);
        SetLightHaloRegistry(nullptr);
        SetLightFlareRegistry(nullptr);
        End();
        // Textures from NewCookie are owned by this fixture and are destroyed here, after End.
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        SetActiveColorSpaceQuery(nullptr);
    }
    // Returns a light that is awake, active and in the manager's list. Reset fills in the defaults
    // first, because it would otherwise overwrite the type; the type is then in the record before
    // AwakeFromLoad runs, so the light wakes up as the kind the test wants.
    Light& NewLight(const char* name = "Light", int32_t type = kLightPoint)
    {
        GameObject& gameObject = NewGameObject(name);
        Light& light = AddComponent<Light>(gameObject);
        light.Reset();
        light.GetWritableSharedLightData().m_Type = type;
        light.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
        gameObject.Activate();
        return light;
    }
    Texture2D& NewCookie(int32_t width, int32_t height)
    {
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1);
        m_Textures.push_back(texture);
        return *texture;
    }
    // The names in the order in which the manager visits its lights, for tests that compare that
    // order.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        GetLightManager().ForEachLight([&](Light& light) { names.push_back(light.GetName()); });
        return names;
    }
    std::vector<Texture2D*> m_Textures;
};

// Writes a bad value straight into the record of a spot light and lets CheckConsistency repair it.
// Writing through GetWritableSharedLightData does not clamp by itself, which is what lets the bad
// value in.
TEST_F(LightTest, ConsistencyClampsEverySettingIntoItsRange)
{
    struct Case
    {
        // Serves both as the light's name and as the label printed when the case fails.
        const char* what;
        void (*change)(SharedLightData&);
        bool (*holds)(const SharedLightData&);
    };
    // An inner angle of 50 falls to the outer angle's default of 30. Some cases settle two fields
    // at once: type 7 becomes a disc, which also puts lightmapping to 2. Lightmapping 3, which is
    // not a kept value, becomes 4.
    const Case cases[] = {
        {"spot angle 0", [](SharedLightData& d) { d.m_SpotAngle = 0.0f; }, [](const SharedLightData& d) { return d.m_SpotAngle == 1.0f; }},
        {"spot angle 200", [](SharedLightData& d) { d.m_SpotAngle = 200.0f; }, [](const SharedLightData& d) { return d.m_SpotAngle == 179.0f; }},
        {"inner above outer",
         [](SharedLightData& d) { d.m_InnerSpotAngle = 50.0f; },
         [](const SharedLightData& d) { return d.m_InnerSpotAngle == 30.0f; }},
        {"near plane 0, range 5",
         [](SharedLightData& d) {
             // The lowest near plane depends on the range. The two cases fit the smaller of 0.1
             // and a hundredth of the range: range 5 gives 0.05, while range 50 would give 0.5 and
             // so stops at 0.1.
             d.m_Shadows.m_NearPlane = 0.0f;
             d.m_Range = 5.0f;
         },
         [](const SharedLightData& d) { return std::fabs(d.m_Shadows.m_NearPlane - 0.05f) < 1e-7f; }},
        {"near plane 0, range 50",
         [](SharedLightData& d) {
             d.m_Shadows.m_NearPlane = 0.0f;
             d.m_Range = 50.0f;
         },
         [](const SharedLightData& d) { return d.m_Shadows.m_NearPlane == 0.1f; }},
        {"near plane 20",
         [](SharedLightData& d) { d.m_Shadows.m_NearPlane = 20.0f; },
         [](const SharedLightData& d) { return d.m_Shadows.m_NearPlane == 10.0f; }},
        {"negative range and intensity",
         [](SharedLightData& d) {
             // Each component of the area size is clamped by itself: x goes from -1 to 0 and y
             // keeps its 2.
             d.m_Range = -2.0f;
             d.m_Intensity = -1.0f;
             d.m_AreaSize = Vector2f(-1.0f, 2.0f);
         },
         [](const SharedLightData& d) { return d.m_Range == 0.0f && d.m_Intensity == 0.0f && d.m_AreaSize.x == 0.0f && d.m_AreaSize.y == 2.0f; }},
        {"type 7",
         [](SharedLightData& d) { d.m_Type = 7; },
         [](const SharedLightData& d) { return d.m_Type == kLightDisc && d.m_Lightmapping == 2; }},
        {"lightmapping 3", [](SharedLightData& d) { d.m_Lightmapping = 3; }, [](const SharedLightData& d) { return d.m_Lightmapping == 4; }},
        {"shadow values",
         [](SharedLightData& d) {
             // One value beyond each limit: bias 11 comes down to 10, strength 2 to 1, and the
             // normal bias and bounce intensity come up to 0.
             d.m_Shadows.m_Bias = 11.0f;
             d.m_Shadows.m_NormalBias = -1.0f;
             d.m_Shadows.m_Strength = 2.0f;
             d.m_BounceIntensity = -3.0f;
         },
         [](const SharedLightData& d) {
             return d.m_Shadows.m_Bias == 10.0f && d.m_Shadows.m_NormalBias == 0.0f && d.m_Shadows.m_Strength == 1.0f && d.m_BounceIntensity == 0.0f;
         }},
    };
    for (const Case& c : cases)
    {
        // A new light per case, so that a value changed by one case cannot influence the next.
        Light& light = NewLight(c.what, kLightSpot);
        c.change(light.GetWritableSharedLightData());
        light.CheckConsistency();
        EXPECT_TRUE(c.holds(light.GetSharedLightData())) << c.what;
    }
}

// A spot light refuses a cookie that is not square and reports it; a point light refuses a flat
// texture of whatever shape used here and says nothing.
TEST_F(LightTest, CookiesOfTheWrongShapeAreDropped)
{
    Light& spot = NewLight("Spot", kLightSpot);
    Light& point = NewLight("Point", kLightPoint);
    Texture2D& wide = NewCookie(256, 128);
    Texture2D& square = NewCookie(64, 64);
    {
        // This capture lives in its own block so that its one entry is out of the way when the
        // second capture, which must stay empty, begins.
        ScopedLogCapture capture;
        spot.GetWritableSharedLightData().m_Cookie = &wide;
        spot.CheckConsistency();
        EXPECT_TRUE(spot.GetSharedLightData().m_Cookie.IsNull());
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ("Spotlight cookies must be square (width and height must be equal)", capture.GetEntries()[0].message);
        EXPECT_EQ("./Runtime/Camera/SharedLightData.cpp", capture.GetEntries()[0].file);
        EXPECT_EQ(spot.GetInstanceID(), capture.GetEntries()[0].instanceID);
    }
    ScopedLogCapture capture;
    spot.GetWritableSharedLightData().m_Cookie = &square;
    spot.CheckConsistency();
    EXPECT_EQ(square.GetInstanceID(), spot.GetSharedLightData().m_Cookie.GetInstanceID());
    // m_HasCookie is a derived value, so Precalc has to run after the cookie was set before it can
    // be read.
    spot.Precalc();
    EXPECT_TRUE(spot.GetSharedLightData().m_HasCookie);
    // The same texture the spot light just kept, so its shape cannot be the reason why the point
    // light drops it.
    point.GetWritableSharedLightData().m_Cookie = &square;
    point.CheckConsistency();
    EXPECT_TRUE(point.GetSharedLightData().m_Cookie.IsNull());
    EXPECT_TRUE(capture.GetEntries().empty());
}

// The two intensity rules differ in where the conversion to linear happens. The gamma rule
// multiplies first and converts the product; the linear rule converts the colour first and
// multiplies afterwards. In both, alpha is multiplied but not converted.
TEST_F(LightTest, FinalColorFollowsTheIntensityRule)
{
    SharedLightData& data = NewLight().GetWritableSharedLightData();
    // Traced through the gamma rule with intensity 2: red 0.5 becomes 1, green 0.25 becomes 0.5
    // and blue 1 becomes 2, each then converted; alpha 0.5 becomes 1 as it is. The value returned
    // by ComputeFinalColor is compared with the red channel.
    data.m_Color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f);
    data.m_Intensity = 2.0f;
    data.m_UseColorTemperature = true;
    data.m_ColorTemperature = 2000.0f;
    // Gamma rule: the colour temperature has no effect.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(1.0f), data.ComputeFinalColor(false));
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), data.m_FinalColor.g);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(2.0f), data.m_FinalColor.b);
    EXPECT_FLOAT_EQ(1.0f, data.m_FinalColor.a);
    // Linear rule: the linear colour times the temperature's colour times the intensity.
    const ColorRGBAf kelvin = ColorTemperatureToRGB(2000.0f);
    EXPECT_FLOAT_EQ(kelvin.r * GammaToLinearSpace(0.5f) * 2.0f, data.ComputeFinalColor(true));
    EXPECT_FLOAT_EQ(kelvin.g * GammaToLinearSpace(0.25f) * 2.0f, data.m_FinalColor.g);
    EXPECT_FLOAT_EQ(kelvin.a * 0.5f * 2.0f, data.m_FinalColor.a);
}

// GetRange adds the extent of the emitting area to the range that was set, while m_Range keeps the
// set value.
TEST_F(LightTest, AreaLightsReachTheirAreaRange)
{
    Light& rectangle = NewLight("Rectangle", kLightRectangle);
    // Half the diagonal of a 3 by 4 rectangle is sqrt(1.5 * 1.5 + 2 * 2) = 2.5, so a range of 2
    // reaches 4.5.
    rectangle.GetWritableSharedLightData().m_AreaSize = Vector2f(3.0f, 4.0f);
    rectangle.SetRange(2.0f);
    EXPECT_FLOAT_EQ(4.5f, rectangle.GetRange());
    EXPECT_FLOAT_EQ(2.0f, rectangle.GetSharedLightData().m_Range);
    // The constants read the range set just now.
    EXPECT_FLOAT_EQ(4.5f, rectangle.GetSharedLightData().m_RenderConstants.range);
    Light& disc = NewLight("Disc", kLightDisc);
    // A disc takes half of x, here 1.5, and 1 + 1.5 = 2.5. The large y of 9 would show up in the
    // result if it took part.
    disc.GetWritableSharedLightData().m_AreaSize = Vector2f(3.0f, 9.0f);
    disc.SetRange(1.0f);
    EXPECT_FLOAT_EQ(2.5f, disc.GetRange());
}

// Checks the copy on write that lets a job read a record while the light goes on changing: a
// setter that finds a second holder leaves the old record alone and moves the light to a copy.
TEST_F(LightTest, ARecordAJobHoldsNeverChanges)
{
    Light& light = NewLight();
    const SharedLightData* held = &light.GetSharedLightData();
    // The extra reference plays the part of the job. The cast is needed because the getter returns
    // a const record, and the Release at the end balances it.
    const_cast<SharedLightData*>(held)->AddRef();
    light.SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NE(held, &light.GetSharedLightData());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), held->m_Color);
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), light.GetColor());
    // The copy starts with the light as its sole holder; it does not inherit the count of the
    // record it was made from.
    EXPECT_EQ(1, light.GetSharedLightData().GetRefCount());
    // Without another holder the light writes in place.
    const SharedLightData* own = &light.GetSharedLightData();
    // With a count of 1 the pointer stays the same, even though the value changes, here clamped
    // from -1 to 0.
    light.SetIntensity(-1.0f);
    EXPECT_EQ(own, &light.GetSharedLightData());
    EXPECT_EQ(0.0f, light.GetIntensity());
    const_cast<SharedLightData*>(held)->Release();
}

// The distances sit in an array outside the record, so copying the record must copy the array too.
// With a shared array, a change made through the new record would show in the one a job still
// holds.
TEST_F(LightTest, CopiesDuplicateTheLayerShadowCullDistances)
{
    Light& light = NewLight();
    // Zero for all layers but one, so the check on layer 3 shows that the contents came along and
    // not just an array.
    float distances[SharedLightData::kLayerCount] = {};
    distances[3] = 12.0f;
    light.GetWritableSharedLightData().SetLayerShadowCullDistances(distances);
    const SharedLightData* held = &light.GetSharedLightData();
    const_cast<SharedLightData*>(held)->AddRef();
    // Any setter would do here; it is the second reference that makes it copy the record.
    light.SetRange(4.0f);
    ASSERT_NE(nullptr, light.GetSharedLightData().GetLayerShadowCullDistances());
    EXPECT_NE(held->GetLayerShadowCullDistances(), light.GetSharedLightData().GetLayerShadowCullDistances());
    EXPECT_EQ(12.0f, light.GetSharedLightData().GetLayerShadowCullDistances()[3]);
    const_cast<SharedLightData*>(held)->Release();
    // Passing null takes the array away again, after which the getter returns null.
    light.GetWritableSharedLightData().SetLayerShadowCullDistances(nullptr);
    EXPECT_EQ(nullptr, light.GetSharedLightData().GetLayerShadowCullDistances());
}

// A negative range is raised to 0, and a shadow strength outside 0..1 is clamped with a warning. A
// strength of 0.5 lies inside and must leave the log empty.
TEST_F(LightTest, SettersClampWhatTheyMust)
{
    Light& light = NewLight();
    light.SetRange(-5.0f);
    EXPECT_EQ(0.0f, light.GetRange());
    ScopedLogCapture capture;
    light.SetShadowStrength(0.5f);
    EXPECT_EQ(0.5f, light.GetShadowStrength());
    EXPECT_TRUE(capture.GetEntries().empty());
    light.SetShadowStrength(2.0f);
    EXPECT_EQ(1.0f, light.GetShadowStrength());
    // NaN compares false with everything, so a clamp can easily let it through. Here it has to end
    // as 1 and be reported, which makes it the second entry after the one for 2.0.
    light.SetShadowStrength(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(1.0f, light.GetShadowStrength());
    ASSERT_EQ(2u, capture.GetEntries().size());
    EXPECT_EQ("Shadow strength 2.000000 was clamped to 0..1 range.", capture.GetEntries()[0].message);
    // The mode is a set of flags, so the warning flag is masked out instead of comparing the whole
    // value.
    EXPECT_EQ(kModeWarning, capture.GetEntries()[0].mode & kModeWarning);
    EXPECT_EQ(light.GetInstanceID(), capture.GetEntries()[0].instanceID);
}

// The position constant holds a place with w = 1 for the spot light and a direction with w = 0 for
// the directional one. The point light's spot angle of -1 and direction (1, 0, 0, 0) are what a
// light without a cone gets.
TEST_F(LightTest, RenderConstantsByType)
{
    Light& point = NewLight("Point", kLightPoint);
    point.SetRange(5.0f);
    const LightRenderConstants& p = point.GetSharedLightData().m_RenderConstants;
    EXPECT_FLOAT_EQ(1.0f, p.quadraticAttenuation);
    EXPECT_EQ(-1.0f, p.spotAngle);
    EXPECT_EQ(Vector4f(1, 0, 0, 0), p.spotDirection);

    Light& directional = NewLight("Sun", kLightDirectional);
    // The directional light is moved on purpose: its position constant still reads (0, 0, 1, 0),
    // so where it stands does not count.
    TransformOf(*directional.GetGameObject()).SetPosition(Vector3f(4, 5, 6));
    // Moving a transform does not rewrite the light's constants by itself; they follow when the
    // manager updates the changed lights.
    GetLightManager().UpdateChangedLights();
    const LightRenderConstants& d = directional.GetSharedLightData().m_RenderConstants;
    EXPECT_EQ(Vector4f(0, 0, 1, 0), d.position);
    EXPECT_EQ(0.0f, d.quadraticAttenuation);

    Light& spot = NewLight("Spot", kLightSpot);
    TransformOf(*spot.GetGameObject()).SetPosition(Vector3f(1, 2, 3));
    GetLightManager().UpdateChangedLights();
    const LightRenderConstants& s = spot.GetSharedLightData().m_RenderConstants;
    EXPECT_EQ(Vector4f(1, 2, 3, 1), s.position);
    EXPECT_EQ(Vector4f(0, 0, 1, 0), s.spotDirection);
    EXPECT_EQ(30.0f, s.spotAngle);

    // Under the gamma colour space the colour is converted.
    s_ColorSpace = kGammaColorSpace;
    SharedLightData& data = point.GetWritableSharedLightData();
    // 0.2140 is the linear value of gamma 0.5, so the conversion should bring back about 0.5.
    // Alpha stays at 1.
    data.m_FinalColor = ColorRGBAf(0.2140f, 0.2140f, 0.2140f, 1.0f);
    LightRenderConstants constants;
    SetupLightRenderConstants(data, constants);
    EXPECT_NEAR(0.5f, constants.color.r, 1e-3f);
    EXPECT_EQ(1.0f, constants.color.a);
    // With no colour space set the colour is passed on unconverted, as 0.2140.
    s_ColorSpace = kUninitializedColorSpace;
    SetupLightRenderConstants(data, constants);
    EXPECT_FLOAT_EQ(0.2140f, constants.color.g);

    // An unknown type keeps the earlier values but the type.
    ScopedLogCapture capture;
    // The constants are reused from the call above, which is how the test can see that the colour
    // was left as it was.
    data.m_Type = 9;
    SetupLightRenderConstants(data, constants);
    EXPECT_EQ(9, constants.type);
    EXPECT_FLOAT_EQ(0.2140f, constants.color.g);
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("Unsupported light type", capture.GetEntries()[0].message);
    EXPECT_EQ("./Runtime/Camera/LightUtil.cpp", capture.GetEntries()[0].file);
}

// Checks the state worked out from the type and the baking output, row by row.
TEST_F(LightTest, BakeStates)
{
    struct Case
    {
        int32_t type;
        bool isBaked;
        int32_t bakeType;
        int32_t mixedMode;
        int32_t expected;
    };
    // Area lights give 2 even when isBaked is false. Other types give 0 unless they are baked;
    // once baked, bake type 2 gives 2, and bake type 1 gives 1 with mixed mode 1 but 0 with mixed
    // mode 2.
    const Case cases[] = {
        {kLightDisc, false, 4, 2, 2},
        {kLightRectangle, false, 4, 2, 2},
        {kLightPoint, true, 2, 2, 2},
        {kLightPoint, true, 1, 1, 1},
        {kLightPoint, true, 1, 2, 0},
        {kLightPoint, false, 2, 2, 0},
        {kLightSpot, false, 4, 2, 0},
    };
    Light& light = NewLight();
    for (const Case& c : cases)
    {
        // One light serves all rows, because each row overwrites the type and the three baking
        // values the table lists.
        SharedLightData& data = light.GetWritableSharedLightData();
        data.m_Type = c.type;
        data.m_BakingOutput.isBaked = c.isBaked;
        data.m_BakingOutput.lightmapBakeMode = LightmapBakeMode{c.bakeType, c.mixedMode};
        EXPECT_EQ(c.expected, GetLightBakeState(data)) << c.type << " " << c.bakeType << " " << c.mixedMode;
    }
}

// The list follows the order of enabling, not of creation, and a listener is brought level with
// the list both when it joins and when it leaves.
TEST_F(LightTest, TheManagerListsLightsInEnablingOrderAndTellsItsListeners)
{
    Light& a = NewLight("A");
    Light& b = NewLight("B");
    Light& c = NewLight("C");
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Listed());
    // Disabling takes the light out of the list, and enabling it again appends it at the end, so
    // A, B, C turns into A, C, B.
    b.SetEnabled(false);
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), Listed());
    EXPECT_FALSE(GetLightManager().IsLightUpToDate(b));
    b.SetEnabled(true);
    EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), Listed());

    RecordingListener listener;
    GetLightManager().AddListener(&listener);
    // Adding the same listener twice must count once: it hears of each listed light a single time,
    // in list order.
    GetLightManager().AddListener(&listener);
    EXPECT_EQ((std::vector<std::string>{"added A", "added C", "added B"}), listener.events);
    listener.events.clear();
    c.SetIntensity(2.0f);
    a.SetEnabled(false);
    EXPECT_EQ((std::vector<std::string>{"changed C", "removed A"}), listener.events);
    listener.events.clear();
    GetLightManager().RemoveListener(&listener);
    // Removing reports the lights still listed, C and B, as removed; A went earlier when it was
    // disabled. The second removal does nothing. The listener is a local, so it has to be
    // unregistered before the test returns.
    GetLightManager().RemoveListener(&listener);
    EXPECT_EQ((std::vector<std::string>{"removed C", "removed B"}), listener.events);
}

// A move marks the light as out of date and leaves its record alone until someone asks for an
// update, either for all lights through the manager or for this light alone.
TEST_F(LightTest, MovedLightsAreBroughtUpToDateOnce)
{
    Light& light = NewLight();
    // A new light still waits for its first update, so this sets a known starting point.
    GetLightManager().UpdateChangedLights();
    EXPECT_TRUE(GetLightManager().IsLightUpToDate(light));
    Transform& transform = TransformOf(*light.GetGameObject());
    transform.SetPosition(Vector3f(1, 2, 3));
    EXPECT_FALSE(GetLightManager().IsLightUpToDate(light));
    // The record still shows the old place here, so code that needs the current one must call
    // EnsureTransformUpToDate first.
    EXPECT_EQ(Vector3f(0, 0, 0), light.GetSharedLightData().GetWorldPosition());
    light.EnsureTransformUpToDate();
    EXPECT_TRUE(GetLightManager().IsLightUpToDate(light));
    EXPECT_EQ(Vector3f(1, 2, 3), light.GetSharedLightData().GetWorldPosition());
    EXPECT_EQ(Vector4f(1, 2, 3, 1), light.GetSharedLightData().m_RenderConstants.position);
    // Nothing moved since: no record is replaced.
    const SharedLightData* record = &light.GetSharedLightData();
    // The extra reference turns any write into a visible one: the light would have to copy the
    // record, and the pointer compared below would change.
    const_cast<SharedLightData*>(record)->AddRef();
    GetLightManager().UpdateChangedLights();
    EXPECT_EQ(record, &light.GetSharedLightData());
    const_cast<SharedLightData*>(record)->Release();
}

// A light takes a halo or flare entry when it needs one, gives both back when it is disabled, and
// copes with a halo manager that has no room.
TEST_F(LightTest, HaloAndFlareEntriesExistWhileTheLightAsksForThem)
{
    RecordingEffects effects;
    SetLightHaloRegistry(&effects);
    SetLightFlareRegistry(&effects);
    // The expected size and colour use the halo strength from these settings, 0.5 by default, so
    // the object must be in the manager table before the halo is switched on.
    RenderSettings& settings = Produce<RenderSettings>();
    settings.Reset();
    m_Objects.push_back(&settings);
    SetManagerPtrInTable(kRenderSettingsSlot, &settings);

    Light& light = NewLight("Halo", kLightDirectional);
    // Layer 4 reaches the halo as a mask with that one bit set, 1 << 4 = 16.
    light.GetGameObject()->SetLayer(4);
    light.SetDrawHalo(true);
    EXPECT_EQ(7, light.GetHaloHandle());
    EXPECT_EQ(16u, effects.haloLayers);
    // Size: halo strength times the range; colour: white times the strength in gamma space.
    EXPECT_FLOAT_EQ(0.5f * 10.0f, effects.haloSize);
    // Linear 0.5 is about 0.735 in gamma space; times 255 plus a half for rounding that gives 188.
    // Alpha is scaled by the strength like the colour and so has the same value.
    const uint8_t expected = uint8_t(LinearToGammaSpace(0.5f) * 255.0f + 0.5f);
    EXPECT_EQ(expected, effects.haloColor.r);
    EXPECT_EQ(expected, effects.haloColor.a);

    // A texture stands in for the flare. The recording registry never looks into the object, so a
    // valid instance ID is enough.
    Object& flare = Produce<Texture2D>();
    m_Objects.push_back(&flare);
    light.SetFlare(PPtr<Flare>(flare.GetInstanceID()));
    light.SetupFlare();
    EXPECT_EQ(3, light.GetFlareHandle());
    EXPECT_EQ(1, effects.flareSystem);
    EXPECT_TRUE(effects.flareDirectional);
    EXPECT_EQ(6u, effects.flareIgnored);
    EXPECT_EQ(1.0f, effects.flareBrightness);

    // Both entries are released and both handles go back to their "none" values, so a later
    // enabling has to ask for new ones.
    light.SetEnabled(false);
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ(-1, light.GetFlareHandle());
    EXPECT_EQ(std::vector<int32_t>{7}, effects.deletedHalos);
    EXPECT_EQ(std::vector<int32_t>{3}, effects.freedFlares);

    // A manager without room leaves the light without a halo, silently.
    light.SetEnabled(true);
    // The change comes after the light was enabled again, so the halo has to be switched off and
    // on to make the light ask anew and receive 0.
    effects.nextHalo = 0;
    light.SetDrawHalo(false);
    light.SetDrawHalo(true);
    EXPECT_EQ(0, light.GetHaloHandle());
    SetManagerPtrInTable(kRenderSettingsSlot, nullptr);
}

// Drives a light through animated properties, where each value is a float, and checks how it is
// turned into the light's own setting and read back.
TEST_F(LightTest, TheAnimationBindingDrivesTheLight)
{
    LightPropertyBinding binding;
    // Binding takes two steps: the property name is turned into a generic binding, which is then
    // tied to this light and stored in the curve. It counts as bound when both succeed.
    auto bind = [&](Light& light, const char* name, BoundCurve& curve) {
        GenericBinding generic;
        return binding.GenerateBinding(core::string(name, kMemString), false, generic) && binding.BindValue(light, generic, curve) != nullptr;
    };
    GenericBinding none;
    // A colour is animated one channel at a time, so the name without a channel is refused. Names
    // are also case-sensitive, as the next line shows.
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_Color", kMemString), false, none));
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_color.g", kMemString), false, none));

    Light& light = NewLight();
    light.SetColor(ColorRGBAf(0.25f, 1.0f, 0.75f, 1.0f));
    BoundCurve green, halo, range, strength, temperature;
    ASSERT_TRUE(bind(light, "m_Color.g", green));
    // Writing one channel must keep the other three and also refresh the derived final colour, as
    // a setter would.
    binding.SetFloatValue(green, 0.5f);
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), light.GetColor());
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), light.GetSharedLightData().m_FinalColor.g);
    EXPECT_EQ(0.5f, binding.GetFloatValue(green));

    ASSERT_TRUE(bind(light, "m_DrawHalo", halo));
    // A switch driven by a float is on when the value is far enough from 0 in either direction:
    // 0.002 and -0.5 turn it on, 0.0005 and 0 turn it off. It then reads back as 1 or 0, not as
    // the number written.
    const std::pair<float, bool> halos[] = {{0.002f, true}, {0.0005f, false}, {-0.5f, true}, {0.0f, false}};
    for (const auto& [value, on] : halos)
    {
        binding.SetFloatValue(halo, value);
        EXPECT_EQ(on, light.GetDrawHalo()) << value;
        EXPECT_EQ(on ? 1.0f : 0.0f, binding.GetFloatValue(halo));
    }

    ASSERT_TRUE(bind(light, "m_Range", range));
    binding.SetFloatValue(range, -3.0f);
    EXPECT_EQ(0.0f, light.GetSharedLightData().m_Range);
    Light& disc = NewLight("Disc", kLightDisc);
    BoundCurve discRange;
    ASSERT_TRUE(bind(disc, "m_Range", discRange));
    // Reading a disc's range gives the reach, not the number written: 2 comes back as 2.5, the
    // half unit being the disc's default extent. Writing back a value that was read would
    // therefore enlarge the range.
    binding.SetFloatValue(discRange, 2.0f);
    EXPECT_FLOAT_EQ(2.5f, binding.GetFloatValue(discRange));

    ASSERT_TRUE(bind(light, "m_Shadows.m_Strength", strength));
    binding.SetFloatValue(strength, 2.0f);
    // The binding stores the strength as it comes, so 2 stays 2, whereas SetShadowStrength would
    // have made it 1.
    EXPECT_EQ(2.0f, light.GetShadowStrength());

    ASSERT_TRUE(bind(light, "m_ColorTemperature", temperature));
    EXPECT_EQ(1.0f, binding.GetFloatValue(temperature));
    binding.SetFloatValue(temperature, 0.0005f);
    EXPECT_EQ(0.0f, light.GetColorTemperature());
    EXPECT_EQ(0.0f, binding.GetFloatValue(temperature));
}

// Initialising creates and registers the binding only when an animation module is set, and
// cleaning up undoes both.
TEST_F(LightTest, TheBindingExistsWhileTheAnimationModuleIsPresent)
{
    class RecordingAnimation : public IAnimation
    {
    public:
        void RegisterAnimationBinding(const ClassType& type, int32_t kind, IAnimationBinding* binding) override
        {
            registered = &type;
            registeredKind = kind;
            last = binding;
        }
        const ClassType* registered = nullptr;
        int32_t registeredKind = 0;
        IAnimationBinding* last = nullptr;
    };
    // The first half depends on no module being set, so that is made sure of before anything else.
    ASSERT_EQ(nullptr, GetIAnimation());
    InitializeLightAnimationBinding();
    EXPECT_EQ(nullptr, GetLightAnimationBinding());
    RecordingAnimation animation;
    SetIAnimation(&animation);
    InitializeLightAnimationBinding();
    ASSERT_NE(nullptr, GetLightAnimationBinding());
    EXPECT_EQ(&Light::GetClassTypeStatic(), animation.registered);
    EXPECT_EQ(25, animation.registeredKind);
    EXPECT_EQ(14, GetLightAnimationBinding()->GetProperties().GetPropertyCount());
    CleanupLightAnimationBinding();
    EXPECT_EQ(nullptr, GetLightAnimationBinding());
    // Cleaning up registers null in the binding's place, so the module is not left with a pointer
    // to a destroyed object. The module must still be set at that moment.
    EXPECT_EQ(nullptr, animation.last);
    // The module is a local of this test, so the global pointer to it has to go before the test
    // returns.
    SetIAnimation(nullptr);
}

// Stores a light once and reads the same data back under several version numbers, so each upgrade
// step can be compared with the untouched current form.
TEST_F(LightTest, StoredFormRoundTripsAndOlderVersionsAreUpgraded)
{
    Light& light = NewLight("Stored", kLightSpot);
    // The values set here differ from the defaults, so a field that was not read cannot pass for
    // one that was.
    light.SetSpotAngle(50.0f);
    light.SetIntensity(0.4f);
    light.GetWritableSharedLightData().m_BakingOutput.occlusionMaskChannel = 2;
    light.GetWritableSharedLightData().m_UseColorTemperature = true;
    light.GetWritableSharedLightData().m_ColorTemperature = 3000.0f;
    serialize_test::StoredForm form = serialize_test::StoreObject(light);
    EXPECT_EQ(uint32_t(kMetaFlowStyle), serialize_test::Find(form.tree, {"m_AreaSize"}).GetNode().m_MetaFlag & kMetaFlowStyle);
    EXPECT_EQ(9, form.tree.GetNode(0).m_Version);
    EXPECT_EQ(2, serialize_test::Find(form.tree, {"m_BakingOutput"}).GetNode().m_Version);

    // What a load under the given version should produce; the fields not listed are checked by
    // rules in the loop.
    struct Case
    {
        int16_t version;
        float intensity;
        float innerAngle;
        float cookieSize;
    };
    // Versions before 9 get their inner angle from the outer one instead of from the stored field.
    const float defaultInner = GetDefaultInnerSpotAngle(50.0f);
    const Case cases[] = {
        {9, 0.4f, light.GetSharedLightData().m_InnerSpotAngle, 10.0f},
        {8, 0.4f, defaultInner, 10.0f},
        {5, LinearToGammaSpace(0.8f), defaultInner, 10.0f},
        {2, LinearToGammaSpace(0.8f), defaultInner, 100.0f},
    };
    for (const Case& c : cases)
    {
        // Just the version number is rewritten; the fields stay in the current layout. For 5 and 2
        // the loader doubles the intensity and converts it to gamma space: 0.4 becomes 0.8 and
        // then about 0.906. Version 2 also replaces the cookie size of 10 with 100.
        form.tree.GetNode(0).m_Version = c.version;
        Light& loaded = NewLight("Loaded");
        serialize_test::ReadObjectTolerantly(form, loaded);
        const SharedLightData& data = loaded.GetSharedLightData();
        EXPECT_FLOAT_EQ(c.intensity, data.m_Intensity) << c.version;
        EXPECT_FLOAT_EQ(c.innerAngle, data.m_InnerSpotAngle) << c.version;
        EXPECT_FLOAT_EQ(c.cookieSize, data.m_CookieSize) << c.version;
        EXPECT_EQ(c.version >= 8, data.m_UseColorTemperature) << c.version;
        // For the older versions tested the stored 3000 is ignored and the default of 6570 stands,
        // with the colour temperature switched off.
        EXPECT_EQ(c.version >= 8 ? 3000.0f : 6570.0f, data.m_ColorTemperature) << c.version;
        EXPECT_EQ(c.version >= 7 ? 2 : -1, data.m_BakingOutput.occlusionMaskChannel) << c.version;
        EXPECT_EQ(kLightSpot, data.m_Type);
        EXPECT_EQ(50.0f, data.m_SpotAngle);
    }

    // Version 8 rectangle lights derive their range from the intensity; a dim one gets 0.
    Light& rectangle = NewLight("Rectangle", kLightRectangle);
    rectangle.GetWritableSharedLightData().m_AreaSize = Vector2f(2.0f, 4.0f);
    // Intensity and the range expected for a 2 by 4 area. The 0.001 case shows that small but
    // positive intensities are cut to 0 as well, not just 0 itself.
    const std::pair<float, float> ranges[] = {{0.0f, 0.0f}, {0.001f, 0.0f}, {0.05f, 6.0f}};
    for (const auto& [intensity, range] : ranges)
    {
        rectangle.GetWritableSharedLightData().m_Intensity = intensity;
        // Stored anew in each round, since the upgrade works from the intensity found in the
        // stored data.
        serialize_test::StoredForm old = serialize_test::StoreObject(rectangle);
        old.tree.GetNode(0).m_Version = 8;
        Light& loaded = NewLight("Loaded");
        serialize_test::ReadObjectTolerantly(old, loaded);
        EXPECT_FLOAT_EQ(range, loaded.GetSharedLightData().m_Range) << intensity;
    }
}

// The layout of the baking output before its bake mode: a mask after the current fields.
struct OldBakingOutput
{
    // Carries the name of the current type, so that the reader takes this data for an earlier
    // version of it.
    static constexpr const char* kSerializedTypeName = "LightBakingOutput";
    // This and the channel below are valid-looking values on purpose: the test expects -1 for
    // both, which shows that the stored ones are discarded.
    int32_t probeOcclusionLightIndex = 5;
    int32_t occlusionMaskChannel = 1;
    LightmapBakeMode lightmapBakeMode;
    bool isBaked = false;
    int32_t lightmapBakeMask = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current layout is version 2, so 1 is what sends the reader down the upgrade path.
        transfer.SetVersion(1);
        transfer.Transfer(probeOcclusionLightIndex, "probeOcclusionLightIndex");
        transfer.Transfer(occlusionMaskChannel, "occlusionMaskChannel");
        transfer.Transfer(lightmapBakeMode, "lightmapBakeMode");
        transfer.Transfer(isBaked, "isBaked");
        // The bool takes a single byte; aligning puts the following mask back on a four-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(lightmapBakeMask, "lightmapBakeMask");
    }
};

// The shadow map's size is shifted right by 3 minus the light's resolution level (-1: the quality
// level's): a stored level outside -1..3 (-100 once shifted by 103, 2^31 - 1 below, -2^31
// overflowed the shift) is reported and read as -1; each level in range is kept.
TEST_F(LightTest, AStoredShadowResolutionOutsideTheLevelsIsReportedAndReadAsTheQualitys)
{
    ShadowCullingCameraData camera;
    camera.pixelWidth = 100.0f;
    camera.pixelHeight = 80.0f;
    const ShadowSettingsSnapshot settings;
    // With the quality level at 3, level 0 shifts by 3 and 512 >> 3 = 64, while level 3 shifts by
    // 0 and keeps 512. Level -1 takes the quality's 3 and so gives 512 too.
    const struct
    {
        int32_t stored;
        int32_t read;
        int32_t size; // of a directional light's map at quality level 3
        const char* report;
    } cases[] = {
        {-1, -1, 512, nullptr},
        {0, 0, 64, nullptr},
        {3, 3, 512, nullptr},
        {-100, -1, 512, "Light 'Sun' has an invalid m_Shadows.m_Resolution (-100); -1 is used"},
        {-2, -1, 512, "Light 'Sun' has an invalid m_Shadows.m_Resolution (-2); -1 is used"},
        {4, -1, 512, "Light 'Sun' has an invalid m_Shadows.m_Resolution (4); -1 is used"},
        {std::numeric_limits<int32_t>::min(), -1, 512, "Light 'Sun' has an invalid m_Shadows.m_Resolution (-2147483648); -1 is used"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        Light& light = NewLight("Sun", kLightDirectional);
        // Written into the record directly and stored without a consistency check, so that the bad
        // level really ends up in the stored data.
        light.GetWritableSharedLightData().m_Shadows.m_Resolution = c.stored;
        const serialize_test::StoredForm form = serialize_test::StoreObject(light);
        // The report names the light being loaded, so this one must be called "Sun" as well.
        Light& loaded = NewLight("Sun");
        {
            ScopedLogCapture log;
            serialize_test::ReadObjectTolerantly(form, loaded);
            // An assertion that stops the test, because the message check below reads entry 0.
            ASSERT_EQ(c.report != nullptr ? 1u : 0u, log.GetEntries().size());
            if (c.report != nullptr)
            {
                EXPECT_EQ(c.report, log.GetEntries()[0].message);
            }
        }
        const int32_t level = loaded.GetSharedLightData().m_Shadows.m_Resolution;
        EXPECT_EQ(c.read, level);
        EXPECT_EQ(c.size, CalculateShadowMapSize(camera, kLightDirectional, Vector2f(1, 1), GetShadowResolutionShift(level, 3), -1, settings));
    }
}

// Older data described the baking in a single mask; reading it must rebuild the bake type, the
// mixed mode and isBaked from that mask alone.
TEST_F(LightTest, OldBakingOutputsAreRebuiltFromTheirMask)
{
    struct Case
    {
        int32_t mask;
        int32_t bakeType;
        int32_t mixedMode;
        bool baked;
    };
    // One low bit per row, from 1 to 16, picks the pair of modes. The first four mean baked and 16
    // means not baked. Bit 17 on top of bit 0 changes the result from 4 and 2 to 1 and 0.
    const Case cases[] = {
        {1 | (1 << 17), 1, 0, true},
        {1, 4, 2, true},
        {2, 2, 2, true},
        {4, 1, 1, true},
        {8, 1, 2, true},
        {16, 4, 2, false},
    };
    for (const Case& c : cases)
    {
        OldBakingOutput old;
        // isBaked keeps its stored value of false in all rows, so a true result can only come from
        // the mask.
        old.lightmapBakeMask = c.mask;
        const serialize_test::StoredForm form = serialize_test::Store(old);
        LightBakingOutput read;
        serialize_test::ReadTolerantly(form, read);
        EXPECT_EQ(c.bakeType, read.lightmapBakeMode.lightmapBakeType) << c.mask;
        EXPECT_EQ(c.mixedMode, read.lightmapBakeMode.mixedLightingMode) << c.mask;
        EXPECT_EQ(c.baked, read.isBaked) << c.mask;
        EXPECT_EQ(-1, read.probeOcclusionLightIndex);
        EXPECT_EQ(-1, read.occlusionMaskChannel);
    }
}

// Larger keys come first: the integer key decides, then the float key, and the distance to the
// given point settles ties.
TEST_F(LightTest, LightRecordsSortByKeysThenByDistance)
{
    // Looked up by light index, giving distances of 10, 1, 5 and 2 from the origin.
    const Vector3f positions[] = {Vector3f(10, 0, 0), Vector3f(1, 0, 0), Vector3f(5, 0, 0), Vector3f(2, 0, 0)};
    LightSortRecord records[] = {
        {0, 1.0f, 0, 0},
        {1, 1.000001f, 0, 0}, // equal to the first within the tolerance: nearer wins
        {2, 3.0f, 0, 0},
        {3, 0.5f, 1, 0}, // the integer key decides first
    };
    SortLightRecords(records, 4, positions, Vector3f(0, 0, 0));
    // Light 3 leads in spite of its smallest float key, then light 2 with 3.0. Lights 0 and 1 tie,
    // and light 1 at distance 1 goes before light 0 at distance 10.
    EXPECT_EQ(3, records[0].lightIndex);
    EXPECT_EQ(2, records[1].lightIndex);
    EXPECT_EQ(1, records[2].lightIndex);
    EXPECT_EQ(0, records[3].lightIndex);
}

// Turns light rectangles given as fractions of the viewport into pixel scissors, first for a
// single view and then for both eyes at once.
TEST_F(LightTest, LightPassScissorsPerEyeAndForBothEyes)
{
    RecordingGfxDevice device;
    const Rectf rects[2] = {Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(0.5f, 0.0f, 0.25f, 0.25f)};
    SetLightScissorRect(rects, true, Rectf(10, 20, 100, 40), true, 200, 40, device);
    // With both flags true the viewport's origin is added: x = 10 + 0.25 * 100 = 35 and y = 20 +
    // 0.5 * 40 = 40, with a size of 50 by 10. With both false, as next, the origin is left out and
    // the result starts at 25, 20.
    EXPECT_EQ((RectInt{35, 40, 50, 10}), device.m_Scissor);
    SetLightScissorRect(rects, false, Rectf(10, 20, 100, 40), false, 200, 40, device);
    EXPECT_EQ((RectInt{25, 20, 50, 10}), device.m_Scissor);
    SetScissorEnabled(false, RectInt{}, device);
    EXPECT_FALSE(device.m_ScissorEnabled);
    SetScissorEnabled(true, RectInt{1, 2, 3, 4}, device);
    EXPECT_EQ((RectInt{1, 2, 3, 4}), device.m_Scissor);

    // Double-wide: the union for both eyes, the right one moved by half the target.
    device.SetSinglePassStereo(1);
    ASSERT_EQ(1, device.GetState().stereoMode);
    SetLightScissorRect(rects, false, Rectf(0, 0, 100, 40), false, 200, 40, device);
    // The union spans 0.25 to 0.75 across and 0 to 0.75 down, which is 50 by 30 pixels at 25, 0.
    // Half of the 200 pixel target moves the right eye to 125.
    EXPECT_EQ((RectInt{25, 0, 50, 30}), device.GetStereoExtension().GetEyeScissorRect(0));
    EXPECT_EQ((RectInt{125, 0, 50, 30}), device.GetStereoExtension().GetEyeScissorRect(1));
    // An empty rectangle takes no part in the union.
    const Rectf oneEmpty[2] = {Rectf(0.5f, 0.5f, 0.0f, 0.5f), Rectf(0.5f, 0.0f, 0.25f, 0.25f)};
    SetLightScissorRect(oneEmpty, false, Rectf(0, 0, 100, 40), false, 200, 40, device);
    // Had the empty rectangle counted, its vertical span up to 1 would have stretched the height
    // from 10 to 40.
    EXPECT_EQ((RectInt{50, 0, 25, 10}), device.GetStereoExtension().GetEyeScissorRect(0));
    device.SetSinglePassStereo(0);
}

// Checks what the culling query lists and how long the listed records stay valid.
TEST_F(LightTest, CullingSeesTheListedLights)
{
    // Culling tests install queries of their own.
    InstallLightCullingSource();
    Light& point = NewLight("Point", kLightPoint);
    // No update is asked for here, yet the query must report the new position.
    TransformOf(*point.GetGameObject()).SetPosition(Vector3f(1, 2, 3));
    point.SetIntensity(2.0f);
    Light& disc = NewLight("Disc", kLightDisc);
    // A disabled light is not in the manager's list, so the query returns two lights and not
    // three.
    NewLight("Off").SetEnabled(false);
    const CullingLight* lights = nullptr;
    int32_t count = 0;
    GetCullingLights(lights, count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(point.GetInstanceID(), lights[0].instanceID);
    EXPECT_EQ(Vector3f(1, 2, 3), lights[0].GetPosition());
    EXPECT_EQ(2.0f, lights[0].intensity);
    EXPECT_FALSE(lights[0].bakedOnly);
    EXPECT_EQ(disc.GetInstanceID(), lights[1].instanceID);
    EXPECT_TRUE(lights[1].bakedOnly);
    // Even a mask with all bits set does not make a light that is only baked take part in culling.
    EXPECT_FALSE(IsLightActiveForCulling(lights[1], ~0u));

    // Each listed record is held until the next query: a change meanwhile leaves the one culling
    // saw as it was, and the next query lists the new one.
    const SharedLightData* held = lights[0].sharedLight;
    ASSERT_EQ(&point.GetSharedLightData(), held);
    // One reference belongs to the light and one to the culling list, which is why the next setter
    // has to copy the record.
    EXPECT_EQ(2, held->GetRefCount());
    point.SetIntensity(3.0f);
    EXPECT_NE(held, &point.GetSharedLightData());
    EXPECT_EQ(2.0f, held->m_Intensity);
    // This query drops the references of the last one, so the old record must not be read through
    // held from here on.
    GetCullingLights(lights, count);
    EXPECT_EQ(&point.GetSharedLightData(), lights[0].sharedLight);
    EXPECT_EQ(2, point.GetSharedLightData().GetRefCount());

    // The light constants read the same record.
    LightShaderData shading;
    FillLightShaderData(point.GetSharedLightData(), shading);
    EXPECT_EQ(Vector3f(1, 2, 3), shading.worldPosition);
    EXPECT_EQ(point.GetSharedLightData().m_FinalColor, shading.finalColor);
    EXPECT_EQ(10.0f, shading.range);
    EXPECT_FALSE(shading.HasCookie());
}
}
