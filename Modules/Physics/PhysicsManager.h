#pragma once
// The physics settings (manager slot 9, stored at version 13): gravity, thresholds, iteration
// counts, the layer collision matrix, query switches, the region broadphase's world, and the
// registry of physics scenes by handle. Creating the class (InitializeClass) makes the kit and the
// default scene; its clean-up releases them. Main thread.
#include <type_traits>
#include "Modules/Physics/PhysicsModule.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

class PhysicsManager : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int32_t kLayerCount = 32;

    explicit PhysicsManager(MemLabelId label);

    // Every default but the maximum angular speed (only with the kit).
    void Reset() override;
    // Gravity and bounce threshold onto every registered scene, then the default material (only
    // with the kit).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // True when layer b does not collide with layer a (row a, bit b); layers outside 0..31 log
    // "layer numbers must be between 0 and 31" and answer false.
    bool GetIgnoreCollision(int32_t layerA, int32_t layerB) const;
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    // Without the kit nothing; zero or less logs "The default contact offset must be greater than
    // zero" and keeps the value.
    void SetDefaultContactOffset(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    bool GetKitMessagesEnabled() const { return m_KitMessages; }
    void SetKitMessagesEnabled(bool enabled) { m_KitMessages = enabled; }
    // The kit's first material from the default material (0.6, 0.6, 0 when it names none).
    void RefreshDefaultMaterial();

    // The registry (the module's, outliving any manager object).
    static PhysicsSceneHandle CreatePhysicsScene();
    static void ReleasePhysicsScene(PhysicsSceneHandle handle);
    static bool IsDefaultPhysicsScene(PhysicsSceneHandle handle) { return handle == GetPhysicsModuleGlobals().defaultSceneHandle; }
    static PhysicsSceneHandle GetDefaultPhysicsSceneHandle() { return GetPhysicsModuleGlobals().defaultSceneHandle; }
    static PhysicsScene* GetPhysicsScene(PhysicsSceneHandle handle);
    // Re-creates the kit scene of every registered scene that holds no actors.
    static void RecreateEmptyPhysicsScenes();

    // The class's set-up and clean-up: the kit's foundation, physics object and default scene.
    static void InitializeClass();
    static void CleanupClass();

    Vector3f m_Gravity;
    PPtr<Object> m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int32_t m_DefaultSolverIterations;
    int32_t m_DefaultSolverVelocityIterations;
    bool m_QueriesHitBackfaces;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    float m_ClothInterCollisionDistance;
    float m_ClothInterCollisionStiffness;
    int32_t m_ContactsGeneration;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    bool m_AutoSimulation;
    bool m_AutoSyncTransforms;
    bool m_ReuseCollisionCallbacks;
    bool m_ClothInterCollisionSettingsToggle;
    Vector3f m_ClothGravity;
    int32_t m_ContactPairsMode;
    int32_t m_BroadphaseType;
    AABB m_WorldBounds;
    int32_t m_WorldSubdivisions;
    int32_t m_FrictionType;
    bool m_EnableEnhancedDeterminism;
    bool m_EnableUnifiedHeightmaps;
    float m_DefaultMaxAngularSpeed;

private:
    void SetDefaults(bool withMaxAngularSpeed);
    void SetSleepThreshold(float value)
    {
        if (GetDynamicsSDK() != nullptr)
            m_SleepThreshold = value;
    }
    void SetSolverIterations(int32_t value, int32_t& member)
    {
        if (GetDynamicsSDK() != nullptr)
            member = value < 1 ? 1 : (value > 255 ? 255 : value);
    }
    void SetClothValue(float value, float& member)
    {
        if (GetDynamicsSDK() != nullptr)
            member = value;
    }

    bool m_KitMessages = true;
    bool m_InterpolationEnabled = false;
};

// The manager of slot 9, or null.
PhysicsManager* GetPhysicsManagerPtr();

namespace physics_detail
{
// Reading kinds read into a temporary that apply stores (the tolerant read only when the field is
// stored); the other kinds visit the member itself.
template<typename TransferFunction, typename T, typename Apply>
void TransferThrough(TransferFunction& transfer, T& member, const char* name, Apply apply)
{
    if constexpr (TransferFunction::IsReading())
    {
        T value = member;
        transfer.Transfer(value, name);
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        {
            if (!transfer.LastFieldWasRead())
                return;
        }
        apply(value);
    }
    else
        transfer.Transfer(member, name);
}
} // namespace physics_detail

template<typename TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    using physics_detail::TransferThrough;
    transfer.SetVersion(13);
    Super::Transfer(transfer);
    constexpr bool kTolerant = std::is_same_v<TransferFunction, SafeBinaryRead>;
    // The stored version, asked while the object's own node is the current one.
    int32_t stored = 13;
    if constexpr (kTolerant)
        for (int32_t version = 1; version <= 13; ++version)
            if (transfer.IsVersion(version))
                stored = version;
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    TransferThrough(transfer, m_SleepThreshold, "m_SleepThreshold", [&](float v) { SetSleepThreshold(v); });
    TransferThrough(transfer, m_DefaultContactOffset, "m_DefaultContactOffset", [&](float v) { SetDefaultContactOffset(v); });
    TransferThrough(
        transfer, m_DefaultSolverIterations, "m_DefaultSolverIterations", [&](int32_t v) { SetSolverIterations(v, m_DefaultSolverIterations); });
    TransferThrough(transfer, m_DefaultSolverVelocityIterations, "m_DefaultSolverVelocityIterations", [&](int32_t v) {
        SetSolverIterations(v, m_DefaultSolverVelocityIterations);
    });
    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    if constexpr (kTolerant)
    {
        if (stored == 1)
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        else
            transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    }
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    TransferThrough(
        transfer, m_ClothInterCollisionDistance, "m_ClothInterCollisionDistance", [&](float v) { SetClothValue(v, m_ClothInterCollisionDistance); });
    TransferThrough(transfer, m_ClothInterCollisionStiffness, "m_ClothInterCollisionStiffness", [&](float v) {
        SetClothValue(v, m_ClothInterCollisionStiffness);
    });
    if constexpr (kTolerant)
    {
        if (stored == 3)
        {
            bool pcm = false;
            transfer.Transfer(pcm, "m_EnablePCM");
            m_ContactsGeneration = pcm ? 1 : 0;
        }
        else
            transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
    }
    else
        transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    if constexpr (kTolerant)
    {
        if (stored <= 7)
            m_AutoSyncTransforms = true;
    }
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Transfer(m_ReuseCollisionCallbacks, "m_ReuseCollisionCallbacks");
    transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle");
    transfer.Align();
    transfer.Transfer(m_ClothGravity, "m_ClothGravity");
    transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
    transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
    transfer.Transfer(m_WorldBounds, "m_WorldBounds");
    transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");
    transfer.Transfer(m_FrictionType, "m_FrictionType");
    transfer.Transfer(m_EnableEnhancedDeterminism, "m_EnableEnhancedDeterminism");
    transfer.Transfer(m_EnableUnifiedHeightmaps, "m_EnableUnifiedHeightmaps");
    transfer.Align();
    if constexpr (kTolerant)
    {
        if (stored <= 10)
            m_DefaultMaxAngularSpeed = 7.0f;
        else if (stored == 11 || stored == 12)
            transfer.Transfer(m_DefaultMaxAngularSpeed, "m_DefaultMaxAngluarSpeed");
        else
            transfer.Transfer(m_DefaultMaxAngularSpeed, "m_DefaultMaxAngularSpeed");
    }
    else
        transfer.Transfer(m_DefaultMaxAngularSpeed, "m_DefaultMaxAngularSpeed");
}
