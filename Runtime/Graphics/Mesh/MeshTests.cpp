// Meshes: the data model and copy-on-write, editing, the stored form and its older forms, the
// checks of read geometry, and the mesh filter, with a small component standing for the mesh's
// users and the filter's renderer.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshScriptBindings.h"
#include "Runtime/Graphics/Mesh/MeshTransfer.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// Stands for a mesh renderer: a mesh user that records the mesh messages and holds the mesh the
// filter gives it.
class MeshUserRecorder : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(MeshUserRecorder, Vuzad::Component)
    explicit MeshUserRecorder(MemLabelId label)
        : Vuzad::Component(label)
        , node(this)
    {
    }
    // Runs through the initializeClass hook set in RegisterClass. One callback per message is
    // registered against this class's type, so a recorder hears a message without overriding
    // anything.
    static void InitializeClass()
    {
        for (const MessageIdentifier* message : {&kDidModifyMeshDelete, &kDidModifyMeshBounds, &kDidModifyMesh, &kMeshFilterChanged})
            GetMessageHandler().RegisterMessageCallback(
                GetClassTypeStatic(),
                *message,
                [](Object* receiver, int32_t index, MessageData&) {
                    // The callback is handed only the message's index, so the name is looked up
                    // from it. That is why the tests compare against strings such as
                    // "OnDidModifyMesh".
                    static_cast<MeshUserRecorder*>(receiver)->received.push_back(GetMessageByIndex(index).messageName);
                },
                message->parameterType);
    }

    // The link that Mesh::AddObjectUser puts into a mesh's user list. It is built with this
    // component as its object, so the list leads back to the receiver.
    ListNode<Object> node;
    // Message names in order of arrival. Nothing empties it but the tests, which clear it when
    // they want to see only what a later step sends.
    std::vector<std::string> received;
    // Written only through the setter in kRecorderAsRenderer, so its value shows what the filter
    // last assigned.
    InstanceID mesh = kInstanceIDNone;
    // Counts setter calls and not changes of mesh, so a repeated assignment of the same mesh would
    // still show as a second set.
    int32_t meshSets = 0;
};
VZ_DEFINE_OBJECT_CLASS(MeshUserRecorder)

void MeshUserRecorder::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<MeshUserRecorder>(row, false);
    // The hook has to be in place before the registration is handed over, otherwise the class
    // would be registered without its message callbacks.
    registration.initializeClass = &MeshUserRecorder::InitializeClass;
    RegisterClassType(registration);
}

namespace
{
// The tests produce recorders by their type and never register the class themselves, so they
// depend on this registration having run first.
StaticInitCleanupRegistration s_Registration(
    [](void*) {
        MeshUserRecorder::RegisterClass({"Tests", "MeshUserRecorder", 1999000301, ""});
    },
    nullptr, 1);

// The three functions find the renderer on a game object, read its mesh and set its mesh. The
// casts rely on being handed a component that the first function found, because they do not check
// the type.
const MeshFilterRendererInterface kRecorderAsRenderer = {
    [](GameObject& gameObject) -> Vuzad::Component* { return gameObject.QueryComponent<MeshUserRecorder>(); },
    [](Vuzad::Component& renderer) { return static_cast<MeshUserRecorder&>(renderer).mesh; },
    [](Vuzad::Component& renderer, InstanceID mesh) {
        static_cast<MeshUserRecorder&>(renderer).mesh = mesh;
        ++static_cast<MeshUserRecorder&>(renderer).meshSets;
    },
};

// Keeps only the text of each entry, so a comparison covers the number, order and wording of the
// messages but not their severity.
std::vector<std::string> Messages(const ScopedLogCapture& capture)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

// Each object made through the helpers is noted by its instance ID and destroyed in TearDown, so a
// test body need not clean up after itself, even when an assertion ends it early.
class MeshTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Going by ID and not by pointer lets a test destroy an object itself: the lookup then
        // finds nothing and the entry is skipped, where a stored pointer would dangle.
        for (InstanceID id : m_Created)
            if (Object* object = InstanceIDToObjectNoRead(id, true))
                DestroySingleObject(object);
    }
    Mesh& NewMesh(const char* name = "Quad")
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        mesh->SetName(name);
        m_Created.push_back(mesh->GetInstanceID());
        return *mesh;
    }
    template<typename T>
    T& NewObject()
    {
        // No ID is asked for, so the one the object ended up with is read back from it for
        // TearDown.
        T* object = static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        m_Created.push_back(object->GetInstanceID());
        return *object;
    }
    // A mesh of n vertices at (i, 0, 0) with the triangles as sub-mesh 0.
    Mesh& NewMeshWith(uint32_t n, const std::vector<uint32_t>& triangles)
    {
        Mesh& mesh = NewMesh();
        std::vector<Vector3f> positions;
        for (uint32_t i = 0; i < n; ++i)
            positions.push_back(Vector3f(float(i), 0.0f, 0.0f));
        // The vertices have to come first: SetIndices refuses indices that lie outside the current
        // vertex count, and a new mesh has no vertices.
        mesh.SetVertices(positions.data(), n);
        // An empty triangle list passes a count of 0, which must also succeed. The last argument
        // is the base vertex.
        EXPECT_TRUE(mesh.SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTopologyTriangles, true, 0));
        return mesh;
    }
    static std::vector<uint32_t> Indices(const Mesh& mesh, int32_t subMesh)
    {
        std::vector<uint32_t> indices;
        mesh.GetIndices(indices, subMesh, false);
        return indices;
    }
    std::vector<InstanceID> m_Created;
};
}

// ------------------------------------------------------------------------------------------
// Data model

TEST_F(MeshTest, ANewMeshHasOneEmptySubMeshSixteenBitIndicesZeroBoundsAndBothDirtyBits)
{
    Mesh& mesh = NewMesh();
    EXPECT_EQ(1, mesh.GetSubMeshCount());
    EXPECT_EQ(kIndexFormat16, mesh.GetIndexFormat());
    EXPECT_EQ(AABB::zero, mesh.GetBounds());
    EXPECT_EQ(Mesh::kVertexDataDirty | Mesh::kIndexDataDirty, mesh.GetDirtyFlags());
    EXPECT_TRUE(mesh.IsReadable());
    EXPECT_EQ(0u, mesh.GetVertexCount());
    EXPECT_NE(0u, mesh.GetMeshID());
}

TEST_F(MeshTest, AnEditUnderTwoRenderReferencesCopiesTheBlockAndLeavesTheOldOneIntact)
{
    Mesh& mesh = NewMeshWith(3, {0, 1, 2});
    SharedMeshData* first = mesh.AcquireSharedMeshData();
    SharedMeshData* second = mesh.AcquireSharedMeshData();
    ASSERT_EQ(first, second);
    // One reference belongs to the mesh itself and two to the calls above.
    EXPECT_EQ(3, first->GetRefCount());
    const Vector3f moved[3] = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
    mesh.SetVertices(moved, 3);
    SharedMeshData* now = mesh.AcquireSharedMeshData();
    EXPECT_NE(first, now);
    // The mesh's own reference and the one just acquired; the new block takes over none of the old
    // one's references.
    EXPECT_EQ(2, now->GetRefCount());
    now->Release();
    EXPECT_EQ(2, first->GetRefCount()) << "only the two render references hold the old block";
    Vector3f old;
    // NewMeshWith put vertex 2 at (2, 0, 0) and the edit moves it to (7, 7, 7), so reading 2 here
    // shows that the edit did not write into the old block.
    std::memcpy(&old, first->m_VertexData.GetChannelPointer(kVertexAttrPosition, 2), sizeof(old));
    EXPECT_EQ(2.0f, old.x);
    // Only vertices were edited, yet the copy has to carry the index buffer along, or the mesh
    // would lose its triangles.
    EXPECT_EQ(first->m_IndexBuffer.size(), mesh.GetIndexBuffer().size());
    // The test gives back both references it took. The mesh now holds the other block, so nothing
    // else keeps this one.
    first->Release();
    second->Release();
}

TEST_F(MeshTest, AMetricOfAnotherUVSetLogsTheMeshNameAndAnswersOne)
{
    Mesh& mesh = NewMesh("Rock");
    mesh.SetMeshMetric(1, 3.0f);
    ScopedLogCapture capture;
    // UV set 1 holds the metric, so asking for set 2 gives the fallback of 1 with a message. The
    // next query, for set 1, must add no second message.
    EXPECT_EQ(1.0f, mesh.GetMeshMetric(2));
    EXPECT_EQ(3.0f, mesh.GetMeshMetric(1));
    EXPECT_EQ(std::vector<std::string>{"Invalid uvSetIndex 2 for GetMeshMetric on Rock"}, Messages(capture));
}

TEST_F(MeshTest, DestroyingAUsedMeshTellsEachUserOnceAndUnlinksThem)
{
    Mesh& mesh = NewMesh();
    MeshUserRecorder& a = NewObject<MeshUserRecorder>();
    MeshUserRecorder& b = NewObject<MeshUserRecorder>();
    mesh.AddObjectUser(a.node);
    mesh.AddObjectUser(b.node);
    const Vector3f point(1, 2, 3);
    mesh.SetVertices(&point, 1);
    // One vertex edit sends two messages, the change of the mesh before the change of its bounds.
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh", "OnDidModifyMeshBounds"}), a.received);
    // Cleared so that the checks below see only what the destruction sends.
    a.received.clear();
    b.received.clear();
    DestroySingleObject(&mesh);
    EXPECT_EQ(std::vector<std::string>{"OnDidModifyMeshDelete"}, a.received);
    EXPECT_EQ(std::vector<std::string>{"OnDidModifyMeshDelete"}, b.received);
    // Both nodes must be off the list once the mesh is gone, because the recorders outlive it and
    // are destroyed later in TearDown.
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_FALSE(b.node.IsInList());
}

TEST_F(MeshTest, PrimitiveCountsAndDrawRangesFollowTheTopology)
{
    // Leftover indices are dropped: with topology 2, ten indices hold two whole groups of four,
    // which make 4 triangles, and with topology 3, five indices make 2 pairs. Topologies 1 and 4
    // subtract from the count, so 1 and 0 indices must give 0 and not wrap around. The unknown
    // topology 6 also gives 0.
    const struct
    {
        uint32_t indices;
        int32_t topology;
        uint32_t primitives;
    } cases[] = {{9, 0, 3}, {1, 1, 0}, {5, 1, 3}, {10, 2, 4}, {5, 3, 2}, {0, 4, 0}, {3, 4, 2}, {4, 5, 4}, {4, 6, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.primitives, GetMeshPrimitiveCount(c.indices, c.topology)) << c.indices << " " << c.topology;

    Mesh& mesh = NewMeshWith(4, {});
    mesh.SetSubMeshCount(2, false);
    const uint32_t quad[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh.SetIndices(quad, 4, 0, kPrimitiveTopologyQuads, false, 0));
    ASSERT_TRUE(mesh.SetIndices(quad, 4, 1, kPrimitiveTopologyTriangleStrip, false, 0));
    mesh.UploadMeshData(false); // no device: the triangle-list ranges are not made
    // Quads are reported as triangles, even when the caller does not ask for a triangle list.
    const DrawBuffersRange quads = mesh.GetSubMeshDrawRange(0, false);
    EXPECT_EQ(uint32_t(kPrimitiveTopologyTriangles), quads.topology);
    const DrawBuffersRange strip = mesh.GetSubMeshDrawRange(1, false);
    EXPECT_EQ(uint32_t(kPrimitiveTopologyTriangleStrip), strip.topology);
    // The four quad indices in front take 4 x 2 bytes, so the strip starts at byte 8.
    EXPECT_EQ(8u, strip.firstIndexByte);
    EXPECT_EQ(4u, strip.indexCount);
    // The same strip, this time with the flag that asks for a triangle list.
    EXPECT_EQ(uint32_t(kPrimitiveTopologyTriangles), mesh.GetSubMeshDrawRange(1, true).topology);
}

// ------------------------------------------------------------------------------------------
// Editing

TEST_F(MeshTest, TooFewVerticesForTheTrianglesAreRefusedAndEnoughAreTaken)
{
    // The highest index is 5, so any new vertex array needs at least six entries.
    Mesh& mesh = NewMeshWith(6, {0, 1, 5});
    const Vector3f three[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    {
        ScopedLogCapture capture;
        mesh.SetVertices(three, 3);
        EXPECT_EQ(std::vector<std::string>{"Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
                                           "triangles array."},
                  Messages(capture));
    }
    // The refusal comes before anything is changed, so the mesh keeps all six vertices and not a
    // part of the new array.
    EXPECT_EQ(6u, mesh.GetVertexCount());
    std::vector<Vector3f> six(6, Vector3f(1, 2, 3));
    mesh.SetVertices(six.data(), 6);
    std::vector<Vector3f> read(6);
    mesh.GetVertices(read.data());
    EXPECT_EQ(2.0f, read[5].y);
}

TEST_F(MeshTest, GrowingAMeshWithColoursAndNormalsGivesOpaqueColoursAndZeroNormals)
{
    Mesh& mesh = NewMeshWith(4, {});
    const std::vector<ColorRGBA32> colours(4, ColorRGBA32(10, 20, 30, 40));
    const std::vector<Vector3f> normals(4, Vector3f(0, 1, 0));
    mesh.SetColors32(colours.data(), 4);
    mesh.SetNormals(normals.data(), 4);
    const std::vector<Vector3f> positions(6, Vector3f(1, 1, 1));
    mesh.SetVertices(positions.data(), 6);
    std::vector<ColorRGBA32> readColours(6);
    std::vector<Vector3f> readNormals(6);
    mesh.GetColors32(readColours.data());
    mesh.GetNormals(readNormals.data());
    // Vertex 3 is the last of the old ones. Its colour must survive the move to the larger vertex
    // block.
    EXPECT_EQ(10, readColours[3].r);
    // Vertices 4 and 5 never had a colour or a normal supplied, so these values are the fill for
    // the new part: all bytes 0xFF for colours, zero for normals.
    for (int v = 4; v < 6; ++v)
    {
        EXPECT_EQ(0xFF, readColours[v].r);
        EXPECT_EQ(0xFF, readColours[v].a);
        EXPECT_EQ(0.0f, readNormals[v].y);
    }
    EXPECT_EQ(1.0f, readNormals[3].y);
}

TEST_F(MeshTest, ChannelArraysOfAnotherLengthAreRefusedAndNullOnesRemoveTheChannel)
{
    Mesh& mesh = NewMeshWith(4, {});
    const std::vector<Vector3f> five(5, Vector3f(0, 0, 1));
    {
        ScopedLogCapture capture;
        mesh.SetNormals(five.data(), 5);
        // Eight floats are four pairs while the call below claims five, so the length has to be
        // checked before any data is copied.
        const float uv[8] = {};
        // The UV set is counted from 0 but named from 1 in the message: set 1 is "uv2", next to
        // set 0, which is plain "uv".
        mesh.SetUv(1, uv, 2, 5);
        EXPECT_EQ((std::vector<std::string>{"Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                                            "Mesh.uv2 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."}),
                  Messages(capture));
    }
    // The vector holds five normals, but only the count passed matters, and four matches the
    // vertex count.
    mesh.SetNormals(five.data(), 4);
    EXPECT_TRUE(MeshScripting::HasChannel(mesh, kVertexAttrNormal));
    mesh.SetNormals(nullptr, 0);
    EXPECT_FALSE(MeshScripting::HasChannel(mesh, kVertexAttrNormal));
    // A channel number below zero is answered with false and not used as a shift or an index.
    EXPECT_FALSE(MeshScripting::HasChannel(mesh, -1));
    ScopedLogCapture capture;
    // Room for four vertices of five floats, so the data itself is long enough and only the
    // arguments are out of range: UV set 8 in the first call, five components in the second. Both
    // calls are ignored without a message.
    const float uv[20] = {};
    mesh.SetUv(8, uv, 2, 4);
    mesh.SetUv(0, uv, 5, 4);
    EXPECT_TRUE(capture.GetEntries().empty());
    // Only the positions remain: the normals were removed above and none of the refused UV calls
    // left a channel behind.
    EXPECT_EQ(1u << kVertexAttrPosition, mesh.GetChannelMask());
}

TEST_F(MeshTest, IndexSettingChecksCountsAndRangesAndPacksLaterSubMeshes)
{
    Mesh& mesh = NewMeshWith(8, {0, 1, 2});
    mesh.SetSubMeshCount(2, false);
    const uint32_t second[3] = {3, 4, 5};
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, kPrimitiveTopologyTriangles, false, 0));
    const uint32_t four[4] = {0, 1, 2, 3};
    // With eight vertices the last valid index is 7, so 8 is the smallest one that must be
    // refused.
    const uint32_t far[3] = {0, 1, 8};
    const struct
    {
        const uint32_t* indices;
        uint32_t count;
        int32_t subMesh;
        int32_t topology;
        const char* message;
    } refused[] = {
        {four, 4, 0, kPrimitiveTopologyTriangles, "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {far,
         3,
         0,
         kPrimitiveTopologyTriangles,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 8"},
        {four, 3, 2, kPrimitiveTopologyTriangles, "Failed setting triangles. Submesh index is out of bounds."},
        {nullptr, 3, 0, kPrimitiveTopologyTriangles, "failed setting triangles. triangles is NULL"},
    };
    // Each case breaks one rule and must return false with exactly one message. The sub-meshes
    // have to stay as they were, since the checks after the loop build on them.
    for (const auto& c : refused)
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(mesh.SetIndices(c.indices, c.count, c.subMesh, c.topology, false, 0));
        EXPECT_EQ(std::vector<std::string>{c.message}, Messages(capture));
    }
    const uint32_t six[6] = {0, 1, 2, 2, 1, 7};
    ASSERT_TRUE(mesh.SetIndices(six, 6, 0, kPrimitiveTopologyTriangles, false, 0));
    // Sub-mesh 0 goes from 3 to 6 indices, so the start of sub-mesh 1 moves from byte 6 to byte
    // 12. Its indices move with it, as the next check shows.
    EXPECT_EQ(12u, mesh.GetSubMesh(1).firstByte) << "moved by 3 x the index size";
    EXPECT_EQ((std::vector<uint32_t>{3, 4, 5}), Indices(mesh, 1));
    EXPECT_EQ(0u, mesh.GetSubMesh(0).firstVertex);
    EXPECT_EQ(8u, mesh.GetSubMesh(0).vertexCount) << "0 .. 7";
    // Sub-mesh 1 is the last one, so growing it from 3 to 4 indices changes neither its start nor
    // the data of sub-mesh 0.
    EXPECT_TRUE(mesh.SetIndices(four, 4, 1, kPrimitiveTopologyQuads, false, 0));
    EXPECT_EQ(12u, mesh.GetSubMesh(1).firstByte);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 7}), Indices(mesh, 0));
}

TEST_F(MeshTest, StripsAndQuadsBecomeTriangleLists)
{
    const uint16_t strip[6] = {0, 1, 2, 2, 3, 4};
    std::vector<uint32_t> out;
    AppendStripAsTriangles16(strip, 6, out);
    // The windows of the strip are (0,1,2), (1,2,2), (2,2,3) and (2,3,4). The middle two repeat an
    // index and are left out. The last starts at an odd position, so its first two indices are
    // swapped to keep the winding, which gives 3,2,4.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 2, 4}), out);
    EXPECT_EQ(2u, StripTriangleCount16(strip, 6));
    // Fewer than three indices make no triangle, and the count must not wrap below zero.
    EXPECT_EQ(0u, StripTriangleCount16(strip, 2));

    Mesh& mesh = NewMeshWith(6, {});
    mesh.SetSubMeshCount(3, false);
    const uint32_t quad[4] = {0, 1, 2, 3};
    const uint32_t stripIndices[6] = {0, 1, 2, 2, 3, 4};
    const uint32_t line[2] = {0, 1};
    // The base vertex of 1 is kept beside the indices and not added to them, so the two reads
    // below can give the same quad with and without it.
    ASSERT_TRUE(mesh.SetIndices(quad, 4, 0, kPrimitiveTopologyQuads, false, 1));
    ASSERT_TRUE(mesh.SetIndices(stripIndices, 6, 1, kPrimitiveTopologyTriangleStrip, false, 0));
    ASSERT_TRUE(mesh.SetIndices(line, 2, 2, kPrimitiveTopologyLines, false, 0));
    std::vector<uint32_t> triangles;
    ASSERT_TRUE(mesh.GetTriangles(triangles, 0, false));
    // The quad 0,1,2,3 is split along its 0-2 diagonal, and the base vertex is left out because
    // the last argument is false.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), triangles);
    ScopedLogCapture capture;
    // Reads the whole mesh into a vector that still holds the six indices from above. The result
    // replaces them and is not appended.
    mesh.GetTriangles(triangles);
    // The quad appears with 1 added to each index, then the strip as two triangles with its base
    // vertex of 0.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 1, 3, 4, 0, 1, 2, 3, 2, 4}), triangles) << "base vertex applied, the lines left out";
    EXPECT_EQ(std::vector<std::string>{"Failed getting triangles. Submesh topology is lines or points."}, Messages(capture));
}

TEST_F(MeshTest, SubMeshCountsAppendEmptiesAtTheEndOrCutTheIndexData)
{
    Mesh& mesh = NewMeshWith(3, {0, 1, 2});
    mesh.SetSubMeshCount(3, false);
    ASSERT_EQ(3, mesh.GetSubMeshCount());
    // The three existing indices take 6 bytes. Both added sub-meshes start at that end, so they
    // are empty but still point to a valid place in the index buffer.
    EXPECT_EQ(6u, mesh.GetSubMesh(1).firstByte);
    EXPECT_EQ(6u, mesh.GetSubMesh(2).firstByte);
    EXPECT_EQ(0u, mesh.GetSubMesh(2).indexCount);
    // Zero sub-meshes is a valid count, unlike Clear, which leaves one.
    mesh.SetSubMeshCount(0, false);
    EXPECT_EQ(0, mesh.GetSubMeshCount());
    EXPECT_TRUE(mesh.GetIndexBuffer().empty());
}

TEST_F(MeshTest, ClearingLeavesOneEmptySubMeshAndKeepsTheBoundsAndOptionallyTheChannels)
{
    for (const bool keepLayout : {true, false})
    {
        Mesh& mesh = NewMeshWith(3, {0, 1, 2});
        const std::vector<Vector3f> normals(3, Vector3f(0, 1, 0));
        mesh.SetNormals(normals.data(), 3);
        const AABB bounds = mesh.GetBounds();
        mesh.Clear(keepLayout);
        EXPECT_EQ(0u, mesh.GetVertexCount());
        // With the layout kept, the mesh has no vertices but still names its position and normal
        // channels; without it the mask is empty.
        EXPECT_EQ(keepLayout ? (1u << kVertexAttrPosition | 1u << kVertexAttrNormal) : 0u, mesh.GetChannelMask());
        EXPECT_EQ(1, mesh.GetSubMeshCount());
        EXPECT_EQ(0u, mesh.GetSubMesh(0).indexCount);
        // Clear does not recompute the bounds, so they still describe the removed vertices.
        // Setting an empty vertex array does reset them, as the bounds test shows.
        EXPECT_EQ(bounds, mesh.GetBounds());
    }
}

TEST_F(MeshTest, BoundsSkipNaNComponentsAndAreZeroWithoutVertices)
{
    Mesh& mesh = NewMesh();
    const Vector3f points[2] = {{-1, std::nanf(""), 2}, {3, 4, 6}};
    mesh.SetVertices(points, 2);
    // The NaN removes only the y of the first point. x runs from -1 to 3 and z from 2 to 6, which
    // gives centres 1 and 4 with extents of 2. y has the single value 4, so its extent is 0.
    EXPECT_EQ(AABB(Vector3f(1, 4, 4), Vector3f(2, 0, 2)), mesh.GetBounds());
    mesh.SetVertices(nullptr, 0);
    EXPECT_EQ(AABB::zero, mesh.GetBounds());
}

TEST_F(MeshTest, ChannelsReadAsFloatsWhateverTheirStoredFormatAndUnsupportedSettersOnlyLog)
{
    Mesh& mesh = NewMeshWith(2, {});
    ChannelFormatTable formats = kDefaultChannelFormats;
    // Normals are stored as four signed bytes here, in a copy of the default table, so the other
    // channels keep their usual formats.
    formats.entries[kVertexAttrNormal] = {kChannelFormatSNorm8, 4};
    mesh.AddChannels(1u << kVertexAttrNormal, formats);
    int8_t* normal = reinterpret_cast<int8_t*>(mesh.GetVertexData().GetChannelPointer(kVertexAttrNormal, 1));
    normal[0] = 127;
    normal[1] = -127;
    std::vector<float> read(2 * 3);
    // Asks for three floats per vertex from a channel that stores four components, so both the
    // format and the count are converted.
    mesh.ExtractChannel(kVertexAttrNormal, {kChannelFormatFloat, 3}, read.data());
    // Three floats per vertex put vertex 1 at index 3. The stored 127 reads as 1 and -127 as -1.
    EXPECT_EQ(1.0f, read[3]);
    EXPECT_EQ(-1.0f, read[4]);
    const uint32_t before = mesh.GetChannelMask();
    ScopedLogCapture capture;
    const float weights[8] = {};
    // Blend weights cannot be set through this call. It logs and returns, and the mask checked
    // below shows that no empty channel was added.
    MeshScripting::SetArrayForChannel(mesh, kVertexAttrBlendWeights, 0, 4, weights, 2);
    EXPECT_EQ(std::vector<std::string>{"Mesh component setting not implemented"}, Messages(capture));
    EXPECT_EQ(before, mesh.GetChannelMask());
}

TEST_F(MeshTest, CPUDataThatReachedNoDeviceIsKeptWhenTheMeshStopsBeingReadable)
{
    Mesh& mesh = NewMeshWith(3, {0, 1, 2});
    mesh.UploadMeshData(true); // no device in these tests
    EXPECT_FALSE(mesh.IsReadable());
    // Without a device, the CPU copy is the only one there is. Dropping it because the mesh is no
    // longer readable would lose the geometry.
    EXPECT_NE(nullptr, mesh.GetVertexData().GetDataPtr());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Indices(mesh, 0));
    // The dirty bits stay set because nothing was uploaded. The mask keeps other flags out of the
    // comparison.
    EXPECT_EQ(Mesh::kVertexDataDirty | Mesh::kIndexDataDirty, mesh.GetDirtyFlags() & 3);
}

// ------------------------------------------------------------------------------------------
// Stored form

namespace
{
// An older stored mesh: the fields a test gives, of the given version.
struct OldMesh
{
    // Stores the record under the type name of the real class, so that a Mesh can be read from it.
    static constexpr const char* kSerializedTypeName = "Mesh";
    int32_t version = 10;
    std::vector<SubMesh> subMeshes;
    int32_t indexFormat = 0;
    std::vector<uint8_t> indexBuffer;
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uv;
    std::vector<BoneWeights4> skin;
    // Not owned: the vertex data has to live until the record has been stored.
    VertexData* vertexData = nullptr;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(indexFormat, "m_IndexFormat");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        // An empty array is left out of the stored form altogether. The reader then meets a
        // missing field, as in a mesh that never had it, and not a field of length zero.
        if (!vertices.empty())
            transfer.Transfer(vertices, "m_Vertices");
        if (!uv.empty())
            transfer.Transfer(uv, "m_UV");
        if (!skin.empty())
            transfer.Transfer(skin, "m_Skin");
        if (vertexData != nullptr)
            transfer.Transfer(*vertexData, "m_VertexData");
    }
};

// The first version of a sub-mesh, which has a strip flag where later ones have a topology.
struct OldSubMesh
{
    static constexpr const char* kSerializedTypeName = "SubMesh";
    uint32_t firstByte = 0, indexCount = 0, isTriStrip = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

// A mesh record that sets no version of its own and holds sub-meshes in the old layout.
struct OldStripMesh
{
    static constexpr const char* kSerializedTypeName = "Mesh";
    std::vector<OldSubMesh> subMeshes;
    // The 16-bit indices 0, 1, 2, 3 with the low byte first, enough for the longer of the two
    // sub-meshes in the test.
    std::vector<uint8_t> indexBuffer{0, 0, 1, 0, 2, 0, 3, 0};
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
    }
};

// Holds the mesh reference only under the older field name, so a filter can get its mesh in no
// other way.
struct OldMeshFilter
{
    static constexpr const char* kSerializedTypeName = "MeshFilter";
    PPtr<Mesh> lodMesh;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lodMesh, "m_LodMesh");
    }
};
}

TEST_F(MeshTest, TheStoredFormReadsBackInBothReaders)
{
    Mesh& source = NewMeshWith(4, {0, 1, 2, 0, 2, 3});
    const std::vector<Vector2f> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    source.SetUv(0, &uv[0].x, 2, 4);
    source.SetKeepIndices(true);
    source.SetMeshMetric(1, 2.5f);
    const serialize_test::StoredForm form = serialize_test::StoreObject(source);
    Mesh& tolerant = NewMesh();
    serialize_test::ReadObjectTolerantly(form, tolerant);
    Mesh& binary = NewMesh();
    // Reads the same bytes straight through, without the tolerant reader's matching of fields, so
    // the order of the fields in the mesh's transfer has to agree between writing and reading.
    serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { binary.VirtualRedirectTransfer(t); });
    for (Mesh* read : {&tolerant, &binary})
    {
        EXPECT_STREQ("Quad", read->GetName());
        EXPECT_EQ(source.GetChannelMask(), read->GetChannelMask());
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), Indices(*read, 0));
        EXPECT_EQ(source.GetBounds(), read->GetBounds());
        EXPECT_EQ(source.GetSubMesh(0).localAABB, read->GetSubMesh(0).localAABB);
        EXPECT_TRUE(read->GetKeepIndices());
        EXPECT_EQ(2.5f, read->GetMeshMetric(1));
        std::vector<Vector2f> readUv(4);
        read->GetUv(0, &readUv[0].x, 2);
        EXPECT_EQ(1.0f, readUv[2].y);
        // Read geometry has not reached a device yet, so both halves must be marked for upload.
        EXPECT_EQ(Mesh::kVertexDataDirty | Mesh::kIndexDataDirty, read->GetDirtyFlags() & 3);
    }
}

TEST_F(MeshTest, AVersionFiveMeshWithoutNormalsLoadsPositionAndFirstTexCoord)
{
    OldMesh old;
    old.version = 5;
    old.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    old.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Mesh& mesh = NewMesh();
    serialize_test::ReadObjectTolerantly(serialize_test::Store(old), mesh);
    EXPECT_EQ(4u, mesh.GetVertexCount());
    // The record has no normals, and the loader must not add an empty channel for them.
    EXPECT_EQ(1u << kVertexAttrPosition | 1u << kVertexAttrTexCoord0, mesh.GetChannelMask());
    std::vector<Vector2f> uv(4);
    mesh.GetUv(0, &uv[0].x, 2);
    EXPECT_EQ(1.0f, uv[2].x);
}

TEST_F(MeshTest, AVersionEightSkinOfAnotherLengthIsDroppedWithItsMessage)
{
    Mesh& positions = NewMeshWith(4, {});
    VertexData vertexData;
    // The record needs vertex data with four vertices, so that only the skin's length can be
    // wrong.
    vertexData.CopyWithChannels(0, positions.GetVertexData(), positions.GetChannelMask());
    // Three entries do not match the four vertices, four do. The vertex data itself must load in
    // both cases.
    for (const size_t skinCount : {size_t(3), size_t(4)})
    {
        OldMesh old;
        old.version = 8;
        // Each vertex hangs with full weight on bone 2, which the check at the end reads back.
        old.skin.resize(skinCount, BoneWeights4{{1, 0, 0, 0}, {2, 0, 0, 0}});
        old.vertexData = &vertexData;
        Mesh& mesh = NewMesh();
        ScopedLogCapture capture;
        serialize_test::ReadObjectTolerantly(serialize_test::Store(old), mesh);
        EXPECT_EQ(4u, mesh.GetVertexCount());
        EXPECT_EQ(skinCount == 3 ? std::vector<std::string>{"Serialized bone weights have unexpected size"} : std::vector<std::string>{},
                  Messages(capture));
        EXPECT_EQ(skinCount == 4, mesh.HasBoneWeights());
        if (skinCount == 4)
        {
            BoneWeights4 last;
            // Copies a whole record from the start of the weights, so the bone indices must lie
            // directly behind them in the vertex.
            std::memcpy(&last, mesh.GetVertexData().GetChannelPointer(kVertexAttrBlendWeights, 3), sizeof(last));
            EXPECT_EQ(2, last.boneIndex[0]);
            EXPECT_EQ(1.0f, last.weight[0]);
        }
    }
}

TEST_F(MeshTest, ByteSwappedSixteenBitIndicesReadInTheEngineOrder)
{
    OldMesh old;
    old.subMeshes.resize(1);
    old.subMeshes[0].indexCount = 2;
    // The indices 1 and 2 with the high byte first. Read in the other order they would be 256 and
    // 512.
    old.indexBuffer = {0x00, 0x01, 0x00, 0x02};
    serialize_test::StoredForm form = serialize_test::Store(old);
    // Every number in the other byte order: the four-byte words before the index bytes.
    const size_t indexBytesAt = form.bytes.size() - 4;
    // This works only because the index bytes are the last field and everything before them is
    // made of four-byte words. The record leaves out its optional arrays, so nothing follows the
    // indices.
    for (size_t at = 0; at + 4 <= indexBytesAt; at += 4)
        std::reverse(form.bytes.begin() + long(at), form.bytes.begin() + long(at) + 4);
    Mesh& mesh = NewMesh();
    // The index buffer is stored as plain bytes, so swapping the numbers of the stream does not
    // touch it. The mesh has to swap each 16-bit index itself.
    serialize_test::ReadObjectTolerantly(form, mesh, kTransferSwapEndianess);
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), Indices(mesh, 0));
}

// The upload marks what dynamic batching may read: packed single-stream vertices with 16-bit
// indices batch; 32-bit indices and skinned vertices never do.
TEST_F(MeshTest, TheUploadMarksSixteenBitUnskinnedMeshesBatchableAndBlocksTheOthers)
{
    // Uploads the mesh and returns its two flags, batchable layout first and blocked second. The
    // block is released again so that the extra reference does not make a later edit copy it.
    const auto flags = [](Mesh& mesh) {
        mesh.CreateMesh();
        SharedMeshData* data = mesh.AcquireSharedMeshData();
        const std::pair<bool, bool> result{data->m_BatchableVertexLayout, data->m_BatchingBlocked};
        data->Release();
        return result;
    };
    Mesh& plain = NewMeshWith(3, {0, 1, 2});
    EXPECT_EQ(std::make_pair(true, false), flags(plain));

    OldMesh old;
    old.subMeshes.resize(1);
    old.subMeshes[0].indexCount = 3;
    old.indexFormat = kIndexFormat32;
    // Three 32-bit indices, 0, 1 and 2, with the low byte first.
    old.indexBuffer = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    old.vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    Mesh& wide = NewMesh();
    serialize_test::ReadObjectTolerantly(serialize_test::Store(old), wide);
    // Makes sure the wide format really arrived; with 16-bit indices the check below would test
    // something else.
    ASSERT_EQ(int32_t(kIndexFormat32), wide.GetIndexFormat());
    EXPECT_TRUE(flags(wide).second);

    Mesh& skinned = NewMeshWith(3, {0, 1, 2});
    // All weights are zero, since having the skin channels at all is what blocks batching.
    const BoneWeights4 weights[3] = {};
    skinned.SetBoneWeightsRaw(weights, 3);
    EXPECT_TRUE(flags(skinned).second);
}

TEST_F(MeshTest, StoredRecordsHaveTheirBinarySizesAndVersionOneStripsTheirTopology)
{
    MeshBlendShape shape;
    // The stored size of a blend shape is fixed at 12 bytes. A field added to its transfer would
    // shift everything behind it in the binary form.
    EXPECT_EQ(12u, serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(shape, "Base"); }).size());

    OldStripMesh old;
    // Start byte, index count and strip flag. Both sub-meshes share the same index bytes, and only
    // the flag decides between strip and list.
    old.subMeshes = {{0, 4, 1}, {0, 3, 0}};
    Mesh& mesh = NewMesh();
    serialize_test::ReadObjectTolerantly(serialize_test::Store(old), mesh);
    ASSERT_EQ(2, mesh.GetSubMeshCount());
    EXPECT_EQ(kPrimitiveTopologyTriangleStrip, mesh.GetSubMesh(0).topology);
    EXPECT_EQ(kPrimitiveTopologyTriangles, mesh.GetSubMesh(1).topology);
}

TEST_F(MeshTest, ReadSubMeshesOutsideTheIndexBufferAreClampedOrDroppedNamingTheMesh)
{
    OldMesh old;
    old.indexBuffer.resize(14); // seven 16-bit indices
    old.subMeshes.resize(5);
    old.subMeshes[0].indexCount = 3;
    old.subMeshes[1] = old.subMeshes[0];
    old.subMeshes[1].firstByte = 6;
    old.subMeshes[1].indexCount = 6; // four fit: clamped to the three of one triangle
    old.subMeshes[2].firstByte = 20; // past the end: dropped
    old.subMeshes[2].indexCount = 3;
    old.subMeshes[3].firstByte = 3; // not on an index: dropped
    old.subMeshes[3].indexCount = 1;
    old.subMeshes[4].firstByte = 40; // no indices: nothing to read, kept as it is
    serialize_test::StoredForm form = serialize_test::Store(old);
    Mesh& mesh = NewMesh("Broken");
    ScopedLogCapture capture;
    serialize_test::ReadObjectTolerantly(form, mesh);
    // The messages use the stored positions: sub-mesh 3 is still called 3 although sub-mesh 2 was
    // dropped before it. Sub-meshes 0 and 4 give no message.
    EXPECT_EQ((std::vector<std::string>{"Mesh 'Broken': sub-mesh 1 has 6 indices but the index buffer holds 3 of them; it was clamped.",
                                        "Mesh 'Broken': sub-mesh 2 lies outside the index buffer and was dropped.",
                                        "Mesh 'Broken': sub-mesh 3 lies outside the index buffer and was dropped."}),
              Messages(capture));
    // Of the five stored sub-meshes 0, 1 and 4 remain, and the last of them moves up to position
    // 2.
    ASSERT_EQ(3, mesh.GetSubMeshCount());
    // Bytes 6 to 14 hold four indices, and rounding down to whole triangles leaves three.
    EXPECT_EQ(3u, mesh.GetSubMesh(1).indexCount);
    EXPECT_EQ(0u, mesh.GetSubMesh(2).indexCount);
    // This is stored sub-mesh 4, whose start of 40 lies far behind the 14 bytes of the buffer, so
    // no pointer may be formed from it.
    EXPECT_EQ(nullptr, mesh.GetSubMeshIndexData(2));
}

TEST_F(MeshTest, ReadVertexDataLargerThanItsBlockIsDroppedNamingTheMesh)
{
    VertexData claimed;
    ChannelInfo channels[kVertexAttrCount] = {};
    channels[kVertexAttrPosition] = {0, 0, kChannelFormatFloat, 3};
    // At 12 bytes per position, 100 vertices would need 1200 bytes, but the block below has only
    // 48.
    claimed.SetStoredChannels(channels, kVertexAttrCount, 3, 100); // 100 vertices
    claimed.SetDataSize(4 * 12);                                   // the bytes of 4
    // The size has to be set before this call, because the buffer is made for it.
    claimed.AllocateBuffer();
    OldMesh old;
    old.vertexData = &claimed;
    Mesh& mesh = NewMesh("Short");
    ScopedLogCapture capture;
    serialize_test::ReadObjectTolerantly(serialize_test::Store(old), mesh);
    EXPECT_EQ(std::vector<std::string>{"Mesh 'Short': the stored vertex data does not fit its channel layout and was dropped."}, Messages(capture));
    EXPECT_EQ(0u, mesh.GetVertexCount());
    // The channel layout goes together with the data, so the mesh does not claim positions it does
    // not have.
    EXPECT_EQ(0u, mesh.GetChannelMask());
}

// ------------------------------------------------------------------------------------------
// Mesh filter

namespace
{
// Puts the recorder in the renderer's place for each test. The interface is shared by the whole
// process, so the installed one is remembered and put back.
class MeshFilterTest : public MeshTest
{
protected:
    void SetUp() override
    {
        m_Installed = GetMeshFilterRendererInterface();
        SetMeshFilterRendererInterface(&kRecorderAsRenderer);
    }
    void TearDown() override
    {
        // Put back before the base class destroys the objects, so the recorder interface does not
        // remain for later tests, even after a failed assertion.
        SetMeshFilterRendererInterface(m_Installed);
        MeshTest::TearDown();
    }
    template<typename T>
    T& Add(GameObject& gameObject)
    {
        T& component = NewObject<T>();
        // The component is attached before the message goes out, so a receiver that looks for it
        // on the game object already finds it.
        gameObject.AddComponentInternal(component);
        MessageData data(&Vuzad::Component::GetClassTypeStatic(), static_cast<Object*>(&component));
        gameObject.SendMessage(kDidAddComponent, data);
        return component;
    }
    // The mesh renderer's interface, installed by its class.
    const MeshFilterRendererInterface* m_Installed = nullptr;
};
}

TEST_F(MeshFilterTest, AddingARendererAfterTheFilterGivesItTheMeshAndTellsTheComponents)
{
    Mesh& mesh = NewMesh();
    GameObject& gameObject = NewObject<GameObject>();
    MeshFilter& filter = Add<MeshFilter>(gameObject);
    // There is no renderer yet, so the filter can only keep the mesh and pass it on when one is
    // added.
    filter.SetSharedMesh(&mesh);
    MeshUserRecorder& renderer = Add<MeshUserRecorder>(gameObject);
    EXPECT_EQ(mesh.GetInstanceID(), renderer.mesh);
    EXPECT_EQ(std::vector<std::string>{"OnMeshFilterChanged"}, renderer.received);
    EXPECT_EQ(1, renderer.meshSets);
    filter.AssignMeshToRenderer();
    EXPECT_EQ(1, renderer.meshSets) << "a renderer that has the mesh is not set again";
    // Assigning again still tells the components, even though the setter was skipped.
    EXPECT_EQ(2u, renderer.received.size());
    gameObject.WillDestroyGameObject();
    // Destroying the game object takes the mesh away from the renderer again and sends the third
    // change message.
    EXPECT_EQ(kInstanceIDNone, renderer.mesh);
    EXPECT_EQ(3u, renderer.received.size());
}

// The mesh renderer itself behind the filter: added after it, it takes the filter's mesh with
// its bounds, and the game object's components hear "OnMeshFilterChanged".
TEST_F(MeshFilterTest, AMeshRendererAddedAfterTheFilterTakesItsMeshAndTheComponentsHearOfIt)
{
    ASSERT_NE(nullptr, m_Installed);
    // Undoes the exchange made in SetUp, because this test is about the real renderer. TearDown
    // then puts back the same interface.
    SetMeshFilterRendererInterface(m_Installed);
    Mesh& mesh = NewMeshWith(3, {0, 1, 2});
    GameObject& gameObject = NewObject<GameObject>();
    MeshUserRecorder& listener = Add<MeshUserRecorder>(gameObject);
    MeshFilter& filter = Add<MeshFilter>(gameObject);
    filter.SetSharedMesh(&mesh);
    // Drops what the steps so far have sent, so that the check below sees only the effect of
    // adding the renderer.
    listener.received.clear();
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    EXPECT_EQ(mesh.GetInstanceID(), renderer.GetSharedMeshID());
    EXPECT_EQ(&mesh, renderer.GetCachedMesh());
    // The vertices lie at x = 0, 1 and 2, so the centre is (1, 0, 0) and differs from that of
    // empty bounds.
    EXPECT_EQ(mesh.GetBounds().m_Center, renderer.GetRendererData().localAABB.m_Center);
    EXPECT_EQ(std::vector<std::string>{"OnMeshFilterChanged"}, listener.received);
    gameObject.WillDestroyGameObject();
    EXPECT_EQ(kInstanceIDNone, renderer.GetSharedMeshID());
    // The cached pointer has to go together with the ID, or it could outlast the mesh.
    EXPECT_EQ(nullptr, renderer.GetCachedMesh());
}

TEST_F(MeshFilterTest, AFilterStoredUnderTheOldFieldNameLoadsItsMesh)
{
    Mesh& mesh = NewMesh();
    OldMeshFilter old;
    // The reference is stored as a link to a live mesh and resolves to the same object on reading,
    // so the mesh must exist until the check.
    old.lodMesh = &mesh;
    MeshFilter& filter = NewObject<MeshFilter>();
    serialize_test::ReadObjectTolerantly(serialize_test::Store(old), filter);
    EXPECT_EQ(mesh.GetInstanceID(), filter.GetSharedMesh().GetInstanceID());
    filter.AwakeFromLoad(kAwakeFromLoadReadFromFile); // no game object: nothing to tell
}
