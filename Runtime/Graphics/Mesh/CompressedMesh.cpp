/*
 * Packs mesh channels and rotation curves into bit streams and restores them. Floats become
 * fixed-width integers over their vector's own start and range, integers take the width of the
 * largest value, and quaternions take 32 bits each. Compress leaves out what Decompress can
 * derive, such as the z of unit vectors or a fourth bone weight, so a change to the layout on one
 * side needs the same change on the other. Decompress validates the stored counts first and
 * changes the mesh only after that.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// One row per setting. The -1 widths of row 0 are clamped to 0 bits in PackFloats, so a vector
// packed without range adjustment keeps only its start, range and count.
const MeshCompressionPreset kPresets[4] = {
    {-1, -1, -1, -1},
    {20, 10, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

// Rounds up to whole bytes: 3 items of 10 bits are 30 bits and take 4 bytes. The product is
// 64-bit, since a 32-bit one could wrap for large counts.
uint64_t PackedByteCount(uint32_t numItems, uint32_t bitSize)
{
    return (uint64_t(numItems) * bitSize + 7) / 8;
}

// Bit streams over a byte array, at most 8 bits per step; bits past the array read as zero and
// are never written.
void WriteBits(uint8_t* data, size_t size, uint64_t& bitPos, uint32_t value, uint32_t bits)
{
    // Low bits go first: 10 bits written at position 6 put their lowest 2 into the top of byte 0
    // and the other 8 into byte 1. Bits are only ORed in, so the packers have to zero the array
    // beforehand.
    for (uint32_t done = 0; done < bits;)
    {
        const uint64_t byte = bitPos >> 3;
        const uint32_t shift = uint32_t(bitPos & 7);
        const uint32_t take = std::min(8 - shift, bits - done);
        if (byte < size)
            data[byte] = uint8_t(data[byte] | (((value >> done) & ((1u << take) - 1)) << shift));
        done += take;
        bitPos += take;
    }
}

// Mirrors WriteBits step for step. bitPos advances by the full width even past the end, so a short
// array yields zeros and later items keep their positions.
uint32_t ReadBits(const uint8_t* data, size_t size, uint64_t& bitPos, uint32_t bits)
{
    uint32_t value = 0;
    for (uint32_t done = 0; done < bits;)
    {
        const uint64_t byte = bitPos >> 3;
        const uint32_t shift = uint32_t(bitPos & 7);
        const uint32_t take = std::min(8 - shift, bits - done);
        if (byte < size)
            value |= uint32_t((data[byte] >> shift) & ((1u << take) - 1)) << done;
        done += take;
        bitPos += take;
    }
    return value;
}

// The number of bits needed to hold the value: 0 needs none, 5 needs 3. The test against 32 comes
// first because a shift by 32 is undefined.
uint32_t BitLength(uint32_t value)
{
    uint32_t bits = 0;
    while (bits < 32 && (value >> bits) != 0)
        ++bits;
    return bits;
}

// The largest value of the given width, 1023 for 10 bits. Width 32 is handled apart, as shifting a
// 32-bit one by 32 is undefined.
uint32_t MaxQuantum(uint32_t bitSize)
{
    return bitSize >= 32 ? 0xFFFFFFFFu : (1u << bitSize) - 1;
}

// The largest value sets the width for the whole list: with a maximum of 5, each item takes 3
// bits. A list of zeros gets width 0 and no data bytes; only its count remains.
template<typename Value>
void PackIntValues(PackedIntVector& vector, const Value* values, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    vector.m_NumItems = count;
    vector.m_BitSize = uint8_t(BitLength(largest));
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(size_t(PackedByteCount(count, vector.m_BitSize)), uint8_t(0));
    uint64_t bitPos = 0;
    for (uint32_t i = 0; i < count; ++i)
        WriteBits(vector.m_Data.data(), vector.m_Data.size(), bitPos, values[i], vector.m_BitSize);
}

// Writes m_NumItems values, so out needs room for that many. The width is capped before use
// because it may come from stored data, and the cast narrows each item to the caller's type.
template<typename Value>
void UnpackIntValues(const PackedIntVector& vector, Value* out)
{
    const uint32_t bits = std::min<uint32_t>(vector.m_BitSize, PackedIntVector::kMaxBitSize);
    const uint32_t mask = MaxQuantum(bits);
    uint64_t bitPos = 0;
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = Value(ReadBits(vector.m_Data.data(), vector.m_Data.size(), bitPos, bits) & mask);
}

void ReportCorrupt()
{
    ErrorString("Corrupt compressed mesh");
}
}

// Settings outside 0 to 3 take the nearest row: -2 gives row 0 and 7 gives row 3.
const MeshCompressionPreset& GetMeshCompressionPreset(int32_t setting)
{
    return kPresets[std::clamp(setting, 0, 3)];
}

// ------------------------------------------------------------------------------------------
// Packed vectors

void PackedFloatVector::PackFloats(const float* data, int32_t itemCountInChunk, int32_t chunkStride, int32_t numChunks, int32_t bitSize,
                                   bool adjustBitSize)
{
    // Chunks lie chunkStride bytes apart and the items of a chunk are adjacent, so x and y can be
    // read from 12-byte vectors while z is passed over. The copy through memcpy also works where
    // the address is not aligned for a float.
    const auto value = [&](int32_t chunk, int32_t item) {
        float v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(data) + size_t(chunk) * size_t(chunkStride) + size_t(item) * sizeof(float), sizeof(v));
        return v;
    };
    // Both comparisons are false for a NaN, so it does not disturb the range.
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (int32_t c = 0; c < numChunks; ++c)
        for (int32_t i = 0; i < itemCountInChunk; ++i)
        {
            const float v = value(c, i);
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    m_Range = maximum - minimum;
    m_Start = minimum;
    if (m_Range > 0.0f && adjustBitSize)
    {
        // A range of 5 adds ceil(log2(5)) = 3 bits, which keeps the step no coarser than for a
        // range of 1, until the width reaches its cap. A range of 1 or less adds nothing. The
        // limit of 32 keeps the cast defined when the range is infinite.
        const double extra = std::ceil(std::log2(double(m_Range)));
        if (extra > 0.0)
            bitSize += int32_t(std::min(extra, 32.0));
    }
    m_NumItems = uint32_t(std::max(0, itemCountInChunk) * std::max(0, numChunks));
    // When the values are equal, m_Start alone restores them, so they get width 0 and no data.
    m_BitSize = minimum == maximum ? 0 : uint8_t(std::clamp(bitSize, 0, int32_t(kMaxBitSize)));
    m_Data.clear();
    m_Data.resize_initialized(size_t(PackedByteCount(m_NumItems, m_BitSize)), uint8_t(0));
    if (bitSize <= 0 || minimum == maximum)
        return;

    const uint32_t maxQuantum = MaxQuantum(m_BitSize);
    uint64_t bitPos = 0;
    for (int32_t c = 0; c < numChunks; ++c)
        for (int32_t i = 0; i < itemCountInChunk; ++i)
        {
            float t = m_Range > 0.0f ? (value(c, i) - m_Start) / m_Range : 0.0f;
            // Written so that NaN maps to 0.
            t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
            // Rounds to the nearest step: with start 0, range 2 and 8 bits, 0.5 gives t = 0.25 and
            // q = 64, which reads back as about 0.502. Doubles are used because a float cannot
            // hold 4294967295 exactly.
            const uint32_t q = std::min(uint32_t(double(t) * double(maxQuantum) + 0.5), maxQuantum);
            WriteBits(m_Data.data(), m_Data.size(), bitPos, q, m_BitSize);
        }
}

// startItem counts single floats, not chunks, while chunkStride is in bytes of the output. With
// numChunks of -1 the whole chunks in the list are unpacked: 10 items in chunks of 3 give 3
// chunks.
void PackedFloatVector::UnpackFloats(float* out, int32_t itemCountInChunk, int32_t chunkStride, int32_t startItem, int32_t numChunks) const
{
    if (itemCountInChunk <= 0 || startItem < 0)
        return;
    if (numChunks == -1)
        numChunks = int32_t(m_NumItems / uint32_t(itemCountInChunk));
    const uint32_t bits = std::min<uint32_t>(m_BitSize, 32);
    // With width 0 the reads give 0 and the result is m_Start, whatever the scale; the separate
    // case avoids dividing by a largest quantum of 0.
    const float scale = bits == 0 ? m_Range : m_Range / float(MaxQuantum(bits));
    uint64_t item = uint64_t(startItem);
    // The fixed width lets the reader jump straight to an item: item 6 at 10 bits starts at bit
    // 60.
    uint64_t bitPos = item * bits;
    uint8_t* chunkStart = reinterpret_cast<uint8_t*>(out);
    for (int32_t c = 0; c < numChunks; ++c, chunkStart += chunkStride)
        for (int32_t i = 0; i < itemCountInChunk; ++i, ++item)
        {
            // The list has run out; the rest of the output keeps what the caller put there.
            if (item >= m_NumItems)
                return;
            const float v = scale * float(ReadBits(m_Data.data(), m_Data.size(), bitPos, bits)) + m_Start;
            std::memcpy(chunkStart + size_t(i) * sizeof(float), &v, sizeof(v));
        }
}

// Tells whether the data covers the claimed count. A vector of width 0 needs no bytes and passes
// with any count, which is why Decompress limits such counts separately.
bool PackedFloatVector::IsConsistent() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

void PackedIntVector::PackInts(const uint32_t* values, uint32_t count)
{
    PackIntValues(*this, values, count);
}

void PackedIntVector::PackInts(const uint16_t* values, uint32_t count)
{
    PackIntValues(*this, values, count);
}

void PackedIntVector::UnpackInts(uint32_t* out) const
{
    UnpackIntValues(*this, out);
}

void PackedIntVector::UnpackInts(uint16_t* out) const
{
    UnpackIntValues(*this, out);
}

// Reads one item without unpacking those before it. An index whose bits lie past the data gives 0
// and no error, so callers that must notice a short list compare with m_NumItems first.
uint32_t PackedIntVector::GetItem(uint32_t i) const
{
    const uint32_t bits = std::min<uint32_t>(m_BitSize, kMaxBitSize);
    uint64_t bitPos = uint64_t(i) * bits;
    return ReadBits(m_Data.data(), m_Data.size(), bitPos, bits) & MaxQuantum(bits);
}

// The same rule as for floats, including that width 0 passes with any count.
bool PackedIntVector::IsConsistent() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

// ------------------------------------------------------------------------------------------
// Compression

void CompressedMesh::Compress(Mesh& mesh, const MeshCompressionPreset& preset)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    const uint32_t mask = mesh.GetChannelMask();
    const auto has = [&](int32_t channel) { return (mask & (1u << channel)) != 0; };

    // Positions in place when stored as floats, else converted.
    dynamic_array<Vector3f> converted(kMemTempAlloc);
    const Mesh::ChannelIterator positions = mesh.GetVertexBegin();
    if (positions.address != nullptr)
        m_Vertices.PackFloats(
            reinterpret_cast<const float*>(positions.address), 3, int32_t(positions.stride), int32_t(vertexCount), preset.vertexBits, false);
    else
    {
        // A mesh without positions still packs one zero vector per vertex, because Decompress
        // takes the vertex count from the number of packed position floats.
        converted.resize_initialized(vertexCount, Vector3f(0.0f, 0.0f, 0.0f));
        if (has(kVertexAttrPosition))
            mesh.GetVertices(converted.data());
        m_Vertices.PackFloats(reinterpret_cast<const float*>(converted.data()), 3, sizeof(Vector3f), int32_t(vertexCount), preset.vertexBits, false);
    }

    const dynamic_array<uint8_t>& indexBuffer = mesh.GetIndexBuffer();
    if (mesh.GetIndexFormat() == kIndexFormat16)
        m_Triangles.PackInts(reinterpret_cast<const uint16_t*>(indexBuffer.data()), uint32_t(indexBuffer.size() / 2));
    else if (mesh.GetIndexFormat() == kIndexFormat32)
        m_Triangles.PackInts(reinterpret_cast<const uint32_t*>(indexBuffer.data()), uint32_t(indexBuffer.size() / 4));
    else
        ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeError, 0, "Unknown mesh index format %i\n", mesh.GetIndexFormat());

    // Every present texture-coordinate channel, one after another, as one chunk.
    m_UVInfo = 0;
    dynamic_array<float> uv(kMemTempAlloc);
    for (int32_t k = 0; k < 8; ++k)
    {
        if (!has(kVertexAttrTexCoord0 + k))
            continue;
        const uint32_t count = std::clamp<uint32_t>(mesh.GetVertexData().GetChannel(kVertexAttrTexCoord0 + k).GetDimension(), 1, 4);
        // Four bits per channel: the value 4 marks it as present and the low two bits hold the
        // component count less one. Two components in channel 1 give (1 | 4) << 4 = 0x50.
        m_UVInfo |= ((count - 1) | 4) << (4 * k);
        const size_t first = uv.size();
        // The address for GetUv is taken after this resize, since growing the array can move it.
        uv.resize_initialized(first + size_t(vertexCount) * count, 0.0f);
        mesh.GetUv(k, uv.data() + first, int32_t(count));
    }
    // One chunk means that the channels share a start, range and width. Here the width may grow
    // with the range, as texture coordinates can run far beyond 1.
    if (m_UVInfo != 0)
        m_UV.PackFloats(uv.data(), int32_t(uv.size()), int32_t(uv.size() * sizeof(float)), 1, preset.uvBits, true);

    dynamic_array<Vector3f> normals(kMemTempAlloc);
    if (has(kVertexAttrNormal))
    {
        normals.resize_uninitialized(vertexCount);
        mesh.GetNormals(normals.data());
        // Two floats per chunk with the stride of a full vector pack x and y only; Decompress gets
        // z from the unit length and the sign stored below.
        m_Normals.PackFloats(reinterpret_cast<const float*>(normals.data()), 2, sizeof(Vector3f), int32_t(vertexCount), preset.normalBits, false);
        dynamic_array<uint32_t> signs(vertexCount, kMemTempAlloc);
        for (uint32_t v = 0; v < vertexCount; ++v)
            signs[v] = normals[v].z > 0.0f ? 1 : 0;
        m_NormalSigns.PackInts(signs.data(), vertexCount);
    }

    if (has(kVertexAttrTangent))
    {
        dynamic_array<Vector4f> tangents(vertexCount, kMemTempAlloc);
        mesh.ExtractChannel(kVertexAttrTangent, {kChannelFormatFloat, 4}, tangents.data());
        m_Tangents.PackFloats(reinterpret_cast<const float*>(tangents.data()), 2, sizeof(Vector4f), int32_t(vertexCount), preset.normalBits, false);
        // Two flags per vertex: the even entry is the sign of z, the odd one that of w. Decompress
        // reads them with a step of 2.
        dynamic_array<uint32_t> signs(size_t(vertexCount) * 2, kMemTempAlloc);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            signs[size_t(v) * 2] = tangents[v].z > 0.0f ? 1 : 0;
            signs[size_t(v) * 2 + 1] = tangents[v].w > 0.0f ? 1 : 0;
        }
        m_TangentSigns.PackInts(signs.data(), vertexCount * 2);
    }

    if (has(kVertexAttrColor))
    {
        dynamic_array<ColorRGBAf> colors(vertexCount, kMemTempAlloc);
        mesh.GetColors(colors.data());
        m_FloatColors.PackFloats(reinterpret_cast<const float*>(colors.data()), 4, sizeof(ColorRGBAf), int32_t(vertexCount), preset.colorBits, false);
    }

    // Weights in 31sts: up to three stored per vertex while they sum to at most 30, the last one
    // raised to make 31, or a fourth bone index whose weight is what remains.
    SharedMeshData* shared = mesh.AcquireSharedMeshData();
    size_t byteSize = 0;
    const BoneWeights4* skin = mesh.HasBoneWeights() ? static_cast<const BoneWeights4*>(shared->GetBoneWeights(4, byteSize)) : nullptr;
    if (skin != nullptr)
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const BoneWeights4& influence = skin[v];
            // Finds the last slot with a weight, so a zero weight in between is still stored and
            // the bones after it keep their slots.
            int32_t last = 0;
            for (int32_t slot = 1; slot < 4; ++slot)
                if (influence.weight[slot] != 0.0f)
                    last = slot;
            uint32_t total = 0;
            // Weights are cut down to whole 31sts: 0.5 and 0.5 give 15 and 15, and the second is
            // raised to 16 below. Four times 0.25 gives 7, 7, 7 and a fourth bone index alone. The
            // loop ends once the total reaches 31, because the decoder ends the vertex there too.
            for (int32_t m = 0; m < 3 && m <= last && total <= 30; ++m)
            {
                const float scaled = influence.weight[m] * 31.0f;
                // NaN and negative weights become 0. The cap is the largest float below 2 to the
                // power of 32, so the cast cannot overflow.
                const uint32_t w = scaled > 0.0f ? uint32_t(std::min(scaled, 4294967040.0f)) : 0;
                weights.push_back(w);
                bones.push_back(uint32_t(influence.boneIndex[m]));
                total += w;
            }
            if (last == 3 && total <= 30)
                bones.push_back(uint32_t(influence.boneIndex[3]));
            else if (last <= 2 && total <= 30)
                weights.back() += 31 - total;
        }
        m_Weights.PackInts(weights.data(), uint32_t(weights.size()));
        m_BoneIndices.PackInts(bones.data(), uint32_t(bones.size()));
    }
    // Comes after the last use of skin, which points into the shared data.
    shared->Release();
}

// ------------------------------------------------------------------------------------------
// Decompression

namespace
{
// The four weights and bone indices of every vertex from the stored weights in 31sts; false when
// a vertex needs a bone index the list does not hold.
bool DecodeBoneWeights(const PackedIntVector& weights, const PackedIntVector& bones, uint32_t vertexCount, dynamic_array<BoneWeights4>& out)
{
    out.resize_uninitialized(vertexCount);
    // Slots that the stream does not mention, and vertices it does not reach, are left with weight
    // 0 and bone 0.
    if (vertexCount != 0)
        std::memset(out.data(), 0, out.size() * sizeof(BoneWeights4));
    // Vertex boundaries are not stored; they follow from the running total. A vertex ends when it
    // reaches 31, or after three weights, when the fourth is derived.
    uint32_t vertex = 0, slot = 0, nextBone = 0;
    uint64_t total = 0;
    for (uint32_t i = 0; i < weights.m_NumItems && vertex < vertexCount; ++i)
    {
        // GetItem would quietly give bone 0 past the end, so the shortage has to be caught here.
        if (nextBone >= bones.m_NumItems)
            return false;
        const uint32_t w = weights.GetItem(i);
        BoneWeights4& element = out[vertex];
        element.weight[slot] = float(w) / 31.0f;
        element.boneIndex[slot] = int32_t(bones.GetItem(nextBone++));
        total += w;
        ++slot;
        if (total >= 31)
        {
            ++vertex;
            slot = 0;
            total = 0;
        }
        else if (slot == 3)
        {
            if (nextBone >= bones.m_NumItems)
                return false;
            // The fourth weight is the remainder: after 7, 7 and 7 it is 31 - 21 = 10, or 10/31.
            // Only its bone index takes an entry in a list.
            element.weight[3] = float(31 - total) / 31.0f;
            element.boneIndex[3] = int32_t(bones.GetItem(nextBone++));
            ++vertex;
            slot = 0;
            total = 0;
        }
    }
    return true;
}

// Unit vectors from packed x, y pairs and the sign of the third component.
void RebuildUnitVectors(const float* xy, uint32_t count, const PackedIntVector& signs, uint32_t signStep, float* out, uint32_t outStep)
{
    for (uint32_t v = 0; v < count; ++v)
    {
        float x = xy[size_t(v) * 2], y = xy[size_t(v) * 2 + 1];
        // For x = 0.6 and y = 0 this is 0.64, so z is 0.8, or -0.8 when the sign entry is 0.
        // Rounding in the packed values can push x and y past unit length; they are then scaled
        // back to it and z is 0.
        const float zz = 1.0f - x * x - y * y;
        float z = 0.0f;
        if (zz >= 0.0f)
            z = std::sqrt(zz);
        else
        {
            const float length = std::sqrt(x * x + y * y);
            x /= length;
            y /= length;
        }
        if (signs.GetItem(v * signStep) == 0)
            z = -z;
        // With an outStep of 4 the fourth float is left alone for the caller to fill.
        float* o = out + size_t(v) * outStep;
        o[0] = x;
        o[1] = y;
        o[2] = z;
    }
}
}

// Works in three stages: check the counts and decode the weights, resize the index and vertex
// buffers, then unpack and copy one channel after another. Damaged data is reported and gives
// false with the mesh as it was.
bool CompressedMesh::Decompress(Mesh& mesh) const
{
    // Every count checked before the mesh changes.
    const uint32_t n = m_Vertices.m_NumItems / 3;
    const bool hasNormals = m_Normals.m_NumItems != 0;
    const bool hasTangents = m_Tangents.m_NumItems != 0;
    const bool hasColors = m_FloatColors.m_NumItems != 0;
    const bool hasWeights = m_Weights.m_NumItems != 0;
    // Kept in 64 bits, so a large vertex count cannot wrap and match a small item count by
    // accident.
    const uint64_t n2 = uint64_t(n) * 2;
    bool valid = m_Vertices.m_NumItems % 3 == 0;
    valid = valid && (!hasNormals || (m_Normals.m_NumItems == n2 && m_NormalSigns.m_NumItems == n));
    valid = valid && (!hasTangents || (m_Tangents.m_NumItems == n2 && m_TangentSigns.m_NumItems == n2));
    valid = valid && (!hasColors || m_FloatColors.m_NumItems == uint64_t(n) * 4);
    valid = valid && m_Vertices.IsConsistent() && m_UV.IsConsistent() && m_Normals.IsConsistent() && m_NormalSigns.IsConsistent() &&
            m_Tangents.IsConsistent() && m_TangentSigns.IsConsistent() && m_FloatColors.IsConsistent() && m_Weights.IsConsistent() &&
            m_BoneIndices.IsConsistent() && m_Triangles.IsConsistent();
    // A vector of width 0 is consistent with any count, so a few stored bytes could otherwise ask
    // for huge vertex or index buffers.
    valid =
        valid && (m_Vertices.m_BitSize != 0 || n <= kMaxUniformItems) && (m_Triangles.m_BitSize != 0 || m_Triangles.m_NumItems <= kMaxUniformItems);

    // Texture-coordinate channels and their components, taken from the one list in order.
    uint32_t uvComponents[8] = {};
    // Reads the layout that Compress wrote: 0x5 in a channel's four bits means present with (5 &
    // 3) + 1 = 2 components.
    if (m_UVInfo != 0)
    {
        for (int32_t k = 0; k < 8; ++k)
            if ((m_UVInfo >> (4 * k)) & 4)
                uvComponents[k] = ((m_UVInfo >> (4 * k)) & 3) + 1;
    }
    else if (m_UV.m_NumItems != 0)
    {
        // Without layout bits, channels have two components each: for 100 vertices, 200 floats
        // fill channel 0 and 400 fill channels 0 and 1.
        uvComponents[0] = 2;
        uvComponents[1] = m_UV.m_NumItems == uint64_t(n) * 4 ? 2 : 0;
    }
    uint64_t uvItems = 0;
    for (uint32_t components : uvComponents)
        uvItems += uint64_t(n) * components;
    // A surplus of floats is accepted; only a shortage makes the data invalid.
    valid = valid && uvItems <= m_UV.m_NumItems;

    dynamic_array<BoneWeights4> skin(kMemTempAlloc);
    // Runs last of the checks, because it allocates by vertex count and the && chain has vetted
    // that count by now. It still precedes the first change to the mesh.
    valid = valid && (!hasWeights || DecodeBoneWeights(m_Weights, m_BoneIndices, n, skin));
    if (!valid)
    {
        ReportCorrupt();
        return false;
    }

    // Writes go to a private block even where a size stays the same.
    mesh.UnshareMeshData();
    // The packed indices do not record their format, so the mesh has to carry the right one before
    // this call.
    const int32_t indexFormat = mesh.GetIndexFormat();
    if (indexFormat == kIndexFormat16 || indexFormat == kIndexFormat32)
    {
        mesh.ResizeIndexBuffer(m_Triangles.m_NumItems);
        // Fetched after the resize, which can move the buffer.
        uint8_t* indices = mesh.m_SharedData->m_IndexBuffer.data();
        if (indexFormat == kIndexFormat32)
            m_Triangles.UnpackInts(reinterpret_cast<uint32_t*>(indices));
        else
            m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(indices));
    }
    else
        ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeError, 0, "Unknown mesh index format %i\n", indexFormat);

    ChannelFormatTable formats = kDefaultChannelFormats;
    uint32_t mask = 1u << kVertexAttrPosition;
    if (hasNormals)
        mask |= 1u << kVertexAttrNormal;
    for (int32_t k = 0; k < 8; ++k)
        if (uvComponents[k] != 0)
        {
            mask |= 1u << (kVertexAttrTexCoord0 + k);
            formats.entries[kVertexAttrTexCoord0 + k] = {kChannelFormatFloat, uint8_t(uvComponents[k])};
        }
    if (hasTangents)
        mask |= 1u << kVertexAttrTangent;
    // Colours stay within bytes while the packed range lies in 0 to 1; a start of 0 with a range
    // of 2 needs float storage.
    const bool floatColors = m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
    if (hasColors)
    {
        mask |= 1u << kVertexAttrColor;
        if (floatColors)
            formats.entries[kVertexAttrColor] = {kChannelFormatFloat, 4};
    }
    if (hasWeights)
        mask |= kSkinningChannelsMask;
    // Every decoded channel is described anew with these formats.
    mesh.ResizeVertices(n, mask, mask, formats);
    // Returns after the resize, so that a mesh without vertices is emptied as well.
    if (n == 0)
        return true;

    dynamic_array<float> values(kMemTempAlloc);
    // Four floats per vertex are room for the widest channel, so the one buffer serves them in
    // turn.
    values.resize_initialized(size_t(n) * 4, 0.0f);
    m_Vertices.UnpackFloats(values.data(), 3, 3 * sizeof(float), 0, int32_t(n));
    mesh.CopyChannelToMesh(kVertexAttrPosition, {kChannelFormatFloat, 3}, values.data(), n);

    int32_t uvStart = 0;
    for (int32_t k = 0; k < 8; ++k)
    {
        const uint32_t components = uvComponents[k];
        if (components == 0)
            continue;
        m_UV.UnpackFloats(values.data(), int32_t(components), int32_t(components * sizeof(float)), uvStart, int32_t(n));
        mesh.CopyChannelToMesh(kVertexAttrTexCoord0 + k, {kChannelFormatFloat, uint8_t(components)}, values.data(), n);
        // Counts floats, as startItem does: with 100 vertices and two components in channel 0, the
        // next present channel starts at item 200.
        uvStart += int32_t(n * components);
    }

    dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
    if (hasNormals)
    {
        m_Normals.UnpackFloats(xy.data(), 2, 2 * sizeof(float));
        RebuildUnitVectors(xy.data(), n, m_NormalSigns, 1, values.data(), 3);
        mesh.CopyChannelToMesh(kVertexAttrNormal, {kChannelFormatFloat, 3}, values.data(), n);
    }
    if (hasTangents)
    {
        m_Tangents.UnpackFloats(xy.data(), 2, 2 * sizeof(float));
        RebuildUnitVectors(xy.data(), n, m_TangentSigns, 2, values.data(), 4);
        // Fills the fourth float that RebuildUnitVectors left alone, from the odd sign entries.
        // Only the sign of w survives: 0 and below come back as -1.
        for (uint32_t v = 0; v < n; ++v)
            values[size_t(v) * 4 + 3] = m_TangentSigns.GetItem(v * 2 + 1) == 1 ? 1.0f : -1.0f;
        mesh.CopyChannelToMesh(kVertexAttrTangent, {kChannelFormatFloat, 4}, values.data(), n);
    }
    if (hasColors)
    {
        m_FloatColors.UnpackFloats(values.data(), 4, 4 * sizeof(float));
        if (floatColors)
            mesh.CopyChannelToMesh(kVertexAttrColor, {kChannelFormatFloat, 4}, values.data(), n);
        else
        {
            dynamic_array<uint8_t> bytes(size_t(n) * 4, kMemTempAlloc);
            for (size_t i = 0; i < bytes.size(); ++i)
            {
                // Unpacking can land slightly outside 0 to 1, and a byte cast of such a value
                // would be wrong. The added half rounds to nearest: 0.5 becomes 128.
                const float c = values[i] > 0.0f ? (values[i] < 1.0f ? values[i] : 1.0f) : 0.0f;
                bytes[i] = uint8_t(c * 255.0f + 0.5f);
            }
            mesh.CopyChannelToMesh(kVertexAttrColor, {kChannelFormatUNorm8, 4}, bytes.data(), n);
        }
    }
    // Needs the skinning channels that the mask gave to ResizeVertices.
    if (hasWeights)
        mesh.SetBoneWeightsRaw(skin.data(), n);
    return true;
}

// Stores 32 bits per quaternion: 2 for the index of the largest component, 1 for its sign, and 9 +
// 10 + 10 for the others. The largest is left out and rebuilt from unit length, so the input has
// to be normalised.
void PackedQuatVector::PackQuats(const Quaternionf* quaternions, uint32_t count)
{
    m_NumItems = count;
    m_Data.clear();
    m_Data.resize_initialized(size_t(count) * 4, uint8_t(0));
    uint64_t bitPos = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float v[4] = {quaternions[i].x, quaternions[i].y, quaternions[i].z, quaternions[i].w};
        // x wins a tie with y; z and w must be strictly larger than every component before them.
        uint32_t largest = std::fabs(v[1]) > std::fabs(v[0]) ? 1 : 0;
        if (std::fabs(v[2]) > std::max(std::fabs(v[0]), std::fabs(v[1])))
            largest = 2;
        if (std::fabs(v[3]) > std::max(std::max(std::fabs(v[0]), std::fabs(v[1])), std::fabs(v[2])))
            largest = 3;
        const uint32_t flags = largest | (v[largest] < 0.0f ? 4u : 0u);
        WriteBits(m_Data.data(), m_Data.size(), bitPos, flags, 3);
        for (uint32_t k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            // The component that follows the largest, in cyclic order, gets 9 bits; with w as the
            // largest that is x. UnpackQuats has to use the same rule, as the widths are not
            // stored.
            const uint32_t bits = k == (largest + 1) % 4 ? 9 : 10;
            const float unit = std::clamp((v[k] + 1.0f) / 2.0f, 0.0f, 1.0f);
            // Maps -1 to 1 onto the full width and cuts down: a 0 in 10 bits is 511.5, stored as
            // 511, and reads back as 511 / 511.5 - 1, about -0.001.
            WriteBits(m_Data.data(), m_Data.size(), bitPos, uint32_t(unit * float(MaxQuantum(bits))), bits);
        }
    }
}

// Reads fields in the order PackQuats wrote them and collects the squares of the three stored
// components, which leave the size of the fourth.
void PackedQuatVector::UnpackQuats(Quaternionf* out) const
{
    uint64_t bitPos = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t flags = ReadBits(m_Data.data(), m_Data.size(), bitPos, 3);
        const uint32_t largest = flags & 3;
        float v[4] = {};
        double squares = 0.0;
        for (uint32_t k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const uint32_t bits = k == (largest + 1) % 4 ? 9 : 10;
            const double stored = ReadBits(m_Data.data(), m_Data.size(), bitPos, bits);
            v[k] = float(stored / (double(MaxQuantum(bits)) / 2.0) - 1.0);
            squares += double(v[k]) * double(v[k]);
        }
        // Damaged bits can make the three exceed a unit length; the largest is then 0, not NaN.
        v[largest] = float(std::sqrt(std::max(0.0, 1.0 - squares)));
        if ((flags & 4) != 0)
            v[largest] = -v[largest];
        out[i] = Quaternionf(v[0], v[1], v[2], v[3]);
    }
}

// Splits the keys into separate streams for times, values and slopes. Tangent weights are not
// stored.
void CompressedAnimationCurve::CompressQuatCurve(CompressedAnimationCurve& compressed, const RotationCurve& curve)
{
    const AnimationCurveTpl<Quaternionf>::KeyArray& keys = curve.curve.GetKeys();
    const uint32_t count = uint32_t(keys.size());

    // Times as hundredths of a second from the earliest key (never later than 0), as differences.
    float earliest = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        earliest = std::min(earliest, keys[i].time);
    dynamic_array<uint32_t> times(kMemTempAlloc);
    times.resize_uninitialized(count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Times of 0, 0.5 and 1.25 become 0, 50 and 125 and are stored as 0, 50 and 75. Small
        // differences keep the common width of the integer list low.
        const uint32_t q = uint32_t((keys[i].time - earliest) * 100.0f);
        times[i] = q - previous;
        previous = q;
    }
    compressed.m_Times.PackInts(times.data(), count);

    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = keys[i].value;
    compressed.m_Values.PackQuats(values.data(), count);

    // All in-slopes, then all out-slopes; the out half is dropped when it repeats the in half.
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(size_t(count) * 8);
    bool sameSlopes = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Quaternionf& in = keys[i].inSlope;
        const Quaternionf& out = keys[i].outSlope;
        const float inValues[4] = {in.x, in.y, in.z, in.w};
        const float outValues[4] = {out.x, out.y, out.z, out.w};
        for (uint32_t c = 0; c < 4; ++c)
        {
            // With 3 keys the in-slopes fill items 0 to 11 and the out-slopes items 12 to 23, so
            // dropping the second half is just a matter of packing fewer items.
            slopes[i * 4 + c] = inValues[c];
            slopes[size_t(count) * 4 + i * 4 + c] = outValues[c];
            sameSlopes = sameSlopes && inValues[c] == outValues[c];
        }
    }
    // The slopes share one range at 6 bits, so a single steep key makes the steps coarser for the
    // rest.
    compressed.m_Slopes.PackFloats(slopes.data(), 1, 4, int32_t(sameSlopes ? count * 4 : count * 8), 6, false);

    compressed.m_PreInfinity = curve.curve.GetPreInfinity();
    compressed.m_PostInfinity = curve.curve.GetPostInfinity();
    compressed.m_Path = curve.path;
}

// The time list decides how many keys come back; value and slope lists that are shorter leave
// zeros in the remaining keys.
void CompressedAnimationCurve::DecompressQuatCurve(const CompressedAnimationCurve& compressed, RotationCurve& curve)
{
    const uint32_t count = compressed.m_Times.m_NumItems;
    dynamic_array<uint32_t> times(kMemTempAlloc);
    times.resize_uninitialized(count);
    compressed.m_Times.UnpackInts(times.data());

    const uint32_t valueCount = compressed.m_Values.m_NumItems;
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(valueCount);
    compressed.m_Values.UnpackQuats(values.data());

    const uint32_t slopeCount = compressed.m_Slopes.m_NumItems;
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_initialized(slopeCount, 0.0f);
    compressed.m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, -1);
    // Eight floats per value mean that both halves were stored. With four, the in-slopes serve for
    // both sides.
    const bool separateOutSlopes = uint64_t(slopeCount) == uint64_t(valueCount) * 8;
    const auto slope = [&](uint64_t first) {
        float c[4] = {};
        for (uint64_t k = 0; k < 4; ++k)
            c[k] = first + k < slopeCount ? slopes[size_t(first + k)] : 0.0f;
        return Quaternionf(c[0], c[1], c[2], c[3]);
    };

    AnimationCurveTpl<Quaternionf>::KeyArray keys(kMemTempAlloc);
    keys.resize_initialized(count);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        QuaternionKeyframe& key = keys[i];
        sum += times[i];
        // The differences are summed as integers and scaled once, so rounding does not build up
        // from key to key: 0 + 50 + 75 gives 125 and then 1.25.
        key.time = float(double(sum) * 0.01);
        key.value = i < valueCount ? values[i] : Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
        key.inSlope = slope(uint64_t(i) * 4);
        key.outSlope = separateOutSlopes ? slope(uint64_t(valueCount) * 4 + uint64_t(i) * 4) : key.inSlope;
        // Weights are not part of the packed form, so each key becomes unweighted with the default
        // weight on both sides.
        key.weightedMode = kKeyframeWeightedNone;
        key.inWeight = key.outWeight = Quaternionf(kKeyframeDefaultWeight, kKeyframeDefaultWeight, kKeyframeDefaultWeight, kKeyframeDefaultWeight);
    }
    curve.curve.SetKeys(keys.begin(), keys.end());
    curve.curve.SetPreInfinity(compressed.m_PreInfinity);
    curve.curve.SetPostInfinity(compressed.m_PostInfinity);
    curve.path = compressed.m_Path;
}
