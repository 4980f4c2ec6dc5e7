/*
 * Turns keyword names into bit indices and applies them to keyword sets. Names go through
 * ResolveKeyword, which tries the space's local map and then the global one, creating a global
 * keyword on a miss; KeywordBit then drops an index that a full global map gave to a name it does
 * not hold. Enabling, disabling, testing and parsing share this path, so even testing an unknown
 * name can add a global keyword. The global map guards its lookups and insertions with a spin
 * lock, while a local map has none. A space copies the global map pointer when constructed, so the
 * maps must be created first.
 */
#include "Runtime/Shaders/ShaderKeywords.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
ShaderGlobalKeywordMap* s_GlobalMap = nullptr;
ShaderKeywordSpace* s_GlobalSpace = nullptr;

// The position in this table is the keyword's index, because CreateShaderKeywordMaps feeds it in
// order to an empty map: INSTANCING_ON is entry 25, which kKeywordInstancingOn relies on.
// Inserting or moving an entry shifts the indices of those after it.
const struct
{
    const char* name;
    int32_t type;
} kBuiltinKeywords[] = {
    {"SPOT", 2},
    {"DIRECTIONAL", 2},
    {"DIRECTIONAL_COOKIE", 2},
    {"POINT", 2},
    {"POINT_COOKIE", 2},
    {"SHADOWS_DEPTH", 2},
    {"SHADOWS_SCREEN", 2},
    {"SHADOWS_CUBE", 2},
    {"SHADOWS_SOFT", 2},
    {"SHADOWS_SPLIT_SPHERES", 2},
    {"SHADOWS_SINGLE_CASCADE", 2},
    {"LIGHTMAP_ON", 10},
    {"DIRLIGHTMAP_COMBINED", 10},
    {"DYNAMICLIGHTMAP_ON", 10},
    {"LIGHTMAP_SHADOW_MIXING", 10},
    {"SHADOWS_SHADOWMASK", 10},
    {"LIGHTPROBE_SH", 2},
    {"FOG_LINEAR", 10},
    {"FOG_EXP", 10},
    {"FOG_EXP2", 10},
    {"_EMISSION", 2},
    {"VERTEXLIGHT_ON", 2},
    {"SOFTPARTICLES_ON", 2},
    {"VUZAD_HDR_ON", 2},
    {"LOD_FADE_CROSSFADE", 2},
    {"INSTANCING_ON", 10},
    {"PROCEDURAL_INSTANCING_ON", 10},
    {"VUZAD_SINGLE_PASS_STEREO", 10},
    {"ETC1_EXTERNAL_ALPHA", 2},
    {"STEREO_INSTANCING_ON", 10},
    {"STEREO_MULTIVIEW_ON", 10},
    {"STEREO_CUBEMAP_RENDER_ON", 10},
    {"EDITOR_VISUALIZATION", 2},
};

// The overflow text: the fixed lines, then a space and the name of every stored keyword in name order.
core::string OverflowMessage(const char* kind, int32_t rangeSize, const char* name, const char* const* storedNames, size_t storedCount)
{
    char head[512];
    // The fixed part is cut at 511 characters; the stored names are appended to the string
    // instead, so the buffer does not limit their number.
    std::snprintf(head,
                  sizeof(head),
                  "Maximum number (%i) of shader %s keywords exceeded, keyword %s will be ignored.\nYou will have to delete some shaders or make "
                  "them use less keywords.\nKeywords used in project now:",
                  rangeSize,
                  kind,
                  name);
    core::string text(head, kMemTempAlloc);
    for (size_t i = 0; i < storedCount; ++i)
    {
        text += " ";
        text += storedNames[i];
    }
    return text;
}

void StartKeywordMaps(void*)
{
    CreateShaderKeywordMaps();
}
void StopKeywordMaps(void*)
{
    DestroyShaderKeywordMaps();
}
StaticInitCleanupRegistration s_KeywordMapsRegistration(StartKeywordMaps, StopKeywordMaps, 0);
}

ShaderGlobalKeywordMap::ShaderGlobalKeywordMap()
    : ShaderKeywordMap(kShaderGlobalKeywordFirst, kShaderGlobalKeywordEnd)
{
}

int32_t ShaderGlobalKeywordMap::Create(const char* name, int32_t type)
{
    core::string overflow(kMemTempAlloc);
    int32_t index;
    {
        // The write lock is taken even for a known name, since the base method may insert an entry
        // or change a stored type.
        m_Lock.WriteLock();
        index = ShaderKeywordMap::Create(name, type);
        if (index < 0)
        {
            std::vector<const char*> stored;
            for (const auto& entry : GetNames())
                stored.push_back(entry.first);
            // The collected pointers refer to names owned by the map, so the text is composed
            // while the lock still keeps other writers out.
            overflow = OverflowMessage("global", GetEnd() - GetFirst(), name, stored.data(), stored.size());
            index = GetEnd() - 1;
        }
        m_Lock.WriteUnlock();
    }
    // Logging waits until the lock is released, so other threads do not spin while the message is
    // written. An empty text means that the name was accepted.
    if (!overflow.empty())
        LogMessageOnce(overflow.c_str(), kModeError, 0);
    return index;
}

int32_t ShaderGlobalKeywordMap::Find(const char* name)
{
    ReadWriteSpinLockReadScope scope(m_Lock);
    return ShaderKeywordMap::Find(name);
}

const char* ShaderGlobalKeywordMap::GetName(int32_t index)
{
    // The lock ends with this call, but the returned pointer stays valid until the map is cleared
    // or destroyed, because entries are not removed singly.
    ReadWriteSpinLockReadScope scope(m_Lock);
    return ShaderKeywordMap::GetName(index);
}

int32_t ShaderGlobalKeywordMap::GetType(int32_t index)
{
    ReadWriteSpinLockReadScope scope(m_Lock);
    return ShaderKeywordMap::GetType(index);
}

void ShaderGlobalKeywordMap::Resize(int32_t count)
{
    m_Lock.WriteLock();
    ShaderKeywordMap::Resize(count);
    m_Lock.WriteUnlock();
}

ShaderLocalKeywordMap::ShaderLocalKeywordMap()
    : ShaderKeywordMap(kShaderLocalKeywordFirst, kShaderLocalKeywordEnd)
{
}

int32_t ShaderLocalKeywordMap::Create(const char* name, int32_t type)
{
    // No lock is taken here, so callers must keep other threads off this map while a name is being
    // created.
    const int32_t index = ShaderKeywordMap::Create(name, type);
    if (index >= 0)
        return index;
    std::vector<const char*> stored;
    for (const auto& entry : GetNames())
        stored.push_back(entry.first);
    const core::string overflow = OverflowMessage("local", GetEnd() - GetFirst(), name, stored.data(), stored.size());
    LogMessageOnce(overflow.c_str(), kModeError, 0);
    return GetEnd() - 1;
}

ShaderKeywordSpace::ShaderKeywordSpace()
    : global(s_GlobalMap)
{
}

void CreateShaderKeywordMaps()
{
    VZ_ASSERT(s_GlobalMap == nullptr, "the keyword maps are created once");
    if (s_GlobalMap != nullptr)
        return;
    // The map comes first because the constructor of the space reads s_GlobalMap.
    s_GlobalMap = VZ_NEW(ShaderGlobalKeywordMap, kMemShader)();
    s_GlobalSpace = VZ_NEW(ShaderKeywordSpace, kMemShader)();
    s_GlobalSpace->local.Resize(0);
    for (const auto& keyword : kBuiltinKeywords)
        s_GlobalMap->Create(keyword.name, keyword.type);
}

void DestroyShaderKeywordMaps()
{
    // The space holds a raw pointer to the map, so it goes first. Resetting both pointers lets
    // CreateShaderKeywordMaps run again.
    VZ_DELETE(s_GlobalSpace, kMemShader);
    s_GlobalSpace = nullptr;
    VZ_DELETE(s_GlobalMap, kMemShader);
    s_GlobalMap = nullptr;
}

ShaderGlobalKeywordMap* GetShaderGlobalKeywordMap()
{
    return s_GlobalMap;
}

ShaderKeywordSpace& GetGlobalShaderKeywordSpace()
{
    VZ_ASSERT(s_GlobalSpace != nullptr, "the keyword maps exist");
    return *s_GlobalSpace;
}

bool IsRefusedShaderKeyword(ShaderKeywordMap& map, const char* name, int32_t index)
{
    // Only the last index is ambiguous, so the lookup is needed just there. In a full global map a
    // refused name comes with 255 but Find gives -1, so the result is true; the name stored at 255
    // finds 255, so it is false.
    return index == map.GetEnd() - 1 && map.Find(name) != index;
}

int32_t ResolveKeyword(ShaderKeywordSpace& space, const char* name)
{
    // A local name hides a global one of the same spelling.
    const int32_t local = space.local.Find(name);
    if (local >= 0)
        return local;
    // Create serves as both lookup and insertion; for a name already stored, the user type passed
    // here leaves its type unchanged.
    return space.global != nullptr ? space.global->Create(name, kShaderKeywordUserRequested) : -1;
}

namespace
{
// The bit a resolved name sets in keyword sets: its index, or -1 for none or a name the full
// global map refused (a local index is always a stored name's).
int32_t KeywordBit(ShaderKeywordSpace& space, const char* name, int32_t index)
{
    // With the default windows a local index starts at 256 and cannot equal the global map's last
    // index, 255, so it passes through unchanged.
    return index >= 0 && space.global != nullptr && IsRefusedShaderKeyword(*space.global, name, index) ? -1 : index;
}

// The bit of a name that sets may hold, or -1 (with the error for a name that resolves to nothing).
int32_t SettableKeyword(ShaderKeywordSpace& space, const char* name)
{
    const int32_t index = ResolveKeyword(space, name);
    if (index < 0)
        VZ_REPORT(kModeError, "Can not find the keyword (%s).", name);
    // An index of -1 passes straight through, so callers treat a missing name and a refused one
    // alike.
    return KeywordBit(space, name, index);
}
}

int EnableKeyword(ShaderKeywordSpace& space, ShaderKeywordSet& set, const char* name)
{
    const int32_t index = SettableKeyword(space, name);
    if (index < 0 || set.IsEnabled(index))
        return 0;
    set.Enable(index);
    return 1;
}

int DisableKeyword(ShaderKeywordSpace& space, ShaderKeywordSet& set, const char* name)
{
    const int32_t index = SettableKeyword(space, name);
    if (index < 0 || !set.IsEnabled(index))
        return 0;
    set.Disable(index);
    return 1;
}

bool IsKeywordEnabled(ShaderKeywordSpace& space, const ShaderKeywordSet& set, const char* name)
{
    const int32_t index = SettableKeyword(space, name);
    return index >= 0 && set.IsEnabled(index);
}

const char* GetKeywordName(ShaderKeywordSpace& space, int32_t index)
{
    const char* name = space.local.GetName(index);
    // A global index such as 19 lies below the local window, so the local map answers null and the
    // global map is asked.
    if (name == nullptr && space.global != nullptr)
        name = space.global->GetName(index);
    if (name == nullptr)
        VZ_REPORT(kModeError, "Requesting non existent keyword at index %d.", index);
    return name;
}

void ParseKeywordString(ShaderKeywordSpace& space, const char* string, ShaderKeywordSet& set)
{
    set.Reset();
    const size_t length = std::strlen(string);
    char stackBuffer[2000];
    // Pieces are terminated in place, so the caller's string is copied first. Up to 1998
    // characters use the stack; from 1999 on the copy is on the heap and freed at the end.
    char* buffer = length + 1 < sizeof(stackBuffer) ? stackBuffer : static_cast<char*>(VZ_MALLOC(kMemTempAlloc, length + 1));
    std::memcpy(buffer, string, length + 1);
    char* piece = buffer;
    for (char* cursor = buffer;; ++cursor)
    {
        // The end is noted before the character is overwritten, so the last piece is handled
        // before the loop stops. Leading, doubled and trailing spaces produce empty pieces, which
        // are skipped.
        const bool end = *cursor == '\0';
        if (end || *cursor == ' ')
        {
            *cursor = '\0';
            if (*piece != '\0')
                if (const int32_t bit = KeywordBit(space, piece, ResolveKeyword(space, piece)); bit >= 0)
                    set.Enable(bit);
            if (end)
                break;
            piece = cursor + 1;
        }
    }
    if (buffer != stackBuffer)
        VZ_FREE(kMemTempAlloc, buffer);
}

void GetKeywordNames(ShaderKeywordSpace& space, const ShaderKeywordSet& set, std::vector<core::string>& names)
{
    names.clear();
    ShaderKeywordSetIterator bits(set);
    for (int32_t index = bits.Next(); index >= 0; index = bits.Next())
        if (const char* name = GetKeywordName(space, index))
            names.emplace_back(name);
    // Index order is not name order: bits 0 and 19 arrive as SPOT, FOG_EXP2 and leave as FOG_EXP2,
    // SPOT.
    std::sort(names.begin(), names.end(), [](const core::string& a, const core::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
}
