// The managed render-texture faces over the engine's bodies: the descriptor crosses whole, in the
// engine's field order.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Scripting/FormatQueryTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

namespace
{
// IDs of its own, so that the process-wide pool stays as other tests expect it.
class OwnIDsDevice : public RecordingGfxDevice
{
public:
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    void FreeTextureID(TextureID) override {}
    uint32_t m_LastID = 9000;
};
} // namespace

TEST(RenderTextureFaces, TheDescriptorCrossesInTheEnginesLayout)
{
    RegisterTestFormatQueries();
    OwnIDsDevice device;
    SetGfxDevice(&device);
    EXPECT_EQ("128x64 format 8 depth 2 flags 0xa2 vr 0 memoryless 0", AnswerText(InvokeCaller("RenderTextureFaces", "Descriptor", {})));
    SetGfxDevice(nullptr);
}
