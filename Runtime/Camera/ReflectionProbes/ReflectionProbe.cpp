/*
 * Keeps a reflection probe's settings valid and decides which texture it currently shows. Settings
 * come from the defaults or from Transfer, CheckConsistency brings them into range, and
 * AwakeFromLoad or AddToManager asks the manager for a refresh, depending on the refresh mode. The
 * refresh writes its result into m_RealtimeTexture or the target texture, and GetProbeTexture
 * chooses between these and the baked or custom one. The manager may be absent, so each use of it
 * is guarded by a null test.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(ReflectionProbe)
VZ_IMPLEMENT_OBJECT_SERIALIZE(ReflectionProbe)

namespace
{
constexpr int32_t kCubeDimension = 4;
constexpr int32_t kLogOnceErrorMode = 256;

// Shared by the constructor and Reset. The settings have no initialisers in the class, so a newly
// added one needs a line here or it starts with an undefined value.
void SetSerializedDefaults(ReflectionProbe& probe)
{
    probe.m_Type = kReflectionProbeTypeCube;
    probe.m_Mode = kReflectionProbeBaked;
    probe.m_RefreshMode = kReflectionProbeRefreshOnAwake;
    probe.m_TimeSlicingMode = kReflectionProbeAllFacesAtOnce;
    probe.m_Resolution = 128;
    probe.m_UpdateFrequency = 0;
    probe.m_Importance = 1;
    probe.m_BoxSize = Vector3f(10.0f, 10.0f, 10.0f);
    probe.m_BoxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    probe.m_NearClip = 0.3f;
    probe.m_FarClip = 1000.0f;
    probe.m_ShadowDistance = 100.0f;
    probe.m_CullingMask.m_Bits = 0xFFFFFFFFu;
    probe.m_ClearFlags = 1;
    probe.m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    probe.m_IntensityMultiplier = 1.0f;
    probe.m_BlendDistance = 1.0f;
    probe.m_HDR = true;
    probe.m_BoxProjection = false;
    probe.m_RenderDynamicObjects = false;
    probe.m_UseOcclusionCulling = true;
}
}

ReflectionProbe::ReflectionProbe(MemLabelId label)
    : Behaviour(label)
{
    SetSerializedDefaults(*this);
}

void ReflectionProbe::Reset()
{
    Super::Reset();
    SetSerializedDefaults(*this);
    // Not among the serialized defaults, so it is put back to its initial value separately.
    m_RenderID = -1;
}

void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    // The limit is looser than the one for textures: a resolution of 2 is kept here, and
    // CreateProbeRenderTexture raises it to 16 when it makes a texture.
    m_Resolution = std::max(m_Resolution, 2);
    m_UpdateFrequency = std::max(m_UpdateFrequency, 0);
    // Written as a comparison so that NaN becomes the minimum.
    if (!(m_NearClip >= 0.01f))
        m_NearClip = 0.01f;
    m_ShadowDistance = std::max(m_ShadowDistance, 0.0f);
    // Relies on the near plane having been clamped already. With near 0.005 and far 0, near first
    // becomes 0.01 and far then about 0.01001.
    m_FarClip = std::max(m_FarClip, m_NearClip + 0.00001f);
    if (m_IntensityMultiplier < 0.0f)
        m_IntensityMultiplier = 0.0f;
    if (m_BlendDistance < 0.0f)
        m_BlendDistance = 0.0f;
    // The explicit type is needed because m_Importance is 16 bits wide and the literal 0 is an
    // int, which std::max cannot deduce as one type.
    m_Importance = std::max<int16_t>(m_Importance, 0);
    if (m_Mode != kReflectionProbeCustom)
        return;
    // Reached in custom mode only, so a reference of the wrong shape is left untouched in other
    // modes until the mode changes and this runs again. No texture at all is accepted.
    const Texture* custom = m_CustomBakedTexture.Get();
    if (custom == nullptr || custom->GetDimension() == kCubeDimension)
        return;
    const core::string message = FormatToString(
        "Cannot assign a custom reflection texture to Reflection Probe \"%s\". The Texture Shape of the source texture must be \"Cube\".", GetName());
    LogMessageOnce(message.c_str(), kLogOnceErrorMode, GetInstanceID());
    // The reference is dropped, not just reported, so GetProbeTexture cannot hand a non-cube
    // texture to code expecting a cube.
    m_CustomBakedTexture = PPtr<Texture>();
}

// Outside play mode a realtime probe is refreshed on each call, whatever its refresh mode. In play
// only the on-awake mode is served here: every-frame probes get their request from AddToManager,
// and scripted ones wait for a call. Baked and custom probes leave early.
void ReflectionProbe::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_RefreshNeeded = true;
    if (m_Mode != kReflectionProbeRealtime)
        return;
    ReflectionProbes* manager = GetReflectionProbesPtr();
    if (!IsPlaying())
    {
        // The finishing step creates a texture only when the probe has none, so dropping the old
        // one lets changed settings take effect, such as a resolution going from 128 to 256.
        ReleaseRealtimeTexture();
        if (manager != nullptr)
            manager->RequestUpdate(kProbeUpdateFullRefresh, *this, kProbeAllFaces);
    }
    else if (m_RefreshMode == kReflectionProbeRefreshOnAwake && manager != nullptr)
        manager->RequestUpdate(kProbeUpdateFullRefresh, *this, kProbeAllFaces);
    if (m_HDR && !IsIEEEFloatFormat(GetGraphicsCaps().GetDefaultFormat(1)))
    {
        WarningStringObject("HDR Render Texture not supported, disabling HDR on reflection probe.", GetInstanceID());
        m_HDR = false;
    }
}

void ReflectionProbe::AddToManager()
{
    ReflectionProbes* manager = GetReflectionProbesPtr();
    if (manager != nullptr)
        manager->AddProbe(*this);
    m_RefreshNeeded = true;
    // Only the every-frame mode is started here. The request comes after AddProbe because it
    // depends on the probe actually being listed.
    if (manager != nullptr && m_Mode == kReflectionProbeRealtime && m_RefreshMode == kReflectionProbeRefreshEveryFrame && manager->IsListed(*this))
        manager->RequestUpdate(kProbeUpdateFullRefresh, *this, kProbeAllFaces);
}

void ReflectionProbe::RemoveFromManager()
{
    if (ReflectionProbes* manager = GetReflectionProbesPtr())
        manager->RemoveProbe(*this);
    // Runs with or without a manager, since the probe owns this texture itself. A realtime probe
    // without a target then falls back to its baked texture until another refresh finishes.
    ReleaseRealtimeTexture();
}

// The target texture is not touched: it belongs to whoever supplied it, and only the probe's own
// texture is destroyed.
void ReflectionProbe::ReleaseRealtimeTexture()
{
    if (m_RealtimeTexture != nullptr)
        DestroySingleObject(m_RealtimeTexture);
    m_RealtimeTextureValid = false;
    m_RealtimeTexture = nullptr;
    m_RenderData = nullptr;
    // The fields above must be cleared first, or GetProbeTexture would return the destroyed
    // texture and the record would keep it. An index of -1 means the probe has no culling record
    // to correct.
    if (m_CullingIndex != -1)
        if (ReflectionProbes* manager = GetReflectionProbesPtr())
            manager->SetProbeRecordTexture(*this, GetProbeTexture().Get());
}

PPtr<Texture> ReflectionProbe::GetProbeTexture() const
{
    switch (m_Mode)
    {
        case kReflectionProbeBaked: return m_BakedTexture;
        // Order of preference: the target texture, even before a refresh has written to it, then
        // the probe's own texture once a refresh has completed, then the baked one. The baked
        // texture thus stands in until the first result is ready, and may itself be an empty
        // reference.
        case kReflectionProbeRealtime:
            if (RenderTexture* target = m_TargetTexture.Get())
                return PPtr<Texture>(target);
            if (m_RealtimeTexture != nullptr && m_RealtimeTextureValid)
                return PPtr<Texture>(m_RealtimeTexture);
            return m_BakedTexture;
        case kReflectionProbeCustom: return m_CustomBakedTexture;
        default: VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Unknown probe mode: %d", m_Mode); return PPtr<Texture>();
    }
}

// The transform's rotation and scale do not affect the offset: position (5, 0, 0) with offset (0,
// 1, 0) gives (5, 1, 0) however the object is turned. Without a game object or transform the
// offset alone is the result.
Vector3f ReflectionProbe::GetProbePosition() const
{
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    return position + m_BoxOffset;
}

// Half the box size per axis. CheckConsistency does not limit m_BoxSize, so the absolute value
// here keeps extents from going negative: a size of -10 gives 5.
Vector3f ReflectionProbe::GetProbeExtents() const
{
    return Vector3f(std::fabs(m_BoxSize.x * 0.5f), std::fabs(m_BoxSize.y * 0.5f), std::fabs(m_BoxSize.z * 0.5f));
}

template<typename TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Raise kClassVersion when the meaning of a stored field changes, and add the conversion at
    // the end, after the field has been read.
    transfer.SetVersion(kClassVersion);
    // A remapping pass is only concerned with object references, so the plain settings are
    // skipped. A new reference field has to be added both here and in the full list below.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
        transfer.Transfer(m_BakedTexture, "m_BakedTexture");
        return;
    }
    // The order of these calls is part of the stored layout for formats that do not look fields up
    // by name, so reader and writer must keep the same sequence.
    transfer.Transfer(m_Type, "m_Type", kMetaEnumeration);
    transfer.Transfer(m_Mode, "m_Mode", kMetaEnumeration);
    transfer.Transfer(m_RefreshMode, "m_RefreshMode", kMetaEnumeration);
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode", kMetaEnumeration);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency", kMetaEnumeration);
    transfer.Transfer(m_BoxSize, "m_BoxSize");
    transfer.Transfer(m_BoxOffset, "m_BoxOffset");
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Transfer(m_Importance, "m_Importance");
    // The four flags and the 16-bit importance leave the position off a four-byte boundary; this
    // restores it before the references.
    transfer.Align();
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    // Version 1 stored the intensity in linear space.
    if constexpr (requires { transfer.IsVersionAtMost(1); })
        if (transfer.IsVersionAtMost(1))
            m_IntensityMultiplier = LinearToGammaSpace(m_IntensityMultiplier);
}

Vector4f GetProbeTextureDecodeValues(const Texture* texture, float intensity)
{
    // The intensity is not applied in this case: 0 and 3 both give the same values.
    if (texture == nullptr)
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    const ColorSpace active = GetQueriedActiveColorSpace();
    const bool linear = active == kLinearColorSpace;
    return GetTextureDecodeValuesScaled(texture->GetUsageMode(), linear && texture->GetStoredColorSpace() != 0, int32_t(active), intensity);
}

void ReflectionProbe::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<ReflectionProbe>(row, false));
}
