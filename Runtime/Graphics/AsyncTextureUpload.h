#pragma once
// Textures whose pixels lie in a resource file: after the object is read, a job record describes
// the texture, the asynchronous upload manager reads the file range into its ring buffer, a
// worker job pads, decompresses or gathers the images, and the device's thread uploads them with
// the texture's sampler settings. Also the delayed release of device textures whose upload is
// still in flight.
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/AsyncUploadManager.h"

class Texture;

// One image record of a padded upload: its bytes lie in the ring buffer's reserve.
struct AsyncTextureImage
{
    uint8_t* data = nullptr;
    uint64_t imageSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageCount = 0;
    int32_t format = 0;
};

struct AsyncTextureUploadJob
{
    // Bits of the flags byte.
    enum Flags : uint8_t
    {
        kColorSpaceMask = 0x3,
        kPaddedUpload = 0x4,
        kSecondTexture = 0x8,
        kHasMips = 0x10,
        kDownscaleFallback = 0x20,
        // The device makes the 2D textures ahead, on an upload job, and fills their levels on
        // another; the device's second answer byte goes with it.
        kResourcesAhead = 0x40,
        kDeviceAnswer = 0x80,
    };

    // What the device made ahead for one upload item: its descriptor (null when none was made)
    // and the handle whose fence is the level upload's job.
    struct ItemResources
    {
        GfxAsyncTextureDesc* desc = nullptr;
        GfxAsyncTextureHandle* completion = nullptr;
        bool uploading = false;
    };

    // The free list's link while the record is unused.
    void* link = nullptr;
    TextureID textureID;
    TextureID secondTextureID;
    // Bytes of one image in the file (a volume, all array elements, all six faces of a cube).
    uint64_t dataSize = 0;
    // Bytes of one image (cube: one face).
    uint64_t imageSize = 0;
    // Bytes of one element of an array.
    uint64_t unitSize = 0;
    int32_t imageCount = 1;
    int32_t cubeArrayCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t deviceWidth = 0;
    int32_t deviceHeight = 0;
    float mipBias = 0.0f;
    int32_t requestFormat = 0;
    int32_t fallbackFormat = 0;
    // Bits 0-7 mip count, 8-13 anisotropy, 14-17 dimension, 18-21 usage mode, 22-24 filter mode,
    // 25-26 wrap U, 27-28 wrap V, 29-30 wrap W.
    uint32_t packedDescription = 0;
    uint8_t flags = 0;
    // The IDs before the device gave fresh ones (resources made ahead into IDs that had entries).
    TextureID initialTextureID;
    TextureID initialSecondTextureID;
    // The item the device's thread finishes next, and each item's resources made ahead.
    int32_t uploadItemIndex = 0;
    ItemResources itemResources[2];
    // The read bytes; the decompressed bytes of Crunch data (temporary job memory).
    uint8_t* data = nullptr;
    uint8_t* decompressed = nullptr;
    AsyncTextureImage paddedImage;
    AsyncTextureImage scaledImage;
    // Where the padded image starts behind the read bytes (noted when the reserve is sized).
    uint32_t paddedImageOffset = 0;
    uint64_t fileOffset = 0;
    uint32_t totalBufferSize = 0;
    int32_t levelsToSkip = 0;
    // The levels the device drops of each uploaded item (the master texture limit).
    int32_t masterTextureLimit = 0;
    // The texture's data smaller than its padded copy.
    bool smallerThanPadded = false;
    // Crunch data the decoder could not unpack: the upload sends nothing.
    bool decompressionFailed = false;
    core::string path;
    core::string name;
    // The texture whose done flag is set once the bytes have arrived; cleared (under the
    // module's lock) when the texture goes first.
    Texture* waitingTexture = nullptr;

    int32_t GetMipCount() const { return int32_t(packedDescription & 0xFF); }
    void SetMipCount(int32_t count) { packedDescription = (packedDescription & ~0xFFu) | (uint32_t(count) & 0xFFu); }
    int32_t GetDimension() const { return int32_t((packedDescription >> 14) & 0xF); }
    int32_t GetUsageMode() const { return int32_t((packedDescription >> 18) & 0xF); }
};

// What one device texture receives.
struct AsyncTextureUploadItem
{
    TextureID textureID;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipCount = 1;
    int32_t requestFormat = 0;
    int32_t fallbackFormat = 0;
    int32_t usageMode = 0;
    int32_t colorSpace = 0;
    int32_t levelsToSkip = 0;
    bool downscaleFallback = false;
    bool padded = false;
};

// The texture's part of a 2D job whose resources the device makes ahead: asked once the job has
// its IDs; when the device will and one of the IDs has an entry, the job creates into fresh IDs,
// moved back to the texture's at the end.
void RequestResourcesAhead(AsyncTextureUploadJob& job, uint32_t graphicsFormat);

// The padded upload's items: usage mode 6 one from the padded image; otherwise the scaled image
// under the texture ID and, with a second texture, the padded image under the second ID. Other
// uploads: the job's data (decompressed when it is) and, with a second texture, the same under the
// second ID. Answers the count (1 or 2).
int32_t GetUploadItems(const AsyncTextureUploadJob& job, AsyncTextureUploadItem items[2]);

// Starts the upload of the texture's streamed data, skipping the top levels asked for; with wait
// the texture's done flag is set when the bytes have arrived. Answers the request's handle (none
// when no job record could be had).
AsyncUploadHandle StartAsyncTextureUpload(Texture& texture, int32_t levelsToSkip, bool wait);
// The manager's callbacks.
JobFence OnTextureDataRead(bool success, const AsyncUploadDataView& view);
int32_t UploadTextureFromJob(GfxDevice& device, const AsyncUploadDataView& view);
// Deletes (and frees) the two device textures once the pending request is done; zero IDs are
// passed over.
void ScheduleTextureRelease(TextureID first, TextureID second, const AsyncUploadHandle& pending);
// Stops the texture's job from touching the texture once its bytes arrive (the texture goes).
void DetachWaitingTexture(const Texture& texture);
// Blocks until the texture's done flag is set, on the texture-data semaphore.
void WaitForTextureData(const Texture& texture);
