// The scripting tests' environment: the one managed runtime of a test executable, started before
// the first test over the engine assemblies and the test assembly, and the natives of the test
// assembly. Each library above the scripting library hands over its internal calls from its tests'
// static initialisation pass, before the runtime starts.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Scripting/ScriptingLibrary.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "VzTestPaths.h"

namespace
{
// The scripting library binds its classes and internal calls in the static initialisation pass,
// before the object model's environment registers the classes and this one starts the runtime.
StaticInitCleanupRegistration s_ScriptingLibraryBinding([](void*) { RegisterScriptingLibrary(); }, nullptr, 0);

void RecordingHook(const char* name, const void*)
{
    ScriptingTestHookedCalls().push_back(name);
}

struct DestructionGuard
{
    ~DestructionGuard() { ++ScriptingTestGuardDestructions(); }
};

int32_t NativeAdd(int32_t a, int32_t b)
{
    return a + b;
}

int32_t EarlyRegistered()
{
    return 42;
}

ScriptingStringPtr NativeString(ScriptingStringPtr text)
{
    return ScriptingStringNew((ScriptingStringToCoreString(text) + "!").c_str());
}

void RaiseFromNative(int32_t kind)
{
    DestructionGuard guard;
    switch (kind)
    {
        case 0: RaiseArgumentException("bad %d", 7); return;
        case 1: RaiseNullReferenceException(); return;
        case 2: ScriptingNullCheck(static_cast<int*>(nullptr)); return;
        case 3: ScriptingRaiseException(CreateVuzadException("engine %s", "failure")); return;
        case 4: ScriptingRaiseException(CreateArgumentNullException("param")); return;
        case 5: RaiseInvalidOperationException("state %s", "wrong"); return;
        case 6: ScriptingRaiseException(CreateIndexOutOfRangeException("index %d", 3)); return;
        case 7: RaiseSystemException("FormatException", "format"); return;
        default: return;
    }
}

void LogFromManaged(ScriptingStringPtr message)
{
    const core::string text = ScriptingStringToCoreString(message);
    DebugStringToFile(text.c_str(), "Runtime/Tests/Native", 12, kModeError);
}

MonoManager* s_Manager = nullptr;
void (*s_StartObserver)() = nullptr;

class ScriptingRuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The runtime binds a call once, so an early use of an unbound one would stay unbound: the
        // libraries' binding lists were handed over before (the scripting library's come with its
        // classes, those above it from their tests' static initialisation pass). The classes were
        // registered with the object model's.
        RegisterInternalCallHook(RecordingHook);
        // Registered before the runtime exists: the runtime must still learn it.
        ScriptingRegisterInternalCall("ScriptingTests.Natives::EarlyRegistered", reinterpret_cast<const void*>(&EarlyRegistered));
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        ScriptingRegisterInternalCall("ScriptingTests.Natives::NativeAdd", reinterpret_cast<const void*>(&NativeAdd));
        ScriptingRegisterInternalCall("ScriptingTests.Natives::RaiseFromNative", reinterpret_cast<const void*>(&RaiseFromNative));
        ScriptingRegisterInternalCall("ScriptingTests.Natives::NativeString", reinterpret_cast<const void*>(&NativeString));
        ScriptingRegisterInternalCall("ScriptingTests.Traces::LogFromManaged", reinterpret_cast<const void*>(&LogFromManaged));

        s_Manager = new MonoManager();
        SetDefaultScriptingAssemblies();
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        if (s_StartObserver != nullptr)
            s_StartObserver();
    }

    void TearDown() override
    {
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptingRuntimeEnvironment);

// The object model's environment may number the classes after this one started the runtime: once
// every environment is set up, the manager's table of managed classes is built again over them, so
// that no test depends on an earlier one rebuilding it.
class ClassTableAfterEnvironments : public testing::EmptyTestEventListener
{
    void OnEnvironmentsSetUpEnd(const testing::UnitTest&) override
    {
        if (s_Manager != nullptr)
            s_Manager->RebuildClassIDToScriptingClass();
    }
};
[[maybe_unused]] const bool s_ClassTableListener = (testing::UnitTest::GetInstance()->listeners().Append(new ClassTableAfterEnvironments), true);
}

std::vector<std::string>& ScriptingTestHookedCalls()
{
    static std::vector<std::string> names;
    return names;
}

int32_t& ScriptingTestGuardDestructions()
{
    static int32_t destructions = 0;
    return destructions;
}

bool SetScriptingTestStartObserver(void (*observe)())
{
    s_StartObserver = observe;
    return true;
}

// The assembly list the tests run with; tests that change it restore it with this.
void SetDefaultScriptingAssemblies()
{
    dynamic_array<core::string> names(kMemTempAlloc);
    dynamic_array<int32_t> types(kMemTempAlloc);
    for (const char* name : {"VuzadEngine.dll",
                             "VuzadEngine.CoreModule.dll",
                             kTestAssembly,
                             "VuzadEngine.AnimationModule.dll",
                             "VuzadEngine.AudioModule.dll",
                             "VuzadEngine.UIModule.dll",
                             "VuzadEngine.TextRenderingModule.dll",
                             "VuzadEngine.IMGUIModule.dll",
                             "VuzadEngine.PhysicsModule.dll",
                             "VuzadEngine.Physics2DModule.dll",
                             "VuzadEngine.ParticleSystemModule.dll",
                             "VuzadEngine.VuzadAnalyticsModule.dll",
                             "VuzadEngine.VideoModule.dll",
                             "VuzadEngine.GameCenterModule.dll"})
    {
        names.push_back(core::string(name));
        types.push_back(2);
    }
    GetMonoManager().SetAssemblies(names, types);
}
