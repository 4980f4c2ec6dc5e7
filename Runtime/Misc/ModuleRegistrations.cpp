// The fixed module list and the registrations of the core and jobs modules.
#include <iterator>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/ModuleRegistry.h"

namespace
{
// The classes of the core table by class ID; kNeverRegistered marks a class this system never
// registers.
constexpr ClassID kNeverRegistered = -1;
constexpr ClassID kTransform = 4;
constexpr ClassID kCamera = 20;
constexpr ClassID kMeshRenderer = 23;
constexpr ClassID kRenderer = 25;
constexpr ClassID kMeshFilter = 33;
constexpr ClassID kGUILayer = 92;
constexpr ClassID kTrailRenderer = 96;
constexpr ClassID kLight = 108;
constexpr ClassID kLineRenderer = 120;
constexpr ClassID kFlareLayer = 124;
constexpr ClassID kGUIElement = 133;
constexpr ClassID kSpriteRenderer = 212;

struct CoreRequirement
{
    ClassID type;
    ClassID requiredType;
};

constexpr CoreRequirement kCoreRequirements[] = {
    {kCamera, kTransform},         {kFlareLayer, kCamera},         {kNeverRegistered, kTransform},
    {kTrailRenderer, kTransform},  {kLineRenderer, kTransform},    {kRenderer, kTransform},
    {kLight, kTransform},          {kLight, kTransform},           {kMeshFilter, kTransform},
    {kNeverRegistered, kTransform}, {kNeverRegistered, kTransform}, {kMeshRenderer, kTransform},
    {kGUIElement, kTransform},     {kNeverRegistered, kTransform}, {kGUILayer, kCamera},
    {kSpriteRenderer, kTransform}, {kSpriteRenderer, kTransform},  {kNeverRegistered, kTransform},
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
const ClassType* ResolveRequirementClass(ClassID classID)
{
    if (classID == kNeverRegistered)
        return &s_NeverRegisteredClass;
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

void RegisterAllModules()
{
    RegisterModule_Core();
}

void RegisterModule_Core()
{
    GetModuleRegistry().RegisterModule(GetCoreComponentRequirements(), &ModuleEarlyNothing, &ModuleSetInitializedFlag,
                                       &ModuleClearInitializedFlag, &s_CoreModuleInitialized);
}

void RegisterModule_Jobs()
{
    s_JobsRequirementList.entries = nullptr;
    s_JobsRequirementList.count = 0;
    GetModuleRegistry().RegisterModule(s_JobsRequirementList, &ModuleEarlyNothing, &ModuleSetInitializedFlag,
                                       &ModuleClearInitializedFlag, &s_JobsModuleInitialized);
}

bool IsCoreModuleInitialized()
{
    return s_CoreModuleInitialized;
}

bool IsJobsModuleInitialized()
{
    return s_JobsModuleInitialized;
}
