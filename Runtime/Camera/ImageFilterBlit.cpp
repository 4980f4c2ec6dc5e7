/*
 * Draws a source texture into a destination as a quad, with a caller's material or a cached
 * built-in one. Blit picks the built-in material from the source's format and the slices asked
 * for, then goes through BlitWithMaterial into BlitPasses, which sets up the device, binds the
 * target, works out the flip, fills the quad and draws it per eye and pass. The stereo scope has
 * to be open before the eye count is worked out, because that count comes from the device's
 * current mode. Calls share the material cache and the interned property names.
 */
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTargetActions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

namespace
{
constexpr uint32_t kBlitMaterialHideFlags = 61;
constexpr int32_t kDimension2D = 2;
constexpr int32_t kDimensionCube = 4;
constexpr int32_t kDimension2DArray = 5;
// The renderers whose texture origin is at the top.
constexpr int32_t kTopOriginRenderers[] = {2, 13, kGfxRendererMetal, 18, 21};
// The built-in keywords of the single-pass stereo modes 1, 2 and 3.
const char* const kSinglePassKeywords[3] = {"VUZAD_SINGLE_PASS_STEREO", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON"};

// Indexed by BlitMaterialIndex, so the order must follow the enum: slot 2, kBlitMaterialCopyDepth,
// is "Hidden/BlitCopyDepth". An entry moved here alone would hand callers a material of the wrong
// shader without any error.
const char* const kBlitShaderNames[kBlitMaterialCount] = {
    "Hidden/BlitCopy",
    "Hidden/VR/BlitTexArraySlice",
    "Hidden/BlitCopyDepth",
    "Hidden/ConvertTexture",
    "Hidden/BlitToDepth",
    "Hidden/BlitToDepth_MSAA",
    "Hidden/VR/BlitTexArraySliceToDepth",
    "Hidden/VR/BlitTexArraySliceToDepth_MSAA",
    "Hidden/VR/BlitFromTex2DToTexArraySlice",
};
PPtr<Material> s_BlitMaterials[kBlitMaterialCount];

ProfilerMarker s_BlitMarker(kProfilerCategoryRender, "Graphics.Blit");

// The names the blit writes, interned once.
struct BlitPropertyNames
{
    // Holds the names of the texture's companion vectors as well. The scale-offset name is kept a
    // second time in mainTexST, because SetBlitEyeProperties writes that vector by name for each
    // eye.
    TexturePropertyNames mainTex;
    int32_t mainTexST;
    int32_t arraySliceIndex;
    int32_t depthScaleOffsets[4];

    BlitPropertyNames()
    {
        mainTex = TexturePropertyNames(FastPropertyName("_MainTex").index);
        mainTexST = FastPropertyName("_MainTex_ST").index;
        mainTex.companions[ShaderTextureProperty::kScaleOffset] = mainTexST;
        mainTex.companions[ShaderTextureProperty::kTexelSize] = FastPropertyName("_MainTex_TexelSize").index;
        mainTex.companions[ShaderTextureProperty::kHDR] = FastPropertyName("_MainTex_HDR").index;
        arraySliceIndex = FastPropertyName("_ArraySliceIndex").index;
        const char* const depthNames[4] = {
            "_CameraDepthTexture_ST", "_CameraDepthNormalsTexture_ST", "_LastCameraDepthTexture_ST", "_LastCameraDepthNormalsTexture_ST"};
        for (int32_t i = 0; i < 4; ++i)
            depthScaleOffsets[i] = FastPropertyName(depthNames[i]).index;
    }
};

const BlitPropertyNames& Names()
{
    // A function-local static is built on the first call, so the names are interned when a blit
    // first needs them and not during static initialisation.
    static const BlitPropertyNames s_Names;
    return s_Names;
}

// The cast gives null both for a null pointer and for a texture that is no RenderTexture, so both
// count as not depth.
bool IsDepthRenderTexture(const Texture* texture)
{
    const RenderTexture* renderTexture = dynamic_cast<const RenderTexture*>(texture);
    return renderTexture != nullptr && IsDepthFormat(renderTexture->GetRenderTextureDesc().colorFormat);
}

// Null and plain textures report 0, which is how StereoBlitScope comes to treat a null destination
// as having no VR side.
int32_t VRUsageOf(const Texture* texture)
{
    const RenderTexture* renderTexture = dynamic_cast<const RenderTexture*>(texture);
    return renderTexture != nullptr ? renderTexture->GetRenderTextureDesc().vrUsage : 0;
}

bool IsEyeTexture(const Texture* texture)
{
    const RenderTexture* renderTexture = dynamic_cast<const RenderTexture*>(texture);
    return renderTexture != nullptr && renderTexture->HasFlag(kRTFlagEyeTexture);
}

bool RendererHasTopOrigin()
{
    const GfxDevice* device = GetGfxDevice();
    // Without a device the answer is false, and BlitNeedsFlip then goes by the texel-height sign
    // alone.
    if (device == nullptr)
        return false;
    for (int32_t renderer : kTopOriginRenderers)
        if (device->GetRenderer() == renderer)
            return true;
    return false;
}

// The global keyword index of a single-pass mode's keyword; -1 for mode 0 or without a map.
int32_t SinglePassKeyword(int32_t mode)
{
    ShaderGlobalKeywordMap* keywords = GetShaderGlobalKeywordMap();
    if (mode < 1 || mode > 3 || keywords == nullptr)
        return -1;
    // Modes count from 1 and the table from 0: mode 2 reads entry 1, "STEREO_INSTANCING_ON".
    return keywords->Create(kSinglePassKeywords[mode - 1]);
}

// A keyword bit of the pass context switched for one blit and put back as it was.
class KeywordChange
{
public:
    void Set(ShaderKeywordSet& keywords, int32_t index, bool enabled)
    {
        // A negative index, as SinglePassKeyword gives for mode 0, leaves m_Keywords null, so the
        // later Restore does nothing either. Otherwise the set's address is kept, and the set must
        // outlive this object.
        if (index < 0)
            return;
        m_Keywords = &keywords;
        m_Index = index;
        m_WasEnabled = keywords.IsEnabled(index);
        if (enabled)
            keywords.Enable(index);
        else
            keywords.Disable(index);
    }
    void Restore()
    {
        if (m_Keywords == nullptr)
            return;
        if (m_WasEnabled)
            m_Keywords->Enable(m_Index);
        else
            m_Keywords->Disable(m_Index);
        // Forgetting the set makes a second Restore a no-op, so it cannot overwrite a later change
        // to the same bit.
        m_Keywords = nullptr;
    }

private:
    ShaderKeywordSet* m_Keywords = nullptr;
    int32_t m_Index = -1;
    bool m_WasEnabled = false;
};

// The device's single-pass stereo state for one blit. A destination of VR usage 2 (or 3 on the
// device's own eye-texture path) makes the blit stereo: both eyes in one layered draw when the
// destination has several slices (mode 2), else eye by eye (mode 1). Other blits with a VR side
// turn single-pass off; blits without one also drop the previous mode's keyword. The end puts
// back the mode, the keywords, and for a stereo blit the active-eye mask and the device's
// both-eyes matrix state.
class StereoBlitScope
{
public:
    // The previous mode is read in the initialiser list, before the body switches the device. A
    // destination of VR usage 3 with no VR device installed fails the stereo test and is drawn
    // once with single-pass off.
    StereoBlitScope(GfxDevice& device, ShaderPassContext& passContext, const Texture* source, const RenderTexture* destination)
        : m_Device(device)
        , m_PreviousMode(device.GetState().stereoMode)
    {
        const IVRDevice* vr = GetIVRDevice();
        const int32_t destinationUsage = VRUsageOf(destination);
        if (VRUsageOf(source) == 0 && destinationUsage == 0)
        {
            device.SetSinglePassStereo(0);
            m_PreviousKeyword.Set(passContext.keywords, SinglePassKeyword(m_PreviousMode), false);
        }
        else if (destination != nullptr && (destinationUsage == 2 || (destinationUsage == 3 && vr != nullptr && vr->GetStereoRenderingPath() == 1)))
        {
            m_Stereo = true;
            m_SavedActiveEyes = device.GetState().activeEyes;
            // A cube destination counts as one slice and so is drawn eye by eye in mode 1. An
            // array of two slices gives mode 2, and a 2D target of depth 1 gives mode 1.
            const int32_t slices = destination->GetDimension() == kDimensionCube ? 1 : destination->GetGLDepth();
            m_BlitMode = slices > 1 ? 2 : 1;
            device.SetSinglePassStereo(m_BlitMode);
            // The previous mode's keyword goes off before the blit's goes on. If both modes are
            // the same, the second call turns the shared bit on again; in the other order the blit
            // would draw with its own keyword disabled.
            m_PreviousKeyword.Set(passContext.keywords, SinglePassKeyword(m_PreviousMode), false);
            m_BlitKeyword.Set(passContext.keywords, SinglePassKeyword(m_BlitMode), true);
            // Read before the device's own eye texture can switch this state off just below; read
            // later, the destructor would put back false for a device that had it on.
            m_SavedBothEyes = device.GetStereoExtension().GetMirrorToEyes();
            if (vr != nullptr && (destination == vr->GetEyeTexture(0) || destination == vr->GetEyeTexture(1)))
                device.SetStereoEnabled(false);
        }
        else if (m_PreviousMode != 0)
            device.SetSinglePassStereo(0);
    }
    ~StereoBlitScope()
    {
        if (m_Stereo)
        {
            m_Device.SetStereoEnabled(m_SavedBothEyes);
            m_Device.SetStereoActiveEyes(m_SavedActiveEyes);
        }
        // Undone in the reverse order of the constructor. With mode 1 before and during the blit,
        // m_BlitKeyword saw the bit already cleared and puts back off, then m_PreviousKeyword puts
        // back the on that it saw first. Swapped, the keyword would end up disabled.
        m_BlitKeyword.Restore();
        m_PreviousKeyword.Restore();
        // m_BlitMode stays 0 for a blit that is not stereo, so a device found in mode 3 goes to 0
        // and back to 3, while one found in mode 0 needs no call here.
        if (m_BlitMode != m_PreviousMode)
            m_Device.SetSinglePassStereo(m_PreviousMode);
    }
    // A copy would run the restoring destructor a second time, so copying is ruled out.
    StereoBlitScope(const StereoBlitScope&) = delete;
    StereoBlitScope& operator=(const StereoBlitScope&) = delete;

    bool IsStereo() const { return m_Stereo; }
    int32_t GetBlitMode() const { return m_BlitMode; }

private:
    GfxDevice& m_Device;
    int32_t m_PreviousMode;
    int32_t m_BlitMode = 0;
    bool m_Stereo = false;
    int32_t m_SavedActiveEyes = 3;
    bool m_SavedBothEyes = false;
    KeywordChange m_PreviousKeyword;
    KeywordChange m_BlitKeyword;
};

// The scale-offset names of the material's textures that have a VR usage.
dynamic_array<int32_t> VRTextureScaleOffsetNames(Material& material)
{
    dynamic_array<int32_t> names(kMemTempAlloc);
    SharedMaterialData* data = material.AcquireSharedMaterialData();
    // Without shared data the list stays empty, and SetBlitEyeProperties then writes just the main
    // and depth scale-offsets.
    if (data == nullptr)
        return names;
    const ShaderPropertySheet& properties = data->properties;
    const int32_t vectors = properties.GetBoundary(kShaderPropertyVector);
    for (int32_t i = properties.GetBoundary(kShaderPropertyTexture), end = properties.GetBoundary(kShaderPropertyTexture + 1); i < end; ++i)
    {
        const ShaderTextureProperty texture = properties.GetTextureByIndex(i);
        // Here a companion is an index within the sheet's vector properties, negative when the
        // texture has none, and not a name as in BlitPropertyNames. With vectors starting at 10,
        // companion 3 has its name at 13.
        const int32_t scaleOffset = texture.companions[ShaderTextureProperty::kScaleOffset];
        TextureID id;
        id.m_ID = texture.textureID;
        if (scaleOffset >= 0 && VRUsageOf(Texture::FindTextureWithID(id)) != 0)
            names.push_back(properties.GetName(vectors + scaleOffset));
    }
    // Pairs with the acquire above. The names were copied into the list, so the caller can use
    // them after the release.
    data->Release();
    return names;
}

// The eye's texture-coordinate scale and offset into the per-blit sheet: the whole texture, or
// with an active VR device the eye's rect of the current single-pass mode (or the device's
// default rect). Eye-by-eye stereo blits also select the eye on the device.
void SetBlitEyeProperties(GfxDevice& device, ShaderPropertySheet& sheet, int32_t eye, int32_t blitMode, uint32_t flags, const Texture* source,
                          const dynamic_array<int32_t>& vrScaleOffsets, const Vector2f& scale, const Vector2f& offset)
{
    // The whole texture: scale 1 and offset 0. It stays in force without an active VR device.
    Vector4f eyeScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    const IVRDevice* vr = GetIVRDevice();
    if (vr != nullptr && vr->GetActive())
    {
        Rectf rect;
        // The mode is the device's current one, as set by StereoBlitScope, so the rect fits the
        // layout this blit draws with. If the VR device has no rect for that mode, its default
        // rect for the eye is used.
        if (!vr->GetEyeTextureRectForSinglePassMode(eye, device.GetState().stereoMode, rect))
            rect = vr->GetDefaultEyeTextureRect(eye);
        eyeScaleOffset = Vector4f(rect.width, rect.height, rect.x, rect.y);
        // Mask bit 0 is eye 0 and bit 1 is eye 1. Mode 2 leaves the mask alone, since its single
        // draw covers both eyes.
        if (blitMode == 1)
            device.SetStereoActiveEyes(eye == 0 ? 1 : 2);
    }
    const BlitPropertyNames& names = Names();
    if (flags & kBlitSetMainTexture)
    {
        Vector2f s = scale, o = offset;
        // A VR source holds the eye in a part of the texture, so the caller's scale and offset are
        // mapped into that rect. For a right eye at x 0.5, width 0.5 and full height, scale (0.5,
        // 2) and offset (0.25, 0.5) become scale (0.25, 2) and offset (0.625, 0.5). Other sources
        // keep the caller's values.
        if (VRUsageOf(source) != 0)
        {
            s = Vector2f(scale.x * eyeScaleOffset.x, scale.y * eyeScaleOffset.y);
            o = Vector2f(offset.x * eyeScaleOffset.x + eyeScaleOffset.z, offset.y * eyeScaleOffset.y + eyeScaleOffset.w);
        }
        sheet.SetVector(names.mainTexST, Vector4f(s.x, s.y, o.x, o.y), 0);
    }
    // The material's other VR textures, and the depth names below, take the eye's rect as it is;
    // the caller's scale and offset apply to the main texture alone.
    for (int32_t name : vrScaleOffsets)
        sheet.SetVector(name, eyeScaleOffset, 0);
    for (int32_t name : names.depthScaleOffsets)
        sheet.SetVector(name, eyeScaleOffset, 0);
}

// Draws the selected passes of the shader's active subshader over the full target.
void BlitPasses(ShaderPassContext& passContext, Texture* source, RenderTexture* destination, int32_t destinationSlice, Material& material,
                const char* materialName, int32_t pass, uint32_t flags, int32_t cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    const int32_t passCount = material.GetPassCount();
    // Tested before any device state changes, so a bad pass number reports an error and leaves the
    // device as it was. With 3 passes, -1 to 2 are accepted.
    if (pass < -1 || pass >= passCount)
    {
        VZ_REPORT(kModeError, "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass, materialName, passCount);
        return;
    }
    GfxDevice* devicePointer = GetGfxDevice();
    if (devicePointer == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    // The early returns all lie above this line, so each BeginSample meets its EndSample.
    s_BlitMarker.BeginSample();
    {
        DeviceMVPMatricesState savedMatrices(device);
        const bool wireframe = device.GetWireframe();
        // With wireframe on, the quad would come out as lines instead of a filled image. The old
        // setting goes back after the stereo scope has closed.
        device.SetWireframe(false);
        {
            StereoBlitScope stereo(device, passContext, source, destination);
            Matrix4x4f projection;
            // Maps the unit square onto the full target. In a stereo blit both eyes get this same
            // projection and an identity view, so the quad fills the target for each.
            projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
            if (stereo.IsStereo())
            {
                device.SetWorldMatrix(kMatrix4x4Identity);
                for (int32_t eye = 0; eye < 2; ++eye)
                {
                    device.SetStereoMatrix(eye, kStereoMatrixProjection, projection);
                    device.SetStereoMatrix(eye, kStereoMatrixView, kMatrix4x4Identity);
                }
            }
            else
            {
                device.SetProjectionMatrix(projection);
                device.SetViewMatrix(kMatrix4x4Identity);
            }
            ImageFilterBlit::SetBlitRenderTarget(device, destination, destinationSlice, flags, cubeFace);
            // Also writes the destination's contents marker, so it must run once per blit, outside
            // the eye and pass loops.
            const bool flip = ImageFilterBlit::BlitUpdateFlipState(source, destination);
            Rectf rect(0.0f, 0.0f, 1.0f, 1.0f);
            // Limits the quad to the used part of a texture whose data is larger than its image: a
            // GL width of 960 over a data width of 1024 gives 0.9375. The tests for sizes above 0
            // keep the division from meeting zero.
            if (source != nullptr && source->GetUsageMode() == 6 && source->GetDataWidth() > 0 && source->GetDataHeight() > 0)
                rect = Rectf(0.0f,
                             0.0f,
                             float(source->GetGLWidth()) / float(source->GetDataWidth()),
                             float(source->GetGLHeight()) / float(source->GetDataHeight()));
            ShaderPropertySheet sheet(kMemTempAlloc);
            sheet.ReserveProperties(8);
            sheet.ReserveValueBytes(160);
            if (flags & kBlitSetMainTexture)
                SetSheetTexture(sheet, Names().mainTex, source);
            // If the quad cannot be filled nothing is drawn, but the target is already bound and
            // its marker updated; the device state is still put back below.
            if (FillBlitQuad(device, flip, rect))
            {
                // Collected once before the loops, since the list depends on the material and not
                // on the eye or pass.
                const dynamic_array<int32_t> vrScaleOffsets = VRTextureScaleOffsetNames(material);
                const int32_t stereoMode = device.GetState().stereoMode;
                // Modes 2 and 3 reach both eyes with one draw, which then carries eye 0's
                // scale-offsets. In mode 1 a stereo blit loops twice, and each eye runs through
                // the selected passes before the next begins.
                const int32_t eyes = stereo.IsStereo() && stereoMode != 2 && stereoMode != 3 ? 2 : 1;
                for (int32_t eye = 0; eye < eyes; ++eye)
                {
                    SetBlitEyeProperties(device, sheet, eye, stereo.GetBlitMode(), flags, source, vrScaleOffsets, scale, offset);
                    for (int32_t p = pass < 0 ? 0 : pass, end = pass < 0 ? passCount : pass + 1; p < end; ++p)
                    {
                        // The material's keywords widen the context's for the pass alone.
                        const int32_t channels = material.SetPass(p, passContext, -1, 0);
                        // A pass that cannot be set is skipped, and the remaining ones are still
                        // drawn.
                        if (channels == -1)
                            continue;
                        device.SetShaderPropertiesCopied(sheet);
                        DrawBlitQuad(device, uint32_t(channels));
                    }
                }
            }
        }
        device.SetWireframe(wireframe);
    }
    s_BlitMarker.EndSample();
}
}

Material* GetBlitMaterial(int32_t index)
{
    if (index < 0 || index >= kBlitMaterialCount)
        return nullptr;
    // A slot whose reference no longer leads to a material tests as null too, and a new material
    // is then made for it.
    if (Material* cached = s_BlitMaterials[index])
        return cached;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kBlitShaderNames[index]) : nullptr;
    // The failure is not cached, so a later call looks the shader up again and succeeds once the
    // mapper can find it.
    if (shader == nullptr)
    {
        ErrorString("Unable to blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kBlitMaterialHideFlags);
    s_BlitMaterials[index] = material;
    return material;
}

// The texture has no influence: each caller gets the same shared material.
Material* GetConvertTextureMaterial(const Texture*)
{
    return GetBlitMaterial(kBlitMaterialConvertTexture);
}

void ForgetBlitMaterials()
{
    // Empties the references without destroying the materials; the next GetBlitMaterial call for a
    // slot creates a new one.
    for (PPtr<Material>& material : s_BlitMaterials)
        material = PPtr<Material>();
}

namespace ImageFilterBlit
{
bool BlitNeedsFlip(const Texture* source, const RenderTexture* destination)
{
    if (source == nullptr)
        return false;
    const bool flipped = source->GetTexelSize().y < 0.0f;
    const IVRDevice* vr = GetIVRDevice();
    const bool sourceIsEye = IsEyeTexture(source);
    const bool destinationIsEye = IsEyeTexture(destination);
    const RenderTexture* sourceTexture = dynamic_cast<const RenderTexture*>(source);
    // The eye-texture rule needs every one of these conditions: a VR device that is active, an eye
    // texture on at least one side, a top-origin renderer and a source that is a render texture.
    // If one is missing, the texel-height sign decides.
    if (vr == nullptr || (!sourceIsEye && !destinationIsEye) || !RendererHasTopOrigin() || sourceTexture == nullptr || !vr->GetActive())
        return flipped;
    // The image is copied as it is stored, and BlitUpdateFlipState hands the source's marker to
    // the destination so that the orientation stays known.
    if (sourceIsEye && destination != nullptr && !destinationIsEye)
        return false;
    // With no destination the source must be the eye texture here, since the test above required
    // one on either side.
    if (destination == nullptr)
        return true;
    // Reached when the destination is an eye texture. The source's texel height is ignored: a set
    // marker flips the quad and a clear one does not.
    return sourceTexture->GetContentsNotFlipped();
}

bool BlitUpdateFlipState(const Texture* source, RenderTexture* destination)
{
    const bool flip = BlitNeedsFlip(source, destination);
    if (destination != nullptr && !IsEyeTexture(destination))
    {
        const RenderTexture* sourceTexture = dynamic_cast<const RenderTexture*>(source);
        // The marker can differ from the returned flip. On an active top-origin VR device, an eye
        // source with its marker set going into an ordinary target is drawn unflipped, yet the
        // target is marked true.
        destination->SetContentsNotFlipped(sourceTexture != nullptr && IsEyeTexture(sourceTexture) ? sourceTexture->GetContentsNotFlipped() : flip);
    }
    return flip;
}

void SetBlitRenderTarget(GfxDevice&, RenderTexture* destination, int32_t destinationSlice, uint32_t flags, int32_t cubeFace)
{
    RenderTexture* active = RenderTexture::GetActive();
    // A multi-sampled active target forces the bind even when the caller left kBlitSetRenderTarget
    // out, and the activation then carries the resolve flag set below.
    const bool activeMultisampled = active != nullptr && active->GetRenderTextureDesc().antiAliasing > 1;
    if ((flags & kBlitSetRenderTarget) == 0 && !activeMultisampled)
        return;
    int32_t slice = 0;
    if (destination != nullptr)
    {
        const int32_t dimension = destination->GetDimension();
        // For other dimensions, such as 2D or cube, the requested slice is dropped and 0 is bound;
        // a cube destination is addressed through cubeFace instead.
        if (dimension == kDimension2DArray || dimension == 3 || dimension == 6)
            slice = destinationSlice;
    }
    uint32_t activateFlags = activeMultisampled ? kRTActivateResolveStaying : 0u;
    if (flags & kBlitKeepViewport)
        activateFlags |= kRTActivateNoViewport;
    // A destination whose surfaces cannot be created falls back to the back buffer.
    RenderTexture::SetActive(RenderTexture::EnsureCreated(destination), 0, cubeFace, slice, activateFlags);
}

void BlitWithMaterial(ShaderPassContext& passContext, Texture* source, RenderTexture* destination, int32_t destinationSlice, Material& material,
                      int32_t pass, uint32_t flags, int32_t cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    // A material that declares _MainTex gets the source even if the caller did not ask for it.
    // Only with the flag clear and no such property are the source and its scale-offset left out
    // of the sheet.
    if ((flags & kBlitSetMainTexture) == 0 && material.HasProperty(FastPropertyName("_MainTex")))
        flags |= kBlitSetMainTexture;
    BlitPasses(passContext, source, destination, destinationSlice, material, material.GetName(), pass, flags, cubeFace, scale, offset);
}

void Blit(ShaderPassContext& passContext, Texture* source, RenderTexture* destination, int32_t sourceSlice, int32_t destinationSlice,
          const Vector2f& scale, const Vector2f& offset, uint32_t flags)
{
    if (source == nullptr)
    {
        if (destination == nullptr)
            return;
        // Starts as the destination's whole data size, is passed to GetCurrentCameraTargetRect,
        // and is then rounded because GrabPixels is given whole pixels.
        Rectf rect(0.0f, 0.0f, float(destination->GetDataWidth()), float(destination->GetDataHeight()));
        GetCurrentCameraTargetRect(rect);
        const RectInt pixels = RoundToPixelRect(rect);
        destination->GrabPixels(pixels.x, pixels.y, pixels.width, pixels.height);
        return;
    }
    if (source == destination)
        return;
    const bool sourceSliceBlit = source->GetDimension() == kDimension2DArray && sourceSlice >= 0;
    // Slice 0 does not count as a slice blit: a 2D source going to slice 0 of an array uses the
    // plain copy material, and to slice 2 the array-slice one. A null destination passes the test
    // as well.
    const bool destinationSliceBlit = destinationSlice >= 1 && (destination == nullptr || destination->GetDimension() == kDimension2DArray);
    int32_t index = kBlitMaterialCopy;
    bool setsSlice = false;
    // Depth comes first, so a depth source takes the depth copy even when slices were asked for,
    // and no slice index is set. The 2D test must precede the general slice case, which would
    // otherwise catch those sources.
    if (IsDepthRenderTexture(source))
        index = kBlitMaterialCopyDepth;
    else if (source->GetDimension() == kDimension2D && destinationSliceBlit)
        index = kBlitMaterialTex2DToTexArraySlice, setsSlice = true;
    else if (sourceSliceBlit || destinationSliceBlit)
        index = kBlitMaterialTexArraySlice, setsSlice = true;
    Material* material = GetBlitMaterial(index);
    // GetBlitMaterial has already reported the missing shader, so the blit just ends with the
    // destination untouched.
    if (material == nullptr)
        return;
    if (setsSlice)
    {
        // Filled from the interned index, which spares a lookup by string on each slice blit.
        FastPropertyName sliceIndex;
        sliceIndex.index = Names().arraySliceIndex;
        // Set on the cached material that later blits share, so it has to be written again before
        // each slice blit.
        material->SetFloat(sliceIndex, float(sourceSlice));
    }
    BlitWithMaterial(passContext, source, destination, destinationSlice, *material, -1, flags, -1, scale, offset);
}
}
