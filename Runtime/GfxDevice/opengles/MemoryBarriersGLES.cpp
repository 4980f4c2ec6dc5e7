/*
 * Keeps one stamp for each barrier kind and a shared counter, compares them with a resource's
 * write stamp, and either issues glMemoryBarrier at once or collects bits for Flush, with both
 * paths recording the result through Cover.
 */
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
// Indexed by MemoryBarrierKindGLES, so the order must match the enum.
constexpr GLbitfield kBits[kBarrierKindCount] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT,
    GL_ELEMENT_ARRAY_BARRIER_BIT,
    GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,
    GL_SHADER_IMAGE_ACCESS_BARRIER_BIT,
    GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,
    GL_TEXTURE_UPDATE_BARRIER_BIT,
    GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,
    GL_TRANSFORM_FEEDBACK_BARRIER_BIT,
    GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT,
};
} // namespace

GLbitfield MemoryBarriersGLES::Bit(MemoryBarrierKindGLES kind)
{
    return kBits[kind];
}

void MemoryBarriersGLES::MarkPending(MemoryBarrierKindGLES kind, uint64_t writeStamp)
{
    if (IsNeeded(kind, writeStamp))
        m_Pending |= kBits[kind];
}

// A barrier issued now covers every write stamped up to the next write stamp, so a resource
// written before it needs no second barrier of that kind.
void MemoryBarriersGLES::Cover(MemoryBarrierKindGLES kind)
{
    m_Stamps[kind] = m_Counter + 1;
    m_Pending &= ~kBits[kind];
}

void MemoryBarriersGLES::IssueNow(ApiGLES& api, MemoryBarrierKindGLES kind, uint64_t writeStamp)
{
    if (!IsNeeded(kind, writeStamp))
        return;
    api.glMemoryBarrier(kBits[kind]);
    Cover(kind);
    // With the counter at 0 a write takes stamp 1; issuing stores 1 and moves the counter to 1, so
    // a later write takes 2 and needs a barrier again.
    ++m_Counter;
}

void MemoryBarriersGLES::Flush(ApiGLES& api)
{
    if (m_Pending != 0)
    {
        // Kinds outside the mask stay pending for a later flush.
        const GLbitfield issued = m_Pending & m_Mask;
        if (issued != 0)
        {
            api.glMemoryBarrier(issued);
            for (int32_t kind = 0; kind < kBarrierKindCount; ++kind)
                if ((issued & kBits[kind]) != 0)
                    Cover(MemoryBarrierKindGLES(kind));
        }
        ++m_Counter;
    }
    // Reset even when nothing was pending, so a mask set for one dispatch lasts for one flush.
    m_Mask = kDrawMask;
}
