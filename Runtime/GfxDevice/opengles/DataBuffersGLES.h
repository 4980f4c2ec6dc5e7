#pragma once
// GL buffer objects and their process-wide pool. A DataBufferGLES wraps one GL buffer; the pool
// knows which frame last used each one and, through fence objects, which frame the GPU finished,
// so that a buffer the GPU may still read is never rewritten in place: it goes back to the pool
// and the writer takes another. Idle pooled buffers are deleted every ten frames, large ones
// first. Used only by the thread that owns the GL context; nothing is locked.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

class DataBufferGLES;
class DataBuffersGLES;

// A pool list of one usage class, by size.
using DataBufferFreeListGLES = std::multimap<uint64_t, DataBufferGLES*>;

// Usage classes: they pick the GL usage hint, the upload target and the pool list.
enum DataBufferUsageGLES : int32_t
{
    kDataBufferVertexStatic = 0,
    kDataBufferVertexDynamic = 1,
    kDataBufferVertexStream = 2,
    kDataBufferVertexStaticCopy = 3,
    kDataBufferIndexStatic = 4,
    kDataBufferIndexDynamic = 5,
    kDataBufferIndexStream = 6,
    kDataBufferConstantStatic = 7,
    kDataBufferConstantDynamic = 8,
    kDataBufferCompute = 9,
    kDataBufferOther = 10,
    kDataBufferUsageCount = 11,
};

// The GL usage hint of a class; a class outside 0 to 10 prints "ERROR: Invalid DataBufferGLES
// usage: %d" and gets GL_DYNAMIC_DRAW.
GLenum GetDataBufferUsageHintGLES(int32_t usage);
// The buffer target index uploads of the class use; 0xDEADDEAD for an invalid class.
uint32_t GetDataBufferTargetGLES(int32_t usage);

class DataBufferGLES
{
public:
    DataBufferGLES(DataBuffersGLES& pool, uint64_t size, int32_t usage);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // glBufferData of the size (with the data or empty); records the size and the frame.
    void AllocateStorage(uint64_t size, const void* data);
    // Writes a range: a whole-buffer write into a buffer without storage allocates with the data
    // in one call; any other write into one without storage allocates empty storage first.
    void Upload(uint64_t offset, uint64_t size, const void* data);
    void* Map(uint64_t offset, uint64_t length, GLbitfield access);
    void FlushMapped(uint64_t offset, uint64_t length);
    void Unmap();
    void CopyFrom(const DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size);
    inline void RecordUpdate();
    // The draw code calls this for every buffer a draw reads.
    inline void RecordUse();
    // Gives the buffer back to its pool.
    void Release();
    // True while the GPU may still read it.
    inline bool IsInFlight() const;
    // Drops the GL name without deleting it (the context that owned it is gone).
    void ForgetName() { m_Name = 0; }

    GLuint GetName() const { return m_Name; }
    uint64_t GetSize() const { return m_Size; }
    int32_t GetUsage() const { return m_Usage; }
    bool HasStorage() const { return m_HasStorage; }
    uint32_t GetFrameUsed() const { return m_FrameUsed; }
    uint32_t GetFrameUpdated() const { return m_FrameUpdated; }

    // The free-list node the buffer was taken out with, kept so that giving it back allocates
    // nothing.
    DataBufferFreeListGLES::node_type m_PoolNode;

private:
    GLBufferTarget Target() const;

    DataBuffersGLES& m_Pool;
    GLuint m_Name = 0;
    uint64_t m_Size;
    int32_t m_Usage;
    GLenum m_UsageHint;
    bool m_HasStorage = false;
    bool m_ReadOnlyMapping = false;
    uint32_t m_FrameAllocated = 0;
    uint32_t m_FrameUpdated = 0;
    uint32_t m_FrameUsed = 0;
};

class DataBuffersGLES
{
public:
    static constexpr uint32_t kFirstFrame = 4;
    // The smallest buffer a non-dynamic class gets.
    static constexpr uint64_t kMinimumSize = 64;

    // The pool, made on first use.
    static DataBuffersGLES& Get();
    // Deletes the pool with every buffer in it (GL buffers and fences included).
    static void Destroy();

    // A buffer of at least the size (exactly the size for the dynamic classes 1, 5 and 9); with
    // clear, its first size bytes are zeroed.
    DataBufferGLES* GetBuffer(uint64_t size, int32_t usage, bool clear);
    void ReleaseBuffer(DataBufferGLES* buffer);
    // Advances the frame: reads the fences, moves finished pending buffers to the free lists and
    // every tenth frame deletes idle ones.
    void OnFrameEnd();
    // Frees every pooled and pending record without GL calls (the context was lost).
    void ForgetAll();

    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    size_t GetPooledCount() const;
    size_t GetPendingCount() const { return m_Pending.size(); }

    DataBuffersGLES() = default;
    ~DataBuffersGLES();
    DataBuffersGLES(const DataBuffersGLES&) = delete;
    DataBuffersGLES& operator=(const DataBuffersGLES&) = delete;

private:
    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };

    void ReadFences();
    void Trim();
    void FreeAll(bool deleteInGL);

    uint32_t m_CurrentFrame = kFirstFrame;
    std::vector<DataBufferGLES*> m_Pending;
    DataBufferFreeListGLES m_Free[kDataBufferUsageCount];
    std::vector<Fence> m_Fences;
    uint32_t m_CompletedFrame = 0;
};

// Inline: the update and draw paths ask these for every buffer they touch.
void DataBufferGLES::RecordUpdate()
{
    m_FrameUpdated = m_Pool.GetCurrentFrame();
}

void DataBufferGLES::RecordUse()
{
    m_FrameUsed = m_Pool.GetCurrentFrame();
}

bool DataBufferGLES::IsInFlight() const
{
    return m_Pool.GetCompletedFrame() < m_FrameUsed && m_FrameUsed <= m_Pool.GetCurrentFrame();
}
