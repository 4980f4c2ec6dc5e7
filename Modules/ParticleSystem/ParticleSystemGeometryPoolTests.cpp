// The particle geometry buffer pool over real OpenGL ES buffers behind the threaded client: no
// chunk before the first maintenance, growth by powers of 1.5 and by count, and no pool on a
// device that is not the threaded client; and the particle renderer's device stencil states.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/ParticleSystemGeometryPool.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/Graphics/RenderBufferManager.h"

namespace
{
class ParticleGeometryPoolTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        m_Previous = GetGfxDevice();
        m_OwnsBufferManager = GetRenderBufferManagerPtr() == nullptr;
        RenderBufferManager::Create();
        m_Client = StartThreadedClientGLES(m_Device);
        SetGfxDevice(m_Client);
    }
    void TearDown() override
    {
        ReleaseParticleGeometryPool();
        ReleaseParticleGeometryPool(); // a second release finds no pool
        EXPECT_FALSE(GetParticleGeometryPoolState().exists);
        if (m_OwnsBufferManager)
            RenderBufferManager::Destroy();
        SetGfxDevice(m_Previous);
        StopThreadedClientGLES(m_Client);
        GfxDeviceGLESTest::TearDown();
    }
    // A frame boundary: both phases, the second on the render thread, waited for.
    void Frame()
    {
        m_Client->ExecuteFrameCallbacks();
        m_Client->WaitOnCPUFence(m_Client->InsertCPUFence());
    }

    GfxDevice* m_Previous = nullptr;
    bool m_OwnsBufferManager = false;
    GfxDeviceClient* m_Client = nullptr;
};

TEST_F(ParticleGeometryPoolTest, RequestsWaitForTheFirstMaintenanceAndGrowTheBufferByPowersOfOneAndAHalf)
{
    EXPECT_EQ(nullptr, AcquireGeometryChunk(*m_Client, kParticleChunkVertices, 40000).buffer);
    ParticleGeometryPoolState state = GetParticleGeometryPoolState();
    ASSERT_TRUE(state.exists);
    EXPECT_EQ(56815u, state.desiredSize[0]); // 1.5^27, truncated
    EXPECT_EQ(1u, state.desiredCount[0]);
    EXPECT_EQ(8192u, state.desiredSize[1]);
    EXPECT_FALSE(state.firstMapped[0]);

    Frame();
    state = GetParticleGeometryPoolState();
    EXPECT_EQ(56815u, state.firstSize[0]);
    EXPECT_TRUE(state.firstMapped[0]);
    EXPECT_TRUE(state.firstMapped[1]);
    const ParticleGeometryChunk chunk = AcquireGeometryChunk(*m_Client, kParticleChunkVertices, 40000);
    ASSERT_NE(nullptr, chunk.buffer);
    EXPECT_NE(nullptr, chunk.mapped);
    EXPECT_EQ(uint32_t(kParticleChunkVertices), chunk.kind);
    EXPECT_EQ(1u, chunk.marker);
    // The mapping is real memory of the whole buffer.
    static_cast<uint8_t*>(chunk.mapped)[56814] = 7;
    const ParticleGeometryChunk indices = AcquireGeometryChunk(*m_Client, kParticleChunkIndices, 100);
    EXPECT_NE(nullptr, indices.mapped);
}

TEST_F(ParticleGeometryPoolTest, ASecondRequestInOneFrameAsksForASecondBuffer)
{
    AcquireGeometryChunk(*m_Client, kParticleChunkVertices, 1000);
    Frame();
    EXPECT_NE(nullptr, AcquireGeometryChunk(*m_Client, kParticleChunkVertices, 1000).buffer);
    EXPECT_EQ(nullptr, AcquireGeometryChunk(*m_Client, kParticleChunkVertices, 1000).buffer);
    ParticleGeometryPoolState state = GetParticleGeometryPoolState();
    EXPECT_EQ(2u, state.desiredCount[0]);
    EXPECT_EQ(1u, state.entries[0]);

    Frame();
    state = GetParticleGeometryPoolState();
    EXPECT_EQ(2u, state.entries[0]);
    // The next frame serves both, each buffer once.
    Frame();
    const ParticleGeometryChunk a = AcquireGeometryChunk(*m_Client, kParticleChunkVertices, 1000);
    const ParticleGeometryChunk b = AcquireGeometryChunk(*m_Client, kParticleChunkVertices, 1000);
    ASSERT_NE(nullptr, a.buffer);
    ASSERT_NE(nullptr, b.buffer);
    EXPECT_NE(a.buffer, b.buffer);
}

// A direct device (as Metal, and OpenGL ES without the client): chunks come from the device.
class ParticleGeometryPoolDirectTest : public GfxDeviceGLESTest
{
};

TEST_F(ParticleGeometryPoolDirectTest, NoPoolIsMadeForADeviceThatIsNotTheThreadedClient)
{
    EXPECT_EQ(nullptr, AcquireGeometryChunk(*m_Device, kParticleChunkVertices, 100).buffer);
    EXPECT_FALSE(GetParticleGeometryPoolState().exists);
    // The frame callback is registered all the same.
    EXPECT_TRUE(m_Device->HasFrameCallback(&ParticleGeometryPoolFrameCallback));
    m_Device->UnregisterFrameCallback(&ParticleGeometryPoolFrameCallback);
    EXPECT_FALSE(m_Device->HasFrameCallback(&ParticleGeometryPoolFrameCallback));
}

// The renderer's mask-interaction stencil states: made when graphics start on the device, two
// different ones, forgotten with the device's resources.
TEST_F(ParticleGeometryPoolDirectTest, MaskStencilStatesComeWithTheDeviceAndGoWithItsResources)
{
    EnsureSceneGraphStarted(); // the classes' initialisation registers the callbacks
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(m_Device);
    GlobalCallbacks::Get().engineGraphicsInitialized.Invoke();
    const DeviceStencilState* inside = ParticleSystemRenderer::GetMaskStencilState(kParticleMaskVisibleInside);
    const DeviceStencilState* outside = ParticleSystemRenderer::GetMaskStencilState(kParticleMaskVisibleOutside);
    EXPECT_NE(nullptr, inside);
    EXPECT_NE(nullptr, outside);
    EXPECT_NE(inside, outside);
    EXPECT_EQ(nullptr, ParticleSystemRenderer::GetMaskStencilState(kParticleMaskNone));
    GetGfxDeviceCleanupCallbacks().Invoke();
    EXPECT_EQ(nullptr, ParticleSystemRenderer::GetMaskStencilState(kParticleMaskVisibleInside));
    SetGfxDevice(previous);
}
}
