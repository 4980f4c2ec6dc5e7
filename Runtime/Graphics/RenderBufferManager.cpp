/*
 * Lends out render textures for short use, keeping each entry either on a circular in-use list or
 * in a ring of free entries found by the exact bytes of its descriptor. GetTempBuffer settles the
 * descriptor, then reuses the newest free match or makes a texture; ReleaseTempBuffer moves the
 * entry back to its descriptor's ring. The texture points to its entry while the entry names the
 * texture by instance ID, so a texture that is gone shows up as a failed lookup. GarbageCollect
 * advances the counter that dates the entries. The stereo pair borrows from the same pool, through
 * the global manager.
 */
#include "Runtime/Graphics/RenderBufferManager.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/AgedEntryLists.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int32_t kDimension2D = 2;
constexpr int32_t kDimensionCube = 4;
constexpr int32_t kDimension2DArray = 5;
constexpr uint32_t kTempHideFlags = 125;
RenderBufferManager* s_Manager = nullptr;

bool IsPowerOfTwoSize(int32_t value)
{
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 12 & 11 is 8. The sign
    // test comes first because 0 would otherwise pass.
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace

// Textures.

uint32_t RenderBufferManager::Textures::DescHash::operator()(const RenderTextureDesc& desc) const
{
    // Hash and equality both read the raw bytes of the descriptor, so equal keys hash alike. A
    // difference in one field, flags included, selects another bucket.
    return HashBytes(&desc, sizeof(desc));
}

bool RenderBufferManager::Textures::DescEqual::operator()(const RenderTextureDesc& a, const RenderTextureDesc& b) const
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

RenderBufferManager::Textures::Textures()
    : m_EntryPool(kMemTexture, false, "RenderBufferManager::Textures::TextureEntry", sizeof(TextureEntry), 1536)
    , m_Free(kMemTexture)
{
    // The head links to itself, so an empty list is one whose next is the head, and inserting or
    // unlinking needs no null test. As the list holds the address of this member, the object must
    // stay where it was constructed.
    m_InUse.previous = m_InUse.next = &m_InUse;
}

// Walks neither the free map nor the in-use list; ReleaseAll has to run first if the textures
// still held are to be destroyed.
RenderBufferManager::Textures::~Textures() = default;

RenderBufferManager::Textures::TextureEntry* RenderBufferManager::Textures::TakeNewest(FreeMap::iterator bucket)
{
    TextureEntry* entry = bucket->second;
    // A ring of one links to itself. Its bucket is erased, since a bucket is expected to hold at
    // least one entry. Either way the caller must look the descriptor up again instead of reusing
    // the iterator.
    if (entry->next == entry)
        m_Free.erase(bucket);
    else
    {
        // The bucket moves on to the next newest entry before the unlink, so that it does not keep
        // pointing at the entry being taken.
        bucket->second = entry->next;
        UnlinkEntry(entry);
    }
    return entry;
}

// Frees an entry with its texture, if that still exists. The entry must already be off its list,
// or the list must be about to be dropped, because its neighbours are not relinked here.
void RenderBufferManager::Textures::DestroyEntry(TextureEntry* entry)
{
    if (RenderTexture* texture = dynamic_cast<RenderTexture*>(FindRegisteredObject(entry->texture)))
    {
        // The texture lets go of the entry before it is destroyed, as the entry's memory goes back
        // to the pool below.
        texture->SetTemporaryEntry(nullptr);
        DestroySingleObject(texture);
    }
    m_EntryPool.Deallocate(entry);
}

// Rewrites the caller's descriptor in place: the sRGB flag, sizes relative to the camera and the
// sanitizing all show in it afterwards. Returns null for a camera-relative cube, a camera-relative
// size with no rendering camera, a cube whose faces are not square powers of two, or a sample
// count below 1.
RenderTexture* RenderBufferManager::Textures::GetTempBuffer(RenderTextureDesc& desc)
{
    if (IsSRGBFormat(desc.colorFormat))
        desc.flags |= kRTFlagSRGB;
    else
        desc.flags &= ~kRTFlagSRGB;
    if (desc.width <= 0 || desc.height <= 0)
    {
        CurrentCameraState camera;
        if (desc.dimension == kDimensionCube || !GetRenderingCamera(camera))
            return nullptr;
        const int32_t cameraWidth = int32_t(camera.pixelRect.width), cameraHeight = int32_t(camera.pixelRect.height);
        // A negative size divides the camera's: -2 on a camera 1920 wide gives 960, and 0 gives
        // the full 1920. Integer division can reach 0, as with -4 on 3 pixels, so the result is
        // raised to at least 1.
        desc.width = desc.width < 0 ? cameraWidth / -desc.width : cameraWidth;
        desc.height = desc.height < 0 ? cameraHeight / -desc.height : cameraHeight;
        desc.width = desc.width < 2 ? 1 : desc.width;
        desc.height = desc.height < 2 ? 1 : desc.height;
    }
    if (desc.dimension == kDimensionCube && (desc.width != desc.height || !IsPowerOfTwoSize(desc.width)))
        return nullptr;
    if (desc.antiAliasing < 1)
        return nullptr;
    // Has to come before the lookup, since the pool compares every byte of the descriptor and a
    // later change would make the key miss its bucket.
    SanitizeRenderTextureDesc(desc);
    // A failed validation does not end the request; it only keeps a newly made texture from being
    // created on the spot further down.
    const bool valid = ValidateRenderTextureDesc(desc, nullptr);
    const bool fromScript = (desc.flags & kRTFlagFromScript) != 0;

    // A pooled temporary destroyed by other means no longer resolves: its entry is dropped.
    RenderTexture* texture = nullptr;
    TextureEntry* entry = nullptr;
    // Each pass takes one entry out, so the loop ends with a live texture or with the bucket gone.
    // The bucket is looked up anew each time because TakeNewest may have erased it.
    for (FreeMap::iterator bucket = m_Free.find(desc); texture == nullptr && bucket != m_Free.end(); bucket = m_Free.find(desc))
    {
        entry = TakeNewest(bucket);
        texture = dynamic_cast<RenderTexture*>(FindRegisteredObject(entry->texture));
        if (texture == nullptr)
        {
            m_EntryPool.Deallocate(entry);
            entry = nullptr;
        }
    }
    if (texture != nullptr)
    {
        // The previous user may have changed the sampling settings, which are not part of the
        // descriptor, so a reused texture gets the same starting values each time.
        GLTextureSettings& settings = texture->GetSettings();
        settings = GLTextureSettings();
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        texture->SetFlag(kRTFlagFromScript, fromScript);
        // Script requests discard the old colour and depth contents; for other callers no discard
        // is made here.
        if (fromScript)
            texture->DiscardContents(true, true);
        texture->CorrectTexelHeightSign(true);
    }
    else
    {
        ++m_CreatedCount;
        texture = VZ_NEW(RenderTexture, kMemBaseObject)(kMemBaseObject);
        texture->AllocateAndRegisterInstanceID();
        texture->Reset();
        texture->SetHideFlags(kTempHideFlags);
        texture->SetName(Format("TempBuffer %d %ix%i", m_CreatedCount, desc.width, desc.height).c_str());
        texture->SetRenderTextureDesc(desc);
        texture->SetFlag(kRTFlagUseDynamicScale, (desc.flags & kRTFlagUseDynamicScale) != 0 && GetGraphicsCaps().hasDynamicResolution);
        texture->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
        // A script request, or a descriptor that failed validation, gets a texture object on which
        // Create has not been called here.
        if (!fromScript && valid)
            texture->Create(true);
        entry = static_cast<TextureEntry*>(m_EntryPool.Allocate());
        entry->frameStamp = m_FrameCounter;
        entry->texture = texture->GetInstanceID();
        // Gives ReleaseTempBuffer its way from the texture to the entry; a texture without this
        // pointer is refused there as non-temporary.
        texture->SetTemporaryEntry(entry);
    }
    // To the front of the in-use list.
    entry->previous = &m_InUse;
    entry->next = m_InUse.next;
    m_InUse.next->previous = entry;
    m_InUse.next = entry;

    if ((desc.flags & kRTFlagDepthSurfaceOption) == 0)
        if (GfxDevice* device = GetGfxDevice())
        {
            const ColorRGBAf clear{0.0f, 0.0f, 0.0f, 0.0f};
            for (RenderSurfaceHandle color : {texture->GetColorSurfaceHandle(), texture->GetResolvedColorSurfaceHandle()})
                if (color.IsValid())
                    device->AcquireTempColorSurface(color.object, 0, clear);
            if (texture->GetDepthSurfaceHandle().IsValid())
                device->AcquireTempDepthSurface(texture->GetDepthSurfaceHandle().object, true, 0, 1.0f);
        }
    return texture;
}

RenderTexture* RenderBufferManager::Textures::GetTempBufferBySize(int32_t width, int32_t height, int32_t depthFormat, uint32_t colorFormat,
                                                                  uint32_t tempFlags, int32_t antiAliasing, uint32_t memoryless)
{
    return GetTempBufferBySizeAndVolume(width, height, 1, depthFormat, colorFormat, tempFlags, antiAliasing, memoryless);
}

RenderTexture* RenderBufferManager::Textures::GetTempBufferBySizeAndVolume(int32_t width, int32_t height, int32_t volumeDepth, int32_t depthFormat,
                                                                           uint32_t colorFormat, uint32_t tempFlags, int32_t antiAliasing,
                                                                           uint32_t memoryless)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = antiAliasing;
    desc.memoryless = memoryless;
    desc.volumeDepth = volumeDepth;
    desc.mipCount = -1;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    // Cube wins when both the cube and the array bits are set; with neither, the texture is plain
    // 2D.
    desc.dimension = (tempFlags & kTempCube) != 0 ? kDimensionCube : (tempFlags & kTempArray) != 0 ? kDimension2DArray : kDimension2D;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = 0;
    static const struct
    {
        uint32_t temp, flag;
    } kFlagMap[] = {{kTempRandomWrite, kRTFlagRandomWrite},
                    {kTempFromScript, kRTFlagFromScript},
                    {kTempDepthSurfaceOption, kRTFlagDepthSurfaceOption},
                    {kTempDynamicScale, kRTFlagUseDynamicScale},
                    {kTempBindMS, kRTFlagBindMS},
                    {kTempMipMap, kRTFlagMipMap}};
    desc.flags = kRTFlagGenerateMips | kRTFlagAllowVerticalFlip | (IsSRGBFormat(colorFormat) ? kRTFlagSRGB : 0);
    // Request bits and descriptor bits have different values, so they are translated pair by pair.
    // Cube, array and the bit that turns mip generation off are missing from the table because
    // they are handled on their own.
    for (const auto& pair : kFlagMap)
        if ((tempFlags & pair.temp) != 0)
            desc.flags |= pair.flag;
    if ((tempFlags & kTempNoGenerateMips) != 0)
        desc.flags &= ~kRTFlagGenerateMips;
    return GetTempBuffer(desc);
}

void RenderBufferManager::Textures::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    TextureEntry* entry = static_cast<TextureEntry*>(texture->GetTemporaryEntry());
    if (entry == nullptr)
    {
        ErrorStringObject("Attempting to release a non-temporary RenderTexture as a temporary texture.", texture->GetInstanceID());
        return;
    }
    // The age of a free entry counts from its release, not from its creation.
    entry->frameStamp = m_FrameCounter;
    FreeMap::iterator bucket = m_Free.find(texture->GetRenderTextureDesc());
    // Releasing the newest free entry of its bucket a second time only renews its stamp.
    if (bucket != m_Free.end() && bucket->second == entry)
        return;
    // The entry must leave the list it is on before it joins the free ring, as both use the same
    // two links.
    UnlinkEntry(entry);
    InsertNewestEntry(m_Free[texture->GetRenderTextureDesc()], entry);
    if (GfxDevice* device = GetGfxDevice())
    {
        for (RenderSurfaceHandle color : {texture->GetColorSurfaceHandle(), texture->GetResolvedColorSurfaceHandle()})
            if (color.IsValid())
                device->ReleaseTempColorSurface(color.object, 0);
        if (texture->GetDepthSurfaceHandle().IsValid())
            device->ReleaseTempDepthSurface(texture->GetDepthSurfaceHandle().object, 0);
    }
}

int32_t RenderBufferManager::Textures::CountFree(const RenderTextureDesc& desc) const
{
    const FreeMap::const_iterator bucket = m_Free.find(desc);
    if (bucket == m_Free.end())
        return 0;
    // The ring has no null end: the count starts at 1 for the newest entry and stops on returning
    // to it. Entries whose texture has since been destroyed are counted too.
    int32_t count = 1;
    for (const TextureEntry* entry = bucket->second->next; entry != bucket->second; entry = entry->next)
        ++count;
    return count;
}

void RenderBufferManager::Textures::GarbageCollect(int32_t maxAge)
{
    // Age is measured in collections, not in time. The counter moves first, so an entry released
    // since the previous call is already one old here.
    ++m_FrameCounter;
    CollectAgedEntries(m_Free, m_FrameCounter, maxAge, [this](TextureEntry* entry) { DestroyEntry(entry); });
}

void RenderBufferManager::Textures::ReleaseAll()
{
    for (auto& bucket : m_Free)
    {
        TextureEntry* newest = bucket.second;
        TextureEntry* entry = newest;
        do
        {
            // The next link is read before the entry is freed. The loop condition compares
            // addresses only and does not read the freed newest entry.
            TextureEntry* next = entry->next;
            DestroyEntry(entry);
            entry = next;
        } while (entry != newest);
    }
    m_Free.clear();
    // Textures still lent out are destroyed as well, so pointers that callers kept are invalid
    // after this.
    while (m_InUse.next != &m_InUse)
    {
        TextureEntry* entry = m_InUse.next;
        UnlinkEntry(entry);
        DestroyEntry(entry);
    }
}

// The manager.

void RenderBufferManager::Create()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = VZ_NEW(RenderBufferManager, kMemGfxDevice)();
    SetTempGfxBufferPool(&s_Manager->GetBuffers());
}

void RenderBufferManager::Destroy()
{
    if (s_Manager == nullptr)
        return;
    // Withdraws the buffer pool only if it is still this manager's, leaving another pool installed
    // meanwhile in place. It happens before the delete so that the global pointer never refers to
    // freed memory.
    if (GetTempGfxBufferPool() == &s_Manager->GetBuffers())
        SetTempGfxBufferPool(nullptr);
    VZ_DELETE(s_Manager, kMemGfxDevice);
    s_Manager = nullptr;
}

void RenderBufferManager::GarbageCollect(int32_t maxAge)
{
    m_Textures.GarbageCollect(maxAge);
    m_Buffers.GarbageCollect(maxAge);
}

void RenderBufferManager::ReleaseAll()
{
    m_Textures.ReleaseAll();
    m_Buffers.ReleaseAll();
}

RenderBufferManager& GetRenderBufferManager()
{
    // May be called only between Create and Destroy; code that can run outside that span should
    // test GetRenderBufferManagerPtr.
    return *s_Manager;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return s_Manager;
}

// Stereo pairs.

StereoRenderTexture::~StereoRenderTexture()
{
    // The test avoids the error Release logs for an unallocated pair. A pair still allocated needs
    // the global manager to be alive here.
    if (m_Allocated)
        Release();
}

void StereoRenderTexture::Allocate(const RenderTextureDesc& desc)
{
    if (m_Allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    // Set before the requests, so a pair whose textures came back null still counts as allocated
    // and must be released before the next Allocate.
    m_Allocated = true;
    // No VR device is ever present here, so usage 3 shares one texture.
    const bool twoTextures = desc.vrUsage == 1;
    RenderBufferManager::Textures& textures = GetRenderBufferManager().GetTextures();
    // GetTempBuffer changes its argument, so each eye starts from a fresh copy of the caller's
    // descriptor.
    RenderTextureDesc first = desc;
    m_Left = textures.GetTempBuffer(first);
    RenderTextureDesc second = desc;
    m_Right = twoTextures ? textures.GetTempBuffer(second) : nullptr;
}

void StereoRenderTexture::Release()
{
    if (!m_Allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    RenderBufferManager::Textures& textures = GetRenderBufferManager().GetTextures();
    // The left texture may be null after a refused request, which ReleaseTempBuffer ignores.
    textures.ReleaseTempBuffer(m_Left);
    if (m_Right != nullptr)
        textures.ReleaseTempBuffer(m_Right);
    m_Left = m_Right = nullptr;
    m_Allocated = false;
}
