// Cubemaps, volume textures and texture arrays uploaded through the OpenGL ES device and read
// back face by face, slice by slice and level by level from llvmpipe.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESTextureTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Fixture that stores a different pattern in each face, slice or layer, uploads it, and reads the
// device texture back directly instead of drawing it. m_Objects lists what Make created, by
// instance ID.
class TextureArraysGLESTest : public GLESTextureDrawTest
{
protected:
    // OpenGL ES 3.2, where cubemap arrays are core.
    int32_t TestAPI() const override { return 0; }
    void SetUp() override
    {
        GLESTextureDrawTest::SetUp();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The textures are destroyed while the device is still installed.
        DestroyTestTextures(m_Objects);
        SetGfxDevice(nullptr);
        GLESTextureDrawTest::TearDown();
    }
    template<typename T>
    T& Make()
    {
        return MakeTestTexture<T>(m_Objects);
    }
    // One level of one face or layer of the device texture, read through a framebuffer.
    Pixels ReadLayer(TextureID texture, int32_t layer, int32_t level, int32_t side)
    {
        // The fill is what comes back when the texture has no record, and it differs from the
        // patterns, so the caller's comparison fails too.
        Pixels pixels(size_t(side) * side * 4, 0xCD);
        const GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID);
        EXPECT_NE(nullptr, record);
        // EXPECT_NE records the failure but does not leave the function, so this return keeps the
        // null record from being used.
        if (record == nullptr)
            return pixels;
        ApiGLES& gl = m_Device->GetApi();
        GLint previous = 0;
        // The read framebuffer bound before is restored at the end, so the temporary one leaves
        // the device's binding as it was.
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        // A cubemap face is attached through its own target. The six face constants are
        // consecutive (+X, -X, +Y, -Y, +Z, -Z), so layer 3 is -Y. Other targets take the layer
        // index itself, and in a cubemap array that index counts faces: layer 7 is the -X face of
        // cube 1.
        if (record->target == GL_TEXTURE_CUBE_MAP)
            gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer), record->name, level);
        else
            gl.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, record->name, level, layer);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gl.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER)) << layer << " " << level;
        gl.glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
        gl.glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }
    // Distinct texels per element: (16 x + 8, 16 y + 8, 30 element, 255).
    static Pixels ElementPattern(int32_t side, int32_t element)
    {
        Pixels texels = Pattern(side);
        // Byte 2 of each texel is blue. The value wraps at 256, so elements 9, 10 and 11 give 14,
        // 44 and 74, which still differ from the multiples of 30 that elements 0 to 8 have.
        for (size_t i = 2; i < texels.size(); i += 4)
            texels[i] = uint8_t(30 * element);
        return texels;
    }
    std::vector<InstanceID> m_Objects;
};
} // namespace

TEST_F(TextureArraysGLESTest, EveryCubemapFaceAndLevelReadsBackAsStored)
{
    Cubemap& cube = Make<Cubemap>();
    ASSERT_TRUE(cube.InitTexture(kSide, kSide, kFormatRGBA8_UNorm, 1, -1));
    // Three levels have sides of 4, 2 and 1, which is why level 2 is read below with a side of 1.
    ASSERT_EQ(3, cube.GetMipmapCount());
    for (int32_t face = 0; face < 6; ++face)
    {
        ImageReference level;
        ASSERT_TRUE(cube.GetWritableImageReference(level, face, 0));
        const Pixels texels = ElementPattern(kSide, face);
        std::memcpy(level.GetImageData(), texels.data(), texels.size());
    }
    // Only level 0 was written, so the smaller levels read below come from the rebuild that this
    // call makes before uploading.
    cube.Apply(true, false);
    ASSERT_TRUE(cube.IsUploaded());
    for (int32_t face = 0; face < 6; ++face)
    {
        EXPECT_EQ(ElementPattern(kSide, face), ReadLayer(cube.GetTextureID(), face, 0, kSide)) << face;
        // The last level is the average of the face.
        const Pixels last = ReadLayer(cube.GetTextureID(), face, 2, 1);
        // Red is 8, 24, 40 and 56 across a row, which averages 32, with 1 allowed for rounding.
        // Blue is constant over a face, so its average is exact: 150 on face 5.
        EXPECT_NEAR(32, last[0], 1) << face;
        EXPECT_EQ(30 * face, last[2]) << face;
    }
    EXPECT_EQ(GLenum(GL_TEXTURE_CUBE_MAP), TextureIdMapGLES::Get(cube.GetTextureID().m_ID)->target);
}

TEST_F(TextureArraysGLESTest, VolumeSlicesAndArrayLayersReadBackAsStored)
{
    ASSERT_TRUE(GetGraphicsCaps().has3DTexture);
    ASSERT_TRUE(GetGraphicsCaps().has2DArrayTexture);
    ASSERT_TRUE(GetGraphicsCaps().hasCubeArrayTexture);
    Texture3D& volume = Make<Texture3D>();
    ASSERT_TRUE(volume.InitTexture(kSide, kSide, 3, kFormatRGBA8_UNorm, 0, 1));
    Texture2DArray& array = Make<Texture2DArray>();
    ASSERT_TRUE(array.InitTexture(kSide, kSide, 3, kFormatRGBA8_UNorm, 1, -1));
    CubemapArray& cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes.InitTexture(kSide, kSide, 2, kFormatRGBA8_UNorm, 0, 1));
    struct Kind
    {
        TextureElementBase* texture;
        // Counts single 2D images: the two cubes have six faces each and make 12 elements.
        int32_t elements;
        GLenum target;
    };
    const Kind kinds[] = {{&volume, 3, GL_TEXTURE_3D}, {&array, 3, GL_TEXTURE_2D_ARRAY}, {&cubes, 12, GL_TEXTURE_CUBE_MAP_ARRAY}};
    for (const Kind& kind : kinds)
    {
        // One level-0 slice is 4 * 4 * 4 = 64 bytes, so slice 2 of the volume starts at byte 128.
        // The arrays step by the unit size instead, because the smaller levels of an element lie
        // before the next one.
        const size_t sliceBytes = size_t(kSide) * kSide * 4;
        for (int32_t element = 0; element < kind.elements; ++element)
        {
            const Pixels texels = ElementPattern(kSide, element);
            // A volume keeps its level-0 slices together; arrays keep each element's chain together.
            const uint64_t offset = kind.texture == &volume ? element * sliceBytes : element * kind.texture->GetUnitSize();
            std::memcpy(kind.texture->GetWritablePixelData() + offset, texels.data(), texels.size());
        }
        kind.texture->Apply(true);
        ASSERT_TRUE(kind.texture->IsUploaded());
        EXPECT_EQ(kind.target, TextureIdMapGLES::Get(kind.texture->GetTextureID().m_ID)->target);
        // Reading starts once all elements are stored and uploaded, so an element written over
        // another would show up as a mismatch.
        for (int32_t element = 0; element < kind.elements; ++element)
            EXPECT_EQ(ElementPattern(kSide, element), ReadLayer(kind.texture->GetTextureID(), element, 0, kSide)) << kind.target << " " << element;
    }
    // The array's rebuilt level 1 of its last slice: 2 x 2 averages of its blue.
    const Pixels level1 = ReadLayer(array.GetTextureID(), 2, 1, 2);
    // Bytes 2 and 14 are the blue of the first and last of the four texels (3 * 4 + 2 = 14). Slice
    // 2 has blue 2 * 30 = 60 throughout, so averaging leaves it unchanged.
    EXPECT_EQ(60, level1[2]);
    EXPECT_EQ(60, level1[14]);
}
