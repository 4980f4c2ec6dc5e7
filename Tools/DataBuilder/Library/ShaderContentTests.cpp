/*
 * Builds shader program blocks from descriptions written to a temporary folder and checks what a
 * device of either platform reads back. The fixture writes one description with its GLSL and Metal
 * texts and loads it; a test hands the result and a freshly produced shader to
 * BuildShaderPrograms, which adds programs to the shader's passes and fills the blocks. The first
 * test then writes the shader and reads it again under each device in turn, because the device set
 * at that moment decides which block is read. The second test covers a description that is
 * refused.
 */
#include "Tools/DataBuilder/Library/ShaderContent.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
const char kGlsl[] = "#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                     "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n";
// The vertex function takes nothing but vertex_id, so the vertex channel the test finds in the
// Metal entries has to come from in_POSITION0 in the GLSL text.
const char kMetal[] = "vertex float4 vertexMain(uint id [[vertex_id]]) { return float4(0); }\n"
                      "fragment half4 fragmentMain() { return half4(1); }\n";

// Objects made by Object::Produce are released through DestroySingleObject, so a plain delete must
// not be used for them.
struct ShaderDeleter
{
    void operator()(Shader* shader) const { DestroySingleObject(shader); }
};
typedef std::unique_ptr<Shader, ShaderDeleter> ShaderPtr;

ShaderPtr MakeShaderWithOnePass()
{
    ShaderPtr shader(static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault)));
    // Loading a description does not fill this shader, so the pass is added by hand. A variant
    // without "passes" belongs to every normal pass, which here is pass 0 alone.
    shader->GetParsedForm()->m_SubShaders.emplace_back().m_Passes.emplace_back();
    return shader;
}

class ShaderContentMetalTest : public MetalDeviceTest
{
protected:
    // A content folder whose one shader has the variants given (JSON array text).
    std::vector<ShaderContent> Load(const std::string& variants)
    {
        const std::string content = m_Dir / "Content";
        mkdir(content.c_str(), 0755);
        mkdir((content + "/Shaders").c_str(), 0755);
        // The array text is spliced in unquoted and the last "}" closes the description, so the
        // argument must be a complete JSON array.
        EXPECT_TRUE(vfs_test::WriteWholeFile(content + "/Shaders/Dual.json",
                                             R"({"shader": {"m_ParsedForm": {"m_Name": "Test/Dual"}}, "variants": )" + variants + "}"));
        EXPECT_TRUE(vfs_test::WriteWholeFile(content + "/Shaders/Dual.glsl", std::string(kGlsl)));
        EXPECT_TRUE(vfs_test::WriteWholeFile(content + "/Shaders/Dual.metal", std::string(kMetal)));
        std::vector<ShaderContent> contents;
        // EXPECT is used because gtest's ASSERT macros need a void function; the callers assert
        // the number of contents before they index it.
        EXPECT_TRUE(LoadShaderContents(core::string(content.c_str()), contents));
        return contents;
    }
    // The shader written with its blocks and read back on the real device's renderer.
    ShaderPtr StoredAndRead(Shader& source)
    {
        // The source must have been given its blocks with SetBlocksToWrite before this write.
        const std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { source.VirtualRedirectTransfer(t); });
        ShaderPtr read(static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault)));
        serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { read->VirtualRedirectTransfer(t); });
        return read;
    }
    // An index without an entry gives -1, so the comparison fails with a readable value and no
    // unset pointer is read.
    static int32_t EntryType(const Shader& shader, uint32_t index)
    {
        const uint8_t* entry = nullptr;
        uint32_t length = 0;
        if (!shader.GetProgramBlobEntry(index, entry, length))
            return -1;
        return ReadEntryProgramType(entry, entry + length);
    }

    vfs_test::TempDirectory m_Dir;
};
}

TEST_F(ShaderContentMetalTest, MetalTextsGiveAMetalBlockThatTheMetalDeviceReadsAndCompiles)
{
    const std::vector<ShaderContent> contents = Load(R"([{"glsl": "Dual.glsl", "metal": "Dual.metal"}])");
    ASSERT_EQ(1u, contents.size());
    ShaderPtr source = MakeShaderWithOnePass();
    ShaderPlatformBlocks blocks;
    ASSERT_TRUE(BuildShaderPrograms(*source, contents[0], blocks));
    EXPECT_EQ((std::vector<uint32_t>{9, 14}), blocks.platforms);
    const SerializedPass& pass = source->GetParsedForm()->m_SubShaders[0].m_Passes[0];
    // Program slot 1 is the vertex stage and slot 2 the fragment stage. The two indices are taken
    // once and used on both platforms, which works because both blocks have an entry at each
    // position.
    const uint32_t vertexIndex = pass.m_Programs[1].m_SubPrograms[0].m_BlobIndex;
    const uint32_t fragmentIndex = pass.m_Programs[2].m_SubPrograms[0].m_BlobIndex;
    // One record serves both platforms, whose types differ (GLES3 against 23 or 24), so it stores
    // 0.
    EXPECT_EQ(0, pass.m_Programs[1].m_SubPrograms[0].m_GpuProgramType) << "the entry tells the type";
    // The shader is handed an address, so the blocks have to outlive both writes below.
    source->SetBlocksToWrite(&blocks);

    // The OpenGL ES device reads block 9: the GLSL entry at both positions.
    RecordingGfxDevice gles;
    gles.SetRenderer(kGfxRendererOpenGLES3x);
    SetRealGfxDevice(&gles);
    ShaderPtr onGLES = StoredAndRead(*source);
    EXPECT_EQ(kShaderGpuProgramGLES3, EntryType(*onGLES, vertexIndex));
    EXPECT_EQ(kShaderGpuProgramGLES3, EntryType(*onGLES, fragmentIndex));

    // The Metal device reads block 14: program blobs of types 23 and 24 that compile on the kit.
    Create();
    SetRealGfxDevice(m_Gfx);
    ShaderPtr onMetal = StoredAndRead(*source);
    // Cleared ahead of the assertions that can leave the test early, so that no later test finds
    // this device still set.
    SetRealGfxDevice(nullptr);
    const struct
    {
        uint32_t index;
        int32_t type;
        const char* entryName;
    } kStages[] = {{vertexIndex, kShaderGpuProgramMetalVS, "vertexMain"}, {fragmentIndex, kShaderGpuProgramMetalFS, "fragmentMain"}};
    for (const auto& stage : kStages)
    {
        const uint8_t* entry = nullptr;
        uint32_t length = 0;
        ASSERT_TRUE(onMetal->GetProgramBlobEntry(stage.index, entry, length));
        EXPECT_EQ(stage.type, ReadEntryProgramType(entry, entry + length));
        size_t codeOffset = 0;
        // The entry is parsed against the keyword space of the shader that was read, and the
        // caller owns the result.
        std::unique_ptr<SerializedSubProgram> read(ReadSubProgramEntry(entry, entry + length, codeOffset, onMetal->GetKeywordSpace()));
        ASSERT_NE(nullptr, read);
        // The capture has to exist before the program is created, or compile messages would be
        // missing from the failure text.
        TestConsoleCapture console;
        std::unique_ptr<GpuProgramMetal> program(CreateGpuProgramMetal(stage.type, read->m_Code.data(), read->m_Code.size()));
        EXPECT_TRUE(program->IsSupported()) << console.GetText();
        EXPECT_EQ(stage.entryName, std::string(program->GetEntryName().c_str()));
        EXPECT_EQ(1u, program->GetCachedFunctionCount());
        // Vertex inputs are numbered from attribute 13.
        ASSERT_EQ(1u, read->m_Channels.m_Channels.size());
        // Position is the first vertex input, so it is 13 + 0 = 13. The loop expects this of the
        // fragment entry too.
        EXPECT_EQ(13, read->m_Channels.m_Channels[0].target);
    }
}

TEST_F(ShaderContentMetalTest, MetalTextsComeForEveryVariantOrNone)
{
    // The first variant has a Metal text and the second has none. Loading accepts the mix; the
    // refusal comes from BuildShaderPrograms.
    const std::vector<ShaderContent> contents =
        Load(R"([{"glsl": "Dual.glsl", "metal": "Dual.metal"}, {"glsl": "Dual.glsl", "keywords": ["FOG_EXP2"]}])");
    ASSERT_EQ(1u, contents.size());
    ShaderPtr source = MakeShaderWithOnePass();
    ShaderPlatformBlocks blocks;
    TestConsoleCapture console;
    EXPECT_FALSE(BuildShaderPrograms(*source, contents[0], blocks));
    EXPECT_NE(std::string::npos, console.GetText().find("field 'variants': either every variant has a Metal text or none has")) << console.GetText();
    // A refused build leaves no platform behind, not even the OpenGL ES one.
    EXPECT_TRUE(blocks.platforms.empty());
}
