/*
 * Builds GLSL programs on a live GL context and checks what GL, the reflected parameters and the
 * captured console say about them; the text patches are checked as plain string functions on a
 * local GraphicsCaps. The device tests assemble a combined text, change the global caps to steer
 * the backend, and then build, because a program reads the caps while it is being built. Those
 * caps are shared state, so they are put back after a test. The binary-cache tests also point the
 * cache at a temporary folder and count glCompileShader calls, which tells a program loaded from
 * its file from one compiled again.
 */
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESTestPrograms.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
// A vertex and a fragment stage around the given declarations and bodies.
std::string Program(const std::string& vertexDeclarations, const std::string& vertexBody, const std::string& fragmentDeclarations,
                    const std::string& fragmentBody)
{
    // The version line stands outside both blocks, so the split puts it in front of each stage.
    // The fragment block sets a default float precision because GLSL ES gives fragment shaders
    // none. A name placed in one block's declarations stays invisible to the other stage, which
    // the channel and link-failure tests rely on.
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

// The plain program reads one attribute and writes a constant colour, with no uniforms. Tests use
// it where just a successful build matters.
const std::string kPlainProgram = Program("in highp vec4 in_POSITION0;", "gl_Position = in_POSITION0;", "", "SV_Target0 = vec4(1.0);");

constexpr int32_t kVertex = GlslGpuProgramGLES::kStageVertex;
constexpr int32_t kFragment = GlslGpuProgramGLES::kStageFragment;

// Reflected parameters carry the integer index of a property name rather than its text, so
// expectations turn their strings into the same index before comparing.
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
        // The base goes first so that the saved copy holds the caps as the started device left
        // them. Saving earlier would make TearDown restore values from before the device existed.
        GfxDeviceGLESTest::SetUp();
        m_SavedCaps = GetGraphicsCaps().gles;
    }
    void TearDown() override
    {
        // The caps go back before the base tears down, so the base's own cleanup sees the values
        // it set up with and not a test's changes.
        GetGraphicsCaps().gles = m_SavedCaps;
        GfxDeviceGLESTest::TearDown();
    }

    // Keeps together what one build produced. The parameters belong to the output, not to the
    // program, so the output has to stay alive for as long as a test passes Parameters() to
    // PrepareDraw or holds a pointer from FindValue.
    struct Built
    {
        std::unique_ptr<GlslGpuProgramGLES> program;
        std::unique_ptr<GpuProgramCreateOutput> output;
        std::string console;
        const GpuProgramParameters& Parameters() const { return *output->GetParameters(); }
    };
    // A failed build still returns a program object, one without variants, so callers test
    // HasVariants() before they use its GL name. Caps have to be changed before this call to have
    // an effect on the result.
    Built Build(const std::string& source)
    {
        Built built;
        built.output = std::make_unique<GpuProgramCreateOutput>();
        // The creation failure message quotes this name, and the attribute-limit test looks for
        // it.
        built.output->shaderName = "Test/Shader";
        // The capture spans just the constructor, so the text kept in the result is what this one
        // build printed and not output of an earlier build in the same test.
        TestConsoleCapture console;
        built.program = std::make_unique<GlslGpuProgramGLES>(*m_Device, source.data(), source.size(), *built.output);
        built.console = console.GetText();
        return built;
    }
    GLint AttributeLocation(const GlslGpuProgramGLES& program, const char* name)
    {
        // Asks GL about the linked program instead of the engine's own records. GL answers -1 for
        // a name that is not an active attribute, so an input the shader declares but never reads
        // would not be found.
        return Api().glGetAttribLocation(program.GetCurrentGLProgram(), name);
    }
    // Searches the values of the default block in order and gives null when the name was not
    // reflected; tests assert on that before reading the fields. Values inside uniform blocks are
    // listed under their constant buffer instead.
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
    // What counts is the text between the stage name and "#endif": "\n\n" is two characters and
    // leaves the stage absent, "\n\n\n" is three and makes it present.
    const Case cases[] = {{"#ifdef FRAGMENT\n\n#endif\n", false}, {"#ifdef FRAGMENT\n\n\n#endif\n", true}};
    for (const Case& c : cases)
    {
        const std::string source =
            "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0; void main() { gl_Position = in_POSITION0; }\n#endif\n" +
            std::string(c.fragmentBlock);
        // The fragment stage of the second case has no main function, so this test asks for the
        // stage bits alone. HasStage reads a mask that does not depend on there being a variant.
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
    // Locations are handed out one after another and are not channel numbers: the colour input
    // gets location 1 although its channel is 3.
    EXPECT_EQ(0, AttributeLocation(*built.program, "in_POSITION0"));
    EXPECT_EQ(1, AttributeLocation(*built.program, "in_COLOR0"));
    // 0x9 is binary 1001: bit 0 for the position channel and bit 3 for the colour channel. The
    // output and the program have to report the same mask.
    EXPECT_EQ(0x9u, built.output->vertexChannelMask);
    EXPECT_EQ(0x9u, built.program->m_VertexChannelMask);
    // A successful build leaves its program current in GL, so the expected binding is the new
    // program without a draw having happened.
    EXPECT_EQ(built.program->GetCurrentGLProgram(), Api().GetCurrentProgram());
}

// The channels read from a program's text alone are those its linked program binds: inputs of
// the vertex block and of the common text count, a name in the fragment block does not, and the
// skinning inputs count as channels 12 and 13.
TEST_F(GlslGpuProgramGLESTest, TheChannelsOfATextAreThoseItsLinkedProgramBinds)
{
    struct Case
    {
        std::string text;
        uint32_t channels;
    };
    // The masks are sums of channel bits. Position and normal give 0x1 + 0x2 = 0x3. Position,
    // in_TEXCOORD1 on channel 5 and in_BLENDWEIGHTS0 on channel 12 give 0x1 + 0x20 + 0x1000 =
    // 0x1021; the in_COLOR0 in that fragment block would add 0x8 if it were counted. In the last
    // case the declaration is common text and reaches the fragment stage too, which never reads
    // it, so the program still links.
    const Case cases[] = {
        {Program("in highp vec4 in_POSITION0;\nin highp vec3 in_NORMAL0;\nout highp vec3 n;",
                 "gl_Position = in_POSITION0; n = in_NORMAL0;",
                 "in highp vec3 n;",
                 "SV_Target0 = vec4(n, 1.0);"),
         0x3u},
        {Program("in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD1;\nin highp vec4 in_BLENDWEIGHTS0;\nout highp vec2 uv;",
                 "gl_Position = in_POSITION0 * in_BLENDWEIGHTS0.x; uv = in_TEXCOORD1;",
                 "in highp vec2 uv;\n// in_COLOR0 is not an input here",
                 "SV_Target0 = vec4(uv, 0.0, 1.0);"),
         0x1021u},
        {"#version 300 es\nin highp vec4 in_POSITION0;\n#ifdef VERTEX\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n#ifdef "
         "FRAGMENT\nprecision mediump float;\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = vec4(1.0); }\n#endif\n",
         0x1u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The mask is first worked out from the text alone, without a program, and then compared
        // with the one a real link gives. Both have to change together when an attribute name is
        // added.
        EXPECT_EQ(c.channels, GetGlslVertexChannelsGLES(c.text.data(), c.text.size()));
        const Built built = Build(c.text);
        ASSERT_TRUE(built.program->HasVariants()) << built.console;
        EXPECT_EQ(c.channels, built.program->m_VertexChannelMask);
    }
}

TEST_F(GlslGpuProgramGLESTest, TwoNamesOfThePositionChannelGetTwoLocationsAndOneBit)
{
    const Built built = Build(Program(
        "in highp vec4 _glesVertex;\nin highp vec4 in_POSITION0;", "gl_Position = _glesVertex + in_POSITION0;", "", "SV_Target0 = vec4(1.0);"));
    ASSERT_TRUE(built.program->HasVariants()) << built.console;
    // Each attribute name takes a location of its own, while the mask only gathers channels. Both
    // names stand for channel 0, so two locations are used but one bit is set, and the number of
    // set bits cannot serve as the number of bound attributes.
    EXPECT_EQ(0, AttributeLocation(*built.program, "_glesVertex"));
    EXPECT_EQ(1, AttributeLocation(*built.program, "in_POSITION0"));
    EXPECT_EQ(0x1u, built.output->vertexChannelMask);
}

TEST_F(GlslGpuProgramGLESTest, AttributesUpToTheContextLimitBindOneMoreFails)
{
    // The limit is lowered in the caps, not in GL, so the failure below comes from the engine's
    // own check. Two names fill locations 0 and 1; a third would need location 2 and fails the
    // whole build.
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
    // The message has to give the limit from the caps, here 2, and the note has to carry the
    // shader name taken from the output.
    EXPECT_NE(std::string::npos, three.console.find("Shader uses too many vertex attributes for this platform (max is 2)")) << three.console;
    EXPECT_NE(std::string::npos, three.console.find("Note: Creation of internal variant of shader 'Test/Shader' failed.")) << three.console;
}

TEST_F(GlslGpuProgramGLESTest, TheFactoryGivesNullForAProgramThatDoesNotBuildAndBindsNothing)
{
    RegisterGLESDeviceFactories();
    // The factory is not handed a device, so the started one has to be set as the real device
    // before the first program is created.
    SetRealGfxDevice(m_Device);
    EXPECT_EQ(1u << kShaderGpuProgramGLES3, GetGraphicsCaps().supportedGlslProgramTypes);
    // The source bytes and the output live just for the call, while the program returned may
    // outlive both. The byte array is filled without a terminating zero, so its size alone marks
    // where the text ends.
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
    // The good program was made current by its own build. Its name is kept because a failed build
    // has to leave exactly this binding behind.
    const GLuint bound = Api().GetCurrentProgram();
    GLint glBound = -1;

    const std::string compileError = Program("in highp vec4 in_POSITION0;", "gl_Position = undeclared;", "", "SV_Target0 = vec4(1.0);");
    // Each stage of this text compiles on its own. The link fails because the fragment stage reads
    // an input that the vertex stage never writes, which takes the build past compilation before
    // it goes wrong, unlike the undeclared name above.
    const std::string linkError =
        Program("out mediump vec4 onlyHere;", "gl_Position = vec4(0.0); onlyHere = vec4(1.0);", "in mediump vec4 missing;", "SV_Target0 = missing;");
    for (const std::string& source : {compileError, linkError})
    {
        EXPECT_EQ(nullptr, create(source));
        // The binding is checked twice, through the API wrapper and through glGetIntegerv, so a
        // failed build that changed one without the other would show up.
        EXPECT_EQ(bound, Api().GetCurrentProgram());
        Api().glGetIntegerv(GL_CURRENT_PROGRAM, &glBound);
        EXPECT_EQ(GLint(bound), glBound);
    }
    SetRealGfxDevice(nullptr);
}

TEST_F(GlslGpuProgramGLESTest, InstancingTokensBeyondTheSecondAreReplacedAndBuildVariants)
{
    const std::string declarations = "uniform highp vec4 _Offsets[VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE];\nin highp vec4 in_POSITION0;";
    // The loop runs to the array's length and so may read any element. That keeps the whole array
    // in use, and GL reports its full size when the test asks for the active uniform.
    const std::string body = "gl_Position = in_POSITION0;\nfor (int i = 0; i < _Offsets.length(); ++i) gl_Position += _Offsets[i];";
    // Two tokens: nothing is replaced, so the array size stays a name the compiler does not know.
    const std::string twoTokens = Program("// VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE\n" + declarations, body, "", "SV_Target0 = vec4(1.0);");
    Built two = Build(twoTokens);
    EXPECT_FALSE(two.program->HasVariants());

    // The first two tokens sit in a comment to use up the ones that are left alone. The third is
    // the array size in the declaration, which is the one that has to be replaced for the text to
    // compile.
    const std::string threeTokens =
        Program("// VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE\n" + declarations, body, "", "SV_Target0 = vec4(1.0);");
    Built three = Build(threeTokens);
    ASSERT_TRUE(three.program->HasVariants()) << three.console;
    const GpuProgramParameters::ValueParameter* offsets = FindValue(three.Parameters(), "_Offsets");
    ASSERT_NE(nullptr, offsets);
    // The default variant has key 0, but its array size is the one from the caps. Key and size
    // agree only for variants built for an explicit size, such as 5 below.
    EXPECT_EQ(int32_t(GetGraphicsCaps().gles.instancingArraySize), offsets->m_ArraySize);

    // Another array size builds a variant once, kept in key order; the default is found again.
    three.program->PrepareDraw(1, three.Parameters(), 5);
    // The two variants are the default and the one for size 5. PrepareDraw takes the instancing
    // array size last; the first argument is the stamp.
    EXPECT_EQ(2, three.program->GetVariantCount());
    EXPECT_EQ(5, three.program->GetCurrentVariantKey());
    const GLuint variant = three.program->GetCurrentGLProgram();
    GLint size = 0;
    GLenum type = 0;
    char name[64];
    // The array is the program's one uniform, so index 0 has to be it. The size GL reports is the
    // number of elements, which shows that 5 was really compiled in and not just recorded as a
    // key.
    Api().glGetActiveUniform(variant, 0, sizeof(name), nullptr, &size, &type, name);
    EXPECT_EQ(5, size);
    three.program->PrepareDraw(2, three.Parameters(), 0);
    EXPECT_EQ(0, three.program->GetCurrentVariantKey());
    // Asking for size 5 again has to find the kept variant: the count stays at 2 and the GL name
    // bound afterwards is the one remembered above.
    three.program->PrepareDraw(3, three.Parameters(), 5);
    EXPECT_EQ(2, three.program->GetVariantCount());
    EXPECT_EQ(variant, Api().GetCurrentProgram());
}

TEST(GlslStagePatches, VersionAndDefinesFollowTheContext)
{
    GraphicsCaps caps;
    caps.gles.hasUniformBuffer = true;
    // The context stays at version 3.2 for all rows while the feature level changes, so the rows
    // show that the level decides whether the directive is raised. When it is, the number comes
    // from here: 3 and 2 become 320.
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
    // The ES 3.2 rows raise "300 es" but leave "100" and a text without a directive alone. The
    // uniform-location define is switched off at ES 3.0 and kept at ES 3.1. The precision rows
    // differ in stage and retry flag: only a fragment stage on a retry gets "#if 1", padded with
    // blanks so that the rest of the text does not move.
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
        EXPECT_EQ(c.patched, PatchGlslStageGLES(caps, c.fragment ? kFragment : kVertex, c.text, c.retry)) << c.text << " at level " << c.level;
    }
    // Uniform buffers were on during the table so that this define could not disturb its rows. The
    // text here has no line end, so the patch also has to work at the very end of the text.
    caps.gles.hasUniformBuffer = false;
    EXPECT_EQ("#define HLSLCC_ENABLE_UNIFORM_BUFFERS 0", PatchGlslStageGLES(caps, kVertex, "#define HLSLCC_ENABLE_UNIFORM_BUFFERS 1", false));
}

TEST(GlslStagePatches, TheHeaderEndsBeforeTheFirstLineThatIsNeitherDirectiveNorComment)
{
    struct Case
    {
        const char* text;
        const char* body; // what follows the header; null: the whole text is header
    };
    const Case cases[] = {
        {"#version 300 es\nvoid main() {}", "void main() {}"},
        {"  \n// c /* not a comment\n#define A 1\r\n\tbody", "body"},
        {"/* one\n two */\n#version 300 es\nbody", "body"},
        {"#version 300 es\n#define A /* c */ 1\nbody", "body"},
        {"#define A /* spans\n lines */ 1\nbody", "body"},
        {"#version 300 es\n/* open", nullptr},
        {"#version 300 es /* open", nullptr},
        {"body", "body"},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        const std::string text = c.text;
        const size_t end = FindGlslHeaderEndGLES(text);
        // The expected offset is the text's length less the body's. In the first case that is 30 -
        // 14 = 16, just behind the line end of the version line.
        EXPECT_EQ(c.body != nullptr ? text.size() - std::strlen(c.body) : text.size(), end) << c.text;
    }
}

TEST(GlslStagePatches, WorkaroundRowsApplyToTheirStagesUnderTheirSwitches)
{
    GraphicsCaps caps;
    caps.gles.featureLevel = kGfxLevelES3;
    caps.gles.hasUniformBuffer = true;
    // Vertex textures are on from the start so that removing the external-image extension stays
    // out of the table; that patch is tested separately below.
    caps.gles.hasVertexTextures = true;
    const int32_t kGeometry = GlslGpuProgramGLES::kStageGeometry;
    const std::string header = "#version 300 es\n// header\n";
    struct Case
    {
        // A pointer to the switch lets a row name the one caps flag it needs. Null stands for no
        // switch at all.
        bool GraphicsCaps::GLES::*workaround;
        int32_t stage;
        const char* text;
        const char* patched;
    };
    // The two inserted defines have rows for a geometry stage as well, where the text has to stay
    // untouched. The dynamic-indexing switch changes a 0 to 1 in fragment stages and has no effect
    // on the same line in a vertex stage.
    const Case cases[] = {
        {&GraphicsCaps::GLES::hasAdrenoES3Workaround,
         kVertex,
         "#version 300 es\n// c\nbody",
         "#version 300 es\n// c\n#define VUZAD_ADRENO_ES3 1\nbody"},
        {&GraphicsCaps::GLES::hasAdrenoES3Workaround, kFragment, "#version 300 es\nbody", "#version 300 es\n#define VUZAD_ADRENO_ES3 1\nbody"},
        {&GraphicsCaps::GLES::hasAdrenoES3Workaround, kGeometry, "#version 300 es\nbody", "#version 300 es\nbody"},
        {&GraphicsCaps::GLES::hasStripTransposeWorkaround,
         kFragment,
         "#version 300 es\nbody",
         "#version 300 es\n#define VUZAD_GLSL_STRIP_TRANSPOSE\nbody"},
        {&GraphicsCaps::GLES::hasStripTransposeWorkaround, kGeometry, "#version 300 es\nbody", "#version 300 es\nbody"},
        {&GraphicsCaps::GLES::hasDynamicIndexingInFragmentShaders,
         kFragment,
         "#define VUZAD_DYNAMIC_INDEX_ES2 0\n",
         "#define VUZAD_DYNAMIC_INDEX_ES2 1\n"},
        {&GraphicsCaps::GLES::hasDynamicIndexingInFragmentShaders,
         kVertex,
         "#define VUZAD_DYNAMIC_INDEX_ES2 0\n",
         "#define VUZAD_DYNAMIC_INDEX_ES2 0\n"},
        // Without a switch nothing changes.
        {nullptr, kVertex, "#version 300 es\nbody", "#version 300 es\nbody"},
    };
    for (const Case& c : cases)
    {
        // Each row starts from a fresh copy of the caps, so a switch set for one row cannot leak
        // into the next.
        GraphicsCaps patched = caps;
        if (c.workaround != nullptr)
            patched.gles.*c.workaround = true;
        EXPECT_EQ(c.patched, PatchGlslStageGLES(patched, c.stage, c.text, false)) << c.text << " in stage " << c.stage;
    }

    // Both defines: the second goes after the first, which has become header.
    GraphicsCaps both = caps;
    both.gles.hasAdrenoES3Workaround = both.gles.hasStripTransposeWorkaround = true;
    EXPECT_EQ(header + "#define VUZAD_ADRENO_ES3 1\n#define VUZAD_GLSL_STRIP_TRANSPOSE\nbody",
              PatchGlslStageGLES(both, kVertex, header + "body", false));

    // The external-image extension line goes from vertex stages on NVIDIA GPUs without vertex
    // textures only.
    const std::string external = "#version 300 es\n#extension GL_OES_EGL_image_external : require\nbody";
    GraphicsCaps nvidia = caps;
    nvidia.gles.isNvidiaGpu = true;
    // The NVIDIA flag alone changes nothing. The directive goes only once vertex textures are
    // missing too, and the later checks take away the stage and the GPU flag one at a time.
    EXPECT_EQ(external, PatchGlslStageGLES(nvidia, kVertex, external, false));
    nvidia.gles.hasVertexTextures = false;
    // The directive is removed but its line end stays, leaving an empty line, so the lines after
    // it keep their numbers in compiler messages.
    EXPECT_EQ("#version 300 es\n\nbody", PatchGlslStageGLES(nvidia, kVertex, external, false));
    // With no line end after the directive, the removal has to stop at the end of the text.
    EXPECT_EQ("#version 300 es\n", PatchGlslStageGLES(nvidia, kVertex, "#version 300 es\n#extension GL_OES_EGL_image_external", false));
    EXPECT_EQ(external, PatchGlslStageGLES(nvidia, kFragment, external, false));
    nvidia.gles.isNvidiaGpu = false;
    EXPECT_EQ(external, PatchGlslStageGLES(nvidia, kVertex, external, false));
}

TEST(GlslStagePatches, TheCubeLodRewriteRenamesTheExtensionFunctionsOnTheSecondCompileOnly)
{
    GraphicsCaps caps;
    caps.gles.featureLevel = kGfxLevelES3;
    caps.gles.hasUniformBuffer = true;
    caps.gles.hasPowerVRCubeLodWorkaround = true;
    // The plain textureCube call in the middle has to survive: the functions are matched by their
    // full names and not by the prefix they share.
    const std::string text = "a = textureCubeLodEXT(s, c, 0.0) + textureCubeGradEXT(s, c, x, y) + textureCube(s, c) + textureCubeLodEXT(s, c, 1.0);";
    // Each replacement is as long as the name it replaces. "textureCubeLodEXT" has 17 characters
    // and becomes 14 characters and three blanks, while the Grad names both have 18, so nothing
    // after them moves.
    const std::string rewritten =
        "a = textureCubeLod   (s, c, 0.0) + textureCubeGradARB(s, c, x, y) + textureCube(s, c) + textureCubeLod   (s, c, 1.0);";
    TestConsoleCapture console;
    // The workaround is on, yet the text stays as it is, because the last argument marks the
    // second compile and defaults to false. The vertex call sets that argument and is still left
    // alone. Neither may print the notice.
    EXPECT_EQ(text, PatchGlslStageGLES(caps, kFragment, text, false));
    EXPECT_EQ(text, PatchGlslStageGLES(caps, kVertex, text, false, true));
    EXPECT_EQ("", console.GetText());
    EXPECT_EQ(rewritten, PatchGlslStageGLES(caps, kFragment, text, false, true));
    EXPECT_EQ("textureCubeLodEXT or textureCubeGradEXT usage detected.\n"
              "GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n"
              "replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as a workaround.\n",
              console.GetText());
    // A text without those functions is compiled again as it is, silently.
    TestConsoleCapture silent;
    EXPECT_EQ("a = textureCube(s, c);", PatchGlslStageGLES(caps, kFragment, "a = textureCube(s, c);", false, true));
    EXPECT_EQ("", silent.GetText());
    // Asking for the rewrite is not enough without the caps switch, so the second compile then
    // gets the same text as the first.
    caps.gles.hasPowerVRCubeLodWorkaround = false;
    EXPECT_EQ(text, PatchGlslStageGLES(caps, kFragment, text, false, true));
}

TEST_F(GlslGpuProgramGLESTest, AFragmentStageRefusedForTheCubeLodFunctionsCompilesAgainRewritten)
{
    // The rewritten name is a function of the text's own, so only the second compile succeeds.
    const std::string source = Program("in highp vec4 in_POSITION0;",
                                       "gl_Position = in_POSITION0;",
                                       "uniform mediump samplerCube _Cube;\n"
                                       "mediump vec4 textureCubeGradARB(mediump samplerCube s, mediump vec3 c, mediump vec3 x, mediump vec3 y)\n"
                                       "{ return textureGrad(s, c, x, y); }",
                                       "SV_Target0 = textureCubeGradEXT(_Cube, vec3(1.0), vec3(0.0), vec3(0.0));");
    // textureCubeGradEXT is not declared in this text, so its first compile fails. With the
    // workaround off there is no rewritten attempt, and the missing notice confirms that.
    const Built refused = Build(source);
    EXPECT_FALSE(refused.program->HasVariants());
    EXPECT_EQ(std::string::npos, refused.console.find("usage detected")) << refused.console;

    // With the switch on, the call is renamed to the function the text defines itself and the
    // build succeeds. The notice shows that the rewrite, and not a more lenient first compile,
    // made it work.
    GetGraphicsCaps().gles.hasPowerVRCubeLodWorkaround = true;
    const Built rewritten = Build(source);
    EXPECT_TRUE(rewritten.program->HasVariants()) << rewritten.console;
    EXPECT_NE(std::string::npos, rewritten.console.find("textureCubeLodEXT or textureCubeGradEXT usage detected.\n")) << rewritten.console;
}

TEST_F(GlslGpuProgramGLESTest, ShadersStayAttachedOnlyUnderTheSwitch)
{
    // GL counts the shader objects still attached to the linked program. For these two-stage
    // programs the answer is 0 when they were detached after the link and 2, vertex and fragment,
    // when the switch keeps them.
    auto attachedShaders = [&](const Built& built) {
        GLint count = -1;
        Api().glGetProgramiv(built.program->GetCurrentGLProgram(), GL_ATTACHED_SHADERS, &count);
        return count;
    };
    const Built detached = Build(kPlainProgram);
    ASSERT_TRUE(detached.program->HasVariants()) << detached.console;
    EXPECT_EQ(0, attachedShaders(detached));
    GetGraphicsCaps().gles.requireKeepShadersAttached = true;
    const Built attached = Build(kPlainProgram);
    ASSERT_TRUE(attached.program->HasVariants()) << attached.console;
    EXPECT_EQ(2, attachedShaders(attached));
}

// ---- Program binaries --------------------------------------------------------------------------

namespace
{
// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder. The names
    // are sorted because readdir promises no order and the tests compare whole lists.
    DIR* folder = opendir(path.c_str());
    while (const dirent* entry = folder != nullptr ? readdir(folder) : nullptr)
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    if (folder != nullptr)
        closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// The program-binary cache switched on over a fresh folder for the test.
class GlslProgramBinaryGLESTest : public GlslGpuProgramGLESTest
{
protected:
    void SetUp() override
    {
        // The base saves the caps before the cache is switched on, so its TearDown switches it off
        // again for tests that follow.
        GlslGpuProgramGLESTest::SetUp();
        // An empty folder setting makes the cache fall back to the temporary cache path, so a
        // failed temporary directory has to stop the test before it writes there.
        ASSERT_FALSE(m_Folder.Path().empty());
        GetGraphicsCaps().gles.useProgramBinaryCache = true;
        GetGraphicsCaps().gles.programBinaryCacheFolder = m_Folder.Path().c_str();
    }

    std::vector<std::string> Files() const { return FolderEntries(m_Folder.Path()); }
    // The file holds a format the context takes and the binary of the program.
    void ExpectBinaryOf(const std::string& name, GLuint program)
    {
        // A file holds four bytes of format and then the binary, so its size is the program's
        // binary length plus 4. The format also has to be one the context lists, because loading
        // treats a format outside that list as a miss.
        const std::string bytes = vfs_test::ReadWholeFile(m_Folder / name);
        ASSERT_GE(bytes.size(), 4u);
        GLint length = 0;
        Api().glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
        EXPECT_EQ(size_t(length), bytes.size() - 4);
        std::vector<GLint> formats(size_t(Api().GetInteger(GL_NUM_PROGRAM_BINARY_FORMATS)));
        ASSERT_FALSE(formats.empty());
        Api().glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
        GLint format = 0;
        std::memcpy(&format, bytes.data(), 4);
        EXPECT_NE(formats.end(), std::find(formats.begin(), formats.end(), format));
    }

    vfs_test::TempDirectory m_Folder;
    // Two attributes and one uniform are enough to show that a loaded program has its locations
    // bound and its parameters reflected like a compiled one.
    const std::string m_Source =
        Program("in highp vec4 in_POSITION0;\nin mediump vec4 in_COLOR0;\nout mediump vec4 color;", "gl_Position = in_POSITION0; color = in_COLOR0;",
                "uniform mediump vec4 _Color;\nin mediump vec4 color;", "SV_Target0 = color * _Color;");
};
}

TEST_F(GlslProgramBinaryGLESTest, ALinkedProgramIsWrittenAndLoadedAgainWithoutCompiling)
{
    // The same text is built with the cache off first, which shows that the file found later comes
    // from the cache and not from building as such.
    GetGraphicsCaps().gles.useProgramBinaryCache = false;
    const Built uncached = Build(m_Source);
    ASSERT_TRUE(uncached.program->HasVariants()) << uncached.console;
    EXPECT_TRUE(Files().empty());

    GetGraphicsCaps().gles.useProgramBinaryCache = true;
    const Built written = Build(m_Source);
    ASSERT_TRUE(written.program->HasVariants()) << written.console;
    const std::vector<std::string> files = Files();
    ASSERT_EQ(1u, files.size());
    // The name is a 128-bit hash in hexadecimal, four bits a character, which gives 32. A leftover
    // temporary file would have failed the count above.
    EXPECT_EQ(32u, files[0].size()) << files[0];
    ExpectBinaryOf(files[0], written.program->GetCurrentGLProgram());

    // Counting starts after the first build, so compiles done to write the file are not included.
    auto& compiles = CountGLCalls<struct BinaryCompileTag>(Api().glCompileShader);
    const Built loaded = Build(m_Source);
    EXPECT_EQ(0u, compiles.Count());
    ASSERT_TRUE(loaded.program->HasVariants()) << loaded.console;
    EXPECT_TRUE(loaded.program->IsSupported());
    // The attribute names are bound on the empty program before the binary is given to GL, so a
    // loaded program has to show the same locations as one linked from source.
    EXPECT_EQ(0, AttributeLocation(*loaded.program, "in_POSITION0"));
    EXPECT_EQ(1, AttributeLocation(*loaded.program, "in_COLOR0"));
    EXPECT_EQ(0x9u, loaded.output->vertexChannelMask);
    const GpuProgramParameters::ValueParameter* color = FindValue(loaded.Parameters(), "_Color");
    ASSERT_NE(nullptr, color);
    // The index of a reflected value is its GL uniform location. Comparing it with GL's answer for
    // the loaded program shows that reflection ran on that program as well.
    EXPECT_EQ(Api().glGetUniformLocation(loaded.program->GetCurrentGLProgram(), "_Color"), color->m_Index);
    EXPECT_EQ(files, Files());

    // The same text patched otherwise for this context is another file.
    GetGraphicsCaps().gles.hasStripTransposeWorkaround = true;
    const Built patched = Build(m_Source);
    ASSERT_TRUE(patched.program->HasVariants()) << patched.console;
    EXPECT_EQ(2u, compiles.Count());
    EXPECT_EQ(2u, Files().size());
}

TEST_F(GlslProgramBinaryGLESTest, AnUnusableFileIsAMissThatCompilesAndWritesItAgain)
{
    const Built first = Build(m_Source);
    ASSERT_TRUE(first.program->HasVariants()) << first.console;
    const std::string name = Files().at(0);
    const std::string good = vfs_test::ReadWholeFile(m_Folder / name);
    std::string corrupt = good;
    // The damage starts behind the four format bytes, so the file passes the format check and it
    // is the driver that has to turn the binary down. XOR with a value other than zero changes
    // every byte it touches.
    for (size_t i = 4; i < corrupt.size(); i += 7)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", std::string()},
        {"three bytes", good.substr(0, 3)},
        {"unknown format", std::string("\xEF\xBE\xAD\xDE", 4) + good.substr(4)},
        {"refused binary", corrupt},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(vfs_test::WriteWholeFile(m_Folder / name, c.bytes));
        auto& compiles = CountGLCalls<struct MissCompileTag>(Api().glCompileShader);
        const Built rebuilt = Build(m_Source);
        // Two compiles, vertex and fragment, show that the bad file was not used.
        EXPECT_EQ(2u, compiles.Count()) << c.what;
        ASSERT_TRUE(rebuilt.program->HasVariants()) << c.what << rebuilt.console;
        EXPECT_EQ(0, AttributeLocation(*rebuilt.program, "in_POSITION0")) << c.what;
        EXPECT_EQ(rebuilt.program->GetCurrentGLProgram(), Api().GetCurrentProgram()) << c.what;
        // The file is replaced under its old name, since the texts and so the hash are the same.
        // An extra entry here would be a temporary file left behind.
        EXPECT_EQ(std::vector<std::string>{name}, Files()) << c.what;
        ExpectBinaryOf(name, rebuilt.program->GetCurrentGLProgram());
        // Errors stay pending in GL until they are read, so one raised by the refused file would
        // show here. A format outside the context's list is turned down before glProgramBinary,
        // which would raise an error for it.
        EXPECT_EQ(GLenum(GL_NO_ERROR), Api().glGetError()) << c.what;
    }
}

TEST_F(GlslProgramBinaryGLESTest, AFolderThatCannotBeWrittenIsSilentAndRetrievableBinariesAreAskedFor)
{
    // This folder is never created, so reading misses and the temporary file cannot be opened for
    // writing. The program still has to come out of the source, with nothing printed.
    GetGraphicsCaps().gles.programBinaryCacheFolder = (m_Folder / "missing").c_str();
    const Built built = Build(m_Source);
    ASSERT_TRUE(built.program->HasVariants());
    EXPECT_EQ("", built.console);
    EXPECT_TRUE(Files().empty());

    for (const bool retrievable : {false, true})
    {
        GetGraphicsCaps().gles.requireRetrievableProgramBinary = retrievable;
        // The cache is off here, so the hint GL reports depends on the retrievable switch alone.
        GetGraphicsCaps().gles.useProgramBinaryCache = false;
        const Built program = Build(m_Source);
        GLint hint = -1;
        Api().glGetProgramiv(program.program->GetCurrentGLProgram(), GL_PROGRAM_BINARY_RETRIEVABLE_HINT, &hint);
        EXPECT_EQ(retrievable ? 1 : 0, hint);
    }
}

// Geometry and tessellation stages need the OpenGL ES 3.2 level.
TEST_F(GfxDeviceGLESFactoryTest, StageWorkaroundsKeepProgramsOutOfTheBinaryCacheAndTheHullShaderAttached)
{
    TestContextHooks::s_API = 0;
    GfxDeviceGLES* device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, device);
    // Both source texts use stages that need this level, so at a lower one the builds below would
    // fail for a reason this test is not about.
    ASSERT_EQ(kGfxLevelES32, device->GetDeviceLevel());
    GraphicsCaps::GLES& gles = GetGraphicsCaps().gles;
    // This fixture is not the one that saves the caps, so the test keeps its own copy. It also
    // serves as the starting point of each round, which drops the switch set in the round before.
    const GraphicsCaps::GLES saved = gles;
    struct Case
    {
        const char* source;
        bool GraphicsCaps::GLES::*workaround;
        GLint attachedWithWorkaround;
    };
    // Either workaround keeps the program out of the cache. They differ in what stays attached:
    // nothing for the geometry program, one shader, the hull stage, for the tessellation program.
    const Case cases[] = {
        {kTestGeometryProgram, &GraphicsCaps::GLES::hasGeometryStageBinaryWorkaround, 0},
        {kTestTessellationProgram, &GraphicsCaps::GLES::hasDomainStageBinaryWorkaround, 1},
    };
    for (const Case& c : cases)
        for (const bool workaround : {false, true})
        {
            // A new folder for each round means that a file written in one round cannot be counted
            // in the next.
            vfs_test::TempDirectory folder;
            gles = saved;
            gles.useProgramBinaryCache = true;
            gles.programBinaryCacheFolder = folder.Path().c_str();
            gles.*c.workaround = workaround;
            GpuProgramCreateOutput output;
            TestConsoleCapture console;
            // The program lives inside the loop, so it is gone before the device is destroyed at
            // the end of the test.
            GlslGpuProgramGLES program(*device, c.source, std::strlen(c.source), output);
            ASSERT_TRUE(program.HasVariants()) << console.GetText();
            EXPECT_EQ(workaround ? 0u : 1u, FolderEntries(folder.Path()).size()) << c.source;
            GLint attached = -1;
            device->GetApi().glGetProgramiv(program.GetCurrentGLProgram(), GL_ATTACHED_SHADERS, &attached);
            EXPECT_EQ(workaround ? c.attachedWithWorkaround : 0, attached) << c.source;
        }
    gles = saved;
    device->Destroy();
}

// ---- Reflection --------------------------------------------------------------------------------

TEST_F(GlslGpuProgramGLESTest, ReflectionDecodesVectorizedMatricesAndShadowSamplers)
{
    // The prefix of each name gives the matrix shape, and the matrix arrives as an array of
    // four-component vectors. Reading element 5 of the last array keeps all six of its vectors in
    // use, which its expected size depends on.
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

    // The object-to-world matrix is expected in built-in slot 0 and not looked up as a named
    // value, and the program has to hold the same location for it as GL. The view-projection
    // matrix below is reflected as an ordinary value.
    const GpuProgramParameters::BuiltinMatrixSlot& world = parameters.GetBuiltinMatrixSlot(0);
    EXPECT_EQ(1, world.m_Flag);
    EXPECT_TRUE(world.m_Vectorized);
    EXPECT_EQ(4, world.m_RowCount);
    EXPECT_EQ(4, world.m_ColCount);
    EXPECT_EQ(Api().glGetUniformLocation(built.program->GetCurrentGLProgram(), "hlslcc_mtx4x4vuzad_ObjectToWorld"), world.m_Offset);
    EXPECT_EQ(world.m_Offset, built.program->GetBuiltinLocation(0));

    const GpuProgramParameters::ValueParameter* viewProjection = FindValue(parameters, "vuzad_MatrixVP");
    ASSERT_NE(nullptr, viewProjection);
    // Four vectors of a 4x4 matrix make a single matrix, and that is reported as size 0, not 1.
    EXPECT_EQ(0, viewProjection->m_ArraySize);
    EXPECT_EQ(4, viewProjection->m_RowCount);
    EXPECT_EQ(4, viewProjection->m_ColCount);
    EXPECT_EQ(3, viewProjection->m_IsMatrix);

    const GpuProgramParameters::ValueParameter* m = FindValue(parameters, "_M");
    ASSERT_NE(nullptr, m);
    // Six vectors at three to a matrix, the column count in the 4x3 prefix, make an array of two.
    EXPECT_EQ(2, m->m_ArraySize);
    EXPECT_EQ(4, m->m_RowCount);
    EXPECT_EQ(3, m->m_ColCount);

    ASSERT_EQ(1u, parameters.GetTextureParams().size());
    // The shadow-sampler prefix is dropped from the name, so materials can refer to the texture as
    // "_ShadowMap".
    EXPECT_EQ(Name("_ShadowMap"), parameters.GetTextureParams()[0].m_Name);
    EXPECT_EQ(0, parameters.GetTextureParams()[0].m_Index);
}

TEST_F(GlslGpuProgramGLESTest, ReflectionGathersStructArraysOfUniformBlocks)
{
    // The test is about uniform blocks, so it stops here on a context without them rather than
    // failing later on an empty list.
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
    // The block declares two struct arrays, but only the lights are kept: the second one holds an
    // array inside its struct and is left out.
    ASSERT_EQ(1u, block.m_StructParams.size());
    const GpuProgramParameters::StructParameter& lights = block.m_StructParams[0];
    EXPECT_EQ(Name("_Lights"), lights.m_Name);
    EXPECT_EQ(0, lights.m_Offset);
    // In std140 a struct of two four-component vectors takes 2 * 16 = 32 bytes, so consecutive
    // lights lie 32 bytes apart and the second member starts at byte 16 of its light.
    EXPECT_EQ(32, lights.m_Stride);
    EXPECT_EQ(4, lights.m_ArraySize);
    ASSERT_EQ(2u, lights.m_Members.size());
    EXPECT_EQ(Name("color"), lights.m_Members[0].m_Name);
    EXPECT_EQ(0, lights.m_Members[0].m_Offset);
    EXPECT_EQ(Name("direction"), lights.m_Members[1].m_Name);
    EXPECT_EQ(16, lights.m_Members[1].m_Offset);
    // The nested array is reported once by its first element, although the shader reads a[1].b[1].
    // The build itself still succeeds.
    EXPECT_NE(std::string::npos, built.console.find("GLSL: struct parameter 'a[0].b[0].c' has nested arrays. Ignoring.")) << built.console;
}

// A program kept past its device's destruction (a shader that outlives the device) leaves the GL
// alone when it goes: its device and that device's contexts are gone. The tests' context outlives
// the device, so a name that is still a program shows that nothing reached into the dead device.
TEST_F(GlslGpuProgramGLESTest, AProgramThatOutlivesItsDeviceTouchesNeitherTheDeviceNorTheGL)
{
    Built built = Build(kPlainProgram);
    ASSERT_TRUE(built.program->IsSupported()) << built.console;
    const GLuint name = built.program->GetCurrentGLProgram();
    ASSERT_NE(0u, name);
    // The function is loaded directly and not taken from Api(), because it has to be callable
    // after the device is gone.
    const auto isProgram = reinterpret_cast<PFNGLISPROGRAMPROC>(LoadGLEntryPoint("glIsProgram"));
    ASSERT_NE(nullptr, isProgram);
    m_Device->Destroy();
    // The order matters here: the device goes first and the program is released afterwards, which
    // is the situation under test. The pointer is cleared so that nothing later in the test can
    // reach the destroyed device.
    m_Device = nullptr;
    built.program.reset();
    EXPECT_EQ(GL_TRUE, isProgram(name));

    // A program of a live device still deletes its names.
    m_Device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, m_Device);
    Built live = Build(kPlainProgram);
    const GLuint liveName = live.program->GetCurrentGLProgram();
    live.program.reset();
    // GL keeps a deleted program alive while it is still current, and a build makes its program
    // current. This answer therefore also shows that the program was no longer in use after its
    // release.
    EXPECT_EQ(GL_FALSE, isProgram(liveName));
    // The first program's name was left behind on purpose and still exists in the shared context,
    // so the test deletes it itself.
    Api().glDeleteProgram(name);
}
