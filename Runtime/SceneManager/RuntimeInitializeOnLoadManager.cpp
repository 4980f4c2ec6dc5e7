#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"

#include <iterator>

#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(RuntimeInitializeOnLoadManager)
VZ_IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

namespace
{
// The first-scene load mode of the scene loading operation.
constexpr int32_t kFirstSceneLoadMode = 2;

bool InRange(int32_t index, size_t count)
{
    return index >= 0 && size_t(index) < count;
}

typedef RuntimeInitializeOnLoadManager::MethodList RuntimeInitializeOnLoadManager::*MethodListMember;

// The ten lists in their stored order.
struct MethodListField
{
    MethodListMember member;
    const char* name;
};
const MethodListField kMethodLists[] = {
    {&RuntimeInitializeOnLoadManager::m_BeforeVuzadMethodExecutionOrders, "m_BeforeVuzadMethodExecutionOrders"},
    {&RuntimeInitializeOnLoadManager::m_AfterVuzadMethodExecutionOrders, "m_AfterVuzadMethodExecutionOrders"},
    {&RuntimeInitializeOnLoadManager::m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders"},
    {&RuntimeInitializeOnLoadManager::m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders"},
    {&RuntimeInitializeOnLoadManager::m_AfterAssembliesLoadedVuzadMethodExecutionOrders, "m_AfterAssembliesLoadedVuzadMethodExecutionOrders"},
    {&RuntimeInitializeOnLoadManager::m_AfterAssembliesLoadedMethodExecutionOrders, "m_AfterAssembliesLoadedMethodExecutionOrders"},
    {&RuntimeInitializeOnLoadManager::m_BeforeSplashScreenVuzadMethodExecutionOrders, "m_BeforeSplashScreenVuzadMethodExecutionOrders"},
    {&RuntimeInitializeOnLoadManager::m_BeforeSplashScreenMethodExecutionOrders, "m_BeforeSplashScreenMethodExecutionOrders"},
    {&RuntimeInitializeOnLoadManager::m_SubsystemRegistrationVuzadMethodExecutionOrders, "m_SubsystemRegistrationVuzadMethodExecutionOrders"},
    {&RuntimeInitializeOnLoadManager::m_SubsystemRegistrationMethodExecutionOrders, "m_SubsystemRegistrationMethodExecutionOrders"},
};

// By load type: the engine list, then the other list (indexes into kMethodLists).
constexpr int32_t kLoadTypeLists[][2] = {{1, 3}, {0, 2}, {4, 5}, {6, 7}, {8, 9}};
}

template<typename TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsVuzadClass, "m_IsVuzadClass");
    transfer.Align();
}

template<typename TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_AssemblyNames(kMemManager)
    , m_NamespaceNames(kMemManager)
    , m_ClassInfos(kMemManager)
    , m_ClassMethodInfos(kMemManager)
    , m_BeforeVuzadMethodExecutionOrders(kMemManager)
    , m_AfterVuzadMethodExecutionOrders(kMemManager)
    , m_BeforeMethodExecutionOrders(kMemManager)
    , m_AfterMethodExecutionOrders(kMemManager)
    , m_AfterAssembliesLoadedVuzadMethodExecutionOrders(kMemManager)
    , m_AfterAssembliesLoadedMethodExecutionOrders(kMemManager)
    , m_BeforeSplashScreenVuzadMethodExecutionOrders(kMemManager)
    , m_BeforeSplashScreenMethodExecutionOrders(kMemManager)
    , m_SubsystemRegistrationVuzadMethodExecutionOrders(kMemManager)
    , m_SubsystemRegistrationMethodExecutionOrders(kMemManager)
{
}

template<typename TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    for (const MethodListField& list : kMethodLists)
    {
        transfer.Transfer(this->*list.member, list.name);
        transfer.Align();
    }
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(int32_t loadType)
{
    if (loadType < 0 || loadType >= int32_t(std::size(kLoadTypeLists)))
        return;
    const MethodList& engineList = this->*kMethodLists[kLoadTypeLists[loadType][0]].member;
    const MethodList& otherList = this->*kMethodLists[kLoadTypeLists[loadType][1]].member;
    // Copies: a method may change the lists it runs from.
    const MethodList engineCopy(engineList, kMemTempAlloc);
    ExecuteMethods(engineCopy);
    const MethodList otherCopy(otherList, kMemTempAlloc);
    ExecuteMethods(otherCopy);
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const MethodList& methods)
{
    for (int32_t index : methods)
    {
        if (!InRange(index, m_ClassMethodInfos.size()))
        {
            VZ_REPORT(kModeError,
                      "RuntimeInitializeOnLoadManager: method index %d is out of range (%d methods); skipped.",
                      index,
                      int32_t(m_ClassMethodInfos.size()));
            continue;
        }
        const ClassMethodInfo& method = m_ClassMethodInfos[size_t(index)];
        if (!InRange(method.m_ClassIndex, m_ClassInfos.size()))
        {
            VZ_REPORT(kModeError,
                      "RuntimeInitializeOnLoadManager: class index %d of method '%s' is out of range (%d classes); skipped.",
                      method.m_ClassIndex,
                      method.m_MethodName.c_str(),
                      int32_t(m_ClassInfos.size()));
            continue;
        }
        const ClassInfo& info = m_ClassInfos[size_t(method.m_ClassIndex)];
        if (!InRange(info.m_AssemblyNameIndex, m_AssemblyNames.size()) || !InRange(info.m_NamespaceIndex, m_NamespaceNames.size()))
        {
            VZ_REPORT(kModeError,
                      "RuntimeInitializeOnLoadManager: assembly index %d or namespace index %d of class '%s' is out of range; skipped.",
                      info.m_AssemblyNameIndex,
                      info.m_NamespaceIndex,
                      info.m_ClassName.c_str());
            continue;
        }
        ScriptingClassPtr klass = GetScriptingClassByName(m_AssemblyNames[size_t(info.m_AssemblyNameIndex)].c_str(),
                                                          m_NamespaceNames[size_t(info.m_NamespaceIndex)].c_str(),
                                                          info.m_ClassName.c_str());
        if (klass == nullptr)
            continue;
        ScriptingMethodPtr found = ScriptingClassFindMethod(klass, method.m_MethodName.c_str(), -1);
        if (found == nullptr)
            continue;
        ScriptingInvocation invocation(found);
        invocation.m_LogException = true;
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
}

void RuntimeInitializeOnLoadManager::OnSceneWillAwake(int32_t, AwakeFromLoadQueue& awakeGroups, int32_t loadMode)
{
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr();
    if (manager == nullptr || loadMode != kFirstSceneLoadMode)
        return;
    // Scripts' methods may look at the scene's transforms before they are awoken.
    if (!manager->m_BeforeMethodExecutionOrders.empty())
        awakeGroups.BuildMissingTransformHierarchies();
    manager->ExecuteInitializeOnLoad(kRuntimeInitializeBeforeSceneLoad);
}

void RuntimeInitializeOnLoadManager::OnEngineGraphicsInitializedSubsystems()
{
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(kRuntimeInitializeSubsystemRegistration);
}

void RuntimeInitializeOnLoadManager::OnEngineGraphicsInitializedAssemblies()
{
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(kRuntimeInitializeAfterAssembliesLoaded);
}

void RuntimeInitializeOnLoadManager::OnBeforeFirstSceneLoad()
{
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(kRuntimeInitializeBeforeSplashScreen);
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    GlobalCallbacks::sceneWillAwake.Register(&OnSceneWillAwake);
    GlobalCallbacks::Get().engineGraphicsInitialized.Register(&OnEngineGraphicsInitializedSubsystems);
    GlobalCallbacks::Get().engineGraphicsInitialized.Register(&OnEngineGraphicsInitializedAssemblies);
    GlobalCallbacks::beforeFirstSceneLoad.Register(&OnBeforeFirstSceneLoad);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GlobalCallbacks::beforeFirstSceneLoad.Unregister(&OnBeforeFirstSceneLoad);
    GlobalCallbacks::Get().engineGraphicsInitialized.Unregister(&OnEngineGraphicsInitializedAssemblies);
    GlobalCallbacks::Get().engineGraphicsInitialized.Unregister(&OnEngineGraphicsInitializedSubsystems);
    GlobalCallbacks::sceneWillAwake.Unregister(&OnSceneWillAwake);
}

void RuntimeInitializeOnLoadManager::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<RuntimeInitializeOnLoadManager>(row, false);
    registration.initializeClass = &RuntimeInitializeOnLoadManager::InitializeClass;
    registration.cleanupClass = &RuntimeInitializeOnLoadManager::CleanupClass;
    RegisterClassType(registration);
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    Object* manager = GetManagerPtrFromTable(kRuntimeInitializeOnLoadManagerSlot);
    return manager != nullptr && manager->Is<RuntimeInitializeOnLoadManager>() ? static_cast<RuntimeInitializeOnLoadManager*>(manager) : nullptr;
}
