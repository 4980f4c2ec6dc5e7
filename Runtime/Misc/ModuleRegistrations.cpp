// The registrations of the engine modules bound by name from the player library: the core and
// jobs modules, the empty first module, and the modules whose libraries are not built yet, which
// hand in their requirement lists and hooks only.
#include <iterator>
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/ModuleRegistry.h"

namespace
{
// A pair of class names of the class table; null names a class this system never registers.
struct RequirementNames
{
    const char* type;
    const char* requiredType;
};

constexpr RequirementNames kCoreRequirements[] = {
    {"Camera", "Transform"},
    {"FlareLayer", "Camera"},
    {nullptr, "Transform"},
    {"TrailRenderer", "Transform"},
    {"LineRenderer", "Transform"},
    {"Renderer", "Transform"},
    {"Light", "Transform"},
    {"Light", "Transform"},
    {"MeshFilter", "Transform"},
    {nullptr, "Transform"},
    {nullptr, "Transform"},
    {"MeshRenderer", "Transform"},
    {"GUIElement", "Transform"},
    {nullptr, "Transform"},
    {"GUILayer", "Camera"},
    {"SpriteRenderer", "Transform"},
    {"SpriteRenderer", "Transform"},
    {nullptr, "Transform"},
};

constexpr RequirementNames kAnimationRequirements[] = {
    {nullptr, "Transform"},
    {nullptr, "Transform"},
    {nullptr, "Transform"},
    {nullptr, "Transform"},
    {nullptr, "Transform"},
    {nullptr, "Transform"},
};

constexpr RequirementNames kAudioRequirements[] = {
    {"AudioListener", "Transform"},
    {"AudioSource", "Transform"},
    {nullptr, "Transform"},
    {nullptr, "AudioBehaviour"},
    {nullptr, "AudioBehaviour"},
    {nullptr, "AudioBehaviour"},
    {nullptr, "AudioBehaviour"},
    {nullptr, "AudioBehaviour"},
    {nullptr, "AudioBehaviour"},
};

constexpr RequirementNames kParticleSystemRequirements[] = {
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {nullptr, "Transform"},
};

constexpr RequirementNames kPhysicsRequirements[] = {
    {"Rigidbody", "Transform"},
    {"Collider", "Transform"},
    {nullptr, "Transform"},
    {"MeshCollider", "Transform"},
    {nullptr, "Transform"},
    {"BoxCollider", "Transform"},
    {nullptr, "Transform"},
    {nullptr, "Rigidbody"},
    {nullptr, "Rigidbody"},
    {nullptr, "Rigidbody"},
    {nullptr, "Rigidbody"},
    {nullptr, "Rigidbody"},
    {nullptr, "Rigidbody"},
    {nullptr, "Rigidbody"},
};

// Twelve of the unregistered types need both a transform and a 2D body: one pair each.
#define VZ_NEEDS_TRANSFORM_AND_BODY_2D                                                                                                               \
    {nullptr, "Transform"},                                                                                                                          \
    {                                                                                                                                                \
        nullptr, "Rigidbody2D"                                                                                                                       \
    }
constexpr RequirementNames kPhysics2DRequirements[] = {
    {"Rigidbody2D", "Transform"},   {nullptr, "Transform"},         {nullptr, "Transform"},         {nullptr, "Transform"},
    {nullptr, "Transform"},         {nullptr, "Transform"},         {nullptr, "Transform"},         VZ_NEEDS_TRANSFORM_AND_BODY_2D,
    VZ_NEEDS_TRANSFORM_AND_BODY_2D, VZ_NEEDS_TRANSFORM_AND_BODY_2D, VZ_NEEDS_TRANSFORM_AND_BODY_2D, VZ_NEEDS_TRANSFORM_AND_BODY_2D,
    VZ_NEEDS_TRANSFORM_AND_BODY_2D, VZ_NEEDS_TRANSFORM_AND_BODY_2D, VZ_NEEDS_TRANSFORM_AND_BODY_2D, VZ_NEEDS_TRANSFORM_AND_BODY_2D,
    VZ_NEEDS_TRANSFORM_AND_BODY_2D, VZ_NEEDS_TRANSFORM_AND_BODY_2D, VZ_NEEDS_TRANSFORM_AND_BODY_2D, {nullptr, "Rigidbody2D"},
};
#undef VZ_NEEDS_TRANSFORM_AND_BODY_2D

constexpr RequirementNames kTextRenderingRequirements[] = {
    {nullptr, "Transform"},
    {nullptr, "Transform"},
    {nullptr, "MeshRenderer"},
};

constexpr RequirementNames kVideoRequirements[] = {
    {"VideoPlayer", "Transform"},
};

static_assert(std::size(kCoreRequirements) == 18 && std::size(kAnimationRequirements) == 6 && std::size(kAudioRequirements) == 9 &&
              std::size(kParticleSystemRequirements) == 4 && std::size(kPhysicsRequirements) == 14 && std::size(kPhysics2DRequirements) == 32 &&
              std::size(kTextRenderingRequirements) == 3 && std::size(kVideoRequirements) == 1);

// The record of the classes this system never registers: it never gets a runtime type index.
const ClassType s_NeverRegisteredClass;

// The registered record of the class, else its placeholder (no runtime type index).
const ClassType* ResolveRequirementClass(const char* className)
{
    if (className == nullptr)
        return &s_NeverRegisteredClass;
    const ClassID classID = FindClassRegistration(className)->classID;
    if (const ClassType* type = FindClassTypeByClassID(classID))
        return type;
    return GetTypeManager().GetOrCreateUnregisteredType(classID);
}

// One module's list: its pairs by name, the pairs of class records filled from them on every read.
template<size_t Count>
struct RequirementTable
{
    const RequirementNames (&names)[Count];
    ComponentRequirement entries[Count];
    ComponentRequirementList list;

    const ComponentRequirementList& Read()
    {
        for (size_t i = 0; i < Count; ++i)
            entries[i] = {ResolveRequirementClass(names[i].type), ResolveRequirementClass(names[i].requiredType)};
        list.entries = entries;
        list.count = Count;
        return list;
    }
};

RequirementTable<std::size(kCoreRequirements)> s_Core{kCoreRequirements, {}, {}};
RequirementTable<std::size(kAnimationRequirements)> s_Animation{kAnimationRequirements, {}, {}};
RequirementTable<std::size(kAudioRequirements)> s_Audio{kAudioRequirements, {}, {}};
RequirementTable<std::size(kParticleSystemRequirements)> s_ParticleSystem{kParticleSystemRequirements, {}, {}};
RequirementTable<std::size(kPhysicsRequirements)> s_Physics{kPhysicsRequirements, {}, {}};
RequirementTable<std::size(kPhysics2DRequirements)> s_Physics2D{kPhysics2DRequirements, {}, {}};
RequirementTable<std::size(kTextRenderingRequirements)> s_TextRendering{kTextRenderingRequirements, {}, {}};
RequirementTable<std::size(kVideoRequirements)> s_Video{kVideoRequirements, {}, {}};

// The modules without requirements each keep a record of their own, reset on every read.
enum EmptyListModule
{
    kEmptyImageConversion,
    kEmptyInputLegacy,
    kEmptyJSONSerialize,
    kEmptyScreenCapture,
    kEmptyTLS,
    kEmptyVuzadConnect,
    kEmptyVuzadWebRequest,
    kEmptyGameCenter,
    kEmptyIMGUI,
    kEmptyVuzadAnalytics,
    kEmptyJobs,
    kEmptyListModuleCount
};
ComponentRequirementList s_EmptyLists[kEmptyListModuleCount];

const ComponentRequirementList& ReadEmptyList(EmptyListModule module)
{
    s_EmptyLists[module].entries = nullptr;
    s_EmptyLists[module].count = 0;
    return s_EmptyLists[module];
}

bool s_CoreModuleInitialized = false;
bool s_JobsModuleInitialized = false;

// A module whose library is not built yet: its list and its hook, no other callback.
void RegisterListAndHook(const ComponentRequirementList& list)
{
    GetModuleRegistry().RegisterModuleListAndHook(list, &ModuleEarlyNothing);
}

template<const ComponentRequirementList& (*Getter)()>
void RegisterUnbuiltModule()
{
    RegisterListAndHook(Getter());
}
}

const ComponentRequirementList& GetCoreComponentRequirements()
{
    return s_Core.Read();
}
const ComponentRequirementList& GetAnimationComponentRequirements()
{
    return s_Animation.Read();
}
const ComponentRequirementList& GetAudioComponentRequirements()
{
    return s_Audio.Read();
}
const ComponentRequirementList& GetParticleSystemComponentRequirements()
{
    return s_ParticleSystem.Read();
}
const ComponentRequirementList& GetPhysicsComponentRequirements()
{
    return s_Physics.Read();
}
const ComponentRequirementList& GetPhysics2DComponentRequirements()
{
    return s_Physics2D.Read();
}
const ComponentRequirementList& GetTextRenderingComponentRequirements()
{
    return s_TextRendering.Read();
}
const ComponentRequirementList& GetVideoComponentRequirements()
{
    return s_Video.Read();
}
const ComponentRequirementList& GetImageConversionComponentRequirements()
{
    return ReadEmptyList(kEmptyImageConversion);
}
const ComponentRequirementList& GetInputLegacyComponentRequirements()
{
    return ReadEmptyList(kEmptyInputLegacy);
}
const ComponentRequirementList& GetJSONSerializeComponentRequirements()
{
    return ReadEmptyList(kEmptyJSONSerialize);
}
const ComponentRequirementList& GetScreenCaptureComponentRequirements()
{
    return ReadEmptyList(kEmptyScreenCapture);
}
const ComponentRequirementList& GetTLSComponentRequirements()
{
    return ReadEmptyList(kEmptyTLS);
}
const ComponentRequirementList& GetVuzadConnectComponentRequirements()
{
    return ReadEmptyList(kEmptyVuzadConnect);
}
const ComponentRequirementList& GetVuzadWebRequestComponentRequirements()
{
    return ReadEmptyList(kEmptyVuzadWebRequest);
}
const ComponentRequirementList& GetGameCenterComponentRequirements()
{
    return ReadEmptyList(kEmptyGameCenter);
}
const ComponentRequirementList& GetIMGUIComponentRequirements()
{
    return ReadEmptyList(kEmptyIMGUI);
}
const ComponentRequirementList& GetVuzadAnalyticsComponentRequirements()
{
    return ReadEmptyList(kEmptyVuzadAnalytics);
}

void RegisterModule_Core()
{
    GetModuleRegistry().RegisterModule(
        GetCoreComponentRequirements(), &ModuleEarlyNothing, &ModuleSetInitializedFlag, &ModuleClearInitializedFlag, &s_CoreModuleInitialized);
}

void RegisterModule_Jobs()
{
    GetModuleRegistry().RegisterModule(
        ReadEmptyList(kEmptyJobs), &ModuleEarlyNothing, &ModuleSetInitializedFlag, &ModuleClearInitializedFlag, &s_JobsModuleInitialized);
}

void RegisterEmptyModule() {}

void RegisterModule_ImageConversion()
{
    RegisterUnbuiltModule<&GetImageConversionComponentRequirements>();
}
void RegisterModule_JSONSerialize()
{
    GetModuleRegistry().RegisterModule(
        GetJSONSerializeComponentRequirements(), &ModuleEarlyNothing, &InitializeJSONSerializeModule, &CleanupJSONSerializeModule, nullptr);
}
void RegisterTLSModuleEarly()
{
    RegisterBoundModule(kTLSModuleName);
}

bool IsCoreModuleInitialized()
{
    return s_CoreModuleInitialized;
}

bool IsJobsModuleInitialized()
{
    return s_JobsModuleInitialized;
}
