/*
 * Keeps the global list of culling groups and the inputs set on each group. The registration
 * object supplies the functions that create and destroy the manager; a group enters the list in
 * its constructor and leaves it in its destructor, using the slot index stored in the group. The
 * setters store inputs and compute no bands or visibility.
 */
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
CullingGroupManager* s_Manager = nullptr;

void CreateCullingGroupManager(void*)
{
    s_Manager = VZ_NEW(CullingGroupManager, kMemCulling)(kMemCulling);
}

void DestroyCullingGroupManager(void*)
{
    VZ_DELETE(s_Manager, kMemCulling);
    s_Manager = nullptr;
}

StaticInitCleanupRegistration s_Registration(&CreateCullingGroupManager, &DestroyCullingGroupManager, 0);
}

CullingGroupManager* GetCullingGroupManager()
{
    return s_Manager;
}

CullingGroup::CullingGroup()
    : m_States(kMemCulling)
    , m_PreviousStates(kMemCulling)
    , m_Thresholds(kMemCulling)
{
    // A group constructed while there is no manager keeps index −1 and is not in the list that
    // culling walks.
    if (s_Manager != nullptr)
        s_Manager->AddCullingGroup(*this);
}

CullingGroup::~CullingGroup()
{
    // The pointer is null again after clean-up, so a group that outlives the manager skips the
    // removal.
    if (s_Manager != nullptr && m_ManagerIndex >= 0)
        s_Manager->RemoveCullingGroup(*this);
    m_ManagedObject.Release();
    m_SecondHandle.Release();
}

void CullingGroup::SetManagedObject(ScriptingObjectPtr object)
{
    m_ManagedObject.Release();
    m_ManagedObject = ManagedGCHandle();
    m_ManagedObject.AcquireStrong(object);
}

void CullingGroup::SetBoundingSpheres(const Vector4f* spheres, int32_t count)
{
    m_Spheres = spheres;
    m_SphereCount = spheres != nullptr && count > 0 ? count : 0;
    m_States.resize_uninitialized(size_t(m_SphereCount));
    m_PreviousStates.resize_uninitialized(size_t(m_SphereCount));
    // With both arrays at zero, earlier reports are forgotten: a sphere that is still visible is
    // reported again as a change from 00. Moving spheres within the caller's array needs no new
    // call.
    std::fill(m_States.begin(), m_States.end(), uint8_t(0));
    std::fill(m_PreviousStates.begin(), m_PreviousStates.end(), uint8_t(0));
}

void CullingGroup::SetDistanceThresholds(const float* thresholds, int32_t count)
{
    m_Thresholds.clear();
    for (int32_t i = 0; i < count; ++i)
        m_Thresholds.push_back(Vector4f(thresholds[i], thresholds[i], thresholds[i], thresholds[i]));
}

Vector4f CullingGroup::GetCurrentReferencePoint() const
{
    if (Transform* transform = m_ReferenceTransform.Get())
    {
        const Vector3f position = transform->GetPosition();
        return Vector4f(position.x, position.y, position.z, 0.0f);
    }
    return m_ReferencePoint;
}

CullingGroupManager::CullingGroupManager(MemLabelId label)
    : m_Groups(label)
{
}

void CullingGroupManager::AddCullingGroup(CullingGroup& group)
{
    group.m_ManagerIndex = int32_t(m_Groups.size());
    m_Groups.push_back(&group);
}

void CullingGroupManager::RemoveCullingGroup(CullingGroup& group)
{
    const int32_t index = group.m_ManagerIndex;
    if (index < 0 || index >= int32_t(m_Groups.size()) || m_Groups[index] != &group)
        return;
    CullingGroup* last = m_Groups.back();
    m_Groups[index] = last;
    last->m_ManagerIndex = index;
    m_Groups.pop_back();
    // Must stay last: when the removed group is itself the last one, the assignment through last
    // has just written its old index back.
    group.m_ManagerIndex = -1;
}
