/*
 * Owns a recorded command stream with the objects it depends on, and decodes such a stream one
 * command at a time. Tables indexed by command ID give each command's name and its record's size
 * and alignment, from which the reader works out where a record starts and ends. The buffer holds
 * its own reference for each non-null sheet and fence and a strong handle for each callback,
 * whether added or copied, so Clear can give back one per entry. Indices returned by the Add
 * methods hold until Clear, which the destructor also runs. The reader keeps only a pointer and a
 * size, so the bytes must stay in place while it walks.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/GPUFence.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Indexed by command ID, so the order must follow the enum. Leaving out an entry would still
// compile, but it would shift the later names and leave the last one null.
const char* const kCommandNames[kRenderCommandCount] = {
    "DrawRenderer",
    "DrawMesh",
    "DrawProcedural",
    "DrawProceduralIndexed",
    "DrawProceduralIndirect",
    "DrawProceduralIndexedIndirect",
    "DrawMeshInstanced",
    "DrawMeshInstancedIndirect",
    "DrawOcclusionMesh",
    "SetCompute(Int/Float/Vector/Matrix)Param(s)",
    "SetComputeTextureParam",
    "SetComputeBufferParam",
    "DispatchCompute",
    "CopyCounterValue",
    "SetRenderTarget",
    "SetRTBuffers",
    "SetRandomWriteTarget (RenderTexture)",
    "SetRandomWriteTarget (ComputeBuffer)",
    "ClearRandomWriteTargets",
    "SetViewport",
    "EnableScissor",
    "DisableScissor",
    "CopyTexture",
    "ConvertTexture",
    "Blit",
    "ClearRenderTarget",
    "GetTemporaryRT",
    "ReleaseTemporaryRT",
    "SetSinglePassStereo",
    "SetGlobalFloat",
    "SetGlobalVector",
    "SetGlobalMatrix",
    "SetGlobalTexture",
    "SetGlobalBuffer",
    "SetGlobalFloatArray",
    "SetGlobalVectorArray",
    "SetGlobalMatrixArray",
    "SetShaderKeyword",
    "SetViewProjectionMatrices",
    "SetGlobalDepthBias",
    "SetShadowSamplingMode",
    "IssuePluginEvent",
    "BeginSample",
    "EndSample",
    "CreateGPUFence",
    "WaitOnGPUFence",
    "GenerateMips",
    "ResolveAntiAliasedSurface",
    "IssuePluginEventAndData",
    "IssuePluginCustomBlit",
    "IssuePluginTextureUpdate",
    "SetInvertCulling",
    "RequestBufferAsyncReadback",
    "RequestTextureAsyncReadback",
    "SetGlobalConstantBuffer",
    "IncrementUpdateCount",
};

struct RecordShape
{
    size_t size;
    size_t alignment;
};

template<typename T>
constexpr RecordShape Shape()
{
    return {sizeof(T), alignof(T)};
}

namespace rc = rendercommand;
// Uses the same index order as the names. {0, 4} marks a command without a record, which takes up
// just its 4-byte ID in the stream. A missing entry would leave the last alignment 0, for which
// AlignUp yields 0 and sends the reader back to the start of the stream.
const RecordShape kShapes[kRenderCommandCount] = {
    Shape<rc::DrawRenderer>(),
    Shape<rc::DrawMesh>(),
    Shape<rc::DrawProcedural>(),
    Shape<rc::DrawProceduralIndexed>(),
    Shape<rc::DrawProceduralIndirect>(),
    Shape<rc::DrawProceduralIndexedIndirect>(),
    Shape<rc::DrawMeshInstanced>(),
    Shape<rc::DrawMeshInstancedIndirect>(),
    Shape<rc::DrawOcclusionMesh>(),
    Shape<rc::SetComputeParams>(),
    Shape<rc::SetComputeTextureParam>(),
    Shape<rc::SetComputeBufferParam>(),
    Shape<rc::DispatchCompute>(),
    Shape<rc::CopyCounterValue>(),
    Shape<rc::SetRenderTarget>(),
    Shape<rc::SetRTBuffers>(),
    Shape<rc::SetRandomWriteTexture>(),
    Shape<rc::SetRandomWriteBuffer>(),
    {0, 4},
    Shape<rc::Rect>(),
    Shape<rc::Rect>(),
    {0, 4},
    Shape<rc::CopyTexture>(),
    Shape<rc::ConvertTexture>(),
    Shape<rc::Blit>(),
    Shape<rc::ClearRenderTarget>(),
    Shape<rc::GetTemporaryRT>(),
    Shape<rc::NameOnly>(),
    Shape<rc::IntValue>(),
    Shape<rc::SetGlobalFloat>(),
    Shape<rc::SetGlobalVector>(),
    Shape<rc::SetGlobalMatrix>(),
    Shape<rc::SetGlobalTexture>(),
    Shape<rc::SetGlobalBuffer>(),
    Shape<rc::SetGlobalArray>(),
    Shape<rc::SetGlobalArray>(),
    Shape<rc::SetGlobalArray>(),
    Shape<rc::SetShaderKeyword>(),
    Shape<rc::SetViewProjectionMatrices>(),
    Shape<rc::SetGlobalDepthBias>(),
    Shape<rc::SetShadowSamplingMode>(),
    Shape<rc::IssuePluginEvent>(),
    Shape<rc::Sample>(),
    Shape<rc::Sample>(),
    Shape<rc::CreateGPUFence>(),
    Shape<rc::WaitOnGPUFence>(),
    Shape<rc::IntValue>(),
    Shape<rc::ResolveAntiAliasedSurface>(),
    Shape<rc::IssuePluginEventAndData>(),
    Shape<rc::IssuePluginCustomBlit>(),
    Shape<rc::IssuePluginTextureUpdate>(),
    Shape<rc::IntValue>(),
    Shape<rc::RequestBufferAsyncReadback>(),
    Shape<rc::RequestTextureAsyncReadback>(),
    Shape<rc::SetGlobalConstantBuffer>(),
    Shape<CommandTargetRecord>(),
};

// Bytes per element of a variable record's payload, 0 for fixed records.
size_t PayloadElementSize(uint32_t id)
{
    // A new command with a trailing payload needs a case here, otherwise the reader would take its
    // payload bytes for the next command ID. Compute parameters count in bytes, hence 1; a matrix
    // array with count 2 carries 2 * 64 = 128 bytes.
    switch (id)
    {
        case kRenderCommandSetComputeParams: return 1;
        case kRenderCommandSetGlobalFloatArray: return sizeof(float);
        case kRenderCommandSetGlobalVectorArray: return 4 * sizeof(float);
        case kRenderCommandSetGlobalMatrixArray: return 16 * sizeof(float);
        default: return 0;
    }
}

// The element count a variable record's fixed part carries.
int32_t PayloadCount(uint32_t id, const uint8_t* record)
{
    // Valid only for IDs with a non-zero element size, since any other record would be read
    // through the wrong layout. The three global array commands share one header.
    if (id == kRenderCommandSetComputeParams)
        return reinterpret_cast<const rendercommand::SetComputeParams*>(record)->byteCount;
    return reinterpret_cast<const rendercommand::SetGlobalArray*>(record)->count;
}

// The alignment must be a power of two for the mask to work: 13 aligned to 8 gives (13 + 7) & ~7 =
// 16.
constexpr size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
}

const char* GetRenderCommandName(uint32_t id)
{
    return id < kRenderCommandCount ? kCommandNames[id] : "";
}

size_t GetRenderCommandRecordAlignment(uint32_t id)
{
    return id < kRenderCommandCount ? kShapes[id].alignment : 4;
}

size_t GetRenderCommandRecordSize(uint32_t id)
{
    return id < kRenderCommandCount ? kShapes[id].size : 0;
}

RenderCommandReader::Result RenderCommandReader::Next()
{
    // Command IDs sit on 4-byte offsets, so padding left by the previous record is skipped here.
    // At the end of the stream the ID and record of the last command are left as they were.
    m_Position = AlignUp(m_Position, 4);
    if (m_Position >= m_Size)
        return kEnd;
    m_Record = nullptr;
    if (m_Size - m_Position < sizeof(uint32_t))
    {
        m_ID = -1;
        return kInvalid;
    }
    uint32_t id;
    // Nothing is committed to m_Position until the whole command has been checked, so calling
    // again after kInvalid gives kInvalid again.
    std::memcpy(&id, m_Data + m_Position, sizeof(id));
    m_ID = int32_t(id);
    if (id >= kRenderCommandCount)
        return kInvalid;
    // Padding between ID and record depends on the offset: with alignment 8, an ID at offset 0
    // puts the record at 8, while an ID at offset 4 also puts it at 8 with no gap. Offsets are
    // relative to the stream, so the data itself must be 8-byte aligned for Get to return aligned
    // records.
    const size_t start = AlignUp(m_Position + sizeof(uint32_t), kShapes[id].alignment);
    size_t length = kShapes[id].size;
    // The first test keeps the unsigned subtraction from wrapping when padding runs past the end.
    if (start > m_Size || m_Size - start < length)
        return kInvalid;
    if (const size_t element = PayloadElementSize(id))
    {
        const int32_t count = PayloadCount(id, m_Data + start);
        // The product is taken in 64 bits and compared with the space left after the header, so a
        // huge count cannot wrap around. A count of 0 is accepted.
        if (count < 0 || uint64_t(count) * element > m_Size - start - length)
            return kInvalid;
        // The payload is padded to the record's alignment, so 5 compute bytes occupy 8.
        length = AlignUp(length + size_t(count) * element, kShapes[id].alignment);
        // Padding may be absent after the last command; the length is then cut to the stream's end
        // instead of rejecting a complete payload.
        if (m_Size - start < length)
            length = m_Size - start;
    }
    m_Record = m_Data + start;
    m_Position = start + length;
    return kCommand;
}

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label)
    : m_Label(label)
    , m_Stream(label)
    , m_PropertySheets(label)
    , m_DrawEntries(label)
    , m_Textures(label)
    , m_Materials(label)
    , m_RenderTextures(label)
    , m_Name(label)
    , m_Fences(label)
    , m_Callbacks(label)
{
}

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label, const RenderingCommandBuffer& source)
    : m_Label(label)
    , m_Stream(source.m_Stream)
    , m_PropertySheets(source.m_PropertySheets)
    , m_DrawEntries(source.m_DrawEntries)
    , m_Textures(source.m_Textures)
    , m_Materials(source.m_Materials)
    , m_RenderTextures(source.m_RenderTextures)
    , m_Flag(source.m_Flag)
    , m_Name(source.m_Name)
    , m_Fences(source.m_Fences)
    , m_Callbacks(source.m_Callbacks.get_memory_label())
    , m_ExecutionQueue(kCommandBufferGraphicsQueue)
    , m_ExecutionFlags(source.m_ExecutionFlags)
    , m_UsageFlags(0)
{
    // The list copy duplicated only the pointers, so each needs a reference of its own to balance
    // the one Clear drops.
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        if (sheet != nullptr)
            sheet->AddRef();
    for (GPUFence* fence : m_Fences)
        if (fence != nullptr)
            fence->references.fetch_add(1);
    // Each callback is held again, directly, whatever kind of handle the source has.
    for (const ManagedGCHandle& callback : source.m_Callbacks)
    {
        // A strong handle carries its object directly; other kinds have to be resolved to it
        // first.
        ScriptingObjectPtr object = callback.m_Kind == kGCHandleStrong ? callback.m_Object : callback.Resolve();
        ManagedGCHandle& copy = m_Callbacks.emplace_back();
        copy.Acquire(object, kGCHandleStrong);
    }
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
}

RenderingCommandBuffer* RenderingCommandBuffer::Create(MemLabelId label)
{
    return VZ_NEW(RenderingCommandBuffer, label)(label);
}

RenderingCommandBuffer* RenderingCommandBuffer::CreateCopy(const RenderingCommandBuffer& source)
{
    return VZ_NEW(RenderingCommandBuffer, source.m_Label)(source.m_Label, source);
}

void RenderingCommandBuffer::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1) == 1)
    {
        // The label is a member of the object being destroyed, so it is copied out first.
        const MemLabelId label = m_Label;
        VZ_DELETE(this, label);
    }
}

void RenderingCommandBuffer::ReleaseReferences()
{
    // Leaves the released pointers in the lists, so the caller must empty them before this can run
    // again.
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        if (sheet != nullptr)
            sheet->Release();
    for (GPUFence* fence : m_Fences)
        if (fence != nullptr)
            GPUFence::Release(fence);
    for (ManagedGCHandle& callback : m_Callbacks)
        callback.Release();
}

void RenderingCommandBuffer::Clear()
{
    // Must come before the lists are emptied, as they are the only record of what to release.
    ReleaseReferences();
    m_Stream.clear();
    m_DrawEntries.free_storage();
    m_PropertySheets.clear();
    m_Textures.free_storage();
    m_Materials.free_storage();
    m_RenderTextures.free_storage();
    m_ExecutionFlags = 0;
    m_Fences.clear();
    m_Callbacks.free_storage();
    // A new buffer starts with 0 here, so the value changes on the first Clear. The execution
    // queue and usage flags are left alone.
    m_Flag = 1;
}

int32_t RenderingCommandBuffer::AddPropertySheet(ShaderPropertySheet* sheet)
{
    // A null sheet still takes a slot and gets an index. Equal sheets are not merged: adding one
    // twice gives two indices and two references.
    if (sheet != nullptr)
        sheet->AddRef();
    m_PropertySheets.push_back(sheet);
    return int32_t(m_PropertySheets.size()) - 1;
}

int32_t RenderingCommandBuffer::AddDrawEntry(const CommandBufferDrawEntry& entry)
{
    m_DrawEntries.push_back(entry);
    return int32_t(m_DrawEntries.size()) - 1;
}

int32_t RenderingCommandBuffer::AddTexture(InstanceID texture)
{
    // Only the ID is stored and no reference is taken, so this entry does not keep the texture
    // alive.
    m_Textures.push_back(texture);
    return int32_t(m_Textures.size()) - 1;
}

int32_t RenderingCommandBuffer::AddMaterial(InstanceID material)
{
    m_Materials.push_back(material);
    return int32_t(m_Materials.size()) - 1;
}

int32_t RenderingCommandBuffer::AddRenderTexture(InstanceID texture)
{
    m_RenderTextures.push_back(texture);
    return int32_t(m_RenderTextures.size()) - 1;
}

int32_t RenderingCommandBuffer::AddFence(GPUFence* fence)
{
    // Balanced by GPUFence::Release in ReleaseReferences; null is stored without a reference.
    if (fence != nullptr)
        fence->references.fetch_add(1);
    m_Fences.push_back(fence);
    return int32_t(m_Fences.size()) - 1;
}

int32_t RenderingCommandBuffer::AddCallback(const ManagedGCHandle& callback)
{
    ManagedGCHandle& held = m_Callbacks.emplace_back();
    // The list takes its own strong handle, so the caller keeps and releases the one passed in.
    held.Acquire(callback.m_Kind == kGCHandleStrong ? callback.m_Object : callback.Resolve(), kGCHandleStrong);
    return int32_t(m_Callbacks.size()) - 1;
}
