#pragma once
// The names of the shader values the engine sets itself: object matrices, built-in vectors,
// matrices and textures, each with a fixed index. Property-name interning gives a built-in name
// the id (kind bits | index); program reflection and the render code find indices, array lengths
// and names here. Look-up is case-sensitive and also knows older alias names and array base names.
#include <cstdint>

enum BuiltinShaderParamCounts : uint32_t
{
    kBuiltinObjectMatrixCount = 6,
    kBuiltinVectorCount = 121,
    kBuiltinMatrixCount = 21,
    kBuiltinTextureCount = 26,
};

// The registry of sorted look-up tables, built on first use (or by Create) and freed by Destroy;
// Create and Destroy run on the main thread at start-up and shutdown.
class BuiltinShaderParamRegistry
{
public:
    static void Create();
    static void Destroy();
    static bool Exists();
};

// True and the index when the name (or an alias) is known; the index is untouched otherwise.
bool FindBuiltinObjectMatrix(const char* name, int32_t& index);
bool FindBuiltinVector(const char* name, int32_t& index);
bool FindBuiltinMatrix(const char* name, int32_t& index);
bool FindBuiltinTexture(const char* name, int32_t& index);

// Array length at a valid table index (1 unless an array name sets it); 0 for an index outside the table.
uint16_t GetBuiltinVectorArrayLength(int32_t index);
uint16_t GetBuiltinMatrixArrayLength(int32_t index);

// The table's name, or "<noninit>" for an index outside the table.
const char* GetBuiltinObjectMatrixName(int32_t index);
const char* GetBuiltinVectorName(int32_t index);
const char* GetBuiltinMatrixName(int32_t index);
const char* GetBuiltinTextureName(int32_t index);
