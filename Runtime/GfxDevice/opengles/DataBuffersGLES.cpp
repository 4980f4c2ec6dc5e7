/*
 * Hands out GL buffers and recycles them by frame number. GetBuffer takes a fitting free buffer or
 * makes a new record, whose GL storage normally comes with its first write. ReleaseBuffer returns
 * it to the free list of its usage class, or to the pending list while the GPU may still read it.
 * OnFrameEnd moves the completed frame forward, releases pending buffers again and trims the free
 * lists every tenth frame. GL is reached through gActiveApiGLES, which must be set before a buffer
 * is written, mapped or cleared.
 */
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
DataBuffersGLES* s_Pool = nullptr;

constexpr uint32_t kInvalidTarget = 0xDEADDEADu;
constexpr uint32_t kTrimInterval = 10;
constexpr float kTrimScore = 59.0f;

ApiGLES& Api()
{
    return *gActiveApiGLES;
}

bool IsValidUsage(int32_t usage)
{
    return usage >= 0 && usage < kDataBufferUsageCount;
}

// These classes are pooled by exact size. The dynamic constant class is not among them, so its
// requests are rounded up like static ones.
bool IsDynamicUsage(int32_t usage)
{
    return usage == kDataBufferVertexDynamic || usage == kDataBufferIndexDynamic || usage == kDataBufferCompute;
}
}

GLenum GetDataBufferUsageHintGLES(int32_t usage)
{
    switch (usage)
    {
        case kDataBufferVertexStatic:
        case kDataBufferIndexStatic:
        case kDataBufferConstantStatic: return GL_STATIC_DRAW;
        case kDataBufferVertexStream:
        case kDataBufferIndexStream: return GL_STREAM_DRAW;
        case kDataBufferVertexStaticCopy: return GL_STATIC_COPY;
        case kDataBufferVertexDynamic:
        case kDataBufferIndexDynamic:
        case kDataBufferConstantDynamic:
        case kDataBufferCompute:
        case kDataBufferOther: return GL_DYNAMIC_DRAW;
        default: PrintConsoleMessage("ERROR: Invalid DataBufferGLES usage: %d", usage); return GL_DYNAMIC_DRAW;
    }
}

// The comparisons rely on the order of the enumerators: 0 to 2 are vertex classes, 3 is the static
// copy, 4 to 6 are index classes and 7 to 10 the rest. Inserting a class in between would change
// the targets of its neighbours.
uint32_t GetDataBufferTargetGLES(int32_t usage)
{
    if (!IsValidUsage(usage))
        return kInvalidTarget;
    const GraphicsCaps::GLES& gles = GetGraphicsCaps().gles;
    const auto copyOr = [&](uint32_t otherwise) { return gles.hasCopyBuffer ? static_cast<uint32_t>(kGLBufferTargetCopyWrite) : otherwise; };
    if (usage <= kDataBufferVertexStream)
        return gles.isMaliGpu ? static_cast<uint32_t>(kGLBufferTargetArray) : copyOr(kGLBufferTargetArray);
    if (usage == kDataBufferVertexStaticCopy)
        return copyOr(kGLBufferTargetArray);
    if (usage <= kDataBufferIndexStream)
        return gles.isMaliGpu ? static_cast<uint32_t>(kGLBufferTargetElementArray) : copyOr(kGLBufferTargetElementArray);
    return copyOr(kGLBufferTargetArray);
}

// ---- DataBufferGLES ----------------------------------------------------------------------------

DataBufferGLES::DataBufferGLES(DataBuffersGLES& pool, uint64_t size, int32_t usage)
    : m_Pool(pool)
    , m_Size(size)
    , m_Usage(usage)
    , m_UsageHint(GetDataBufferUsageHintGLES(usage))
{
}

// The name is 0 when storage was never allocated or after ForgetName; in both cases there is
// nothing to delete in GL.
DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0 && gActiveApiGLES != nullptr)
        Api().DeleteBuffer(m_Name);
}

// Replaces the invalid marker with the array target, so a buffer made with an unknown usage class
// can still be written.
GLBufferTarget DataBufferGLES::Target() const
{
    const uint32_t target = GetDataBufferTargetGLES(m_Usage);
    return target == kInvalidTarget ? kGLBufferTargetArray : static_cast<GLBufferTarget>(target);
}

// An existing GL name is kept and only its storage is replaced; a name is created the first time.
// The size may change here, which is why ReleaseBuffer refreshes the pool key.
void DataBufferGLES::AllocateStorage(uint64_t size, const void* data)
{
    if (m_Name != 0)
        Api().BufferData(m_Name, Target(), static_cast<GLsizeiptr>(size), data, m_UsageHint);
    else
        m_Name = Api().CreateBuffer(Target(), static_cast<GLsizeiptr>(size), data, m_UsageHint);
    m_Size = size;
    m_HasStorage = true;
    m_FrameAllocated = m_Pool.GetCurrentFrame();
}

// In a new 128-byte buffer, writing 32 bytes at 16 allocates 128 empty bytes and then writes the
// range, while writing all 128 at 0 needs a single call. The range is not checked against the
// size, nor is IsInFlight asked: the writer must have exchanged a buffer in flight beforehand.
void DataBufferGLES::Upload(uint64_t offset, uint64_t size, const void* data)
{
    if (!m_HasStorage)
    {
        if (offset == 0 && size == m_Size)
        {
            AllocateStorage(size, data);
            RecordUpdate();
            return;
        }
        AllocateStorage(m_Size, nullptr);
    }
    Api().BufferSubData(m_Name, Target(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
    RecordUpdate();
}

void* DataBufferGLES::Map(uint64_t offset, uint64_t length, GLbitfield access)
{
    if (!m_HasStorage)
        AllocateStorage(m_Size, nullptr);
    // Remembered for Unmap: a mapping that only reads must not count as an update.
    m_ReadOnlyMapping = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return Api().MapBuffer(m_Name, Target(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), access);
}

void DataBufferGLES::FlushMapped(uint64_t offset, uint64_t length)
{
    if (GetGraphicsCaps().gles.hasBufferRangeMapping)
        Api().FlushMappedBufferRange(m_Name, Target(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length));
}

void DataBufferGLES::Unmap()
{
    Api().UnmapBuffer(m_Name, Target());
    if (!m_ReadOnlyMapping)
        RecordUpdate();
}

// The destination gets storage if it has none; the source must already have its own, since nothing
// here allocates it.
void DataBufferGLES::CopyFrom(const DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size)
{
    if (!m_HasStorage)
        AllocateStorage(m_Size, nullptr);
    Api().CopyBufferSubData(
        source.m_Name, m_Name, static_cast<GLintptr>(sourceOffset), static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
    RecordUpdate();
}

void DataBufferGLES::Release()
{
    m_Pool.ReleaseBuffer(this);
}

// ---- DataBuffersGLES ---------------------------------------------------------------------------

DataBuffersGLES& DataBuffersGLES::Get()
{
    if (s_Pool == nullptr)
        s_Pool = VZ_NEW(DataBuffersGLES, kMemGfxDevice)();
    return *s_Pool;
}

void DataBuffersGLES::Destroy()
{
    if (s_Pool == nullptr)
        return;
    // Only buffers in the free and pending lists are freed. One still held by a caller is in
    // neither and keeps a reference to the pool, so it has to be given back before this. The
    // destructor's own FreeAll then finds empty lists.
    s_Pool->FreeAll(true);
    VZ_DELETE(s_Pool, kMemGfxDevice);
    s_Pool = nullptr;
}

DataBuffersGLES::~DataBuffersGLES()
{
    FreeAll(true);
}

size_t DataBuffersGLES::GetPooledCount() const
{
    size_t count = 0;
    for (const auto& list : m_Free)
        count += list.size();
    return count;
}

// A static request for 40 bytes looks for 64 and accepts at most max(60, 64) = 64; one for 100
// looks for 100 and accepts up to 150. The upper bound keeps small requests from using up large
// buffers. Dynamic classes accept only the exact size, and an invalid class skips the pool because
// it has no list.
DataBufferGLES* DataBuffersGLES::GetBuffer(uint64_t size, int32_t usage, bool clear)
{
    uint64_t wanted = size;
    uint64_t accepted = size;
    if (!IsDynamicUsage(usage))
    {
        wanted = std::max(size, kMinimumSize);
        accepted = std::max(size * 3 / 2, kMinimumSize);
    }
    if (IsValidUsage(usage))
    {
        auto& list = m_Free[usage];
        // The smallest pooled buffer is the lower bound whenever it is large enough, which is the
        // common case of a list of one size: no walk down the tree.
        const auto found = !list.empty() && list.begin()->first >= wanted ? list.begin() : list.lower_bound(wanted);
        if (found != list.end() && found->first <= accepted)
        {
            // The pointer is read before the node is extracted, because extraction invalidates the
            // iterator. The node stays with the buffer for ReleaseBuffer to reinsert.
            DataBufferGLES* buffer = found->second;
            buffer->m_PoolNode = list.extract(found);
            // A buffer given back without having been written has no storage yet, and clearing
            // needs some.
            if (clear && !buffer->HasStorage())
                buffer->AllocateStorage(buffer->GetSize(), nullptr);
            // Only the requested bytes are zeroed; a larger pooled buffer keeps its old contents
            // beyond them.
            if (clear)
                Api().ClearBuffer(buffer->GetName(), static_cast<GLBufferTarget>(GetDataBufferTargetGLES(usage)), 0, static_cast<GLsizeiptr>(size));
            return buffer;
        }
    }
    DataBufferGLES* buffer = VZ_NEW(DataBufferGLES, kMemGfxDevice)(*this, wanted, usage);
    if (clear)
    {
        buffer->AllocateStorage(wanted, nullptr);
        Api().ClearBuffer(buffer->GetName(), static_cast<GLBufferTarget>(GetDataBufferTargetGLES(usage)), 0, static_cast<GLsizeiptr>(size));
    }
    return buffer;
}

// A buffer in flight waits in the pending list whatever its class, and OnFrameEnd calls this again
// once the GPU is done. An idle one goes to its free list, or is deleted if its class is invalid.
// Null is ignored.
void DataBuffersGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->IsInFlight())
        m_Pending.push_back(buffer);
    // Hinted at the end: a buffer at least as large as the largest pooled one goes after it
    // without a walk down the tree; any other falls back to the plain insertion, so equal sizes
    // keep their order (the newest last) either way.
    else if (IsValidUsage(buffer->GetUsage()) && !buffer->m_PoolNode.empty())
    {
        // The size may have changed through AllocateStorage while the buffer was out, so the old
        // key can't be trusted to sort it.
        buffer->m_PoolNode.key() = buffer->GetSize();
        auto& list = m_Free[buffer->GetUsage()];
        list.insert(list.end(), std::move(buffer->m_PoolNode));
    }
    else if (IsValidUsage(buffer->GetUsage()))
    {
        // First return of this buffer: it has no node yet, so the list allocates one.
        auto& list = m_Free[buffer->GetUsage()];
        list.emplace_hint(list.end(), buffer->GetSize(), buffer);
    }
    else
        VZ_DELETE(buffer, kMemGfxDevice);
}

// Polls the fences from the oldest with a zero timeout, so the CPU never waits, and stops at the
// first one not signalled. With fences for frames 4, 5 and 6 of which two are signalled, the
// completed frame becomes 5 and the fence of 6 stays. The new fence closes the current frame, so
// this must run before the frame number advances.
void DataBuffersGLES::ReadFences()
{
    ApiGLES& api = Api();
    size_t signalled = 0;
    while (signalled < m_Fences.size() && api.glClientWaitSync(m_Fences[signalled].sync, 0, 0) == GL_ALREADY_SIGNALED)
    {
        m_CompletedFrame = m_Fences[signalled].frame;
        api.glDeleteSync(m_Fences[signalled].sync);
        ++signalled;
    }
    m_Fences.erase(m_Fences.begin(), m_Fences.begin() + static_cast<std::ptrdiff_t>(signalled));
    m_Fences.push_back(Fence{api.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
}

void DataBuffersGLES::OnFrameEnd()
{
    // Without fences the completed frame just counts up from 0 while the current one started at 4,
    // so the GPU is assumed to be done four frames later: a buffer used in frame 10 is free in
    // frame 14.
    if (GetGraphicsCaps().gles.hasFenceSync)
        ReadFences();
    else
        ++m_CompletedFrame;
    ++m_CurrentFrame;

    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsInFlight())
        {
            ++i;
            continue;
        }
        // The last entry takes the freed place, so the index stays put to examine it next. The
        // buffer is no longer in flight, so ReleaseBuffer can't append it to this list again.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
        ReleaseBuffer(buffer);
    }
    // Runs after the pending buffers were moved, so those are considered too.
    if (m_CurrentFrame % kTrimInterval == 0)
        Trim();
}

void DataBuffersGLES::Trim()
{
    for (auto& list : m_Free)
        for (auto it = list.begin(); it != list.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Size adds up to 50 points, reached at 300000 bytes, and each frame since the last
            // use adds one. A 600000-byte buffer reaches 59 after 9 idle frames, a 600-byte one
            // (0.1) after 59. A buffer never used counts from frame 0.
            const float score =
                std::min(static_cast<float>(buffer->GetSize()) / 6000.0f, 50.0f) + static_cast<float>(m_CurrentFrame - buffer->GetFrameUsed());
            if (score >= kTrimScore && !buffer->IsInFlight())
            {
                VZ_DELETE(buffer, kMemGfxDevice);
                it = list.erase(it);
            }
            else
            {
                ++it;
            }
        }
}

// Without deletion in GL, each name is dropped first so that the destructor makes no GL call, and
// the fences are merely forgotten. Buffers held by callers are not touched.
void DataBuffersGLES::FreeAll(bool deleteInGL)
{
    const auto free = [&](DataBufferGLES* buffer) {
        if (!deleteInGL)
            buffer->ForgetName();
        VZ_DELETE(buffer, kMemGfxDevice);
    };
    for (auto& list : m_Free)
    {
        for (auto& entry : list)
            free(entry.second);
        list.clear();
    }
    for (DataBufferGLES* buffer : m_Pending)
        free(buffer);
    m_Pending.clear();
    if (deleteInGL && gActiveApiGLES != nullptr && gActiveApiGLES->glDeleteSync != nullptr)
        for (const Fence& fence : m_Fences)
            Api().glDeleteSync(fence.sync);
    m_Fences.clear();
}

// The frame numbers carry on from where they were; only the lists and fences are emptied.
void DataBuffersGLES::ForgetAll()
{
    FreeAll(false);
}
