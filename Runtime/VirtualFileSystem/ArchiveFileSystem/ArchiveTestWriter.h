/*
 * Builds complete archive files in memory from a list of nodes. LayOutNodes joins the node data
 * into one stream, CompressStream cuts it into blocks that CompressBlock encodes one by one, and
 * the Build functions put the matching header and directory around the result with Writer. The
 * legacy format works differently: LegacyStream places the directory inside the stream, which is
 * then stored or compressed as a whole. Sizes and positions that are known late are written as
 * zero and patched afterwards, so the order of the writes defines the format.
 */
#pragma once
// Test and benchmark helper: writes small archives of every kind with the real LZ4 and LZMA
// encoders, so that the reader is tested against independently produced bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <string>
#include <vector>

namespace archive_test
{
typedef std::vector<uint8_t> Bytes;

struct Node
{
    std::string path;
    std::string data;
    uint32_t flags = 0;
    uint64_t forcedOffset = UINT64_MAX; // stored instead of the node's real offset
};

// Tests fill this by position, so the order of the members must not change.
struct Options
{
    uint32_t blockType = 0;       // compression of the data blocks
    uint32_t blockSize = 1 << 16; // uncompressed bytes per block
    bool streamed = false;
    uint32_t blocksInfoType = 0; // compression of the blocks-info section
    bool blocksInfoAtEnd = false;
    bool webSignature = false; // "VuzadWeb" with format version 6
};

// Appends integers in big-endian order: U32(0x12345678) adds 12 34 56 78. The Patch functions
// overwrite bytes already written and neither grow the buffer nor check the range.
class Writer
{
public:
    Bytes bytes;

    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v >> 8));
        U8(uint8_t(v));
    }
    void U32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            U8(uint8_t(v >> shift));
    }
    void U64(uint64_t v)
    {
        for (int shift = 56; shift >= 0; shift -= 8)
            U8(uint8_t(v >> shift));
    }
    // The terminating zero is part of the format, so a string takes its length plus one byte.
    void String(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        U8(0);
    }
    void Raw(const void* data, size_t size)
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    void Raw(const Bytes& data) { Raw(data.data(), data.size()); }
    void PatchU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (24 - 8 * i));
    }
    void PatchU64(size_t at, uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes[at + i] = uint8_t(v >> (56 - 8 * i));
    }
};

// LZMA: 5 property bytes and a raw stream without end mark; withEndMark adds one.
inline Bytes CompressLzma(const void* data, size_t size, bool withEndMark = false)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1 << 20;
    options.ext_flags = withEndMark ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    // The encoder gets the LZMA1EXT filter id because ext_flags is honoured there; the properties
    // are encoded below under the plain LZMA1 id.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // Leaves room for output larger than the input, as data that does not compress can grow.
    Bytes out(5 + size + size / 2 + 1024);
    uint32_t propertiesSize = 0;
    lzma_filter propertiesFilter = {LZMA_FILTER_LZMA1, &options};
    lzma_properties_size(&propertiesSize, &propertiesFilter);
    lzma_properties_encode(&propertiesFilter, out.data());
    // The encoder appends from this position and moves it forward, so the stream lands right
    // behind the 5 property bytes.
    size_t position = 5;
    if (lzma_raw_buffer_encode(filters, nullptr, static_cast<const uint8_t*>(data), size, out.data(), &position, out.size()) != LZMA_OK)
        return Bytes();
    out.resize(position);
    return out;
}

// Rewrites the dictionary size in the properties of every LZMA block that CompressLzma wrote
// (their 1 MiB dictionary), as a damaged or hostile file may claim any size up to 4 GiB.
inline void ClaimLzmaDictionary(Bytes& bytes, uint32_t dictionarySize)
{
    // The last four bytes are 1 << 20 in little-endian order, the dict_size that CompressLzma
    // sets. Changing the dictionary or the preset there means changing this pattern, or nothing is
    // rewritten.
    const uint8_t written[5] = {0x5d, 0x00, 0x00, 0x10, 0x00};
    for (size_t i = 0; i + 5 <= bytes.size(); ++i)
        if (std::equal(written, written + 5, bytes.begin() + i))
            for (int b = 0; b < 4; ++b)
                bytes[i + 1 + b] = uint8_t(dictionarySize >> (8 * b));
}

// Type 1 is LZMA, 2 is LZ4, 3 is LZ4 HC at level 9, and other values copy the bytes. Each call
// encodes on its own, so a reader can decode a block without its neighbours.
inline Bytes CompressBlock(uint32_t type, const void* data, size_t size)
{
    if (type == 1)
        return CompressLzma(data, size);
    if (type == 2 || type == 3)
    {
        // LZ4_compressBound covers the worst case, so the encoder cannot run out of room; the
        // buffer is cut to the real length afterwards.
        Bytes out(static_cast<size_t>(LZ4_compressBound(int(size))));
        int n = type == 2 ? LZ4_compress_default(static_cast<const char*>(data), reinterpret_cast<char*>(out.data()), int(size), int(out.size()))
                          : LZ4_compress_HC(static_cast<const char*>(data), reinterpret_cast<char*>(out.data()), int(size), int(out.size()), 9);
        out.resize(size_t(n));
        return out;
    }
    return Bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

// The data stream: the nodes' bytes one after the other; offsets are filled in.
inline std::string LayOutNodes(std::vector<Node>& nodes, std::vector<uint64_t>& offsets)
{
    std::string stream;
    offsets.clear();
    for (Node& node : nodes)
    {
        // A forced offset changes just the recorded position. The data is still appended in order,
        // so later nodes without a forced offset keep their true positions.
        offsets.push_back(node.forcedOffset != UINT64_MAX ? node.forcedOffset : stream.size());
        stream += node.data;
    }
    return stream;
}

// The low six bits of flags hold the compression type and 0x40 marks a streamed block: streamed
// LZMA is 0x41.
struct Block
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
};

// A stream of 190001 bytes with a block size of 40000 gives four full blocks and one of 30001. An
// empty stream gives no blocks and no data. The block size must be above zero, since the loop
// advances by it.
inline Bytes CompressStream(const std::string& stream, const Options& options, std::vector<Block>& blocks)
{
    Bytes data;
    blocks.clear();
    for (size_t start = 0; start < stream.size(); start += options.blockSize)
    {
        size_t size = std::min<size_t>(options.blockSize, stream.size() - start);
        Bytes compressed = CompressBlock(options.blockType, stream.data() + start, size);
        blocks.push_back({uint32_t(size), uint32_t(compressed.size()), uint16_t(options.blockType | (options.streamed ? 0x40 : 0))});
        data.insert(data.end(), compressed.begin(), compressed.end());
    }
    return data;
}

// Takes the nodes by value because LayOutNodes wants a modifiable list. The node offsets it writes
// refer to the uncompressed stream, not to positions in the file.
inline Bytes BuildVuzadFS(std::vector<Node> nodes, const Options& options = Options())
{
    std::vector<uint64_t> offsets;
    std::string stream = LayOutNodes(nodes, offsets);
    std::vector<Block> blocks;
    Bytes data = CompressStream(stream, options, blocks);

    Writer info;
    for (int i = 0; i < 16; ++i)
        info.U8(uint8_t(i));
    info.U32(uint32_t(blocks.size()));
    for (const Block& block : blocks)
    {
        info.U32(block.uncompressedSize);
        info.U32(block.compressedSize);
        info.U16(block.flags);
    }
    info.U32(uint32_t(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        info.U64(offsets[i]);
        info.U64(nodes[i].data.size());
        info.U32(nodes[i].flags);
        info.String(nodes[i].path);
    }
    // The info is complete at this point, since the header below needs both its stored and its
    // original size.
    Bytes storedInfo = CompressBlock(options.blocksInfoType, info.bytes.data(), info.bytes.size());

    Writer out;
    // VuzadWeb is one byte longer than VuzadFS, which moves all later header fields and the data
    // by one.
    out.String(options.webSignature ? "VuzadWeb" : "VuzadFS");
    out.U32(6);
    out.String("5.x.x");
    out.String("2019.2.17f1");
    size_t sizeField = out.bytes.size();
    out.U64(0);
    out.U32(uint32_t(storedInfo.size()));
    out.U32(uint32_t(info.bytes.size()));
    // The low bits give the compression of the blocks info; 0x80 says that it follows the data.
    out.U32(options.blocksInfoType | 0x40 | (options.blocksInfoAtEnd ? 0x80 : 0));
    if (options.blocksInfoAtEnd)
    {
        out.Raw(data);
        out.Raw(storedInfo);
    }
    else
    {
        out.Raw(storedInfo);
        out.Raw(data);
    }
    // The field holds the size of the whole file, known once the last part is written.
    out.PatchU64(sizeField, out.bytes.size());
    return out.bytes;
}

// Offsets count from the start of the legacy stream, directory included, so dataStart must equal
// the size of the directory written here. All fields are 32 bits wide.
inline void WriteLegacyDirectory(Writer& out, const std::vector<Node>& nodes, uint32_t dataStart)
{
    out.U32(uint32_t(nodes.size()));
    uint32_t offset = dataStart;
    for (const Node& node : nodes)
    {
        out.String(node.path);
        out.U32(offset);
        out.U32(uint32_t(node.data.size()));
        offset += uint32_t(node.data.size());
    }
}

// The legacy data stream: the directory, then the nodes' bytes.
inline std::string LegacyStream(const std::vector<Node>& nodes)
{
    // The size is worked out first, because the offsets inside the directory depend on it: 4 bytes
    // for the count, and for each entry the path, its terminator and two 32-bit fields. One entry
    // named level0 gives 4 + 6 + 1 + 8 = 19, so its data starts at 19.
    uint32_t directorySize = 4;
    for (const Node& node : nodes)
        directorySize += uint32_t(node.path.size()) + 1 + 8;
    Writer directory;
    WriteLegacyDirectory(directory, nodes, directorySize);
    std::string stream(directory.bytes.begin(), directory.bytes.end());
    for (const Node& node : nodes)
        stream += node.data;
    return stream;
}

// Legacy "VuzadRaw" (stored) or "VuzadWeb" (LZMA with a 13-byte header) of format version 3.
inline Bytes BuildLegacy(const std::vector<Node>& nodes, bool web)
{
    std::string stream = LegacyStream(nodes);
    Bytes stored;
    if (web)
    {
        Bytes lzma = CompressLzma(stream.data(), stream.size());
        // The 13-byte header is the 5 property bytes followed by the uncompressed size as 8
        // little-endian bytes, so the size has to go between the properties and the stream that
        // CompressLzma returns joined.
        stored.insert(stored.end(), lzma.begin(), lzma.begin() + 5);
        for (int i = 0; i < 8; ++i)
            stored.push_back(uint8_t(uint64_t(stream.size()) >> (8 * i)));
        stored.insert(stored.end(), lzma.begin() + 5, lzma.end());
    }
    else
        stored.assign(stream.begin(), stream.end());

    Writer out;
    out.String(web ? "VuzadWeb" : "VuzadRaw");
    out.U32(3);
    out.String("3.x.x");
    out.String("3.5.0f5");
    out.U32(0);
    size_t headerSizeField = out.bytes.size();
    out.U32(0);
    out.U32(1);
    out.U32(1);
    out.U32(uint32_t(stored.size()));
    out.U32(uint32_t(stream.size()));
    size_t totalField = out.bytes.size();
    out.U32(0);
    out.U32(0);
    // Patched before the data is added, so it records the header alone, 59 bytes for both
    // signatures. The total below is patched after the data.
    out.PatchU32(headerSizeField, uint32_t(out.bytes.size()));
    out.Raw(stored);
    out.PatchU32(totalField, uint32_t(out.bytes.size()));
    return out.bytes;
}

// Of the options, the block type, block size and streamed flag take effect here, through
// CompressStream; the directory is always written uncompressed.
inline Bytes BuildVuzadArchive(std::vector<Node> nodes, const Options& options = Options())
{
    std::vector<uint64_t> offsets;
    std::string stream = LayOutNodes(nodes, offsets);
    std::vector<Block> blocks;
    Bytes data = CompressStream(stream, options, blocks);

    Writer out;
    out.String("VuzadArchive");
    size_t headerPositionField = out.bytes.size();
    out.U64(0);
    // Patched after its own 8 bytes are written, so it points just behind itself: 13 + 8 = 21.
    out.PatchU64(headerPositionField, out.bytes.size());
    size_t headerPosition = out.bytes.size();
    out.U32(5);
    out.String("5.x.x");
    out.String("2019.2.17f1");
    for (int i = 0; i < 16; ++i)
        out.U8(0);
    out.U32(0);
    out.U32(0);
    size_t directoryOffsetField = out.bytes.size();
    out.U32(0);
    // Counts from the header position, unlike the data offset patched further down, which counts
    // from the start of the file.
    out.PatchU32(directoryOffsetField, uint32_t(out.bytes.size() - headerPosition));
    size_t dataOffsetField = out.bytes.size();
    out.U32(0);
    out.U32(uint32_t(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        out.U64(offsets[i]);
        out.U64(nodes[i].data.size());
        out.U32(nodes[i].flags);
        out.String(nodes[i].path);
    }
    out.U32(uint32_t(blocks.size()));
    if (!blocks.empty())
    {
        out.U64(0);
        // The uncompressed positions are a running sum with one value more than there are blocks:
        // 190001 bytes in blocks of 100000 give 0, 100000, 190001.
        uint64_t end = 0;
        for (const Block& block : blocks)
            out.U64(end += block.uncompressedSize);
        uint64_t offset = 0;
        for (const Block& block : blocks)
        {
            out.U64(offset);
            out.U32(block.flags & 0x3f);
            out.U32((block.flags & 0x40) != 0 ? 1 : 0);
            offset += block.compressedSize;
        }
        // A closing entry of the same 16-byte shape holds the end of the compressed data, so the
        // size of each block is the difference between neighbouring offsets.
        out.U64(offset);
        out.U32(0);
        out.U32(0);
    }
    out.PatchU32(dataOffsetField, uint32_t(out.bytes.size()));
    out.Raw(data);
    return out.bytes;
}

// Deterministic compressible text of the given size.
inline std::string SampleData(size_t size, uint32_t seed)
{
    std::string text;
    text.reserve(size);
    uint32_t state = seed * 2654435761u + 1;
    while (text.size() < size)
    {
        // Unsigned arithmetic wraps, so a seed gives the same text on every run. The word is
        // picked from bits 16 to 18, because the lowest bits of such a generator repeat after a
        // few steps.
        state = state * 1103515245u + 12345u;
        static const char* const kWords[] = {"page ", "book ", "picture ", "story ", "colour ", "child ", "draw ", "\n"};
        text += kWords[(state >> 16) % 8];
    }
    // The last word may run past the requested size and is cut here.
    text.resize(size);
    return text;
}
}
