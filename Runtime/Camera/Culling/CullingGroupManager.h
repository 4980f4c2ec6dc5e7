#pragma once
// Culling groups: a script's own bounding spheres whose visibility to one camera and distance
// band from a reference point the engine keeps per sphere, reporting the changes to the script.
// The manager holds every live group; the computation and the event delivery run during each
// camera's culling (CullingGroupCulling). Main thread only: the manager has no lock.
#include <cstdint>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;
struct CullingParameters;

// A sphere's state byte: bit 7 visible to the target camera, bits 0 to 6 the distance band.
enum : uint8_t
{
    kCullingGroupVisible = 0x80,
    kCullingGroupBandMask = 0x7F,
};

// One change as the script receives it.
struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "the managed event record is 8 bytes");

class CullingGroup
{
public:
    // Registers the group with the manager.
    CullingGroup();
    // Leaves the manager and releases the state arrays and both managed handles.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The script's group that receives the events (held strongly; null: no receiver).
    void SetManagedObject(ScriptingObjectPtr object);
    ScriptingObjectPtr GetManagedObject() const { return m_ManagedObject.Resolve(); }
    // The spheres (centre x, y, z, radius each) are the caller's and must outlive their use; both
    // state arrays are sized to the count, every state 0.
    void SetBoundingSpheres(const Vector4f* spheres, int32_t count);
    // One threshold per band, compared with (distance to the centre)² − radius²; stored four
    // times each for the four-wide test.
    void SetDistanceThresholds(const float* thresholds, int32_t count);
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = Vector4f(point.x, point.y, point.z, 0.0f); }
    // When it resolves, its world position is the reference point.
    void SetReferenceTransform(PPtr<Transform> transform) { m_ReferenceTransform = transform; }
    void SetTargetCamera(InstanceID camera) { m_TargetCamera = camera; }
    // False: spheres beyond the last band are reported invisible.
    void SetKeepVisibleBeyondLastBand(bool keep) { m_KeepVisibleBeyondLastBand = keep; }

    InstanceID GetTargetCamera() const { return m_TargetCamera; }
    int32_t GetSphereCount() const { return m_SphereCount; }
    int32_t GetBandCount() const { return int32_t(m_Thresholds.size()); }
    uint8_t GetState(int32_t sphere) const { return m_States[sphere]; }
    uint8_t GetPreviousState(int32_t sphere) const { return m_PreviousStates[sphere]; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    // The reference point now: the transform's world position when it resolves.
    Vector4f GetCurrentReferencePoint() const;

private:
    friend class CullingGroupManager;
    friend struct CullingGroupCullingAccess;

    ManagedGCHandle m_ManagedObject;
    int32_t m_ManagerIndex = -1;
    InstanceID m_TargetCamera = kInstanceIDNone;
    const Vector4f* m_Spheres = nullptr;
    int32_t m_SphereCount = 0;
    dynamic_array<uint8_t> m_States;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector4f m_ReferencePoint{0, 0, 0, 0};
    PPtr<Transform> m_ReferenceTransform;
    dynamic_array<Vector4f> m_Thresholds;
    bool m_KeepVisibleBeyondLastBand = true;
    ManagedGCHandle m_SecondHandle;
};

class CullingGroupManager
{
public:
    explicit CullingGroupManager(MemLabelId label);

    void AddCullingGroup(CullingGroup& group);
    // The last group moves into the freed slot (order is not kept).
    void RemoveCullingGroup(CullingGroup& group);
    int32_t GetCount() const { return int32_t(m_Groups.size()); }
    CullingGroup* GetGroup(int32_t index) const { return m_Groups[index]; }

    // Once per camera cull, before the scene is culled: every group's states for this camera
    // (visibility only for the groups that target it, distance bands for all that have bands),
    // computed on jobs after the dependency, then the events of the groups that target it.
    void CullAndSendEvents(const CullingParameters& parameters, InstanceID cameraInstanceID, const JobFence& dependency);

private:
    dynamic_array<CullingGroup*> m_Groups;
};

// The global manager, made by the start-up pass; null before it and after the clean-up pass.
CullingGroupManager* GetCullingGroupManager();
