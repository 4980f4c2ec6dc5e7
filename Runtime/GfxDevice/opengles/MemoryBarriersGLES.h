#pragma once
// The lazy memory barriers of the device: a resource written by a shader carries a write stamp,
// each barrier kind the counter value it was last issued at, and a use of a resource asks for a
// barrier only when the last barrier of that kind came before the write. Deferred uses collect
// pending bits that the next draw or dispatch issues in one glMemoryBarrier; immediate uses
// (CPU access, copies, resolves) issue theirs at once.
#include <cstdint>
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

class ApiGLES;

enum MemoryBarrierKindGLES : int32_t
{
    kBarrierVertexAttribArray = 0,
    kBarrierElementArray,
    kBarrierUniform,
    kBarrierTextureFetch,
    kBarrierShaderImageAccess,
    kBarrierCommand,
    kBarrierPixelBuffer,
    kBarrierTextureUpdate,
    kBarrierBufferUpdate,
    kBarrierFramebuffer,
    kBarrierTransformFeedback,
    kBarrierAtomicCounter,
    kBarrierShaderStorage,
    kBarrierKindCount
};

class MemoryBarriersGLES
{
public:
    // The kinds the next flush may issue: for draws (restored after each flush), indirect draws
    // and dispatches.
    static constexpr GLbitfield kDrawMask = 0x3C2F;
    static constexpr GLbitfield kIndirectDrawMask = 0x3C6F;
    static constexpr GLbitfield kDispatchMask = 0x382C;

    static GLbitfield Bit(MemoryBarrierKindGLES kind);

    // The stamp a resource bound for writing takes now.
    uint64_t NextWriteStamp() const { return m_Counter + 1; }
    uint64_t GetCounter() const { return m_Counter; }
    bool IsNeeded(MemoryBarrierKindGLES kind, uint64_t writeStamp) const { return m_Stamps[kind] < writeStamp; }
    // A deferred use: the kind joins the pending bits when the resource needs it.
    void MarkPending(MemoryBarrierKindGLES kind, uint64_t writeStamp);
    // An immediate use: the barrier is issued now when the resource needs it.
    void IssueNow(ApiGLES& api, MemoryBarrierKindGLES kind, uint64_t writeStamp);
    void SetMask(GLbitfield mask) { m_Mask = mask; }
    // Issues the pending kinds the mask allows in one call; the issued kinds cover every write
    // stamped so far.
    void Flush(ApiGLES& api);
    GLbitfield GetPending() const { return m_Pending; }

private:
    void Cover(MemoryBarrierKindGLES kind);

    uint64_t m_Counter = 0;
    uint64_t m_Stamps[kBarrierKindCount] = {};
    GLbitfield m_Pending = 0;
    GLbitfield m_Mask = kDrawMask;
};
