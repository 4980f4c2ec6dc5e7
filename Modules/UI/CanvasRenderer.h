#pragma once
// The canvas renderer: the per-element drawing state of the UI (mesh, materials, textures, colour,
// clip rectangle). It never draws: setters record what changed in a 16-bit dirty word and put the
// renderer into its canvas's dirty set; when the canvas is updated the changed parts are copied
// into the renderer's records of the canvas's record list, a main record and, with a pop
// instruction, a pop record. Main thread.
#include <cstdint>
#include "Modules/UI/UIStructs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
class SharedMeshData;
struct TransformAccess;

namespace UI
{
class Canvas;

class CanvasRenderer : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(CanvasRenderer, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()

    // Dirty bits: each step bit names the part of the records it rewrites.
    enum DirtyBits : uint16_t
    {
        kDirtyCanvasBounds = 0x001,
        kDirtyTransform = 0x002,
        kDirtyLocalBounds = 0x004,
        kDirtyMaterials = 0x008,
        kDirtyClip = 0x010,
        kDirtyMesh = 0x020,
        kDirtyColor = 0x040,
        kDirtyInheritedAlpha = 0x080,
        kDirtyIndex = 0x100,
        kDirtyCull = 0x200,
        // Sync even while the game object is inactive.
        kDirtySyncWhileInactive = 0x400,
        // A structural change: the transform, canvas-bounds and clip steps also ask for new batches.
        kDirtyStructural = 0x800,
    };

    explicit CanvasRenderer(MemLabelId label);
    ~CanvasRenderer() override;

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // Run before the component is destroyed: leaves its canvas.
    void WillDestroyComponent() override;
    void Deactivate(int32_t deactivateKind) override;

    // State the UI sets.
    // Raises the colour bits also for an unchanged colour.
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull != 0; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool HasRectClipping() const { return m_RectClipping != 0; }
    const Rectf& GetClipRect() const { return m_ClipRect; }
    void SetMaterialCount(int32_t count);
    void SetPopMaterialCount(int32_t count);
    int32_t GetMaterialCount() const { return static_cast<int32_t>(m_Materials.size()); }
    int32_t GetPopMaterialCount() const { return static_cast<int32_t>(m_PopMaterials.size()); }
    // An index outside the array logs "Failed setting material. Index is out of bounds." and
    // changes nothing.
    void SetMaterial(Material* material, int32_t index);
    void SetPopMaterial(Material* material, int32_t index);
    const dynamic_array<int32_t>& GetMaterials() const { return m_Materials; }
    const dynamic_array<int32_t>& GetPopMaterials() const { return m_PopMaterials; }
    // Takes the texture's ID, texel size, size and alpha-only flag (zeros for null or an object
    // that is not a texture).
    void SetTexture(Object* texture);
    void SetAlphaTexture(Object* texture);
    uint32_t GetTextureID() const { return m_TextureID; }
    uint32_t GetAlphaTextureID() const { return m_AlphaTextureID; }
    const Vector4f& GetTexelSize() const { return m_TexelSize; }
    bool GetTextureIsAlphaOnly() const { return m_TextureIsAlphaOnly != 0; }
    // A readable mesh is shared by reference; a mesh that is not readable is refused.
    void SetMesh(Object* mesh);
    SharedMeshData* GetMeshSnapshot() const { return m_MeshSnapshot; }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }
    void SetHasPopInstruction(bool hasPopInstruction);
    bool GetHasPopInstruction() const { return m_HasPopInstruction != 0; }
    bool GetCullTransparentMesh() const { return m_CullTransparentMesh; }
    // No mesh, white, no materials, no textures; pop materials and the pop flag stay.
    void Clear();
    // The main record's depth; -1 without a main record.
    int32_t GetAbsoluteDepth() const;
    // Applies the pending sibling and transform changes of all renderers, then whether this one
    // has moved (bits 0x407).
    bool HasMoved();

    // What the canvas and the canvas manager call.
    uint16_t GetDirtyBits() const { return m_DirtyBits; }
    Canvas* GetCanvas() const { return m_Canvas; }
    void SetCanvas(Canvas* canvas);
    // Takes a main (or pop) record in the canvas's list.
    void AddToCanvas(Canvas* canvas, bool pop);
    // Copies the changed parts into the records, completing the fence first.
    void SyncToRecords(JobFence& fence);
    // Keeps the canvas's vertex and index totals in step with this renderer's geometry.
    void UpdateGeometryCounts();
    float GetInheritedAlpha() const;
    const UIRendererRecordHandle& GetMainHandle() const { return m_MainHandle; }
    const UIRendererRecordHandle& GetPopHandle() const { return m_PopHandle; }
    uint32_t GetVertexContribution() const { return m_VertexContribution; }
    uint32_t GetIndexContribution() const { return m_IndexContribution; }
    static void ProcessSiblingChanges();
    static void ProcessTransformChanges();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();
    static int32_t GetTransformChangeSystem();
    static int32_t GetParentHierarchyChangeSystem();
    static int32_t GetSiblingHierarchyChangeSystem();
    static void OnParentHierarchyChanged(const TransformAccess* transforms, size_t count);
    static void OnCanvasGroupChanged(Object* receiver, int32_t messageIndex, MessageData& data);
    static void OnCanvasHierarchyChanged(Object* receiver, int32_t messageIndex, MessageData& data);

private:
    void RaiseDirty(uint16_t bits);
    void SetMaterialIn(dynamic_array<int32_t>& materials, Material* material, int32_t index);
    void ResizeMaterials(dynamic_array<int32_t>& materials, int32_t count);
    void ReleaseMeshSnapshot();
    // True when handled, false for an orphan.
    bool FindCanvas();
    void OnParentChanged();
    void OnTransformChanged(bool fromTransformSystem);
    void SyncRecord(UIRendererRecord& record, UIRendererRecordList& list, const UIRendererRecordHandle& handle,
                    const dynamic_array<int32_t>& materials, uint16_t bits);
    void SetChangeSystemInterest(bool interested);

    ColorRGBAf m_Color;
    SharedMeshData* m_MeshSnapshot;
    MinMaxAABB m_LocalBounds;
    dynamic_array<int32_t> m_Materials{kMemRenderer};
    dynamic_array<int32_t> m_PopMaterials{kMemRenderer};
    uint32_t m_TextureID;
    uint32_t m_AlphaTextureID;
    Vector4f m_TexelSize;
    uint8_t m_TextureIsAlphaOnly;
    uint16_t m_DirtyBits;
    uint8_t m_Cull;
    bool m_CullTransparentMesh;
    uint8_t m_RectClipping;
    Rectf m_ClipRect;
    uint8_t m_HasPopInstruction;
    Canvas* m_Canvas;
    uint32_t m_VertexContribution;
    uint32_t m_IndexContribution;
    uint8_t m_RegisteredWithChangeSystems;
    UIRendererRecordHandle m_MainHandle;
    UIRendererRecordHandle m_PopHandle;
};
}

template<typename TransferFunction>
void UI::CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CullTransparentMesh, "m_CullTransparentMesh", 0x800000);
}
