// Writes the seed corpus of the particle settings reader's fuzz target: a system with curves in
// its start delay and inherit velocity and some modules on, read in binary, tolerantly as stored
// today and as the component versions 1, 3 and 4; and the same settings as a whole stored
// component (kind bit 1), in binary and tolerantly; and a particle renderer in mesh mode with a
// custom stream list (kind bit 2), in binary, tolerantly and as its versions 1 to 5.
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/fuzz/ParticleSystemStoredSettings.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterParticleSystemLibrary);
    ParticleSystemStoredSettings stored;
    stored.settings.m_StartDelay.Reset(kMinMaxTwoCurves, 1.5f);
    stored.settings.m_AutoRandomSeed = false;
    stored.settings.m_RandomSeed = 77;
    stored.modules.inheritVelocity.SetEnabled(true);
    stored.modules.inheritVelocity.m_Curve.Reset(kMinMaxCurve, 2.0f);
    stored.modules.lights.SetEnabled(true);
    stored.modules.trail.SetEnabled(true);
    const std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(stored, "Base"); });
    if (!fuzz_support::WriteSeedsOfEitherKind(argv[1], "system", bytes, {1, 3, 4}))
        return 1;
    fuzz_support::TemporaryObject<ParticleSystem> component(VZ_NEW(ParticleSystem, kMemTempAlloc)(kMemTempAlloc));
    component->GetSettings().m_StartDelay.Reset(kMinMaxTwoCurves, 1.5f);
    component->GetModules().inheritVelocity.SetEnabled(true);
    const std::vector<uint8_t> componentBytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { component->VirtualRedirectTransfer(t); });
    for (const fuzz_support::StoredReadKind kind : {fuzz_support::kBinaryRead, fuzz_support::kTolerantRead})
    {
        std::vector<uint8_t> seed = fuzz_support::SeedOfKind(kind, componentBytes);
        seed[0] |= 2;
        if (!fuzz_support::WriteSeed(argv[1], kind == fuzz_support::kBinaryRead ? "component" : "component-tolerant", seed))
            return 1;
    }
    fuzz_support::TemporaryObject<ParticleSystemRenderer> renderer(VZ_NEW(ParticleSystemRenderer, kMemTempAlloc)(kMemTempAlloc));
    ParticleRendererSettings& settings = renderer->GetSettings();
    settings.renderMode = kParticleRenderMesh;
    settings.pivot = Vector3f(0.5f, 1.0f, 0.0f);
    settings.useCustomVertexStreams = true;
    const uint8_t streams[] = {kStreamPosition, kStreamColor, kStreamUV, kStreamCenter, kStreamCustom1XYZW, kStreamVertexID, kStreamEnd};
    std::copy(std::begin(streams), std::end(streams), settings.vertexStreams);
    const std::vector<uint8_t> rendererBytes = fuzz_support::WriteStored(*renderer);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> rendererSeeds = {
        {"renderer", fuzz_support::SeedOfKind(fuzz_support::kBinaryRead, rendererBytes)},
        {"renderer-tolerant", fuzz_support::SeedOfKind(fuzz_support::kTolerantRead, rendererBytes)}};
    for (const uint8_t version : {1, 2, 3, 4, 5})
        rendererSeeds.push_back({"renderer-version" + std::to_string(version), fuzz_support::SeedOfVersion(rendererBytes, version)});
    for (auto& [name, seed] : rendererSeeds)
    {
        seed[0] |= 4;
        if (!fuzz_support::WriteSeed(argv[1], name, seed))
            return 1;
    }
    return 0;
}
