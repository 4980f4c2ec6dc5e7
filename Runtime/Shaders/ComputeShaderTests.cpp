// Compute shaders over a device that records its compute calls: variant choice, kernel lookup,
// table limits, input validation, constant-buffer uploads, dispatch limits, compute buffers and
// the stored form of the asset.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{

// Hands out a distinct program per kernel and records dispatches and constant-buffer uploads.
class ComputeRecordingDevice : public RecordingGfxDevice
{
public:
    // Each call hands out the address of the next int in m_Programs as an opaque handle. Two
    // kernels thus never share a program, and the byte code is ignored. The array has 64 slots, so
    // one device serves at most 64 creations.
    GfxComputeProgram* CreateComputeProgram(const uint8_t*, size_t, const char* name) override
    {
        m_ProgramNames.push_back(name);
        // The name has just been pushed, so size minus one is this program's slot: the first call
        // uses slot 0.
        return reinterpret_cast<GfxComputeProgram*>(&m_Programs[m_ProgramNames.size() - 1]);
    }
    void DestroyComputeProgram(GfxComputeProgram*& program) override { program = nullptr; }
    // Handles run 100, 101, 102 and so on and start again at 100 on each call, so they are
    // distinct only within the buffers of one call.
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* handles) override
    {
        for (int32_t i = 0; i < count; ++i)
            handles[i] = 100 + i;
    }
    // Masks pile up in m_Uploads, one per call, while m_Bindings holds just the latest call's
    // bindings. The buffer contents are not recorded; tests read those from the shader's shadow
    // memory.
    void UpdateComputeConstantBuffers(int32_t count, const int32_t* handles, uint32_t dirtyMask, const uint8_t*, const uint32_t*, const uint32_t*,
                                      const int32_t* bindings) override
    {
        m_Uploads.push_back(dirtyMask);
        m_Bindings.assign(bindings, bindings + count);
    }
    void UpdateComputeResources(const GfxComputeResources& resources) override { m_TextureCount = resources.textureCount; }
    void DispatchComputeProgram(GfxComputeProgram*, uint32_t x, uint32_t y, uint32_t z) override { m_Dispatches.push_back({x, y, z}); }

    // Tests of the level-based variant choice change m_Level between lookups, so the device must
    // report the current value.
    int32_t GetDeviceLevel() const override { return m_Level; }

    int32_t m_Level = 0;
    std::vector<std::string> m_ProgramNames;
    // Only the addresses matter here. Nothing is stored in the ints.
    int m_Programs[64] = {};
    std::vector<uint32_t> m_Uploads;
    std::vector<int32_t> m_Bindings;
    std::vector<std::vector<uint32_t>> m_Dispatches;
    // Stays -1 until the first resource update, which tells a dispatch that never bound resources
    // from one that bound none.
    int32_t m_TextureCount = -1;
};

// A table entry for a kernel. The dimension matters for textures alone, so buffers leave it at -1;
// the fields not set here keep the record's own defaults.
ComputeShaderResource Resource(const char* name, int32_t bindPoint, int32_t dimension = -1)
{
    ComputeShaderResource r;
    r.name = FastPropertyName(name);
    r.bindPoint = bindPoint;
    r.texDimension = dimension;
    return r;
}

// Runs each test with compute support switched on and the recording device installed as the global
// one. Objects made through m_Objects live until TearDown, so the references returned by Load stay
// valid for the whole test.
class ComputeShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the compute bit is added, so TearDown puts back the exact bits and later
        // tests see the machine's own capabilities.
        m_SavedCaps = GetGraphicsCaps().shaderCaps;
        GetGraphicsCaps().shaderCaps |= GraphicsCaps::kShaderCapsCompute;
        SetGfxDevice(&m_Device);
        // A message logged once per process would stay silent here if an earlier test had already
        // caused it, and the comparisons of expected messages would then depend on test order.
        ClearLogMessagesOnce();
    }
    void TearDown() override
    {
        // The objects go while the recording device is still installed, so device calls made by
        // their destruction have somewhere to go.
        DestroyTestTextures(m_Objects);
        SetGfxDevice(nullptr);
        GetGraphicsCaps().shaderCaps = m_SavedCaps;
    }
    // A shader of one variant for the recording device with the given kernels, loaded.
    ComputeShader& Load(std::vector<ComputeShaderKernel> kernels, std::vector<ComputeShaderCB> buffers = {}, int32_t renderer = kGfxRendererNull)
    {
        ComputeShader& shader = MakeTestTexture<ComputeShader>(m_Objects);
        shader.SetName("Tests");
        ComputeShaderVariant variant;
        variant.targetRenderer = renderer;
        variant.kernels = std::move(kernels);
        variant.constantBuffers = std::move(buffers);
        variant.resourcesResolved = true;
        shader.GetVariants().push_back(variant);
        // The stored tables are checked during this call. A test that expects messages about them
        // must open its log capture before calling Load.
        shader.AwakeFromLoad(kAwakeFromLoadDefault);
        return shader;
    }
    static ComputeShaderKernel Kernel(const char* name)
    {
        ComputeShaderKernel kernel;
        kernel.name = FastPropertyName(name);
        // The bytes are arbitrary. The recording device does not look at them, and the storage
        // test checks that they come back unchanged.
        kernel.code = {1, 2, 3};
        return kernel;
    }
    // Texts in the order they were logged. Comparing the whole list also proves that nothing else
    // was reported.
    static std::vector<std::string> Messages(const ScopedLogCapture& capture)
    {
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.GetEntries())
            messages.push_back(entry.message);
        return messages;
    }

    ComputeRecordingDevice m_Device;
    std::vector<InstanceID> m_Objects;
    uint32_t m_SavedCaps = 0;
};

using Strings = std::vector<std::string>;

// A resource as an older writer stored it: without its generated name.
struct ResourceWithoutGeneratedName
{
    // Carries the type name of the current record, so the reader takes the stored data for a
    // ComputeShaderResource with one field fewer.
    static constexpr const char* kSerializedTypeName = "ComputeShaderResource";
    core::string name = "_Input";
    int32_t bindPoint = 3, samplerBindPoint = -1, texDimension = 2;

    // The calls fix the stored field order and names. Adding the generated name here would defeat
    // the test that uses this record.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(bindPoint, "bindPoint");
        transfer.Transfer(samplerBindPoint, "samplerBindPoint");
        transfer.Transfer(texDimension, "texDimension");
    }
};
} // namespace

// Covers both sides of the range: 0 and -1 are refused, 65535 passes and 65536 is refused. The bad
// count sits in x for some cases and in z for others, so checking one axis alone would not pass.
TEST_F(ComputeShaderTest, DispatchGroupCountsMustLieBetweenOneAnd65535)
{
    ComputeShader& shader = Load({Kernel("CSMain")});
    const int32_t kernel = shader.FindKernel(FastPropertyName("CSMain"));
    ASSERT_EQ(0, kernel);
    // The device is given the shader's name and the kernel's name joined by a dot.
    EXPECT_EQ((Strings{"Tests.CSMain"}), m_Device.m_ProgramNames);
    struct Case
    {
        int32_t x, y, z;
        std::string message;
    };
    const Case cases[] = {
        {1, 1, 0, "Thread group size must be above zero"},
        {-1, 1, 1, "Thread group size must be above zero"},
        {65535, 1, 1, ""},
        {65536, 1, 1, "Thread group count is above the maximum allowed limit. Maximum allowed thread group count is 65535."},
        {1, 1, 70000, "Thread group count is above the maximum allowed limit. Maximum allowed thread group count is 65535."},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps one case's message out of the next comparison.
        ScopedLogCapture capture;
        m_Device.m_Dispatches.clear();
        EXPECT_EQ(c.message.empty(), shader.DispatchComputeShader(kernel, c.x, c.y, c.z, nullptr)) << c.x << " " << c.z;
        EXPECT_EQ(c.message.empty() ? Strings{} : Strings{c.message}, Messages(capture));
        // A refused dispatch must stop before the device; an accepted one must reach it exactly
        // once.
        EXPECT_EQ(c.message.empty() ? 1u : 0u, m_Device.m_Dispatches.size());
    }
}

TEST_F(ComputeShaderTest, SeventeenConstantBuffersAreReportedAndTheFirstSixteenBound)
{
    ComputeShaderKernel kernel = Kernel("Many");
    std::vector<ComputeShaderCB> buffers;
    for (int32_t i = 0; i < 17; ++i)
    {
        const std::string name = "Buffer" + std::to_string(i);
        ComputeShaderCB cb;
        cb.name = FastPropertyName(name.c_str());
        cb.byteSize = 16;
        buffers.push_back(cb);
        // The kernel refers to the shader's buffers by name. Bind point i equals the buffer's
        // index, so the loop further down can compare the two directly.
        kernel.cbs.push_back(Resource(name.c_str(), i));
    }
    ScopedLogCapture capture;
    ComputeShader& shader = Load({kernel}, buffers);
    EXPECT_EQ((Strings{"There are more constant buffers (17) than the maximum supported (16) in ComputeShader 'Tests' kernel 'Many'."}),
              Messages(capture));
    const ComputeKernelRuntime* runtime = shader.GetKernel(0);
    ASSERT_NE(nullptr, runtime);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(i, runtime->cbBindPoints[i]);
    // Exceeding the limit does not disable the kernel. It still dispatches, with the buffer of
    // index 16 left out.
    ASSERT_TRUE(shader.DispatchComputeShader(0, 1, 1, 1, nullptr));
    EXPECT_EQ(16u, m_Device.m_Bindings.size());
    EXPECT_EQ(0xFFFFu, m_Device.m_Uploads.back()) << "every buffer is dirty before the first dispatch";
}

// Buffers lie one after the other in the shadow memory: Small takes bytes 0 to 15, and Huge starts
// at 16 and is cut to 65536 bytes, so the memory ends at 65552. Offsets come from stored data and
// may point anywhere, which is why each write has to be checked against these bounds.
TEST_F(ComputeShaderTest, StoredConstantBufferSizesAndOffsetsOutsideTheShadowMemoryWriteNothingThere)
{
    ComputeShaderKernel kernel = Kernel("Sized");
    ComputeShaderCB small;
    small.name = FastPropertyName("Small");
    small.byteSize = 16;
    ComputeShaderParam before;
    before.name = FastPropertyName("_Before");
    // Sixteen bytes before the first buffer, which is sixteen bytes before the shadow memory
    // itself.
    before.offset = -16;
    before.colCount = 4;
    small.params = {before};
    ComputeShaderCB huge;
    huge.name = FastPropertyName("Huge");
    huge.byteSize = 0x7FFFFFFF;
    ComputeShaderParam last;
    last.name = FastPropertyName("_Last");
    // Four bytes before the end of the cut buffer: 16 + 65532 = 65548, the value of end below.
    last.offset = ComputeKernelRuntime::kMaxConstantBufferSize - 4;
    ComputeShaderParam past;
    past.name = FastPropertyName("_Past");
    // The first byte after the cut buffer, at 16 + 65536 = 65552, which is also the size of the
    // memory.
    past.offset = ComputeKernelRuntime::kMaxConstantBufferSize;
    huge.params = {last, past};
    ScopedLogCapture capture;
    ComputeShader& shader = Load({kernel}, {small, huge});
    EXPECT_EQ((Strings{"Constant buffer 'Huge' of ComputeShader 'Tests' is 2147483647 bytes, more than the maximum supported (65536)."}),
              Messages(capture));
    EXPECT_EQ(16u, shader.GetConstantBufferOffset(1));

    // The shadow memory bytes each parameter's write changes: four at the end of the cut buffer,
    // none for an offset before its buffer or past the memory.
    const size_t total = 16 + size_t(ComputeKernelRuntime::kMaxConstantBufferSize);
    const size_t end = total - 4;
    struct Case
    {
        const char* name;
        std::vector<size_t> changed;
    };
    const Case cases[] = {{"_Before", {}}, {"_Last", {end, end + 1, end + 2, end + 3}}, {"_Past", {}}};
    // The shadow memory starts zeroed, so writing bytes of 1 shows up in the comparison; writing
    // zeros would not.
    const std::vector<uint8_t> ones(16, 1);
    for (const Case& c : cases)
    {
        const uint8_t* memory = shader.GetConstantBufferMemory();
        const std::vector<uint8_t> previous(memory, memory + total);
        // The call succeeds for every parameter the shader knows, also when no byte of it could be
        // written. The result says that the name was found, not that memory changed.
        ASSERT_TRUE(shader.SetValueParam(FastPropertyName(c.name), uint32_t(ones.size()), ones.data(), false)) << c.name;
        std::vector<size_t> changed;
        for (size_t i = 0; i < total; ++i)
            if (memory[i] != previous[i])
                changed.push_back(i);
        EXPECT_EQ(c.changed, changed) << c.name;
    }
}

// With no bytes to hold, the shader has no shadow memory and the pointer is null. Setting the
// parameter must succeed without reading or writing through it.
TEST_F(ComputeShaderTest, AParameterOfNoBytesInAnEmptyShadowMemoryIsSetWithoutTouchingIt)
{
    ComputeShaderCB empty;
    empty.name = FastPropertyName("Empty");
    ComputeShaderParam none;
    none.name = FastPropertyName("_None");
    none.colCount = 0;
    empty.params = {none};
    ComputeShader& shader = Load({Kernel("Empty")}, {empty});
    EXPECT_EQ(nullptr, shader.GetConstantBufferMemory());
    const float value = 1.0f;
    EXPECT_TRUE(shader.SetValueParam(FastPropertyName("_None"), 4, &value, false));
    // Every buffer starts dirty and no dispatch has cleared the mask, so bit 0 is set whatever the
    // call did.
    EXPECT_EQ(1u, shader.GetDirtyMask());
}

TEST_F(ComputeShaderTest, AnUnchangedValueLeavesItsBufferCleanAndASheetIntegerIsTruncated)
{
    ComputeShaderKernel kernel = Kernel("Values");
    kernel.cbs.push_back(Resource("Params", 0));
    ComputeShaderCB cb;
    cb.name = FastPropertyName("Params");
    cb.byteSize = 32;
    ComputeShaderParam scale;
    scale.name = FastPropertyName("_Scale");
    ComputeShaderParam count;
    count.name = FastPropertyName("_Count");
    // Marks the parameter as an integer, so a float from a sheet is converted rather than copied
    // bit for bit: 3.7 is stored as the integer 3.
    count.type = 1;
    count.offset = 16;
    cb.params = {scale, count};
    ComputeShader& shader = Load({kernel}, {cb});

    ShaderPropertySheet sheet;
    sheet.SetFloat(FastPropertyName("_Count").index, 0, 3.7f);
    // The dispatch writes the sheet's values into the shadow memory, uploads the dirty buffers and
    // clears the mask. The later checks rely on starting from that clean mask.
    ASSERT_TRUE(shader.DispatchComputeShader(0, 1, 1, 1, &sheet));
    int32_t stored = 0;
    std::memcpy(&stored, shader.GetConstantBufferMemory() + 16, 4);
    EXPECT_EQ(3, stored);
    EXPECT_EQ(0u, shader.GetDirtyMask());

    const float zero = 0.0f;
    // Memory already holds zero at _Scale, so the same bytes arrive again and no upload is needed.
    shader.SetValueParam(FastPropertyName("_Scale"), 4, &zero, false);
    EXPECT_EQ(0u, shader.GetDirtyMask()) << "the bytes did not change";
    const float two = 2.0f;
    shader.SetValueParam(FastPropertyName("_Scale"), 4, &two, false);
    EXPECT_EQ(1u, shader.GetDirtyMask());
}

// The kernels get the indices 0 for Sample, 1 for Count and 2 for Write, in the order they are
// passed to Load. The dispatches below use these numbers.
TEST_F(ComputeShaderTest, AMismatchingTextureDimensionFailsOnceAndUnsetInputsAreNamed)
{
    ComputeShaderKernel kernel = Kernel("Sample");
    kernel.textures.push_back(Resource("_Volume", 0, 3));
    ComputeShaderKernel counter = Kernel("Count");
    counter.outBuffers.push_back(Resource("_counterBuf", 0));
    ComputeShaderKernel writes = Kernel("Write");
    writes.outBuffers.push_back(Resource("_Result", 0));
    ComputeShader& shader = Load({kernel, counter, writes});

    ScopedLogCapture capture;
    EXPECT_FALSE(shader.DispatchComputeShader(2, 1, 1, 1, nullptr));
    // Count and Write differ only in the names of the kernel and its output buffer, yet an unbound
    // _counterBuf passes where an unbound _Result fails.
    EXPECT_TRUE(shader.DispatchComputeShader(1, 1, 1, 1, nullptr)) << "an unbound counter buffer is accepted";
    EXPECT_FALSE(shader.DispatchComputeShader(0, 1, 1, 1, nullptr));
    // Setting a texture of the wrong dimension succeeds. The mismatch is found when the kernel is
    // dispatched.
    ASSERT_TRUE(shader.SetTextureParam(0, FastPropertyName("_Volume"), TextureID(9), 2, 0, false, true));
    // Both dispatches fail, but the expected list holds the mismatch message once: the second
    // failure is silent.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(shader.DispatchComputeShader(0, 1, 1, 1, nullptr));
    EXPECT_EQ((Strings{"Compute shader (Tests): Property (_Result) at kernel index (2) is not set",
                       "Compute shader (Tests): Property (_Volume) at kernel index (0) is not set",
                       "Compute shader (Tests): Property (_Volume) at kernel index (0) has mismatching texture dimension (expected 3, got 2)"}),
              Messages(capture));
    // Binding a texture of the expected dimension is enough to recover; the earlier failure leaves
    // nothing behind that blocks the kernel.
    ASSERT_TRUE(shader.SetTextureParam(0, FastPropertyName("_Volume"), TextureID(9), 3, 0, false, true));
    EXPECT_TRUE(shader.DispatchComputeShader(0, 1, 1, 1, nullptr));
    EXPECT_EQ(1, m_Device.m_TextureCount);
}

TEST_F(ComputeShaderTest, WithoutAVariantForTheRunningRendererEveryKernelLookupFails)
{
    m_Device.SetRenderer(kGfxRendererMetal);
    ScopedLogCapture capture;
    // Load marks its variant for the null renderer, which does not match the Metal device set
    // above.
    ComputeShader& shader = Load({Kernel("CSMain")});
    EXPECT_EQ(-1, shader.FindKernel(FastPropertyName("CSMain")));
    EXPECT_EQ((Strings{"Kernel 'CSMain' not found"}), Messages(capture));
    ASSERT_EQ(2u, shader.GetVariants().size()) << "an empty variant for the renderer is appended";
    EXPECT_EQ(int32_t(kGfxRendererMetal), shader.GetVariants()[1].targetRenderer);
    EXPECT_TRUE(shader.GetVariants()[1].kernels.empty());
    // Kernels of a variant for another renderer must not reach the device, since it could not run
    // their code.
    EXPECT_TRUE(m_Device.m_ProgramNames.empty());
}

TEST_F(ComputeShaderTest, OpenGLVariantsAreChosenByLevelWithinTheirFamily)
{
    m_Device.SetRenderer(kGfxRendererOpenGLES3x);
    struct Case
    {
        int32_t deviceLevel, chosenLevel;
        size_t variants;
    };
    // Exact level first, else the highest lower level of the family (1-5 or 6-13), else a new empty one.
    for (const Case& c : {Case{5, 3, 3}, Case{3, 3, 3}, Case{7, 7, 3}, Case{9, 7, 3}, Case{1, 1, 4}})
    {
        // Among levels 2, 3 and 7, device level 5 takes 3, the highest below it in its family, and
        // level 9 takes 7. Level 1 has nothing at or below it, so a fourth variant appears
        // carrying the device's own level.
        m_Device.m_Level = c.deviceLevel;
        // Each case needs a new shader because a lookup without a match appends a variant, which
        // would change the count and the choice for the next case.
        ComputeShader& shader = MakeTestTexture<ComputeShader>(m_Objects);
        for (int32_t level : {2, 3, 7})
        {
            ComputeShaderVariant variant;
            variant.targetRenderer = kGfxRendererOpenGLES3x;
            variant.targetLevel = level;
            shader.GetVariants().push_back(variant);
        }
        EXPECT_EQ(c.chosenLevel, shader.FindComputeVariant().targetLevel) << c.deviceLevel;
        EXPECT_EQ(c.variants, shader.GetVariants().size()) << c.deviceLevel;
    }
}

TEST_F(ComputeShaderTest, ComputeBufferTargetsFollowTheTypeBits)
{
    struct Case
    {
        uint32_t type, flags;
    };
    // Type 0 gives the base flag 0x10. Types 2 and 4 add a flag to it, as in 0x10 + 0x40 = 0x50,
    // while 1, 8 and 0x100 replace it. Bits combine: 0x11 gives 0x20 + 0x10 = 0x30.
    for (const Case& c : {Case{0, 0x10}, Case{1, 0x20}, Case{2, 0x50}, Case{4, 0x90}, Case{8, 0x200}, Case{0x100, 0x100}, Case{0x11, 0x30}})
        EXPECT_EQ(c.flags, ComputeBuffer::TargetFlags(c.type)) << c.type;
    ComputeBuffer counter(4, 4, 2, 0);
    ComputeBuffer target(4, 4, 0, 0);
    ScopedLogCapture capture;
    // Offset 6 is not a multiple of 4, so the copy is refused with a message.
    ComputeBuffer::CopyCount(&counter, &target, 6);
    EXPECT_EQ((Strings{"dstOffsetBytes must be a multiple of 4"}), Messages(capture));
    EXPECT_NE(nullptr, ComputeBuffer::FindByBufferID(counter.GetBufferID()));
}

TEST_F(ComputeShaderTest, AnEmptyVariantIsStoredInTwentyBytesAndRoundTrips)
{
    ComputeShaderVariant variant;
    variant.targetRenderer = 11;
    variant.targetLevel = 3;
    const serialize_test::StoredForm form = serialize_test::Store(variant);
    // The renderer and the level come first as little-endian 32-bit integers, 11 and 3, followed
    // by twelve zero bytes for the rest of the empty variant.
    const std::vector<uint8_t> expected = {11, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, form.bytes);
    ComputeShaderVariant read;
    // Filled with other values first, so the checks prove that reading overwrites the renderer and
    // empties the kernel list rather than leaving defaults untouched.
    read.targetRenderer = -5;
    read.kernels.resize(2);
    serialize_test::ReadTolerantly(form, read);
    EXPECT_EQ(11, read.targetRenderer);
    EXPECT_EQ(3, read.targetLevel);
    EXPECT_TRUE(read.kernels.empty());
    EXPECT_FALSE(read.resourcesResolved);
}

TEST_F(ComputeShaderTest, AKernelStartsWithItsPaddedNameAndKeepsThreeGroupSizes)
{
    ComputeShaderKernel kernel = Kernel("CSMain");
    kernel.inBuffers.push_back(Resource("_Input", 2));
    kernel.threadGroupSize[0] = 64;
    kernel.threadGroupSize[1] = 1;
    kernel.threadGroupSize[2] = 1;
    const serialize_test::StoredForm form = serialize_test::Store(kernel);
    // The name is stored as a 32-bit length of 6 and its six characters, then two zero bytes that
    // bring the total from 10 up to 12, a multiple of four.
    const std::vector<uint8_t> start = {6, 0, 0, 0, 'C', 'S', 'M', 'a', 'i', 'n', 0, 0};
    EXPECT_EQ(start, std::vector<uint8_t>(form.bytes.begin(), form.bytes.begin() + 12));
    ComputeShaderKernel read;
    serialize_test::ReadTolerantly(form, read);
    EXPECT_EQ(FastPropertyName("CSMain").index, read.name.index);
    ASSERT_EQ(1u, read.inBuffers.size());
    EXPECT_EQ(2, read.inBuffers[0].bindPoint);
    // An index of -1 means no name, and it must survive the round trip as such.
    EXPECT_EQ(-1, read.inBuffers[0].generatedName.index);
    EXPECT_EQ(-1, read.inBuffers[0].backendSlot);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), read.code);
    EXPECT_EQ(64u, read.threadGroupSize[0]);
    EXPECT_EQ(1u, read.threadGroupSize[2]);
}

TEST_F(ComputeShaderTest, AResourceStoredWithoutItsGeneratedNameReadsItAsNone)
{
    ResourceWithoutGeneratedName old;
    const serialize_test::StoredForm form = serialize_test::Store(old);
    ComputeShaderResource read; // a new record: every field -1
    serialize_test::ReadTolerantly(form, read);
    EXPECT_EQ(FastPropertyName("_Input").index, read.name.index);
    EXPECT_EQ(-1, read.generatedName.index) << "the absent field keeps its default";
    // The fields stored after the place of the absent one must still land in their own members,
    // not shifted by one.
    EXPECT_EQ(3, read.bindPoint);
    EXPECT_EQ(2, read.texDimension);
}
