// The managed render-texture faces over the engine's bodies: the descriptor crosses whole, the
// temporaries come from the pool and the active render texture is the one bound on the device.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

namespace
{
// Keeps the bound targets so that the active render texture can be asked for.
class TargetKeepingDevice : public RecordingGfxDevice
{
public:
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    void FreeTextureID(TextureID) override {}
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override
    {
        m_ActiveColor.object = setup.color[0];
        m_ActiveDepth.object = setup.depth;
    }
    uint32_t m_LastID = 9000;
};

class RenderTextureFaces : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxRenderTextureSize = 2048;
        for (uint32_t format : {8u, 92u})
            GetGraphicsCaps().formatCaps[format] |= 1u << 4;
        SetGfxDevice(&m_Device);
        RenderBufferManager::Create();
    }
    void TearDown() override
    {
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::Destroy();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    static std::string Call(const char* method) { return AnswerText(InvokeCaller("RenderTextureFaces", method, {})); }

    TargetKeepingDevice m_Device;
    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_F(RenderTextureFaces, TheDescriptorCrossesInTheEnginesLayout)
{
    EXPECT_EQ("128x64 format 8 depth 2 flags 0xa2 vr 0 memoryless 0", Call("Descriptor"));
}

TEST_F(RenderTextureFaces, TemporariesAndTheActiveRenderTextureGoThroughThePool)
{
    EXPECT_EQ("64x32 active True back True reused True", Call("Temporaries"));
}
