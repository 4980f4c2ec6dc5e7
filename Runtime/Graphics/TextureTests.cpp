/*
 * Drives Texture2D through creation, upload, storing, reading back and release, against a device
 * that records what it is sent. The fixture installs that device, owns the textures made through
 * Make and restores the capabilities it saved. Many serialization tests write a good texture,
 * patch header fields at fixed byte offsets, read the result into a second texture and check the
 * log as well as the state. Those offsets follow the order in which fields are written, so a
 * change of layout moves them.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureInfo.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// Records the sampler parameters and uploads the textures receive.
class TextureRecordingDevice : public RecordingGfxDevice
{
public:
    struct Upload
    {
        uint32_t id;
        int32_t width, height;
        uint32_t format;
        int32_t mips;
        uint32_t flags;
        // A copy of the data, because the store it came from can be released or rewritten before
        // the test looks at it.
        std::vector<uint8_t> bytes;
    };
    // IDs of its own, so that the process-wide pool stays as other tests expect it.
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    // IDs come from a counter and are not reused, so a recorded ID points to one texture for the
    // whole life of the device.
    void FreeTextureID(TextureID) override {}
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override
    {
        m_Params.push_back(params);
        m_ParamIDs.push_back(texture.m_ID);
    }
    void UploadTexture2D(TextureID texture, int32_t, const uint8_t* data, size_t size, int32_t width, int32_t height, uint32_t format, int32_t mips,
                         uint32_t flags) override
    {
        m_Uploads.push_back({texture.m_ID, width, height, format, mips, flags, std::vector<uint8_t>(data, data + size)});
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int32_t mip, const RectInt& rect, uint32_t format) override
    {
        // Shares the Upload record with whole uploads: width and height are those of the
        // rectangle, mips carries the level and flags is fixed at 0.
        m_SubUploads.push_back({texture.m_ID, rect.width, rect.height, format, mip, 0, std::vector<uint8_t>(data, data + size)});
    }
    // A store handed back after an upload: which, after how many uploads, with how many references.
    struct Release
    {
        const SharedTextureData* store;
        size_t uploadsBefore;
        int32_t references;
    };
    void ReleaseSharedTextureData(const SharedTextureData* data) override
    {
        // Recorded before the base class call, which may drop the last reference; reading the
        // count afterwards could touch a freed store.
        m_Released.push_back({data, m_Uploads.size(), data->GetRefCount()});
        RecordingGfxDevice::ReleaseSharedTextureData(data);
    }
    std::vector<GfxTextureParams> m_Params;
    // Grows together with m_Params, but the same index describes the same call only until a test
    // clears one list and not the other.
    std::vector<uint32_t> m_ParamIDs;
    std::vector<Release> m_Released;
    std::vector<Upload> m_Uploads;
    std::vector<Upload> m_SubUploads; // mips: the level
    uint32_t m_LastID = 1000;
};

class TextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Capabilities are process-wide, so the two that many tests overwrite are saved here and
        // put back in TearDown. A test that changes any other, such as keepsTextureMipCount, has
        // to restore it itself.
        m_Caps = GetGraphicsCaps().npotLevel;
        m_MirrorOnce = GetGraphicsCaps().hasMirrorOnce;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // Textures are destroyed while the recording device is still installed, so whatever their
        // cleanup sends still has a device to go to. Swapping this with the SetGfxDevice call
        // below would leave them without one.
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        SetGfxDevice(nullptr);
        GetGraphicsCaps().npotLevel = m_Caps;
        GetGraphicsCaps().hasMirrorOnce = m_MirrorOnce;
        SetAnisoLimits(1, 16);
    }
    // The fixture owns the texture and destroys it in TearDown, so a test must not destroy it too.
    Texture2D& Make()
    {
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        m_Textures.push_back(texture);
        return *texture;
    }
    // Keeps just the texts, so that a test can compare the whole list at once and an unexpected
    // extra message fails it as well.
    static std::vector<std::string> Messages(const ScopedLogCapture& capture)
    {
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.GetEntries())
            messages.push_back(entry.message);
        return messages;
    }

    TextureRecordingDevice m_Device;
    std::vector<Texture2D*> m_Textures;
    int32_t m_Caps = 0;
    bool m_MirrorOnce = true;
};
}

TEST_F(TextureTest, InitTextureRefusesSizesOutsideZeroTo16384)
{
    const struct
    {
        int32_t width, height;
        bool ok;
    } cases[] = {{16385, 1, false}, {1, 16385, false}, {-1, 4, false}, {4, -2, false}, {16384, 16384, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Texture2D& texture = Make();
        ScopedLogCapture capture;
        // Asking for no pixel initialisation spares the largest accepted case a fill of 16384 x
        // 16384 x 4 bytes, which is 1 GiB.
        EXPECT_EQ(c.ok, texture.InitTexture(c.width, c.height, 4, Texture2D::kDontInitializePixels, 1, 1));
        if (!c.ok)
        {
            EXPECT_EQ(std::vector<std::string>{"Texture has out of range width / height"}, Messages(capture));
        }
        // Shrinks the texture again, since it lives until TearDown and would otherwise hold its 1
        // GiB store through the rest of the test.
        texture.InitTexture(1, 1, 4, 0, 1, 1);
    }
}

TEST_F(TextureTest, InitTextureLogsADataSizeThatOverflows)
{
    Texture2D& texture = Make();
    ScopedLogCapture capture;
    // One image takes 16384 x 16384 x 4 = 2^30 bytes, so four of them need 2^32, one more than an
    // unsigned 32-bit size can express.
    EXPECT_FALSE(texture.InitTexture(16384, 16384, 4, 0, 4, 1));
    ASSERT_EQ(1u, capture.GetEntries().size());
    // The texture is new, so a null store shows that the refused call did not leave a partly made
    // one behind.
    EXPECT_EQ(nullptr, texture.GetSharedTextureData());
}

TEST_F(TextureTest, MipCountFollowsTheRoundedSize)
{
    const struct
    {
        // With npotLevel 1 the 100 texels round up to 128, whose chain 128, 64 and so on down to 1
        // has 8 levels. With level 2 the size stays and 100, 50, 25, 12, 6, 3, 1 gives 7. A
        // request of 0 means the full chain, 3 is kept, and 20, more than the size has, gives a
        // single level.
        int32_t npot, requested, expected;
    } cases[] = {{1, 0, 8}, {2, 0, 7}, {1, 20, 1}, {2, 3, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.npot * 100 + c.requested);
        GetGraphicsCaps().npotLevel = c.npot;
        Texture2D& texture = Make();
        ASSERT_TRUE(texture.InitTexture(100, 100, 4, Texture2D::kMipChain, 1, c.requested));
        EXPECT_EQ(c.expected, texture.GetMipmapCount());
        EXPECT_EQ(c.npot == 1 ? 128 : 100, texture.GetDataWidth());
    }
}

TEST_F(TextureTest, NewPixelsAreFilledWith0xCDUnlessAskedNotTo)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(2, 2, 4, 0, 1, 1));
    const SharedTextureData& data = *texture.GetSharedTextureData();
    // Four texels of 4 bytes make 16; the store's data size counts 4 bytes more, and the fill has
    // to cover those too.
    ASSERT_EQ(16u + 4u, data.GetDataSize());
    EXPECT_TRUE(std::all_of(data.GetData(), data.GetData() + data.GetDataSize(), [](uint8_t b) { return b == 0xCD; }));
}

TEST_F(TextureTest, RebuildingMipsOfACompressedTextureIsRefused)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(8, 8, 12, Texture2D::kMipChain, 1, 0));
    // A snapshot of all the bytes, to show that the refusal changes nothing besides logging.
    const std::vector<uint8_t> before(texture.GetSharedTextureData()->GetData(),
                                      texture.GetSharedTextureData()->GetData() + texture.GetSharedTextureData()->GetDataSize());
    ScopedLogCapture capture;
    texture.RebuildMipMap();
    EXPECT_EQ(std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"}, Messages(capture));
    EXPECT_EQ(0, std::memcmp(before.data(), texture.GetSharedTextureData()->GetData(), before.size()));
}

TEST_F(TextureTest, RebuildMipMapHalvesLevelZero)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(2, 2, 4, Texture2D::kMipChain, 1, 0));
    ImageReference level0;
    ASSERT_TRUE(texture.GetWritableImageReference(level0, 0, 0));
    const uint8_t texels[16] = {0, 0, 0, 255, 100, 100, 100, 255, 200, 200, 200, 255, 100, 100, 100, 255};
    std::memcpy(level0.GetImageData(), texels, sizeof(texels));
    texture.RebuildMipMap();
    // Level 1 follows the 16 bytes of level 0. Its one texel is the average of the four above: (0
    // + 100 + 200 + 100) / 4 = 100, with alpha staying at 255.
    const uint8_t* level1 = texture.GetSharedTextureData()->GetData() + 16;
    EXPECT_EQ(100, level1[0]);
    EXPECT_EQ(255, level1[3]);
}

TEST_F(TextureTest, SamplerParametersFollowTheSettingsAndTheDevice)
{
    GLTextureSettings trilinear;
    trilinear.m_FilterMode = 2;
    EXPECT_EQ(1, trilinear.MakeDeviceParams(2, false, 0, 2, false).filter);
    EXPECT_EQ(2, trilinear.MakeDeviceParams(2, true, 0, 2, false).filter);
    // The fallback to filter 1 two checks earlier went into the returned parameters, and the
    // setting itself is still 2.
    EXPECT_EQ(2, trilinear.m_FilterMode);

    const struct
    {
        // The rows show, in order: a value inside the limits kept, a maximum of 1 capping 9,
        // anisotropy 0 ignoring the minimum, filter 0 doing the same, and 3 raised to the minimum
        // of 9.
        int32_t filter, aniso, minimum, maximum, expected;
    } aniso[] = {{1, 9, 1, 16, 9}, {1, 9, 1, 1, 1}, {1, 0, 9, 16, 1}, {0, 9, 9, 16, 1}, {1, 3, 9, 16, 9}};
    for (const auto& c : aniso)
    {
        SCOPED_TRACE(c.aniso * 100 + c.minimum);
        SetAnisoLimits(c.minimum, c.maximum);
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        EXPECT_EQ(c.expected, settings.MakeDeviceParams(2, true, 0, 2, false).anisotropy);
    }
    SetAnisoLimits(1, 16);

    GetGraphicsCaps().npotLevel = 1;
    GLTextureSettings repeat;
    // The default wrap is 0, so three values of 1 can come only from the override for a
    // non-power-of-two 2D texture.
    const GfxTextureParams flat = repeat.MakeDeviceParams(2, false, 0, 2, true);
    EXPECT_EQ(1, flat.wrapU);
    EXPECT_EQ(1, flat.wrapV);
    EXPECT_EQ(1, flat.wrapW);
    EXPECT_EQ(0, repeat.MakeDeviceParams(3, false, 0, 2, true).wrapU) << "3D textures keep their wrap";

    GetGraphicsCaps().hasMirrorOnce = false;
    GLTextureSettings mirrorOnce;
    mirrorOnce.m_WrapV = 3;
    ScopedLogCapture capture;
    EXPECT_EQ(2, mirrorOnce.MakeDeviceParams(2, false, 0, 2, false).wrapV);
    ASSERT_EQ(1u, capture.GetEntries().size());
    // A find result of 0 means that the message begins with this text; the advice that follows it
    // is left unchecked.
    EXPECT_EQ(0u, capture.GetEntries()[0].message.find("Using mirror once texture wrap mode which is not supported by the platform."));
}

TEST_F(TextureTest, CheckConsistencyClampsFilterAndWrap)
{
    Texture2D& texture = Make();
    // Values outside the range on both sides: 7 and 9 fall to the upper limits 2 and 3, and -1
    // rises to 0.
    texture.GetSettings().m_FilterMode = 7;
    texture.GetSettings().m_WrapU = -1;
    texture.GetSettings().m_WrapW = 9;
    texture.CheckConsistency();
    EXPECT_EQ(2, texture.GetSettings().m_FilterMode);
    EXPECT_EQ(0, texture.GetSettings().m_WrapU);
    EXPECT_EQ(3, texture.GetSettings().m_WrapW);
}

TEST_F(TextureTest, SettersApplyOnlyChangedValues)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(4, 4, 4, 0, 1, 1));
    // Creating the texture may already have sent parameters; the list is emptied so that only
    // calls caused by the setters are counted.
    m_Device.m_Params.clear();
    // 1 is already the default filter, so setting it again must not reach the device.
    texture.SetFilterMode(1);
    EXPECT_TRUE(m_Device.m_Params.empty());
    texture.SetFilterMode(0);
    ASSERT_EQ(1u, m_Device.m_Params.size());
    EXPECT_EQ(0, m_Device.m_Params[0].filter);
    Texture::SetAnisotropicFiltering(2, false);
    int32_t minimum = 0, maximum = 0;
    GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(9, minimum);
    EXPECT_EQ(16, maximum);
    // The limits are shared by the whole process, and mode 2 raised the minimum to 9, so the mode
    // is changed back before the test ends.
    Texture::SetAnisotropicFiltering(1, false);
}

TEST_F(TextureTest, UploadSendsTheTexelsAndRegistersTheID)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(4, 4, 4, 0, 1, 1));
    texture.Apply(false, false);
    ASSERT_EQ(1u, m_Device.m_Uploads.size());
    EXPECT_EQ(texture.GetUnscaledTextureID().m_ID, m_Device.m_Uploads[0].id);
    EXPECT_EQ(4, m_Device.m_Uploads[0].width);
    // A readable texture sends 1 and 2 together; one whose CPU copy is dropped sends 1 alone, as
    // later tests check.
    EXPECT_EQ(3u, m_Device.m_Uploads[0].flags) << "readable";
    EXPECT_EQ(&texture, Texture::FindTextureWithID(texture.GetTextureID()));
    EXPECT_TRUE(texture.IsUploaded());
    // The upload's own reference to the store goes to the device after the upload, which drops it
    // (a threaded device only once its render thread has read the data).
    ASSERT_EQ(1u, m_Device.m_Released.size());
    EXPECT_EQ(texture.GetSharedTextureData(), m_Device.m_Released[0].store);
    EXPECT_EQ(1u, m_Device.m_Released[0].uploadsBefore);
    // At the moment of release two references exist, the texture's and the upload's; the device
    // drops the latter, which leaves the 1 checked next.
    EXPECT_EQ(2, m_Device.m_Released[0].references);
    EXPECT_EQ(1, texture.GetSharedTextureData()->GetRefCount());
}

TEST_F(TextureTest, CreationFlag0x20ReachesTheDeviceAsUploadFlag8)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(4, 4, 4, Texture2D::kUploadFlag8, 1, 1));
    texture.Apply(false, false);
    ASSERT_EQ(1u, m_Device.m_Uploads.size());
    // The creation flag adds 8 to the 1 and 2 that a readable texture sends anyway, so neither of
    // those may be lost on the way.
    EXPECT_EQ(1u | 2u | 8u, m_Device.m_Uploads[0].flags);
}

TEST_F(TextureTest, RestrictedNPOTUploadsAScaledCopyAndAPaddedOneUnderTheSecondID)
{
    GetGraphicsCaps().npotLevel = 1;
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(100, 100, 4, Texture2D::kMipChain, 1, 0));
    texture.Apply(false, false);
    // Both uploads are 128 x 128, because 100 rounds up to that under npotLevel 1. The scaled copy
    // goes to the unscaled ID and the padded one to the second ID. GetTextureID gives the second,
    // while the texel size still follows the 100 texels asked for.
    ASSERT_EQ(2u, m_Device.m_Uploads.size());
    EXPECT_EQ(texture.GetUnscaledTextureID().m_ID, m_Device.m_Uploads[0].id);
    EXPECT_EQ(128, m_Device.m_Uploads[0].width);
    EXPECT_EQ(texture.GetSecondTextureID().m_ID, m_Device.m_Uploads[1].id);
    EXPECT_EQ(128, m_Device.m_Uploads[1].width);
    EXPECT_EQ(texture.GetSecondTextureID().m_ID, texture.GetTextureID().m_ID);
    EXPECT_FLOAT_EQ(1.0f / 100.0f, texture.GetTexelSize().x);

    TextureInfo info;
    // A marker value: it has to survive the call without a texture, which resets the ID and
    // nothing else.
    info.width = 77;
    TextureInfo::SetFromTexture(info, nullptr, false);
    EXPECT_EQ(0u, info.textureID.m_ID);
    EXPECT_EQ(77, info.width);
    TextureInfo::SetFromTexture(info, &texture, false);
    EXPECT_EQ(texture.GetSecondTextureID().m_ID, info.textureID.m_ID);
    EXPECT_EQ(100, info.width);
    // SetFromTexture writes 0 to both fields for a texture, so one sum checks the pair.
    EXPECT_EQ(0, info.vrUsage + info.bindMS);
    // With dataFlag the record switches to the unscaled ID and to the stored size of 128 in place
    // of 100.
    TextureInfo::SetFromTexture(info, &texture, true);
    EXPECT_EQ(texture.GetUnscaledTextureID().m_ID, info.textureID.m_ID);
    EXPECT_EQ(128, info.width);
}

TEST_F(TextureTest, TheOpenGLFamilyWithoutKeptMipCountsSendsTheFullChainOrOneLevel)
{
    // The fixture does not save this capability, so the test does, and puts it back at the end.
    const bool savedKeep = GetGraphicsCaps().keepsTextureMipCount;
    const struct
    {
        GfxDeviceRenderer renderer;
        bool keep;
        uint32_t flags;
        int32_t mips;
        // Levels expected at the device. A full 64 x 64 chain has 7 levels, and a request of 0
        // with the mip-chain flag asks for all of them. On the OpenGL renderers without kept mip
        // counts a shorter chain of 3 is cut to 1, while with kept counts, or on Metal, the 3
        // stay.
        int32_t uploaded;
    } cases[] = {
        {kGfxRendererOpenGLES3x, false, Texture2D::kMipChain, 0, 7},
        {kGfxRendererOpenGLCore, false, Texture2D::kMipChain, 0, 7},
        // A partial chain: the device would read levels the store does not have.
        {kGfxRendererOpenGLES3x, false, Texture2D::kMipChain, 3, 1},
        {kGfxRendererOpenGLES20, false, 0, 3, 1},
        {kGfxRendererOpenGLES3x, true, Texture2D::kMipChain, 3, 3},
        {kGfxRendererMetal, false, Texture2D::kMipChain, 3, 3},
        // Three levels asked for without the mip-chain flag: the store holds the bytes of one.
        {kGfxRendererMetal, false, 0, 3, 1},
        {kGfxRendererOpenGLES3x, false, 0, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.renderer << " keep " << c.keep << " flags " << c.flags << " mips " << c.mips);
        m_Device.SetRenderer(c.renderer);
        GetGraphicsCaps().keepsTextureMipCount = c.keep;
        // Each case adds a texture that lives until TearDown, so the recordings are emptied to
        // leave only what this case sends.
        m_Device.m_Uploads.clear();
        m_Device.m_Params.clear();
        Texture2D& texture = Make();
        ASSERT_TRUE(texture.InitTexture(64, 64, 4, c.flags, 1, c.mips));
        texture.Apply(false, false);
        ASSERT_EQ(1u, m_Device.m_Uploads.size());
        EXPECT_EQ(c.uploaded, m_Device.m_Uploads[0].mips);
        // The offset of the level after the last one sent equals the size of all levels sent, so
        // it must not exceed the bytes handed over.
        EXPECT_LE(size_t(CalculateMipMapOffset(64, 64, 4, c.uploaded)), m_Device.m_Uploads[0].bytes.size()) << "the levels lie in the data";
        ASSERT_FALSE(m_Device.m_Params.empty());
        // The sampler parameters have to agree with the upload: mip maps are announced only if
        // more than one level was really sent.
        EXPECT_EQ(c.uploaded > 1, m_Device.m_Params.back().hasMipmaps);
    }
    m_Device.SetRenderer(kGfxRendererNull);
    GetGraphicsCaps().keepsTextureMipCount = savedKeep;
}

TEST_F(TextureTest, AnImageDescriptionReachesATextureWithoutCPUDataFirstWholeThenInPlace)
{
    const bool savedForbid = GetGraphicsCaps().forbidsInPlaceTextureUpdates;
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(4, 2, 4, 0, 1, 1));
    uint8_t texels[32];
    for (uint8_t i = 0; i < 32; ++i)
        texels[i] = i;
    const ImageReference image(4, 2, 16, 4, texels);
    EXPECT_FALSE(texture.UploadImageDescription(image, false)) << "the texture keeps its pixels";
    // Two steps strip the texture of both copies: this Apply gives up the CPU pixels, and the
    // forced unload then drops the device copy, which an unforced unload would keep.
    texture.Apply(false, true);
    texture.UnloadFromGfxDevice(true);
    ASSERT_FALSE(texture.IsUploaded());
    ASSERT_EQ(nullptr, texture.GetSharedTextureData());
    m_Device.m_Uploads.clear();

    uint8_t rgb[24] = {};
    // Each refused image differs from the texture in one respect only, first the size and then the
    // format, so each check is tested by itself.
    EXPECT_FALSE(texture.UploadImageDescription(ImageReference(2, 2, 8, 4, texels), false)) << "another size";
    EXPECT_FALSE(texture.UploadImageDescription(ImageReference(4, 2, 12, 3, rgb), false)) << "another format";
    EXPECT_TRUE(m_Device.m_Uploads.empty());

    EXPECT_TRUE(texture.UploadImageDescription(image, false));
    ASSERT_EQ(1u, m_Device.m_Uploads.size());
    EXPECT_EQ(std::vector<uint8_t>(texels, texels + 32), m_Device.m_Uploads[0].bytes);
    EXPECT_EQ(1, m_Device.m_Uploads[0].mips);
    // The texture has no CPU copy, so flag 2 of a readable texture is absent.
    EXPECT_EQ(1u, m_Device.m_Uploads[0].flags);
    EXPECT_TRUE(texture.IsUploaded());
    EXPECT_EQ(&texture, Texture::FindTextureWithID(texture.GetTextureID()));

    // Uploaded: in place, the rows of a bottom-up view sent packed from row 0.
    const ImageReference bottomUp(4, 2, -16, 4, texels + 16);
    EXPECT_TRUE(texture.UploadImageDescription(bottomUp, false));
    EXPECT_EQ(1u, m_Device.m_Uploads.size());
    ASSERT_EQ(1u, m_Device.m_SubUploads.size());
    // The view starts at byte 16 and steps back 16 bytes a row, so its row 0 is bytes 16 to 31 and
    // its row 1 is bytes 0 to 15. The upload must hold them in that order without gaps.
    std::vector<uint8_t> rows(texels + 16, texels + 32);
    rows.insert(rows.end(), texels, texels + 16);
    EXPECT_EQ(rows, m_Device.m_SubUploads[0].bytes);
    // For partial uploads this field holds the level written, not a count of levels.
    EXPECT_EQ(0, m_Device.m_SubUploads[0].mips);
    EXPECT_EQ(4, m_Device.m_SubUploads[0].width);

    // With in-place updates forbidden, the same call on an uploaded texture falls back to a whole
    // upload: the full count rises to 2 and the partial one stays at 1.
    GetGraphicsCaps().forbidsInPlaceTextureUpdates = true;
    EXPECT_TRUE(texture.UploadImageDescription(image, false));
    EXPECT_EQ(2u, m_Device.m_Uploads.size());
    EXPECT_EQ(1u, m_Device.m_SubUploads.size());
    GetGraphicsCaps().forbidsInPlaceTextureUpdates = savedForbid;
}

TEST_F(TextureTest, ApplyMakingTheTextureUnreadableFreesTheCPUCopy)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(4, 4, 4, 0, 1, 1));
    // The second argument makes the texture unreadable: the pixels are sent once, then the CPU
    // store is released.
    texture.Apply(false, true);
    EXPECT_EQ(1u, m_Device.m_Uploads.size());
    EXPECT_EQ(nullptr, texture.GetSharedTextureData());
    Image image(4, 4, 4);
    ScopedLogCapture capture;
    EXPECT_FALSE(texture.ExtractImage(image, 0));
    EXPECT_EQ(std::vector<std::string>{"Texture is not accessible."}, Messages(capture));
    // An unforced unload must refuse here, because no CPU pixels remain from which the texture
    // could be sent again.
    texture.UnloadFromGfxDevice(false);
    EXPECT_TRUE(texture.IsUploaded()) << "the device copy is the only one";
    // Nothing is left on the CPU side to send, so the upload count stays at 1 and the device copy
    // is not replaced.
    texture.UploadToGfxDevice();
    EXPECT_EQ(1u, m_Device.m_Uploads.size());
}

TEST_F(TextureTest, UploadWithoutDataReportsTheCause)
{
    Texture2D& texture = Make();
    ScopedLogCapture capture;
    texture.UploadTexture();
    EXPECT_EQ(std::vector<std::string>{"No texture data available to upload"}, Messages(capture));
    EXPECT_TRUE(m_Device.m_Uploads.empty());
}

TEST_F(TextureTest, AContextResetReuploadsTexturesThatKeepTheirPixels)
{
    Texture2D& kept = Make();
    ASSERT_TRUE(kept.InitTexture(4, 4, 4, 0, 1, 1));
    kept.Apply(false, false);
    Texture2D& deviceOnly = Make();
    ASSERT_TRUE(deviceOnly.InitTexture(4, 4, 4, 0, 1, 1));
    deviceOnly.Apply(false, true);
    // Drops the two uploads made by the Apply calls, so that whatever is recorded next comes from
    // the reset.
    m_Device.m_Uploads.clear();
    RecreateGpuResources(3);
    // Only the texture that kept its CPU pixels can be sent again; the other gave them up in its
    // Apply.
    ASSERT_EQ(1u, m_Device.m_Uploads.size());
    EXPECT_EQ(kept.GetUnscaledTextureID().m_ID, m_Device.m_Uploads[0].id);
}

namespace
{
// Gives the plain binary form without a type tree. The bytes carry no field names, so tests that
// patch them have to find fields by offset or by searching for a known value.
std::vector<uint8_t> WriteTexture(Texture2D& texture)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { texture.VirtualRedirectTransfer(t); });
}
}

TEST_F(TextureTest, SerializationRoundTripsAndNormalisesFormatAndColourSpace)
{
    Texture2D& source = Make();
    ASSERT_TRUE(source.InitTexture(2, 2, 4, 0, 1, 1));
    ImageReference view;
    ASSERT_TRUE(source.GetWritableImageReference(view, 0, 0));
    for (int32_t i = 0; i < 16; ++i)
        view.GetImageData()[i] = uint8_t(i);
    // An out-of-range colour space stored on purpose; reading must turn 7 into 1.
    source.SetStoredColorSpaceNoApply(7);
    std::vector<uint8_t> bytes = WriteTexture(source);
    Texture2D& copy = Make();
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
    EXPECT_EQ(4, copy.GetStoredTextureFormat());
    EXPECT_EQ(1, copy.GetStoredColorSpace());
    EXPECT_EQ(2, copy.GetGLWidth());
    EXPECT_EQ(2, copy.GetDimension());
    // Compares the 16 pixel bytes only and leaves out the extra bytes that the data size counts.
    EXPECT_EQ(0, std::memcmp(source.GetSharedTextureData()->GetData(), copy.GetSharedTextureData()->GetData(), 16));

    // The stored format follows the empty name, the fallback fields and three sizes.
    const size_t formatOffset = 4 + 4 + 4 + 12;
    // Guards the offset: if the layout moves, the test stops here and does not patch some other
    // field.
    ASSERT_EQ(4, bytes[formatOffset]);
    // Values are stored low byte first, so one byte is enough to change the format. Reading maps
    // 55 to 49, and the 16 pixel bytes still fit, since a 2 x 2 image of that format takes a
    // single 16-byte block.
    bytes[formatOffset] = 55;
    Texture2D& astc = Make();
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { astc.VirtualRedirectTransfer(t); });
    EXPECT_EQ(49, astc.GetStoredTextureFormat());
}

TEST_F(TextureTest, ADamagedImageSizeReadsAsAnEmptyStoreAndSaysSo)
{
    Texture2D& source = Make();
    ASSERT_TRUE(source.InitTexture(2, 2, 4, 0, 1, 1));
    const std::vector<uint8_t> stored = WriteTexture(source);
    // The complete image size follows the empty name, the fallback fields and the two sizes.
    const size_t sizeOffset = 4 + 4 + 4 + 8;
    int32_t storedSize = 0;
    std::memcpy(&storedSize, stored.data() + sizeOffset, 4);
    // 2 x 2 texels of 4 bytes. This also shows that the offset really points at the image size
    // before the loop overwrites it.
    ASSERT_EQ(16, storedSize);
    // Sizes past the bytes stored, up to 2^31 - 1 (and bit 30 of a sound size), are never reserved.
    for (const int32_t damaged : {-1, INT32_MIN, INT32_MAX, 16 | (1 << 30), 17})
    {
        std::vector<uint8_t> bytes = stored;
        // Every case starts from the sound bytes, so only the image size is wrong. The value 17 is
        // just one byte more than is there, while 16 with bit 30 set looks right in its low bits.
        std::memcpy(bytes.data() + sizeOffset, &damaged, 4);
        Texture2D& copy = Make();
        ScopedLogCapture capture;
        serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
        ASSERT_EQ(1u, capture.GetEntries().size()) << damaged;
        EXPECT_EQ(0u, capture.GetEntries()[0].message.find("Texture data of '' does not hold its size and format ("))
            << capture.GetEntries()[0].message;
        EXPECT_EQ(0, copy.GetImageCount());
        // The refused texture still owns a store, one with an image size of 0, so it can be asked
        // about its data without a null check.
        EXPECT_EQ(0, copy.GetSharedTextureData()->GetImageSize());
    }
}

TEST_F(TextureTest, StoredSidesOutsideTheTextureRangeReadAsAnEmptyStoreAndSaySo)
{
    // Mip chains round their sides up to powers of two here, as on restricted devices.
    GetGraphicsCaps().npotLevel = 1;
    Texture2D& source = Make();
    ASSERT_TRUE(source.InitTexture(2, 2, 4, 0, 1, 1));
    const std::vector<uint8_t> stored = WriteTexture(source);
    // Width, height, image size, format and mip count follow the empty name and the fallback fields.
    const size_t widthOffset = 4 + 4 + 4;
    // Width, height, image size and format take 4 bytes each, which puts the mip count 16 bytes
    // after the width.
    const size_t mipCountOffset = widthOffset + 16;
    const struct
    {
        int32_t width, height, mipCount;
    } cases[] = {{16385, 2, 1},
                 {2, 16385, 1},
                 {-2, 2, 1},
                 {2, INT32_MIN, 2},
                 // Rounding a side above 2^30 up to a power of two once never ended.
                 {(1 << 30) + 1, 2, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.mipCount << " levels");
        std::vector<uint8_t> bytes = stored;
        // Only the sides and the level count are replaced. The stored image size stays as it was,
        // and the message expected below is the one InitTexture gives for sides out of range, not
        // the one for missing bytes.
        std::memcpy(bytes.data() + widthOffset, &c.width, 4);
        std::memcpy(bytes.data() + widthOffset + 4, &c.height, 4);
        std::memcpy(bytes.data() + mipCountOffset, &c.mipCount, 4);
        Texture2D& copy = Make();
        ScopedLogCapture capture;
        serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
        EXPECT_EQ(std::vector<std::string>{"Texture has out of range width / height"}, Messages(capture));
        EXPECT_EQ(0, copy.GetGLWidth());
        EXPECT_EQ(0, copy.GetGLHeight());
        EXPECT_EQ(0, copy.GetImageCount());
        EXPECT_EQ(0, copy.GetSharedTextureData()->GetImageSize());
    }
}

// A stored header whose size, format and level count ask for more bytes than an image holds (the
// device would read past the pixels) reads as an empty texture that names itself and is never
// uploaded; one that asks for the bytes it holds, or fewer, reads and uploads.
TEST_F(TextureTest, AStoredSizeThatAsksForMoreBytesThanTheImageHoldsReadsAsEmptyAndSaysSo)
{
    // The header numbers of one texture. They are used twice in each case: once to create a real
    // texture, and once as the claims written over its stored header.
    struct Stored
    {
        int32_t width, height, format, mipCount, imageCount;
    };
    // The stored pixels stay those of the source, and only what the header claims about them
    // changes. 8 x 8 RGBA32 holds 256 bytes: height 4 asks for 128 and is read, height 9 asks for
    // 288 and is refused. Two levels ask for 256 + 64 = 320 and are refused as well.
    const struct
    {
        const char* what;
        Stored source;
        Stored stored;
        // For block formats the count goes by whole blocks. DXT1 at 8 x 8 holds 4 blocks of 8
        // bytes, 32 in all, and read as DXT5 it would need 64. RGBA32 read as DXT1 needs 32 of its
        // 256 bytes and passes. A 13 wide ASTC 12 x 12 image needs a second block, so 32 bytes
        // where 16 are held.
        bool refused;
    } cases[] = {
        {"as written", {8, 8, 4, 1, 1}, {8, 8, 4, 1, 1}, false},
        {"a chain as written", {8, 8, 4, -1, 1}, {8, 8, 4, 4, 1}, false},
        {"half the height", {8, 8, 4, 1, 1}, {8, 4, 4, 1, 1}, false},
        {"height too big", {8, 8, 4, 1, 1}, {8, 9, 4, 1, 1}, true},
        {"width x2", {8, 8, 4, 1, 1}, {16, 8, 4, 1, 1}, true},
        {"height 11520", {64, 48, 4, 1, 1}, {64, 11520, 4, 1, 1}, true},
        {"two levels in the bytes of one", {8, 8, 4, 1, 1}, {8, 8, 4, 2, 1}, true},
        {"a whole chain in the bytes of one level", {8, 8, 4, 1, 1}, {8, 8, 4, 4, 1}, true},
        {"wider texels", {8, 8, 4, 1, 1}, {8, 8, 20, 1, 1}, true},
        {"no image", {8, 8, 4, 1, 1}, {8, 8, 4, 1, 0}, true},
        {"width 0", {8, 8, 4, 1, 1}, {0, 8, 4, 1, 1}, true},
        {"height 0", {8, 8, 4, 1, 1}, {8, 0, 4, 1, 1}, true},
        {"no levels", {8, 8, 4, 1, 1}, {8, 8, 4, 0, 1}, true},
        {"a format no texture has", {8, 8, 4, 1, 1}, {8, 8, 40, 1, 1}, true},
        // 16384 x 16384 float texels ask for 2^32 bytes, which 32 bits would read as none.
        {"2^32 bytes", {8, 8, 4, 1, 1}, {16384, 16384, 20, 1, 1}, true},
        // Block formats: DXT1 8 bytes a 4 x 4 block, DXT5 16, ETC2 RGBA 16, ASTC 12 x 12 16.
        {"DXT1 as written", {8, 8, 10, 1, 1}, {8, 8, 10, 1, 1}, false},
        {"DXT1 read as DXT5", {8, 8, 10, 1, 1}, {8, 8, 12, 1, 1}, true},
        {"DXT1 one block row more", {8, 8, 10, 1, 1}, {8, 9, 10, 1, 1}, true},
        {"DXT1 read as RGBA", {8, 8, 10, 1, 1}, {8, 8, 4, 1, 1}, true},
        {"RGBA read as DXT1", {8, 8, 4, 1, 1}, {8, 8, 10, 1, 1}, false},
        {"ETC2 RGBA chain as written", {16, 8, 47, -1, 1}, {16, 8, 47, 5, 1}, false},
        {"ETC2 RGBA chain width x2", {16, 8, 47, -1, 1}, {32, 8, 47, 5, 1}, true},
        {"ASTC 12 x 12 one block", {12, 12, 53, 1, 1}, {12, 12, 53, 1, 1}, false},
        {"ASTC 12 x 12 a block more", {12, 12, 53, 1, 1}, {13, 12, 53, 1, 1}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D& source = Make();
        source.SetName("Pic");
        // A mip count of -1 in the table stands for the whole chain and also turns on the
        // mip-chain flag.
        ASSERT_TRUE(source.InitTexture(c.source.width,
                                       c.source.height,
                                       c.source.format,
                                       c.source.mipCount < 0 ? uint32_t(Texture2D::kMipChain) : 0u,
                                       c.source.imageCount,
                                       c.source.mipCount));
        std::vector<uint8_t> bytes = WriteTexture(source);
        // After the name "Pic" (its length and four bytes) and the fallback fields: width, height,
        // image size, format, mip count, the two flags, the streaming priority, the image count.
        const size_t widthOffset = 4 + 4 + 4 + 4;
        const auto field = [&](size_t offset) { return bytes.data() + widthOffset + offset; };
        int32_t storedMips = 0;
        std::memcpy(&storedMips, field(16), 4);
        // Checks the offsets against a value the texture itself reports before anything is
        // overwritten.
        ASSERT_EQ(source.GetMipmapCount(), storedMips);
        // The image size at offset 8 is skipped on purpose: it has to stay true to the pixels for
        // the other fields to contradict it.
        std::memcpy(field(0), &c.stored.width, 4);
        std::memcpy(field(4), &c.stored.height, 4);
        std::memcpy(field(12), &c.stored.format, 4);
        std::memcpy(field(16), &c.stored.mipCount, 4);
        std::memcpy(field(28), &c.stored.imageCount, 4);

        Texture2D& copy = Make();
        ScopedLogCapture capture;
        serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
        // Emptied between reading and waking, so the uploads counted below are the ones
        // AwakeFromLoad makes from the header as it was read.
        m_Device.m_Uploads.clear();
        copy.AwakeFromLoad(kAwakeFromLoadDefault);
        const std::vector<std::string> messages = Messages(capture);
        if (c.refused)
        {
            EXPECT_EQ(1u, messages.size());
            // The message is quoted only up to the bracket. The empty check comes first because
            // the texts are indexed both here and in the failure output.
            EXPECT_TRUE(!messages.empty() && messages[0].find("Texture data of 'Pic' does not hold its size and format (") == 0)
                << (messages.empty() ? "" : messages[0]);
            EXPECT_EQ(0, copy.GetGLWidth());
            EXPECT_EQ(0, copy.GetGLHeight());
            EXPECT_EQ(0, copy.GetImageCount());
            // An emptied texture reports one level, not 0, like a texture that was stored without
            // pixels.
            EXPECT_EQ(1, copy.GetMipmapCount());
            EXPECT_TRUE(m_Device.m_Uploads.empty());
        }
        else
        {
            // The streamed text is evaluated only when the check fails, which is when at least one
            // message exists.
            EXPECT_TRUE(messages.empty()) << messages[0];
            EXPECT_EQ(c.stored.width, copy.GetGLWidth());
            EXPECT_EQ(c.stored.height, copy.GetGLHeight());
            EXPECT_EQ(1u, m_Device.m_Uploads.size());
            for (const TextureRecordingDevice::Upload& upload : m_Device.m_Uploads)
            {
                EXPECT_EQ(c.stored.mipCount, upload.mips);
                EXPECT_LE(size_t(CalculateMipMapOffset(c.stored.width, c.stored.height, uint32_t(c.stored.format), c.stored.mipCount)),
                          upload.bytes.size());
            }
        }
    }
}

namespace
{
// A written texture's bytes with its stored resource-file range, the last field, replaced.
std::vector<uint8_t> WithStreamData(std::vector<uint8_t> bytes, const std::string& writtenPath, uint32_t offset, uint32_t size,
                                    const std::string& path)
{
    // Searches for the path because the fields before it vary in length with the texture's name.
    // The path therefore has to be a text that occurs nowhere earlier in the bytes.
    const auto at = std::search(bytes.begin(), bytes.end(), writtenPath.begin(), writtenPath.end());
    // An empty result tells the caller that no path was written; the callers assert on it.
    if (at == bytes.end())
        return {};
    // Offset and size come before the path's length and characters.
    bytes.resize(size_t(at - bytes.begin()) - 4 - 8);
    const uint32_t length = uint32_t(path.size());
    // Writes the three numbers as 4 bytes each, in the order offset, size, path length, just ahead
    // of the characters.
    for (const uint32_t value : {offset, size, length})
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&value), reinterpret_cast<const uint8_t*>(&value) + 4);
    bytes.insert(bytes.end(), path.begin(), path.end());
    // Fills up with zeros to the next multiple of 4: a path that ends at byte 101 makes the whole
    // 104 bytes long.
    bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
    return bytes;
}
}

// Pixels in a resource file (no inline bytes) are held by their range there, and the range by the
// file it names, as that file is: a range of the file that holds the images reads without a
// report and reserves no inline store; a shorter range, no range, one past the file's end or past
// the 32-bit offsets, one of a file that is not there and one of no file read as empty and say so,
// naming the texture.
TEST_F(TextureTest, PixelsInAResourceFileAreCheckedAgainstTheirRangeThereAndTheFile)
{
    vfs_test::EnsureVirtualFileSystem();
    const vfs_test::TempDirectory folder;
    const std::string file = folder / "pixels.resS";
    // The file is 300 bytes long and the 8 x 8 RGBA32 image takes 256, so 44 is the last offset at
    // which the image still fits; the table tries 44 and 45.
    ASSERT_TRUE(vfs_test::WriteWholeFile(file, std::vector<uint8_t>(300, 0x5A)));
    const char* const kHold = "Texture data of 'Pic' does not hold its size and format (";
    const char* const kNotInFile = "Texture data of 'Pic' is not in its resource file: ";
    const struct
    {
        const char* what;
        uint32_t offset, size;
        std::string path;
        // The start of the expected message, or null when the range must be accepted. In the case
        // past the offsets, 0xFFFFFF80 + 256 would wrap to 128 in 32 bits and seem to lie inside
        // the file, so the end has to be worked out in a wider type.
        const char* refusal;
    } cases[] = {
        {"the images' range", 16, 256, file, nullptr},
        {"a longer range", 0, 300, file, nullptr},
        {"the file's last bytes", 44, 256, file, nullptr},
        {"a byte short", 16, 255, file, kHold},
        {"no range", 0, 0, file, kHold},
        {"a byte past the file's end", 45, 256, file, kNotInFile},
        {"past the offsets", 0xFFFFFF80u, 256, file, kNotInFile},
        {"a file that is not there", 16, 256, folder / "missing.resS", kNotInFile},
        {"no file", 16, 256, "", kNotInFile},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D& source = Make();
        source.SetName("Pic");
        ASSERT_TRUE(source.InitTexture(8, 8, 4, 0, 1, 1));
        StreamingInfo stream;
        // The range and path make the writer leave the inline pixels out. The path itself is only
        // a marker that WithStreamData finds and replaces.
        stream.size = 256;
        stream.path = "sharedassets0.assets.resS";
        source.SetStreamData(stream);
        // Written with a range, the image data is empty; the case's range is read.
        const std::vector<uint8_t> bytes = WithStreamData(WriteTexture(source), stream.path.c_str(), c.offset, c.size, c.path);
        ASSERT_FALSE(bytes.empty());

        Texture2D& copy = Make();
        ScopedLogCapture capture;
        serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
        const std::vector<std::string> messages = Messages(capture);
        ASSERT_NE(nullptr, copy.GetSharedTextureData());
        // At most the few bytes that a store holds beyond its pixels are allowed, which shows that
        // the 256 bytes of the image were not reserved.
        EXPECT_GE(4u, copy.GetSharedTextureData()->GetDataSize()) << "no inline store";
        if (c.refusal != nullptr)
        {
            EXPECT_TRUE(messages.size() == 1 && messages[0].find(c.refusal) == 0) << (messages.empty() ? "" : messages[0]);
            EXPECT_EQ(0, copy.GetGLWidth());
            EXPECT_EQ(0, copy.GetImageCount());
            // The refused range is cleared along with the size, so nothing can later try to stream
            // from it.
            EXPECT_EQ(0u, copy.GetStreamData().size);
            EXPECT_TRUE(copy.GetStreamData().path.empty());
        }
        else
        {
            EXPECT_TRUE(messages.empty()) << messages[0];
            EXPECT_EQ(8, copy.GetGLWidth());
            EXPECT_EQ(1, copy.GetImageCount());
            EXPECT_EQ(c.size, copy.GetStreamData().size);
            EXPECT_EQ(c.path, copy.GetStreamData().path.c_str());
        }
    }
}

// A damaged path may be any of the object's bytes: the report names no more of it than 256
// characters.
TEST_F(TextureTest, ARefusedRangeNamesNoMoreOfItsPathThanAPathsLength)
{
    vfs_test::EnsureVirtualFileSystem();
    Texture2D& source = Make();
    source.SetName("Pic");
    ASSERT_TRUE(source.InitTexture(8, 8, 4, 0, 1, 1));
    StreamingInfo stream;
    stream.size = 256;
    stream.path = "sharedassets0.assets.resS";
    source.SetStreamData(stream);
    // Far longer than the 256 characters that may be quoted. The range itself would suit the
    // image, so the missing file is the reason for the refusal.
    const std::string path(1000, 'p');
    const std::vector<uint8_t> bytes = WithStreamData(WriteTexture(source), stream.path.c_str(), 0, 256, path);
    ASSERT_FALSE(bytes.empty());
    Texture2D& copy = Make();
    ScopedLogCapture capture;
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
    EXPECT_EQ(
        std::vector<std::string>{"Texture data of 'Pic' is not in its resource file: 256 bytes at 0 of '" + path.substr(0, 256) + "', no such file"},
        Messages(capture));
}

// A stored image data count damaged to 0 leaves the pixels to be read as the resource-file range:
// here they name 4,096 bytes at 0 of no file, which the read refuses, naming the texture, so that
// nothing is uploaded (the upload once sent the header's 32 x 32 texels from a store of one
// pixel's bytes).
TEST_F(TextureTest, PixelsReadAsARangeWhenTheirCountIsDamagedAreRefused)
{
    Texture2D& source = Make();
    source.SetName("Soft");
    ASSERT_TRUE(source.InitTexture(32, 32, 4, 0, 1, 1));
    ImageReference view;
    ASSERT_TRUE(source.GetWritableImageReference(view, 0, 0));
    // Offset 0, size 4096 and path length 0, laid out as the reader expects a resource-file range.
    // They are planted in the first pixels, because those bytes are read as the range once the
    // count before them says 0.
    const uint32_t range[3] = {0, 4096, 0};
    // Fills every pixel with a recognisable value first; the planted range then overwrites the
    // first 12 bytes.
    std::memset(view.GetImageData(), 0xAB, 4096);
    std::memcpy(view.GetImageData(), range, sizeof(range));
    std::vector<uint8_t> bytes = WriteTexture(source);
    // The count (4,096) and the pixels' first bytes, the range read in their place.
    uint8_t stored[16];
    const uint32_t count = 4096;
    std::memcpy(stored, &count, 4);
    std::memcpy(stored + 4, range, sizeof(range));
    // The count followed by the planted range makes a 16-byte pattern that finds the pixel data
    // without relying on a fixed offset.
    const auto at = std::search(bytes.begin(), bytes.end(), stored, stored + sizeof(stored));
    ASSERT_NE(bytes.end(), at);
    // Clears the count alone. The pixel bytes stay in place and are now read as the fields that
    // come after the image data.
    std::memset(&*at, 0, 4);

    Texture2D& copy = Make();
    ScopedLogCapture capture;
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
    m_Device.m_Uploads.clear();
    copy.AwakeFromLoad(kAwakeFromLoadDefault);
    const std::vector<std::string> messages = Messages(capture);
    ASSERT_FALSE(messages.empty());
    // Only the first message is compared, and it must quote the planted numbers, which shows that
    // the range really came from the pixels.
    EXPECT_EQ(0u, messages[0].find("Texture data of 'Soft' is not in its resource file: 4096 bytes at 0 of '', no such file")) << messages[0];
    EXPECT_EQ(0, copy.GetGLWidth());
    EXPECT_EQ(0u, copy.GetStreamData().size);
    EXPECT_TRUE(m_Device.m_Uploads.empty());
}

TEST_F(TextureTest, AStoredMipCountPastTheLevelsOfTheSizeReadsAndUploadsTheLevelsItHas)
{
    Texture2D& source = Make();
    ASSERT_TRUE(source.InitTexture(4, 4, 4, Texture2D::kMipChain, 1, -1));
    // A 4 x 4 chain has the levels 4, 2 and 1, so three levels of pixels are stored.
    ASSERT_EQ(3, source.GetMipmapCount());
    std::vector<uint8_t> bytes = WriteTexture(source);
    const size_t mipCountOffset = 4 + 4 + 4 + 16;
    int32_t stored = 0;
    std::memcpy(&stored, bytes.data() + mipCountOffset, 4);
    ASSERT_EQ(3, stored);
    // Far more levels than the size has. The pixels for all three real levels are present, so the
    // count is brought down to 3 and the texture is not refused.
    const int32_t damaged = 40;
    std::memcpy(bytes.data() + mipCountOffset, &damaged, 4);
    Texture2D& copy = Make();
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
    EXPECT_EQ(3, copy.GetMipmapCount());
    copy.Apply(false, false);
    ASSERT_EQ(1u, m_Device.m_Uploads.size());
    // The corrected count has to reach the device too, or it would look for levels that the data
    // does not hold.
    EXPECT_EQ(3, m_Device.m_Uploads[0].mips);
}

TEST_F(TextureTest, ATextureWithoutPixelsWritesAnEmptyImage)
{
    Texture2D& texture = Make();
    const serialize_test::StoredForm form = serialize_test::StoreObject(texture);
    Texture2D& copy = Make();
    // The copy starts with pixels and a size of its own, so the zeros checked below must come from
    // the read and cannot be left-over defaults.
    ASSERT_TRUE(copy.InitTexture(4, 4, 4, 0, 1, 1));
    ScopedLogCapture capture;
    serialize_test::ReadObjectTolerantly(form, copy);
    EXPECT_TRUE(Messages(capture).empty()) << "the empty image reads as written";
    EXPECT_EQ(0, copy.GetGLWidth());
    EXPECT_EQ(0, copy.GetStoredTextureFormat());
    EXPECT_EQ(1, copy.GetMipmapCount());
    EXPECT_EQ(0, copy.GetImageCount());
    ASSERT_NE(nullptr, copy.GetSharedTextureData());
    EXPECT_EQ(0, copy.GetSharedTextureData()->GetImageSize());
}

TEST_F(TextureTest, ExtractMipImageDecodesWholeBlocksAndCopiesTheLevelSize)
{
    // ETC2 RGBA blocks: a 10 x 6 level takes 3 x 2 blocks of 16 bytes.
    const int32_t width = 10, height = 6;
    std::vector<uint8_t> blocks(static_cast<size_t>(CalculateImageSize(width, height, 47)));
    // A varied byte pattern, so that swapped or shifted blocks decode to different texels.
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<uint8_t>(i * 37 + 11);
    SharedTextureData* source = SharedTextureData::Create(kMemTempAlloc, width, height, 47, static_cast<int64_t>(blocks.size()), 1, 1, true, false);
    std::memcpy(source->GetData(), blocks.data(), blocks.size());
    // Room for the level rounded up to whole blocks, 12 x 8 texels of 4 bytes, filled by the
    // decoder directly to serve as the reference.
    std::vector<uint8_t> decoded(12 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(47, 4, width, height, blocks.data(), 12, 8, decoded.data()));

    Image target(width, height, 4);
    ASSERT_TRUE(ExtractMipImage(*source, target, BLIT_COPY, false, 0));
    // Compared row by row because the strides differ: the reference has rows of 48 bytes, and only
    // the first 40 belong to the 10 texels of the level.
    for (int32_t y = 0; y < height; ++y)
        EXPECT_EQ(0, std::memcmp(decoded.data() + y * 12 * 4, target.GetImageData() + y * target.GetRowBytes(), width * 4)) << y;

    SharedTextureData* empty = SharedTextureData::Create(kMemTempAlloc, 0, 4, 4, 0, 1, 1, true, false);
    SharedTextureData* destination = SharedTextureData::Create(kMemTempAlloc, 4, 4, 4, 64, 1, 1, true, true);
    // The source has width 0, so the copy returns at once and the destination must still show the
    // 0xCD fill it was created with.
    SharedTextureData::CopyMip(*empty, *destination, 0, 0, false, false);
    EXPECT_TRUE(std::all_of(destination->GetData(), destination->GetData() + 64, [](uint8_t b) { return b == 0xCD; }));
    // The test owns one reference to each of the three stores and gives them back itself, since
    // the fixture tracks textures only.
    destination->Release();
    empty->Release();
    source->Release();
}

TEST_F(TextureTest, PaddedBlockCopiesZeroTheRest)
{
    // One 8-byte block of format 10 into a 2 x 2 block destination.
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t destination[32];
    // A value that is neither 0 nor part of the block, so bytes the copy failed to clear would
    // show up.
    std::memset(destination, 0xEE, sizeof(destination));
    CopyCompressedBlocksPadded(10, block, 4, 4, destination, 8, 8, true);
    EXPECT_EQ(0, std::memcmp(block, destination, 8));
    // The 8 bytes beside the block and the 16 of the second block row are both cleared, 24 in all.
    EXPECT_TRUE(std::all_of(destination + 8, destination + 32, [](uint8_t b) { return b == 0; }));
}

TEST_F(TextureTest, SharedDataIsUnsharedBeforeWriting)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(2, 2, 4, 0, 1, 1));
    const SharedTextureData* before = texture.GetSharedTextureData();
    // The test acts as a second holder of the store, which is what forces a copy before writing.
    before->AddRef();
    ImageReference view;
    ASSERT_TRUE(texture.GetWritableImageReference(view, 0, 0));
    EXPECT_NE(before, texture.GetSharedTextureData());
    // The texture has moved to its own copy and dropped its reference, so the test's is the only
    // one left; the Release at the end gives it up.
    EXPECT_EQ(1, before->GetRefCount());
    EXPECT_TRUE(before->HasSameLayout(*texture.GetSharedTextureData()));
    before->Release();
}

TEST_F(TextureTest, ASavedTextureReachesThePropertySheetWithItsSize)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(4, 2, 4, 0, 1, 1));
    const int32_t name = FastPropertyName("_MainTex").index;
    ShaderPropertySheet sheet;
    // The property is first registered without a texture, so that the sheet has a slot under this
    // name for the block to fill.
    sheet.AddTextureProperty(TexturePropertyNames(name), nullptr);
    VuzadPropertySheet block;
    // The block holds the texture by instance ID; assigning to the sheet turns that into the
    // device's texture ID.
    block.m_TexEnvs[name].m_Texture = PPtr<Texture>(texture.GetInstanceID());
    block.AssignDefinedPropertiesTo(sheet);
    const ShaderTextureProperty bound = sheet.GetTextureByIndex(sheet.FindPropertyIndex(name, kShaderPropertyTexture));
    EXPECT_EQ(int32_t(texture.GetTextureID().m_ID), bound.textureID);
    EXPECT_EQ(2, bound.dimension);

    // An empty reference has to write 0, or the sheet would keep the ID of the texture bound
    // before.
    block.m_TexEnvs[name].m_Texture = PPtr<Texture>();
    block.AssignDefinedPropertiesTo(sheet);
    EXPECT_EQ(0, sheet.GetTextureByIndex(sheet.FindPropertyIndex(name, kShaderPropertyTexture)).textureID);
}

namespace
{
// The texture's stored form with every 4-byte value in the other byte order: the words of a
// texture with an empty name and path, except the two words that hold bools and the image bytes.
std::vector<uint8_t> BigEndianForm(const std::vector<uint8_t>& little, size_t imageBytes)
{
    std::vector<uint8_t> big = little;
    const size_t imageStart = 84;
    for (size_t at = 0; at + 4 <= big.size(); at += 4)
    {
        // These words hold bools one byte each, not a 4-byte number, so reversing them would move
        // the flags to other positions.
        if (at == 8 || at == 32)
            continue;
        // Image bytes keep their order, including the padding up to a multiple of 4: 6 bytes would
        // cover 8. Swapping pixels is left to the texture being read.
        if (at >= imageStart && at < imageStart + ((imageBytes + 3) & ~size_t(3)))
            continue;
        std::reverse(big.begin() + at, big.begin() + at + 4);
    }
    return big;
}
}

TEST_F(TextureTest, BigEndianPixelsOf16BitFormatsAreSwappedAfterLoading)
{
    const struct
    {
        int32_t format;
        // Format 7 stores a texel as one 16-bit value, so its bytes depend on byte order. Format 4
        // has four separate bytes and must come through unchanged.
        bool swapped;
    } cases[] = {{7, true}, {4, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        Texture2D& source = Make();
        ASSERT_TRUE(source.InitTexture(2, 2, c.format, 0, 1, 1));
        const size_t size = size_t(source.GetImageDataSize());
        ImageReference view;
        ASSERT_TRUE(source.GetWritableImageReference(view, 0, 0));
        for (size_t i = 0; i < size; ++i)
            view.GetImageData()[i] = uint8_t(i + 1);
        const serialize_test::StoredForm little = serialize_test::StoreObject(source);
        // The type tree is kept as it is, and only the bytes are put in the other order.
        serialize_test::StoredForm big{little.tree, BigEndianForm(little.bytes, size)};
        Texture2D& copy = Make();
        serialize_test::ReadObjectTolerantly(big, copy, kTransferSwapEndianess);
        ASSERT_EQ(c.format, copy.GetStoredTextureFormat());
        ASSERT_EQ(2, copy.GetGLWidth());
        const uint8_t* pixels = copy.GetSharedTextureData()->GetData();
        // i ^ 1 pairs each byte with its neighbour, so the stored 1, 2, 3, 4 must come back as 2,
        // 1, 4, 3 when swapped.
        for (size_t i = 0; i < size; ++i)
            EXPECT_EQ(c.swapped ? uint8_t((i ^ 1) + 1) : uint8_t(i + 1), pixels[i]) << i;
    }
}

TEST_F(TextureTest, VersionOneMipFlagGivesTheChainOfThePowerOfTwoSize)
{
    GetGraphicsCaps().npotLevel = 1;
    for (const bool mipMap : {true, false})
    {
        SCOPED_TRACE(mipMap);
        // Pixels that hold the levels the flag asks for.
        Texture2D& source = Make();
        // Under npotLevel 1 the chain is built for 128 x 64, while the texture without mip maps
        // stays at 100 x 60. The pixels therefore match what the old flag will ask for in either
        // case.
        ASSERT_TRUE(source.InitTexture(100, 60, 4, mipMap ? uint32_t(Texture2D::kMipChain) : 0u, 1, mipMap ? -1 : 1));
        serialize_test::StoredForm form = serialize_test::StoreObject(source);
        // The older layout: a bool "m_MipMap" where the mip count is, under version 1.
        const TypeTreeIterator mips = serialize_test::Find(form.tree, {"m_MipCount"});
        ASSERT_FALSE(mips.IsNull());
        mips.SetFieldName("m_MipMap");
        mips.SetTypeName("bool");
        // The node has to be one byte wide to match the bool written below; otherwise the fields
        // after it would be read from the wrong places.
        const_cast<TypeTreeNode&>(mips.GetNode()).m_ByteSize = 1;
        const_cast<TypeTreeNode&>(form.tree.Root().GetNode()).m_Version = 1;
        // Mip count, two bools and two bytes of padding become three bools and one.
        const size_t at = 28;
        // The new flag followed by the two existing bools, then one zero byte that brings the
        // group back to 4 bytes.
        const uint8_t bools[4] = {uint8_t(mipMap ? 1 : 0), form.bytes[at + 4], form.bytes[at + 5], 0};
        // Eight bytes go, the 4 of the count and the 4 of the bools with their padding, and four
        // come in, so everything after them moves up by 4.
        form.bytes.erase(form.bytes.begin() + at, form.bytes.begin() + at + 8);
        form.bytes.insert(form.bytes.begin() + at, bools, bools + 4);
        Texture2D& copy = Make();
        serialize_test::ReadObjectTolerantly(form, copy);
        // The flag gives only yes or no, so the count is worked out from the rounded size: 128
        // down to 1 makes 8 levels.
        EXPECT_EQ(mipMap ? 8 : 1, copy.GetMipmapCount());
        EXPECT_EQ(mipMap ? 128 : 100, copy.GetDataWidth());
        EXPECT_EQ(mipMap ? 64 : 60, copy.GetDataHeight());
    }
}

// A texture with usage count 2 survives one release and is destroyed by the second.
TEST_F(TextureTest, TheLastUsageReleaseDestroysTheTexture)
{
    // Created without Make, because the last usage release destroys the texture and TearDown would
    // otherwise destroy it a second time.
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    // The ID is taken while the texture is alive, so that its end can be checked by lookup and not
    // through a dangling pointer.
    const InstanceID id = texture->GetInstanceID();
    Texture::AddUsage(texture);
    Texture::AddUsage(texture);
    Texture::ReleaseUsage(texture);
    ASSERT_EQ(texture, FindRegisteredObject(id));
    EXPECT_EQ(1, texture->GetUsageCount());
    Texture::ReleaseUsage(texture);
    EXPECT_EQ(nullptr, FindRegisteredObject(id));
}

// An Apply with mip maps right after a full update (as LoadImage ends) sends nothing again; any
// change of the CPU copy, a dropped device copy or making the texture no longer readable sends
// the texture again, with its mip chain rebuilt from the changed pixels.
TEST_F(TextureTest, ApplyWithNothingChangedSinceAFullUpdateUploadsNothingAgain)
{
    const ColorRGBA32 red(255, 0, 0, 255);
    const struct
    {
        const char* name;
        void (*change)(Texture2D& texture, const ColorRGBA32& colour);
        // The total after the Apply, including the one upload made by UpdateImageData: 1 means
        // that Apply sent nothing and 2 that it sent the texture again.
        size_t uploads;
    } cases[] = {
        {"nothing", [](Texture2D&, const ColorRGBA32&) {}, 1},
        {"SetPixels32",
         [](Texture2D& t, const ColorRGBA32& c) {
             std::vector<ColorRGBA32> all(16, c);
             t.SetPixels32(all.data(), 16, 0);
         },
         2},
        {"SetPixels32Block", [](Texture2D& t, const ColorRGBA32& c) { t.SetPixels32Block(0, 0, 1, 1, &c, 0); }, 2},
        {"writable view",
         [](Texture2D& t, const ColorRGBA32& c) {
             ImageReference level;
             ASSERT_TRUE(t.GetWritableImageReference(level, 0, 0));
             std::memcpy(level.GetRowPtr(0), &c, 4);
         },
         2},
        {"store unshared", [](Texture2D& t, const ColorRGBA32&) { t.UnshareTextureData(); }, 2},
        {"device copy dropped", [](Texture2D& t, const ColorRGBA32&) { t.UnloadFromGfxDevice(true); }, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.m_Uploads.clear();
        Texture2D& texture = Make();
        ASSERT_TRUE(texture.InitTexture(4, 4, 4, Texture2D::kMipChain, 1, -1));
        // Brings the device fully up to date, which is the state from which each change below is
        // judged.
        texture.UpdateImageData();
        ASSERT_EQ(1u, m_Device.m_Uploads.size());
        c.change(texture, red);
        texture.Apply(true, false);
        ASSERT_EQ(c.uploads, m_Device.m_Uploads.size());
        // The last upload holds the pixels as they are now, down to the smallest mip.
        const std::vector<uint8_t>& sent = m_Device.m_Uploads.back().bytes;
        const SharedTextureData& data = *texture.GetSharedTextureData();
        // Compared with the store as it stands now, so an upload made before the mip chain was
        // rebuilt would fail. In the case without a change this checks the first upload.
        EXPECT_EQ(std::vector<uint8_t>(data.GetData(), data.GetData() + sent.size()), sent);
    }
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(4, 4, 4, Texture2D::kMipChain, 1, -1));
    texture.UpdateImageData();
    m_Device.m_Uploads.clear();
    // The pixels are unchanged, but the device has the texture as readable, so it is sent once
    // more, now with flag 1 alone.
    texture.Apply(true, true);
    ASSERT_EQ(1u, m_Device.m_Uploads.size()) << "no longer readable";
    EXPECT_EQ(1u, m_Device.m_Uploads[0].flags);
}
