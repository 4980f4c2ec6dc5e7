// Fuzz target of the 2D physics settings in their stored form: the first byte picks a binary or a
// tolerant read of the rest (as the stored-object support has it). The settings read are awoken
// as after loading; every value must then be within its range and finite, the tuning values
// finite, and the layer matrix answer for every pair of layers; they must write and read back to
// the same bytes.
#include <cmath>
#include <cstdint>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The player's class table row of the settings.
void RegisterClasses()
{
    Physics2DSettings::RegisterClass({"Physics2D", "Physics2DSettings", 19, ""});
}

bool InRange(float value, float lower, float upper)
{
    return value >= lower && value <= upper;
}

void Walk(Physics2DSettings& settings)
{
    settings.AwakeFromLoad(kAwakeFromLoadReadFromFile);
    VZ_FUZZ_CHECK(settings.m_VelocityIterations >= 1 && settings.m_PositionIterations >= 1);
    VZ_FUZZ_CHECK(InRange(settings.m_DefaultContactOffset, 0.0001f, 1.0f));
    const float tolerances[] = {settings.m_VelocityThreshold,
                                settings.m_MaxLinearCorrection,
                                settings.m_MaxAngularCorrection,
                                settings.m_MaxTranslationSpeed,
                                settings.m_MaxRotationSpeed,
                                settings.m_BaumgarteScale,
                                settings.m_BaumgarteTimeOfImpactScale,
                                settings.m_TimeToSleep,
                                settings.m_LinearSleepTolerance,
                                settings.m_AngularSleepTolerance};
    for (float value : tolerances)
        VZ_FUZZ_CHECK(InRange(value, 0.0001f, 1000000.0f));
    VZ_FUZZ_CHECK(std::isfinite(settings.m_Gravity.x) && std::isfinite(settings.m_Gravity.y));
    int32_t* integers = settings.m_JobOptions.Integers();
    for (int32_t i = 0; i < PhysicsJobOptions2D::kIntegerCount; ++i)
        VZ_FUZZ_CHECK(integers[i] >= 1 && integers[i] <= 1000000);
    const b2TuningValues& tuning = b2GetTuningValues();
    VZ_FUZZ_CHECK(std::isfinite(tuning.m_MaxTranslationSquared) && std::isfinite(tuning.m_MaxRotationSquared));
    VZ_FUZZ_CHECK(tuning.m_ContactOffset == settings.m_DefaultContactOffset);
    int32_t ignored = 0;
    for (int32_t a = 0; a < Physics2DSettings::kLayerCount; ++a)
        for (int32_t b = 0; b < Physics2DSettings::kLayerCount; ++b)
            ignored += settings.GetIgnoreLayerCollision(a, b) ? 1 : 0;
    // Kept, so that the walk is not left out.
    volatile int32_t kept = ignored;
    (void)kept;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::CheckStoredFormOfEitherKind<Physics2DSettings>(data, size, Walk);
    return 0;
}
