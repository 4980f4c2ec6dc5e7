/*
 * Interns tag strings in one map from name to id and publishes the ids of the built-in tags and
 * pass light modes in fixed tables. The initialisation pass first builds the map, then fills the
 * separate stereo buffer table. Filling the tables goes through the same GetShaderTagID that
 * callers use, so the order of the name arrays decides the ids. Lookups share a spin lock and only
 * an unseen string takes it exclusively.
 */
#include "Runtime/Shaders/ShaderTags.h"
#include <cstring>
#include <map>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Utilities/Word.h"

int32_t kPassLightModeTagIDs[kPassLightModeCount];

namespace
{
// Orders keys by content, not by pointer. Spellings that differ only in case compare as
// equivalent, so the map holds one entry for them.
struct CaseInsensitiveLess
{
    bool operator()(const char* a, const char* b) const { return StrICmp(a, b) < 0; }
};
// Each key is a heap string owned by the map's user code; the map itself frees only its nodes, so
// CleanupShaderTags releases the keys.
typedef std::map<const char*, int32_t, CaseInsensitiveLess> TagMap;

ReadWriteSpinLock s_Lock;
TagMap* s_Tags = nullptr;
ShaderTagIDs s_IDs;
// Indexed by StereoConstantBuffer; the entries are 0 until RegisterStereoConstantBufferNames has
// run.
uint64_t s_StereoNames[kStereoConstantBufferCount];

// The position here is the tag's id and must match the member order of ShaderTagIDs: "LIGHTMODE"
// at 1 fills lightMode, "RenderPipeline" at 17 fills renderPipeline. No two entries may be equal
// ignoring case, or later ids would shift.
const char* const kBuiltinTags[] = {"<invalid>",
                                    "LIGHTMODE",
                                    "SHADOWCASTER",
                                    "SHADOWCOLLECTOR",
                                    "Vertex",
                                    "VertexLM",
                                    "VertexLMRGBM",
                                    "true",
                                    "QUEUE",
                                    "REQUIREOPTIONS",
                                    "FORCENOSHADOWCASTING",
                                    "IGNOREPROJECTOR",
                                    "SHADOWSUPPORT",
                                    "PASSFLAGS",
                                    "RenderType",
                                    "DisableBatching",
                                    "LodFading",
                                    "RenderPipeline"};
// Compares counts only (18 names and 18 int32_t members, 72 bytes each way); a swapped order would
// still compile.
static_assert(sizeof(kBuiltinTags) / sizeof(kBuiltinTags[0]) * sizeof(int32_t) == sizeof(ShaderTagIDs), "one id per well-known tag");

const char* const kPassLightModeNames[kPassLightModeCount] = {"ALWAYS",
                                                              "VERTEX",
                                                              "VERTEXLM",
                                                              "VERTEXLMRGBM",
                                                              "FORWARDBASE",
                                                              "FORWARDADD",
                                                              "PREPASSBASE",
                                                              "PREPASSFINAL",
                                                              "SHADOWCASTER",
                                                              "SHADOWCOLLECTOR",
                                                              "DEFERRED",
                                                              "META",
                                                              "MOTIONVECTORS",
                                                              "NEVEREXECUTED",
                                                              "SRPDEFAULTUNLIT"};

// Rows follow the StereoConstantBuffer enumerators, because the enum value is used as the index.
// Sizes are in bytes.
const struct
{
    const char* name;
    uint32_t size;
} kStereoBuffers[kStereoConstantBufferCount] = {
    {"VuzadStereoGlobals", 1088},
    {"VuzadStereoGlobals_LeftRight", 1088},
    {"VuzadStereoEyeIndex", 16},
    {"VuzadEyeIndex_Left", 16},
    {"VuzadEyeIndex_Right", 16},
    {"VuzadStereoEyeIndices", 32},
    {"VuzadStereoEyeIndices_LeftRight", 32},
    {"VuzadDrawCallInfo", 16},
};

void StartShaderTags(void*)
{
    InitShaderTags();
}
void StopShaderTags(void*)
{
    CleanupShaderTags();
}
void StartStereoNames(void*)
{
    RegisterStereoConstantBufferNames();
}
StaticInitCleanupRegistration s_ShaderTagsRegistration(StartShaderTags, StopShaderTags, 0);
// Order 1, after the tag registry. There is no cleanup callback because the table owns no memory.
StaticInitCleanupRegistration s_StereoNamesRegistration(StartStereoNames, nullptr, 1);
}

void InitShaderTags()
{
    // A second call keeps the existing registry and its ids; rebuilding takes a CleanupShaderTags
    // first.
    if (s_Tags != nullptr)
        return;
    s_Tags = VZ_NEW(TagMap, kMemShader)();
    // The empty string answers 0 without a lookup, so "<invalid>" is stored directly as id 0.
    const size_t length = std::strlen(kBuiltinTags[0]);
    // The name is copied to the heap because CleanupShaderTags frees every key, and a literal must
    // not reach VZ_FREE.
    char* invalid = static_cast<char*>(VZ_MALLOC(kMemShader, length + 1));
    std::memcpy(invalid, kBuiltinTags[0], length + 1);
    s_Tags->emplace(invalid, 0);
    // Addresses the struct as an array from its first member, so ids[7] is trueValue. This depends
    // on the members all being int32_t.
    int32_t* ids = &s_IDs.invalid;
    for (size_t i = 1; i < sizeof(kBuiltinTags) / sizeof(kBuiltinTags[0]); ++i)
        ids[i] = GetShaderTagID(kBuiltinTags[i]);
    // Runs after the built-in tags, so names already present reuse their ids: "VERTEX" finds
    // "Vertex" and gets 4, while "ALWAYS" is new and gets 18.
    for (int i = 0; i < kPassLightModeCount; ++i)
        kPassLightModeTagIDs[i] = GetShaderTagID(kPassLightModeNames[i]);
}

void CleanupShaderTags()
{
    if (s_Tags == nullptr)
        return;
    // The keys dangle after this loop, which is fine only because neither stepping through the map
    // nor destroying it compares keys.
    for (auto& entry : *s_Tags)
        VZ_FREE(kMemShader, const_cast<char*>(entry.first));
    VZ_DELETE(s_Tags, kMemShader);
    s_Tags = nullptr;
    // Published ids fall back to 0, the invalid id, until InitShaderTags runs again.
    s_IDs = ShaderTagIDs();
    std::memset(kPassLightModeTagIDs, 0, sizeof(kPassLightModeTagIDs));
}

const ShaderTagIDs& GetShaderTagIDs()
{
    return s_IDs;
}

int32_t GetShaderTagID(const char* tag)
{
    // Null is treated like the empty string. This returns before s_Tags is touched; any other tag
    // needs the registry to exist.
    if (tag == nullptr || tag[0] == '\0')
        return 0;
    {
        // The inner block ends the read lock before WriteLock below; holding both on one thread
        // would leave the writer waiting for itself.
        ReadWriteSpinLockReadScope scope(s_Lock);
        auto found = s_Tags->find(tag);
        if (found != s_Tags->end())
            return found->second;
    }
    // The copy is made before the exclusive lock is taken, so other threads do not spin during
    // this allocation.
    const size_t length = std::strlen(tag);
    char* copy = static_cast<char*>(VZ_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, tag, length + 1);
    s_Lock.WriteLock();
    int32_t id;
    // Searches again because another thread may have added the same tag between the two locks. In
    // that case its id wins and the unused copy is freed.
    auto found = s_Tags->find(tag);
    if (found != s_Tags->end())
    {
        id = found->second;
        VZ_FREE(kMemShader, copy);
    }
    else
    {
        // Entries are never removed singly, so the size is the next free id: with ids 0 to 27
        // stored, the new tag gets 28.
        id = int32_t(s_Tags->size());
        s_Tags->emplace(copy, id);
    }
    s_Lock.WriteUnlock();
    return id;
}

// The map is keyed by name, so this scans it linearly under the read lock. Id 0 gives an empty
// string, not the stored "<invalid>", and a missing registry gives the unknown name.
core::string GetShaderTagName(int32_t id)
{
    if (id == 0)
        return core::string();
    ReadWriteSpinLockReadScope scope(s_Lock);
    if (s_Tags != nullptr)
        for (const auto& entry : *s_Tags)
            if (entry.second == id)
                return core::string(entry.first);
    return core::string("<unknown tag>");
}

void RegisterStereoConstantBufferNames()
{
    for (int i = 0; i < kStereoConstantBufferCount; ++i)
    {
        FastPropertyName name;
        name.Init(kStereoBuffers[i].name);
        // The index is cast to uint32_t first so that a negative value could not sign-extend into
        // the size half. The size is widened before the shift, since shifting a 32-bit value by 32
        // is undefined.
        s_StereoNames[i] = uint32_t(name.index) | (uint64_t(kStereoBuffers[i].size) << 32);
    }
}

uint64_t GetStereoConstantBufferName(StereoConstantBuffer buffer)
{
    // The index is not checked; kStereoConstantBufferCount is not a valid argument.
    return s_StereoNames[buffer];
}
