/*
 * Sorts a buffer description into a usage class and keeps a pooled data buffer of that class
 * behind each BufferGLES. The constructor fixes the class, Initialize takes the buffer and
 * uploads, and the destructor releases what is held. With class -1 no buffer is taken, so
 * Initialize uploads nothing.
 */
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"

int32_t ChooseDataBufferUsageGLES(const GfxBufferDesc& desc, bool hasComputeShaders)
{
    // The compute kinds are tested first, so a vertex buffer that also has a compute bit gets the
    // compute class or -1.
    const bool compute = (desc.usage & kGLESBufferComputeKinds) != 0;
    if (compute)
        return hasComputeShaders ? kDataBufferCompute : -1;
    // Indexed by update mode: an index buffer of mode 2 gets 6, and one of mode 5 or more the
    // dynamic class.
    static constexpr int32_t kIndex[] = {4, 5, 6, 5, 5};
    static constexpr int32_t kVertex[] = {0, 1, 2, 3, 1};
    static constexpr int32_t kConstant[] = {7, 8, 8, 8, 8};
    const uint32_t mode = desc.mode < 5 ? desc.mode : 5;
    if ((desc.usage & kGfxBufferTargetIndex) != 0)
        return mode < 5 ? kIndex[mode] : kDataBufferIndexDynamic;
    if ((desc.usage & kGfxBufferTargetVertex) != 0)
        return mode < 5 ? kVertex[mode] : kDataBufferVertexDynamic;
    if ((desc.usage & kGLESBufferConstant) != 0)
        return mode < 5 ? kConstant[mode] : kDataBufferConstantDynamic;
    return kDataBufferVertexStatic;
}

BufferGLES::BufferGLES(const GfxBufferDesc& desc, int32_t bufferID)
    : GfxBuffer(desc, bufferID)
    , m_Usage(ChooseDataBufferUsageGLES(desc, GetGraphicsCaps().gles.hasComputeShader))
{
}

BufferGLES::~BufferGLES()
{
    if (m_Data != nullptr)
        m_Data->Release();
    if (m_Counter != nullptr)
        m_Counter->Release();
}

void BufferGLES::Initialize(const void* data)
{
    EnsureDataBuffer(GetSize());
    if ((GetDesc().usage & kGLESBufferCounterKinds) != 0 && m_Counter == nullptr && m_Usage >= 0)
        m_Counter = DataBuffersGLES::Get().GetBuffer(4, kDataBufferCompute, true);
    if (data != nullptr && m_Data != nullptr)
        m_Data->Upload(0, GetSize(), data);
}

void BufferGLES::EnsureDataBuffer(uint64_t size)
{
    if (m_Usage < 0)
        return;
    if (m_Data != nullptr && (m_Data->GetSize() < size || m_Data->IsInFlight()))
    {
        m_Data->Release();
        m_Data = nullptr;
    }
    if (m_Data == nullptr)
        m_Data = DataBuffersGLES::Get().GetBuffer(size, m_Usage, (GetDesc().usage & kGLESBufferComputeKinds) != 0);
    // The static copy class gets its storage here, before Initialize uploads into it.
    if (m_Usage == kDataBufferVertexStaticCopy && (!m_Data->HasStorage() || m_Data->GetSize() < size))
        m_Data->AllocateStorage(size, nullptr);
}
