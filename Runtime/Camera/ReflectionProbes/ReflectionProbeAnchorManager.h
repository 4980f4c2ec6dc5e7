#pragma once
// Renderers may name another transform as their reflection-probe anchor. The anchor manager keeps
// each anchor's world position up to date through the transform change dispatch (position and
// hierarchy changes) and answers which box, and which probe when the anchor carries a cube
// reflection probe, a renderer's probe lookup uses. Main thread.
#include <cstdint>
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Containers/hash_set.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/InstanceID.h"

class ReflectionProbe;
class Transform;
struct TransformAccess;

struct AnchorEntry
{
    int32_t pending = 1; // 1 while waiting in the pending set
    int32_t refCount = 0;
    Vector3f position{0, 0, 0};
};

class ReflectionProbeAnchorManager
{
public:
    ReflectionProbeAnchorManager();
    ~ReflectionProbeAnchorManager();

    // A renderer starts or stops using the transform (0 is ignored) as its anchor.
    void AddAnchorReference(InstanceID transformID);
    void RemoveAnchorReference(InstanceID transformID);
    // Resolves pending anchors and takes the positions of moved ones.
    void UpdateAnchors();
    // The transforms whose hierarchy changed wait to be resolved again.
    void OnAnchorHierarchyChanged(const TransformAccess* transforms, size_t count);

    Vector3f GetAnchorPosition(InstanceID transformID) const;
    bool IsAnchorRegistered(InstanceID transformID) const;
    const AnchorEntry* FindEntry(InstanceID transformID) const;
    // The renderer's probe box, probe index and importance (-1 and -1 but for a cube probe on the
    // anchor's game object that is listed); returns that probe or null.
    ReflectionProbe* GetAnchorProbeData(Transform* anchor, const AABB& rendererBounds, AABB& box, int16_t& probeIndex, int16_t& importance) const;

private:
    static void Resolve(Transform& transform, AnchorEntry& entry);
    static void SetInterest(Transform& transform, bool interested);

    hash_set<InstanceID> m_Pending;
    hash_map<InstanceID, AnchorEntry> m_Anchors;
};

void CreateReflectionProbeAnchorManager();
void DestroyReflectionProbeAnchorManager();
ReflectionProbeAnchorManager* GetReflectionProbeAnchorManager();
