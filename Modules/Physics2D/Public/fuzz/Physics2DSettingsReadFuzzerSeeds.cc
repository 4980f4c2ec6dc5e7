// Writes the seed corpus of the 2D physics settings reader's fuzz target: settings with changed
// gravity, tolerances, job options and a layer matrix with cleared bits, read in binary,
// tolerantly, and as data of version 3 (before the automatic transform sync existed).
#include <vector>
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void RegisterClasses()
{
    Physics2DSettings::RegisterClass({"Physics2D", "Physics2DSettings", 19, ""});
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::TemporaryObject<Physics2DSettings> settings(VZ_NEW(Physics2DSettings, kMemTempAlloc)(kMemTempAlloc));
    settings->Reset();
    settings->m_Gravity = Vector2f(0.5f, -20.0f);
    settings->m_VelocityIterations = 12;
    settings->m_DefaultContactOffset = 0.02f;
    settings->m_MaxAngularCorrection = 4.0f;
    settings->m_JobOptions.useMultithreading = true;
    settings->m_JobOptions.m_IslandSolverCostThreshold = 250;
    settings->m_AutoSyncTransforms = true;
    settings->m_LayerCollisionMatrix[2] = 0xFFFFFFF0u;
    settings->m_LayerCollisionMatrix[31] = 0x7FFFFFFFu;
    const std::vector<uint8_t> stored = fuzz_support::WriteStored(*settings);
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "settings", stored, {3}) ? 0 : 1;
}
