/*
 * Turns light-owned flare entries into textured quads for each camera that has a flare layer.
 * Entries sit in an array whose index is the flare's handle, and each registered camera holds a
 * brightness array that runs parallel to it, so the two must grow together. A frame's RenderFlares
 * call first fades those brightness values through UpdateVisibility and UpdateFlareBrightness,
 * then collects the flares above zero, reserves transient buffers and schedules a job that runs
 * BuildFlareGeometry per flare. The draws are issued with that job's fence. InitializeFlareManager
 * must run before cameras or lights can register, and CleanupFlareManager undoes it in a fixed
 * order.
 */
#include "Runtime/Camera/Lighting/FlareManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Camera/Lighting/LightSpriteDrawing.h"
#include "Runtime/Camera/Lighting/TrackedTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
// Null before InitializeFlareManager and after CleanupFlareManager; the layer hooks and the
// transform callback test it and do nothing then.
FlareManager* s_FlareManager = nullptr;
// Filled by RegisterTransformReplacementSystems; an entry's hierarchySystem selects which of the
// two tracks its transform.
int32_t s_HierarchySystems[2] = {-1, -1};

StaticVertexFormat s_FlareVertexFormat(25);
FastPropertyName s_FlareTextureName;

// Rays towards directional flares are this long.
constexpr float kDirectionalRayLength = 10000.0f;

// Rounds to 8 bits first and converts to linear afterwards, so the gamma value is already
// quantised when it is converted. A red of 128 becomes about 55 in linear mode; alpha is carried
// over unconverted.
ColorRGBA32 PackFlareColor(const ColorRGBAf& color, bool linear)
{
    ColorRGBA32 packed(color);
    if (linear)
        packed = ColorRGBA32(ColorRGBAf(
            GammaToLinearSpace(packed.r / 255.0f), GammaToLinearSpace(packed.g / 255.0f), GammaToLinearSpace(packed.b / 255.0f), packed.a / 255.0f));
    return packed;
}

ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}

// One geometry job's data: an element header and a geometry input per flare.
struct FlareJobBlock
{
    DynamicGeometryJobElement* elements;
    FlareGeometryInput* flares;
    uint32_t count;
    bool linear;
};

// Job entry point, run once per flare; index selects both the output memory and the input, which
// RenderFlares filled in the same order.
void RunFlareGeometry(void* data, unsigned index)
{
    FlareJobBlock& block = *static_cast<FlareJobBlock*>(data);
    const DynamicGeometryJobElement& element = block.elements[index];
    // BuildFlareGeometry writes without checking its pointers, so a flare lacking either output is
    // skipped here.
    if (element.vertices != nullptr && element.indices != nullptr)
        BuildFlareGeometry(block.flares[index], block.linear, static_cast<FlareVertex*>(element.vertices), static_cast<uint16_t*>(element.indices));
}
}

// The caller provides room for 4 vertices and 6 indices per element. Indices start at 0 for each
// flare and rely on the draw range's baseVertex, so 16 bits reach 16384 elements in one flare.
void BuildFlareGeometry(const FlareGeometryInput& flare, bool linear, FlareVertex* vertices, uint16_t* indices)
{
    const Matrix4x4f& view = flare.view;
    // A directional flare's position is the light's forward axis, so its negation points back at
    // the source. It is transformed as a vector, without the camera's translation, and placed
    // directionalDistance away: with a near plane of 0.3 that is 0.6 units from the camera.
    const Vector3f viewPosition =
        flare.directional ? view.MultiplyVector3(-flare.position * flare.directionalDistance) : view.MultiplyPoint3(flare.position);
    const float z = viewPosition.z;
    const float length = std::sqrt(viewPosition.x * viewPosition.x + viewPosition.y * viewPosition.y);
    // Unit direction from the screen centre to the flare, used to turn rotating elements. A flare
    // at the centre has no direction, and the fixed (1, 0) avoids dividing by a length near zero.
    const Vector2f h = length < 1e-5f ? Vector2f(1.0f, 0.0f) : Vector2f(viewPosition.x / length, viewPosition.y / length);
    float s = flare.brightness;
    // Squared exponential fog, so the sign of z does not matter: density 0.01 at depth 100 leaves
    // exp(-1), about 0.37. Directional flares sit just in front of the camera and are therefore
    // hardly dimmed.
    if (flare.useFog)
        s *= std::exp(-(flare.fogDensity * z) * (flare.fogDensity * z));
    // The gamma-encoded brightness g scales colours, while the unconverted s scales the size of
    // zooming elements.
    const float g = LinearToGammaSpace(s);
    // The camera's position and up axis, for quads facing it in world space.
    const Vector3f cameraPosition(flare.inverseView.Get(0, 3), flare.inverseView.Get(1, 3), flare.inverseView.Get(2, 3));
    const Vector3f cameraUp(flare.inverseView.Get(0, 1), flare.inverseView.Get(1, 1), flare.inverseView.Get(2, 1));
    for (uint32_t q = 0; q < flare.elementCount; ++q)
    {
        const FlareElement& element = flare.elements[q];
        uint16_t* quad = indices + 6 * q;
        // Both triangles share the diagonal from corner 0 to corner 2, so the corner order of
        // offsets and uvs below has to stay in step with these six indices.
        const uint16_t base = uint16_t(4 * q);
        quad[0] = base;
        quad[1] = uint16_t(base + 1);
        quad[2] = uint16_t(base + 2);
        quad[3] = base;
        quad[4] = uint16_t(base + 2);
        quad[5] = uint16_t(base + 3);

        const float p = element.position;
        // Position 0 lies on the flare, 1 on the screen centre, and larger values on the far side:
        // x = 2 with position 1.5 gives -1. Depth is the same for all elements.
        const Vector3f centre(viewPosition.x * (1.0f - p), viewPosition.y * (1.0f - p), z);
        // Half the quad's width, as a percentage of depth, so the size on screen does not change
        // with distance. Size 10 at a depth of 5 gives a half width of 0.5. The sign follows z.
        float size = z * element.size * 0.01f;
        if (element.zoom)
            size *= s;
        // Rotating elements put corner 2 along h at 1.4 times the size, close to the square root
        // of 2, so the quad stays about as large as an unrotated one while its diagonal follows
        // the line through the screen centre.
        const float a = element.rotate ? 1.4f * size * h.x : size;
        const float b = element.rotate ? 1.4f * size * h.y : size;

        ColorRGBAf color = element.color * g;
        // With the light's colour in use, brightness reaches the colour only if fade is set;
        // elements that ignore the light's colour are always scaled by it.
        if (element.useLightColor)
            color = element.fade ? element.color * flare.color * g : element.color * flare.color;
        const ColorRGBA32 packed = PackFlareColor(color, linear);

        float rect[4];
        FlareImageRect(element.imageIndex, flare.textureLayout, flare.halfTexel.x, flare.halfTexel.y, rect);
        const float umin = rect[0], vbottom = rect[1], umax = rect[2], vtop = rect[3];
        const float offsets[4][2] = {{-a, -b}, {b, -a}, {a, b}, {-b, a}};
        // In a view looking down negative z, size, a and b are negative, which puts corner 0 at
        // the top right of an unrotated quad. That is why it takes umax and vtop; changing the
        // sign of size would turn the image by 180 degrees.
        const float uvs[4][2] = {{umax, vtop}, {umin, vtop}, {umin, vbottom}, {umax, vbottom}};

        Vector3f origin = centre, right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        if (flare.stereo)
        {
            // Both eyes: the quad sits in world space, facing the camera.
            origin = flare.inverseView.MultiplyPoint3(centre);
            const Vector3f toCamera = cameraPosition - origin;
            Matrix3x3f basis;
            if (element.rotate)
            {
                // World up gives no usable basis when the camera is straight above or below the
                // quad, so the world x axis stands in for it.
                if (!LookRotationToMatrix(toCamera, Vector3f(0.0f, 1.0f, 0.0f), basis))
                    LookRotationToMatrix(toCamera, Vector3f(1.0f, 0.0f, 0.0f), basis);
            }
            else
                LookRotationToMatrix(toCamera, cameraUp, basis);
            // The first two columns of the basis are the quad's axes in world space; they replace
            // the view-space x and y axes set above.
            right = Vector3f(basis.Get(0, 0), basis.Get(1, 0), basis.Get(2, 0));
            up = Vector3f(basis.Get(0, 1), basis.Get(1, 1), basis.Get(2, 1));
        }
        FlareVertex* v = vertices + 4 * q;
        for (int corner = 0; corner < 4; ++corner)
            v[corner] = {origin + right * offsets[corner][0] + up * offsets[corner][1], packed, uvs[corner][0], uvs[corner][1]};
    }
}

VZ_DEFINE_OBJECT_CLASS(FlareLayer)

void FlareLayer::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<FlareLayer>(row, false));
}

// Registering starts the camera at zero brightness for each entry, so flares fade in after the
// layer is enabled. Without a camera on the game object nothing happens.
void FlareLayer::AddToManager()
{
    Camera* camera = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Camera>() : nullptr;
    if (camera != nullptr && s_FlareManager != nullptr)
        s_FlareManager->AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    Camera* camera = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Camera>() : nullptr;
    if (camera != nullptr && s_FlareManager != nullptr)
        s_FlareManager->RemoveCamera(*camera);
}

// Works on one entry for one camera and writes only through flare.brightness.
void UpdateFlareBrightness(const FlareVisibility& flare, const Vector3f& cameraPosition, float farClip, int32_t scene, float dt)
{
    const Vector3f& p = flare.viewportPoint;
    const bool candidate = p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f && (flare.directional || p.z < farClip);
    float target = candidate ? 1.0f : 0.0f;
    IRaycast* raycast = GetIRaycast();
    // The ray is cast only for flares that passed the screen test, since the others already fade
    // towards 0.
    if (candidate && raycast != nullptr)
    {
        Vector3f direction;
        float distance;
        if (flare.directional)
        {
            // The stored axis points away from the source, so the ray runs against it.
            direction = -flare.position;
            distance = kDirectionalRayLength;
        }
        else
        {
            const Vector3f toFlare = flare.position - cameraPosition;
            distance = Magnitude(toFlare);
            // A flare exactly at the camera would divide by zero; any unit vector will do there,
            // as the ray's length is 0.
            direction = distance > 0.0f ? toFlare / distance : Vector3f(0.0f, 0.0f, 1.0f);
        }
        RaycastHit hit;
        // The mask is inverted because the flare lists layers to ignore; a value of all ones
        // leaves no layer that can occlude.
        if (raycast->Raycast(scene, Ray(cameraPosition, direction), ~flare.ignoredLayers, 0, hit, distance))
            target = 0.0f;
    }
    float& b = *flare.brightness;
    // With fadeSpeed 3 and dt 0.1 the value rises by 0.3 or falls by 0.15, so a full fade takes a
    // third of a second in and two thirds out. The clamps stop a long frame from overshooting.
    if (target > b)
        b = std::min(b + flare.fadeSpeed * dt, 1.0f);
    else if (target < b)
        b = std::max(b - 0.5f * flare.fadeSpeed * dt, 0.0f);
}

void FlareImageRect(int32_t image, int32_t layout, float tx, float ty, float rect[4])
{
    float& umin = rect[0];
    float& vmin = rect[1];
    float& umax = rect[2];
    float& vmax = rect[3];
    if (layout >= 2)
    {
        // An N x N grid, rows counted from the top.
        const int32_t n = layout - 1;
        // Layout 3 gives n = 2, so image 3 is column 1, row 1: u from 0.5 to 1 and v from 0 to 0.5
        // before the insets. The image index is not limited here; one of n * n or more falls below
        // the texture.
        const float col = float(image % n), row = float(image / n), size = float(n);
        umin = col / size + tx;
        umax = (col + 1.0f) / size - tx;
        vmax = 1.0f - (row / size + ty);
        vmin = 1.0f - ((row + 1.0f) / size - ty);
        return;
    }
    if (image == 0)
    {
        // The top half: with layout 1 without insets at its outer edges.
        umin = layout == 0 ? tx : 0.0f;
        umax = 1.0f - tx;
        vmin = 0.5f + ty;
        vmax = layout == 0 ? 1.0f - ty : 1.0f;
        return;
    }
    if (layout == 0)
    {
        // Images 1-4: the bottom half's quarters, odd images left, images 1-2 in the upper row.
        const float left = (image & 1) != 0 ? 0.0f : 0.5f;
        // Image 4 covers u from 0.5 to 1 and v from 0 to 0.25 before insets.
        const float top = image <= 2 ? 0.5f : 0.25f;
        umin = left + tx;
        umax = left + 0.5f - tx;
        vmax = top - ty;
        vmin = top - 0.25f + ty;
        return;
    }
    // Layout 1, images 1 and 2: the left half of the bottom half, one above the other. Only the
    // right and lower edges are inset.
    if (image <= 2)
    {
        umin = 0.0f;
        umax = 0.5f - tx;
        vmin = image == 1 ? 0.25f + ty : ty;
        vmax = image == 1 ? 0.5f : 0.25f;
        return;
    }
    // Images 3 on: a two-wide grid of 0.25 x 0.125 cells in the right half of the bottom half.
    const float left = (image & 1) != 0 ? 0.5f : 0.75f;
    // Two images share a row: image 6 is in row (6 - 3) / 2 = 1 and the right column, so it covers
    // u from 0.75 to 1 and v from 0.25 to 0.375 before insets. Images 3 to 10 fill the eight
    // cells.
    const float top = 0.5f - 0.125f * float((image - 3) / 2);
    umin = left + tx;
    umax = left + 0.25f - tx;
    vmax = top - ty;
    vmin = top - 0.125f + ty;
}

// Stops tracking each entry's transform, which needs the hierarchy systems to be registered still.
FlareManager::~FlareManager()
{
    for (FlareEntry& entry : m_Entries)
        SetTransform(entry, nullptr);
}

void FlareManager::SetTransform(FlareEntry& entry, Transform* transform)
{
    // The mask keeps the index inside the two-element array whatever value the entry was created
    // with.
    SetTrackedTransform(entry.transform, transform, s_HierarchySystems[entry.hierarchySystem & 1]);
}

// The returned index is the caller's handle for UpdateFlare and FreeFlare. Entries are never
// erased, so a handle stays valid while other flares come and go.
int32_t FlareManager::AddFlare(int32_t hierarchySystem)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            m_Entries[i].used = true;
            // A reused slot still holds the previous flare's fade in each camera; clearing it
            // makes the new flare fade in from nothing.
            for (auto& camera : m_CameraBrightness)
                camera.second[i] = 0.0f;
            return int32_t(i);
        }
    FlareEntry entry;
    entry.hierarchySystem = hierarchySystem;
    m_Entries.push_back(entry);
    // Keeps each camera's array as long as m_Entries, which the unchecked indexing in
    // UpdateVisibility and RenderFlares depends on.
    for (auto& camera : m_CameraBrightness)
        camera.second.push_back(0.0f);
    return int32_t(m_Entries.size() - 1);
}

void FlareManager::UpdateFlare(int32_t index, Object& flare, Transform& transform, bool directional, const ColorRGBAf& color, uint32_t layerMask,
                               uint32_t ignoredLayers, float brightness, float fadeSpeed)
{
    // An index that names no entry, such as a negative handle, is ignored without a report.
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    FlareEntry& entry = m_Entries[index];
    entry.used = true;
    SetTransform(entry, &transform);
    // Stored as an ID and looked up again for each draw, so no pointer to the asset is held
    // between frames.
    entry.flare = flare.GetInstanceID();
    entry.directional = directional;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoredLayers = ignoredLayers;
    entry.brightness = brightness;
    entry.fadeSpeed = fadeSpeed;
}

// The slot is kept and only marked free, because erasing it would shift the handles of later
// flares and the cameras' brightness arrays.
void FlareManager::FreeFlare(int32_t index)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    SetTransform(m_Entries[index], nullptr);
    m_Entries[index].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    // Adding a camera that is already known replaces its array, so its fades restart from zero.
    dynamic_array<float>& brightness = m_CameraBrightness.insert_or_assign(&camera, dynamic_array<float>(kMemRenderer)).first->second;
    brightness.resize_initialized(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_CameraBrightness.erase(&camera);
}

const dynamic_array<float>* FlareManager::GetCameraBrightness(const Camera& camera) const
{
    const auto found = m_CameraBrightness.find(&camera);
    return found != m_CameraBrightness.end() ? &found->second : nullptr;
}

void FlareManager::UpdateVisibility(Camera& camera, float dt)
{
    const auto found = m_CameraBrightness.find(&camera);
    if (found == m_CameraBrightness.end())
        return;
    dynamic_array<float>& brightness = found->second;
    const Vector3f cameraPosition = camera.GetPosition();
    const float farClip = camera.GetFar();
    // The occlusion rays go into the physics scene of the camera's scene; moved Transforms are
    // pushed into physics once here (as its settings ask), not by every ray.
    IPhysics* physics = GetIPhysics();
    const int32_t scene =
        physics != nullptr && camera.GetGameObject() != nullptr ? physics->GetPhysicsSceneHandleForGameObject(*camera.GetGameObject()) : -1;
    bool autoSync = false;
    if (physics != nullptr)
    {
        // Pending transform changes are pushed once, then automatic syncing is off for the loop's
        // rays. The previous setting is read first so that it can be put back afterwards.
        physics->AutoSyncTransforms();
        autoSync = physics->GetAutoSyncTransforms();
        physics->SetAutoSyncTransforms(false);
    }
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        FlareEntry& entry = m_Entries[i];
        // A skipped entry keeps its last brightness; AddFlare resets it when the slot is taken
        // again.
        if (!entry.used || entry.transform == nullptr)
            continue;
        // Position has two meanings: the world-space forward axis for directional flares, the
        // world position for others. Later steps must look at the directional flag before using
        // it.
        entry.position = entry.directional ? entry.transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : entry.transform->GetPosition();
        const Vector3f point = entry.directional ? cameraPosition + entry.position : entry.position;
        const FlareVisibility visibility{
            &brightness[i], camera.WorldToViewportPoint(point), entry.position, entry.fadeSpeed, entry.ignoredLayers, entry.directional};
        UpdateFlareBrightness(visibility, cameraPosition, farClip, scene, dt);
    }
    if (physics != nullptr)
        physics->SetAutoSyncTransforms(autoSync);
}

uint32_t FlareManager::RenderFlares(Camera& camera, ShaderPassContext& passContext, const Matrix4x4f& view, float dt)
{
    const auto found = m_CameraBrightness.find(&camera);
    if (found == m_CameraBrightness.end())
        return 0;
    // Fading comes before the material check, so brightness keeps advancing even in frames that
    // cannot draw.
    UpdateVisibility(camera, dt);
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        BuiltinShaderSettings::GetOrCreateMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare), m_Material, 1);
    if (m_Material == nullptr)
        return 0;

    Matrix4x4f inverseView;
    Matrix4x4f::InvertGeneral(view, inverseView);
    const RenderSettings* renderSettings = GetRenderSettingsPtr();
    // Zero density makes the fog factor exp(0) = 1, so flares that use fog are unchanged when the
    // scene has none.
    const float fogDensity = renderSettings != nullptr && renderSettings->m_Fog ? renderSettings->m_FogDensity : 0.0f;
    const bool stereo = camera.GetStereoEnabled();

    // The drawn flares, in entry order, with their textures.
    const dynamic_array<float>& cameraBrightness = found->second;
    dynamic_array<FlareGeometryInput> flares(kMemTempAlloc);
    dynamic_array<const Texture*> textures(kMemTempAlloc);
    uint32_t vertexCount = 0, indexCount = 0;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used || cameraBrightness[i] <= 0.0f)
            continue;
        // An ID of 0 means no asset. A failed lookup gives null, which the cast below passes on,
        // and the flare is skipped.
        Object* object = entry.flare != 0 ? InstanceIDToObjectThreadSafe(entry.flare, false) : nullptr;
        const IFlareAsset* asset = dynamic_cast<const IFlareAsset*>(object);
        Texture* texture = asset != nullptr ? asset->GetFlareTexture() : nullptr;
        if (texture == nullptr || asset->GetFlareElements().empty())
            continue;
        FlareGeometryInput flare;
        flare.view = view;
        flare.inverseView = inverseView;
        // The source's own strength times this camera's fade, so one light can be at different
        // stages in different cameras.
        flare.brightness = entry.brightness * cameraBrightness[i];
        flare.color = entry.color;
        flare.textureLayout = asset->GetFlareTextureLayout();
        flare.fogDensity = fogDensity;
        // At twice the near distance the sprite's depth stays beyond the near plane while the
        // light is less than 60 degrees off the view axis.
        flare.directionalDistance = 2.0f * camera.GetNear();
        flare.directional = entry.directional;
        flare.useFog = asset->GetFlareUseFog();
        flare.position = entry.position;
        flare.stereo = stereo;
        flare.halfTexel = Vector2f(texture->GetTexelSize().x * 0.5f, texture->GetTexelSize().y * 0.5f);
        flare.elementCount = uint32_t(asset->GetFlareElements().size());
        flare.elements = asset->GetFlareElements().data();
        flares.push_back(flare);
        textures.push_back(texture);
        vertexCount += 4 * flare.elementCount;
        indexCount += 6 * flare.elementCount;
    }
    if (flares.empty())
        return 0;

    GfxDevice& device = *GetGfxDevice();
    VertexDeclaration* declaration =
        s_FlareVertexFormat.GetFormat() != nullptr ? s_FlareVertexFormat.GetFormat()->GetVertexDeclaration(device, 25) : nullptr;
    uint64_t vertexStart = 0, indexStart = 0;
    GfxBuffer* vertexBuffer = ReserveTransientSpace(device, kGeometryBufferVertex, vertexCount, sizeof(FlareVertex), vertexStart);
    GfxBuffer* indexBuffer = ReserveTransientSpace(device, kGeometryBufferIndex, indexCount, sizeof(uint16_t), indexStart);
    // Leaves before the job block is allocated, so there is nothing to release on this path.
    if (vertexBuffer == nullptr || indexBuffer == nullptr || declaration == nullptr)
        return 0;

    // One allocation for the job data: the element headers, the inputs and their elements.
    const uint32_t count = uint32_t(flares.size());
    FlareJobBlock* block = nullptr;
    BatchAllocator batch;
    const int32_t root = batch.AllocateRoot(block);
    batch.AllocateField<DynamicGeometryJobElement>(root, offsetof(FlareJobBlock, elements), count);
    batch.AllocateField<FlareGeometryInput>(root, offsetof(FlareJobBlock, flares), count, 16);
    // Block becomes usable only here; the calls above just describe the layout.
    batch.Commit(kMemTempJobAlloc);
    block->count = count;
    block->linear = GetQueriedActiveColorSpace() == kLinearColorSpace;
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    // Converts the byte offsets of the reservations into counts: a vertexStart of 480 is vertex
    // 20, at 24 bytes each.
    uint32_t firstIndex = uint32_t(indexStart / sizeof(uint16_t)), firstVertex = uint32_t(vertexStart / sizeof(FlareVertex));
    for (uint32_t j = 0; j < count; ++j)
    {
        block->flares[j] = flares[j];
        DynamicGeometryJobElement& element = block->elements[j];
        element = DynamicGeometryJobElement();
        element.vertexCount = 4 * flares[j].elementCount;
        element.indexCount = 6 * flares[j].elementCount;
        element.vertexStride = sizeof(FlareVertex);
        element.indexStride = sizeof(uint16_t);
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = firstIndex * uint32_t(sizeof(uint16_t));
        range.indexCount = element.indexCount;
        // Shifts the flare's zero-based indices to its own vertices. If the first flare has 3
        // elements, the second starts 12 vertices and 18 indices further on.
        range.baseVertex = firstVertex;
        range.vertexCount = element.vertexCount;
        ranges.push_back(range);
        firstIndex += element.indexCount;
        firstVertex += element.vertexCount;
    }
    // The block is handed over together with the function that frees it, so it must not be touched
    // after this call. The ranges stay local and are used by the draws below.
    GeometryJobFence fence =
        ScheduleLightSpriteJob(device, &RunFlareGeometry, &FreeLightSpriteJobBlock, block, count, vertexBuffer, vertexStart, indexBuffer, indexStart);
    uint32_t draws = 0;
    {
        const ViewSpaceDrawScope scope(device, stereo);
        GfxBufferRecord vertexSource, indexSource;
        vertexSource.buffer = vertexBuffer;
        indexSource.buffer = indexBuffer;
        // Only neighbours are merged, which preserves entry order: textures A, A, B, A give three
        // draws, with 2, 1 and 1 flares.
        ForEachFlareTextureRun(textures.data(), textures.size(), [&](size_t first, size_t runLength) {
            // Set before SetPass, so that the pass is applied with this run's texture.
            m_Material->SetTexture(s_FlareTextureName, PPtr<Texture>(textures[first]));
            m_Material->SetPass(0, passContext, 0, 0);
            // The fence ties the draw to the geometry job, which may still be writing the buffers
            // at this point.
            device.DrawBuffersTransient(
                vertexSource, sizeof(FlareVertex), indexSource, sizeof(uint16_t), fence, &ranges[first], int32_t(runLength), declaration);
            ++draws;
        });
    }
    return draws;
}

FlareManager* GetFlareManagerPtr()
{
    return s_FlareManager;
}

void InitializeFlareManager()
{
    if (s_FlareManager != nullptr)
        return;
    s_FlareManager = VZ_NEW(FlareManager, kMemRenderer)();
    s_FlareTextureName = FastPropertyName("_FlareTexture");
    RegisterTransformReplacementSystems("s_HierarchySystemFlareTransformReplacement%d", &FlareManager::OnTransformsReplaced, s_HierarchySystems);
    // Comes last, so lights can reach the manager only once its transform systems are registered.
    SetLightFlareRegistry(s_FlareManager);
}

void CleanupFlareManager()
{
    if (s_FlareManager == nullptr)
        return;
    // Lights lose access before the manager is deleted. The transform systems are unregistered
    // after the deletion, because the destructor still uses them to release its transforms.
    SetLightFlareRegistry(nullptr);
    VZ_DELETE(s_FlareManager, kMemRenderer);
    s_FlareManager = nullptr;
    UnregisterTransformReplacementSystems(s_HierarchySystems);
}

// Finds the entry through the flare handle of the light on the same game object; transforms
// without a light, or whose light has no valid handle, are passed over.
void FlareManager::OnTransformsReplaced(const TransformAccess* transforms, size_t count)
{
    if (s_FlareManager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = GetTransformFromAccess(transforms[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        const Light* light = gameObject != nullptr ? gameObject->QueryComponent<Light>() : nullptr;
        if (light == nullptr || light->GetFlareHandle() < 0 || size_t(light->GetFlareHandle()) >= s_FlareManager->m_Entries.size())
            continue;
        // Only the pointer changes; the entry's brightness, colour and slot stay, so the flare
        // does not fade in again.
        s_FlareManager->m_Entries[light->GetFlareHandle()].transform = transform;
    }
}
