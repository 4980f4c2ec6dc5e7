#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Edge length of the square back buffer, used as both width and height. The rectangles below reach
// up to 12, so the tests need an edge of at least 12 pixels.
constexpr int32_t kSize = TestContextHooks::kBackBufferSize;

// Keeps the names passed to one glDelete* entry point of a call layer (their storage is zeroed or
// freed right after the call).
template<typename Tag>
struct DeletedNames
{
    using Pointer = void(GL_APIENTRYP)(GLsizei, const GLuint*);
    // Static members of a template exist once for each Tag, so a hook on texture deletion and one
    // on renderbuffer deletion keep separate lists and separate real functions.
    static inline Pointer s_Real = nullptr;
    static inline std::vector<GLuint> s_Names;
    static void GL_APIENTRY Call(GLsizei count, const GLuint* names)
    {
        // Appends, so the names of several delete calls after one Install add up in call order.
        s_Names.insert(s_Names.end(), names, names + count);
        s_Real(count, names);
    }
    // Returns a reference to the live list: a test installs the hook first, destroys objects
    // afterwards and then sees their names through the same reference. Each Install empties the
    // list.
    static const std::vector<GLuint>& Install(Pointer& pointer)
    {
        s_Names.clear();
        // Without this test a second Install on the same table would store Call as the real
        // function, and the next delete would call itself without end.
        if (pointer != &Call)
        {
            s_Real = pointer;
            pointer = &Call;
        }
        return s_Names;
    }
};

// A device rendering into the test hooks' headless back buffer.
class FrameBufferGLESTest : public GfxDeviceGLESTest
{
protected:
    // Asks the device on each call instead of keeping a pointer, because the answer changes when
    // another graphics context is activated.
    FrameBufferGLES& FrameBuffer() { return *m_Device->GetFrameBuffer(); }

    // Reads the lower corner region of the current render target, four bytes per pixel. To look at
    // a render texture, a test must first make it the target.
    std::vector<uint8_t> Read(int32_t width = kSize, int32_t height = kSize)
    {
        // The 0xCD fill makes bytes the device did not write stand out, since the colours expected
        // of this helper are mostly 0 or 255. Widening to size_t first keeps the product out of
        // 32-bit arithmetic.
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, width, height, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }
    // Makes a single-sampled surface with one layer. The fresh texture ID is what makes it a
    // texture: with a default TextureID the device creates a renderbuffer instead. The test must
    // hand the surface back through Destroy.
    RenderSurfaceGLES* ColorTexture(int32_t width, int32_t height, uint32_t flags = 0)
    {
        const TextureID id = m_Device->CreateTextureID();
        return static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderColorSurface(id, width, height, 1, 1, -1, 2, kFormatRGBA8_UNorm, flags).object);
    }
    // Wraps the pointer in a temporary handle for the device. The caller's own pointer is not
    // changed, so it must not be used afterwards.
    void Destroy(RenderSurfaceGLES* surface)
    {
        RenderSurfaceHandle handle{surface};
        m_Device->DestroyRenderSurface(handle);
    }
    // Builds a setup with at most one colour target. A null colour gives a count of 0, and the
    // fields not set here, such as cube face, mip level and load actions, keep their defaults.
    static GfxRenderTargetSetup Setup(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr)
    {
        GfxRenderTargetSetup setup;
        setup.colorCount = color != nullptr ? 1 : 0;
        setup.color[0] = color;
        setup.depth = depth;
        return setup;
    }
    // Keeps the attachment lists of glInvalidateFramebuffer (they live on the caller's stack).
    struct InvalidateRecorder
    {
        static inline decltype(ApiGLES::glInvalidateFramebuffer) s_Real = nullptr;
        static inline std::vector<std::vector<GLenum>> s_Lists;
        static void GL_APIENTRY Call(GLenum target, GLsizei count, const GLenum* attachments)
        {
            // Stores one inner list per call, so the size of s_Lists is the number of
            // invalidations and each entry shows what that call named.
            s_Lists.emplace_back(attachments, attachments + count);
            s_Real(target, count, attachments);
        }
        // Empties the record and hooks the table once. Call it after the work whose invalidations
        // do not matter, because what was recorded earlier is lost.
        static void Install(ApiGLES& api)
        {
            s_Lists.clear();
            // Guards against saving Call as its own real function, which would recurse.
            if (api.glInvalidateFramebuffer != &Call)
            {
                s_Real = api.glInvalidateFramebuffer;
                api.glInvalidateFramebuffer = &Call;
            }
        }
    };
    // Compares exactly, with no tolerance, so it suits colours whose channels are 0 or 1. The
    // assertion leaves only this helper at the first wrong pixel; the test that called it goes on.
    // An empty pixel list passes.
    static void ExpectEveryPixel(const std::vector<uint8_t>& pixels, const uint8_t (&rgba)[4])
    {
        for (size_t i = 0; i < pixels.size(); i += 4)
            ASSERT_TRUE(pixels[i] == rgba[0] && pixels[i + 1] == rgba[1] && pixels[i + 2] == rgba[2] && pixels[i + 3] == rgba[3])
                << "pixel " << i / 4;
    }
};
}

// No render target is set first, so this also shows that a new device starts out on the back
// buffer.
TEST_F(FrameBufferGLESTest, TheBackBufferClearedToRedReadsRedAtEveryPixel)
{
    // The headless back buffer is a framebuffer object of its own, so its name is not 0, the name
    // GL reserves for a window's framebuffer.
    EXPECT_NE(0u, FrameBuffer().GetDefaultFramebuffer().name);
    m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{1, 0, 0, 1}, 1.0f, 0);
    ExpectEveryPixel(Read(), {255, 0, 0, 255});
}

TEST_F(FrameBufferGLESTest, AScissoredClearChangesOnlyItsRectangle)
{
    // Black first, so the green channel is 0 everywhere and any 255 found later must come from the
    // scissored clear.
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
    m_Device->SetScissorRect(RectInt{4, 2, 8, 6});
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
    m_Device->DisableScissor();
    const std::vector<uint8_t> pixels = Read();
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            // The rectangle starts at 4,2 and is 8 wide and 6 high, so it covers x 4 to 11 and y 2
            // to 7; the far edges, 12 and 8, are outside.
            const bool inside = x >= 4 && x < 12 && y >= 2 && y < 8;
            // Index of the green byte: four bytes per pixel, plus 1. Pixel 4,2 is at (2 * kSize +
            // 4) * 4 + 1.
            ASSERT_EQ(inside ? 255 : 0, pixels[(y * kSize + x) * 4 + 1]) << x << "," << y;
        }
}

// The cube face is part of the framebuffer key, so two setups for the same surface that differ in
// it must get two framebuffers. Comparing the keys in both directions shows a strict order and not
// merely inequality.
TEST_F(FrameBufferGLESTest, SetupsThatDifferOnlyInCubeFaceShareNothingAndFaceMinusOneSortsFirst)
{
    RenderSurfaceGLES* color = ColorTexture(4, 4);
    GfxRenderTargetSetup none = Setup(color), face = Setup(color);
    face.cubeFace = 0;
    EXPECT_TRUE(FramebufferKeyGLES::Make(none) < FramebufferKeyGLES::Make(face));
    EXPECT_FALSE(FramebufferKeyGLES::Make(face) < FramebufferKeyGLES::Make(none));
    // The cache may already hold framebuffers, so the test compares growth and not absolute sizes.
    const size_t before = FrameBuffer().GetCacheSize();
    EXPECT_NE(FrameBuffer().GetFramebuffer(none).name, FrameBuffer().GetFramebuffer(face).name);
    EXPECT_EQ(before + 2, FrameBuffer().GetCacheSize());
    // A second lookup with an equal setup must return the same name, which shows the entry is
    // found again and not rebuilt.
    EXPECT_EQ(FrameBuffer().GetFramebuffer(none).name, FrameBuffer().GetFramebuffer(none).name);
    // Destroying the surface has to drop both framebuffers that refer to it, or the cache would
    // keep entries for a surface that is gone.
    Destroy(color);
    EXPECT_EQ(before, FrameBuffer().GetCacheSize());
}

// A placeholder stands in the colour slot but has nothing to attach. The setup therefore counts
// one colour while its key counts none, and the framebuffer is built from the depth surface alone.
TEST_F(FrameBufferGLESTest, APlaceholderColourGivesKeyCountZeroAndOneNoneDrawBuffer)
{
    RenderSurfaceGLES* placeholder = CreatePlaceholderSurfaceGLES(*m_Device, true, kSize, kSize, false);
    GfxRenderTargetSetup setup = Setup(placeholder, FrameBuffer().GetBackBufferDepth());
    EXPECT_EQ(0u, FramebufferKeyGLES::Make(setup).colorCount);
    // The struct named in the template argument is a new type, which gives this hook its own
    // static storage apart from the other counters.
    auto& drawBuffers = CountGLCalls<struct DrawBuffersTag>(Api().glDrawBuffers);
    TestConsoleCapture console;
    FrameBuffer().GetFramebuffer(setup);
    ASSERT_EQ(1u, drawBuffers.Count());
    // Element 0 of a recorded call is its first argument, here the number of entries given to
    // glDrawBuffers. It is 1 although the key has no colours.
    EXPECT_EQ(1, std::get<0>(drawBuffers.s_Calls[0]));
    EXPECT_EQ(std::string(), console.GetText()) << "a depth-only framebuffer is complete";
    Destroy(placeholder);
}

TEST_F(FrameBufferGLESTest, AnIncompleteFramebufferIsReported)
{
    // A colour surface without storage leaves the framebuffer with no attachment at all.
    RenderSurfaceGLES* empty = static_cast<RenderSurfaceGLES*>(m_Device->AllocRenderSurface(true));
    // AllocRenderSurface gives a bare surface without GL storage, so the size is filled in by
    // hand.
    empty->width = empty->height = 4;
    // Capture starts before the lookup, because the completeness report is written while the
    // framebuffer is being made.
    TestConsoleCapture console;
    FrameBuffer().GetFramebuffer(Setup(empty));
    EXPECT_NE(std::string::npos, console.GetText().find("is incomplete")) << console.GetText();
    // Returned the way it was obtained: it came from AllocRenderSurface and not from one of the
    // create calls.
    m_Device->DeallocRenderSurface(empty);
}

// A 2 by 2 texture has two levels, 2 by 2 and 1 by 1, numbered 0 and 1. Asking for level 2 is past
// the end and must be brought back to 1, the last one.
TEST_F(FrameBufferGLESTest, MipTwoOfATwoMipTextureAttachesLevelOne)
{
    RenderSurfaceGLES* color = ColorTexture(2, 2, kSurfaceFlagMipmaps);
    ASSERT_EQ(2, TextureIdMapGLES::Get(color->textureID.m_ID)->mipCount);
    GfxRenderTargetSetup setup = Setup(color);
    setup.mipLevel = 2;
    auto& attach = CountGLCalls<struct AttachTag>(Api().glFramebufferTexture2D);
    FrameBuffer().GetFramebuffer(setup);
    ASSERT_EQ(1u, attach.Count());
    // Element 4 is the level, the fifth argument of glFramebufferTexture2D.
    EXPECT_EQ(1, std::get<4>(attach.s_Calls[0]));
    Destroy(color);
}

// With clearAtLoad on, contents that need not be loaded are cleared when the pass starts. A clear
// of the whole target that follows makes that one redundant, so just one glClear is expected; with
// a half-width viewport both are made.
TEST_F(FrameBufferGLESTest, AFullClearWithDontCareLoadsOnAClearAtLoadDriverClearsOnce)
{
    struct Row
    {
        bool fullViewport;
        // Number of glClear calls expected from the load and the explicit clear together.
        size_t clears;
    };
    for (const Row& row : {Row{true, 1}, Row{false, 2}})
    {
        FramebufferSwitchesGLES& switches = FrameBuffer().GetSwitches();
        switches.clearAtLoad = true;
        // Invalidating at load is switched off so that the don't-care actions are served by
        // clearing alone.
        switches.invalidateAtLoad = false;
        GfxRenderTargetSetup setup = FrameBuffer().GetBackBufferSetup();
        setup.colorLoadAction[0] = kGfxLoadActionDontCare;
        setup.depthLoadAction = kGfxLoadActionDontCare;
        FrameBuffer().SetRenderTargets(setup);
        if (!row.fullViewport)
            m_Device->SetViewport(RectInt{0, 0, kSize / 2, kSize});
        // Installed after SetRenderTargets, yet the second row still counts two clears. The load's
        // clear is thus put off until the target is first used, which is what lets a full clear
        // take its place.
        auto& clears = CountGLCalls<struct ClearTag>(Api().glClear);
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0, 0, 1, 1}, 1.0f, 0);
        EXPECT_EQ(row.clears, clears.Count()) << row.fullViewport;
    }
}

TEST_F(FrameBufferGLESTest, BackBufferDepthInvalidationOnFramebufferZeroNamesDepthAndStencilOnly)
{
    // A separate object built over framebuffer 0, because the device's own back buffer is a
    // framebuffer object with a nonzero name.
    FrameBufferGLES frameBuffer(Api(), GLObjectPair{0, Api().GetCurrentContext()});
    frameBuffer.GetSwitches().invalidate = true;
    // This switch and the general invalidate switch are both turned on before the call under test.
    frameBuffer.GetSwitches().invalidateBackBufferDepth = true;
    InvalidateRecorder::Install(Api());
    frameBuffer.InvalidateBackBufferDepth(true);
    ASSERT_EQ(1u, InvalidateRecorder::s_Lists.size());
    // On framebuffer 0, GL names the buffers GL_DEPTH and GL_STENCIL; the names ending in
    // _ATTACHMENT belong to framebuffer objects. Colour must be missing, since it is still to be
    // shown.
    EXPECT_EQ((std::vector<GLenum>{GL_DEPTH, GL_STENCIL}), InvalidateRecorder::s_Lists[0]);
    // glGetError hands out one pending error at a time, so it is called until none is left.
    // Otherwise an error from this test could be picked up by a later check.
    while (Api().glGetError() != GL_NO_ERROR)
    {
    }
}

// The target is set but nothing is drawn into it, so it is still pending when its surface is
// destroyed. The device must not keep pointing at the destroyed surface.
TEST_F(FrameBufferGLESTest, DestroyingThePendingTargetWarnsAndTargetsTheBackBuffer)
{
    RenderSurfaceGLES* color = ColorTexture(8, 8);
    m_Device->SetRenderTargets(Setup(color));
    // The device reports the new target at once, before any draw or clear has used it.
    EXPECT_EQ(color, m_Device->GetActiveRenderColorSurface(0).object);
    TestConsoleCapture console;
    Destroy(color);
    EXPECT_NE(std::string::npos, console.GetText().find("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(FrameBuffer().GetBackBufferColor(), m_Device->GetActiveRenderColorSurface(0).object);
    // A clear and a read show that the back buffer is really usable as the target, beyond being
    // reported as such.
    m_Device->Clear(kGfxClearColor, ColorRGBAf{1, 1, 1, 1}, 1.0f, 0);
    ExpectEveryPixel(Read(), {255, 255, 255, 255});
}

TEST_F(FrameBufferGLESTest, ARenderSurfaceClearedAndCopiedIntoATextureReadsBackFromIt)
{
    RenderSurfaceGLES* source = ColorTexture(kSize, kSize);
    RenderSurfaceGLES* copy = ColorTexture(kSize, kSize);
    m_Device->SetRenderTargets(Setup(source));
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 1, 1}, 1.0f, 0);
    // The copy takes its pixels from the current target, so source has to be set and cleared
    // before this call.
    FrameBuffer().CopyToTexture(copy, RectInt{0, 0, kSize, kSize});
    // Read looks at the current target; without this change it would return source's pixels and
    // pass even if the copy had failed.
    m_Device->SetRenderTargets(Setup(copy));
    ExpectEveryPixel(Read(), {0, 0, 255, 255});
    Destroy(source);
    Destroy(copy);
}

TEST_F(FrameBufferGLESTest, SettingTheCurrentSetupAgainMakesNoGLCall)
{
    RenderSurfaceGLES* color = ColorTexture(8, 8);
    m_Device->SetRenderTargets(Setup(color));
    // The clear makes the pending target take effect. Without it the bind would fall after the
    // counters go in and be counted.
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
    auto& binds = CountGLCalls<struct BindTag>(Api().glBindFramebuffer);
    auto& viewports = CountGLCalls<struct ViewportTag>(Api().glViewport);
    auto& generated = CountGLCalls<struct GenTag>(Api().glGenFramebuffers);
    // A newly built setup with equal contents: the repeat has to be recognised by value and not by
    // address.
    m_Device->SetRenderTargets(Setup(color));
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
    // The three counts are unsigned, so their sum is 0 only when each of them is 0.
    EXPECT_EQ(0u, binds.Count() + viewports.Count() + generated.Count());
    Destroy(color);
}

TEST_F(FrameBufferGLESTest, SurfaceStorageFollowsTheTextureIDAndThePackedDepthStencilCapability)
{
    // Texture ID 0: a renderbuffer and no texture record.
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, -1, 2, kFormatRGBA8_UNorm, 0);
    // The default TextureID has the value 0, which asks for storage that cannot be sampled.
    ASSERT_NE(nullptr, color.object);
    EXPECT_NE(0u, static_cast<RenderSurfaceGLES*>(color.object)->renderbuffer);
    EXPECT_EQ(nullptr, TextureIdMapGLES::Get(0));
    m_Device->DestroyRenderSurface(color);

    // Without packed depth-stencil a stencilled depth surface gets two renderbuffers, deleted together.
    GraphicsCaps::GLES& gles = GetGraphicsCaps().gles;
    // Only the creation below needs the capability off.
    const bool packed = gles.hasPackedDepthStencil;
    gles.hasPackedDepthStencil = false;
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), 8, 8, 1, 1, 2, 92, 0);
    // Put back before the assertions, so a failed one cannot leave the changed capability to later
    // tests.
    gles.hasPackedDepthStencil = packed;
    ASSERT_NE(nullptr, depth.object);
    // Both names are copied out now, because the surface is gone when they are compared with the
    // deleted ones.
    const GLuint depthName = static_cast<RenderSurfaceGLES*>(depth.object)->renderbuffer;
    const GLuint stencilName = static_cast<RenderSurfaceGLES*>(depth.object)->stencilRenderbuffer;
    EXPECT_NE(0u, depthName);
    EXPECT_NE(0u, stencilName);
    EXPECT_NE(depthName, stencilName);
    const std::vector<GLuint>& deleted = DeletedNames<struct RenderbufferTag>::Install(Api().glDeleteRenderbuffers);
    m_Device->DestroyRenderSurface(depth);
    // Exact comparison, including order: depth first, then stencil, and nothing else deleted.
    EXPECT_EQ((std::vector<GLuint>{depthName, stencilName}), deleted);
}

// Two texture IDs refer to one GL texture. Destroying one surface must remove only its own ID, and
// the GL name is deleted once, with the last surface that uses it.
TEST_F(FrameBufferGLESTest, DestroyingOneOfTwoAliasesKeepsTheTexture)
{
    RenderSurfaceGLES* first = ColorTexture(4, 4);
    RenderSurfaceGLES* second = static_cast<RenderSurfaceGLES*>(m_Device->AllocRenderSurface(true));
    // The second surface has no storage of its own; it takes over the first one's description and
    // is then tied to the same texture.
    m_Device->CopyRenderSurfaceDesc(second, first);
    const TextureID aliasID = m_Device->CreateTextureID();
    m_Device->AliasRenderSurfaceTexture(second, aliasID);
    // From here second goes by the alias ID, so destroying it removes the alias record while
    // first's record stays in the map.
    second->textureID = aliasID;
    // Read while the record exists; it is needed after both records have gone.
    const GLuint name = TextureIdMapGLES::Get(first->textureID.m_ID)->name;
    ASSERT_NE(nullptr, TextureIdMapGLES::Get(aliasID.m_ID));
    const std::vector<GLuint>& deleted = DeletedNames<struct TextureTag>::Install(Api().glDeleteTextures);
    Destroy(second);
    EXPECT_EQ(nullptr, TextureIdMapGLES::Get(aliasID.m_ID));
    // The reference returned by Install is live, so it is still empty here and holds exactly one
    // name after first is destroyed.
    EXPECT_TRUE(deleted.empty());
    ASSERT_NE(nullptr, TextureIdMapGLES::Get(first->textureID.m_ID));
    Destroy(first);
    EXPECT_EQ(std::vector<GLuint>{name}, deleted);
}

// Calls the lookup directly, without making a surface: once with the ETC1 value and once with an
// ordinary format that has a named constant.
TEST_F(FrameBufferGLESTest, AnExternalETC1SurfaceGetsFormat120)
{
    EXPECT_EQ(120u, GraphicsFormatForInternalFormatGLES(Api(), 0x8D64));
    EXPECT_EQ(kFormatRGBA8_UNorm, GraphicsFormatForInternalFormatGLES(Api(), GL_RGBA8));
}

TEST_F(FrameBufferGLESTest, AnExternalSurfaceTakesTheShellsValues)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedLimit = caps.hasMipLevelLimit;
    struct Row
    {
        const char* name;
        bool given;
        // Mip count the given surface holds before the call; it matters only in the rows with
        // mipmaps and a limit.
        uint8_t previousMips;
        bool limitMips;
        uint32_t flags;
        uint8_t mips;
        uint16_t memorylessValue;
        int32_t recordSize; // the texture record's width (its height is half of it, 1 for 1)
    };
    // The surface is 16 by 8, so a full chain has levels 16x8, 8x4, 4x2, 2x1 and 1x1, five in all.
    // With the limit on, a given surface that had 3 levels keeps 3; with it off, the same surface
    // gets 5. A surface made during the call has no earlier count and gets 5 even with the limit
    // on.
    const Row rows[] = {
        {"made here", false, 0, false, 0, 0, 0, 1},
        {"given", true, 0, false, 0, 0, 0, 16},
        {"memoryless", true, 0, false, kSurfaceFlagMemoryless, 0, 770, 16},
        {"mipmapped", false, 0, true, kSurfaceFlagMipmaps, 5, 0, 1},
        {"mipmapped, limited", true, 3, true, kSurfaceFlagMipmaps, 3, 0, 16},
        {"mipmapped, not limited", true, 3, false, kSurfaceFlagMipmaps, 5, 0, 16},
    };
    for (const Row& row : rows)
    {
        // The capability is set anew for each row, as the surface's mip count is worked out during
        // creation.
        caps.hasMipLevelLimit = row.limitMips;
        // A null pointer asks the function to make the surface itself; otherwise it must fill in
        // and return the one passed.
        RenderSurfaceGLES* given = row.given ? static_cast<RenderSurfaceGLES*>(m_Device->AllocRenderSurface(true)) : nullptr;
        if (given != nullptr)
            given->mipCount = row.previousMips;
        // Each row gets a new texture ID, so its record cannot be one left from an earlier row.
        const TextureID id = m_Device->CreateTextureID();
        RenderSurfaceGLES* surface = CreateExternalSurfaceGLES(*m_Device, given, true, 2, id.m_ID, 0, GL_RGBA8, row.flags, 16, 8, 1, 1, false);
        ASSERT_NE(nullptr, surface) << row.name;
        EXPECT_TRUE(given == nullptr || given == surface) << row.name;
        EXPECT_EQ(16, surface->currentWidth) << row.name;
        EXPECT_EQ(8, surface->currentHeight) << row.name;
        EXPECT_EQ(row.mips, surface->mipCount) << row.name;
        EXPECT_EQ(row.memorylessValue, surface->memorylessValue) << row.name;
        EXPECT_EQ(kFormatRGBA8_UNorm, surface->graphicsFormat) << row.name;
        const GLESTexture* record = TextureIdMapGLES::Get(id.m_ID);
        ASSERT_NE(nullptr, record) << row.name;
        EXPECT_EQ(row.recordSize, record->width) << row.name;
        // 16 gives 8, the real height. For 1 the integer division gives 0, so the maximum raises
        // it to 1.
        EXPECT_EQ(std::max(1, row.recordSize / 2), record->height) << row.name;
        // The record keeps a single level even in the rows where the surface itself has 3 or 5.
        EXPECT_EQ(1, record->mipCount) << row.name;
        Destroy(surface);
    }
    caps.hasMipLevelLimit = savedLimit;

    // A placeholder fills a surface the shell passed instead of making another.
    RenderSurfaceGLES* given = static_cast<RenderSurfaceGLES*>(m_Device->AllocRenderSurface(false));
    EXPECT_EQ(given, CreateExternalSurfaceGLES(*m_Device, given, false, 2, 0, 0, GL_DEPTH24_STENCIL8, kSurfaceFlagPlaceholder, 6, 4, 1, 1, true));
    EXPECT_TRUE(IsPlaceholderSurface(given));
    // Taken from the arguments, even though a placeholder has no storage of that size.
    EXPECT_EQ(6, given->currentWidth);
    EXPECT_EQ(4, given->currentHeight);
    EXPECT_TRUE(given->backBuffer);
    // A back-buffer surface is the shell's: the device's destroy keeps it, so the test frees it.
    m_Device->DestroyRenderSurfacePlatform(given);
    m_Device->DeallocRenderSurface(given);
}

// Plays the case where the device belongs to a render thread and another thread creates a surface.
// The creation needs a current GL context, so it must borrow one and give it back before
// returning.
TEST_F(FrameBufferGLESTest, AnExternalSurfaceMadeOffTheDeviceThreadTakesTheContextForTheCall)
{
    // Registered as the global device for the time of the call and cleared again afterwards.
    SetGfxDevice(m_Device);
    m_Device->ReleaseThreadOwnership();
    uint64_t renderThread = 0;
    // Gets an identity that is certainly not this thread's. The join makes sure the value is
    // written before it is read; the thread need not be running later, as only its number is used.
    std::thread([&] { renderThread = GetCurrentGfxThread(); }).join();
    // From here to the matching call below, this thread does not count as the device's owner.
    SetRealGfxDeviceThreadOwnership(renderThread);
    const TextureID id = m_Device->CreateTextureID();
    RenderSurfaceGLES* surface = CreateExternalSurfaceGLES(*m_Device, nullptr, true, 2, id.m_ID, 0, GL_RGBA8, 0, 4, 4, 1, 1, false);
    // The context went back when the call ended.
    EXPECT_EQ(nullptr, EAGLContext::CurrentContext());
    // Ownership comes back before the assertions, so that a failed one, which leaves the test at
    // once, finds the device usable for tear-down.
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    m_Device->AcquireThreadOwnership();
    SetGfxDevice(nullptr);
    ASSERT_NE(nullptr, surface);
    const GLESTexture* record = TextureIdMapGLES::Get(id.m_ID);
    ASSERT_NE(nullptr, record);
    // The texture's GL name was made while the context was current.
    EXPECT_NE(0u, record->name);
    Destroy(surface);
}

// Covers two promises of DrawRect: the image lands exactly in the destination rectangle, and the
// viewport and scissor the caller had are in force again afterwards, whether the scissor was on or
// off.
TEST_F(FrameBufferGLESTest, ACopiedSurfaceDrawnWithTheBlitterLandsInItsRectangleAndKeepsViewportAndScissor)
{
    RenderSurfaceGLES* source = ColorTexture(kSize, kSize);
    RenderSurfaceGLES* copy = ColorTexture(kSize, kSize);
    // Black with alpha 1, so untouched pixels have blue 0 and drawn ones 255, while alpha stays
    // 255 in both.
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
    m_Device->SetRenderTargets(Setup(source));
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 1, 1}, 1.0f, 0);
    FrameBuffer().CopyToTexture(copy, RectInt{0, 0, kSize, kSize});
    m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());

    // Small odd values that match neither the target nor the drawn rectangles, so a viewport left
    // behind by the blitter would be noticed.
    const RectInt viewport{1, 2, 3, 4}, scissor{0, 0, 5, 5};
    m_Device->SetViewport(viewport);
    m_Device->SetScissorRect(scissor);
    BlitterGLES& blitter = FrameBuffer().GetBlitter();
    // Create has to come before the first DrawRect.
    ASSERT_TRUE(blitter.Create(*m_Device, 0, false));
    // The first draw runs with the scissor off, to check that drawing does not leave it on.
    m_Device->DisableScissor();
    blitter.DrawRect(*m_Device, kSize, kSize, copy->textureID.m_ID, RectInt{0, 0, kSize, kSize}, RectInt{4, 4, 8, 8});
    EXPECT_EQ(viewport, m_Device->GetViewport());
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    // The second draw runs with the scissor on, to check that both the enabled state and the
    // rectangle survive.
    m_Device->SetScissorRect(scissor);
    blitter.DrawRect(*m_Device, kSize, kSize, copy->textureID.m_ID, RectInt{0, 0, kSize, kSize}, RectInt{0, 0, 1, 1});
    EXPECT_EQ(viewport, m_Device->GetViewport());
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_EQ(scissor, m_Device->GetScissorRect());
    m_Device->DisableScissor();

    const std::vector<uint8_t> pixels = Read();
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            // Two areas are expected: the first draw covers 4 to 11 in both directions, the second
            // just the pixel 0,0.
            const bool inside = (x >= 4 && x < 12 && y >= 4 && y < 12) || (x == 0 && y == 0);
            // Offset 2 is blue, the channel in which the copied image differs from the background.
            ASSERT_EQ(inside ? 255 : 0, pixels[(y * kSize + x) * 4 + 2]) << x << "," << y;
            ASSERT_EQ(255, pixels[(y * kSize + x) * 4 + 3]);
        }
    Destroy(source);
    Destroy(copy);
}

TEST_F(FrameBufferGLESTest, ABlitterDrawOfAnOutOfRangeTextureIDIsLoggedAndSkipped)
{
    BlitterGLES& blitter = FrameBuffer().GetBlitter();
    ASSERT_TRUE(blitter.Create(*m_Device, 1, false));
    auto& draws = CountGLCalls<struct DrawElementsTag>(Api().glDrawElements);
    TestConsoleCapture console;
    // 1048576 is one above the highest valid ID, so this tests the boundary itself. The draw must
    // end after the message, before reaching glDrawElements.
    blitter.Draw(*m_Device, 1048576, Vector4f(0, 0, 1, 1));
    EXPECT_NE(std::string::npos, console.GetText().find("Resource ID out of range in GetResource: 1048576 (max is 1048575)")) << console.GetText();
    EXPECT_EQ(0u, draws.Count());
}

// Framebuffer objects belong to one context, so a surface's framebuffers can be deleted only while
// their own context is current. Destroying the surface therefore clears the current context's
// cache at once and leaves the other's until that context is activated again.
TEST_F(FrameBufferGLESTest, ASurfaceUsedByTwoContextsLosesItsFramebuffersHereAtOnceThereAtTheNextActivation)
{
    EAGLContext* other = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(nullptr, other);
    // Using the surface in the other context is expected to raise GL errors; they are drained so
    // they do not reach later checks.
    const auto drainErrors = [this] {
        while (Api().glGetError() != GL_NO_ERROR)
        {
        }
    };
    RenderSurfaceGLES* color = ColorTexture(8, 8);
    m_Device->SetRenderTargets(Setup(color));
    FrameBufferGLES& here = FrameBuffer();
    // Taken after the surface became the target, so this count includes its framebuffer.
    const size_t hereBefore = here.GetCacheSize();

    // The other context knows nothing of this one's objects: its framebuffer for the surface is
    // incomplete (and reported), which does not matter for its bookkeeping.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other));
    // Two steps are needed for each switch: the context is made current for GL, and then the
    // device is told which one it works with.
    m_Device->ActivateGraphicsContext(reinterpret_cast<uintptr_t>(other));
    FrameBufferGLES& there = FrameBuffer();
    // Each context has its own FrameBufferGLES. The reference here stays tied to the first one,
    // while FrameBuffer() now returns the second.
    ASSERT_NE(&here, &there);
    {
        TestConsoleCapture console;
        m_Device->SetRenderTargets(Setup(color));
        drainErrors();
    }
    const size_t thereWith = there.GetCacheSize();
    // The surface must not remain this context's target when it is destroyed from the other one.
    m_Device->SetRenderTargets(there.GetBackBufferSetup());

    ASSERT_TRUE(EAGLContext::SetCurrentContext(GetTestGLContext()));
    m_Device->ActivateGraphicsContext(kGLESMainContextHandle);
    EXPECT_EQ(&here, &FrameBuffer());
    {
        TestConsoleCapture console;
        Destroy(color);
    }
    // One framebuffer fewer in the current context, immediately after the destroy.
    EXPECT_EQ(hereBefore - 1, here.GetCacheSize());
    // Unchanged, because the other context is not current and its framebuffer cannot be deleted
    // yet.
    EXPECT_EQ(thereWith, there.GetCacheSize());

    ASSERT_TRUE(EAGLContext::SetCurrentContext(other));
    m_Device->ActivateGraphicsContext(reinterpret_cast<uintptr_t>(other));
    // The activation just above carried out the postponed removal.
    EXPECT_EQ(thereWith - 1, there.GetCacheSize());
    drainErrors();

    // Back to the main context before the release, so the context being released is neither
    // current nor the device's active one.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(GetTestGLContext()));
    m_Device->ActivateGraphicsContext(kGLESMainContextHandle);
    EAGLContext::Release(other);
}

TEST_F(FrameBufferGLESTest, CopiesIntoATextureTakeTheWayTheSourceAsks)
{
    struct Row
    {
        const char* name;
        bool textureSource;
        int32_t samples;
        // Expected calls to glBlitFramebuffer, glCopyTexSubImage2D and glGenRenderbuffers; the
        // zeros for the texture row mean neither copying route was used.
        size_t blits, texCopies, renderbuffersMade;
    };
    // A texture source is drawn with the blitter; a renderbuffer one copied; a multisampled one
    // copied at full size is a single resolve into the destination, with no temporary surface.
    const Row rows[] = {{"texture", true, 1, 0, 0, 0}, {"renderbuffer", false, 1, 0, 1, 0}, {"multisampled", false, 4, 1, 0, 0}};
    for (const Row& row : rows)
    {
        // The ID decides the storage: a created one gives a texture, the default one a
        // renderbuffer.
        const TextureID id = row.textureSource ? m_Device->CreateTextureID() : TextureID();
        RenderSurfaceGLES* source = static_cast<RenderSurfaceGLES*>(
            m_Device->CreateRenderColorSurface(id, kSize, kSize, row.samples, 1, -1, 2, kFormatRGBA8_UNorm, 0).object);
        RenderSurfaceGLES* copy = ColorTexture(kSize, kSize);
        ASSERT_NE(nullptr, source);
        EXPECT_EQ(row.samples, source->samples) << row.name;
        m_Device->SetRenderTargets(Setup(source));
        m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
        // All three counters start after source and copy exist, otherwise the source's own
        // renderbuffer would be counted as a temporary one.
        auto& blits = CountGLCalls<struct CopyBlitTag>(Api().glBlitFramebuffer);
        auto& texCopies = CountGLCalls<struct CopyTexTag>(Api().glCopyTexSubImage2D);
        auto& renderbuffers = CountGLCalls<struct CopyRenderbufferTag>(Api().glGenRenderbuffers);
        FrameBuffer().CopyToTexture(copy, RectInt{0, 0, kSize, kSize});
        EXPECT_EQ(row.blits, blits.Count()) << row.name;
        EXPECT_EQ(row.texCopies, texCopies.Count()) << row.name;
        EXPECT_EQ(row.renderbuffersMade, renderbuffers.Count()) << row.name;
        m_Device->SetRenderTargets(Setup(copy));
        ExpectEveryPixel(Read(), {0, 255, 0, 255});
        // Leaves the surfaces before destroying them, since destroying the active target prints a
        // warning and switches targets.
        m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
        Destroy(source);
        Destroy(copy);
    }
}

// GL cannot read pixels straight from a multisampled framebuffer. Read must therefore resolve into
// a single-sampled surface first, which shows up as exactly one new renderbuffer.
TEST_F(FrameBufferGLESTest, ReadingAMultisampledTargetResolvesItIntoATemporarySurface)
{
    RenderSurfaceGLES* source =
        static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderColorSurface(TextureID(), kSize, kSize, 4, 1, -1, 2, kFormatRGBA8_UNorm, 0).object);
    m_Device->SetRenderTargets(Setup(source));
    m_Device->Clear(kGfxClearColor, ColorRGBAf{1, 0, 1, 1}, 1.0f, 0);
    // Installed after source was made, so the source's own storage is not counted.
    auto& renderbuffers = CountGLCalls<struct ReadRenderbufferTag>(Api().glGenRenderbuffers);
    ExpectEveryPixel(Read(), {255, 0, 255, 255});
    EXPECT_EQ(1u, renderbuffers.Count());
    m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
    Destroy(source);
}

TEST_F(FrameBufferGLESTest, ALayeredMultisampledSurfaceIsResolvedLayerByLayer)
{
    // Layered multisampled textures need an OpenGL ES 3.1 level or later: the device is made again
    // at the ES 3.2 level.
    m_Device->Destroy();
    // Has to be set before Create, which picks the device level from it; the check on the level
    // below confirms the choice.
    TestContextHooks::s_API = 0;
    m_Device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, m_Device);
    ASSERT_EQ(kGfxLevelES32, m_Device->GetDeviceLevel());
    RenderSurfaceGLES* source =
        static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderColorSurface(TextureID(), kSize, kSize, 4, 2, -1, 5, kFormatRGBA8_UNorm, 0).object);
    ASSERT_NE(nullptr, source);
    ASSERT_NE(0u, source->textureID.m_ID); // a layered multisampled surface is a texture
    RenderSurfaceGLES* destination = static_cast<RenderSurfaceGLES*>(
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kSize, kSize, 1, 2, -1, 5, kFormatRGBA8_UNorm, 0).object);
    ASSERT_NE(nullptr, destination);
    // A different colour for each layer, so that layers swapped, skipped or resolved twice are
    // noticed.
    const ColorRGBAf colors[] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    for (int32_t slice = 0; slice < 2; ++slice)
    {
        GfxRenderTargetSetup setup = Setup(source);
        setup.depthSlice = slice;
        m_Device->SetRenderTargets(setup);
        m_Device->Clear(kGfxClearColor, colors[slice], 1.0f, 0);
    }
    // One call has to cover both layers, although the current target names only the last one
    // cleared.
    m_Device->ResolveColorSurface(RenderSurfaceHandle{source}, RenderSurfaceHandle{destination});
    const uint8_t expected[2][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    for (int32_t slice = 0; slice < 2; ++slice)
    {
        GfxRenderTargetSetup setup = Setup(destination);
        // Selects the layer that is attached and so the one Read returns.
        setup.depthSlice = slice;
        m_Device->SetRenderTargets(setup);
        ExpectEveryPixel(Read(), expected[slice]);
    }
    m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
    Destroy(source);
    Destroy(destination);
}

// A resolve is refused with a warning when either surface is a depth surface, or when the
// destination has no texture. A refused resolve must not reach GL; the valid pair does exactly one
// blit.
TEST_F(FrameBufferGLESTest, AResolveNeedsColourSurfacesAndADestinationTexture)
{
    RenderSurfaceGLES* multisampled =
        static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderColorSurface(TextureID(), kSize, kSize, 4, 1, -1, 2, kFormatRGBA8_UNorm, 0).object);
    RenderSurfaceGLES* renderbuffer =
        static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderColorSurface(TextureID(), kSize, kSize, 1, 1, -1, 2, kFormatRGBA8_UNorm, 0).object);
    RenderSurfaceGLES* depth = static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderDepthSurface(TextureID(), kSize, kSize, 1, 1, 2, 92, 0).object);
    RenderSurfaceGLES* texture = ColorTexture(kSize, kSize);
    struct Row
    {
        RenderSurfaceGLES *source, *destination;
        // Null marks the pair that must succeed.
        const char* warning;
    };
    const Row rows[] = {
        {depth, texture, "RenderTexture: Resolving non-color surfaces."},
        {multisampled, depth, "RenderTexture: Resolving non-color surfaces."},
        {multisampled, renderbuffer, "RenderTexture: Resolving NULL buffers."},
        {multisampled, texture, nullptr},
    };
    m_Device->SetRenderTargets(Setup(multisampled));
    for (const Row& row : rows)
    {
        // Counter and console are renewed for each row, so a warning or blit from one row cannot
        // count for the next.
        auto& blits = CountGLCalls<struct CheckedResolveTag>(Api().glBlitFramebuffer);
        TestConsoleCapture console;
        m_Device->ResolveColorSurface(RenderSurfaceHandle{row.source}, RenderSurfaceHandle{row.destination});
        if (row.warning != nullptr)
        {
            EXPECT_NE(std::string::npos, console.GetText().find(row.warning)) << console.GetText();
            EXPECT_EQ(0u, blits.Count()) << row.warning;
        }
        else
            EXPECT_EQ(1u, blits.Count());
    }
    m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
    for (RenderSurfaceGLES* surface : {multisampled, renderbuffer, depth, texture})
        Destroy(surface);
}

TEST_F(FrameBufferGLESTest, AResolvedDepthSurfaceHoldsTheTargetsDepth)
{
    // A multisampled target whose depth is cleared to 0.25 and resolved into a depth texture.
    RenderSurfaceGLES* color =
        static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderColorSurface(TextureID(), kSize, kSize, 4, 1, -1, 2, kFormatRGBA8_UNorm, 0).object);
    RenderSurfaceGLES* depth = static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderDepthSurface(TextureID(), kSize, kSize, 4, 1, 2, 92, 0).object);
    RenderSurfaceGLES* resolved =
        static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), kSize, kSize, 1, 1, 2, 92, 0).object);
    ASSERT_TRUE(color != nullptr && depth != nullptr && resolved != nullptr);
    m_Device->SetRenderTargets(Setup(color, depth));
    m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0, 0, 0, 1}, 0.25f, 0);
    // Starts after the clear, so it sees the blits of the resolve alone.
    auto& blits = CountGLCalls<struct DepthBlitTag>(Api().glBlitFramebuffer);
    m_Device->ResolveDepthIntoTexture(RenderSurfaceHandle{depth}, RenderSurfaceHandle{resolved});
    ASSERT_EQ(1u, blits.Count());
    // Element 8 is the mask, the ninth argument of glBlitFramebuffer. Only depth may be copied,
    // although the surfaces were cleared with stencil as well.
    EXPECT_EQ(static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT), std::get<8>(blits.s_Calls[0]));

    // Sampled without filtering, the depth texture gives its depth in red.
    const GLESTexture* texture = TextureIdMapGLES::Get(resolved->textureID.m_ID);
    ASSERT_NE(nullptr, texture);
    Api().BindTexture(0, texture->name, texture->target);
    // The filter is set on the texture itself because GL treats a depth texture with linear
    // filtering and no comparison mode as incomplete when it is sampled.
    Api().glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    Api().glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    RenderSurfaceGLES* shown = ColorTexture(kSize, kSize);
    m_Device->SetRenderTargets(Setup(shown));
    // Red starts at 0, so a draw that does nothing cannot pass for the expected value.
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
    BlitterGLES& blitter = FrameBuffer().GetBlitter();
    ASSERT_TRUE(blitter.Create(*m_Device, 0, false));
    blitter.DrawRect(*m_Device, kSize, kSize, resolved->textureID.m_ID, RectInt{0, 0, kSize, kSize}, RectInt{0, 0, kSize, kSize});
    const std::vector<uint8_t> pixels = Read();
    // 0.25 * 255 is 63.75, which rounds to 64; a difference of 1 allows for the precision of the
    // depth format and the conversion. The step of 4 looks at red alone.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_NEAR(64, pixels[i], 1) << "pixel " << i / 4;
    m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
    for (RenderSurfaceGLES* surface : {color, depth, resolved, shown})
        Destroy(surface);
}

namespace
{
// Stands in for the multiview entry points llvmpipe lacks: keeps each call's target, attachment,
// texture, level, samples (0 for the single-sampled one), base view and view count.
struct MultiviewCalls
{
    // int64_t holds the enums, unsigned names and signed arguments of both functions without loss,
    // so a whole call can be compared as one list.
    static inline std::vector<std::vector<int64_t>> s_Calls;
    static void GL_APIENTRY Single(GLenum target, GLenum attachment, GLuint texture, GLint level, GLint base, GLsizei views)
    {
        s_Calls.push_back({target, attachment, texture, level, 0, base, views});
    }
    static void GL_APIENTRY Multisampled(GLenum target, GLenum attachment, GLuint texture, GLint level, GLsizei samples, GLint base, GLsizei views)
    {
        s_Calls.push_back({target, attachment, texture, level, samples, base, views});
    }
};
}

// Multiview is used only when the surfaces carry the multiview flag and the setup selects no
// single layer. The rows with slice 0 or without the flag must make none of these calls.
TEST_F(FrameBufferGLESTest, AMultiviewArrayAttachesOneViewPerLayer)
{
    GraphicsCaps::GLES& gles = GetGraphicsCaps().gles;
    // Copies the whole block, so one assignment at the end undoes each change made to it here.
    const GraphicsCaps::GLES saved = gles;
    gles.hasMultiview = gles.hasMultisampledMultiview = true;
    Api().glFramebufferTextureMultiview = &MultiviewCalls::Single;
    Api().glFramebufferTextureMultisampleMultiview = &MultiviewCalls::Multisampled;
    struct Row
    {
        int32_t samples, depthSlice;
        uint32_t flags;
        // Four calls: one for colour, then depth, stencil and combined depth-stencil for the other
        // surface.
        size_t calls;
    };
    // A layered depth-stencil texture is attached at depth, at stencil and again at depth-stencil.
    const Row rows[] = {
        {1, -1, kSurfaceFlagMultiviewGLES, 4}, {4, -1, kSurfaceFlagMultiviewGLES, 4}, {1, 0, kSurfaceFlagMultiviewGLES, 0}, {1, -1, 0, 0}};
    for (const Row& row : rows)
    {
        MultiviewCalls::s_Calls.clear();
        RenderSurfaceGLES* color = static_cast<RenderSurfaceGLES*>(
            m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 2, -1, 5, kFormatRGBA8_UNorm, row.flags).object);
        RenderSurfaceGLES* depth =
            static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 8, 8, 1, 2, 5, 92, row.flags).object);
        ASSERT_TRUE(color != nullptr && depth != nullptr);
        color->samples = depth->samples = uint16_t(row.samples); // as the shell's multisampled views would have
        GfxRenderTargetSetup setup = Setup(color, depth);
        setup.depthSlice = row.depthSlice;
        TestConsoleCapture console; // the stand-in attaches nothing: GL finds the framebuffer incomplete
        FrameBuffer().GetFramebuffer(setup);
        ASSERT_EQ(row.calls, MultiviewCalls::s_Calls.size()) << row.samples << " " << row.depthSlice << " " << row.flags;
        if (row.calls != 0)
        {
            // A single-sampled surface goes through the entry point without a sample count,
            // recorded as 0; 4 samples are recorded as 4.
            const int64_t samples = row.samples > 1 ? row.samples : 0;
            const int64_t colorName = TextureIdMapGLES::Get(color->textureID.m_ID)->name;
            const int64_t depthName = TextureIdMapGLES::Get(depth->textureID.m_ID)->name;
            // The last two numbers are the first view and the view count: 0 and 2, since both
            // surfaces have two layers.
            const std::vector<std::vector<int64_t>> expected = {{GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, colorName, 0, samples, 0, 2},
                                                                {GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthName, 0, samples, 0, 2},
                                                                {GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, depthName, 0, samples, 0, 2},
                                                                {GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, depthName, 0, samples, 0, 2}};
            EXPECT_EQ(expected, MultiviewCalls::s_Calls) << row.samples;
        }
        // Puts back the sample count the storage was really made with before the surfaces are
        // destroyed.
        color->samples = depth->samples = 1;
        Destroy(color);
        Destroy(depth);
    }
    gles = saved;
}

TEST_F(FrameBufferGLESTest, FramesBeginOnTheBackBufferAndDropItsDepthAtTheEnd)
{
    RenderSurfaceGLES* color = ColorTexture(8, 8);
    m_Device->SetRenderTargets(Setup(color));
    // Starting a frame must leave the render texture that was set before, without the caller
    // choosing the back buffer.
    m_Device->BeginFrame();
    EXPECT_EQ(FrameBuffer().GetBackBufferColor(), m_Device->GetActiveRenderColorSurface(0).object);
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
    FrameBuffer().GetSwitches().invalidate = true;
    FrameBuffer().GetSwitches().invalidateBackBufferDepth = true;
    // Installed just before the frame ends, so an invalidation made earlier does not appear in the
    // list.
    InvalidateRecorder::Install(Api());
    m_Device->EndFrame();
    ASSERT_EQ(1u, InvalidateRecorder::s_Lists.size());
    // The attachment names are used here because the headless back buffer is a framebuffer object.
    // Colour is not in the list, as it still has to be shown.
    EXPECT_EQ((std::vector<GLenum>{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}), InvalidateRecorder::s_Lists[0]);
    Destroy(color);
}

TEST_F(FrameBufferGLESTest, AnOpaqueBackBufferGetsAlphaOneAtPresentAndKeepsItsColour)
{
    for (const bool opaque : {false, true})
    {
        FrameBuffer().GetSwitches().opaqueBackBuffer = opaque;
        // Cleared with alpha 0, so an alpha of 255 afterwards can only come from the present.
        m_Device->Clear(kGfxClearColor, ColorRGBAf{1, 0, 0, 0}, 1.0f, 0);
        m_Device->PresentFrame();
        // Red, green and blue are the same in both rows: forcing the alpha must not touch them.
        const uint8_t expected[4] = {255, 0, 0, uint8_t(opaque ? 255 : 0)};
        ExpectEveryPixel(Read(), expected);
    }
}

// Discarding only marks the surface; the GL invalidation waits until the target changes and the
// pass ends.
TEST_F(FrameBufferGLESTest, DiscardedContentsAreInvalidatedWhenThePassEnds)
{
    RenderSurfaceGLES* color = ColorTexture(8, 8);
    FrameBuffer().GetSwitches().invalidate = true;
    m_Device->SetRenderTargets(Setup(color));
    // Makes the target really bound and used, so there is a pass to end.
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
    RenderSurfaceHandle handle{color};
    m_Device->DiscardContents(handle);
    EXPECT_EQ(kGfxLoadActionDontCare, color->loadAction);
    // Installed after DiscardContents: the one list recorded below therefore comes from the change
    // of target.
    InvalidateRecorder::Install(Api());
    m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
    ASSERT_EQ(1u, InvalidateRecorder::s_Lists.size());
    EXPECT_EQ(std::vector<GLenum>{GL_COLOR_ATTACHMENT0}, InvalidateRecorder::s_Lists[0]);
    Destroy(color);
}

// The label is taken only when the attachments agree: Sky with Sky gives Sky, while Sky with
// Ground gives an empty label. The colour is a texture and the depth a renderbuffer, so the names
// are compared across both kinds.
TEST_F(FrameBufferGLESTest, AFramebufferTakesTheLabelItsAttachmentsShare)
{
    if (!GetGraphicsCaps().gles.hasDebugLabel)
        GTEST_SKIP() << "no debug labels";
    struct Row
    {
        const char* colorName;
        const char* depthName;
        const char* expected;
    };
    for (const Row& row : {Row{"Sky", "Sky", "Sky"}, Row{"Sky", "Ground", ""}})
    {
        RenderSurfaceGLES* color = ColorTexture(8, 8);
        RenderSurfaceGLES* depth = static_cast<RenderSurfaceGLES*>(m_Device->CreateRenderDepthSurface(TextureID(), 8, 8, 1, 1, 2, 92, 0).object);
        // Both names are given before the framebuffer is made, because the label is expected right
        // after GetFramebuffer.
        m_Device->SetRenderSurfaceName(color, row.colorName);
        m_Device->SetRenderSurfaceName(depth, row.depthName);
        const GLObjectPair framebuffer = FrameBuffer().GetFramebuffer(Setup(color, depth));
        // Filled with zeros, so it reads as an empty string if nothing is written.
        char label[128] = {};
        GLsizei length = 0;
        Api().GetObjectLabel(9, framebuffer.name, sizeof(label), &length, label);
        EXPECT_STREQ(row.expected, label) << row.colorName << " " << row.depthName;
        Destroy(color);
        Destroy(depth);
    }
}

TEST_F(FrameBufferGLESTest, AnRGBA32ImageIsReadRowByRowAtItsPitch)
{
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 1, 1}, 1.0f, 0);
    // Eight bytes more per row than the pixels need. A reader that assumed tightly packed rows
    // would put each row after the first in the wrong place.
    constexpr int32_t kPitch = kSize * 4 + 8;
    std::vector<uint8_t> rows(size_t(kPitch) * kSize, 0xCD);
    ImageReference image(kSize, kSize, kPitch, kTexFormatRGBA32, rows.data());
    ASSERT_TRUE(m_Device->ReadbackImage(0, 0, kSize, kSize, image));
    for (int32_t y = 0; y < kSize; ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        // Green is not checked; red 0 with blue 255 already shows that the channel order is right.
        for (int32_t x = 0; x < kSize; ++x)
            ASSERT_TRUE(row[x * 4] == 0 && row[x * 4 + 2] == 255 && row[x * 4 + 3] == 255) << x << "," << y;
        // Looks at the first byte after the pixels, which must still have its fill value.
        EXPECT_EQ(0xCD, row[kSize * 4]) << "the padding of row " << y << " is left alone";
    }
}

TEST_F(FrameBufferGLESTest, ImagesOfOtherFormatsGetTheClearColourConverted)
{
    // 0.5 becomes 127.5 on a scale of 255 and is stored as 128; the rows below build on that
    // value.
    m_Device->Clear(kGfxClearColor, ColorRGBAf{1.0f, 0.5f, 0.0f, 1.0f}, 1.0f, 0);
    struct Row
    {
        uint32_t imageFormat;
        std::vector<uint8_t> pixel;
    };
    // For RGB565, green 128 loses its two lowest bits and becomes 32. Red 31 << 11 is 0xF800 and
    // green 32 << 5 is 0x0400, together 0xFC00, stored with the low byte first as 00 FC. Alpha8
    // keeps only the alpha, 255.
    const Row rows[] = {
        {3, {255, 128, 0}}, // RGB24
        {7, {0x00, 0xFC}},  // RGB565: R 31, G 32, B 0
        {kTexFormatAlpha8, {255}},
    };
    for (const Row& row : rows)
    {
        const size_t bytes = row.pixel.size();
        std::vector<uint8_t> pixels(bytes * kSize * kSize, 0xCD);
        // The rows are packed without padding here, so the check can walk through the buffer pixel
        // by pixel.
        ImageReference image(kSize, kSize, int32_t(bytes * kSize), row.imageFormat, pixels.data());
        ASSERT_TRUE(m_Device->ReadbackImage(0, 0, kSize, kSize, image)) << row.imageFormat;
        for (size_t i = 0; i < pixels.size(); i += bytes)
            ASSERT_EQ(row.pixel, std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + bytes)) << row.imageFormat << " at " << i / bytes;
    }
}

TEST_F(FrameBufferGLESTest, FloatTargetsAreReadIntoFloatImagesOrConverted)
{
    // Float render targets need the OpenGL ES 3.2 level: the device is made again there.
    m_Device->Destroy();
    // Has to precede Create, which reads it when choosing the level.
    TestContextHooks::s_API = 0;
    m_Device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, m_Device);
    constexpr uint32_t kTexRGBAHalf = 17, kTexRGBAFloat = 20;
    struct Row
    {
        uint32_t targetFormat, imageFormat;
        std::vector<uint8_t> firstPixel;
    };
    // Turns the values into their raw bytes in memory order, so that halves, floats and bytes can
    // all be compared in the same way.
    auto bytes = [](const auto& values) {
        const uint8_t* first = reinterpret_cast<const uint8_t*>(values.data());
        return std::vector<uint8_t>(first, first + values.size() * sizeof(values[0]));
    };
    const std::vector<uint16_t> halves = {0x3800, 0x3400, 0x4000, 0x3C00}; // 0.5, 0.25, 2, 1
    const std::vector<float> floats = {0.5f, 0.25f, 2.0f, 1.0f};
    // The byte row shows rounding and clamping: 0.5 gives 128, 0.25 gives 64, and 2 is above the
    // range and ends at 255. The float and half rows must keep 2 as it is.
    const Row rows[] = {
        {48, kTexRGBAHalf, bytes(halves)},
        {48, kTexRGBAFloat, bytes(floats)},
        {52, kTexRGBAFloat, bytes(floats)},
        {48, kTexFormatRGBA32, {128, 64, 255, 255}}, // read as floats, converted (clamped) into bytes
        {52, kTexRGBAHalf, bytes(halves)},           // read as floats, converted into halves
    };
    for (const Row& row : rows)
    {
        RenderSurfaceGLES* target = static_cast<RenderSurfaceGLES*>(
            m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 4, 4, 1, 1, -1, 2, row.targetFormat, 0).object);
        ASSERT_NE(nullptr, target);
        m_Device->SetRenderTargets(Setup(target));
        m_Device->Clear(kGfxClearColor, ColorRGBAf{0.5f, 0.25f, 2.0f, 1.0f}, 1.0f, 0);
        // Room for four pixels of 16 bytes, the largest format used, plus 4 bytes of padding.
        // Smaller formats leave more of the row unused, for instance 16 of 68 bytes used for
        // RGBA32.
        constexpr int32_t kPitch = 4 * 16 + 4;
        std::vector<uint8_t> pixels(size_t(kPitch) * 4, 0xCD);
        ImageReference image(4, 4, kPitch, row.imageFormat, pixels.data());
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, 4, 4, image)) << row.targetFormat << " " << row.imageFormat;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                ASSERT_EQ(row.firstPixel,
                          std::vector<uint8_t>(image.GetRowPtr(y) + x * row.firstPixel.size(), image.GetRowPtr(y) + (x + 1) * row.firstPixel.size()))
                    << row.targetFormat << " " << row.imageFormat << " at " << x << "," << y;
        m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
        Destroy(target);
    }
}

// The destination decides: the back buffer and an empty handle are both turned down without a
// copy, and a render texture gets exactly one.
TEST_F(FrameBufferGLESTest, GrabbingIntoARenderTextureCopiesTheCurrentTargetButNeverIntoTheBackBuffer)
{
    RenderSurfaceGLES* copy = ColorTexture(kSize, kSize);
    m_Device->Clear(kGfxClearColor, ColorRGBAf{1, 1, 0, 1}, 1.0f, 0);
    auto& copies = CountGLCalls<struct GrabCopyTag>(Api().glCopyTexSubImage2D);
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(), m_Device->GetBackBufferColorSurface(), 0, 0, kSize, kSize);
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(), RenderSurfaceHandle(), 0, 0, kSize, kSize);
    // Checked between the calls, so the copy counted below belongs to the valid destination alone.
    EXPECT_EQ(0u, copies.Count());
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(), RenderSurfaceHandle{copy}, 0, 0, kSize, kSize);
    EXPECT_EQ(1u, copies.Count());
    m_Device->SetRenderTargets(Setup(copy));
    ExpectEveryPixel(Read(), {255, 255, 0, 255});
    m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
    Destroy(copy);
}

TEST_F(FrameBufferGLESTest, AShellTextureIsRegisteredUnderANewIDWithItsSurfacesFormatAndSize)
{
    // A GL name of 0 means there is no texture, so no ID is given out.
    EXPECT_EQ(0u, RegisterExternalSurfaceTexture(*m_Device, nullptr, 0));
    // Without a surface to describe the texture, the record falls back to RGBA8 and a size of 1 by
    // 1.
    const uint32_t bare = RegisterExternalSurfaceTexture(*m_Device, nullptr, 77);
    ASSERT_NE(0u, bare);
    const GLESTexture* record = TextureIdMapGLES::Get(bare);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(77u, record->name);
    EXPECT_EQ(int32_t(kFormatRGBA8_UNorm), record->graphicsFormat);
    EXPECT_EQ(1, record->width);
    EXPECT_EQ(1, record->height);

    RenderSurfaceGLES* surface = CreatePlaceholderSurfaceGLES(*m_Device, true, 4, 2, false);
    // Set by hand to something other than the fallback, so the check below shows that the format
    // comes from the surface.
    surface->graphicsFormat = 4;
    const uint32_t id = RegisterExternalSurfaceTexture(*m_Device, surface, 78);
    ASSERT_NE(0u, id);
    // A second registration must get an ID of its own and leave the first record alone.
    EXPECT_NE(bare, id);
    record = TextureIdMapGLES::Get(id);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(4, record->graphicsFormat);
    EXPECT_EQ(4, record->width);
    EXPECT_EQ(2, record->height);
    Destroy(surface);
}

TEST_F(FrameBufferGLESTest, OnlyATargetChangeOrAnImmediateBindCountsARenderTargetChange)
{
    RenderSurfaceGLES* color = ColorTexture(8, 8);
    GfxRenderTargetSetup bindNow = Setup(color);
    // This flag makes the otherwise equal setup count again, since it asks for the bind to happen
    // immediately.
    bindNow.flags |= 0x10;
    struct Row
    {
        GfxRenderTargetSetup setup;
        uint32_t counted;
    };
    // The order matters, because each row is compared with the target left by the one before: a
    // new target counts, its repeat does not, the repeat with the flag does, and going back to the
    // back buffer does.
    const Row rows[] = {{Setup(color), 1}, {Setup(color), 0}, {bindNow, 1}, {FrameBuffer().GetBackBufferSetup(), 1}};
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        // The counter keeps running, so only its growth across the one call is compared.
        const uint32_t before = m_Device->GetFrameStats().counters.renderTargetChanges;
        m_Device->SetRenderTargets(rows[i].setup);
        EXPECT_EQ(rows[i].counted, m_Device->GetFrameStats().counters.renderTargetChanges - before) << i;
    }
    Destroy(color);
}

// With per-target control, a request for sRGB writes takes effect only if a target can use it: off
// for a linear target alone, on as soon as one of several targets is sRGB, and on for the back
// buffer.
TEST_F(FrameBufferGLESTest, WithPerTargetControlSRGBWritesFollowTheTargets)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The whole structure is kept, as capabilities at two levels are changed below.
    const GraphicsCaps saved = caps;
    caps.hasSRGBReadWrite = caps.gles.hasFramebufferSRGBEnable = caps.gles.hasPerTargetSRGBWrite = true;
    RenderSurfaceGLES* linear = ColorTexture(8, 8);
    // The flag makes this surface an sRGB one; its format is the same as that of the linear
    // surface.
    RenderSurfaceGLES* srgb = ColorTexture(8, 8, 1u << 2);
    m_Device->SetSRGBWrite(true);
    // Before any target change the targets take sRGB writes.
    EXPECT_TRUE(Api().glIsEnabled(GL_FRAMEBUFFER_SRGB));
    struct Row
    {
        GfxRenderTargetSetup setup;
        bool enabled;
    };
    GfxRenderTargetSetup both = Setup(linear);
    both.color[1] = srgb;
    both.colorCount = 2;
    // Linear appears again after sRGB to show that the state is switched off as well as on.
    const Row rows[] = {
        {Setup(linear), false}, {Setup(srgb), true}, {Setup(linear), false}, {both, true}, {FrameBuffer().GetBackBufferSetup(), true}};
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        m_Device->SetRenderTargets(rows[i].setup);
        EXPECT_EQ(rows[i].enabled, Api().glIsEnabled(GL_FRAMEBUFFER_SRGB) == GL_TRUE) << i;
    }
    // Withdrawing the request turns the state off even though the back buffer, still the target,
    // would allow it.
    m_Device->SetSRGBWrite(false);
    EXPECT_FALSE(Api().glIsEnabled(GL_FRAMEBUFFER_SRGB));
    Destroy(linear);
    Destroy(srgb);
    caps = saved;
}

// Tries a clear, a blitter draw and a framebuffer blit, each once normally and once with
// back-buffer draws dropped. Dropped writes must leave the earlier red, drawn ones must turn it
// green.
TEST_F(FrameBufferGLESTest, EachWayOfWritingTheBackBufferLandsWhenDrawnAndNotWhenDroppedUntilThePresent)
{
    // Serves as the green source for the draw and the blit, and is filled before any dropping
    // starts.
    RenderSurfaceGLES* green = ColorTexture(kSize, kSize);
    m_Device->SetRenderTargets(Setup(green));
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
    m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
    BlitterGLES& blitter = FrameBuffer().GetBlitter();
    ASSERT_TRUE(blitter.Create(*m_Device, 0, false));
    const RectInt all{0, 0, kSize, kSize};
    const std::pair<const char*, std::function<void()>> rows[] = {
        {"clear",
         [&] {
             m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
         }},
        {"draw", [&] { blitter.DrawRect(*m_Device, kSize, kSize, green->textureID.m_ID, all, all); }},
        {"blit",
         [&] {
             Api().Blit(
                 FrameBuffer().GetFramebuffer(Setup(green)), kGLReadBufferColor0, FrameBuffer().GetDefaultFramebuffer(), kSize, kSize, kGLBlitColor);
         }},
    };
    for (const auto& [name, write] : rows)
        for (const bool dropped : {false, true})
        {
            SCOPED_TRACE(std::string(name) + (dropped ? " dropped" : " drawn"));
            // The red base is written before dropping is switched on, so it really reaches the
            // back buffer in both cases.
            m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{1, 0, 0, 1}, 1.0f, 0);
            m_Device->SetBackBufferDrawsDropped(dropped);
            write();
            // The present ends the dropping. What reached the back buffer is read past the device,
            // which would report a read of a dropped frame.
            m_Device->PresentFrame();
            EXPECT_FALSE(FrameBuffer().AreBackBufferDrawsDropped());
            std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
            // The read goes around the device, so the read binding it changes is saved here and
            // restored afterwards; otherwise the device's record of it would no longer match GL.
            const GLObjectPair previous = Api().GetFramebufferBinding(kGLFramebufferRead);
            Api().BindFramebuffer(kGLFramebufferRead, FrameBuffer().GetDefaultFramebuffer());
            Api().glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            Api().BindFramebuffer(kGLFramebufferRead, previous);
            if (dropped)
                ExpectEveryPixel(pixels, {255, 0, 0, 255});
            else
                ExpectEveryPixel(pixels, {0, 255, 0, 255});
        }
    Destroy(green);
}

// Dropping applies to the back buffer alone. A render texture used meanwhile is drawn and read
// normally, and reading it neither logs anything nor ends the dropping.
TEST_F(FrameBufferGLESTest, WhileBackBufferDrawsAreDroppedRenderTexturesAreStillDrawnAndRead)
{
    RenderSurfaceGLES* target = ColorTexture(kSize, kSize);
    ScopedLogCapture log;
    m_Device->SetBackBufferDrawsDropped(true);
    m_Device->SetRenderTargets(Setup(target));
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 1, 1}, 1.0f, 0);
    ExpectEveryPixel(Read(), {0, 0, 255, 255});
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_TRUE(FrameBuffer().AreBackBufferDrawsDropped());
    m_Device->SetRenderTargets(FrameBuffer().GetBackBufferSetup());
    m_Device->SetBackBufferDrawsDropped(false);
    Destroy(target);
}

// The pixels of a dropped frame were never drawn, so a read of them is logged as an error. That
// first read ends the dropping for the rest of the device's life, and the second one, through
// CopyToTexture, adds no entry.
TEST_F(FrameBufferGLESTest, AReadOfTheBackBufferWhileItsDrawsAreDroppedIsReportedOnceAndEveryLaterFrameIsDrawn)
{
    RenderSurfaceGLES* copy = ColorTexture(kSize, kSize);
    m_Device->Clear(kGfxClearColor, ColorRGBAf{1, 0, 0, 1}, 1.0f, 0);
    ScopedLogCapture log;
    m_Device->SetBackBufferDrawsDropped(true);
    Read();
    FrameBuffer().CopyToTexture(copy, RectInt{0, 0, kSize, kSize});
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ(kModeError, log.GetEntries()[0].mode);
    EXPECT_NE(std::string::npos, log.GetEntries()[0].message.find("The back buffer was read, or drawn over before a clear of all of it"));
    // The dropping ends with the read, and a later frame asking for it again is drawn.
    EXPECT_FALSE(FrameBuffer().AreBackBufferDrawsDropped());
    m_Device->PresentFrame();
    m_Device->SetBackBufferDrawsDropped(true);
    // The request is refused even though a new frame has begun.
    EXPECT_FALSE(FrameBuffer().AreBackBufferDrawsDropped());
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
    ExpectEveryPixel(Read(), {0, 255, 0, 255});
    // Still the single entry from the first read; the later read of a drawn frame is not reported.
    EXPECT_EQ(1u, log.GetEntries().size());
    Destroy(copy);
}

// After a dropped frame the back buffer's contents are out of date. The next frame may only
// replace them completely: any use that would keep or show part of them is reported and ends the
// dropping for that device.
TEST_F(FrameBufferGLESTest, AfterADroppedFrameOnlyAClearOfAllOfTheBackBufferMayComeFirst)
{
    // Declared before the table because the draw row captures it by reference; it is null until
    // the loop makes a surface for the current device.
    RenderSurfaceGLES* source = nullptr;
    const RectInt all{0, 0, kSize, kSize};
    const uint32_t everything = kGfxClearColor | kGfxClearDepth | kGfxClearStencil;
    const struct
    {
        const char* first;
        std::function<void()> use;
        bool reported;
    } rows[] = {
        {"a clear of all of it",
         [&] {
             m_Device->Clear(everything, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
         },
         false},
        {"a clear that covers it with its scissor",
         [&] {
             // One pixel larger on each side, so the scissor is enabled but cuts nothing off and
             // the clear still counts as complete.
             m_Device->SetScissorRect(RectInt{-1, -1, kSize + 2, kSize + 2});
             m_Device->Clear(everything, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
             m_Device->DisableScissor();
         },
         false},
        {"a scissored clear",
         [&] {
             // One row of pixels short of the full height, which is enough to leave old contents
             // behind.
             m_Device->SetScissorRect(RectInt{0, 0, kSize, kSize - 1});
             m_Device->Clear(everything, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
             m_Device->DisableScissor();
         },
         true},
        {"a clear of its colour alone",
         [&] {
             // Depth and stencil keep their old contents here, so the clear is not complete
             // although it covers each pixel.
             m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
         },
         true},
        {"a draw", [&] { FrameBuffer().GetBlitter().DrawRect(*m_Device, kSize, kSize, source->textureID.m_ID, all, all); }, true},
        {"a read", [&] { Read(); }, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.first);
        // A device of its own: the first report ends the dropping for good.
        TearDown();
        // Makes the fixture's device again; surfaces and blitter from the previous row went with
        // the old one and are created anew.
        SetUp();
        source = ColorTexture(kSize, kSize);
        ASSERT_TRUE(FrameBuffer().GetBlitter().Create(*m_Device, 0, false));
        // This and the next three calls make one dropped frame and start the one after it.
        m_Device->SetBackBufferDrawsDropped(true);
        m_Device->Clear(everything, ColorRGBAf{1, 0, 0, 1}, 1.0f, 0);
        m_Device->PresentFrame();
        m_Device->BeginFrame();
        // Capture begins after the dropped frame, so the entries counted come from the row's first
        // use alone.
        ScopedLogCapture log;
        row.use();
        EXPECT_EQ(row.reported ? 1u : 0u, log.GetEntries().size());
        // Once reported, a frame asked to drop its draws is drawn.
        m_Device->SetBackBufferDrawsDropped(true);
        // The request is accepted exactly in the rows that were not reported.
        EXPECT_EQ(!row.reported, FrameBuffer().AreBackBufferDrawsDropped());
        // Ends the dropping in the rows that accepted it, before the frame is closed and the
        // surface destroyed.
        m_Device->SetBackBufferDrawsDropped(false);
        m_Device->EndFrame();
        Destroy(source);
    }
}
