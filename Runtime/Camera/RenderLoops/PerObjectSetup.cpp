/*
 * Feeds per-object shader values, such as lightmap transforms, LOD fade, light probes, reflection
 * probes and light colour, to the batcher while breaking as few batches as possible. The usual
 * path compares a value with the one last applied, flushes pending draws if it differs, then
 * writes both the built-in and the batcher's per-draw sheet. Where the batcher's instancing mask
 * covers a value, it goes to the built-in alone and the batch carries on. Init methods bring
 * caches and built-ins into step, so they belong before the first Set. The free Direct functions
 * bypass the caches.
 */
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardLights.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr int32_t kKeywordLightProbeSH = 16;
constexpr int32_t kKeywordLODFadeCrossfade = 24;
constexpr int32_t kTextureDimension3D = 3;
constexpr int32_t kTextureDimensionCube = 4;

int32_t VectorName(int32_t index)
{
    // Tags the index as a built-in vector, so that a sheet entry under this name addresses the
    // same value that SetBuiltinVector writes.
    return int32_t(FastPropertyName::kBuiltinVectorBits | uint32_t(index));
}

int32_t MatrixName(int32_t index)
{
    return int32_t(FastPropertyName::kBuiltinMatrixBits | uint32_t(index));
}

int32_t TextureName(int32_t index)
{
    return int32_t(FastPropertyName::kBuiltinTextureBits | uint32_t(index));
}

// The built-in vector, and the batcher's per-draw sheet when asked.
void WriteVector(BatchRenderer& batcher, int32_t index, const Vector4f& value, bool toSheet)
{
    // Nothing is flushed here: the caller has to flush first, or draws already pending could pick
    // up the new value.
    SetBuiltinVector(index, value);
    if (toSheet)
    {
        batcher.GetSheet().SetVector(VectorName(index), value, 0);
        batcher.MarkSheetChanged();
    }
}

void WriteTexture(BatchRenderer& batcher, int32_t index, TextureID texture, int32_t dimension, bool toSheet)
{
    SetBuiltinTexture(index, texture, dimension);
    if (toSheet)
    {
        batcher.GetSheet().SetTextureByID(TextureName(index), texture, dimension, 0);
        batcher.MarkSheetChanged();
    }
}

void FlushIfPending(BatchRenderer& batcher, int32_t cause)
{
    // With nothing pending no flush is made, and the cause is not reported as a batch break.
    if (batcher.HasPending())
        batcher.Flush(cause);
}

Vector4f ToVector(const Vector3f& v, float w)
{
    return Vector4f(v.x, v.y, v.z, w);
}

float SetSign(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Sets the sign bit whatever the value, so a negative input stays negative and 0 becomes -0.0,
    // which a plain comparison cannot tell from 0.
    bits |= 0x80000000u;
    std::memcpy(&value, &bits, sizeof(bits));
    return value;
}

// Seven vectors in the order of the built-ins that start at kBuiltinSHAr; all are zero but the w
// of the last, which is 1.
const Vector4f kDefaultSH[7] = {Vector4f(0, 0, 0, 0),
                                Vector4f(0, 0, 0, 0),
                                Vector4f(0, 0, 0, 0),
                                Vector4f(0, 0, 0, 0),
                                Vector4f(0, 0, 0, 0),
                                Vector4f(0, 0, 0, 0),
                                Vector4f(0, 0, 0, 1)};
// Scale in x and y, offset in z and w: this one leaves lightmap coordinates unchanged.
const Vector4f kIdentityST(1.0f, 1.0f, 0.0f, 0.0f);
}

// ---- Lightmap ---------------------------------------------------------------------------------------

LightmapSetter::LightmapSetter(BatchRenderer& batcher)
    : m_Batcher(batcher)
{
}

void LightmapSetter::Init()
{
    // Goes to the built-ins only, with no flush and no sheet entry. The flag then lets leading
    // nodes without a lightmap pass through SetForNode at no cost.
    SetBuiltinVector(kBuiltinLightmapST, kIdentityST);
    SetBuiltinVector(kBuiltinDynamicLightmapST, kIdentityST);
    m_DefaultsApplied = true;
}

void LightmapSetter::SetForNode(const RenderNode& node)
{
    // Dynamic indices up to 0xFFFD name a lightmap; 0xFFFE and 0xFFFF mean none. Statically
    // batched nodes take the identity transform even when lightmapped, a rule SetLightmapMatrix
    // follows too.
    const bool lightmapped = HasStaticLightmap(node.lightmapIndex) || node.dynamicLightmapIndex <= 0xFFFD;
    if (!lightmapped || node.staticBatchSubMeshCount != 0)
    {
        // A run of such nodes applies the identity once and does not break the batch again.
        if (!m_DefaultsApplied)
            Apply(kIdentityST, kIdentityST, nullptr);
        m_DefaultsApplied = true;
        return;
    }
    const void* secondary = nullptr;
    // The renderer type is checked before the cast below, because customData has this layout only
    // for mesh renderers.
    if ((node.flags & kRendererTypeMask) == kRendererMesh && node.dynamicLightmapIndex <= 0xFFFD && node.customData != nullptr)
    {
        // A mesh node whose additional-streams mesh carries its own dynamic-lightmap coordinates.
        const MeshRenderNodeData* data = static_cast<const MeshRenderNodeData*>(node.customData);
        secondary = data->additionalData;
    }
    // Cleared so that the next node without a lightmap puts the identity back.
    m_DefaultsApplied = false;
    Apply(node.lightmapST, node.dynamicLightmapST, secondary);
}

void LightmapSetter::Apply(const Vector4f& lightmapST, const Vector4f& dynamicST, const void* secondaryGeometry)
{
    // All bits of the mask are required, as both transforms must be per instance; the other
    // setters are content with any bit.
    const bool perInstance = (m_Batcher.GetInstancingMask() & kInstancedMaskLightmapST) == kInstancedMaskLightmapST;
    // A change of secondary geometry ends the batch even with instancing, since only the two
    // transforms can be carried per instance.
    if (perInstance && secondaryGeometry == m_SecondaryGeometry)
    {
        SetBuiltinVector(kBuiltinLightmapST, lightmapST);
        SetBuiltinVector(kBuiltinDynamicLightmapST, dynamicST);
        return;
    }
    m_SecondaryGeometry = secondaryGeometry;
    // Flushing before the writes lets the pending draws finish with the old transforms.
    FlushIfPending(m_Batcher, kBatchBreakLightmap);
    WriteVector(m_Batcher, kBuiltinLightmapST, lightmapST, true);
    WriteVector(m_Batcher, kBuiltinDynamicLightmapST, dynamicST, true);
}

void LightmapSetter::SetLightmapMatrix(ShaderPassContext& context, const RenderNode& node)
{
    Matrix4x4f matrix = kMatrix4x4Identity;
    if (HasStaticLightmap(node.lightmapIndex) && node.staticBatchSubMeshCount == 0)
    {
        // Scale on the diagonal, offset in the last column. With lightmapST (0.5, 0.25, 0.1, 0.2)
        // the coordinate (1, 1) maps to (0.6, 0.45). A node that has only a dynamic lightmap keeps
        // the identity.
        matrix.Get(0, 0) = node.lightmapST.x;
        matrix.Get(1, 1) = node.lightmapST.y;
        matrix.Get(0, 3) = node.lightmapST.z;
        matrix.Get(1, 3) = node.lightmapST.w;
    }
    context.properties.SetMatrix(MatrixName(kBuiltinLightmapMatrix), matrix, 0);
}

// ---- LOD fade ---------------------------------------------------------------------------------------

LODFadeSetter::LODFadeSetter(BatchRenderer& batcher)
    : m_Batcher(batcher)
{
}

void LODFadeSetter::Init()
{
    SetBuiltinVector(kBuiltinLODFade, Vector4f(0, 0, 0, 0));
    m_Value = 0;
    m_Mode = 0;
}

Vector4f LODFadeSetter::ComputeFade(uint16_t value, uint8_t mode)
{
    // Multiplying by 65537 / 2^32 is all but dividing by 65535, so 0xFFFF becomes 1.0 as a float.
    // y keeps only the top four bits, a fade in 16 steps: 0x8ABC gives x of about 0.542 and y of
    // about 0.5.
    float x = float(double(value) * 65537.0 / 4294967296.0);
    float y = float(double(value & 0xF000u) * 65537.0 / 4294967296.0);
    // Mode 3 carries the same amounts with the sign bit set, which keeps it distinct from mode 2
    // even at 0.
    if (mode == 3)
    {
        x = SetSign(x);
        y = SetSign(y);
    }
    return Vector4f(x, y, 0.0f, 0.0f);
}

void LODFadeSetter::Set(uint16_t value, uint8_t mode)
{
    const Vector4f fade = ComputeFade(value, mode);
    // Per instance, the value is written without comparison or flush; the cache is still updated
    // for a later switch to the other path.
    if ((m_Batcher.GetInstancingMask() & kInstancedMaskLODFade) != 0)
    {
        m_Value = value;
        m_Mode = mode;
        SetBuiltinVector(kBuiltinLODFade, fade);
        return;
    }
    // Small steps are ignored to save batches. Modes 2 and 3 compare the top 4 bits, so 0x8123 to
    // 0x8FFF changes nothing but 0x9000 does; mode 1 compares the top 12 bits. In other modes only
    // a change of mode counts. A skipped value is not cached, so slow drift is measured from the
    // last applied one.
    bool changed = mode != m_Mode;
    if (!changed && (m_Mode == 2 || m_Mode == 3))
        changed = (value >> 12) != (m_Value >> 12);
    else if (!changed && m_Mode == 1)
        changed = (value >> 4) != (m_Value >> 4);
    if (!changed)
        return;
    m_Value = value;
    m_Mode = mode;
    FlushIfPending(m_Batcher, kBatchBreakPerObjectState);
    WriteVector(m_Batcher, kBuiltinLODFade, fade, true);
}

void SetLODFadeKeyword(ShaderPassContext& context, bool on)
{
    // LODFadeSetter::Set writes the fade value but not this keyword, so code that uses the setter
    // has to switch the keyword itself.
    SetBuiltinKeyword(context, kKeywordLODFadeCrossfade, on);
}

void SetLODFadeDirect(ShaderPassContext& context, uint16_t value, uint8_t mode)
{
    // No cache is consulted or updated and no batch is flushed, so a LODFadeSetter in use at the
    // same time does not learn of this value.
    SetBuiltinVector(kBuiltinLODFade, LODFadeSetter::ComputeFade(value, mode));
    SetLODFadeKeyword(context, mode == 2 || mode == 3);
}

// ---- Spherical harmonics ----------------------------------------------------------------------------

const Vector4f* GetDefaultSH()
{
    return kDefaultSH;
}

SHSetter::SHSetter(BatchRenderer& batcher, ShaderPassContext& context)
    : m_Batcher(batcher)
    , m_Context(context)
{
}

void SHSetter::Init()
{
    // Cache and device state are given the same defaults, so an object with default probes and the
    // keyword off is skipped by the first Set.
    std::memcpy(m_Cache, kDefaultSH, sizeof(m_Cache));
    m_ProbesOn = false;
    m_Valid = true;
    SetSHDirect(m_Context, kDefaultSH, false);
}

void SHSetter::Set(const Vector4f* sh, bool probesOn)
{
    // A bitwise comparison of all seven vectors: 0.0 and -0.0 count as different, which costs a
    // redundant write but no wrong result.
    if (m_Valid && probesOn == m_ProbesOn && std::memcmp(sh, m_Cache, sizeof(m_Cache)) == 0)
        return;
    if ((m_Batcher.GetInstancingMask() & kInstancedMaskSH) != 0)
    {
        // Per instance: the batcher copies the built-ins into each instance.
        SetSHDirect(m_Context, sh, probesOn);
    }
    else
    {
        // The flush comes before the keyword as well as the vectors, because both belong to the
        // state of the pending draws.
        FlushIfPending(m_Batcher, kBatchBreakPerObjectState);
        SetBuiltinKeyword(m_Context, kKeywordLightProbeSH, probesOn);
        m_Batcher.GetSheet().ReserveProperties(7);
        for (int32_t i = 0; i < 7; ++i)
            WriteVector(m_Batcher, kBuiltinSHAr + i, sh[i], true);
    }
    std::memcpy(m_Cache, sh, sizeof(m_Cache));
    m_ProbesOn = probesOn;
    m_Valid = true;
}

void SetSHDirect(ShaderPassContext& context, const Vector4f* sh, bool probesOn)
{
    // sh must point to seven vectors. An SHSetter's cache is not updated by this call.
    SetBuiltinKeyword(context, kKeywordLightProbeSH, probesOn);
    for (int32_t i = 0; i < 7; ++i)
        SetBuiltinVector(kBuiltinSHAr + i, sh[i]);
}

// ---- Reflection probes ------------------------------------------------------------------------------

ReflectionProbeSetter::ReflectionProbeSetter(BatchRenderer& batcher)
    : m_Batcher(batcher)
{
}

void ReflectionProbeSetter::Init()
{
    // The zeroed bytes serve as the baseline for the memcmp in Set, and the built-ins below are
    // derived from the same zeroed record.
    std::memset(static_cast<void*>(&m_Cache), 0, sizeof(m_Cache));
    for (int32_t probe = 0; probe < 2; ++probe)
    {
        const ReflectionProbeData::Probe& p = m_Cache.probes[probe];
        const int32_t base = probe == 0 ? kBuiltinSpecCube0HDR : kBuiltinSpecCube1HDR;
        SetBuiltinVector(base, p.hdr);
        SetBuiltinVector(base + 1, ToVector(p.boxCenter + p.boxExtents, 1.0f));
        SetBuiltinVector(base + 2, ToVector(p.boxCenter - p.boxExtents, probe == 0 ? m_Cache.blend : 1.0f));
        SetBuiltinVector(base + 3, p.position);
        SetBuiltinTexture(probe == 0 ? kBuiltinSpecCube0 : kBuiltinSpecCube1, TextureID(), kTextureDimensionCube);
    }
}

void ReflectionProbeSetter::Set(const ReflectionProbeData& data)
{
    // The whole struct is compared as bytes, any padding included, so a stray difference there
    // costs a flush but not a wrong value. There is no per-instance path: every difference ends
    // the batch.
    if (std::memcmp(&data, &m_Cache, sizeof(data)) == 0)
        return;
    FlushIfPending(m_Batcher, kBatchBreakReflectionProbes);
    std::memcpy(static_cast<void*>(&m_Cache), &data, sizeof(data));
    Write(data);
}

void ReflectionProbeSetter::Write(const ReflectionProbeData& data)
{
    for (int32_t probe = 0; probe < 2; ++probe)
    {
        const ReflectionProbeData::Probe& p = data.probes[probe];
        // Four consecutive vectors per probe: HDR data, box maximum, box minimum and position. A
        // centre of 2 with extents of 3 gives a maximum of 5 and a minimum of -1.
        const int32_t base = probe == 0 ? kBuiltinSpecCube0HDR : kBuiltinSpecCube1HDR;
        WriteVector(m_Batcher, base, p.hdr, true);
        WriteVector(m_Batcher, base + 1, ToVector(p.boxCenter + p.boxExtents, 1.0f), true);
        // The w of the first probe's minimum carries the blend between the two probes; the second
        // probe has a constant 1 there.
        WriteVector(m_Batcher, base + 2, ToVector(p.boxCenter - p.boxExtents, probe == 0 ? data.blend : 1.0f), true);
        WriteVector(m_Batcher, base + 3, p.position, true);
        WriteTexture(m_Batcher, probe == 0 ? kBuiltinSpecCube0 : kBuiltinSpecCube1, p.cube, kTextureDimensionCube, true);
    }
}

// ---- Light-probe proxy volume -----------------------------------------------------------------------

ProxyVolumeRecord GetDefaultProxyVolumeRecord()
{
    ProxyVolumeRecord record;
    const TextureID texture = BuiltinTextures::GetDefaultTextureID(kTextureDimension3D);
    record.textures[0] = record.textures[1] = texture;
    record.texelSize = 1.0f;
    record.center = Vector3f(0, 0, 0);
    const float infinity = std::numeric_limits<float>::infinity();
    // Infinite extents stand for a box without bounds: the minimum becomes minus infinity and, if
    // the volume is marked in use, 0.5 / infinity gives an inverse size of 0.
    record.extents = Vector3f(infinity, infinity, infinity);
    record.worldToObject = kMatrix4x4Identity;
    record.localSpace = 1;
    record.secondFlag = 1;
    return record;
}

ProxyVolumeRecord GetProxyVolumeRecord(const ProxyVolumeRecord* records, int32_t count, int32_t index)
{
    // A negative index is a valid way to ask for the default, and with a count of 0 the records
    // pointer is not read.
    if (index < 0 || index >= count)
        return GetDefaultProxyVolumeRecord();
    return records[index];
}

ProxyVolumeSetter::ProxyVolumeSetter(BatchRenderer& batcher, ShaderPassContext& context)
    : m_Batcher(batcher)
    , m_Context(context)
{
}

void ProxyVolumeSetter::Init()
{
    // Vectors and texture go to the built-ins only, but the matrix is stored in the pass context
    // on this path as well.
    Write(GetDefaultProxyVolumeRecord(), 0, false, false);
}

void ProxyVolumeSetter::Set(const ProxyVolumeRecord& record, int32_t probeMode, bool inUse)
{
    // There is no comparison with the previous record, so each call ends a pending batch; calling
    // it for an unchanged volume costs a draw.
    FlushIfPending(m_Batcher, kBatchBreakPerObjectState);
    Write(record, probeMode, inUse, true);
}

void ProxyVolumeSetter::Write(const ProxyVolumeRecord& record, int32_t probeMode, bool inUse, bool toSheet)
{
    const Vector3f& e = record.extents;
    Vector4f sizeInv(1.0f, 1.0f, 1.0f, 0.0f);
    // Extents are half sizes, so 0.5 / extent is the inverse of the full size: an extent of 4
    // gives 0.125, and the distance from the minimum scales to 0..1 across the box. An unused
    // volume, or one with extents of nearly zero length, keeps 1.
    if (inUse && e.x * e.x + e.y * e.y + e.z * e.z > 1e-10f)
        sizeInv = Vector4f(0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0.0f);
    WriteVector(m_Batcher, kBuiltinProbeVolumeMin, ToVector(record.center - record.extents, 0.0f), toSheet);
    WriteVector(m_Batcher, kBuiltinProbeVolumeSizeInv, sizeInv, toSheet);
    WriteVector(
        m_Batcher, kBuiltinProbeVolumeParams, Vector4f(inUse ? 1.0f : 0.0f, record.localSpace ? 1.0f : 0.0f, record.texelSize, 0.0f), toSheet);
    m_Context.properties.SetMatrix(MatrixName(kBuiltinProbeVolumeWorldToObject), record.worldToObject, 0);
    // Probe mode 3 selects the second texture, any other mode the first; the default record holds
    // the same texture in both.
    WriteTexture(m_Batcher, kBuiltinProbeVolumeSH, probeMode == 3 ? record.textures[1] : record.textures[0], kTextureDimension3D, toSheet);
}

// ---- Probe occlusion, light colour, handedness --------------------------------------------------------

ProbeOcclusionSetter::ProbeOcclusionSetter(BatchRenderer& batcher)
    : m_Batcher(batcher)
{
}

void ProbeOcclusionSetter::Init()
{
    m_Cache = Vector4f(0, 0, 0, 0);
    SetBuiltinVector(kBuiltinProbesOcclusion, m_Cache);
}

void ProbeOcclusionSetter::Set(const Vector4f& occlusion)
{
    if ((m_Batcher.GetInstancingMask() & kInstancedMaskProbesOcclusion) != 0)
    {
        m_Cache = occlusion;
        SetBuiltinVector(kBuiltinProbesOcclusion, occlusion);
        return;
    }
    const float dx = occlusion.x - m_Cache.x, dy = occlusion.y - m_Cache.y, dz = occlusion.z - m_Cache.z, dw = occlusion.w - m_Cache.w;
    // The limit is on the squared distance, so changes up to 1e-5 are skipped. The cache keeps the
    // applied value: three steps of 0.000004 add up to 0.000012 and are then written.
    if (dx * dx + dy * dy + dz * dz + dw * dw <= 1e-10f)
        return;
    m_Cache = occlusion;
    FlushIfPending(m_Batcher, kBatchBreakProbeOcclusion);
    WriteVector(m_Batcher, kBuiltinProbesOcclusion, occlusion, true);
}

LightColorSetter::LightColorSetter(BatchRenderer& batcher)
    : m_Batcher(batcher)
{
}

namespace
{
Vector4f MainLightColor(const ObjectLightData& lights, float factor)
{
    // Without a main light the colour is black whatever the factor, so the previous object's light
    // does not linger.
    if (!lights.hasMainLight)
        return Vector4f(0, 0, 0, 0);
    const ColorRGBAf& c = lights.mainLightColor;
    return Vector4f(c.r * factor, c.g * factor, c.b * factor, c.a * factor);
}
}

void LightColorSetter::SetMainLightFactor(const ObjectLightData& lights)
{
    // The factor has two homes. Here it travels per instance in the w of SHC beside an unscaled
    // colour; below it is multiplied into the colour. A red of 0.8 with factor 0.5 is sent as 0.8
    // and 0.5 here, and as 0.4 there.
    if ((m_Batcher.GetInstancingMask() & kInstancedMaskSH) != 0)
    {
        m_Factor = lights.mainLightFactor;
        // Read back first so that x, y and z, which hold probe data, survive the change of w.
        Vector4f shc = GetBuiltinVector(kBuiltinSHC);
        shc.w = m_Factor;
        SetBuiltinVector(kBuiltinSHC, shc);
        return;
    }
    if (std::fabs(lights.mainLightFactor - m_Factor) <= 1e-6f)
        return;
    m_Factor = lights.mainLightFactor;
    FlushIfPending(m_Batcher, kBatchBreakPerObjectState);
    WriteVector(m_Batcher, kBuiltinLightColor0, MainLightColor(lights, m_Factor), true);
}

void LightColorSetter::ApplyAfterShader(const ObjectLightData& lights)
{
    if ((m_Batcher.GetInstancingMask() & kInstancedMaskSH) == 0)
        return;
    // The colour written next is shared by all instances of a batch, so pending draws must go out
    // first. It enters the sheet unscaled, while m_Factor, stored earlier by SetMainLightFactor,
    // goes only to the built-in that is copied per instance.
    FlushIfPending(m_Batcher, kBatchBreakPerObjectState);
    SetBuiltinVector(kBuiltinLightColor0, MainLightColor(lights, 1.0f));
    Vector4f shc = GetBuiltinVector(kBuiltinSHC);
    shc.w = m_Factor;
    SetBuiltinVector(kBuiltinSHC, shc);
    m_Batcher.GetSheet().SetVector(VectorName(kBuiltinLightColor0), MainLightColor(lights, 1.0f), 0);
    m_Batcher.MarkSheetChanged();
}

void SetOddNegativeScale(bool negative)
{
    // Only w is replaced, with -1 for a mirrored transform and 1 otherwise; the other components
    // are read back and kept.
    Vector4f params = GetBuiltinVector(kBuiltinWorldTransformParams);
    params.w = negative ? -1.0f : 1.0f;
    SetBuiltinVector(kBuiltinWorldTransformParams, params);
}
