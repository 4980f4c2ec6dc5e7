#pragma once
// The renderer component that draws the particles of the particle system on its game object. It
// owns the stored drawing settings (render mode, sorting, sizes, alignment, pivot, vertex streams,
// up to four meshes, mask interaction), keeps what geometry jobs derive from them (the cached
// meshes with their bounds and 32-bit index copies, the vertex layout built from the stream list)
// and the instance buffer of GPU-instanced mesh particles. Main thread.
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemGeometryJobScheduling.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/Utilities/dynamic_array.h"

struct DeviceStencilState;
class MeshVertexFormat;
class ParticleSystem;
class SafeBinaryRead;

// Which particles a sprite mask shows: all, those inside, those outside.
enum ParticleMaskInteraction : int32_t
{
    kParticleMaskNone = 0,
    kParticleMaskVisibleInside = 1,
    kParticleMaskVisibleOutside = 2,
};

class ParticleSystemRenderer : public Renderer
{
    VZ_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int32_t kSerializedVersion = 6;
    static constexpr int32_t kMaxMeshes = ParticleRendererSettings::kMaxMeshes;

    explicit ParticleSystemRenderer(MemLabelId label);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();
    static void CleanupClass();
    // The stencil state of a mask interaction (1 inside, 2 outside; null for any other), made
    // when graphics start and forgotten when the device releases its resources.
    static const DeviceStencilState* GetMaskStencilState(int32_t interaction);

    // Unlinks from every cached mesh.
    void Teardown() override;
    // Two material slots at least (the second is the trail's), the mesh cache, the mask property.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Sizes: minimum at least 0, maximum at least the minimum; normal direction and flip in [0, 1].
    void CheckConsistency() override;
    void Reset() override;
    // Writing slot 0 makes the vertex layout be rebuilt.
    void SetMaterial(InstanceID material, int32_t index) override;
    // A node with this frame's draw data, drawn over the geometry job's buffers; none when there
    // is nothing to draw.
    uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) override;
    uint32_t FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args);
    // What this frame's geometry jobs give to draw (particles or trail vertices; 0 for nothing).
    size_t GetVertexCount() const { return size_t(m_DrawData.particleCount) + m_DrawData.trailVertexCount; }
    // The renderer's visibility, then the sibling system's culling.
    void BecameVisible() override;
    void BecameInvisible() override;
    // Told by its system when it starts (on) or stops being rendered: the renderer is in the
    // renderer scene exactly while it is enabled, enabled by its system and its game object is
    // active; switching on refreshes its transform-change registration.
    void SetRendererActiveForSystem(bool on);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Rebuilds the usable meshes from the four references: unreadable meshes are dropped (and their
    // reference cleared) with a warning, meshes with several sub-meshes left out with an error.
    void RebuildMeshCache();
    // The number of the four mesh references that resolve to a mesh.
    int32_t GetMeshCount() const;
    Mesh* GetMesh(int32_t slot) const { return m_Meshes[slot]; }
    void SetMesh(int32_t slot, Mesh* mesh);
    // "_MaskInteractionEnabled" of the renderer's own property sheet: 1 with a mask interaction.
    void UpdateMaskInteractionProperty();

    // Builds the vertex layout and looks up its shared vertex format when the hash is 0 or force
    // is set.
    void BuildVertexLayout(bool force, ParticleVertexChannels* outChannels = nullptr);
    // The shared vertex format of the last layout built (null before).
    MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    // Mesh particles are drawn by GPU instancing: switched on, supported by the device (with
    // compute buffers for the instance records), and material 0's shader has a pass with
    // instancing.
    bool CanUseGPUInstancing() const;
    // The mesh part of a job for system (instanced when info.instanced is set; jobSettings, the
    // job's copy of the settings, then takes the custom bytes per instance); false when it needs
    // 32-bit indices the device lacks.
    bool BuildMeshInfo(ParticleMeshInfo& info, const ParticleSystemParticles& particles, uint32_t geometryFlags, bool textureSheetEnabled,
                       ParticleRendererSettings& jobSettings);
    // The per-instance size and buffer of instanced drawing; the custom bytes go to settings.
    void BuildInstancedMeshInfo(ParticleMeshInfo& info, const ParticleSystemParticles& particles, uint32_t geometryFlags, bool textureSheetEnabled,
                                ParticleRendererSettings& settings);

    ParticleRendererSettings& GetSettings() { return m_Settings; }
    ParticleDrawData& GetDrawData() { return m_DrawData; }
    const ParticleDrawData& GetDrawData() const { return m_DrawData; }
    // The particle system on the same game object, or null.
    ParticleSystem* GetParticleSystem() const { return GetSystem(); }
    const ParticleRendererSettings& GetSettings() const { return m_Settings; }
    const dynamic_array<uint32_t>& GetIndexCopy(int32_t slot) const { return m_IndexCopies[slot]; }
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetMaskInteraction(int32_t interaction) { m_MaskInteraction = interaction; }
    // The instance buffer's capacity and stride (0 without one).
    size_t GetInstanceCapacity() const { return m_InstanceCapacity; }
    uint32_t GetInstanceStride() const { return m_InstanceStride; }
    // The GPU instance buffer of instanced mesh particles (null before the first instanced job).
    class ComputeBuffer* GetInstanceBuffer() const { return m_InstanceBuffer; }

private:
    struct Jobs;
    void ReadUpgrades(SafeBinaryRead& transfer);
    void ReleaseInstanceBuffer();
    ParticleSystem* GetSystem() const;

    ParticleRendererSettings m_Settings;
    ParticleDrawData m_DrawData;
    ListNode<Object> m_MeshNodes[kMaxMeshes];
    dynamic_array<uint32_t> m_IndexCopies[kMaxMeshes];
    PPtr<Mesh> m_Meshes[kMaxMeshes];
    int32_t m_MaskInteraction = kParticleMaskNone;
    MeshVertexFormat* m_VertexFormat = nullptr;
    // The GPU instance buffer of instanced mesh particles.
    class ComputeBuffer* m_InstanceBuffer = nullptr;
    size_t m_InstanceCapacity = 0;
    uint32_t m_InstanceStride = 0;
};

// The stream list of a stored vertex-stream mask (older stored forms): per set bit, in bit order,
// its streams, then End.
void StreamListFromMask(int32_t mask, uint8_t (&list)[kParticleStreamListLength]);
