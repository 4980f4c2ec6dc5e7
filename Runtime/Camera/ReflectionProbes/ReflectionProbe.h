#pragma once
// The reflection probe component: gives the renderers inside its box a cubemap to reflect, either
// baked with the scene, a custom cube texture, or one the engine renders at run time from the
// probe's position (realtime). It keeps its settings, clamps them after loading, and is listed
// with the reflection-probe manager (ReflectionProbes) while it is enabled and active; the manager
// builds the culling records and runs realtime refreshes. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/BitField.h"

class RenderTexture;
class Texture;
struct RealtimeProbeRenderData;

enum ReflectionProbeType : int32_t
{
    kReflectionProbeTypeCube = 0,
    kReflectionProbeTypeFlat = 1,
};

enum ReflectionProbeMode : int32_t
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};

enum ReflectionProbeRefreshMode : int32_t
{
    kReflectionProbeRefreshOnAwake = 0,
    kReflectionProbeRefreshEveryFrame = 1,
    kReflectionProbeRefreshViaScripting = 2,
};

enum ReflectionProbeTimeSlicingMode : int32_t
{
    kReflectionProbeAllFacesAtOnce = 0,
    kReflectionProbeIndividualFaces = 1,
    kReflectionProbeNoTimeSlicing = 2,
};

class ReflectionProbe : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassVersion = 2;

    explicit ReflectionProbe(MemLabelId label);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The serialized defaults; the baked and custom textures stay as they are.
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The cubemap the probe shades with, as a reference (see the modes); an unknown mode logs
    // "Unknown probe mode: %d" and gives none.
    PPtr<Texture> GetProbeTexture() const;
    // The transform's world position plus the (unrotated) box offset.
    Vector3f GetProbePosition() const;
    Vector3f GetProbeExtents() const;
    AABB GetProbeBounds() const { return AABB(GetProbePosition(), GetProbeExtents()); }
    // Destroys the owned realtime texture and points the probe's culling record at its current
    // texture again.
    void ReleaseRealtimeTexture();

    int32_t m_Type;
    int32_t m_Mode;
    int32_t m_RefreshMode;
    int32_t m_TimeSlicingMode;
    int32_t m_Resolution;
    int32_t m_UpdateFrequency;
    int16_t m_Importance;
    Vector3f m_BoxSize;
    Vector3f m_BoxOffset;
    float m_NearClip;
    float m_FarClip;
    float m_ShadowDistance;
    BitField m_CullingMask;
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    PPtr<Texture> m_BakedTexture;
    PPtr<Texture> m_CustomBakedTexture;
    float m_IntensityMultiplier;
    float m_BlendDistance;
    bool m_HDR;
    bool m_BoxProjection;
    bool m_RenderDynamicObjects;
    bool m_UseOcclusionCulling;

    // Run-time state (not serialized).
    bool m_RefreshPending = false;
    int32_t m_LastRefreshedFrame = -9999;
    int32_t m_RenderID = -1;
    int64_t m_CullingIndex = -1;
    bool m_RefreshNeeded = true;
    RenderTexture* m_RealtimeTexture = nullptr;
    RealtimeProbeRenderData* m_RenderData = nullptr;
    PPtr<RenderTexture> m_TargetTexture;
    bool m_RealtimeTextureValid = false;
};

// The decode values of a probe texture with an intensity: (1, 1, 0, 0) without a texture;
// otherwise by its encoding, its colour space when the active colour space is linear, the active
// colour space and the intensity.
Vector4f GetProbeTextureDecodeValues(const Texture* texture, float intensity);
