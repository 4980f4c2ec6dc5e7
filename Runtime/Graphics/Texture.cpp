/*
 * Holds what the texture classes have in common: a device ID, sampling settings, a streamed upload
 * and a usage count, together with process-wide quality settings. Setters store a value and send
 * the whole set of settings to the device. For streamed data, loading starts a request, the job is
 * filled from the texture's state, and UploadFromPendingData later waits for the request to
 * finish. Changes to the global settings walk over the existing textures to reload them or apply
 * their settings again. A texture's ID must leave the lookup table before it is freed or handed to
 * a delayed release.
 */
#include "Runtime/Graphics/Texture.h"
#include <algorithm>
#include <cstring>
#include <map>
#include "Runtime/File/FileVFS.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

VZ_DEFINE_OBJECT_CLASS(Texture)

namespace
{
// The process-wide table from texture ID back to texture.
std::map<uint32_t, Texture*>& TextureIDTable()
{
    // Built on first use. The table holds plain pointers and owns no texture, so an entry has to
    // be erased before its texture goes.
    static std::map<uint32_t, Texture*> s_Table;
    return s_Table;
}

// The device's recreate flag for textures.
constexpr uint32_t kRecreateTextures = 1;
int32_t s_MasterTextureLimit = 0;
// Mode 0 limits anisotropy to 1, mode 2 uses the forced range below, and other values allow 1 to
// 16.
int32_t s_AnisotropicFiltering = 1;
constexpr int32_t kForcedAnisoMinimum = 9;
constexpr int32_t kForcedAnisoMaximum = 16;
// The most characters of a resource-file path a report names.
constexpr size_t kNamedPathLength = 256;

// A list taken at the time of the call, so callers can unload and upload textures while walking
// it. It uses temporary memory and is not meant to be kept.
dynamic_array<Texture*> AllTextures()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(Texture::GetClassTypeStatic(), objects, false);
    dynamic_array<Texture*> textures(kMemTempAlloc);
    for (Object* object : objects)
        textures.push_back(static_cast<Texture*>(object));
    return textures;
}
}

Texture::Texture(MemLabelId label)
    : NamedObject(label)
{
    // Without a device the texture keeps its default ID; Teardown and SetName leave the device
    // alone when the ID is 0.
    if (GfxDevice* device = GetGfxDevice())
        m_TexID = device->CreateTextureID();
}

Texture::~Texture() = default;

void Texture::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Texture>(row, true);
    registration.initializeClass = [] {
        // The check keeps the callback from being registered twice when the class is initialised
        // again.
        if (!GetGfxDeviceRecreateCallbacks().IsRegistered(&Texture::RecreateAfterDeviceReset))
            GetGfxDeviceRecreateCallbacks().Register(&Texture::RecreateAfterDeviceReset);
    };
    registration.cleanupClass = [] {
        GetGfxDeviceRecreateCallbacks().Unregister(&Texture::RecreateAfterDeviceReset);
        // The static table outlives the class, so its entries are dropped here.
        TextureIDTable().clear();
    };
    RegisterClassType(registration);
}

void Texture::Teardown()
{
    if (m_TexID.m_ID != 0)
    {
        // The entry goes before the ID is freed, so a lookup cannot find this texture under an ID
        // the device has taken back. Clearing the ID then makes a repeated call skip this block,
        // as it does after ReleaseIDsAfterPendingUpload has given the ID away.
        UnregisterTextureID(m_TexID);
        if (GfxDevice* device = GetGfxDevice())
            device->FreeTextureID(m_TexID);
        m_TexID = TextureID();
    }
    Super::Teardown();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

void Texture::SetName(const char* name)
{
    // The comparison needs the old name, so it comes before the base class stores the new one. An
    // unchanged name costs no device call.
    if (m_TexID.m_ID != 0 && std::strcmp(name, GetName()) != 0)
        if (GfxDevice* device = GetGfxDevice())
            device->SetTextureName(m_TexID, name);
    Super::SetName(name);
}

void Texture::ReportSetPixels32Format(uint32_t graphicsFormat) const
{
    VZ_REPORT_OBJECT(kModeError,
                     GetInstanceID(),
                     "SetPixels32 can only be called on a RGBA32 or BGRA32 texture but is being called on GraphicsFormat %s (%d)",
                     GetFormatString(graphicsFormat).c_str(),
                     int32_t(graphicsFormat));
}

int32_t Texture::GetActiveStoredColorSpace() const
{
    // The stored colour space counts only while the project renders in linear space; otherwise 0
    // is reported whatever is stored.
    return GetQueriedActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

// The ID is a parameter so that the same settings can also go to a device texture other than
// m_TexID.
void Texture::ApplySettingsForID(TextureID id, bool nonPowerOfTwo) const
{
    m_TextureSettings.ApplyToDevice(id, GetDimension(), HasMipMap(), GetActiveStoredColorSpace(), GetSamplingMode(), nonPowerOfTwo);
}

bool Texture::IsStreamDataInItsFile() const
{
    const StreamingInfo& range = m_StreamData;
    // No path and no size means nothing is streamed. A size without a path goes on and is reported
    // as having no file.
    if (range.path.empty() && range.size == 0)
        return true;
    // Resolved as the upload resolves it, through the virtual file system.
    const core::string path = PathToAbsolutePath(range.path);
    const bool exists = !range.path.empty() && FileExists(path);
    const uint64_t length = exists ? GetFileLength(path) : 0;
    // The sum is made in 64 bits: offset 4294967000 plus 1000 bytes is 4294968000, which 32 bits
    // would wrap to 704 and accept. A range that ends exactly at the end of the file passes.
    if (exists && uint64_t(range.offset) + range.size <= length)
        return true;
    // A damaged path may be any bytes of the object: no more of it than a path's length is named.
    const int32_t named = static_cast<int32_t>(std::min<size_t>(range.path.size(), kNamedPathLength));
    if (exists)
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "Texture data of '%s' is not in its resource file: %u bytes at %u of '%.*s', which holds %llu bytes",
                         GetName(),
                         range.size,
                         range.offset,
                         named,
                         range.path.c_str(),
                         static_cast<unsigned long long>(length));
    else
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "Texture data of '%s' is not in its resource file: %u bytes at %u of '%.*s', no such file",
                         GetName(),
                         range.size,
                         range.offset,
                         named,
                         range.path.c_str());
    return false;
}

void Texture::ApplySettings()
{
    // One side is enough: 256 x 100 counts as not a power of two.
    ApplySettingsForID(m_TexID, !IsPowerOfTwo(GetDataWidth()) || !IsPowerOfTwo(GetDataHeight()));
}

void Texture::SetFilterMode(int32_t mode)
{
    // An unchanged value returns before the device is touched. A new one is stored first, because
    // ApplySettings reads it from the members; the setters below work the same way.
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    GLTextureSettings& s = m_TextureSettings;
    // All three axes must match to skip the work, so a texture that differs in one axis is still
    // brought into line.
    if (s.m_WrapU == mode && s.m_WrapV == mode && s.m_WrapW == mode)
        return;
    s.m_WrapU = s.m_WrapV = s.m_WrapW = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int32_t mode)
{
    if (m_LightmapFormat == mode)
        return;
    m_LightmapFormat = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int32_t space)
{
    if (m_ColorSpace == space)
        return;
    m_ColorSpace = space;
    ApplySettings();
}

void Texture::RegisterTextureID(TextureID id)
{
    // A later registration of the same ID replaces the earlier one.
    TextureIDTable()[id.m_ID] = this;
}

void Texture::UnregisterTextureID(TextureID id)
{
    // Erasing an ID that was never registered does nothing.
    TextureIDTable().erase(id.m_ID);
}

Texture* Texture::FindTextureWithID(TextureID id)
{
    const auto found = TextureIDTable().find(id.m_ID);
    return found != TextureIDTable().end() ? found->second : nullptr;
}

// False means that there is no streamed data, or that none was ever requested, which is logged.
// True covers finished uploads, those refused at their start, and the case without a device, so it
// does not prove that pixels reached the device.
bool Texture::UploadFromPendingData()
{
    // Streamed data reaches the device through the asynchronous upload path only.
    if (m_StreamData.path.empty())
        return false;
    RegisterTextureID(m_TexID);
    // An upload refused at its start has its done flag set and no request.
    if (m_PendingRequest == nullptr && !IsPendingDataArrived())
    {
        ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.", GetInstanceID());
        return false;
    }
    const AsyncUploadHandle handle = GetAsyncUploadHandle();
    if (handle.IsValid() && !GetAsyncUploadManager().IsRequestDone(handle))
    {
        // Without a device nothing reads or uploads: there is nothing to wait for.
        GfxDevice* device = GetGfxDevice();
        if (device == nullptr)
            return true;
        AsyncUploadBufferSettings settings = GetQualityAsyncUploadBufferSettings();
        device->WaitForAsyncUpload(handle, &settings);
        WaitForTextureData(*this);
    }
    return true;
}

// The base adds nothing. Derived classes override this to complete the job, and since it runs last
// they see the common fields filled in and can change them.
void Texture::FillAsyncUploadDesc(AsyncTextureUploadJob&, int32_t) {}

void Texture::FillAsyncUploadJob(AsyncTextureUploadJob& job, int32_t levelsToSkip, bool wait)
{
    job.textureID = m_TexID;
    job.name = GetName();
    job.fallbackFormat = m_ForcedFallbackFormat;
    if (m_DownscaleFallback)
        job.flags |= AsyncTextureUploadJob::kDownscaleFallback;
    job.deviceWidth = GetGLWidth();
    job.deviceHeight = GetGLHeight();
    job.mipBias = m_TextureSettings.m_MipBias;
    job.levelsToSkip = levelsToSkip;
    // A limit of 0 drops no levels for textures that opt out of the global limit.
    job.masterTextureLimit = GetIgnoreMasterTextureLimit() ? 0 : GetMasterTextureLimit();
    job.waitingTexture = wait ? this : nullptr;
    // Cuts a value to its field's width before shifting it, so an oversized or negative one cannot
    // spill into its neighbours: -1 in 6 bits becomes 63.
    const auto bits = [](int32_t value, uint32_t width, uint32_t shift) { return (uint32_t(value) & ((1u << width) - 1)) << shift; };
    // From the lowest bit: levels 8, anisotropy 6, dimension 4, usage 4, filter 3, then 2 for each
    // wrap axis, which ends at bit 30. Ten levels with anisotropy 1 give 10 + 256 = 266 in the low
    // 14 bits. Code that unpacks this must use the same widths and shifts.
    job.packedDescription = bits(GetMipmapCount(), 8, 0) | bits(m_TextureSettings.m_Aniso, 6, 8) | bits(GetDimension(), 4, 14) |
                            bits(m_LightmapFormat, 4, 18) | bits(m_TextureSettings.m_FilterMode, 3, 22) | bits(m_TextureSettings.m_WrapU, 2, 25) |
                            bits(m_TextureSettings.m_WrapV, 2, 27) | bits(m_TextureSettings.m_WrapW, 2, 29);
    // Replaces only the colour space bits, so the downscale flag set above survives.
    job.flags =
        uint8_t((job.flags & ~AsyncTextureUploadJob::kColorSpaceMask) | (GetActiveStoredColorSpace() & AsyncTextureUploadJob::kColorSpaceMask));
    FillAsyncUploadDesc(job, levelsToSkip);
}

void Texture::StartAsyncUpload(int32_t levelsToSkip)
{
    // Cleared before the request starts, because the data may arrive, or the request be refused,
    // before the call returns. Clearing it afterwards could wipe out that signal.
    m_PendingDataArrived.store(0, std::memory_order_release);
    m_PendingJob = nullptr;
    const AsyncUploadHandle handle = StartAsyncTextureUpload(*this, levelsToSkip, true);
    m_PendingRequest = handle.request;
    m_PendingSequence = handle.sequence;
}

AsyncUploadHandle Texture::GetAsyncUploadHandle() const
{
    AsyncUploadHandle handle;
    handle.request = m_PendingRequest;
    handle.sequence = m_PendingSequence;
    return handle;
}

bool Texture::HasPendingUpload() const
{
    const AsyncUploadHandle handle = GetAsyncUploadHandle();
    // False both when no request was made and when the last one is done.
    return handle.IsValid() && !GetAsyncUploadManager().IsRequestDone(handle);
}

void Texture::DidReloadFromFile()
{
    Super::DidReloadFromFile();
    // A request still running is left to finish instead of being replaced by a second one.
    if (!m_StreamData.path.empty() && !HasPendingUpload())
        StartAsyncUpload(0);
}

// False means that nothing was pending and the caller still owns both IDs. After true the caller
// must forget its copy of the second one, since only m_TexID is cleared here.
bool Texture::ReleaseIDsAfterPendingUpload(TextureID second)
{
    if (!HasPendingUpload())
        return false;
    // The upload goes on without this texture, so it is detached before its IDs and request are
    // given away.
    DetachWaitingTexture(*this);
    UnregisterTextureID(m_TexID);
    UnregisterTextureID(second);
    // The handle is built from the pending members, so this has to come before they are cleared.
    ScheduleTextureRelease(m_TexID, second, GetAsyncUploadHandle());
    // The IDs are the release's now: the device textures the upload makes go with them.
    m_TexID = TextureID();
    m_PendingRequest = nullptr;
    m_PendingJob = nullptr;
    m_Uploaded = false;
    return true;
}

int32_t Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int32_t limit, bool reloadTextures)
{
    if (limit == s_MasterTextureLimit)
        return;
    s_MasterTextureLimit = limit;
    // Without a reload the new limit reaches only jobs filled from now on.
    if (!reloadTextures)
        return;
    // Remembers just the textures unloaded here, so the second pass does not upload any that were
    // skipped.
    dynamic_array<Texture*> kept(kMemTempAlloc);
    for (Texture* texture : AllTextures())
    {
        if (texture->GetIgnoreMasterTextureLimit() || !texture->HasMipMap() || !texture->CanReupload())
            continue;
        texture->UnloadFromGfxDevice(false);
        kept.push_back(texture);
    }
    if (GfxDevice* device = GetGfxDevice())
        device->WaitOnCPUFence(device->InsertCPUFence());
    for (Texture* texture : kept)
        texture->UploadToGfxDevice();
}

// Handles each texture completely before the next and puts no fence between unload and upload,
// unlike the change of the master limit.
void Texture::ReloadAllTextures(bool unload, bool reload, bool forceUnloadAll)
{
    for (Texture* texture : AllTextures())
    {
        if (unload)
            texture->UnloadFromGfxDevice(forceUnloadAll);
        if (reload)
            texture->UploadToGfxDevice();
    }
}

void Texture::RecreateAllTextures()
{
    // Uploads without unloading first.
    ReloadAllTextures(false, true, false);
}

void Texture::RecreateAfterDeviceReset(uint32_t flags)
{
    // Only bit 0 matters: flags of 3 recreate the textures, flags of 2 do not.
    if ((flags & kRecreateTextures) != 0)
        RecreateAllTextures();
}

int32_t Texture::GetAnisotropicFiltering()
{
    return s_AnisotropicFiltering;
}

void Texture::SetAnisotropicFiltering(int32_t mode, bool force)
{
    // With force the same mode is applied again, limits and textures alike.
    if (mode == s_AnisotropicFiltering && !force)
        return;
    s_AnisotropicFiltering = mode;
    if (mode == 0)
        SetAnisoLimits(1, 1);
    else if (mode == 2)
        SetAnisoLimits(kForcedAnisoMinimum, kForcedAnisoMaximum);
    else
        SetAnisoLimits(1, 16);
    // The limits must be set before this loop, so that each texture's settings are sent while the
    // new ones hold.
    for (Texture* texture : AllTextures())
        texture->ApplySettings();
}

void Texture::ReleaseUsage(Texture* texture)
{
    // Each call gives back one earlier count. The texture may be destroyed here, so the caller
    // must not use it afterwards without another hold on it.
    if (--texture->m_UsageCount == 0)
        DestroySingleObject(texture);
}
