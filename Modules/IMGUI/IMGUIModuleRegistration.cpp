#include "Modules/IMGUI/IMGUIModuleRegistration.h"
#include <iterator>
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/Bindings/InternalCallsIMGUI.gen.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Hidden and never saved.
constexpr uint32_t kGUIMaterialHideFlags = 61;
constexpr uint32_t kGUIClipTextureHideFlags = 125;
constexpr int32_t kGUIClipTextureSize = 16;

// Registered, never begun.
ProfilerMarker s_RepaintMarker(kProfilerCategoryGUI, "GUI.Repaint", kProfilerMarkerFlagCounter);
ProfilerMarker s_ProcessEventsMarker(kProfilerCategoryGUI, "GUI.ProcessEvents", kProfilerMarkerFlagCounter);

bool s_IMGUIModuleInitialized = false;

class IMGUIModule : public IIMGUI
{
public:
    bool CallBehaviourGUI(const GUIBehaviourCallArguments& arguments, ObjectGUIState& state, ScriptingMethodPtr onGUI, InstanceID behaviour) override
    {
        return CallGUIBehaviour(arguments.display, state, arguments.layout, arguments.skinMode, onGUI, behaviour);
    }
    void AddGUIBehaviour(ManagerListNode& node) override
    {
        if (GUIManager* manager = GetGUIManagerPtr())
            manager->AddBehaviour(node);
    }
    ScriptingClassPtr GetGUIStyleClass() override { return GetIMGUIScriptingClasses().Class(kIMGUI_GUIStyle); }
    // The display mask the OnGUI method of the class declares; display 0 alone without one.
    int32_t GetGUIIdentifier(ScriptingClassPtr scriptClass) override
    {
        ScriptingObjectPtr type = scriptClass != nullptr ? ScriptingClassGetSystemTypeObject(scriptClass) : nullptr;
        if (type == nullptr)
            return 1;
        ScriptingExceptionPtr exception = nullptr;
        const int32_t mask = InvokeScriptingGetGUITargetAttrValue(type, "OnGUI", &exception);
        return exception != nullptr || mask == -1 ? 1 : mask;
    }
};

IMGUIModule* s_Module = nullptr;

struct GUIMaterial
{
    const char* shaderName;
    PPtr<Material> material;
};
GUIMaterial s_BlitMaterial = {"Hidden/Internal-GUITextureBlit", {}};
GUIMaterial s_BlendMaterial = {"Hidden/Internal-GUITextureClip", {}};
GUIMaterial s_TextMaterial = {"Hidden/Internal-GUITextureClipText", {}};
GUIMaterial s_RoundedRectMaterial = {"Hidden/Internal-GUIRoundedRect", {}};
PPtr<Texture2D> s_ClipTexture;
InstanceID s_DefaultSkin = kInstanceIDNone;
bool s_DefaultSkinLookedUp = false;

void SendQueuedEventsStep()
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SendQueuedEvents();
}

void RepaintDisplay(int32_t display)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->Repaint(display);
}

// No OnGUI runs from the scripting domain's unload until the runtime is up again.
void SuspendGUI()
{
    if (HaveGUIStates())
        GetGUIGlobalState().suspended = true;
}

void ResumeGUI()
{
    if (HaveGUIStates())
        GetGUIGlobalState().suspended = false;
}

void InstallHooks(bool install)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.stepFunctions[FindPlayerLoopStep("PreUpdate/IMGUISendQueuedEvents")] = install ? &SendQueuedEventsStep : nullptr;
    callbacks.displayGUIRender = install ? &RepaintDisplay : nullptr;
    GlobalCallbacks& global = GlobalCallbacks::Get();
    if (install)
    {
        global.beforeDomainUnload.Register(&SuspendGUI);
        global.scriptingRuntimeInitialized.Register(&ResumeGUI);
    }
    else
    {
        global.beforeDomainUnload.Unregister(&SuspendGUI);
        global.scriptingRuntimeInitialized.Unregister(&ResumeGUI);
    }
}

Material* GetOrCreateMaterial(GUIMaterial& entry)
{
    if (Material* material = entry.material.Get())
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(entry.shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kGUIMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    entry.material = material;
    if (&entry != &s_TextMaterial)
        material->SetFloat(FastPropertyName("_ManualTex2SRGB"), GetQueriedActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);
    GetGUIClipTexture();
    return material;
}

const ModuleBinding kIMGUIModules[] = {
    {"IMGUI", &RegisterModule_IMGUI},
};

void InitializeModuleCallback(void* flag)
{
    if (*static_cast<bool*>(flag))
        return;
    ModuleSetInitializedFlag(flag);
    InitializeIMGUIModule();
}

void CleanupModuleCallback(void* flag)
{
    if (!*static_cast<bool*>(flag))
        return;
    CleanupIMGUIModule();
    ModuleClearInitializedFlag(flag);
}
}

void RegisterIMGUILibrary()
{
    AddModuleBindings(kIMGUIModules, std::size(kIMGUIModules));
    AddIMGUIBindings();
}

void RegisterModule_IMGUI()
{
    GetModuleRegistry().RegisterModule(
        GetIMGUIComponentRequirements(), &ModuleEarlyNothing, &InitializeModuleCallback, &CleanupModuleCallback, &s_IMGUIModuleInitialized);
}

bool IsIMGUIModuleInitialized()
{
    return s_IMGUIModuleInitialized;
}

void InitializeIMGUIModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = VZ_NEW(IMGUIModule, kMemDefault)();
    SetIIMGUI(s_Module);
    InstallHooks(true);
    CreateGUIManager();
    CreateGUIStates();
}

void CleanupIMGUIModule()
{
    if (s_Module == nullptr)
        return;
    DestroyGUIStates();
    DestroyGUIManager();
    InstallHooks(false);
    for (GUIMaterial* entry : {&s_BlitMaterial, &s_BlendMaterial, &s_TextMaterial, &s_RoundedRectMaterial})
        entry->material = PPtr<Material>();
    s_ClipTexture = PPtr<Texture2D>();
    s_DefaultSkin = kInstanceIDNone;
    s_DefaultSkinLookedUp = false;
    SetIIMGUI(nullptr);
    VZ_DELETE(s_Module, kMemDefault);
    s_Module = nullptr;
}

Material* GetGUIBlitMaterial()
{
    return GetOrCreateMaterial(s_BlitMaterial);
}

Material* GetGUIBlendMaterial()
{
    return GetOrCreateMaterial(s_BlendMaterial);
}

Material* GetGUITextMaterial()
{
    return GetOrCreateMaterial(s_TextMaterial);
}

Material* GetGUIRoundedRectMaterial()
{
    return GetOrCreateMaterial(s_RoundedRectMaterial);
}

Texture2D* GetGUIClipTexture()
{
    if (Texture2D* texture = s_ClipTexture.Get())
        return texture;
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("VuzadGUIClip");
    texture->SetHideFlags(kGUIClipTextureHideFlags);
    if (!texture->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, 0, 1, 1))
        return nullptr;
    ImageReference image;
    if (texture->GetWritableImageReference(image, 0, 0))
        for (int32_t y = 0; y < kGUIClipTextureSize; ++y)
            for (int32_t x = 0; x < kGUIClipTextureSize; ++x)
            {
                const bool border = x == 0 || y == 0 || x == kGUIClipTextureSize - 1 || y == kGUIClipTextureSize - 1;
                image.GetRowPtr(y)[x] = border ? 0 : 255;
            }
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    texture->Apply(false, false);
    s_ClipTexture = texture;
    const float texel = 1.0f / float(kGUIClipTextureSize);
    GetGlobalPassContext().properties.SetTextureWithSize(TexturePropertyNames(FastPropertyName("_GUIClipTexture").index),
                                                         texture->GetTextureID(),
                                                         kGUIClipTextureSize,
                                                         kGUIClipTextureSize,
                                                         texel,
                                                         texel);
    return texture;
}

ScriptingObjectPtr GetDefaultGUISkin(int32_t)
{
    if (!s_DefaultSkinLookedUp)
    {
        s_DefaultSkinLookedUp = true;
        if (BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr())
            if (Object* skin = resources->GetResource(&MonoBehaviour::GetClassTypeStatic(), core::string("GameSkin/GameSkin.guiskin", kMemString)))
                s_DefaultSkin = skin->GetInstanceID();
    }
    Object* skin = s_DefaultSkin != kInstanceIDNone ? FindRegisteredObject(s_DefaultSkin) : nullptr;
    if (skin == nullptr)
    {
        ErrorString("Failed to find default skin in editor resources!");
        return nullptr;
    }
    return ScriptingWrapperFor(skin);
}

void SetDefaultGUISkin(InstanceID skin)
{
    s_DefaultSkin = skin;
    s_DefaultSkinLookedUp = true;
}
