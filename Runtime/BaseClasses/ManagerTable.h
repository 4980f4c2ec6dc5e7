#pragma once
// The manager table: 24 manager slots reached by index, 20 project-wide managers (0-19) and 4
// per-scene managers (20-23), each with the ClassType its manager must be of (null when the
// class is not part of the system, so the slot never receives a manager). Main thread.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

class Object;
struct ClassType;

enum ManagerSlot : int32_t
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kScriptingManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNavMeshProjectSettingsSlot = 13,
    kPhysics2DSettingsSlot = 14,
    kClusterInputManagerSlot = 15,
    kRuntimeInitializeOnLoadManagerSlot = 16,
    kVuzadConnectSettingsSlot = 17,
    kStreamingManagerSlot = 18,
    kVFXManagerSlot = 19,
    kGlobalManagerSlotCount = 20,
    kOcclusionCullingSettingsSlot = 20,
    kRenderSettingsSlot = 21,
    kLightmapSettingsSlot = 22,
    kNavMeshSettingsSlot = 23,
    kManagerSlotCount = 24,
};

struct ManagerTable
{
    Object* managers[kManagerSlotCount];
    const ClassType* managerTypes[kManagerSlotCount];

    // The class name of a slot's manager.
    static const char* GetSlotClassName(int32_t slot);
    // Each slot's type becomes the registered class of its name (exact case), null when absent.
    // Once, after the type registry is numbered and before any manager is loaded.
    void ResolveManagerTypes();
};

ManagerTable& GetManagerContext();
Object* GetManagerFromTable(int32_t slot);
Object* GetManagerPtrFromTable(int32_t slot);
bool IsManagerPresent(int32_t slot);
void SetManagerPtrInTable(int32_t slot, Object* manager);
// The scripting manager, null while the scripting runtime is not up.
Object* GetScriptingManager();

// Start-up loading of the project-wide managers from the global manager file. Both return an
// error text, empty on success; they do not log.
core::string LoadGlobalManagersNoGraphics(const char* path);
// Loads the managers of the slots whose mask bit is set, the preload data (object 1 of the
// assets file) with its preload list, then the whole assets file.
core::string LoadGlobalManagers(const char* path, const char* assetsPath, int32_t mask);
