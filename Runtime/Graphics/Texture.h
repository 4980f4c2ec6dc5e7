#pragma once
// The abstract base of every texture asset: its device handle, sampler settings, texel size, mip
// count, colour space and usage mode, the fallback-format fields stored with every texture, the
// location of streamed image data, and the process-wide table from texture ID back to texture.
// Also the settings that act on all textures at once: the master texture limit and the
// anisotropic filtering mode.
#include <atomic>
#include <cstdint>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class ImageReference;
class SharedTextureData;
struct AsyncTextureUploadJob;
struct AsyncUploadHandle;
struct AsyncUploadRequest;

class Texture : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(Texture, NamedObject)

    explicit Texture(MemLabelId label);
    ~Texture() override;

    // Removes the ID from the table and frees it on the device.
    void Teardown() override;
    void CheckConsistency() override;
    void Reset() override;
    void SetName(const char* name) override;
    // The threaded post-load hook: a texture whose pixels lie in a resource file starts their
    // asynchronous upload (unless one is still in flight).
    void DidReloadFromFile() override;

    virtual void ApplySettings();
    virtual TextureID GetTextureID() const { return m_TexID; }
    virtual int32_t GetDataWidth() const { return GetGLWidth(); }
    virtual int32_t GetDataHeight() const { return GetGLHeight(); }
    virtual Vector2f GetTexelSize() const { return m_TexelSize; }
    virtual bool HasMipMap() const { return m_MipCount != 1; }
    virtual int32_t GetMipmapCount() const { return m_MipCount; }
    virtual int32_t GetSamplingMode() const { return 2; }
    virtual bool IsNPOTUsable() const { return false; }
    virtual bool CanReupload() const { return true; }
    virtual int32_t GetGLWidth() const = 0;
    virtual int32_t GetGLHeight() const = 0;
    virtual int32_t GetGLDepth() const { return 1; }
    virtual int32_t GetDimension() const = 0;
    virtual bool UploadFromPendingData();
    virtual bool IsReadable() const { return true; }
    virtual bool GetIgnoreMasterTextureLimit() const { return false; }
    virtual void SetIgnoreMasterTextureLimit(bool) {}
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;
    virtual bool ExtractImage(ImageReference& image, int32_t mip) const = 0;
    // The kind's part of an asynchronous upload job (sizes, format, file range); nothing here.
    virtual void FillAsyncUploadDesc(AsyncTextureUploadJob& job, int32_t levelsToSkip);

    // The part of an asynchronous upload job every kind fills alike (IDs, name, packed sampler
    // description, colour space, device sizes, skip, waiting texture), then FillAsyncUploadDesc.
    void FillAsyncUploadJob(AsyncTextureUploadJob& job, int32_t levelsToSkip, bool wait);
    // Starts the upload of the streamed data and keeps its handle as the pending upload.
    void StartAsyncUpload(int32_t levelsToSkip);
    // The pending upload's handle (none without one).
    AsyncUploadHandle GetAsyncUploadHandle() const;
    // Whether an upload was started and its request is not done yet.
    bool HasPendingUpload() const;
    // Set by the upload path (any thread) once the bytes have arrived or their read failed.
    void SetPendingDataArrived() { m_PendingDataArrived.store(1, std::memory_order_release); }
    bool IsPendingDataArrived() const { return m_PendingDataArrived.load(std::memory_order_acquire) != 0; }
    AsyncTextureUploadJob* GetPendingJob() const { return m_PendingJob; }
    void SetPendingJob(AsyncTextureUploadJob* job) { m_PendingJob = job; }

    // The usage count other code keeps a texture alive with (not serialized, not atomic: one
    // thread at a time): a release that brings it to 0 destroys the texture.
    static void AddUsage(Texture* texture) { ++texture->m_UsageCount; }
    static void ReleaseUsage(Texture* texture);
    int32_t GetUsageCount() const { return m_UsageCount; }

    // Setters that apply the settings only when the value changed.
    void SetFilterMode(int32_t mode);
    void SetAnisoLevel(int32_t level);
    void SetWrapMode(int32_t mode);
    void SetUsageMode(int32_t mode);
    void SetStoredColorSpace(int32_t space);
    void SetStoredColorSpaceNoApply(int32_t space) { m_ColorSpace = space; }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int32_t GetUsageMode() const { return m_LightmapFormat; }
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }
    // The stored colour space while the active colour space is linear, else 0.
    int32_t GetActiveStoredColorSpace() const;
    // Logs, as an error of the texture, that 32-bit colours cannot be written to the format.
    void ReportSetPixels32Format(uint32_t graphicsFormat) const;
    TextureID GetUnscaledTextureID() const { return m_TexID; }
    bool IsUploaded() const { return m_Uploaded; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(const StreamingInfo& info) { m_StreamData = info; }

    // The texture registered under the ID, or null.
    static Texture* FindTextureWithID(TextureID id);
    static void SetMasterTextureLimit(int32_t limit, bool reloadTextures);
    static int32_t GetMasterTextureLimit();
    static void SetAnisotropicFiltering(int32_t mode, bool force);
    static int32_t GetAnisotropicFiltering();
    static void ReloadAllTextures(bool unload, bool reload, bool forceUnloadAll);
    // Re-uploads every texture after the device lost its resources.
    static void RecreateAllTextures();
    // The device's recreate-resources handler that the class installs: textures on flag 1.
    static void RecreateAfterDeviceReset(uint32_t flags);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
        transfer.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
        transfer.Align();
    }

protected:
    // 0 counts as a power of two.
    static bool IsPowerOfTwo(int32_t value) { return (value & (value - 1)) == 0; }
    // Enters or leaves the ID table.
    void RegisterTextureID(TextureID id);
    static void UnregisterTextureID(TextureID id);
    // The base form of ApplySettings for the given ID.
    void ApplySettingsForID(TextureID id, bool nonPowerOfTwo) const;
    // Whether the stored resource-file range (m_StreamData) lies inside the file it names, as
    // that file is now (its length on disk or in a mounted archive): a read takes the range from
    // the stored bytes, which a damaged count can move into the pixels. A range without a file,
    // or past the file's end, is reported as an error naming the texture. True without a range.
    bool IsStreamDataInItsFile() const;
    // Teardown while an upload is in flight: its device textures (this texture's ID and the
    // second ID, when not zero) are deleted and freed once the request is done, and the texture
    // lets go of them now. False (nothing done) without an upload in flight.
    bool ReleaseIDsAfterPendingUpload(TextureID second);

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    SharedTextureData* m_TexData = nullptr;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_UsageCount = 0;
    int32_t m_ForcedFallbackFormat = 4;
    bool m_DownscaleFallback = false;
    bool m_Uploaded = false;
    Vector2f m_TexelSize{1.0f, 1.0f};
    int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
    // The asynchronous upload of the streamed data: its request and sequence (the handle), its job
    // while the bytes are on their way, and the done flag set once they have arrived.
    AsyncUploadRequest* m_PendingRequest = nullptr;
    uint32_t m_PendingSequence = 0;
    AsyncTextureUploadJob* m_PendingJob = nullptr;
    std::atomic<int32_t> m_PendingDataArrived{0};
};
