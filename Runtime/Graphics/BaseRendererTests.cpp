/*
 * Checks how a renderer is turned into a render node: the packed flag and sorting words, and each
 * flatten step with the references it takes. The fixture owns a page allocator, the objects a test
 * makes and a helper that runs the basic-data and material steps, while tests call the
 * property-sheet and probe steps themselves. Reference counts are the main evidence: a test counts
 * the holders after flattening, releases the node, and counts again. The default material, the
 * camera query and the type callbacks are global, so they are put back after use for the tests
 * that follow.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Camera/LightProbeLookup.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
using culling_test::TestRenderer;

// A queue of one node with the frame allocator that flattening takes from.
class RenderNodeTest : public testing::Test
{
protected:
    void SetUp() override { m_Allocator.Initialize(m_Pages); }
    // The global default goes first, so that it never names a material destroyed by the loop
    // below.
    void TearDown() override
    {
        SetDefaultRenderNodeMaterial(nullptr);
        // Last made first: materials go before their shaders.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
    }
    // Recording the material here is what gets it destroyed in TearDown. A shader passed in was
    // recorded earlier, since it had to exist first, so the reverse walk reaches the material
    // before it.
    Material* MakeMaterial(int32_t queue, Shader* shader = nullptr)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetCustomRenderQueue(queue);
        m_Objects.push_back(material);
        return material;
    }
    // A shader without subshaders: enough for a material to build its shared data.
    Shader* MakeShader()
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        shader->SetShaderImpl(impl);
        impl->PostLoad(shader);
        m_Objects.push_back(shader);
        return shader;
    }
    // The result may carry references on shared material data that nothing here drops; a test that
    // counts or ends them must do so itself. Custom properties are not flattened, so those fields
    // still hold the fill pattern.
    RenderNode Flatten(const TestRenderer& renderer)
    {
        RenderNode node;
        // Filling with 0xCD makes a field that flattening forgets show up as garbage instead of as
        // a plausible zero.
        std::memset(&node, 0xCD, sizeof(node));
        // The fade word is split: the low 16 bits (0x1234) become lodFade and the next 8 (0xAB)
        // lodFadeFlags.
        BaseRenderer::FlattenBasicData(renderer, 0x00AB1234u, node);
        BaseRenderer::FlattenMaterials(renderer, m_Allocator, node);
        return node;
    }

    // Declared before the allocator that draws on it, so it is destroyed after it.
    PageAllocator m_Pages{"RenderNodeTest", kMemTempAlloc};
    PageBumpAllocator m_Allocator;
    std::vector<Object*> m_Objects;
};

TEST(RendererData, ConstructorWritesTheTypeWithTheDefaultFlagsAndDefaults)
{
    const RendererData data(kRendererLine);
    // 0x40540 is bit 18 (dynamic occludee), bit 10 (motion vectors 1), bit 8 (receives shadows)
    // and bit 6 (casts shadows 1). None of these touches the six type bits, so type 6 gives
    // 0x40546.
    EXPECT_EQ(0x40540u | kRendererLine, data.flags);
    EXPECT_EQ(kRendererLine, data.GetType());
    EXPECT_EQ(1u, data.GetShadowCastingMode());
    EXPECT_EQ(0x80008000u, data.sortingKey);
    EXPECT_EQ(0xFFFFF000u, data.sortingGroup);
    EXPECT_EQ(0xFFFF, data.lightmapIndex);
    EXPECT_EQ(1u, data.renderingLayerMask);
    EXPECT_STREQ("LineRenderer", GetRendererTypeName(kRendererLine));
    EXPECT_STREQ("IntermediateInstancedBatched", GetRendererTypeName(15));
}

TEST(RendererData, SortingKeyWrapsModulo32Bits)
{
    // The bias of 0x8000 makes signed values order correctly as unsigned ones: the lowest pair
    // gives 0 and the highest gives all ones. For (1, 1) each half is 0x8001, hence 0x80018001.
    const struct
    {
        int32_t layer, order;
        uint32_t key;
    } cases[] = {{0, -32768, 0x80000000u}, {0, 0, 0x80008000u}, {1, 1, 0x80018001u}, {-32768, -32768, 0u}, {32767, 32767, 0xFFFFFFFFu}};
    for (const auto& c : cases)
        EXPECT_EQ(c.key, RendererData::ComputeSortingKey(c.layer, c.order)) << c.layer << " " << c.order;
}

TEST(RendererData, SortingGroupAndKeyAreOneValue)
{
    TestRenderer renderer;
    renderer.SetSortingGroupID(0x12345, 0);
    // 0x6789 keeps only 0x789; the cut-off 6 must not spill into the group ID stored directly
    // above the order.
    renderer.SetSortingGroupOrder(0x6789, 0); // 12 bits kept
    EXPECT_EQ(0x12345u, renderer.GetSortingGroupID(0));
    EXPECT_EQ(0x789u, renderer.GetSortingGroupOrder(0));
    EXPECT_EQ((uint64_t(0x12345789u) << 32) | 0x80008000u, renderer.GetSortingData(0));
    // The high half lands in sortingGroup and the low half in sortingKey; different values in the
    // halves would expose a swap.
    renderer.SetSortingData(0x0000000100000002ull, 0);
    EXPECT_EQ(2u, renderer.GetRendererData().sortingKey);
    EXPECT_EQ(1u, renderer.GetRendererData().sortingGroup);
}

TEST_F(RenderNodeTest, BasicDataCopiesTheRendererBlockAndClearsKindFields)
{
    TestRenderer renderer(kRendererMesh, 7);
    RendererData& data = renderer.GetRendererData();
    data.worldMatrix.SetTranslate(Vector3f(1, 2, 3));
    data.worldAABB = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    data.lastMovedFrame = 42;
    data.staticBatchSubMeshCount = 3;
    data.lightmapST = Vector4f(2, 2, 0.5f, 0.5f);
    data.rendererPriority = -5;
    const RenderNode node = Flatten(renderer);
    EXPECT_EQ(0, std::memcmp(&node.worldMatrix, &data.worldMatrix, sizeof(Matrix4x4f)));
    EXPECT_EQ(data.worldAABB, node.worldAABB);
    EXPECT_EQ(42u, node.lastMovedFrame);
    EXPECT_EQ(3, node.staticBatchSubMeshCount);
    EXPECT_EQ(0.5f, node.lightmapST.w);
    EXPECT_EQ(data.flags, node.flags);
    EXPECT_EQ(-5, node.rendererPriority);
    EXPECT_EQ(7u, node.layer);
    EXPECT_EQ(0x1234, node.lodFade);
    EXPECT_EQ(0xAB, node.lodFadeFlags);
    // These zeros have to be written by the flatten step, because the node started out as 0xCD
    // bytes.
    EXPECT_EQ(0u, node.reserved0);
    EXPECT_EQ(0u, node.geometryBatchID);
    EXPECT_EQ(0u, node.batchingFlags);
    EXPECT_EQ(0xFFFF, node.lightProbeProxyIndex);
    EXPECT_EQ(-1, node.reflectionProbeA);
    EXPECT_EQ(&renderer, node.renderer);
}

TEST_F(RenderNodeTest, MaterialsResolveAndMissingSlotsDrawWithTheDefault)
{
    TestRenderer none;
    RenderNode empty = Flatten(none);
    // A renderer without slots gives a null list, not a pointer to an empty one.
    EXPECT_EQ(0, empty.materialCount);
    EXPECT_EQ(nullptr, empty.materials);

    Material* own = MakeMaterial(2450);
    Material* fallback = MakeMaterial(3000);
    // Flattening looks the default up at the time it runs, so it has to be installed before the
    // call below.
    SetDefaultRenderNodeMaterial(fallback);
    TestRenderer renderer;
    // The three slots are a loaded material, an empty slot and an ID that no loaded object has;
    // the last two take the same fallback.
    renderer.m_Materials = {own->GetInstanceID(), kInstanceIDNone, 987654321};
    RenderNode node = Flatten(renderer);
    ASSERT_EQ(3, node.materialCount);
    SharedMaterialData* ownData = own->AcquireSharedMaterialData();
    SharedMaterialData* fallbackData = fallback->AcquireSharedMaterialData();
    EXPECT_EQ(ownData, node.materials[0].sharedData);
    EXPECT_EQ(2450, node.materials[0].customRenderQueue);
    for (int i : {1, 2})
    {
        EXPECT_EQ(fallbackData, node.materials[i].sharedData);
        // The fallback's own queue of 3000 is not taken over: a substituted slot reports -1.
        EXPECT_EQ(-1, node.materials[i].customRenderQueue);
    }
    // The node holds one reference per entry (and this test one more each).
    EXPECT_EQ(3, ownData->GetRefCount());
    // The material itself is the remaining holder. That makes 1 + 1 + 1 = 3 for the first material
    // and 1 + 2 + 1 = 4 for the fallback, which fills two entries.
    EXPECT_EQ(4, fallbackData->GetRefCount());
    // The release step reads these two fields, and here they still hold the fill pattern, which it
    // would take for a sheet pointer.
    node.customProps = nullptr;
    node.customPropsInfo = 0;
    ReleaseRenderNodeReferences(node);
    EXPECT_EQ(2, ownData->GetRefCount());
    EXPECT_EQ(2, fallbackData->GetRefCount());
    ownData->Release();
    fallbackData->Release();
}

// Job preparers may only take renderers whose named materials are all loaded and up to date: an
// unloaded ID makes the renderer wait for the main thread, an empty slot does not, and a material
// whose keywords changed since its shared data was built is not ready until it is rebuilt.
TEST_F(RenderNodeTest, ReadinessNeedsEveryNamedMaterialLoadedAndBuilt)
{
    Material* own = MakeMaterial(2000, MakeShader());
    TestRenderer renderer;
    struct Case
    {
        std::vector<InstanceID> slots;
        bool ready;
    };
    renderer.m_Materials = {own->GetInstanceID()};
    // Changing a keyword makes the shared data out of date, so the renderer is not ready although
    // its only material is loaded.
    own->EnableKeyword("FADE");
    EXPECT_FALSE(BaseRenderer::AreMaterialsReady(renderer)) << "keywords changed";
    // Acquiring on the main thread rebuilds the data. The extra reference is dropped at once, and
    // the material stays ready for the cases below.
    own->AcquireSharedMaterialData()->Release();
    const Case cases[] = {
        {{}, true},
        {{own->GetInstanceID()}, true},
        {{own->GetInstanceID(), kInstanceIDNone}, true},
        {{own->GetInstanceID(), 987654321}, false},
        {{kInstanceIDNone, kInstanceIDNone}, true},
    };
    for (const Case& c : cases)
    {
        renderer.m_Materials = c.slots;
        EXPECT_EQ(c.ready, BaseRenderer::AreMaterialsReady(renderer)) << c.slots.size() << " slots";
    }
}

// Filled off the main thread, a slot whose material is not ready gets no shared data (a worker
// rebuilds nothing); the same slot filled on the main thread is brought up to date and taken.
TEST_F(RenderNodeTest, AWorkerLeavesAMaterialThatIsNotReadyEmpty)
{
    Material* own = MakeMaterial(2000, MakeShader());
    own->EnableKeyword("FADE");
    TestRenderer renderer;
    renderer.m_Materials = {own->GetInstanceID()};
    RenderNode node;
    // Joining at once means the two threads never use the node or the allocator together; only the
    // thread on which flattening runs differs from the second call.
    std::thread([&] { node = Flatten(renderer); }).join();
    ASSERT_EQ(1, node.materialCount);
    EXPECT_EQ(nullptr, node.materials[0].sharedData);
    // The queue is filled in even when the shared data is not.
    EXPECT_EQ(2000, node.materials[0].customRenderQueue);
    RenderNode main = Flatten(renderer);
    ASSERT_NE(nullptr, main.materials[0].sharedData);
    EXPECT_TRUE(own->IsSharedMaterialDataReady());
    // Only this node took a reference; the worker's entry is null and has nothing to drop.
    main.materials[0].sharedData->Release();
}

// Material lists come from the frame's pages, 16 bytes an entry: 2049 entries (32784 bytes) take a
// page of exactly that size; 10 entries go on the current page while it has room, else on a new
// page of 32768 bytes.
TEST_F(RenderNodeTest, MaterialListsTakePagesOfTheirSizeOrTheDefault)
{
    TestRenderer big;
    big.m_Materials.assign(2049, kInstanceIDNone);
    RenderNode node = Flatten(big);
    EXPECT_EQ(2049, node.materialCount);
    EXPECT_EQ(32784u, m_Allocator.GetCapacity());
    // Used equals capacity: the oversized list fills its page completely.
    EXPECT_EQ(32784u, m_Allocator.GetUsed());

    m_Allocator.NewPage(32768);
    TestRenderer small;
    small.m_Materials.assign(10, kInstanceIDNone);
    Flatten(small);
    EXPECT_EQ(32768u, m_Allocator.GetCapacity());
    EXPECT_EQ(160u, m_Allocator.GetUsed());
    // With 160 bytes already used this leaves 80 free, too few for another list of 160.
    m_Allocator.Allocate(32768 - 160 - 80);
    // A request for zero bytes marks where the old page stands, to compare with where the next
    // list goes.
    const void* page = m_Allocator.Allocate(0);
    RenderNode moved = Flatten(small);
    EXPECT_EQ(32768u, m_Allocator.GetCapacity());
    EXPECT_EQ(160u, m_Allocator.GetUsed());
    EXPECT_NE(page, moved.materials);
}

TEST_F(RenderNodeTest, CustomPropsAreSingleUpToOneEntryAndAnArrayFromTwo)
{
    ShaderPropertySheet* a = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    ShaderPropertySheet* b = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    a->SetFloat(1, 0, 2.0f);
    // Computed before flattening, so the hashes expected below belong to the sheet's current
    // content.
    a->ComputeHash();

    RenderNode single;
    BaseRenderer::FlattenCustomProps(&a, 1, m_Allocator, single);
    EXPECT_EQ(a, single.customProps);
    EXPECT_EQ(0u, single.customPropsInfo & 1);
    // The shift frees bit 0, which tells a single sheet (0) from an array (1).
    EXPECT_EQ(a->GetHash() << 1, single.customPropsInfo);
    EXPECT_EQ(a->GetLayoutHash(), single.customPropsHash);
    EXPECT_EQ(2, a->GetRefCount());

    ShaderPropertySheet* list[3] = {a, nullptr, b};
    RenderNode array;
    array.materialCount = 3;
    BaseRenderer::FlattenCustomProps(list, 3, m_Allocator, array);
    // For an array the word is just the flag; the hashes are kept per entry.
    EXPECT_EQ(1u, array.customPropsInfo);
    EXPECT_EQ(0u, array.customPropsHash);
    const RenderNodeCustomProps* entries = static_cast<const RenderNodeCustomProps*>(array.customProps);
    EXPECT_EQ(a, entries[0].sheet);
    EXPECT_EQ(a->GetHash() << 1, entries[0].hashInfo);
    EXPECT_EQ(nullptr, entries[1].sheet);
    EXPECT_EQ(0u, entries[1].hashInfo);
    EXPECT_EQ(b, entries[2].sheet);
    // The creator, the single node and the array node each hold one.
    EXPECT_EQ(3, a->GetRefCount());
    EXPECT_EQ(2, b->GetRefCount());

    RenderNode none;
    BaseRenderer::FlattenCustomProps(nullptr, 0, m_Allocator, none);
    EXPECT_EQ(nullptr, none.customProps);
    EXPECT_EQ(0u, none.customPropsInfo);

    for (RenderNode* node : {&single, &array})
    {
        // The array's length is not stored with it: release walks materialCount entries, so a
        // wrong count would miss references or run past the end. The null material list leaves no
        // shared data to drop.
        node->materialCount = node == &array ? 3 : 0;
        node->materials = nullptr;
        ReleaseRenderNodeReferences(*node);
    }
    EXPECT_EQ(1, a->GetRefCount());
    EXPECT_EQ(1, b->GetRefCount());
    a->Release();
    b->Release();
}

TEST_F(RenderNodeTest, PerMaterialSheetsFallBackToTheRenderersSheet)
{
    TestRenderer renderer;
    renderer.m_Materials.assign(300, kInstanceIDNone); // past the stack list
    ShaderPropertySheet* own = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    ShaderPropertySheet* second = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    renderer.SetCustomProperties(own);
    ShaderPropertySheet* perMaterial[2] = {nullptr, second};
    RenderNode node;
    BaseRenderer::FlattenPerMaterialCustomProps(renderer, perMaterial, 2, m_Allocator, node);
    const RenderNodeCustomProps* entries = static_cast<const RenderNodeCustomProps*>(node.customProps);
    EXPECT_EQ(own, entries[0].sheet);
    EXPECT_EQ(second, entries[1].sheet);
    EXPECT_EQ(own, entries[299].sheet);
    // The creator and the renderer hold one each, and 299 of the 300 entries fall back to this
    // sheet; only entry 1 has its own.
    EXPECT_EQ(2 + 299, own->GetRefCount());
    node.materialCount = 300;
    node.materials = nullptr;
    ReleaseRenderNodeReferences(node);
    // Clearing the slot gives up the renderer's reference now, leaving only the creator's to
    // count.
    renderer.SetCustomProperties(nullptr);
    EXPECT_EQ(1, own->GetRefCount());
    own->Release();
    second->Release();
}

TEST_F(RenderNodeTest, ProbeUsagesFillTheNode)
{
    // One tetrahedron over the unit corner: (0,0,0) is vertex 3, barycentrics are p itself.
    const Vector3f positions[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    // The -1 neighbours mean that no other tetrahedron borders any face.
    LightProbeTetrahedron tetrahedron = {{0, 1, 2, 3}, {-1, -1, -1, -1}, Matrix3x3f()};
    tetrahedron.matrix.SetIdentity();
    const LightProbeData data = {&tetrahedron, 1, positions, 4, nullptr};
    const LightProbeContext probes = {&data};

    TestRenderer renderer;
    renderer.GetRendererData().worldAABB = AABB(Vector3f(0.25f, 0.25f, 0.25f), Vector3f(1, 1, 1));
    const struct
    {
        uint32_t usage;
        int32_t proxy;
        uint32_t nodeUsage;
        int32_t tetrahedron;
        uint8_t valid;
    } cases[] = {
        {kLightProbeUsageBlendProbes, -1, 1, 0, 1},
        {kLightProbeUsageProxyVolume, -1, 1, 0, 1}, // no proxy volume: the node blends probes
        {kLightProbeUsageProxyVolume, 3, 2, 0, 1},
        {kLightProbeUsageExplicitIndex, -1, 3, 77, 0},
        {kLightProbeUsageCustom, -1, 4, 0, 1},
    };
    for (const auto& c : cases)
    {
        renderer.GetRendererData().SetLightProbeUsage(c.usage);
        RenderNode node = Flatten(renderer);
        // 5 lies past the only tetrahedron, so the searching cases must recover from a stale hint
        // and find 0. The explicit case uses the hint itself as its answer, 77.
        int32_t hint = c.usage == kLightProbeUsageExplicitIndex ? 77 : 5;
        BaseRenderer::FlattenProbeData(kInstanceIDNone, hint, c.proxy, probes, node);
        EXPECT_EQ(c.nodeUsage, node.GetLightProbeUsage()) << c.usage;
        // Falling back to blending changes the node's copy of the flags; the renderer keeps its
        // setting.
        EXPECT_EQ(c.usage, renderer.GetRendererData().GetLightProbeUsage());
        EXPECT_EQ(c.tetrahedron, node.lightProbeTetrahedron) << c.usage;
        EXPECT_EQ(c.valid, node.lightProbeValid) << c.usage;
        // -1 narrows to 0xFFFF, the value a node holds when it has no proxy volume.
        EXPECT_EQ(uint16_t(c.proxy), node.lightProbeProxyIndex);
        EXPECT_EQ(node.worldAABB, node.reflectionProbeBounds);
        EXPECT_EQ(-1, node.reflectionProbeB);
        if (c.valid)
        {
            // The fourth weight is what the others leave: 1 - 3 * 0.25 = 0.25.
            EXPECT_EQ(0.25f, node.lightProbeWeights[3]);
        }
    }
    RenderNode cleared = Flatten(renderer);
    BaseRenderer::ClearProbeData(cleared);
    EXPECT_EQ(0u, cleared.flags & (kRendererReflectionProbeUsageMask | kRendererLightProbeUsageMask));
}

TEST_F(RenderNodeTest, PerCameraCallbacksNeedACurrentCamera)
{
    // The callback is a plain function pointer and cannot capture, so it reports through statics,
    // which are reset for repeated runs.
    static int s_Calls;
    static const void* s_Culling;
    static BaseRenderer* s_Renderer;
    s_Calls = 0;
    s_Culling = nullptr;
    s_Renderer = nullptr;
    auto callback = +[](BaseRenderer* const* renderers, int32_t count, const void* culling) {
        ++s_Calls;
        s_Renderer = count == 1 ? renderers[0] : nullptr;
        s_Culling = culling;
    };
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererLine].Register(callback);
    TestRenderer renderer(kRendererLine);
    renderer.RunPerCameraCallbacks();
    // Without a camera query there is no culling set-up to pass on, so the registered callback is
    // not called.
    EXPECT_EQ(0, s_Calls);
    // Only the address matters: it shows that the query's pointer arrives unchanged.
    static const int s_CameraCulling = 0;
    SetCurrentCameraCullingQuery([]() -> const void* { return &s_CameraCulling; });
    renderer.RunPerCameraCallbacks();
    SetCurrentCameraCullingQuery(nullptr);
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererLine].Unregister(callback);
    EXPECT_EQ(1, s_Calls);
    EXPECT_EQ(&renderer, s_Renderer);
    EXPECT_EQ(&s_CameraCulling, s_Culling);
}

// The device that remembers the sheets it was handed as per-draw overrides.
class SheetDevice : public RecordingGfxDevice
{
public:
    // Keeps addresses only, so the sheets must outlive the comparisons.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override { m_Sheets.push_back(&sheet); }
    std::vector<const ShaderPropertySheet*> m_Sheets;
};

TEST_F(RenderNodeTest, DrawsApplyTheSheetOfTheirSubset)
{
    ShaderPropertySheet* sheets[2] = {VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader), VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader)};
    RenderNode node;
    node.materialCount = 2;
    node.materials = nullptr;
    // Sub-sets count from the first static-batch sub-mesh: 5 - 4 picks entry 1 and 4 - 4 entry 0,
    // while 6 gives 2 and 3 gives -1, both outside the two entries.
    node.staticBatchFirstSubMesh = 4;
    BaseRenderer::FlattenCustomProps(sheets, 2, m_Allocator, node);
    SheetDevice device;
    for (int32_t subset : {5, 4, 6, 3})
        ApplyRenderNodeCustomProps(device, node, subset);
    // Sub-sets outside the node's entries apply nothing.
    EXPECT_EQ((std::vector<const ShaderPropertySheet*>{sheets[1], sheets[0]}), device.m_Sheets);
    RenderNode single;
    BaseRenderer::FlattenCustomProps(sheets, 1, m_Allocator, single);
    // A single sheet serves whatever sub-set is drawn, so 9 still applies it.
    ApplyRenderNodeCustomProps(device, single, 9);
    EXPECT_EQ(sheets[0], device.m_Sheets.back());
    single.materialCount = 0;
    single.materials = nullptr;
    ReleaseRenderNodeReferences(node);
    ReleaseRenderNodeReferences(single);
    for (ShaderPropertySheet* sheet : sheets)
    {
        EXPECT_EQ(1, sheet->GetRefCount());
        sheet->Release();
    }
}
}
