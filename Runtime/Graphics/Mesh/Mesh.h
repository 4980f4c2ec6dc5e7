#pragma once
// The mesh asset: vertex data and index data cut into sub-meshes in a reference-counted block that
// render nodes and jobs hold while the main thread edits (every edit makes the block private
// first), local bounds, skinning data and blend shapes, the GPU buffers of the last upload with
// the dirty bits that drive the next one, and the lists of the objects and listeners that hear of
// its changes and its destruction.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/ConstantString.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class CompressedMesh;
class MeshVertexFormat;
struct MeshUploadRequest;
class Mesh;

enum MeshTopology : int32_t
{
    kPrimitiveTopologyTriangles = 0,
    kPrimitiveTopologyTriangleStrip = 1,
    kPrimitiveTopologyQuads = 2,
    kPrimitiveTopologyLines = 3,
    kPrimitiveTopologyLineStrip = 4,
    kPrimitiveTopologyPoints = 5,
};

enum MeshIndexFormat : int32_t
{
    kIndexFormat16 = 0,
    kIndexFormat32 = 1,
};

// Primitives that indexCount indices of the topology give; none above 5.
uint32_t GetMeshPrimitiveCount(uint32_t indexCount, int32_t topology);

// Blend shapes: per-frame vertex deltas, the frames, the named channels and each frame's weight.
struct BlendShapeVertex
{
    static constexpr const char* kSerializedTypeName = "BlendShapeVertex";
    Vector3f vertex = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f tangent = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t index = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MeshBlendShape
{
    static constexpr const char* kSerializedTypeName = "MeshBlendShape";
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MeshBlendShapeChannel
{
    static constexpr const char* kSerializedTypeName = "MeshBlendShapeChannel";
    ConstantString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeData
{
    static constexpr const char* kSerializedTypeName = "BlendShapeData";
    explicit BlendShapeData(MemLabelId label)
        : vertices(label)
        , shapes(label)
        , fullWeights(label)
    {
    }
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;

    void Clear();
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A native listener of a mesh: told when the mesh is destroyed and when its bounds change.
class MeshListener
{
public:
    virtual ~MeshListener() = default;
    virtual void OnMeshDestroyed(Mesh& mesh) = 0;
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;
};

// The messages a mesh sends its users, the mesh filter's, and the sprites' two.
extern MessageIdentifier kDidModifyMeshDelete;
extern MessageIdentifier kDidModifyMeshBounds;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kMeshFilterChanged;
extern MessageIdentifier kOnSetPolygon2D;
extern MessageIdentifier kOnSpriteTilingPropertyChange;

// The collision data 3D physics keeps for a mesh; opaque here but for its out-of-date mark and
// the count of position or index changes (3D physics cooks again when it moved on).
struct MeshCollisionData
{
    bool outOfDate = false;
    uint32_t changeCount = 0;
};

class Mesh : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    enum DirtyFlags : uint8_t
    {
        kVertexDataDirty = 1,
        kIndexDataDirty = 2,
    };
    static constexpr int32_t kMaxDrawStreams = 8;

    explicit Mesh(MemLabelId label);
    ~Mesh() override;

    // A registered mesh made by code (not loaded): reset and awoken with the mode.
    static Mesh* NewMesh(AwakeFromLoadMode mode, MemLabelId label = kMemBaseObject);

    void Teardown() override;
    // The post-read hook: a streamed mesh starts reading its vertex bytes.
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The bytes of the GPU buffers.
    size_t GetExtraMemorySize() const override;

    // Accessors.
    int32_t GetSubMeshCount() const { return static_cast<int32_t>(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(int32_t index) const { return m_SharedData->m_SubMeshes[size_t(index)]; }
    int32_t GetIndexFormat() const { return m_SharedData->m_IndexFormat; }
    uint32_t GetIndexSize() const { return GetIndexFormat() == kIndexFormat32 ? 4 : 2; }
    uint32_t GetTotalIndexCount() const;
    uint32_t GetVertexCount() const { return GetVertexData().GetVertexCount(); }
    uint32_t GetChannelMask() const { return GetVertexData().GetChannelMask(); }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    const dynamic_array<uint8_t>& GetIndexBuffer() const { return m_SharedData->m_IndexBuffer; }
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_SharedData->m_BindPose; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    // 0 off, 1 low, 2 medium, 3 high: the quantisation of the stored form.
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t compression) { m_MeshCompression = compression; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetDirtyFlags() const { return m_DirtyFlags; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    BlendShapeData& GetBlendShapes() { return m_Shapes; }
    uint32_t GetMeshID() const { return m_MeshID; }
    const MeshBuffers& GetMeshBuffers() const { return m_MeshBuffers; }
    MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    const MeshCollisionData& GetCollisionData() const { return m_CollisionData; }
    // A reference the holder gives back with SharedMeshData::Release.
    SharedMeshData* AcquireSharedMeshData() const;
    // Draw range of sub-mesh index: quads as their triangle-list copy unless stripsAsList, strips
    // as theirs when stripsAsList.
    DrawBuffersRange GetSubMeshDrawRange(int32_t index, bool stripsAsList) const;
    // The sub-mesh's first index, or null when it has no index data.
    const uint8_t* GetSubMeshIndexData(int32_t index) const;
    uint32_t GetPrimitiveCount() const;
    float GetMeshMetric(int32_t uvSetIndex) const;
    void SetMeshMetric(int32_t uvSetIndex, float metric);

    // Users and listeners: intrusive nodes owned by the user; the mesh links nothing itself.
    void AddObjectUser(ListNode<Object>& node) { m_ObjectUsers.push_front(node); }
    void AddMeshListener(ListNode<MeshListener>& node) { m_MeshListeners.push_back(node); }
    bool HasObjectUsers() const { return !m_ObjectUsers.empty(); }
    // Sends message (parameter: this mesh) to every user in list order; a receiver may unlink.
    void NotifyObjectUsers(const MessageIdentifier& message);

    // Copy-on-write: gives the mesh a private block when others hold the current one.
    void UnshareMeshData();

    // Editing (MeshEditing.cpp).
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    void ResizeVertices(uint32_t vertexCount, uint32_t channelMask);
    void ResizeVertices(uint32_t vertexCount, uint32_t channelMask, uint32_t extraChannels, const ChannelFormatTable& formats);
    void AddChannels(uint32_t mask);
    void AddChannels(uint32_t mask, const ChannelFormatTable& formats);
    void RemoveChannels(uint32_t mask);
    ChannelOrder GetStreamLayoutForChannels(uint32_t mask) const;

    void SetVertices(const Vector3f* data, uint32_t count);
    void SetNormals(const Vector3f* data, uint32_t count);
    void SetTangents(const Vector4f* data, uint32_t count);
    void SetUv(int32_t uvIndex, const float* data, int32_t dimension, uint32_t count);
    void SetColors32(const ColorRGBA32* data, uint32_t count);
    void SetColors(const ColorRGBAf* data, uint32_t count);

    void GetVertices(Vector3f* out) const;
    void GetNormals(Vector3f* out) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetColors(ColorRGBAf* out) const;
    void GetUv(int32_t uvIndex, float* out, int32_t dimension) const;
    // A channel of each vertex converted to format x dimension into out (a plain array).
    void ExtractChannel(int32_t channel, ChannelFormatDimension format, void* out) const;

    // Address of the channel in vertex 0 and its stride; none for a stored form other than Float
    // x3 or more (position, normal), Float x4 (tangent) or UNorm8 x4 (colour).
    struct ChannelIterator
    {
        uint8_t* address = nullptr;
        uint32_t stride = 0;
    };
    ChannelIterator GetVertexBegin() const;
    ChannelIterator GetNormalBegin() const;
    ChannelIterator GetTangentBegin() const;
    ChannelIterator GetColorBegin() const;

    bool SetIndices(const uint32_t* indices, uint32_t count, int32_t subMeshIndex, int32_t topology, bool calculateBounds, uint32_t baseVertex);
    void GetIndices(std::vector<uint32_t>& out, int32_t subMeshIndex, bool applyBaseVertex) const;
    bool GetTriangles(std::vector<uint32_t>& out, int32_t subMeshIndex, bool applyBaseVertex) const;
    void GetTriangles(std::vector<uint32_t>& out) const;
    void ResizeIndexBuffer(uint32_t indexCount);
    void SetSubMeshCount(int32_t count, bool recalculateBounds);
    bool ValidateVertexCount(uint32_t vertexCount) const;

    void Clear(bool keepVertexLayout);
    void RecalculateBounds();
    void RecalculateSubMeshBounds(int32_t subMeshIndex);
    void RecalculateBoundsAndNotify();
    void RecalculateSubMeshBoundsAndNotify(int32_t subMeshIndex);
    void UpdateSubMeshVertexRange(int32_t subMeshIndex);

    void SetBoneWeightsRaw(const BoneWeights4* weights, uint32_t vertexCount);
    int32_t GetBonesPerVertex() const;
    bool HasBoneWeights() const;
    void ClearSkinCaches();
    // The largest bone index of any vertex (cached): -1 without blend indices, -2 when a negative
    // index was found.
    int32_t GetMaxBoneIndex();
    // Per-bone boxes in bind-pose space, rebuilt when their count differs from the bind poses'.
    void UpdateBonesAABB();
    // One list per bind pose of the vertices the bone influences with a positive weight.
    void BuildBoneVertexLists(std::vector<dynamic_array<uint32_t>>& lists);
    void ComputeBonesAABB(const std::vector<dynamic_array<uint32_t>>& lists);
    const dynamic_array<MinMaxAABB>& GetBonesAABB() const { return m_BonesAABB; }
    // The bones' name hashes (one per bind pose when they match) and the root bone's; 0 for none.
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const uint32_t* hashes, size_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }

    // Upload (MeshUpload.cpp).
    void CreateMesh();
    void UploadMeshData(bool markNoLongerReadable);
    void AdjustVertexFormatsForDevice();
    void FreeIndexDataUnlessKept();
    void ReleaseGPUBuffers();
    // The index buffer and vertex streams of a draw, with an additional-streams mesh's appended.
    bool CollectVertexStreams(DrawBufferList& streams, Mesh* additionalStreams);

    // Streamed meshes (MeshUpload.cpp): the resource range of the vertex bytes; the request is
    // started after reading and finished by AwakeFromLoad.
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(const StreamingInfo& info) { m_StreamData = info; }
    void FillUploadRequest(MeshUploadRequest& request);
    void FinishAsyncUpload();
    // The pending request's manager handle (record and sequence); (null, 0) without one.
    AsyncUploadHandle GetPendingUploadInfo() const;

    // Sub-mesh ranges read from data checked against the index buffer (MeshSerialize.cpp).
    void ValidateSubMeshRanges();
    // Byte-swaps every index of the index buffer.
    void SwapIndexBytes();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The decoder writes the index buffer and channels it has checked.
    friend class CompressedMesh;

    void ReportOutOfBounds(const char* channelName) const;
    bool CheckChannelLength(uint32_t count, const char* channelName) const;
    // Stores count elements of format x dimension for the channel (removes it for null or empty).
    void SetChannelData(int32_t channel, ChannelFormatDimension format, const void* data, uint32_t count, const char* channelName);
    void SendBoundsChanged();
    void ReleaseSkinCacheBuffers();
    void CopyChannelToMesh(int32_t channel, ChannelFormatDimension format, const void* data, uint32_t count);
    ChannelIterator GetChannelIterator(int32_t channel, uint8_t format, uint8_t minDimension, uint8_t maxDimension) const;
    void ResizeVerticesImpl(uint32_t vertexCount, uint32_t channelMask, uint32_t extraChannels, const ChannelFormatTable& formats);

    SharedMeshData* m_SharedData;
    MeshVertexFormat* m_VertexFormat = nullptr;
    MeshBuffers m_MeshBuffers;
    GfxBuffer* m_AuxBuffer = nullptr;
    GfxBuffer* m_SkinCacheBuffers[4] = {};
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_DirtyFlags = kVertexDataDirty | kIndexDataDirty;
    AABB m_LocalAABB = AABB::zero;
    BlendShapeData m_Shapes;
    dynamic_array<MinMaxAABB> m_BonesAABB;
    dynamic_array<uint8_t> m_SkinCaches[2];
    dynamic_array<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    MeshCollisionData m_CollisionData;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshID = 0;
    List<Object> m_ObjectUsers;
    List<MeshListener> m_MeshListeners;
    StreamingInfo m_StreamData;
    MeshUploadRequest* m_AsyncUpload = nullptr;
    float m_MeshMetrics[2] = {1.0f, 1.0f};
};

// A channel's name in messages ("vertices", "normals", ..., "blend indices"); empty outside 0-13.
const char* GetChannelMessageName(int32_t channel);

// The strip rule: one index step per triangle, degenerate triangles skipped, winding alternated.
uint32_t StripTriangleCount16(const uint16_t* indices, uint32_t count);
uint32_t StripTriangleCount32(const uint32_t* indices, uint32_t count);
uint32_t StripToTriangles16(const uint16_t* indices, uint32_t count, uint32_t* out);
uint32_t StripToTriangles32(const uint32_t* indices, uint32_t count, uint32_t* out);
void AppendStripAsTriangles16(const uint16_t* indices, uint32_t count, std::vector<uint32_t>& out);
void AppendStripAsTriangles32(const uint32_t* indices, uint32_t count, std::vector<uint32_t>& out);

// The 24-bit run-time ids meshes take when they are loaded or created; 0 is never given.
namespace MeshIDGenerator
{
uint32_t Allocate();
void Release(uint32_t id);
}
