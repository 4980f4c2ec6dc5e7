#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
// A vertex and a fragment stage around the given declarations and bodies.
std::string Program(const std::string& vertexDeclarations, const std::string& vertexBody, const std::string& fragmentDeclarations,
                    const std::string& fragmentBody)
{
    return "#version 300 es\n"
           "#ifdef VERTEX\n" +
           vertexDeclarations + "\nvoid main() {\n" + vertexBody +
           "\n}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "precision mediump float;\n"
           "layout(location = 0) out mediump vec4 SV_Target0;\n" +
           fragmentDeclarations + "\nvoid main() {\n" + fragmentBody +
           "\n}\n"
           "#endif\n";
}

const std::string kPlainProgram = Program("in highp vec4 in_POSITION0;", "gl_Position = in_POSITION0;", "", "SV_Target0 = vec4(1.0);");

int32_t Name(const char* name)
{
    return FastPropertyName(name).index;
}

// Programs built on a started device; the caps changes a test makes are undone after it.
class GlslGpuProgramGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        m_SavedCaps = GetGraphicsCaps().gles;
    }
    void TearDown() override
    {
        GetGraphicsCaps().gles = m_SavedCaps;
        GfxDeviceGLESTest::TearDown();
    }

    struct Built
    {
        std::unique_ptr<GlslGpuProgramGLES> program;
        std::unique_ptr<GpuProgramCreateOutput> output;
        std::string console;
        const GpuProgramParameters& Parameters() const { return *output->GetParameters(); }
    };
    Built Build(const std::string& source)
    {
        Built built;
        built.output = std::make_unique<GpuProgramCreateOutput>();
        built.output->shaderName = "Test/Shader";
        TestConsoleCapture console;
        built.program = std::make_unique<GlslGpuProgramGLES>(*m_Device, source.data(), source.size(), *built.output);
        built.console = console.GetText();
        return built;
    }
    GLint AttributeLocation(const GlslGpuProgramGLES& program, const char* name)
    {
        return Api().glGetAttribLocation(program.GetCurrentGLProgram(), name);
    }
    const GpuProgramParameters::ValueParameter* FindValue(const GpuProgramParameters& parameters, const char* name)
    {
        for (const GpuProgramParameters::ValueParameter& value : parameters.GetValueParams())
            if (value.m_Name == Name(name))
                return &value;
        return nullptr;
    }

    GraphicsCaps::GLES m_SavedCaps;
};
}

TEST_F(GlslGpuProgramGLESTest, StagesTakeTheCommonTextUnlessTheirBlockIsShorterThanThreeCharacters)
{
    struct Case
    {
        const char* fragmentBlock;
        bool fragmentPresent;
    };
    const Case cases[] = {{"#ifdef FRAGMENT\n\n#endif\n", false}, {"#ifdef FRAGMENT\n\n\n#endif\n", true}};
    for (const Case& c : cases)
    {
        const std::string source =
            "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0; void main() { gl_Position = in_POSITION0; }\n#endif\n" +
            std::string(c.fragmentBlock);
        const Built built = Build(source);
        EXPECT_TRUE(built.program->HasStage(GlslGpuProgramGLES::kStageVertex));
        EXPECT_EQ(c.fragmentPresent, built.program->HasStage(GlslGpuProgramGLES::kStageFragment)) << c.fragmentBlock;
    }
}

TEST_F(GlslGpuProgramGLESTest, AProgramLinksBindsItsAttributesAndReportsItsChannels)
{
    const Built built = Build(Program("in highp vec4 in_POSITION0;\nin mediump vec4 in_COLOR0;\nout mediump vec4 color;",
                                      "gl_Position = in_POSITION0; color = in_COLOR0;",
                                      "in mediump vec4 color;",
                                      "SV_Target0 = color;"));
    ASSERT_TRUE(built.program->HasVariants()) << built.console;
    EXPECT_TRUE(built.program->IsSupported());
    EXPECT_EQ(GlslGpuProgramGLES::kProgramKind, built.program->m_ProgramKind);
    EXPECT_EQ(0, AttributeLocation(*built.program, "in_POSITION0"));
    EXPECT_EQ(1, AttributeLocation(*built.program, "in_COLOR0"));
    EXPECT_EQ(0x9u, built.output->vertexChannelMask);
    EXPECT_EQ(0x9u, built.program->m_VertexChannelMask);
    EXPECT_EQ(built.program->GetCurrentGLProgram(), Api().GetCurrentProgram());
}

TEST_F(GlslGpuProgramGLESTest, TwoNamesOfThePositionChannelGetTwoLocationsAndOneBit)
{
    const Built built = Build(Program(
        "in highp vec4 _glesVertex;\nin highp vec4 in_POSITION0;", "gl_Position = _glesVertex + in_POSITION0;", "", "SV_Target0 = vec4(1.0);"));
    ASSERT_TRUE(built.program->HasVariants()) << built.console;
    EXPECT_EQ(0, AttributeLocation(*built.program, "_glesVertex"));
    EXPECT_EQ(1, AttributeLocation(*built.program, "in_POSITION0"));
    EXPECT_EQ(0x1u, built.output->vertexChannelMask);
}

TEST_F(GlslGpuProgramGLESTest, AttributesUpToTheContextLimitBindOneMoreFails)
{
    GetGraphicsCaps().gles.maxVertexAttributes = 2;
    const Built two = Build(Program("in highp vec4 in_POSITION0;\nin mediump vec4 in_COLOR0;\nout mediump vec4 color;",
                                    "gl_Position = in_POSITION0; color = in_COLOR0;",
                                    "in mediump vec4 color;",
                                    "SV_Target0 = color;"));
    EXPECT_TRUE(two.program->HasVariants()) << two.console;
    const Built three =
        Build(Program("in highp vec4 in_POSITION0;\nin mediump vec4 in_COLOR0;\nin mediump vec4 in_TEXCOORD0;\nout mediump vec4 color;",
                      "gl_Position = in_POSITION0; color = in_COLOR0 + in_TEXCOORD0;",
                      "in mediump vec4 color;",
                      "SV_Target0 = color;"));
    EXPECT_FALSE(three.program->HasVariants());
    EXPECT_FALSE(three.program->IsSupported());
    EXPECT_NE(std::string::npos, three.console.find("Shader uses too many vertex attributes for this platform (max is 2)")) << three.console;
    EXPECT_NE(std::string::npos, three.console.find("Note: Creation of internal variant of shader 'Test/Shader' failed.")) << three.console;
}

TEST_F(GlslGpuProgramGLESTest, TheFactoryGivesNullForAProgramThatDoesNotBuildAndBindsNothing)
{
    RegisterGLESDeviceFactories();
    SetRealGfxDevice(m_Device);
    EXPECT_EQ(1u << kShaderGpuProgramGLES3, GetGraphicsCaps().supportedGlslProgramTypes);
    auto create = [](const std::string& text) {
        dynamic_array<uint8_t> source;
        source.assign(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(text.data()) + text.size());
        GpuProgramCreateOutput output;
        TestConsoleCapture console;
        return std::unique_ptr<GpuProgram>(CreateGpuProgram(kShaderGpuProgramGLES3, source, output));
    };
    const std::unique_ptr<GpuProgram> good = create(kPlainProgram);
    ASSERT_NE(nullptr, good);
    EXPECT_EQ(GlslGpuProgramGLES::kProgramKind, good->m_ProgramKind);
    const GLuint bound = Api().GetCurrentProgram();
    GLint glBound = -1;

    const std::string compileError = Program("in highp vec4 in_POSITION0;", "gl_Position = undeclared;", "", "SV_Target0 = vec4(1.0);");
    const std::string linkError =
        Program("out mediump vec4 onlyHere;", "gl_Position = vec4(0.0); onlyHere = vec4(1.0);", "in mediump vec4 missing;", "SV_Target0 = missing;");
    for (const std::string& source : {compileError, linkError})
    {
        EXPECT_EQ(nullptr, create(source));
        EXPECT_EQ(bound, Api().GetCurrentProgram());
        Api().glGetIntegerv(GL_CURRENT_PROGRAM, &glBound);
        EXPECT_EQ(GLint(bound), glBound);
    }
    SetRealGfxDevice(nullptr);
}

TEST_F(GlslGpuProgramGLESTest, InstancingTokensBeyondTheSecondAreReplacedAndBuildVariants)
{
    const std::string declarations = "uniform highp vec4 _Offsets[VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE];\nin highp vec4 in_POSITION0;";
    const std::string body = "gl_Position = in_POSITION0;\nfor (int i = 0; i < _Offsets.length(); ++i) gl_Position += _Offsets[i];";
    // Two tokens: nothing is replaced, so the array size stays a name the compiler does not know.
    const std::string twoTokens = Program("// VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE\n" + declarations, body, "", "SV_Target0 = vec4(1.0);");
    Built two = Build(twoTokens);
    EXPECT_FALSE(two.program->HasVariants());

    const std::string threeTokens =
        Program("// VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE\n" + declarations, body, "", "SV_Target0 = vec4(1.0);");
    Built three = Build(threeTokens);
    ASSERT_TRUE(three.program->HasVariants()) << three.console;
    const GpuProgramParameters::ValueParameter* offsets = FindValue(three.Parameters(), "_Offsets");
    ASSERT_NE(nullptr, offsets);
    EXPECT_EQ(int32_t(GetGraphicsCaps().gles.instancingArraySize), offsets->m_ArraySize);

    // Another array size builds a variant once, kept in key order; the default is found again.
    three.program->PrepareDraw(1, three.Parameters(), 5);
    EXPECT_EQ(2, three.program->GetVariantCount());
    EXPECT_EQ(5, three.program->GetCurrentVariantKey());
    const GLuint variant = three.program->GetCurrentGLProgram();
    GLint size = 0;
    GLenum type = 0;
    char name[64];
    Api().glGetActiveUniform(variant, 0, sizeof(name), nullptr, &size, &type, name);
    EXPECT_EQ(5, size);
    three.program->PrepareDraw(2, three.Parameters(), 0);
    EXPECT_EQ(0, three.program->GetCurrentVariantKey());
    three.program->PrepareDraw(3, three.Parameters(), 5);
    EXPECT_EQ(2, three.program->GetVariantCount());
    EXPECT_EQ(variant, Api().GetCurrentProgram());
}

TEST(GlslStagePatches, VersionAndDefinesFollowTheContext)
{
    GraphicsCaps caps;
    caps.gles.hasUniformBuffer = true;
    caps.gles.majorVersion = 3;
    caps.gles.minorVersion = 2;
    struct Case
    {
        int32_t level;
        bool fragment;
        bool retry;
        const char* text;
        const char* patched;
    };
    const Case cases[] = {
        {kGfxLevelES32, false, false, "#version 300 es\nx", "#version 320 es\nx"},
        {kGfxLevelES32, false, false, "#version 100\nx", "#version 100\nx"},
        {kGfxLevelES32, false, false, "no directive", "no directive"},
        {kGfxLevelES3, false, false, "#version 300 es\n", "#version 300 es\n"},
        {kGfxLevelES3, false, false, "#define VUZAD_SUPPORTS_UNIFORM_LOCATION 1\n", "#define VUZAD_SUPPORTS_UNIFORM_LOCATION 0\n"},
        {kGfxLevelES31, false, false, "#define VUZAD_SUPPORTS_UNIFORM_LOCATION 1\n", "#define VUZAD_SUPPORTS_UNIFORM_LOCATION 1\n"},
        {kGfxLevelES3, true, true, "#ifdef GL_FRAGMENT_PRECISION_HIGH\n", "#if 1                            \n"},
        {kGfxLevelES3, false, true, "#ifdef GL_FRAGMENT_PRECISION_HIGH\n", "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"},
        {kGfxLevelES3, true, false, "#ifdef GL_FRAGMENT_PRECISION_HIGH\n", "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"},
    };
    for (const Case& c : cases)
    {
        caps.gles.featureLevel = c.level;
        EXPECT_EQ(c.patched, PatchGlslStageGLES(caps, c.fragment, c.text, c.retry)) << c.text << " at level " << c.level;
    }
    caps.gles.hasUniformBuffer = false;
    EXPECT_EQ("#define HLSLCC_ENABLE_UNIFORM_BUFFERS 0", PatchGlslStageGLES(caps, false, "#define HLSLCC_ENABLE_UNIFORM_BUFFERS 1", false));
}

// ---- Reflection --------------------------------------------------------------------------------

TEST_F(GlslGpuProgramGLESTest, ReflectionDecodesVectorizedMatricesAndShadowSamplers)
{
    const Built built = Build(Program("uniform highp vec4 hlslcc_mtx4x4vuzad_ObjectToWorld[4];\n"
                                      "uniform highp vec4 hlslcc_mtx4x4vuzad_MatrixVP[4];\n"
                                      "uniform highp vec4 hlslcc_mtx4x3_M[6];\n"
                                      "in highp vec4 in_POSITION0;",
                                      "highp mat4 vp = mat4(hlslcc_mtx4x4vuzad_MatrixVP[0], hlslcc_mtx4x4vuzad_MatrixVP[1], "
                                      "hlslcc_mtx4x4vuzad_MatrixVP[2], hlslcc_mtx4x4vuzad_MatrixVP[3]);\n"
                                      "highp mat4 world = mat4(hlslcc_mtx4x4vuzad_ObjectToWorld[0], hlslcc_mtx4x4vuzad_ObjectToWorld[1], "
                                      "hlslcc_mtx4x4vuzad_ObjectToWorld[2], hlslcc_mtx4x4vuzad_ObjectToWorld[3]);\n"
                                      "gl_Position = vp * world * in_POSITION0 + hlslcc_mtx4x3_M[5];",
                                      "uniform highp sampler2DShadow hlslcc_zcmp_ShadowMap;",
                                      "SV_Target0 = vec4(texture(hlslcc_zcmp_ShadowMap, vec3(0.5)));"));
    ASSERT_TRUE(built.program->HasVariants()) << built.console;
    const GpuProgramParameters& parameters = built.Parameters();

    const GpuProgramParameters::BuiltinMatrixSlot& world = parameters.GetBuiltinMatrixSlot(0);
    EXPECT_EQ(1, world.m_Flag);
    EXPECT_TRUE(world.m_Vectorized);
    EXPECT_EQ(4, world.m_RowCount);
    EXPECT_EQ(4, world.m_ColCount);
    EXPECT_EQ(Api().glGetUniformLocation(built.program->GetCurrentGLProgram(), "hlslcc_mtx4x4vuzad_ObjectToWorld"), world.m_Offset);
    EXPECT_EQ(world.m_Offset, built.program->GetBuiltinLocation(0));

    const GpuProgramParameters::ValueParameter* viewProjection = FindValue(parameters, "vuzad_MatrixVP");
    ASSERT_NE(nullptr, viewProjection);
    EXPECT_EQ(0, viewProjection->m_ArraySize);
    EXPECT_EQ(4, viewProjection->m_RowCount);
    EXPECT_EQ(4, viewProjection->m_ColCount);
    EXPECT_EQ(3, viewProjection->m_IsMatrix);

    const GpuProgramParameters::ValueParameter* m = FindValue(parameters, "_M");
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(2, m->m_ArraySize);
    EXPECT_EQ(4, m->m_RowCount);
    EXPECT_EQ(3, m->m_ColCount);

    ASSERT_EQ(1u, parameters.GetTextureParams().size());
    EXPECT_EQ(Name("_ShadowMap"), parameters.GetTextureParams()[0].m_Name);
    EXPECT_EQ(0, parameters.GetTextureParams()[0].m_Index);
}

TEST_F(GlslGpuProgramGLESTest, ReflectionGathersStructArraysOfUniformBlocks)
{
    ASSERT_TRUE(GetGraphicsCaps().gles.hasUniformBuffer);
    ASSERT_TRUE(GetGraphicsCaps().gles.hasInstancing);
    const Built built = Build(Program("struct Light { highp vec4 color; highp vec4 direction; };\n"
                                      "struct Inner { highp vec4 c; };\n"
                                      "struct Outer { Inner b[2]; };\n"
                                      "layout(std140) uniform LightBlock { Light _Lights[4]; Outer a[2]; };\n"
                                      "in highp vec4 in_POSITION0;",
                                      "gl_Position = in_POSITION0 + _Lights[3].color + _Lights[1].direction + a[1].b[1].c;",
                                      "",
                                      "SV_Target0 = vec4(1.0);"));
    ASSERT_TRUE(built.program->HasVariants()) << built.console;
    const GpuProgramParameters& parameters = built.Parameters();
    ASSERT_EQ(1u, parameters.GetConstantBuffers().size());
    const GpuProgramParameters::ConstantBuffer& block = parameters.GetConstantBuffers()[0];
    EXPECT_EQ(Name("LightBlock"), block.m_Name);
    ASSERT_EQ(1u, block.m_StructParams.size());
    const GpuProgramParameters::StructParameter& lights = block.m_StructParams[0];
    EXPECT_EQ(Name("_Lights"), lights.m_Name);
    EXPECT_EQ(0, lights.m_Offset);
    EXPECT_EQ(32, lights.m_Stride);
    EXPECT_EQ(4, lights.m_ArraySize);
    ASSERT_EQ(2u, lights.m_Members.size());
    EXPECT_EQ(Name("color"), lights.m_Members[0].m_Name);
    EXPECT_EQ(0, lights.m_Members[0].m_Offset);
    EXPECT_EQ(Name("direction"), lights.m_Members[1].m_Name);
    EXPECT_EQ(16, lights.m_Members[1].m_Offset);
    EXPECT_NE(std::string::npos, built.console.find("GLSL: struct parameter 'a[0].b[0].c' has nested arrays. Ignoring.")) << built.console;
}
