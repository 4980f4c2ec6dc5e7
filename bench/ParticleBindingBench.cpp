// Animation writes of every bound particle setting of one system: each registered path written
// through the animation binding (key lookup, the system's job synchronised, the row's rule),
// against direct stores of the same settings (a curve's scalar through its setter, which
// rebuilds its fast form as the binding's write does). Settings written per second are reported.
#include <cstdint>
#include <memory>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
std::unique_ptr<ParticleSystem> NewSystem()
{
    return std::unique_ptr<ParticleSystem>(VZ_NEW(ParticleSystem, kMemParticles)(kMemParticles));
}

// A value inside every row's range that still changes between iterations.
float Value(int64_t iteration)
{
    // Even iterations give 0.5 and odd ones 0.25, starting with 0.5. The two lie on either side of
    // the 0.3 threshold in StoreAll, so its switches flip from one iteration to the next.
    return (iteration & 1) != 0 ? 0.25f : 0.5f;
}

void BM_WriteAllBindings(benchmark::State& state)
{
    std::unique_ptr<ParticleSystem> system = NewSystem();
    const ParticleSystemPropertyBinding binding;
    std::vector<BoundCurve> curves;
    // One bound curve is made per registry entry, ahead of the timed loop. Just the target and the
    // entry's hash are filled in; the binding has to find the row from that hash at each write.
    for (const PropertyBindingEntry& entry : binding.GetRegistry())
    {
        // The reference is used within this pass only, since the next emplace_back may move the
        // elements.
        BoundCurve& bound = curves.emplace_back();
        bound.targetObject = system.get();
        bound.bindIndex = entry.hash;
    }
    int64_t iteration = 0;
    for (auto _ : state)
    {
        const float value = Value(iteration++);
        for (const BoundCurve& bound : curves)
            binding.SetFloatValue(bound, value);
        benchmark::ClobberMemory();
    }
    // An item is one setting, not one iteration: with 100 registered paths, 1,000 iterations would
    // count as 100,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(curves.size()));
}
BENCHMARK(BM_WriteAllBindings);

void SetCurves(std::initializer_list<MinMaxCurve*> curves, float value)
{
    // Both ends of a curve get the value, through the two setters rather than by plain stores, so
    // that the rebuilding of the fast form is part of this side's cost as well. The list holds
    // pointers because an initializer_list cannot hold references.
    for (MinMaxCurve* curve : curves)
    {
        curve->SetScalar(value);
        curve->SetMinScalar(value);
    }
}

void SetColor(MinMaxGradient& gradient, float value)
{
    // Writes all four channels, alpha included, of the gradient's two constant colours: eight
    // floats per call.
    for (ColorRGBAf* color : {&gradient.m_MinColor, &gradient.m_MaxColor})
        color->r = color->g = color->b = color->a = value;
}

// The same settings as the registry's paths, stored directly.
void StoreAll(ParticleSystem& system, float value)
{
    ParticleSystemModules& m = system.GetModules();
    // Stands in for every on/off setting below: 0.5 gives true, 0.25 gives false. Modules are
    // therefore switched on in one iteration and off in the next, while their other settings are
    // written in both.
    const bool on = value > 0.3f;
    ParticleSystemReadOnlyState& settings = system.GetSettings();
    settings.m_Looping = on;
    settings.m_SimulationSpeed = value;
    // The start delay takes its scalar alone, so it does not go through SetCurves, which would
    // write the minimum too.
    settings.m_StartDelay.SetScalar(value);

    m.clampVelocity.SetEnabled(on);
    SetCurves({&m.clampVelocity.m_X, &m.clampVelocity.m_Y, &m.clampVelocity.m_Z, &m.clampVelocity.m_Magnitude, &m.clampVelocity.m_Drag}, value);
    m.clampVelocity.m_Dampen = value;
    m.collision.SetEnabled(on);
    m.colorBySpeed.SetEnabled(on);
    SetColor(m.colorBySpeed.m_Gradient, value);
    // Both ends of the range get the same value; the same is done for the other speed ranges
    // below.
    m.colorBySpeed.m_Range = Vector2f(value, value);
    m.color.SetEnabled(on);
    SetColor(m.color.m_Gradient, value);
    m.customData.SetEnabled(on);
    // Two streams, and for each of them all of its vector curves as well as its colour gradient.
    for (int s = 0; s < 2; ++s)
    {
        for (MinMaxCurve& curve : m.customData.m_Vectors[s])
            SetCurves({&curve}, value);
        SetColor(m.customData.m_Colors[s], value);
    }
    m.externalForces.SetEnabled(on);
    SetCurves({&m.externalForces.m_MultiplierCurve}, value);
    ParticleSystemEmissionData& emission = m.emission.m_Data;
    m.emission.SetEnabled(on);
    SetCurves({&emission.m_RateOverTime, &emission.m_RateOverDistance}, value);
    // Walks all of m_Bursts whatever m_BurstCount says, so the number of stores does not depend on
    // the count written after the loop.
    for (ParticleSystemEmissionBurst& burst : emission.m_Bursts)
    {
        SetCurves({&burst.m_CountCurve}, value);
        burst.m_Time = value;
        // The conversion truncates, so 0.25 and 0.5 both store 0. The same goes for the burst
        // count and the mesh material index: these stores are made each time but their value does
        // not change.
        burst.m_CycleCount = int32_t(value);
        burst.m_RepeatInterval = value;
        burst.m_Probability = value;
    }
    emission.m_BurstCount = int32_t(value);
    m.force.SetEnabled(on);
    SetCurves({&m.force.m_X, &m.force.m_Y, &m.force.m_Z}, value);
    m.force.m_RandomizePerFrame = on;
    m.inheritVelocity.SetEnabled(on);
    SetCurves({&m.inheritVelocity.m_Curve}, value);
    InitialModule& initial = m.initial;
    // Nine curves, each set twice by SetCurves, make 18 setter calls.
    SetCurves({&initial.m_StartLifetime,
               &initial.m_StartSpeed,
               &initial.m_StartSize,
               &initial.m_StartSizeY,
               &initial.m_StartSizeZ,
               &initial.m_StartRotationX,
               &initial.m_StartRotationY,
               &initial.m_StartRotation,
               &initial.m_GravityModifier},
              value);
    SetColor(initial.m_StartColor, value);
    initial.m_RandomizeRotationDirection = value;
    LightsModule& lights = m.lights;
    lights.SetEnabled(on);
    lights.m_Ratio = value;
    // The chain assigns from right to left, so all four switches end up equal to on.
    lights.m_RandomDistribution = lights.m_UseParticleColor = lights.m_SizeAffectsRange = lights.m_AlphaAffectsIntensity = on;
    SetCurves({&lights.m_RangeCurve, &lights.m_IntensityCurve}, value);
    NoiseModule& noise = m.noise;
    noise.SetEnabled(on);
    SetCurves({&noise.m_Strength,
               &noise.m_StrengthY,
               &noise.m_StrengthZ,
               &noise.m_ScrollSpeed,
               &noise.m_Remap,
               &noise.m_RemapY,
               &noise.m_RemapZ,
               &noise.m_PositionAmount,
               &noise.m_RotationAmount,
               &noise.m_SizeAmount},
              value);
    noise.m_Frequency = noise.m_OctaveMultiplier = value;
    // Kept at 1 or above, unlike its neighbours: the two values give 1.5 and 1.25.
    noise.m_OctaveScale = 1.0f + value;
    noise.m_Damping = on;
    m.rotationBySpeed.SetEnabled(on);
    // The rotation modules name their three curves m_X, m_Y and m_Curve, while the size module
    // further down has m_Curve, m_Y and m_Z. Check the module before copying one of these lists.
    SetCurves({&m.rotationBySpeed.m_X, &m.rotationBySpeed.m_Y, &m.rotationBySpeed.m_Curve}, value);
    m.rotationBySpeed.m_Range = Vector2f(value, value);
    m.rotation.SetEnabled(on);
    SetCurves({&m.rotation.m_X, &m.rotation.m_Y, &m.rotation.m_Curve}, value);
    ShapeModule& shape = m.shape;
    shape.SetEnabled(on);
    // These three parameters share one type, so value, spread and the speed curve are stored alike
    // for each.
    for (MultiModeParameter* parameter : {&shape.radius, &shape.arc, &shape.m_MeshSpawn})
    {
        parameter->value = parameter->spread = value;
        SetCurves({&parameter->speed}, value);
    }
    shape.radiusThickness = shape.angle = shape.length = value;
    shape.boxThickness = Vector3f(value, value, value);
    shape.m_MeshMaterialIndex = int32_t(value);
    shape.m_MeshNormalOffset = value;
    shape.alignToDirection = shape.m_UseMeshMaterialIndex = shape.m_UseMeshColors = on;
    shape.randomDirectionAmount = shape.sphericalDirectionAmount = shape.randomPositionAmount = value;
    // Three vectors of three floats, nine stores in all.
    shape.m_Position = shape.m_Rotation = shape.m_Scale = Vector3f(value, value, value);
    shape.m_TextureClipThreshold = value;
    m.sizeBySpeed.SetEnabled(on);
    SetCurves({&m.sizeBySpeed.m_X, &m.sizeBySpeed.m_Y, &m.sizeBySpeed.m_Z}, value);
    m.sizeBySpeed.m_Range = Vector2f(value, value);
    m.size.SetEnabled(on);
    SetCurves({&m.size.m_Curve, &m.size.m_Y, &m.size.m_Z}, value);
    TrailModule& trail = m.trail;
    trail.SetEnabled(on);
    // Plain floats need no setter, so a chain is enough; the two trail curves on the next line do
    // go through SetCurves.
    trail.m_Ratio = trail.m_MinVertexDistance = trail.m_ShadowBias = value;
    SetCurves({&trail.m_Lifetime, &trail.m_WidthOverTrail}, value);
    trail.m_DieWithParticles = trail.m_SizeAffectsWidth = trail.m_SizeAffectsLifetime = trail.m_InheritParticleColor = on;
    SetColor(trail.m_ColorOverLifetime, value);
    SetColor(trail.m_ColorOverTrail, value);
    m.trigger.SetEnabled(on);
    m.uv.SetEnabled(on);
    SetCurves({&m.uv.m_FrameOverTime, &m.uv.m_StartFrame}, value);
    m.uv.m_FPS = value;
    m.uv.m_SpeedRange = Vector2f(value, value);
    VelocityModule& velocity = m.velocity;
    velocity.SetEnabled(on);
    // Eleven curves, the longest list here. A curve newly added to the registry also needs an
    // entry in StoreAll, or the two benchmarks stop writing the same settings.
    SetCurves({&velocity.m_X,
               &velocity.m_Y,
               &velocity.m_Z,
               &velocity.m_OrbitalX,
               &velocity.m_OrbitalY,
               &velocity.m_OrbitalZ,
               &velocity.m_OrbitalOffsetX,
               &velocity.m_OrbitalOffsetY,
               &velocity.m_OrbitalOffsetZ,
               &velocity.m_Radial,
               &velocity.m_SpeedModifier},
              value);
}

void BM_DirectStores(benchmark::State& state)
{
    std::unique_ptr<ParticleSystem> system = NewSystem();
    // The item count comes from the registry and not from counting the stores in StoreAll, so both
    // benchmarks divide by the same number. The temporary binding is gone after this line; only
    // the size is kept.
    const size_t settings = ParticleSystemPropertyBinding().GetRegistry().size();
    int64_t iteration = 0;
    for (auto _ : state)
    {
        StoreAll(*system, Value(iteration++));
        // Makes the compiler treat the stored settings as read, so that the stores of one
        // iteration are not dropped because the next overwrites them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(settings));
}
BENCHMARK(BM_DirectStores);
}

// The engine's classes with the particle system's and the job system (a system's writes
// synchronise with its job).
static void SetUp()
{
    // The particle system's library is registered ahead of RegisterAllClasses, and the job system
    // is started last. Both benchmarks create their systems in their own bodies, not here, so they
    // depend on these steps having run.
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterParticleSystemLibrary();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    InitializeJobSystem();
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
