/*
 * Checks how the GLES device state filters, translates and caches what it is given before it
 * reaches GL. The fixture gives each test a fresh DeviceStateGLES on top of the call layer m_Api.
 * Tests then swap entry points of m_Api for counters or fakes and read the recorded calls back, or
 * compare the pointers that the state caches return. Graphics caps, the texture id map and
 * gActiveDeviceStateGLES are shared beyond a single test, so a test that changes them has to put
 * them back. The GL error check in TearDown applies to the fixture's tests as well.
 */
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// A device state over the fixture's call layer, reset on the context's framebuffer 0.
class DeviceStateGLESTest : public GLESTest
{
protected:
    // The base set-up runs first because the lines after it use the call layer and its current
    // context. The api pointer is set before Init, and m_State only borrows m_Api.
    void SetUp() override
    {
        GLESTest::SetUp();
        m_State.api = &m_Api;
        m_State.Init(DefaultFramebuffer(), GLObjectPair{0, m_Api.GetCurrentContext()});
    }
    // The error check comes before the deletions, so an error it finds was raised by the test body
    // and not by the cleaning up.
    void TearDown() override
    {
        EXPECT_TRUE(CheckGLError(m_Api, "tear-down", __FILE__, __LINE__));
        m_State.DeleteSamplers();
        DataBuffersGLES::Destroy();
    }

    // GoogleTest builds a new fixture object for every test, so the caches in here start out empty
    // each time.
    DeviceStateGLES m_State;
};

// A 64-byte vertex buffer description.
GfxBufferDesc VertexDesc(uint32_t stride)
{
    // Only these three fields matter to the tests. With a stride of 16 the 64 bytes hold four
    // vertices.
    GfxBufferDesc desc;
    desc.size = 64;
    desc.stride = stride;
    desc.usage = kGfxBufferTargetVertex;
    return desc;
}
}

TEST_F(DeviceStateGLESTest, TheSameTextureAndKeyTwiceMakeOneBindAndOneSamplerBindUntilForgotten)
{
    // The caps are held by reference, so the change is seen outside this test. The checks here are
    // EXPECT and do not return early, so the line that restores the value is reached even when one
    // fails.
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t savedShaderCaps = caps.shaderCaps;
    caps.shaderCaps |= 0x4000;
    const GLuint texture = m_Api.GenTexture();
    // Each counter has a tag type of its own, which keeps the two records of calls apart.
    auto& binds = CountGLCalls<struct BindTextureTag>(m_Api.glBindTexture);
    auto& samplerBinds = CountGLCalls<struct BindSamplerTag>(m_Api.glBindSampler);
    const uint32_t key = DeviceStateGLES::MakeSamplerKey(1, 1, 1, 0);
    m_State.SetTexture(texture, GL_TEXTURE_2D, 2, key);
    m_State.SetTexture(texture, GL_TEXTURE_2D, 2, key);
    EXPECT_EQ(1u, binds.Count());
    EXPECT_EQ(1u, samplerBinds.Count());
    EXPECT_NE(0u, m_State.samplers[key]);
    // The count is one past the highest unit used: binding only unit 2 gives 3.
    EXPECT_EQ(3, m_State.unitsInUse);

    // Forgotten, the next bind reaches the call layer again (whose own cache still holds it).
    m_State.ForgetTexture(texture);
    // A forgotten unit gets the invalid name and not 0, because 0 is itself something that can be
    // bound.
    EXPECT_EQ(kGLESInvalidName, m_State.textureUnits[2].name);
    // Two caches lie in the way of a bind. Binding 0 to the unit directly displaces the texture in
    // the call layer's cache, otherwise that cache would swallow the repeated bind. This bind is
    // counted too, hence the clear after it.
    m_Api.BindTexture(2, 0, GL_TEXTURE_2D);
    binds.s_Calls.clear();
    m_State.SetTexture(texture, GL_TEXTURE_2D, 2, key);
    EXPECT_EQ(1u, binds.Count());
    // A key of 512 or more takes sampler 0.
    m_State.SetTexture(texture, GL_TEXTURE_2D, 2, 600);
    // Element 1 of a recorded glBindSampler call is the sampler name, element 0 the unit.
    EXPECT_EQ(0u, std::get<1>(samplerBinds.s_Calls.back()));
    caps.shaderCaps = savedShaderCaps;
    GLuint handle = texture;
    m_Api.DeleteTexture(handle);
}

TEST_F(DeviceStateGLESTest, AUnitPastTheDeviceCountIsRefusedWithAnError)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t savedUnits = caps.maxTexUnits;
    // With 16 units the valid ones are 0 to 15. The loop takes the first one past the end, one far
    // past it, and a negative one that an upper bound alone would let through.
    caps.maxTexUnits = 16;
    auto& binds = CountGLCalls<struct RefusedBindTag>(m_Api.glBindTexture);
    for (int32_t unit : {16, 64, -1})
    {
        // A new capture for each unit makes the count of one entry apply to that unit alone.
        ScopedLogCapture capture;
        m_State.SetTexture(1, GL_TEXTURE_2D, unit, 0);
        ASSERT_EQ(1u, capture.GetEntries().size()) << unit;
        EXPECT_EQ("OpenGL Error: Invalid texture unit!", capture.GetEntries()[0].message);
        EXPECT_EQ(kModeError, capture.GetEntries()[0].mode);
    }
    // The refusal has to come before the GL call, not merely log beside it.
    EXPECT_EQ(0u, binds.Count());
    caps.maxTexUnits = savedUnits;
}

TEST_F(DeviceStateGLESTest, TextureIdsUpToTheLimitAreStoredAndOneBeyondCountsAsAbsent)
{
    // kMaxID is itself a legal id, so this is the last slot and not one past it.
    GLESTexture* last = TextureIdMapGLES::GetOrCreate(m_Api, GL_TEXTURE_2D, GfxResourceIDMap::kMaxID);
    ASSERT_NE(nullptr, last);
    EXPECT_NE(0u, last->name);
    EXPECT_EQ(8, last->graphicsFormat);
    // An id that already has a record gets that record back. The target passed the second time is
    // ignored, as the next check shows.
    EXPECT_EQ(last, TextureIdMapGLES::GetOrCreate(m_Api, GL_TEXTURE_CUBE_MAP, GfxResourceIDMap::kMaxID));
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_2D), last->target);

    // Counting starts after the first creation, so the only names counted are those made for the
    // refused id.
    auto& generated = CountGLCalls<struct GenTexturesTag>(m_Api.glGenTextures);
    {
        ScopedLogCapture capture;
        // 1048576 is kMaxID + 1. The lookup fails and logs, then the attempt to store logs again,
        // which gives the two messages in this order.
        EXPECT_EQ(nullptr, TextureIdMapGLES::GetOrCreate(m_Api, GL_TEXTURE_2D, 1048576));
        ASSERT_EQ(2u, capture.GetEntries().size());
        EXPECT_EQ("Resource ID out of range in GetResource: 1048576 (max is 1048575)", capture.GetEntries()[0].message);
        EXPECT_EQ("Resource ID out of range in SetResource: 1048576 (max is 1048575)", capture.GetEntries()[1].message);
        // Get logs as well, so it stays inside the capture but after the entries have been
        // counted.
        EXPECT_EQ(nullptr, TextureIdMapGLES::Get(1048576));
    }
    EXPECT_EQ(0u, generated.Count());
    // The GL name goes first, while the record still holds it. The map entry is cleared before the
    // record is freed, so the map is not left with a dangling pointer.
    m_Api.DeleteTexture(last->name);
    TextureIdMap.SetResource(GfxResourceIDMap::kMaxID, nullptr);
    VZ_DELETE(last, kMemGfxDevice);
}

TEST_F(DeviceStateGLESTest, TheNthChannelOfTheMaskIsAttributeNAndTheRestAreDisabled)
{
    // Three channels share one interleaved stream of 16 bytes per vertex. The second value of each
    // channel below is its byte offset.
    BufferGLES buffer(VertexDesc(16), 1);
    buffer.Initialize(nullptr);
    VertexChannelsInfo layout;
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[3] = {0, 12, 2, 4};
    layout.channels[5] = {0, 8, 0, 2};
    BufferGLES* streams[] = {&buffer};

    auto& pointers = CountGLCalls<struct AttribPointerTag>(m_Api.glVertexAttribPointer);
    auto& disables = CountGLCalls<struct DisableAttribTag>(m_Api.glDisableVertexAttribArray);
    // Enable attribute 4 first, so that the binding has something to disable.
    m_Api.SetVertexAttrib(4, buffer.GetGLName(), 0, 1, 16, 0);
    // Enabling attribute 4 made a pointer call of its own, which must not count towards the
    // binding.
    pointers.s_Calls.clear();
    // The attribute number is the channel's rank among the set bits of the mask: channels 0, 3 and
    // 5 become attributes 0, 1 and 2.
    BindVertexChannelsGLES(m_State, (1u << 0) | (1u << 3) | (1u << 5), layout.channels, streams, nullptr, 1, 2, nullptr);
    ASSERT_EQ(3u, pointers.Count());
    EXPECT_EQ(0u, std::get<0>(pointers.s_Calls[0]));
    EXPECT_EQ(1u, std::get<0>(pointers.s_Calls[1]));
    EXPECT_EQ(2u, std::get<0>(pointers.s_Calls[2]));
    // Stride from the buffer, offset stride times base vertex plus the channel offset.
    EXPECT_EQ(16, std::get<4>(pointers.s_Calls[1]));
    // Channel 3 has offset 12 and the base vertex is 2, so the pointer is 2 * 16 + 12 = 44.
    EXPECT_EQ(reinterpret_cast<const void*>(2 * 16 + 12), std::get<5>(pointers.s_Calls[1]));
    // Attributes 3 and 5 are unused too, but only attribute 4 was enabled, so there is just one
    // call.
    ASSERT_EQ(1u, disables.Count());
    EXPECT_EQ(4u, std::get<0>(disables.s_Calls[0]));

    // A channel of a missing stream uses its attribute number up all the same.
    layout.channels[3].stream = 1;
    // One stream is passed, so stream 1 does not exist. Channel 3 gets no pointer call, yet
    // channel 5 stays attribute 2, which keeps the numbering independent of the streams present.
    pointers.s_Calls.clear();
    BindVertexChannelsGLES(m_State, (1u << 0) | (1u << 3) | (1u << 5), layout.channels, streams, nullptr, 1, 0, nullptr);
    ASSERT_EQ(2u, pointers.Count());
    EXPECT_EQ(2u, std::get<0>(pointers.s_Calls[1]));
}

TEST_F(DeviceStateGLESTest, ChannelsPastTheAttributeLimitPrintTheWarning)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t savedAttributes = caps.gles.maxVertexAttributes;
    // The mask below names 16 channels, so with a limit of 15 exactly one is left over. Attributes
    // 0 to 14 fit, and the warning gives the number of the one that does not, 15.
    caps.gles.maxVertexAttributes = 15;
    BufferGLES buffer(VertexDesc(64), 1);
    buffer.Initialize(nullptr);
    // Sixteen channel descriptors (a layout has fourteen; the binding reads the ones the mask names).
    VertexChannelsInfo::Channel channels[16];
    for (auto& channel : channels)
        channel = {0, 4, 0, 1};
    BufferGLES* streams[] = {&buffer};
    // The warning goes to the console, so it is captured there. Capturing starts after the buffer
    // is made and sees only the binding's text.
    TestConsoleCapture console;
    BindVertexChannelsGLES(m_State, 0xFFFFu, channels, streams, nullptr, 1, 0, nullptr);
    EXPECT_EQ("OpenGL warning: Trying to bind too many vertex attributes (got 15 max is 15).\n", console.GetText());
    caps.gles.maxVertexAttributes = savedAttributes;
}

TEST_F(DeviceStateGLESTest, EqualDescriptionsGiveOneStateObject)
{
    BlendStateDesc blend;
    blend.targets[0].srcColor = 5;
    blend.targets[0].dstColor = 10;
    // The cache goes by the contents of the description, so an equal one returns the same pointer
    // and one changed field returns another. The engine's factor indices 5 and 10 are already
    // translated to GL values in the stored state.
    const DeviceBlendState* first = m_State.CreateBlendState(blend);
    EXPECT_EQ(first, m_State.CreateBlendState(blend));
    EXPECT_TRUE(first->blendEnabled);
    EXPECT_EQ(static_cast<uint16_t>(GL_SRC_ALPHA), first->glTargets[0].srcColor);
    EXPECT_EQ(static_cast<uint16_t>(GL_ONE_MINUS_SRC_ALPHA), first->glTargets[0].dstColor);
    blend.alphaToCoverage = 1;
    EXPECT_NE(first, m_State.CreateBlendState(blend));
    // The default description blends nothing; the per-target flag alone turns blending on.
    EXPECT_FALSE(m_State.CreateBlendState(BlendStateDesc())->blendEnabled);
    BlendStateDesc perTarget;
    perTarget.separateTargets = 1;
    EXPECT_TRUE(m_State.CreateBlendState(perTarget)->blendEnabled);

    DepthStateDesc depth;
    depth.depthFunc = 4;
    EXPECT_EQ(static_cast<uint16_t>(GL_LEQUAL), m_State.CreateDepthState(depth)->glCompare);
    EXPECT_EQ(m_State.CreateDepthState(depth), m_State.CreateDepthState(depth));
    // The default depth state passes everything, unlike the description above with function 4.
    EXPECT_EQ(static_cast<uint16_t>(GL_ALWAYS), m_State.defaultDepthState->glCompare);
    StencilStateDesc stencil;
    stencil.front.pass = 2;
    EXPECT_EQ(static_cast<uint16_t>(GL_REPLACE), m_State.CreateStencilState(stencil)->frontPass);
    EXPECT_EQ(m_State.CreateStencilState(stencil), m_State.CreateStencilState(stencil));
    RasterStateDesc raster;
    raster.slopeDepthBias = 1.0f;
    EXPECT_EQ(m_State.CreateRasterState(raster), m_State.CreateRasterState(raster));
    EXPECT_NE(m_State.defaultRasterState, m_State.CreateRasterState(raster));
}

TEST(TranslateStatesGLES, EngineIndicesMapToTheirGLValues)
{
    // Holding the translator as a function pointer lets one loop cover all four translators.
    struct Row
    {
        GLenum (*translate)(uint32_t);
        uint32_t index;
        GLenum expected;
    };
    // Index 99 lies outside the compare functions and falls back to GL_ALWAYS. The blend operation
    // rows pin the ends of each run: 5 to 20 is even, 0x1500 + 15 = 0x150F, but 21 to 30 is nine
    // steps for a distance of ten, so the GL values have gaps and cannot be computed from the
    // index by one addition.
    const Row rows[] = {
        {TranslateCompareFunctionGLES, 0, GL_ALWAYS},
        {TranslateCompareFunctionGLES, 7, GL_GEQUAL},
        {TranslateCompareFunctionGLES, 99, GL_ALWAYS},
        {TranslateBlendFactorGLES, 9, GL_SRC_ALPHA_SATURATE},
        {TranslateStencilOpGLES, 7, GL_DECR_WRAP},
        {TranslateBlendOpGLES, 4, GL_MAX},
        {TranslateBlendOpGLES, 5, 0x1500},
        {TranslateBlendOpGLES, 20, 0x150F},
        {TranslateBlendOpGLES, 21, 0x9294},
        {TranslateBlendOpGLES, 30, 0x929E},
        {TranslateBlendOpGLES, 31, 0x92A0},
        {TranslateBlendOpGLES, 35, 0x92B0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, row.translate(row.index)) << row.index;
}

namespace
{
// A sparse-capable driver: 256 by 256 tiles, six sparse levels, storage and parameters accepted.
std::vector<std::tuple<GLint, GLint, GLint, GLsizei, GLsizei, GLboolean>> s_Commitments;
std::vector<std::tuple<GLint, GLint, GLint, GLsizei, GLsizei>> s_TileUploads;

// Every query gets 256, so the tile width and the tile height come out equal.
void GL_APIENTRY FakeInternalformativ(GLenum, GLenum, GLenum, GLsizei, GLint* params)
{
    *params = 256;
}
void GL_APIENTRY FakeTexParameteri(GLenum, GLenum, GLint) {}
void GL_APIENTRY FakeTexStorage2D(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}
// Six sparse levels means that levels 0 to 5 are committed tile by tile, and the tail starts at
// level 6.
void GL_APIENTRY FakeGetTexParameteriv(GLenum, GLenum, GLint* params)
{
    *params = 6;
}
void GL_APIENTRY FakeTexPageCommitment(GLenum, GLint level, GLint x, GLint y, GLint, GLsizei width, GLsizei height, GLsizei, GLboolean commit)
{
    s_Commitments.emplace_back(level, x, y, width, height, commit);
}
// The data pointer is dropped unread, so the test can pass any non-null address as pixels.
void GL_APIENTRY FakeTexSubImage2D(GLenum, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum, GLenum, const void*)
{
    s_TileUploads.emplace_back(level, x, y, width, height);
}
}

TEST_F(DeviceStateGLESTest, SparseTilesAreCommittedAndUploadedClampedToTheirLevel)
{
    // The sparse functions take no device state argument and work through this global. It is
    // cleared at the end because m_State dies with the fixture.
    gActiveDeviceStateGLES = &m_State;
    constexpr uint32_t kTexture = 4000;
    // llvmpipe has no sparse textures: a 1 by 1 tile and nothing stored.
    {
        ScopedLogCapture capture;
        // 4096 is 2 to the 12th, so 13 levels make a full chain down to 1 by 1.
        const SparseTileSizeGLES refused = CreateSparseTextureGLES(kTexture, 4096, 4096, 8, 13);
        EXPECT_EQ(1, refused.width);
        EXPECT_EQ(1, refused.height);
        // The result is ignored: this call takes up an error the refused creation may have raised,
        // so that the check in TearDown does not meet it.
        CheckGLError(m_Api, nullptr, __FILE__, __LINE__);
    }
    s_TileUploads.clear();
    m_Api.glTexSubImage2D = FakeTexSubImage2D;
    // Nothing is stored under this id yet, so the update has to return before uploading.
    UpdateSparseTextureTileGLES(kTexture, 0, 0, 0, this);
    EXPECT_TRUE(s_TileUploads.empty());

    m_Api.glGetInternalformativ = FakeInternalformativ;
    m_Api.glTexParameteri = FakeTexParameteri;
    m_Api.glTexStorage2D = FakeTexStorage2D;
    m_Api.glGetTexParameteriv = FakeGetTexParameteriv;
    m_Api.glTexPageCommitment = FakeTexPageCommitment;
    s_Commitments.clear();
    const SparseTileSizeGLES tile = CreateSparseTextureGLES(kTexture, 4096, 4096, 8, 13);
    EXPECT_EQ(256, tile.width);
    EXPECT_EQ(256, tile.height);
    // The levels past the sparse ones are committed at creation.
    ASSERT_EQ(1u, s_Commitments.size());
    // Level 6 is 4096 >> 6 = 64 texels wide, less than one tile. A single commit for it covers the
    // whole tail.
    EXPECT_EQ(6, std::get<0>(s_Commitments[0]));
    EXPECT_EQ(64, std::get<3>(s_Commitments[0]));

    // Offsets are the tile index times 256, and the size is cut to that of a small level: level 5
    // is 128 wide and level 7 is 32. The last call passes no data, so it releases its tile and
    // uploads nothing, which leaves three uploads for four updates.
    UpdateSparseTextureTileGLES(kTexture, 1, 2, 3, this);
    UpdateSparseTextureTileGLES(kTexture, 0, 0, 5, this);
    UpdateSparseTextureTileGLES(kTexture, 0, 0, 7, this);
    UpdateSparseTextureTileGLES(kTexture, 1, 1, 2, nullptr);
    ASSERT_EQ(3u, s_TileUploads.size());
    EXPECT_EQ(std::make_tuple(3, 256, 512, 256, 256), s_TileUploads[0]);
    EXPECT_EQ(std::make_tuple(5, 0, 0, 128, 128), s_TileUploads[1]);
    EXPECT_EQ(std::make_tuple(7, 0, 0, 32, 32), s_TileUploads[2]);
    // Levels 3 and 5 commit, level 7 is past the sparse levels, no data decommits.
    ASSERT_EQ(4u, s_Commitments.size());
    EXPECT_EQ(GLboolean(GL_TRUE), std::get<5>(s_Commitments[1]));
    EXPECT_EQ(5, std::get<0>(s_Commitments[2]));
    EXPECT_EQ(std::make_tuple(2, 256, 256, 256, 256, GLboolean(GL_FALSE)), s_Commitments[3]);

    // Destroying drops the sparse bookkeeping but leaves the record in the id map, so the test
    // removes the GL name, the map entry and the record itself.
    DestroySparseTextureGLES(kTexture);
    s_TileUploads.clear();
    UpdateSparseTextureTileGLES(kTexture, 0, 0, 0, this);
    EXPECT_TRUE(s_TileUploads.empty());
    GLESTexture* texture = TextureIdMapGLES::Get(kTexture);
    m_Api.DeleteTexture(texture->name);
    TextureIdMap.SetResource(kTexture, nullptr);
    VZ_DELETE(texture, kMemGfxDevice);
    gActiveDeviceStateGLES = nullptr;
}
