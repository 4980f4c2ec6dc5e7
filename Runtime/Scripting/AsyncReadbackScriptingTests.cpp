// The managed callbacks of readback requests: called in the update that sees the copy complete,
// at once when set after completion, and a throwing one is logged without stopping the others.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/AsyncGPUReadbackManaged.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/ReadbackTestSupport.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
// SetUp ORs this bit into the global shader caps for the length of a test, whatever device the
// process started with.
constexpr uint32_t kComputeShaderCaps = 1u << 14;

// The managed ReadbackCallbacks class keeps its record between tests, so SetUp clears it; the
// manager and device are new for each test.
class AsyncReadbackScriptingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the bit is added, since the caps are global and TearDown must put back the
        // exact earlier value.
        m_SavedCaps = GetGraphicsCaps().shaderCaps;
        GetGraphicsCaps().shaderCaps |= kComputeShaderCaps;
        SetGfxDevice(&m_Device);
        ScriptingInvocation(TestMethod("ReadbackCallbacks", "Clear")).Invoke(nullptr);
    }
    void TearDown() override
    {
        // Requests are released while the device is still installed, so this comes before
        // SetGfxDevice(nullptr).
        m_Manager.ReleaseAll();
        SetGfxDevice(nullptr);
        GetGraphicsCaps().shaderCaps = m_SavedCaps;
    }
    // `kind` names the managed factory method; `argument` is the label to record or the
    // exception's message.
    static ScriptingObjectPtr Callback(const char* kind, const char* argument)
    {
        ScriptingInvocation make(TestMethod("ReadbackCallbacks", kind));
        make.AddString(argument);
        return make.Invoke(nullptr);
    }
    static std::string Seen()
    {
        ScriptingStringPtr text = ScriptingInvocation(TestMethod("ReadbackCallbacks", "Seen")).InvokeString(nullptr);
        // "<null>" keeps a missing answer distinct from "", which the tests read as no callback
        // run.
        return text != nullptr ? ScriptingStringToCoreString(text).c_str() : "<null>";
    }

    // Declared before the manager, so it is destroyed after it.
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
    // The throwing callback sits between two recording ones, so "third:0" shows that the update
    // carried on past the exception.
    m_Manager.SetCallback(second.node, Callback("Throwing", "readback callback failed"));
    m_Manager.SetCallback(third.node, Callback("Recording", "third"));
    EXPECT_EQ("", Seen()) << "nothing runs while the copies are in flight";

    // The capture must exist before Update, which is where the exception gets logged.
    ScopedLogCapture capture;
    m_Manager.Update();
    for (const char* name : {"first:0", "third:0"})
        EXPECT_NE(std::string::npos, Seen().find(name)) << Seen();
    // Counting matching entries also catches an exception logged twice.
    size_t thrown = 0;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        if (entry.message.find("readback callback failed") != std::string::npos)
            ++thrown;
    EXPECT_EQ(1u, thrown);

    // Completed requests are recycled by the next update; their callbacks do not run again.
    ScriptingInvocation(TestMethod("ReadbackCallbacks", "Clear")).Invoke(nullptr);
    m_Manager.Update();
    EXPECT_EQ("", Seen());
    // All three requests are free again, the one whose callback threw included.
    EXPECT_EQ(3u, m_Manager.GetFreeCount());
}

TEST_F(AsyncReadbackScriptingTest, ACallbackSetAfterCompletionRunsAtOnce)
{
    ComputeBuffer source(4, 4, 0, 0);
    const AsyncGPUReadbackRequest request = m_Manager.RequestBuffer(&source, 16, 0);
    m_Manager.Update();
    // The request must be complete but not yet recycled here, as the next Update recycles it.
    ASSERT_EQ(1u, m_Manager.GetCompletedCount());
    m_Manager.SetCallback(request.node, Callback("Recording", "late"));
    EXPECT_EQ("late:0", Seen());
    m_Manager.Update();
    EXPECT_EQ("late:0", Seen()) << "the callback is not kept for a later update";
}
