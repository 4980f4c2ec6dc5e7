// The operations that change or read a mesh's channels, indices, sub-meshes and bounds. Every
// write makes the shared block private first and ends by recording what changed.
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kPositionMask = 1u << kVertexAttrPosition;
constexpr uint32_t kBlendIndicesMask = 1u << kVertexAttrBlendIndices;
constexpr uint32_t kColorAndTexCoordMask = 0xFF8; // channels 3-11

// Indexed by channel number, so the order has to match the channel numbering: 0 for positions up
// to 13 for blend indices.
const char* const kChannelMessageNames[kVertexAttrCount] = {
    "vertices", "normals", "tangents", "colors", "uv", "uv2", "uv3", "uv4", "uv5", "uv6", "uv7", "uv8", "blend weights", "blend indices"};

// Calls function with the sub-mesh's indices as 16-bit or 32-bit values.
template<typename Function>
void VisitIndices(const dynamic_array<uint8_t>& buffer, int32_t format, const SubMesh& subMesh, Function function)
{
    // An empty sub-mesh, or one that starts at or past the end of the buffer, gets no call, so
    // whatever the caller set up beforehand stands as its result.
    if (subMesh.indexCount == 0 || subMesh.firstByte >= buffer.size())
        return;
    if (format == kIndexFormat32)
        function(reinterpret_cast<const uint32_t*>(buffer.data() + subMesh.firstByte), subMesh.indexCount);
    else
        function(reinterpret_cast<const uint16_t*>(buffer.data() + subMesh.firstByte), subMesh.indexCount);
}

// Counts the triangles of a strip and, when out is given, writes them too, three indices each. One
// routine does both so that the count used to size a buffer agrees with what is later written; out
// needs room for three times that count.
template<typename Index>
uint32_t StripTriangles(const Index* s, uint32_t count, uint32_t* out)
{
    uint32_t written = 0;
    // Written as j + 2 < count because count - 2 would wrap for strips of 0 or 1 indices.
    for (uint32_t j = 0; j + 2 < count; ++j)
    {
        const uint32_t a = s[j], b = s[j + 1], c = s[j + 2];
        if (a == b || a == c || b == c)
            continue;
        if (out != nullptr)
        {
            uint32_t* t = out + written * 3;
            // Odd steps swap the first two indices to keep the winding: 0 1 2 3 gives (0,1,2) and
            // (2,1,3). The parity comes from j, not from the number written, so a skipped
            // degenerate triangle still flips it.
            t[0] = (j & 1) != 0 ? b : a;
            t[1] = (j & 1) != 0 ? a : b;
            t[2] = c;
        }
        ++written;
    }
    return written;
}

// Runs the strip twice, first to count and then to write behind what out already holds. The resize
// may move out's storage, so indices must not point into it.
template<typename Index>
void AppendStrip(const Index* indices, uint32_t count, std::vector<uint32_t>& out)
{
    const size_t start = out.size();
    out.resize(start + size_t(StripTriangles(indices, count, static_cast<uint32_t*>(nullptr))) * 3);
    StripTriangles(indices, count, out.data() + start);
}

// Two separate tests, not an else-if, because the first point has to set both corners of a box
// that starts inverted at plus and minus infinity. A NaN coordinate fails both comparisons and
// leaves the box as it was.
void Encapsulate(Vector3f& min, Vector3f& max, const Vector3f& p)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (p[axis] < min[axis])
            min[axis] = p[axis];
        if (max[axis] < p[axis])
            max[axis] = p[axis];
    }
}

// AABB takes centre and half size: min -1 and max 3 on an axis give centre 1 and extent 2.
AABB BoxFromMinMax(const Vector3f& min, const Vector3f& max)
{
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}
}

const char* GetChannelMessageName(int32_t channel)
{
    return channel >= 0 && channel < kVertexAttrCount ? kChannelMessageNames[channel] : "";
}

uint32_t StripTriangleCount16(const uint16_t* indices, uint32_t count)
{
    return StripTriangles(indices, count, nullptr);
}

uint32_t StripTriangleCount32(const uint32_t* indices, uint32_t count)
{
    return StripTriangles(indices, count, nullptr);
}

uint32_t StripToTriangles16(const uint16_t* indices, uint32_t count, uint32_t* out)
{
    return StripTriangles(indices, count, out);
}

uint32_t StripToTriangles32(const uint32_t* indices, uint32_t count, uint32_t* out)
{
    return StripTriangles(indices, count, out);
}

void AppendStripAsTriangles16(const uint16_t* indices, uint32_t count, std::vector<uint32_t>& out)
{
    AppendStrip(indices, count, out);
}

void AppendStripAsTriangles32(const uint32_t* indices, uint32_t count, std::vector<uint32_t>& out)
{
    AppendStrip(indices, count, out);
}

// ------------------------------------------------------------------------------------------
// Change recording, vertex count and channel set

void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_DirtyFlags |= kVertexDataDirty;
    if (indicesChanged)
        m_DirtyFlags |= kIndexDataDirty;
    // Collision data and bone boxes depend on positions and indices, so a change of colours or
    // normals leaves them alone. Emptying the bone boxes is what makes UpdateBonesAABB build them
    // again.
    if (indicesChanged || (channelMask & kPositionMask) != 0)
    {
        m_CollisionData.outOfDate = true;
        ++m_CollisionData.changeCount;
        m_BonesAABB.free_storage();
    }
    // Sent last, so users that react at once find the flags and the collision mark already set. It
    // goes out even for an empty mask.
    NotifyObjectUsers(kDidModifyMesh);
}

ChannelOrder Mesh::GetStreamLayoutForChannels(uint32_t mask) const
{
    // A mesh with neither blend indices, variable-count weights nor blend shapes keeps the stream
    // order it has.
    if ((mask & kBlendIndicesMask) == 0 && m_SharedData->m_VariableBoneCountWeights.empty() && m_Shapes.channels.empty())
        return GetVertexData().GetChannelOrder();
    // Position, normal and tangent go to stream 0, colours and texture coordinates to stream 1,
    // and skinning data to the stream after those. Without colours or texture coordinates skinning
    // moves up to stream 1, so no stream is left empty in between.
    const bool hasOthers = (mask & kColorAndTexCoordMask) != 0;
    ChannelOrder order{};
    for (int c = 0; c < kVertexAttrCount; ++c)
    {
        int stream = 0;
        if (c == kVertexAttrBlendWeights || c == kVertexAttrBlendIndices)
            stream = hasOthers ? 2 : 1;
        else if (c >= kVertexAttrColor && c <= kVertexAttrTexCoord7)
            stream = hasOthers ? 1 : 0;
        // Stream in the high four bits, channel in the low four: blend indices (13) in stream 2
        // give 0x2D.
        order.entries[c] = static_cast<uint8_t>((stream << 4) | c);
    }
    return order;
}

// The common path of the resize, add and remove calls. channelMask is the full set wanted
// afterwards, while extraChannels names channels to lay out again with formats even if the mesh
// already has them, which is how a channel changes its format.
void Mesh::ResizeVerticesImpl(uint32_t vertexCount, uint32_t channelMask, uint32_t extraChannels, const ChannelFormatTable& formats)
{
    const uint32_t current = GetChannelMask();
    if (vertexCount != GetVertexCount() || channelMask != current || extraChannels != 0)
    {
        const ChannelOrder order = GetStreamLayoutForChannels(channelMask | extraChannels);
        const uint32_t oldVertexCount = GetVertexCount();
        UnshareMeshData();
        // Added and removed channels are worked out against the current mask: current 0b0011 and
        // wanted 0b0101 add 0b0100 and remove 0b0010.
        m_SharedData->m_VertexData.Resize(vertexCount, extraChannels | (channelMask & ~current), current & ~channelMask, order, formats);
        // Variable-count weights are stored outside the vertex data, so they have to follow a new
        // vertex count separately.
        if (vertexCount != oldVertexCount && !m_SharedData->m_VariableBoneCountWeights.empty())
            VariableBoneCountWeights::Resize(m_SharedData->m_VariableBoneCountWeights, oldVertexCount, vertexCount);
    }
    // Set even when nothing was resized; SetBoneWeightsRaw writes its data after such a call and
    // relies on this mark.
    m_DirtyFlags |= kVertexDataDirty;
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask)
{
    ResizeVerticesImpl(vertexCount, channelMask, 0, kDefaultChannelFormats);
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask, uint32_t extraChannels, const ChannelFormatTable& formats)
{
    ResizeVerticesImpl(vertexCount, channelMask, extraChannels, formats);
}

void Mesh::AddChannels(uint32_t mask)
{
    ResizeVerticesImpl(GetVertexCount(), GetChannelMask() | mask, 0, kDefaultChannelFormats);
}

void Mesh::AddChannels(uint32_t mask, const ChannelFormatTable& formats)
{
    // Passing mask a second time as the extra channels makes present channels take the new
    // formats; the overload without formats leaves them as they are.
    ResizeVerticesImpl(GetVertexCount(), GetChannelMask() | mask, mask, formats);
}

void Mesh::RemoveChannels(uint32_t mask)
{
    ResizeVerticesImpl(GetVertexCount(), GetChannelMask() & ~mask, 0, kDefaultChannelFormats);
}

// ------------------------------------------------------------------------------------------
// Channel setters and readers

void Mesh::ReportOutOfBounds(const char* channelName) const
{
    VZ_REPORT_OBJECT(kModeError,
                     GetInstanceID(),
                     "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                     channelName);
}

// Converts a plain array into the channel's place in the vertex data. It writes to the block in
// place, so callers make it private and settle the channel and vertex count first.
void Mesh::CopyChannelToMesh(int32_t channel, ChannelFormatDimension format, const void* data, uint32_t count)
{
    VertexData source(kMemTempAlloc);
    // Serves as a description of the caller's array, one channel in one stream; the bytes
    // themselves are read from data.
    source.InitSingleChannel(count, channel, format);
    const VertexData& dest = GetVertexData();
    // Returns without a message, so SetVertices with a null array still sets the vertex count but
    // copies no positions.
    if (dest.GetDataPtr() == nullptr || data == nullptr)
        return;
    CopyChannels(std::min(count, dest.GetVertexCount()),
                 1u << channel,
                 source.GetStreams(),
                 source.GetChannels(),
                 static_cast<const uint8_t*>(data),
                 dest.GetStreams(),
                 dest.GetChannels(),
                 dest.GetDataPtr());
}

// Shared by the setters of all channels but position. The array either clears the channel, is
// refused for its length, or is stored in the format it came in, replacing a channel of another
// format.
void Mesh::SetChannelData(int32_t channel, ChannelFormatDimension format, const void* data, uint32_t count, const char* channelName)
{
    const uint32_t bit = 1u << channel;
    if (data == nullptr || count == 0)
    {
        UnshareMeshData();
        if ((GetChannelMask() & bit) != 0)
            RemoveChannels(bit);
        // Users are told even when the mesh didn't have the channel.
        SetChannelsDirty(bit, false);
        return;
    }
    // Tested before the block is made private, so a refused array changes nothing. Only
    // SetVertices alters the vertex count.
    if (count != GetVertexCount())
    {
        ReportOutOfBounds(channelName);
        return;
    }
    UnshareMeshData();
    // Read after the unshare so that it refers to the private block, and not used past
    // AddChannels, which may lay the channels out again.
    const ChannelInfo& info = GetVertexData().GetChannel(channel);
    // A present channel is laid out again when its format differs: colours stored as UNorm8 x4
    // become Float x4 after SetColors, and go back with SetColors32.
    if ((GetChannelMask() & bit) == 0 || info.format != format.format || info.GetDimension() != format.dimension)
    {
        ChannelFormatTable formats = kDefaultChannelFormats;
        formats.entries[channel] = format;
        AddChannels(bit, formats);
    }
    CopyChannelToMesh(channel, format, data, count);
    SetChannelsDirty(bit, false);
}

// Positions set the vertex count of the mesh, so this setter resizes the other channels along with
// its own.
void Mesh::SetVertices(const Vector3f* data, uint32_t count)
{
    const uint32_t oldCount = GetVertexCount();
    // Shrinking is refused while an index still refers to a vertex that would go; growing can't
    // break an index and needs no test.
    if (count < oldCount && !ValidateVertexCount(count))
    {
        ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.",
                          GetInstanceID());
        return;
    }
    UnshareMeshData();
    if (count != oldCount)
    {
        // The position bit is added to the mask so that a mesh without positions gets them in the
        // same resize.
        ResizeVertices(count, GetChannelMask() | kPositionMask);
        const uint32_t others = GetChannelMask() & ~kPositionMask;
        // New vertices get default values in the other channels: going from 4 to 6 vertices fills
        // vertices 4 and 5. Positions are left out as the copy below writes them.
        if (oldCount != 0 && count > oldCount && others != 0)
            m_SharedData->m_VertexData.FillDefault(oldCount, count - oldCount, others);
    }
    // Reached without positions when the count didn't change and the resize above was skipped.
    if ((GetChannelMask() & kPositionMask) == 0)
        AddChannels(kPositionMask);
    const uint32_t copied = std::min(GetVertexCount(), count);
    CopyChannelToMesh(kVertexAttrPosition, {kChannelFormatFloat, 3}, data, copied);
    SetChannelsDirty(kPositionMask, false);
    // With an unchanged count the old bounds stay, so a caller that moves vertices has to ask for
    // new ones itself.
    if (copied != oldCount)
        RecalculateBoundsAndNotify();
}

void Mesh::SetNormals(const Vector3f* data, uint32_t count)
{
    SetChannelData(kVertexAttrNormal, {kChannelFormatFloat, 3}, data, count, "normals");
}

void Mesh::SetTangents(const Vector4f* data, uint32_t count)
{
    SetChannelData(kVertexAttrTangent, {kChannelFormatFloat, 4}, data, count, "tangents");
}

void Mesh::SetUv(int32_t uvIndex, const float* data, int32_t dimension, uint32_t count)
{
    // Rejects bad arguments before uvIndex is turned into a channel number, where a value above 7
    // would land on the skinning channels.
    if (uvIndex < 0 || uvIndex > 7 || dimension < 1 || dimension > 4)
        return;
    SetChannelData(kVertexAttrTexCoord0 + uvIndex,
                   {kChannelFormatFloat, static_cast<uint8_t>(dimension)},
                   data,
                   count,
                   GetChannelMessageName(kVertexAttrTexCoord0 + uvIndex));
}

void Mesh::SetColors32(const ColorRGBA32* data, uint32_t count)
{
    SetChannelData(kVertexAttrColor, {kChannelFormatUNorm8, 4}, data, count, "colors");
}

void Mesh::SetColors(const ColorRGBAf* data, uint32_t count)
{
    SetChannelData(kVertexAttrColor, {kChannelFormatFloat, 4}, data, count, "colors");
}

// The reverse of CopyChannelToMesh: out must hold GetVertexCount() packed elements of the
// requested format. It is left untouched when the channel or the vertex data is missing, so
// callers that need defined values fill it first.
void Mesh::ExtractChannel(int32_t channel, ChannelFormatDimension format, void* out) const
{
    const VertexData& source = GetVertexData();
    if ((source.GetChannelMask() & (1u << channel)) == 0 || source.GetDataPtr() == nullptr || out == nullptr)
        return;
    VertexData dest(kMemTempAlloc);
    dest.InitSingleChannel(source.GetVertexCount(), channel, format);
    CopyChannels(source.GetVertexCount(),
                 1u << channel,
                 source.GetStreams(),
                 source.GetChannels(),
                 source.GetDataPtr(),
                 dest.GetStreams(),
                 dest.GetChannels(),
                 static_cast<uint8_t*>(out));
}

void Mesh::GetVertices(Vector3f* out) const
{
    ExtractChannel(kVertexAttrPosition, {kChannelFormatFloat, 3}, out);
}

void Mesh::GetNormals(Vector3f* out) const
{
    ExtractChannel(kVertexAttrNormal, {kChannelFormatFloat, 3}, out);
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    ExtractChannel(kVertexAttrColor, {kChannelFormatUNorm8, 4}, out);
}

void Mesh::GetColors(ColorRGBAf* out) const
{
    const ChannelInfo& info = GetVertexData().GetChannel(kVertexAttrColor);
    // Colours stored as four bytes are scaled here by 1/255, so 51 becomes 0.2 and 255 becomes 1;
    // other forms go through the general conversion.
    if (info.format == kChannelFormatUNorm8 && info.GetDimension() == 4 && (GetChannelMask() & (1u << kVertexAttrColor)) != 0)
    {
        const ChannelIterator it = GetColorBegin();
        if (it.address == nullptr)
            return;
        for (uint32_t v = 0; v < GetVertexCount(); ++v)
        {
            const uint8_t* bytes = it.address + size_t(v) * it.stride;
            out[v] = ColorRGBAf(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
        }
        return;
    }
    ExtractChannel(kVertexAttrColor, {kChannelFormatFloat, 4}, out);
}

void Mesh::GetUv(int32_t uvIndex, float* out, int32_t dimension) const
{
    if (uvIndex < 0 || uvIndex > 7 || dimension < 1 || dimension > 4)
        return;
    ExtractChannel(kVertexAttrTexCoord0 + uvIndex, {kChannelFormatFloat, static_cast<uint8_t>(dimension)}, out);
}

// Gives direct access to a channel whose stored format fits. The address is writable though the
// method is const, so a writer makes the block private first and calls SetChannelsDirty
// afterwards. An edit that replaces the block or resizes the vertices makes the address stale.
Mesh::ChannelIterator Mesh::GetChannelIterator(int32_t channel, uint8_t format, uint8_t minDimension, uint8_t maxDimension) const
{
    const VertexData& data = GetVertexData();
    const ChannelInfo& info = data.GetChannel(channel);
    ChannelIterator it;
    if ((data.GetChannelMask() & (1u << channel)) == 0 || info.format != format || info.GetDimension() < minDimension ||
        info.GetDimension() > maxDimension)
        return it;
    if (data.GetDataPtr() == nullptr)
    {
        // Stride 1 with a null address tells a fitting channel without bytes from an unfit one,
        // which has stride 0.
        it.stride = 1;
        return it;
    }
    const VertexStreamDesc& stream = data.GetStream(info.stream);
    // With a stream at offset 0, stride 24 and normals at offset 12, the normal of vertex 2 lies
    // at byte 12 + 2 * 24 = 60.
    it.address = data.GetDataPtr() + stream.offset + info.offset;
    it.stride = stream.stride;
    return it;
}

Mesh::ChannelIterator Mesh::GetVertexBegin() const
{
    // Four-component positions pass as well, since their first three floats can be read as a
    // Vector3f.
    return GetChannelIterator(kVertexAttrPosition, kChannelFormatFloat, 3, 4);
}

Mesh::ChannelIterator Mesh::GetNormalBegin() const
{
    return GetChannelIterator(kVertexAttrNormal, kChannelFormatFloat, 3, 4);
}

Mesh::ChannelIterator Mesh::GetTangentBegin() const
{
    return GetChannelIterator(kVertexAttrTangent, kChannelFormatFloat, 4, 4);
}

Mesh::ChannelIterator Mesh::GetColorBegin() const
{
    return GetChannelIterator(kVertexAttrColor, kChannelFormatUNorm8, 4, 4);
}

// ------------------------------------------------------------------------------------------
// Indices and sub-meshes

bool Mesh::ValidateVertexCount(uint32_t vertexCount) const
{
    if (GetIndexBuffer().empty())
        return true;
    bool valid = true;
    for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
        VisitIndices(GetIndexBuffer(), GetIndexFormat(), subMesh, [&](const auto* indices, uint32_t count) {
            // The first bad index ends the scan, and the loops of later sub-meshes then stop at
            // once. Base vertex 10 with index 5 needs at least 16 vertices.
            for (uint32_t i = 0; i < count && valid; ++i)
                valid = subMesh.baseVertex + uint32_t(indices[i]) < vertexCount;
        });
    return valid;
}

// Replaces the indices of one sub-mesh inside the shared index buffer, moving the data of the
// sub-meshes behind it. All checks come before the first write, so a false result leaves indices
// and sub-meshes as they were.
bool Mesh::SetIndices(const uint32_t* indices, uint32_t count, int32_t subMeshIndex, int32_t topology, bool calculateBounds, uint32_t baseVertex)
{
    UnshareMeshData();
    if (indices == nullptr && count != 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMeshIndex < 0 || subMeshIndex >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    // Only triangle lists have their count checked; the other topologies take any count.
    if (topology == kPrimitiveTopologyTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", GetInstanceID());
        return false;
    }
    const uint32_t vertexCount = GetVertexCount();
    // Indices are relative to the base vertex, so the sum is what has to lie below the vertex
    // count.
    for (uint32_t i = 0; i < count; ++i)
        if (baseVertex + indices[i] >= vertexCount)
        {
            VZ_REPORT_OBJECT(kModeError,
                             GetInstanceID(),
                             "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d",
                             count,
                             vertexCount);
            return false;
        }

    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    SubMesh& subMesh = subMeshes[size_t(subMeshIndex)];
    const size_t indexSize = GetIndexSize();
    // Both values are clamped to the buffer so that the moves below stay inside it. Example with
    // 16-bit indices: a sub-mesh at byte 12 with 6 indices in a 36-byte buffer gets 9, so oldSize
    // is 12, newSize 18, and the 12 bytes behind it move from 24 to 30 in a 42-byte buffer.
    const size_t first = std::min<size_t>(subMesh.firstByte, buffer.size());
    const size_t oldSize = std::min(indexSize * subMesh.indexCount, buffer.size() - first);
    const size_t newSize = indexSize * count;
    if (newSize < oldSize)
    {
        const size_t removed = oldSize - newSize;
        // When shrinking, the tail moves down before the buffer is cut, or the cut would lose its
        // end.
        std::memmove(buffer.data() + first, buffer.data() + first + removed, buffer.size() - first - removed);
        buffer.resize_uninitialized(buffer.size() - removed);
    }
    else if (newSize > oldSize)
    {
        const size_t added = newSize - oldSize, tail = buffer.size() - first - oldSize;
        // When growing, the room has to exist before the tail moves up. The resize may move the
        // storage, so data() is fetched again afterwards.
        buffer.resize_uninitialized(buffer.size() + added);
        std::memmove(buffer.data() + first + newSize, buffer.data() + first + oldSize, tail);
        std::memset(buffer.data() + first + oldSize, 0, added);
    }
    subMesh.firstByte = static_cast<uint32_t>(first);
    subMesh.indexCount = count;
    subMesh.topology = topology;
    // Later sub-meshes are placed end to end behind this one, which relies on the array order
    // being the order in the buffer.
    for (size_t i = size_t(subMeshIndex) + 1; i < subMeshes.size(); ++i)
        subMeshes[i].firstByte = subMeshes[i - 1].firstByte + static_cast<uint32_t>(indexSize) * subMeshes[i - 1].indexCount;

    uint8_t* out = buffer.data() + first;
    if (indexSize == 4)
        std::memcpy(out, indices, newSize);
    else
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint16_t narrow = static_cast<uint16_t>(indices[i]);
            std::memcpy(out + size_t(i) * 2, &narrow, 2);
        }

    // Set before the range update, which puts it back to 0 when the sub-mesh has no indices.
    subMesh.baseVertex = baseVertex;
    // Scans the buffer, so the new indices must be in place by now; the bounds below need them and
    // the base vertex too.
    UpdateSubMeshVertexRange(subMeshIndex);
    if (calculateBounds)
        RecalculateSubMeshBoundsAndNotify(subMeshIndex);
    SetChannelsDirty(0, true);
    return true;
}

void Mesh::GetIndices(std::vector<uint32_t>& out, int32_t subMeshIndex, bool applyBaseVertex) const
{
    // Cleared before the index is checked, so a failed call gives an empty list and not the
    // caller's old one.
    out.clear();
    if (subMeshIndex < 0 || subMeshIndex >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SubMesh& subMesh = GetSubMesh(subMeshIndex);
    // The indices come out as stored, whatever the topology; strips and quads are not expanded as
    // they are in GetTriangles.
    const uint32_t add = applyBaseVertex ? subMesh.baseVertex : 0;
    VisitIndices(GetIndexBuffer(), GetIndexFormat(), subMesh, [&](const auto* indices, uint32_t count) {
        out.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            out.push_back(uint32_t(indices[i]) + add);
    });
}

// Appends the sub-mesh as a triangle list without clearing out, which lets the overload for the
// whole mesh gather all sub-meshes in one vector.
bool Mesh::GetTriangles(std::vector<uint32_t>& out, int32_t subMeshIndex, bool applyBaseVertex) const
{
    if (subMeshIndex < 0 || subMeshIndex >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    const SubMesh& subMesh = GetSubMesh(subMeshIndex);
    if (subMesh.topology != kPrimitiveTopologyTriangles && subMesh.topology != kPrimitiveTopologyQuads &&
        subMesh.topology != kPrimitiveTopologyTriangleStrip)
    {
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
        return false;
    }
    const size_t start = out.size();
    VisitIndices(GetIndexBuffer(), GetIndexFormat(), subMesh, [&](const auto* s, uint32_t count) {
        if (subMesh.topology == kPrimitiveTopologyTriangles)
            out.insert(out.end(), s, s + count);
        else if (subMesh.topology == kPrimitiveTopologyQuads)
            for (uint32_t q = 0; q + 3 < count; q += 4)
                out.insert(out.end(),
                           {uint32_t(s[q]), uint32_t(s[q + 1]), uint32_t(s[q + 2]), uint32_t(s[q]), uint32_t(s[q + 2]), uint32_t(s[q + 3])});
        else
            AppendStrip(s, count, out);
    });
    // Starts at the old end of out, so triangles appended earlier don't get this base vertex
    // added.
    if (applyBaseVertex && subMesh.baseVertex != 0)
        for (size_t i = start; i < out.size(); ++i)
            out[i] += subMesh.baseVertex;
    return true;
}

void Mesh::GetTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    // The base vertex is applied because triangles of different sub-meshes end up in one list and
    // need indices into the whole mesh. Sub-meshes of lines or points add nothing.
    for (int32_t i = 0; i < GetSubMeshCount(); ++i)
        GetTriangles(out, i, true);
}

void Mesh::ResizeIndexBuffer(uint32_t indexCount)
{
    const size_t size = size_t(indexCount) * GetIndexSize();
    if (size == GetIndexBuffer().size())
        return;
    UnshareMeshData();
    // Bytes gained here hold no defined values, and the sub-mesh ranges aren't adjusted; the
    // caller writes both.
    m_SharedData->m_IndexBuffer.resize_uninitialized(size);
}

void Mesh::SetSubMeshCount(int32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    const int32_t current = GetSubMeshCount();
    if (count <= 0)
    {
        m_SharedData->m_IndexBuffer.free_storage();
        subMeshes.free_storage();
    }
    else if (count < current)
    {
        // The buffer is cut where the first removed sub-mesh begins: with starts at 0, 12 and 30,
        // keeping one sub-mesh leaves 12 bytes. This needs the sub-meshes to lie in the buffer in
        // array order.
        const size_t cut = std::min<size_t>(subMeshes[size_t(count)].firstByte, GetIndexBuffer().size());
        m_SharedData->m_IndexBuffer.resize_uninitialized(cut);
        subMeshes.resize_uninitialized(size_t(count));
    }
    else if (count > current)
    {
        SubMesh empty;
        // New sub-meshes start at the end of the buffer with no indices, so a later SetIndices
        // inserts their data there.
        empty.firstByte = static_cast<uint32_t>(GetIndexBuffer().size());
        while (GetSubMeshCount() < count)
            subMeshes.push_back(empty);
        if (recalculateBounds)
            RecalculateBoundsAndNotify();
    }
}

// Finds the lowest and highest index used. The range leaves the base vertex out: indices 4, 7 and
// 5 give firstVertex 4 and vertexCount 4 whatever the base.
void Mesh::UpdateSubMeshVertexRange(int32_t subMeshIndex)
{
    UnshareMeshData();
    SubMesh& subMesh = m_SharedData->m_SubMeshes[size_t(subMeshIndex)];
    if (subMesh.indexCount == 0)
    {
        subMesh.baseVertex = subMesh.firstVertex = subMesh.vertexCount = 0;
        return;
    }
    VisitIndices(GetIndexBuffer(), GetIndexFormat(), subMesh, [&](const auto* indices, uint32_t count) {
        // low starts at the largest value for the index width and high at 0, so the first index
        // replaces them.
        uint32_t low = sizeof(indices[0]) == 4 ? 0x7FFFFFFFu : 0xFFFFu, high = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            low = std::min<uint32_t>(low, indices[i]);
            high = std::max<uint32_t>(high, indices[i]);
        }
        subMesh.firstVertex = low;
        subMesh.vertexCount = high - low + 1;
    });
}

// ------------------------------------------------------------------------------------------
// Clearing and bounds

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    // Remembered now because the vertex data may lose its channels below, while the final
    // SetChannelsDirty has to name those the mesh had.
    const uint32_t channels = GetChannelMask();
    m_SharedData->m_SubMeshes.free_storage();
    // One empty sub-mesh stays, so SetIndices on sub-mesh 0 works right after a clear.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    m_SharedData->m_IndexBuffer.free_storage();
    if (GetVertexCount() != 0)
    {
        if (keepVertexLayout)
            ResizeVertices(0, channels);
        else
        {
            VertexData empty(m_SharedData->GetMemoryLabel());
            // The swap leaves the mesh without vertices or channels, and the old data goes with
            // the local at the end of the scope.
            m_SharedData->m_VertexData.Swap(empty);
            m_DirtyFlags |= kVertexDataDirty;
        }
    }
    ClearSkinCaches();
    SetChannelsDirty(channels, true);
}

// Rebuilds the box of the mesh and those of its sub-meshes without telling anyone;
// RecalculateBoundsAndNotify adds the message.
void Mesh::RecalculateBounds()
{
    UnshareMeshData();
    Vector3f min = kVector3Infinity, max = -kVector3Infinity;
    const uint32_t count = GetVertexCount();
    std::vector<Vector3f> positions(count);
    GetVertices(positions.data());
    for (const Vector3f& p : positions)
        Encapsulate(min, max, p);
    // Each blend-shape vertex is added at its rest position plus its delta, so the box also covers
    // full single frames: x = 1 with a delta of 2 reaches 3. Deltas for vertices the mesh doesn't
    // have are skipped.
    for (const BlendShapeVertex& delta : m_Shapes.vertices)
        if (delta.index < count)
            Encapsulate(min, max, positions[delta.index] + delta.vertex);
    // Without vertices the corners are still at infinity and can't form a box.
    m_LocalAABB = count != 0 ? BoxFromMinMax(min, max) : AABB::zero;
    for (int32_t i = 0; i < GetSubMeshCount(); ++i)
        RecalculateSubMeshBounds(i);
}

// Uses the rest positions of the vertices its indices name; blend shapes widen the mesh box, not
// this one. It writes to the block directly, and RecalculateBounds and SetIndices make that
// private before they call it.
void Mesh::RecalculateSubMeshBounds(int32_t subMeshIndex)
{
    SubMesh& subMesh = m_SharedData->m_SubMeshes[size_t(subMeshIndex)];
    if (subMesh.indexCount == 0)
    {
        subMesh.localAABB = AABB::zero;
        return;
    }
    std::vector<Vector3f> positions(GetVertexCount());
    GetVertices(positions.data());
    Vector3f min = kVector3Infinity, max = -kVector3Infinity;
    VisitIndices(GetIndexBuffer(), GetIndexFormat(), subMesh, [&](const auto* indices, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t v = subMesh.baseVertex + uint32_t(indices[i]);
            // Indices beyond the vertex data are skipped, which keeps the read inside positions.
            if (v < positions.size())
                Encapsulate(min, max, positions[v]);
        }
    });
    subMesh.localAABB = BoxFromMinMax(min, max);
}

void Mesh::RecalculateBoundsAndNotify()
{
    RecalculateBounds();
    SendBoundsChanged();
}

void Mesh::RecalculateSubMeshBoundsAndNotify(int32_t subMeshIndex)
{
    RecalculateSubMeshBounds(subMeshIndex);
    SendBoundsChanged();
}

// ------------------------------------------------------------------------------------------
// Skinning helpers

void Mesh::SetBoneWeightsRaw(const BoneWeights4* weights, uint32_t vertexCount)
{
    UnshareMeshData();
    AddChannels(kSkinningChannelsMask);
    // The block is private; a four-bone cache of the old weights would outlive them.
    m_SharedData->m_BoneWeights4.free_storage();
    // -1 makes the next GetMaxBoneIndex scan the new weights.
    m_MaxBoneIndex = -1;
    const VertexData& data = GetVertexData();
    if (data.GetDataPtr() == nullptr || weights == nullptr)
        return;
    const VertexStreamDesc& stream = data.GetStream(data.GetChannel(kVertexAttrBlendWeights).stream);
    // Copies whole records from the start of the stream, so weights and indices must be alone in
    // it; GetStreamLayoutForChannels gives them such a stream.
    std::memcpy(data.GetDataPtr() + stream.offset, weights, size_t(std::min(vertexCount, GetVertexCount())) * sizeof(BoneWeights4));
}

int32_t Mesh::GetBonesPerVertex() const
{
    // 255 stands for a variable number of bones per vertex and takes precedence over the
    // blend-index channel.
    if (!m_SharedData->m_VariableBoneCountWeights.empty())
        return 255;
    const uint8_t dimension = GetVertexData().GetChannel(kVertexAttrBlendIndices).dimension & 15;
    if (dimension <= 2)
        return dimension;
    return dimension <= 4 ? 4 : 255;
}

bool Mesh::HasBoneWeights() const
{
    return m_SharedData->HasBoneWeights();
}

// Drops what is derived from the skin data: bone boxes, skin caches, cached weight forms, the
// largest bone index and the GPU copies. Each is left in its not-yet-built state.
void Mesh::ClearSkinCaches()
{
    m_BonesAABB.free_storage();
    for (dynamic_array<uint8_t>& cache : m_SkinCaches)
        cache.free_storage();
    m_SharedData->ClearBoneWeightCaches();
    m_MaxBoneIndex = -1;
    ReleaseSkinCacheBuffers();
}

namespace
{
Vector3f MinOf(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

Vector3f MaxOf(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// The form of bone weights the blend-index dimension selects: 1, 2 or 4 bones, 0 without blend
// indices, 255 for the variable-count array.
int32_t BoneWeightFormForDimension(uint8_t dimension)
{
    if (dimension <= 2)
        return dimension;
    return dimension <= 4 ? 4 : 255;
}

// Calls influence(vertex, bone, weight) for every slot of the fixed-count form.
template<typename Function>
void VisitInfluences(int32_t form, const void* data, uint32_t vertexCount, Function influence)
{
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        if (form == 1)
        {
            // The one-bone form is a bare bone index per vertex with an implied weight of 1. A
            // false result from influence ends the whole walk, not just this vertex.
            if (!influence(v, static_cast<const int32_t*>(data)[v], 1.0f))
                return;
            continue;
        }
        const float* weights = form == 2 ? static_cast<const BoneWeights2*>(data)[v].weight : static_cast<const BoneWeights4*>(data)[v].weight;
        const int32_t* bones = form == 2 ? static_cast<const BoneWeights2*>(data)[v].boneIndex : static_cast<const BoneWeights4*>(data)[v].boneIndex;
        for (int32_t slot = 0; slot < form; ++slot)
            if (!influence(v, bones[slot], weights[slot]))
                return;
    }
}
}

int32_t Mesh::GetMaxBoneIndex()
{
    // -1 also means not computed yet, so a mesh without blend indices takes the short path again
    // on each call, while -2 is kept like a real result.
    if (m_MaxBoneIndex != -1)
        return m_MaxBoneIndex;
    SharedMeshData& shared = *m_SharedData;
    const uint32_t vertexCount = GetVertexCount();
    const int32_t form = shared.m_VariableBoneCountWeights.empty()
                             ? BoneWeightFormForDimension(GetVertexData().GetChannel(kVertexAttrBlendIndices).GetDimension())
                             : 255;
    if (form == 0)
        return -1;
    int32_t result = 0;
    if (form == 255)
        result = VariableBoneCountWeights::GetMaxBoneIndex(shared.m_VariableBoneCountWeights, vertexCount);
    else
    {
        size_t byteSize = 0;
        const void* data = shared.GetBoneWeights(form, byteSize);
        if (data != nullptr)
            VisitInfluences(form, data, vertexCount, [&](uint32_t, int32_t bone, float) {
                // A negative index settles the answer, so the walk stops. Weights aren't looked
                // at: a slot of weight 0 still counts towards the maximum.
                if (bone < 0)
                {
                    result = -2;
                    return false;
                }
                result = std::max(result, bone);
                return true;
            });
    }
    m_MaxBoneIndex = result;
    return result;
}

void Mesh::UpdateBonesAABB()
{
    const size_t bindPoseCount = GetBindPoses().size();
    // The size is the test for being up to date: SetChannelsDirty and ClearSkinCaches empty the
    // array to force a rebuild. With no bind poses there is nothing to do.
    if (m_BonesAABB.size() == bindPoseCount)
        return;
    const int32_t maxBone = GetMaxBoneIndex();
    // Catches the negative results, -1 and -2, as well as bones without a bind pose: 20 bind poses
    // allow bones 0 to 19.
    if (maxBone < 0 || size_t(maxBone) >= bindPoseCount)
    {
        ErrorStringObject("Bone index is not within the number of bones.", GetInstanceID());
        m_BonesAABB.free_storage();
        return;
    }
    std::vector<dynamic_array<uint32_t>> lists;
    BuildBoneVertexLists(lists);
    ComputeBonesAABB(lists);
}

// Turns bones per vertex into vertices per bone. Fixed-count weights are walked twice, first to
// count and then to fill, so each list reserves its room once. A vertex that names a bone in two
// weighted slots is listed twice, which doesn't change the bone's box.
void Mesh::BuildBoneVertexLists(std::vector<dynamic_array<uint32_t>>& lists)
{
    SharedMeshData& shared = *m_SharedData;
    const uint32_t vertexCount = GetVertexCount();
    const size_t bindPoseCount = GetBindPoses().size();
    const int32_t form = shared.m_VariableBoneCountWeights.empty()
                             ? BoneWeightFormForDimension(GetVertexData().GetChannel(kVertexAttrBlendIndices).GetDimension())
                             : 255;
    lists.clear();
    if (form == 255)
        VariableBoneCountWeights::GetVerticesPerBone(shared.m_VariableBoneCountWeights, lists, vertexCount);
    // Bones without vertices still get a list, so there is at least one per bind pose and the
    // index is the bone number.
    while (lists.size() < bindPoseCount)
        lists.emplace_back(kMemTempAlloc);
    size_t byteSize = 0;
    const void* data = form == 1 || form == 2 || form == 4 ? shared.GetBoneWeights(form, byteSize) : nullptr;
    if (data == nullptr)
        return;

    dynamic_array<uint32_t> counts(kMemTempAlloc);
    VisitInfluences(form, data, vertexCount, [&](uint32_t, int32_t bone, float weight) {
        if (weight > 0.0f && bone >= 0)
        {
            // counts grows to the highest weighted bone found, which may lie beyond the lists;
            // both loops below test for that.
            if (size_t(bone) >= counts.size())
                counts.resize_initialized(size_t(bone) + 1, 0u);
            ++counts[size_t(bone)];
        }
        return true;
    });
    for (size_t bone = 0; bone < counts.size() && bone < lists.size(); ++bone)
        lists[bone].reserve(counts[bone]);
    VisitInfluences(form, data, vertexCount, [&](uint32_t vertex, int32_t bone, float weight) {
        if (weight > 0.0f && bone >= 0 && size_t(bone) < lists.size())
            lists[size_t(bone)].push_back(vertex);
        return true;
    });
}

// Moves the vertices of each bone into its bind-pose space and boxes them there. With blend
// shapes, the vertices' low and high corners over the frames are used in place of single
// positions.
void Mesh::ComputeBonesAABB(const std::vector<dynamic_array<uint32_t>>& lists)
{
    const dynamic_array<Matrix4x4f>& bindPoses = GetBindPoses();
    const uint32_t vertexCount = GetVertexCount();
    m_BonesAABB.resize_initialized(bindPoses.size(), MinMaxAABB(), true);
    // Boxes kept by the resize may hold old extents, so all are reset. A bone without vertices
    // ends with this default box.
    for (MinMaxAABB& box : m_BonesAABB)
        box = MinMaxAABB();

    // Positions read in place when stored as floats, else converted once.
    const ChannelIterator begin = GetVertexBegin();
    dynamic_array<Vector3f> converted(kMemTempAlloc);
    const uint8_t* positions = begin.address;
    uint32_t stride = begin.stride;
    if (positions == nullptr && vertexCount != 0 && (GetChannelMask() & kPositionMask) != 0)
    {
        converted.resize_uninitialized(vertexCount);
        GetVertices(converted.data());
        positions = reinterpret_cast<const uint8_t*>(converted.data());
        stride = sizeof(Vector3f);
    }
    // Without positions the boxes keep their defaults, yet their number matches the bind poses, so
    // UpdateBonesAABB takes them as built.
    if (positions == nullptr)
        return;
    const auto position = [&](uint32_t v) {
        Vector3f p;
        // Copies the first three floats at the vertex's stride, so a fourth component or
        // interleaved channels are stepped over.
        std::memcpy(&p, positions + size_t(v) * stride, sizeof(p));
        return p;
    };

    const dynamic_array<BlendShapeVertex>& shapeVertices = m_Shapes.vertices;
    if (shapeVertices.empty())
    {
        for (size_t bone = 0; bone < bindPoses.size() && bone < lists.size(); ++bone)
            for (uint32_t v : lists[bone])
                if (v < vertexCount)
                    m_BonesAABB[bone].Encapsulate(bindPoses[bone].MultiplyPoint3(position(v)));
        return;
    }

    // Low and high corners of every vertex over all blend-shape frames; small meshes keep both
    // copies on the stack.
    constexpr uint32_t kStackVertices = 1999 / sizeof(Vector3f);
    Vector3f stackCorners[2][kStackVertices];
    dynamic_array<Vector3f> heapCorners(kMemTempAlloc);
    Vector3f* low = stackCorners[0];
    Vector3f* high = stackCorners[1];
    if (vertexCount > kStackVertices)
    {
        heapCorners.resize_uninitialized(size_t(vertexCount) * 2);
        low = heapCorners.data();
        high = heapCorners.data() + vertexCount;
    }
    // Both corners start at the rest position, so a vertex without deltas stays a single point.
    for (uint32_t v = 0; v < vertexCount; ++v)
        low[v] = high[v] = position(v);
    for (const BlendShapeVertex& shape : shapeVertices)
    {
        if (shape.index >= vertexCount)
            continue;
        // Starts from the rest position for each delta, so frames widen the corners one by one and
        // don't add up.
        const Vector3f moved = position(shape.index) + shape.vertex;
        low[shape.index] = MinOf(low[shape.index], moved);
        high[shape.index] = MaxOf(high[shape.index], moved);
    }
    for (size_t bone = 0; bone < bindPoses.size() && bone < lists.size(); ++bone)
        for (uint32_t v : lists[bone])
            if (v < vertexCount)
            {
                m_BonesAABB[bone].Encapsulate(bindPoses[bone].MultiplyPoint3(low[v]));
                m_BonesAABB[bone].Encapsulate(bindPoses[bone].MultiplyPoint3(high[v]));
            }
}
