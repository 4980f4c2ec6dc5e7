#pragma once
// The physics settings (manager slot 9, stored at version 13): gravity, thresholds, iteration
// counts, the layer collision matrix, query switches, the region broadphase's world, and the
// registry of physics scenes by handle. Creating the class (InitializeClass) makes the kit and the
// default scene; its clean-up releases them. Main thread.
#include <type_traits>
#include <vector>
#include "Modules/Physics/PhysicsModule.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace physics_detail
{
enum class StoredReadProblem;
}

class GameObject;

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
    bool GetInterpolationEnabled() const { return m_InterpolationEnabled; }
    int32_t GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int32_t GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    void SetKitMessagesEnabled(bool enabled) { m_KitMessages = enabled; }
    // The kit's first material from the default material (0.6, 0.6, 0 when it names none).
    void RefreshDefaultMaterial();
    // Background work that must finish before kit objects are touched: each fence is completed in
    // the order added, then the list is emptied.
    void AddPendingJob(const JobFence& fence);
    void CompletePendingJobs();
    size_t GetPendingJobCount() const { return m_PendingJobs.size(); }

    // Collider problems reported as warnings (or errors) at the start of the next step; one
    // already queued for the collider with the same text moves to the front.
    void QueueColliderWarning(const char* message, Object& collider, bool warning);
    void ForgetColliderWarnings(const Object& collider);
    // Logs each pending entry once per text and object, then empties the list.
    void ReportPendingColliderWarnings();
    size_t GetPendingColliderWarningCount() const { return m_PendingWarnings.size(); }

    // The registry (the module's, outliving any manager object).
    static PhysicsSceneHandle CreatePhysicsScene();
    static void ReleasePhysicsScene(PhysicsSceneHandle handle);
    static bool IsDefaultPhysicsScene(PhysicsSceneHandle handle) { return handle == GetPhysicsModuleGlobals().defaultSceneHandle; }
    static PhysicsSceneHandle GetDefaultPhysicsSceneHandle() { return GetPhysicsModuleGlobals().defaultSceneHandle; }
    static PhysicsScene* GetPhysicsScene(PhysicsSceneHandle handle);
    // The physics scene of the game object's scene (the default one outside any scene).
    static PhysicsSceneHandle GetPhysicsSceneHandleForGameObject(GameObject& gameObject);
    static PhysicsScene* GetPhysicsSceneForGameObject(GameObject& gameObject);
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

    // One error naming this object for settings that could not be read completely.
    void ReportStoredReadProblem(physics_detail::StoredReadProblem problem) const;

    struct PendingWarning
    {
        core::string message;
        InstanceID collider;
        bool warning;
    };
    std::vector<PendingWarning> m_PendingWarnings; // the front first
    bool m_KitMessages = true;
    bool m_InterpolationEnabled = false;
    dynamic_array<JobFence> m_PendingJobs{kMemPhysics};
};

// The manager of slot 9, or null.
PhysicsManager* GetPhysicsManagerPtr();
// The manager's CompletePendingJobs (nothing without a manager); bodies, colliders, the step and
// the particle queries call it before they touch kit objects.
void CompletePhysicsPendingJobs();

namespace physics_detail
{
// What went wrong in a tolerant read of stored settings; the first problem is the one reported.
enum class StoredReadProblem
{
    kNone,
    kWrongType, // a field is stored with a type that cannot be converted
    kTruncated, // the stored data ends early
};

struct StoredReadState
{
    StoredReadProblem problem = StoredReadProblem::kNone;
    bool cut = false;
    void Note(StoredReadProblem found)
    {
        if (problem == StoredReadProblem::kNone)
            problem = found;
    }
};

// One field. The writing kinds visit the member; the reading kinds read into a temporary that
// apply stores. The tolerant read applies only a field that is stored with a usable type and lies
// wholly inside the data: a field of another type, the field the data ends in and every field
// after it keep their values, and the state notes why.
template<typename TransferFunction, typename T, typename Apply>
void TransferField(TransferFunction& transfer, T& member, const char* name, StoredReadState& state, Apply apply)
{
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (state.cut)
            return;
        T value = member;
        ConversionFunction converter = nullptr;
        const int found = transfer.BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &converter, false);
        if (found == SafeBinaryRead::kNotFound)
            return;
        bool usable = true;
        if (found > 0)
            SerializeTraits<T>::Transfer(value, transfer);
        else if (converter != nullptr)
            usable = converter(&value, transfer);
        else
            usable = false;
        transfer.EndTransfer();
        if (transfer.GetCachedReader().IsOutOfBounds())
        {
            state.cut = true;
            state.Note(StoredReadProblem::kTruncated);
            return;
        }
        if (!usable)
        {
            state.Note(StoredReadProblem::kWrongType);
            return;
        }
        apply(value);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        T value = member;
        transfer.Transfer(value, name);
        apply(value);
    }
    else
        transfer.Transfer(member, name);
}

template<typename TransferFunction, typename T>
void TransferField(TransferFunction& transfer, T& member, const char* name, StoredReadState& state)
{
    TransferField(transfer, member, name, state, [&member](const T& value) { member = value; });
}
} // namespace physics_detail

template<typename TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    using physics_detail::TransferField;
    transfer.SetVersion(13);
    Super::Transfer(transfer);
    constexpr bool kTolerant = std::is_same_v<TransferFunction, SafeBinaryRead>;
    physics_detail::StoredReadState state;
    // The stored version, asked while the object's own node is the current one.
    int32_t stored = 13;
    if constexpr (kTolerant)
        for (int32_t version = 1; version <= 13; ++version)
            if (transfer.IsVersion(version))
                stored = version;
    TransferField(transfer, m_Gravity, "m_Gravity", state);
    TransferField(transfer, m_DefaultMaterial, "m_DefaultMaterial", state);
    TransferField(transfer, m_BounceThreshold, "m_BounceThreshold", state);
    TransferField(transfer, m_SleepThreshold, "m_SleepThreshold", state, [&](float v) { SetSleepThreshold(v); });
    TransferField(transfer, m_DefaultContactOffset, "m_DefaultContactOffset", state, [&](float v) { SetDefaultContactOffset(v); });
    TransferField(transfer, m_DefaultSolverIterations, "m_DefaultSolverIterations", state, [&](int32_t v) {
        SetSolverIterations(v, m_DefaultSolverIterations);
    });
    TransferField(transfer, m_DefaultSolverVelocityIterations, "m_DefaultSolverVelocityIterations", state, [&](int32_t v) {
        SetSolverIterations(v, m_DefaultSolverVelocityIterations);
    });
    TransferField(transfer, m_QueriesHitBackfaces, "m_QueriesHitBackfaces", state);
    TransferField(transfer, m_QueriesHitTriggers, kTolerant && stored == 1 ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers", state);
    TransferField(transfer, m_EnableAdaptiveForce, "m_EnableAdaptiveForce", state);
    transfer.Align();
    TransferField(transfer, m_ClothInterCollisionDistance, "m_ClothInterCollisionDistance", state, [&](float v) {
        SetClothValue(v, m_ClothInterCollisionDistance);
    });
    TransferField(transfer, m_ClothInterCollisionStiffness, "m_ClothInterCollisionStiffness", state, [&](float v) {
        SetClothValue(v, m_ClothInterCollisionStiffness);
    });
    if (kTolerant && stored == 3)
    {
        bool pcm = false;
        TransferField(transfer, pcm, "m_EnablePCM", state);
        m_ContactsGeneration = pcm ? 1 : 0;
    }
    else
        TransferField(transfer, m_ContactsGeneration, "m_ContactsGeneration", state);
    transfer.Align();
    TransferField(transfer, m_LayerCollisionMatrix, "m_LayerCollisionMatrix", state);
    TransferField(transfer, m_AutoSimulation, "m_AutoSimulation", state);
    if (kTolerant && stored <= 7)
        m_AutoSyncTransforms = true;
    TransferField(transfer, m_AutoSyncTransforms, "m_AutoSyncTransforms", state);
    TransferField(transfer, m_ReuseCollisionCallbacks, "m_ReuseCollisionCallbacks", state);
    TransferField(transfer, m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle", state);
    transfer.Align();
    TransferField(transfer, m_ClothGravity, "m_ClothGravity", state);
    TransferField(transfer, m_ContactPairsMode, "m_ContactPairsMode", state);
    TransferField(transfer, m_BroadphaseType, "m_BroadphaseType", state);
    TransferField(transfer, m_WorldBounds, "m_WorldBounds", state);
    TransferField(transfer, m_WorldSubdivisions, "m_WorldSubdivisions", state);
    TransferField(transfer, m_FrictionType, "m_FrictionType", state);
    TransferField(transfer, m_EnableEnhancedDeterminism, "m_EnableEnhancedDeterminism", state);
    TransferField(transfer, m_EnableUnifiedHeightmaps, "m_EnableUnifiedHeightmaps", state);
    transfer.Align();
    if (kTolerant && stored <= 10)
        m_DefaultMaxAngularSpeed = 7.0f;
    else
        TransferField(transfer,
                      m_DefaultMaxAngularSpeed,
                      kTolerant && (stored == 11 || stored == 12) ? "m_DefaultMaxAngluarSpeed" : "m_DefaultMaxAngularSpeed",
                      state);
    if (state.problem != physics_detail::StoredReadProblem::kNone)
        ReportStoredReadProblem(state.problem);
}
