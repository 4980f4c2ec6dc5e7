/*
 * Decodes one stored variant into a SerializedSubProgram, and builds such entries, program blocks
 * and compressed platform blocks in the same layout. ReadSubProgramEntry wraps the bytes in an
 * EntryCursor that the Read functions share; each picks up where the last one stopped, so the
 * order of the calls is the format. The version word at the front decides which optional parts are
 * read. WriteSubProgramEntry emits the parts in the order ReadEntry expects, so a change to one
 * needs the matching change in the other.
 */
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include <lz4hc.h>
#include <cstring>
#include <memory>
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Each constant is the last version without the feature, as the readers compare with greater-than:
// structs are read from 201703280 on.
constexpr uint32_t kStructParametersAfter = 201703279;
constexpr uint32_t kTextureWordAfter = 201708219;
constexpr uint32_t kTextureSamplerAfter = 201802149;
constexpr uint32_t kLocalKeywordsAfter = 201806139;

enum BindingKind : uint32_t
{
    kBindingTexture = 0,
    kBindingConstantBuffer = 1,
    kBindingBuffer = 2,
    kBindingRandomWrite = 3,
    kBindingSampler = 4,
};

// Reads words and strings from an entry; every read checks what is left and fails for good once
// one does not fit.
class EntryCursor
{
public:
    EntryCursor(const uint8_t* start, const uint8_t* end)
        : m_Start(start)
        , m_At(start)
        , m_End(end)
    {
    }

    bool Word(uint32_t& word)
    {
        if (!m_Ok || size_t(m_End - m_At) < 4)
            return m_Ok = false;
        // Copied rather than dereferenced, because nothing here ensures that m_At is 4-byte
        // aligned.
        std::memcpy(&word, m_At, 4);
        m_At += 4;
        return true;
    }
    // Bytes padded to 4; the padded length must fit.
    const uint8_t* Bytes(uint32_t length)
    {
        // Rounds up to a multiple of 4, so 5 takes 8 and 8 stays 8. Widening before the addition
        // keeps a length near the 32-bit maximum from wrapping to a small one where size_t is 64
        // bits.
        const size_t padded = (size_t(length) + 3) & ~size_t(3);
        if (!m_Ok || size_t(m_End - m_At) < padded)
        {
            m_Ok = false;
            return nullptr;
        }
        // Points into the entry itself, so it lives no longer than the entry's memory. A length of
        // 0 yields a non-null pointer, which is how String tells an empty text from a failure.
        const uint8_t* bytes = m_At;
        m_At += padded;
        return bytes;
    }
    bool String(core::string& text)
    {
        uint32_t length = 0;
        const uint8_t* bytes = Word(length) ? Bytes(length) : nullptr;
        if (bytes == nullptr)
            return false;
        text.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }
    bool Skip(int words)
    {
        uint32_t unused;
        // Needs no early exit: after a failed Word the later ones fail too and move nothing.
        for (int i = 0; i < words; ++i)
            Word(unused);
        return m_Ok;
    }
    bool Ok() const { return m_Ok; }
    size_t Offset() const { return size_t(m_At - m_Start); }

private:
    const uint8_t* m_Start;
    const uint8_t* m_At;
    const uint8_t* m_End;
    bool m_Ok = true;
};

// Without a map the names are still read, to keep the cursor in step, but set no bit.
bool ReadKeywords(EntryCursor& cursor, ShaderKeywordMap* map, ShaderKeywordSet& set)
{
    uint32_t count = 0;
    if (!cursor.Word(count))
        return false;
    core::string name;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!cursor.String(name))
            return false;
        const int32_t bit = map != nullptr ? map->Create(name.c_str()) : -1;
        if (bit >= 0 && bit < ShaderKeywordSet::kBitCount)
            set.Enable(bit);
    }
    return true;
}

// A value parameter (name, type, rows, columns, is-matrix, array size, index) under the name.
bool ReadValueParameter(EntryCursor& cursor, SerializedSubProgram& record, const core::string& prefix)
{
    core::string name;
    uint32_t type, rows, columns, isMatrix, arraySize, index;
    if (!cursor.String(name) || !cursor.Word(type) || !cursor.Word(rows) || !cursor.Word(columns) || !cursor.Word(isMatrix) ||
        !cursor.Word(arraySize) || !cursor.Word(index))
        return false;
    // Struct members are filed under a joined name: prefix Light and name color give Light.color.
    const core::string full = prefix.empty() ? name : prefix + "." + name;
    if (isMatrix != 0)
        record.AddMatrixParam(full.c_str(), int32_t(index), int32_t(arraySize), int32_t(type), int32_t(rows));
    else
        record.AddVectorParam(full.c_str(), int32_t(index), int32_t(arraySize), int32_t(type), int32_t(columns));
    return true;
}

// Parameters are added without naming their buffer, so each buffer must be added before its own
// parameters and structs and after those of the buffer before it.
bool ReadConstantBuffers(EntryCursor& cursor, SerializedSubProgram& record, uint32_t version)
{
    uint32_t bufferCount = 0;
    if (!cursor.Word(bufferCount))
        return false;
    const core::string none;
    for (uint32_t buffer = 0; buffer < bufferCount; ++buffer)
    {
        core::string name;
        uint32_t size, parameterCount;
        if (!cursor.String(name) || !cursor.Word(size) || !cursor.Word(parameterCount))
            return false;
        // The first buffer holds the parameters outside any buffer.
        if (buffer > 0)
            record.AddConstantBuffer(name.c_str(), int32_t(size));
        for (uint32_t i = 0; i < parameterCount; ++i)
            if (!ReadValueParameter(cursor, record, none))
                return false;
        // Older entries have no struct count here; reading one would swallow the word that belongs
        // to the next part.
        if (version <= kStructParametersAfter)
            continue;
        uint32_t structCount = 0;
        if (!cursor.Word(structCount))
            return false;
        for (uint32_t s = 0; s < structCount; ++s)
        {
            core::string structName;
            uint32_t index, arraySize, structSize, memberCount;
            if (!cursor.String(structName) || !cursor.Word(index) || !cursor.Word(arraySize) || !cursor.Word(structSize) || !cursor.Word(memberCount))
                return false;
            record.AddStructParam(structName.c_str(), int32_t(index), int32_t(arraySize), int32_t(structSize));
            for (uint32_t m = 0; m < memberCount; ++m)
                if (!ReadValueParameter(cursor, record, structName))
                    return false;
        }
    }
    return true;
}

bool ReadBindings(EntryCursor& cursor, SerializedSubProgram& record, uint32_t version)
{
    uint32_t count = 0;
    if (!cursor.Word(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        core::string name;
        uint32_t kind, index, extra, fourth = 0;
        if (!cursor.String(name) || !cursor.Word(kind) || !cursor.Word(index) || !cursor.Word(extra))
            return false;
        if (kind == kBindingTexture && version > kTextureWordAfter && !cursor.Word(fourth))
            return false;
        switch (kind)
        {
            case kBindingTexture:
                // In the newest layout bit 0 of the fourth word is the multisample flag and the
                // next seven bits are the dimension, so 5 means multisampled with dimension 2.
                // Before it, the dimension is the low byte of the extra word, the sampler index is
                // 0 and a nonzero fourth word, where present, means multisampled.
                if (version > kTextureSamplerAfter)
                    record.AddTextureParam(name.c_str(), int32_t(index), int32_t(extra), (fourth & 1) != 0, int32_t((fourth >> 1) & 0x7F));
                else
                    record.AddTextureParam(name.c_str(), int32_t(index), 0, version > kTextureWordAfter && fourth != 0, int32_t(extra & 0xFF));
                break;
            case kBindingConstantBuffer: record.AddConstantBufferBinding(name.c_str(), int32_t(index)); break;
            case kBindingBuffer: record.AddBufferParam(name.c_str(), int32_t(index)); break;
            case kBindingRandomWrite: record.AddUAVParam(name.c_str(), int32_t(index), int32_t(extra)); break;
            // Here the extra word describes the sampler and comes first; the name is read but not
            // used.
            case kBindingSampler: record.AddSampler(extra, int32_t(index)); break;
            // An unknown kind is ignored; its words are already consumed, so the next binding
            // still lines up.
            default: break;
        }
    }
    return true;
}

bool ReadEntry(EntryCursor& cursor, SerializedSubProgram& record, size_t& codeOffset, ShaderKeywordSpace& space)
{
    uint32_t version = 0, type = 0;
    if (!cursor.Word(version) || version < kShaderBlobEntryFirstVersion || !cursor.Word(type) || !cursor.Skip(4))
        return false;
    record.m_GpuProgramType = int32_t(type);
    if (!ReadKeywords(cursor, space.global, record.m_KeywordSet))
        return false;
    // Both lists set bits in the same keyword set. Up to version 201806139 the code length follows
    // the first list directly.
    if (version > kLocalKeywordsAfter && !ReadKeywords(cursor, &space.local, record.m_KeywordSet))
        return false;
    uint32_t codeLength = 0;
    if (!cursor.Word(codeLength))
        return false;
    // Taken after the length word and before the bytes, so it is the position of the first code
    // byte.
    codeOffset = cursor.Offset();
    const uint8_t* code = cursor.Bytes(codeLength);
    if (code == nullptr)
        return false;
    record.m_Code.assign(code, code + codeLength);
    uint32_t sourceMap = 0, channelCount = 0;
    if (!cursor.Word(sourceMap) || !cursor.Word(channelCount))
        return false;
    record.m_Channels.m_SourceMap |= sourceMap;
    for (uint32_t i = 0; i < channelCount; ++i)
    {
        uint32_t source, target;
        if (!cursor.Word(source) || !cursor.Word(target))
            return false;
        record.m_Channels.Bind(int32_t(source), int32_t(target), false, nullptr);
    }
    return ReadConstantBuffers(cursor, record, version) && ReadBindings(cursor, record, version);
}

void AppendWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &word, 4);
}
}

// The caller owns the result. After a failure the half-filled record is freed, but codeOffset may
// already be set and keywords already added to the space's maps.
SerializedSubProgram* ReadSubProgramEntry(const uint8_t* start, const uint8_t* end, size_t& codeOffset, ShaderKeywordSpace& space)
{
    std::unique_ptr<SerializedSubProgram> record(new SerializedSubProgram());
    EntryCursor cursor(start, end);
    if (start == nullptr || end < start || !ReadEntry(cursor, *record, codeOffset, space))
        return nullptr;
    return record.release();
}

// Looks at the first two words only, so a caller can turn an entry down without decoding it or
// adding its keywords. A stored type of 0 looks the same as a failure.
int32_t ReadEntryProgramType(const uint8_t* start, const uint8_t* end)
{
    EntryCursor cursor(start, end);
    uint32_t version = 0, type = 0;
    if (start == nullptr || end < start || !cursor.Word(version) || !cursor.Word(type) || version < kShaderBlobEntryFirstVersion)
        return 0;
    return int32_t(type);
}

void ShaderBlobEntryWriter::Word(uint32_t word)
{
    AppendWord(m_Bytes, word);
}

void ShaderBlobEntryWriter::String(const char* text)
{
    Code(text, std::strlen(text));
}

void ShaderBlobEntryWriter::Code(const void* bytes, size_t length)
{
    Word(uint32_t(length));
    const size_t at = m_Bytes.size();
    // The new bytes start as zeros, so the padding is fixed: 5 bytes of code take the length word
    // and 8 bytes, the last three 0.
    m_Bytes.resize(at + ((length + 3) & ~size_t(3)), 0);
    // Empty code may come with a null pointer, which memcpy must not be given.
    if (length > 0)
        std::memcpy(m_Bytes.data() + at, bytes, length);
}

std::vector<uint8_t> WriteSubProgramEntry(uint32_t programType, const std::vector<core::string>& globalKeywords,
                                          const std::vector<core::string>& localKeywords, const void* code, size_t codeLength,
                                          const std::vector<ShaderBlobChannel>& channels)
{
    ShaderBlobEntryWriter entry;
    entry.Word(kShaderBlobEntryVersion);
    entry.Word(programType);
    for (int i = 0; i < 4; ++i)
        entry.Word(0);
    // Global names go first, as ReadEntry expects; an empty list still writes its count of 0.
    for (const std::vector<core::string>* names : {&globalKeywords, &localKeywords})
    {
        entry.Word(uint32_t(names->size()));
        for (const core::string& name : *names)
            entry.String(name.c_str());
    }
    entry.Code(code, codeLength);
    uint32_t sourceMap = 0;
    // One bit per source channel: sources 0 and 3 give 9. The remainder keeps the shift below 32.
    for (const ShaderBlobChannel& channel : channels)
        sourceMap |= 1u << (channel.source % 32u);
    entry.Word(sourceMap);
    entry.Word(uint32_t(channels.size()));
    for (const ShaderBlobChannel& channel : channels)
    {
        entry.Word(channel.source);
        entry.Word(channel.target);
    }
    entry.Word(0); // constant buffers
    entry.Word(0); // bindings
    return entry.GetBytes();
}

std::vector<uint8_t> BuildShaderProgramBlock(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> block;
    AppendWord(block, uint32_t(entries.size()));
    // Offsets count from the block's start, past the count and the table: two entries of 40 and 24
    // bytes get offsets 20 and 60.
    uint32_t offset = uint32_t(4 + entries.size() * 8);
    for (const std::vector<uint8_t>& entry : entries)
    {
        AppendWord(block, offset);
        AppendWord(block, uint32_t(entry.size()));
        offset += uint32_t(entry.size());
    }
    for (const std::vector<uint8_t>& entry : entries)
        block.insert(block.end(), entry.begin(), entry.end());
    return block;
}

void AddShaderPlatformBlock(ShaderPlatformBlocks& blocks, uint32_t platform, const std::vector<uint8_t>& block)
{
    std::vector<uint8_t> compressed(size_t(LZ4_compressBound(int(block.size()))));
    const int length = LZ4_compress_HC(reinterpret_cast<const char*>(block.data()),
                                       reinterpret_cast<char*>(compressed.data()),
                                       int(block.size()),
                                       int(compressed.size()),
                                       LZ4HC_CLEVEL_MAX);
    compressed.resize(size_t(length > 0 ? length : 0));
    // The four lists run in parallel, one item per platform. The offset is the blob's size before
    // these bytes are appended, so the insert must come last.
    blocks.platforms.push_back(platform);
    blocks.offsets.push_back(uint32_t(blocks.compressedBlob.size()));
    blocks.compressedLengths.push_back(uint32_t(compressed.size()));
    blocks.decompressedLengths.push_back(uint32_t(block.size()));
    blocks.compressedBlob.insert(blocks.compressedBlob.end(), compressed.begin(), compressed.end());
}
