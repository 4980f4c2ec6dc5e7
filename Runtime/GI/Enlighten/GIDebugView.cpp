// The GI debug view's record, its per-camera step and its drawing: a wire box of the selected
// renderer's bounds and the debug texture as a screen-space quad.
#include "Runtime/GI/Enlighten/GIDebugView.h"
#include <algorithm>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/GI/Enlighten/EnlightenRuntime.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<GIDebugView> s_View(kMemGI, 16, "", "", true);

// A material of the named shader, made once and kept; null while the shader cannot be found.
Material* DebugMaterial(Material*& slot, const char* shaderName)
{
    // A failed lookup leaves the slot null, so the shader is looked for again at the next call.
    // The hide flag keeps the material alive across scene changes, which the kept pointer depends
    // on.
    if (slot == nullptr)
        if (Shader* shader = GetScriptMapper() != nullptr ? GetScriptMapper()->FindShader(shaderName) : nullptr)
            slot = Material::CreateMaterial(shader, Object::kHideFlagsDontUnloadWithScene);
    return slot;
}
// The bounds and the texture's frame share this material, so both set _Color before their pass.
Material* s_ColorMaterial = nullptr;
Material* s_TextureMaterial = nullptr;

// Draws the unit square with texture coordinates equal to the positions. Under the 0 to 1
// orthographic projection set by DrawGITexture it fills the current viewport exactly, so the
// viewport alone decides place and size.
void Quad(GfxDevice& device)
{
    device.ImmediateBegin(kPrimitiveQuads, 0);
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const auto& corner : corners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

// The 12 edges of the bounds grown by 1 %, as lines in world space.
void DrawRendererBounds(const AABB& bounds)
{
    Material* material = DebugMaterial(s_ColorMaterial, "Unlit/Color");
    GfxDevice* device = GetGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
    // The corners are already in world space, so the world matrix must be identity while they are
    // drawn. The saved one is put back even when the pass cannot be set.
    const Matrix4x4f saved = device->GetWorldMatrix();
    device->SetWorldMatrix(Matrix4x4f(kMatrix4x4Identity));
    if (material->SetPass(0, GetGlobalPassContext(), material->GetShader()->GetActiveSubShaderIndex(), 0) >= 0)
    {
        const Vector3f c = bounds.m_Center;
        const Vector3f e = bounds.m_Extent * 1.01f;
        Vector3f corner[8];
        // The bits of i choose the side on each axis: 1 for x, 2 for y, 4 for z. Corner 5 is at
        // +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            corner[i] = Vector3f(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y), c.z + ((i & 4) ? e.z : -e.z));
        device->ImmediateBegin(kPrimitiveLines, 0);
        // An edge joins a corner whose axis bit is clear to the one that differs only in that bit,
        // so no edge is drawn twice. Corner 0 starts three edges, corner 7 none, and the total is
        // 8 * 3 / 2 = 12.
        for (int i = 0; i < 8; ++i)
            for (int axis = 1; axis < 8; axis <<= 1)
                if ((i & axis) == 0)
                {
                    device->ImmediateVertex(corner[i].x, corner[i].y, corner[i].z);
                    device->ImmediateVertex(corner[i | axis].x, corner[i | axis].y, corner[i | axis].z);
                }
        device->ImmediateEnd();
    }
    device->SetWorldMatrix(saved);
}

// The texture in a frame at the bottom-left corner of the screen, at scale 1 fitted to the
// screen keeping its aspect.
void DrawGITexture(Texture2D& texture, int32_t kind)
{
    GfxDevice* device = GetGfxDevice();
    Material* frame = DebugMaterial(s_ColorMaterial, "Unlit/Color");
    Material* quad = DebugMaterial(s_TextureMaterial, "Hidden/GIDebug/TextureUV");
    if (device == nullptr || frame == nullptr || quad == nullptr)
        return;
    // This runs in the middle of a camera's rendering, so the viewport and the three matrices are
    // saved here and put back at the end.
    const RectInt viewport = device->GetViewport();
    const Matrix4x4f world = device->GetWorldMatrix();
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f projection = device->GetProjectionMatrix();
    float width = float(texture.GetDataWidth());
    float height = float(texture.GetDataHeight());
    if (ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && width > 0 && height > 0)
    {
        // The smaller ratio wins so that both sides fit, and small textures are enlarged. A 256 by
        // 128 texture on a 1034 by 1034 screen has ratios 4 and 8 and is drawn at 1024 by 512. The
        // 10 pixels leave room for the 5-pixel offset on both sides.
        const float fit = std::min((screen->GetWidth() - 10) / width, (screen->GetHeight() - 10) / height);
        width = float(int32_t(width * fit));
        height = float(int32_t(height * fit));
    }
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1, 0, 1, -1, 1);
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(Matrix4x4f(kMatrix4x4Identity));
    device->SetWorldMatrix(Matrix4x4f(kMatrix4x4Identity));
    ShaderPassContext& context = GetGlobalPassContext();
    frame->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    // The frame is a filled white quad one pixel larger on each side than the texture's, which
    // starts at 5, 5. It must be drawn first, as the texture then covers all but its border.
    device->SetViewport(RectInt{4, 4, int32_t(width) + 2, int32_t(height) + 2});
    if (frame->SetPass(0, context, frame->GetShader()->GetActiveSubShaderIndex(), 0) >= 0)
        Quad(*device);
    const bool staticUV = kind == 5 || kind == 6 || (kind >= 8 && kind <= 14);
    const bool toLinear = (kind == 2 || kind == 3) && GetActiveColorSpace() != kLinearColorSpace;
    quad->SetTexture(FastPropertyName("_MainTex"), PPtr<Texture>(texture.GetInstanceID()));
    quad->SetFloat(FastPropertyName("_StaticUV1"), staticUV ? 1.0f : 0.0f);
    quad->SetVector(FastPropertyName("_Decode_HDR"), Vector4f(-1, 1, 0, 0));
    quad->SetFloat(FastPropertyName("_ConvertToLinearSpace"), toLinear ? 1.0f : 0.0f);
    quad->SetFloat(FastPropertyName("_Exposure"), 0.0f);
    // Scale 1 and offset 0 leave the lightmap coordinates unchanged, so the quad shows the whole
    // texture and not the part some renderer last used.
    SetBuiltinVector(kBuiltinLightmapST, Vector4f(1, 1, 0, 0));
    SetBuiltinVector(kBuiltinDynamicLightmapST, Vector4f(1, 1, 0, 0));
    device->SetViewport(RectInt{5, 5, int32_t(width), int32_t(height)});
    if (quad->SetPass(0, context, quad->GetShader()->GetActiveSubShaderIndex(), 0) >= 0)
        Quad(*device);
    device->SetViewport(viewport);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
}

// The camera is ignored: the view is drawn with whatever device state the calling camera has set.
void CameraStep(Camera&)
{
    StepGIDebugView();
}
}

// The view owns the texture made by CreateDebugTexture.
GIDebugView::~GIDebugView()
{
    if (texture != nullptr)
        DestroySingleObject(texture);
}

bool GIDebugViewExists()
{
    return s_View.IsCreated();
}

// The pointer is dereferenced without a check, so the record must exist; the per-camera step asks
// GIDebugViewExists first.
GIDebugView& GetGIDebugView()
{
    return *s_View.Get();
}

void AdvanceGIDebugView(GIDebugView& view, int32_t n)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    struct Candidate
    {
        InstanceID object;
        Hash128 system;
    };
    std::vector<Candidate> candidates;
    for (const EnlightenRendererInformation& entry : mapping.m_Renderers)
    {
        // An entry whose system index is out of range keeps its place in the list with a default
        // hash, so indices still match the renderer entries.
        const bool known = entry.systemId >= 0 && size_t(entry.systemId) < mapping.m_Systems.size();
        candidates.push_back({entry.renderer.GetInstanceID(), known ? mapping.m_Systems[size_t(entry.systemId)].inputSystemHash : Hash128()});
    }
    const int32_t count = int32_t(candidates.size());
    if (count == 0)
        return;
    // The remainder is smaller in size than count, so one correction either way is enough for an
    // index in range. With 5 entries, 4 moved by 7 gives 4 + 2 = 6 and then 1, and 1 moved by -3
    // gives -2 and then 3.
    int32_t index = view.currentIndex + n % count;
    if (index >= count)
        index -= count;
    if (index < 0)
        index += count;
    // The list may have shrunk since the index was stored. With 5 entries, a stored 9 moved by 1
    // gives 10, then 5, and is held at 4.
    index = std::clamp(index, 0, count - 1);
    // The index is stored even if the chosen renderer is not loaded. The old selection then stays,
    // but the next advance moves on instead of trying the same entry again.
    view.currentIndex = index;
    const Candidate& chosen = candidates[size_t(index)];
    if (FindRegisteredObject(chosen.object) != nullptr)
    {
        view.selectedRenderer = chosen.object;
        view.systemIdentifier = chosen.system;
    }
}

void StepGIDebugView(GIDebugView& view, EnlightenRuntimeManager* manager, double timeSinceStartup)
{
    if (!IsPlaying() || manager == nullptr)
        return;
    // The due time starts at 0, so the first step with cycling on advances at once. Later ones
    // count from the current time, so a long pause causes one advance and not a burst.
    if (view.cycling != 0 && view.paused == 0 && timeSinceStartup > view.nextAdvanceTime)
    {
        view.nextAdvanceTime = timeSinceStartup + view.interval;
        AdvanceGIDebugView(view, 1);
    }
    Object* selected = FindRegisteredObject(view.selectedRenderer);
    if (selected == nullptr)
        return;
    const Geo::GeoGuid id{view.systemIdentifier.u64[0], view.systemIdentifier.u64[1]};
    // The version acts as a cache key: the texture is rebuilt only when the version of the
    // selected system and kind differs from the stored one.
    const Hash128 version = manager->GetDebugTextureVersion(id, view.textureKind);
    if (!(version == view.textureKey))
    {
        view.textureKey = Hash128();
        if (view.texture != nullptr)
            DestroySingleObject(view.texture);
        view.texture = manager->CreateDebugTexture(id, view.textureKind);
        // The version is stored even when creation returned null, so a failed build is not
        // repeated for each camera but waits for the version to change.
        view.textureKey = version;
    }
    if (view.texture == nullptr)
        return;
    const int32_t filterMode = view.texture->GetSettings().m_FilterMode;
    // The view's filter mode applies only while drawing; the texture's own mode is put back
    // afterwards.
    view.texture->SetFilterMode(view.filterMode);
    // The type must match exactly before the cast. For other objects the box is left out and the
    // texture is still drawn.
    if (selected->GetRuntimeTypeIndex() == MeshRenderer::GetClassTypeStatic().runtimeTypeIndex)
        DrawRendererBounds(static_cast<MeshRenderer*>(selected)->GetWorldAABB());
    DrawGITexture(*view.texture, view.textureKind);
    view.texture->SetFilterMode(filterMode);
}

void StepGIDebugView()
{
    if (GIDebugViewExists())
        StepGIDebugView(GetGIDebugView(), GetEnlightenRuntimeManager(), GetTimeSinceStartup());
}

void InstallGIDebugViewHook()
{
    Camera::SetGIDebugViewStep(&CameraStep);
}

void RemoveGIDebugViewHook()
{
    Camera::SetGIDebugViewStep(nullptr);
}
