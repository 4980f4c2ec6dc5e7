// Compute shader assets and readback requests on the OpenGL ES 3.2 device (llvmpipe): a kernel of
// the content's compute shaders, stored and read back through its stored form, dispatched for
// real, directly and from a command buffer's replay; and a readback request, which this device
// answers with its error.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESTextureTestSupport.h"
#include "Runtime/Graphics/AsyncGPUReadbackManaged.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "VzTestPaths.h"

namespace
{
// Reads the whole file into bytes. A file that can't be opened gives an empty vector instead of an
// error, which the check on the kernel's code in LoadDoubleIndex catches.
std::vector<uint8_t> ReadContentCompute(const char* name)
{
    std::ifstream file(std::string(VZ_CONTENT_FOLDER) + "/Shaders/Compute/" + name);
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    return std::vector<uint8_t>(source.begin(), source.end());
}

// Installs the fixture's device as the global one for each test, so that shaders, buffers and
// command buffers made in a test body work on it. LoadDoubleIndex builds the shader, and ReadBack
// with DoubledIndices gives the two sides of the comparison.
class ComputeShaderGLESTest : public GLESTextureDrawTest
{
protected:
    int32_t TestAPI() const override { return 0; }
    void SetUp() override
    {
        GLESTextureDrawTest::SetUp();
        // The base set-up can leave the device null; the global device is then left as it was.
        if (m_Device != nullptr)
            SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The order matters: the test's objects go while their device is still the global one, and
        // the global pointer is cleared before the base class tears down.
        DestroyTestTextures(m_Objects);
        SetGfxDevice(nullptr);
        GLESTextureDrawTest::TearDown();
    }
    // The content's kernel "CSMain" writing twice its index into "Result", stored and read back
    // as its asset file holds it, then loaded.
    ComputeShader& LoadDoubleIndex()
    {
        // Does not stop the load when it fails; it only marks the test as failed, since a function
        // returning a reference can't use the ASSERT form.
        EXPECT_EQ(kGfxLevelES32, m_Device->GetDeviceLevel());
        ComputeShaderKernel kernel;
        kernel.name = FastPropertyName("CSMain");
        kernel.code = ReadContentCompute("DoubleIndex.compute");
        EXPECT_FALSE(kernel.code.empty());
        ComputeShaderResource result;
        result.name = FastPropertyName("Result");
        result.bindPoint = 0;
        kernel.outBuffers.push_back(result);
        // Eight threads per group along x, so the tests dispatch two groups to cover their 16
        // elements: 2 * 8 = 16.
        kernel.threadGroupSize[0] = 8;
        kernel.threadGroupSize[1] = kernel.threadGroupSize[2] = 1;
        ComputeShaderVariant stored;
        stored.targetRenderer = kGfxRendererOpenGLES3x;
        // One step below the device's own level, ES 3.2, so the tests also rely on a variant
        // stored for a lower level being usable.
        stored.targetLevel = kGfxLevelES31;
        stored.kernels.push_back(kernel);
        stored.resourcesResolved = true;

        const serialize_test::StoredForm form = serialize_test::Store(stored);
        ComputeShader& shader = MakeTestTexture<ComputeShader>(m_Objects);
        shader.SetName("DoubleIndex");
        // The slot has to exist before the read, which fills element 0 in place.
        shader.GetVariants().resize(1);
        serialize_test::ReadTolerantly(form, shader.GetVariants()[0]);
        // Comes after the read because the kernels arrive with the variant; before it the shader
        // holds one empty variant.
        shader.AwakeFromLoad(kAwakeFromLoadDefault);
        return shader;
    }
    std::vector<int32_t> ReadBack(const ComputeBuffer& buffer)
    {
        // Starts from -1, which no doubled index can be, so an element the read-back leaves
        // untouched shows up in the comparison. The 64 bytes asked for are 16 values of 4 bytes.
        std::vector<int32_t> values(16, -1);
        m_Device->GetComputeBufferData(buffer.GetBufferHandle(), values.data(), 64, 0);
        return values;
    }
    static std::vector<int32_t> DoubledIndices()
    {
        // Gives 0, 2, 4 and so on up to 30, one value for each of the 16 elements.
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < 16; ++i)
            expected.push_back(i * 2);
        return expected;
    }
    // Holds what LoadDoubleIndex creates; the reference it returns is good until TearDown destroys
    // these objects.
    std::vector<InstanceID> m_Objects;
};
} // namespace

TEST_F(ComputeShaderGLESTest, AKernelWritingTwiceItsIndexReadsBackThoseValues)
{
    // Starts before the load, so a message logged while the shader is read or awakened fails the
    // test too.
    ScopedLogCapture capture;
    ComputeShader& shader = LoadDoubleIndex();
    const int32_t index = shader.FindKernel(FastPropertyName("CSMain"));
    // An ASSERT, because the index is used for the binding and the dispatch below.
    ASSERT_EQ(0, index);

    ComputeBuffer buffer(16, 4, 0, 0);
    ASSERT_NE(nullptr, buffer.GetBufferHandle());
    ASSERT_TRUE(shader.SetBufferParam(index, FastPropertyName("Result"), buffer.GetBufferHandle(), false));
    // Two groups of 8 by 1 by 1 threads run indices 0 to 15, one for each element of the buffer.
    ASSERT_TRUE(shader.DispatchComputeShader(index, 2, 1, 1, nullptr));
    EXPECT_EQ(DoubledIndices(), ReadBack(buffer));
    // Reading entry 0 of the log is fine here: the streamed message is evaluated only when the
    // check fails, and then there is at least one entry.
    EXPECT_TRUE(capture.GetEntries().empty()) << capture.GetEntries()[0].message;
}

TEST_F(ComputeShaderGLESTest, ACommandBufferDispatchWritesTheBufferItBinds)
{
    ScopedLogCapture capture;
    ComputeShader& shader = LoadDoubleIndex();
    ComputeBuffer buffer(16, 4, 0, 0);
    ASSERT_NE(nullptr, buffer.GetBufferHandle());
    RenderingCommandBuffer* commands = RenderingCommandBuffer::Create(kMemRenderer);
    commands->SetName("Compute");
    CommandStreamWriter writer(*commands);
    // Commands carry the shader and the buffer as identifiers, where the direct test passes a
    // buffer handle. The kernel is given as index 0, the value the direct test finds for "CSMain".
    writer.Write(kRenderCommandSetComputeBufferParam,
                 rendercommand::SetComputeBufferParam{shader.GetInstanceID(), 0, FastPropertyName("Result").index, buffer.GetBufferID()});
    writer.Write(kRenderCommandDispatchCompute, rendercommand::DispatchCompute{shader.GetInstanceID(), 0, 2, 1, 1, 0, 0});
    ShaderPassContext context;
    RenderNodeQueue queue(kMemTempAlloc);
    // Writing the commands only records them; the binding and the dispatch happen in this call, in
    // the order written, so the buffer is bound before the kernel runs.
    ExecuteCommandBuffer(*commands, context, queue, 0, nullptr, kCommandBufferGraphicsQueue, nullptr);
    // The results are in the compute buffer, so the command buffer can go before they are read.
    commands->Release();
    EXPECT_EQ(DoubledIndices(), ReadBack(buffer));
    EXPECT_TRUE(capture.GetEntries().empty()) << capture.GetEntries()[0].message;
}

TEST_F(ComputeShaderGLESTest, AReadbackRequestCompletesAtTheNextUpdateWithTheDevicesError)
{
    // Four elements of 4 bytes, so the request for 16 bytes at offset 0 covers the whole buffer.
    ComputeBuffer buffer(4, 4, 0, 0);
    AsyncReadbackManager manager;
    ScopedLogCapture capture;
    const AsyncGPUReadbackRequest request = manager.RequestBuffer(&buffer, 16, 0);
    ASSERT_NE(nullptr, request.node);
    // The error is known as soon as the request is made, yet the request still counts as pending
    // until an update handles it.
    EXPECT_EQ(kReadbackError, request.node->buffer.GetStatus());
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("This GfxDevice does not support asynchronous readback", capture.GetEntries()[0].message);
    EXPECT_EQ(1u, manager.GetPendingCount());
    // The first update moves the request from pending to completed and leaves its error readable;
    // the second one hands the node to the free list. The status is therefore read before the
    // second update.
    manager.Update();
    EXPECT_EQ(1u, manager.GetCompletedCount());
    EXPECT_EQ(kReadbackError, request.node->buffer.GetStatus());
    manager.Update();
    EXPECT_EQ(1u, manager.GetFreeCount());
}
