/*
 * Gives chosen particles a light of their own, built as copies of one template light, and hands
 * the visible ones to camera culling. RefreshTemplate takes hold of the template data,
 * AssignLights marks which new particles are lit, and Update then fills one copy per marked
 * particle. CullLights later adds copies to the cull results. Copies are reference counted: a
 * process-wide list holds one reference for each culled record until
 * ReleaseParticleLightsHeldByCulling runs, and RecycleLights reuses a copy only when nobody else
 * holds it.
 */
#include "Modules/ParticleSystem/Modules/LightsModule.h"
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// The draw of the distribution generator in [0, 1]: 23 bits times 2^-23 (rounded up).
float DistributionDraw(uint32_t w)
{
    // These bits are the float one step above 2^-23. The largest draw, 0x7FFFFF, thus rounds to
    // exactly 1.0, where a plain 2^-23 would stop just below it.
    constexpr uint32_t kScaleBits = 0x34000001u;
    float scale;
    memcpy(&scale, &kScaleBits, sizeof(scale));
    return float(w & 0x7FFFFFu) * scale;
}

float Cbrt(float value)
{
    // pow yields NaN for a negative base with this exponent, so the emitter scale is made positive
    // before it gets here.
    return std::pow(value, 0.33333334f);
}

void ReleaseCopy(SharedLightData* copy)
{
    copy->Release();
}

// The references that the visible-light records of culled copies hold: released once the frame
// that rendered them is over (at the next frame's particle update).
dynamic_array<SharedLightData*>& HeldByCulling()
{
    // One list serves all particle systems and is created on first use.
    static dynamic_array<SharedLightData*> s_Held(kMemParticles);
    return s_Held;
}

// The extra-light provider: the copies of every listed system whose lights module is on.
void CullParticleLights(const void*, CullResults* cull, void*, int32_t* added, int32_t lightType)
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr || cull == nullptr)
        return;
    for (ParticleSystem* system : manager->GetSystems())
    {
        LightsModule& lights = system->GetModules().lights;
        if (lights.GetEnabled())
            *added += lights.CullLights(*cull, lightType);
    }
}

// Copies the values but keeps only a bare pointer to the data. Whoever stores the record has to
// hold a reference for as long as it is used, as CullLights does.
CullingLight MakeCullingLight(const SharedLightData& data)
{
    CullingLight record;
    record.type = data.m_Type;
    record.intensity = data.m_Intensity;
    record.color = data.m_Color;
    record.range = data.m_Range;
    record.spotAngle = data.m_SpotAngle;
    record.spotBoundingFactor = data.m_InvCosHalfSpotAngle;
    record.areaRange = data.m_AreaRange;
    record.cullingMask = data.m_CullingMask.m_Bits;
    record.renderMode = data.m_RenderMode;
    record.hasShadows = data.m_Shadows.m_Type != 0;
    record.shadowStrength = data.m_Shadows.m_Strength;
    record.matrix = data.m_WorldMatrix;
    record.hasCookie = data.m_HasCookie;
    record.sharedLight = &data;
    return record;
}
}

LightsModule::LightsModule(MemLabelId label)
    : m_RangeCurve(label)
    , m_IntensityCurve(label)
    , m_ActiveLights(label)
    , m_FreeLights(label)
    , m_StillHeld(label)
{
    // The reset also releases lights, so the template pointer and the lists must be in a valid
    // state by now.
    ResetToDefaults();
}

LightsModule::~LightsModule()
{
    // Drops only the module's references; copies that culling still holds keep the reference in
    // its list.
    ReleaseLights();
}

void LightsModule::ResetToDefaults()
{
    m_Enabled = false;
    m_Ratio = 0.0f;
    m_RandomDistribution = true;
    m_UseParticleColor = true;
    m_SizeAffectsRange = true;
    m_AlphaAffectsIntensity = true;
    m_RangeCurve.Reset(kMinMaxConstant, 1.0f);
    m_IntensityCurve.Reset(kMinMaxConstant, 1.0f);
    m_MaxLights = 20;
    m_DistributionAccumulator = 0.0f;
    ReleaseLights();
}

void LightsModule::ClampSettings()
{
    m_Ratio = m_Ratio < 0.0f ? 0.0f : (m_Ratio > 1.0f ? 1.0f : m_Ratio);
    for (MinMaxCurve* curve : {&m_RangeCurve, &m_IntensityCurve})
    {
        // The lower constant is limited as well as the scalar, since a two-constant curve can
        // return either end.
        if (curve->GetScalar() < 0.0f)
            curve->SetScalar(0.0f);
        if (curve->GetMinScalar() < 0.0f)
            curve->SetMinScalar(0.0f);
    }
    m_MaxLights = m_MaxLights < 0 ? 0 : m_MaxLights;
}

void LightsModule::Reseed(uint32_t seed)
{
    // Each further word follows from the one before, modulo 2^32. Seed 0 gives 0, 1, 1812433254
    // and so on, so the four words are never all zero, a state that the xorshift steps in
    // AssignLights could not leave.
    m_DistributionRandom[0] = seed;
    for (int i = 1; i < 4; ++i)
        m_DistributionRandom[i] = m_DistributionRandom[i - 1] * 1812433253u + 1u;
    m_DistributionAccumulator = 0.0f;
}

// Sets the light flag of each particle from first to the end. newCount matters only for the even
// distribution, where particles beyond it stay unlit and don't move the accumulator.
void LightsModule::AssignLights(ParticleSystemParticles& particles, size_t first, size_t newCount)
{
    particles.EnableLightBits();
    const size_t count = particles.GetCount();
    for (size_t i = first; i < count; ++i)
    {
        bool lit = false;
        if (m_RandomDistribution)
        {
            // Ratio 0 needs its own test: a draw can be exactly 0 and would pass the <= below. It
            // also leaves the generator untouched.
            if (m_Ratio != 0.0f)
            {
                uint32_t* r = m_DistributionRandom;
                // One xorshift step over four words. s has to be taken from r[0] before the words
                // move down, and r[3] is replaced last because its old value is still needed.
                const uint32_t s = r[0] ^ (r[0] << 11);
                r[0] = r[1];
                r[1] = r[2];
                r[2] = r[3];
                r[3] = r[3] ^ (r[3] >> 19) ^ s ^ (s >> 8);
                lit = DistributionDraw(r[3]) <= m_Ratio;
            }
        }
        else if (newCount > 0)
        {
            --newCount;
            // With ratio 0.25 the sum runs 0.25, 0.5, 0.75, 1.0, so every fourth particle is lit.
            // The remainder carries over to the next call, which keeps the spacing even across
            // small emissions.
            m_DistributionAccumulator += m_Ratio;
            if (m_DistributionAccumulator >= 1.0f)
            {
                lit = true;
                m_DistributionAccumulator -= 1.0f;
            }
        }
        particles.m_LightBits[i] = lit;
    }
}

// Swaps the held reference for the light's current shared data, which may be a different object
// than last time. Without a light the template stays null, and Update and CullLights then add
// nothing.
void LightsModule::RefreshTemplate()
{
    if (m_TemplateLightData != nullptr)
        m_TemplateLightData->Release();
    m_TemplateLightData = nullptr;
    Light* light = m_Light.Get();
    if (light == nullptr)
        return;
    SharedLightData& data = const_cast<SharedLightData&>(light->GetSharedLightData());
    data.AddRef();
    m_TemplateLightData = &data;
    const int32_t id = int32_t(light->GetInstanceID());
    // Copies were constructed from the earlier light's data, so they are dropped when another
    // light is assigned. The same light with new data keeps them.
    if (id != m_TemplateInstanceID)
    {
        ReleaseCopies();
        m_TemplateInstanceID = id;
    }
}

void LightsModule::RecycleLights()
{
    // Copies still held elsewhere stay active, in their order, ahead of the ones placed next.
    m_StillHeld.clear();
    for (SharedLightData* copy : m_ActiveLights)
    {
        // A count of 1 means that only this module's list holds the copy. A higher count means a
        // culled record still points at it, and rewriting it would change a light already handed
        // out.
        if (copy->GetRefCount() == 1)
            m_FreeLights.push_back(copy);
        else
            m_StillHeld.push_back(copy);
    }
    // After the swap the scratch list holds the old pointers, which now live in one of the other
    // two lists. Clearing it therefore releases nothing and keeps its storage for the next call.
    m_ActiveLights.swap(m_StillHeld);
    m_StillHeld.clear();
}

// A copy is in exactly one of the two lists, so each one is released once.
void LightsModule::ReleaseCopies()
{
    for (SharedLightData* copy : m_ActiveLights)
        ReleaseCopy(copy);
    for (SharedLightData* copy : m_FreeLights)
        ReleaseCopy(copy);
    m_ActiveLights.clear();
    m_FreeLights.clear();
}

void LightsModule::ReleaseLights()
{
    if (m_TemplateLightData != nullptr)
        m_TemplateLightData->Release();
    m_TemplateLightData = nullptr;
    m_TemplateInstanceID = 0;
    ReleaseCopies();
}

// Reuses the oldest free copy, or makes a new one from the template, which must not be null then.
// The active list owns the result, so the caller must not release it.
SharedLightData* LightsModule::TakeCopy()
{
    SharedLightData* copy;
    if (!m_FreeLights.empty())
    {
        copy = m_FreeLights.front();
        m_FreeLights.erase(m_FreeLights.begin());
    }
    else
        copy = VZ_NEW(SharedLightData, kMemParticles)(kMemParticles, *m_TemplateLightData);
    m_ActiveLights.push_back(copy);
    return copy;
}

void LightsModule::Update(const LightsModulePlacement& placement, const ParticleSystemParticles& particles, size_t first, size_t end)
{
    // Runs before the early return, so lights of the last update don't stay active when the
    // template is gone.
    RecycleLights();
    if (m_TemplateLightData == nullptr || !particles.m_UsesLightBits)
        return;
    const SharedLightData& source = *m_TemplateLightData;
    const Matrix4x4f& m = placement.worldSpace ? kMatrix4x4Identity : placement.localToWorld;
    const float product = std::fabs(placement.emitterScale[0] * placement.emitterScale[1] * placement.emitterScale[2]);
    // The cube root of the volume gives one factor for all axes: scale (1, 2, 4) gives 2. NaN is
    // tested apart because std::max returns its first argument when the comparison with NaN fails.
    const float scaleFactor = product != product ? 1e-5f : std::max(Cbrt(product), 1e-5f);
    const bool meshMode = particles.m_Uses3DSize && placement.meshRendering;
    const float baseRange = IsAreaLight(source.m_Type) ? source.m_AreaRange : source.m_Range;
    end = std::min(end, particles.GetCount());
    for (size_t i = first; i < end; ++i)
    {
        if (!particles.m_LightBits[i])
            continue;
        SharedLightData& copy = *TakeCopy();
        const Vector3f local(particles.m_Position[0][i], particles.m_Position[1][i], particles.m_Position[2][i]);
        const Vector3f p = m.MultiplyPoint3(local);
        // A point light has no direction, so only its position is written. Other types also need a
        // rotation along the particle's motion.
        if (source.m_Type == kLightPoint)
            copy.m_WorldMatrix.SetTranslate(p);
        else
        {
            Vector3f d(particles.m_Velocity[0][i] + particles.m_AnimatedVelocity[0][i],
                       particles.m_Velocity[1][i] + particles.m_AnimatedVelocity[1][i],
                       particles.m_Velocity[2][i] + particles.m_AnimatedVelocity[2][i]);
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // A particle that barely moves has no usable direction and points along x instead,
            // which also avoids dividing by zero.
            d = length > 1e-5f ? Vector3f(d.x / length, d.y / length, d.z / length) : Vector3f(1.0f, 0.0f, 0.0f);
            const Vector3f forward = m.MultiplyVector3(d);
            Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
            // The look rotation fails when forward is parallel to the up vector, as for a particle
            // moving straight up. The x axis is tried next, and identity is the last resort.
            if (!LookRotationToQuaternion(forward, Vector3f(0.0f, 1.0f, 0.0f), rotation))
                if (!LookRotationToQuaternion(forward, Vector3f(1.0f, 0.0f, 0.0f), rotation))
                    rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
            copy.m_WorldMatrix.SetTranslationRotation(p, rotation);
        }
        // Has to follow the writes to the world matrix above, as it is derived from them.
        Matrix4x4f::InvertAffine(copy.m_WorldMatrix, copy.m_WorldToLightMatrix);

        ParticleSystemParticleRecord record;
        ExportParticleRecords(particles, &record, 1, i);
        const float lifetime = record.startLifetime;
        // The elapsed share of the lifetime: 4 seconds with 3 remaining gives 0.25. A lifetime of
        // 0 counts as the start instead of dividing by zero.
        const float t = lifetime != 0.0f ? (lifetime - record.remainingLifetime) / lifetime : 0.0f;
        const uint32_t seed = particles.m_RandomSeed[i];
        // Both values derive from the particle's seed, so they don't flicker between updates. The
        // separate salts keep range and intensity from sharing one random value.
        const float rangeValue = m_RangeCurve.Evaluate(t, SeedRandom01(seed, kRangeSalt));
        const float intensityValue = m_IntensityCurve.Evaluate(t, SeedRandom01(seed, kIntensitySalt));

        ColorRGBA32 c = record.startColor;
        // The colour modules are also needed when only alpha is used. Colour by speed comes second
        // and works on the result of the first.
        if (m_UseParticleColor || m_AlphaAffectsIntensity)
        {
            if (placement.color != nullptr && placement.color->GetEnabled())
                placement.color->EvaluateParticleColor(record, c);
            if (placement.colorBySpeed != nullptr && placement.colorBySpeed->GetEnabled())
                placement.colorBySpeed->UpdateOneParticle(record, c);
        }
        copy.m_Color = m_UseParticleColor ? ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f) : source.m_Color;
        copy.m_Intensity = intensityValue * source.m_Intensity;
        // Alpha scales the intensity even if the light keeps the template's colour: alpha 51
        // leaves a fifth.
        if (m_AlphaAffectsIntensity)
            copy.m_Intensity = copy.m_Intensity * float(c.a) / 255.0f;

        if (m_SizeAffectsRange)
        {
            const ParticleSystemParticles::FloatArray* sizes = particles.GetSizes();
            float size = sizes[0][i];
            if (particles.m_Uses3DSize)
            {
                // Several axes are reduced to their geometric mean: sizes 4 and 9 give 6. Meshes
                // use all three, so 2, 4 and 8 give 4.
                size = size * sizes[1][i];
                size = meshMode ? Cbrt(size * sizes[2][i]) : std::sqrt(size);
            }
            copy.m_Range = (scaleFactor * rangeValue) * (size * baseRange);
        }
        else
            copy.m_Range = (scaleFactor * rangeValue) * baseRange;

        // Copied again on each update because a reused copy may carry settings from before the
        // template was edited.
        copy.m_Type = source.m_Type;
        copy.m_CullingMask = source.m_CullingMask;
        copy.m_SpotAngle = source.m_SpotAngle;
        copy.m_Shadows = source.m_Shadows;
        copy.m_Cookie = source.m_Cookie;
        copy.m_HasCookie = source.m_HasCookie;
        copy.m_CookieInfo = source.m_CookieInfo;
        copy.m_DrawHalo = source.m_DrawHalo;
        copy.m_ColorTemperature = source.m_ColorTemperature;
        copy.m_UseColorTemperature = source.m_UseColorTemperature;
        copy.m_BounceIntensity = source.m_BounceIntensity;
    }
}

int32_t LightsModule::CullLights(CullResults& cull, int32_t lightType)
{
    if (m_TemplateLightData == nullptr || m_TemplateLightData->m_Type != lightType)
        return 0;
    if (!IsLightActiveForCulling(MakeCullingLight(*m_TemplateLightData), cull.m_CullingParameters.cullingMask))
        return 0;
    const int32_t planeCount = std::min(cull.m_CullingParameters.cullingPlaneCount, CullingParameters::kMaxPlanes);
    int32_t added = 0;
    // The limit counts the copies looked at, not those added: with a limit of 20 and 5 of them out
    // of view, at most 15 are added.
    const size_t walked = std::min(m_ActiveLights.size(), size_t(m_MaxLights));
    for (size_t i = 0; i < walked; ++i)
    {
        SharedLightData& copy = *m_ActiveLights[i];
        if (copy.m_Range < 1e-6f || copy.m_Intensity < 1e-6f)
            continue;
        copy.Precalc();
        const Sphere sphere(copy.GetWorldPosition(), copy.m_Range);
        bool visible = true;
        // A sphere is outside once its centre lies more than the radius behind a plane. With
        // radius 5, a distance of -3 stays visible and -6 doesn't.
        for (int32_t p = 0; p < planeCount && visible; ++p)
            visible = cull.m_CullingParameters.cullingPlanes[p].GetDistanceToPoint(sphere.m_Center) >= -sphere.m_Radius;
        if (!visible)
            continue;
        // The record keeps only a pointer, so this reference keeps the copy alive and stops
        // RecycleLights from reusing it. Each culling that accepts the copy adds another one.
        copy.AddRef();
        HeldByCulling().push_back(&copy);
        VisibleLight& record = cull.m_VisibleLights.emplace_back();
        record.light = MakeCullingLight(copy);
        record.screenRectMask = ComputeLightScreenRect(record.light, sphere, cull.m_LightCamera, record.screenRects);
        FillVisibleLight(record, record.light, sphere, cull.m_LightCamera);
        ++cull.m_LightKindCounts[lightType];
        ++added;
    }
    return added;
}

void RegisterParticleLightCulling()
{
    // The check makes repeated calls harmless; a second registration would add every light twice.
    if (!GlobalCallbacks::extraLights.IsRegistered(&CullParticleLights))
        GlobalCallbacks::extraLights.Register(&CullParticleLights);
}

void UnregisterParticleLightCulling()
{
    // The callback goes first so that no culling can add to the list while it is emptied, and the
    // storage is freed last.
    if (GlobalCallbacks::extraLights.IsRegistered(&CullParticleLights))
        GlobalCallbacks::extraLights.Unregister(&CullParticleLights);
    ReleaseParticleLightsHeldByCulling();
    HeldByCulling().free_storage();
}

void ReleaseParticleLightsHeldByCulling()
{
    // Has to run before the modules update. Otherwise the counts are still above 1, and Update
    // builds new copies instead of reusing these.
    for (SharedLightData* copy : HeldByCulling())
        copy->Release();
    HeldByCulling().clear();
}
