// Texture copies: the checks and their messages, the CPU pixels kept in step, and the device copy
// each operation asks for.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Texture format numbers as InitTexture takes them, not the graphics formats that
// GetTextureGraphicsFormat gives.
constexpr uint32_t kARGB32 = 5;
constexpr uint32_t kDXT5 = 12;

// Records the device copies; texture IDs of its own.
class CopyRecordingDevice : public RecordingGfxDevice
{
public:
    // Counts up from 7001, so each texture has its own nonzero ID and the expected call strings
    // can tell source from destination.
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    void FreeTextureID(TextureID) override {}
    // Logged in the order the device receives them, with the destination first; the two overrides
    // below log the source first.
    void CopyTexture(TextureID destination, TextureID source) override { Log("CopyTexture", destination.m_ID, source.m_ID); }
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination, int32_t destinationElement,
                            int32_t destinationMip) override
    {
        Log("CopyTextureElement", source.m_ID, sourceElement, sourceMip, destination.m_ID, destinationElement, destinationMip);
    }
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, const RectInt& rect, TextureID destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t x, int32_t y) override
    {
        // The two element indexes are left out of the entry, so a region test cannot detect a
        // wrong element from this string.
        Log("CopyTextureRegion", source.m_ID, sourceMip, rect.x, rect.y, rect.width, rect.height, destination.m_ID, destinationMip, x, y);
    }
    uint32_t m_LastID = 7000;
};

class TextureCopyTest : public testing::Test
{
protected:
    // The device has to be in place before a test makes its first texture, because texture IDs
    // come from it.
    void SetUp() override { SetGfxDevice(&m_Device); }
    void TearDown() override
    {
        // Textures are destroyed while the recording device is still installed, and only then is
        // the device taken away.
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        SetGfxDevice(nullptr);
    }
    // A readable texture whose bytes count up from the seed.
    Texture2D& Make(int32_t size, uint32_t format = kTexFormatRGBA32, bool mips = false, uint8_t seed = 0)
    {
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        // The last argument asks for the full chain with -1 or for a single level with 1. A size
        // of 256 with mips gives 9 levels, from 256 down to 1.
        texture->InitTexture(size, size, int32_t(format), mips ? uint32_t(Texture2D::kMipChain) : 0u, 1, mips ? -1 : 1);
        SharedTextureData* data = const_cast<SharedTextureData*>(texture->GetSharedTextureData());
        uint8_t* bytes = data->GetImageData(0);
        // Fills the whole store, mips included. Values wrap at 256, so with seed 200 byte 55 is
        // 255 and byte 56 is 0.
        for (int64_t i = 0; i < data->GetImageSize(); ++i)
            bytes[i] = uint8_t(seed + i);
        // The fixture owns the texture from here on, and TearDown destroys it.
        m_Textures.push_back(texture);
        return *texture;
    }
    static const uint8_t* Bytes(const Texture2D& texture) { return texture.GetSharedTextureData()->GetImageData(0); }
    // Gives all captured entries in order, warnings as well as errors, so comparing the full list
    // also proves that nothing else was logged.
    std::vector<std::string> Errors(const ScopedLogCapture& capture) const
    {
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.GetEntries())
            messages.push_back(entry.message);
        return messages;
    }
    // Empty when nothing was recorded, so a missing call shows up as a failed comparison.
    std::string LastCall() const { return m_Device.m_Calls.empty() ? "" : m_Device.m_Calls.back(); }

    CopyRecordingDevice m_Device;
    std::vector<Texture2D*> m_Textures;
};
}

TEST_F(TextureCopyTest, WholeCopiesCheckTheirTexturesAndCopyThePixels)
{
    // Different seeds make the two stores differ in every byte, so equal bytes later can only come
    // from the copy.
    Texture2D& a = Make(4, kTexFormatRGBA32, false, 1);
    Texture2D& b = Make(4, kTexFormatRGBA32, false, 100);
    Texture2D& small = Make(2);
    ScopedLogCapture capture;
    // A texture copied onto itself has matching kind, size and mips and so reaches the identity
    // check. Each of these four calls fails at a different check.
    EXPECT_FALSE(CopyTexture(&a, &a));
    EXPECT_FALSE(CopyTexture(&a, &small));
    EXPECT_FALSE(CopyTexture(nullptr, &a));
    EXPECT_FALSE(CopyTexture(&a, nullptr));
    EXPECT_EQ((std::vector<std::string>{"Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.",
                                        "Graphics.CopyTexture called with mismatching texture sizes (src 4x4x1 dst 2x2x1)",
                                        "Graphics.CopyTexture called with null source texture",
                                        "Graphics.CopyTexture called with null destination texture"}),
              Errors(capture));
    EXPECT_TRUE(m_Device.m_Calls.empty());

    EXPECT_TRUE(CopyTexture(&a, &b));
    // 64 bytes is the whole store of a 4x4 texture with 4 bytes per pixel.
    EXPECT_EQ(0, std::memcmp(Bytes(a), Bytes(b), 64));
    EXPECT_EQ("CopyTexture(" + std::to_string(b.GetTextureID().m_ID) + ", " + std::to_string(a.GetTextureID().m_ID) + ")", LastCall());

    // Readable data of other sizes copies nothing, not even on the device.
    Texture2D& other = Make(4, kTexFormatAlpha8);
    const size_t calls = m_Device.m_Calls.size();
    // Kind, size and mip count all agree here, so only the data sizes, 64 bytes against 16, can
    // cause the refusal.
    EXPECT_FALSE(CopyTexture(&a, &other));
    EXPECT_EQ(calls, m_Device.m_Calls.size());
}

TEST_F(TextureCopyTest, MipCopiesNeedEqualMipSizes)
{
    Texture2D& big = Make(256, kTexFormatRGBA32, true, 3);
    Texture2D& half = Make(128);
    ScopedLogCapture capture;
    // Level 1 of the large texture is 128x128, exactly the size of the small one, although the
    // textures themselves differ in size.
    EXPECT_TRUE(CopyTexture(&big, 0, 1, &half, 0, 0));
    // The second level starts right after the 256 * 256 * 4 = 262144 bytes of the first.
    EXPECT_EQ(0, std::memcmp(Bytes(big) + 256 * 256 * 4, Bytes(half), 128 * 128 * 4));
    EXPECT_EQ(std::string("CopyTextureElement(") + std::to_string(big.GetTextureID().m_ID) + ", 0, 1, " + std::to_string(half.GetTextureID().m_ID) +
                  ", 0, 0)",
              LastCall());
    // Level 2 is 64x64 and fails the size check. Mip 9 is one past the last of 9 levels, and the
    // third call names the same level on both sides.
    EXPECT_FALSE(CopyTexture(&big, 0, 2, &half, 0, 0));
    EXPECT_FALSE(CopyTexture(&big, 0, 9, &half, 0, 0));
    EXPECT_FALSE(CopyTexture(&half, 0, 0, &half, 0, 0));
    EXPECT_EQ(
        (std::vector<std::string>{"Graphics.CopyTexture called with mismatching sizes (src 64x64 dst 128x128)",
                                  "Graphics.CopyTexture called with invalid source mip level (got 9, have 9 mips)",
                                  "Graphics.CopyTexture called with identical source and destination element (srcElement 0, srcMip 0, dstElement 0, "
                                  "dstMip 0)."}),
        Errors(capture));
}

TEST_F(TextureCopyTest, ElementCopiesConvertOnlyLevelsOfOtherLengths)
{
    // The 16 bytes run from 10 to 25, four pixels of four channels each.
    Texture2D& rgba = Make(2, kTexFormatRGBA32, false, 10);
    // Equal lengths copy byte for byte, whatever the formats.
    Texture2D& argb = Make(2, kARGB32, false, 0);
    EXPECT_TRUE(CopyTexture(&rgba, 0, 0, &argb, 0, 0));
    // The bytes agree although the channel order of the two formats differs, which shows that no
    // conversion took place.
    EXPECT_EQ(0, std::memcmp(Bytes(rgba), Bytes(argb), 16));
    // RGBA (10, 11, 12, 13) into an alpha texture keeps the alpha.
    Texture2D& alpha = Make(2, kTexFormatAlpha8, false, 0);
    EXPECT_TRUE(CopyTexture(&rgba, 0, 0, &alpha, 0, 0));
    // 16 bytes against 4 forces the converting blit. The alpha values are bytes 3, 7, 11 and 15 of
    // the source, that is 10 + 3 = 13, then 17, 21 and 25.
    EXPECT_EQ((std::vector<uint8_t>{13, 17, 21, 25}), std::vector<uint8_t>(Bytes(alpha), Bytes(alpha) + 4));
}

TEST_F(TextureCopyTest, RegionsMustFitAndCompressedTexturesKeepTheirPixels)
{
    Texture2D& source = Make(8, kTexFormatRGBA32, false, 1);
    Texture2D& destination = Make(8, kTexFormatRGBA32, false, 200);
    ScopedLogCapture capture;
    // 5 + 4 = 9 passes the edge of 8 in the source, and in the next call in the destination. The
    // third region would end at 3, so only the sign check can refuse it.
    EXPECT_FALSE(CopyTexture(&source, 0, 0, 5, 0, 4, 2, &destination, 0, 0, 0, 0));
    EXPECT_FALSE(CopyTexture(&source, 0, 0, 0, 0, 4, 2, &destination, 0, 0, 5, 0));
    EXPECT_FALSE(CopyTexture(&source, 0, 0, -1, 0, 4, 2, &destination, 0, 0, 0, 0));
    EXPECT_EQ(
        (std::vector<std::string>{"Graphics.CopyTexture called with region not fitting in source element (srcX 5, srcY 0, srcWidth 4, srcHeight 2, "
                                  "srcMip 0)",
                                  "Graphics.CopyTexture called with region not fitting in destination element (dstX 5, dstY 0, srcWidth 4, "
                                  "srcHeight 2, dstMip 0)",
                                  "Graphics.CopyTexture called with negative region coordinate or size (srcX -1, srcY 0, srcWidth 4, srcHeight 2, "
                                  "dstX 0, dstY 0)"}),
        Errors(capture));
    // Exactly at the edge: row 1, columns 4 to 7 of the source land at row 0, columns 0 to 3.
    EXPECT_TRUE(CopyTexture(&source, 0, 0, 4, 1, 4, 1, &destination, 0, 0, 0, 0));
    // Row 1, column 4 is pixel 8 + 4 = 12, or byte 48, and four pixels are 16 bytes.
    EXPECT_EQ(0, std::memcmp(Bytes(source) + (8 + 4) * 4, Bytes(destination), 16));
    // Byte 16 is the first one after the copied pixels. It still has its seeded value, 216, so the
    // copy did not run past its width.
    EXPECT_EQ(uint8_t(200 + 16), Bytes(destination)[16]);

    Texture2D& compressed = Make(8, kDXT5);
    // An 8x8 DXT5 image is 2x2 blocks of 16 bytes, 64 bytes in all, so this keeps the complete
    // store for comparison.
    const std::vector<uint8_t> before(Bytes(compressed), Bytes(compressed) + 64);
    const size_t logged = capture.GetEntries().size();
    // Succeeds in spite of the warning: only the memory copy is skipped. Offset and size are
    // multiples of 4 and so fall on block edges.
    EXPECT_TRUE(CopyTexture(&source, 0, 0, 0, 0, 4, 4, &compressed, 0, 0, 4, 4));
    ASSERT_EQ(logged + 1, capture.GetEntries().size());
    EXPECT_EQ("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (destination texture format " +
                  std::to_string(GetTextureGraphicsFormat(compressed)) + ")",
              capture.GetEntries()[logged].message);
    // The warning belongs to the compressed destination, not to the source that the region errors
    // are logged against.
    EXPECT_EQ(compressed.GetInstanceID(), capture.GetEntries()[logged].instanceID);
    EXPECT_EQ(before, std::vector<uint8_t>(Bytes(compressed), Bytes(compressed) + 64));
    EXPECT_EQ("CopyTextureRegion(" + std::to_string(source.GetTextureID().m_ID) + ", 0, 0, 0, 4, 4, " +
                  std::to_string(compressed.GetTextureID().m_ID) + ", 0, 4, 4)",
              LastCall());
}

TEST_F(TextureCopyTest, RenderTexturesAreCreatedFirstAndDepthCopiesOnlyWholeSubresources)
{
    // The capabilities are global, so they are saved here and put back at the end for the tests
    // that follow.
    const GraphicsCaps saved = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    // Below the 3000 of the texture that has to fail its creation, and above the 8 of the others.
    caps.maxRenderTextureSize = 2048;
    caps.hasNativeDepthTexture = true;
    for (uint32_t format : {8u, 66u, 142u})
        caps.formatCaps[format] |= (1u << 4) | 1u;
    std::vector<RenderTexture*> made;
    // Only describes a render texture. Surfaces are left to the copy, which is what the test is
    // about.
    auto make = [&](int32_t size, uint32_t format) -> RenderTexture& {
        RenderTexture* texture = RenderTexture::NewRenderTexture();
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetColorFormat(format);
        texture->SetMipMap(false);
        made.push_back(texture);
        return *texture;
    };
    RenderTexture& color = make(8, 8);
    RenderTexture& target = make(8, 8);
    RenderTexture& tooLarge = make(3000, 8);
    RenderTexture& depth = make(8, 142);
    RenderTexture& depthCopy = make(8, 142);
    // The format is known before the texture has any surfaces.
    EXPECT_EQ(8u, GetTextureGraphicsFormat(color));
    {
        ScopedLogCapture capture;
        // The source fails first, so the destination is not reached. In the second call the good
        // source is created before the destination fails.
        EXPECT_FALSE(CopyTexture(&tooLarge, 0, 0, &color, 0, 0));
        EXPECT_FALSE(CopyTexture(&color, 0, 0, &tooLarge, 0, 0));
        const std::vector<std::string> errors = Errors(capture);
        // Two refused copies give four messages: the two looked for below and two others logged on
        // the way.
        EXPECT_EQ(4u, errors.size());
        EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), "Graphics.CopyTexture source render texture could not be created."));
        EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), "Graphics.CopyTexture destination render texture could not be created."));
        // Creating the good source may itself call the device, so the list need not be empty; it
        // just must not hold a copy.
        for (const std::string& call : m_Device.m_Calls)
            EXPECT_NE(0u, call.rfind("Copy", 0)) << call;
    }
    // Not created before the copy, the render texture is created for it.
    Texture2D& texture = Make(8);
    EXPECT_FALSE(target.IsCreated());
    // The source keeps CPU pixels but the render texture has none, so this is a copy on the device
    // alone.
    EXPECT_TRUE(CopyTexture(&texture, 0, 0, 0, 0, 8, 8, &target, 0, 0, 0, 0));
    EXPECT_TRUE(target.IsCreated());
    EXPECT_EQ(0u, LastCall().rfind("CopyTextureRegion(", 0));

    // A depth source: the full region at 0,0 copies the subresource, anything smaller fails.
    const std::string whole =
        "CopyTextureElement(" + std::to_string(depth.GetTextureID().m_ID) + ", 0, 0, " + std::to_string(depthCopy.GetTextureID().m_ID) + ", 0, 0)";
    // The region overload is called, but the device must see an element copy. The expected string
    // was built from IDs read before the copy created the two textures, so it relies on creation
    // leaving them unchanged.
    EXPECT_TRUE(CopyTexture(&depth, 0, 0, 0, 0, 8, 8, &depthCopy, 0, 0, 0, 0));
    EXPECT_EQ(whole, LastCall());
    const size_t calls = m_Device.m_Calls.size();
    ScopedLogCapture capture;
    // Half the width is a valid region for a colour texture; the depth rule alone refuses it.
    EXPECT_FALSE(CopyTexture(&depth, 0, 0, 0, 0, 4, 8, &depthCopy, 0, 0, 0, 0));
    EXPECT_EQ(std::vector<std::string>{"Graphics.CopyTexture called with depth resource with region not fitting whole subresource"}, Errors(capture));
    EXPECT_EQ(calls, m_Device.m_Calls.size());

    // Not in the fixture's list, so they are destroyed here, while the device and the changed
    // capabilities are still in place.
    for (RenderTexture* each : made)
        DestroySingleObject(each);
    GetGraphicsCaps() = saved;
}

// A conversion is refused, with nothing created and no device work, on a device that cannot copy
// render textures into textures, into a render texture, for a format the device cannot render to
// and for the copies' own object and element faults.
TEST_F(TextureCopyTest, ConversionsThatCannotRunFailBeforeCreatingAnything)
{
    const GraphicsCaps saved = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = 2048;
    // Makes format 8 one the device can render to, so that the render texture destination is
    // refused for its kind and not for its format.
    caps.formatCaps[8] |= (1u << kFormatUsageRender) | 1u;
    // Needed for the created count read in the loop, which shows that no temporary target was
    // taken.
    RenderBufferManager::Create();
    RenderTexture* renderTexture = RenderTexture::NewRenderTexture();
    renderTexture->SetWidth(8);
    renderTexture->SetHeight(8);
    renderTexture->SetColorFormat(8);
    Texture2D& source = Make(8);
    Texture2D& compressed = Make(8, kDXT5);
    const std::string compressedFormat = std::to_string(GetTextureGraphicsFormat(compressed));
    // Each case passes the checks before its own, so the list also fixes their order. Most of them
    // name the compressed destination, yet its format is reported only in the last case, where
    // nothing earlier fails.
    struct Case
    {
        uint32_t copySupport;
        Texture* source;
        int32_t sourceElement;
        Texture* destination;
        std::string message;
    } cases[] = {
        {15, &source, 0, &compressed, "Graphics.ConvertTexture is not supported on the target device."},
        {31, &source, 0, renderTexture, "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead."},
        {31, nullptr, 0, &compressed, "Graphics.CopyTexture called with null source texture"},
        {31, &source, 1, &compressed, "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)"},
        {31,
         &source,
         0,
         &compressed,
         "Unsupported destination format in Graphics.ConvertTexture (" + compressedFormat +
             "). This is likely because the device does not support this format as a rendertarget format."},
    };
    for (const Case& c : cases)
    {
        // 15 has the bits below 16 set and lacks the one for copies from render textures; 31 adds
        // it.
        caps.copyTextureSupport = c.copySupport;
        const size_t calls = m_Device.m_Calls.size();
        ScopedLogCapture capture;
        EXPECT_FALSE(ConvertTexture(c.source, c.sourceElement, c.destination, 0)) << c.message;
        // Exactly one message per refusal. A failed object or element check keeps the wording of
        // the copies, even when a conversion made it.
        EXPECT_EQ(std::vector<std::string>{c.message}, Errors(capture));
        EXPECT_EQ(calls, m_Device.m_Calls.size()) << c.message;
        EXPECT_EQ(0, GetRenderBufferManager().GetTextures().GetCreatedCount()) << c.message;
    }
    // The refused destination was not given surfaces, which it would have been if the objects had
    // been validated first.
    EXPECT_FALSE(renderTexture->IsCreated());
    DestroySingleObject(renderTexture);
    RenderBufferManager::Destroy();
    GetGraphicsCaps() = saved;
}

namespace
{
// A texture of the 2D family standing for another kind (a cube: 4, a cube array: 6).
class KindedTexture2D : public Texture2D
{
public:
    explicit KindedTexture2D(MemLabelId label)
        : Texture2D(label)
    {
    }
    // Called after InitTexture, so size and pixels are set up as for a 2D texture and only the
    // kind it reports changes.
    void SetKind(int32_t dimension) { m_TextureDimension = dimension; }
};
}

// A cube source converts into a cube array through a cube target whose face of the source
// element is copied into the destination element; into a 2D texture it is refused once the
// target exists, which goes back to the pool with the sRGB-write state put back.
TEST_F(TextureCopyTest, CubeSourcesConvertOnlyIntoCubeKinds)
{
    const GraphicsCaps saved = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = 2048;
    caps.copyTextureSupport = 31;
    caps.formatCaps[8] |= (1u << kFormatUsageRender) | 1u;
    RenderBufferManager::Create();
    // A context that already exists is used and left alone; one made here is destroyed again at
    // the end.
    const bool madeContext = !HasGlobalPassContext();
    if (madeContext)
        CreateGlobalPassContext();
    auto make = [&](int32_t kind) -> Texture2D& {
        KindedTexture2D* texture = VZ_NEW(KindedTexture2D, kMemBaseObject)(kMemBaseObject);
        // NewTexture2D is bypassed to get the derived class, so the instance ID is registered by
        // hand.
        texture->AllocateAndRegisterInstanceID();
        texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1);
        texture->SetKind(kind);
        m_Textures.push_back(texture);
        return *texture;
    };
    Texture2D& cube = make(4);
    Texture2D& cubeArray = make(6);
    Texture2D& flat = Make(8);
    // The device calls of a kind, without their names.
    auto calls = [this](const std::string& name) {
        // The opening bracket is part of the match, so asking for CopyTexture would not also find
        // CopyTextureElement.
        std::vector<std::string> found;
        for (const std::string& call : m_Device.m_Calls)
            if (call.rfind(name + "(", 0) == 0)
                found.push_back(call.substr(name.size()));
        return found;
    };
    // Starts from true, the opposite of what the conversion sets, so that putting the state back
    // is visible. The list is cleared afterwards to keep this call out of it.
    m_Device.SetSRGBWrite(true);
    m_Device.m_Calls.clear();
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(ConvertTexture(&cube, 2, &flat, 0));
        EXPECT_EQ(std::vector<std::string>{"Graphics.ConvertTexture called with unsupported source and destination texture types (src=4 dst=2)"},
                  Errors(capture));
    }
    // False for drawing into a format that is not sRGB, then true as before. The pair is complete
    // although the conversion was refused in between.
    EXPECT_EQ((std::vector<std::string>{"(false)", "(true)"}), calls("SetSRGBWrite"));
    EXPECT_TRUE(calls("CopyTextureElement").empty());
    // The target was taken before the kinds were compared, so one has been created; the count
    // still includes it after its release.
    EXPECT_EQ(1, GetRenderBufferManager().GetTextures().GetCreatedCount());

    // Without the conversion shader nothing is drawn, but the face is still copied.
    ScopedLogCapture capture;
    m_Device.m_Calls.clear();
    EXPECT_TRUE(ConvertTexture(&cube, 3, &cubeArray, 0));
    EXPECT_EQ(std::vector<std::string>{"Unable to blit. Shader is not yet initialized!"}, Errors(capture));
    std::vector<std::string> copies;
    // Cuts off the name and the source ID, because the temporary target's ID is not known to the
    // test.
    for (const std::string& call : calls("CopyTextureElement"))
        copies.push_back(call.substr(call.find(", ")));
    // Read from face 3, mip 0 of the target and written to element 0, mip 0 of the array. A single
    // entry also shows that no other face was copied.
    EXPECT_EQ(std::vector<std::string>{", 3, 0, " + std::to_string(cubeArray.GetTextureID().m_ID) + ", 0, 0)"}, copies);
    // The released flat target cannot serve a request for a cube, so a second one was created.
    EXPECT_EQ(2, GetRenderBufferManager().GetTextures().GetCreatedCount());
    if (madeContext)
        DestroyGlobalPassContext();
    // The pool is emptied while the device is still there, before the manager itself goes.
    GetRenderBufferManager().ReleaseAll();
    RenderBufferManager::Destroy();
    GetGraphicsCaps() = saved;
}
