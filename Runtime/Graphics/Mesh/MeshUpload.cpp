// A mesh's CPU geometry turned into GPU buffers: dirty vertex streams and index data uploaded,
// triangle-list copies of quad and strip sub-meshes appended for devices that cannot draw them,
// CPU copies of meshes that are not readable dropped, and the buffers collected for a draw.
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshUploadRequest.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A stream needs just one of these channels to count as skinned, because the masks are tested for
// overlap and not for equality.
constexpr uint32_t kSkinnedStreamChannels = 1u << kVertexAttrPosition | 1u << kVertexAttrNormal | 1u << kVertexAttrTangent | kSkinningChannelsMask;
constexpr uint32_t kBlendShapeStreamChannels = 1u << kVertexAttrPosition | 1u << kVertexAttrNormal | 1u << kVertexAttrTangent;

// What the device reads of each component format: the OpenGL ES caps list it; a device that
// lists nothing reads every format.
bool GetDeviceVertexFormatCaps(VertexFormatCaps& caps)
{
    // The return value is false when all entries are zero. Callers then skip format adjustment
    // altogether, so the zeros written to caps are not mistaken for a device that reads nothing.
    const uint32_t* components = GetGraphicsCaps().gles.vertexFormatComponents;
    bool any = false;
    for (int f = 0; f < kChannelFormatCount; ++f)
    {
        caps.supportedDimensions[f] = static_cast<uint8_t>(components[f]);
        any = any || components[f] != 0;
    }
    return any;
}

// Appends the triangle-list copies of the quad and strip sub-meshes to indices (a copy of the
// index buffer) and records their ranges in the sub-meshes.
template<typename Index>
void AppendTriangleLists(dynamic_array<uint8_t>& indices, dynamic_array<SubMesh>& subMeshes, const dynamic_array<uint8_t>& source)
{
    // The original indices stay at the front, so each firstByte remains valid in the enlarged
    // buffer. With 16-bit indices and one quad sub-mesh of 8 indices, the source is 16 bytes; the
    // list gets 12 indices, triangleListFirstByte becomes 16 and the buffer grows to 40 bytes.
    // Indices and source must be different arrays, since growing indices can move its storage
    // while s still points into source.
    for (SubMesh& subMesh : subMeshes)
    {
        // The minimum counts are one whole quad or one triangle; shorter sub-meshes get no list.
        const bool quads = subMesh.topology == kPrimitiveTopologyQuads && subMesh.indexCount >= 4;
        const bool strip = subMesh.topology == kPrimitiveTopologyTriangleStrip && subMesh.indexCount >= 3;
        if ((!quads && !strip) || subMesh.firstByte >= source.size())
            continue;
        const Index* s = reinterpret_cast<const Index*>(source.data() + subMesh.firstByte);
        std::vector<uint32_t> list;
        // Quad 0 1 2 3 becomes triangles 0 1 2 and 0 2 3, which keeps the winding. The q + 3 bound
        // drops an incomplete last quad: 6 indices yield one quad, because the next would need
        // index 7.
        if (quads)
            for (uint32_t q = 0; q + 3 < subMesh.indexCount; q += 4)
                list.insert(list.end(),
                            {uint32_t(s[q]), uint32_t(s[q + 1]), uint32_t(s[q + 2]), uint32_t(s[q]), uint32_t(s[q + 2]), uint32_t(s[q + 3])});
        else if constexpr (sizeof(Index) == 2)
            AppendStripAsTriangles16(s, subMesh.indexCount, list);
        else
            AppendStripAsTriangles32(s, subMesh.indexCount, list);
        // The start is recorded before the resize, while size() is still the end of the existing
        // data.
        subMesh.triangleListFirstByte = static_cast<uint32_t>(indices.size());
        subMesh.triangleListIndexCount = static_cast<uint32_t>(list.size());
        const size_t at = indices.size();
        indices.resize_uninitialized(at + list.size() * sizeof(Index));
        for (size_t i = 0; i < list.size(); ++i)
        {
            // The list holds 32-bit values that came from Index elements, so narrowing them back
            // loses nothing. They are copied as bytes because the target is a byte array.
            const Index value = static_cast<Index>(list[i]);
            std::memcpy(indices.data() + at + i * sizeof(Index), &value, sizeof(Index));
        }
    }
}

// Gathers the per-channel stream, offset, format and dimension into the key by which the format
// manager finds or creates a vertex format.
VertexChannelsInfo ToChannelsInfo(const VertexData& data)
{
    VertexChannelsInfo info;
    for (int c = 0; c < kVertexAttrCount; ++c)
    {
        const ChannelInfo& channel = data.GetChannel(c);
        info.channels[c] = {channel.stream, channel.offset, channel.format, channel.dimension};
    }
    return info;
}
}

// Uploads whatever the dirty flags name and clears those flags at the end. The early return for a
// missing device leaves them set, so a later call can try again and UploadMeshData can tell that
// the CPU copy is still needed. Converted index lists are built first, then vertex streams and
// indices go to the device.
void Mesh::CreateMesh()
{
    const Vector3f& center = m_LocalAABB.m_Center;
    // One NaN or infinite component makes the sum of squares non-finite, so a single test covers
    // all three. A finite but huge centre fails too: in single precision 1e20 squared overflows to
    // infinity.
    if (!std::isfinite(center.x * center.x + center.y * center.y + center.z * center.z))
    {
        const Vector3f min = m_LocalAABB.GetMin(), max = m_LocalAABB.GetMax();
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to errors "
                         "exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, %.2f). Please make sure the mesh is exported "
                         "without any errors.",
                         GetName(),
                         min.x,
                         min.y,
                         min.z,
                         max.x,
                         max.y,
                         max.z);
        m_LocalAABB = AABB::zero;
        Clear(true);
        return;
    }
    // Dynamic batching reads packed single-stream vertices and 16-bit indices, and never skins.
    m_SharedData->m_BatchableVertexLayout = IsBatchableVertexLayout(GetVertexData());
    // Both batching flags are set before the device is looked up, so they are correct even when
    // nothing can be uploaded yet.
    m_SharedData->m_BatchingBlocked = HasBoneWeights() || GetIndexFormat() == kIndexFormat32;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;

    // Holds the index bytes plus appended triangle lists for this upload. The mesh's own index
    // buffer is not enlarged, so its CPU contents keep the original indices.
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    bool hasConverted = false;
    if ((m_DirtyFlags & kIndexDataDirty) != 0 && GetTotalIndexCount() != 0)
    {
        bool needsLists = false;
        for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
            needsLists = needsLists || subMesh.topology == kPrimitiveTopologyQuads || subMesh.topology == kPrimitiveTopologyTriangleStrip;
        if (needsLists)
        {
            // The bytes are copied first, then the shared data is made private, because
            // AppendTriangleLists writes the new ranges into the sub-meshes and other holders must
            // not see that. The source argument is fetched after unsharing, so it refers to the
            // mesh's current data.
            converted = GetIndexBuffer();
            UnshareMeshData();
            if (GetIndexFormat() == kIndexFormat32)
                AppendTriangleLists<uint32_t>(converted, m_SharedData->m_SubMeshes, GetIndexBuffer());
            else
                AppendTriangleLists<uint16_t>(converted, m_SharedData->m_SubMeshes, GetIndexBuffer());
            hasConverted = true;
        }
    }

    // This reference keeps the shared data held while its raw pointers are passed to the device,
    // and is handed back through the device below. It is taken after the unsharing above, so it
    // covers the block that is really uploaded.
    SharedMeshData* held = AcquireSharedMeshData();
    const char* name = GetName();
    const VertexData& vertexData = GetVertexData();
    const bool hasCompute = GetGraphicsCaps().HasComputeShaders();
    if ((m_DirtyFlags & kVertexDataDirty) != 0)
    {
        // A stream with data gets a buffer, one that lost its data gives its old buffer up, and
        // the first stream with neither ends the loop. The loop thus counts on used streams having
        // no gaps.
        for (int32_t i = 0; i < kMaxVertexStreams; ++i)
        {
            const VertexStreamDesc& stream = vertexData.GetStream(i);
            if (stream.channelMask != 0 && vertexData.GetVertexCount() != 0)
            {
                GfxBufferDesc desc;
                // The size covers this stream alone: 100 vertices with a stride of 32 make 3200
                // bytes, starting at stream.offset in the common vertex block.
                desc.size = vertexData.GetVertexCount() * stream.stride;
                desc.stride = stream.stride;
                desc.usage = kGfxBufferTargetVertex;
                desc.mode = kGfxBufferModeImmutable;
                // Skinned streams that compute programs rewrite are read raw and carry an id.
                if (HasBoneWeights() && hasCompute && (stream.channelMask & kSkinnedStreamChannels) != 0)
                {
                    desc.usage |= kMeshBufferRawAccess;
                    // An id the stream's buffer already has is carried over, so uploading again
                    // does not change the id by which compute work refers to it. A new one is
                    // created if there is no buffer or its id is 0.
                    const GfxBuffer* existing = m_MeshBuffers.GetVertexBuffer(i);
                    desc.computeBufferID = existing != nullptr && existing->GetDesc().computeBufferID != 0 ? existing->GetDesc().computeBufferID
                                                                                                           : device->CreateBufferID();
                }
                // The flag needs channels as well as vertices in the blend shape data, since
                // either alone gives nothing to apply.
                if (!m_Shapes.channels.empty() && !m_Shapes.vertices.empty() && hasCompute && (stream.channelMask & kBlendShapeStreamChannels) != 0)
                    desc.usage |= kMeshBufferBlendShapes;
                m_MeshBuffers.UpdateVertexBuffer(i, *device, desc, vertexData.GetDataPtr() + stream.offset, name);
            }
            else if (m_MeshBuffers.GetVertexBuffer(i) != nullptr)
                m_MeshBuffers.ReleaseVertexBuffer(i);
            else
                break;
        }
        // The format is looked up again with the vertex data because the layout may have changed
        // together with the bytes.
        m_VertexFormat = GetMeshVertexFormatManager().GetOrCreateFormat(ToChannelsInfo(vertexData));
    }
    if ((m_DirtyFlags & kIndexDataDirty) != 0)
    {
        // The converted copy is used when there is one, so the recorded triangle-list ranges match
        // what the device receives. Its size, not the mesh's index count, sets the buffer size,
        // which includes the appended lists.
        const dynamic_array<uint8_t>& indices = hasConverted ? converted : GetIndexBuffer();
        if (GetTotalIndexCount() == 0)
            m_MeshBuffers.ReleaseIndexBuffer();
        else
        {
            GfxBufferDesc desc;
            desc.size = static_cast<uint32_t>(indices.size());
            desc.stride = GetIndexSize();
            desc.usage = kGfxBufferTargetIndex;
            desc.mode = kGfxBufferModeImmutable;
            m_MeshBuffers.UpdateIndexBuffer(*device, desc, indices.data(), name);
        }
    }
    device->ReleaseSharedMeshData(held);
    m_DirtyFlags &= static_cast<uint8_t>(~(kVertexDataDirty | kIndexDataDirty));
    // Cached skinning output was made from the earlier geometry and must not outlive it.
    ReleaseSkinCacheBuffers();
}

// Entries are set to null as they are dropped, so repeated calls do not delete a buffer twice.
void Mesh::ReleaseSkinCacheBuffers()
{
    GfxDevice* device = GetGfxDevice();
    for (GfxBuffer*& buffer : m_SkinCacheBuffers)
        if (buffer != nullptr)
        {
            if (device != nullptr)
                device->DeleteBuffer(buffer);
            buffer = nullptr;
        }
}

// Must run before CreateMesh, which takes strides, offsets and the vertex format from the layout
// as it stands. If changed stays 0, the vertex block is neither unshared nor rebuilt.
void Mesh::AdjustVertexFormatsForDevice()
{
    VertexFormatCaps caps;
    if (!GetDeviceVertexFormatCaps(caps))
        return;
    ChannelFormatTable formats;
    uint32_t changed = 0;
    AdjustFormatsForDevice(caps, GetVertexData(), formats, changed);
    if (changed == 0)
        return;
    // The conversion replaces the vertex block: holders of the shared data keep the old one.
    UnshareMeshData();
    m_SharedData->m_VertexData.Resize(GetVertexCount(), changed, 0, GetStreamLayoutForChannels(GetChannelMask()), formats);
}

// Frees storage inside the shared data, so the caller has to unshare first, as UploadMeshData
// does.
void Mesh::FreeIndexDataUnlessKept()
{
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer.free_storage();
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    // The flag can only be turned off here. Passing false leaves a mesh that was already
    // unreadable as it is, and its CPU copy can still be dropped below.
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCaches();
    AdjustVertexFormatsForDevice();
    if ((m_DirtyFlags & (kVertexDataDirty | kIndexDataDirty)) != 0)
        CreateMesh();
    // Nothing is dropped that did not reach the device (no device yet, or bounds refused).
    if (m_IsReadable || HasBoneWeights() || (m_DirtyFlags & (kVertexDataDirty | kIndexDataDirty)) != 0)
        return;
    // Unsharing before freeing leaves the bytes intact for other holders. Skinned meshes returned
    // above, so they keep their CPU geometry even when not readable.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.FreeBuffer();
    FreeIndexDataUnlessKept();
}

void Mesh::ReleaseGPUBuffers()
{
    m_MeshBuffers.ReleaseAll();
    if (m_AuxBuffer != nullptr)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->DeleteBuffer(m_AuxBuffer);
        m_AuxBuffer = nullptr;
    }
    ReleaseSkinCacheBuffers();
    // Marking both parts dirty makes the next upload recreate the buffers, which requires the CPU
    // data to be there still.
    m_DirtyFlags |= kVertexDataDirty | kIndexDataDirty;
}

bool Mesh::CollectVertexStreams(DrawBufferList& streams, Mesh* additionalStreams)
{
    // Pending changes are uploaded before the buffers are listed, otherwise the draw could get old
    // or absent ones.
    PerformPendingMeshUpload(*this);
    m_MeshBuffers.GetStreams(streams);
    if (additionalStreams != nullptr && !additionalStreams->m_MeshBuffers.AppendStreams(streams))
    {
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "Meshes '%s' and '%s' combined use too many vertex streams (maximum is %d).",
                         GetName(),
                         additionalStreams->GetName(),
                         DrawBufferList::kMaxVertexBuffers);
        // The list already holds this mesh's own streams at this point, so the caller has to go by
        // the return value and not by whether the list is empty.
        return false;
    }
    return true;
}

void Mesh::CheckConsistency()
{
    // For a streamed mesh this starts the background read, which AwakeFromLoad later finishes. The
    // check on m_AsyncUpload prevents a second request while one is outstanding.
    Super::CheckConsistency();
    // Meshes read whole have nothing to start here (collision cooking needs a 3D physics module).
    if (m_StreamData.path.empty() || m_AsyncUpload != nullptr)
        return;
    MeshUploadRequest* request = MeshUploadRequest::Acquire();
    if (request == nullptr)
        return;
    m_AsyncUpload = request;
    // The request has to be filled before the vertex buffer is freed, because it takes its
    // layouts, counts and channel mask from that data.
    FillUploadRequest(*request);
    // A streamed mesh keeps no vertex bytes: only the layout the device reads.
    UnshareMeshData();
    m_SharedData->m_VertexData.FreeBuffer();
    // CopyLayout writes into its argument, so the mesh receives the target layout here.
    // FinishAsyncUpload relies on this when it builds the vertex format from the mesh's data.
    request->targetLayout.CopyLayout(m_SharedData->m_VertexData);
    MeshUploadRequest::Start(request);
}

void Mesh::FillUploadRequest(MeshUploadRequest& request)
{
    request.path = m_StreamData.path;
    request.offset = m_StreamData.offset;
    request.size = m_StreamData.size;
    const VertexData& stored = GetVertexData();
    // Source describes the bytes in the stream, target what the device gets. They start equal, and
    // target is rebuilt only if the device needs other formats; any difference makes the request
    // convert.
    stored.CopyLayout(request.sourceLayout);
    stored.CopyLayout(request.targetLayout);
    VertexFormatCaps caps;
    ChannelFormatTable formats = stored.GetChannelFormats();
    uint32_t changed = 0;
    if (GetDeviceVertexFormatCaps(caps))
        AdjustFormatsForDevice(caps, stored, formats, changed);
    if (changed != 0)
        request.targetLayout.BuildLayout(stored.GetVertexCount(), changed, 0, GetStreamLayoutForChannels(stored.GetChannelMask()), formats);
    request.vertexCount = stored.GetVertexCount();
    request.channelMask = stored.GetChannelMask();
    request.indexStride = GetIndexSize();
    // The count comes from the byte size before the buffer is swapped away: 600 bytes at stride 2
    // give 300 indices.
    request.indexCount = static_cast<uint32_t>(GetIndexBuffer().size() / request.indexStride);
    request.releaseIndices = !m_KeepIndices;
    if (request.releaseIndices)
    {
        // The request takes the index bytes over and frees them once uploaded.
        UnshareMeshData();
        // The pointer is read after the swap, when the bytes belong to the request. In the other
        // branch the request only borrows the mesh's bytes, so they must stay in place until the
        // upload has run.
        request.releasedIndices.swap(m_SharedData->m_IndexBuffer);
        request.indexData = request.releasedIndices.data();
    }
    else
        request.indexData = GetIndexBuffer().data();
    request.name = GetName();
    request.mesh = this;
}

// Blocks until the request is settled, then takes its buffers over. Does nothing if no upload was
// started.
void Mesh::FinishAsyncUpload()
{
    MeshUploadRequest* request = m_AsyncUpload;
    if (request == nullptr)
        return;
    if (MeshUploadRequest::Wait(request) == MeshUploadRequest::kReady)
    {
        m_VertexFormat = GetMeshVertexFormatManager().GetOrCreateFormat(ToChannelsInfo(GetVertexData()));
        // The buffers have to be adopted before the release below, which may return the record to
        // the pool for another mesh to use.
        m_MeshBuffers.Adopt(request->indexBuffer, request->vertexBuffers);
        m_DirtyFlags &= ~(kVertexDataDirty | kIndexDataDirty);
    }
    else
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Failed loading async data for mesh");
    MeshUploadRequest::Release(request);
    m_AsyncUpload = nullptr;
}

AsyncUploadHandle Mesh::GetPendingUploadInfo() const
{
    // An empty handle stands for no upload in progress; this does not wait.
    return m_AsyncUpload != nullptr ? m_AsyncUpload->handle : AsyncUploadHandle();
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A streamed mesh had its upload started in CheckConsistency and only has to wait for it; the
    // others upload from their CPU data now.
    if (!m_StreamData.path.empty())
        FinishAsyncUpload();
    else
        UploadMeshData(false);
    // Zero means no id yet, so a mesh that is loaded again keeps the one it has.
    if (m_MeshID == 0)
        m_MeshID = MeshIDGenerator::Allocate();
}
