// The shader asset over its runtime form: parsing with the error shader's form as the stand-in for
// a shader that cannot run, the shadow-caster pass queries, the program block's entries and the
// built-in error and clear shaders, and the per-material constant-buffer analysis.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Shaders here are engine objects made by Object::Produce, so they are given back through
// DestroySingleObject and not with delete. unique_ptr skips the call for a null pointer.
struct ShaderDeleter
{
    void operator()(Shader* shader) const { DestroySingleObject(shader); }
};
typedef std::unique_ptr<Shader, ShaderDeleter> ShaderPtr;

// The produced object is of Shader's own class type, which is what makes the downcast hold. It
// comes with a stored tree already in place, so a test can fill GetParsedForm() directly.
ShaderPtr MakeShader()
{
    return ShaderPtr(static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault)));
}

// Counts the places where part starts, overlapping ones included: "aa" is found twice in "aaa".
// With an empty part the result is the text's length plus one.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Builds a pass that counts as a shadow caster by its light-mode tag alone; it has no programs.
// The caller hands it to a subshader with AddPass and does not delete it.
ShaderPass* ShadowCaster()
{
    ShaderPass* pass = new ShaderPass(kShaderPassNormal);
    pass->SetTag(GetShaderTagIDs().lightMode, GetShaderTagID("SHADOWCASTER"));
    return pass;
}

// A real GLES device, on which programs of type 1 are not usable.
class ShaderAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global to the process, so the old mask is kept for TearDown. The
        // new mask has a single bit set, and a program of any other type counts as unusable.
        m_SavedCaps = GetGraphicsCaps().supportedGlslProgramTypes;
        GetGraphicsCaps().supportedGlslProgramTypes = 1u << kShaderGpuProgramGLES3;
        m_Device.SetRenderer(kGfxRendererOpenGLES3x);
        // The global device now points at a member of this fixture, so TearDown has to withdraw it
        // before the fixture is destroyed.
        SetRealGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The test body's shaders are already destroyed at this point; forgetting the error shader
        // keeps the next test from starting with this one's.
        Shader::SetDefault(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps().supportedGlslProgramTypes = m_SavedCaps;
    }

    RecordingGfxDevice m_Device;
    uint32_t m_SavedCaps = 0;
};
}

TEST_F(ShaderAssetTest, AShaderThatCannotRunWarnsOnceAndRunsTheErrorShader)
{
    ShaderPtr error = MakeShader();
    ShaderImpl* errorForm = VZ_NEW(ShaderImpl, kMemShader)();
    // An empty subshader is enough, because IsSupported asks only whether the shader runs on a
    // form of its own.
    errorForm->subShaders.push_back(new SubShader());
    error->SetShaderImpl(errorForm);
    Shader::SetDefault(error.get());

    ShaderPtr shader = MakeShader();
    SerializedShader& stored = *shader->GetParsedForm();
    stored.m_Name = "Test/Unusable 50%d"; // printed as it stands
    // Each emplace_back returns the new element, so this adds one subshader with one pass. The
    // reference stays valid because neither vector grows again.
    SerializedPass& pass = stored.m_SubShaders.emplace_back().m_Passes.emplace_back();
    // One bit per stage: the vertex and fragment stages are both marked as having programs, and
    // the loop below gives each a single variant of the unsupported type 1.
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    for (int32_t stage : {kShaderStageVertex, kShaderStageFragment})
        pass.m_Programs[stage].m_SubPrograms.emplace_back().m_GpuProgramType = 1;
    // An entry count of 0: the block is present but has no entries.
    shader->GetProgramBlob() = {0, 0, 0, 0};

    TestConsoleCapture console;
    shader->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    // The searched text includes the closing quote, the rest of the message and the newline, so a
    // name treated as a format string ("%d" replaced) would not match.
    EXPECT_EQ(Count(console.GetText(), "Unsupported: 'Test/Unusable 50%d' - Setting to default shader.\n"), 1u) << console.GetText();
    // The same pointer, not an equal copy: the form is shared with the error shader.
    EXPECT_EQ(shader->GetShaderImpl(), errorForm);
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_TRUE(error->IsSupported());
    // The shader is a different object from the error shader, yet it counts as one because it runs
    // on that form.
    EXPECT_FALSE(Shader::IsNotErrorShader(shader.get()));
    // The tree and the program block are dropped even when parsing ends on the error shader's
    // form.
    EXPECT_EQ(shader->GetParsedForm(), nullptr);
    EXPECT_TRUE(shader->GetProgramBlob().empty());
    // SetName was not called, so the object's name can only have come from the stored tree.
    EXPECT_STREQ(shader->GetName(), "Test/Unusable 50%d");

    // Awakening again leaves the shared form alone.
    console.Clear();
    // A form is present and no reparse is flagged, so this awakening only post-loads. Parsing
    // again would repeat the warning, with the stored tree already gone.
    shader->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(console.GetText(), "");
    // The sharing shader goes first, while the form's owner is alive; it must not delete a form it
    // does not own.
    shader.reset();
    EXPECT_EQ(error->GetShaderImpl(), errorForm);
}

// Read again from its file, a shader on the shared form drops it and parses what was read at its
// next awakening; one on a form of its own keeps it.
TEST_F(ShaderAssetTest, ReadingAgainFromTheFileReparsesOnlyAShaderOnTheSharedForm)
{
    ShaderPtr error = MakeShader();
    ShaderImpl* errorForm = VZ_NEW(ShaderImpl, kMemShader)();
    errorForm->subShaders.push_back(new SubShader());
    error->SetShaderImpl(errorForm);
    Shader::SetDefault(error.get());
    ShaderPtr shader = MakeShader();
    // The stored tree's name is left empty, so the object's name is the one available for
    // messages.
    shader->SetName("Test/Reread");
    TestConsoleCapture console;
    // The stored tree has no subshaders, which is enough for the shader to be unable to run.
    shader->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    ASSERT_EQ(shader->GetShaderImpl(), errorForm);
    ASSERT_EQ(Count(console.GetText(), "Setting to default shader"), 1u);

    // No file is actually read here; the call only drops the shared form and sets the parse flag.
    // The next awakening therefore finds no subshaders again and warns a second time.
    shader->DidReloadFromFile();
    EXPECT_EQ(shader->GetShaderImpl(), nullptr);
    int32_t index = -1;
    // Between the reload and the awakening there is no form at all. The query still has to answer:
    // null, with the index overwritten from -1 to 0.
    EXPECT_EQ(shader->GetShadowCasterPass(0, index), nullptr);
    EXPECT_EQ(index, 0);
    shader->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(Count(console.GetText(), "Setting to default shader"), 2u);
    EXPECT_EQ(shader->GetShaderImpl(), errorForm);

    // The error shader runs on its own form: reading it again changes nothing.
    error->DidReloadFromFile();
    EXPECT_EQ(error->GetShaderImpl(), errorForm);
    EXPECT_TRUE(error->IsSupported());
    shader.reset();
}

TEST(ShaderAsset, ForceNoShadowCastingGivesNoShadowPass)
{
    ShaderPtr shader = MakeShader();
    ShaderImpl* form = VZ_NEW(ShaderImpl, kMemShader)();
    // Two subshaders with the same passes, a normal one and a shadow caster; only the second also
    // carries the tag that forbids casting.
    for (bool forced : {false, true})
    {
        SubShader* subShader = new SubShader();
        subShader->AddPass(new ShaderPass(kShaderPassNormal));
        subShader->AddPass(ShadowCaster());
        if (forced)
            subShader->m_Tags.emplace_back(GetShaderTagIDs().forceNoShadowCasting, GetShaderTagID("true"));
        form->subShaders.push_back(subShader);
    }
    shader->SetShaderImpl(form);
    // PostLoad looks up the shader-wide shadow caster, so it has to follow the installation of the
    // finished form.
    shader->PostLoad();
    int32_t index = -1;
    // The caster was added after the normal pass, hence index 1.
    EXPECT_EQ(shader->GetShadowCasterPass(0, index), &form->subShaders[0]->GetPass(1));
    EXPECT_EQ(index, 1);
    // Subshader 1 has a caster of its own and subshader 0 could supply the shader-wide one. Null
    // shows that the tag overrules both, and the index goes from 1 back to 0.
    EXPECT_EQ(shader->GetShadowCasterPass(1, index), nullptr);
    EXPECT_EQ(index, 0);
}

TEST(ShaderAsset, ProgramBlockEntriesStopAtTheCount)
{
    ShaderPtr shader = MakeShader();
    // One entry: offset 12, length 2.
    shader->GetProgramBlob() = {1, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0, 'o', 'k'};
    // The count takes 4 bytes and each entry 8, so the table of one entry ends at 12, where its
    // data starts. 12 + 2 is 14, the block's full size: an entry may end exactly at the end of the
    // block.
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(shader->GetProgramBlobEntry(0, data, length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(std::memcmp(data, "ok", 2), 0);
    // Index 1 equals the count. Its table slot would begin at byte 12, where the text "ok" lies,
    // so the count has to be checked before the slot is read.
    EXPECT_FALSE(shader->GetProgramBlobEntry(1, data, length));
}

TEST_F(ShaderAssetTest, ARecheckLeavingNoSubShaderTakesTheErrorShadersForm)
{
    ShaderPtr error = MakeShader();
    ShaderImpl* errorForm = VZ_NEW(ShaderImpl, kMemShader)();
    error->SetShaderImpl(errorForm);
    Shader::SetDefault(error.get());

    ShaderPtr shader = MakeShader();
    ShaderImpl* form = VZ_NEW(ShaderImpl, kMemShader)();
    // Messages take the name from the form, and the expected text below relies on it.
    form->name = "Test/Failing";
    SubShader* subShader = new SubShader();
    // A pass without programs no longer runs.
    ShaderPass* pass = new ShaderPass(kShaderPassNormal);
    pass->m_Name = "Unnamed";
    subShader->AddPass(pass);
    form->subShaders.push_back(subShader);
    shader->SetShaderImpl(form);
    // Installing a form does not check its passes, so the shader counts as supported until the
    // recheck.
    ASSERT_TRUE(shader->IsSupported());

    Shader::ScheduleRecheck(shader.get());
    // A null shader stands for "none", and the recheck has to get past it.
    Shader::ScheduleRecheck(nullptr);
    TestConsoleCapture console;
    Shader::RecheckScheduled();
    // The report names both the shader and the pass, with the missing vertex program as the
    // reason.
    EXPECT_NE(console.GetText().find("Unsupported: 'Test/Failing' - Pass 'Unnamed' has no vertex shader"), std::string::npos) << console.GetText();
    // The recheck has replaced the shader's own form, so the test no longer touches form,
    // subShader or pass from here on.
    EXPECT_EQ(shader->GetShaderImpl(), errorForm);
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_TRUE(Shader::GetScheduledRechecks().empty());
}

namespace
{
// A built-in lookup over two test shaders that counts the requests per path.
struct BuiltinShaders
{
    static Shader* Find(const char* path)
    {
        // Recorded before the path is compared, so requests that find nothing are counted too.
        s_Requests.push_back(path);
        if (std::strcmp(path, "Internal-ErrorShader.shader") == 0)
            return s_Error;
        return std::strcmp(path, "Internal-Clear.shader") == 0 ? s_Clear : nullptr;
    }
    // The lookup is a plain function pointer without a context argument, so its answers and its
    // log have to be static. They outlive a test, which must set them afresh.
    static inline Shader* s_Error = nullptr;
    static inline Shader* s_Clear = nullptr;
    static inline std::vector<std::string> s_Requests;
};
}

TEST_F(ShaderAssetTest, TheErrorAndClearShadersAreLookedUpOnceAndAgainOnlyWhenForgotten)
{
    BuiltinShaders::s_Requests.clear();
    Shader::SetBuiltinShaderLookup(&BuiltinShaders::Find);
    ShaderPtr clear = MakeShader();
    BuiltinShaders::s_Clear = clear.get();
    BuiltinShaders::s_Error = nullptr;

    // A missing error shader is asked for once; the clear shader is its own entry.
    EXPECT_EQ(Shader::GetErrorShader(), nullptr);
    // GetDefault goes through GetErrorShader. The earlier miss is remembered, so no second request
    // is made.
    EXPECT_EQ(Shader::GetDefault(), nullptr);
    EXPECT_EQ(Shader::GetClearShader(), clear.get());
    EXPECT_EQ(Shader::GetClearShader(), clear.get());
    // Four calls made two requests, in the order of first use.
    EXPECT_EQ((std::vector<std::string>{"Internal-ErrorShader.shader", "Internal-Clear.shader"}), BuiltinShaders::s_Requests);

    // After the unload both are asked for again, and a found error shader stays.
    ShaderPtr error = MakeShader();
    BuiltinShaders::s_Error = error.get();
    // Without the unload the remembered miss would stand, and the error shader now on offer would
    // not be asked for.
    Shader::UnloadDefaultResources();
    // This getter does not look anything up: it gives null although the lookup could now find the
    // shader.
    EXPECT_EQ(Shader::GetErrorShaderIfLoaded(), nullptr);
    EXPECT_EQ(Shader::GetErrorShader(), error.get());
    EXPECT_EQ(Shader::GetErrorShaderIfLoaded(), error.get());
    EXPECT_EQ(Shader::GetDefault(), error.get());
    // The two earlier requests plus one for the error shader; the three getter calls that follow
    // the first lookup-free one share that single request.
    EXPECT_EQ(BuiltinShaders::s_Requests.size(), 3u);

    // A destroyed error shader is looked up again on the next request.
    error.reset();
    // The static still points at the destroyed shader; it is cleared so that the next lookup
    // cannot hand it out.
    BuiltinShaders::s_Error = nullptr;
    EXPECT_EQ(Shader::GetErrorShaderIfLoaded(), nullptr);
    EXPECT_EQ(Shader::GetErrorShader(), nullptr);
    // Only GetErrorShader added a request; GetErrorShaderIfLoaded again added none.
    EXPECT_EQ(BuiltinShaders::s_Requests.size(), 4u);

    // TearDown forgets only the error shader. The lookup and the remembered clear shader, which
    // dies with this test, have to be removed here.
    Shader::SetBuiltinShaderLookup(nullptr);
    Shader::UnloadDefaultResources();
}

TEST(ShaderAsset, TheGlobalLevelOfDetailStartsAtTheLargestValueOncePerLoad)
{
    // An earlier test may have used up the one-time start, so it is re-armed first.
    Shader::UnloadDefaultResources();
    Shader::InitializeGlobalMaximumLOD();
    EXPECT_EQ(GetGlobalMaximumLOD(), INT32_MAX);
    SetGlobalMaximumLOD(300);
    // The start has already happened since the unload, so this call must leave the 300 alone.
    Shader::InitializeGlobalMaximumLOD();
    EXPECT_EQ(GetGlobalMaximumLOD(), 300);
    Shader::UnloadDefaultResources();
    Shader::InitializeGlobalMaximumLOD();
    EXPECT_EQ(GetGlobalMaximumLOD(), INT32_MAX);
}

namespace
{
// A shader on a form of its own whose default sheet declares the float "_Cutoff", the vector
// "_Color" and the texture "_MainTex"; variants are added to the only pass of a subshader, stage by
// stage, and their parameters filled by the test.
class PerMaterialAnalysisTest : public ::testing::Test
{
public:
    // Also called by hand, once per case, by the test of the obstacles. Each call therefore builds
    // a complete new form and installs it in the same shader.
    void SetUp() override
    {
        m_Form = VZ_NEW(ShaderImpl, kMemShader)();
        // The analysis measures the programs' names against this sheet: a name missing here is no
        // material property, and the declared type decides which kind a member must have.
        m_Form->defaultProperties.AddProperty(FastPropertyName("_Cutoff").index, kShaderPropertyFloat, 1);
        m_Form->defaultProperties.AddProperty(FastPropertyName("_Color").index, kShaderPropertyVector, 1);
        m_Form->defaultProperties.AddTextureProperty(TexturePropertyNames(FastPropertyName("_MainTex").index), nullptr);
        m_Shader->SetShaderImpl(m_Form);
    }
    // Adds one variant to the stage's program in pass 0 and returns its parameters for the test to
    // fill. Missing subshaders are made up to the index: asking for 1 on an empty form makes 0 and
    // 1. The variant is allocated on its own, so the reference stays valid when more are added.
    GpuProgramParameters& AddVariant(size_t subShaderIndex, int32_t stage)
    {
        while (m_Form->subShaders.size() <= subShaderIndex)
        {
            m_Form->subShaders.push_back(new SubShader());
            m_Form->subShaders.back()->AddPass(new ShaderPass(kShaderPassNormal));
            // The analysis reports the pass name for an obstacle that concerns no single member,
            // such as a differing buffer size.
            m_Form->subShaders.back()->GetPass(0).m_Name = "Main";
        }
        ShaderPass& pass = m_Form->subShaders[subShaderIndex]->GetPass(0);
        ShaderSubProgram* variant = new ShaderSubProgram("Test/PerMaterial", kShaderGpuProgramGLES3, {}, ShaderKeywordSet(), {});
        // A second call for the same stage ends here and gives the existing program another
        // variant, which the case with two per-draw sizes needs.
        if (ShaderProgram* program = pass.GetProgram(stage))
            program->AddVariant(variant);
        else
        {
            // The variable declared in the condition is still in scope in this branch, where it is
            // null, and is reused for the new program.
            program = new ShaderProgram(1, stage, 0);
            program->AddVariant(variant);
            pass.SetProgram(stage, program);
            // The pass holds a reference of its own once SetProgram returns, so the one from
            // creation is given up. Releasing before SetProgram would leave the program without a
            // holder.
            program->Release();
        }
        return variant->GetParameters();
    }
    // The index follows the order in which the variants were added. The subshader and the stage's
    // program must exist already; nothing is checked.
    ShaderSubProgram& Variant(size_t subShaderIndex, int32_t stage, size_t index = 0) const
    {
        return *m_Form->subShaders[subShaderIndex]->GetPass(0).GetProgram(stage)->GetSubPrograms()[index];
    }
    // A valid per-material buffer: "_Cutoff" at 0, "_Color" at 16.
    static void AddMaterialBuffer(GpuProgramParameters& parameters, int32_t size = 32)
    {
        // The buffer is bound at 3. "_Cutoff" takes bytes 0 to 3 and "_Color" 16 to 31, which
        // fills the default size of 32.
        const int32_t buffer = parameters.AddConstantBuffer("VuzadPerMaterial", size, 3, 0);
        // Added before "_Cutoff" although it lies behind it, so the recorded layout shows whether
        // members are ordered by offset or by declaration.
        parameters.AddVectorParam("_Color", 16, 0, kShaderParamFloat, 4, buffer, -1, nullptr);
        parameters.AddVectorParam("_Cutoff", 0, 0, kShaderParamFloat, 1, buffer, -1, nullptr);
    }
    // The object matrices, the fade and the transform parameters in a 160-byte per-draw buffer.
    static void AddPerDrawBuffer(GpuProgramParameters& parameters, int32_t size = 160)
    {
        // Two matrices of 64 bytes and two vectors of 16 make the default 160. The buffer is bound
        // at 1.
        const int32_t buffer = parameters.AddConstantBuffer("VuzadPerDraw", size, 1, 0);
        parameters.AddMatrixParam("vuzad_ObjectToWorld", 0, 0, kShaderParamFloat, 4, 4, buffer, -1, nullptr);
        parameters.AddMatrixParam("vuzad_WorldToObject", 64, 0, kShaderParamFloat, 4, 4, buffer, -1, nullptr);
        parameters.AddVectorParam("vuzad_LODFade", 128, 0, kShaderParamFloat, 4, buffer, -1, nullptr);
        parameters.AddVectorParam("vuzad_WorldTransformParams", 144, 0, kShaderParamFloat, 4, buffer, -1, nullptr);
    }

    ShaderPtr m_Shader = MakeShader();
    // Not owned: the shader owns the installed form, and SetUp replaces this pointer together with
    // it.
    ShaderImpl* m_Form = nullptr;
};
}

TEST_F(PerMaterialAnalysisTest, ACompatibleSubShaderRecordsItsLayoutsAndTheVariantsBindings)
{
    GpuProgramParameters& vertex = AddVariant(0, kShaderStageVertex);
    AddMaterialBuffer(vertex);
    AddPerDrawBuffer(vertex);
    GpuProgramParameters& fragment = AddVariant(0, kShaderStageFragment);
    // The same buffer as in the vertex stage. Both declarations have to merge into one layout of
    // two members.
    AddMaterialBuffer(fragment);
    // Bind index 2, sampler 5 and dimension 2; the expectations below look for these values in the
    // bindings and in the shader's texture list.
    fragment.AddTextureParam("_MainTex", 2, 5, false, 2, nullptr);
    fragment.AddTextureParam("vuzad_Lightmap", 4, 6, false, 2, nullptr);
    // Names of no property the sheet declares, outside the buffers the analysis reads.
    fragment.AddTextureParam("_CameraDepth", 7, 7, false, 2, nullptr);

    m_Shader->AnalyzePerMaterialConstants();
    const SubShader& subShader = *m_Form->subShaders[0];
    EXPECT_EQ(0, subShader.m_PerMaterialCompatibility) << subShader.m_PerMaterialOffendingName.c_str();
    EXPECT_TRUE(m_Shader->IsPerMaterialCompatible());
    EXPECT_EQ(32, m_Shader->GetPerMaterialBufferSize());
    const std::vector<ShaderPerMaterialMember>& layout = m_Shader->GetPerMaterialLayout();
    ASSERT_EQ(2u, layout.size());
    // "_Cutoff" comes first because its offset is lower, although it was declared second.
    EXPECT_EQ(FastPropertyName("_Cutoff").index, layout[0].name);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 1, 4}),
              (std::vector<int32_t>{layout[0].kind, layout[0].offset, layout[0].elementCount, layout[0].byteSize}));
    EXPECT_EQ(FastPropertyName("_Color").index, layout[1].name);
    // Kind 1 is a vector, at offset 16, with 4 elements of 4 bytes each, 16 bytes in all.
    EXPECT_EQ((std::vector<int32_t>{1, 16, 4, 16}),
              (std::vector<int32_t>{layout[1].kind, layout[1].offset, layout[1].elementCount, layout[1].byteSize}));
    // Of the three textures only "_MainTex" is in the default sheet. The lightmap is bound as a
    // built-in texture, and the third belongs to neither group.
    ASSERT_EQ(1, m_Shader->GetPerMaterialTextureCount());
    EXPECT_EQ(FastPropertyName("_MainTex").index, m_Shader->GetPerMaterialTexture(0).name);
    EXPECT_EQ(2, m_Shader->GetPerMaterialTexture(0).dimension);
    // Group 0 of the per-draw values at 0, 160 bytes.
    EXPECT_EQ(1u, subShader.m_PerDrawLayout.mask);
    EXPECT_EQ(160, subShader.m_PerDrawLayout.bufferSize);
    EXPECT_EQ(0, subShader.m_PerDrawLayout.groupOffsets[0]);
    EXPECT_EQ(160, subShader.m_PerDrawLayout.groupSizes[0]);

    const ShaderSubProgramBindings& vertexBindings = Variant(0, kShaderStageVertex).m_Bindings;
    // The bindings hold the bind indices the variant declared, 3 and 1, and not the positions of
    // the buffers in its list.
    EXPECT_EQ(3, vertexBindings.perMaterialBuffer);
    EXPECT_EQ(1, vertexBindings.perDrawBuffer);
    const ShaderSubProgramBindings& fragmentBindings = Variant(0, kShaderStageFragment).m_Bindings;
    // The fragment variant declares no per-draw buffer, and -1 says so.
    EXPECT_EQ(-1, fragmentBindings.perDrawBuffer);
    ASSERT_EQ(1u, fragmentBindings.materialTextures.size());
    // The first value is the texture's position in the shader-wide list, where "_MainTex" is entry
    // 0; the other two are the variant's own bind index and sampler.
    EXPECT_EQ((std::vector<int32_t>{0, 2, 5}),
              (std::vector<int32_t>{fragmentBindings.materialTextures[0].shaderIndex,
                                    fragmentBindings.materialTextures[0].bindIndex,
                                    fragmentBindings.materialTextures[0].sampler}));
    // "vuzad_Lightmap" is built-in slot 2.
    EXPECT_EQ(1, fragmentBindings.builtinTextureCount);
    EXPECT_EQ(4, fragmentBindings.builtinTextures[2].bindIndex);
    EXPECT_EQ(6, fragmentBindings.builtinTextures[2].sampler);

    // A second analysis starts afresh.
    m_Shader->AnalyzePerMaterialConstants();
    // Results added to the old ones would give 4 members and 2 textures here.
    EXPECT_EQ(2u, m_Shader->GetPerMaterialLayout().size());
    EXPECT_EQ(1, m_Shader->GetPerMaterialTextureCount());
    EXPECT_EQ(1u, Variant(0, kShaderStageFragment).m_Bindings.materialTextures.size());
}

// Each obstacle gives its subshader the reason code and the name it concerns; a later subshader
// without obstacles (its per-material buffer of the shader-wide 32 bytes) keeps the shader
// compatible.
TEST_F(PerMaterialAnalysisTest, ObstaclesGiveTheirReasonCodes)
{
    const struct
    {
        const char* what;
        // Lambdas without captures convert to this pointer. They reach the fixture through the
        // argument, which is why its members are public.
        void (*fill)(PerMaterialAnalysisTest& test);
        int32_t code;
        // The name expected with the code: a member, a texture, a buffer or a pass, and empty
        // where the obstacle concerns no single name.
        const char* name;
    } cases[] = {
        {"no variant", [](PerMaterialAnalysisTest& test) { test.m_Form->subShaders[0]->AddPass(new ShaderPass(kShaderPassNormal)); }, 1, ""},
        {"another per-material size",
         [](PerMaterialAnalysisTest& test) {
             AddMaterialBuffer(test.AddVariant(0, kShaderStageVertex), 32);
             // 48 bytes against the 32 of the vertex stage. A size belongs to no member, so the
             // pass is named.
             AddMaterialBuffer(test.AddVariant(0, kShaderStageFragment), 48);
         },
         15,
         "Main"},
        {"a member of another kind",
         [](PerMaterialAnalysisTest& test) {
             GpuProgramParameters& parameters = test.AddVariant(0, kShaderStageVertex);
             // The sheet declares "_Color" as a vector, while a single component makes it a float
             // here. The buffer is added while the arguments are evaluated, so its index is ready
             // for the member.
             parameters.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 1, parameters.AddConstantBuffer("VuzadPerMaterial", 32, 0, 0), -1, nullptr);
         },
         16,
         "_Color"},
        {"a member naming no property",
         [](PerMaterialAnalysisTest& test) {
             GpuProgramParameters& parameters = test.AddVariant(0, kShaderStageVertex);
             const int32_t buffer = parameters.AddConstantBuffer("VuzadPerMaterial", 32, 0, 0);
             // Neither this name nor the next is in the default sheet; the reported one is the
             // second, at offset 16.
             parameters.AddVectorParam("_PassValue", 0, 0, kShaderParamFloat, 4, buffer, -1, nullptr);
             parameters.AddVectorParam("_Unknown", 16, 0, kShaderParamFloat, 4, buffer, -1, nullptr);
         },
         19,
         "_Unknown"},
        {"a material value in another buffer",
         [](PerMaterialAnalysisTest& test) {
             GpuProgramParameters& parameters = test.AddVariant(0, kShaderStageVertex);
             // "_Color" is a proper material property of the right kind; only the buffer it lies
             // in is the obstacle.
             parameters.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, parameters.AddConstantBuffer("$Globals", 16, 0, 0), -1, nullptr);
         },
         10,
         "_Color"},
        {"a per-draw value in another buffer",
         [](PerMaterialAnalysisTest& test) {
             GpuProgramParameters& parameters = test.AddVariant(0, kShaderStageVertex);
             parameters.AddVectorParam("vuzad_LODFade", 0, 0, kShaderParamFloat, 4, parameters.AddConstantBuffer("$Globals", 16, 0, 0), -1, nullptr);
         },
         9,
         "vuzad_LODFade"},
        {"the object matrix outside any buffer",
         [](PerMaterialAnalysisTest& test) {
             // A buffer index of -1 places the matrix in no constant buffer, which gives the same
             // code as lying in the wrong one.
             test.AddVariant(0, kShaderStageVertex).AddMatrixParam("vuzad_WorldToObject", 0, 0, kShaderParamFloat, 4, 4, -1, -1, nullptr);
         },
         9,
         "vuzad_WorldToObject"},
        {"a buffer named like a material property",
         [](PerMaterialAnalysisTest& test) { test.AddVariant(0, kShaderStageFragment).AddBufferParam("_MainTex", 0, 0, 0, nullptr); },
         11,
         "_MainTex"},
        {"built-in textures in two stages",
         [](PerMaterialAnalysisTest& test) {
             test.AddVariant(0, kShaderStageVertex).AddTextureParam("vuzad_SpecCube0", 0, 0, false, 4, nullptr);
             // One built-in texture per stage is already too many stages; the name reported is the
             // one of the later stage.
             test.AddVariant(0, kShaderStageFragment).AddTextureParam("vuzad_ShadowMask", 1, 1, false, 2, nullptr);
         },
         12,
         "vuzad_ShadowMask"},
        {"per-draw buffers of two sizes",
         [](PerMaterialAnalysisTest& test) {
             AddPerDrawBuffer(test.AddVariant(0, kShaderStageVertex), 160);
             // The second variant of the same program, 16 bytes larger. The sizes must agree
             // between variants too, not only between stages.
             AddPerDrawBuffer(test.AddVariant(0, kShaderStageVertex), 176);
         },
         8,
         ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Gives each case a form without subshaders or earlier results. gtest has already run
        // SetUp once before the test, and that form is replaced as well.
        SetUp();
        // Made here and not through AddVariant, because the case without variants needs a pass
        // that has no program. AddVariant(0, ...) then finds this subshader and uses it.
        m_Form->subShaders.push_back(new SubShader());
        m_Form->subShaders.back()->AddPass(new ShaderPass(kShaderPassNormal));
        m_Form->subShaders.back()->GetPass(0).m_Name = "Main";
        c.fill(*this);
        // A second subshader without obstacles.
        AddMaterialBuffer(AddVariant(1, kShaderStageVertex));
        m_Shader->AnalyzePerMaterialConstants();
        EXPECT_EQ(c.code, m_Form->subShaders[0]->m_PerMaterialCompatibility);
        EXPECT_STREQ(c.name, m_Form->subShaders[0]->m_PerMaterialOffendingName.c_str());
        // A subshader with an obstacle records no per-draw layout, even when its variants did
        // declare a per-draw buffer.
        EXPECT_EQ(-1, m_Form->subShaders[0]->m_PerDrawLayout.bufferSize);
        EXPECT_EQ(0, m_Form->subShaders[1]->m_PerMaterialCompatibility);
        // One subshader without obstacles is enough for the shader as a whole.
        EXPECT_TRUE(m_Shader->IsPerMaterialCompatible());
    }
}

TEST(PerMaterialAnalysis, InstancedBlocksGiveTheirLayoutFlags)
{
    const struct
    {
        const char* buffer;
        std::vector<std::pair<const char*, int32_t>> members;
        // In the first two rows bit n stands for the array expected at n * 64: offsets 0 and 64
        // give 1 + 2 = 3, and 128 and 192 give 4 + 8 = 12. An array at another offset, or a member
        // that is none of these arrays, sets the top bit instead of its own, so the third and
        // fourth rows keep only bit 0 beside it. A buffer of another name gives 0.
        uint32_t flags;
    } cases[] = {
        {"VuzadInstancing_PerDraw0", {{"vuzad_ObjectToWorldArray", 0}, {"vuzad_WorldToObjectArray", 64}}, 3u},
        {"VuzadInstancing_PerDraw0", {{"vuzad_PreviousMatrixArray", 128}, {"vuzad_PreviousMatrixIArray", 192}}, 12u},
        {"VuzadInstancing_PerDraw0", {{"vuzad_ObjectToWorldArray", 0}, {"vuzad_WorldToObjectArray", 128}}, 0x80000001u},
        {"VuzadInstancing_PerDraw0", {{"vuzad_ObjectToWorldArray", 0}, {"_Color", 256}}, 0x80000001u},
        {"VuzadPerDraw", {{"vuzad_ObjectToWorldArray", 0}}, 0u},
    };
    for (const auto& c : cases)
    {
        // New for each row, so the buffer under test is the only one and sits at index 0.
        GpuProgramParameters parameters;
        const int32_t buffer = parameters.AddConstantBuffer(c.buffer, 1024, 0, 0);
        for (const auto& [name, offset] : c.members)
            parameters.AddMatrixParam(name, offset, 2, kShaderParamFloat, 4, 4, buffer, -1, nullptr);
        EXPECT_EQ(c.flags, GetInstancingBufferLayoutFlags(parameters.GetConstantBuffers()[0])) << c.buffer << " " << c.members.back().first;
    }
}
