/*
 * Checks how a renderer's light list is split into main, per-pixel, vertex and SH lights, and
 * which constants and keywords the vertex-lit path sets from them. The fixture makes shared light
 * records, turns a short description into active lights plus an index list, and builds one block
 * into a buffer it owns. The tests compare that block, or the built-in shader values after a setup
 * call, with numbers worked out by hand or with the same helper functions. Build has to run before
 * Block, and a block points into the fixture's lights, so it is only valid while those stay in
 * place.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Lighting/ForwardLightsBlock.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

namespace
{
// One light of a case: its type, importance key, render mode and cookie.
struct CaseLight
{
    int32_t type;
    // Goes into the light list as it is. Build does not sort, so a case has to name its lights in
    // the order the block builder should meet them.
    float key;
    int32_t renderMode = 0;
    bool cookie = false;
};

// Lights with shared records of their own, placed along x (directional lights point down z).
class ForwardLightsBlockTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // One Release per record, matching its one creation in NewShared.
        for (SharedLightData* data : m_Shared)
            data->Release();
    }
    // Makes a record and keeps it for TearDown. The render constants are derived from the fields
    // set just before, so a test that later changes such a field has to call
    // SetupLightRenderConstants again, as the spot light test does after setting its angle.
    SharedLightData& NewShared(int32_t type, const Vector3f& position, float range, const ColorRGBAf& color)
    {
        SharedLightData* data = VZ_NEW(SharedLightData, kMemDefault)(kMemDefault);
        data->Reset();
        data->m_Type = type;
        data->m_Range = range;
        data->m_FinalColor = color;
        data->m_WorldMatrix.SetTranslate(position);
        SetupLightRenderConstants(*data, data->m_RenderConstants);
        m_Shared.push_back(data);
        return *data;
    }
    // The active lights of the case (directional ones in the first section) and its list.
    void Build(const std::vector<CaseLight>& lights, bool mainCandidate)
    {
        // A test may call Build repeatedly. Lights and list start afresh, but m_Shared keeps
        // growing, so m_Shared[i] belongs to light i only after the first Build of a test.
        m_Lights.Clear();
        m_List.clear();
        for (size_t i = 0; i < lights.size(); ++i)
        {
            const CaseLight& c = lights[i];
            CullingLight light;
            light.type = c.type;
            light.renderMode = c.renderMode;
            light.hasCookie = c.cookie;
            // Light i stands at (i, 0, 2) with range 10, so the box Block places at the origin is
            // within reach of the lights in these cases.
            light.sharedLight = &NewShared(c.type, Vector3f(float(i), 0, 2), 10.0f, ColorRGBAf(1, 1, 1, 1));
            m_Lights.Add(c.type == CullingLight::kDirectional ? ActiveLights::kDirectional : ActiveLights::kPoint,
                         light,
                         1.0f,
                         Sphere(light.GetPosition(), 10.0f),
                         AABB::zero);
            // The list stores i as the light's index. Directional lights go to the first section,
            // so a case must name them ahead of its point lights or the indices would no longer
            // match.
            m_List.push_back({int32_t(i), c.key});
        }
        // The candidate is light 0 or none. It is only a proposal: the cookie case offers light 0
        // and still expects light 1 as main.
        m_Lights.mainLightIndex = mainCandidate ? 0 : -1;
    }
    // Builds one block for a small box at the origin, with no property sheet and no off-screen
    // filtering. The result refers into m_Buffer, which the next call clears, so finish with one
    // block before asking for another.
    const ForwardLightsBlock& Block(const ForwardLightingSettings& settings)
    {
        m_Buffer.clear();
        ForwardLightsNodeData node;
        node.bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        const size_t offset =
            BuildForwardLightsBlock(m_Buffer, m_List.data(), int32_t(m_List.size()), m_Lights, node, nullptr, false, settings, 0.0f);
        return GetForwardLightsBlock(m_Buffer, offset);
    }
    // The light indices of the block's pointers, as "0 1 | 1 2 3" (per-pixel | vertex).
    std::string Assigned(const ForwardLightsBlock& block) const
    {
        std::string text;
        for (int32_t i = 0; i < block.GetLightCount(); ++i)
        {
            // The bar goes in front of the first vertex light. With no per-pixel lights that is at
            // i = 0, which gives "| 0 1 2 3 ".
            if (i == block.pixelLightCount)
                text += "| ";
            // The block stores pointers into m_Lights.lights, so subtracting the array's start
            // gives the light's index back.
            text += std::to_string(block.GetLights()[i] - m_Lights.lights.data()) + " ";
        }
        // Without vertex lights the loop ends before i reaches pixelLightCount, so the bar is
        // added here, as in "0 | ".
        if (block.vertexLightCount == 0)
            text += "| ";
        return text;
    }

    // Holds the records until TearDown, because the active lights of the current case point at
    // them.
    std::vector<SharedLightData*> m_Shared;
    ActiveLights m_Lights{kMemDefault};
    std::vector<LightIndexEntry> m_List;
    dynamic_array<uint8_t> m_Buffer{kMemDefault};
};

constexpr int32_t kPoint = CullingLight::kPoint;
constexpr int32_t kDirectional = CullingLight::kDirectional;
}

// The assignment table: which lights become main, per-pixel, vertex or SH lights, and the fades.
TEST_F(ForwardLightsBlockTest, LightsAreAssignedAsTheTableSays)
{
    struct Case
    {
        const char* what;
        std::vector<CaseLight> lights;
        int32_t budget;
        uint8_t flags;
        bool mainCandidate;
        const char* assigned; // per-pixel | vertex
        int32_t main;         // light index, -1 none
        float pixelFade;
        float vertexFade;
    };
    // The last light inside the budget fades by where its key lies between the first key left out
    // and the key before it. Keys 10, 8, 6 with budget 2 give 2 / 4.001 = 0.49988.
    const float fadeOfSecond = (8.0f - 6.0f) / (10.0f - 6.0f + 0.001f);
    // The same formula for the fourth vertex light: keys 4, 3, 2 give 1 / 2.001, about 0.49975.
    const float fadeOfFourth = (3.0f - 2.0f) / (4.0f - 2.0f + 0.001f);
    // In the first case light 1 is listed twice, per-pixel and vertex, because it is only partly
    // faded in. Keys 1000 apart would give about 0.5 by the same formula, but that case expects a
    // fade of 1 and no second listing. In vertex-lit mode the main candidate becomes an ordinary
    // vertex light, so main is -1 there.
    const Case cases[] = {
        {"budget 2, five automatic point lights: the second also fades in as the first vertex light",
         {{kPoint, 10}, {kPoint, 8}, {kPoint, 6}, {kPoint, 4}, {kPoint, 2}},
         2,
         0,
         false,
         "0 1 | 1 2 3 4 ",
         -1,
         fadeOfSecond,
         1.0f},
        {"a light of render mode 1 is per-pixel over the budget",
         {{kPoint, 1012}, {kPoint, 11}, {kPoint, 1005, 1}},
         1,
         0,
         false,
         "0 2 | 1 ",
         -1,
         1.0f,
         1.0f},
        {"six vertex-worthy lights: the fifth and sixth go to the SH",
         {{kPoint, 6}, {kPoint, 5}, {kPoint, 4}, {kPoint, 3}, {kPoint, 2}, {kPoint, 1}},
         0,
         0,
         false,
         "| 0 1 2 3 ",
         -1,
         1.0f,
         fadeOfFourth},
        {"a directional light with a cookie is never the main light",
         {{kDirectional, 5, 0, true}, {kDirectional, 3}},
         4,
         0,
         true,
         "0 | ",
         1,
         1.0f,
         1.0f},
        {"keys 1000 apart keep the fade at 1 and insert nothing",
         {{kPoint, 3000}, {kPoint, 2000}, {kPoint, 1000}},
         2,
         0,
         false,
         "0 1 | 2 ",
         -1,
         1.0f,
         1.0f},
        {"the main-light candidate is main and skipped in the list", {{kDirectional, 9}, {kPoint, 4}}, 1, 0, true, "1 | ", 0, 1.0f, 1.0f},
        {"render mode 2 lights are never per-pixel", {{kPoint, 9, 2}, {kPoint, 4}}, 1, 0, false, "1 | 0 ", -1, 1.0f, 1.0f},
        {"no per-pixel lights beyond the main light",
         {{kDirectional, 9}, {kPoint, 4}},
         4,
         ForwardLightingSettings::kNoExtraPixelLights,
         true,
         "| 1 ",
         0,
         1.0f,
         1.0f},
        {"only main and per-pixel lights",
         {{kPoint, 9}, {kPoint, 4}},
         1,
         ForwardLightingSettings::kOnlyMainAndPixelLights,
         false,
         "0 | ",
         -1,
         1.0f,
         1.0f},
        {"vertex-lit mode: the first eight lights, all vertex lights",
         {{kDirectional, 9}, {kPoint, 8}, {kPoint, 7}, {kPoint, 6}, {kPoint, 5}, {kPoint, 4}, {kPoint, 3}, {kPoint, 2}, {kPoint, 1}},
         4,
         ForwardLightingSettings::kVertexLitMode,
         true,
         "| 0 1 2 3 4 5 6 7 ",
         -1,
         1.0f,
         1.0f},
        {"no lights at all", {{kDirectional, 9}, {kPoint, 4}}, 4, ForwardLightingSettings::kNoLights, true, "| ", -1, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build(c.lights, c.mainCandidate);
        ForwardLightingSettings settings;
        settings.pixelLightBudget = c.budget;
        settings.flags = c.flags;
        settings.ambientSH.SetZero();
        const ForwardLightsBlock& block = Block(settings);
        EXPECT_EQ(c.assigned, Assigned(block));
        // Compares addresses: the block has to point at the entry in m_Lights itself, not at an
        // equal copy.
        EXPECT_EQ(c.main < 0 ? nullptr : &m_Lights.lights[size_t(c.main)], block.mainLight);
        EXPECT_NEAR(c.pixelFade, block.pixelLightFade, 1e-6f);
        EXPECT_NEAR(c.vertexFade, block.vertexLightFade, 1e-6f);
        EXPECT_FLOAT_EQ(1.0f, block.mainLightOcclusion);
        // The settings carry no probe functions, so the lights are expected to be unoccluded.
        for (int32_t i = 0; i < block.GetLightCount(); ++i)
            EXPECT_FLOAT_EQ(1.0f, block.GetOcclusions()[i]);
    }
    // Pins the expected fade to a literal, so that a slip in the formula above cannot go
    // unnoticed.
    EXPECT_NEAR(0.49988f, fadeOfSecond, 1e-5f);
}

// The SH holds the ambient term plus every light folded into it: the six-light case's fifth and
// sixth lights, and the second of two directional lights (the first is main). With no lights
// at all only the ambient is there.
TEST_F(ForwardLightsBlockTest, LightsBeyondTheVertexLightsFoldIntoTheAmbientSH)
{
    ForwardLightingSettings settings;
    // With no per-pixel budget, lights 0 to 3 become vertex lights and lights 4 and 5 are left for
    // the SH.
    settings.pixelLightBudget = 0;
    settings.ambientSH.SetZero();
    settings.ambientSH.AddAmbient(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    Build({{kPoint, 6}, {kPoint, 5}, {kPoint, 4}, {kPoint, 3}, {kPoint, 2}, {kPoint, 1}}, false);
    // Starts from the ambient term and adds only lights 4 and 5 at full weight. Light 3 has a
    // vertex fade below 1, yet nothing of it is expected in the SH.
    SphericalHarmonicsL2 expected = settings.ambientSH;
    // Has to equal the box in Block, since the attenuation of a local light depends on it.
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    AddLightToSH(bounds, *m_Shared[4], expected, 1.0f);
    AddLightToSH(bounds, *m_Shared[5], expected, 1.0f);
    Vector4f packed[kSphericalHarmonicsShaderVectorCount];
    PackSphericalHarmonicsForShader(expected, packed);
    const ForwardLightsBlock& block = Block(settings);
    for (int32_t i = 0; i < kSphericalHarmonicsShaderVectorCount; ++i)
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(packed[i][k], block.sh[i][k]) << i << "." << k;

    // The second Block call reuses the buffer, so the earlier block reference must not be read
    // from here on.
    settings.flags = ForwardLightingSettings::kNoLights;
    const ForwardLightsBlock& ambientOnly = Block(settings);
    PackSphericalHarmonicsForShader(settings.ambientSH, packed);
    EXPECT_EQ(0, ambientOnly.GetLightCount());
    for (int32_t i = 0; i < kSphericalHarmonicsShaderVectorCount; ++i)
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(packed[i][k], ambientOnly.sh[i][k]) << i << "." << k;
}

// A point light of range 5 at distance 5 from a point-sized box reaches it at 1 / (1 + 25) of
// its colour; a box larger than the range (|e|² = 48 > 25) at 1 / (1 + 48) · 25 / 48; a
// directional light at its full colour from against its forward axis. A light of range 0 (an
// area light whose area range is 0) adds nothing and never a NaN.
TEST_F(ForwardLightsBlockTest, LocalLightsEnterTheSHAttenuatedByDistance)
{
    struct Case
    {
        const char* what;
        int32_t type;
        float range;
        Vector3f extents;
        float attenuation;
    };
    const Case cases[] = {
        {"point-sized box", kLightPoint, 5.0f, Vector3f(0, 0, 0), 1.0f / 26.0f},
        {"box beyond the range", kLightPoint, 5.0f, Vector3f(4, 4, 4), 1.0f / 49.0f * 25.0f / 48.0f},
        {"directional", kLightDirectional, 5.0f, Vector3f(0, 0, 0), 1.0f},
        {"range 0", kLightRectangle, 0.0f, Vector3f(0, 0, 0), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SharedLightData& light = NewShared(c.type, Vector3f(0, 0, 5), c.range, ColorRGBAf(1, 0.5f, 0.25f, 1));
        // Set for the area light of the last case, whose reach is its area range.
        light.m_AreaRange = c.range;
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        AddLightToSH(AABB(Vector3f(0, 0, 0), c.extents), light, sh, 0.5f);
        SphericalHarmonicsL2 expected;
        expected.SetZero();
        // Towards the light: +z for the local lights, against the forward axis (+z) for the other.
        const Vector3f direction = c.type == kLightDirectional ? Vector3f(0, 0, -1) : Vector3f(0, 0, 1);
        // The weight passed to AddLightToSH is 0.5. The point-sized box gets 1/26 · 0.5 = 0.0192,
        // so the colour (1, 0.5, 0.25) enters as about (0.0192, 0.0096, 0.0048).
        const float a = c.attenuation * 0.5f;
        // For range 0 the expected SH stays at zero.
        if (a > 0.0f)
            expected.AddDirectionalLight(direction, ColorRGBAf(a, 0.5f * a, 0.25f * a, a));
        for (int32_t i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        {
            EXPECT_FALSE(std::isnan(sh.sh[i])) << i;
            EXPECT_NEAR(expected.sh[i], sh.sh[i], 1e-6f) << i;
        }
    }
}

// The vertex-lit constants: a 60° spot light's attenuation (cos 30°, 1 / (cos 15° − cos 30°),
// q, r²) and the SPOT keyword; a point light alone gives POINT; the slots past the count are
// colour 0 and position (0, 0, 1, 0); the parameters (count, 0, 1, 0). Positions and directions
// are in view space.
TEST_F(ForwardLightsBlockTest, VertexLightConstantsFollowTheLights)
{
    RecordingGfxDevice device;
    Matrix4x4f view;
    // Moves world positions by -10 along z without turning them, so directions keep their world
    // values in view space.
    view.SetTranslate(Vector3f(0, 0, -10));
    SharedLightData& spot = NewShared(kLightSpot, Vector3f(1, 2, 3), 4.0f, ColorRGBAf(1, 0, 0, 1));
    spot.m_SpotAngle = 60.0f;
    // NewShared derived the constants before the angle was set, so they are derived again.
    SetupLightRenderConstants(spot, spot.m_RenderConstants);
    SharedLightData& point = NewShared(kLightPoint, Vector3f(0, 1, 0), 2.0f, ColorRGBAf(0, 1, 0, 1));
    SharedLightData& sun = NewShared(kLightDirectional, Vector3f(0, 0, 0), 1.0f, ColorRGBAf(0, 0, 1, 1));
    const float pi = 3.14159265f;
    struct Case
    {
        const char* what;
        std::vector<const SharedLightData*> lights;
        // Index of the one keyword that should remain on. The cases use 0 for SPOT and 3 for
        // POINT.
        int32_t keyword; // -1 none
    };
    const Case cases[] = {
        {"spot and point", {&spot, &point}, 0},
        {"point and directional", {&sun, &point}, 3},
        {"directional", {&sun}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<LightRenderConstants> constants;
        for (const SharedLightData* light : c.lights)
            constants.push_back(light->m_RenderConstants);
        ShaderKeywordSet keywords;
        // Switches on keywords 0 to 4 first, so the check also shows that stale light keywords are
        // turned off.
        for (int32_t k = 0; k < 5; ++k)
            keywords.Enable(k);
        // Clears the change flag, so that builtinsChanged below can only come from this call.
        device.ClearStateDirty();
        SetupVertexLights(int32_t(constants.size()), constants.data(), view, device, keywords);
        for (int32_t k = 0; k < 5; ++k)
            EXPECT_EQ(k == c.keyword, keywords.IsEnabled(k)) << "keyword " << k;
        EXPECT_TRUE(device.GetState().builtinsChanged);
        const int32_t count = int32_t(c.lights.size());
        EXPECT_EQ(Vector4f(float(count), 0, 1, 0), GetBuiltinVector(32));
        // Built-in vectors 0-7 hold colours, 8-15 positions, 16-23 spot directions and 24-31
        // attenuations. The last case uses one light after cases with two, so slot 1 has to be
        // reset rather than left with the old point light.
        for (int32_t i = count; i < 8; ++i)
        {
            EXPECT_EQ(Vector4f(0, 0, 0, 0), GetBuiltinVector(i)) << i;
            EXPECT_EQ(Vector4f(0, 0, 1, 0), GetBuiltinVector(8 + i)) << i;
        }
    }
    // The first case's values: colour, view position, spot direction towards the light, attenuation.
    std::vector<LightRenderConstants> constants = {spot.m_RenderConstants, point.m_RenderConstants};
    ShaderKeywordSet keywords;
    SetupVertexLights(2, constants.data(), view, device, keywords);
    EXPECT_EQ(Vector4f(1, 0, 0, 1), GetBuiltinVector(0));
    // World position (1, 2, 3) moved by -10 along z, with w = 1 for a light that has a position.
    EXPECT_EQ(Vector4f(1, 2, -7, 1), GetBuiltinVector(8));
    // The spot shines along +z, so the direction towards it is -z. The point light in the next
    // slot gets the neutral (0, 0, 1, 0).
    EXPECT_EQ(Vector4f(0, 0, -1, 0), GetBuiltinVector(16));
    EXPECT_EQ(Vector4f(0, 0, 1, 0), GetBuiltinVector(17));
    const Vector4f spotAtten = GetBuiltinVector(24);
    EXPECT_NEAR(std::cos(pi / 6), spotAtten.x, 1e-6f);
    // 1 / (0.9659 - 0.8660) is about 10, hence the wider tolerance.
    EXPECT_NEAR(1.0f / (std::cos(pi / 12) - std::cos(pi / 6)), spotAtten.y, 1e-3f);
    // The distance factor is 25 over the squared range: 25/16 for the spot's range 4, and 25/4 for
    // the point light's range 2.
    EXPECT_FLOAT_EQ(25.0f / 16.0f, spotAtten.z);
    EXPECT_FLOAT_EQ(16.0f, spotAtten.w);
    EXPECT_EQ(Vector4f(-1, 1, 25.0f / 4.0f, 4.0f), GetBuiltinVector(25));
    // A directional light's position is the view-space direction towards it.
    constants = {sun.m_RenderConstants};
    SetupVertexLights(1, constants.data(), view, device, keywords);
    EXPECT_EQ(Vector4f(0, 0, -1, 0), GetBuiltinVector(8));
}

// From a vertex-lit block, the lights' colours are scaled by their intensity factor (a fading
// light's fade) and occlusion, alpha 1.
TEST_F(ForwardLightsBlockTest, VertexLightsFromABlockCarryTheirFade)
{
    RecordingGfxDevice device;
    Build({{kPoint, 5}, {kPoint, 4}}, false);
    // The factor belongs to the active light, while the colours below belong to the shared record.
    // The setup has to combine the two.
    m_Lights.lights[1].intensityFactor = 0.25f;
    m_Shared[0]->m_RenderConstants.color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_Shared[1]->m_RenderConstants.color = ColorRGBAf(1, 1, 1, 0.5f);
    ForwardLightingSettings settings;
    settings.flags = ForwardLightingSettings::kVertexLitMode;
    const ForwardLightsBlock& block = Block(settings);
    ShaderKeywordSet keywords;
    SetupVertexLightsFromBlock(block, device, keywords);
    // Factor 1 leaves the colour at 0.5, and the record's alpha of 0.5 is replaced by 1.
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 1), GetBuiltinVector(0));
    // Colour 1 times factor 0.25, with occlusion 1.
    EXPECT_EQ(Vector4f(0.25f, 0.25f, 0.25f, 1), GetBuiltinVector(1));
    EXPECT_EQ(Vector4f(2, 0, 1, 0), GetBuiltinVector(32));
    EXPECT_TRUE(keywords.IsEnabled(3));
}
