/*
 * Takes a particle renderer from its stored settings to the render nodes that draw it. Loading
 * reads the settings and upgrades older forms; waking then fills the mesh cache, from which the
 * layout and the mesh info are built. InitializeClass hooks the static functions of Jobs into
 * transform updates, scheduling after culling and node preparation, and the frame enters through
 * those. Scheduling produces the draw data that FillRenderNode later attaches to a node, dropping
 * the node if there are no vertices. A layout hash of zero means that the vertex layout has to be
 * built again.
 */
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include <algorithm>
#include <cstring>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemRenderNode.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Graphics/Internal/GeometryJobRenderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/2D/Common/SpriteDrawHelpers.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

VZ_DEFINE_OBJECT_CLASS(ParticleSystemRenderer)
VZ_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

namespace
{
// The stream mask the older stored forms kept: Position, Normal, Color, UV (with UV2).
constexpr int32_t kDefaultStreamMask = 27;
// One entry of the list is kept for the end mark.
constexpr int32_t kMaxStoredStreams = kParticleStreamListLength - 1;
// The structured type bit of compute buffers.
constexpr uint32_t kComputeBufferStructured = 16;

// The streams each bit of a stored stream mask stands for, in bit order.
struct MaskStreams
{
    // Says how many entries of streams are valid. It cannot be inferred from the entries, since
    // unused ones are zero and 0 is itself a stream.
    uint8_t count;
    uint8_t streams[3];
};
// All fourteen bits together stand for 23 streams, so a list filled from a mask needs room for
// those and the end mark.
constexpr MaskStreams kMaskStreams[14] = {
    {1, {0}},
    {1, {1}},
    {1, {2}},
    {1, {3}},
    {2, {4, 5}},
    {3, {5, 8, 9}},
    {2, {10, 11}},
    {2, {14, 12}},
    {2, {16, 15}},
    {2, {19, 31}},
    {2, {21, 22}},
    {1, {34}},
    {1, {38}},
    {2, {25, 27}},
};

// The stencil states of the two mask interactions (index 1 inside, 2 outside).
const DeviceStencilState* s_MaskStencilStates[3] = {};

// Without a device there is nothing to create, and the table keeps what it holds. Entry 0 stays
// null because no interaction needs no state.
void CreateMaskStencilStates()
{
    if (GetGfxDevice() == nullptr)
        return;
    for (int32_t interaction = 1; interaction <= 2; ++interaction)
        s_MaskStencilStates[interaction] = CreateMaskInteractionStencilState(interaction);
}

// Only adapts CreateMaskStencilStates to a callback that passes an argument, which is not needed
// here.
void RecreateMaskStencilStates(uint32_t)
{
    CreateMaskStencilStates();
}

// Drops the pointers without releasing anything, so that no state of a device being cleaned up is
// handed out afterwards.
void ForgetMaskStencilStates()
{
    for (const DeviceStencilState*& state : s_MaskStencilStates)
        state = nullptr;
}

void ResetSettings(ParticleRendererSettings& settings)
{
    Mesh* cached[ParticleRendererSettings::kMaxMeshes];
    std::memcpy(cached, settings.cachedMeshes, sizeof(cached));
    // The bounds are computed by RebuildMeshCache from the cached meshes, so they have to survive
    // together with the cache.
    const Vector3f low = settings.meshBoundsMin, high = settings.meshBoundsMax;
    settings = ParticleRendererSettings();
    // The cache belongs to the mesh references, which a reset leaves alone.
    std::memcpy(settings.cachedMeshes, cached, sizeof(cached));
    settings.meshBoundsMin = low;
    settings.meshBoundsMax = high;
}
}

// Expands a mask into stream ids in bit order and closes the list with the end mark. Mask 27 has
// bits 0, 1, 3 and 4 set and gives 0, 1, 3, 4, 5, End. Bits from 14 upwards are ignored, and a
// mask of 0 gives a list with only the end mark.
void StreamListFromMask(int32_t mask, uint8_t (&list)[kParticleStreamListLength])
{
    std::memset(list, 0, sizeof(list));
    int32_t n = 0;
    for (int32_t bit = 0; bit < 14; ++bit)
        if ((uint32_t(mask) & (1u << bit)) != 0)
            for (uint8_t i = 0; i < kMaskStreams[bit].count; ++i)
                list[n++] = kMaskStreams[bit].streams[i];
    list[n] = kStreamEnd;
}

// Holds the callbacks as static functions; being nested, they may use the renderer's private
// members.
struct ParticleSystemRenderer::Jobs
{
    static void OnMeshDeleted(Object* receiver, int32_t, MessageData& data)
    {
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(receiver);
        const Mesh* mesh = data.GetData<Mesh*>();
        // The loop goes on after a match because one mesh may sit in several slots. Slots are
        // emptied in place and not moved up, so until the next RebuildMeshCache a null entry can
        // stand before a used one.
        for (int32_t i = 0; i < kMaxMeshes; ++i)
            if (renderer.m_Settings.cachedMeshes[i] == mesh)
            {
                renderer.m_Settings.cachedMeshes[i] = nullptr;
                renderer.m_MeshNodes[i].RemoveFromList();
                // This frame's instanced draw of the mesh goes with it: its buffers and block go.
                ParticleMeshInfo& drawn = renderer.m_DrawData.meshInfo;
                if (drawn.instanced != 0 && i < drawn.meshCount)
                {
                    drawn.meshes[i].sharedMesh = nullptr;
                    drawn.meshes[i].format = nullptr;
                    drawn.meshes[i].streams = DrawBufferList();
                }
            }
    }

    // Bounds and matrices of every changed particle renderer: the system's particle bounds, in
    // world space for world-simulated systems, else through the transform (view-aligned quads grow
    // with the largest scale).
    static void UpdateTransforms(RendererUpdateJobData& data, const TransformAccess* accesses, const uint64_t*, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            if (Renderer* found = RendererUpdateUtility::FindRendererOfType(accesses[i], kRendererParticleSystem))
                UpdateRendererTransform(*static_cast<ParticleSystemRenderer*>(found), data);
    }

    static void UpdateRendererTransform(ParticleSystemRenderer& renderer, const RendererUpdateJobData& data)
    {
        Matrix4x4f matrix;
        uint32_t transformType;
        RendererUpdateUtility::CalculateRenderingMatrix(renderer, matrix, transformType);
        AABB local = AABB::zero, world = AABB::zero;
        const ParticleSystem* system = renderer.GetSystem();
        // Without a system the bounds shrink to a point at the renderer's position.
        if (system == nullptr)
            world.m_Center = matrix.GetPosition();
        else
        {
            const ParticleSystemState& state = system->GetState();
            // Turns the corners into centre and half size: -1 and 3 on an axis become centre 1 and
            // extent 2.
            const AABB box((state.boundsMax + state.boundsMin) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
            // A nonzero value selects the case where the particle bounds are already in world
            // space, and the local box is derived from them. Otherwise the box is local and the
            // world box is derived.
            if (system->GetSettings().m_MoveWithTransform != 0)
            {
                world = box;
                TransformAABB(world, state.worldToLocal, local);
            }
            else
            {
                local = box;
                // Works on a copy, because the scaling below is meant for the bounds alone and the
                // system's state must keep its matrix.
                Matrix4x4f m = state.localToWorld;
                if (renderer.m_Settings.renderAlignment == kParticleAlignView)
                {
                    const Vector3f scale(Magnitude(m.GetAxisX()), Magnitude(m.GetAxisY()), Magnitude(m.GetAxisZ()));
                    const float largest = std::max(scale.x, std::max(scale.y, scale.z));
                    // Stretches each axis to the longest one. Scales 1, 2 and 4 are multiplied by
                    // 4, 2 and 1, so all become 4. An axis of nearly zero length is left alone to
                    // avoid dividing by zero, and the translation column is not touched.
                    for (int c = 0; c < 3; ++c)
                        if (const float k = (&scale.x)[c]; k > 1e-9f)
                            for (int r = 0; r < 3; ++r)
                                m.Get(r, c) *= largest / k;
                }
                TransformAABB(local, m, world);
            }
        }
        // Stores the rendering matrix as calculated; the enlarged one served only for the bounds.
        RendererUpdateUtility::StoreTransform(renderer, data, matrix, transformType);
        RendererUpdateUtility::StoreBounds(renderer, data, local, world);
    }

    static void PrepareOnMainThread(RenderNodeQueuePrepareThreadContext& job)
    {
        GeometryJobRenderer::PrepareNodes<ParticleSystemRenderer>(job, false, kRendererParticleSystem);
    }
    // On a job, a renderer whose materials are not ready goes to the main thread.
    static void PrepareOnJob(RenderNodeQueuePrepareThreadContext& job)
    {
        GeometryJobRenderer::PrepareNodes<ParticleSystemRenderer>(job, true, kRendererParticleSystem);
    }
    // After culling: the visible renderers' systems finish simulating and their geometry jobs
    // are scheduled.
    static void ScheduleCallback(BaseRenderer* const* renderers, int32_t count, const void* context)
    {
        // The context is the culling camera. Without it no geometry is scheduled.
        if (context != nullptr)
            ScheduleParticleGeometryJobs(renderers, count, *static_cast<const LightCullingCamera*>(context));
    }
};

// Each list node names this renderer as its owner, which is how a message sent by a mesh finds its
// receiver. There is one node and one index copy for each mesh slot.
ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label)
    : Renderer(kRendererParticleSystem, label)
    , m_MeshNodes{ListNode<Object>(this), ListNode<Object>(this), ListNode<Object>(this), ListNode<Object>(this)}
    , m_IndexCopies{dynamic_array<uint32_t>(label), dynamic_array<uint32_t>(label), dynamic_array<uint32_t>(label), dynamic_array<uint32_t>(label)}
{
}

// Frees only the index copies; the mesh links and the instance buffer are released in Teardown.
ParticleSystemRenderer::~ParticleSystemRenderer()
{
    for (dynamic_array<uint32_t>& copy : m_IndexCopies)
        copy.free_storage();
}

void ParticleSystemRenderer::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<ParticleSystemRenderer>(row, false);
    registration.initializeClass = &ParticleSystemRenderer::InitializeClass;
    registration.cleanupClass = &ParticleSystemRenderer::CleanupClass;
    RegisterClassType(registration);
}

void ParticleSystemRenderer::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetClassTypeStatic(), kDidModifyMeshDelete, &Jobs::OnMeshDeleted, kDidModifyMeshDelete.parameterType);
    // These three hooks keep the mask stencil states in step with the device: created once
    // graphics is up, created again with a new device and forgotten when the device is cleaned up.
    GlobalCallbacks::Get().engineGraphicsInitialized.Register(&CreateMaskStencilStates);
    GetGfxDeviceRecreateCallbacks().Register(&RecreateMaskStencilStates);
    GetGfxDeviceCleanupCallbacks().Register(&ForgetMaskStencilStates);
    RegisterRenderNodeCallbacks(kRendererParticleSystem, &Jobs::PrepareOnMainThread, &Jobs::PrepareOnJob, nullptr, nullptr, nullptr);
    GetRendererUpdateManager().RegisterDispatchUpdate(kRendererParticleSystem,
                                                      0,
                                                      &Jobs::UpdateTransforms,
                                                      &RendererUpdateUtility::Prepare,
                                                      &RendererUpdateUtility::PrepareSingle,
                                                      &RendererUpdateUtility::Finalize);
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererParticleSystem].Register(&Jobs::ScheduleCallback);
}

void ParticleSystemRenderer::CleanupClass()
{
    GlobalCallbacks::Get().engineGraphicsInitialized.Unregister(&CreateMaskStencilStates);
    GetGfxDeviceRecreateCallbacks().Unregister(&RecreateMaskStencilStates);
    GetGfxDeviceCleanupCallbacks().Unregister(&ForgetMaskStencilStates);
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererParticleSystem].Unregister(&Jobs::ScheduleCallback);
    ForgetMaskStencilStates();
}

// The value is checked before it is used as an index, so no interaction, or a stored number
// outside the known ones, gives null.
const DeviceStencilState* ParticleSystemRenderer::GetMaskStencilState(int32_t interaction)
{
    return interaction == kParticleMaskVisibleInside || interaction == kParticleMaskVisibleOutside ? s_MaskStencilStates[interaction] : nullptr;
}

void ParticleSystemRenderer::Teardown()
{
    // Unlinks the renderer from its meshes first, so that a mesh deleted later does not send its
    // message to a renderer that is gone.
    for (ListNode<Object>& node : m_MeshNodes)
        node.RemoveFromList();
    ReleaseInstanceBuffer();
    Super::Teardown();
}

// Frees the instance buffer and clears the fields that describe it. With no buffer it returns at
// once, so repeated calls do nothing.
void ParticleSystemRenderer::ReleaseInstanceBuffer()
{
    if (m_InstanceBuffer == nullptr)
        return;
    // Draws already handed to the device may still use the buffer. The fence makes this thread
    // wait until they have been processed, so this call can stall and should stay rare.
    if (GfxDevice* device = GetGfxDevice())
        device->WaitOnCPUFence(device->InsertCPUFence());
    VZ_DELETE(m_InstanceBuffer, kMemParticles);
    m_InstanceBuffer = nullptr;
    m_InstanceCapacity = 0;
    m_InstanceStride = 0;
}

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The second slot is the trail's material.
    if (GetMaterialCount() <= 1)
        SetMaterialCount(2);
    // The cache is not stored, so it has to be built from the references just loaded. The mask
    // property is likewise brought in line with the loaded value.
    RebuildMeshCache();
    UpdateMaskInteractionProperty();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    ParticleRendererSettings& s = m_Settings;
    // The minimum is corrected before the maximum, which is measured against it. A pair of -1 and
    // -2 becomes 0 and 0, and 0.5 and 0.2 becomes 0.5 and 0.5.
    s.minParticleSize = std::max(0.0f, s.minParticleSize);
    s.maxParticleSize = std::max(s.minParticleSize, s.maxParticleSize);
    s.normalDirection = std::clamp(s.normalDirection, 0.0f, 1.0f);
    s.flip.x = std::clamp(s.flip.x, 0.0f, 1.0f);
    s.flip.y = std::clamp(s.flip.y, 0.0f, 1.0f);
    s.flip.z = std::clamp(s.flip.z, 0.0f, 1.0f);
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    ResetSettings(m_Settings);
    m_MaskInteraction = kParticleMaskNone;
}

void ParticleSystemRenderer::SetMaterial(InstanceID material, int32_t index)
{
    Super::SetMaterial(material, index);
    // The shader of the first material decides whether instancing is possible, and the vertex
    // layout depends on that. The trail's material in slot 1 has no say in it.
    if (index == 0)
        m_Settings.layoutHash = 0;
}

uint32_t ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args)
{
    // The vertex count is tested before the queue is asked for the node, so an empty renderer does
    // not touch it. FillRenderNode repeats the test for callers that come to it directly.
    return GetVertexCount() == 0 ? kDropNode : FillRenderNode(queue.GetNode(int32_t(args.nodeIndex)), args);
}

uint32_t ParticleSystemRenderer::FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args)
{
    if (GetVertexCount() == 0)
        return kDropNode;
    // The general renderer data goes in first and the particle data is added to it.
    FlattenRendererNode(node, args);
    AttachParticleNodeData(m_DrawData, m_Settings, m_MaskInteraction, node, args);
    return args.nodeIndex;
}

// Gives null when the renderer has no game object or the object carries no particle system, so
// callers have to test the result.
ParticleSystem* ParticleSystemRenderer::GetSystem() const
{
    return m_GameObject != nullptr ? m_GameObject->QueryComponent<ParticleSystem>() : nullptr;
}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    // Visibility steers the simulation as well as the drawing: the system is unculled here and may
    // be culled again in BecameInvisible.
    if (ParticleSystem* system = GetSystem())
        Uncull(*system);
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (ParticleSystem* system = GetSystem())
        CullIfNeeded(*system);
}

void ParticleSystemRenderer::SetRendererActiveForSystem(bool on)
{
    // Registration happens only when switching on inside a scene, and before rendering is enabled.
    // Switching off only disables rendering.
    if (on && IsInScene())
        GetRendererUpdateManager().RegisterRenderer(*this);
    SetRenderingEnabled(on);
}

// Changes the reference only. Drawing keeps using the cached meshes until RebuildMeshCache runs,
// and the slot has to lie between 0 and kMaxMeshes - 1.
void ParticleSystemRenderer::SetMesh(int32_t slot, Mesh* mesh)
{
    m_Meshes[slot] = PPtr<Mesh>(mesh);
}

// Counts the references that resolve to a mesh, not the cache entries. A mesh rejected for its
// sub-mesh count therefore still counts here.
int32_t ParticleSystemRenderer::GetMeshCount() const
{
    int32_t count = 0;
    for (const PPtr<Mesh>& mesh : m_Meshes)
        count += mesh.Get() != nullptr ? 1 : 0;
    return count;
}

// Packs the usable meshes to the front of the cache. Here i walks the stored slots and d the
// cache: slots A, empty, B, empty become A, B, null, null. Since d never exceeds i, clearing slot
// i cannot undo an entry already filled in this pass. Cache entry, list node and index copy share
// the index d.
void ParticleSystemRenderer::RebuildMeshCache()
{
    ParticleRendererSettings& s = m_Settings;
    // The box starts inside out, so the first mesh sets both corners. With no usable mesh it stays
    // that way, with the minimum above the maximum.
    s.meshBoundsMin = Vector3f(kParticleBoundsInfinity, kParticleBoundsInfinity, kParticleBoundsInfinity);
    s.meshBoundsMax = -s.meshBoundsMin;
    int32_t d = 0;
    for (int32_t i = 0; i < kMaxMeshes; ++i)
    {
        s.cachedMeshes[i] = nullptr;
        Mesh* mesh = m_Meshes[i].Get();
        const auto drop = [&] {
            m_MeshNodes[i].RemoveFromList();
            m_IndexCopies[i].free_storage();
        };
        if (mesh == nullptr)
        {
            drop();
            continue;
        }
        if (!mesh->IsReadable() || mesh->GetVertexData().GetDataPtr() == nullptr)
        {
            ReportFormatted(VZ_REPORT_UNIT,
                            __LINE__,
                            kModeWarning,
                            GetInstanceID(),
                            "No mesh data available for mesh %s on particle system %s. Make sure Read/Write Enabled is set in the importer to "
                            "work on the particle system renderer",
                            mesh->GetName(),
                            GetName());
            // Clears the reference too, so the next rebuild finds an empty slot and does not warn
            // again. A mesh with the wrong sub-mesh count keeps its reference and is reported at
            // each rebuild.
            m_Meshes[i] = PPtr<Mesh>();
            drop();
            continue;
        }
        if (mesh->GetSubMeshCount() != 1)
        {
            ReportFormatted(
                VZ_REPORT_UNIT, __LINE__, kModeError, GetInstanceID(), "Particle system meshes will only work with exactly one (1) sub mesh");
            drop();
            continue;
        }
        s.cachedMeshes[d] = mesh;
        m_IndexCopies[d].free_storage();
        // Only meshes with 32-bit indices get a copy of their triangles; for others the copy stays
        // empty.
        if (mesh->GetIndexFormat() == kIndexFormat32)
        {
            std::vector<uint32_t> triangles;
            mesh->GetTriangles(triangles);
            m_IndexCopies[d].assign(triangles.data(), triangles.data() + triangles.size());
        }
        // The node may still be linked to the mesh of an earlier rebuild, so it is taken out
        // before it joins the new mesh's list.
        m_MeshNodes[d].RemoveFromList();
        mesh->AddObjectUser(m_MeshNodes[d]);
        const AABB& bounds = mesh->GetBounds();
        const Vector3f low = bounds.GetMin(), high = bounds.GetMax();
        s.meshBoundsMin = Vector3f(std::min(s.meshBoundsMin.x, low.x), std::min(s.meshBoundsMin.y, low.y), std::min(s.meshBoundsMin.z, low.z));
        s.meshBoundsMax = Vector3f(std::max(s.meshBoundsMax.x, high.x), std::max(s.meshBoundsMax.y, high.y), std::max(s.meshBoundsMax.z, high.z));
        ++d;
    }
    // The slots past the usable meshes keep no link and no copy.
    for (int32_t i = d; i < kMaxMeshes; ++i)
    {
        m_MeshNodes[i].RemoveFromList();
        m_IndexCopies[i].free_storage();
    }
}

void ParticleSystemRenderer::UpdateMaskInteractionProperty()
{
    ShaderPropertySheet* sheet = GetCustomProperties();
    if (sheet == nullptr)
    {
        sheet = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        SetCustomProperties(sheet);
        // Gives up the reference held since creation. The renderer now keeps the sheet alive,
        // which is why it can still be used below.
        sheet->Release();
    }
    static const FastPropertyName maskName("_MaskInteractionEnabled");
    sheet->SetFloat(maskName.index, 0, m_MaskInteraction != kParticleMaskNone ? 1.0f : 0.0f);
    // The hash has to follow the changed value, so it is computed after SetFloat.
    sheet->ComputeHash();
}

bool ParticleSystemRenderer::CanUseGPUInstancing() const
{
    // The instance records live in a structured compute buffer: a device that cannot make one
    // (OpenGL ES 3.0) would draw nothing, so its systems are drawn as mesh copies.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!m_Settings.enableGPUInstancing || !caps.hasInstancing || !caps.HasComputeShaders())
        return false;
    // Only the first material is asked. A renderer without materials, without a shader or without
    // a shader implementation ends up with null here and is drawn without instancing.
    const Material* material = GetMaterials().empty() ? nullptr : GetMaterials()[0].Get();
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const ShaderImpl* impl = shader != nullptr ? shader->GetShaderImpl() : nullptr;
    // The index of the active sub-shader may be negative or past the end, so it is checked before
    // the access below.
    if (impl == nullptr || impl->activeSubShader < 0 || size_t(impl->activeSubShader) >= impl->subShaders.size())
        return false;
    const SubShader& sub = *impl->subShaders[size_t(impl->activeSubShader)];
    // One pass with an instancing variant is enough.
    for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        if (sub.GetPass(p).m_HasInstancingVariant)
            return true;
    return false;
}

void ParticleSystemRenderer::BuildVertexLayout(bool force, ParticleVertexChannels* outChannels)
{
    // A nonzero hash means that the layout is current. On this early return outChannels is left
    // unwritten, so a caller that needs the channels has to pass force.
    if (m_Settings.layoutHash != 0 && !force)
        return;
    ParticleVertexChannels channels;
    // Only the first cached mesh describes the layout, and that entry may be null.
    BuildParticleVertexLayout(m_Settings, DescribeLayoutMesh(m_Settings.cachedMeshes[0]), CanUseGPUInstancing(), &channels);
    VertexChannelsInfo layout;
    ParticleChannelsToLayout(channels, layout);
    m_VertexFormat = GetMeshVertexFormatManager().GetOrCreateFormat(layout);
    if (outChannels != nullptr)
        *outChannels = channels;
}

bool ParticleSystemRenderer::BuildMeshInfo(ParticleMeshInfo& info, const ParticleSystemParticles& particles, uint32_t geometryFlags,
                                           bool textureSheetEnabled, ParticleRendererSettings& jobSettings)
{
    // The general part decides whether the draw is instanced, so it runs first. The instance data
    // is added on top and does not change the returned result.
    const bool ok = BuildParticleMeshInfo(m_Settings, m_IndexCopies, particles, GetGraphicsCaps().has32BitIndexBuffer, GetInstanceID(), info);
    if (info.instanced)
        BuildInstancedMeshInfo(info, particles, geometryFlags, textureSheetEnabled, jobSettings);
    return ok;
}

void ParticleSystemRenderer::BuildInstancedMeshInfo(ParticleMeshInfo& info, const ParticleSystemParticles& particles, uint32_t geometryFlags,
                                                    bool textureSheetEnabled, ParticleRendererSettings& settings)
{
    const size_t count = particles.GetCount();
    // A single mesh takes all particles. With several, each particle is assigned to its mesh: five
    // particles that choose 1, 0, 1, 0, 0 give counts of 3 and 2. The counts are added up in
    // place, so they have to be zero on entry.
    if (info.meshCount == 1)
        info.meshes[0].instanceCount = int32_t(count);
    else if (info.meshCount > 1)
        for (size_t j = 0; j < count; ++j)
            ++info.meshes[ChooseParticleMesh(info.meshCount, particles, j)].instanceCount;
    uint32_t customBytes = 0;
    const uint32_t size = ParticleInstanceSize(m_Settings.effectiveStreams, customBytes);
    // The buffer is kept as long as it is large enough and the record size is the same, so fewer
    // particles do not shrink it. Any other stride needs a new buffer, whatever the capacity.
    if (m_InstanceBuffer == nullptr || m_InstanceCapacity < count || m_InstanceStride != size)
    {
        ReleaseInstanceBuffer();
        // Set after ReleaseInstanceBuffer, which zeroes both capacity and stride.
        m_InstanceCapacity = ParticleInstanceCapacity(count);
        m_InstanceStride = size;
        m_InstanceBuffer = VZ_NEW(ComputeBuffer, kMemParticles)(m_InstanceCapacity, size, kComputeBufferStructured, 0);
    }
    info.instanceStride = m_InstanceStride;
    // Written to the settings passed in for the jobs, not to m_Settings.
    settings.texCoordBytes = uint16_t(customBytes);
    const Mesh* first = m_Settings.cachedMeshes[0];
    // The first cached mesh answers for all of them.
    info.useMeshColors = first != nullptr && (first->GetChannelMask() & (1u << kVertexAttrColor)) != 0 ? 1 : 0;
    if (textureSheetEnabled && (geometryFlags & kGeometryTextureSheetActive) != 0)
    {
        // The tile counts are unpacked from the flag word. A sheet of 4 x 2 tiles gives 4, 0.25
        // and 0.5 in the last three values. Both counts have to be nonzero whenever the active
        // flag is set, since they are divisors.
        const uint32_t tilesX = geometryFlags & kGeometryTilesXMask;
        const uint32_t tilesY = (geometryFlags >> kGeometryTilesYShift) & kGeometryTilesYMask;
        const uint32_t uvMask = (geometryFlags >> kGeometryUVChannelShift) & kGeometryUVChannelMask;
        info.uvShiftData[0] = m_Settings.uvChannelCount >= 1 && (uvMask & 1u) != 0 ? 1.0f : 0.0f;
        info.uvShiftData[1] = float(tilesX);
        info.uvShiftData[2] = 1.0f / float(tilesX);
        info.uvShiftData[3] = 1.0f / float(tilesY);
    }
    else
    {
        // Without a texture sheet the values describe a single tile that covers the whole texture.
        info.uvShiftData[0] = 0.0f;
        info.uvShiftData[1] = info.uvShiftData[2] = info.uvShiftData[3] = 1.0f;
    }
}

// Reads and writes the stored form with one code path. Names, order and alignment are part of that
// form, so a change here has to come with a new version and a step in ReadUpgrades.
template<typename TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    ParticleRendererSettings& s = m_Settings;
    transfer.Transfer(s.renderMode, "m_RenderMode");
    transfer.Transfer(s.sortMode, "m_SortMode");
    transfer.Transfer(s.minParticleSize, "m_MinParticleSize");
    transfer.Transfer(s.maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(s.cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(s.velocityScale, "m_VelocityScale");
    transfer.Transfer(s.lengthScale, "m_LengthScale");
    transfer.Transfer(s.sortingFudge, "m_SortingFudge");
    transfer.Transfer(s.normalDirection, "m_NormalDirection");
    transfer.Transfer(s.shadowBias, "m_ShadowBias");
    transfer.Transfer(s.renderAlignment, "m_RenderAlignment", kMetaEnumeration);
    transfer.Transfer(s.pivot, "m_Pivot");
    transfer.Transfer(s.flip, "m_Flip");
    transfer.Transfer(s.useCustomVertexStreams, "m_UseCustomVertexStreams", kMetaEnumeration);
    transfer.Transfer(s.enableGPUInstancing, "m_EnableGPUInstancing", kMetaEnumeration);
    transfer.Transfer(s.applyActiveColorSpace, "m_ApplyActiveColorSpace", kMetaEnumeration);
    transfer.Transfer(s.allowRoll, "m_AllowRoll", kMetaEnumeration);
    transfer.Align();

    // The stream list as its ids up to, not including, End.
    dynamic_array<uint8_t> streams(kMemTempAlloc);
    if (!transfer.IsReading())
    {
        for (int32_t i = 0; i < kMaxStoredStreams && s.vertexStreams[i] != kStreamEnd; ++i)
            streams.push_back(s.vertexStreams[i]);
    }
    transfer.Transfer(streams, "m_VertexStreams");
    transfer.Align();
    if (transfer.IsReading())
    {
        // The tolerant reader can meet data that has no stream list. The current list is then
        // kept, and for old versions ReadUpgrades builds it from the mask.
        bool read = true;
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
            read = transfer.LastFieldWasRead();
        if (read)
        {
            std::memset(s.vertexStreams, 0, sizeof(s.vertexStreams));
            int32_t n = 0;
            // Stops at the end mark, at the end of the data or when only the last entry is left,
            // so the end mark below always has a place.
            for (; n < kMaxStoredStreams && size_t(n) < streams.size() && streams[size_t(n)] != kStreamEnd; ++n)
                s.vertexStreams[n] = streams[size_t(n)];
            s.vertexStreams[n] = kStreamEnd;
        }
        // The streams may have changed, so the layout has to be built again.
        s.layoutHash = 0;
    }
    transfer.Transfer(m_Meshes[0], "m_Mesh");
    transfer.Transfer(m_Meshes[1], "m_Mesh1");
    transfer.Transfer(m_Meshes[2], "m_Mesh2");
    transfer.Transfer(m_Meshes[3], "m_Mesh3");
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
    // Only this reader handles older versions, and the upgrade comes last because it corrects
    // values read above.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        ReadUpgrades(transfer);
}

// Brings old data up to date. The steps are cumulative: version 4 passes the first two, while
// version 1 passes all of them.
void ParticleSystemRenderer::ReadUpgrades(SafeBinaryRead& transfer)
{
    ParticleRendererSettings& s = m_Settings;
    if (transfer.IsVersionAtMost(5))
        s.applyActiveColorSpace = false;
    if (transfer.IsVersionAtMost(4))
        s.enableGPUInstancing = false;
    if (transfer.IsVersionAtMost(3))
    {
        // In versions up to 3 a mesh renderer takes local alignment and a stretched one has its
        // pivot halved, so a pivot of 1 becomes 0.5. Other modes stay as read.
        if (s.renderMode == kParticleRenderMesh)
            s.renderAlignment = kParticleAlignLocal;
        else if (s.renderMode == kParticleRenderStretched)
            s.pivot = s.pivot * 0.5f;
    }
    if (transfer.IsVersionAtMost(2))
    {
        // Begins with the default, so the upgrade has a usable mask even if the read leaves the
        // variable unchanged.
        int32_t mask = kDefaultStreamMask;
        transfer.Transfer(mask, "m_VertexStreamMask");
        StreamListFromMask(mask, s.vertexStreams);
        // For version 1 and below, a mask other than the default is what shows that custom streams
        // were in use.
        if (transfer.IsVersionAtMost(1) && mask != kDefaultStreamMask)
            s.useCustomVertexStreams = true;
    }
    // The steps above can replace the stream list, so the layout is marked for rebuilding once
    // more.
    s.layoutHash = 0;
}
