#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/VuzadPropertySheetTransfer.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
int32_t Id(const char* name)
{
    return FastPropertyName(name).index;
}

std::vector<int> Bits(const ShaderKeywordSet& set)
{
    std::vector<int> bits;
    ShaderKeywordSetIterator it(set);
    for (int index = it.Next(); index >= 0; index = it.Next())
        bits.push_back(index);
    return bits;
}

// What the installed pass applier saw, one record per application.
struct AppliedPass
{
    ShaderKeywordSet keywords;
    int32_t pass;
    int32_t subShader;
    std::vector<uint8_t> packed;
};
std::vector<AppliedPass> s_Applied;

// Packs "_Shared" as a real program would, from the material's sheet with the context's as fallback.
int32_t RecordingApply(Shader&, int32_t subShaderIndex, int32_t passIndex, uint32_t, const ShaderPropertySheet& material, ShaderPassContext& context,
                       int32_t)
{
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_Shared", 0, 0, kShaderParamFloat, 1, -1, -1, nullptr);
    parameters.CalculateBufferSize();
    dynamic_array<uint8_t> packed;
    parameters.PrepareValuesFromSheets(material, context.properties, packed, nullptr, 0, nullptr);
    s_Applied.push_back({context.keywords, passIndex, subShaderIndex, std::vector<uint8_t>(packed.begin(), packed.end())});
    return 7;
}

bool ContainsFloat(const std::vector<uint8_t>& bytes, float value)
{
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        if (std::memcmp(bytes.data() + at, &value, 4) == 0)
            return true;
    return false;
}

class MaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Shader = MakeShader("Test/Page");
        s_Applied.clear();
        m_Applier = GetApplyShaderPassFunction();
    }
    void TearDown() override
    {
        SetApplyShaderPassFunction(m_Applier);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    Shader* MakeShader(const char* name)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
        shader->SetName(name);
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        impl->defaultProperties.SetFloat(Id("_Metallic"), 0, 0.0f);
        impl->defaultProperties.SetFloat(Id("_Cull"), 0, 2.0f);
        impl->defaultProperties.SetVector(Id("_Color"), Vector4f(1, 1, 1, 1), kShaderPropertySetColor);
        impl->defaultProperties.AddTextureProperty(TexturePropertyNames(Id("_MainTex")), nullptr);
        impl->subShaderPassCounts = {3, 1};
        impl->stateProperties = {Id("_Cull")};
        shader->SetShaderImpl(impl);
        m_Objects.push_back(shader);
        return shader;
    }
    Material* Make(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        return material;
    }
    static std::vector<uint8_t> Write(Material& material)
    {
        return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { material.VirtualRedirectTransfer(t); });
    }
    Material* Read(const std::vector<uint8_t>& bytes)
    {
        Material* material = Material::NewMaterialObject(kAwakeFromLoadDefault);
        m_Objects.push_back(material);
        serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { material->VirtualRedirectTransfer(t); });
        material->AwakeFromLoad(kAwakeFromLoadReadFromFile);
        return material;
    }
    static std::vector<std::pair<std::string, std::string>> Tags(Material& material)
    {
        SharedMaterialData* data = material.AcquireSharedMaterialData();
        std::vector<std::pair<std::string, std::string>> tags;
        for (const auto& tag : data->tags)
            tags.emplace_back(GetShaderTagName(tag.first).c_str(), GetShaderTagName(tag.second).c_str());
        data->Release();
        return tags;
    }

    Shader* m_Shader = nullptr;
    std::vector<Object*> m_Objects;
    ApplyShaderPassFunction m_Applier = nullptr;
};
}

TEST_F(MaterialTest, AChangeAfterAcquisitionMakesACopyAndLeavesTheHeldDataAlone)
{
    Material& material = *Make(m_Shader);
    SharedMaterialData* held = material.AcquireSharedMaterialData();
    const FastPropertyName color("_Color");
    material.SetColor(color, ColorRGBAf(0.5f, 0.25f, 0.125f, 1));
    EXPECT_EQ(1.0f, held->properties.GetVectorByIndex(held->properties.FindPropertyIndex(color.index, kShaderPropertyVector)).x);
    SharedMaterialData* current = material.AcquireSharedMaterialData();
    EXPECT_NE(held, current);
    EXPECT_EQ(0.25f, material.GetColor(color).g);
    EXPECT_EQ(0.25f, material.GetSavedProperties().m_Colors.at(color.index).g);
    held->Release();

    // Without another holder, the change is made in place.
    current->Release();
    material.SetFloat(FastPropertyName("_Metallic"), 0.75f);
    SharedMaterialData* again = material.AcquireSharedMaterialData();
    EXPECT_EQ(current, again);
    EXPECT_EQ(0.75f, material.GetFloat(FastPropertyName("_Metallic")));
    again->Release();
}

TEST_F(MaterialTest, SetShaderResetsTheQueueAndDropsTheRenderTypeTag)
{
    Material& material = *Make(m_Shader);
    material.SetCustomRenderQueue(3000);
    material.SetOverrideTag("RenderType", "Transparent");
    material.SetOverrideTag("Layer", "Page");
    material.SetShader(MakeShader("Test/Other"));
    EXPECT_EQ(-1, material.GetCustomRenderQueue());
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"Layer", "Page"}}), Tags(material));
    material.SetOverrideTag("Layer", "");
    material.SetOverrideTag("Layer", "");
    EXPECT_TRUE(Tags(material).empty());
    EXPECT_EQ(3, material.GetPassCount());
}

TEST_F(MaterialTest, KeywordsAreKeptAsASortedString)
{
    Material& material = *Make(m_Shader);
    material.EnableKeyword("MATERIAL_TEST_B");
    material.EnableKeyword("MATERIAL_TEST_A");
    EXPECT_STREQ("MATERIAL_TEST_A MATERIAL_TEST_B", material.GetShaderKeywords().c_str());
    material.EnableKeyword("MATERIAL_TEST_A");
    EXPECT_STREQ("MATERIAL_TEST_A MATERIAL_TEST_B", material.GetShaderKeywords().c_str());
    EXPECT_TRUE(material.IsKeywordEnabled("MATERIAL_TEST_B"));
    material.DisableKeyword("MATERIAL_TEST_B");
    EXPECT_STREQ("MATERIAL_TEST_A", material.GetShaderKeywords().c_str());
    EXPECT_FALSE(material.IsKeywordEnabled("MATERIAL_TEST_B"));
}

TEST_F(MaterialTest, TextureScaleAndOffsetComeFromTheSheetOrTheSavedEntry)
{
    Material& material = *Make(m_Shader);
    const FastPropertyName mainTex("_MainTex");
    const Vector4f identity = material.GetTextureScaleOffset(mainTex);
    EXPECT_EQ((std::vector<float>{1, 1, 0, 0}), (std::vector<float>{identity.x, identity.y, identity.z, identity.w}));
    material.SetTextureScale(mainTex, Vector2f(2, 3));
    material.SetTextureOffset(mainTex, Vector2f(0.5f, 0.25f));
    const Vector4f set = material.GetTextureScaleOffset(mainTex);
    EXPECT_EQ((std::vector<float>{2, 3, 0.5f, 0.25f}), (std::vector<float>{set.x, set.y, set.z, set.w}));
    const VuzadTexEnv& saved = material.GetSavedProperties().m_TexEnvs.at(mainTex.index);
    EXPECT_EQ(2.0f, saved.m_Scale.x);
    EXPECT_EQ(0.25f, saved.m_Offset.y);

    PPtr<Texture> texture(1234);
    material.SetTexture(mainTex, texture);
    EXPECT_EQ(1234, material.GetTexture(mainTex).GetInstanceID());
    EXPECT_TRUE(material.HasProperty(mainTex));
    EXPECT_FALSE(material.HasProperty(FastPropertyName("_Absent")));
}

TEST_F(MaterialTest, MissingPropertiesAreReportedOnlyWithAUsableShader)
{
    Material& material = *Make(m_Shader);
    TestConsoleCapture console;
    EXPECT_EQ(0.0f, material.GetFloat(FastPropertyName("_NotThere")));
    const ColorRGBAf color = material.GetColor(FastPropertyName("_NotThere"));
    EXPECT_EQ(0.0f, color.a);
    EXPECT_TRUE(material.GetTexture(FastPropertyName("_NotThere")).IsNull());
    const std::string text = console.GetText();
    EXPECT_NE(std::string::npos, text.find("Material doesn't have a float or range property '_NotThere'"));
    EXPECT_NE(std::string::npos, text.find("Material doesn't have a color property '_NotThere'"));
    EXPECT_NE(std::string::npos, text.find("Material doesn't have a texture property '_NotThere'"));

    Material& bare = *Make(nullptr);
    console.Clear();
    EXPECT_EQ(0.0f, bare.GetFloat(FastPropertyName("_NotThere")));
    EXPECT_EQ(std::string::npos, console.GetText().find("Material doesn't have"));
}

TEST_F(MaterialTest, AnInstanceIsNamedAfterItsSourceAndSharesNothing)
{
    Material& source = *Make(m_Shader);
    source.EnableKeyword("MATERIAL_TEST_INSTANCE");
    source.SetOverrideTag("Layer", "Page");
    Material* instance = Material::GetInstantiatedMaterial(&source, *m_Shader, true);
    m_Objects.push_back(instance);
    EXPECT_STREQ("Test/Page (Instance)", instance->GetName());
    EXPECT_EQ(m_Shader->GetInstanceID(), instance->GetOwnerRenderer());
    EXPECT_EQ(instance, Material::GetInstantiatedMaterial(instance, *m_Shader, true));
    EXPECT_STREQ("MATERIAL_TEST_INSTANCE", instance->GetShaderKeywords().c_str());
    EXPECT_EQ(Tags(source), Tags(*instance));

    SharedMaterialData* sourceData = source.AcquireSharedMaterialData();
    SharedMaterialData* instanceData = instance->AcquireSharedMaterialData();
    EXPECT_NE(sourceData, instanceData);
    EXPECT_EQ(instance->GetInstanceID(), instanceData->material);
    sourceData->Release();
    instanceData->Release();
    instance->SetFloat(FastPropertyName("_Metallic"), 0.5f);
    EXPECT_EQ(0.0f, source.GetFloat(FastPropertyName("_Metallic")));
    EXPECT_EQ(nullptr, Material::GetInstantiatedMaterial(nullptr, *m_Shader, true));
}

TEST_F(MaterialTest, ACopyMaterialTakesTheSourceValuesAndSettings)
{
    Material& source = *Make(m_Shader);
    source.SetFloat(FastPropertyName("_Metallic"), 0.5f);
    source.SetCustomRenderQueue(2500);
    source.EnableKeyword("MATERIAL_TEST_COPY");
    Material* copy = Material::CreateMaterial(source, 0);
    m_Objects.push_back(copy);
    EXPECT_EQ(0.5f, copy->GetFloat(FastPropertyName("_Metallic")));
    EXPECT_EQ(2500, copy->GetCustomRenderQueue());
    EXPECT_TRUE(copy->IsKeywordEnabled("MATERIAL_TEST_COPY"));
    EXPECT_EQ(source.ComputeCRC(), copy->ComputeCRC());
    copy->SetFloat(FastPropertyName("_Metallic"), 0.25f);
    EXPECT_NE(source.ComputeCRC(), copy->ComputeCRC());
}

TEST_F(MaterialTest, SetPassMergesTheMaterialKeywordsForTheCallOnly)
{
    Material& material = *Make(m_Shader);
    material.EnableKeyword("MATERIAL_TEST_PASS");
    material.SetFloat(FastPropertyName("_Shared"), 2.0f);
    ShaderPassContext context;
    ShaderKeywordSpace& space = m_Shader->GetKeywordSpace();
    EnableKeyword(space, context.keywords, "FOG_LINEAR");
    context.properties.SetFloat(Id("_Shared"), 0, 9.0f);
    const ShaderKeywordSet before = context.keywords;

    EXPECT_EQ(-1, material.SetPass(0, context, 0, 0));
    EXPECT_TRUE(s_Applied.empty());

    SetApplyShaderPassFunction(RecordingApply);
    EXPECT_EQ(7, material.SetPass(2, context, 0, 0));
    ASSERT_EQ(1u, s_Applied.size());
    const int passKeyword = ResolveKeyword(space, "MATERIAL_TEST_PASS");
    EXPECT_EQ((std::vector<int>{17, passKeyword}), Bits(s_Applied[0].keywords));
    EXPECT_EQ(2, s_Applied[0].pass);
    EXPECT_TRUE(ContainsFloat(s_Applied[0].packed, 2.0f));
    EXPECT_FALSE(ContainsFloat(s_Applied[0].packed, 9.0f));
    EXPECT_TRUE(context.keywords == before);
    EXPECT_TRUE(context.keywords.IsEnabled(17));
}

TEST_F(MaterialTest, StateHashFollowsTheRenderStateProperties)
{
    Material& material = *Make(m_Shader);
    SharedMaterialData* first = material.AcquireSharedMaterialData();
    const uint32_t hash = first->stateHash;
    first->Release();
    material.SetFloat(FastPropertyName("_Metallic"), 0.9f);
    EXPECT_TRUE(material.IsSharedMaterialDataReady());
    material.SetFloat(FastPropertyName("_Cull"), 0.0f);
    EXPECT_FALSE(material.IsSharedMaterialDataReady());
    EXPECT_EQ(nullptr, material.TryAcquireSharedMaterialData());
    SharedMaterialData* second = material.AcquireSharedMaterialData();
    EXPECT_NE(hash, second->stateHash);
    second->Release();
}

TEST_F(MaterialTest, DestroyingAShaderMovesBuiltMaterialsOffIt)
{
    Shader* doomed = MakeShader("Test/Doomed");
    Material& material = *Make(doomed);
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), doomed));
    DestroySingleObject(doomed);
    SharedMaterialData* data = material.AcquireSharedMaterialData();
    EXPECT_EQ(nullptr, data->shader);
    data->Release();
}

// ------------------------------------------------------------------------------------------------
// Serialization

TEST_F(MaterialTest, EqualMaterialsWriteEqualBytesWhateverTheTagOrder)
{
    Material& one = *Make(m_Shader);
    Material& two = *Make(m_Shader);
    one.SetOverrideTag("Zeta", "1");
    one.SetOverrideTag("Alpha", "2");
    two.SetOverrideTag("Alpha", "2");
    two.SetOverrideTag("Zeta", "1");
    const std::vector<uint8_t> bytes = Write(one);
    EXPECT_EQ(bytes, Write(one));
    EXPECT_EQ(bytes, Write(two));

    Material& read = *Read(bytes);
    EXPECT_EQ(m_Shader, read.GetShader());
    std::vector<std::pair<std::string, std::string>> tags = Tags(read);
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"Alpha", "2"}, {"Zeta", "1"}}), tags);
    EXPECT_EQ(bytes, Write(read));
}

TEST_F(MaterialTest, TheStoredFormHasItsFieldsInOrderWithTheirAlignment)
{
    Material& material = *Make(m_Shader);
    const serialize_test::StoredForm form = serialize_test::StoreObject(material);
    EXPECT_EQ(6, form.tree.Root().GetNode().m_Version);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = form.tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ((std::vector<std::string>{"m_Name:string",
                                        "m_Shader:PPtr<Shader>",
                                        "m_ShaderKeywords:string",
                                        "m_LightmapFlags:unsigned int",
                                        "m_EnableInstancingVariants:bool",
                                        "m_DoubleSidedGI:bool",
                                        "m_CustomRenderQueue:int",
                                        "stringTagMap:map",
                                        "disabledShaderPasses:vector",
                                        "m_SavedProperties:VuzadPropertySheet"}),
              fields);
    // A string aligns after its characters, so the keyword text carries the flag on its array.
    EXPECT_NE(0u, serialize_test::Find(form.tree, {"m_ShaderKeywords", "Array"}).GetNode().m_MetaFlag & kMetaAlignAfter);
    for (const char* aligned : {"m_DoubleSidedGI", "disabledShaderPasses"})
        EXPECT_NE(0u, serialize_test::Find(form.tree, {aligned}).GetNode().m_MetaFlag & kMetaAlignAfter) << aligned;
    EXPECT_STREQ("pair", serialize_test::Find(form.tree, {"stringTagMap", "Array", "data"}).Type());
}

TEST_F(MaterialTest, AWrittenMaterialCarriesEveryShaderProperty)
{
    Material& source = *Make(m_Shader);
    std::vector<uint8_t> bytes = Write(source);
    Material& read = *Read(bytes);
    EXPECT_EQ(4u, read.GetLightmapFlags());
    const VuzadPropertySheet& saved = read.GetSavedProperties();
    EXPECT_EQ(1u, saved.m_TexEnvs.size());
    EXPECT_EQ(2u, saved.m_Floats.size());
    EXPECT_EQ(1u, saved.m_Colors.size());
}

namespace
{
// A material as class version 3 stored it: no tag map; its keyword text is not read.
struct OldMaterial
{
    static constexpr const char* kSerializedTypeName = "Material";
    core::string m_Name;
    PPtr<Shader> m_Shader;
    core::string m_ShaderKeywords;
    int32_t m_CustomRenderQueue = 2000;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    }
};
}

TEST_F(MaterialTest, OldDataKeepsTheKeywordStringAndEmptiesTheTags)
{
    OldMaterial old;
    old.m_Name = "Old";
    old.m_ShaderKeywords = "FOG_EXP";
    const serialize_test::StoredForm form = serialize_test::Store(old);
    Material& material = *Make(m_Shader);
    material.SetOverrideTag("Layer", "Page");
    serialize_test::ReadObjectTolerantly(form, material);
    EXPECT_STREQ("Old", material.GetName());
    EXPECT_STREQ("", material.GetShaderKeywords().c_str());
    EXPECT_EQ(2000, material.GetCustomRenderQueue());
    EXPECT_TRUE(Tags(material).empty());

    // The current version reads the keyword string.
    Material& current = *Make(m_Shader);
    current.EnableKeyword("FOG_EXP");
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(current), material);
    EXPECT_STREQ("FOG_EXP", material.GetShaderKeywords().c_str());
}

TEST_F(MaterialTest, ASetTextureReachesTheSheetWithItsIDAndDimension)
{
    // Texture IDs come from a device.
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    Material& material = *Make(m_Shader);
    const FastPropertyName mainTex("_MainTex");
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    ASSERT_TRUE(texture->InitTexture(4, 2, kTexFormatRGBA32, 0, 1, 1));
    const auto boundTexture = [&] {
        SharedMaterialData* data = material.AcquireSharedMaterialData();
        const int32_t index = data->properties.FindPropertyIndex(mainTex.index, kShaderPropertyTexture);
        const ShaderTextureProperty bound = index >= 0 ? data->properties.GetTextureByIndex(index) : ShaderTextureProperty();
        data->Release();
        return bound;
    };
    material.SetTexture(mainTex, PPtr<Texture>(texture));
    EXPECT_EQ(boundTexture().textureID, int32_t(texture->GetTextureID().m_ID));
    EXPECT_NE(boundTexture().textureID, 0);
    EXPECT_EQ(boundTexture().dimension, 2);
    // Setting none leaves the empty texture.
    material.SetTexture(mainTex, PPtr<Texture>());
    EXPECT_EQ(boundTexture().textureID, 0);
    DestroySingleObject(texture);
    SetGfxDevice(nullptr);
}
