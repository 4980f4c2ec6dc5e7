#include "Runtime/SceneManager/VuzadScene.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/PathNameUtility.h"

VuzadScene::VuzadScene(MemLabelId label, core::string_ref path, core::string_ref sharedAssetsPath, const GUID& guid, int32_t buildIndex)
    : m_Label(label)
    , m_Handle(Object::AllocateInstanceID())
    , m_Path(path, kMemString)
    , m_Name(DeletePathNameExtension(GetLastPathNameComponent(path)))
    , m_SharedAssetsPath(sharedAssetsPath, kMemString)
    , m_Guid(guid)
    , m_BuildIndex(buildIndex)
    , m_OwnedObjects(kMemDynamicArray)
{
}

VuzadScene::~VuzadScene()
{
    DetachRoots();
}

VuzadScene* VuzadScene::Create(MemLabelId label, core::string_ref path, core::string_ref sharedAssetsPath, int32_t buildIndex)
{
    return VZ_NEW(VuzadScene, label)(label, path, sharedAssetsPath, GUID(), buildIndex);
}

void VuzadScene::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label = m_Label;
    VZ_DELETE(this, label);
}

void VuzadScene::AddRootToScene(Transform& transform)
{
    m_Roots.push_back(transform.GetSceneRootNode());
    transform.SetSceneInternal(this);
}

void VuzadScene::RemoveRootFromScene(Transform& transform)
{
    transform.GetSceneRootNode().RemoveFromList();
    transform.SetSceneInternal(nullptr);
}

void VuzadScene::DetachRoots()
{
    while (List<Transform>::Node* node = m_Roots.first())
    {
        node->RemoveFromList();
        node->GetOwner()->SetSceneInternal(nullptr);
    }
}

InstanceID VuzadScene::GetLevelManagerID(int32_t slot) const
{
    const int32_t index = slot - kFirstLevelManagerSlot;
    return index >= 0 && index < kLevelManagerCount ? m_LevelManagers[index] : kInstanceIDNone;
}

Object* VuzadScene::GetLevelManager(int32_t slot) const
{
    const InstanceID id = GetLevelManagerID(slot);
    return id != kInstanceIDNone ? FindRegisteredObject(id) : nullptr;
}

void VuzadScene::RegisterLevelManagers(const AwakeFromLoadQueue* awakeGroups)
{
    const ManagerTable& table = GetManagerContext();
    for (InstanceID& manager : m_LevelManagers)
        manager = kInstanceIDNone;
    bool found[kLevelManagerCount] = {};

    for (int32_t i = 0; i < kLevelManagerCount && awakeGroups != nullptr; ++i)
    {
        const ClassType* type = table.managerTypes[kFirstLevelManagerSlot + i];
        if (type == nullptr)
            continue;
        for (const AwakeFromLoadQueue::Item& item : awakeGroups->GetQueue(AwakeFromLoadQueue::kManagerQueue))
        {
            if (item.type != type)
                continue;
            if (found[i])
            {
                VZ_REPORT(kModeError, "Multiple managers are loaded of type: %s", type->className);
                continue;
            }
            found[i] = true;
            const bool isLevelManager = item.object != nullptr && item.object->Is<LevelGameManager>();
            m_LevelManagers[i] = isLevelManager ? item.instanceID : kInstanceIDNone;
        }
    }

    for (int32_t i = 0; i < kLevelManagerCount; ++i)
    {
        const ClassType* type = table.managerTypes[kFirstLevelManagerSlot + i];
        if (type == nullptr || found[i])
            continue;
        Object* manager = Object::Produce(nullptr, type, kInstanceIDNone, kMemBaseObject, kCreateDefault);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
        manager->SetName(type->className);
        m_LevelManagers[i] = manager->GetInstanceID();
    }
}

void VuzadScene::ActivateLevelManagers()
{
    for (int32_t i = 0; i < kLevelManagerCount; ++i)
        if (Object* manager = GetLevelManager(kFirstLevelManagerSlot + i))
            SetManagerPtrInTable(kFirstLevelManagerSlot + i, manager);
}

void VuzadScene::DestroyLevelManagers()
{
    for (InstanceID& id : m_LevelManagers)
    {
        if (Object* manager = id != kInstanceIDNone ? FindRegisteredObject(id) : nullptr)
            DestroySingleObject(manager);
        id = kInstanceIDNone;
    }
}
