#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderUtilities.h"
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
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

namespace
{
constexpr uint32_t kBlitMaterialHideFlags = 61;
constexpr int32_t kDimension2D = 2;
constexpr int32_t kDimension2DArray = 5;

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
    static const BlitPropertyNames s_Names;
    return s_Names;
}

bool IsDepthRenderTexture(const Texture* texture)
{
    const RenderTexture* renderTexture = dynamic_cast<const RenderTexture*>(texture);
    return renderTexture != nullptr && IsDepthFormat(renderTexture->GetRenderTextureDesc().colorFormat);
}

int32_t VRUsageOf(const Texture* texture)
{
    const RenderTexture* renderTexture = dynamic_cast<const RenderTexture*>(texture);
    return renderTexture != nullptr ? renderTexture->GetRenderTextureDesc().vrUsage : 0;
}

// The eye's texture-coordinate scale and offset into the per-blit sheet. Without a VR device both
// eyes cover the whole texture: (1, 1, 0, 0).
void SetBlitEyeProperties(ShaderPropertySheet& sheet, uint32_t flags, const Texture* source, const Vector2f& scale, const Vector2f& offset)
{
    const Vector4f eyeScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    const BlitPropertyNames& names = Names();
    if (flags & kBlitSetMainTexture)
    {
        Vector2f s = scale, o = offset;
        if (VRUsageOf(source) != 0)
        {
            s = Vector2f(scale.x * eyeScaleOffset.x, scale.y * eyeScaleOffset.y);
            o = Vector2f(offset.x * eyeScaleOffset.x + eyeScaleOffset.z, offset.y * eyeScaleOffset.y + eyeScaleOffset.w);
        }
        sheet.SetVector(names.mainTexST, Vector4f(s.x, s.y, o.x, o.y), 0);
    }
    for (int32_t name : names.depthScaleOffsets)
        sheet.SetVector(name, eyeScaleOffset, 0);
}

// Draws the selected passes of the shader's active subshader over the full target.
void BlitPasses(ShaderPassContext& passContext, Texture* source, RenderTexture* destination, int32_t destinationSlice, Material& material,
                const char* materialName, int32_t pass, uint32_t flags, int32_t cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    const int32_t passCount = material.GetPassCount();
    if (pass < -1 || pass >= passCount)
    {
        VZ_REPORT(kModeError, "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass, materialName, passCount);
        return;
    }
    GfxDevice* devicePointer = GetGfxDevice();
    if (devicePointer == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    s_BlitMarker.BeginSample();
    {
        DeviceMVPMatricesState savedMatrices(device);
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(false);
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(kMatrix4x4Identity);
        ImageFilterBlit::SetBlitRenderTarget(device, destination, destinationSlice, flags, cubeFace);
        const bool flip = ImageFilterBlit::BlitNeedsFlip(source);
        Rectf rect(0.0f, 0.0f, 1.0f, 1.0f);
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
        if (FillBlitQuad(device, flip, rect))
        {
            SetBlitEyeProperties(sheet, flags, source, scale, offset);
            for (int32_t p = pass < 0 ? 0 : pass, end = pass < 0 ? passCount : pass + 1; p < end; ++p)
            {
                // The material's keywords widen the context's for the pass alone.
                const int32_t channels = material.SetPass(p, passContext, -1, 0);
                if (channels == -1)
                    continue;
                device.SetShaderPropertiesCopied(sheet);
                DrawBlitQuad(device, uint32_t(channels));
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
    if (Material* cached = s_BlitMaterials[index])
        return cached;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kBlitShaderNames[index]) : nullptr;
    if (shader == nullptr)
    {
        ErrorString("Unable to blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kBlitMaterialHideFlags);
    s_BlitMaterials[index] = material;
    return material;
}

Material* GetConvertTextureMaterial(const Texture*)
{
    return GetBlitMaterial(kBlitMaterialConvertTexture);
}

void ForgetBlitMaterials()
{
    for (PPtr<Material>& material : s_BlitMaterials)
        material = PPtr<Material>();
}

namespace ImageFilterBlit
{
bool BlitNeedsFlip(const Texture* source)
{
    return source != nullptr && source->GetTexelSize().y < 0.0f;
}

void SetBlitRenderTarget(GfxDevice&, RenderTexture* destination, int32_t destinationSlice, uint32_t flags, int32_t cubeFace)
{
    RenderTexture* active = RenderTexture::GetActive();
    const bool activeMultisampled = active != nullptr && active->GetRenderTextureDesc().antiAliasing > 1;
    if ((flags & kBlitSetRenderTarget) == 0 && !activeMultisampled)
        return;
    int32_t slice = 0;
    if (destination != nullptr)
    {
        const int32_t dimension = destination->GetDimension();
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
        Rectf rect(0.0f, 0.0f, float(destination->GetDataWidth()), float(destination->GetDataHeight()));
        if (Camera* camera = GetRenderManager().GetCurrentCamera())
            rect = camera->GetRenderTargetRect();
        const RectInt pixels = RoundToPixelRect(rect);
        destination->GrabPixels(pixels.x, pixels.y, pixels.width, pixels.height);
        return;
    }
    if (source == destination)
        return;
    const bool sourceSliceBlit = source->GetDimension() == kDimension2DArray && sourceSlice >= 0;
    const bool destinationSliceBlit = destinationSlice >= 1 && (destination == nullptr || destination->GetDimension() == kDimension2DArray);
    int32_t index = kBlitMaterialCopy;
    bool setsSlice = false;
    if (IsDepthRenderTexture(source))
        index = kBlitMaterialCopyDepth;
    else if (source->GetDimension() == kDimension2D && destinationSliceBlit)
        index = kBlitMaterialTex2DToTexArraySlice, setsSlice = true;
    else if (sourceSliceBlit || destinationSliceBlit)
        index = kBlitMaterialTexArraySlice, setsSlice = true;
    Material* material = GetBlitMaterial(index);
    if (material == nullptr)
        return;
    if (setsSlice)
    {
        FastPropertyName sliceIndex;
        sliceIndex.index = Names().arraySliceIndex;
        material->SetFloat(sliceIndex, float(sourceSlice));
    }
    BlitWithMaterial(passContext, source, destination, destinationSlice, *material, -1, flags, -1, scale, offset);
}
}
