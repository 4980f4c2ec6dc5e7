// The Metal device's thin operations: asynchronous readback records from the device's pool,
// random-write target bookkeeping, and the drawable resolution native plug-ins ask for.
#include <new>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/AsyncReadbackDataMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Utilities/MemoryPool.h"

static_assert(sizeof(AsyncReadbackDataMetal) <= 16, "readback records live in the pool's 16-byte blocks");

// Constructs the record in place in a block of m_AsyncDataPool. The result is null when the pool
// yields no block, and the readback calls below accept that null. The memory stays the pool's, so
// the record must end in DeleteAsyncReadbackData and not in a plain delete.
GfxAsyncReadbackData* GfxDeviceMetalBase::CreateAsyncReadbackData()
{
    void* block = m_AsyncDataPool->Allocate(sizeof(AsyncReadbackDataMetal));
    return block != nullptr ? new (block) AsyncReadbackDataMetal() : nullptr;
}

void GfxDeviceMetalBase::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (data == nullptr)
        return;
    // Placement new needs its destructor called by hand, and before Deallocate, after which the
    // block may serve another record. The cast is unchecked: data has to come from
    // CreateAsyncReadbackData.
    static_cast<AsyncReadbackDataMetal*>(data)->~AsyncReadbackDataMetal();
    m_AsyncDataPool->Deallocate(data);
}

void GfxDeviceMetalBase::RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest& request)
{
    if (data == nullptr)
        return;
    AsyncReadbackDataMetal::DeviceParts parts;
    parts.device = m_Device;
    parts.context = &m_Context;
    parts.buffers = &m_Buffers;
    // A bare function pointer carries no object, so the device travels beside it in userData.
    parts.endRenderPass = &EndPassKeepingTargets;
    parts.userData = this;
    static_cast<AsyncReadbackDataMetal*>(data)->Request(parts, request);
}

void GfxDeviceMetalBase::UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait)
{
    if (data != nullptr)
        static_cast<AsyncReadbackDataMetal*>(data)->Update(wait);
}

void GfxDeviceMetalBase::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    m_RandomWrite.SetTexture(index, texture.m_ID);
}

void GfxDeviceMetalBase::SetRandomWriteTargetBuffer(int32_t index, GfxBuffer* buffer)
{
    // A null buffer is recorded as ID 0, the value of an empty index.
    m_RandomWrite.SetBuffer(index, buffer != nullptr ? uint32_t(buffer->GetBufferID()) : 0u);
}

void GfxDeviceMetalBase::ClearRandomWriteTargets()
{
    // Draws bound the target textures to their fragment slots; the next draw must not write them.
    constexpr int32_t kFragmentStage = 2;
    // Index k doubles as the fragment slot. The bound is inclusive because highest is an index,
    // not a count: with 7, slots 0 to 7 are visited. Clear has to wait until after the loop, which
    // reads highest and the IDs.
    for (int32_t k = 0; k <= m_RandomWrite.highest; ++k)
    {
        if (const TextureEntryMetal* entry = m_RandomWrite.textures[k] != 0 ? GetTextureEntryMetal(m_RandomWrite.textures[k]) : nullptr)
            m_TextureBindings.UnbindTexture(kFragmentStage, k, entry->texture);
    }
    m_RandomWrite.Clear();
}

void GfxDeviceMetalBase::ResolveDrawableTexture(RenderSurfaceMetal& surface)
{
    MTLTexture* drawable = nullptr;
    if (&surface == &m_BackBufferColorSurface)
    {
        // The back buffer takes the frame's drawable once; later calls find it in place.
        if (surface.texture != nullptr)
            return;
        drawable = TakeDrawableTexture();
    }
    else if (surface.displaySurface != nullptr)
        drawable = TakeDisplayDrawableTexture(surface.displaySurface);
    if (drawable == nullptr)
        return;
    MTLAssign(surface.resolveTexture != nullptr ? surface.resolveTexture : surface.texture, drawable);
    // With displaySurface gone, a later call takes no second drawable for this surface. When none
    // could be taken, the return above leaves it set, so the next call tries again.
    surface.displaySurface = nullptr;
}
