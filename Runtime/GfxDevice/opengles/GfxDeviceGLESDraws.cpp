// The OpenGL ES device's program binding and draw submission: the current GLSL program and its
// parameters, the built-in matrices, and the buffer and procedural draws.
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/SRPBatch.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Slot of the per-stage arrays that SetShadersThreadable reads: the program, its parameters and
// its packed values all come from this one index.
constexpr int32_t kVertexStage = 1;

// The cast is unchecked, so the buffer has to be one of this backend's own. Null stays null, which
// lets BindDrawVertexInput pass empty streams through.
BufferGLES* AsBuffer(GfxBuffer* buffer)
{
    return static_cast<BufferGLES*>(buffer);
}

// An explicit stride wins, then the buffer's own stride, then 2. Whatever is not 4 ends up as 2,
// so a passed stride of 0 with a buffer stride of 4 gives 4, while no buffer at all gives 2.
int32_t IndexSize(GfxBuffer* indexBuffer, uint32_t indexStride)
{
    const uint32_t stride = indexStride != 0 ? indexStride : (indexBuffer != nullptr ? indexBuffer->GetStride() : 2);
    return stride == 4 ? 4 : 2;
}

// Accepts null and buffers without a data buffer, so callers can hand over their streams without
// filtering them first.
void RecordUse(GfxBuffer* buffer)
{
    if (buffer != nullptr)
        if (DataBufferGLES* data = AsBuffer(buffer)->GetDataBuffer())
            data->RecordUse();
}
}

// ---- Programs ----------------------------------------------------------------------------------

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                         const uint8_t* const* packedBuffers)
{
    GpuProgram* vertex = programs[kVertexStage];
    // The kind check is what makes the downcast valid. A null vertex program or one of another
    // kind clears both pointers, and the draws then run without touching program state.
    if (vertex != nullptr && vertex->m_ProgramKind == GlslGpuProgramGLES::kProgramKind)
    {
        m_CurrentProgram = static_cast<GlslGpuProgramGLES*>(vertex);
        m_CurrentParameters = parameters[kVertexStage];
        // Bindings left by the previous program are reset to -1 before the new parameters are
        // applied with constant buffer binding switched on. In the opposite order the reset would
        // wipe out what was just bound.
        for (int32_t i = 0; i < m_ConstantBuffers.GetCount(); ++i)
            m_ConstantBuffers.SetBinding(i, -1);
        ApplyCurrentParameters(packedBuffers[kVertexStage], true);
        m_CurrentProgram->MarkNeedsBinding();
    }
    else
    {
        m_CurrentProgram = nullptr;
        m_CurrentParameters = nullptr;
    }
}

// The values are applied under the current stamp, which then moves on even when there are no
// parameters. If the stamp is 7, the values are applied with 7 and the next PrepareDraw receives
// 8. Testing the parameters alone is enough, because they are non-null only while a current
// program is set.
void GfxDeviceGLES::ApplyCurrentParameters(const uint8_t* packed, bool bindConstantBuffers)
{
    if (m_CurrentParameters != nullptr)
        m_CurrentProgram->ApplyParameters(m_ApplyStamp, *m_CurrentParameters, packed, bindConstantBuffers);
    ++m_ApplyStamp;
}

void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& sheet)
{
    if (sheet.IsEmpty() || m_CurrentProgram == nullptr || m_CurrentParameters == nullptr)
        return;
    // The scratch array is a member reused between calls, so the previous sheet's values are
    // dropped before packing. The apply below passes false for constant buffer binding: a property
    // sheet changes values, not which buffers the program uses.
    m_PackedScratch.clear();
    m_CurrentParameters->PrepareValues(sheet, m_PackedScratch);
    ApplyCurrentParameters(m_PackedScratch.data(), false);
}

bool GfxDeviceGLES::IsShaderActive(int32_t stage) const
{
    return m_CurrentProgram != nullptr && m_CurrentProgram->HasStage(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // Both pointers are cleared before the base class destroys the program; otherwise the next
    // draw would go through a dangling program.
    if (program != nullptr && program == m_CurrentProgram)
    {
        m_CurrentProgram = nullptr;
        m_CurrentParameters = nullptr;
    }
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program != nullptr && program->m_ProgramKind == GlslGpuProgramGLES::kProgramKind)
        static_cast<GlslGpuProgramGLES*>(program)->SetDebugName(name);
}

// ---- Draw preparation --------------------------------------------------------------------------

void GfxDeviceGLES::BeforeDrawCall()
{
    // Shared first half of a draw, paired with AfterDrawCall. A batch runs it once for all its
    // items, so whatever it prepares holds for the whole batch.
    if (FrameBufferGLES* frameBuffer = CurrentFrameBuffer())
        frameBuffer->BeginPendingPass();
    if (m_CurrentProgram != nullptr && m_CurrentParameters != nullptr)
    {
        m_CurrentProgram->PrepareDraw(m_ApplyStamp, *m_CurrentParameters, m_ConstantBufferBindingValue);
        UploadBuiltinMatrices();
    }
    // Cleared after the upload has read the matrices, and also when no program is current.
    m_TransformDirty = false;
    ClearMatrixChangedBits();
    GetStereoSupport().BeforeDraw();
    BindRandomWriteTargets();
    // Barriers are flushed as the last step, so a barrier needed by this draw must be marked
    // before BeforeDrawCall is entered, as PrepareIndirectArguments does.
    m_Barriers.Flush(m_Api);
}

// Requires a current program and parameters; BeforeDrawCall checks both.
void GfxDeviceGLES::UploadBuiltinMatrices()
{
    // The inverse is computed only for a program that reads it, once per world matrix.
    const GpuProgramParameters::BuiltinMatrixSlot& inverse = m_CurrentParameters->GetBuiltinMatrixSlot(1);
    // Compares the 64 bytes (16 floats) of the world matrix with the one the cached inverse was
    // made from. Slot 1 here is the same index as m_WorldToObject in the table below, so the two
    // must stay in step.
    if (inverse.m_Flag != 0 && inverse.m_Offset >= 0 && std::memcmp(m_WorldToObjectSource.m_Data, GetWorldMatrix().m_Data, 64) != 0)
    {
        m_WorldToObjectSource = GetWorldMatrix();
        Matrix4x4f::InvertAffine(m_WorldToObjectSource, m_WorldToObject);
    }
    // The position in this table is the slot index used for the parameters and for
    // SetBuiltinMatrix, so entries cannot be reordered on their own. Entry 1 may hold an outdated
    // inverse, but only when slot 1 is unused, and the loop then skips it by the same flag and
    // offset test.
    const Matrix4x4f* sources[GlslGpuProgramGLES::kBuiltinMatrixCount] = {
        &GetWorldMatrix(),
        &m_WorldToObject,
        &GetViewMatrix(),
        &m_State.builtinMatrices[kBuiltinInverseView],
        &GetDeviceProjectionMatrix(),
        &m_State.builtinMatrices[kBuiltinViewProjection],
    };
    for (int32_t i = 0; i < GlslGpuProgramGLES::kBuiltinMatrixCount; ++i)
    {
        const GpuProgramParameters::BuiltinMatrixSlot& slot = m_CurrentParameters->GetBuiltinMatrixSlot(i);
        if (slot.m_Flag == 0 || slot.m_Offset < 0)
            continue;
        // A matrix inside a constant buffer is looked up by key. If the key is not found nothing
        // is written, and the slot does not fall back to a plain uniform.
        if (slot.m_ConstantBufferIndex >= 0)
        {
            // Written at its offset; the buffer turns dirty only when the bytes differ.
            const int32_t buffer = m_ConstantBuffers.FindIndex(slot.m_ConstantBufferKey);
            if (buffer >= 0)
                m_ConstantBuffers.SetData(buffer, uint32_t(slot.m_Offset), sources[i]->m_Data, 64);
            continue;
        }
        m_CurrentProgram->SetBuiltinMatrix(i, *sources[i]);
    }
}

void GfxDeviceGLES::CheckGeometryTopology(uint32_t topology)
{
    // Only reports the mismatch; the draw still goes ahead. The flag keeps a mismatch that recurs
    // with each draw from flooding the log.
    if (m_CurrentProgram == nullptr || !m_CurrentProgram->HasStage(GlslGpuProgramGLES::kStageGeometry) ||
        int32_t(topology) == m_CurrentProgram->GetGeometryInputKind() || m_TopologyMismatchLogged)
        return;
    m_TopologyMismatchLogged = true;
    ErrorString("The given primitive topology does not match with the topology expected by the geometry shader");
}

// The declaration is dereferenced without a check, so callers test it first. A non-zero base
// vertex arrives here only when the device has no base-vertex draws and the offset has to go into
// the attribute bindings instead.
void GfxDeviceGLES::BindDrawVertexInput(GfxBuffer* const* vertexBuffers, const uint32_t* strides, int32_t streamCount, VertexDeclaration* declaration,
                                        int32_t baseVertex)
{
    BufferGLES* streams[VertexChannelsInfo::kChannelCount] = {};
    // Streams beyond the channel count are ignored, and array entries past the given streams stay
    // null.
    const int32_t count = std::min(streamCount, int32_t(VertexChannelsInfo::kChannelCount));
    for (int32_t i = 0; i < count; ++i)
        streams[i] = AsBuffer(vertexBuffers[i]);
    // Without a program the mask is 0, so no vertex channel is requested.
    const uint32_t mask = m_CurrentProgram != nullptr ? m_CurrentProgram->m_VertexChannelMask : 0;
    BindVertexChannelsGLES(
        m_DeviceState, mask, static_cast<VertexDeclarationGLES*>(declaration)->GetLayout().channels, streams, strides, count, baseVertex, nullptr);
}

// An instance count of 0 is a plain draw and counts once. A triangle list of 36 indices with 3
// instances adds 36 triangles and 108 vertices; widening to 64 bits before multiplying keeps large
// instanced draws from wrapping. A call with three ranges adds three draw calls but one batch,
// since only the first range passes firstRange.
void GfxDeviceGLES::CountDraw(uint32_t topology, uint32_t count, uint32_t instances, bool firstRange)
{
    GfxDeviceStats::Counters& counters = MutableFrameStats().counters;
    const uint64_t times = std::max(instances, 1u);
    ++counters.drawCalls;
    counters.triangles += uint64_t(GetPrimitiveCount(count, GfxPrimitiveType(topology))) * times;
    counters.vertices += uint64_t(count) * times;
    if (firstRange)
        ++counters.batches;
}

// The real counts sit in the argument buffer and are not read back, so each counter just goes up
// by one.
void GfxDeviceGLES::CountIndirectDraw()
{
    GfxDeviceStats::Counters& counters = MutableFrameStats().counters;
    ++counters.drawCalls;
    ++counters.batches;
    ++counters.triangles;
    ++counters.vertices;
}

// ---- Draws -------------------------------------------------------------------------------------

void GfxDeviceGLES::DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                           int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    // Returns before any state is touched, so BeforeDrawCall and AfterDrawCall stay paired.
    if (declaration == nullptr)
        return;
    // With base-vertex draws the attributes are bound once, at vertex 0.
    if (GetGraphicsCaps().gles.hasDrawBaseVertex)
        BindDrawVertexInput(vertexBuffers, strides, streamCount, declaration, 0);
    BeforeDrawCall();
    GetStereoSupport().DrawBuffers({indexBuffer, indexStride, vertexBuffers, strides, streamCount, ranges, rangeCount, declaration});
    RecordUse(indexBuffer);
    for (int32_t i = 0; i < streamCount; ++i)
        RecordUse(vertexBuffers[i]);
    m_ConstantBuffers.MarkUsed();
    AfterDrawCall();
}

void GfxDeviceGLES::AfterDrawCall()
{
    GetStereoSupport().AfterDraw();
}

// Issues the GL draws and counts them, nothing more: callers run BeforeDrawCall and AfterDrawCall
// and record the use of the buffers. With base-vertex draws they must also have bound the vertex
// input at vertex 0.
void GfxDeviceGLES::DrawBuffersCommon(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                      int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                      bool stereoInstancing)
{
    const bool baseVertexDraws = GetGraphicsCaps().gles.hasDrawBaseVertex;
    const int32_t indexSize = IndexSize(indexBuffer, indexStride);
    // Starts at -1 so that a first range with base vertex 0 still binds its attributes.
    int64_t boundBaseVertex = -1;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        // Without base-vertex draws the attributes are rebound whenever the base vertex changes:
        // ranges at 0, 0 and 120 bind twice.
        if (!baseVertexDraws && int64_t(range.baseVertex) != boundBaseVertex)
        {
            BindDrawVertexInput(vertexBuffers, strides, streamCount, declaration, int32_t(range.baseVertex));
            boundBaseVertex = range.baseVertex;
        }
        CheckGeometryTopology(range.topology);
        // Stereo instancing draws each instance once per eye: 5 becomes 10, and a plain draw with
        // count 0 becomes 2. The statistics below get the count before doubling.
        const uint32_t instances = stereoInstancing ? (range.instanceCount == 0 ? 2 : range.instanceCount * 2) : range.instanceCount;
        if (indexBuffer != nullptr)
        {
            m_Api.BindElementArrayBuffer(AsBuffer(indexBuffer)->GetGLName());
            m_Api.DrawElements(GfxPrimitiveType(range.topology),
                               range.firstIndexByte,
                               GLsizei(range.indexCount),
                               GLint(range.baseVertex),
                               GLsizei(instances),
                               indexSize);
        }
        else
            m_Api.DrawArrays(GfxPrimitiveType(range.topology), GLint(range.firstVertex), GLsizei(range.vertexCount), GLsizei(instances));
        CountDraw(range.topology, indexBuffer != nullptr ? range.indexCount : range.vertexCount, range.instanceCount, i == 0);
    }
}

void GfxDeviceGLES::DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount)
{
    // No vertex streams are bound for procedural draws, so there is no vertex buffer use to record
    // either.
    BeforeDrawCall();
    m_Api.DrawArrays(GfxPrimitiveType(topology), 0, GLsizei(vertexCount), GLsizei(instanceCount));
    CountDraw(topology, vertexCount, instanceCount, true);
    AfterDrawCall();
}

void GfxDeviceGLES::DrawProceduralIndexed(GfxBuffer* indexBuffer, uint32_t topology, uint32_t indexCount, uint32_t instanceCount)
{
    if (indexBuffer == nullptr)
        return;
    BeforeDrawCall();
    m_Api.BindElementArrayBuffer(AsBuffer(indexBuffer)->GetGLName());
    // Starts at byte 0 with base vertex 0. The stride argument of 0 makes IndexSize take the width
    // from the buffer itself.
    m_Api.DrawElements(GfxPrimitiveType(topology), 0, GLsizei(indexCount), 0, GLsizei(instanceCount), IndexSize(indexBuffer, 0));
    CountDraw(topology, indexCount, instanceCount, true);
    RecordUse(indexBuffer);
    AfterDrawCall();
}

// Indirect draws may issue the command barrier for arguments a shader wrote.
void GfxDeviceGLES::PrepareIndirectArguments(BufferGLES& arguments)
{
    // Has to run before BeforeDrawCall, whose flush issues the barrier marked here. Only a buffer
    // with a compute record has a write stamp to mark.
    m_Barriers.SetMask(MemoryBarriersGLES::kIndirectDrawMask);
    if (arguments.HasComputeRecord())
        m_Barriers.MarkPending(kBarrierCommand, arguments.m_Compute.writeStamp);
}

void GfxDeviceGLES::DrawProceduralIndirect(uint32_t topology, GfxBuffer* arguments, uint32_t offset)
{
    // Where indirect draws are not supported the call is dropped silently, before any draw state
    // changes.
    if (arguments == nullptr || !GetGraphicsCaps().gles.hasIndirectDraw)
        return;
    PrepareIndirectArguments(*AsBuffer(arguments));
    BeforeDrawCall();
    m_Api.DrawArraysIndirect(GfxPrimitiveType(topology), AsBuffer(arguments)->GetGLName(), offset);
    CountIndirectDraw();
    RecordUse(arguments);
    AfterDrawCall();
}

void GfxDeviceGLES::DrawProceduralIndexedIndirect(GfxBuffer* indexBuffer, uint32_t topology, GfxBuffer* arguments, uint32_t offset)
{
    if (indexBuffer == nullptr || arguments == nullptr || !GetGraphicsCaps().gles.hasIndirectDraw)
        return;
    PrepareIndirectArguments(*AsBuffer(arguments));
    BeforeDrawCall();
    m_Api.BindElementArrayBuffer(AsBuffer(indexBuffer)->GetGLName());
    m_Api.DrawElementsIndirect(GfxPrimitiveType(topology), AsBuffer(arguments)->GetGLName(), offset, IndexSize(indexBuffer, 0));
    CountIndirectDraw();
    RecordUse(indexBuffer);
    RecordUse(arguments);
    AfterDrawCall();
}

// ---- The batch draw ----------------------------------------------------------------------------

namespace
{
// Works by division, so the alignment need not be a power of two, but it must not be 0. With
// alignment 16, 20 becomes 32 and 32 stays 32.
uint32_t RoundUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

bool InUse(uint32_t bindingWord)
{
    return (bindingWord & kGfxSRPBindingInUse) != 0;
}

// The index sits in bits 4 to 7, giving 0 to 15: a word of 0x35 yields 3.
int32_t BindingIndex(uint32_t bindingWord)
{
    return int32_t((bindingWord >> 4) & 0xF);
}

// A transient uniform buffer of the size, filled by the callback through a write-only mapping
// that discards the old contents; null for size 0.
template<typename Fill>
DataBufferGLES* FillTransientBuffer(uint32_t size, Fill&& fill)
{
    // The caller holds a reference to the returned buffer and has to release it once its draws are
    // submitted.
    if (size == 0)
        return nullptr;
    DataBufferGLES* buffer = DataBuffersGLES::Get().GetBuffer(size, kDataBufferConstantDynamic, false);
    if (void* mapped = buffer->Map(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_UNSYNCHRONIZED_BIT))
    {
        fill(static_cast<uint8_t*>(mapped));
        buffer->Unmap();
    }
    return buffer;
}

// A chunk's place in the transient buffer, its first entry and its entry count.
struct InstanceChunk
{
    // The offset is in bytes into the shared buffer, while firstEntry counts entries within the
    // item's own data and is scaled by the entry size when copying.
    uint32_t offset;
    uint32_t firstEntry;
    uint32_t entries;
};
}

// Packs per-draw constants and instance data into two transient buffers, then walks the items in
// order. Textures, ranges and geometry are flat arrays read through cursors that the items
// advance, so an item that is not drawn must still move them or later items would read the wrong
// entries. The call consumes the batch: it frees the item array and releases the instance data it
// draws from.
void GfxDeviceGLES::DrawSRPBatch(const GfxSRPBatch& batch)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Clamped to at least 1 because RoundUp divides by it.
    const uint32_t alignment = uint32_t(std::max(caps.gles.constantBufferOffsetAlignment, 1));
    const uint32_t drawCount = batch.items != nullptr ? batch.drawCount : 0;

    // Every draw's constants at its stride in one buffer.
    const uint32_t stride = RoundUp(batch.perDrawSize, alignment);
    // The last draw needs no padding. With 80 bytes per draw, alignment 256 and 3 draws, the
    // stride is 256 and the total 80 + 512 = 592, exactly where the last bound range ends.
    const uint32_t perDrawTotal = drawCount == 0 || batch.perDrawSize == 0 ? 0 : batch.perDrawSize + stride * (drawCount - 1);
    DataBufferGLES* perDrawBuffer = FillTransientBuffer(perDrawTotal, [&](uint8_t* destination) {
        // The source is tightly packed, so one copy is enough when the stride adds no padding;
        // otherwise each draw is moved to its own aligned offset.
        if (stride == batch.perDrawSize)
            std::memcpy(destination, batch.perDrawData, perDrawTotal);
        else
            for (uint32_t i = 0; i < drawCount; ++i)
                std::memcpy(destination + size_t(i) * stride, batch.perDrawData + size_t(i) * batch.perDrawSize, batch.perDrawSize);
    });

    // Instance data in chunks a uniform block holds, each chunk at an aligned offset.
    const bool instanced = InUse(batch.instanceBinding) && batch.instanceData != nullptr;
    dynamic_array<InstanceChunk> chunks(kMemTempAlloc);
    dynamic_array<uint32_t> firstChunk(kMemTempAlloc);
    uint32_t instanceTotal = 0;
    if (instanced)
    {
        // One extra entry closes the list: item i owns the chunks from firstChunk[i] up to
        // firstChunk[i + 1], and an item without data gets an empty range. The loop and the line
        // after it write all entries, so leaving them uninitialized is fine.
        firstChunk.resize_uninitialized(drawCount + 1);
        // A limit of 0 means no limit.
        const uint32_t batchLimit = caps.gles.instancingBatchLimit != 0 ? caps.gles.instancingBatchLimit : UINT32_MAX;
        for (uint32_t i = 0; i < drawCount; ++i)
        {
            firstChunk[i] = uint32_t(chunks.size());
            const RefCountedBatchData* data = batch.instanceData[i];
            if (data == nullptr || data->GetEntrySize() == 0)
                continue;
            // An entry larger than a uniform block cannot be drawn: the item gets no chunk.
            const uint32_t perChunk = std::min(uint32_t(std::max(caps.gles.maxUniformBlockSize, 0)) / data->GetEntrySize(), batchLimit);
            // With a 16384-byte block and 128-byte entries a chunk holds 128, so 300 entries split
            // into 128, 128 and 44. The test for 0 also stops a loop that could not advance.
            for (uint32_t done = 0; perChunk != 0 && done < data->GetEntryCount(); done += perChunk)
            {
                const uint32_t entries = std::min(perChunk, data->GetEntryCount() - done);
                // Aligned before each chunk because uniform buffer range offsets must be multiples
                // of the alignment; the end of the last chunk is not padded.
                instanceTotal = RoundUp(instanceTotal, alignment);
                chunks.push_back(InstanceChunk{instanceTotal, done, entries});
                instanceTotal += entries * data->GetEntrySize();
            }
        }
        firstChunk[drawCount] = uint32_t(chunks.size());
    }
    // Uses the same chunk table that gave the total size. With a total of 0 the callback does not
    // run, so firstChunk is not read when it was left empty.
    DataBufferGLES* instanceBuffer = FillTransientBuffer(instanceTotal, [&](uint8_t* destination) {
        for (uint32_t i = 0; i < drawCount; ++i)
            for (uint32_t c = firstChunk[i]; c < firstChunk[i + 1]; ++c)
                std::memcpy(destination + chunks[c].offset,
                            batch.instanceData[i]->GetData() + size_t(chunks[c].firstEntry) * batch.instanceData[i]->GetEntrySize(),
                            size_t(chunks[c].entries) * batch.instanceData[i]->GetEntrySize());
    });

    BeforeDrawCall();
    const bool baseVertexDraws = caps.gles.hasDrawBaseVertex;
    const bool stereoInstancing = GetState().stereoMode == 2 && GetStereoExtension().GetInstanced();
    const GfxTextureBinding* textures = batch.textures;
    const DrawBuffersRange* ranges = batch.ranges;
    // Stays null until an item carries the new-geometry flag; later items without the flag keep
    // drawing the current geometry.
    const GfxSRPBatchGeometry* geometry = nullptr;
    const GfxSRPBatchGeometry* nextGeometry = batch.geometry;
    uint32_t perDrawOffset = 0;
    for (uint32_t i = 0; i < drawCount; ++i)
    {
        const GfxSRPBatchItem& item = batch.items[i];
        const bool mirrored = (item.flags & kGfxSRPItemOddNegativeScale) != 0;
        // The scale sign is set for the first item and then only when it differs from the previous
        // item's.
        if (i == 0 || mirrored != ((batch.items[i - 1].flags & kGfxSRPItemOddNegativeScale) != 0))
            SetOddNegativeScale(mirrored);
        if (item.drawTextureCount != 0)
            SetTextures(2, item.drawTextureCount, textures);
        textures += item.drawTextureCount;
        if ((item.flags & kGfxSRPItemNewGeometry) != 0)
            geometry = nextGeometry++;
        // The item's own start is kept before the cursor moves past its ranges.
        const DrawBuffersRange* itemRanges = ranges;
        ranges += item.rangeCount;

        // Without base-vertex draws this is left to DrawBuffersCommon, which binds according to
        // each range's base vertex.
        if (geometry != nullptr && geometry->declaration != nullptr && baseVertexDraws)
            BindDrawVertexInput(geometry->vertexBuffers, geometry->strides, geometry->streamCount, geometry->declaration, 0);
        if (InUse(batch.perDrawBinding) && perDrawBuffer != nullptr)
            m_Api.BindUniformBufferRange(BindingIndex(batch.perDrawBinding), perDrawBuffer->GetName(), perDrawOffset, batch.perDrawSize);
        // Advances even when nothing was bound, so draw i keeps reading at i * stride.
        perDrawOffset += stride;
        if ((item.flags & kGfxSRPItemObjectBindings) != 0)
        {
            if (InUse(batch.objectBinding) && item.objectBuffer != nullptr)
            {
                m_Api.BindUniformBuffer(BindingIndex(batch.objectBinding), AsBuffer(item.objectBuffer)->GetGLName());
                RecordUse(item.objectBuffer);
            }
            if (item.objectTextureCount != 0)
                SetTextures(1, item.objectTextureCount, textures);
            // An item's object textures follow its draw textures in the array, and they are
            // stepped over only when the item has the object-bindings flag.
            textures += item.objectTextureCount;
        }

        // Without geometry or a declaration nothing is drawn (the instance data is still released).
        const bool drawable = geometry != nullptr && geometry->declaration != nullptr && item.rangeCount != 0;
        if (instanced)
        {
            for (uint32_t c = firstChunk[i]; drawable && c < firstChunk[i + 1]; ++c)
            {
                const uint32_t chunkSize = chunks[c].entries * batch.instanceData[i]->GetEntrySize();
                // Instance numbering in the shader restarts at 0 with each draw, so the binding is
                // moved to the chunk's own bytes.
                m_Api.BindUniformBufferRange(BindingIndex(batch.instanceBinding), instanceBuffer->GetName(), chunks[c].offset, chunkSize);
                // A copy, so the batch's range keeps its own instance count. The item's first
                // range is drawn once per chunk; the 300 entries above make three draws of 128,
                // 128 and 44 instances.
                DrawBuffersRange range = itemRanges[0];
                range.instanceCount = chunks[c].entries;
                DrawBuffersCommon(geometry->indexBuffer,
                                  0,
                                  geometry->vertexBuffers,
                                  geometry->strides,
                                  geometry->streamCount,
                                  &range,
                                  1,
                                  geometry->declaration,
                                  stereoInstancing);
            }
            // The entries were copied into the transient buffer earlier, so the reference can go
            // as soon as the item is done.
            if (batch.instanceData[i] != nullptr)
                batch.instanceData[i]->Release();
        }
        else if (drawable)
            DrawBuffersCommon(geometry->indexBuffer,
                              0,
                              geometry->vertexBuffers,
                              geometry->strides,
                              geometry->streamCount,
                              itemRanges,
                              item.rangeCount,
                              geometry->declaration,
                              stereoInstancing);
        if (drawable)
        {
            // Recorded once per item, however many chunks or ranges it was drawn with.
            RecordUse(geometry->indexBuffer);
            for (int32_t s = 0; s < geometry->streamCount; ++s)
                RecordUse(geometry->vertexBuffers[s]);
        }
    }
    // Use is recorded before the reference is given up, and both happen after the last draw that
    // reads these buffers.
    for (DataBufferGLES* buffer : {perDrawBuffer, instanceBuffer})
        if (buffer != nullptr)
        {
            buffer->RecordUse();
            buffer->Release();
        }
    m_ConstantBuffers.MarkUsed();
    AfterDrawCall();
    // Freed last, since the loop reads the current and the previous item. The caller must not use
    // the item array after this call.
    FreeWithLabel(batch.items, batch.itemLabel);
}
