#pragma once
// The per-object built-in shader values the loops set before each draw: lightmap scale-offsets,
// LOD fade, spherical harmonics, reflection probes, the light-probe proxy volume, probe
// occlusion, the main light's colour and the handedness sign. Each setter writes the built-in
// value and, for the per-draw path, the batcher's sheet; it keeps the last value it applied and
// does nothing for an equal one, and flushes the pending batch before changing a value that batch
// depends on. Values that travel per instance (the batcher's instancing mask) go to the built-ins
// only; the batcher copies them into each instance.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class BatchRenderer;
class GfxDevice;
class ShaderPassContext;
struct ObjectLightData;
struct RenderNode;

// Built-in vector, matrix and texture indices the setters write. Matrices have no built-in store:
// they go into the pass context's sheet under their built-in names.
enum PerObjectBuiltinVector : int32_t
{
    kBuiltinLightColor0 = 35,
    kBuiltinWorldTransformParams = 37,
    kBuiltinProbesOcclusion = 47,
    kBuiltinLODFade = 64,
    kBuiltinLightmapST = 66,
    kBuiltinDynamicLightmapST = 67,
    kBuiltinSHAr = 68,
    kBuiltinSHC = 74,
    kBuiltinSpecCube0HDR = 100,
    kBuiltinSpecCube1HDR = 104,
    kBuiltinProbeVolumeMin = 111,
    kBuiltinProbeVolumeSizeInv = 112,
    kBuiltinProbeVolumeParams = 113,
};
enum PerObjectBuiltinMatrix : int32_t
{
    kBuiltinLightmapMatrix = 10,
    kBuiltinProbeVolumeWorldToObject = 18,
};
enum PerObjectBuiltinTexture : int32_t
{
    kBuiltinSpecCube0 = 23,
    kBuiltinSpecCube1 = 24,
    kBuiltinProbeVolumeSH = 25,
};

// True for a static lightmap index (below 0xFFFE).
inline bool HasStaticLightmap(uint16_t index)
{
    return index < 0xFFFE;
}

class LightmapSetter
{
public:
    explicit LightmapSetter(BatchRenderer& batcher);
    // Both scale-offsets (1, 1, 0, 0) on the built-ins.
    void Init();
    void SetForNode(const RenderNode& node);
    // The vertex-lit lightmapped passes' matrix (built-ins only).
    static void SetLightmapMatrix(ShaderPassContext& context, const RenderNode& node);

private:
    void Apply(const Vector4f& lightmapST, const Vector4f& dynamicST, const void* secondaryGeometry);

    BatchRenderer& m_Batcher;
    bool m_DefaultsApplied = false;
    const void* m_SecondaryGeometry = nullptr;
};

class LODFadeSetter
{
public:
    explicit LODFadeSetter(BatchRenderer& batcher);
    void Init();
    // Mode 1 fades by value / 65535 at 1/4096 steps, modes 2 and 3 at sixteen steps; 3 is negative.
    void Set(uint16_t value, uint8_t mode);
    static Vector4f ComputeFade(uint16_t value, uint8_t mode);

private:
    BatchRenderer& m_Batcher;
    uint16_t m_Value = 0;
    uint8_t m_Mode = 0;
};
void SetLODFadeKeyword(ShaderPassContext& context, bool on);
// The shadow, depth and motion-vector passes: the value and the keyword (modes 2 and 3).
void SetLODFadeDirect(ShaderPassContext& context, uint16_t value, uint8_t mode);

class SHSetter
{
public:
    SHSetter(BatchRenderer& batcher, ShaderPassContext& context);
    // The default block (zero but the seventh w, 1), probes off.
    void Init();
    void Set(const Vector4f* sh, bool probesOn);
    // Resets the cache so that the next Set writes.
    void Reset() { m_Valid = false; }

private:
    BatchRenderer& m_Batcher;
    ShaderPassContext& m_Context;
    Vector4f m_Cache[7];
    bool m_ProbesOn = false;
    bool m_Valid = false;
};
void SetSHDirect(ShaderPassContext& context, const Vector4f* sh, bool probesOn);
// The default block.
const Vector4f* GetDefaultSH();

// Two probes' data, compared bytewise.
struct ReflectionProbeData
{
    struct Probe
    {
        Vector3f boxCenter;
        Vector3f boxExtents;
        TextureID cube;
        Vector4f hdr;
        Vector4f position;
    };
    Probe probes[2];
    float blend;
};

class ReflectionProbeSetter
{
public:
    explicit ReflectionProbeSetter(BatchRenderer& batcher);
    void Init();
    void Set(const ReflectionProbeData& data);

private:
    void Write(const ReflectionProbeData& data);

    BatchRenderer& m_Batcher;
    ReflectionProbeData m_Cache;
};

// One light-probe proxy volume as the setters read it.
struct ProxyVolumeRecord
{
    TextureID textures[2];
    float texelSize;
    Vector3f center;
    Vector3f extents;
    Matrix4x4f worldToObject;
    uint8_t localSpace;
    uint8_t secondFlag;
};
// Both textures the default 3D texture, texel size 1, centre 0, infinite extents, identity.
ProxyVolumeRecord GetDefaultProxyVolumeRecord();
// Record index of the records, or the default one for -1 (and for an index outside them).
ProxyVolumeRecord GetProxyVolumeRecord(const ProxyVolumeRecord* records, int32_t count, int32_t index);

class ProxyVolumeSetter
{
public:
    ProxyVolumeSetter(BatchRenderer& batcher, ShaderPassContext& context);
    void Init();
    // The node's volume and probe mode (3 takes the second texture); inUse 0 disables it.
    void Set(const ProxyVolumeRecord& record, int32_t probeMode, bool inUse);

private:
    void Write(const ProxyVolumeRecord& record, int32_t probeMode, bool inUse, bool toSheet);

    BatchRenderer& m_Batcher;
    ShaderPassContext& m_Context;
};

class ProbeOcclusionSetter
{
public:
    explicit ProbeOcclusionSetter(BatchRenderer& batcher);
    void Init();
    void Set(const Vector4f& occlusion);

private:
    BatchRenderer& m_Batcher;
    Vector4f m_Cache{0.0f, 0.0f, 0.0f, 0.0f};
};

class LightColorSetter
{
public:
    explicit LightColorSetter(BatchRenderer& batcher);
    void SetMainLightFactor(const ObjectLightData& lights);
    void ApplyAfterShader(const ObjectLightData& lights);
    void Reset() { m_Factor = 0.0f; }

private:
    BatchRenderer& m_Batcher;
    float m_Factor = 0.0f;
};

// The w of vuzad_WorldTransformParams: -1 for an odd negative scale, else 1.
void SetOddNegativeScale(bool negative);
