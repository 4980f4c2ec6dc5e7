// The Meta pass renders of a GI system's albedo and emission: an orthographic draw of the unit
// square over a temporary target, every renderer drawn twice (filled, then in wireframe where the
// device has it, so thin charts still cover their texels), read back or handed to a read-back.
#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/GI/AlbedoRenderer"
#include "Runtime/GI/AlbedoRenderer.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/GI/TextureOperations.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int32_t kMetaLightMode = 11;
constexpr uint32_t kHalfFloatFormat = 48;
constexpr uint32_t kAlbedoImageFormat = 5;
constexpr uint32_t kEmissionImageFormat = 17;

// Either emission bit is enough: flags 2 or 4 give true, while 9 (kMetaAlbedo with kMetaUseUV1)
// gives false.
bool IsEmissionRender(int32_t flags)
{
    return (flags & (kMetaEmissionRealtime | kMetaEmissionBaked)) != 0;
}

// The pipeline's default material, else a material of "Standard" (or the default shader) made once
// and kept for the process's lifetime.
Material* s_StandardMaterial = nullptr;
Material* GetStandardMaterial()
{
    // If neither shader can be found the pointer stays null, so the next call tries again instead
    // of remembering the failure.
    if (s_StandardMaterial == nullptr)
    {
        Shader* shader = GetScriptMapper() != nullptr ? GetScriptMapper()->FindShader("Standard") : nullptr;
        if (shader == nullptr)
            shader = Shader::GetDefault();
        if (shader != nullptr)
            s_StandardMaterial = Material::CreateMaterial(shader, Object::kHideFlagsDontUnloadWithScene);
    }
    return s_StandardMaterial;
}

// Tries the pipeline's default material first and the standard one second. The returned material
// can still have passIndex -1, so a non-null result does not mean it can be drawn. subShaderIndex
// is left as it was when no material exists, so the caller initialises it.
Material* GetFallbackMaterial(int32_t& passIndex, int32_t& subShaderIndex)
{
    Material* material = GetRenderPipelineDefaultMaterial(0);
    if (material == nullptr)
        material = GetStandardMaterial();
    passIndex = material != nullptr ? FindMetaPass(*material, subShaderIndex) : -1;
    // A pipeline default without a Meta pass is no use here, so the standard material replaces it
    // even if that one turns out to have no Meta pass either.
    if (material != nullptr && passIndex < 0)
    {
        Material* standard = GetStandardMaterial();
        if (standard != nullptr)
        {
            material = standard;
            passIndex = FindMetaPass(*material, subShaderIndex);
        }
    }
    return material;
}

// The name is for messages; "N/A" keeps the %s argument a valid string when the id no longer
// resolves to an object.
const char* ObjectName(InstanceID id)
{
    Object* object = FindRegisteredObject(id);
    return object != nullptr ? object->GetName() : "N/A";
}

// Fills the global sheet that SetPass is later given. DrawMetaPassObjects zeroes the two control
// vectors when it is done; the three floats keep their values.
void SetGlobalValues(ShaderPropertySheet& globals, int32_t flags, bool emission)
{
    const bool useUV1 = (flags & kMetaUseUV1) != 0;
    globals.SetVector(FastPropertyName("vuzad_MetaVertexControl").index, useUV1 ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0), 0);
    // A non-emission render outputs albedo even when kMetaAlbedo is missing. An emission render
    // with flags 2 gives the control (0, 1), and one with flags 3 gives (1, 1).
    const float albedo = (flags & kMetaAlbedo) != 0 || !emission ? 1.0f : 0.0f;
    const float emissive = IsEmissionRender(flags) ? 1.0f : 0.0f;
    globals.SetVector(FastPropertyName("vuzad_MetaFragmentControl").index, Vector4f(albedo, emissive, 0, 0), 0);
    // The shader receives the reciprocal: a boost of 2 is stored as 0.5.
    globals.SetFloat(FastPropertyName("vuzad_OneOverOutputBoost").index, 0, 1.0f / GetGISettings().m_AlbedoBoost);
    globals.SetFloat(FastPropertyName("vuzad_MaxOutputValue").index, 0, 0.97f);
    globals.SetFloat(FastPropertyName("vuzad_UseLinearSpace").index, 0, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);
}

// Draws the items with whatever target, matrices and fill mode the device has, so RenderMetaPass
// sets those up first and calls this twice. An item or slot that cannot be drawn is skipped
// without stopping the rest.
void DrawMetaPassObjects(int32_t flags, const dynamic_array<AlbedoItem>& items, bool emission)
{
    int32_t fallbackPass = -1;
    int32_t fallbackSubShader = 0;
    // Looked up once for the call because it depends on no item. Returning on null here comes
    // before the globals are written, so there is nothing to reset.
    Material* fallback = GetFallbackMaterial(fallbackPass, fallbackSubShader);
    if (fallback == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    ShaderPassContext& context = GetGlobalPassContext();
    SetGlobalValues(context.properties, flags, emission);
    for (const AlbedoItem& item : items)
    {
        // Items hold instance ids rather than pointers, so a renderer that is no longer registered
        // is simply passed over.
        Object* object = FindRegisteredObject(item.rendererInstanceID);
        // The exact type comparison is what makes the static_cast below valid; a class derived
        // from MeshRenderer would be skipped too.
        if (object == nullptr || object->GetRuntimeTypeIndex() != MeshRenderer::GetClassTypeStatic().runtimeTypeIndex)
            continue;
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
        Mesh* mesh = renderer.GetCachedMesh();
        const RendererData& data = renderer.GetRendererData();
        const int32_t materialCount = renderer.GetMaterialCount();
        if (mesh == nullptr || materialCount <= 0)
            continue;
        Transform* transform = renderer.GetGameObject() != nullptr ? renderer.GetGameObject()->QueryTransform() : nullptr;
        const Matrix4x4f world = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f(kMatrix4x4Identity);
        // The object's lightmap scale and offset, in the built-ins and a sheet of its own.
        DynamicPropertySheet objectSheet(kMemTempAlloc);
        // Both lightmap names get the same value, so the placement does not depend on which of the
        // two a shader reads.
        SetBuiltinVector(kBuiltinLightmapST, item.lightmapScaleOffset);
        SetBuiltinVector(kBuiltinDynamicLightmapST, item.lightmapScaleOffset);
        objectSheet.SetVector(FastPropertyName("vuzad_LightmapST").index, item.lightmapScaleOffset, 0);
        objectSheet.SetVector(FastPropertyName("vuzad_DynamicLightmapST").index, item.lightmapScaleOffset, 0);
        for (int32_t slot = 0; slot < materialCount; ++slot)
        {
            const int32_t subMesh = MetaPassSubMesh(slot, data.staticBatchFirstSubMesh, data.staticBatchSubMeshCount);
            // An unregistered id or an object that is not a Material gives null, which then takes
            // the fallback path below.
            Material* material = dynamic_cast<Material*>(FindRegisteredObject(renderer.GetMaterial(slot)));
            int32_t subShader = 0;
            int32_t pass = material != nullptr ? FindMetaPass(*material, subShader) : -1;
            Material* used = material;
            // Covers both an empty slot and a material without a Meta pass. Material, pass and
            // subshader have to change together, since the indices belong to the fallback's own
            // shader.
            if (pass < 0)
            {
                used = fallback;
                pass = fallbackPass;
                subShader = fallbackSubShader;
            }
            // Still negative only when the fallback has no Meta pass either. This point is reached
            // in the filled and in the wireframe draw, so one bad slot gets here twice per render.
            if (pass < 0)
            {
                PrintConsoleMessage(
                    "GI: material '%s' does not have Meta pass, and could not find default material. Object '%s' will not be affecting GI.\n",
                    material != nullptr ? material->GetName() : "",
                    ObjectName(item.rendererInstanceID));
                continue;
            }
            // Tests the material that will really be drawn, so a slot on the fallback is judged by
            // the fallback's lightmap flags. Albedo renders skip this filter.
            if (emission && !IsEmissionMaterialDrawn(used->GetLightmapFlags(), flags))
                continue;
            // A negative result means the pass could not be set up; drawing anyway would use
            // whatever shader state was there before.
            if (used->SetPass(pass, context, subShader, 0) < 0)
            {
                ReportFormatted(
                    VZ_REPORT_UNIT,
                    __LINE__,
                    kModeError,
                    item.rendererInstanceID,
                    "GI: Setting up material '%s' failed. Does your shader have compilation errors? Object '%s' will not be affecting GI.",
                    used->GetName(),
                    ObjectName(item.rendererInstanceID));
                continue;
            }
            if (ShaderPropertySheet* custom = renderer.GetCustomProperties())
                device.SetShaderPropertiesCopied(*custom);
            device.SetShaderPropertiesCopied(objectSheet);
            device.SetWorldMatrix(world);
            DrawMeshSubset(0xFFFFFFFFu, *mesh, subMesh, nullptr);
        }
    }
    // Back to zero so that later draws reading the global sheet do not find this render's
    // coordinate and output choice still in place.
    context.properties.SetVector(FastPropertyName("vuzad_MetaVertexControl").index, Vector4f(0, 0, 0, 0), 0);
    context.properties.SetVector(FastPropertyName("vuzad_MetaFragmentControl").index, Vector4f(0, 0, 0, 0), 0);
}

// The common last step for images read back directly and for those that arrive later. Without
// process, halvings, dilations and the chart mask are ignored and output must hold the full-size
// image.
void CopyProcessed(const ImageReference& image, void* output, int32_t halvings, int32_t dilations, bool process, const ChartMask* chartMask,
                   bool emission)
{
    if (process)
    {
        if (emission)
            ReduceRGBAHalfImage(image, halvings, dilations, output, chartMask);
        else
            ReduceRGBA8Image(image, halvings, dilations, output, chartMask);
        return;
    }
    // One block copy, so the image's rows must be packed without padding. An 8 x 8 image takes 256
    // bytes for albedo and 512 for emission.
    memcpy(output, image.GetImageData(), size_t(image.GetWidth()) * size_t(image.GetHeight()) * (emission ? 8 : 4));
}

bool HasRenderingDevice()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || device->GetRenderer() == kGfxRendererNull)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return true;
}

// The render into an image of the flags' format, read back and optionally turned alpha-last.
bool RenderMetaToImage(bool emission, const dynamic_array<AlbedoItem>& items, int32_t flags, ImageReference& image, bool convert)
{
    bool frameBegun = false;
    // On null there is nothing to undo: RenderMetaPass has already released its target and has
    // begun no frame.
    RenderTexture* target = RenderMetaPass(emission, image.GetWidth(), image.GetHeight(), items, flags, frameBegun);
    if (target == nullptr)
        return false;
    GfxDevice& device = *GetGfxDevice();
    // The call names no source texture: it relies on RenderMetaPass having left its target active,
    // and it has to come before the target is released.
    const bool read = device.ReadbackImage(0, 0, image.GetWidth(), image.GetHeight(), image);
    GetRenderBufferManager().GetTextures().ReleaseTempBuffer(target);
    // Ends only a frame that this render began; a frame the caller had open stays open.
    if (frameBegun)
        device.EndFrame();
    if (convert)
        ConvertARGBToRGBA(image.GetImageData(), image.GetWidth(), image.GetHeight(), image.GetRowBytes());
    // Leaves the back buffer active, not the render texture that was active before the call.
    RenderTexture::SetActive(nullptr);
    return read;
}

bool RenderToBuffer(bool emission, int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, void* output, int32_t halvings,
                    int32_t dilations, int32_t flags, bool process, const ChartMask* chartMask)
{
    Image image(width, height, IsEmissionRender(flags) ? kEmissionImageFormat : kAlbedoImageFormat, kMemTempAlloc);
    // Only albedo is reordered, because ConvertARGBToRGBA works on 4-byte pixels and emission
    // texels take 8. When this fails, output has not been written.
    if (!RenderMetaToImage(emission, items, flags, image, !emission))
        return false;
    CopyProcessed(image, output, halvings, dilations, process, chartMask, emission);
    return true;
}

// Starts the read-back and returns without waiting for it. The target goes into the record before
// the outcome is known, so even after a false result the record's owner has to release it.
bool RenderToTexture(bool emission, int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, FastAlbedoRecord& record, int32_t flags)
{
    bool frameBegun = false;
    RenderTexture* target = RenderMetaPass(emission, width, height, items, flags, frameBegun);
    (emission ? record.emissionRenderTexture : record.renderTexture) = target;
    AsyncGPUReadbackBuffer* readback = emission ? record.emissionReadback : record.albedoReadback;
    // Starting from the error value makes a missing target or a missing read-back buffer return
    // false without a branch of its own.
    int32_t status = kReadbackError;
    if (target != nullptr && readback != nullptr)
        status = readback->RequestTexture(target, 0);
    // Comes after the request, so the read-back is issued while the frame is still open.
    if (frameBegun)
        GetGfxDevice()->EndFrame();
    RenderTexture::SetActive(nullptr);
    return status != kReadbackError;
}
}

int32_t MetaPassSubMesh(int32_t slot, uint16_t staticBatchFirstSubMesh, uint16_t staticBatchSubMeshCount)
{
    // A count of 0 means no static batch and needs its own case, as the limit would otherwise be
    // -1. With first 5 and count 2, slot 2 is limited to 1 and draws sub-mesh 6.
    const int32_t limited = staticBatchSubMeshCount != 0 ? std::min(slot, int32_t(staticBatchSubMeshCount) - 1) : slot;
    return int32_t(staticBatchFirstSubMesh) + limited;
}

bool IsEmissionMaterialDrawn(uint32_t lightmapFlags, int32_t flags)
{
    // Bit 0 selects a material for realtime and bit 1 for baked, and bit 2 rules it out for both.
    // Lightmap flags 3 pass either test (3 & 5 = 1, 3 & 6 = 2), while 5 and 6 pass neither.
    return ((flags & kMetaEmissionRealtime) != 0 && (lightmapFlags & 5) == 1) || ((flags & kMetaEmissionBaked) != 0 && (lightmapFlags & 6) == 2);
}

int32_t FindMetaPass(Material& material, int32_t& subShaderIndex)
{
    // Set before the early return so the caller gets a defined index even without a shader.
    subShaderIndex = 0;
    Shader* shader = material.GetShader();
    ShaderImpl* impl = shader != nullptr ? shader->GetShaderImpl() : nullptr;
    if (impl == nullptr)
        return -1;
    subShaderIndex = shader->GetActiveSubShaderIndex();
    // The out-of-range index stays in subShaderIndex, so callers must check the returned pass
    // before using it.
    if (subShaderIndex < 0 || size_t(subShaderIndex) >= impl->subShaders.size())
        return -1;
    const SubShader& subShader = *impl->subShaders[size_t(subShaderIndex)];
    // Searching from the end makes the last match win: with Meta passes at 1 and 3, the result is
    // 3.
    for (int32_t pass = subShader.GetPassCount() - 1; pass >= 0; --pass)
        if (subShader.GetPass(pass).m_LightMode == kMetaLightMode)
            return pass;
    return -1;
}

// Works in place and steps by rowBytes, so padding after the last pixel of a row is left
// untouched.
void ConvertARGBToRGBA(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes)
{
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = pixels + size_t(y) * size_t(rowBytes);
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t* p = row + size_t(x) * 4;
            // Kept aside because the first move below overwrites it.
            const uint8_t first = p[0];
            p[0] = p[1];
            p[1] = p[2];
            p[2] = p[3];
            p[3] = first;
        }
    }
}

// On success the target is still active and belongs to the caller, who reads it, releases it and
// ends the frame if frameBegun is true. On null, frameBegun is false.
RenderTexture* RenderMetaPass(bool emission, int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, int32_t flags, bool& frameBegun)
{
    frameBegun = false;
    // This is what texels not covered by a draw keep: alpha 1 for emission, alpha 0 for albedo.
    const ColorRGBAf clear = emission ? ColorRGBAf(0, 0, 0, 1) : ColorRGBAf(0, 0, 0, 0);
    // Emission can exceed 1, which a low dynamic range format would cut off.
    const uint32_t format = emission ? kHalfFloatFormat : GetGraphicsCaps().GetDefaultFormat(kDefaultFormatLDR);
    const bool sRGBWrite = !emission && IsSRGBFormat(format);
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    RenderTexture* target = buffers != nullptr ? buffers->GetTextures().GetTempBufferBySize(width, height, 0, format, 0, 1, 0) : nullptr;
    if (target == nullptr)
        return nullptr;
    // A target the device could not make (its format cannot be rendered into) would leave the back
    // buffer bound: the render would draw there and read it back as a success.
    if (!target->IsCreated())
    {
        buffers->GetTextures().ReleaseTempBuffer(target);
        return nullptr;
    }
    GfxDevice& device = *GetGfxDevice();
    // The caller may already be inside a frame; then its frame is used and frameBegun stays false.
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        frameBegun = true;
    }
    const bool savedSRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(sRGBWrite);
    RenderTexture::SetActive(target);
    device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, clear, 1.0f, 0);
    // The matrices are device state shared with other rendering, so they are saved here and put
    // back after the draws.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f projection;
    // Maps the unit square onto the whole target: in one 8 texels wide, a lightmap u of 0.5 falls
    // on the edge between columns 3 and 4.
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f(kMatrix4x4Identity));
    device.SetWorldMatrix(Matrix4x4f(kMatrix4x4Identity));
    DrawMetaPassObjects(flags, items, emission);
    const bool savedWireframe = device.GetWireframe();
    device.SetWireframe(true);
    DrawMetaPassObjects(flags, items, emission);
    device.SetWireframe(savedWireframe);
    // The device state changed above is restored except for the active render texture, which
    // callers still need for reading back.
    device.SetSRGBWrite(savedSRGB);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    return target;
}

bool RenderAlbedoToBuffer(int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, void* output, int32_t halvings, int32_t dilations,
                          int32_t flags, bool process, const ChartMask* chartMask)
{
    // The device check comes first because the render dereferences the device without testing it.
    return HasRenderingDevice() && RenderToBuffer(false, width, height, items, output, halvings, dilations, flags, process, chartMask);
}

bool RenderEmissionToBuffer(int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, void* output, int32_t halvings, int32_t dilations,
                            int32_t flags, bool process, const ChartMask* chartMask)
{
    return GetGfxDevice() != nullptr && RenderToBuffer(true, width, height, items, output, halvings, dilations, flags, process, chartMask);
}

bool RenderAlbedoToTexture(int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, FastAlbedoRecord& record, int32_t flags)
{
    // Without a usable device the record is left as it was.
    return HasRenderingDevice() && RenderToTexture(false, width, height, items, record, flags);
}

bool RenderEmissionToTexture(int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, FastAlbedoRecord& record, int32_t flags)
{
    return GetGfxDevice() != nullptr && RenderToTexture(true, width, height, items, record, flags);
}

// Unlike RenderToBuffer, this does not call ConvertARGBToRGBA; the image is used in the channel
// order it arrived in.
void CopyAlbedoImage(const ImageReference& image, void* output, int32_t halvings, int32_t dilations, bool process, const ChartMask* chartMask)
{
    CopyProcessed(image, output, halvings, dilations, process, chartMask, false);
}

void CopyEmissionImage(const ImageReference& image, void* output, int32_t halvings, int32_t dilations, bool process, const ChartMask* chartMask)
{
    // The last argument selects the half-float reduction, or 8 bytes per texel for the plain copy.
    CopyProcessed(image, output, halvings, dilations, process, chartMask, true);
}
