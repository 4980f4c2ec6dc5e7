// The managed image-conversion calls over the engine's bodies: the JPEG overload's default
// quality, the not-readable and null-texture answers, and a load that leaves the error picture.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

namespace
{
// Every test runs a managed method of ImageConversionCalls and compares its answer as text.
class ImageConversionCallsTest : public ManagedCallerTest
{
protected:
    // Builds an 8 x 8 texture with a known pattern and records its instance ID in m_Made.
    Texture2D& MakeTexture(const char* name)
    {
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        m_Made.push_back(texture->GetInstanceID());
        texture->SetName(name);
        EXPECT_TRUE(texture->InitTexture(8, 8, 4, 0, 1, -1));
        ImageReference level;
        EXPECT_TRUE(texture->GetWritableImageReference(level, 0, 0));
        // Four bytes per pixel make 256 bytes. Since 7 is odd and the cast wraps at 256, every
        // byte value occurs once: i = 36 stores 252 and i = 37 stores 259 - 256 = 3.
        for (int32_t i = 0; i < 8 * 8 * 4; ++i)
            level.GetImageData()[i] = uint8_t(i * 7);
        return *texture;
    }
    static std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects = {})
    {
        return AnswerText(InvokeCaller("ImageConversionCalls", method, objects));
    }
};
}

TEST_F(ImageConversionCallsTest, TheJpegOverloadEncodesAtQuality75)
{
    EXPECT_EQ("True False", Call("JpegDefaultQuality", {Wrap(MakeTexture("page"))}));
}

TEST_F(ImageConversionCallsTest, AnUnreadableTextureRaisesArgumentExceptionWithItsName)
{
    Texture2D& texture = MakeTexture("thumbnail");
    // The same texture encodes first, so the exception below comes from the readable state changed
    // in between.
    EXPECT_EQ("png", Call("EncodePng", {Wrap(texture)}));
    texture.MarkNoLongerReadable();
    EXPECT_EQ("System.ArgumentException|Texture 'thumbnail' is not readable, the texture memory can not be accessed from scripts. You can make "
              "the texture readable in the Texture Import Settings.",
              Call("EncodePng", {Wrap(texture)}));
    // A null texture is answered with null, not with an exception.
    EXPECT_EQ("null", Call("EncodePng", {nullptr}));
}

TEST_F(ImageConversionCallsTest, LoadingAnswersTrueWithTheErrorPictureAndRefusesANullTexture)
{
    Texture2D& texture = MakeTexture("loaded");
    EXPECT_EQ("True", Call("LoadGif", {Wrap(texture)}));
    EXPECT_EQ(8, texture.GetDataWidth()) << "the 8 x 8 error picture";
    // MakeTexture already gives 8 x 8, so the width is the same before and after the load; the
    // format value, 4 passed at creation and 3 here, shows the change.
    EXPECT_EQ(3, texture.GetStoredTextureFormat());
    const std::string nullAnswer = Call("LoadNull");
    // Position 0 requires the exception type to lead the answer, while tex may stand anywhere in
    // it.
    EXPECT_EQ(0u, nullAnswer.find("System.ArgumentNullException|")) << nullAnswer;
    EXPECT_NE(std::string::npos, nullAnswer.find("tex")) << nullAnswer;
}
