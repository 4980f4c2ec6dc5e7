// 2D texture objects uploaded through the OpenGL ES device, drawn and read back.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESTextureTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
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
    // A point-sampled, clamped RGBA32 texture of the texels, not yet uploaded.
    Texture2D& Make(const Pixels& texels)
    {
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        m_Objects.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(kSide, kSide, 4, 0, 1, 1));
        ImageReference level;
        EXPECT_TRUE(texture->GetWritableImageReference(level, 0, 0));
        std::memcpy(level.GetImageData(), texels.data(), texels.size());
        texture->GetSettings().m_FilterMode = 0;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = texture->GetSettings().m_WrapW = 1;
        return *texture;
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
