// The Metal device's compute pipelines, compute programs, their constant buffers and resources,
// and direct and indirect dispatches.
#include "Runtime/GfxDevice/metal/MetalCompute.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>
#include "Platform/Metal/Metal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Bit 14 of the shader-capability bits: compute programs.
// A bind value with bit 31 set names a buffer by handle (constant buffers) or a texture
// (random-write resources); the low 31 bits hold the index.
constexpr uint32_t kBindByHandle = 0x80000000u;
// Strips the flag, so 0x80000003 becomes index 3. The value -1 has bit 31 set as well, which is
// why UpdateComputeConstantBuffers tests for -1 before it looks at the sign.
constexpr uint32_t kBindIndexMask = 0x7FFFFFFFu;
constexpr const char* kKernelName = "computeMain";

// GfxComputeProgram is only a handle type here: CreateComputeProgram casts a MetalComputeProgram
// to it and this casts it back. Null stays null, so callers test the result.
MetalComputeProgram* AsMetal(GfxComputeProgram* program)
{
    return reinterpret_cast<MetalComputeProgram*>(program);
}

// Metal takes the threads per group with each dispatch, so the sizes kept from the shader's
// trailer are passed every time.
MTLSize ThreadGroupSize(const MetalComputeProgram& program)
{
    return MTLSize{program.threadGroupSize[0], program.threadGroupSize[1], program.threadGroupSize[2]};
}
}

// The strides are an array, which std::tie would compare by address, so they are compared by bytes
// once the other members are equal. The function, layout and formats are compared as pointers:
// equal contents at two addresses make two keys, and an address must go on meaning the same
// contents while its key is in the map.
bool MetalComputeKey::operator<(const MetalComputeKey& other) const
{
    return std::tie(function, stageInputLayout, attributeFormats, indexType, firstBufferIndex) <
               std::tie(other.function, other.stageInputLayout, other.attributeFormats, other.indexType, other.firstBufferIndex) ||
           (std::tie(function, stageInputLayout, attributeFormats, indexType, firstBufferIndex) ==
                std::tie(other.function, other.stageInputLayout, other.attributeFormats, other.indexType, other.firstBufferIndex) &&
            std::memcmp(strides, other.strides, sizeof(strides)) < 0);
}

MetalComputePipelines::~MetalComputePipelines()
{
    for (auto& [key, state] : m_States)
        ReleaseEntry(key, state);
}

// The map owns one reference to the function and one to the state of each entry. The state is null
// when its build failed.
void MetalComputePipelines::ReleaseEntry(const MetalComputeKey& key, MTLComputePipelineState* state)
{
    MTLRelease(key.function);
    MTLRelease(state);
}

// Orders layouts by contents. The byte order means nothing beyond being consistent, which is all a
// sorted container needs. Whole arrays are compared, including attributes outside the mask, so
// unused slots must be filled alike for two layouts to count as equal.
bool MetalStageInputLayout::operator<(const MetalStageInputLayout& other) const
{
    if (attributeMask != other.attributeMask)
        return attributeMask < other.attributeMask;
    if (const int c = std::memcmp(offsets, other.offsets, sizeof(offsets)))
        return c < 0;
    if (const int c = std::memcmp(streams, other.streams, sizeof(streams)))
        return c < 0;
    return std::memcmp(formats, other.formats, sizeof(formats)) < 0;
}

namespace
{
// Metal's step functions of a stage input and its 32-bit index type.
constexpr uint32_t kStepConstant = 0, kStepThreadPositionInGridX = 5, kStepThreadPositionInGridXIndexed = 7;
constexpr uint32_t kStageInputIndexUInt16 = 0, kStageInputIndexUInt32 = 1;

// The patch kernel reads attribute i from buffer first + its stream; every used stream is one
// buffer layout stepping with the thread position (through the index buffer when indexed).
void FillStageInput(MTLStageInputOutputDescriptor* input, const MetalComputeKey& key)
{
    // The key carries the layout untyped; Get calls this only when it is not null.
    const MetalStageInputLayout& layout = *static_cast<const MetalStageInputLayout*>(key.stageInputLayout);
    for (int i = 0; i < MetalStageInputLayout::kAttributeCount; ++i)
    {
        if ((layout.attributeMask & (1u << i)) == 0)
            continue;
        MTLAttributeDescriptor* attribute = input->attributes[i];
        // Formats given with the key replace the layout's own.
        attribute->format = key.attributeFormats != nullptr ? key.attributeFormats[i] : layout.formats[i];
        attribute->offset = layout.offsets[i];
        // With a first buffer index of 10, an attribute on stream 2 reads buffer 12.
        attribute->bufferIndex = uint32_t(key.firstBufferIndex) + layout.streams[i];
    }
    const bool indexed = key.indexType != 0;
    for (uint32_t stream = 0; stream < 8; ++stream)
    {
        const uint8_t stride = key.strides[stream];
        const uint32_t buffer = uint32_t(key.firstBufferIndex) + stream;
        // A stride of 0xFF marks a stream that is not used, and a buffer number past the
        // descriptor's slots is skipped, so the layout array is not indexed out of range.
        if (stride == 0xFF || buffer >= uint32_t(MTLStageInputOutputDescriptor::kSlotCount))
            continue;
        MTLBufferLayoutDescriptor* slot = input->layouts[buffer];
        // Stride 0 means one value for all threads: the slot gets 16 bytes, the constant step
        // function and rate 0. A stride of 12 gives 12 bytes and rate 1, stepping by the thread's
        // x position or by the index found there.
        slot->stride = stride != 0 ? stride : 16;
        slot->stepFunction = stride == 0 ? kStepConstant : indexed ? kStepThreadPositionInGridXIndexed : kStepThreadPositionInGridX;
        slot->stepRate = stride != 0 ? 1 : 0;
    }
    if (indexed)
    {
        // An index type of 4 selects 32-bit indices, and other nonzero values select 16-bit ones.
        input->indexType = key.indexType == 4 ? kStageInputIndexUInt32 : kStageInputIndexUInt16;
        // The index buffer sits just below the first stream, so streams from 10 put it at 9. An
        // indexed key therefore needs a first buffer index of at least 1.
        input->indexBufferIndex = uint32_t(key.firstBufferIndex) - 1;
    }
}
}

// Takes over the caller's reference to key.function, whether or not the key is found. The returned
// state belongs to the map, so a caller that keeps it must retain it, as CreateComputeProgram
// does. Null means the build failed.
MTLComputePipelineState* MetalComputePipelines::Get(const MetalComputeKey& key, MTLDevice* device, bool fromDescriptor, bool labels)
{
    const auto found = m_States.find(key);
    if (found != m_States.end())
    {
        // The map holds the function already: the caller's reference goes.
        if (key.function != nullptr)
            key.function->release();
        return found->second;
    }
    MTLComputePipelineState* state = nullptr;
    MTLError error;
    // Only the descriptor path applies the label and the stage input; the other path builds from
    // the function alone.
    if (device != nullptr && fromDescriptor)
    {
        // The class is looked up by name, and the descriptor is constructed directly when the
        // lookup finds nothing.
        const MTLClass* descriptorClass = MTLClassFromName("MTLComputePipelineDescriptor");
        MTLComputePipelineDescriptor* descriptor =
            descriptorClass != nullptr ? static_cast<MTLComputePipelineDescriptor*>(descriptorClass->alloc()) : new MTLComputePipelineDescriptor();
        descriptor->setComputeFunction(key.function);
        if (labels && key.function != nullptr && !key.function->label().empty())
            descriptor->setLabel(key.function->label());
        if (key.stageInputLayout != nullptr)
            FillStageInput(descriptor->stageInputDescriptor(), key);
        state = device->newComputePipelineStateWithDescriptor(descriptor, 0, &error);
        descriptor->release();
    }
    else if (device != nullptr)
        state = device->newComputePipelineStateWithFunction(key.function, &error);
    if (state == nullptr)
    {
        const core::string message =
            FormatToString("Metal: Error creating compute pipeline state: %s\n%s\n", error.description.c_str(), error.reason.c_str());
        PrintConsoleMessage("%s", message.c_str());
    }
    // A failed build is stored too, as null. Later calls with the same key return null at once
    // instead of compiling and printing the error again, and the function's reference still has an
    // owner.
    m_States.emplace(key, state);
    return state;
}

// The map is sorted by key, not by state, so the whole map is walked and each entry holding this
// state goes. Only the map's references are released; a program that retained the state still
// holds its own.
void MetalComputePipelines::Remove(const MTLComputePipelineState* state)
{
    for (auto it = m_States.begin(); it != m_States.end();)
    {
        if (it->second != state)
        {
            ++it;
            continue;
        }
        // The key lives inside the map's node, so its function is released before the erase
        // destroys it.
        ReleaseEntry(it->first, it->second);
        it = m_States.erase(it);
    }
}

// ---- The device's compute operations ----

MTLComputeCommandEncoder* GfxDeviceMetalBase::ComputeEncoder()
{
    // Reuses the encoder SetComputeProgram opened, or else opens one on the tessellation stage's
    // command buffer. The result can be null, so callers check it. The constant-buffer table is
    // pointed at the same encoder each time.
    MTLComputeCommandEncoder* encoder = m_Context.GetOpenComputeEncoder();
    if (encoder == nullptr)
        encoder = m_Context.GetTessellationComputeEncoder();
    m_ConstantBuffers.SetEncoders(m_Context.GetRenderEncoder(), encoder);
    return encoder;
}

void GfxDeviceMetalBase::EndComputeDispatch()
{
    m_Context.EndComputeEncoder();
    // The constant-buffer table must not send to the ended encoder.
    m_ConstantBuffers.SetEncoders(m_Context.GetRenderEncoder(), nullptr);
}

void GfxDeviceMetalBase::SetComputeProgram(GfxComputeProgram* program)
{
    if (program == nullptr)
        return;
    // A Metal command buffer allows one open encoder at a time, so the render pass and any open
    // compute encoder end before the new one is made.
    EndRenderPass(true);
    m_Context.EndComputeEncoder();
    MTLComputeCommandEncoder* encoder = m_Context.GetMainComputeEncoder();
    // The new encoder has no bindings: every stage's table starts empty and the uploaded constant
    // buffers are bound again.
    m_ConstantBuffers.ResetBindings();
    m_ConstantBuffers.OnBindingsLost();
    m_ConstantBuffers.SetEncoders(nullptr, encoder);
    m_CurrentCompute = AsMetal(program);
    // A new encoder has no pipeline set. Clearing this makes UpdateComputeResources set it even
    // when the program is the same as before.
    m_LastComputePipeline = nullptr;
}

// The code is the library followed by a fixed-size trailer with the thread group size. Returns
// null without compute support, or when the library, the entry point or the pipeline cannot be
// made.
GfxComputeProgram* GfxDeviceMetal::CreateComputeProgram(const uint8_t* code, size_t size, const char* name)
{
    if (!GetGraphicsCaps().HasComputeShaders())
        return nullptr;
    // Without its trailer there is no kernel to build.
    MTLLibrary* library = code != nullptr && size >= kMetalComputeTrailerSize
                              ? CompileMetalLibrary(reinterpret_cast<const char*>(code), size - kMetalComputeTrailerSize, kMetalNoAttachmentRemap)
                              : nullptr;
    if (library == nullptr)
    {
        PrintConsoleMessage("Metal: Failed to create compute library\n");
        return nullptr;
    }
    MTLFunction* function = library->newFunctionWithName(kKernelName);
    library->release();
    if (function == nullptr)
    {
        PrintConsoleMessage("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    const bool labels = GetGraphicsCaps().metal.hasObjectLabels;
    // The label has to be set before Get, which copies it from the function to the pipeline
    // descriptor.
    if (name != nullptr && labels)
        function->setLabel(name);

    MetalComputeKey key;
    // The function's reference passes to the pipeline map with the key. That is why the failure
    // path below returns without releasing it.
    key.function = function;
    MTLComputePipelineState* pipeline = m_ComputePipelines.Get(key, m_Device, GetGraphicsCaps().metal.hasComputePipelinesFromDescriptors, labels);
    if (pipeline == nullptr)
        return nullptr;

    MetalComputeProgram* program = VZ_NEW(MetalComputeProgram, kMemGfxDevice);
    // The program holds its own reference beside the map's. DestroyComputeProgram gives up both,
    // one through Remove and one directly.
    pipeline->retain();
    program->pipeline = pipeline;
    std::memcpy(program->threadGroupSize, code + size - kMetalComputeTrailerSize, kMetalComputeTrailerSize);
    // The trailer comes with the shader's bytes: its product is taken in 64 bits, so that a size
    // whose 32-bit product wraps round to a small number is still seen as too large (printed as
    // at most the largest int).
    const uint64_t threads = uint64_t(program->threadGroupSize[0]) * program->threadGroupSize[1] * program->threadGroupSize[2];
    // A size of 65536 x 65536 x 1 is 4294967296 threads, which 32 bits would turn into 0. An
    // oversized group is only reported; the program is still created and returned.
    if (threads > pipeline->maxTotalThreadsPerThreadgroup)
        PrintConsoleMessage("Metal: Compute shader (%s) has %d threads in a threadgroup which is more than the supported max of %d in this device\n",
                            name != nullptr ? name : "",
                            int(std::min<uint64_t>(threads, uint64_t(std::numeric_limits<int>::max()))),
                            int(std::min<uint64_t>(pipeline->maxTotalThreadsPerThreadgroup, uint64_t(std::numeric_limits<int>::max()))));
    return reinterpret_cast<GfxComputeProgram*>(program);
}

// Clears the caller's pointer once the program is gone; a null program is left alone.
void GfxDeviceMetal::DestroyComputeProgram(GfxComputeProgram*& program)
{
    MetalComputeProgram* metal = AsMetal(program);
    if (metal == nullptr)
        return;
    if (m_CurrentCompute == metal)
        m_CurrentCompute = nullptr;
    // A later pipeline could be given the same address. If this pointer stayed,
    // UpdateComputeResources would take the new one for already set and skip it.
    if (m_LastComputePipeline == metal->pipeline)
        m_LastComputePipeline = nullptr;
    m_ComputePipelines.Remove(metal->pipeline);
    MTLRelease(metal->pipeline);
    VZ_DELETE(metal, kMemGfxDevice);
    program = nullptr;
}

// A binding of -1 is skipped, one of 0 or more takes its bytes from data, and one with bit 31 set
// binds an existing buffer by handle. The first pass registers the buffers filled from data and
// the second writes them or binds the handles.
void GfxDeviceMetal::UpdateComputeConstantBuffers(int32_t count, const int32_t* handles, uint32_t, const uint8_t* data, const uint32_t* sizes,
                                                  const uint32_t* offsets, const int32_t* bindings)
{
    bool used = false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (bindings[i] == -1)
            continue;
        // Registration starts at the first binding in use, so a call whose bindings are all -1
        // leaves the previous registration as it was.
        if (!used)
            m_ConstantBuffers.BeginRegistration();
        used = true;
        // The id is the size in the high 32 bits and the position in this call in the low 32: size
        // 256 at position 2 gives 0x10000000002. The position keeps buffers of equal size apart,
        // and the second pass rebuilds the same id to find them.
        if (bindings[i] >= 0)
            m_ConstantBuffers.Register(int64_t((uint64_t(sizes[i]) << 32) | uint32_t(i)), sizes[i], 0, 0, bindings[i]);
    }
    if (!used)
        return;
    MTLComputeCommandEncoder* encoder = ComputeEncoder();
    for (int32_t i = 0; i < count; ++i)
    {
        if (bindings[i] == -1)
            continue;
        if (bindings[i] >= 0)
        {
            const int32_t position = m_ConstantBuffers.Find(int64_t((uint64_t(sizes[i]) << 32) | uint32_t(i)));
            if (data != nullptr)
                m_ConstantBuffers.Write(position, 0, data + offsets[i], sizes[i]);
            continue;
        }
        BufferMetal* buffer = m_Buffers.FindBuffer(handles[i]);
        if (buffer == nullptr || buffer->GetRegion().buffer == nullptr)
            continue;
        buffer->StampFrame(GetMetalSubmittedFrame());
        const uint32_t index = uint32_t(bindings[i]) & kBindIndexMask;
        // The buffer may be a region of a larger one, so both offsets add up: a region at 4096
        // with an offset of 256 binds at 4352.
        m_ConstantBuffers.SetBinding(
            0, int32_t(index), buffer->GetRegion().buffer, uint32_t(buffer->GetRegion().offset + offsets[i]), encoder != nullptr);
    }
    m_ConstantBuffers.BindForCompute(0);
}

// Sets the pipeline, textures and buffers on the open encoder, so it belongs between
// SetComputeProgram and the dispatch. It does nothing without a current program.
void GfxDeviceMetal::UpdateComputeResources(const GfxComputeResources& resources)
{
    if (m_CurrentCompute == nullptr)
        return;
    MTLComputeCommandEncoder* encoder = ComputeEncoder();
    if (encoder == nullptr)
        return;
    if (m_CurrentCompute->pipeline != m_LastComputePipeline)
    {
        encoder->setComputePipelineState(m_CurrentCompute->pipeline);
        m_LastComputePipeline = m_CurrentCompute->pipeline;
    }

    // Starts from an empty texture table, so textures of an earlier dispatch do not stay bound in
    // units this one leaves out.
    m_TextureBindings.ResetTextureBindings(0, 0);
    for (int32_t i = 0; i < resources.textureCount; ++i)
    {
        const GfxComputeTextureBinding& texture = resources.textures[i];
        if (texture.texture.m_ID != 0)
            m_TextureBindings.BindTexture(0, texture.unit, texture.samplerUnit, -1, texture.texture.m_ID);
    }
    for (int32_t i = 0; i < resources.randomWriteCount; ++i)
    {
        const GfxComputeRandomWrite& write = resources.randomWrites[i];
        // Random writes come in two kinds in one list: textures, with bit 31 set, are bound here,
        // and buffers in the last loop. Only the low byte of the level is used, so 0x102 means
        // level 2.
        if ((uint32_t(write.binding) & kBindByHandle) != 0)
            m_TextureBindings.BindTexture(0, int32_t(uint32_t(write.binding) & kBindIndexMask), -1, write.level & 0xFF, write.texture.m_ID);
    }
    m_TextureBindings.ApplyTextureBindings(0, MetalTextureBindings::kEncoderCompute, encoder, true);

    MTLCommandBuffer* commandBuffer = m_Context.GetCurrentCommandBuffer();
    // A buffer that is not found, or has no Metal buffer yet, is passed over and its slot is not
    // touched.
    auto bindBuffer = [&](int32_t bufferID, int32_t index, bool written) {
        BufferMetal* buffer = m_Buffers.FindBuffer(bufferID);
        if (buffer == nullptr || buffer->GetRegion().buffer == nullptr)
            return;
        buffer->StampFrame(GetMetalSubmittedFrame());
        m_ConstantBuffers.SetBinding(0, index, buffer->GetRegion().buffer, uint32_t(buffer->GetRegion().offset), false);
        if (written)
            MarkBufferWrittenByGPU(*buffer);
        // Applies to buffers that are only read as well, since a buffer can carry a counter either
        // way.
        if (buffer->HasCounter())
            buffer->MarkCounterUsed(commandBuffer);
    };
    for (int32_t i = 0; i < resources.bufferCount; ++i)
        bindBuffer(resources.buffers[i].bufferID, resources.buffers[i].binding, false);
    for (int32_t i = 0; i < resources.randomWriteCount; ++i)
    {
        const GfxComputeRandomWrite& write = resources.randomWrites[i];
        if ((uint32_t(write.binding) & kBindByHandle) == 0)
            bindBuffer(write.bufferID, write.binding, true);
    }
    // Comes after the last SetBinding, so that the flush covers every buffer recorded above.
    m_ConstantBuffers.Flush(0, 0);
}

// The counts are thread groups, not threads: 4 x 4 x 1 groups of 8 x 8 x 1 run 32 x 32 threads.
// The program argument supplies only the group size; the pipeline is the one
// UpdateComputeResources set. The encoder ends here, so the next dispatch has to start again from
// SetComputeProgram.
void GfxDeviceMetal::DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z)
{
    MetalComputeProgram* metal = AsMetal(program);
    if (metal == nullptr)
        return;
    if (MTLComputeCommandEncoder* encoder = ComputeEncoder())
        encoder->dispatchThreadgroups(MTLSize{x, y, z}, ThreadGroupSize(*metal));
    EndComputeDispatch();
}

void GfxDeviceMetal::DispatchComputeProgramIndirect(GfxComputeProgram* program, GfxBuffer* arguments, uint32_t offset)
{
    MetalComputeProgram* metal = AsMetal(program);
    if (metal == nullptr)
        return;
    // Without an argument buffer nothing is dispatched, but the encoder is still ended at the
    // bottom.
    BufferMetal* buffer = arguments != nullptr ? m_Buffers.FindBuffer(arguments->GetBufferID()) : nullptr;
    if (buffer != nullptr && buffer->GetRegion().buffer != nullptr)
    {
        const MetalBufferAllocation& region = buffer->GetRegion();
        if (GetGraphicsCaps().metal.hasNativeIndirectDraws)
        {
            buffer->StampFrame(GetMetalSubmittedFrame());
            if (MTLComputeCommandEncoder* encoder = ComputeEncoder())
                encoder->dispatchThreadgroupsWithIndirectBuffer(region.buffer, region.offset + offset, ThreadGroupSize(*metal));
        }
        else if (region.contents != nullptr && uint64_t(offset) + 3 * sizeof(uint32_t) <= region.size)
        {
            // The counts are read where the GPU would read them; arguments past the buffer's end
            // are not read.
            uint32_t counts[3];
            // The check above adds in 64 bits, so a large offset cannot wrap round. In a region of
            // 32 bytes, offset 20 fits exactly (20 + 12) and 24 does not. The contents pointer is
            // that of the whole buffer, hence the region's offset is added.
            std::memcpy(counts, region.contents + region.offset + offset, sizeof(counts));
            // Three zero counts mean no work, so no encoder is asked for.
            if ((counts[0] | counts[1] | counts[2]) != 0)
                if (MTLComputeCommandEncoder* encoder = ComputeEncoder())
                    encoder->dispatchThreadgroups(MTLSize{counts[0], counts[1], counts[2]}, ThreadGroupSize(*metal));
        }
    }
    EndComputeDispatch();
}
