/*
 * Owns the process's one EnlightenRuntimeManager and connects it to the engine's player loop,
 * graphics caps callback, light manager and output queries. InitializeEnlightenRuntime makes the
 * manager and installs the hooks; CleanupEnlightenRuntime takes them out again around deleting it.
 * Hooks defined here look up s_Manager when they run and do nothing useful without one, so a null
 * pointer is a normal state.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntime.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/Enlighten/AlbedoUpdate.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugView.h"
#include "Runtime/GI/Enlighten/SceneLights.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"

namespace
{
constexpr uint32_t kSharedExponentGraphicsFormat = 73;
constexpr int32_t kSharedExponentTextureFormat = 22;
constexpr int32_t kRGBA32TextureFormat = 4;

EnlightenRuntimeManager* s_Manager = nullptr;

bool IsRealtimeGIOutputReady()
{
    return s_Manager != nullptr && s_Manager->IsOutputReady() != 0;
}

int32_t EnlightenRuntimeStep()
{
    return FindPlayerLoopStep("PostLateUpdate/EnlightenRuntimeUpdate");
}
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_Manager;
}

// Can run before a manager exists: the format is stored globally either way, and a present manager
// is told at once.
void SelectIrradianceFormat()
{
    const int32_t format =
        GetGraphicsCaps().IsFormatSupported(kSharedExponentGraphicsFormat, 0, 0) ? kSharedExponentTextureFormat : kRGBA32TextureFormat;
    SetRealtimeGIOutputFormat(format);
    if (s_Manager != nullptr)
        s_Manager->SetIrradianceFormat(format);
}

void EnlightenRuntimeUpdateCallback()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

void InitializeEnlightenRuntime()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = VZ_NEW(EnlightenRuntimeManager, kMemGI)();
    s_Manager->SetSystemAlbedoUpdate(&UpdateSystemAlbedo);
    SetIEnlighten(s_Manager);
    // Cleanup leaves this registration in place, so initialising again after a cleanup must not
    // add a second one.
    if (!GlobalCallbacks::playerQuitting.IsRegistered(&CleanupEnlightenRuntime))
        GlobalCallbacks::playerQuitting.Register(&CleanupEnlightenRuntime);
    const int32_t step = EnlightenRuntimeStep();
    if (step >= 0)
        GetPlayerLoopCallbacks().stepFunctions[step] = &EnlightenRuntimeUpdateCallback;
    GlobalCallbacks::Get().graphicsCapsInitialized.Register(&SelectIrradianceFormat);
    SetRealtimeGIOutputReadyQuery(&IsRealtimeGIOutputReady);
    InstallGIDebugViewHook();
    if (LightManager* lights = GetLightManagerPtr())
        lights->AddListener(&s_Manager->GetSceneLights());
}

void CleanupEnlightenRuntime()
{
    if (s_Manager == nullptr)
        return;
    if (LightManager* lights = GetLightManagerPtr())
        lights->RemoveListener(&s_Manager->GetSceneLights());
    SetRealtimeGIOutputReadyQuery(nullptr);
    RemoveGIDebugViewHook();
    const int32_t step = EnlightenRuntimeStep();
    // Cleared only while the slot still holds this callback, so one installed by other code stays.
    if (step >= 0 && GetPlayerLoopCallbacks().stepFunctions[step] == &EnlightenRuntimeUpdateCallback)
        GetPlayerLoopCallbacks().stepFunctions[step] = nullptr;
    if (GetIEnlighten() == s_Manager)
        SetIEnlighten(nullptr);
    EnlightenRuntimeManager* manager = s_Manager;
    // Cleared before the delete, so anything that asks for the manager while it is being destroyed
    // gets null and not a half-destroyed object.
    s_Manager = nullptr;
    VZ_DELETE(manager, kMemGI);
    GlobalCallbacks::Get().graphicsCapsInitialized.Unregister(&SelectIrradianceFormat);
}
