// Fuzz target of a particle system's stored settings: the first byte picks a binary or a
// tolerant read of the rest (a tolerant input's header may give a node of the stored tree an
// older version, reaching the upgrades), and (bit 1) whether the rest is the settings alone or a
// whole stored component, which is read by the component itself; bit 2 makes the rest a stored
// particle renderer, whose read settings are checked and packed into a vertex layout. What was
// read is reported as the component would report it, its values are evaluated, and it must write
// and read back to the same bytes.
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/fuzz/ParticleSystemStoredSettings.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
std::vector<uint8_t> Write(ParticleSystemStoredSettings& stored)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(stored, "Base"); });
}

void Walk(ParticleSystemStoredSettings& stored)
{
    ReportParticleSettingsReadProblem(stored.problem, "fuzz", 0);
    float sum = 0.0f;
    for (const float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        sum += stored.settings.m_StartDelay.Evaluate(t, 0.5f);
        sum += stored.modules.inheritVelocity.m_Curve.Evaluate(t, 0.5f);
    }
    const Vector2f range = stored.modules.inheritVelocity.m_Curve.ValueRange();
    sum += range.x + range.y;
    volatile float kept = sum;
    (void)kept;
}

std::vector<uint8_t> WriteComponent(ParticleSystem& system)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { system.VirtualRedirectTransfer(t); });
}

// The whole component: read by its own transfers, which report a damaged form themselves.
void ReadComponent(const uint8_t* data, size_t size)
{
    const uint8_t kind = data[0] & 1;
    std::vector<uint8_t> input(data, data + size);
    input[0] = kind;
    fuzz_support::TemporaryObject<ParticleSystem> system = fuzz_support::ReadStoredOfEitherKind<ParticleSystem>(input.data(), input.size());
    if (system == nullptr)
        return;
    float sum = system->GetSettings().m_StartDelay.Evaluate(0.5f, 0.5f) + system->GetModules().initial.m_StartLifetime.Evaluate(0.5f, 0.5f);
    volatile float kept = sum;
    (void)kept;
    const std::vector<uint8_t> written = WriteComponent(*system);
    fuzz_support::TemporaryObject<ParticleSystem> again = fuzz_support::ReadStored<ParticleSystem>(written.data(), written.size());
    VZ_FUZZ_CHECK(WriteComponent(*again) == written);
}

std::vector<uint8_t> WriteRenderer(ParticleSystemRenderer& renderer)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { renderer.VirtualRedirectTransfer(t); });
}

// A stored renderer (any stream list, any upgrade of an older version), its clamps and layout.
void ReadRenderer(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    input[0] &= 1;
    fuzz_support::TemporaryObject<ParticleSystemRenderer> renderer =
        fuzz_support::ReadStoredOfEitherKind<ParticleSystemRenderer>(input.data(), input.size());
    if (renderer == nullptr)
        return;
    renderer->CheckConsistency();
    ParticleRendererSettings& settings = renderer->GetSettings();
    VZ_FUZZ_CHECK(settings.minParticleSize >= 0.0f && settings.maxParticleSize >= settings.minParticleSize);
    BuildParticleVertexLayout(settings, ParticleLayoutMesh(), false, nullptr);
    VZ_FUZZ_CHECK(settings.effectiveStreams[kParticleStreamListLength - 1] == 0 ||
                  settings.effectiveStreams[kParticleStreamListLength - 1] == kStreamEnd);
    const std::vector<uint8_t> written = WriteRenderer(*renderer);
    fuzz_support::TemporaryObject<ParticleSystemRenderer> again = fuzz_support::ReadStored<ParticleSystemRenderer>(written.data(), written.size());
    VZ_FUZZ_CHECK(WriteRenderer(*again) == written);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterParticleSystemLibrary);
    if (size == 0)
        return 0;
    if ((data[0] & 2) != 0)
    {
        ReadComponent(data, size);
        return 0;
    }
    if ((data[0] & 4) != 0)
    {
        ReadRenderer(data, size);
        return 0;
    }
    ParticleSystemStoredSettings stored;
    if ((data[0] & 1) == fuzz_support::kBinaryRead)
        fuzz_support::ReadBinary(data + 1, size - 1, [&](BinaryReadTransfer& t) { t.Transfer(stored, "Base"); });
    else
    {
        if (size < 1 + fuzz_support::StoredTreeEdit::kSize)
            return 0;
        ParticleSystemStoredSettings layout;
        TypeTree tree(kMemTempAlloc);
        serialize_test::Generate(tree, layout);
        fuzz_support::StoredTreeEdit::From(data + 1).Apply(tree);
        const size_t header = 1 + fuzz_support::StoredTreeEdit::kSize;
        fuzz_support::ReadTolerantly(tree, data + header, size - header, [&](SafeBinaryRead& t) { t.Transfer(stored, "Base"); });
    }
    Walk(stored);
    const std::vector<uint8_t> written = Write(stored);
    ParticleSystemStoredSettings again;
    fuzz_support::ReadBinary(written.data(), written.size(), [&](BinaryReadTransfer& t) { t.Transfer(again, "Base"); });
    VZ_FUZZ_CHECK(Write(again) == written);
    return 0;
}
