/*
 * Feeds the UI into the engine's start-up and serves the two default UI materials.
 * RegisterUILibrary adds name tables and script bindings; the module table leads to
 * RegisterModule_UI, which hands over the requirement list, the start and end callbacks and the
 * address of the initialized flag. The material getters share one lookup, each with its own static
 * entry that holds the cached material.
 */
#include "Modules/UI/UIModule.h"
#include <iterator>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasAssetServices.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Modules/UI/EngineCanvasServices.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/Bindings/InternalCallsUI.gen.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
const ClassBinding kUIClasses[] = {
    {"CanvasGroup", &UI::CanvasGroup::RegisterClass},
    {"CanvasRenderer", &UI::CanvasRenderer::RegisterClass},
    {"Canvas", &UI::Canvas::RegisterClass},
};

const ModuleBinding kUIModules[] = {
    {"UI", &RegisterModule_UI},
};

// The unit's markers; of them only the overlay drawing is sampled.
ProfilerMarker s_LayoutMarker(kProfilerCategoryUILayout, "Layout", kProfilerMarkerFlagCounter);
ProfilerMarker s_RenderMarker(kProfilerCategoryUIRender, "Render", kProfilerMarkerFlagCounter);
ProfilerMarker s_RenderOverlaysMarker(kProfilerCategoryRender, "Canvas.RenderOverlays", kProfilerMarkerFlagCounter);
ProfilerMarker s_BuildBatchMarker(kProfilerCategoryRender, "Canvas.BuildBatch", kProfilerMarkerFlagCounter);
ProfilerMarker s_SyncTransformMarker(kProfilerCategoryRender, "CanvasRenderer.SyncTransform", kProfilerMarkerFlagCounter);
ProfilerMarker s_SyncWorldRectMarker(kProfilerCategoryRender, "CanvasRenderer.SyncWorldRect", kProfilerMarkerFlagCounter);
ProfilerMarker s_SyncClipRectMarker(kProfilerCategoryRender, "CanvasRenderer.SyncClipRect", kProfilerMarkerFlagCounter);

// The list keeps a pointer to these entries, so both are static: the reference handed out stays
// valid after the call.
ComponentRequirement s_UIRequirementEntries[1];
ComponentRequirementList s_UIRequirementList;
bool s_UIModuleInitialized = false;

// The render pipeline's default-material kinds of the two UI materials.
constexpr int32_t kPipelineDefaultUIMaterial = 4;
constexpr int32_t kPipelineDefaultUIETC1SupportedMaterial = 6;
// Hidden and never saved.
constexpr uint32_t kDefaultUIMaterialHideFlags = 61;

// One default material: what to ask the pipeline for, what to build otherwise, and the built
// result. Only the cached pointer changes after start-up.
struct DefaultUIMaterial
{
    int32_t pipelineKind;
    const char* shaderName;
    const char* materialName;
    PPtr<Material> cached;
};

DefaultUIMaterial s_DefaultUIMaterial = {kPipelineDefaultUIMaterial, "UI/Default", "Default UI Material", PPtr<Material>()};
DefaultUIMaterial s_ETC1SupportedUIMaterial = {
    kPipelineDefaultUIETC1SupportedMaterial, "UI/DefaultETC1", "ETC1 Supported UI Material", PPtr<Material>()};
Material* GetOrCreateDefaultUIMaterial(DefaultUIMaterial& entry)
{
    UI::CanvasAssetServices* services = UI::GetCanvasAssetServices();
    if (services != nullptr)
    {
        // Asked before the cache, so a pipeline material that appears later wins over one already
        // built here.
        if (Material* pipelineMaterial = services->GetRenderPipelineDefaultMaterial(entry.pipelineKind))
            return pipelineMaterial;
    }
    // An entry that resolves to nothing gives null here, and a new material is built below.
    if (Material* cached = entry.cached.Get())
        return cached;
    // Without services there is no lookup and the error shader is used. The result is cached
    // either way, so a shader that turns up later does not replace it.
    Shader* shader = services != nullptr ? services->FindShader(core::string(entry.shaderName, kMemString)) : nullptr;
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kDefaultUIMaterialHideFlags);
    // A failed creation leaves the cache as it was, so the next call tries again.
    if (material == nullptr)
        return nullptr;
    entry.cached = material;
    material->SetName(entry.materialName);
    return material;
}
}

void RegisterUILibrary()
{
    AddClassBindings(kUIClasses, std::size(kUIClasses));
    AddModuleBindings(kUIModules, std::size(kUIModules));
    AddUIBindings();
}

const ComponentRequirementList& GetUIComponentRequirements()
{
    // Every call writes the same values, so references returned earlier still read the same pair.
    s_UIRequirementEntries[0] = {&UI::Canvas::GetClassTypeStatic(), &UI::RectTransform::GetClassTypeStatic()};
    s_UIRequirementList.entries = s_UIRequirementEntries;
    s_UIRequirementList.count = std::size(s_UIRequirementEntries);
    return s_UIRequirementList;
}

namespace
{
// The module's start and end: its flag, and the canvas services over the engine's subsystems.
void InitializeUIModule(void* flag)
{
    ModuleSetInitializedFlag(flag);
    UI::InstallEngineCanvasServices();
}

void CleanupUIModule(void* flag)
{
    // The reverse of the start: the services go while the flag is still set, so the flag covers
    // the whole time they are installed.
    UI::RemoveEngineCanvasServices();
    ModuleClearInitializedFlag(flag);
}
}

void RegisterModule_UI()
{
    GetModuleRegistry().RegisterModule(
        GetUIComponentRequirements(), &ModuleEarlyNothing, &InitializeUIModule, &CleanupUIModule, &s_UIModuleInitialized);
}

bool IsUIModuleInitialized()
{
    return s_UIModuleInitialized;
}

ProfilerMarker& GetCanvasRenderOverlaysMarker()
{
    return s_RenderOverlaysMarker;
}

Material* GetDefaultUIMaterial()
{
    return GetOrCreateDefaultUIMaterial(s_DefaultUIMaterial);
}

Material* GetETC1SupportedUIMaterial()
{
    return GetOrCreateDefaultUIMaterial(s_ETC1SupportedUIMaterial);
}
