#pragma once
// The project-wide settings of 2D physics (manager slot 14): gravity, solver iterations, the 2D
// engine's tolerances and limits, the job options, query defaults, callback switches and the
// 32 x 32 layer collision matrix. Its tolerances and job options are published into the engine's
// tuning values on Reset and AwakeFromLoad. Main thread.
#include "Modules/Physics2D/Public/PhysicsJobOptions2D.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

class PhysicsMaterial2D;

// What the 2D physics manager hears of the settings: their class's initialisation and clean-up,
// and the gravity of every load.
struct Physics2DSettingsListener
{
    void (*classInitialized)();
    void (*classCleanedUp)();
    void (*gravityLoaded)(const Vector2f& gravity);
};

class Physics2DSettings : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kLayerCount = 32;
    static constexpr int32_t kClassVersion = 4;

    explicit Physics2DSettings(MemLabelId label);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Brings every stored value into its range.
    void CheckConsistency() override;
    void Reset() override;

    // True when bit layer2 of word layer1 is clear; false, after an error, for a layer outside
    // 0..31.
    bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const;
    void SetAutoSyncTransforms(bool enabled) { m_AutoSyncTransforms = enabled; }
    // Fills the engine's tuning values from the fields (angles in radians).
    void UpdateTuningValues() const;

    // Registers the fields' former names and tells the listener; the clean-up tells it too.
    static void InitializeClass();
    static void CleanupClass();
    // The 2D physics module's start installs its listener, its end removes it (null).
    static void SetListener(const Physics2DSettingsListener* listener);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    Vector2f m_Gravity;
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    // Degrees.
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    // Degrees.
    float m_MaxRotationSpeed = 360.0f;
    float m_DefaultContactOffset = 0.01f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    // Degrees.
    float m_AngularSleepTolerance = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_CallbacksOnDisable = true;
    bool m_ReuseCollisionCallbacks = false;
    bool m_AutoSyncTransforms = false;
    bool m_AutoSimulation = true;
    PhysicsJobOptions2D m_JobOptions;
    // Bit j of word i set: layers i and j collide.
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

template<typename TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_Gravity, "m_Gravity", kMetaFlowStyle);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
    // The stored type tree marks the job options' node with this flag.
    transfer.Transfer(m_JobOptions, "m_JobOptions", kMetaEnumeration);
    transfer.Align();
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    transfer.Transfer(m_CallbacksOnDisable, "m_CallbacksOnDisable");
    transfer.Transfer(m_ReuseCollisionCallbacks, "m_ReuseCollisionCallbacks");
    // Data from before this field existed loads with true.
    if constexpr (requires { transfer.IsVersionAtMost(3); })
        if (transfer.IsVersionAtMost(3))
            m_AutoSyncTransforms = true;
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    transfer.Align();
}

// The settings of manager slot 14; null before they exist.
Physics2DSettings* GetPhysics2DSettings();
