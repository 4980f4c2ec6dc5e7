// The registrations of the core and jobs modules, bound by name from the player library.
#include <iterator>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/ModuleRegistry.h"

namespace
{
// A pair of class names of the class table; null names a class this system never registers.
struct CoreRequirement
{
    const char* type;
    const char* requiredType;
};

constexpr CoreRequirement kCoreRequirements[] = {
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
constexpr size_t kCoreRequirementCount = std::size(kCoreRequirements);

// The record of the classes this system never registers: it never gets a runtime type index.
const ClassType s_NeverRegisteredClass;

ComponentRequirement s_CoreRequirementEntries[kCoreRequirementCount];
ComponentRequirementList s_CoreRequirementList;
ComponentRequirementList s_JobsRequirementList;

bool s_CoreModuleInitialized = false;
bool s_JobsModuleInitialized = false;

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
}

const ComponentRequirementList& GetCoreComponentRequirements()
{
    for (size_t i = 0; i < kCoreRequirementCount; ++i)
    {
        s_CoreRequirementEntries[i].type = ResolveRequirementClass(kCoreRequirements[i].type);
        s_CoreRequirementEntries[i].requiredType = ResolveRequirementClass(kCoreRequirements[i].requiredType);
    }
    s_CoreRequirementList.entries = s_CoreRequirementEntries;
    s_CoreRequirementList.count = kCoreRequirementCount;
    return s_CoreRequirementList;
}

void RegisterModule_Core()
{
    GetModuleRegistry().RegisterModule(
        GetCoreComponentRequirements(), &ModuleEarlyNothing, &ModuleSetInitializedFlag, &ModuleClearInitializedFlag, &s_CoreModuleInitialized);
}

void RegisterModule_Jobs()
{
    s_JobsRequirementList.entries = nullptr;
    s_JobsRequirementList.count = 0;
    GetModuleRegistry().RegisterModule(
        s_JobsRequirementList, &ModuleEarlyNothing, &ModuleSetInitializedFlag, &ModuleClearInitializedFlag, &s_JobsModuleInitialized);
}

bool IsCoreModuleInitialized()
{
    return s_CoreModuleInitialized;
}

bool IsJobsModuleInitialized()
{
    return s_JobsModuleInitialized;
}
