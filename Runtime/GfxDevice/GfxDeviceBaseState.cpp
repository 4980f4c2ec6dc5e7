/*
 * Implements the device behaviour that does not depend on a backend, while buffer creation,
 * drawing and the like go through calls such as CreateBuffer and DrawBuffersStereoAware. Matrix
 * setters write into m_State, derive the dependent matrices at once or mark them stale, and pass
 * the change on to m_Stereo. Default vertex, quad index and dynamic vertex buffers are made on
 * first use and then cached on the device. Dynamic batching is a strict sequence: begin reserves a
 * chunk, each mesh is appended to it, and end releases and draws it. Destruction does not delete
 * the default buffers; ReleaseDefaultBuffers does that.
 */
#include <cstring>
#include <mutex>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GPUFence.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Threads/Mutex.h"

// The state every device shares: construction, matrices, default buffers, the texture-ID pool,
// statistics, vertex-layout caches, frame callbacks, graphics-job fences, dynamic batching and
// the state records.

namespace
{
// Temporary bytes: on the stack below 2000 bytes, else from the temporary allocator.
class ScratchBlock
{
public:
    // A request of exactly 2000 bytes already goes to the heap. For 20-byte vertices, 64 of them
    // (1280 bytes) stay on the stack and 128 (2560 bytes) do not.
    explicit ScratchBlock(size_t size)
        : m_Heap(size >= sizeof(m_Stack) ? static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, size, 16)) : nullptr)
    {
    }
    ~ScratchBlock() { VZ_FREE(kMemTempAlloc, m_Heap); }
    // A copy would share the heap pointer, and both destructors would then free the same block.
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    uint8_t* Get() { return m_Heap != nullptr ? m_Heap : m_Stack; }

private:
    alignas(16) uint8_t m_Stack[2000];
    uint8_t* m_Heap;
};

// Serializes the first creation of the dynamic vertex buffer; one mutex serves all devices, since
// it is taken only until a device has its buffer.
std::mutex s_DynamicVBOMutex;
std::atomic<DynamicVBOFactory> s_DynamicVBOFactory{nullptr};

const char* const kFrameBufferInputNames[8] = {
    "_VuzadFBInput0", "_VuzadFBInput1", "_VuzadFBInput2", "_VuzadFBInput3", "_VuzadFBInput4", "_VuzadFBInput5", "_VuzadFBInput6", "_VuzadFBInput7"};

// Rounds up by doubling: 0 and 1 give 1, 5 gives 8, 64 stays 64. The second loop condition stops
// at 0x80000000, because one more shift would wrap to zero and never end; larger inputs therefore
// return a value below themselves.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

// The result is built inside out, so out must not be the same object as rhs, which the first
// assignment would overwrite before it is read.
void MultiplyFull(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    out = lhs;
    out.MultiplyInPlace(rhs);
}
}

void SetDynamicVBOFactory(DynamicVBOFactory factory)
{
    s_DynamicVBOFactory.store(factory, std::memory_order_release);
}

DynamicVBOFactory GetDynamicVBOFactory()
{
    return s_DynamicVBOFactory.load(std::memory_order_acquire);
}

// With every matrix at identity the derived ones start out consistent: the cached worldViewMatrix
// already equals view times world.
GfxDeviceState::GfxDeviceState()
{
    for (int row = 8; row < 16; ++row)
        builtinRows[row][1] = 1.0f;
    for (Matrix4x4f& m : builtinMatrices)
        m.SetIdentity();
    worldMatrix.SetIdentity();
    givenProjection.SetIdentity();
    worldViewMatrix.SetIdentity();
}

// Construction and destruction.

GfxDevice::GfxDevice(MemLabelId label)
    : m_Stereo(label)
    , m_Label(label)
    , m_GraphicsJobFences(label)
    , m_FrameCallbacks(label)
    , m_PackedParameterScratch(label)
    , m_BufferListHead(GfxBufferDesc(), 0)
    , m_OwnedTextureIDs(label)
{
    m_BackBufferColor.colorSurface = true;
    // The head is a sentinel in a circular list. Pointing it at itself means empty, and lets
    // LinkBuffer and UnlinkBuffer splice without special cases for the ends.
    m_BufferListHead.m_ListPrev = &m_BufferListHead;
    m_BufferListHead.m_ListNext = &m_BufferListHead;
    for (int i = 0; i < 8; ++i)
    {
        // The names are resolved to property indices once, so SetFrameBufferInputs can bind by
        // index without looking up strings.
        FastPropertyName name;
        name.Init(kFrameBufferInputNames[i]);
        m_FrameBufferInputIDs[i] = name.index;
    }
    m_Immediate = VZ_NEW(DrawImmediate, label)(*this);
    m_Stereo.Initialize(nullptr, this);
    m_Stereo.SetMirrorToEyes(false);
}

GfxDevice::~GfxDevice()
{
    // The exchange empties the member before the object is deleted, so the device no longer points
    // at the buffer while its destructor runs.
    DeleteObjectWithLabel(m_DynamicVBO.exchange(nullptr), m_Label);
    for (TextureID id : m_OwnedTextureIDs)
        FreeTextureID(id);
    m_OwnedTextureIDs.clear();
    // Buffers still linked belong to the backend, which deletes them; the list only forgets them.
    while (m_BufferListHead.m_ListNext != &m_BufferListHead)
        UnlinkBuffer(m_BufferListHead.m_ListNext);
    DeleteObjectWithLabel(m_Immediate, m_Label);
    m_Immediate = nullptr;
    // Passing null deletes the current manager through the same path that replaces one.
    SetFrameTimingManager(nullptr);
}

// The device takes ownership: the manager is later deleted with m_Label, so it has to be allocated
// to match. Setting the manager already held must return early, or it would be deleted and then
// stored as a dangling pointer.
void GfxDevice::SetFrameTimingManager(FrameTimingManager* manager)
{
    if (manager == m_FrameTiming)
        return;
    DeleteObjectWithLabel(m_FrameTiming, m_Label);
    m_FrameTiming = manager;
}

// Deletes the buffers the device made for itself and clears each pointer, so the getters build new
// ones on the next request. The immediate-mode object goes too; from then on the Immediate
// functions and InvalidateState find null and skip it.
void GfxDevice::ReleaseDefaultBuffers()
{
    ReleaseTransientResources(*this);
    DeleteObjectWithLabel(m_Immediate, m_Label);
    m_Immediate = nullptr;
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
            DeleteBuffer(buffer);
        buffer = nullptr;
    }
    if (m_QuadIndexBuffer16 != nullptr)
        DeleteBuffer(m_QuadIndexBuffer16);
    if (m_QuadIndexBuffer32 != nullptr)
        DeleteBuffer(m_QuadIndexBuffer32);
    m_QuadIndexBuffer16 = nullptr;
    m_QuadIndexBuffer32 = nullptr;
    // Has to drop to zero together with the pointer, since GetSharedQuadIndexBuffer compares it
    // with the requested count to decide whether the buffer is large enough.
    m_QuadIndexBuffer32Quads = 0;
}

// Resets the culling overrides and marks the state dirty; the matrices in m_State keep their
// values.
void GfxDevice::InvalidateState()
{
    m_State.invertCulling = false;
    m_State.forceCullMode = -1;
    m_State.stateDirty = true;
    if (m_Immediate != nullptr)
        m_Immediate->ResetVertex();
}

// Matrices.

void GfxDevice::RecomputeViewProjection()
{
    // Projection stands on the left, so a column vector is taken through the view first and then
    // through the projection.
    MultiplyFull(Builtin(kBuiltinDeviceProjection), Builtin(kBuiltinView), Builtin(kBuiltinViewProjection));
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_State.worldMatrix = matrix;
    // Only marks the world-view product stale; GetWorldViewMatrix computes it when it is next
    // asked for, so several world changes in a row cost one multiplication.
    m_State.worldChanged = true;
}

// Changing the view also resets the world matrix to identity, so a caller must set the view first
// and the world matrix afterwards. The inverse view and the view-projection product are refreshed
// at once, the latter with whatever device projection is current.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_State.worldChanged = true;
    m_State.builtinsChanged = true;
    Builtin(kBuiltinView) = matrix;
    Matrix4x4f::InvertAffine(matrix, Builtin(kBuiltinInverseView));
    m_State.worldMatrix.SetIdentity();
    RecomputeViewProjection();
    // Bit 1 records a view change and bit 2 a projection change; the bits accumulate here and are
    // not cleared by these setters.
    m_MatrixChangedBits |= 1;
    m_Stereo.UploadViewMatrices();
    if (m_Stereo.GetMirrorToEyes())
        for (int32_t eye = 0; eye < StereoSupportExt::kEyeCount; ++eye)
            GfxDevice::SetStereoMatrix(eye, kStereoMatrixView, matrix);
}

// Keeps two forms of the projection: the caller's matrix, returned by GetProjectionMatrix, and the
// one adapted to the device's depth range and orientation. The view-projection product is not
// rebuilt here, so it stays at the old projection until UpdateViewProjectionMatrix, SetViewMatrix
// or an actual change of the invert flag recomputes it.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State.builtinsChanged = true;
    // The conversion works in place, so it gets a copy and the caller's matrix stays intact for
    // givenProjection.
    Matrix4x4f device = matrix;
    CalculateDeviceProjectionMatrix(device, GetGraphicsCaps().projectionInDeviceRange, m_State.invertProjection);
    Builtin(kBuiltinDeviceProjection) = device;
    m_State.givenProjection = matrix;
    m_MatrixChangedBits |= 2;
    m_Stereo.UploadProjectionMatrix();
    if (m_Stereo.GetMirrorToEyes())
        for (int32_t eye = 0; eye < StereoSupportExt::kEyeCount; ++eye)
            GfxDevice::SetStereoMatrix(eye, kStereoMatrixProjection, matrix);
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    m_State.builtinsChanged = true;
    RecomputeViewProjection();
    m_Stereo.UploadViewProjectionMatrix();
}

// Recomputes only when the world or view has changed since the last call. The returned reference
// points into m_State, so its contents change with later calls; copy it to keep a value.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    if (m_State.worldChanged)
    {
        MultiplyFull(Builtin(kBuiltinView), m_State.worldMatrix, m_State.worldViewMatrix);
        m_State.worldChanged = false;
    }
    return m_State.worldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix() const
{
    return m_State.worldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix() const
{
    return Builtin(kBuiltinView);
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix() const
{
    return m_State.givenProjection;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix() const
{
    return Builtin(kBuiltinDeviceProjection);
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    // The change below negates elements of the current matrix in place, so running it again for
    // the same value would undo it.
    if (invert == m_State.invertProjection)
        return;
    m_State.invertProjection = invert;
    m_State.stateDirty = true;
    m_State.projectionYSign = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = Builtin(kBuiltinDeviceProjection);
    for (int element : {5, 9, 13})
        projection[element] = -projection[element];
    m_MatrixChangedBits |= 2;
    m_State.builtinsChanged = true;
    RecomputeViewProjection();
    m_Stereo.InvertProjection();
}

// Converts the matrix in place. Elements are stored by column, at column * 4 + row, so 1, 5, 9 and
// 13 form the y row and 2, 6, 10 and 14 the z row.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool alreadyInDeviceRange, bool invertY) const
{
    const bool reversed = GetGraphicsCaps().usesReverseZ;
    if (alreadyInDeviceRange)
    {
        if (reversed)
            for (int element : {2, 6, 10, 14})
                matrix[element] = -matrix[element];
        return;
    }
    if (invertY)
        for (int element : {1, 5, 9, 13})
            matrix[element] = -matrix[element];
    // Remaps clip depth from -w..w to 0..w by mixing the z row with the w row. With c = 0.5, z =
    // -w gives -0.5w + 0.5w = 0 and z = w gives w; with c = -0.5 the ends swap, so the near end
    // lands on w and the far end on 0.
    const float c = reversed ? -0.5f : 0.5f;
    for (int column = 0; column < 4; ++column)
        matrix[column * 4 + 2] = c * matrix[column * 4 + 2] + 0.5f * matrix[column * 4 + 3];
}

// Stereo wrappers.

void GfxDevice::UpdateStereoViewProjection(int32_t eye)
{
    m_Stereo.UpdateViewProjection(eye);
}

Matrix4x4f GfxDevice::GetStereoViewProjectionMatrix(int32_t eye) const
{
    Matrix4x4f result;
    m_Stereo.GetMatrix(eye, kStereoMatrixViewProjection, result);
    return result;
}

void GfxDevice::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    m_Stereo.SetMatrix(eye, kind, matrix);
    m_Stereo.SetConstantMatrix(eye, kind, matrix);
}

void GfxDevice::GetStereoMatrix(int32_t eye, int32_t kind, Matrix4x4f& out) const
{
    m_Stereo.GetMatrix(eye, kind, out);
}

void GfxDevice::SetStereoEyeViewport(int32_t eye, const RectInt& rect)
{
    m_Stereo.SetEyeViewport(eye, rect, false);
}

void GfxDevice::SetStereoEyeScissorRects(const RectInt& left, const RectInt& right)
{
    const RectInt rects[2] = {left, right};
    m_Stereo.SetScissorRects(rects);
}

void GfxDevice::SetupStereoConstantBuffer(const int32_t*, uint32_t) {}

void GfxDevice::SetStereoActiveEyes(int32_t eyeMask)
{
    m_State.activeEyes = eyeMask;
    m_State.stateDirty = true;
}

void GfxDevice::PushStereoMatrices()
{
    m_Stereo.PushMatrices();
}

void GfxDevice::PopStereoMatrices()
{
    m_Stereo.PopMatrices();
}

void GfxDevice::SetSinglePassStereo(int32_t mode)
{
    if (mode == m_State.stereoMode)
        return;
    m_Stereo.SetStereoMode(mode);
}

// Outside stereo mode 1 both eyes count as active. In mode 1 each eye has one bit in activeEyes,
// and any eye value other than 1 is treated as eye 0. With activeEyes = 2, eye 0 is inactive, but
// asking for its other eye tests bit 1 and returns true.
bool GfxDevice::IsStereoEyeActive(int32_t eye, bool otherEye) const
{
    if (m_State.stereoMode != 1)
        return true;
    const int32_t tested = otherEye ? 1 - (eye == 1 ? 1 : 0) : (eye == 1 ? 1 : 0);
    return (m_State.activeEyes & (1 << tested)) != 0;
}

// Default buffers.

GfxBuffer* GfxDevice::GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount)
{
    if (kind != 0 && kind != 1)
        return nullptr;
    GfxBuffer*& slot = m_DefaultVertexBuffers[kind];
    if (GetGraphicsCaps().noDefaultVertexBuffers)
        return slot;
    const uint32_t stride = kind == 0 ? 20 : 28;
    if (slot != nullptr && slot->GetSize() >= uint64_t(vertexCount) * stride)
        return slot;
    if (slot != nullptr)
        DeleteBuffer(slot);
    // Cleared before the new buffer is created, so the slot never refers to the deleted one.
    slot = nullptr;

    // Growing to a power of two avoids a rebuild for each small increase: 100 vertices allocate
    // 128, and later requests up to 128 reuse them.
    const uint32_t count = NextPowerOfTwo(vertexCount);
    const size_t size = size_t(count) * stride;
    ScratchBlock scratch(size);
    uint8_t* data = scratch.Get();
    static const uint8_t kKind0Vertex[20] = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                             0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00};
    static const float kKind1Vertex[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(data + size_t(i) * stride, kind == 0 ? static_cast<const void*>(kKind0Vertex) : kKind1Vertex, stride);

    GfxBufferDesc desc;
    desc.size = uint32_t(size);
    desc.stride = stride;
    desc.usage = kGfxBufferTargetVertex;
    slot = CreateBuffer(desc);
    if (slot != nullptr)
        InitializeBuffer(slot, data, 0);
    return slot;
}

// Writes two triangles per quad, sharing the diagonal between its first and third corner: quad 1
// becomes 4, 5, 6 and 4, 6, 7. Two quads with 16-bit indices take 2 * 6 * 2 = 24 bytes.
GfxBuffer* GfxDevice::BuildQuadIndexBuffer(uint32_t quadCount, bool wide)
{
    const uint32_t indexSize = wide ? 4 : 2;
    const size_t size = size_t(quadCount) * 6 * indexSize;
    dynamic_array<uint8_t> data(size, kMemTempAlloc);
    for (uint32_t q = 0; q < quadCount; ++q)
    {
        const uint32_t indices[6] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3};
        for (int i = 0; i < 6; ++i)
        {
            uint8_t* out = data.data() + (size_t(q) * 6 + i) * indexSize;
            if (wide)
                std::memcpy(out, &indices[i], 4);
            else
            {
                // The narrowing keeps the value only while 4 * q + 3 fits in 16 bits, which holds
                // for at most 16384 quads.
                const uint16_t narrow = uint16_t(indices[i]);
                std::memcpy(out, &narrow, 2);
            }
        }
    }
    GfxBufferDesc desc;
    desc.size = uint32_t(size);
    desc.stride = indexSize;
    desc.usage = kGfxBufferTargetIndex;
    GfxBuffer* buffer = CreateBuffer(desc);
    if (buffer != nullptr)
        InitializeBuffer(buffer, data.data(), 0);
    return buffer;
}

// Small requests share one 16-bit buffer, built once at its full size so that it never has to
// grow. Larger ones use a 32-bit buffer, which is replaced when a bigger count arrives, making the
// earlier pointer invalid. Null means that 32-bit indices are unsupported or that creation failed.
GfxBuffer* GfxDevice::GetSharedQuadIndexBuffer(uint32_t quadCount)
{
    if (quadCount <= kMaxSharedQuads16)
    {
        if (m_QuadIndexBuffer16 == nullptr)
            m_QuadIndexBuffer16 = BuildQuadIndexBuffer(kMaxSharedQuads16, false);
        return m_QuadIndexBuffer16;
    }
    if (!GetGraphicsCaps().has32BitIndexBuffer)
        return nullptr;
    if (m_QuadIndexBuffer32 == nullptr || m_QuadIndexBuffer32Quads < quadCount)
    {
        if (m_QuadIndexBuffer32 != nullptr)
            DeleteBuffer(m_QuadIndexBuffer32);
        m_QuadIndexBuffer32 = BuildQuadIndexBuffer(quadCount, true);
        // A failed build records zero quads, so the next call tries again.
        m_QuadIndexBuffer32Quads = m_QuadIndexBuffer32 != nullptr ? quadCount : 0;
    }
    return m_QuadIndexBuffer32;
}

// Puts the buffer at the front of the list. One that is linked elsewhere is taken out first, so a
// buffer appears at most once and linking it again moves it forward.
void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr || buffer == m_BufferListHead.m_ListNext)
        return;
    UnlinkBuffer(buffer);
    buffer->m_ListNext = m_BufferListHead.m_ListNext;
    buffer->m_ListPrev = &m_BufferListHead;
    m_BufferListHead.m_ListNext->m_ListPrev = buffer;
    m_BufferListHead.m_ListNext = buffer;
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    // A null next pointer marks a buffer that is in no list, which makes a second unlink do
    // nothing; this is why both links are cleared below.
    if (buffer == nullptr || buffer->m_ListNext == nullptr)
        return;
    buffer->m_ListPrev->m_ListNext = buffer->m_ListNext;
    buffer->m_ListNext->m_ListPrev = buffer->m_ListPrev;
    buffer->m_ListPrev = nullptr;
    buffer->m_ListNext = nullptr;
}

// Transient draws.

GfxBufferRecord GfxDevice::AllocateTransientBufferSpace(uint32_t ringKind, uint32_t count, uint32_t stride)
{
    GfxBufferRecord record;
    uint64_t start = 0;
    record.buffer = ReserveTransientSpace(*this, ringKind, count, stride, start);
    // Any kind other than the vertex ring is recorded as the index ring. The start offset is not
    // kept in the record; DrawBuffersTransient reads it from m_TransientRingStarts, so draw a
    // record before its ring is allocated from again.
    record.ringKind = record.buffer != nullptr ? (ringKind == kTransientRingVertex ? kTransientRingVertex : kTransientRingIndex) : kTransientRingNone;
    return record;
}

void GfxDevice::DrawBuffersTransient(const GfxBufferRecord& vertexSource, uint32_t vertexStride, const GfxBufferRecord& indexSource,
                                     uint32_t indexStride, GeometryJobFence& fence, const DrawBuffersRange* ranges, int32_t rangeCount,
                                     VertexDeclaration* declaration)
{
    PutGeometryJobFence(fence);
    // A ring reserved through the threaded device names no buffer: it is this thread's ring.
    const auto ringBuffer = [](const GfxBufferRecord& source) {
        return source.buffer != nullptr || !source.IsInTransientRing() ? source.buffer
                                                                       : ResolveTransientBuffer({nullptr, false, source.ringKind}).buffer;
    };
    GfxBuffer* const indexBuffer = ringBuffer(indexSource);
    GfxBuffer* streams[2] = {ringBuffer(vertexSource), nullptr};
    uint32_t strides[2] = {vertexStride, 0};
    int32_t streamCount = 1;
    // Bit 1 of the stream mask says that the declaration also reads stream 1, which the caller
    // does not supply; the default buffer of kind 0 is bound there.
    if (declaration != nullptr && (declaration->GetStreamMask() & 2) != 0)
    {
        uint32_t needed = 0;
        for (int32_t i = 0; i < rangeCount; ++i)
        {
            const uint32_t end = ranges[i].baseVertex + ranges[i].firstVertex + ranges[i].vertexCount;
            needed = end > needed ? end : needed;
        }
        streams[1] = GetDefaultVertexBuffer(0, needed);
        strides[1] = streams[1] != nullptr ? streams[1]->GetStride() : 0;
        streamCount = 2;
    }
    // Without ring data the offsets already refer to the buffers themselves, so the caller's
    // ranges pass through unchanged.
    if (!vertexSource.IsInTransientRing() && !indexSource.IsInTransientRing())
    {
        DrawBuffersStereoAware(indexBuffer, indexStride, streams, strides, streamCount, ranges, rangeCount, declaration);
        return;
    }
    // Rebase copies of the ranges onto the rings' latest allocations.
    ScratchBlock scratch(sizeof(DrawBuffersRange) * size_t(rangeCount > 0 ? rangeCount : 0));
    DrawBuffersRange* rebased = reinterpret_cast<DrawBuffersRange*>(scratch.Get());
    // Ring starts are in bytes while vertices are addressed by number: a start of 640 with stride
    // 32 shifts by 20 vertices. The index shift stays in bytes because firstIndexByte is a byte
    // offset. The array has no entry for the none kind, hence the minus one.
    const uint32_t vertexShift =
        vertexSource.IsInTransientRing() && vertexStride != 0 ? m_TransientRingStarts[kTransientRingVertex - 1] / vertexStride : 0;
    const uint32_t indexShift = indexSource.IsInTransientRing() ? m_TransientRingStarts[kTransientRingIndex - 1] : 0;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        rebased[i] = ranges[i];
        // An indexed draw adds baseVertex to each index it fetches, so the shift goes there;
        // without indices the first vertex itself has to move.
        if (indexBuffer != nullptr)
            rebased[i].baseVertex += vertexShift;
        else
            rebased[i].firstVertex += vertexShift;
        rebased[i].firstIndexByte += indexShift;
    }
    DrawBuffersStereoAware(indexBuffer, indexStride, streams, strides, streamCount, rebased, rangeCount, declaration);
}

// Double-checked creation: the acquire load lets later calls skip the mutex and still see a fully
// built object. With no factory installed the result is null and nothing is cached, so a later
// call tries again.
DynamicVBO* GfxDevice::GetDynamicVBO()
{
    DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire);
    if (vbo != nullptr)
        return vbo;
    std::lock_guard<std::mutex> lock(s_DynamicVBOMutex);
    // Another thread may have created it while this one waited; the mutex already orders the
    // accesses, so a relaxed load is enough.
    vbo = m_DynamicVBO.load(std::memory_order_relaxed);
    if (vbo == nullptr)
    {
        const DynamicVBOFactory factory = GetDynamicVBOFactory();
        vbo = factory != nullptr ? factory(*this, m_Label) : nullptr;
        m_DynamicVBO.store(vbo, std::memory_order_release);
    }
    return vbo;
}

// Vertex-layout caches.

VertexDeclaration* GfxDevice::GetCachedVertexDeclaration(const VertexChannelsInfo& layout, int32_t cacheIndex)
{
    // The mask maps any index onto the four caches, so 5 shares cache 1.
    return m_RecentVertexDeclarations[cacheIndex & 3].Get(*this, layout);
}

// Frame-buffer-fetch inputs of the render-pass emulation.

void GfxDevice::SetFrameBufferInputs(const RenderSurfaceBase* const* inputs, int32_t count)
{
    if (!HasGlobalPassContext())
    {
        ErrorString("Frame-buffer inputs need the global pass context.");
        return;
    }
    ShaderPropertySheet& sheet = GetGlobalPassContext().properties;
    // At most eight inputs are bound, and a null entry leaves the earlier texture of that slot in
    // place.
    for (int32_t k = 0; k < count && k < 8; ++k)
        if (inputs[k] != nullptr)
            sheet.SetTextureByID(m_FrameBufferInputIDs[k], inputs[k]->textureID, inputs[k]->dimension, 0);
}

// Texture IDs owned by the device.

TextureID GfxDevice::CreateDeviceOwnedTextureID()
{
    const TextureID id = CreateTextureID();
    // Remembered so that the destructor can free it; callers do not free these IDs themselves.
    m_OwnedTextureIDs.push_back(id);
    return id;
}

// Frame callbacks and graphics jobs.

void GfxDevice::RegisterFrameCallback(GfxFrameCallback callback)
{
    // Duplicates are not filtered: a callback registered twice runs twice per pass, and one
    // UnregisterFrameCallback removes both entries.
    m_FrameCallbacks.push_back(callback);
}

void GfxDevice::UnregisterFrameCallback(GfxFrameCallback callback)
{
    // Walking backwards keeps the remaining indices valid, since an erase shifts only entries that
    // were already checked.
    for (size_t i = m_FrameCallbacks.size(); i-- > 0;)
        if (m_FrameCallbacks[i] == callback)
            m_FrameCallbacks.erase(m_FrameCallbacks.begin() + i);
}

bool GfxDevice::HasFrameCallback(GfxFrameCallback callback) const
{
    for (GfxFrameCallback registered : m_FrameCallbacks)
        if (registered == callback)
            return true;
    return false;
}

// Each callback runs with 0 and then with 1 before the next one starts. A callback must not
// register or unregister callbacks, as that changes the array being walked.
void GfxDevice::ExecuteFrameCallbacks()
{
    for (GfxFrameCallback callback : m_FrameCallbacks)
    {
        callback(this, 0);
        callback(this, 1);
    }
}

// Waits for the recorded fences, newest first, and empties the list before the GPU fences are
// polled, if a fence manager exists.
void GfxDevice::EndGraphicsJobs()
{
    for (size_t i = m_GraphicsJobFences.size(); i-- > 0;)
        CompleteJobFenceIfSet(m_GraphicsJobFences[i]);
    m_GraphicsJobFences.clear();
    if (GPUFenceManager* fences = GPUFenceManager::Get())
        fences->Poll();
}

// Dynamic batching.

void GfxDevice::BeginDynamicBatching(uint32_t shaderChannels, uint32_t channelMask, uint32_t stride, uint32_t vertexCount, uint32_t indexCount,
                                     uint32_t topology)
{
    m_Batch = DynamicBatch();
    m_Batch.startTime = GetTimeSinceStartup();
    m_Batch.shaderChannels = shaderChannels;
    m_Batch.channelMask = channelMask;
    m_Batch.stride = stride;
    m_Batch.vertexCount = vertexCount;
    m_Batch.topology = topology;
    const bool quads = topology == kPrimitiveQuads;
    // Quads are drawn as triangles: 8 indices, or two quads, become 12. Dividing first drops an
    // incomplete quad, so 10 also gives 12.
    m_Batch.indexCount = quads ? indexCount / 4 * 6 : indexCount;
    DynamicVBO* vbo = GetDynamicVBO();
    // Stays false when there is no dynamic buffer or no chunk; appending and ending then return
    // without doing anything.
    m_Batch.open =
        vbo != nullptr &&
        vbo->GetChunk(stride, vertexCount, sizeof(uint16_t), m_Batch.indexCount, quads ? uint32_t(kPrimitiveTriangles) : topology, m_Batch.chunk);
}

// Appends one mesh to the open chunk. A mesh that no longer fits is left out without an error, and
// the batch stays usable for smaller ones.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t firstVertex, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount, uint32_t)
{
    if (!m_Batch.open)
        return;
    // Declared outside the branch because indices points into it until the copy below.
    dynamic_array<uint16_t> quadIndices(kMemTempAlloc);
    if (m_Batch.topology == kPrimitiveQuads)
    {
        quadIndices.resize_uninitialized(indexCount / 4 * 6);
        indexCount = ConvertQuadsToTriangles(indices, indexCount, quadIndices.data());
        indices = quadIndices.data();
    }
    const bool strip = m_Batch.topology == kPrimitiveTriangleStrip;
    // Joining strips costs two indices between meshes, plus one to pad an odd strip so that the
    // next begins at an even position and keeps its winding. A second strip of 5 indices thus
    // needs 5 + 2 + 1 = 8 slots.
    const uint32_t extra = strip ? (m_Batch.verticesWritten != 0 ? 2 : 0) + (indexCount & 1) : 0;
    if (m_Batch.verticesWritten + vertexCount > m_Batch.vertexCount || m_Batch.indicesWritten + extra + indexCount > m_Batch.indexCount ||
        indexCount == 0)
        return;

    // Indices are rebased from the mesh's first vertex onto the batch's running vertex count; strips
    // are joined with degenerate indices.
    uint16_t* out = static_cast<uint16_t*>(m_Batch.chunk.indices) + m_Batch.indicesWritten;
    // With firstVertex 100 and 40 vertices already in the batch, index 103 becomes 43.
    const uint32_t written =
        CopyBatchIndices(out, reinterpret_cast<const uint8_t*>(indices), 0, indexCount, firstVertex, m_Batch.verticesWritten, strip);

    // Vertices are copied; positions are transformed by the matrix, normals and tangents by its
    // rotation part.
    const uint32_t stride = m_Batch.stride;
    uint8_t* destination = static_cast<uint8_t*>(m_Batch.chunk.vertices) + size_t(m_Batch.verticesWritten) * stride;
    std::memcpy(destination, vertices + size_t(firstVertex) * stride, size_t(vertexCount) * stride);
    TransformBatchedVerticesInPlace(destination, matrix, vertexCount, stride, m_Batch.channelMask);
    // The totals advance only after both copies, which use the old values as their write
    // positions.
    m_Batch.indicesWritten += written;
    m_Batch.verticesWritten += vertexCount;
    ++m_Batch.meshCount;
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    if (!m_Batch.open)
        return;
    DynamicVBO* vbo = GetDynamicVBO();
    // Hands back the chunk with the counts really written, which may be below the reservation,
    // before it is drawn.
    vbo->ReleaseChunk(m_Batch.verticesWritten, m_Batch.indicesWritten);
    // The vertices were already transformed when they were appended, so a world matrix other than
    // identity would apply the transform twice.
    SetWorldMatrixAndType(kMatrix4x4Identity, transformType);
    m_Batch.drawParams = DynamicVBODrawParams{nullptr, m_Batch.channelMask};
    vbo->DrawChunk(m_Batch.drawParams);
    // Converted quads are counted as the triangles actually drawn: 12 indices count as 4
    // primitives.
    const GfxPrimitiveType drawn = m_Batch.topology == kPrimitiveQuads ? kPrimitiveTriangles : GfxPrimitiveType(m_Batch.topology);
    GfxDeviceStats::Counters& counters = m_Stats.counters;
    ++counters.dynamicBatches;
    counters.dynamicBatchedMeshes += m_Batch.meshCount;
    counters.batchingTime += GetTimeSinceStartup() - m_Batch.startTime;
    counters.dynamicBatchedPrimitives += GetPrimitiveCount(m_Batch.indicesWritten, drawn);
    counters.dynamicBatchedVertices += m_Batch.verticesWritten;
    m_Batch.open = false;
}

// Statistics.

void GfxDevice::ResetFrameStats()
{
    // Clears the counters only; the accumulated time and a running measurement go on.
    m_Stats.counters = GfxDeviceStats::Counters();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.running = true;
    m_Stats.startTime = GetTimeSinceStartup();
}

void GfxDevice::EndFrameStats()
{
    // An end without a matching begin adds no time.
    if (!m_Stats.running)
        return;
    m_Stats.running = false;
    m_Stats.accumulatedTime += GetTimeSinceStartup() - m_Stats.startTime;
}

void GfxDevice::SaveStats()
{
    // There is a single slot, so a second save replaces the first and saves do not nest. Restoring
    // brings back the timing fields as well as the counters.
    m_SavedStats = m_Stats;
}

void GfxDevice::RestoreStats()
{
    m_Stats = m_SavedStats;
}

void GfxDevice::SynchronizeStats() {}

// State records.

void GfxDevice::SaveState(GfxDeviceState& out) const
{
    out = m_State;
}

void GfxDevice::RestoreState(const GfxDeviceState& state)
{
    // Replaces the record only; m_MatrixChangedBits and the matrices held by m_Stereo are not
    // touched.
    m_State = state;
}

void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    GfxDeviceState state;
    other.SaveState(state);
    RestoreState(state);
}

// Immediate mode: the device's immediate drawing (DrawImmediate.h).

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    // The object is null once ReleaseDefaultBuffers has run, and immediate calls are then ignored;
    // the same check guards the functions below.
    if (m_Immediate != nullptr)
        m_Immediate->Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->Normal(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Immediate != nullptr)
        m_Immediate->Color(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->TexCoordAll(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->TexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateBegin(uint32_t primitiveType, uint32_t channelMask)
{
    if (m_Immediate != nullptr)
        m_Immediate->Begin(primitiveType, channelMask, false);
}

void GfxDevice::ImmediateEnd()
{
    if (m_Immediate != nullptr)
        m_Immediate->End();
}
