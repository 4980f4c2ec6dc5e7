// Holds the project's 2D physics values, brings them into range and copies them into the one
// tuning record that the 2D engine reads. Loading runs in a fixed order: the fields are read,
// clamped, published, and then the listener hears the gravity. Reset publishes too, but does not
// call the listener. Writing a field directly changes nothing in the engine until
// UpdateTuningValues or AwakeFromLoad runs. The listener is one pointer shared by the whole class,
// and it may be null at every place that uses it.
#define VZ_SOURCE_UNIT_OVERRIDE "Modules/Physics2D/Public/Physics2DSettings"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include <cmath>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"

VZ_DEFINE_OBJECT_CLASS(Physics2DSettings)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)

namespace
{
// Pi / 180. The angle fields stay in degrees; only the published copies are converted.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kToleranceMin = 0.0001f;
constexpr float kToleranceMax = 1000000.0f;
// One range serves all the job option integers, whatever each of them counts.
constexpr int32_t kJobIntegerMin = 1;
constexpr int32_t kJobIntegerMax = 1000000;
const Vector2f kDefaultGravity(0.0f, -9.81f);
// The pointer is kept, not a copy, so the listener must stay alive until SetListener replaces or
// clears it.
const Physics2DSettingsListener* s_Listener = nullptr;

// Values below the range (and NaN, which compares with nothing) take the lower bound, values above
// it the upper bound.
float ClampTolerance(float value, float lower, float upper)
{
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}
}

// The layer matrix starts empty here; Reset or a load fills it, and until then
// GetIgnoreLayerCollision answers false for valid layers.
Physics2DSettings::Physics2DSettings(MemLabelId label)
    : GlobalGameManager(label)
    , m_Gravity(kDefaultGravity)
    , m_LayerCollisionMatrix(label)
{
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_Gravity = kDefaultGravity;
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_DefaultContactOffset = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_CallbacksOnDisable = true;
    m_ReuseCollisionCallbacks = false;
    m_AutoSyncTransforms = false;
    m_AutoSimulation = true;
    m_JobOptions = PhysicsJobOptions2D();
    // The loop after the resize also overwrites words the matrix already held, so a used object
    // goes back to all layers colliding.
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    for (uint32_t& word : m_LayerCollisionMatrix)
        word = 0xFFFFFFFFu;
    UpdateTuningValues();
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // The options are walked as a plain array of kIntegerCount integers: a stored 0 becomes 1, and
    // 2000000 becomes 1000000.
    int32_t* integers = m_JobOptions.Integers();
    for (int32_t i = 0; i < PhysicsJobOptions2D::kIntegerCount; ++i)
        integers[i] = integers[i] > kJobIntegerMax ? kJobIntegerMax : (integers[i] < kJobIntegerMin ? kJobIntegerMin : integers[i]);
    // Iteration counts have a lower bound only, so 5000 stays 5000.
    if (m_VelocityIterations < 1)
        m_VelocityIterations = 1;
    if (m_PositionIterations < 1)
        m_PositionIterations = 1;
    // The contact offset has an upper bound of its own, 1, and is therefore kept out of the list
    // below: 5 becomes 1 here, where the list would let it pass.
    m_DefaultContactOffset = ClampTolerance(m_DefaultContactOffset, kToleranceMin, 1.0f);
    float* const tolerances[] = {&m_VelocityThreshold,
                                 &m_MaxLinearCorrection,
                                 &m_MaxAngularCorrection,
                                 &m_MaxTranslationSpeed,
                                 &m_MaxRotationSpeed,
                                 &m_BaumgarteScale,
                                 &m_BaumgarteTimeOfImpactScale,
                                 &m_TimeToSleep,
                                 &m_LinearSleepTolerance,
                                 &m_AngularSleepTolerance};
    for (float* value : tolerances)
        *value = ClampTolerance(*value, kToleranceMin, kToleranceMax);
    // Gravity has no range, but a component that is not a number would spread through every world.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
    {
        // The report comes before the assignment so that it shows the stored numbers. Both
        // components are replaced even when only one is not finite.
        VZ_REPORT_OBJECT(kModeWarning,
                         GetInstanceID(),
                         "Physics2DSettings: the stored gravity (%g, %g) is not finite; the default (0, -9.81) is used",
                         double(m_Gravity.x),
                         double(m_Gravity.y));
        m_Gravity = kDefaultGravity;
    }
}

void Physics2DSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Clamping has to come before the two steps below: the tuning record and the listener take the
    // values as they find them.
    CheckConsistency();
    UpdateTuningValues();
    if (s_Listener != nullptr)
        s_Listener->gravityLoaded(m_Gravity);
}

bool Physics2DSettings::GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        VZ_REPORT(kModeError, "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    // A stored matrix may have fewer than 32 words; a layer without a word counts as colliding
    // with everything.
    if (size_t(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    // Only the word of layer1 is read, so the answer depends on the order of the arguments. With
    // word 3 at 0xFFFFFFFE, (3, 0) gives true, while (0, 3) looks at word 0. The unsigned 1 keeps
    // the shift for layer 31 well defined.
    return (m_LayerCollisionMatrix[size_t(layer1)] & (1u << uint32_t(layer2))) == 0;
}

void Physics2DSettings::UpdateTuningValues() const
{
    b2TuningValues& tuning = b2GetTuningValues();
    tuning.m_ContactOffset = m_DefaultContactOffset;
    tuning.m_VelocityThreshold = m_VelocityThreshold;
    tuning.m_MaxLinearCorrection = m_MaxLinearCorrection;
    // 8 degrees are published as about 0.1396 radians.
    tuning.m_MaxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    tuning.m_MaxTranslation = m_MaxTranslationSpeed;
    tuning.m_MaxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    tuning.m_MaxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    // Squared from the converted value, so it is in radians squared: 360 degrees give about 6.283,
    // and 39.48 here. Both squares are derived at this point and must change together with their
    // plain values.
    tuning.m_MaxRotationSquared = tuning.m_MaxRotation * tuning.m_MaxRotation;
    tuning.m_Baumgarte = m_BaumgarteScale;
    tuning.m_TimeOfImpactBaumgarte = m_BaumgarteTimeOfImpactScale;
    tuning.m_TimeToSleep = m_TimeToSleep;
    tuning.m_LinearSleepTolerance = m_LinearSleepTolerance;
    tuning.m_AngularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
    tuning.m_JobOptions = m_JobOptions;
}

void Physics2DSettings::InitializeClass()
{
    // Data stored under the fields' former names.
    RegisterFieldRename("Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers");
    // Renames must be registered before older data is read, or the values under the former names
    // find no field.
    RegisterFieldRename("Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders");
    RegisterFieldRename("Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset");
    // The module starts before the classes initialise; without it there is no 2D physics.
    if (s_Listener != nullptr)
        s_Listener->classInitialized();
}

void Physics2DSettings::CleanupClass()
{
    if (s_Listener != nullptr)
        s_Listener->classCleanedUp();
}

void Physics2DSettings::SetListener(const Physics2DSettingsListener* listener)
{
    s_Listener = listener;
}

void Physics2DSettings::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Physics2DSettings>(row, false);
    // Both hooks are set before the registration is handed over below.
    registration.initializeClass = &Physics2DSettings::InitializeClass;
    registration.cleanupClass = &Physics2DSettings::CleanupClass;
    RegisterClassType(registration);
}

Physics2DSettings* GetPhysics2DSettings()
{
    Object* manager = GetManagerFromTable(kPhysics2DSettingsSlot);
    // An object of another class in the slot gives null instead of a wrong cast.
    return manager != nullptr && manager->Is<Physics2DSettings>() ? static_cast<Physics2DSettings*>(manager) : nullptr;
}
