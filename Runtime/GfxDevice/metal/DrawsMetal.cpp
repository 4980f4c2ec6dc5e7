/*
 * Draw calls are turned into Metal encoder commands, with render state sent only when it changed.
 * The state setters merely record a value and raise a dirty flag; PrepareDraw later finds the
 * pipeline, gets the encoder and sends what is dirty, and it must succeed before anything is
 * drawn. After it, vertex streams and constants are bound per range and the draw is issued,
 * directly, from an argument buffer, or as patches whose control points a compute kernel writes
 * first. Buffers used by a draw are stamped with the submitted frame, which makes BeginBufferWrite
 * send later CPU writes elsewhere. AfterDrawCall closes each public draw, once for a whole batch.
 */
#include "Runtime/GfxDevice/metal/DrawsMetal.h"
#include <algorithm>
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/SRPBatch.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalPipelineCache.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/GfxDevice/metal/MetalTextureBindings.h"
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
constexpr uint32_t kIndexTypeUInt16 = 0, kIndexTypeUInt32 = 1;
constexpr uint32_t kWindingClockwise = 0, kWindingCounterClockwise = 1;
constexpr uint32_t kDepthClipModeClip = 0, kDepthClipModeClamp = 1;
constexpr uint32_t kFillModeFill = 0, kFillModeLines = 1;
// Metal's patch type of four-sided patches.
constexpr uint64_t kPatchTypeQuad = 2;
// The index buffer's format value of 32-bit indices.
constexpr uint32_t kIndexFormat32 = 4;
// The program stages textures are bound for.
constexpr int32_t kStageVertex = 1, kStageFragment = 2;

// The cast is unchecked, so each buffer handed to these draws must be a BufferMetal. Null stays
// null, and callers test for it afterwards.
BufferMetal* AsMetal(GfxBuffer* buffer)
{
    return static_cast<BufferMetal*>(buffer);
}

// A format of 0 means the caller left it open; the stride in the buffer's descriptor then stands
// in, so a stride of 4 selects 32-bit indices.
uint32_t IndexFormatOf(GfxBuffer* indexBuffer, uint32_t given)
{
    if (given == 0 && indexBuffer != nullptr)
        return indexBuffer->GetDesc().stride;
    return given;
}

// Whatever is not the 32-bit value counts as 16-bit, 0 included.
uint32_t IndexType(uint32_t format)
{
    return format == kIndexFormat32 ? kIndexTypeUInt32 : kIndexTypeUInt16;
}

// Where the data starts within the Metal buffer: the region's place plus the counter in front of
// the data. A compute-style buffer whose region lies at 256 has its data at 260.
size_t DataOffset(const BufferMetal& buffer)
{
    return size_t(buffer.GetCounterPrefix()) + buffer.GetRegion().offset;
}

// PrepareDraw puts this answer into the depth-stencil key; a format not listed is treated as
// having no stencil.
bool IsStencilPixelFormat(uint32_t format)
{
    return format == 253 || format == 260 || format == 261;
}
}

// The results are MTLPrimitiveType values. Topologies 0 and 2 both draw as triangle lists,
// although GetTopologyPrimitiveCount counts them differently.
uint32_t GetMetalPrimitiveType(uint32_t topology)
{
    switch (topology)
    {
        case 0: return 3;
        case 1: return 4;
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        case 5: return 0;
        default: return 3;
    }
}

// Feeds the statistics only. Incomplete primitives are dropped: 10 vertices of topology 2 make two
// groups of four and so 4 triangles, and a strip of 5 makes 3.
uint32_t GetTopologyPrimitiveCount(uint32_t topology, uint32_t n)
{
    switch (topology)
    {
        case 0: return n / 3;
        // The test comes before the subtraction because n is unsigned: n = 1 would wrap to a huge
        // count.
        case 1: return n < 2 ? 0 : n - 2;
        case 2: return n / 4 * 2;
        case 3: return n / 2;
        case 4: return n == 0 ? 0 : n - 1;
        case 5: return n;
        default: return 0;
    }
}

// Maps the engine's function number to an MTLCompareFunction. Numbers 0 and 8 and those out of
// range all give 7, which always passes.
uint32_t GetMetalStencilCompare(uint8_t function)
{
    static const uint32_t kTable[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
    return function < 9 ? kTable[function] : 7;
}

// Differs from the stencil table in that less and greater trade places, as do their "or equal"
// forms: function 2 gives 4 here but 1 for stencil. Depth is thus compared the other way round,
// and the negated depth bias in PrepareDraw belongs with that. Change both together or neither.
uint32_t GetMetalDepthCompare(uint8_t function)
{
    static const uint32_t kTable[9] = {7, 0, 4, 2, 6, 1, 5, 3, 7};
    return function < 9 ? kTable[function] : 7;
}

// Builds the state from a temporary descriptor that is released before returning. The state itself
// comes from a "new" method, so the caller owns the reference. A null device gives null.
MTLDepthStencilState* CreateMetalDepthStencilState(MTLDevice* device, const DepthStencilKey& key)
{
    if (device == nullptr)
        return nullptr;
    MTLDepthStencilDescriptor* descriptor = new MTLDepthStencilDescriptor();
    // Without a stencil attachment both faces keep the descriptor's defaults, whatever the stencil
    // state says.
    if (key.hasStencilAttachment != 0 && key.stencil != nullptr)
    {
        const StencilStateDesc& stencil = *key.stencil;
        auto fill = [&](MTLStencilDescriptor* face, const StencilStateDesc::Face& from) {
            face->stencilCompareFunction = GetMetalStencilCompare(from.func);
            face->stencilFailureOperation = from.fail;
            face->depthFailureOperation = from.depthFail;
            face->depthStencilPassOperation = from.pass;
            // The masks belong to the state as a whole, so both faces get the same ones; only the
            // function and the operations differ per face.
            face->readMask = stencil.readMask;
            face->writeMask = stencil.writeMask;
        };
        // Function 0 marks a face as unset, and it keeps the descriptor's defaults.
        if (stencil.front.func != 0)
            fill(descriptor->frontFaceStencil, stencil.front);
        if (stencil.back.func != 0)
            fill(descriptor->backFaceStencil, stencil.back);
    }
    if (key.depth != nullptr)
    {
        descriptor->depthCompareFunction = GetMetalDepthCompare(key.depth->depthFunc);
        // Depth writes need an attachment to go to, so the state's own flag is not enough.
        descriptor->depthWriteEnabled = key.hasDepthAttachment != 0 && key.depth->depthWrite != 0;
    }
    descriptor->setLabel("DepthState");
    MTLDepthStencilState* state = device->newDepthStencilStateWithDescriptor(descriptor);
    descriptor->release();
    return state;
}

// ---- State ----

void GfxDeviceMetalBase::SetRasterState(const DeviceRasterState* state)
{
    // The pointers are compared, not the contents: a state changed in place would go unnoticed.
    // The object must also stay alive, since PrepareDraw reads it later through this pointer.
    if (state == m_RasterState)
        return;
    m_RasterState = state;
    m_RasterDirty = true;
}

void GfxDeviceMetalBase::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_DepthState)
        return;
    m_DepthState = state;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    // The reference value shares the dirty flag with the state because PrepareDraw sends the two
    // together; a new reference alone has to raise it as well.
    if (state == m_StencilState && stencilRef == m_StencilRef)
        return;
    m_StencilState = state;
    m_StencilRef = stencilRef;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetInvertCulling(bool invert)
{
    if (invert == m_State.invertCulling)
        return;
    m_State.invertCulling = invert;
    m_State.stateDirty = true;
    // The winding sent in PrepareDraw depends on this value, so the raster state has to go out
    // again.
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetForceCullMode(int32_t cullMode)
{
    if (cullMode == m_State.forceCullMode)
        return;
    // A value of -1 means that nothing is forced and the raster state's own cull mode applies.
    m_State.forceCullMode = cullMode;
    m_State.stateDirty = true;
    m_RasterDirty = true;
}

void GfxDeviceMetalBase::SetWireframe(bool enable)
{
    if (enable == m_Wireframe)
        return;
    // Only the flag changes here. The fill mode reaches the encoder with the next PrepareDraw,
    // which is why DrawTessellated also sets it on the encoder directly.
    m_Wireframe = enable;
    m_RasterDirty = true;
}

void GfxDeviceMetalBase::SetOddNegativeScale(bool mirrored)
{
    if (mirrored == m_OddNegativeScale)
        return;
    m_OddNegativeScale = mirrored;
    // A mirrored transform turns triangles round on screen, so the winding must be worked out
    // again.
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxThreadableDevice::SetGlobalDepthBias(bias, slopeBias);
    // The raster state is marked each time, without comparing, because the bias is sent as part of
    // it.
    m_RasterDirty = true;
}

void GfxDeviceMetalBase::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_State.invertProjection)
        return;
    GfxThreadableDevice::SetInvertProjectionMatrix(invert);
    GetStereoSupport().InvertProjection();
    // Both groups read the inverted projection: the raster state for its winding, the
    // depth-stencil state as part of its cache key.
    m_RasterDirty = m_DepthStencilDirty = true;
}

// A new Metal encoder starts with default state and no pipeline. Forgetting the last pipeline and
// raising both flags makes the next PrepareDraw send everything again; without it the "unchanged"
// tests would skip state the new encoder has never seen.
void GfxDeviceMetalBase::RenderEncoderOpened()
{
    m_LastPipeline = nullptr;
    m_RasterDirty = m_DepthStencilDirty = true;
}

// ---- Preparing a draw ----

namespace
{
struct DepthStencilCreation
{
    MTLDevice* device;
};
// The cache calls this when it has to make a state. The user data points to a struct on
// PrepareDraw's stack, so it is good only while the cache lookup runs.
MTLDepthStencilState* CreateForCache(const DepthStencilKey& key, void* userData)
{
    return CreateMetalDepthStencilState(static_cast<DepthStencilCreation*>(userData)->device, key);
}
}

// Finds the pipeline for the current programs and reports where vertex streams begin. Without a
// Metal vertex program the answer is returned as constructed; a missing fragment program is passed
// on as null. PrepareDraw uses this only when no lookup function has been installed.
MetalPipelineAnswer GfxDeviceMetalBase::LookUpPipeline(const MetalPipelineRequest& request, const uint32_t* strides, int32_t streamCount)
{
    MetalPipelineAnswer answer;
    GpuProgramMetal* vertex = dynamic_cast<GpuProgramMetal*>(m_CurrentPrograms[1]);
    const GpuProgramMetal* fragment = dynamic_cast<const GpuProgramMetal*>(m_CurrentPrograms[2]);
    if (vertex == nullptr)
        return answer;
    // Vertex streams follow the buffer slots the vertex program's constant buffers take.
    uint32_t base = 0;
    if (const GpuProgramParameters* parameters = m_CurrentParameters[1])
        for (const GpuProgramParameters::ConstantBuffer& buffer : parameters->GetConstantBuffers())
            base = std::max(base, uint32_t(std::max(0, buffer.m_BindIndex)) + 1);
    answer.tessellated = vertex->GetPatchType() != 0;
    answer.firstVertexBuffer = base;
    const metal::PipeKey key = metal::MakePipeKey(vertex,
                                                  fragment,
                                                  static_cast<const VertexDeclarationMetal*>(request.declaration),
                                                  request.blend,
                                                  strides,
                                                  streamCount,
                                                  request.formatIndex,
                                                  uint16_t(base),
                                                  request.attachmentRemap,
                                                  answer.tessellated);
    answer.pipeline = vertex->GetPipelineState(key);
    return answer;
}

// Returns true once the encoder holds the pipeline and all dirty state. On false the caller must
// not draw. The answer is filled in either way, and carries the first vertex slot and the
// tessellation flag that the draw needs afterwards.
bool GfxDeviceMetalBase::PrepareDraw(VertexDeclaration* declaration, GfxBuffer* const* buffers, const uint32_t* strides, int32_t streamCount,
                                     bool beforeDraw, MetalPipelineAnswer& answer)
{
    bool hasDepth = false, hasStencil = false;
    if (const RenderSurfaceMetal* depth = static_cast<const RenderSurfaceMetal*>(m_Targets.depth))
        if (!HasNoOwnTextures(depth) && depth->texture != nullptr && depth->texture->pixelFormat() != 0)
        {
            hasDepth = true;
            hasStencil = IsStencilPixelFormat(depth->texture->pixelFormat());
        }

    MetalPipelineRequest request;
    request.declaration = declaration;
    request.blend = reinterpret_cast<const BlendStateDesc*>(m_BlendState);
    uint32_t streamStrides[metal::kPipeKeyStreamCount] = {};
    // The clamp keeps the loop inside the fixed stride array, even for a negative or oversized
    // count.
    streamCount = std::clamp(streamCount, 0, metal::kPipeKeyStreamCount);
    for (size_t i = 0; i < sizeof(request.strides) && int32_t(i) < streamCount; ++i)
    {
        // Explicit strides win; otherwise each stream uses its buffer's descriptor, and a missing
        // buffer gives 0.
        streamStrides[i] = strides != nullptr ? strides[i] : buffers != nullptr && buffers[i] != nullptr ? buffers[i]->GetDesc().stride : 0;
        request.strides[i] = uint8_t(streamStrides[i]);
    }
    request.formatIndex = m_Context.GetFormatSetIndex();
    request.attachmentRemap = m_Context.GetAttachmentRemap();
    answer = m_PipelineLookup != nullptr ? m_PipelineLookup(request, m_PipelineLookupData) : LookUpPipeline(request, streamStrides, streamCount);
    // Leaving here comes before BeforeDrawCall and before any encoder is asked for, so a draw
    // without a pipeline changes no encoder state.
    if (answer.pipeline == nullptr)
        return false;

    // DrawSRPBatch passes false because it has already called this once for all of its items.
    if (beforeDraw)
        BeforeDrawCall();
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    if (encoder == nullptr)
        return false;
    // The pipeline is sent only when it differs from the last one on this encoder.
    // RenderEncoderOpened clears the remembered value, so the first draw on a new encoder always
    // sends it.
    if (answer.pipeline != m_LastPipeline)
    {
        encoder->setRenderPipelineState(answer.pipeline);
        m_LastPipeline = answer.pipeline;
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        const DepthStencilKey key = MakeDepthStencilKey(reinterpret_cast<const DepthStateDesc*>(m_DepthState),
                                                        reinterpret_cast<const StencilStateDesc*>(m_StencilState),
                                                        m_State.invertProjection,
                                                        hasDepth,
                                                        hasStencil);
        DepthStencilCreation creation{m_Device};
        MTLDepthStencilState* state = m_DepthStencilCache.Get(key, &CreateForCache, &creation);
        // Without a depth attachment no state is set, but the stencil reference is still sent and
        // the flag stays cleared. A later encoder raises it again.
        if (hasDepth && state != nullptr)
            encoder->setDepthStencilState(state);
        encoder->setStencilReferenceValue(uint32_t(m_StencilRef));
    }
    // While there is no raster state the flag stays raised, so the first state to arrive is sent.
    if (m_RasterState != nullptr && m_RasterDirty)
    {
        m_RasterDirty = false;
        const RasterStateDesc& raster = *reinterpret_cast<const RasterStateDesc*>(m_RasterState);
        encoder->setCullMode(uint32_t(m_State.forceCullMode != -1 ? m_State.forceCullMode : raster.cullMode));
        // Each of the three switches turns the winding round, and two of them cancel out: a
        // mirrored object alone is counter-clockwise, while a mirrored object under an inverted
        // projection is clockwise again. Inverted culling then flips that result once more.
        const bool flipped = m_OddNegativeScale != m_State.invertProjection;
        encoder->setFrontFacingWinding(flipped != m_State.invertCulling ? kWindingCounterClockwise : kWindingClockwise);
        // The state's bias and the global bias are added, then negated to match the reversed depth
        // comparison: 2 from the state and 1 global are sent as -3.
        encoder->setDepthBias(-(float(raster.depthBias) + m_State.depthBias), -(raster.slopeDepthBias + m_State.slopeDepthBias), 0.0f);
        // The clip mode is touched only where the device supports it.
        if (GetGraphicsCaps().metal.hasDepthClipMode)
            encoder->setDepthClipMode(raster.depthClip != 0 ? kDepthClipModeClip : kDepthClipModeClamp);
        encoder->setTriangleFillMode(m_Wireframe ? kFillModeLines : kFillModeFill);
    }
    return true;
}

// Stream i goes to slot firstVertexBuffer + i, the numbering the pipeline was looked up with. It
// runs once per range, because the base vertex is part of the byte offset.
void GfxDeviceMetalBase::BindVertexStreams(const MetalPipelineAnswer& answer, GfxBuffer* const* buffers, const uint32_t* strides, int32_t streamCount,
                                           uint32_t baseVertex, bool offsets)
{
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    if (encoder == nullptr || buffers == nullptr)
        return;
    const int32_t frame = GetMetalSubmittedFrame();
    for (int32_t i = 0; i < streamCount; ++i)
    {
        BufferMetal* buffer = AsMetal(buffers[i]);
        // An empty stream is passed over but keeps its slot number, so the streams after it do not
        // shift.
        if (buffer == nullptr || buffer->GetRegion().buffer == nullptr)
            continue;
        const uint32_t stride = strides != nullptr ? strides[i] : buffer->GetDesc().stride;
        // With a region at 256, no counter, a stride of 32 and base vertex 10, the stream starts
        // at 256 + 320 = 576.
        const size_t offset = offsets ? DataOffset(*buffer) + size_t(stride) * baseVertex : 0;
        encoder->setVertexBuffer(buffer->GetRegion().buffer, offset, answer.firstVertexBuffer + uint32_t(i));
        // The stamp tells BeginBufferWrite that this frame reads the region, so a multi-buffered
        // buffer takes a fresh one for its next write.
        buffer->StampFrame(frame);
    }
}

// Hands the first instance and the instance count to programs that ask for them. It has to run
// before the draw of its range, since each range has its own numbers.
void GfxDeviceMetalBase::WriteDrawCallInfo(uint32_t firstInstance, uint32_t instanceCount)
{
    // A negative position means there is no place for the values, and nothing is written.
    const int32_t position = m_ConstantBuffers.GetDrawCallInfoPosition();
    if (position < 0)
        return;
    const uint32_t info[4] = {firstInstance, instanceCount, 0, 0};
    m_ConstantBuffers.Write(position, 0, info, sizeof(info));
    m_ConstantBuffers.FlushPerDrawBlock();
}

// The products are taken in 64 bits, so large instance counts do not wrap. A triangle list of 36
// indices drawn twice adds 2 * 12 = 24 triangles. Callers set batch for the first range only, so a
// draw of several ranges counts as one batch but several draw calls.
void GfxDeviceMetalBase::CountDraw(uint32_t topology, uint32_t count, uint32_t vertices, uint32_t instances, bool batch)
{
    GfxDeviceStats::Counters& counters = MutableFrameStats().counters;
    ++counters.drawCalls;
    counters.triangles += uint64_t(instances) * GetTopologyPrimitiveCount(topology, count);
    counters.vertices += uint64_t(instances) * vertices;
    if (batch)
        ++counters.batches;
}

// ---- Draws ----

namespace
{
// A batch binding word: bit 25 binds for the vertex stage at the index in bits 4-7, bit 26 for the
// fragment stage at the index in bits 8-11.
void BindBatchBuffer(MTLRenderCommandEncoder* encoder, uint32_t word, MTLBuffer* buffer, size_t offset)
{
    if ((word & (1u << 25)) != 0)
        encoder->setVertexBuffer(buffer, offset, (word >> 4) & 0xF);
    if ((word & (1u << 26)) != 0)
        encoder->setFragmentBuffer(buffer, offset, (word >> 8) & 0xF);
}

// Null means the item is drawn without instancing. DrawSRPBatch asks this in its size pass, its
// skip path and its draw path, and all three must agree or the cursors drift apart.
RefCountedBatchData* InstanceData(const GfxSRPBatch& batch, uint32_t item)
{
    return batch.instanceBinding != 0 && batch.instanceData != nullptr ? batch.instanceData[item] : nullptr;
}

// Instance data is copied in chunks whose byte count a 32-bit size can hold.
uint32_t ChunkElements(const RefCountedBatchData& data)
{
    // Entries of size 0 would divide by zero, so they form a single chunk. With 64-byte entries a
    // chunk holds up to 67108863 of them.
    return data.GetEntrySize() == 0 ? data.GetEntryCount() : std::max(1u, 0xFFFFFFFFu / data.GetEntrySize());
}
// Sums the chunks with each rounded up to 64 bytes: 3 entries of 48 bytes are 144 and take 192.
// DrawSRPBatch advances its write position by the same rounding; if the two differed, the copies
// would run out of step with the reservation.
uint64_t ChunkedBytes(const RefCountedBatchData& data)
{
    uint64_t bytes = 0;
    for (uint32_t first = 0; first < data.GetEntryCount(); first += ChunkElements(data))
    {
        const uint32_t count = std::min(ChunkElements(data), data.GetEntryCount() - first);
        bytes += (uint64_t(count) * data.GetEntrySize() + 63) / 64 * 64;
    }
    return bytes;
}
}

// Calls the given draw once outside multi-pass stereo, and otherwise once per active eye, so it
// may run twice or not at all. The callable must therefore hold only what may be repeated.
template<typename Issue>
void GfxDeviceMetalBase::ForEachEyePass(Issue&& issue)
{
    if (m_State.stereoMode != 1)
    {
        issue();
        return;
    }
    // Multi-pass stereo: the current eye, then the other one, each when active.
    const int32_t eye = GetStereoSupport().GetCurrentEye();
    if (IsStereoEyeActive(eye, false))
        issue();
    // The eye asked about is the one from before the switch; the second argument asks for its
    // partner.
    if (IsStereoEyeActive(eye, true))
    {
        GetStereoSupport().SwitchEye();
        // The new eye's constants must reach the vertex and fragment stages before its draw, or it
        // would repeat the first eye's view.
        m_ConstantBuffers.Flush(1, 2);
        issue();
    }
}

// Packs the parameters into one struct that lives on this stack, so the stereo support may use it
// only during the call. Nothing happens without a vertex declaration.
void GfxDeviceMetalBase::DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers,
                                                const uint32_t* strides, int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount,
                                                VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return;
    StereoDrawArgs args;
    args.indexBuffer = indexBuffer;
    args.indexStride = indexStride;
    args.vertexBuffers = vertexBuffers;
    args.strides = strides;
    args.streamCount = streamCount;
    args.ranges = ranges;
    args.rangeCount = rangeCount;
    args.declaration = declaration;
    // DrawBuffersInstanced takes the same arguments and does not call AfterDrawCall itself; that
    // is done here once, after the stereo support returns.
    GetStereoSupport().DrawBuffers(args);
    AfterDrawCall();
}

// The instanced flag becomes a shift of the instance count: 1 doubles it, so one draw covers both
// eyes. When PrepareDraw fails, all ranges are dropped.
void GfxDeviceMetalBase::DrawBuffersInstanced(const StereoDrawArgs& args, bool instanced)
{
    MetalPipelineAnswer answer;
    if (!PrepareDraw(args.declaration, args.vertexBuffers, args.strides, args.streamCount, true, answer))
        return;
    if (answer.tessellated)
        DrawTessellated(args, instanced ? 1 : 0, answer);
    else
        DrawRanges(args, instanced ? 1 : 0, answer);
}

// Expects PrepareDraw to have succeeded with the same declaration and streams, as it sends no
// pipeline or state of its own.
void GfxDeviceMetalBase::DrawRanges(const StereoDrawArgs& args, uint32_t instanceShift, const MetalPipelineAnswer& answer)
{
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    BufferMetal* index = AsMetal(args.indexBuffer);
    const uint32_t format = IndexFormatOf(args.indexBuffer, args.indexStride);
    const int32_t frame = GetMetalSubmittedFrame();
    for (int32_t r = 0; r < args.rangeCount; ++r)
    {
        const DrawBuffersRange& range = args.ranges[r];
        // A count of 0 means a plain draw and is raised to 1. The program is told the count before
        // the stereo shift, while Metal gets the shifted one below.
        WriteDrawCallInfo(range.firstInstance, std::max(range.instanceCount, 1u));
        BindVertexStreams(answer, args.vertexBuffers, args.strides, args.streamCount, range.baseVertex, true);
        // Constants for the vertex and fragment stages go out last, just before the draw that
        // reads them.
        m_ConstantBuffers.Flush(1, 2);
        // Three instances with a shift of 1 are drawn as 6.
        const uint32_t instances = std::max(range.instanceCount, 1u) << instanceShift;
        const uint32_t primitive = GetMetalPrimitiveType(range.topology);
        if (index != nullptr && index->GetRegion().buffer != nullptr)
        {
            encoder->drawIndexedPrimitives(
                primitive, range.indexCount, IndexType(format), index->GetRegion().buffer, DataOffset(*index) + range.firstIndexByte, instances);
            index->StampFrame(frame);
        }
        else
            encoder->drawPrimitives(primitive, range.firstVertex, range.vertexCount, instances);
        const uint32_t count = index != nullptr ? range.indexCount : range.vertexCount;
        CountDraw(range.topology, count, range.vertexCount, instances, r == 0);
    }
}

// Builds the layout through which the tessellation kernel reads its vertex streams. Equal layouts
// share one entry in the set, so the returned pointer can serve as part of the pipeline key in
// DrawTessellatedPatches. A null declaration gives null, as in procedural draws.
const MetalStageInputLayout* GfxDeviceMetalBase::GetTessellationLayout(const VertexDeclaration* declaration, const GpuProgramMetal& program)
{
    const VertexDeclarationMetal* metal = static_cast<const VertexDeclarationMetal*>(declaration);
    if (metal == nullptr)
        return nullptr;
    // Each channel the program reads is the attribute its binding names.
    MetalStageInputLayout layout;
    const VertexChannelsInfo& channels = metal->GetLayout();
    for (int channel = 0; channel < VertexChannelsInfo::kChannelCount && channel < GpuProgram::kBindingIntegerCount; ++channel)
    {
        const int32_t attribute = program.m_BindingIntegers[channel];
        // Channels the program does not read, and those bound outside the attribute range, leave
        // no trace. The range test also protects the shift and the array writes below.
        if ((program.m_VertexChannelMask & (1u << channel)) == 0 || attribute < 0 || attribute >= MetalStageInputLayout::kAttributeCount)
            continue;
        const VertexChannelsInfo::Channel& record = channels.channels[channel];
        layout.attributeMask |= 1u << attribute;
        layout.offsets[attribute] = record.offset;
        layout.streams[attribute] = record.stream;
        layout.formats[attribute] = uint8_t(GetMetalVertexFormat(record.format, record.dimension & 0xF));
    }
    // An insert that finds an equal layout returns the existing one.
    return &*m_TessellationLayouts.insert(layout).first;
}

// Wraps the patch drawing in the program's wireframe mode: mode 1 draws the patches as lines, mode
// 2 runs them twice, and other modes draw them once as they are. Each run dispatches the kernel
// again.
void GfxDeviceMetalBase::DrawTessellated(const StereoDrawArgs& args, uint32_t instanceShift, const MetalPipelineAnswer& answer)
{
    const GpuProgramMetal* vertex = dynamic_cast<const GpuProgramMetal*>(m_CurrentPrograms[1]);
    const int32_t mode = vertex != nullptr ? vertex->GetTessellationWireframeMode() : 0;
    const bool wireframeBefore = m_Wireframe;
    const BlendStateDesc blendBefore = m_BlendState != nullptr ? *reinterpret_cast<const BlendStateDesc*>(m_BlendState) : BlendStateDesc();
    const DepthStateDesc depthBefore = m_DepthState != nullptr ? *reinterpret_cast<const DepthStateDesc*>(m_DepthState) : DepthStateDesc();
    // PrepareDraw has already run for this draw, so the flag alone would come too late; the
    // encoder is told directly and the flag is kept in step.
    auto linesOn = [this] {
        if (MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder())
            encoder->setTriangleFillMode(kFillModeLines);
        SetWireframe(true);
    };
    if (mode == 1 && !wireframeBefore)
        linesOn();
    DrawTessellatedPatches(args, instanceShift, answer);
    if (mode == 2)
    {
        // The wireframe over the shaded result: lines added to the colour, never hidden.
        BlendStateDesc additive = blendBefore;
        for (BlendStateDesc::Target& target : additive.targets)
        {
            target.srcColor = target.srcAlpha = 5;
            target.dstColor = target.dstAlpha = 1;
            target.colorOp = target.alphaOp = 0;
        }
        DepthStateDesc always;
        always.depthWrite = depthBefore.depthWrite;
        always.depthFunc = 8;
        SetBlendState(CreateBlendState(additive));
        SetDepthState(CreateDepthState(always));
        if (!wireframeBefore)
            linesOn();
        DrawTessellatedPatches(args, instanceShift, answer);
        SetBlendState(CreateBlendState(blendBefore));
        SetDepthState(CreateDepthState(depthBefore));
    }
    // Lines are switched off only if they were switched on here, so a wireframe set from outside
    // stays.
    if ((mode == 1 || mode == 2) && !wireframeBefore)
    {
        if (MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder())
            encoder->setTriangleFillMode(kFillModeFill);
        SetWireframe(false);
    }
}

// The range and the arguments live on this stack, which is enough because DrawTessellated is
// finished with them when it returns.
void GfxDeviceMetalBase::DrawTessellatedProcedural(GfxBuffer* indexBuffer, uint32_t topology, uint32_t count, uint32_t instanceCount,
                                                   const MetalPipelineAnswer& answer)
{
    // One range without vertex streams; instanced stereo draws twice the instances.
    DrawBuffersRange range;
    range.topology = topology;
    range.vertexCount = count;
    // The index count stays 0 without an index buffer, and the patch count then comes from the
    // vertex count.
    range.indexCount = indexBuffer != nullptr ? count : 0;
    range.instanceCount = instanceCount;
    StereoDrawArgs args;
    args.indexBuffer = indexBuffer;
    args.ranges = &range;
    args.rangeCount = 1;
    DrawTessellated(args, m_State.stereoMode == 2 ? 1 : 0, answer);
}

// Works in two halves per range: a compute dispatch writes control points, patch constants and,
// for some programs, factors into upload memory, then the render encoder draws patches from those
// same allocations. The three blocks are therefore bound twice, at the kernel's slots and at the
// vertex program's.
void GfxDeviceMetalBase::DrawTessellatedPatches(const StereoDrawArgs& args, uint32_t instanceShift, const MetalPipelineAnswer& answer)
{
    GpuProgramMetal* vertex = dynamic_cast<GpuProgramMetal*>(m_CurrentPrograms[1]);
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    if (vertex == nullptr || vertex->GetPatchKernel() == nullptr || encoder == nullptr)
        return;
    const int64_t controlPoints = vertex->GetPatchControlPointCount();
    // The control point count is a divisor below, so zero must not get past this point.
    if (controlPoints <= 0)
        return;
    const MetalProgramHeader& header = vertex->GetHeader();
    const uint32_t patchesPerGroup = header.patchesPerThreadGroup > 0 ? uint32_t(header.patchesPerThreadGroup) : 1u;
    // The kernel's buffers: control-point output, patch-constant output, factors, parameters,
    // the index buffer, then the vertex streams.
    const uint32_t base = header.tessellationBufferBase;
    BufferMetal* index = AsMetal(args.indexBuffer);
    // An index buffer without storage is treated as none, and the draw goes by vertex count.
    if (index != nullptr && index->GetRegion().buffer == nullptr)
        index = nullptr;
    const uint32_t format = IndexFormatOf(args.indexBuffer, args.indexStride);

    const MetalStageInputLayout* layout = GetTessellationLayout(args.declaration, *vertex);
    MetalComputeKey key;
    key.function = vertex->GetPatchKernel();
    key.stageInputLayout = layout;
    key.attributeFormats = layout != nullptr ? layout->formats : nullptr;
    // The index width is part of the key, so 32-bit, 16-bit and unindexed draws each get their own
    // pipeline.
    key.indexType = index != nullptr ? (format == kIndexFormat32 ? 4u : 2u) : 0u;
    // The streams follow the kernel's five own slots: with a base of 8 the first stream is at 13.
    // The binding loop below reads this value back, so the pipeline and the bindings cannot
    // disagree.
    key.firstBufferIndex = uint16_t(base + 5);
    for (int32_t i = 0; i < args.streamCount && i < 8; ++i)
    {
        const BufferMetal* buffer = args.vertexBuffers != nullptr ? AsMetal(args.vertexBuffers[i]) : nullptr;
        key.strides[i] = uint8_t(args.strides != nullptr ? args.strides[i] : buffer != nullptr ? buffer->GetDesc().stride : 0);
    }
    key.function->retain(); // the map's entry holds the function it keys by
    MTLComputePipelineState* state =
        m_ComputePipelines.Get(key, m_Device, GetGraphicsCaps().metal.hasComputePipelinesFromDescriptors, GetGraphicsCaps().metal.hasObjectLabels);
    MTLComputeCommandEncoder* compute = m_Context.GetTessellationComputeEncoder();
    if (compute == nullptr)
        return;
    if (state != nullptr)
        compute->setComputePipelineState(state);

    const int32_t frame = GetMetalSubmittedFrame();
    const bool factorsWritten = vertex->GetTessellationFactorStepFunction() != 0;
    const uint32_t factorCount = vertex->GetPatchType() == kPatchTypeQuad ? 6u : 4u;
    // Rounds up to a multiple of 64: 100 becomes 128, while 0 stays 0.
    auto align64 = [](uint64_t size) { return uint32_t((size + 63) & ~uint64_t(63)); };
    for (int32_t r = 0; r < args.rangeCount; ++r)
    {
        const DrawBuffersRange& range = args.ranges[r];
        WriteDrawCallInfo(range.firstInstance, std::max(range.instanceCount, 1u));
        const uint32_t count = index != nullptr ? range.indexCount : range.vertexCount;
        // A remainder that does not fill a patch is dropped: 10 indices with 3 control points give
        // 3 patches.
        const uint32_t patches = count / uint32_t(controlPoints);
        const uint32_t instances = std::max(range.instanceCount, 1u) << instanceShift;
        // The kernel writes separate output for each patch of each instance, so the sizes below
        // grow with both. The product is taken in 64 bits.
        const uint64_t patchInstances = uint64_t(patches) * instances;
        MetalBufferAllocation points, constants, factors;
        GetUploadScratch().Allocate(align64(patchInstances * vertex->GetControlPointStride()), &points, 64);
        GetUploadScratch().Allocate(align64(uint64_t(vertex->GetPatchStride()) * patchInstances), &constants, 64);
        void* factorData = GetUploadScratch().Allocate(factorsWritten ? align64(8 * patchInstances) : 64u, &factors, 64);
        // When the kernel does not write factors, one fixed set is filled in here: 6 values for
        // quads (four edges, two inside) or 4 for triangles (three edges, one inside).
        if (!factorsWritten && factorData != nullptr)
        {
            // Half-precision ones: every edge and inside factor 1.
            uint16_t ones[6];
            for (uint16_t& one : ones)
                one = 0x3C00;
            std::memcpy(factorData, ones, factorCount * sizeof(uint16_t));
        }

        // Slots base to base + 2 take the outputs in the order points, constants, factors.
        compute->setBuffer(points.buffer, points.offset, base);
        compute->setBuffer(constants.buffer, constants.offset, base + 1);
        compute->setBuffer(factors.buffer, factors.offset, base + 2);
        uint8_t parameters[64] = {};
        const uint16_t pointsPerPatch = uint16_t(controlPoints);
        // The block starts with the patch count in 4 bytes and the control points per patch in 2;
        // the rest stays zero.
        std::memcpy(parameters, &patches, sizeof(patches));
        std::memcpy(parameters + 4, &pointsPerPatch, sizeof(pointsPerPatch));
        compute->setBytes(parameters, sizeof(parameters), base + 3);
        if (index != nullptr)
        {
            // The range's first index is given in bytes and can be added without scaling.
            compute->setBuffer(index->GetRegion().buffer, DataOffset(*index) + range.firstIndexByte, base + 4);
            index->StampFrame(frame);
        }
        for (int32_t i = 0; i < args.streamCount && args.vertexBuffers != nullptr; ++i)
        {
            BufferMetal* buffer = AsMetal(args.vertexBuffers[i]);
            if (buffer == nullptr || buffer->GetRegion().buffer == nullptr)
                continue;
            const uint32_t stride = args.strides != nullptr ? args.strides[i] : buffer->GetDesc().stride;
            // The base vertex is folded into the offset, so the kernel counts vertices from 0 in
            // each range.
            compute->setBuffer(
                buffer->GetRegion().buffer, DataOffset(*buffer) + size_t(stride) * range.baseVertex, key.firstBufferIndex + uint32_t(i));
            buffer->StampFrame(frame);
        }
        m_TextureBindings.ApplyTextureBindings(0, MetalTextureBindings::kEncoderCompute, compute, true);
        // The grid has one column per control point and one row per instance, and starts at the
        // range's first instance.
        compute->setStageInRegion(MTLRegion{{0, range.firstInstance, 0}, {uint32_t(controlPoints) * patches, instances, 1}});
        // Rounded up so that the last patches get a group as well: 10 patches at 4 per group need
        // 3 groups. Each group has one thread per control point of its patches.
        compute->dispatchThreadgroups(MTLSize{(patches + patchesPerGroup - 1) / patchesPerGroup, instances, 1},
                                      MTLSize{patchesPerGroup * uint32_t(controlPoints), 1, 1});

        // The vertex program finds the kernel's output in the slots where vertex streams would
        // begin, because the kernel has already read the streams.
        encoder->setVertexBuffer(points.buffer, points.offset, answer.firstVertexBuffer);
        encoder->setVertexBuffer(constants.buffer, constants.offset, answer.firstVertexBuffer + 1);
        encoder->setTessellationFactorBuffer(factors.buffer, factors.offset, 0);
        m_ConstantBuffers.Flush(1, 2);
        encoder->setTessellationFactorScale(1.0f);
        // The instances are already unrolled into patches by the kernel, so Metal draws patches *
        // instances patches with an instance count of 1.
        encoder->drawPatches(uint32_t(controlPoints), 0, size_t(patchInstances), nullptr, 0, 1, 0);
        CountDraw(range.topology, count, range.vertexCount, instances, r == 0);
    }
}

// Draws once with counts taken from an argument buffer. ForEachEyePass may call it a second time,
// so it leaves the arguments as they are.
void GfxDeviceMetalBase::IssueIndirect(GfxBuffer* indexBuffer, uint32_t topology, BufferMetal& arguments, uint32_t offset)
{
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    BufferMetal* index = AsMetal(indexBuffer);
    const int32_t frame = GetMetalSubmittedFrame();
    // The arguments are read by the GPU like vertex data, so their region is stamped too and a
    // later CPU write cannot change them under the draw.
    arguments.StampFrame(frame);
    if (index != nullptr)
        index->StampFrame(frame);
    const uint32_t primitive = GetMetalPrimitiveType(topology);
    const uint32_t indexType = index != nullptr ? IndexType(index->GetDesc().stride) : kIndexTypeUInt16;
    if (GetGraphicsCaps().metal.hasNativeIndirectDraws)
    {
        const size_t argumentOffset = size_t(arguments.GetCounterPrefix()) + offset;
        if (index != nullptr)
            encoder->drawIndexedPrimitivesIndirect(primitive, indexType, index->GetRegion().buffer, 0, arguments.GetRegion().buffer, argumentOffset);
        else
            encoder->drawPrimitivesIndirect(primitive, arguments.GetRegion().buffer, argumentOffset);
        return;
    }
    // Without native indirect draws the arguments are read on the CPU.
    const uint8_t* contents = arguments.GetRegion().contents;
    // Memory the CPU cannot see gives no counts, and the draw is dropped.
    if (contents == nullptr)
        return;
    uint32_t words[3] = {};
    std::memcpy(words, contents + DataOffset(arguments) + offset, index != nullptr ? 8 : 12);
    if (index != nullptr)
        encoder->drawIndexedPrimitives(primitive, words[0], indexType, index->GetRegion().buffer, 0, words[1]);
    else
        encoder->drawPrimitives(primitive, words[2], words[0], words[1]);
}

void GfxDeviceMetalBase::DrawBuffersIndirect(GfxBuffer* indexBuffer, uint32_t, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                             int32_t streamCount, VertexDeclaration* declaration, uint32_t topology, int32_t argumentBufferID,
                                             uint32_t argumentOffset)
{
    // The arguments are found by ID, so only buffers registered by InitializeBuffer can serve
    // here.
    BufferMetal* arguments = m_Buffers.FindBuffer(argumentBufferID);
    if (declaration == nullptr || arguments == nullptr)
        return;
    MetalPipelineAnswer answer;
    if (!PrepareDraw(declaration, vertexBuffers, strides, streamCount, true, answer))
        return;
    BindVertexStreams(answer, vertexBuffers, strides, streamCount, 0, false);
    // The real counts are in the argument buffer, so the program is given first instance 0 and a
    // count of 1.
    WriteDrawCallInfo(0, 1);
    m_ConstantBuffers.Flush(1, 2);
    ForEachEyePass([&] { IssueIndirect(indexBuffer, topology, *arguments, argumentOffset); });
    AfterDrawCall();
}

// Draws without vertex buffers: the program makes its vertices from the vertex number. The
// declaration and the streams are null, which PrepareDraw accepts.
void GfxDeviceMetalBase::DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount)
{
    MetalPipelineAnswer answer;
    if (!PrepareDraw(nullptr, nullptr, nullptr, 0, true, answer))
        return;
    // Patches need the kernel run first, so they take their own route and call AfterDrawCall
    // before leaving.
    if (answer.tessellated)
    {
        DrawTessellatedProcedural(nullptr, topology, vertexCount, instanceCount, answer);
        AfterDrawCall();
        return;
    }
    // Stereo mode 2 draws both eyes in one call by doubling the instances, while mode 1 repeats
    // the call in ForEachEyePass. A count of 0 draws one instance.
    const uint32_t instances = std::max(instanceCount, 1u) * (m_State.stereoMode == 2 ? 2 : 1);
    ForEachEyePass([&] { m_Context.GetRenderEncoder()->drawPrimitives(GetMetalPrimitiveType(topology), 0, vertexCount, instances); });
    CountDraw(topology, vertexCount, vertexCount, instances, true);
    AfterDrawCall();
}

void GfxDeviceMetalBase::DrawProceduralIndexed(GfxBuffer* indexBuffer, uint32_t topology, uint32_t indexCount, uint32_t instanceCount)
{
    BufferMetal* index = AsMetal(indexBuffer);
    // Checked before PrepareDraw, so a missing index buffer leaves the encoder and its state
    // alone.
    if (index == nullptr || index->GetRegion().buffer == nullptr)
        return;
    MetalPipelineAnswer answer;
    if (!PrepareDraw(nullptr, nullptr, nullptr, 0, true, answer))
        return;
    if (answer.tessellated)
    {
        DrawTessellatedProcedural(indexBuffer, topology, indexCount, instanceCount, answer);
        AfterDrawCall();
        return;
    }
    const uint32_t instances = std::max(instanceCount, 1u) * (m_State.stereoMode == 2 ? 2 : 1);
    // There is no format parameter here; the descriptor's stride decides between 16-bit and 32-bit
    // indices.
    const uint32_t format = index->GetDesc().stride;
    ForEachEyePass([&] {
        m_Context.GetRenderEncoder()->drawIndexedPrimitives(
            GetMetalPrimitiveType(topology), indexCount, IndexType(format), index->GetRegion().buffer, DataOffset(*index), instances);
    });
    index->StampFrame(GetMetalSubmittedFrame());
    CountDraw(topology, indexCount, indexCount, instances, true);
    AfterDrawCall();
}

void GfxDeviceMetalBase::DrawProceduralIndirect(uint32_t topology, GfxBuffer* arguments, uint32_t offset)
{
    BufferMetal* buffer = AsMetal(arguments);
    // An argument buffer without storage cannot be drawn from, so the call ends before any state
    // is sent.
    if (buffer == nullptr || buffer->GetRegion().buffer == nullptr)
        return;
    MetalPipelineAnswer answer;
    if (!PrepareDraw(nullptr, nullptr, nullptr, 0, true, answer))
        return;
    ForEachEyePass([&] { IssueIndirect(nullptr, topology, *buffer, offset); });
    AfterDrawCall();
}

void GfxDeviceMetalBase::DrawProceduralIndexedIndirect(GfxBuffer* indexBuffer, uint32_t topology, GfxBuffer* arguments, uint32_t offset)
{
    BufferMetal* index = AsMetal(indexBuffer);
    BufferMetal* buffer = AsMetal(arguments);
    if (index == nullptr || buffer == nullptr || buffer->GetRegion().buffer == nullptr)
        return;
    MetalPipelineAnswer answer;
    if (!PrepareDraw(nullptr, nullptr, nullptr, 0, true, answer))
        return;
    // The index buffer is passed on as given, and IssueIndirect takes the index type from its
    // descriptor.
    ForEachEyePass([&] { IssueIndirect(indexBuffer, topology, *buffer, offset); });
    AfterDrawCall();
}

// Draws many items in one pass. The items share flat arrays of geometry, textures and ranges, and
// each array is read through a cursor that only moves forward. An item must therefore move the
// cursors by its full share even when it is not drawn, or all the items after it would read the
// wrong entries.
void GfxDeviceMetalBase::DrawSRPBatch(const GfxSRPBatch& batch)
{
    // Per-item constant blocks, 64 bytes apart at least, in the frame's upload memory.
    const uint32_t stride = (batch.perDrawSize + 63) / 64 * 64;
    MetalBufferAllocation constants;
    uint8_t* block = nullptr;
    if (batch.perDrawSize > 0 && batch.drawCount > 0 && m_UploadScratch != nullptr)
    {
        block = static_cast<uint8_t*>(m_UploadScratch->Allocate(batch.drawCount * stride, &constants, 64));
        // The source blocks are tightly packed while the copies are spaced by the stride, hence
        // one copy per item.
        if (block != nullptr && batch.perDrawData != nullptr)
            for (uint32_t i = 0; i < batch.drawCount; ++i)
                std::memcpy(block + size_t(i) * stride, batch.perDrawData + size_t(i) * batch.perDrawSize, batch.perDrawSize);
    }
    // Instance data of every item in one reservation, chunk by chunk.
    uint64_t instanceBytes = 0;
    for (uint32_t i = 0; i < batch.drawCount; ++i)
        if (const RefCountedBatchData* data = InstanceData(batch, i))
            instanceBytes += ChunkedBytes(*data);
    MetalBufferAllocation instances;
    uint8_t* instanceBlock = nullptr;
    size_t instanceCursor = 0;
    // The allocator takes a 32-bit size, so a larger total must not reach the cast.
    if (instanceBytes > 0 && instanceBytes <= 0xFFFFFFFFull && m_UploadScratch != nullptr)
        instanceBlock = static_cast<uint8_t*>(m_UploadScratch->Allocate(uint32_t(instanceBytes), &instances, 64));
    SetInvertProjectionMatrix(m_State.invertProjection);
    BeforeDrawCall();

    const GfxSRPBatchGeometry* geometry = nullptr;
    size_t geometryCursor = 0, rangeCursor = 0, textureCursor = 0;
    for (uint32_t i = 0; i < batch.drawCount; ++i)
    {
        const GfxSRPBatchItem& item = batch.items[i];
        const bool mirrored = (item.flags & kGfxSRPItemOddNegativeScale) != 0;
        if (i == 0 || mirrored != m_OddNegativeScale)
        {
            // The first item always says, so a stale flag never reaches its draw.
            m_OddNegativeScale = !mirrored;
            SetOddNegativeScale(mirrored);
        }
        if (item.drawTextureCount > 0 && batch.textures != nullptr)
        {
            // An item's own textures come before its object textures in the shared list, so this
            // cursor step must stay ahead of both later uses.
            SetTextures(kStageFragment, item.drawTextureCount, batch.textures + textureCursor);
            textureCursor += item.drawTextureCount;
        }
        if ((item.flags & kGfxSRPItemNewGeometry) != 0 && batch.geometry != nullptr)
            geometry = &batch.geometry[geometryCursor++];
        MetalPipelineAnswer answer;
        const bool prepared = geometry != nullptr &&
                              PrepareDraw(geometry->declaration, geometry->vertexBuffers, geometry->strides, geometry->streamCount, false, answer);
        if (!prepared)
        {
            // Passed over with its block, its object textures and its ranges.
            if ((item.flags & kGfxSRPItemObjectBindings) != 0)
                textureCursor += item.objectTextureCount;
            if (RefCountedBatchData* data = InstanceData(batch, i))
            {
                instanceCursor += size_t(ChunkedBytes(*data));
                // One reference to the instance data is given up per item, here or after its last
                // chunk, but never in both places.
                data->Release();
                // An instanced item uses exactly one range, whatever its range count says.
                rangeCursor += 1;
            }
            else
                rangeCursor += item.rangeCount;
            continue;
        }
        MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
        if (batch.perDrawBinding != 0 && constants.buffer != nullptr)
            BindBatchBuffer(encoder, batch.perDrawBinding, constants.buffer, constants.offset + size_t(i) * stride);
        if ((item.flags & kGfxSRPItemObjectBindings) != 0)
        {
            if (BufferMetal* object = AsMetal(item.objectBuffer); object != nullptr && object->GetRegion().buffer != nullptr)
                BindBatchBuffer(encoder, batch.objectBinding, object->GetRegion().buffer, DataOffset(*object));
            if (item.objectTextureCount > 0 && batch.textures != nullptr)
            {
                SetTextures(kStageVertex, item.objectTextureCount, batch.textures + textureCursor);
                textureCursor += item.objectTextureCount;
            }
        }
        StereoDrawArgs args;
        args.indexBuffer = geometry->indexBuffer;
        args.vertexBuffers = geometry->vertexBuffers;
        args.strides = geometry->strides;
        args.streamCount = geometry->streamCount;
        // Points into the batch's own array, so drawing the ranges does not copy them.
        args.ranges = batch.ranges + rangeCursor;
        args.rangeCount = item.rangeCount;
        args.declaration = geometry->declaration;
        RefCountedBatchData* data = InstanceData(batch, i);
        if (data == nullptr)
        {
            DrawRanges(args, 0, answer);
            rangeCursor += item.rangeCount;
            continue;
        }
        // Instanced: one range, drawn once per chunk of instance data with the chunk's count.
        DrawBuffersRange range = batch.ranges[rangeCursor];
        args.ranges = &range;
        args.rangeCount = 1;
        for (uint32_t first = 0; first < data->GetEntryCount(); first += ChunkElements(*data))
        {
            const uint32_t count = std::min(ChunkElements(*data), data->GetEntryCount() - first);
            // Within 32 bits by the choice of chunk size, so no copy exceeds what the reservation
            // counted for it.
            const size_t bytes = size_t(count) * data->GetEntrySize();
            if (instanceBlock != nullptr)
            {
                std::memcpy(instanceBlock + instanceCursor, data->GetData() + size_t(first) * data->GetEntrySize(), bytes);
                BindBatchBuffer(encoder, batch.instanceBinding, instances.buffer, instances.offset + instanceCursor);
            }
            // The rounding matches ChunkedBytes, so each chunk starts on a 64-byte boundary of the
            // reservation.
            instanceCursor += (bytes + 63) / 64 * 64;
            // Each chunk is its own draw, and instances are numbered from the chunk's start
            // because the binding has moved along.
            range.instanceCount = count;
            DrawRanges(args, 0, answer);
        }
        data->Release();
        rangeCursor += 1;
    }
    // The items are freed only after the loop, which holds references into them; nothing may read
    // them from here on.
    FreeWithLabel(batch.items, batch.itemLabel);
    AfterDrawCall();
}
