// The managed callbacks of readback requests: called in the update that sees the copy complete,
// at once when set after completion, and a throwing one is logged without stopping the others;
// requests a command-buffer replay makes attach their callback or call it at once.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "Runtime/Graphics/AsyncGPUReadbackManaged.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/ReadbackTestSupport.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{

class AsyncReadbackScriptingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps().shaderCaps;
        GetGraphicsCaps().shaderCaps |= GraphicsCaps::kShaderCapsCompute;
        SetGfxDevice(&m_Device);
        ScriptingInvocation(TestMethod("ReadbackCallbacks", "Clear")).Invoke(nullptr);
    }
    void TearDown() override
    {
        m_Manager.ReleaseAll();
        SetGfxDevice(nullptr);
        GetGraphicsCaps().shaderCaps = m_SavedCaps;
    }
    static ScriptingObjectPtr Callback(const char* kind, const char* argument)
    {
        ScriptingInvocation make(TestMethod("ReadbackCallbacks", kind));
        make.AddString(argument);
        return make.Invoke(nullptr);
    }
    static std::string Seen()
    {
        ScriptingStringPtr text = ScriptingInvocation(TestMethod("ReadbackCallbacks", "Seen")).InvokeString(nullptr);
        return text != nullptr ? ScriptingStringToCoreString(text).c_str() : "<null>";
    }

    CPUReadbackDevice m_Device;
    AsyncReadbackManager m_Manager;
    uint32_t m_SavedCaps = 0;
};
} // namespace

TEST_F(AsyncReadbackScriptingTest, CallbacksRunInTheUpdateThatCompletesAndAThrowingOneStopsNoOther)
{
    ComputeBuffer source(4, 4, 0, 0);
    const AsyncGPUReadbackRequest first = m_Manager.RequestBuffer(&source, 16, 0);
    const AsyncGPUReadbackRequest second = m_Manager.RequestBuffer(&source, 8, 4);
    const AsyncGPUReadbackRequest third = m_Manager.RequestBuffer(&source, 4, 0);
    m_Manager.SetCallback(first.node, Callback("Recording", "first"));
    m_Manager.SetCallback(second.node, Callback("Throwing", "readback callback failed"));
    m_Manager.SetCallback(third.node, Callback("Recording", "third"));
    EXPECT_EQ("", Seen()) << "nothing runs while the copies are in flight";

    ScopedLogCapture capture;
    m_Manager.Update();
    for (const char* name : {"first:0", "third:0"})
        EXPECT_NE(std::string::npos, Seen().find(name)) << Seen();
    size_t thrown = 0;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        if (entry.message.find("readback callback failed") != std::string::npos)
            ++thrown;
    EXPECT_EQ(1u, thrown);

    // Completed requests are recycled by the next update; their callbacks do not run again.
    ScriptingInvocation(TestMethod("ReadbackCallbacks", "Clear")).Invoke(nullptr);
    m_Manager.Update();
    EXPECT_EQ("", Seen());
    EXPECT_EQ(3u, m_Manager.GetFreeCount());
}

TEST_F(AsyncReadbackScriptingTest, ACallbackSetAfterCompletionRunsAtOnce)
{
    ComputeBuffer source(4, 4, 0, 0);
    const AsyncGPUReadbackRequest request = m_Manager.RequestBuffer(&source, 16, 0);
    m_Manager.Update();
    ASSERT_EQ(1u, m_Manager.GetCompletedCount());
    m_Manager.SetCallback(request.node, Callback("Recording", "late"));
    EXPECT_EQ("late:0", Seen());
    m_Manager.Update();
    EXPECT_EQ("late:0", Seen()) << "the callback is not kept for a later update";
}

namespace
{
// Readback requests made by a command-buffer replay, through the global manager.
class CommandBufferReadbackTest : public AsyncReadbackScriptingTest
{
protected:
    void SetUp() override
    {
        AsyncReadbackScriptingTest::SetUp();
        CreateAsyncReadbackManager();
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer);
        m_Buffer->SetName("Readbacks");
    }
    void TearDown() override
    {
        m_Buffer->Release();
        DestroyAsyncReadbackManager();
        AsyncReadbackScriptingTest::TearDown();
    }
    void Replay()
    {
        ShaderPassContext context;
        RenderNodeQueue queue(kMemTempAlloc);
        ExecuteCommandBuffer(*m_Buffer, context, queue, 0, nullptr, kCommandBufferGraphicsQueue, nullptr);
    }
    // A buffer request whose callback the record holds directly (handle kind 2).
    static rendercommand::RequestBufferAsyncReadback BufferRecord(ComputeBuffer* buffer, int32_t size, ScriptingObjectPtr callback)
    {
        return {buffer, size, 0, ManagedGCHandle::kEmpty, kGCHandleStrong, callback};
    }

    RenderingCommandBuffer* m_Buffer = nullptr;
};
} // namespace

TEST_F(CommandBufferReadbackTest, ALiveRequestKeepsItsCallbackForTheUpdateAndAFailedOneCallsItAtOnce)
{
    ComputeBuffer source(4, 4, 0, 0);
    CommandStreamWriter writer(*m_Buffer);
    writer.Write(kRenderCommandRequestBufferAsyncReadback, BufferRecord(&source, 16, Callback("Recording", "live")));
    // Past the buffer's end: the request fails and its callback runs during the replay.
    writer.Write(kRenderCommandRequestBufferAsyncReadback, BufferRecord(&source, 32, Callback("Recording", "failed")));
    ScopedLogCapture capture;
    Replay();
    EXPECT_EQ("failed:0", Seen());
    EXPECT_EQ(1u, GetAsyncReadbackManager()->GetPendingCount());
    ScriptingInvocation(TestMethod("ReadbackCallbacks", "Clear")).Invoke(nullptr);
    GetAsyncReadbackManager()->Update();
    EXPECT_EQ("live:0", Seen());
}

TEST_F(CommandBufferReadbackTest, TheCallbackIsTheObjectBehindAGCHandleAndNoneForHandleMinusOne)
{
    ComputeBuffer source(4, 4, 0, 0);
    // A strong handle pins the callback, so the weak one the record names cannot lose its target.
    ManagedGCHandle pin;
    pin.AcquireStrong(Callback("Recording", "handle"));
    ManagedGCHandle held;
    held.Acquire(pin.m_Object, kGCHandleWeak);
    ASSERT_TRUE(held.HasTarget());
    CommandStreamWriter writer(*m_Buffer);
    // A weak handle: the record keeps no object pointer, the handle's target is the callback.
    writer.Write(kRenderCommandRequestBufferAsyncReadback,
                 rendercommand::RequestBufferAsyncReadback{&source, 8, 0, held.m_Handle, kGCHandleWeak, nullptr});
    // No handle: the request is made without a callback.
    writer.Write(kRenderCommandRequestBufferAsyncReadback,
                 rendercommand::RequestBufferAsyncReadback{&source, 4, 0, ManagedGCHandle::kEmpty, kGCHandleNone, nullptr});
    Replay();
    EXPECT_EQ(2u, GetAsyncReadbackManager()->GetPendingCount());
    GetAsyncReadbackManager()->Update();
    EXPECT_EQ("handle:0", Seen());
    held.Release();
    pin.Release();
}

TEST_F(CommandBufferReadbackTest, AFailedTextureRequestCallsItsCallbackAtOnce)
{
    rendercommand::RequestTextureAsyncReadback record = {};
    record.width = record.height = record.depth = 1;
    record.handle = ManagedGCHandle::kEmpty;
    record.kind = kGCHandleStrong;
    record.object = Callback("Recording", "texture");
    CommandStreamWriter(*m_Buffer).Write(kRenderCommandRequestTextureAsyncReadback, record);
    ScopedLogCapture capture;
    Replay();
    EXPECT_EQ("texture:0", Seen()) << "a request without a texture fails";
    EXPECT_EQ(0u, GetAsyncReadbackManager()->GetPendingCount());
}
