/*
 * Builds GI files byte by byte in vectors and plays them back through a stream. The small
 * appenders add raw values in the host's byte order, the block and header builders stack those
 * into framed files, and the per-kind functions choose the block types and payloads. A finished
 * file can be spoilt in place with PatchValue and then wrapped in a MemoryStream, which points at
 * the vector's storage. Block order here has to match the read order in GIKitReaders.cpp, because
 * the readers assign blocks by position.
 */
#pragma once
// The test side of the kit's files: writes each kind of GI data file in the kit's framing with the
// stand-in's payloads (signatures and versions first), and an input stream over bytes in memory.
// Tests write their fixtures with it and the fuzz target's seeds come from it.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/GIKit/GIKit.h"

namespace GIKitFiles
{
typedef std::vector<uint8_t> Bytes;

inline void Append(Bytes& bytes, const void* data, size_t size)
{
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}
// The width written is that of the argument's type, so callers cast first: int32_t(size) takes 4
// bytes, where a bare size_t could take 8.
template<typename T>
void AppendValue(Bytes& bytes, T value)
{
    Append(bytes, &value, sizeof(value));
}
// Overwrites bytes in place and never grows the vector, so offset + sizeof(T) must not exceed
// bytes.size(). The cast at the call decides how many bytes change.
template<typename T>
void PatchValue(Bytes& bytes, size_t offset, T value)
{
    memcpy(bytes.data() + offset, &value, sizeof(value));
}

// A default Block{} still writes an 8-byte header with type 0 and length 0, which is how an absent
// block keeps its place in the file.
struct Block
{
    uint16_t type = 0;
    Bytes payload;
    // Declared last so that Block{type, payload} can leave it at its default.
    uint16_t platform = 5;
};

// A payload that starts with a signature and a version, then size - 8 bytes counting up.
inline Bytes SignedPayload(int32_t signature, int32_t version, size_t size = 16)
{
    Bytes payload;
    AppendValue(payload, signature);
    AppendValue(payload, version);
    // The index starts at 8, after the two values, so each filler byte equals its own offset: the
    // default size gives 08 to 0F. A size below 8 still yields 8 bytes.
    for (size_t i = payload.size(); i < size; ++i)
        payload.push_back(uint8_t(i));
    return payload;
}

// The length sits 4 bytes into the block header, after two 16-bit fields; tests patch it there. It
// counts the payload without the header.
inline void AppendBlock(Bytes& bytes, const Block& block)
{
    AppendValue(bytes, block.type);
    AppendValue(bytes, block.platform);
    AppendValue(bytes, int32_t(block.payload.size()));
    Append(bytes, block.payload.data(), block.payload.size());
}

// A kit header file: magic, version, the fixed part, the blocks in file order.
inline Bytes HeaderFile(int32_t version, const void* fixed, size_t fixedSize, const std::vector<Block>& blocks, int32_t magic = Enlighten::kFileMagic)
{
    // The version lands at offset 4 and the first block header at 8 + fixedSize.
    Bytes bytes;
    AppendValue(bytes, magic);
    AppendValue(bytes, version);
    Append(bytes, fixed, fixedSize);
    for (const Block& block : blocks)
        AppendBlock(bytes, block);
    return bytes;
}

inline Bytes InputWorkspaceFile(const Geo::GeoGuid& id, int32_t pointCount = 10)
{
    // The stand-in's workspace payload: its signature at byte 32, the input point count at 36.
    Bytes precomp(40, 0);
    PatchValue(precomp, 32, Enlighten::kInputWorkspaceSignature);
    PatchValue(precomp, 36, pointCount);
    return HeaderFile(
        Enlighten::kInputWorkspaceVersion,
        &id,
        sizeof(id),
        {Block{Enlighten::kBlockInputWorkspacePrecomp, precomp},
         Block{Enlighten::kBlockProjectedPointData, SignedPayload(Enlighten::kProjectedPointDataSignature, Enlighten::kProjectedPointDataVersion)},
         Block{},
         Block{}});
}

// Width goes to byte 16 and height to byte 20 of the 48-byte fixed part; the rest stays zero. The
// reader expects exactly three blocks after the precomputed one, so optional should hold three
// entries, in the order second, third, fourth.
inline Bytes RadSystemCoreFile(const Geo::GeoGuid& id, int32_t width, int32_t height,
                               const std::vector<Block>& optional = {Block{}, Block{}, Block{}})
{
    uint8_t fixed[Enlighten::kRadSystemCoreFixedSize] = {};
    memcpy(fixed, &id, sizeof(id));
    memcpy(fixed + 16, &width, 4);
    memcpy(fixed + 20, &height, 4);
    std::vector<Block> blocks = {
        Block{Enlighten::kBlockRadiosityPrecomp, SignedPayload(Enlighten::kRadiosityPrecompSignature, Enlighten::kRadSystemCoreVersion)}};
    blocks.insert(blocks.end(), optional.begin(), optional.end());
    return HeaderFile(Enlighten::kRadSystemCoreVersion, fixed, sizeof(fixed), blocks);
}

// The probe count goes to byte 16 of the 192-byte fixed part. Five blocks follow, the last two
// empty, since the reader reads five headers whatever its mask.
inline Bytes RadProbeSetCoreFile(const Geo::GeoGuid& id, int32_t probeCount)
{
    uint8_t fixed[Enlighten::kRadProbeSetCoreFixedSize] = {};
    memcpy(fixed, &id, sizeof(id));
    memcpy(fixed + 16, &probeCount, 4);
    const Bytes precomp = SignedPayload(Enlighten::kProbeSetPrecompSignature, Enlighten::kRadProbeSetCoreVersion);
    return HeaderFile(Enlighten::kRadProbeSetCoreVersion,
                      fixed,
                      sizeof(fixed),
                      {Block{Enlighten::kBlockProbeSetPrecomp, precomp},
                       Block{Enlighten::kBlockEntireProbeSetPrecomp, precomp},
                       Block{Enlighten::kBlockInterpolationData, Bytes(8, 1)},
                       Block{},
                       Block{}});
}

inline Bytes ClusterAlbedoFile(const Geo::GeoGuid& id)
{
    return HeaderFile(Enlighten::kClusterAlbedoWorkspaceMaterialDataVersion,
                      &id,
                      sizeof(id),
                      {Block{Enlighten::kBlockClusterMaterials, Bytes(16, 2)}, Block{Enlighten::kBlockMaterialGuids, Bytes(16, 3)}});
}

// This kind has no magic or outer version: a 32-bit length comes first and the payload carries its
// own signature. The default file is 4 + 24 = 28 bytes.
inline Bytes VisibilityFile(size_t payloadSize = 24)
{
    Bytes bytes;
    const Bytes payload = SignedPayload(Enlighten::kVisibilitySignature, Enlighten::kVisibilityVersion, payloadSize);
    AppendValue(bytes, int32_t(payload.size()));
    Append(bytes, payload.data(), payload.size());
    return bytes;
}

// The size counts the data without the 8-byte chunk header. Exactly four characters of the tag are
// copied, so it must have at least four; no terminator or padding is written.
inline void AppendChunk(Bytes& bytes, const char* tag, const Bytes& data)
{
    Append(bytes, tag, 4);
    AppendValue(bytes, uint32_t(data.size()));
    Append(bytes, data.data(), data.size());
}

// The RGBX texture: "FORM" "RTEX", "VERS" 1, the chunks before the body, "BODY".
inline Bytes RGBXFile(int32_t width, int32_t height, uint32_t texel, const char* formType = "RTEX", const std::vector<const char*>& extraChunks = {})
{
    // Chunks are built from the inside out, because each one's size precedes its data.
    Bytes inner;
    Append(inner, formType, 4);
    Bytes version;
    AppendValue(version, uint32_t(1));
    AppendChunk(inner, "VERS", version);
    for (const char* tag : extraChunks)
        AppendChunk(inner, tag, Bytes(4, 0));
    Bytes body;
    for (int32_t value : {width, height, 0, 0})
        AppendValue(body, value);
    // The product is taken in 64 bits so that large dimensions do not overflow the loop bound. A
    // zero dimension writes no texels.
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
        AppendValue(body, texel);
    AppendChunk(inner, "BODY", body);
    Bytes bytes;
    AppendChunk(bytes, "FORM", inner);
    return bytes;
}

// The number of values is not tied to width * height, so a test can write a file whose size
// disagrees with its contents.
inline Bytes ChartMaskFile(int32_t width, int32_t height, const std::vector<int32_t>& values)
{
    Bytes bytes;
    AppendValue(bytes, width);
    AppendValue(bytes, height);
    for (int32_t value : values)
        AppendValue(bytes, value);
    return bytes;
}

// The count in the header and the 16-byte records written are independent: a count of 5 with 2
// records gives a file that claims more than it holds.
inline Bytes ProbePositionsFile(uint32_t count, size_t recordsWritten)
{
    Bytes bytes;
    AppendValue(bytes, count);
    for (size_t i = 0; i < recordsWritten; ++i)
        for (float value : {float(i), 1.0f, 2.0f, 0.0f})
            AppendValue(bytes, value);
    return bytes;
}

// A read-only stream over bytes in memory.
class MemoryStream final : public Geo::IGeoStream
{
public:
    // Keeps a pointer and does not copy, so the bytes must outlive the stream and the vector must
    // not be resized meanwhile.
    MemoryStream(const uint8_t* data, size_t size)
        : m_Data(data)
        , m_Size(size)
    {
    }
    explicit MemoryStream(const Bytes& bytes)
        : MemoryStream(bytes.data(), bytes.size())
    {
    }
    // All or nothing: a request beyond the end copies nothing, leaves the position alone and marks
    // the stream bad for good, since nothing sets m_Ok back. With 2 bytes left, reading a 4-byte
    // value returns 0. A request for zero bytes returns 0 without marking it.
    size_t Read(void* destination, size_t size, size_t count) override
    {
        const uint64_t bytes = uint64_t(size) * count;
        if (bytes == 0)
            return 0;
        // The position is compared first because Seek can place it past the end, where m_Size -
        // m_Position would wrap to a huge value.
        if (m_Position > m_Size || bytes > m_Size - m_Position)
        {
            m_Ok = false;
            return 0;
        }
        memcpy(destination, m_Data + m_Position, size_t(bytes));
        m_Position += bytes;
        return count;
    }
    uint64_t Tell() const override { return m_Position; }
    // Accepts positions past the end; the next non-empty Read is what fails.
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    // True as soon as the position reaches the end, without a failed read first.
    bool IsEof() const override { return m_Position >= m_Size; }
    bool IsOk() const override { return m_Ok; }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    uint64_t GetLength() const override { return m_Size; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};
}
