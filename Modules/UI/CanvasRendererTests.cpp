/*
 * Drives one canvas renderer through its setters, its canvas and the manager's sync, and compares
 * its dirty word with what arrives in the record list. The fixture builds a canvas object with a
 * child element carrying the renderer, then a test typically sets state, attaches the renderer to
 * get a record, syncs, and reads the record back. Setters leave their bits pending until the sync,
 * so the moment of a check matters: before it the dirty word tells what changed, after it the
 * record does. Where a fresh renderer has not been synced yet, its awake bits are still in the
 * word, and the checks mask them out. List flags collect in the same way, so tests zero them
 * before the step they want to observe.
 */
#include <gtest/gtest.h>
#include "Modules/UI/UITestSupport.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

using UI::Canvas;
using UI::CanvasRenderer;
using UI::UIRendererRecord;
using UI::UIRendererRecordList;

namespace
{
// Owns the materials made through NewMaterial; the canvas, the element and their components come
// from the base class helpers.
class CanvasRendererTest : public UITest
{
protected:
    // The order matters: the canvas must exist above the element before the renderer is added,
    // because the renderer's awake path looks for its canvas then. It names the canvas at that
    // point but has no record until AttachAndSync.
    void SetUp() override
    {
        UITest::SetUp();
        m_CanvasObject = &NewUIObject("Canvas");
        m_Canvas = &AddCanvas(*m_CanvasObject);
        m_ElementObject = &NewUIObject("Element", m_CanvasObject);
        m_Renderer = &AddRenderer(*m_ElementObject);
    }
    void TearDown() override
    {
        // The renderer and its records hold materials as instance IDs rather than pointers, so the
        // materials can go while the renderer still exists.
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        UITest::TearDown();
    }

    // The vector stores pointers, so a returned reference stays valid when later calls make the
    // vector grow.
    Material& NewMaterial()
    {
        m_Materials.push_back(Material::CreateMaterial(static_cast<Shader*>(nullptr), 0));
        return *m_Materials.back();
    }
    // The renderer takes its record the way the canvas's order rebuild gives it one, then syncs.
    void AttachAndSync(bool pop = false)
    {
        // The main record is taken before the pop record, which gives them indices 0 and 1 in a
        // list that was empty.
        m_Renderer->AddToCanvas(m_Canvas, false);
        if (pop)
            m_Renderer->AddToCanvas(m_Canvas, true);
        Sync();
    }
    void Sync() { Manager().SyncDirtyRenderers(m_Canvas->GetBatchData().batchJobFence, *m_Canvas); }
    // Looks the record up by the handle's index on each call, so the handle must be attached.
    UIRendererRecord& MainRecord() { return m_Canvas->GetRecordList().GetRecord(m_Renderer->GetMainHandle().recordIndex); }
    UIRendererRecord& PopRecord() { return m_Canvas->GetRecordList().GetRecord(m_Renderer->GetPopHandle().recordIndex); }

    GameObject* m_CanvasObject = nullptr;
    Canvas* m_Canvas = nullptr;
    GameObject* m_ElementObject = nullptr;
    CanvasRenderer* m_Renderer = nullptr;
    std::vector<Material*> m_Materials;
};

TEST_F(CanvasRendererTest, AFreshRendererHasItsDefaultsAndNoDepthOutsideACanvas)
{
    EXPECT_EQ(222, CanvasRenderer::GetClassTypeStatic().classID);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), m_Renderer->GetColor());
    EXPECT_EQ(0, m_Renderer->GetMaterialCount());
    EXPECT_EQ(nullptr, m_Renderer->GetMeshSnapshot());
    // Depth comes from the main record, so it is -1 here even though the canvas is already known.
    EXPECT_EQ(-1, m_Renderer->GetAbsoluteDepth());
    // The awake path names the canvas and registers with the change systems.
    EXPECT_EQ(m_Canvas, m_Renderer->GetCanvas());
    // 0xC02 is 0x800 + 0x400 + 0x002: structural, sync while inactive, and transform.
    EXPECT_EQ(0xC02, m_Renderer->GetDirtyBits());

    GameObject& outside = NewUIObject("Outside");
    CanvasRenderer& orphan = AddRenderer(outside);
    EXPECT_EQ(nullptr, orphan.GetCanvas());
    EXPECT_EQ(-1, orphan.GetAbsoluteDepth());
    // A null canvas is accepted and simply yields no record.
    orphan.AddToCanvas(nullptr, false);
    EXPECT_FALSE(orphan.GetMainHandle().IsAttached());
}

TEST_F(CanvasRendererTest, AddingToACanvasCreatesARecordAndSyncingCopiesEveryPart)
{
    TestUIAsset& texture = NewAsset("Texture");
    UI::CanvasTextureInfo info;
    info.textureID = TextureID(17);
    info.width = 64;
    info.height = 32;
    info.texelWidth = 1.0f / 64;
    info.texelHeight = 1.0f / 32;
    info.alphaOnly = true;
    m_Services.textures[&texture] = info;
    TestUIAsset& mesh = NewAsset("Quad");
    m_Services.AddMesh(mesh, 2, 4, 6);
    Material& material = NewMaterial();

    m_Renderer->SetMesh(&mesh);
    // The count comes first, since SetMaterial refuses an index outside the array. Slot 0 is left
    // unset and must read 0 in the record.
    m_Renderer->SetMaterialCount(2);
    m_Renderer->SetMaterial(&material, 1);
    m_Renderer->SetTexture(&texture);
    m_Renderer->SetColor(ColorRGBAf(0.5f, 0.25f, 1, 0.75f));
    m_Renderer->EnableRectClipping(Rectf(1, 2, 3, 4));
    TransformOf(*m_ElementObject).SetLocalPosition(Vector3f(10, 20, 0));
    AttachAndSync();

    ASSERT_TRUE(m_Renderer->GetMainHandle().IsAttached());
    EXPECT_EQ(0, m_Renderer->GetDirtyBits());
    UIRendererRecord& record = MainRecord();
    EXPECT_EQ(0, record.recordIndex);
    EXPECT_EQ(2, record.slotCount);
    EXPECT_EQ(material.GetInstanceID(), record.materials[1]);
    EXPECT_EQ(0, record.materials[0]);
    EXPECT_EQ(17u, record.textureID);
    EXPECT_EQ(1, record.textureIsAlphaOnly);
    // Texel width and height come first, then the size in pixels: (1/64, 1/32, 64, 32).
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), record.texelSize);
    EXPECT_EQ(m_Renderer->GetMeshSnapshot(), record.meshSnapshot);
    // Three references: the renderer's, its main record's, and one that outlives both.
    EXPECT_EQ(3, record.meshSnapshot->GetRefCount());
    EXPECT_EQ(4u, record.subMeshes[1].vertexCount);
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1, 0.75f), record.color);
    EXPECT_EQ(1, record.clipEnabled);
    EXPECT_EQ(3.0f, record.clipRect.width);
    EXPECT_EQ(1.0f, record.inheritedAlpha);
    // The quad (-1..1) moved by (10, 20) in canvas space.
    EXPECT_EQ(Vector3f(9, 19, 0), record.canvasBounds.m_Min);
    EXPECT_EQ(Vector3f(11, 21, 0), record.canvasBounds.m_Max);
    // Holds the minimum corner followed by the maximum corner negated: (9, 19) and (11, 21) become
    // (9, 19, -11, -21).
    EXPECT_EQ(Vector4f(9, 19, -11, -21), record.rectMin);
    EXPECT_EQ(1, record.isCoplanar);
    // Totals run over both submeshes: 2 * 4 vertices and 2 * 6 indices.
    EXPECT_EQ(8u, m_Canvas->GetRecordList().vertexCount);
    EXPECT_EQ(12u, m_Canvas->GetRecordList().indexCount);
    EXPECT_NE(0, m_Canvas->GetRecordList().flags & UIRendererRecordList::kRegenerateBatches);
}

TEST_F(CanvasRendererTest, TheSameColourTwiceStillMakesTheRendererDirty)
{
    AttachAndSync();
    // Attaching and syncing left flags behind; zeroing them makes the exact comparison below show
    // the colour sync alone.
    m_Canvas->GetRecordList().flags = 0;

    m_Renderer->SetColor(ColorRGBAf(1, 1, 1, 1));
    // 0x840 is 0x800 + 0x040, structural and colour, although the colour was already white.
    EXPECT_EQ(0x840, m_Renderer->GetDirtyBits());
    EXPECT_TRUE(Manager().IsRendererDirty(*m_Canvas, *m_Renderer));
    Sync();
    EXPECT_EQ(UIRendererRecordList::kRegenerateBatches, m_Canvas->GetRecordList().flags);

    m_Renderer->SetColor(ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(0x840, m_Renderer->GetDirtyBits());
}

TEST_F(CanvasRendererTest, SettingAMaterialOutsideTheArrayLogsAndChangesNothing)
{
    Material& material = NewMaterial();
    m_Renderer->SetMaterialCount(2);
    m_Renderer->SetPopMaterialCount(1);
    // Indices 2 and 1 are each one past the end of their array. Index 1 would be valid among the
    // two main materials, so the last case shows that a pop index is checked against the pop
    // array's own size.
    const std::vector<std::pair<int32_t, bool>> cases = {{2, false}, {-1, false}, {1, true}};
    for (const auto& [index, pop] : cases)
    {
        SCOPED_TRACE(index);
        // Without this, the message of an earlier case would satisfy the search for a later one.
        m_Console.Clear();
        pop ? m_Renderer->SetPopMaterial(&material, index) : m_Renderer->SetMaterial(&material, index);
        EXPECT_NE(std::string::npos, m_Console.GetText().find("Failed setting material. Index is out of bounds."));
    }
    // A negative count is refused the same way.
    m_Console.Clear();
    m_Renderer->SetMaterialCount(-1);
    EXPECT_NE(std::string::npos, m_Console.GetText().find("Material count must not be negative (-1)."));
    EXPECT_EQ(2, m_Renderer->GetMaterialCount());
    EXPECT_EQ(0, m_Renderer->GetMaterials()[0]);
    EXPECT_EQ(0, m_Renderer->GetMaterials()[1]);
    EXPECT_EQ(0, m_Renderer->GetPopMaterials()[0]);

    // Only a slot that resolved to another material raises the material bits.
    AttachAndSync();
    // The slot already holds 0, which is what null resolves to, so nothing changes.
    m_Renderer->SetMaterial(nullptr, 0);
    EXPECT_EQ(0, m_Renderer->GetDirtyBits());
    m_Renderer->SetMaterial(&material, 0);
    // 0x808 is 0x800 + 0x008, structural and materials.
    EXPECT_EQ(0x808, m_Renderer->GetDirtyBits());
    Sync();
    m_Renderer->SetMaterial(&material, 0);
    EXPECT_EQ(0, m_Renderer->GetDirtyBits());
}

TEST_F(CanvasRendererTest, AMeshThatIsNotReadableIsRefused)
{
    TestUIAsset& mesh = NewAsset("Locked");
    m_Services.AddMesh(mesh, 1, 4, 6, false);
    m_Renderer->SetMesh(&mesh);

    EXPECT_NE(std::string::npos,
              m_Console.GetText().find("Mesh 'Locked' is not readable and can not be used. The CanvasRenderer requires read access to the mesh."));
    EXPECT_EQ(nullptr, m_Renderer->GetMeshSnapshot());
    // A minimum of plus infinity marks empty bounds: no mesh contributed a point.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), m_Renderer->GetLocalBounds().m_Min.x);
    // The refusal still raises structural, mesh, local bounds and canvas bounds (0x800 + 0x020 +
    // 0x004 + 0x001). The mask hides the awake bits, which no sync has consumed yet.
    EXPECT_EQ(0x825, m_Renderer->GetDirtyBits() & 0x825);
}

TEST_F(CanvasRendererTest, AMeshWithMoreThanEightSubMeshesWarnsAndUsesEight)
{
    TestUIAsset& mesh = NewAsset("Many");
    m_Services.AddMesh(mesh, 10, 3, 3);
    m_Renderer->SetMesh(&mesh);
    EXPECT_NE(std::string::npos, m_Console.GetText().find("Mesh 'Many' has more than the 8 submeshes. Extra submeshes will be ignored."));
    ASSERT_NE(nullptr, m_Renderer->GetMeshSnapshot());

    // Ten materials, so the material count is not what holds the slot count at 8. Eight submeshes
    // of 3 vertices and 3 indices make 24 of each.
    m_Renderer->SetMaterialCount(10);
    AttachAndSync();
    EXPECT_EQ(8, MainRecord().slotCount);
    EXPECT_EQ(24u, m_Canvas->GetRecordList().vertexCount);
    EXPECT_EQ(24u, m_Canvas->GetRecordList().indexCount);
}

TEST_F(CanvasRendererTest, GeometryCountsDoubleWithAPopInstructionAndVanishWhenCulled)
{
    TestUIAsset& mesh = NewAsset("Quad");
    m_Services.AddMesh(mesh, 1, 4, 6);
    m_Renderer->SetMesh(&mesh);
    m_Renderer->SetMaterialCount(1);
    m_Renderer->SetPopMaterialCount(1);
    m_Renderer->SetHasPopInstruction(true);
    AttachAndSync(true);

    UIRendererRecordList& list = m_Canvas->GetRecordList();
    ASSERT_TRUE(m_Renderer->GetPopHandle().IsAttached());
    // One submesh of 4 vertices and 6 indices, counted once for the main record and once for the
    // pop record.
    EXPECT_EQ(8u, list.vertexCount);
    EXPECT_EQ(12u, list.indexCount);
    EXPECT_EQ(1, PopRecord().recordIndex);
    EXPECT_EQ(MainRecord().meshSnapshot, PopRecord().meshSnapshot);

    m_Renderer->SetCull(true);
    Sync();
    // Culling takes the geometry out of the totals but leaves both records in place, each with its
    // cull flag set.
    EXPECT_EQ(0u, list.vertexCount);
    EXPECT_EQ(0u, list.indexCount);
    EXPECT_EQ(1, MainRecord().cull);
    EXPECT_EQ(1, PopRecord().cull);

    m_Renderer->SetCull(false);
    m_Renderer->SetHasPopInstruction(false);
    m_Renderer->SetMesh(&mesh);
    Sync();
    EXPECT_EQ(4u, list.vertexCount);
    EXPECT_EQ(6u, list.indexCount);
}

TEST_F(CanvasRendererTest, ClearKeepsThePopMaterialsAndThePopInstruction)
{
    Material& material = NewMaterial();
    TestUIAsset& mesh = NewAsset("Quad");
    m_Services.AddMesh(mesh, 1, 4, 6);
    m_Renderer->SetMesh(&mesh);
    m_Renderer->SetMaterialCount(1);
    m_Renderer->SetMaterial(&material, 0);
    m_Renderer->SetPopMaterialCount(1);
    m_Renderer->SetPopMaterial(&material, 0);
    m_Renderer->SetHasPopInstruction(true);
    // Anything but white, so that the reset done by Clear is visible.
    m_Renderer->SetColor(ColorRGBAf(0, 0, 0, 0));
    AttachAndSync();

    m_Renderer->Clear();
    EXPECT_EQ(nullptr, m_Renderer->GetMeshSnapshot());
    EXPECT_EQ(0, m_Renderer->GetMaterialCount());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), m_Renderer->GetColor());
    EXPECT_EQ(0u, m_Renderer->GetTextureID());
    ASSERT_EQ(1, m_Renderer->GetPopMaterialCount());
    EXPECT_EQ(material.GetInstanceID(), m_Renderer->GetPopMaterials()[0]);
    EXPECT_TRUE(m_Renderer->GetHasPopInstruction());
    // Colour, mesh, materials, local bounds and canvas bounds, plus structural and sync while
    // inactive: 0x800 + 0x400 + 0x06D. The 0x400 bit lets a cleared renderer reach its records
    // even when its object is inactive.
    EXPECT_EQ(0xC6D, m_Renderer->GetDirtyBits() & 0xC6D);
}

TEST_F(CanvasRendererTest, AnInactiveRendererKeepsItsDirtyBitsUnlessTheyAskForAnInactiveSync)
{
    AttachAndSync();
    m_Renderer->SetColor(ColorRGBAf(0, 1, 0, 1));
    m_ElementObject->SetActive(false);
    // Puts the renderer into the dirty set explicitly, so the sync has it to consider whatever
    // deactivation did to the set.
    Manager().AddDirtyRenderer(m_Canvas, *m_Renderer);
    Sync();
    // 0x840 lacks the 0x400 bit, so the sync passes the renderer over: its bits stay pending and
    // the record keeps the old white instead of green.
    EXPECT_EQ(0x840, m_Renderer->GetDirtyBits());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), MainRecord().color);

    m_Renderer->Clear();
    Sync();
    // Clear added 0x400, so this time the parts are copied and the word is emptied.
    EXPECT_EQ(0, m_Renderer->GetDirtyBits());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), MainRecord().color);
}

TEST_F(CanvasRendererTest, SettersOnlyRecordDirtyBitsAndNeverTouchTheRecords)
{
    TestUIAsset& mesh = NewAsset("Quad");
    m_Services.AddMesh(mesh, 1, 4, 6);
    Material& material = NewMaterial();
    AttachAndSync();
    UIRendererRecordList& list = m_Canvas->GetRecordList();
    list.flags = 0;
    // A copy, not a reference, so that a change to the live record would show in the comparisons
    // below.
    const UIRendererRecord before = MainRecord();

    m_Renderer->SetMaterialCount(1);
    for (int i = 0; i < 1000; ++i)
    {
        switch (i % 5)
        {
            case 0: m_Renderer->SetColor(ColorRGBAf(float(i) / 1000.0f, 0, 0, 1)); break;
            case 1: m_Renderer->EnableRectClipping(Rectf(float(i), 0, 10, 10)); break;
            case 2: m_Renderer->SetMesh(i % 2 == 0 ? &mesh : nullptr); break;
            case 3: m_Renderer->SetMaterial(i % 2 == 0 ? &material : nullptr, 0); break;
            default: m_Renderer->SetCull(i % 2 == 0); break;
        }
    }
    // Colour, clip, mesh, materials and cull bits, and the structural bit.
    EXPECT_EQ(0xA7D, m_Renderer->GetDirtyBits());
    // However many setters ran, the renderer is in the dirty set once.
    EXPECT_EQ(1u, Manager().GetDirtyRendererCount(*m_Canvas));
    EXPECT_EQ(0, list.flags);
    EXPECT_EQ(1u, list.GetRecordCount());
    EXPECT_EQ(0u, list.vertexCount);
    EXPECT_EQ(before.color, MainRecord().color);
    EXPECT_EQ(before.meshSnapshot, MainRecord().meshSnapshot);
    EXPECT_EQ(before.clipEnabled, MainRecord().clipEnabled);
    EXPECT_EQ(before.slotCount, MainRecord().slotCount);
    EXPECT_TRUE(m_Canvas->GetBatchData().batchJobFence.group == nullptr);
}

TEST_F(CanvasRendererTest, MovingARendererRaisesTheMoveBitsThroughTheChangeSystem)
{
    TestUIAsset& mesh = NewAsset("Quad");
    m_Services.AddMesh(mesh, 1, 4, 6);
    m_Renderer->SetMesh(&mesh);
    AttachAndSync();
    EXPECT_FALSE(m_Renderer->HasMoved());
    TransformOf(*m_ElementObject).SetLocalPosition(Vector3f(5, 0, 0));
    // HasMoved applies the changes the transform system has queued, so the move is queued first.
    TransformOf(*m_ElementObject).QueueTransformChanges();
    EXPECT_TRUE(m_Renderer->HasMoved());
    // 0x813 is structural, clip, transform and canvas bounds. HasMoved tests 0x407, which meets it
    // in 0x003.
    EXPECT_EQ(0x813, m_Renderer->GetDirtyBits());
    Sync();
    // The quad's corner (-1, -1) shifted by 5 along x.
    EXPECT_EQ(Vector3f(4, -1, 0), MainRecord().canvasBounds.m_Min);
}

TEST_F(CanvasRendererTest, ACanvasGroupChangeAndAHierarchyChangeReachTheRenderer)
{
    AttachAndSync();
    UI::CanvasGroup& group = AddComponent<UI::CanvasGroup>(*m_CanvasObject);
    // The group sits on the canvas object, above the element, so the change has to travel down to
    // the renderer. The bits are structural and inherited alpha.
    EXPECT_EQ(0x880, m_Renderer->GetDirtyBits() & 0x880);
    group.SetAlpha(0.5f);
    Sync();
    EXPECT_EQ(0.5f, MainRecord().inheritedAlpha);

    // The renderer leaves its canvas; the next order rebuild adds it again.
    m_Canvas->GetRecordList().flags = 0;
    m_Canvas->SetEnabled(false);
    EXPECT_EQ(nullptr, m_Renderer->GetCanvas());
    EXPECT_FALSE(m_Renderer->GetMainHandle().IsAttached());
}

TEST_F(CanvasRendererTest, ARendererMovedUnderAnotherCanvasNamesThatCanvas)
{
    AttachAndSync();
    GameObject& otherObject = NewUIObject("Other");
    Canvas& other = AddCanvas(otherObject);
    m_Canvas->GetRecordList().flags = 0;
    other.GetRecordList().flags = 0;

    TransformOf(*m_ElementObject).SetParent(&TransformOf(otherObject), false);
    // Nothing is synced or polled in between: the renderer already names the new canvas when
    // SetParent returns.
    EXPECT_EQ(&other, m_Renderer->GetCanvas());
    // Both canvases rebuild their order: the new one takes the renderer, the old one drops its record.
    EXPECT_NE(0, other.GetRecordList().flags & UIRendererRecordList::kRebuildOrder);
    EXPECT_NE(0, m_Canvas->GetRecordList().flags & UIRendererRecordList::kRebuildOrder);
}

TEST_F(CanvasRendererTest, DeactivationConsumesAPendingMove)
{
    TestUIAsset& mesh = NewAsset("Quad");
    m_Services.AddMesh(mesh, 1, 4, 6);
    m_Renderer->SetMesh(&mesh);
    AttachAndSync();
    TransformOf(*m_ElementObject).SetLocalPosition(Vector3f(3, 0, 0));
    m_ElementObject->SetActive(false);
    // The move was not queued or polled by the test; deactivation itself turned it into the usual
    // move bits.
    EXPECT_EQ(0x813, m_Renderer->GetDirtyBits() & 0x813);

    // The change was taken out of the system: a later poll finds nothing for the renderer.
    Manager().SyncDirtyRenderers(m_Canvas->GetBatchData().batchJobFence, *m_Canvas);
    m_ElementObject->SetActive(true);
    AttachAndSync();
    // The sync emptied the dirty word, so a true result could only come from a change still
    // waiting in the transform system.
    EXPECT_FALSE(m_Renderer->HasMoved());
}

TEST_F(CanvasRendererTest, TheRendererLeavesItsRecordsWhenItGoesAway)
{
    TestUIAsset& mesh = NewAsset("Quad");
    m_Services.AddMesh(mesh, 1, 4, 6);
    m_Renderer->SetMesh(&mesh);
    AttachAndSync();
    SharedMeshData* snapshot = m_Renderer->GetMeshSnapshot();
    EXPECT_EQ(3, snapshot->GetRefCount());

    // Leaving the canvas comes before Teardown, in the order a component goes through when it is
    // destroyed.
    m_Renderer->WillDestroyComponent();
    m_Renderer->Teardown();
    EXPECT_FALSE(m_Renderer->GetMainHandle().IsAttached());
    // Read by index because the handle is detached; the slot is still in the list but no longer
    // points at the mesh.
    EXPECT_EQ(nullptr, m_Canvas->GetRecordList().GetRecord(0).meshSnapshot);
    // Down from 3: the renderer and its record have each given up their reference, and the
    // remaining one keeps the pointer readable here.
    EXPECT_EQ(1, snapshot->GetRefCount());
    EXPECT_EQ(0u, Manager().GetDirtyRendererCount(*m_Canvas));
}

TEST_F(CanvasRendererTest, TheClassCleanUpUnregistersTheThreeRendererSystems)
{
    EXPECT_GE(CanvasRenderer::GetTransformChangeSystem(), 0);
    EXPECT_GE(CanvasRenderer::GetParentHierarchyChangeSystem(), 0);
    EXPECT_GE(CanvasRenderer::GetSiblingHierarchyChangeSystem(), 0);
    EXPECT_STREQ("gCanvasRendererTransformGlobalTRSChangeSystem",
                 GetTransformChangeDispatch().GetSystemName(CanvasRenderer::GetTransformChangeSystem()).c_str());
    EXPECT_STREQ("gCanvasRendererParentHierarchyChangeSystem",
                 GetTransformHierarchyChangeDispatch().GetSystemName(CanvasRenderer::GetParentHierarchyChangeSystem()).c_str());

    CanvasRenderer::CleanupClass();
    EXPECT_EQ(-1, CanvasRenderer::GetTransformChangeSystem());
    EXPECT_EQ(-1, CanvasRenderer::GetParentHierarchyChangeSystem());
    EXPECT_EQ(-1, CanvasRenderer::GetSiblingHierarchyChangeSystem());
    // The system IDs are static and shared by the whole process, so they are registered again for
    // the tests that run afterwards.
    CanvasRenderer::InitializeClass();
    EXPECT_GE(CanvasRenderer::GetSiblingHierarchyChangeSystem(), 0);
}
}
