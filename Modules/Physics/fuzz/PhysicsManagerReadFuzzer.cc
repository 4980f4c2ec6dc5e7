// Fuzz target of the physics settings in their stored form: the first byte picks a binary or a
// tolerant read of the rest (as the stored-object support has it), with the kit made, so that the
// reads that apply only with it run. The settings read must keep their iteration counts in
// 1..255, a contact offset above zero and a whole layer matrix row per asked layer, then write and
// read back to the same bytes.
#include <cstdint>
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The player's class table row of the settings, and the kit.
void RegisterClasses()
{
    PhysicsManager::RegisterClass({"Physics", "PhysicsManager", 55, ""});
    PhysicsManager::InitializeClass();
}

void Walk(PhysicsManager& settings)
{
    VZ_FUZZ_CHECK(settings.m_DefaultSolverIterations >= 1 && settings.m_DefaultSolverIterations <= 255);
    VZ_FUZZ_CHECK(settings.m_DefaultSolverVelocityIterations >= 1 && settings.m_DefaultSolverVelocityIterations <= 255);
    VZ_FUZZ_CHECK(settings.GetDefaultContactOffset() > 0.0f);
    size_t ignored = 0;
    for (int32_t layer = 0; layer < PhysicsManager::kLayerCount; ++layer)
        ignored += settings.GetIgnoreCollision(layer, PhysicsManager::kLayerCount - 1 - layer) ? 1 : 0;
    // Kept, so that the walk is not left out.
    volatile size_t kept = ignored;
    (void)kept;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::CheckStoredFormOfEitherKind<PhysicsManager>(data, size, Walk);
    return 0;
}
