/*
 * Keeps the halos of lights and draws those a camera can see as small fans of triangles in one
 * strip. A light gets a handle from AddHalo and refreshes its entry through UpdateHalo, while a
 * callback follows transforms that are replaced. For a camera, RenderHalos has CollectVisible cull
 * the entries and copy them into batches, and jobs then turn the batches into vertices in a
 * transient buffer. One static manager is shared by the free functions and the callback, so it has
 * to be initialized before halos are added and cleaned up after their last use.
 */
#include "Runtime/Camera/Lighting/HaloManager.h"
#include <cmath>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/LightSpriteDrawing.h"
#include "Runtime/Camera/Lighting/TrackedTransform.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
HaloManager* s_HaloManager = nullptr;
// Filled when the replacement systems are registered. SetTransform picks one of the two by the
// entry's hierarchySystem.
int32_t s_HierarchySystems[2] = {-1, -1};
StaticVertexFormat s_HaloVertexFormat(25);

// The eight ring points (left, bottom-left, bottom, bottom-right, right, top-right, top, top-left)
// as unit offsets, with their texture coordinates.
constexpr float kRing[8][4] = {
    {-1, 0, 0, 0.5f},
    {-1, -1, 0, 0},
    {0, -1, 0.5f, 0},
    {1, -1, 1, 0},
    {1, 0, 1, 0.5f},
    {1, 1, 1, 1},
    {0, 1, 0.5f, 1},
    {-1, 1, 0, 1},
};

// Fades a halo closer than twice its size: full at z = -2s, almost 0 at z = -s.
ColorRGBA32 FadedColor(const HaloEntry& halo, bool linear)
{
    ColorRGBA32 c = halo.color;
    const float z = halo.viewPosition.z, s = halo.size;
    if (z > -2.0f * s)
    {
        // For a positive size this maps the distance to 1..256: z = -2s gives 256 (unchanged), z =
        // -1.5s gives 129 (about half) and z = -s gives 1, which shifts 8-bit values down to 0.
        // CollectVisible drops anything nearer than -s, which keeps e from falling below 1.
        const int32_t e = int32_t(std::floor((-z / s) * 255.0f - 255.0f + 0.5f)) + 1;
        auto scale = [e](uint8_t v) { return uint8_t((int32_t(v) * e) >> 8); };
        c = ColorRGBA32(scale(c.r), scale(c.g), scale(c.b), scale(c.a));
    }
    if (linear)
    {
        auto toLinear = [](uint8_t v) {
            const float l = GammaToLinearSpace(float(v) / 255.0f);
            return uint8_t(std::floor(std::fmin(std::fmax(l, 0.0f), 1.0f) * 255.0f + 0.5f));
        };
        // Alpha is not a colour value, so it skips the conversion.
        c = ColorRGBA32(toLinear(c.r), toLinear(c.g), toLinear(c.b), c.a);
    }
    return c;
}

// What the jobs share. RenderHalos puts it, the elements and the batches into one allocation and
// passes it to the scheduler together with its free function.
struct HaloJobBlock
{
    DynamicGeometryJobElement* elements;
    HaloBatch* batches;
    uint32_t count;
    bool linear;
};

// A job touches only the element and batch of its own index. An element without vertex memory is
// skipped.
void RunHaloBatch(void* data, unsigned index)
{
    HaloJobBlock& block = *static_cast<HaloJobBlock*>(data);
    if (HaloVertex* out = static_cast<HaloVertex*>(block.elements[index].vertices))
        BuildHaloVertices(block.batches[index], block.linear, out);
}
}

void BuildHaloVertices(const HaloBatch& batch, bool linear, HaloVertex* out)
{
    // Writes 1 + 9 · 2 + 2 = 21 vertices per halo. kVerticesPerHalo has to agree, because it sets
    // both the step between halos and the space reserved.
    for (uint32_t h = 0; h < batch.count; ++h)
    {
        const HaloEntry& halo = batch.halos[h];
        const ColorRGBA32 color = FadedColor(halo, linear);
        const float s = halo.size;
        Vector3f ring, centre, right, up;
        if (!batch.stereo)
        {
            // View space: the ring faces the camera, the centre sits a third of the size nearer.
            ring = halo.viewPosition;
            centre = ring + Vector3f(0.0f, 0.0f, 0.333f * s);
            right = Vector3f(s, 0.0f, 0.0f);
            up = Vector3f(0.0f, s, 0.0f);
        }
        else
        {
            // World space: a basis looking from the halo towards the camera.
            Matrix3x3f basis;
            // With the camera straight above or below the halo, toCamera is parallel to y and
            // gives no right axis, so x serves as the up direction when the first attempt fails.
            const Vector3f toCamera = batch.cameraPosition - halo.worldPosition;
            if (!LookRotationToMatrix(toCamera, Vector3f(0.0f, 1.0f, 0.0f), basis))
                LookRotationToMatrix(toCamera, Vector3f(1.0f, 0.0f, 0.0f), basis);
            ring = halo.worldPosition;
            right = Vector3f(basis.Get(0, 0), basis.Get(1, 0), basis.Get(2, 0)) * s;
            up = Vector3f(basis.Get(0, 1), basis.Get(1, 1), basis.Get(2, 1)) * s;
            centre = ring - Vector3f(basis.Get(0, 2), basis.Get(1, 2), basis.Get(2, 2)) * (0.333f * s);
        }
        // A fan of 8 triangles in strip form: centre, then (centre, ring point) around and back to
        // the first point, then the centre twice, so that the next halo's strip starts cleanly.
        HaloVertex* v = out + h * HaloBatch::kVerticesPerHalo;
        const HaloVertex c{centre, color, 0.5f, 0.5f};
        uint32_t n = 0;
        v[n++] = c;
        for (uint32_t p = 0; p < 9; ++p)
        {
            // The ninth step wraps to ring point 0 and closes the fan.
            const float* r = kRing[p % 8];
            v[n++] = c;
            v[n++] = {ring + right * r[0] + up * r[1], color, r[2], r[3]};
        }
        v[n++] = c;
        v[n++] = c;
    }
}

HaloManager::HaloManager()
    : m_Entries(kMemDefault)
{
}

HaloManager::~HaloManager()
{
    // Passing null ends the tracking of the entry's transform before the entry goes away.
    for (HaloEntry& entry : m_Entries)
        SetTransform(entry, nullptr);
    // The halo material was made by this manager: it goes with it (at shutdown), unless the objects
    // went first.
    if (m_Material != nullptr && FindRegisteredObject(m_MaterialID) == m_Material)
        DestroySingleObject(m_Material);
}

int32_t HaloManager::AddHalo(int32_t hierarchySystem)
{
    HaloEntry entry;
    // Entries are only appended, so the last one has the highest handle and one more is unique in
    // the list. After deleting 3 from 1, 2, 3 the next halo is 3 again, so callers must forget a
    // deleted handle. Handle 0 is left to mean no halo.
    entry.handle = m_Entries.empty() ? 1 : m_Entries.back().handle + 1;
    entry.hierarchySystem = hierarchySystem;
    m_Entries.push_back(entry);
    return entry.handle;
}

HaloEntry* HaloManager::Find(int32_t handle)
{
    for (HaloEntry& entry : m_Entries)
        if (entry.handle == handle)
            return &entry;
    return nullptr;
}

void HaloManager::SetTransform(HaloEntry& entry, Transform* transform)
{
    // The mask keeps the index inside the two-element array.
    SetTrackedTransform(entry.transform, transform, s_HierarchySystems[entry.hierarchySystem & 1]);
}

void HaloManager::UpdateHalo(int32_t handle, Transform& transform, ColorRGBA32 color, uint32_t layerMask, Light&, float size)
{
    HaloEntry* entry = Find(handle);
    if (entry == nullptr)
        return;
    SetTransform(*entry, &transform);
    entry->color = color;
    entry->size = size;
    entry->layerMask = layerMask;
}

void HaloManager::DeleteHalo(int32_t handle)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].handle == handle)
        {
            SetTransform(m_Entries[i], nullptr);
            // Removal must keep the order, since AddHalo takes the next handle from the last
            // entry.
            m_Entries.erase(m_Entries.begin() + i);
            return;
        }
}

// Goes from the new transform to its GameObject, that object's Light and the light's handle to
// find the entry. It is a static callback, so it works on the shared manager.
void HaloManager::OnTransformsReplaced(const TransformAccess* transforms, size_t count)
{
    if (s_HaloManager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = GetTransformFromAccess(transforms[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        const Light* light = gameObject != nullptr ? gameObject->QueryComponent<Light>() : nullptr;
        if (light == nullptr || light->GetHaloHandle() == 0)
            continue;
        if (HaloEntry* entry = s_HaloManager->Find(light->GetHaloHandle()))
            entry->transform = transform;
    }
}

uint32_t HaloManager::CollectVisible(const Matrix4x4f& view, uint32_t cullingMask, const Vector3f& cameraPosition, bool stereo,
                                     dynamic_array<HaloBatch>& batches)
{
    batches.clear();
    uint32_t visible = 0;
    for (HaloEntry& entry : m_Entries)
    {
        if (entry.transform == nullptr)
            continue;
        entry.worldPosition = entry.transform->GetPosition();
        entry.viewPosition = view.MultiplyPoint3(entry.worldPosition);
        // The camera looks down -z, so this drops halos behind it or nearer than their size. With
        // size 2, z = -1.5 is dropped and z = -3 is kept and faded. The layer masks need at least
        // one bit in common.
        if (entry.viewPosition.z > -entry.size || (cullingMask & entry.layerMask) == 0)
            continue;
        if (batches.empty() || batches.back().count == HaloBatch::kMaxHalos)
        {
            batches.emplace_back();
            batches.back().cameraPosition = cameraPosition;
            batches.back().stereo = stereo;
        }
        HaloBatch& batch = batches.back();
        // Copies the entry with the positions just computed, so the batch no longer depends on
        // m_Entries.
        batch.halos[batch.count++] = entry;
        ++visible;
    }
    return visible;
}

void HaloManager::RenderHalos(Camera& camera, ShaderPassContext& passContext, const Matrix4x4f& view)
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        BuiltinShaderSettings::GetOrCreateMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo), m_Material, 1);
    if (m_Material == nullptr)
        return;
    // Remembered for the destructor's check.
    m_MaterialID = m_Material->GetInstanceID();
    dynamic_array<HaloBatch> visible(kMemTempAlloc);
    const bool stereo = camera.GetStereoEnabled();
    const uint32_t haloCount = CollectVisible(view, camera.GetCullingMask(), camera.GetPosition(), stereo, visible);
    if (haloCount == 0)
        return;
    GfxDevice& device = *GetGfxDevice();
    VertexDeclaration* declaration =
        s_HaloVertexFormat.GetFormat() != nullptr ? s_HaloVertexFormat.GetFormat()->GetVertexDeclaration(device, 25) : nullptr;
    const uint32_t vertexCount = haloCount * HaloBatch::kVerticesPerHalo;
    uint64_t vertexStart = 0;
    // Space for the whole strip is reserved at once. The return below comes before the job block
    // is allocated, so nothing is left to free.
    GfxBuffer* vertexBuffer = ReserveTransientSpace(device, kGeometryBufferVertex, vertexCount, sizeof(HaloVertex), vertexStart);
    if (vertexBuffer == nullptr || declaration == nullptr)
        return;

    // One allocation for the job data: the element headers and the batches.
    const uint32_t jobs = uint32_t(visible.size());
    HaloJobBlock* block = nullptr;
    BatchAllocator batch;
    // The block and its two arrays can be used only after Commit.
    const int32_t root = batch.AllocateRoot(block);
    batch.AllocateField<DynamicGeometryJobElement>(root, offsetof(HaloJobBlock, elements), jobs);
    batch.AllocateField<HaloBatch>(root, offsetof(HaloJobBlock, batches), jobs, 16);
    batch.Commit(kMemTempJobAlloc);
    block->count = jobs;
    block->linear = GetQueriedActiveColorSpace() == kLinearColorSpace;
    for (uint32_t j = 0; j < jobs; ++j)
    {
        // The jobs may still run when this function returns and visible is gone, so they get their
        // own copy.
        block->batches[j] = visible[j];
        DynamicGeometryJobElement& element = block->elements[j];
        element = DynamicGeometryJobElement();
        element.vertexCount = visible[j].count * HaloBatch::kVerticesPerHalo;
        element.vertexStride = sizeof(HaloVertex);
        element.indexStride = 2;
    }
    // The block now belongs to the scheduled work and must not be used here again. The fence goes
    // on to the draw call, which needs the finished vertices.
    GeometryJobFence fence =
        ScheduleLightSpriteJob(device, &RunHaloBatch, &FreeLightSpriteJobBlock, block, jobs, vertexBuffer, vertexStart, nullptr, 0);
    // Has to stay alive until the draw below. Stereo vertices are in world space, the others in
    // view space.
    const ViewSpaceDrawScope scope(device, stereo);
    m_Material->SetPass(0, passContext, 0, 0);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    // Turns the byte offset into a vertex index. The batches lie one after another from there, so
    // a single strip covers them.
    range.baseVertex = uint32_t(vertexStart / sizeof(HaloVertex));
    range.vertexCount = vertexCount;
    GfxBufferRecord vertexSource, indexSource;
    vertexSource.buffer = vertexBuffer;
    device.DrawBuffersTransient(vertexSource, sizeof(HaloVertex), indexSource, 2, fence, &range, 1, declaration);
}

HaloManager* GetHaloManagerPtr()
{
    return s_HaloManager;
}

void InitializeHaloManager()
{
    if (s_HaloManager != nullptr)
        return;
    s_HaloManager = VZ_NEW(HaloManager, kMemDefault)();
    RegisterTransformReplacementSystems("s_HierarchySystemHaloTransformReplacement%d", &HaloManager::OnTransformsReplaced, s_HierarchySystems);
    // Comes last, so lights reach the manager only once the replacement systems are registered.
    SetLightHaloRegistry(s_HaloManager);
}

void CleanupHaloManager()
{
    if (s_HaloManager == nullptr)
        return;
    // Lights lose the registry before the manager is deleted. The systems are unregistered last,
    // because the destructor still uses their indices through SetTransform.
    SetLightHaloRegistry(nullptr);
    VZ_DELETE(s_HaloManager, kMemDefault);
    s_HaloManager = nullptr;
    UnregisterTransformReplacementSystems(s_HierarchySystems);
}
