/*
 * Plugs the player's classes, modules, internal calls and a few callbacks into tables and hooks
 * that belong to other parts of the engine. RegisterEngineLibraries drives the whole start-up
 * registration and reaches the player's share last, through RegisterPlayerLibrary. That function
 * hands over the two constant tables below, then function pointers, then the internal-call lists.
 * The lists sit in a function of their own so that they can also be added without the class and
 * module tables.
 */
#include "Runtime/Misc/PlayerLibrary.h"
#include <iterator>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/Export/Application/ApplicationBindings.h"
#include "Runtime/Export/Camera/CullingGroupExport.h"
#include "Runtime/Export/Rendering/SortingLayerBindings.h"
#include "Runtime/Export/SceneManager/SceneManagerExport.h"
#include "Runtime/Export/Services/RuntimeServiceBindings.h"
#include "Runtime/Export/Scripting/AsyncOperationExport.h"
#include "Runtime/Export/Scripting/ComponentExport.h"
#include "Runtime/Export/Scripting/GameObjectBindings.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Export/Scripting/RectTransformBindings.h"
#include "Runtime/Export/Scripting/TransformBindings.h"
#include "Runtime/Export/Animation/AnimatorBindings.h"
#include "Runtime/Export/Time/TimeBindings.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/InputLegacyModule.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"
#include "Runtime/PluginInterface/ShaderCompilerExtension.h"
#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/Bindings/InternalCallsJSONSerialize.gen.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/ScriptingLibrary.h"

namespace
{
// Rows hold the address of each class's static RegisterClass, so building the table runs no
// registration. The row count is taken with std::size (7 here), so a new class needs just a new
// row.
const ClassBinding kPlayerClasses[] = {
    {"PlayerSettings", &PlayerSettings::RegisterClass},
    {"TimeManager", &TimeManager::RegisterClass},
    {"InputManager", &InputManager::RegisterClass},
    {"DelayedCallManager", &DelayedCallManager::RegisterClass},
    {"BuildSettings", &BuildSettings::RegisterClass},
    {"ResourceManager", &ResourceManager::RegisterClass},
    {"RuntimeInitializeOnLoadManager", &RuntimeInitializeOnLoadManager::RegisterClass},
};

// The jobs row takes its name from a shared constant, so a rename there reaches this table too.
const ModuleBinding kPlayerModules[] = {
    {"", &RegisterEmptyModule},
    {"Core", &RegisterModule_Core},
    {"InputLegacy", &RegisterModule_InputLegacy},
    {"ImageConversion", &RegisterModule_ImageConversion},
    {"JSONSerialize", &RegisterModule_JSONSerialize},
    {"ScreenCapture", &RegisterModule_ScreenCapture},
    {kJobsModuleName, &RegisterModule_Jobs},
};

// The deferred paths' light meshes from the built-in resources.
Mesh* FindBuiltinMesh(const char* name)
{
    // The manager is looked up on every call, so this function can be installed before the manager
    // exists. Until then the result is null, which the caller has to expect.
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    // The static_cast checks nothing at run time; it relies on the Mesh type passed to
    // GetResource, so the two must change together.
    return resources != nullptr ? static_cast<Mesh*>(resources->GetResource(&Mesh::GetClassTypeStatic(), name)) : nullptr;
}
}

void RegisterPlayerLibrary()
{
    AddClassBindings(kPlayerClasses, std::size(kPlayerClasses));
    AddModuleBindings(kPlayerModules, std::size(kPlayerModules));
    // Both setters receive a function's address, not a result: no color space is read and no mesh
    // is looked up in these two lines.
    SetActiveColorSpaceQuery(&GetActiveColorSpace);
    SetDeferredBuiltinMeshQuery(&FindBuiltinMesh);
    InstallShaderCompilerExtensionQueries();
    AddPlayerInternalCallBindings();
}

void AddPlayerInternalCallBindings()
{
    // A new binding list belongs here rather than in RegisterPlayerLibrary, or callers that use
    // this function alone would miss it.
    AddAnimatorBindings();
    AddInputManagerBindings();
    AddTimeBindings();
    AddApplicationBindings();
    AddSceneManagerBindings();
    AddSortingLayerBindings();
    AddUnloadUnusedAssetsBindings();
    AddResourcesBindings();
    AddBuiltinResourceBindings();
    AddGameObjectExportBindings();
    AddComponentExportBindings();
    AddTransformBindings();
    AddRectTransformBindings();
    AddGameObjectBindings();
    AddAsyncOperationExportBindings();
    AddCullingGroupExportBindings();
    AddRuntimeServiceBindings();
    AddScreenCaptureBindings();
    AddJSONSerializeBindings();
}

void RegisterEngineLibraries()
{
    RegisterObjectModelLibrary();
    RegisterScriptingLibrary();
    RegisterPlayerLibrary();
}
