#pragma once
// Keyword names and keyword bits. Indices 0-255 are global keywords, shared by the whole process
// through one global map; indices 256-319 are local keywords, private to one shader through the
// local map of its keyword space. A map holds as many keywords as its window has indices (256
// global, 64 local); a further name is refused with an error and resolves to the map's last
// index, so callers always get an index inside the window. That index belongs to the keyword
// stored there: enabling, testing or parsing the refused name sets no bit, so an ignored keyword
// never switches another one's variants.
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

inline constexpr int32_t kShaderGlobalKeywordFirst = 0;
inline constexpr int32_t kShaderGlobalKeywordEnd = 256;
inline constexpr int32_t kShaderLocalKeywordFirst = 256;
inline constexpr int32_t kShaderLocalKeywordEnd = 320;

// Built-in global keywords other code sets by index.
inline constexpr int32_t kKeywordInstancingOn = 25;
inline constexpr int32_t kKeywordProceduralInstancingOn = 26;

class alignas(64) ShaderGlobalKeywordMap : public ShaderKeywordMap
{
public:
    ShaderGlobalKeywordMap();

    using ShaderKeywordMap::Create;
    int32_t Create(const char* name) override { return Create(name, kShaderKeywordUserRequested); }
    // On a full map: the overflow error (once per text) and the last index.
    int32_t Create(const char* name, int32_t type) override;
    int32_t Find(const char* name) override;
    const char* GetName(int32_t index) override;
    int32_t GetType(int32_t index) override;
    void Resize(int32_t count) override;

private:
    ReadWriteSpinLock m_Lock;
};

class ShaderLocalKeywordMap : public ShaderKeywordMap
{
public:
    ShaderLocalKeywordMap();

    using ShaderKeywordMap::Create;
    int32_t Create(const char* name) override { return Create(name, kShaderKeywordUserRequested); }
    int32_t Create(const char* name, int32_t type) override;
};

// What a shader resolves its keywords through: the global map and its own local map.
struct ShaderKeywordSpace
{
    ShaderKeywordSpace();

    ShaderGlobalKeywordMap* global;
    ShaderLocalKeywordMap local;
};

// Creates the global map, the process's keyword space (which resolves global keywords only) and
// the built-in keywords (indices 0-32); the static initialisation pass runs it. Destroy frees both.
void CreateShaderKeywordMaps();
void DestroyShaderKeywordMaps();
ShaderGlobalKeywordMap* GetShaderGlobalKeywordMap();
ShaderKeywordSpace& GetGlobalShaderKeywordSpace();

// Whether the map refused the name it answered with the index: a full map's last index given to
// a name it does not hold.
bool IsRefusedShaderKeyword(ShaderKeywordMap& map, const char* name, int32_t index);

// The local map's index, else the global map's (created as a user keyword when new); -1 when none.
int32_t ResolveKeyword(ShaderKeywordSpace& space, const char* name);
// 1 when the bit changed; 0 when it already had the value or the name resolves to no bit (or was
// refused by the full global map).
int EnableKeyword(ShaderKeywordSpace& space, ShaderKeywordSet& set, const char* name);
int DisableKeyword(ShaderKeywordSpace& space, ShaderKeywordSet& set, const char* name);
bool IsKeywordEnabled(ShaderKeywordSpace& space, const ShaderKeywordSet& set, const char* name);
// The name of an index; null with an error when no map names it.
const char* GetKeywordName(ShaderKeywordSpace& space, int32_t index);
// Clears the set and sets the bit of every space-separated name of the string.
void ParseKeywordString(ShaderKeywordSpace& space, const char* string, ShaderKeywordSet& set);
// The names of the set bits, sorted byte-wise.
void GetKeywordNames(ShaderKeywordSpace& space, const ShaderKeywordSet& set, std::vector<core::string>& names);
