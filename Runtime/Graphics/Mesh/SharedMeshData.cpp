/*
 * Handles the lifetime of a shared geometry block and produces its bone weights in whichever form
 * a caller asks for. Create and Release pair an aligned allocation with an explicit destructor
 * call, driven by the reference count. GetBoneWeights answers from a filled cache first, then from
 * the variable-count array, then from the vertex streams, converting when the stored form differs.
 * Its results point into the block's own storage, so a caller needs a reference and must not use
 * them after the arrays change. Code that reads variable-count weights finds a vertex's range
 * through GetVertexEntries, which turns bad offsets into an empty range.
 */
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

// The count starts at 1, so the creator must not call Acquire for its own reference.
SharedMeshData::SharedMeshData(MemLabelId label)
    : m_Label(label)
    , m_RefCount(1)
    , m_VertexData(label)
    , m_IndexBuffer(label)
    , m_SubMeshes(label)
    , m_BindPose(label)
    , m_BoneWeights1(label)
    , m_BoneWeights2(label)
    , m_BoneWeights4(label)
    , m_VariableBoneCountWeights(label)
    , m_IndexFormat(0)
{
}

// Create constructs the object in memory aligned to 8; a member with stricter alignment stops the
// build here instead of giving undefined behaviour.
static_assert(alignof(SharedMeshData) <= 8, "blocks are allocated with alignment 8");

SharedMeshData* SharedMeshData::Create(MemLabelId label)
{
    void* memory = VZ_MALLOC_ALIGNED(label, sizeof(SharedMeshData), 8);
    return new (memory) SharedMeshData(label);
}

// fetch_sub returns the count before the decrement: with two holders the first sees 2 and leaves,
// the second sees 1 and destroys the block. A caller must not touch the block after this call.
void SharedMeshData::Release()
{
    // Acquire-release: everything other holders wrote before their release is visible to the
    // destruction (an acquiring decrement, not a fence, so the thread sanitizer sees it too).
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out because m_Label ends with the destructor but is still needed to free the memory.
    const MemLabelId label = m_Label;
    this->~SharedMeshData();
    VZ_FREE(label, this);
}

// ------------------------------------------------------------------------------------------
// Variable-count bone weights

bool VariableBoneCountWeights::GetVertexEntries(const dynamic_array<uint32_t>& data, uint32_t vertexCount, uint32_t vertex, uint32_t& begin,
                                                uint32_t& end)
{
    // Set before any check, so callers that ignore the return value loop over nothing when the
    // offsets are bad.
    begin = end = 0;
    // Computed in 64 bits so that the largest vertexCount does not wrap to 0. With two vertices
    // and data {3, 5, 6, a, b, c} the entries start at 3: vertex 0 has 3 to 5 and vertex 1 has 5
    // to 6.
    const uint64_t firstEntry = uint64_t(vertexCount) + 1;
    if (vertex >= vertexCount || firstEntry > data.size())
        return false;
    const uint32_t from = data[vertex], to = data[size_t(vertex) + 1];
    // Equal offsets pass, so a vertex without entries returns true with begin equal to end.
    if (from < firstEntry || from > to || to > data.size())
        return false;
    begin = from;
    end = to;
    return true;
}

int32_t VariableBoneCountWeights::GetMaxBoneIndex(const dynamic_array<uint32_t>& data, uint32_t vertexCount)
{
    // Entries count even when their weight is zero. A result of 0 can mean either bone 0 or no
    // entries.
    uint32_t maxBone = 0;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        uint32_t begin, end;
        GetVertexEntries(data, vertexCount, v, begin, end);
        for (uint32_t e = begin; e < end; ++e)
            maxBone = std::max(maxBone, GetEntryBone(data[e]));
    }
    return static_cast<int32_t>(maxBone);
}

void VariableBoneCountWeights::GetVerticesPerBone(const dynamic_array<uint32_t>& data, std::vector<dynamic_array<uint32_t>>& lists,
                                                  uint32_t vertexCount)
{
    // The first pass counts entries per bone so that the lists can be reserved at their final size
    // before the second pass fills them.
    dynamic_array<uint32_t> counts(kMemTempAlloc);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        uint32_t begin, end;
        GetVertexEntries(data, vertexCount, v, begin, end);
        for (uint32_t e = begin; e < end; ++e)
        {
            const uint32_t bone = GetEntryBone(data[e]);
            // Bones come in any order, so the table grows to the highest one met; a first entry on
            // bone 5 gives six counters, five of them zero.
            if (bone >= counts.size())
                counts.resize_initialized(bone + 1, 0u);
            ++counts[bone];
        }
    }
    lists.clear();
    lists.reserve(counts.size());
    for (uint32_t count : counts)
    {
        lists.emplace_back(kMemTempAlloc);
        lists.back().reserve(count);
    }
    // Walks the same ranges as the count, so each bone index is within lists. A vertex with two
    // entries on one bone is listed twice there.
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        uint32_t begin, end;
        GetVertexEntries(data, vertexCount, v, begin, end);
        for (uint32_t e = begin; e < end; ++e)
            lists[GetEntryBone(data[e])].push_back(v);
    }
}

void VariableBoneCountWeights::Resize(dynamic_array<uint32_t>& data, uint32_t oldVertexCount, uint32_t newVertexCount)
{
    if (oldVertexCount == newVertexCount)
        return;
    // Offsets are indices into the whole array, table included, so a table of another length
    // shifts every kept offset.
    const uint32_t oldTable = oldVertexCount + 1;
    const uint32_t newTable = newVertexCount + 1;
    const uint32_t kept = std::min(oldVertexCount, newVertexCount);
    // The kept vertices' entries run from the first offset to the end of the last kept vertex's;
    // offsets that leave the entry area keep no entries.
    uint32_t keptBegin = oldTable, keptEnd = oldTable;
    if (kept > 0 && data.size() >= oldTable && data[0] >= oldTable)
    {
        uint32_t begin, end;
        // Looking up the last kept vertex is enough to find where the kept entries end. If its
        // offsets are bad, the kept vertices all lose their entries.
        if (GetVertexEntries(data, oldVertexCount, kept - 1, begin, end) && end >= data[0])
        {
            keptBegin = data[0];
            keptEnd = end;
        }
    }
    const bool keepsEntries = keptEnd > keptBegin;
    dynamic_array<uint32_t> resized(data.get_memory_label());
    resized.reserve(size_t(newTable) + (keptEnd - keptBegin) + (newVertexCount > kept ? newVertexCount - kept : 0));
    // Rebases each offset from the old table to the new one, clamping strays into the kept range.
    // Going from 2 to 3 vertices with {3, 4, 6, a, b, c}, the kept offsets become 4 and 5.
    for (uint32_t v = 0; v < kept; ++v)
        resized.push_back(keepsEntries ? std::min(std::max(data[v], keptBegin), keptEnd) - keptBegin + newTable : newTable);
    // Next free slot after the kept entries; in that example 4 + 3 = 7, which becomes the new
    // vertex's offset.
    uint32_t next = newTable + (keptEnd - keptBegin);
    for (uint32_t v = kept; v < newVertexCount; ++v)
        resized.push_back(next++);
    // The closing offset ends the last vertex's range and equals the final array size, 8 in the
    // example.
    resized.push_back(next);
    if (keepsEntries)
        resized.insert(resized.end(), data.begin() + keptBegin, data.begin() + keptEnd);
    // Appended after the kept entries, in the order in which the offsets were handed out above.
    for (uint32_t v = kept; v < newVertexCount; ++v)
        resized.push_back(0xFFFFu << 16);
    data.swap(resized);
}

bool SharedMeshData::HasBoneWeights() const
{
    // Blend indices suffice without a weights channel; GetBoneWeights then gives the first bone a
    // weight of 1.
    return (m_VertexData.GetChannelMask() & (1u << kVertexAttrBlendIndices)) != 0 || !m_VariableBoneCountWeights.empty();
}

void SharedMeshData::ClearBoneWeightCaches()
{
    // GetBoneWeights takes an empty array as not yet filled, so freeing these makes the next
    // request rebuild them.
    m_BoneWeights1.free_storage();
    m_BoneWeights2.free_storage();
}

// ------------------------------------------------------------------------------------------
// Bone-weight forms

namespace
{
constexpr uint32_t kBlendIndicesOnly = 1u << kVertexAttrBlendIndices;

bool IsChannel(const ChannelInfo& channel, uint8_t format, uint8_t dimension, uint8_t offset)
{
    return channel.format == format && channel.GetDimension() == dimension && channel.offset == offset;
}

// The first n entries of each vertex, weights divided by the sum of those taken.
template<int N, typename Element>
void FillFromVariableWeights(const dynamic_array<uint32_t>& data, uint32_t vertexCount, dynamic_array<Element>& out)
{
    out.resize_uninitialized(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        Element element;
        // Slots beyond the taken entries stay at weight 0 and bone 0.
        std::memset(&element, 0, sizeof(element));
        uint32_t begin, end;
        VariableBoneCountWeights::GetVertexEntries(data, vertexCount, v, begin, end);
        // Entries are taken in stored order, not by size. For N = 2 and weights 30000, 20000,
        // 10000 the sum is 50000, giving 0.6 and 0.4.
        const uint32_t taken = std::min<uint32_t>(end - begin, N);
        float sum = 0.0f;
        for (uint32_t i = 0; i < taken; ++i)
            sum += float(VariableBoneCountWeights::GetEntryWeight(data[begin + i]));
        for (uint32_t i = 0; i < taken; ++i)
        {
            const uint32_t entry = data[begin + i];
            // A vertex whose taken weights are all zero keeps zero weights.
            element.weight[i] = sum > 0.0f ? float(VariableBoneCountWeights::GetEntryWeight(entry)) / sum : 0.0f;
            element.boneIndex[i] = static_cast<int32_t>(VariableBoneCountWeights::GetEntryBone(entry));
        }
        out[v] = element;
    }
}
}

const void* SharedMeshData::GetBoneWeights(int32_t bonesPerVertex, size_t& byteSize)
{
    byteSize = 0;
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    // Handled before the other forms because it is returned as stored; blend indices in a vertex
    // stream are not converted to it.
    if (bonesPerVertex == 255)
    {
        if (m_VariableBoneCountWeights.empty())
            return nullptr;
        byteSize = m_VariableBoneCountWeights.size() * sizeof(uint32_t);
        return m_VariableBoneCountWeights.data();
    }
    const bool hasIndices = (m_VertexData.GetChannelMask() & kBlendIndicesOnly) != 0;
    if (!hasIndices && m_VariableBoneCountWeights.empty())
        return nullptr;
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
    {
        ErrorString("Unknown bonesPerVertex in GetBoneWeights()");
        return nullptr;
    }

    const auto result = [&](const auto& cache) -> const void* {
        byteSize = cache.size() * sizeof(cache[0]);
        return cache.data();
    };
    // A filled cache is returned without comparing it to its source, so a change of weights must
    // be followed by clearing it.
    if (bonesPerVertex == 1 && !m_BoneWeights1.empty())
        return result(m_BoneWeights1);
    if (bonesPerVertex == 2 && !m_BoneWeights2.empty())
        return result(m_BoneWeights2);
    if (bonesPerVertex == 4 && !m_BoneWeights4.empty())
        return result(m_BoneWeights4);

    // Variable-count weights take precedence over skin channels when both are present.
    if (!m_VariableBoneCountWeights.empty())
    {
        if (bonesPerVertex == 1)
        {
            m_BoneWeights1.resize_uninitialized(vertexCount);
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                uint32_t begin, end;
                VariableBoneCountWeights::GetVertexEntries(m_VariableBoneCountWeights, vertexCount, v, begin, end);
                // The first entry decides, whatever its weight; a vertex without entries gets bone
                // 0.
                m_BoneWeights1[v] = begin < end ? VariableBoneCountWeights::GetEntryBone(m_VariableBoneCountWeights[begin]) : 0;
            }
            return result(m_BoneWeights1);
        }
        if (bonesPerVertex == 2)
        {
            FillFromVariableWeights<2>(m_VariableBoneCountWeights, vertexCount, m_BoneWeights2);
            return result(m_BoneWeights2);
        }
        FillFromVariableWeights<4>(m_VariableBoneCountWeights, vertexCount, m_BoneWeights4);
        return result(m_BoneWeights4);
    }

    const ChannelInfo& weights = m_VertexData.GetChannel(kVertexAttrBlendWeights);
    const ChannelInfo& indices = m_VertexData.GetChannel(kVertexAttrBlendIndices);
    const VertexStreamDesc& stream = m_VertexData.GetStream(indices.stream & 3);
    const uint8_t* streamData = m_VertexData.GetDataPtr() != nullptr ? m_VertexData.GetDataPtr() + stream.offset : nullptr;
    // The stream can stand in for the array when it holds nothing but one 32-bit index per vertex,
    // with no gaps.
    if (bonesPerVertex == 1 && stream.channelMask == kBlendIndicesOnly && stream.stride == 4 && IsChannel(indices, kChannelFormatUInt32, 1, 0))
    {
        byteSize = size_t(vertexCount) * 4;
        return streamData;
    }
    const bool skinOnly = stream.channelMask == kSkinningChannelsMask && weights.stream == indices.stream;
    // Matches a stream with two float weights at bytes 0 to 7 and two indices at 8 to 15, so no
    // copy is needed.
    if (bonesPerVertex == 2 && skinOnly && stream.stride == sizeof(BoneWeights2) && IsChannel(weights, kChannelFormatFloat, 2, 0) &&
        IsChannel(indices, kChannelFormatUInt32, 2, 8))
    {
        byteSize = size_t(vertexCount) * sizeof(BoneWeights2);
        return streamData;
    }

    const BoneWeights4* four = nullptr;
    if (skinOnly && stream.stride == sizeof(BoneWeights4) && IsChannel(weights, kChannelFormatFloat, 4, 0) &&
        IsChannel(indices, kChannelFormatUInt32, 4, 16))
        four = reinterpret_cast<const BoneWeights4*>(streamData);
    else
    {
        // Converted into one stream of the default skin formats, which is the four-bone element.
        ChannelInfo channels[kVertexAttrCount] = {};
        const uint32_t stride = BuildSingleStreamChannels(channels, kDefaultChannelFormats, kSkinningChannelsMask, 0);
        const VertexStreamDesc streams[kMaxVertexStreams] = {{kSkinningChannelsMask, 0, stride}};
        m_BoneWeights4.resize_uninitialized(vertexCount);
        if (vertexCount != 0)
        {
            // Channels missing from the source are not copied, so their fields must already be
            // zero.
            std::memset(m_BoneWeights4.data(), 0, m_BoneWeights4.size() * sizeof(BoneWeights4));
            if (m_VertexData.GetDataPtr() != nullptr)
                CopyChannels(vertexCount,
                             m_VertexData.GetChannelMask() & kSkinningChannelsMask,
                             m_VertexData.GetStreams(),
                             m_VertexData.GetChannels(),
                             m_VertexData.GetDataPtr(),
                             streams,
                             channels,
                             reinterpret_cast<uint8_t*>(m_BoneWeights4.data()));
            // Indices without weights mean full influence of the first bone. Left at zero, the
            // two-bone form below would also come out with zero weights.
            if (!weights.IsValid())
                for (BoneWeights4& element : m_BoneWeights4)
                    element.weight[0] = 1.0f;
        }
        // The conversion stays in the four-bone cache even when one or two bones were asked for,
        // so a later four-bone request finds it.
        four = m_BoneWeights4.data();
    }

    if (bonesPerVertex == 4)
    {
        byteSize = size_t(vertexCount) * sizeof(BoneWeights4);
        return four;
    }
    if (bonesPerVertex == 1)
    {
        m_BoneWeights1.resize_uninitialized(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            m_BoneWeights1[v] = static_cast<uint32_t>(four[v].boneIndex[0]);
        return result(m_BoneWeights1);
    }
    m_BoneWeights2.resize_uninitialized(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        // The first two weights are rescaled to sum to 1: 0.5 and 0.3 give a scale of 1.25, hence
        // 0.625 and 0.375. A zero sum keeps zero weights instead of dividing by zero.
        const float sum = four[v].weight[0] + four[v].weight[1];
        const float scale = sum != 0.0f ? 1.0f / sum : 0.0f;
        m_BoneWeights2[v] = BoneWeights2{{four[v].weight[0] * scale, four[v].weight[1] * scale}, {four[v].boneIndex[0], four[v].boneIndex[1]}};
    }
    return result(m_BoneWeights2);
}
