#pragma once
// Render textures: the textures cameras, blits and page captures render into. A render texture is
// described first (RenderTextureDesc, settable only while it has no surfaces), then created on the
// device from a validated description (colour, resolved colour and depth surfaces) and released
// again, keeping its description. Also the surface operations (discard, mip generation, grab,
// resolve), the stored form, the map from device surface back to render texture, and the active
// render target: binding a texture (or the back buffer) with its viewport and projection flip.
// Main thread.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/Graphics/Texture.h"

// Creation flags of a render texture.
constexpr uint32_t kRTFlagMipMap = 0x1;
constexpr uint32_t kRTFlagGenerateMips = 0x2;
constexpr uint32_t kRTFlagSRGB = 0x4;
constexpr uint32_t kRTFlagNoAnisotropy = 0x8;
// Blits read the same bit as the mark of an XR device's eye texture.
constexpr uint32_t kRTFlagEyeTexture = 0x8;
constexpr uint32_t kRTFlagRandomWrite = 0x10;
constexpr uint32_t kRTFlagFromScript = 0x20;
constexpr uint32_t kRTFlagDepthSurfaceOption = 0x40;
constexpr uint32_t kRTFlagAllowVerticalFlip = 0x80;
constexpr uint32_t kRTFlagNoResolvedSurface = 0x100;
constexpr uint32_t kRTFlagDepthKeepsTextureId = 0x200;
constexpr uint32_t kRTFlagUseDynamicScale = 0x400;
constexpr uint32_t kRTFlagBindMS = 0x800;
constexpr uint32_t kRTFlagSampleableDepth = 0x1000;
constexpr uint32_t kRTFlagNoCompatibleFormat = 0x2000;

// Memoryless bits: colour, depth, multisampled colour.
constexpr uint32_t kRTMemorylessColor = 1;
constexpr uint32_t kRTMemorylessDepth = 2;
constexpr uint32_t kRTMemorylessMSAA = 4;

// Caller flags of the activation operations.
constexpr uint32_t kRTActivateNoViewport = 0x1;
constexpr uint32_t kRTActivateResolveStaying = 0x2;
constexpr uint32_t kRTActivateDontLoadColor = 0x4;
constexpr uint32_t kRTActivateDontLoadDepth = 0x8;
constexpr uint32_t kRTActivatePassOn10 = 0x10;
constexpr uint32_t kRTActivateNoResolve = 0x20;

// Twelve 32-bit fields without gaps: the script-facing descriptor has the same layout.
struct RenderTextureDesc
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t antiAliasing = 1;
    int32_t volumeDepth = 1;
    int32_t mipCount = -1;
    uint32_t colorFormat = 8;
    // 0 none, 1 16-bit, 2 24-bit with stencil.
    int32_t depthFormat = 2;
    int32_t dimension = 2;
    int32_t shadowSamplingMode = 2;
    int32_t vrUsage = 0;
    uint32_t flags = kRTFlagGenerateMips | kRTFlagAllowVerticalFlip;
    uint32_t memoryless = 0;
};
static_assert(sizeof(RenderTextureDesc) == 48, "the descriptor crosses to scripts as 48 bytes");

// Sizes and sample count within range; a depth format drops MipMap; a cube is square.
void SanitizeRenderTextureDesc(RenderTextureDesc& desc);
class RenderTexture;
// Checks the description against the device; may reduce the size, add a 16-bit depth buffer and
// clear memoryless bits. The owner gives the log context and its usable colour format.
bool ValidateRenderTextureDesc(RenderTextureDesc& desc, const RenderTexture* owner);

class RenderTexture : public Texture
{
    VZ_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit RenderTexture(MemLabelId label);
    ~RenderTexture() override;

    // A registered render texture with the default description, reset and awoken.
    static RenderTexture* NewRenderTexture(MemLabelId label = kMemBaseObject);

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    size_t GetExtraMemorySize() const override { return GetRuntimeMemorySize(); }

    void ApplySettings() override;
    int32_t GetSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    int32_t GetGLWidth() const override { return m_Desc.width; }
    int32_t GetGLHeight() const override { return m_Desc.height; }
    int32_t GetGLDepth() const override;
    int32_t GetDimension() const override { return m_Desc.dimension; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference&, int32_t) const override { return false; }

    bool IsCreated() const { return m_ColorHandle.IsValid() || m_DepthHandle.IsValid(); }
    // True at once when created; skipValidation trusts a description validated before.
    bool Create(bool skipValidation = false);
    // This texture when it has (or now gets) surfaces, else null; null for a null texture.
    static RenderTexture* EnsureCreated(RenderTexture* texture);
    void Release();
    void ReleaseSurfaces();
    // Makes the back buffer active and releases every render texture (the device reloads).
    static void ReleaseAll();

    // The format the device renders this texture in: 0 when there is none (reported).
    uint32_t GetUsableColorFormat() const;
    uint32_t GetUsableColorFormat(uint32_t format, bool allowFallback) const;
    bool IsDynamicallyScaled() const;
    int32_t GetScaledWidth() const;
    int32_t GetScaledHeight() const;
    size_t GetRuntimeMemorySize() const;

    // Setters: on a created texture each logs its error and keeps the stored value.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetColorFormat(uint32_t format);
    void SetDepthFormat(int32_t format);
    void SetMipMap(bool mipMap);
    void SetMipCount(int32_t count);
    void SetAutoGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetUseDynamicScale(bool scale);
    void SetAntiAliasing(int32_t samples);
    void SetVolumeDepth(int32_t depth);
    void SetDimension(int32_t dimension);
    void SetBindTextureMS(bool bindMS);
    void SetShadowSamplingMode(int32_t mode);
    void SetRenderTextureDesc(const RenderTextureDesc& desc);
    void SetRenderTextureDescFromScript(const RenderTextureDesc& desc);
    const RenderTextureDesc& GetRenderTextureDesc() const { return m_Desc; }
    void SetFlag(uint32_t flag, bool on) { m_Desc.flags = on ? (m_Desc.flags | flag) : (m_Desc.flags & ~flag); }
    bool HasFlag(uint32_t flag) const { return (m_Desc.flags & flag) != 0; }

    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolvedColorSurfaceHandle() const { return m_ResolvedColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool IsDepthBoundMultisampled() const { return m_DepthBoundMultisampled; }
    bool DepthHasTextureID() const { return m_DepthHasTextureId; }
    bool GetContentsNotFlipped() const { return m_ContentsNotFlipped; }
    void SetContentsNotFlipped(bool notFlipped) { m_ContentsNotFlipped = notFlipped; }
    // The temporary pool's entry of this texture; null for other render textures.
    void* GetTemporaryEntry() const { return m_TemporaryEntry; }
    void SetTemporaryEntry(void* entry) { m_TemporaryEntry = entry; }
    int32_t GetUpdateCount() const { return m_UpdateCount; }
    // Marks the contents changed by a writer outside the texture (a command-buffer copy or blit).
    void IncrementUpdateCount() { ++m_UpdateCount; }

    // Surface operations.
    void DiscardContents(bool discardColor, bool discardDepth);
    static void DiscardBackBufferContents();
    void GenerateMips();
    void GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height);
    void ClampGrabRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    void ResolveAntiAliasedSurface();
    void ResolveAntiAliasedSurfaceTo(RenderTexture& destination);
    void CorrectTexelHeightSign(bool positive);
    // Whether rendering into the texture inverts the projection.
    static bool InvertsProjection(const RenderTexture* texture);

    // The active render target.
    static bool SetActive(RenderTexture* texture, int32_t mipLevel = 0, int32_t cubeFace = -1, int32_t depthSlice = 0, uint32_t flags = 0);
    static GfxRenderTargetSetup BuildBinding(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags);
    static bool SetActiveMultiple(int32_t colorCount, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture** textures,
                                  int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags);
    static bool ActivateBinding(const GfxRenderTargetSetup& binding, RenderTexture* destination, uint32_t flags);
    static RenderTexture* GetActive(int32_t index = 0);
    static void ClearRenderTexture(RenderTexture* texture);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Recomputes texel size and mip count (mipMaps: the chain is wanted).
    void UpdateTexelSizeAndMipCount(bool mipMaps);
    // True (after logging) when the texture is created: the setter then stores nothing.
    bool RefuseWhenCreated(const char* message) const;
    void ApplySamplerSettings(TextureID id, bool nonPowerOfTwo, const GLTextureSettings& settings) const;

    RenderTextureDesc m_Desc;
    TextureID m_SecondaryTexID;
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_ResolvedColorHandle;
    RenderSurfaceHandle m_DepthHandle;
    RenderTexture* m_ListPrevious = nullptr;
    RenderTexture* m_ListNext = nullptr;
    bool m_Linked = false;
    void* m_TemporaryEntry = nullptr;
    bool m_DepthBoundMultisampled = false;
    bool m_DepthHasTextureId = false;
    bool m_ContentsNotFlipped = false;
    int32_t m_UpdateCount = 0;
};

// A texture with only a size, standing for the lower-resolution back buffer (the screen manager
// makes it). Going away clears its ID's entry in the device's texture-ID map.
class LowerResBlitTexture : public Texture
{
    VZ_DECLARE_OBJECT_CLASS(LowerResBlitTexture, Texture)

    explicit LowerResBlitTexture(MemLabelId label)
        : Texture(label)
    {
    }

    void Teardown() override;
    void ApplySettings() override {}
    int32_t GetGLWidth() const override { return m_Width; }
    int32_t GetGLHeight() const override { return m_Height; }
    int32_t GetDimension() const override { return 2; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference&, int32_t) const override { return false; }
    void SetSize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The map from device surface to render texture: creation enters the colour and depth surfaces,
// releasing removes them; an absent surface (a back buffer) answers null.
void UpdateRenderTextureMap(RenderSurfaceBase* surface, RenderTexture* texture);
void RemoveFromRenderTextureMap(RenderSurfaceBase* surface);
RenderTexture* QueryRenderTextureMap(RenderSurfaceBase* surface);

// Told when a render texture is destroyed, before its surfaces go: the cameras drop it as their
// target. The camera code installs it.
typedef void (*RenderTextureDestroyedCallback)(RenderTexture& texture);
void SetRenderTextureDestroyedCallback(RenderTextureDestroyedCallback callback);

// The screen size a back buffer without a rendering camera takes as its viewport; the player
// installs the screen manager's, otherwise the back buffer's own size serves.
typedef bool (*ScreenSizeQuery)(int32_t& width, int32_t& height);
void SetScreenSizeQuery(ScreenSizeQuery query);
// The installed query's answer; false (sizes untouched) without one.
bool QueryScreenSize(int32_t& width, int32_t& height);
