// The graphics, quality and render settings and the light constants, checked through their stored
// forms and the values they leave in a pass context's property sheet and keywords.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Creates an object through the engine's factory under T's own class type, which is what makes the
// unchecked static_cast correct. The caller owns the result; the tests release it with
// DestroySingleObject.
template<typename T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// The vector the sheet holds under the name; NaNs when it holds none.
Vector4f VectorOf(const ShaderPassContext& context, const char* name)
{
    const int32_t index = context.properties.FindPropertyIndex(FastPropertyName(name).index, kShaderPropertyVector);
    // EXPECT_NEAR never accepts a NaN, so a name the sheet lacks, or holds as another kind of
    // property, cannot pass for an expected vector. Zeros would not do here, because several tests
    // expect a stored (0, 0, 0, 0).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return index >= 0 ? context.properties.GetVectorByIndex(index) : Vector4f(nan, nan, nan, nan);
}

// Asks for the name alone, while VectorOf and TextureOf also ask for one kind of property.
bool HasValue(const ShaderPassContext& context, const char* name)
{
    return context.properties.HasProperty(FastPropertyName(name).index);
}

// Compares component by component with an absolute tolerance, so the failing component is named in
// the message.
void ExpectVector(const Vector4f& expected, const Vector4f& actual, float tolerance = 1e-6f)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i;
}

// A shader whose runtime form has one subshader per tag list, each with the given pass count.
Shader* MakeShader(const std::vector<std::vector<std::pair<int32_t, int32_t>>>& subShaderTags, int32_t passes)
{
    // Builds the runtime form by hand, with no shader source involved. The tests destroy just the
    // returned shader and never touch the ShaderImpl or its subshaders again after SetShaderImpl.
    Shader* shader = static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
    ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
    for (const auto& tags : subShaderTags)
    {
        // subShaders and subShaderPassCounts are parallel lists: entry i of one belongs to entry i
        // of the other, so both grow in the same step.
        SubShader* subShader = new SubShader();
        subShader->m_Tags = tags;
        impl->subShaders.push_back(subShader);
        impl->subShaderPassCounts.push_back(passes);
    }
    shader->SetShaderImpl(impl);
    return shader;
}

// Counts the calls of the light refresh callback. It is shared static state, so a test using it
// sets it to zero before its first load.
int s_LightRefreshes = 0;
void CountLightRefresh(bool)
{
    ++s_LightRefreshes;
}

// A global pass context for the test, the previous one put back afterwards.
class GlobalContextTest : public testing::Test
{
protected:
    // An existing context is destroyed first, so each test starts from an empty property sheet and
    // keyword set; the checks with IsEmpty() and HasValue depend on that.
    void SetUp() override
    {
        m_HadContext = HasGlobalPassContext();
        if (m_HadContext)
            DestroyGlobalPassContext();
        CreateGlobalPassContext();
    }
    void TearDown() override
    {
        // The test's context goes before a new one is created. What is put back is the existence
        // of a global context: it is newly created, so values held by the one destroyed in SetUp
        // are not carried over.
        DestroyGlobalPassContext();
        if (m_HadContext)
            CreateGlobalPassContext();
    }
    bool m_HadContext = false;
};

// The texture ID the sheet holds under the name; 0 when it holds none.
uint32_t TextureOf(const ShaderPassContext& context, const char* name)
{
    // Zero stands both for a missing property and for a stored ID of 0, so a comparison through
    // this helper says something only when the expected ID is not 0.
    const int32_t index = context.properties.FindPropertyIndex(FastPropertyName(name).index, kShaderPropertyTexture);
    return index >= 0 ? uint32_t(context.properties.GetTextureByIndex(index).textureID) : 0;
}

// A null texture gives 0, the same answer TextureOf gives for a missing property. Two absent
// textures would therefore compare equal, which is why the test of the applied settings first
// asserts that the white texture's ID is not 0.
uint32_t IDOf(const Texture2D* texture)
{
    return texture != nullptr ? texture->GetTextureID().m_ID : 0;
}

// The global context with the generated built-in textures on a recording device, and a texture
// that the built-in lookup answers for "Soft.psd".
class BuiltinTextureContextTest : public GlobalContextTest
{
protected:
    // The order matters: the recording device is set before the built-in textures are generated,
    // and the cookie exists before the lookup that dereferences it is installed.
    void SetUp() override
    {
        GlobalContextTest::SetUp();
        SetGfxDevice(&m_Device);
        BuiltinTextures::Create();
        s_Cookie = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        RenderSettings::SetBuiltinTextureLookup(
            [](const char* name) { return std::string(name) == "Soft.psd" ? s_Cookie->GetInstanceID() : kInstanceIDNone; });
    }
    // Undoes SetUp in reverse. The lookup is removed before the cookie it dereferences is
    // destroyed, the built-in textures are released while the device is still set, and the device
    // is unset before the fixture that holds it as a member goes away.
    void TearDown() override
    {
        RenderSettings::SetBuiltinTextureLookup(nullptr);
        DestroySingleObject(s_Cookie);
        BuiltinTextures::Release();
        SetGfxDevice(nullptr);
        GlobalContextTest::TearDown();
    }
    // Static because the lookup lambda captures nothing and so has no fixture object to reach the
    // cookie through.
    static Texture2D* s_Cookie;
    RecordingGfxDevice m_Device;
};
Texture2D* BuiltinTextureContextTest::s_Cookie = nullptr;
}

TEST(GraphicsSettings, BuiltinShaderTypesOutsideTheTableGiveTheDeferredEntry)
{
    GraphicsSettings* settings = Produce<GraphicsSettings>();
    // Position in this array is the type number, 0 for deferred up to 7 for the lens flare. The
    // loop below runs to kBuiltinShaderTypeCount, so a type added there needs an entry here or the
    // loop reads past the array. Addresses are compared, which shows that the very member is
    // returned and not an equal copy.
    const BuiltinShaderSettings* expected[] = {&settings->m_Deferred,
                                               &settings->m_DeferredReflections,
                                               &settings->m_LegacyDeferred,
                                               &settings->m_ScreenSpaceShadows,
                                               &settings->m_DepthNormals,
                                               &settings->m_MotionVectors,
                                               &settings->m_LightHalo,
                                               &settings->m_LensFlare};
    for (int32_t type = 0; type < kBuiltinShaderTypeCount; ++type)
        EXPECT_EQ(expected[type], &settings->GetBuiltinShaderSettings(type)) << type;
    // 8 is the first number past the table and -1 the first before it; both ends fall back to the
    // deferred entry.
    EXPECT_EQ(&settings->m_Deferred, &settings->GetBuiltinShaderSettings(8));
    EXPECT_EQ(&settings->m_Deferred, &settings->GetBuiltinShaderSettings(-1));

    // The sprites' default material only for kind 0.
    settings->m_SpritesDefaultMaterial = PPtr<Material>(1234);
    // Only the instance ID is compared, so no material with the ID 1234 has to exist. For kind 1
    // the answer is 0, even with the sprite material set.
    EXPECT_EQ(1234, settings->GetDefaultSpriteMaterial(0));
    EXPECT_EQ(0, settings->GetDefaultSpriteMaterial(1));
    DestroySingleObject(settings);
}

TEST(GraphicsSettings, ResetKeepsTheShaderReferencesAndTheAlwaysIncludedShaders)
{
    GraphicsSettings* settings = Produce<GraphicsSettings>();
    // Each field is first moved off its reset value, otherwise the checks after Reset() would
    // prove nothing. This entry gets both a mode and a shader, because Reset treats them
    // differently: the mode returns to built-in while the reference to shader 42 stays.
    settings->m_LightHalo = BuiltinShaderSettings{kBuiltinShaderDisabled, PPtr<Shader>(42)};
    settings->m_AlwaysIncludedShaders.push_back(PPtr<Shader>(7));
    settings->m_PreloadedShaders.push_back(PPtr<ShaderVariantCollection>(8));
    settings->m_TierSettings[1].useHDR = true;
    settings->m_TierSettings[2].renderingPath = 3;
    settings->m_TransparencySortMode = 3;
    settings->m_TransparencySortAxis = Vector3f(1, 0, 0);
    settings->Reset();
    EXPECT_EQ(kBuiltinShaderBuiltin, settings->m_LightHalo.m_Mode);
    EXPECT_EQ(42, settings->m_LightHalo.m_Shader.GetInstanceID());
    // Asserted and not just expected, since the next line indexes the list.
    ASSERT_EQ(1u, settings->m_AlwaysIncludedShaders.size());
    EXPECT_EQ(7, settings->m_AlwaysIncludedShaders[0].GetInstanceID());
    // Of the two shader lists filled above, the preloaded one is emptied and the always-included
    // one survives.
    EXPECT_TRUE(settings->m_PreloadedShaders.empty());
    EXPECT_FALSE(settings->GetTierSettings(1).useHDR);
    EXPECT_EQ(0, settings->GetTierSettings(2).renderingPath);
    EXPECT_EQ(0, settings->m_TransparencySortMode);
    EXPECT_EQ(Vector3f(0, 0, 1), settings->m_TransparencySortAxis);
    DestroySingleObject(settings);
}

namespace
{
// Stored graphics settings holding only the two light flags, at a chosen class version.
struct StoredLightFlags
{
    // The stored form carries the name of the real class, so these two flags are read back as a
    // GraphicsSettings that holds nothing else.
    static constexpr const char* kSerializedTypeName = "GraphicsSettings";
    // A member and not a constant, so the same struct can be stored at version 12 and, later in
    // the test, at version 10.
    int32_t version = 12;
    bool linear = true;
    bool temperature = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(linear, "m_LightsUseLinearIntensity");
        transfer.Transfer(temperature, "m_LightsUseColorTemperature");
    }
};
}

TEST(GraphicsSettings, StoredSettingsLoadAndOnlyAChangedLightFlagRefreshesTheLights)
{
    // The refresh callback is global. It is installed before the first load so that no refresh is
    // missed, and cleared at the end so that later tests do not reach the counter.
    SetLightColorRefresh(&CountLightRefresh);
    s_LightRefreshes = 0;
    GraphicsSettings* stored = Produce<GraphicsSettings>();
    stored->m_DepthNormals.m_Mode = kBuiltinShaderCustom;
    // Platform 9, then one word for each of the three tiers. The words differ, so a mix-up between
    // the tiers 2 and 3 would show in the checks after loading.
    stored->m_ShaderDefinesPerShaderCompiler.push_back(PlatformShaderDefines{9, {0x11}, {0x22}, {0x33}});
    stored->m_TierSettings[2].useHDR = true;
    GraphicsSettings* loaded = Produce<GraphicsSettings>();
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(*stored), *loaded);
    EXPECT_EQ(0, s_LightRefreshes); // both flags equal to the current ones
    EXPECT_EQ(kBuiltinShaderCustom, loaded->m_DepthNormals.m_Mode);
    EXPECT_TRUE(loaded->GetTierSettings(2).useHDR);
    ASSERT_EQ(1u, loaded->m_ShaderDefinesPerShaderCompiler.size());
    EXPECT_EQ(9, loaded->m_ShaderDefinesPerShaderCompiler[0].shaderPlatform);
    EXPECT_EQ(0x22u, loaded->m_ShaderDefinesPerShaderCompiler[0].defines_Tier2.word);
    EXPECT_EQ(0x33u, loaded->m_ShaderDefinesPerShaderCompiler[0].defines_Tier3.word);

    // Both flags are true here and false in the loaded object, so this one load changes two flags
    // and the counter goes from 0 to 2: one refresh for each changed flag, not one for each load.
    StoredLightFlags flags;
    const serialize_test::StoredForm current = serialize_test::Store(flags);
    serialize_test::ReadObjectTolerantly(current, *loaded);
    EXPECT_TRUE(loaded->GetLightsUseLinearIntensity());
    EXPECT_TRUE(loaded->GetLightsUseColorTemperature());
    EXPECT_EQ(2, s_LightRefreshes);
    // The same stored form read a second time finds both flags already true, so the counter stays
    // at 2.
    serialize_test::ReadObjectTolerantly(current, *loaded);
    EXPECT_EQ(2, s_LightRefreshes); // unchanged: no refresh

    // Stored at version 10: both flags load false.
    flags.version = 10;
    // The struct still stores true for both flags and just the version number differs, so the
    // false results come from how the version is handled and not from the stored values.
    GraphicsSettings* old = Produce<GraphicsSettings>();
    serialize_test::ReadObjectTolerantly(serialize_test::Store(flags), *old);
    EXPECT_FALSE(old->GetLightsUseLinearIntensity());
    EXPECT_FALSE(old->GetLightsUseColorTemperature());
    SetLightColorRefresh(nullptr);
    DestroySingleObject(old);
    DestroySingleObject(loaded);
    DestroySingleObject(stored);
}

TEST(QualitySettings, StoredLevelsAreClampedToWhatTheirReadersAccept)
{
    // Cascades go down to the nearest of 1, 2 and 4, with 0 raised to 1: 3 gives 2 and 5 gives 4.
    // Anti-aliasing goes down to the nearest of 0, 2, 4 and 8: 1 gives 0, 6 gives 4 and 16 gives
    // 8. Skin weights go the other way: 3 is raised to 4, and 7, being above 4, becomes 255.
    const struct
    {
        int32_t stored, expected;
    } kCascades[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}}, kAntiAliasing[] = {{1, 0}, {2, 2}, {3, 2}, {4, 4}, {6, 4}, {8, 8}, {16, 8}},
      kSkinWeights[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {7, 255}};
    for (const auto& c : kCascades)
    {
        // A fresh setting for each case, so a value corrected in one case cannot influence the
        // next.
        QualitySetting q;
        q.shadowCascades = c.stored;
        q.CheckConsistency();
        EXPECT_EQ(c.expected, q.shadowCascades) << c.stored;
    }
    for (const auto& c : kAntiAliasing)
    {
        QualitySetting q;
        q.antiAliasing = c.stored;
        q.CheckConsistency();
        EXPECT_EQ(c.expected, q.antiAliasing) << c.stored;
    }
    for (const auto& c : kSkinWeights)
    {
        QualitySetting q;
        q.skinWeights = c.stored;
        q.CheckConsistency();
        EXPECT_EQ(c.expected, q.skinWeights) << c.stored;
    }
    // NaN is tried beside 0 because it compares false with everything: a plain "less than the
    // minimum" test would let it through. Both must end at the minimum of 0.01.
    for (float bias : {0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        QualitySetting q;
        q.lodBias = bias;
        q.CheckConsistency();
        EXPECT_FLOAT_EQ(0.01f, q.lodBias);
    }
}

namespace
{
int32_t s_StoredQuality = 0;
bool s_HasStoredQuality = false;
// Answers the preference lookup. With nothing stored it hands back the caller's default, as such a
// lookup is expected to, so the level that was loaded stays in force. The key is checked on each
// call.
int32_t StoredQuality(const char* key, int32_t defaultValue)
{
    EXPECT_STREQ("VuzadGraphicsQuality", key);
    return s_HasStoredQuality ? s_StoredQuality : defaultValue;
}
}

TEST(QualitySettings, ThePreferenceSelectsALevelInsideTheList)
{
    // Applying a level writes the global texture limit and anisotropic mode, so both are saved
    // here and put back after the checks.
    const int32_t textureLimit = Texture::GetMasterTextureLimit();
    const int32_t anisotropic = Texture::GetAnisotropicFiltering();
    // Passed by address, so it is static and stays valid for as long as it is installed; the test
    // uninstalls it after the loop.
    static const QualitySettingsServices services = {&StoredQuality, nullptr};
    SetQualitySettingsServices(&services);
    QualitySettings* quality = Produce<QualitySettings>();
    quality->m_QualitySettings.clear();
    for (int32_t i = 0; i < 4; ++i)
        quality->m_QualitySettings.push_back(GetDefaultQualityLevel(i));
    // With four levels the valid indices are 0 to 3. A stored 9 is limited to 3 and a stored -2 to
    // 0; a stored 2 wins over the loaded 0. With no stored preference the loaded index counts: 1
    // stays 1, and 7 is limited to 3.
    const struct
    {
        bool stored;
        int32_t value, loaded, selected;
    } kCases[] = {{true, 9, 1, 3}, {true, -2, 1, 0}, {true, 2, 0, 2}, {false, 0, 1, 1}, {false, 0, 7, 3}};
    for (const auto& c : kCases)
    {
        s_HasStoredQuality = c.stored;
        s_StoredQuality = c.value;
        // The loaded index is set again for each case, because the previous case left its own
        // selection there. CheckConsistency and then AwakeFromLoad follow, and the selected index
        // is read after both.
        quality->m_CurrentQuality = c.loaded;
        quality->CheckConsistency();
        quality->AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_EQ(c.selected, quality->GetCurrentIndex()) << c.value;
    }
    SetQualitySettingsServices(nullptr);
    // Applying pushed the level's texture settings.
    EXPECT_EQ(0, Texture::GetMasterTextureLimit());
    // The last case selected level 3, so 0 and 1 are the values which that level's settings left
    // in Texture.
    EXPECT_EQ(1, Texture::GetAnisotropicFiltering());
    Texture::SetMasterTextureLimit(textureLimit, false);
    Texture::SetAnisotropicFiltering(anisotropic, false);

    // A negative distance is raised to 0. The setter writes into the current level itself, which
    // is why the 25 set next is read back through GetCurrent().
    quality->SetShadowDistance(-5.0f);
    EXPECT_EQ(0.0f, quality->GetShadowDistance());
    quality->SetShadowDistance(25.0f);
    EXPECT_EQ(25.0f, quality->GetCurrent().shadowDistance);
    DestroySingleObject(quality);
}

TEST(QualitySettings, ApplyingALevelSetsTheLODBiasAndAMaximumLevelNotBelowTheStrippedOne)
{
    // The LOD group manager and the texture settings are shared by the whole process, so all four
    // values that ApplySettings may change are saved first and restored at the end.
    LODGroupManager& lod = *GetLODGroupManagerPtr();
    const float bias = lod.GetLODBias();
    const uint32_t maximum = lod.GetMaximumLODLevel();
    const int32_t textureLimit = Texture::GetMasterTextureLimit();
    const int32_t anisotropic = Texture::GetAnisotropicFiltering();
    QualitySettings* quality = Produce<QualitySettings>();
    // A single level at index 0 leaves no doubt about which one ApplySettings reads; the loop
    // edits it in place before each call.
    quality->m_QualitySettings.clear();
    quality->m_QualitySettings.push_back(GetDefaultQualityLevel(1));
    quality->m_CurrentQuality = 0;
    // The applied maximum is the larger of the level's own and the stripped one: 0 and 2 give 2, 3
    // and 1 give 3, 1 and 0 give 1.
    const struct
    {
        int32_t levelMaximum, stripped;
        uint32_t applied;
    } kCases[] = {{0, 2, 2}, {3, 1, 3}, {1, 0, 1}};
    // The cases are checked only while IsPlaying() holds; otherwise the test ends here with a
    // failure.
    ASSERT_TRUE(IsPlaying());
    for (const auto& c : kCases)
    {
        // The bias differs in each case (2.7, 1.7, 0.7), so a call that failed to write it would
        // leave the previous case's value and be noticed. The expected value is computed by the
        // same expression, which allows the exact comparison below.
        quality->m_QualitySettings[0].lodBias = 0.7f + float(c.stripped);
        quality->m_QualitySettings[0].maximumLODLevel = c.levelMaximum;
        quality->m_StrippedMaximumLODLevel = c.stripped;
        quality->ApplySettings(-1, false);
        EXPECT_EQ(0.7f + float(c.stripped), lod.GetLODBias());
        EXPECT_EQ(c.applied, lod.GetMaximumLODLevel()) << c.levelMaximum << " " << c.stripped;
    }
    DestroySingleObject(quality);
    Texture::SetMasterTextureLimit(textureLimit, false);
    Texture::SetAnisotropicFiltering(anisotropic, false);
    lod.SetLODBias(bias);
    lod.SetMaximumLODLevel(maximum);
}

TEST(QualitySettings, AnEmptyListLoadsOneHighLevelAndTheDefaultsRoundTrip)
{
    QualitySettings* stored = Produce<QualitySettings>();
    // Reset() fills the list with the six default levels and makes the last one, index 5, current.
    stored->Reset();
    ASSERT_EQ(6, stored->GetLevelCount());
    EXPECT_EQ(5, stored->GetCurrentIndex());
    EXPECT_EQ("Ultra", std::string(stored->GetCurrent().name.c_str()));
    EXPECT_EQ(255, stored->GetCurrent().skinWeights);
    EXPECT_EQ(2, stored->GetLevel(4).antiAliasing);
    EXPECT_EQ(20.0f, stored->GetLevel(1).shadowDistance);

    QualitySettings* loaded = Produce<QualitySettings>();
    // 3 is not a supported sample count and is stored as it is. It becomes 2 on the loaded side,
    // once CheckConsistency has run after the read, while the fields next to it come through
    // unchanged.
    stored->m_QualitySettings[2].antiAliasing = 3;
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(*stored), *loaded);
    loaded->CheckConsistency();
    ASSERT_EQ(6, loaded->GetLevelCount());
    EXPECT_EQ("Medium", std::string(loaded->GetLevel(2).name.c_str()));
    EXPECT_EQ(2, loaded->GetLevel(2).antiAliasing);
    EXPECT_EQ(1, loaded->GetLevel(2).vSyncCount);
    EXPECT_EQ(5, loaded->GetCurrentIndex());

    // An empty list with a current index of 4, read into an object that already holds six levels.
    // The old levels must go, CheckConsistency must leave one "High" level, and the index must
    // drop to 0, the sole valid one.
    stored->m_QualitySettings.clear();
    stored->m_CurrentQuality = 4;
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(*stored), *loaded);
    loaded->CheckConsistency();
    ASSERT_EQ(1, loaded->GetLevelCount());
    EXPECT_EQ("High", std::string(loaded->GetCurrent().name.c_str()));
    EXPECT_EQ(40.0f, loaded->GetCurrent().shadowDistance);
    EXPECT_TRUE(loaded->GetCurrent().softVegetation);
    EXPECT_EQ(0, loaded->GetCurrentIndex());
    DestroySingleObject(loaded);
    DestroySingleObject(stored);
}

TEST(RenderSettings, ConsistencyRoundsTheReflectionResolutionAndKeepsTheLinearFogOpen)
{
    RenderSettings* settings = Produce<RenderSettings>();
    // The resolution goes to the nearest power of two and is kept within 16 to 2048. 100 is nearer
    // to 128 than to 64, and 80 is nearer to 64; 96 lies exactly halfway and goes up. 5000 is
    // limited to 2048 and 3 is raised to 16.
    const struct
    {
        int32_t stored, expected;
    } kResolutions[] = {{100, 128}, {96, 128}, {80, 64}, {5000, 2048}, {3, 16}, {128, 128}};
    for (const auto& c : kResolutions)
    {
        settings->m_DefaultReflectionResolution = c.stored;
        settings->CheckConsistency();
        EXPECT_EQ(c.expected, settings->m_DefaultReflectionResolution) << c.stored;
    }
    // The end lies before the start, so it is moved to the start plus 0.01, here 10.01. The
    // distance between the two thus stays above zero, as a division by it needs. Density is
    // limited to 1 and the bounce count is at least 1.
    settings->m_LinearFogStart = 10.0f;
    settings->m_LinearFogEnd = 5.0f;
    settings->m_FogDensity = 2.0f;
    settings->m_ReflectionBounces = 0;
    settings->CheckConsistency();
    EXPECT_FLOAT_EQ(10.01f, settings->m_LinearFogEnd);
    EXPECT_EQ(1.0f, settings->m_FogDensity);
    EXPECT_EQ(1, settings->m_ReflectionBounces);
    DestroySingleObject(settings);
}

TEST_F(GlobalContextTest, FogValuesAndKeywordsFollowTheMode)
{
    RenderSettings* settings = Produce<RenderSettings>();
    ShaderPassContext& context = GetGlobalPassContext();
    // Fog is switched on but its mode is none. Values are still written, with a start and end far
    // away and zero density, so nothing from an earlier mode is left in the sheet.
    settings->m_Fog = true;
    settings->m_FogMode = kFogNone;
    settings->ApplyFog();
    ExpectVector(Vector4f(10000, 10000, 10000, 10000), VectorOf(context, "vuzad_FogStart"));
    ExpectVector(Vector4f(20000, 20000, 20000, 20000), VectorOf(context, "vuzad_FogEnd"));
    ExpectVector(Vector4f(0, 0, 0, 0), VectorOf(context, "vuzad_FogDensity"));
    ExpectVector(Vector4f(0, 0, 0, 0), VectorOf(context, "vuzad_FogParams"));
    for (int32_t keyword : {kKeywordFogLinear, kKeywordFogExp, kKeywordFogExp2})
        EXPECT_FALSE(context.keywords.IsEnabled(keyword));

    settings->m_FogMode = kFogLinear;
    // Equal start and end would mean a division by zero in the linear terms, so the third and
    // fourth parameters are expected to be 0. The first two are the density divided by sqrt(ln 2)
    // and by ln 2: 0.5 * 1.2011224 and 0.5 * 1.4426950.
    settings->m_LinearFogStart = settings->m_LinearFogEnd = 50.0f;
    settings->m_FogDensity = 0.5f;
    settings->ApplyFog();
    ExpectVector(Vector4f(0.5f * 1.2011224f, 0.5f * 1.4426950f, 0.0f, 0.0f), VectorOf(context, "vuzad_FogParams"));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordFogLinear));

    // The linear terms are -1 / (end - start) and end / (end - start): with 10 and 30 that is
    // -1/20 = -0.05 and 30/20 = 1.5. At distance 10 the factor is 1.5 - 0.5 = 1, and at distance
    // 30 it is 1.5 - 1.5 = 0.
    settings->m_LinearFogStart = 10.0f;
    settings->m_LinearFogEnd = 30.0f;
    settings->ApplyFog();
    ExpectVector(Vector4f(0.5f * 1.2011224f, 0.5f * 1.4426950f, -0.05f, 1.5f), VectorOf(context, "vuzad_FogParams"));

    // The same context is used again, so changing the mode has to switch the linear keyword off as
    // well as the new one on.
    settings->m_FogMode = kFogExp2;
    settings->ApplyFog();
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordFogLinear));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordFogExp2));
    DestroySingleObject(settings);
}

TEST_F(GlobalContextTest, OnlyTheActiveSceneSettingsTouchTheGlobalShaderState)
{
    RenderSettings* inactive = Produce<RenderSettings>();
    // Active means being the object in this slot of the manager table. The slot is emptied so that
    // the first object is certainly not active, and the previous entry is kept for restoring.
    Object* previous = GetManagerPtrFromTable(kRenderSettingsSlot);
    SetManagerPtrInTable(kRenderSettingsSlot, nullptr);
    inactive->m_Fog = true;
    // Both ways into the global state are tried, a direct apply and the awake after loading.
    // Either would leave a property or a keyword in the context, which the fixture created empty.
    inactive->ApplySettings();
    inactive->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(GetGlobalPassContext().properties.IsEmpty());
    EXPECT_TRUE(GetGlobalPassContext().keywords.IsEmpty());

    RenderSettings* active = Produce<RenderSettings>();
    // The slot must be filled before AwakeFromLoad, which applies the settings only if the object
    // is the active one.
    SetManagerPtrInTable(kRenderSettingsSlot, active);
    active->AwakeFromLoad(kAwakeFromLoadDefault);
    ExpectVector(Vector4f(0, 0, 1, 0), VectorOf(GetGlobalPassContext(), "_LightDir"));
    EXPECT_TRUE(HasValue(GetGlobalPassContext(), "vuzad_FogParams"));
    // The slot gets its old entry back before the object is destroyed, so the table never points
    // at a dead object.
    SetManagerPtrInTable(kRenderSettingsSlot, previous);
    DestroySingleObject(active);
    DestroySingleObject(inactive);
}

TEST_F(BuiltinTextureContextTest, AppliedSettingsSetTheLightTexturesTheHaloAndTheSpotCookie)
{
    RenderSettings* settings = Produce<RenderSettings>();
    // The fixture installed its lookup before these settings were produced, so their initial spot
    // cookie is the texture that answers to "Soft.psd".
    EXPECT_EQ(s_Cookie, settings->GetSpotCookie()) << "the reset value";
    Object* previous = GetManagerPtrFromTable(kRenderSettingsSlot);
    SetManagerPtrInTable(kRenderSettingsSlot, settings);
    // With the reference cleared, ApplySettings has to bring the built-in cookie back. The
    // settings were put in the manager slot just above because only the active ones write to the
    // global context.
    settings->m_SpotCookie = PPtr<Texture2D>();
    settings->ApplySettings();
    EXPECT_EQ(s_Cookie, settings->GetSpotCookie()) << "a cookie that does not resolve";
    const ShaderPassContext& context = GetGlobalPassContext();
    ASSERT_NE(0u, IDOf(BuiltinTextures::GetWhiteTexture()));
    EXPECT_EQ(IDOf(BuiltinTextures::GetAttenuationTexture()), TextureOf(context, "_LightTextureB0"));
    EXPECT_EQ(IDOf(BuiltinTextures::GetWhiteTexture()), TextureOf(context, "_LightTexture0"));
    EXPECT_EQ(IDOf(BuiltinTextures::GetWhiteTexture()), TextureOf(context, "_ShadowMapTexture"));
    EXPECT_EQ(IDOf(BuiltinTextures::GetHaloTexture()), TextureOf(context, "_HaloFalloff"));
    // Without this difference the check of _HaloFalloff could not tell the halo texture from the
    // white one.
    EXPECT_NE(IDOf(BuiltinTextures::GetWhiteTexture()), IDOf(BuiltinTextures::GetHaloTexture()));

    // A halo texture of the scene's own replaces the built-in one.
    settings->m_HaloTexture = PPtr<Texture2D>(s_Cookie);
    settings->ApplySettings();
    EXPECT_EQ(IDOf(s_Cookie), TextureOf(context, "_HaloFalloff"));
    SetManagerPtrInTable(kRenderSettingsSlot, previous);
    DestroySingleObject(settings);
}

TEST_F(BuiltinTextureContextTest, TheShadowMaskIsTheStaticLightmapsWhenWantedElseWhite)
{
    ShaderPassContext context;
    // The third texture of an entry is the shadow mask: 13 in entry 0, none in entry 1.
    const LightmapEntry entries[2] = {{{TextureID(11), TextureID(12), TextureID(13)}}, {{TextureID(21), TextureID(22), TextureID()}}};
    LightmapTable table;
    table.staticLightmaps = entries;
    table.staticCount = 2;
    LightmapIndices indices;
    indices.staticIndex = 0;
    LightShaderData light;
    light.bakingOutput = {-1, 1, 2, true}; // mixed with a shadow mask
    const uint32_t white = IDOf(BuiltinTextures::GetWhiteTexture());
    // The mask and the keyword are decided separately. Entry 1 has no mask texture and gets white,
    // yet the keyword is on, since it has a lightmap and the light wants a mask. Without a
    // lightmap index, or in mixed mode 1, the mask is white and the keyword off.
    const struct
    {
        uint16_t staticIndex;
        int32_t mixedLightingMode;
        uint32_t mask;
        bool keyword;
    } cases[] = {
        {0, 2, 13, true},
        {1, 2, white, true}, // an entry without a shadow mask
        {LightmapIndices::kNone, 2, white, false},
        {0, 1, white, false}, // subtractive
    };
    // All cases share one context, so the third also shows that the keyword which the first two
    // switched on is switched off again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.staticIndex << " " << c.mixedLightingMode);
        indices.staticIndex = c.staticIndex;
        light.bakingOutput.mixedLightingMode = c.mixedLightingMode;
        SetupShadowMaskAndOcclusion(true, light, false, table, indices, context);
        EXPECT_EQ(c.mask, TextureOf(context, "vuzad_ShadowMask"));
        EXPECT_EQ(c.keyword, context.keywords.IsEnabled(kKeywordShadowsShadowmask));
    }
    // Without the keyword update the keyword stays as it was.
    SetShadowMaskTexture(true, table, indices, context, false);
    // The last case left the static index at 0, the mask white and the keyword off. This call
    // takes neither a light nor a mixed mode, so it sets the mask of entry 0, ID 13, while the
    // keyword remains off.
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsShadowmask));
    EXPECT_EQ(13u, TextureOf(context, "vuzad_ShadowMask"));
}

TEST(RenderSettings, TrilightOfOneColourProjectsToConstantTermsOnly)
{
    RenderSettings* settings = Produce<RenderSettings>();
    // Sky, equator and ground share this colour, so the surroundings look the same in every
    // direction and all coefficients past the constant one must vanish. The channels differ from
    // each other, so swapped channels would show.
    const ColorRGBAf color(0.5f, 0.25f, 0.75f, 1.0f);
    settings->m_AmbientMode = kAmbientTrilight;
    settings->m_AmbientSkyColor = settings->m_AmbientEquatorColor = settings->m_AmbientGroundColor = color;
    settings->UpdateAmbientProbe();
    const SphericalHarmonicsL2& probe = settings->GetAmbientProbeForRendering();
    // The colour goes to linear, then through 8-bit faces.
    const ColorRGBA32 bytes(ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), 1.0f));
    // The expected value repeats the rounding to bytes. The exact linear value can be off by up to
    // one step of 1/255, about 0.004, which is far more than the tolerance of 1e-4.
    const float expected[3] = {bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(expected[c], probe.GetCoefficient(c, 0), 1e-4f) << c;
        for (int k = 1; k < SphericalHarmonicsL2::kCoefficientCount; ++k)
            EXPECT_NEAR(0.0f, probe.GetCoefficient(c, k), 1e-4f) << c << " " << k;
    }

    // Flat ambient adds the linear sky colour to the constant terms.
    settings->m_AmbientMode = kAmbientFlat;
    // The probe has to be rebuilt after a change of mode. The exact match below also shows that
    // the trilight terms are gone and not added to, and that the flat colour does not pass through
    // bytes.
    settings->UpdateAmbientProbe();
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), settings->GetAmbientProbeForRendering().GetCoefficient(0, 0));
    DestroySingleObject(settings);
}

TEST(LightShaderConstants, FalloffAndShapes)
{
    // Inside the range the falloff is 1 / (1 + 25x): 0.5 gives 1/13.5 and 0.64 gives 1/17. At x =
    // 1 the formula alone would give 1/26, but the result is 0 there and beyond, so light ends at
    // its range.
    const struct
    {
        float x, expected;
    } kFalloff[] = {{0.0f, 1.0f}, {0.64000005f, 1.0f / 17.0f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {0.5f, 1.0f / 13.5f}};
    for (const auto& c : kFalloff)
        EXPECT_NEAR(c.expected, ComputeLightFalloff(c.x), 1e-6f) << c.x;

    LightShaderData spot;
    spot.type = LightShaderData::kSpot;
    // For a spot light 0.0005 is too short and 0.001 is already enough. A spot also needs an angle
    // above 0, so the valid range is kept while the angle is tested.
    spot.range = 0.0005f;
    EXPECT_FALSE(LightHasValidShape(spot));
    spot.range = 0.001f;
    EXPECT_TRUE(LightHasValidShape(spot));
    spot.spotAngle = 0.0f;
    EXPECT_FALSE(LightHasValidShape(spot));
    // No type is set, because a default LightShaderData acts as a point light. A point light needs
    // a range; the directional light below has none and is still valid.
    LightShaderData point;
    point.range = 0.0f;
    EXPECT_FALSE(LightHasValidShape(point));
    LightShaderData directional;
    directional.type = LightShaderData::kDirectional;
    directional.range = 0.0f;
    EXPECT_TRUE(LightHasValidShape(directional));

    // Render mode 1 lifts a light's importance and mode 2 lowers it by the same amount; mode 0
    // leaves it alone.
    EXPECT_EQ(1000.0f, GetLightRenderModeImportanceBias(1));
    EXPECT_EQ(-1000.0f, GetLightRenderModeImportanceBias(2));
    EXPECT_EQ(0.0f, GetLightRenderModeImportanceBias(0));
    // Each component is 1 / (1 + 25 * a / b): 4/4 gives 1/26, 0/1 gives 1, 1/25 gives 1/2 and 1/5
    // gives 1/6. Unlike ComputeLightFalloff, this does not drop to 0 when the ratio reaches 1.
    ExpectVector(Vector4f(1.0f / 26.0f, 1.0f, 0.5f, 1.0f / 6.0f), ComputeLightAttenuation4(Vector4f(4, 0, 1, 1), Vector4f(4, 1, 25, 5)));
    // The key depends on both halves of the pair.
    EXPECT_EQ(GetLightFalloffTableKey(1, 0.5f), GetLightFalloffTableKey(1, 0.5f));
    EXPECT_FALSE(GetLightFalloffTableKey(1, 0.5f) == GetLightFalloffTableKey(2, 0.5f));
    EXPECT_FALSE(GetLightFalloffTableKey(1, 0.5f) == GetLightFalloffTableKey(1, 0.25f));
}

TEST(LightShaderConstants, VertexLightSlotsPastTheCountAreDarkAndZeroLightsKeepTheValues)
{
    ShaderPassContext context;
    LightShaderData lights[2];
    lights[0].finalColor = ColorRGBAf(1, 0.5f, 0.25f, 1);
    lights[0].range = 5.0f;
    lights[0].worldPosition = Vector3f(1, 2, 3);
    lights[1].finalColor = ColorRGBAf(0.2f, 0.4f, 0.6f, 1);
    lights[1].range = 10.0f;
    lights[1].worldPosition = Vector3f(-1, -2, -3);
    ForwardBaseLights list;
    list.vertexLights[0] = &lights[0];
    list.vertexLights[1] = &lights[1];
    list.vertexLightCount = 2;
    // The fade scales the last vertex light alone, alpha included: light 1 goes from (0.2, 0.4,
    // 0.6, 1) to (0.1, 0.2, 0.3, 0.5), while light 0 keeps its full colour.
    list.lastVertexLightFade = 0.5f;
    SetupForwardBaseLights(list, context, TextureID(), TextureID());
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordVertexLightOn));
    // Each component is 25 / range²: range 5 gives 1 and range 10 gives 0.25. The two unused slots
    // get 1 and are dark through their black colours. Positions are stored by axis, so the next
    // line holds the x of all four slots.
    ExpectVector(Vector4f(1.0f, 0.25f, 1.0f, 1.0f), VectorOf(context, "vuzad_4LightAtten0"));
    ExpectVector(Vector4f(1, -1, 0, 0), VectorOf(context, "vuzad_4LightPosX0"));
    ExpectVector(Vector4f(1, 0.5f, 0.25f, 1), VectorOf(context, "vuzad_LightColor0"));
    ExpectVector(Vector4f(0.1f, 0.2f, 0.3f, 0.5f), VectorOf(context, "vuzad_LightColor1"));
    ExpectVector(Vector4f(0, 0, 0, 0), VectorOf(context, "vuzad_LightColor2"));
    ExpectVector(Vector4f(0, 0, 0, 0), VectorOf(context, "vuzad_LightColor3"));
    // No main light: its colour and position are cleared.
    ExpectVector(Vector4f(0, 0, 0, 0), VectorOf(context, "_LightColor0"));

    // With no vertex lights just the keyword is switched off. The colours of the previous call
    // stay in the sheet, so the keyword and not the values tells whether vertex lights are in use.
    ForwardBaseLights none;
    SetupForwardBaseLights(none, context, TextureID(), TextureID());
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordVertexLightOn));
    ExpectVector(Vector4f(1, 0.5f, 0.25f, 1), VectorOf(context, "vuzad_LightColor0"));
}

TEST(LightShaderConstants, MainAndAdditiveLightsSetTheirMatrixKeywordsAndColour)
{
    ShaderPassContext context;
    LightShaderData directional;
    directional.type = LightShaderData::kDirectional;
    directional.worldForward = Vector3f(0, -1, 0);
    directional.finalColor = ColorRGBAf(1, 1, 1, 1);
    ForwardBaseLights list;
    list.mainLight = &directional;
    list.mainLightFade = 0.5f;
    SetupForwardBaseLights(list, context, TextureID(), TextureID());
    EXPECT_FALSE(HasValue(context, "vuzad_WorldToLight")); // no cookie: untouched
    // A directional light stores the direction towards it, the negated forward, with w = 0: (0,
    // -1, 0) becomes (0, 1, 0, 0). The point light further down stores its position with w = 1.
    ExpectVector(Vector4f(0, 1, 0, 0), VectorOf(context, "_WorldSpaceLightPos0"));
    // The main light's fade of 0.5 scales all four components of the white colour.
    ExpectVector(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), VectorOf(context, "_LightColor0"));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordDirectional));

    LightShaderData point;
    point.range = 4.0f;
    point.worldPosition = Vector3f(1, 2, 3);
    // Goes into the same context, so the directional keyword left by the main light has to be
    // switched off.
    SetupAdditiveLight(point, context, TextureID(), TextureID(5), TextureID(6), 1.0f);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordDirectional));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordPoint));
    ExpectVector(Vector4f(1, 2, 3, 1), VectorOf(context, "_WorldSpaceLightPos0"));
    ASSERT_TRUE(HasValue(context, "vuzad_WorldToLight"));
    // World to light scales by 1 / range, and a range of 4 gives 0.25 on the diagonal. The
    // assertion before it guards the access to element 0 of the array.
    EXPECT_FLOAT_EQ(0.25f, context.properties.GetMatrixArray(FastPropertyName("vuzad_WorldToLight").index)[0].Get(0, 0));
    const int32_t cookie = context.properties.FindPropertyIndex(FastPropertyName("_LightTexture0").index, kShaderPropertyTexture);
    ASSERT_GE(cookie, 0);
    EXPECT_EQ(6, context.properties.GetTextureByIndex(cookie).textureID); // the default point cookie

    // Reversed depth negates the third row.
    Matrix4x4f source = kMatrix4x4Identity, copy;
    CopyMatrixReversedZ(true, source, copy);
    // Just the third row changes sign; the second row, checked next, stays as it was.
    EXPECT_EQ(-1.0f, copy.Get(2, 2));
    EXPECT_EQ(1.0f, copy.Get(1, 1));
}

TEST(LightShaderConstants, LightmapKeywordsTreatTheTopIndicesAsNone)
{
    ShaderPassContext context;
    const LightmapEntry entries[1] = {{{TextureID(11), TextureID(12), TextureID(13)}}};
    LightmapTable table;
    table.staticLightmaps = entries;
    table.staticCount = 1;
    table.directionalMode = 1;
    LightmapIndices indices;
    // The table has one entry and uses directional mode 1, yet this index counts as no lightmap at
    // all: neither keyword is set, not even the directional one, and no texture is written to the
    // sheet.
    indices.staticIndex = 0xFFFE;
    SetLightmapTexturesAndKeywords(table, indices, context, false);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordLightmapOn));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordDirLightmapCombined));
    EXPECT_FALSE(HasValue(context, "vuzad_Lightmap"));

    indices.staticIndex = 0;
    // Same table with a valid index. The dynamic index was never set, so the dynamic lightmap
    // keyword must stay off.
    SetLightmapTexturesAndKeywords(table, indices, context, false);
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordLightmapOn));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordDirLightmapCombined));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordDynamicLightmapOn));
    const int32_t lightmap = context.properties.FindPropertyIndex(FastPropertyName("vuzad_Lightmap").index, kShaderPropertyTexture);
    ASSERT_GE(lightmap, 0);
    EXPECT_EQ(11, context.properties.GetTextureByIndex(lightmap).textureID);
    // An index past the table reads an all-zero entry.
    EXPECT_FALSE(GetLightmapEntry(entries, 1, 5).textures[0].IsValid());

    // Shadow-mask selection and the shadow keywords.
    LightShaderData light;
    // The first value picks the channel of the occlusion mask, so 2 selects the third component of
    // the selector.
    light.bakingOutput = {2, 1, 2, true};
    SetOcclusionMaskSelectorAndKeywords(false, light, false, context);
    ExpectVector(Vector4f(0, 0, 1, 0), VectorOf(context, "vuzad_OcclusionMaskSelector"));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsShadowmask));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordLightmapShadowMixing));
    // Nothing but the light's type changes, and the two keywords swap: a disc light gives up the
    // shadow mask keyword and gets the mixing one. Each call must therefore write both, the one it
    // clears included.
    light.type = LightShaderData::kDisc;
    SetOcclusionMaskSelectorAndKeywords(false, light, false, context);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsShadowmask));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordLightmapShadowMixing));
    // Soft shadows of a point light use the cube keyword; the depth and split-sphere keywords stay
    // off.
    SetShadowKeywords(context, LightShaderData::kPoint, 2, 1, false, true);
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsSoft));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsSplitSpheres));
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsCube));
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsDepth));
}

TEST(ShaderTextureProperty, ADimensionMismatchIsReportedAndTheTextureStoredAllTheSame)
{
    // Has to exist before the first SetTexture call, since it collects the console text that the
    // checks read.
    TestConsoleCapture console;
    ShaderTextureProperty property;
    property.acceptedDimension = 2;
    // Clearing the slot, with texture 0 and dimension 0, is not a mismatch although 0 differs from
    // the accepted 2.
    property.SetTexture(0, 0, 0, 0, "_MainTex");
    EXPECT_EQ("", console.GetText());
    // Dimension 4 is reported as CUBE against the accepted 2D. The mismatch is a message and no
    // refusal: all four values are stored as passed.
    property.SetTexture(77, 4, 3, 1, "_MainTex");
    EXPECT_NE(std::string::npos, console.GetText().find("Error assigning CUBE texture to 2D texture property '_MainTex': Dimensions must match"))
        << console.GetText();
    EXPECT_EQ(77, property.textureID);
    EXPECT_EQ(4, property.dimension);
    EXPECT_EQ(3, property.extra);
    EXPECT_EQ(1, property.multisampled);
}

TEST(GraphicsSettings, ABuiltinPassMaterialFollowsItsShaderAndNeedsEnoughPasses)
{
    TestConsoleCapture console;
    // One pass in the first shader and two in the second, so that asking for 2 fails with one and
    // succeeds with the other.
    Shader* first = MakeShader({{}}, 1);
    Shader* second = MakeShader({{}}, 2);
    BuiltinShaderSettings settings;
    Material* slot = nullptr;
    BuiltinShaderSettings::GetOrCreateMaterial(settings, slot, 1); // no shader: nothing
    EXPECT_EQ(nullptr, slot);

    settings.m_Shader = first;
    // The shader has one pass and two are wanted, so the slot stays null and the console names the
    // required count.
    BuiltinShaderSettings::GetOrCreateMaterial(settings, slot, 2);
    EXPECT_EQ(nullptr, slot);
    EXPECT_NE(std::string::npos, console.GetText().find("This custom render path shader needs to have at least 2 passes.")) << console.GetText();

    BuiltinShaderSettings::GetOrCreateMaterial(settings, slot, 1);
    ASSERT_NE(nullptr, slot);
    Material* created = slot;
    EXPECT_EQ(first, created->GetShader());
    EXPECT_EQ(61u, created->GetHideFlags());
    // A second call with an unchanged shader keeps the material in the slot, so callers may ask
    // again each time they need it.
    BuiltinShaderSettings::GetOrCreateMaterial(settings, slot, 1);
    EXPECT_EQ(created, slot);
    settings.m_Shader = second;
    // The existing material gets the new shader, so pointers to it stay valid when the setting
    // changes. The slot belongs to the caller, who destroys the material, here before the shaders
    // it uses.
    BuiltinShaderSettings::GetOrCreateMaterial(settings, slot, 2);
    EXPECT_EQ(created, slot); // re-pointed, not recreated
    EXPECT_EQ(second, slot->GetShader());
    DestroySingleObject(slot);
    DestroySingleObject(second);
    DestroySingleObject(first);
}

TEST(LightShaderConstants, ReplacementSubShadersAreFoundByTagValue)
{
    // Tag names and values are plain numbers that are compared for equality. They avoid 0, because
    // 0 means no tag or no value in the calls below.
    const int32_t kRenderType = 5, kOpaque = 7, kTransparent = 8;
    Shader* shader = MakeShader({{{kRenderType, kOpaque}}}, 1);
    Shader* replacement = MakeShader({{{kRenderType, kTransparent}}, {{kRenderType, kOpaque}}}, 1);
    // Without a replacement shader, or with tag 0, there is nothing to match and the first
    // subshader is used.
    EXPECT_EQ(0, FindSubShaderWithTag(*shader, nullptr, kRenderType, kOpaque));
    EXPECT_EQ(0, FindSubShaderWithTag(*shader, replacement, 0, kOpaque));
    // With value 0 the shader's own value for the tag is looked up. That is kOpaque, which the
    // replacement carries in its second subshader, hence 1.
    EXPECT_EQ(1, FindSubShaderWithTag(*shader, replacement, kRenderType, 0)); // the shader's own value
    EXPECT_EQ(0, FindSubShaderWithTag(*shader, replacement, kRenderType, kTransparent));
    // A value no subshader carries gives -1, which is distinct from the 0 given when there is
    // nothing to match.
    EXPECT_EQ(-1, FindSubShaderWithTag(*shader, replacement, kRenderType, 9));
    EXPECT_EQ(-1, FindSubShaderWithTag(*shader, replacement, 6, 0)); // the shader has no such tag

    const ShaderTagPair table[] = {{3, 1}, {kRenderType, kTransparent}};
    // The table maps the tag to kTransparent, which overrides the shader's own kOpaque and selects
    // subshader 0. With a count of 1 that pair is out of reach, so the next call falls back to
    // kOpaque and finds subshader 1.
    EXPECT_EQ(0, FindReplacementSubShader(*shader, replacement, kRenderType, table, 2));
    EXPECT_EQ(1, FindReplacementSubShader(*shader, replacement, kRenderType, table, 1)); // absent: the shader's value
    EXPECT_EQ(0, FindReplacementSubShader(*shader, nullptr, kRenderType, table, 2));
    DestroySingleObject(replacement);
    DestroySingleObject(shader);
}

namespace
{
// Render settings as stored by version 6: intensity-scaled colours came later, the mixed shadow
// colour had its former name.
struct StoredRenderSettingsV6
{
    static constexpr const char* kSerializedTypeName = "RenderSettings";
    ColorRGBAf sky{0.5f, 0.25f, 0.125f, 1.0f};
    float intensity = 2.0f;
    int32_t mode = kAmbientTrilight;
    ColorRGBAf mixedShadow{0.1f, 0.2f, 0.3f, 1.0f};
    bool radiance = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version written here is what makes the reader convert the fields; their values alone
        // would not show that they are old.
        transfer.SetVersion(6);
        transfer.Transfer(sky, "m_AmbientSkyColor");
        transfer.Transfer(intensity, "m_AmbientIntensity");
        transfer.Transfer(mode, "m_AmbientMode");
        transfer.Transfer(mixedShadow, "m_MixedShadowColor");
        transfer.Transfer(radiance, "m_UseRadianceAmbientProbe");
    }
};
}

TEST(RenderSettings, OlderStoredSettingsAreConvertedAfterReading)
{
    RenderSettings* settings = Produce<RenderSettings>();
    StoredRenderSettingsV6 stored;
    serialize_test::ReadObjectTolerantly(serialize_test::Store(stored), *settings);
    // The sky colour is multiplied by the stored intensity of 2, alpha included: (0.5, 0.25,
    // 0.125, 1) becomes (1, 0.5, 0.25, 2). The shadow colour is carried over to its new field
    // unscaled.
    EXPECT_EQ(ColorRGBAf(1.0f, 0.5f, 0.25f, 2.0f), settings->m_AmbientSkyColor);
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), settings->m_SubtractiveShadowColor);
    // Stored as true, so the false comes from the conversion and not from the data.
    EXPECT_FALSE(settings->m_UseRadianceAmbientProbe);
    EXPECT_EQ(kAmbientTrilight, settings->m_AmbientMode);
    DestroySingleObject(settings);
}

TEST(GraphicsSettings, TheFirstDefinesEntryOfTheRunningPlatformIsSelected)
{
    GraphicsSettings* settings = Produce<GraphicsSettings>();
    // Computed the same way with or without a device, 0 taking the place of the renderer when
    // there is none, so the test does not depend on a particular platform.
    const uint32_t platform = GetShaderCompilerPlatform(GetGfxDevice() != nullptr ? int32_t(GetGfxDevice()->GetRenderer()) : 0);
    // The first entry is for another platform and must be skipped. The next two both match and
    // differ in their words, 5 and 6, so the result shows that the first match wins.
    settings->m_ShaderDefinesPerShaderCompiler.push_back(PlatformShaderDefines{int32_t(platform + 1), {1}, {1}, {1}});
    settings->m_ShaderDefinesPerShaderCompiler.push_back(PlatformShaderDefines{int32_t(platform), {5}, {0}, {0}});
    settings->m_ShaderDefinesPerShaderCompiler.push_back(PlatformShaderDefines{int32_t(platform), {6}, {0}, {0}});
    EXPECT_EQ(platform, settings->SelectPlatformShaderDefines());
    EXPECT_EQ(5u, settings->GetCurrentPlatformShaderDefines().defines_Tier1.word);
    // No entry for the platform: the current defines stay.
    settings->m_ShaderDefinesPerShaderCompiler.erase(settings->m_ShaderDefinesPerShaderCompiler.begin() + 1,
                                                     settings->m_ShaderDefinesPerShaderCompiler.end());
    // Only the entry for the other platform is left in the list. Selecting again finds no match,
    // and the 5 from the earlier selection must survive.
    settings->SelectPlatformShaderDefines();
    EXPECT_EQ(5u, settings->GetCurrentPlatformShaderDefines().defines_Tier1.word);
    DestroySingleObject(settings);
}
