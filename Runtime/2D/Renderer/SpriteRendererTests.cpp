/*
 * Exercises the sprite renderer from its setters down to the draw calls its nodes become, by
 * reading back what a recording device saw. The fixture installs that device, starts the job
 * system and gives node data a page allocator. Most tests create renderers, assign sprites and
 * compare sizes, bounds or meshes directly. The drawing tests go on to turn each renderer into a
 * render node, pass the nodes to the batch code by index, and check recorded calls, shader values
 * or vertex bytes. Transforms, flips and colours must be set before a node is made, because the
 * node is filled at that moment. Teardown gives back the nodes' references before the objects and
 * the job system go away.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/2D/Common/SpriteTestSupport.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/2D/Renderer/SpriteRendererAnimationBinding.h"
#include "Runtime/2D/Renderer/SpriteRendererJobs.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RendererTestSupport.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Global because the message callback is a lambda without captures; SetUp zeroes it, so each test
// starts its count afresh.
int32_t s_TilingMessages = 0;

// Records the "_Flip" and "_RendererColor" values of every copied sheet too.
class SheetRecordingDevice : public ObservingGfxDevice
{
public:
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        ObservingGfxDevice::SetShaderPropertiesCopied(sheet);
        // The order of the names fixes the order in m_Vectors: for each sheet the flip comes
        // first, then the colour. A sheet without one of the properties adds no entry for it.
        for (const char* name : {"_Flip", "_RendererColor"})
        {
            const int32_t index = sheet.FindPropertyIndex(FastPropertyName(name).index, kShaderPropertyVector);
            if (index >= 0)
                m_Vectors.push_back(sheet.GetVectorByIndex(index));
        }
    }
    std::vector<Vector4f> m_Vectors;

    // With m_Deferring, the device works as a threaded one does: a scheduled dynamic geometry job
    // is held until the device's next command that ends a job or draws a job's buffers, and a
    // plain draw reads the buffers before a held job ran (its worst timing).
    void ScheduleHeldJob()
    {
        // The base class is named explicitly. An unqualified call would enter the override below,
        // which calls this method again while m_Held is still true, and would recurse without end.
        if (m_Held)
            ObservingGfxDevice::ScheduleDynamicVBOGeometryJob(m_HeldJob);
        // Clearing the mark makes further calls do nothing, so every command that might need the
        // job can call this first and the job is still passed on once.
        m_Held = false;
    }
    int32_t ScheduleDynamicVBOGeometryJob(const DynamicVBOGeometryJobData& data) override
    {
        if (!m_Deferring)
            return ObservingGfxDevice::ScheduleDynamicVBOGeometryJob(data);
        // There is one slot, so a job already waiting is passed on first; otherwise the assignment
        // below would overwrite it and its vertices would not be written.
        ScheduleHeldJob();
        m_HeldJob = data;
        m_Held = true;
        // The base class has not seen the job yet, so there is no result of its own to hand back.
        return 0;
    }
    void PutGeometryJobFence(GeometryJobFence& fence) override
    {
        // The held job has to reach the base class before its fence is ended, or there would be
        // nothing to wait for and the draw after it would read old vertices.
        ScheduleHeldJob();
        ObservingGfxDevice::PutGeometryJobFence(fence);
    }
    void DrawBuffersTransient(const GfxBufferRecord& vertexSource, uint32_t vertexStride, const GfxBufferRecord& indexSource, uint32_t indexStride,
                              GeometryJobFence& fence, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        ScheduleHeldJob();
        ObservingGfxDevice::DrawBuffersTransient(vertexSource, vertexStride, indexSource, indexStride, fence, ranges, rangeCount, declaration);
    }
    // Keeps the x of every drawn vertex as the draw reads it.
    void DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        // Unlike the transient draw, this one leaves a held job waiting. A caller that did not end
        // its job's fence first therefore gets the ring's earlier bytes in m_DrawnX, which is how
        // a wrong order becomes visible.
        ObservingGfxDevice::DrawBuffersStereoAware(indexBuffer, indexStride, vertexBuffers, strides, streamCount, ranges, rangeCount, declaration);
        // Expects a first stream whose buffer was made by the recording device, as the cast is
        // unchecked.
        const std::vector<uint8_t>& bytes = static_cast<RecordingGfxBuffer*>(vertexBuffers[0])->m_Bytes;
        // Just the first range is read, and the rangeCount test comes before ranges[0] is touched,
        // so a draw without ranges adds nothing.
        for (uint32_t v = 0; rangeCount > 0 && v < ranges[0].vertexCount; ++v)
        {
            float x = 0;
            // Byte offset of the vertex, whose first float is x: with base vertex 4, v = 1 and a
            // stride of 24 it is (4 + 1) * 24 = 120.
            const size_t at = (size_t(ranges[0].baseVertex) + v) * strides[0];
            // A vertex beyond the recorded bytes is kept as 0, so m_DrawnX still grows by one
            // entry per vertex of the range.
            if (at + 4 <= bytes.size())
                std::memcpy(&x, bytes.data() + at, 4);
            m_DrawnX.push_back(x);
        }
    }
    // The mesh references handed over for release once the device has used them.
    void ReleaseSharedMeshData(SharedMeshData* data) override
    {
        // The pointer is noted before the reference is given up; afterwards it serves for
        // comparing addresses, not for reading the mesh.
        m_ReleasedMeshes.push_back(data);
        ObservingGfxDevice::ReleaseSharedMeshData(data);
    }
    std::vector<SharedMeshData*> m_ReleasedMeshes;
    // Off by default, so that jobs go straight to the base class unless a test asks for the delay.
    bool m_Deferring = false;
    // True exactly while m_HeldJob contains a job that the base class has not received.
    bool m_Held = false;
    DynamicVBOGeometryJobData m_HeldJob;
    std::vector<float> m_DrawnX;
};

class SpriteRendererTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // Draws and declarations are recorded too.
        SetGfxDevice(&m_Observer);
        InitializeJobSystem();
        // Node records come from the queue's pages, so m_Queue has to outlive their use; it is
        // declared before m_Allocator and is thus destroyed after it.
        m_Allocator.Initialize(m_Queue.GetPageAllocator());
        s_TilingMessages = 0;
        GetMessageHandler().RegisterMessageCallback(
            SpriteRenderer::GetClassTypeStatic(), kOnSpriteTilingPropertyChange, [](Object*, int32_t, MessageData&) { ++s_TilingMessages; }, nullptr);
        GetMessageHandler().ResolveCallbacks();
    }
    void TearDown() override
    {
        // Nodes go first because each holds a counted reference to its mesh, and perhaps to a
        // property sheet. A node whose callback is still null from the zeroing in Node has nothing
        // to clean up.
        for (RenderNode& node : m_Nodes)
            if (node.cleanupCallback != nullptr)
            {
                // The callback takes an array and an index; the node's own address with index 0
                // makes it an array of one.
                node.cleanupCallback(&node, 0);
                ReleaseRenderNodeReferences(node);
            }
        // Geometry jobs are ended while the device, the objects and the workers still exist, and
        // before the transient buffers they may write to are released.
        GetGeometryJobTasks().EndAllGeometryJobs(m_Observer);
        ReleaseTransientResources(m_Observer);
        m_Objects.DestroyAll();
        StopJobSystemWorkers();
        ShutdownJobSystem();
        SpriteTest::TearDown();
    }
    // A 100 x 50 pixel sprite at 100 pixels per unit over a 4 x 4 texture.
    Sprite& Quad(const Vector2f& pivot = Vector2f(0.5f, 0.5f))
    {
        // 100 / 100 by 50 / 100 gives a quad of 1 x 0.5 units. With the default pivot x runs from
        // -0.5 to 0.5; with pivot (0, 0.5) it runs from 0 to 1.
        Sprite& sprite = MakeSprite(&Make(4, 4, kTexFormatRGBA32), Rectf(0, 0, 100, 50), pivot);
        // The sprite's rectangle is larger than the 4 x 4 texture, so the texture rectangle is set
        // by hand to cover the whole texture.
        sprite.GetRenderData().textureRect = Rectf(0, 0, 4, 4);
        return sprite;
    }
    SpriteRenderer& NewRenderer() { return m_Objects.Add<SpriteRenderer>("sprite"); }
    RenderNode& Node(SpriteRenderer& renderer)
    {
        // Growing the vector may move the nodes, so a returned reference holds only until the next
        // call. Tests with several nodes go through m_Nodes by index instead.
        m_Nodes.emplace_back();
        RenderNode& node = m_Nodes.back();
        // Zeroed so that a callback FillRenderNode does not set reads as null in TearDown.
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        // Brings the renderer's transform data up to date before the node is filled, so a test has
        // to position its object before calling Node.
        renderer.UpdateTransformInfo();
        const RenderNodeAddArgs args = {0, 0, &m_Allocator, nullptr};
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(renderer.PrepareRenderData(false));
        EXPECT_EQ(0u, renderer.FillRenderNode(node, args, true));
        return node;
    }
    size_t CountCalls(const char* name) const
    {
        // rfind with position 0 can match only at the start, so this counts calls that begin with
        // the name, whatever arguments follow it.
        size_t count = 0;
        for (const std::string& call : m_Observer.m_Calls)
            count += call.rfind(name, 0) == 0 ? 1 : 0;
        return count;
    }

    SheetRecordingDevice m_Observer;
    renderer_test::RendererObjects m_Objects;
    RenderNodeQueue m_Queue{kMemRenderer};
    PageBumpAllocator m_Allocator;
    std::vector<RenderNode> m_Nodes;
};

void ExpectSpan(const AABB& box, float minX, float maxX, float minY, float maxY)
{
    // A box is stored as centre and half size, so centre 0 with extent 0.5 spans -0.5 to 0.5.
    // Depth is not compared.
    EXPECT_NEAR(minX, box.m_Center.x - box.m_Extent.x, 1e-6f);
    EXPECT_NEAR(maxX, box.m_Center.x + box.m_Extent.x, 1e-6f);
    EXPECT_NEAR(minY, box.m_Center.y - box.m_Extent.y, 1e-6f);
    EXPECT_NEAR(maxY, box.m_Center.y + box.m_Extent.y, 1e-6f);
}
}

TEST_F(SpriteRendererTest, TheFirstSpriteSetsTheSizeAndBoundsFollowTheDrawMode)
{
    SpriteRenderer& renderer = NewRenderer();
    EXPECT_EQ(0u, renderer.GetRendererData().flags & (kRendererShadowCastingMask | kRendererReceiveShadows));
    Sprite& first = Quad();
    renderer.SetSprite(first.GetInstanceID());
    EXPECT_EQ(Vector2f(1, 0.5f), renderer.GetSize());
    ExpectSpan(renderer.GetRendererData().localAABB, -0.5f, 0.5f, -0.25f, 0.25f);
    // This sprite would measure 3 x 3 units, so an unchanged size of 1 x 0.5 shows that a later
    // sprite does not replace the size the first one set.
    Sprite& second = MakeSprite(&Make(4, 4, kTexFormatRGBA32), Rectf(0, 0, 300, 300), Vector2f(0.5f, 0.5f));
    renderer.SetSprite(second.GetInstanceID());
    EXPECT_EQ(Vector2f(1, 0.5f), renderer.GetSize());

    // Sliced bounds: 2 x 1 around the centre pivot; flipped with pivot (0, 0) from -2 to 0.
    renderer.SetSize(Vector2f(2, 1));
    AABB sliced = renderer.GetLocalAABB(kSpriteDrawModeSliced);
    EXPECT_EQ(Vector3f(0, 0, 0), sliced.m_Center);
    EXPECT_EQ(Vector3f(1, 0.5f, 0.1f), sliced.m_Extent);
    // The renderer is still in simple mode here; passing the mode to GetLocalAABB yields the
    // sliced box from the current size, pivot and flip. From pivot (0, 0) x would run 0 to 2, and
    // the flip mirrors it about the pivot, leaving y at 0 to 1.
    second.m_Pivot = Vector2f(0, 0);
    renderer.SetFlipX(true);
    ExpectSpan(renderer.GetLocalAABB(kSpriteDrawModeSliced), -2, 0, 0, 1);
}

// The sprite binding exists only with an animation module, under kind 23 for the sprite renderer.
// Only the object-reference curve "m_Sprite" binds; writing it shows the sprite as the script
// setter does (the first sprite sets the size), float curves read 0 and change nothing.
TEST_F(SpriteRendererTest, ClipsAnimateTheSpriteThroughTheObjectReferenceCurveOnly)
{
    // Clears a binding that may have been registered before this test, so the null check below
    // tells what registering without an animation module does.
    UnregisterSpriteRendererAnimationBinding();
    RegisterSpriteRendererAnimationBinding();
    EXPECT_EQ(nullptr, GetSpriteRendererAnimationBinding());
    renderer_test::RecordingAnimation animation;
    SetIAnimation(&animation);
    RegisterSpriteRendererAnimationBinding();
    SpriteRendererAnimationBinding* binding = GetSpriteRendererAnimationBinding();
    ASSERT_NE(nullptr, binding);
    ASSERT_EQ(1u, animation.registrations.size());
    EXPECT_EQ(&SpriteRenderer::GetClassTypeStatic(), animation.registrations[0].type);
    EXPECT_EQ(23, animation.registrations[0].kind);
    EXPECT_EQ(binding, animation.registrations[0].binding);

    const struct
    {
        const char* attribute;
        bool pptrCurve;
        bool bound;
    } cases[] = {{"m_Sprite", true, true}, {"m_Sprite", false, false}, {"m_Color", true, false}, {"m_Sprite.x", true, false}, {"", true, false}};
    for (const auto& c : cases)
    {
        GenericBinding generic;
        // A marker value: a refused curve must leave it at 7, while an accepted one overwrites it
        // with 0.
        generic.attribute = 7;
        EXPECT_EQ(c.bound, binding->GenerateBinding(core::string(c.attribute), c.pptrCurve, generic)) << c.attribute << " " << c.pptrCurve;
        EXPECT_EQ(c.bound ? 0u : 7u, generic.attribute) << c.attribute;
    }

    SpriteRenderer& renderer = NewRenderer();
    GenericBinding generic;
    generic.isPPtrCurve = true;
    ASSERT_TRUE(binding->GenerateBinding(core::string("m_Sprite"), true, generic));
    BoundCurve bound;
    EXPECT_EQ(&Sprite::GetClassTypeStatic(), binding->BindValue(renderer, generic, bound));
    EXPECT_EQ(&renderer, bound.targetObject);
    EXPECT_EQ(kInstanceIDNone, binding->GetPPtrValue(bound));
    Sprite& first = Quad();
    binding->SetPPtrValue(bound, first.GetInstanceID());
    EXPECT_EQ(&first, renderer.GetSprite());
    EXPECT_EQ(first.GetInstanceID(), binding->GetPPtrValue(bound));
    EXPECT_EQ(Vector2f(1, 0.5f), renderer.GetSize());
    ExpectSpan(renderer.GetRendererData().localAABB, -0.5f, 0.5f, -0.25f, 0.25f);
    Sprite& second = MakeSprite(&Make(4, 4, kTexFormatRGBA32), Rectf(0, 0, 300, 300), Vector2f(0.5f, 0.5f));
    binding->SetPPtrValue(bound, second.GetInstanceID());
    EXPECT_EQ(second.GetInstanceID(), renderer.GetSpriteInstanceID());
    EXPECT_EQ(Vector2f(1, 0.5f), renderer.GetSize());
    // The float path must leave the sprite alone; the second sprite's id is checked again after
    // the write.
    binding->SetFloatValue(bound, 3.0f);
    EXPECT_EQ(0.0f, binding->GetFloatValue(bound));
    EXPECT_EQ(second.GetInstanceID(), renderer.GetSpriteInstanceID());
    binding->SetPPtrValue(bound, kInstanceIDNone);
    EXPECT_EQ(nullptr, renderer.GetSprite());

    // Done while the module is still set, because unregistering shows up there as a second
    // registration with a null binding. The module is a local object, so the global pointer is
    // then cleared before the test returns.
    UnregisterSpriteRendererAnimationBinding();
    SetIAnimation(nullptr);
    EXPECT_EQ(nullptr, GetSpriteRendererAnimationBinding());
    ASSERT_EQ(2u, animation.registrations.size());
    EXPECT_EQ(nullptr, animation.registrations[1].binding);
}

TEST_F(SpriteRendererTest, ResettingASlicedRendererGoesSimpleAndKeepsTheApparentSize)
{
    SpriteRenderer& renderer = NewRenderer();
    renderer.SetSprite(Quad().GetInstanceID());
    renderer.SetDrawMode(kSpriteDrawModeSliced);
    // The sprite's own size (1 x 0.5) as sliced: the scale stays 1 while the modes agree.
    Transform& transform = *renderer.GetGameObject()->QueryTransform();
    EXPECT_EQ(Vector3f(1, 1, 1), transform.GetLocalScale());
    renderer.SetSize(Vector2f(2, 1));
    // The local bounds are compared after the mesh is rebuilt for the new size: 2 x 1 around the
    // centre gives -1 to 1 and -0.5 to 0.5.
    renderer.RegenerateTiledMesh();
    ExpectSpan(renderer.GetRendererData().localAABB, -1, 1, -0.5f, 0.5f);
    renderer.ResetDefaults();
    EXPECT_EQ(kSpriteDrawModeSimple, renderer.GetDrawMode());
    // Old extent (1, 0.5) over the simple extent (0.5, 0.25): twice as large.
    EXPECT_EQ(Vector3f(2, 2, 1), transform.GetLocalScale());
    // The size returns to the sprite's own 1 x 0.5; the enlargement now lives in the transform's
    // scale, and 1 x 0.5 scaled by 2 still looks like 2 x 1.
    EXPECT_EQ(Vector2f(1, 0.5f), renderer.GetSize());
}

TEST_F(SpriteRendererTest, ASlicedRendererWithoutATextureDrawsTheSpritesOwnMeshAndSendsNoTilingMessage)
{
    SpriteRenderer& renderer = NewRenderer();
    Sprite& sprite = Quad();
    renderer.SetSprite(sprite.GetInstanceID());
    renderer.SetDrawMode(kSpriteDrawModeSliced);
    EXPECT_GT(s_TilingMessages, 0);
    EXPECT_TRUE(renderer.PrepareRenderData(false));
    EXPECT_EQ(&renderer.GetTiledRenderData(), renderer.GetRenderDataForDraw());
    // Four vertices mean the sliced mesh is a single quad here.
    EXPECT_EQ(4u, renderer.GetTiledRenderData().GetMeshData().m_VertexData.GetVertexCount());

    sprite.GetRenderData().texture = PPtr<Texture2D>();
    // Switching to sliced mode has already sent messages, so the count restarts to cover
    // OnSpriteChanged alone.
    s_TilingMessages = 0;
    const AABB bounds = renderer.GetRendererData().localAABB;
    renderer.OnSpriteChanged();
    EXPECT_EQ(0, s_TilingMessages);
    EXPECT_TRUE(renderer.WasSpriteAssigned());
    // The generated mesh is emptied, and that goes with the draw data falling back to the sprite's
    // own in the next check.
    EXPECT_EQ(0u, renderer.GetTiledRenderData().GetMeshData().m_VertexData.GetVertexCount());
    EXPECT_EQ(&sprite.GetRenderData(), renderer.GetRenderDataForDraw());
    EXPECT_EQ(bounds.m_Extent.z, renderer.GetRendererData().localAABB.m_Extent.z);
}

TEST_F(SpriteRendererTest, NodesCarryTheSpritesMeshColourAndFlipsAndTheColourSetterChangesNothingElse)
{
    SpriteRenderer& renderer = NewRenderer();
    Sprite& sprite = Quad();
    renderer.SetSprite(sprite.GetInstanceID());
    // A copy, so that it keeps the box from before the colour change.
    const AABB bounds = renderer.GetRendererData().localAABB;
    renderer.SetColor(ColorRGBAf{1, 0, 0, 1});
    EXPECT_EQ(bounds, renderer.GetRendererData().localAABB);
    renderer.SetFlipX(true);
    RenderNode& node = Node(renderer);
    const SpriteNodeData& data = *static_cast<const SpriteNodeData*>(node.customData);
    // Compares addresses: the node shares the sprite's mesh and does not copy it.
    EXPECT_EQ(&sprite.GetRenderData().GetMeshData(), data.mesh);
    EXPECT_EQ(0.0f, data.color.g);
    EXPECT_TRUE(data.flipX);
    EXPECT_EQ(sprite.GetSpriteID(), node.typeData);
    EXPECT_EQ(3u, node.batchingFlags);
    EXPECT_EQ(&DrawSpriteNode, node.executeCallback);
}

TEST_F(SpriteRendererTest, TwoHundredQuadsOnTwoWorkersBatchIntoOneDrawOfJobsOfSixtyFourSprites)
{
    Sprite& sprite = Quad();
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < 200; ++i)
    {
        SpriteRenderer& renderer = NewRenderer();
        renderer.SetSprite(sprite.GetInstanceID());
        Node(renderer);
        // The fixture starts with no nodes, so the loop counter is also the node's position in
        // m_Nodes.
        indices.push_back(i);
    }
    // Drops the calls made while the nodes were built, so the counts below belong to the batch.
    m_Observer.m_Calls.clear();
    const SpriteBatchStats stats = DrawSpriteBatchJobs(m_Nodes.data(), indices.data(), 200, 0, 2);
    EXPECT_EQ(1, stats.draws);
    // At most 64 sprites fit in a job, and 200 / 64 is just over 3, so four jobs are needed. The
    // 200 * 6 = 1200 indices stay far below the limit of a draw, which is why one draw is enough.
    EXPECT_EQ(4, stats.jobs);
    EXPECT_EQ(64u, stats.largestJob);
    EXPECT_EQ(1u, CountCalls("DrawBuffersStereoAware"));
    // 800 vertices of 24 bytes and 1200 16-bit indices were written through the mapped rings.
    bool vertices = false, indexBytes = false;
    for (const std::string& call : m_Observer.m_Calls)
    {
        // 800 * 24 = 19200 bytes of vertices, and below 1200 * 2 = 2400 bytes of indices. The
        // leading space makes the number match from its first digit.
        vertices |= call.rfind("BeginBufferWrite", 0) == 0 && call.find(" 19200") != std::string::npos;
        indexBytes |= call.rfind("BeginBufferWrite", 0) == 0 && call.find(" 2400") != std::string::npos;
    }
    EXPECT_TRUE(vertices);
    EXPECT_TRUE(indexBytes);
}

// On a threaded device the batch's geometry job is scheduled when the render thread reaches it:
// the batch has the device end it right before its draw, so the drawn vertices are the written
// ones and not what the ring held before, and the meshes the job reads are held for the device
// to release after that.
TEST_F(SpriteRendererTest, ABatchDrawnThroughADeferringDeviceReadsTheVerticesItsJobWrote)
{
    Sprite& sprite = Quad(Vector2f(0, 0.5f));
    SpriteRenderer& first = NewRenderer();
    SpriteRenderer& second = NewRenderer();
    first.SetSprite(sprite.GetInstanceID());
    second.SetSprite(sprite.GetInstanceID());
    first.GetGameObject()->QueryTransform()->SetPosition(Vector3f(2, 0, 0));
    second.GetGameObject()->QueryTransform()->SetPosition(Vector3f(5, 0, 0));
    Node(first);
    Node(second);
    const uint32_t indices[2] = {0, 1};
    // Turned on once the nodes exist, so the delay covers just the batch.
    m_Observer.m_Deferring = true;
    const SpriteBatchStats stats = DrawSpriteBatchJobs(m_Nodes.data(), indices, 2, 0, 2);
    // Passes on a job that the batch may have left waiting, so that the next line can end it. The
    // draw has already recorded its vertices by now, so this cannot hide a draw that came too
    // early.
    m_Observer.ScheduleHeldJob();
    GetGeometryJobTasks().EndAllGeometryJobs(m_Observer);
    m_Observer.m_Deferring = false;
    EXPECT_EQ(1, stats.draws);
    // Each quad contributes x of 0, 1, 0, 1 plus its object's position: 2, 3, 2, 3 for the first
    // and 5, 6, 5, 6 for the second.
    EXPECT_EQ((std::vector<float>{2, 3, 2, 3, 5, 6, 5, 6}), m_Observer.m_DrawnX);
    SharedMeshData* mesh = static_cast<const SpriteNodeData*>(m_Nodes[0].customData)->mesh;
    // Both nodes show the same sprite, so the same mesh appears twice: one reference is released
    // per sprite, not per distinct mesh. The nodes keep their own references until TearDown.
    EXPECT_EQ((std::vector<SharedMeshData*>{mesh, mesh}), m_Observer.m_ReleasedMeshes);
}

TEST_F(SpriteRendererTest, LargeSpritesDrawAloneAndANewMaskInteractionEndsASubRun)
{
    Sprite& quad = Quad();
    // 301 vertices: more than a batched sprite may have.
    Sprite& large = MakeSprite(&Make(4, 4, kTexFormatRGBA32), Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f));
    SpriteRenderData& rd = large.GetRenderData();
    SharedMeshData* mesh = rd.AcquireWritableMeshData();
    SpriteRenderData::SetVertexCount(*mesh, 301);
    // Gives back the reference that AcquireWritableMeshData returned; the render data keeps the
    // mesh alive.
    mesh->Release();
    SpriteRenderer& a = NewRenderer();
    SpriteRenderer& b = NewRenderer();
    SpriteRenderer& c = NewRenderer();
    SpriteRenderer& d = NewRenderer();
    a.SetSprite(quad.GetInstanceID());
    b.SetSprite(large.GetInstanceID());
    c.SetSprite(quad.GetInstanceID());
    d.SetSprite(quad.GetInstanceID());
    d.SetMaskInteraction(kSpriteMaskVisibleInside);
    for (SpriteRenderer* renderer : {&a, &b, &c, &d})
        Node(*renderer);
    const uint32_t indices[4] = {0, 1, 2, 3};
    m_Observer.m_Calls.clear();
    const SpriteBatchStats stats = DrawSpriteBatchJobs(m_Nodes.data(), indices, 4, 0, 2);
    // a, then b alone, then c, then d with its own mask interaction.
    EXPECT_EQ(4, stats.draws);
    // The large sprite draws without a geometry job and through another device call, so jobs and
    // stereo-aware draws both count three while draws count four. A sub-run of one small sprite
    // still takes the batched path.
    EXPECT_EQ(3, stats.jobs);
    EXPECT_EQ(3u, CountCalls("DrawBuffersStereoAware"));
    // Without its mask, d joins c's draw.
    void* own = m_Nodes[3].customData;
    // With c's record d also has c's mask interaction, so the sub-runs are a, then b, then c and d
    // together.
    m_Nodes[3].customData = m_Nodes[2].customData;
    EXPECT_EQ(3, DrawSpriteBatchJobs(m_Nodes.data(), indices, 4, 0, 2).draws);
    // Put back because TearDown cleans up every node: with a shared record c's references would be
    // released twice and d's not at all.
    m_Nodes[3].customData = own;
}

TEST_F(SpriteRendererTest, AFlippedSpriteInABatchIsMirroredInItsVertices)
{
    Sprite& sprite = Quad(Vector2f(0, 0.5f));
    SpriteRenderer& plain = NewRenderer();
    SpriteRenderer& flipped = NewRenderer();
    plain.SetSprite(sprite.GetInstanceID());
    flipped.SetSprite(sprite.GetInstanceID());
    flipped.SetFlipX(true);
    flipped.GetGameObject()->QueryTransform()->SetPosition(Vector3f(5, 0, 0));
    Node(plain);
    Node(flipped);
    InstancedBatchEntry entries[2] = {};
    // The first word of an entry selects the node by index; the zeroed first entry already selects
    // node 0.
    entries[1].words[0] = 1;
    RenderNodeBatch batch = {};
    batch.entries = entries;
    batch.count = 2;
    m_Observer.m_Calls.clear();
    // The run's callback applies the shader values once: no flip and a white renderer colour.
    m_Nodes[0].batchedExecuteCallback(m_Nodes.data(), batch, 0);
    // Exactly two vectors mean the values were set once for the whole run. The flip must be (1, 1)
    // although one sprite is flipped, because its vertices are already mirrored and a shader flip
    // would mirror them again.
    EXPECT_EQ((std::vector<Vector4f>{Vector4f(1, 1, 0, 0), Vector4f(1, 1, 1, 1)}), m_Observer.m_Vectors);
    EXPECT_EQ(1u, CountCalls("DrawBuffersStereoAware"));
    // The vertex ring holds the plain quad (x 0 .. 1) then the mirrored one (x 4 .. 5).
    GfxBuffer* ring = nullptr;
    // Takes the first live vertex buffer with room for both quads, 8 * 24 = 192 bytes, since the
    // ring is not exposed by name.
    for (GfxBuffer* buffer : m_Observer.m_LiveBuffers)
        if (static_cast<RecordingGfxBuffer*>(buffer)->m_Bytes.size() >= 8 * 24 && ring == nullptr &&
            (buffer->GetDesc().usage & kGfxBufferTargetVertex) != 0)
            ring = buffer;
    ASSERT_NE(nullptr, ring);
    const std::vector<uint8_t>& bytes = static_cast<RecordingGfxBuffer*>(ring)->m_Bytes;
    std::vector<float> xs;
    for (int v = 0; v < 8; ++v)
    {
        float x;
        std::memcpy(&x, bytes.data() + v * 24, 4);
        xs.push_back(x);
    }
    // The mirrored quad's x values 0, 1, 0, 1 become 0, -1, 0, -1 about its left-edge pivot, and
    // the position adds 5. The vertex order is kept, so each pair runs from high to low.
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 5, 4, 5, 4}), xs);
}
