#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PreloadData.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char* kSlotClassNames[kManagerSlotCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "VuzadConnectSettings",
    "StreamingManager",
    "VFXManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

// Zero-initialised at program load: no manager, no type.
ManagerTable s_ManagerTable;

bool IsValidSlot(int32_t slot)
{
    return slot >= 0 && slot < kManagerSlotCount;
}

// The object with local file ID slot + 1 of the file, loaded when needed; null when it cannot be.
Object* LoadManagerObject(const char* path, int64_t localFileID)
{
    return PPtrBase::Resolve(GetPersistenceInterface().GetInstanceIDFromPathAndFileID(path, localFileID));
}
}

const char* ManagerTable::GetSlotClassName(int32_t slot)
{
    return IsValidSlot(slot) ? kSlotClassNames[slot] : "";
}

void ManagerTable::ResolveManagerTypes()
{
    for (const ClassType*& type : managerTypes)
        type = nullptr;
    static constexpr int32_t kResolveOrder[kManagerSlotCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                                 12, 13, 14, 15, 20, 21, 22, 23, 16, 17, 18, 19};
    for (int32_t slot : kResolveOrder)
        managerTypes[slot] = GetTypeManager().FindByName(kSlotClassNames[slot]);
}

ManagerTable& GetManagerContext()
{
    return s_ManagerTable;
}

Object* GetManagerFromTable(int32_t slot)
{
    return IsValidSlot(slot) ? s_ManagerTable.managers[slot] : nullptr;
}

Object* GetManagerPtrFromTable(int32_t slot)
{
    return GetManagerFromTable(slot);
}

bool IsManagerPresent(int32_t slot)
{
    return GetManagerFromTable(slot) != nullptr;
}

void SetManagerPtrInTable(int32_t slot, Object* manager)
{
    if (IsValidSlot(slot))
        s_ManagerTable.managers[slot] = manager;
}

Object* GetScriptingManager()
{
    return GetManagerFromTable(kScriptingManagerSlot);
}

core::string LoadGlobalManagersNoGraphics(const char* path)
{
    static constexpr int32_t kSlots[] = {
        kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot, kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot};
    for (int32_t slot : kSlots)
    {
        // A slot whose class is not part of the system never receives a manager.
        const ClassType* type = s_ManagerTable.managerTypes[slot];
        if (type == nullptr)
            continue;
        Object* manager = LoadManagerObject(path, slot + 1);
        SetManagerPtrInTable(slot, manager);
        if (manager == nullptr || !manager->IsDerivedFrom(*type))
            return FormatToString("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with "
                                  "mismatching\r\neditor and platform support versions.",
                                  kSlotClassNames[slot],
                                  slot);
    }
    return core::string();
}

core::string LoadGlobalManagers(const char* path, const char* assetsPath, int32_t mask)
{
    for (int32_t slot = 0; slot < kGlobalManagerSlotCount; ++slot)
        if ((static_cast<uint32_t>(mask) >> slot & 1) != 0 && s_ManagerTable.managerTypes[slot] != nullptr)
            SetManagerPtrInTable(slot, LoadManagerObject(path, slot + 1));

    Object* preloadObject = LoadManagerObject(assetsPath, 1);
    PreloadData* preload = preloadObject != nullptr && preloadObject->Is<PreloadData>() ? static_cast<PreloadData*>(preloadObject) : nullptr;
    if (preload == nullptr)
        return core::string("PreloadData is missing. It should always be there.");

    dynamic_array<InstanceID> preloadIDs(kMemTempAlloc);
    preloadIDs.reserve(preload->GetPreloadList().size());
    for (const PPtr<Object>& reference : preload->GetPreloadList())
        preloadIDs.push_back(reference.GetInstanceID());
    GetPersistenceInterface().LoadObjects(preloadIDs.data(), preloadIDs.size());

    if (GetPersistenceInterface().LoadFileCompletely(assetsPath) != 0)
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}
