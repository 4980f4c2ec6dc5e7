#pragma once
// The compiled variants inside a shader's program block. A block is an entry count, one (offset,
// length) pair per entry (offsets from the block's start), then the entries. An entry is a
// sequence of little-endian 32-bit words, strings (byte length, bytes, zero padding to 4):
//   version; program type; four unused words; global keyword names (count, strings); from
//   version 201806140 on local keyword names; code (length, bytes, padding); source map; channel
//   bindings (count, then source and target); constant buffers (count, then per buffer name,
//   size, value parameters (count, then name, type, rows, columns, is-matrix, array size, index)
//   and from version 201703280 on structs (count, then name, index, array size, struct size,
//   member count and members as value parameters)), the first buffer holding the parameters
//   outside any buffer; bindings (count, then name, kind, index, extra and, for a texture from
//   version 201708220 on, one more word).
// The writers build entries, blocks and the compressed per-platform blocks a Shader stores.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Shaders/SerializedShader.h"

struct ShaderKeywordSpace;
struct ShaderPlatformBlocks;

inline constexpr uint32_t kShaderBlobEntryFirstVersion = 201609010;
inline constexpr uint32_t kShaderBlobEntryVersion = 201806140;

// A variant read from one entry (tier 3, no requirements, no blob index, its code copied), its
// keyword names turned into bits through the space's maps (unknown names are added); null for a
// malformed entry. codeOffset receives the code's offset from the entry's start.
SerializedSubProgram* ReadSubProgramEntry(const uint8_t* start, const uint8_t* end, size_t& codeOffset, ShaderKeywordSpace& space);
// The entry's program type; 0 for an entry shorter than 8 bytes or older than the first version.
int32_t ReadEntryProgramType(const uint8_t* start, const uint8_t* end);

// Appends the parts of an entry in order.
class ShaderBlobEntryWriter
{
public:
    void Word(uint32_t word);
    void String(const char* text);
    // The length word, the bytes and the padding.
    void Code(const void* bytes, size_t length);
    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// One source-to-input channel binding of an entry.
struct ShaderBlobChannel
{
    uint32_t source, target;
};

// An entry of the current version for a program that declares no parameters (the device reflects
// them): keyword names, the code and its vertex channels.
std::vector<uint8_t> WriteSubProgramEntry(uint32_t programType, const std::vector<core::string>& globalKeywords,
                                          const std::vector<core::string>& localKeywords, const void* code, size_t codeLength,
                                          const std::vector<ShaderBlobChannel>& channels);

// The block of the entries, in order.
std::vector<uint8_t> BuildShaderProgramBlock(const std::vector<std::vector<uint8_t>>& entries);
// Appends the block for the platform, LZ4-compressed, to the stored blocks.
void AddShaderPlatformBlock(ShaderPlatformBlocks& blocks, uint32_t platform, const std::vector<uint8_t>& block);
