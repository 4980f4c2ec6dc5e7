/*
 * Maps built-in shader parameter names to table indices and back, with separate index spaces for
 * object matrices, vectors, matrices and textures. The constant tables are the source of truth: a
 * name's position is its index, and extra names point at existing positions. Create turns them
 * into sorted arrays held by one shared Registry, which the Find functions and array length
 * getters reach through GetRegistry, building it on first use. Index-to-name getters read the
 * constant tables directly and work without a registry. Destroy may be followed by another lookup,
 * which builds the registry again, but must not overlap one still using it.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Returned by the name getters for an index outside the table, so their callers get a printable
// string instead of null.
const char* const kNoninit = "<noninit>";

// Order is the contract: extras refer to these positions by number, so inserting or moving an
// entry means renumbering kObjectMatrixExtras.
const char* const kObjectMatrixNames[kBuiltinObjectMatrixCount] = {
    "vuzad_ObjectToWorld",
    "vuzad_WorldToObject",
    "vuzad_MatrixV",
    "vuzad_MatrixInvV",
    "glstate_matrix_projection",
    "vuzad_MatrixVP",
};

// Elements of an array must stay adjacent and in order, because the array name resolves to the
// first one. For example, vuzad_LightColor0 to 7 fill indices 0 to 7 and
// vuzad_CameraWorldClipPlanes0 to 5 fill 90 to 95. An entry added in the middle shifts each later
// index, and the numbers in kVectorExtras must follow.
const char* const kVectorNames[kBuiltinVectorCount] = {
    "vuzad_LightColor0",
    "vuzad_LightColor1",
    "vuzad_LightColor2",
    "vuzad_LightColor3",
    "vuzad_LightColor4",
    "vuzad_LightColor5",
    "vuzad_LightColor6",
    "vuzad_LightColor7",
    "vuzad_LightPosition0",
    "vuzad_LightPosition1",
    "vuzad_LightPosition2",
    "vuzad_LightPosition3",
    "vuzad_LightPosition4",
    "vuzad_LightPosition5",
    "vuzad_LightPosition6",
    "vuzad_LightPosition7",
    "vuzad_SpotDirection0",
    "vuzad_SpotDirection1",
    "vuzad_SpotDirection2",
    "vuzad_SpotDirection3",
    "vuzad_SpotDirection4",
    "vuzad_SpotDirection5",
    "vuzad_SpotDirection6",
    "vuzad_SpotDirection7",
    "vuzad_LightAtten0",
    "vuzad_LightAtten1",
    "vuzad_LightAtten2",
    "vuzad_LightAtten3",
    "vuzad_LightAtten4",
    "vuzad_LightAtten5",
    "vuzad_LightAtten6",
    "vuzad_LightAtten7",
    "vuzad_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "vuzad_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "vuzad_OrthoParams",
    "_LightPositionRange",
    "_LightProjectionParams",
    "vuzad_Ambient",
    "vuzad_LightmapFade",
    "vuzad_OcclusionMaskSelector",
    "vuzad_ProbesOcclusion",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "vuzad_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "vuzad_ShadowSplitSpheres0",
    "vuzad_ShadowSplitSpheres1",
    "vuzad_ShadowSplitSpheres2",
    "vuzad_ShadowSplitSpheres3",
    "vuzad_ShadowSplitSqRadii",
    "vuzad_ShadowCascadeScales",
    "vuzad_ShadowFadeCenterAndType",
    "vuzad_ShadowColor",
    "vuzad_LODFade",
    "vuzad_RenderingLayer",
    "vuzad_LightmapST",
    "vuzad_DynamicLightmapST",
    "vuzad_SHAr",
    "vuzad_SHAg",
    "vuzad_SHAb",
    "vuzad_SHBr",
    "vuzad_SHBg",
    "vuzad_SHBb",
    "vuzad_SHC",
    "_Time",
    "_LastTime",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "vuzad_DeltaTime",
    "vuzad_4LightPosX0",
    "vuzad_4LightPosY0",
    "vuzad_4LightPosZ0",
    "vuzad_4LightAtten0",
    "vuzad_FogStart",
    "vuzad_FogEnd",
    "vuzad_FogDensity",
    "vuzad_FogColor",
    "vuzad_FogParams",
    "vuzad_CameraWorldClipPlanes0",
    "vuzad_CameraWorldClipPlanes1",
    "vuzad_CameraWorldClipPlanes2",
    "vuzad_CameraWorldClipPlanes3",
    "vuzad_CameraWorldClipPlanes4",
    "vuzad_CameraWorldClipPlanes5",
    "vuzad_AmbientSky",
    "vuzad_AmbientEquator",
    "vuzad_AmbientGround",
    "vuzad_IndirectSpecColor",
    "vuzad_SpecCube0_HDR",
    "vuzad_SpecCube0_BoxMax",
    "vuzad_SpecCube0_BoxMin",
    "vuzad_SpecCube0_ProbePosition",
    "vuzad_SpecCube1_HDR",
    "vuzad_SpecCube1_BoxMax",
    "vuzad_SpecCube1_BoxMin",
    "vuzad_SpecCube1_ProbePosition",
    "vuzad_BillboardNormal",
    "vuzad_BillboardTangent",
    "vuzad_BillboardCameraParams",
    "vuzad_ProbeVolumeMin",
    "vuzad_ProbeVolumeSizeInv",
    "vuzad_ProbeVolumeParams",
    "vuzad_StereoEyeIndex",
    "vuzad_LightData",
    "vuzad_LightIndices0",
    "vuzad_LightIndices1",
    "vuzad_ReflectionProbeData",
    "vuzad_MotionVectorsParams",
    "vuzad_HalfStereoSeparation",
};

// glstate_matrix_projection is index 0 here but index 4 in kObjectMatrixNames. This is no clash,
// as each table gets its own NameMap, but an index has meaning only together with its table.
const char* const kMatrixNames[kBuiltinMatrixCount] = {
    "glstate_matrix_projection",
    "vuzad_MatrixV",
    "vuzad_MatrixInvV",
    "vuzad_MatrixVP",
    "vuzad_WorldToCamera",
    "vuzad_CameraToWorld",
    "vuzad_WorldToShadow0",
    "vuzad_WorldToShadow1",
    "vuzad_WorldToShadow2",
    "vuzad_WorldToShadow3",
    "vuzad_LightmapMatrix",
    "vuzad_Projector",
    "vuzad_ProjectorDistance",
    "vuzad_ProjectorClip",
    "vuzad_GUIClipTextureMatrix",
    "vuzad_WorldToLight",
    "vuzad_CameraProjection",
    "vuzad_CameraInvProjection",
    "vuzad_ProbeVolumeWorldToObject",
    "vuzad_MatrixPreviousM",
    "vuzad_MatrixPreviousMI",
};

// These have no extra names, so different spellings such as gray and grey are entries with their
// own indices, 3 and 4.
const char* const kTextureNames[kBuiltinTextureCount] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "linearGray",
    "linearGrey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "vuzad_Lightmap",
    "vuzad_LightmapInd",
    "vuzad_ShadowMask",
    "vuzad_DynamicLightmap",
    "vuzad_DynamicDirectionality",
    "vuzad_DynamicNormal",
    "vuzad_DitherMask",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "vuzad_RandomRotation16",
    "vuzad_NHxRoughness",
    "vuzad_SpecCube0",
    "vuzad_SpecCube1",
    "vuzad_ProbeVolumeSH",
};

// An extra name of a table index; an array name also sets the array length at that index.
struct ExtraName
{
    // Must differ from each other name that goes into the same map, since Find can return just one
    // index per name.
    const char* name;
    // Position in the matching name table. Build uses it unchecked to write the array length, so
    // it must be below that table's count.
    int32_t index;
    uint16_t arrayLength; // 0: not an array name
};

// Older spellings resolve to the same index as the table name: _Object2World gives 0, as
// vuzad_ObjectToWorld does. Looking the index up again returns the table name, not the extra one.
const ExtraName kObjectMatrixExtras[] = {{"_Object2World", 0, 0}, {"_World2Object", 1, 0}};

// Numbers are positions in kVectorNames. glstate_light0_spotDirection is 16 because eight colors
// and eight positions come before the spot directions. Rows with a nonzero length name a whole
// array: _ShadowOffsets starts at 48 and covers 48 to 51.
const ExtraName kVectorExtras[] = {
    {"glstate_light0_diffuse", 0, 0},
    {"glstate_light1_diffuse", 1, 0},
    {"glstate_light2_diffuse", 2, 0},
    {"glstate_light3_diffuse", 3, 0},
    {"glstate_light0_position", 8, 0},
    {"glstate_light1_position", 9, 0},
    {"glstate_light2_position", 10, 0},
    {"glstate_light3_position", 11, 0},
    {"glstate_light0_attenuation", 24, 0},
    {"glstate_light1_attenuation", 25, 0},
    {"glstate_light2_attenuation", 26, 0},
    {"glstate_light3_attenuation", 27, 0},
    {"glstate_light0_spotDirection", 16, 0},
    {"glstate_light1_spotDirection", 17, 0},
    {"glstate_light2_spotDirection", 18, 0},
    {"glstate_light3_spotDirection", 19, 0},
    {"vuzad_LightColor", 0, 8},
    {"vuzad_LightPosition", 8, 8},
    {"vuzad_SpotDirection", 16, 8},
    {"vuzad_LightAtten", 24, 8},
    {"_ShadowOffsets", 48, 4},
    {"vuzad_ShadowSplitSpheres", 56, 4},
    {"vuzad_CameraWorldClipPlanes", 90, 6},
    {"vuzad_LightIndices", 116, 2},
};

// Length belongs to the index, not to the name used. _World2Shadow has 0 here, yet it resolves to
// 6, where the vuzad_WorldToShadow row stores length 4, so a caller asking for the length of that
// index gets 4.
const ExtraName kMatrixExtras[] = {
    {"_World2Shadow", 6, 0},
    {"_World2Shadow0", 6, 0},
    {"_World2Shadow1", 7, 0},
    {"_World2Shadow2", 8, 0},
    {"_World2Shadow3", 9, 0},
    {"vuzad_World2Shadow", 6, 0},
    {"vuzad_World2Shadow0", 6, 0},
    {"vuzad_World2Shadow1", 7, 0},
    {"vuzad_World2Shadow2", 8, 0},
    {"vuzad_World2Shadow3", 9, 0},
    {"_WorldToCamera", 4, 0},
    {"_CameraToWorld", 5, 0},
    {"_GUIClipTextureMatrix", 14, 0},
    {"_LightMatrix0", 15, 0},
    {"_Projector", 11, 0},
    {"_ProjectorDistance", 12, 0},
    {"_ProjectorClip", 13, 0},
    {"vuzad_WorldToShadow", 6, 4},
};

struct NameIndex
{
    // Not owned: points at a string literal from the tables, which outlives any registry.
    const char* name;
    int32_t index;
};

// Byte order by strcmp, so matching is case-sensitive. Sorting and searching must share this
// function, or the binary search would miss names.
bool NameLess(const NameIndex& a, const NameIndex& b)
{
    return std::strcmp(a.name, b.name) < 0;
}

struct NameMap
{
    // Sorted by name once Build has finished; Find depends on that.
    dynamic_array<NameIndex> pairs{kMemShader};
    // One entry per table index, or empty when built without lengths, in which case LengthAt gives
    // 0 for any index.
    dynamic_array<uint16_t> lengths{kMemShader};

    // Meant to run once on an empty map, as it appends without clearing. The extras pointer may be
    // null when extraCount is 0, as for textures.
    void Build(const char* const* names, int32_t count, const ExtraName* extras, size_t extraCount, bool withLengths)
    {
        pairs.reserve(size_t(count) + extraCount);
        for (int32_t i = 0; i < count; ++i)
            pairs.push_back(NameIndex{names[i], i});
        // Each index starts as a single element. This must come before the extras loop, which
        // overwrites the first index of each array: vectors 0 becomes 8, while 1 to 7 stay 1.
        if (withLengths)
            lengths.resize_initialized(size_t(count), uint16_t(1));
        for (size_t i = 0; i < extraCount; ++i)
        {
            pairs.push_back(NameIndex{extras[i].name, extras[i].index});
            if (withLengths && extras[i].arrayLength != 0)
                lengths[size_t(extras[i].index)] = extras[i].arrayLength;
        }
        // Done last, after table names and extras are both in, so one search covers the two kinds.
        std::sort(pairs.begin(), pairs.end(), NameLess);
    }

    // Binary search for an exact match. On a null or unknown name it returns false and leaves
    // index as it was.
    bool Find(const char* name, int32_t& index) const
    {
        if (name == nullptr)
            return false;
        const NameIndex key{name, 0};
        const NameIndex* it = std::lower_bound(pairs.begin(), pairs.end(), key, NameLess);
        // lower_bound gives the first name not less than the key, which may be a different one, so
        // equality still has to be checked.
        if (it == pairs.end() || std::strcmp(it->name, name) != 0)
            return false;
        index = it->index;
        return true;
    }
};

struct Registry
{
    NameMap objectMatrices, vectors, matrices, textures;
};

// Null means not built. A non-null pointer is published only after the maps are complete, so
// readers need no lock.
std::atomic<Registry*> s_Registry{nullptr};
// Serializes Create and Destroy; lookups don't take it.
Mutex s_CreateMutex;

// The acquire load pairs with the release store in Create, so a thread that sees the pointer also
// sees the filled maps. The reference is valid until Destroy.
const Registry& GetRegistry()
{
    Registry* registry = s_Registry.load(std::memory_order_acquire);
    if (registry == nullptr)
    {
        BuiltinShaderParamRegistry::Create();
        registry = s_Registry.load(std::memory_order_acquire);
    }
    return *registry;
}

// Negative or too large indices are accepted and give kNoninit.
const char* NameAt(const char* const* names, int32_t count, int32_t index)
{
    return index >= 0 && index < count ? names[index] : kNoninit;
}

// Returns 0 outside the array, distinct from 1 for a single element. The sign test comes first
// because casting a negative index to size_t would make it huge.
uint16_t LengthAt(const dynamic_array<uint16_t>& lengths, int32_t index)
{
    return index >= 0 && size_t(index) < lengths.size() ? lengths[size_t(index)] : 0;
}
}

void BuiltinShaderParamRegistry::Create()
{
    MutexAutoLock lock(s_CreateMutex);
    // Checked again under the lock: two threads may both find null in GetRegistry, and the second
    // must not build another registry. Relaxed order is enough, as the mutex already orders the
    // writes.
    if (s_Registry.load(std::memory_order_relaxed) != nullptr)
        return;
    Registry* registry = VZ_NEW(Registry, kMemShader)();
    registry->objectMatrices.Build(kObjectMatrixNames, kBuiltinObjectMatrixCount, kObjectMatrixExtras, std::size(kObjectMatrixExtras), false);
    registry->vectors.Build(kVectorNames, kBuiltinVectorCount, kVectorExtras, std::size(kVectorExtras), true);
    registry->matrices.Build(kMatrixNames, kBuiltinMatrixCount, kMatrixExtras, std::size(kMatrixExtras), true);
    registry->textures.Build(kTextureNames, kBuiltinTextureCount, nullptr, 0, false);
    // Must stay after the last Build, or another thread could search a half-filled map.
    s_Registry.store(registry, std::memory_order_release);
}

void BuiltinShaderParamRegistry::Destroy()
{
    MutexAutoLock lock(s_CreateMutex);
    // The pointer is cleared before the delete, so later lookups see null and rebuild instead of
    // finding freed memory. Without a registry this does nothing.
    Registry* registry = s_Registry.exchange(nullptr, std::memory_order_acq_rel);
    if (registry != nullptr)
        VZ_DELETE(registry, kMemShader);
}

// Doesn't create the registry, unlike the lookups. The answer can be outdated at once if other
// threads call Create or Destroy.
bool BuiltinShaderParamRegistry::Exists()
{
    return s_Registry.load(std::memory_order_acquire) != nullptr;
}

bool FindBuiltinObjectMatrix(const char* name, int32_t& index)
{
    return GetRegistry().objectMatrices.Find(name, index);
}
bool FindBuiltinVector(const char* name, int32_t& index)
{
    return GetRegistry().vectors.Find(name, index);
}
bool FindBuiltinMatrix(const char* name, int32_t& index)
{
    return GetRegistry().matrices.Find(name, index);
}
bool FindBuiltinTexture(const char* name, int32_t& index)
{
    return GetRegistry().textures.Find(name, index);
}

// Gives the full length only at an array's first index: 56 yields 4, 57 yields 1, and an index
// outside the table yields 0.
uint16_t GetBuiltinVectorArrayLength(int32_t index)
{
    return LengthAt(GetRegistry().vectors.lengths, index);
}
uint16_t GetBuiltinMatrixArrayLength(int32_t index)
{
    return LengthAt(GetRegistry().matrices.lengths, index);
}

const char* GetBuiltinObjectMatrixName(int32_t index)
{
    return NameAt(kObjectMatrixNames, kBuiltinObjectMatrixCount, index);
}
const char* GetBuiltinVectorName(int32_t index)
{
    return NameAt(kVectorNames, kBuiltinVectorCount, index);
}
const char* GetBuiltinMatrixName(int32_t index)
{
    return NameAt(kMatrixNames, kBuiltinMatrixCount, index);
}
const char* GetBuiltinTextureName(int32_t index)
{
    return NameAt(kTextureNames, kBuiltinTextureCount, index);
}
