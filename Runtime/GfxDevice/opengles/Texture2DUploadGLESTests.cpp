// 2D texture objects uploaded through the OpenGL ES device, drawn and read back.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESTextureTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
class Texture2DGLESTest : public GLESTextureDrawTest
{
protected:
    void SetUp() override
    {
        GLESTextureDrawTest::SetUp();
        SetGfxDevice(m_Device);
        // The handler the texture class installs when this executable has not initialised it.
        m_AddedRecreateHandler = !GetGfxDeviceRecreateCallbacks().IsRegistered(&Texture::RecreateAfterDeviceReset);
        if (m_AddedRecreateHandler)
            GetGfxDeviceRecreateCallbacks().Register(&Texture::RecreateAfterDeviceReset);
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Objects)
            DestroySingleObject(texture);
        SetGfxDevice(nullptr);
        if (m_AddedRecreateHandler)
            GetGfxDeviceRecreateCallbacks().Unregister(&Texture::RecreateAfterDeviceReset);
        GLESTextureDrawTest::TearDown();
    }
    bool m_AddedRecreateHandler = false;
    // A point-sampled, clamped texture of the size and texture format, not yet uploaded.
    Texture2D& MakeEmpty(int32_t side, int32_t format)
    {
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        m_Objects.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(side, side, format, 0, 1, 1));
        texture->GetSettings().m_FilterMode = 0;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = texture->GetSettings().m_WrapW = 1;
        return *texture;
    }
    // A point-sampled, clamped RGBA32 texture of the texels, not yet uploaded.
    Texture2D& Make(const Pixels& texels)
    {
        Texture2D& texture = MakeEmpty(kSide, 4);
        ImageReference level;
        EXPECT_TRUE(texture.GetWritableImageReference(level, 0, 0));
        std::memcpy(level.GetImageData(), texels.data(), texels.size());
        return texture;
    }
    std::vector<Texture2D*> m_Objects;
};
}

TEST_F(Texture2DGLESTest, AnAppliedTextureDrawsItsTexels)
{
    const Pixels texels = Pattern(kSide);
    Texture2D& texture = Make(texels);
    texture.Apply(false, false);
    EXPECT_EQ(texels, Draw(texture.GetTextureID()));
}

TEST_F(Texture2DGLESTest, AnUnreadableTextureDrawsButNoLongerGivesItsPixels)
{
    const Pixels texels = Pattern(kSide);
    Texture2D& texture = Make(texels);
    texture.Apply(false, true);
    EXPECT_EQ(texels, Draw(texture.GetTextureID()));
    Image image(kSide, kSide, 4);
    ScopedLogCapture capture;
    EXPECT_FALSE(texture.ExtractImage(image, 0));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("Texture is not accessible.", capture.GetEntries()[0].message);
}

TEST_F(Texture2DGLESTest, AContextResetUploadsTheKeptPixelsAgain)
{
    const Pixels texels = Pattern(kSide);
    Texture2D& texture = Make(texels);
    texture.Apply(false, false);
    GLuint lost = TextureIdMapGLES::Get(texture.GetTextureID().m_ID)->name;
    GLESContextHooks hooks = GetGLESContextHooks();
    const GLESContextHooks saved = hooks;
    hooks.isGraphicsStateValid = [] { return true; };
    hooks.queryGraphicsStateReset = [](bool* reset) {
        *reset = true;
        return true;
    };
    SetGLESContextHooks(&hooks);
    {
        ScopedLogCapture capture;
        EXPECT_TRUE(m_Device->HandleInvalidState());
    }
    SetGLESContextHooks(&saved);
    // This context kept its objects: the test deletes the texture the device forgot.
    m_Device->GetApi().DeleteTexture(lost);
    EXPECT_NE(0u, TextureIdMapGLES::Get(texture.GetTextureID().m_ID)->name) << "uploaded again";
    PrepareStates(*m_Device);
    EXPECT_EQ(texels, Draw(texture.GetTextureID()));
}

TEST_F(Texture2DGLESTest, AnImageDescriptionDrawsAndIsThenReplacedInPlace)
{
    Texture2D& texture = Make(Pattern(kSide));
    texture.Apply(false, true);
    texture.UnloadFromGfxDevice(true);
    Pixels first = Solid(kSide, 200, 40, 10);
    ASSERT_TRUE(texture.UploadImageDescription(ImageReference(kSide, kSide, kSide * 4, 4, first.data()), false));
    PrepareStates(*m_Device);
    EXPECT_EQ(first, Draw(texture.GetTextureID()));
    // Uploaded now: the second image goes in place.
    Pixels second = Pattern(kSide);
    ASSERT_TRUE(texture.UploadImageDescription(ImageReference(kSide, kSide, kSide * 4, 4, second.data()), false));
    PrepareStates(*m_Device);
    EXPECT_EQ(second, Draw(texture.GetTextureID()));
}

// A PNG loaded into an RGBA32, ARGB32 or RGB24 texture (which the load turns into ARGB32, alpha
// first in memory) draws exactly the file's texels: every channel and alpha in its place.
TEST_F(Texture2DGLESTest, ALoadedPngDrawsTheFilesTexels)
{
    Pixels file;
    for (int32_t i = 0; i < kSide * kSide; ++i)
        file.insert(file.end(), {uint8_t(230 - 9 * i), uint8_t(26 + 7 * i), uint8_t(60 + 5 * i), uint8_t(201 + 3 * i)});
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageWithWriter(ImageReference(kSide, kSide, kSide * 4, kTexFormatRGBA32, file.data()), png, &WritePNG));
    for (const int32_t format : {4, 5, 3})
    {
        Texture2D& texture = MakeEmpty(2, format);
        ASSERT_TRUE(LoadImageIntoTexture(texture, png.data(), png.size(), 0, false)) << format;
        EXPECT_EQ(5, texture.GetStoredTextureFormat()) << format;
        PrepareStates(*m_Device);
        EXPECT_EQ(file, Draw(texture.GetTextureID())) << "a texture of format " << format;
    }
}
