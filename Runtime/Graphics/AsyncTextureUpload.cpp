/*
 * Carries a texture's stored bytes to the device through a pooled job record.
 * StartAsyncTextureUpload fills the record and queues one read with a reserve behind it;
 * OnTextureDataRead picks the post-processing and chains the creation of resources made ahead
 * after it; UploadTextureFromJob hands the result to the device and returns the record. The record
 * holds the state passed between these steps, so they must run in this order and nothing may use
 * it once it is returned. Its waiting-texture pointer is shared with other threads and changes
 * hands under a mutex. Device textures are released through the same queue.
 */
#include "Runtime/Graphics/AsyncTextureUpload.h"

#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureMipLimits.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/BoundedSemaphore.h"
#include "Runtime/Threads/ConcurrentFreeList.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int32_t kInitialRecords = 32;
// With this usage mode the padded image alone is filled and uploaded, although the scaled image is
// still counted in the reserve.
constexpr int32_t kUsageModeHDRPadded = 6;
constexpr int32_t kCubeFaces = 6;
// Crunch output lives from its job to the upload on the device's thread.
constexpr MemLabelId kDecompressedLabel = kMemGfxDevice;

// A delayed release: the device textures go once the pending request is done.
struct TextureReleaseRecord
{
    void* link = nullptr;
    AsyncUploadHandle pending;
    // An ID of 0 stands for no texture and is passed over on release.
    TextureID first;
    TextureID second;
};

// The free lists take plain function pointers, and a constructor or destructor has no address,
// hence these two wrappers.
template<typename Record>
void ConstructRecord(void* record)
{
    new (record) Record();
}

template<typename Record>
void DestroyRecord(void* record)
{
    static_cast<Record*>(record)->~Record();
}

struct TextureUploadLists
{
    ConcurrentFreeList jobs{sizeof(AsyncTextureUploadJob),
                            kInitialRecords,
                            kMemGfxDevice,
                            &ConstructRecord<AsyncTextureUploadJob>,
                            &DestroyRecord<AsyncTextureUploadJob>};
    ConcurrentFreeList releases{
        sizeof(TextureReleaseRecord), kInitialRecords, kMemGfxDevice, &ConstructRecord<TextureReleaseRecord>, &DestroyRecord<TextureReleaseRecord>};
    // Signalled after a texture's done flag was set; texture loading waits on it.
    BoundedSemaphore textureData{1};
    // Guards the jobs' waiting-texture pointers against the textures going meanwhile.
    Mutex waiting;
};
RuntimeStatic<TextureUploadLists> s_Lists(kMemGfxDevice, 16, "Graphics", "AsyncTextureUploads", true);

// Null when the list gives no record; StartAsyncTextureUpload then answers with an empty handle
// and nothing is queued.
AsyncTextureUploadJob* TakeJob()
{
    void* record = s_Lists->jobs.Take();
    if (record == nullptr)
        return nullptr;
    // The assignment puts every field back to its default, so flags, item resources and the item
    // index of an earlier upload cannot leak into this one.
    AsyncTextureUploadJob* job = static_cast<AsyncTextureUploadJob*>(record);
    *job = AsyncTextureUploadJob();
    return job;
}

// Ends a job's use of its record. Unpacked bytes that are still owned are freed here, which covers
// the paths that never reach the device.
void ReturnJob(AsyncTextureUploadJob* job)
{
    if (job->decompressed != nullptr)
    {
        VZ_FREE(kDecompressedLabel, job->decompressed);
        job->decompressed = nullptr;
    }
    {
        // A texture can keep its pointer to this record after the job ended, so
        // DetachWaitingTexture may be comparing the field right now; it is therefore cleared under
        // the lock.
        MutexAutoLock lock(s_Lists->waiting);
        job->waitingTexture = nullptr;
    }
    // From here on another thread may take the record, so this must stay the last use of it.
    s_Lists->jobs.Return(job);
}

// Sets the waiting texture's done flag (once) and wakes the thread waiting for texture data.
void ReportDataArrived(AsyncTextureUploadJob& job)
{
    {
        // The lock is held across the call on the texture: DetachWaitingTexture blocks until it is
        // over, so the texture cannot go away in the middle.
        MutexAutoLock lock(s_Lists->waiting);
        if (job.waitingTexture == nullptr)
            return;
        job.waitingTexture->SetPendingDataArrived();
        job.waitingTexture = nullptr;
    }
    // Signalled after the flag was set; the other way round, a woken thread could find the flag
    // still unset and go back to waiting.
    s_Lists->textureData.Signal(1);
}

void ReportReadFailure(const AsyncTextureUploadJob& job)
{
    ErrorString(FormatToString("async texture load: failed to load %s from %s\n", job.name.c_str(), job.path.c_str()).c_str());
}

uint64_t RoundUp4(uint64_t value)
{
    // Adding 3 and clearing the two low bits gives the next multiple of 4: 5 becomes 8, and 8
    // stays 8.
    return (value + 3) & ~uint64_t(3);
}

// The bytes one image record takes in the reserve, with its one-pixel tail.
uint64_t ImageReserve(const AsyncTextureImage& image)
{
    // Two images of 100 bytes in a format of 4 bytes a pixel take 2 * 100 + 4 = 204 bytes.
    return image.imageSize * uint64_t(image.imageCount) + GetBytesFromTextureFormat(uint32_t(image.format));
}

// A cube's skip leaves its faces at this size and level count; false when the faces do not hold
// their full chain (their levels are then not dropped) or nothing is skipped.
bool CubeSkipTarget(const AsyncTextureUploadJob& job, int32_t& width, int32_t& height, int32_t& skipped)
{
    // Asked three times for one job: for the reserve in StartAsyncTextureUpload, for the choice in
    // OnTextureDataRead and in CubeGatherJob. The answers must agree, so the size, level count,
    // format and data size it reads may not change before the gathering is done.
    width = job.width;
    height = job.height;
    skipped = 0;
    const int32_t mipCount = job.GetMipCount();
    // The kept levels are located from the end of a face, which works when the chain runs down to
    // 1x1: a 64x64 face must have 7 levels.
    if (job.levelsToSkip <= 0 || mipCount != CalculateMipMapCount3D(job.width, job.height, 1))
        return false;
    // The kept levels are the last bytes of each face: a face shorter than its chain (damaged
    // data) holds them nowhere.
    if (job.dataSize / kCubeFaces < uint64_t(CalculateImageMipMapSize(job.width, job.height, uint32_t(job.requestFormat))))
        return false;
    // The call needs an offset, but the result is not used: CubeGatherJob finds the kept bytes
    // from the end of each face.
    uint64_t offset = 0;
    SkipMipsForUpload(job.levelsToSkip, uint32_t(job.requestFormat), mipCount, offset, width, height, skipped, false);
    return skipped > 0;
}

// A store over bytes the job owns (the store never frees them).
SharedTextureData* ViewStore(uint8_t* bytes, uint64_t imageSize, int32_t width, int32_t height, int32_t imageCount, int32_t format, int32_t mipCount)
{
    SharedTextureData* store =
        SharedTextureData::Create(kMemGfxDevice, width, height, uint32_t(format), int64_t(imageSize), imageCount, mipCount, false, false);
    // The range spans all images laid one after the other, so image n starts at n * imageSize.
    store->GetBytes().assign_external(bytes, bytes + imageSize * uint64_t(imageCount));
    return store;
}

SharedTextureData* ViewImage(const AsyncTextureImage& image, int32_t mipCount)
{
    return ViewStore(image.data, image.imageSize, image.width, image.height, image.imageCount, image.format, mipCount);
}

// Every level of every image: the scaled copy (unless usage mode 6) bilinearly, the padded copy
// with raw blocks.
void PaddingJob(void* userData)
{
    AsyncTextureUploadJob& job = *static_cast<AsyncTextureUploadJob*>(userData);
    const int32_t mipCount = job.GetMipCount();
    // All three stores are views into the one read buffer: the source at its start, the scaled and
    // padded images in the reserve behind it. OnTextureDataRead sets the addresses of the two
    // images before this job is scheduled.
    SharedTextureData* source = ViewStore(job.data, job.dataSize, job.width, job.height, job.imageCount, job.requestFormat, mipCount);
    SharedTextureData* scaled = ViewImage(job.scaledImage, mipCount);
    SharedTextureData* padded = ViewImage(job.paddedImage, mipCount);
    for (int32_t image = 0; image < job.imageCount; ++image)
        for (int32_t level = 0; level < mipCount; ++level)
        {
            // Usage mode 6 leaves the scaled image unwritten, which matches GetUploadItems: it
            // does not hand that image out in this mode.
            if (job.GetUsageMode() != kUsageModeHDRPadded)
                SharedTextureData::CopyMip(*source, *scaled, image, level, false, true);
            SharedTextureData::CopyMip(*source, *padded, image, level, true, false);
        }
    // This ends the views only; the bytes written stay in the job for the upload.
    source->Release();
    scaled->Release();
    padded->Release();
}

// Drops the skipped top levels of all six faces: each face's last bytes (the chain at the size
// left) move behind the read bytes, one face after the other.
void CubeGatherJob(void* userData)
{
    // Example: 4x4 faces at 4 bytes a pixel hold 64 + 16 + 4 = 84 bytes each, 504 in all. With one
    // level skipped, 20 bytes a face are kept: face 1's are read from 84 + 84 - 20 = 148 and
    // written to 504 + 20 = 524. The job then holds 2x2 faces, 2 levels and 120 bytes.
    AsyncTextureUploadJob& job = *static_cast<AsyncTextureUploadJob*>(userData);
    int32_t width, height, skipped;
    if (!CubeSkipTarget(job, width, height, skipped))
        return;
    const uint64_t kept = uint64_t(CalculateImageMipMapSize(width, height, uint32_t(job.requestFormat)));
    const uint64_t stride = job.dataSize / kCubeFaces;
    // The target starts behind the last read byte, so source and target never overlap, as memcpy
    // demands. StartAsyncTextureUpload reserved six times the kept size for it.
    uint8_t* gathered = job.data + job.dataSize;
    for (int32_t face = 0; face < kCubeFaces; ++face)
        std::memcpy(gathered + uint64_t(face) * kept, job.data + uint64_t(face) * stride + stride - kept, size_t(kept));
    // The fields change after the copies, since the stride and the target are worked out from the
    // old data pointer and size.
    job.data = gathered;
    job.width = width;
    job.height = height;
    job.SetMipCount(job.GetMipCount() - skipped);
    job.dataSize = kCubeFaces * kept;
    job.imageSize = kept;
}

// Crunch data unpacked from the first kept level; the decoder leaves out the skipped levels of
// every face itself.
void DecompressionJob(void* userData)
{
    AsyncTextureUploadJob& job = *static_cast<AsyncTextureUploadJob*>(userData);
    const int32_t mipCount = job.GetMipCount();
    const bool paddedItems = job.GetUsageMode() == kUsageModeHDRPadded || (job.flags & AsyncTextureUploadJob::kSecondTexture) != 0;
    // True when either side is below the padded image's, such as 100x128 against 128x128, and then
    // handed on to ComputeMipsToSkip. Without padded items the comparison does not count.
    const bool reduce = paddedItems && (job.width < job.paddedImage.width || job.height < job.paddedImage.height);
    const int32_t skip = ComputeMipsToSkip(job.levelsToSkip, mipCount, job.width, job.height, reduce);
    // Any dimension other than 2 is unpacked as six faces.
    const int32_t faces = job.GetDimension() == 2 ? 1 : kCubeFaces;
    // Size and format go in describing the compressed data and are read back after the call as
    // those of the unpacked data.
    uint32_t size = uint32_t(job.dataSize);
    uint32_t format = uint32_t(job.requestFormat);
    // The result is a separate allocation; the read bytes stay where they are, and later steps
    // prefer this pointer when it is set. The label must be the one used where the bytes are
    // freed.
    job.decompressed = DecompressCrunchTexture(job.data, size, format, mipCount, job.width, job.height, faces, kDecompressedLabel, skip);
    if (job.decompressed == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        // The flag carries the failure to the later steps: ResourceCreationJob then creates
        // nothing, and UploadTextureFromJob reports an error.
        job.decompressionFailed = true;
        return;
    }
    job.dataSize = size;
    job.requestFormat = int32_t(format);
    // A cube's image size is that of one face, so the total is split by six.
    if (job.GetDimension() == 4)
        job.imageSize = size / kCubeFaces;
    // The sizes shrink after the decoder was given the full ones. With 3 levels skipped, 256x4
    // becomes 32x1: 4 >> 3 is 0, and the lower bound keeps each side at 1 or more.
    if (skip > 0)
    {
        job.width = std::max(job.width >> skip, 1);
        job.height = std::max(job.height >> skip, 1);
        job.deviceWidth = std::max(job.deviceWidth >> skip, 1);
        job.deviceHeight = std::max(job.deviceHeight >> skip, 1);
        job.SetMipCount(mipCount - skip);
    }
}

// Unpacks the sampler settings from bit fields: 6 bits from bit 8, 3 from bit 22, then 2 each from
// bits 25, 27 and 29. A description of 0x02800000 gives filter mode 2 and wrap U 1. The filter
// check looks at the request format, so this must run after unpacking has replaced a crunch
// format.
GLTextureSettings SettingsOf(const AsyncTextureUploadJob& job)
{
    GLTextureSettings settings;
    settings.m_Aniso = int32_t((job.packedDescription >> 8) & 0x3F);
    settings.m_FilterMode = int32_t((job.packedDescription >> 22) & 0x7);
    settings.m_WrapU = int32_t((job.packedDescription >> 25) & 0x3);
    settings.m_WrapV = int32_t((job.packedDescription >> 27) & 0x3);
    settings.m_WrapW = int32_t((job.packedDescription >> 29) & 0x3);
    settings.m_MipBias = job.mipBias;
    settings.InvalidateFilterForTextureFormat(uint32_t(job.requestFormat));
    return settings;
}

bool IsPowerOfTwo(int32_t value)
{
    // Taking 1 away flips the lowest set bit and those below it, so the result is 0 when one bit
    // was set: 64 & 63 is 0, but 96 & 95 is 64. Zero passes as well.
    return (value & (value - 1)) == 0;
}

AsyncTextureUploadItem ItemOf(const AsyncTextureUploadJob& job, TextureID id, const uint8_t* data, uint64_t size, int32_t width, int32_t height,
                              int32_t format)
{
    AsyncTextureUploadItem item;
    item.textureID = id;
    item.data = data;
    item.dataSize = size;
    item.width = width;
    item.height = height;
    item.mipCount = job.GetMipCount();
    item.requestFormat = format;
    item.fallbackFormat = job.fallbackFormat;
    item.usageMode = job.GetUsageMode();
    item.colorSpace = job.flags & AsyncTextureUploadJob::kColorSpaceMask;
    // The item carries the master texture limit, not the job's own levelsToSkip, which the cube
    // and crunch steps have already applied to the data.
    item.levelsToSkip = job.masterTextureLimit;
    item.downscaleFallback = (job.flags & AsyncTextureUploadJob::kDownscaleFallback) != 0;
    return item;
}

AsyncTextureUploadItem ImageItem(const AsyncTextureUploadJob& job, TextureID id, const AsyncTextureImage& image, bool padded)
{
    AsyncTextureUploadItem item = ItemOf(job, id, image.data, image.imageSize * uint64_t(image.imageCount), image.width, image.height, image.format);
    // The padded image counts as padded when the job says its source is smaller; at equal size
    // there is no border.
    item.padded = padded && job.smallerThanPadded;
    return item;
}

void ApplyItemSettings(GfxDevice& device, const AsyncTextureUploadJob& job, const GLTextureSettings& settings, const AsyncTextureUploadItem& item)
{
    const bool hasMips = (job.flags & AsyncTextureUploadJob::kHasMips) != 0;
    // A padded item is not reported as non-power-of-two, whatever its size; an unpadded 100x64
    // item is.
    const bool nonPowerOfTwo = !item.padded && (!IsPowerOfTwo(item.width) || !IsPowerOfTwo(item.height));
    device.SetTextureParams(item.textureID, settings.MakeDeviceParams(2, hasMips, item.colorSpace, 2, nonPowerOfTwo));
}

// The device's upload of one kind; false when the dimension is none the path knows.
bool UploadByDimension(GfxDevice& device, const AsyncTextureUploadJob& job, const GLTextureSettings& settings)
{
    const int32_t dimension = job.GetDimension();
    const int32_t colorSpace = job.flags & AsyncTextureUploadJob::kColorSpaceMask;
    const bool hasMips = (job.flags & AsyncTextureUploadJob::kHasMips) != 0;
    const uint8_t* bytes = job.decompressed != nullptr ? job.decompressed : job.data;
    // Worked out here, after the post-processing: for crunch data the request format is by now
    // that of the unpacked bytes.
    const uint32_t format = GetGraphicsFormat(uint32_t(job.requestFormat), colorSpace == 1);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const auto applySettings = [&](TextureID id, bool nonPowerOfTwo) {
        device.SetTextureParams(id, settings.MakeDeviceParams(dimension, hasMips, colorSpace, 2, nonPowerOfTwo));
    };
    switch (dimension)
    {
        case 2:
        {
            AsyncTextureUploadItem items[2];
            const int32_t count = GetUploadItems(job, items);
            for (int32_t i = 0; i < count; ++i)
            {
                const AsyncTextureUploadItem& item = items[i];
                // Drops the device texture held so far but not the ID, which the upload then fills
                // again.
                device.DeleteTexture(item.textureID);
                const Texture2D::UploadSource source{
                    item.data, size_t(item.dataSize), item.width, item.height, uint32_t(item.requestFormat), item.mipCount};
                Texture2D::UploadImmediate(device, source, item.textureID, 0, item.colorSpace, item.levelsToSkip);
                ApplyItemSettings(device, job, settings, item);
            }
            return true;
        }
        case 3:
            // A kind the device does not support counts as handled: nothing is uploaded and no
            // error is logged. The two array kinds below do the same.
            if (!caps.has3DTexture)
                return true;
            device.UploadTexture3D(job.textureID, bytes, size_t(job.dataSize), job.width, job.height, job.depth, format, job.GetMipCount(), 0);
            applySettings(job.textureID, false);
            return true;
        case 4:
            device.DeleteTexture(job.textureID);
            device.UploadTextureCube(job.textureID, bytes, size_t(job.dataSize), job.width, format, job.GetMipCount(), 0);
            applySettings(job.textureID, false);
            return true;
        case 5:
            if (!caps.has2DArrayTexture)
                return true;
            // Arrays pass the unit size where volumes and cubes pass the size of all their data.
            device.UploadTexture2DArray(job.textureID, bytes, size_t(job.unitSize), job.width, job.height, job.depth, format, job.GetMipCount(), 0);
            applySettings(job.textureID, false);
            return true;
        case 6:
            if (!caps.hasCubeArrayTexture)
                return true;
            // The count passed is that of the cubes, not the job's depth.
            device.UploadTextureCubeArray(job.textureID, bytes, size_t(job.unitSize), job.width, job.cubeArrayCount, format, job.GetMipCount(), 0);
            applySettings(job.textureID, false);
            return true;
        default: return false;
    }
}

// Resources made ahead: on an upload job, each item's texture is made into its ID (which has no
// entry) from the prepared record.
void ResourceCreationJob(void* userData)
{
    AsyncTextureUploadJob& job = *static_cast<AsyncTextureUploadJob*>(userData);
    GfxDevice* device = GetRealGfxDevice();
    // Returning here leaves the item resources empty, which RegisterItemsMadeAhead takes as a
    // failure.
    if (device == nullptr || job.decompressionFailed)
        return;
    AsyncTextureUploadItem items[2];
    const int32_t count = GetUploadItems(job, items);
    bool failed = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const AsyncTextureUploadItem& item = items[i];
        // Levels above the item's limit are dropped here, so the size, format and level count sent
        // to the device must come from the prepared record, not from the item.
        const Texture2D::UploadSource prepared = Texture2D::PrepareUpload(
            {item.data, size_t(item.dataSize), item.width, item.height, uint32_t(item.requestFormat), item.mipCount}, item.levelsToSkip);
        GfxAsyncTextureParams params;
        params.texture = item.textureID;
        params.data = prepared.bytes;
        params.dataSize = prepared.size;
        params.width = prepared.width;
        params.height = prepared.height;
        params.format = GetGraphicsFormat(prepared.format, item.colorSpace == 1);
        params.mipCount = prepared.mipCount;
        // Slot i belongs to item i; the later steps rely on GetUploadItems giving the same order
        // each time.
        AsyncTextureUploadJob::ItemResources& resources = job.itemResources[i];
        resources.desc = device->CreateAsyncTextureDesc(params);
        if (resources.desc != nullptr && device->CreateTextureAsync(resources.desc, resources.completion))
            continue;
        // A description without a texture is destroyed and the slot emptied, so a null description
        // is the one sign of failure later on. The other item is still tried.
        if (resources.desc != nullptr)
            device->DestroyAsyncTextureDesc(resources.desc);
        resources = AsyncTextureUploadJob::ItemResources();
        failed = true;
    }
    if (failed)
        ErrorString("AsyncResourceUpload failed.");
}

// An item's levels reach its texture on an upload job.
void LevelUploadJob(void* userData)
{
    // This points into the job record itself, so the record must not be returned before the item's
    // fence is done.
    const AsyncTextureUploadJob::ItemResources& resources = *static_cast<const AsyncTextureUploadJob::ItemResources*>(userData);
    if (GfxDevice* device = GetRealGfxDevice())
        device->ApplyAsyncTexture(resources.desc, resources.completion);
}

// The items made ahead are finished one per call, from the job's item index on: the level upload
// runs on a job whose fence the item's handle keeps; once it is done the handle goes. Answers done
// after the last item.
int32_t FinishItemsMadeAhead(GfxDevice& device, AsyncTextureUploadJob& job)
{
    AsyncTextureUploadItem items[2];
    const int32_t count = GetUploadItems(job, items);
    if (job.uploadItemIndex < count)
    {
        AsyncTextureUploadJob::ItemResources& resources = job.itemResources[job.uploadItemIndex];
        // An item whose creation failed has no handle; it is passed over here and found by
        // RegisterItemsMadeAhead.
        if (resources.completion != nullptr)
        {
            if (!resources.uploading)
            {
                // The callback comes back until the fence is done; the flag keeps a repeated call
                // from starting the level upload twice.
                resources.uploading = true;
                resources.completion->fence.Clear();
                if (JobSystemExists())
                    ScheduleSingleJob(resources.completion->fence, &LevelUploadJob, &resources);
                else
                    LevelUploadJob(&resources);
            }
            if (!IsJobFenceDone(resources.completion->fence))
                return kAsyncUploadAgainNextSlice;
            resources.completion->fence.Clear();
            device.DestroyAsyncTextureHandle(resources.completion);
            // RegisterItemsMadeAhead destroys any handle still set, so this must be null to
            // prevent a second destruction.
            resources.completion = nullptr;
        }
        ++job.uploadItemIndex;
    }
    // With two items, the call that finishes the first moves the index to 1 and asks to be called
    // again in this slice; the one that finishes the second moves it to 2 and answers done.
    return job.uploadItemIndex < count ? kAsyncUploadAgainThisSlice : kAsyncUploadDone;
}

// The last step of resources made ahead: every item's texture is registered under its ID, the
// fresh IDs are moved to the texture's own, and the sampler settings applied. False when an item
// has no texture.
bool RegisterItemsMadeAhead(GfxDevice& device, AsyncTextureUploadJob& job, const GLTextureSettings& settings)
{
    AsyncTextureUploadItem items[2];
    const int32_t count = GetUploadItems(job, items);
    bool success = true;
    for (int32_t i = 0; i < count; ++i)
    {
        AsyncTextureUploadJob::ItemResources& resources = job.itemResources[i];
        // One missing item spoils the whole set, but the loop runs on so that the resources of the
        // others are released too.
        success = success && resources.desc != nullptr;
        // Handles are still set here when the device's answer did not ask for
        // FinishItemsMadeAhead, because that step was then left out.
        if (resources.completion != nullptr)
            device.DestroyAsyncTextureHandle(resources.completion);
        if (resources.desc != nullptr)
            device.DestroyAsyncTextureDesc(resources.desc);
        resources = AsyncTextureUploadJob::ItemResources();
    }
    // Without every texture the texture keeps what its IDs held: the fresh IDs go with whatever
    // they got.
    const auto moveBack = [&](TextureID& id, TextureID initial) {
        // An ID of 0 means RequestResourcesAhead made no swap, so the texture was created under
        // its own ID and there is nothing to move.
        if (initial.m_ID == 0)
            return;
        if (success)
            device.ReplaceTextureResource(initial, id);
        else
        {
            device.DeleteTexture(id);
            device.FreeTextureID(id);
        }
        id = initial;
    };
    moveBack(job.textureID, job.initialTextureID);
    moveBack(job.secondTextureID, job.initialSecondTextureID);
    // Asked again because the IDs have just changed: the items from above still name the fresh
    // ones, while the settings belong on the texture's own.
    GetUploadItems(job, items);
    for (int32_t i = 0; i < count; ++i)
        ApplyItemSettings(device, job, settings, items[i]);
    return success;
}

int32_t ReleaseWhenDone(GfxDevice& device, const AsyncUploadDataView& view)
{
    TextureReleaseRecord* record = static_cast<TextureReleaseRecord*>(view.userData);
    // Polls rather than blocks: until the pending request is done it may still upload into these
    // IDs, so the textures must stay.
    if (!GetAsyncUploadManager().IsRequestDone(record->pending))
        return kAsyncUploadAgainNextSlice;
    for (TextureID id : {record->first, record->second})
        if (id.m_ID != 0)
            device.DeleteTexture(id);
    // The last freed comes back first: freed in reverse, the pool hands them out in their order.
    for (TextureID id : {record->second, record->first})
        if (id.m_ID != 0)
            device.FreeTextureID(id);
    // Returned last, since the record's IDs are read up to this point.
    s_Lists->releases.Return(record);
    return kAsyncUploadDone;
}
}

// Tells each step what to upload, worked out from the job alone: one item, or two with a second
// texture. Entries beyond the count returned are left untouched. The image bytes must be in place
// first, as items hold plain pointers into the job's buffers.
int32_t GetUploadItems(const AsyncTextureUploadJob& job, AsyncTextureUploadItem items[2])
{
    const bool second = (job.flags & AsyncTextureUploadJob::kSecondTexture) != 0;
    if ((job.flags & AsyncTextureUploadJob::kPaddedUpload) != 0)
    {
        if (job.GetUsageMode() == kUsageModeHDRPadded)
        {
            items[0] = ImageItem(job, job.textureID, job.paddedImage, true);
            return 1;
        }
        items[0] = ImageItem(job, job.textureID, job.scaledImage, false);
        if (!second)
            return 1;
        items[1] = ImageItem(job, job.secondTextureID, job.paddedImage, true);
        return 2;
    }
    const uint8_t* data = job.decompressed != nullptr ? job.decompressed : job.data;
    // The data size is that of one image, so the images are counted in.
    const uint64_t size = job.dataSize * uint64_t(job.imageCount);
    items[0] = ItemOf(job, job.textureID, data, size, job.width, job.height, job.requestFormat);
    if (!second)
        return 1;
    // Without padding both textures get the same bytes and the same size.
    items[1] = ItemOf(job, job.secondTextureID, data, size, job.width, job.height, job.requestFormat);
    return 2;
}

// Decides whether a 2D upload can be created off the device's thread and marks the job for it. If
// either ID is refused, no flag is set and the job takes the ordinary path. It must run before the
// read completes, because OnTextureDataRead acts on the flag.
void RequestResourcesAhead(AsyncTextureUploadJob& job, uint32_t graphicsFormat)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().createsTexturesOffMainThread || job.GetDimension() != 2)
        return;
    const bool second = (job.flags & AsyncTextureUploadJob::kSecondTexture) != 0;
    bool hasEntry = false, answer = false, secondHasEntry = false, secondAnswer = false;
    if (!device->CanCreateTextureAsync(job.textureID, 2, job.width, job.height, graphicsFormat, &hasEntry, &answer))
        return;
    if (second && !device->CanCreateTextureAsync(job.secondTextureID, 2, job.width, job.height, graphicsFormat, &secondHasEntry, &secondAnswer))
        return;
    // The first ID's answer decides whether UploadTextureFromJob finishes the items step by step
    // before registering them.
    job.flags |= AsyncTextureUploadJob::kResourcesAhead | (answer ? AsyncTextureUploadJob::kDeviceAnswer : 0);
    // The job creates only into IDs without entries: an entry is never touched off the device's
    // thread.
    if (!hasEntry && !secondHasEntry)
        return;
    // One ID with an entry is enough to swap both. The texture's own IDs are kept aside so that
    // RegisterItemsMadeAhead can move the results back.
    job.initialTextureID = job.textureID;
    job.textureID = device->CreateTextureID();
    if (second)
    {
        job.initialSecondTextureID = job.secondTextureID;
        job.secondTextureID = device->CreateTextureID();
    }
}

AsyncUploadHandle StartAsyncTextureUpload(Texture& texture, int32_t levelsToSkip, bool wait)
{
    AsyncTextureUploadJob* job = TakeJob();
    if (job == nullptr)
        return AsyncUploadHandle();
    texture.FillAsyncUploadJob(*job, levelsToSkip, wait);

    // The read and the reserve behind it for every intermediate result.
    const uint64_t readSize = job->dataSize * uint64_t(job->imageCount);
    // Buffer layout of a padded upload, at 4 bytes a pixel: 1000 bytes read plus a tail of 4, so
    // the scaled image starts at 1004; with 2000 bytes and its own tail it ends at 3008, where the
    // padded image starts. OnTextureDataRead rebuilds the addresses from the same sums, so both
    // places must change together.
    uint64_t bufferSize = readSize + GetBytesFromTextureFormat(uint32_t(job->requestFormat));
    if ((job->flags & AsyncTextureUploadJob::kPaddedUpload) != 0)
    {
        bufferSize += ImageReserve(job->scaledImage);
        // Clamped because the field has 32 bits; a buffer that large is refused further down, so
        // the clamped offset is never used.
        job->paddedImageOffset = uint32_t(std::min<uint64_t>(bufferSize, UINT32_MAX));
        bufferSize += ImageReserve(job->paddedImage);
    }
    int32_t keptWidth, keptHeight, skipped;
    // Crunch cubes need no reserve, since the decoder allocates its own output.
    if (job->GetDimension() == 4 && !IsCrunchTextureFormat(uint32_t(job->requestFormat)) && CubeSkipTarget(*job, keptWidth, keptHeight, skipped))
        bufferSize += kCubeFaces * uint64_t(CalculateImageMipMapSize(keptWidth, keptHeight, uint32_t(job->requestFormat)));
    bufferSize = RoundUp4(bufferSize);

    // The stored range bounds the read: a description claiming more (damaged data) or a range the
    // manager cannot address reads nothing.
    const StreamingInfo& stream = texture.GetStreamData();
    if (readSize == 0 || readSize > stream.size || bufferSize > UINT32_MAX || job->fileOffset > UINT32_MAX)
    {
        // The arrival is reported even though nothing was read; a thread in WaitForTextureData
        // would otherwise wait for ever. The log line reads the job, so it comes before the record
        // is returned.
        ReportDataArrived(*job);
        ReportReadFailure(*job);
        ReturnJob(job);
        return AsyncUploadHandle();
    }
    job->totalBufferSize = uint32_t(bufferSize);
    // Set before queueing, as the callbacks may run on other threads before the call returns.
    texture.SetPendingJob(job);

    AsyncUploadCallbacks callbacks;
    callbacks.readComplete = &OnTextureDataRead;
    callbacks.upload = &UploadTextureFromJob;
    callbacks.userData = job;
    // The job may be done and recycled before this returns: nothing of it is read from here on.
    return GetAsyncUploadManager().QueueUploadRequest(
        job->path.c_str(), uint32_t(job->fileOffset), uint32_t(readSize), uint32_t(bufferSize - readSize), callbacks);
}

// Runs when the read has ended, well or not, and returns a fence over the work still to be done on
// the bytes. The fence is empty if there is none or if it already ran here.
JobFence OnTextureDataRead(bool success, const AsyncUploadDataView& view)
{
    AsyncTextureUploadJob* job = static_cast<AsyncTextureUploadJob*>(view.userData);
    job->totalBufferSize = view.size + view.extraSize;
    job->data = static_cast<uint8_t*>(view.buffer);
    // Comes before the check for success, so a failed read wakes the waiting thread too. It
    // reports the raw read; the post-processing has not started yet.
    ReportDataArrived(*job);
    if (!success)
    {
        ReportReadFailure(*job);
        ReturnJob(job);
        return JobFence();
    }
    if ((job->flags & AsyncTextureUploadJob::kPaddedUpload) != 0)
    {
        const uint64_t readSize = job->dataSize * uint64_t(job->imageCount);
        job->scaledImage.data = job->data + readSize + GetBytesFromTextureFormat(uint32_t(job->requestFormat));
        job->paddedImage.data = job->data + job->paddedImageOffset;
    }

    JobFunc postProcess = nullptr;
    // These results are thrown away: the call only decides whether to gather, and CubeGatherJob
    // works them out again.
    int32_t width, height, skipped;
    if ((job->flags & AsyncTextureUploadJob::kPaddedUpload) != 0)
        postProcess = &PaddingJob;
    else if (IsCrunchTextureFormat(uint32_t(job->requestFormat)))
        postProcess = &DecompressionJob;
    else if (job->GetDimension() == 4 && CubeSkipTarget(*job, width, height, skipped))
        postProcess = &CubeGatherJob;
    // Without job workers the post-processing (and the creation of resources made ahead after it)
    // runs at once, on the read thread.
    JobFence fence;
    if (postProcess != nullptr)
    {
        if (JobSystemExists())
            ScheduleSingleJob(fence, postProcess, job);
        else
            postProcess(job);
    }
    if ((job->flags & AsyncTextureUploadJob::kResourcesAhead) != 0)
    {
        if (JobSystemExists())
        {
            // A second fence is needed because the first is the dependency: creation reads the
            // padded, unpacked or gathered bytes and must start after they are written. The fence
            // returned then covers both jobs.
            JobFence created;
            ScheduleSingleJobAfter(created, &ResourceCreationJob, job, fence);
            fence = created;
        }
        else
            ResourceCreationJob(job);
    }
    return fence;
}

int32_t UploadTextureFromJob(GfxDevice& device, const AsyncUploadDataView& view)
{
    AsyncTextureUploadJob* job = static_cast<AsyncTextureUploadJob*>(view.userData);
    constexpr uint8_t kMadeAhead = AsyncTextureUploadJob::kResourcesAhead | AsyncTextureUploadJob::kDeviceAnswer;
    const bool madeAhead = (job->flags & AsyncTextureUploadJob::kResourcesAhead) != 0;
    // Until the items are finished the callback returns early and leaves the job intact; the item
    // index in the record lets the next call carry on.
    if ((job->flags & kMadeAhead) == kMadeAhead)
        if (const int32_t state = FinishItemsMadeAhead(device, *job); state != kAsyncUploadDone)
            return state;
    // Crunch data that could not be unpacked still holds the compressed bytes under sizes already
    // reduced: nothing goes to the device.
    const GLTextureSettings settings = SettingsOf(*job);
    // The order of the two conditions matters. Resources made ahead must be registered even after
    // a failed unpacking, to release them and put the texture's own IDs back; on the ordinary path
    // the failure check comes first and keeps the device untouched.
    const bool uploaded = madeAhead ? RegisterItemsMadeAhead(device, *job, settings) && !job->decompressionFailed
                                    : !job->decompressionFailed && UploadByDimension(device, *job, settings);
    if (job->decompressed != nullptr)
    {
        VZ_FREE(kDecompressedLabel, job->decompressed);
        // Cleared so that ReturnJob does not free the bytes a second time.
        job->decompressed = nullptr;
    }
    if (!uploaded)
        ErrorString("AsyncResourceUpload failed.");
    // By now the ID is the texture's own again, also for resources made ahead. The second texture
    // gets no name.
    if (!job->name.empty())
        device.SetTextureName(job->textureID, job->name.c_str());
    ReturnJob(job);
    return kAsyncUploadDone;
}

// Queues a request that reads no bytes and is there for its upload callback, so the deletion takes
// place where the device is used.
void ScheduleTextureRelease(TextureID first, TextureID second, const AsyncUploadHandle& pending)
{
    TextureReleaseRecord* record = static_cast<TextureReleaseRecord*>(s_Lists->releases.Take());
    if (record == nullptr)
        return;
    // All three fields are overwritten, since the record may come from an earlier release.
    record->pending = pending;
    record->first = first;
    record->second = second;
    AsyncUploadCallbacks callbacks;
    callbacks.upload = &ReleaseWhenDone;
    callbacks.userData = record;
    GetAsyncUploadManager().QueueUploadRequest("", 0, 0, 0, callbacks);
}

// Must run before a texture goes away: once it returns, ReportDataArrived can no longer reach the
// texture through its job.
void DetachWaitingTexture(const Texture& texture)
{
    AsyncTextureUploadJob* job = texture.GetPendingJob();
    if (job == nullptr)
        return;
    MutexAutoLock lock(s_Lists->waiting);
    // The record may serve another texture by now: only this texture's pointer is cleared.
    if (job->waitingTexture == &texture)
        job->waitingTexture = nullptr;
}

// Blocks until the texture's own flag is set. The semaphore is shared by all textures, so a
// wake-up may be meant for another one and the flag is checked again each time.
void WaitForTextureData(const Texture& texture)
{
    while (!texture.IsPendingDataArrived())
        s_Lists->textureData.Wait();
}
