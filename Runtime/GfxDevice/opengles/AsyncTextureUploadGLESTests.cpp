// Textures whose pixels lie in a resource file, uploaded through the asynchronous path onto the
// OpenGL ES device and drawn by llvmpipe: every cube face and array slice shows its own colour.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESTextureTestSupport.h"
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include "Runtime/Graphics/AsyncUploadTestSupport.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// Samples a cube face (_Element 0 to 5: +X, -X, +Y, -Y, +Z, -Z at its centre) or an array slice.
constexpr char kElementProgram[] = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump float _Element;
uniform mediump float _IsCube;
uniform mediump samplerCube _Cube;
uniform mediump sampler2DArray _Array;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    int face = int(_Element + 0.5);
    vec3 direction = face == 0 ? vec3(1, 0, 0) : face == 1 ? vec3(-1, 0, 0) : face == 2 ? vec3(0, 1, 0)
                   : face == 3 ? vec3(0, -1, 0) : face == 4 ? vec3(0, 0, 1) : vec3(0, 0, -1);
    SV_Target0 = _IsCube > 0.5 ? texture(_Cube, direction) : texture(_Array, vec3(0.5, 0.5, _Element));
}
#endif
)";

// Each texture goes through two steps: LoadFromResourceFile writes its pixels to a file and waits
// for the upload, then DrawElement shows one face or slice at a time. The scope and the program
// are built on the device of the base fixture, so they exist only between its SetUp and TearDown.
class AsyncTextureUploadGLESTest : public GLESTextureDrawTest
{
protected:
    int32_t TestAPI() const override { return 0; }
    void SetUp() override
    {
        GLESTextureDrawTest::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function, so the device
        // is checked again before it is dereferenced.
        ASSERT_NE(nullptr, m_Device);
        m_Scope = std::make_unique<AsyncUploadTestScope>(*m_Device);
        m_ElementProgram = std::make_unique<GlslGpuProgramGLES>(*m_Device, kElementProgram, std::strlen(kElementProgram), m_ElementOutput);
        ASSERT_TRUE(m_ElementProgram->HasVariants());
    }
    void TearDown() override
    {
        // Order matters here: the textures go first, then the upload manager gets a few updates
        // while the device still exists, then the program and the scope, and the base fixture
        // comes last.
        DestroyTestTextures(m_Objects);
        AsyncUploadBufferSettings settings;
        // TearDown also runs after a failed SetUp, when there may be no device to update with.
        for (int32_t i = 0; m_Device != nullptr && i < 4; ++i)
            GetAsyncUploadManager().TimeSlicedUpdate(*m_Device, 100, settings);
        m_ElementProgram.reset();
        m_Scope.reset();
        GLESTextureDrawTest::TearDown();
    }
    // The element colours: (40 e + 20, 200 - 30 e, 17 e, 255).
    static Pixels ElementColour(int32_t side, int32_t element)
    {
        // For the elements 0 to 5 every channel stays within a byte: element 5 gives (220, 50,
        // 85). Neighbours differ in all three channels, so a swapped face or slice cannot pass.
        return Solid(side, uint8_t(40 * element + 20), uint8_t(200 - 30 * element), uint8_t(17 * element));
    }
    // The pixels at a resource-file range the texture names; its upload runs until done.
    void LoadFromResourceFile(Texture& texture, const std::vector<uint8_t>& pixels, const char* name)
    {
        const std::string path = m_Directory / name;
        // The 32 leading bytes make the offset count: a reader that started at the beginning of
        // the file would get zeros and shifted pixels.
        std::vector<uint8_t> file(32, 0);
        file.insert(file.end(), pixels.begin(), pixels.end());
        ASSERT_TRUE(vfs_test::WriteWholeFile(path, file));
        StreamingInfo info;
        // The pointer borrows from the local string, which lives until this method returns, after
        // the wait for the upload.
        info.path = path.c_str();
        info.offset = 32;
        info.size = uint32_t(pixels.size());
        texture.SetStreamData(info);
        // The stream data must be set before this call, which starts the upload; the handle
        // checked next is valid only once a request exists.
        texture.DidReloadFromFile();
        ASSERT_TRUE(texture.GetAsyncUploadHandle().IsValid());
        AsyncUploadBufferSettings settings;
        m_Device->WaitForAsyncUpload(texture.GetAsyncUploadHandle(), &settings);
        ASSERT_TRUE(GetAsyncUploadManager().IsRequestDone(texture.GetAsyncUploadHandle()));
    }
    // Draws the element of the texture over the 4 x 4 corner and reads it back.
    Pixels DrawElement(TextureID texture, bool cube, int32_t element)
    {
        ShaderPropertySheet sheet;
        sheet.SetFloat(FastPropertyName("_Element").index, 0, float(element));
        sheet.SetFloat(FastPropertyName("_IsCube").index, 0, cube ? 1.0f : 0.0f);
        // The same slot is filled in all three arrays, so that the program, its parameter layout
        // and its packed values belong together.
        GpuProgram* programs[6] = {nullptr, m_ElementProgram.get(), nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* parameters[6] = {nullptr, m_ElementOutput.GetParameters(), nullptr, nullptr, nullptr, nullptr};
        dynamic_array<uint8_t> packed;
        // The sheet's values are packed in the layout that these parameters describe, so both must
        // come from the same program output.
        m_ElementOutput.GetParameters()->PrepareValues(sheet, packed);
        const uint8_t* buffers[6] = {nullptr, packed.data(), nullptr, nullptr, nullptr, nullptr};
        m_Device->SetShadersThreadable(programs, parameters, buffers);
        // Only the sampler that the shader will read for this kind is bound; _IsCube keeps it from
        // sampling the other one.
        const char* samplerName = cube ? "_Cube" : "_Array";
        for (const auto& param : m_ElementOutput.GetParameters()->GetTextureParams())
            if (param.m_Name == FastPropertyName(samplerName).index)
            {
                const GfxTextureBinding binding{param.m_Index, -1, 0, texture};
                m_Device->SetTextures(1, 1, &binding);
            }
        const uint32_t stride = 20;
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        // Six vertices form the two triangles of the quad.
        range.vertexCount = 6;
        m_Device->DrawBuffersStereoAware(nullptr, 0, &m_Quad, &stride, 1, &range, 1, m_Declaration);
        // The fill value matches none of the element colours, so a read that wrote nothing cannot
        // pass for a drawn element.
        Pixels pixels(size_t(kSide) * kSide * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSide, kSide, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }

    vfs_test::TempDirectory m_Directory;
    std::vector<InstanceID> m_Objects;
    // The program's constructor fills this, and DrawElement takes the parameters from it. Declared
    // before the program, it is also destroyed after it.
    GpuProgramCreateOutput m_ElementOutput;
    std::unique_ptr<GlslGpuProgramGLES> m_ElementProgram;
    std::unique_ptr<AsyncUploadTestScope> m_Scope;
};
} // namespace

TEST_F(AsyncTextureUploadGLESTest, ACubemapAndAnArrayFromResourceFilesDrawEachElementInItsColour)
{
    ASSERT_TRUE(GetGraphicsCaps().has2DArrayTexture);
    // Both samplers must be listed as parameters: DrawElement finds its sampler by name in this
    // list and would silently bind nothing if it were absent.
    ASSERT_EQ(2u, m_ElementOutput.GetParameters()->GetTextureParams().size());
    Cubemap& cube = MakeTestTexture<Cubemap>(m_Objects);
    ASSERT_TRUE(cube.InitTexture(kSide, kSide, kFormatRGBA8_UNorm, 0, 1));
    Texture2DArray& array = MakeTestTexture<Texture2DArray>(m_Objects);
    ASSERT_TRUE(array.InitTexture(kSide, kSide, 3, kFormatRGBA8_UNorm, 0, 1));
    struct Kind
    {
        Texture* texture;
        bool cube;
        int32_t elements;
        const char* file;
    };
    const Kind kinds[] = {{&cube, true, 6, "cube.resS"}, {&array, false, 3, "array.resS"}};
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.file);
        // The elements are laid end to end in index order, the order in which kElementProgram
        // numbers faces and slices. With 4 x 4 texels of four bytes each takes 64 bytes: 384 for
        // the cube and 192 for the array.
        std::vector<uint8_t> pixels;
        for (int32_t element = 0; element < kind.elements; ++element)
        {
            const Pixels colour = ElementColour(kSide, element);
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        }
        LoadFromResourceFile(*kind.texture, pixels, kind.file);
        // Drawing starts once the whole texture is loaded, and each comparison is exact over all
        // the pixels read, not just one sample.
        for (int32_t element = 0; element < kind.elements; ++element)
            EXPECT_EQ(ElementColour(kSide, element), DrawElement(kind.texture->GetTextureID(), kind.cube, element)) << element;
    }
}
