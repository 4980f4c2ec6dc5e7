/*
 * Runs render textures and the temporary pool against a recording device, so bindings, resolves
 * and grabs can be checked without a GPU. The fixture installs that device, fixed graphics caps
 * and a fresh RenderBufferManager for each test, and takes them down again in an order the
 * textures depend on. Tests build textures through Make or the pool through Temporary, drive them,
 * then read the device's records, the captured log or the object registry. Log checks compare the
 * whole list of messages, so an unexpected extra message fails them too.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

namespace
{
constexpr uint32_t kRender = 1u << 4;
constexpr uint32_t kMSAA2And4 = (1u << 11) | (1u << 12);

// Keeps the bound targets, counts resolves and grabs, and hands out IDs of its own.
class RenderTargetDevice : public RecordingGfxDevice
{
public:
    // IDs count upward from 5001 and FreeTextureID does nothing, so no ID comes back within a test
    // and two textures cannot be confused through a reused one.
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    void FreeTextureID(TextureID) override {}
    // Only colour slot 0 becomes the active surface, which is enough for the single-target
    // bindings used here. The full setup is kept so that tests can read values such as the mip
    // level.
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override
    {
        m_Setup = setup;
        m_ActiveColor.object = setup.color[0];
        m_ActiveDepth.object = setup.depth;
    }
    // Only the pair of surfaces is noted, in call order; no pixels are touched.
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override
    {
        m_Resolves.push_back({source.object, destination.object});
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle destination, int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        m_Grab = RectInt{x, y, w, h};
        m_GrabTarget = destination.object;
    }
    void SetInvertProjectionMatrix(bool invert) override { m_Invert = invert; }

    GfxRenderTargetSetup m_Setup;
    std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> m_Resolves;
    // Starts at a rectangle that no test expects, so a grab that never happened cannot pass as a
    // correct one.
    RectInt m_Grab{-1, -1, -1, -1};
    RenderSurfaceBase* m_GrabTarget = nullptr;
    bool m_Invert = false;
    uint32_t m_LastID = 5000;
};

// The camera a test says is rendering.
CurrentCameraState s_Camera;
// Always reports a rendering camera, so a test fills s_Camera before installing this query.
// TearDown removes the query again, which keeps the camera from reaching later tests.
bool TestCamera(CurrentCameraState& state)
{
    state = s_Camera;
    return true;
}

class RenderTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The caps are global, so they are saved whole before the changes and written back in
        // TearDown.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The creation test relies on this limit: 4096x1024 comes out as 2048x512, while 3000x3000
        // is refused.
        caps.maxRenderTextureSize = 2048;
        caps.npotLevel = 2;
        for (uint32_t format : {8u, 4u, 66u, 142u})
            caps.formatCaps[format] |= kRender | kMSAA2And4 | 1u;
        for (uint32_t format : {90u, 92u, 94u})
            caps.formatCaps[format] |= kRender | kMSAA2And4;
        // Without this bit for format 8, a request for eight samples falls to four when there is a
        // depth buffer.
        caps.formatCaps[8] &= ~(1u << 13);
        caps.hasRenderTargetMSAA = true;
        caps.hasNativeDepthTexture = true;
        // InvertsProjection returns false when this is true, so the flip expectations below need
        // it off.
        caps.usesBottomUpTextureCoords = false;
        RenderSurfaceBase color, depth;
        color.width = 320;
        color.height = 200;
        m_Device.SetBackBufferColorDepthSurface(&color, &depth);
        SetGfxDevice(&m_Device);
        RenderBufferManager::Create();
        // Puts the back buffer in place as the active target before a test starts. Going straight
        // to the device skips the resolve and viewport steps of SetActive.
        m_Device.SetRenderTargets(RenderTexture::BuildBinding(nullptr, 0, -1, 0, 0));
    }
    // The back buffer is bound first so that no texture is released while active. The pool empties
    // before its manager is destroyed, and the device is cleared only after the textures are gone.
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::Destroy();
        SetCurrentCameraQuery(nullptr);
        // Holds only textures that a test added itself. Temporaries are not in this list and are
        // left to the pool's ReleaseAll above.
        for (RenderTexture* texture : m_Textures)
            if (FindRegisteredObject(texture->GetInstanceID()) == texture)
                DestroySingleObject(texture);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Returns a texture that has not been created yet, so a test can still change its description;
    // after Create the setters log an error instead.
    RenderTexture& Make(int32_t width = 256, int32_t height = 256)
    {
        RenderTexture* texture = RenderTexture::NewRenderTexture();
        texture->SetWidth(width);
        texture->SetHeight(height);
        m_Textures.push_back(texture);
        return *texture;
    }
    static std::vector<std::string> Messages(const ScopedLogCapture& capture)
    {
        std::vector<std::string> messages(capture.GetEntries().size());
        std::transform(
            capture.GetEntries().begin(), capture.GetEntries().end(), messages.begin(), [](const CapturedLogEntry& e) { return e.message; });
        return messages;
    }
    RenderBufferManager::Textures& Pool() { return GetRenderBufferManager().GetTextures(); }
    // Everything except the size keeps its default, so two calls with the same size ask for the
    // same kind of buffer. The result can be null, as with a size of zero when no camera is
    // rendering.
    RenderTexture* Temporary(int32_t width, int32_t height)
    {
        RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        return Pool().GetTempBuffer(desc);
    }

    RenderTargetDevice m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<RenderTexture*> m_Textures;
};
} // namespace

TEST_F(RenderTextureTest, ANewRenderTextureHasTheDefaultDescription)
{
    RenderTexture* texture = RenderTexture::NewRenderTexture();
    m_Textures.push_back(texture);
    const RenderTextureDesc& d = texture->GetRenderTextureDesc();
    EXPECT_EQ(256, d.width);
    EXPECT_EQ(256, d.height);
    EXPECT_EQ(1, d.antiAliasing);
    EXPECT_EQ(8u, d.colorFormat);
    EXPECT_EQ(2, d.depthFormat);
    EXPECT_EQ(2, d.dimension);
    // The flag word is compared as a whole, so a default flag that is added or lost shows up here.
    EXPECT_EQ(0x82u, d.flags);
    EXPECT_EQ(-1, d.mipCount);
    EXPECT_EQ(1, texture->GetSettings().m_WrapU);
    EXPECT_EQ(1, texture->GetSettings().m_WrapV);
    EXPECT_EQ(1, texture->GetSettings().m_WrapW);
    EXPECT_FALSE(texture->IsCreated());
}

TEST_F(RenderTextureTest, CreationValidatesTheSizeAgainstTheDevice)
{
    // The rows cover a size used as it is, one refused, one halved on both sides to fit, a cube
    // map that is not square and a width of zero. error is set only for the rows that fail.
    const struct
    {
        int32_t width, height, dimension;
        bool created;
        int32_t createdWidth, createdHeight;
        const char* error;
    } cases[] = {
        {1000, 1000, 2, true, 1000, 1000, nullptr},
        {3000, 3000, 2, false, 0, 0, "RenderTexture.Create failed: requested size is too large."},
        {4096, 1024, 2, true, 2048, 512, nullptr},
        {256, 128, 4, false, 0, 0, "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {0, 16, 2, false, 0, 0, "RenderTexture.Create failed: width & height must be larger than 0"},
    };
    for (const auto& c : cases)
    {
        RenderTexture& texture = Make(c.width, c.height);
        texture.SetDimension(c.dimension);
        ScopedLogCapture capture;
        EXPECT_EQ(c.created, texture.Create()) << c.width << "x" << c.height;
        EXPECT_EQ(c.created, texture.IsCreated());
        if (c.created)
        {
            EXPECT_EQ(c.createdWidth, texture.GetGLWidth());
            EXPECT_EQ(c.createdHeight, texture.GetGLHeight());
            // The reduced size has to reach the surface as well as the description.
            EXPECT_EQ(c.createdWidth, texture.GetColorSurfaceHandle().object->width);
        }
        else
            EXPECT_EQ(std::vector<std::string>{c.error}, Messages(capture));
    }
}

TEST_F(RenderTextureTest, SampleCountsFallToWhatTheFormatsSupportWithADepthBuffer)
{
    // Format 8 offers at most four samples under the fixture's caps, so eight falls to four. With
    // more than one sample a resolved colour surface must exist too.
    RenderTexture& eight = Make(64, 64);
    eight.SetAntiAliasing(8);
    ASSERT_TRUE(eight.Create());
    EXPECT_EQ(4, eight.GetColorSurfaceHandle().object->samples);
    EXPECT_TRUE(eight.GetResolvedColorSurfaceHandle().IsValid());

    // Without a depth buffer the count is not checked.
    RenderTexture& noDepth = Make(64, 64);
    noDepth.SetAntiAliasing(8);
    noDepth.SetDepthFormat(0);
    ASSERT_TRUE(noDepth.Create());
    EXPECT_EQ(8, noDepth.GetColorSurfaceHandle().object->samples);
}

TEST_F(RenderTextureTest, ADepthTextureWithoutDepthBufferGetsSixteenBitsAfterTheWarning)
{
    // The missing depth buffer is corrected, not refused: Create succeeds, depth format 0 becomes
    // 1 in the description, and the only trace is the warning.
    RenderTexture& texture = Make(64, 64);
    texture.SetColorFormat(142);
    texture.SetDepthFormat(0);
    ScopedLogCapture capture;
    ASSERT_TRUE(texture.Create());
    EXPECT_EQ(std::vector<std::string>{"RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit "
                                       "depth buffer."},
              Messages(capture));
    EXPECT_EQ(1, texture.GetRenderTextureDesc().depthFormat);
    EXPECT_EQ(1u, texture.GetDepthSurfaceHandle().object->format);
    // The depth surface carries the texture; the colour surface a placeholder format.
    EXPECT_EQ(texture.GetTextureID().m_ID, texture.GetDepthSurfaceHandle().object->textureID.m_ID);
    EXPECT_EQ(66u, texture.GetColorSurfaceHandle().object->format);
}

TEST_F(RenderTextureTest, SettersOfACreatedTextureLogAndKeepTheDescription)
{
    RenderTexture& texture = Make(64, 64);
    ASSERT_TRUE(texture.Create());
    {
        ScopedLogCapture capture;
        // The width setter complains even though 64 is already the width.
        texture.SetWidth(64);
        EXPECT_EQ(std::vector<std::string>{"Setting width of already created render texture is not supported!"}, Messages(capture));
    }
    {
        ScopedLogCapture capture;
        // Unlike the width setter, this one is silent when the value does not change: 1 passes
        // without a message, while 4 is reported and the stored depth stays 1.
        texture.SetVolumeDepth(1);
        EXPECT_TRUE(capture.GetEntries().empty());
        texture.SetVolumeDepth(4);
        EXPECT_EQ(std::vector<std::string>{"Setting volume depth of already created render texture is not supported!"}, Messages(capture));
        EXPECT_EQ(1, texture.GetRenderTextureDesc().volumeDepth);
    }
}

TEST_F(RenderTextureTest, TheSRGBSetterSwitchesTheFormatOnlyWhileTheDescriptionIsOpen)
{
    // While the texture is not created, the setter moves the format between the two variants, 8 to
    // 4 and back.
    RenderTexture& open = Make(64, 64);
    open.SetSRGBReadWrite(true);
    EXPECT_EQ(4u, open.GetRenderTextureDesc().colorFormat);
    open.SetSRGBReadWrite(false);
    EXPECT_EQ(8u, open.GetRenderTextureDesc().colorFormat);

    // A created texture's format must keep matching its surfaces.
    RenderTexture& created = Make(64, 64);
    ASSERT_TRUE(created.Create());
    ScopedLogCapture capture;
    created.SetSRGBReadWrite(true);
    EXPECT_EQ(std::vector<std::string>{"Setting sRGB mode of already created render texture is not supported!"}, Messages(capture));
    EXPECT_EQ(8u, created.GetRenderTextureDesc().colorFormat);
    // The flag has to be refused together with the format, or the description would claim sRGB for
    // a linear surface.
    EXPECT_FALSE(created.HasFlag(kRTFlagSRGB));
}

TEST_F(RenderTextureTest, ReleasingKeepsTheDescriptionAndTheActiveOneFallsBackToTheBackBuffer)
{
    RenderTexture& texture = Make(64, 64);
    RenderTexture::SetActive(&texture);
    ASSERT_EQ(&texture, RenderTexture::GetActive(0));
    // Colour and 24-bit depth with stencil, 4 bytes a pixel each.
    EXPECT_EQ(64 * 64 * 8, m_Device.GetRenderTextureBytes());
    // Capturing starts after activation, so the list holds only what Release logs.
    ScopedLogCapture capture;
    texture.Release();
    EXPECT_EQ(0, m_Device.GetRenderTextureBytes());
    EXPECT_EQ(std::vector<std::string>{"Releasing render texture that is set to be RenderTexture.active!"}, Messages(capture));
    EXPECT_FALSE(texture.IsCreated());
    // The size comes from the description, which outlives the surfaces, so the texture could be
    // created again as it was.
    EXPECT_EQ(64, texture.GetGLWidth());
    EXPECT_EQ(nullptr, RenderTexture::GetActive(0));
    EXPECT_TRUE(m_Device.GetActiveRenderColorSurface(0).object->backBuffer);
}

TEST_F(RenderTextureTest, ActivatingSetsViewportAndFlip)
{
    RenderTexture& texture = Make(64, 32);
    RenderTexture::SetActive(&texture);
    EXPECT_TRUE(m_Device.GetViewport() == (RectInt{0, 0, 64, 32}));
    EXPECT_TRUE(m_Device.m_Invert);
    EXPECT_FALSE(texture.GetContentsNotFlipped());

    RenderTexture::SetActive(nullptr);
    EXPECT_TRUE(m_Device.GetActiveRenderColorSurface(0).object->backBuffer);
    // No camera, stereo mode or screen size query is set, so ViewportFor ends at its last choice,
    // the 320x200 surface from SetUp.
    EXPECT_TRUE(m_Device.GetViewport() == (RectInt{0, 0, 320, 200}));
    EXPECT_FALSE(m_Device.m_Invert);
    EXPECT_EQ(nullptr, RenderTexture::GetActive(0));

    RenderTexture& upright = Make(16, 16);
    // Without this flag the projection is not inverted, even though the caps would allow it.
    upright.SetFlag(kRTFlagAllowVerticalFlip, false);
    RenderTexture::SetActive(&upright);
    EXPECT_FALSE(m_Device.m_Invert);
    EXPECT_TRUE(upright.GetContentsNotFlipped());
}

TEST_F(RenderTextureTest, MipLevelsAreClampedToTheChain)
{
    // A 64x64 chain has levels 0 to 6, so 12 is clamped to 6, where the viewport is 1x1, and -3 is
    // clamped to 0.
    RenderTexture& texture = Make(64, 64);
    texture.SetMipMap(true);
    texture.SetAutoGenerateMips(false);
    RenderTexture::SetActive(&texture, 12);
    EXPECT_EQ(6, m_Device.m_Setup.mipLevel);
    EXPECT_TRUE(m_Device.GetViewport() == (RectInt{0, 0, 1, 1}));
    RenderTexture::SetActive(&texture, -3);
    EXPECT_EQ(0, m_Device.m_Setup.mipLevel);
}

TEST_F(RenderTextureTest, AMultisampledTextureBeingLeftIsResolvedOnceUnlessTheCallerSaysNot)
{
    RenderTexture& msaa = Make(64, 64);
    msaa.SetAntiAliasing(4);
    RenderTexture& other = Make(64, 64);
    // Moving from msaa to other leaves a multisampled texture, which gives the single resolve,
    // from its colour surface into its resolved one.
    RenderTexture::SetActive(&msaa);
    RenderTexture::SetActive(&other);
    ASSERT_EQ(1u, m_Device.m_Resolves.size());
    EXPECT_EQ(msaa.GetColorSurfaceHandle().object, m_Device.m_Resolves[0].first);
    EXPECT_EQ(msaa.GetResolvedColorSurfaceHandle().object, m_Device.m_Resolves[0].second);

    // Three ways not to resolve: leaving the single-sampled other, binding msaa again while it
    // stays active, and leaving it with kRTActivateNoResolve. The count therefore remains 1.
    RenderTexture::SetActive(&msaa);
    RenderTexture::SetActive(&msaa);
    RenderTexture::SetActive(&other, 0, -1, 0, kRTActivateNoResolve);
    EXPECT_EQ(1u, m_Device.m_Resolves.size());
}

TEST_F(RenderTextureTest, SurfaceOperationsReportWhatTheyCannotDo)
{
    RenderTexture& never = Make(64, 64);
    RenderTexture& automatic = Make(64, 64);
    automatic.SetMipMap(true);
    // The texture has to exist here, otherwise GenerateMips would stop at the missing colour
    // surface and give the first message again.
    ASSERT_TRUE(automatic.Create());
    ScopedLogCapture capture;
    never.GenerateMips();
    automatic.GenerateMips();
    EXPECT_EQ(
        (std::vector<std::string>{"RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.",
                                  "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
                                  "autoGenerateMips to false to disable that behavior)."}),
        Messages(capture));
}

TEST_F(RenderTextureTest, AGrabIsClampedToTheTexture)
{
    RenderTexture& texture = Make(64, 64);
    // The texture was never created, so GrabPixels creates it. Width 100 loses 10 to the negative
    // x and is then capped from 90 to 64; height is capped from 100 to 64.
    texture.GrabPixels(-10, 5, 100, 100);
    EXPECT_TRUE(m_Device.m_Grab == (RectInt{0, 5, 64, 64}));
    EXPECT_EQ(texture.GetColorSurfaceHandle().object, m_Device.m_GrabTarget);
    EXPECT_EQ(1u, m_Device.GetRenderTextureGrabCount());
}

TEST_F(RenderTextureTest, TheStoredFormRebuildsFlagsAndTheFormatForTheColourSpace)
{
    RenderTexture& source = Make(32, 16);
    // This moves the source to format 4. Reading it in gamma space must give the linear format 8
    // while the sRGB flag survives.
    source.SetSRGBReadWrite(true);
    source.SetFlag(kRTFlagNoCompatibleFormat, true);
    const serialize_test::StoredForm form = serialize_test::StoreObject(source);
    // Starts at 256x256, so finding 32x16 afterwards proves that the stored size was read.
    RenderTexture& copy = Make();
    SetActiveColorSpaceQuery([] { return kGammaColorSpace; });
    serialize_test::ReadObjectTolerantly(form, copy);
    // The query is global, so it is removed straight after the read and cannot affect later tests.
    SetActiveColorSpaceQuery(nullptr);
    EXPECT_EQ(32, copy.GetGLWidth());
    EXPECT_EQ(16, copy.GetGLHeight());
    EXPECT_TRUE(copy.HasFlag(kRTFlagNoCompatibleFormat));
    EXPECT_TRUE(copy.HasFlag(kRTFlagSRGB));
    EXPECT_EQ(8u, copy.GetRenderTextureDesc().colorFormat);
}

// Temporaries.

TEST_F(RenderTextureTest, TemporariesAreNamedInOrderAndTheLastReleasedComesBackFirst)
{
    RenderTexture* first = Temporary(512, 512);
    RenderTexture* second = Temporary(512, 512);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("TempBuffer 1 512x512", first->GetName());
    EXPECT_STREQ("TempBuffer 2 512x512", second->GetName());
    EXPECT_TRUE(first->IsCreated());
    // first is released before second, so the next requests return second and then first. The
    // created count stays at 2 because both were reused.
    Pool().ReleaseTempBuffer(first);
    Pool().ReleaseTempBuffer(second);
    EXPECT_EQ(second, Temporary(512, 512));
    EXPECT_EQ(first, Temporary(512, 512));
    EXPECT_EQ(2, Pool().GetCreatedCount());
}

TEST_F(RenderTextureTest, TemporarySizesOfZeroOrBelowFollowTheRenderingCamera)
{
    // Sizes of zero or below need a rendering camera, so without one the request gives null.
    EXPECT_EQ(nullptr, Temporary(0, -2));
    s_Camera.pixelRect = Rectf(0, 0, 1024, 768);
    SetCurrentCameraQuery(&TestCamera);
    // Zero takes the camera's full width of 1024, and -2 takes half its height, 768 / 2 = 384.
    RenderTexture* texture = Temporary(0, -2);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(1024, texture->GetGLWidth());
    EXPECT_EQ(384, texture->GetGLHeight());
}

TEST_F(RenderTextureTest, AReleasedTemporaryIsDestroyedAfterMoreThanTheMaximumAge)
{
    RenderTexture* texture = Temporary(64, 64);
    // The ID and description are copied while the texture is alive, because the checks after its
    // destruction can no longer go through the pointer.
    const InstanceID id = texture->GetInstanceID();
    const RenderTextureDesc desc = texture->GetRenderTextureDesc();
    Pool().ReleaseTempBuffer(texture);
    // The second release must not add a second free entry, or one texture could be handed to two
    // users.
    Pool().ReleaseTempBuffer(texture);
    EXPECT_EQ(1, Pool().CountFree(desc));
    // Fifteen collections bring the texture to the maximum age but not past it, so it survives
    // them; the sixteenth destroys it.
    for (int frame = 1; frame <= 15; ++frame)
        GetRenderBufferManager().GarbageCollect(15);
    EXPECT_NE(nullptr, FindRegisteredObject(id));
    GetRenderBufferManager().GarbageCollect(15);
    EXPECT_EQ(nullptr, FindRegisteredObject(id));
    EXPECT_EQ(0, Pool().CountFree(desc));

    // A temporary still in use must survive a collection with maximum age 0, while the released
    // one goes at once.
    RenderTexture* inUse = Temporary(16, 16);
    RenderTexture* kept = Temporary(32, 32);
    Pool().ReleaseTempBuffer(kept);
    const InstanceID keptID = kept->GetInstanceID();
    // After a scene load every free temporary goes.
    GetRenderBufferManager().GarbageCollect(0);
    EXPECT_EQ(nullptr, FindRegisteredObject(keptID));
    EXPECT_EQ(inUse, FindRegisteredObject(inUse->GetInstanceID()));
}

TEST_F(RenderTextureTest, ReleasingANonTemporaryIsReportedAndChangesNothing)
{
    RenderTexture& texture = Make(64, 64);
    ScopedLogCapture capture;
    Pool().ReleaseTempBuffer(&texture);
    EXPECT_EQ(std::vector<std::string>{"Attempting to release a non-temporary RenderTexture as a temporary texture."}, Messages(capture));
    EXPECT_EQ(0, Pool().CountFree(texture.GetRenderTextureDesc()));
}

TEST_F(RenderTextureTest, ATemporaryDestroyedByOtherMeansIsNeverHandedOutAgain)
{
    RenderTexture* texture = Temporary(128, 128);
    Pool().ReleaseTempBuffer(texture);
    // The texture is destroyed while it lies free in the pool, so the pool has to drop its entry
    // instead of returning a dead pointer.
    DestroySingleObject(texture);
    RenderTexture* fresh = Temporary(128, 128);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(fresh, FindRegisteredObject(fresh->GetInstanceID()));
    // The number in the name proves that this is a new texture. Comparing pointers would not,
    // since the allocator may reuse the old address.
    EXPECT_STREQ("TempBuffer 2 128x128", fresh->GetName());
}

TEST_F(RenderTextureTest, RequestsThatDifferInScriptOriginOrMipCountUseOtherBuckets)
{
    RenderTexture* plain = Temporary(64, 64);
    Pool().ReleaseTempBuffer(plain);
    RenderTextureDesc script;
    script.width = script.height = 64;
    // The size matches the free texture, but the script flag keeps the request away from it. A
    // temporary for a script also comes back before its surfaces are created.
    script.flags |= kRTFlagFromScript;
    RenderTexture* fromScript = Pool().GetTempBuffer(script);
    EXPECT_NE(plain, fromScript);
    EXPECT_FALSE(fromScript->IsCreated());
    RenderTextureDesc zeroMips;
    zeroMips.width = zeroMips.height = 64;
    // The default is -1, so a mip count of 0 is a different request even though the size is the
    // same.
    zeroMips.mipCount = 0;
    EXPECT_NE(plain, Pool().GetTempBuffer(zeroMips));
}

TEST_F(RenderTextureTest, PooledBuffersForComputeTargetsCarryAComputeBufferID)
{
    RenderBufferManager& manager = GetRenderBufferManager();
    GfxBuffer* compute = manager.GetTempGfxBuffer(256, 0x10, 16);
    GfxBuffer* vertices = manager.GetTempGfxBuffer(256, 0x1, 16);
    ASSERT_NE(nullptr, compute);
    ASSERT_NE(nullptr, vertices);
    EXPECT_NE(0, compute->GetDesc().computeBufferID);
    EXPECT_EQ(0, vertices->GetDesc().computeBufferID);
    // Only buffers without compute use are mapped and rewritten.
    EXPECT_EQ(uint32_t(kGfxBufferModeImmutable), compute->GetDesc().mode);
    EXPECT_EQ(uint32_t(kGfxBufferModeDynamic), vertices->GetDesc().mode);
    manager.ReleaseTempGfxBuffer(compute);
    // The same size, target and stride must return the buffer just released. That takes it out of
    // the pool again, which is why it is released a second time below.
    EXPECT_EQ(compute, manager.GetTempGfxBuffer(256, 0x10, 16));
    manager.ReleaseTempGfxBuffer(compute);
    manager.ReleaseTempGfxBuffer(vertices);
    // Both buffers are back in the pool by now, so emptying it must leave no live buffer on the
    // device.
    manager.ReleaseAll();
    EXPECT_TRUE(m_Device.m_LiveBuffers.empty());
}

TEST_F(RenderTextureTest, TheLowerResolutionStandInClearsItsTextureIDEntryWhenItGoes)
{
    LowerResBlitTexture* texture = VZ_NEW(LowerResBlitTexture, kMemBaseObject)(kMemBaseObject);
    // Built directly with VZ_NEW, so the test registers the instance ID itself.
    texture->AllocateAndRegisterInstanceID();
    texture->SetSize(160, 100);
    EXPECT_EQ(160, texture->GetGLWidth());
    EXPECT_EQ(100, texture->GetGLHeight());
    EXPECT_EQ(2, texture->GetDimension());
    // Read before destruction, because the map entry has to be looked up once the texture is gone.
    // The address of backing only gives that entry a non-null value, so finding null afterwards
    // shows that it was cleared.
    const uint32_t id = texture->GetTextureID().m_ID;
    int backing = 0;
    TextureIdMap.SetResource(id, &backing);
    DestroySingleObject(texture);
    EXPECT_EQ(nullptr, TextureIdMap.GetResource(id));
}
