#pragma once
// The static methods scripts mark to run while the player starts: the global manager (manager
// slot 16) lists the methods (assembly, namespace, class, method name) and, for each of five
// load types, two lists in execution order, the engine's classes first. Its hooks run each load
// type at its moment: subsystem registration and after-assemblies-loaded once graphics are up,
// before-splash-screen when the first scene is requested, before-scene-load when the first
// scene's objects are loaded but not awoken, after-scene-load once it finished. Later scene
// loads run none. Main thread.
//
// The indexes come from data: an entry whose method, class, assembly or namespace index is out
// of range is skipped with a logged error.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeFromLoadQueue;

enum RuntimeInitializeLoadType : int32_t
{
    kRuntimeInitializeAfterSceneLoad = 0,
    kRuntimeInitializeBeforeSceneLoad = 1,
    kRuntimeInitializeAfterAssembliesLoaded = 2,
    kRuntimeInitializeBeforeSplashScreen = 3,
    kRuntimeInitializeSubsystemRegistration = 4,
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    struct ClassInfo
    {
        static constexpr const char* kSerializedTypeName = "ClassInfo";
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        core::string m_ClassName;
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsVuzadClass = false;

        template<typename TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct ClassMethodInfo
    {
        static constexpr const char* kSerializedTypeName = "ClassMethodInfo";
        int32_t m_ClassIndex = 0;
        core::string m_MethodName;
        int32_t m_OrderNumber = 0;

        template<typename TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    typedef dynamic_array<int32_t> MethodList;

    explicit RuntimeInitializeOnLoadManager(MemLabelId label);

    // Runs the load type's engine list, then its other list; any other value runs nothing.
    void ExecuteInitializeOnLoad(int32_t loadType);
    // Runs the listed methods in order.
    void ExecuteMethods(const MethodList& methods);

    // The registry's class callbacks: they register and unregister the hooks.
    static void InitializeClass();
    static void CleanupClass();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<ClassInfo> m_ClassInfos;
    dynamic_array<ClassMethodInfo> m_ClassMethodInfos;
    MethodList m_BeforeVuzadMethodExecutionOrders;
    MethodList m_AfterVuzadMethodExecutionOrders;
    MethodList m_BeforeMethodExecutionOrders;
    MethodList m_AfterMethodExecutionOrders;
    MethodList m_AfterAssembliesLoadedVuzadMethodExecutionOrders;
    MethodList m_AfterAssembliesLoadedMethodExecutionOrders;
    MethodList m_BeforeSplashScreenVuzadMethodExecutionOrders;
    MethodList m_BeforeSplashScreenMethodExecutionOrders;
    MethodList m_SubsystemRegistrationVuzadMethodExecutionOrders;
    MethodList m_SubsystemRegistrationMethodExecutionOrders;

private:
    static void OnSceneWillAwake(int32_t sceneHandle, AwakeFromLoadQueue& awakeGroups, int32_t loadMode);
    static void OnEngineGraphicsInitializedSubsystems();
    static void OnEngineGraphicsInitializedAssemblies();
    static void OnBeforeFirstSceneLoad();
};

// The manager of slot 16; null when the slot is empty.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();
