/*
 * Implements the mesh object around a reference-counted block holding vertices, indices, submeshes
 * and skinning data. Several holders can share that block, so the mesh swaps in its own copy
 * through UnshareMeshData when another reference exists. Two lists track dependants: object users
 * are told of changes through the message system, and listeners through direct virtual-style
 * callbacks. Teardown notifies both lists, then gives up the buffers, the shared block and the
 * mesh id, after which the block pointer is null and the geometry accessors must not be called.
 * Mesh ids come from a process-wide pool guarded by a mutex.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshDrawing.h"

#include <cmath>
#include <mutex>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"

VZ_DEFINE_OBJECT_CLASS(Mesh)

MessageIdentifier kDidModifyMeshDelete("OnDidModifyMeshDelete", MessageIdentifier::kNativeReceiversOnly, &Mesh::GetClassTypeStatic());
MessageIdentifier kDidModifyMeshBounds("OnDidModifyMeshBounds", MessageIdentifier::kNativeReceiversOnly);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", MessageIdentifier::kNativeReceiversOnly);
MessageIdentifier kMeshFilterChanged("OnMeshFilterChanged", MessageIdentifier::kNativeReceiversOnly);
// The sprite subsystem's messages, defined with the mesh messages.
MessageIdentifier kOnSetPolygon2D("OnSetPolygon2D", MessageIdentifier::kNativeReceiversOnly);
MessageIdentifier kOnSpriteTilingPropertyChange("OnSpriteTilingPropertyChange", MessageIdentifier::kNativeReceiversOnly);

namespace
{
// The explicit-channel layout of the mesh units: position, normal, colour and one texture
// coordinate interleaved in one stream.
VertexChannelsInfo MeshUnitChannels()
{
    VertexChannelsInfo info;
    // The initialiser gives stream, byte offset, format and component count. Each offset is the
    // sum of the sizes before it: three floats end at 12, three more at 24, four colour bytes at
    // 28, and two floats at 36, the size of one vertex. Changing one entry shifts all those after
    // it.
    info.channels[kVertexAttrPosition] = {0, 0, kChannelFormatFloat, 3};
    info.channels[kVertexAttrNormal] = {0, 12, kChannelFormatFloat, 3};
    info.channels[kVertexAttrColor] = {0, 24, kChannelFormatUNorm8, 4};
    info.channels[kVertexAttrTexCoord0] = {0, 28, kChannelFormatFloat, 2};
    return info;
}
const StaticVertexFormat s_MeshStaticFormat(MeshUnitChannels());

// Free ids below 2^24, handed out lowest first.
class MeshIDPool
{
public:
    uint32_t Allocate()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Released ids are reused before the counter moves, the latest one first: after releasing
        // 3 and then 5, the next call returns 5.
        if (!m_Free.empty())
        {
            const uint32_t id = m_Free.back();
            m_Free.pop_back();
            return id;
        }
        // 0 means that the ids have run out, so callers must not treat it as an id. The highest id
        // handed out is 2^24 - 1.
        if (m_Next >= kLimit)
            return 0;
        return m_Next++;
    }
    void Release(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Ignores 0 and numbers the counter has not reached. The list is not searched for
        // duplicates, so an id must be released only once per allocation.
        if (id != 0 && id < m_Next)
            m_Free.push_back(id);
    }

private:
    static constexpr uint32_t kLimit = 1u << 24;
    std::mutex m_Mutex;
    std::vector<uint32_t> m_Free;
    uint32_t m_Next = 1;
};

// The pool is built on first use, which keeps it independent of the order in which static objects
// are initialised.
MeshIDPool& GetMeshIDPool()
{
    static MeshIDPool pool;
    return pool;
}
}

uint32_t MeshIDGenerator::Allocate()
{
    return GetMeshIDPool().Allocate();
}

void MeshIDGenerator::Release(uint32_t id)
{
    GetMeshIDPool().Release(id);
}

// Leftover indices that do not complete a primitive are dropped by the integer division. Quads
// count as two triangles each, and the division has to come first: 10 indices give 10 / 4 = 2
// quads, so 4. The strip cases test n first because the unsigned subtraction would wrap on short
// input.
uint32_t GetMeshPrimitiveCount(uint32_t n, int32_t topology)
{
    switch (topology)
    {
        case kPrimitiveTopologyTriangles: return n / 3;
        case kPrimitiveTopologyTriangleStrip: return n < 2 ? 0 : n - 2;
        case kPrimitiveTopologyQuads: return n / 4 * 2;
        case kPrimitiveTopologyLines: return n / 2;
        case kPrimitiveTopologyLineStrip: return n == 0 ? 0 : n - 1;
        case kPrimitiveTopologyPoints: return n;
        default: return 0;
    }
}

void BlendShapeData::Clear()
{
    vertices.free_storage();
    shapes.free_storage();
    channels.clear();
    fullWeights.free_storage();
}

Mesh::Mesh(MemLabelId label)
    : NamedObject(label)
    , m_SharedData(SharedMeshData::Create(label))
    , m_Shapes(label)
    , m_BonesAABB(label)
    , m_SkinCaches{dynamic_array<uint8_t>(label), dynamic_array<uint8_t>(label)}
    , m_BoneNameHashes(label)
{
    // A new mesh starts with one default submesh, so the list is not empty before geometry is set.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    // A streamed upload still in flight finishes before its buffers are released.
    if (m_AsyncUpload != nullptr)
    {
        FinishAsyncUpload();
        ReleaseGPUBuffers();
    }
    // Teardown released the block; a mesh destroyed without it still gives its reference back.
    if (m_SharedData != nullptr)
        m_SharedData->Release();
}

Mesh* Mesh::NewMesh(AwakeFromLoadMode mode, MemLabelId label)
{
    Mesh* mesh = VZ_NEW(Mesh, label)(label);
    mesh->AllocateAndRegisterInstanceID();
    mesh->Reset();
    mesh->AwakeFromLoad(mode);
    return mesh;
}

void Mesh::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Mesh>(row, false);
    RegisterClassType(registration);
}

uint32_t Mesh::GetTotalIndexCount() const
{
    // Turns bytes into indices by shifting: 12 bytes are 3 indices in the 32-bit format and 6
    // otherwise.
    return static_cast<uint32_t>(GetIndexBuffer().size() >> (GetIndexFormat() == kIndexFormat32 ? 2 : 1));
}

// The caller owns the added reference and must release it. While it is held, UnshareMeshData makes
// a copy instead of keeping this block.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedData->Acquire();
    return m_SharedData;
}

DrawBuffersRange Mesh::GetSubMeshDrawRange(int32_t index, bool stripsAsList) const
{
    return ::GetSubMeshDrawRange(GetSubMesh(index), stripsAsList);
}

const uint8_t* Mesh::GetSubMeshIndexData(int32_t index) const
{
    const SubMesh& subMesh = GetSubMesh(index);
    // Returns null when the submesh starts at or past the end of the index buffer, which includes
    // an empty buffer.
    return subMesh.firstByte < GetIndexBuffer().size() ? GetIndexBuffer().data() + subMesh.firstByte : nullptr;
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t count = 0;
    for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
        count += GetMeshPrimitiveCount(subMesh.indexCount, subMesh.topology);
    return count;
}

float Mesh::GetMeshMetric(int32_t uvSetIndex) const
{
    if (uvSetIndex != 0 && uvSetIndex != 1)
    {
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Invalid uvSetIndex %d for GetMeshMetric on %s", uvSetIndex, GetName());
        return 1.0f;
    }
    return m_MeshMetrics[uvSetIndex];
}

void Mesh::SetMeshMetric(int32_t uvSetIndex, float metric)
{
    if (uvSetIndex == 0 || uvSetIndex == 1)
        m_MeshMetrics[uvSetIndex] = metric;
}

size_t Mesh::GetExtraMemorySize() const
{
    return static_cast<size_t>(m_MeshBuffers.GetGPUSize());
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageData data(message.parameterType, this);
    const MessageHandler& handler = GetMessageHandler();
    List<Object>::Node* node = m_ObjectUsers.first();
    while (node != nullptr)
    {
        // The next node is read before the handler runs, so a user may unlink itself while
        // handling the message.
        List<Object>::Node* next = m_ObjectUsers.next(node);
        Object* user = node->GetOwner();
        const uint32_t typeIndex = user->GetClassType()->runtimeTypeIndex;
        if (handler.HasMessageBit(typeIndex, message.messageIndex))
            handler.HandleMessage(typeIndex, *user, message.messageIndex, data);
        node = next;
    }
}

void Mesh::SendBoundsChanged()
{
    NotifyObjectUsers(kDidModifyMeshBounds);
    for (List<MeshListener>::Node* node = m_MeshListeners.first(); node != nullptr;)
    {
        List<MeshListener>::Node* next = m_MeshListeners.next(node);
        node->GetOwner()->OnMeshBoundsChanged(*this);
        node = next;
    }
}

void Mesh::UnshareMeshData()
{
    SharedMeshData* old = m_SharedData;
    // With a single reference the block is already exclusive and stays in place. Otherwise
    // m_SharedData changes, so pointers taken from the block earlier still refer to the old one.
    if (old->GetRefCount() == 1)
        return;
    const MemLabelId label = old->GetMemoryLabel();
    SharedMeshData* copy = SharedMeshData::Create(label);
    copy->m_VertexData.CopyWithLayout(old->m_VertexData.GetTag(),
                                      old->m_VertexData,
                                      old->m_VertexData.GetChannelMask(),
                                      old->m_VertexData.GetChannelOrder(),
                                      old->m_VertexData.GetChannelFormats());
    copy->m_IndexBuffer = old->m_IndexBuffer;
    copy->m_SubMeshes = old->m_SubMeshes;
    copy->m_BindPose = old->m_BindPose;
    copy->m_BoneWeights1 = old->m_BoneWeights1;
    copy->m_BoneWeights2 = old->m_BoneWeights2;
    copy->m_BoneWeights4 = old->m_BoneWeights4;
    copy->m_VariableBoneCountWeights = old->m_VariableBoneCountWeights;
    copy->m_IndexFormat = old->m_IndexFormat;
    copy->m_BatchableVertexLayout = old->m_BatchableVertexLayout;
    copy->m_BatchingBlocked = old->m_BatchingBlocked;
    m_SharedData = copy;
    // Released only after copying, because this reference keeps the source alive until then. Other
    // holders go on using the old block unchanged.
    old->Release();
}

void Mesh::Teardown()
{
    FinishAsyncUpload();
    // Users and listeners are notified while the shared data and GPU buffers are still held, so
    // they can still read the mesh in their handlers.
    NotifyObjectUsers(kDidModifyMeshDelete);
    while (List<Object>::Node* node = m_ObjectUsers.first())
        node->RemoveFromList();
    for (List<MeshListener>::Node* node = m_MeshListeners.first(); node != nullptr;)
    {
        List<MeshListener>::Node* next = m_MeshListeners.next(node);
        node->GetOwner()->OnMeshDestroyed(*this);
        node = next;
    }
    while (List<MeshListener>::Node* node = m_MeshListeners.first())
        node->RemoveFromList();
    m_CollisionData = MeshCollisionData();
    ReleaseGPUBuffers();
    m_SharedData->Release();
    // The null tells the destructor that this reference is already gone, preventing a second
    // release.
    m_SharedData = nullptr;
    if (m_MeshID != 0)
    {
        MeshIDGenerator::Release(m_MeshID);
        m_MeshID = 0;
    }
    Super::Teardown();
}
