// The one managed runtime of this test executable, started before the first test, and the tests
// of its start-up, internal calls and raised exceptions.
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectScriptingHooks.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "VzTestPaths.h"

namespace
{
std::vector<std::string>& HookedNames()
{
    static std::vector<std::string> names;
    return names;
}

void RecordingHook(const char* name, const void*)
{
    HookedNames().push_back(name);
}

int s_GuardDestructions = 0;

struct DestructionGuard
{
    ~DestructionGuard() { ++s_GuardDestructions; }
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
StartupResolution s_Startup;

class ScriptingRuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Every linked library hands its binding lists over before the start, as the player's start
        // does (the scripting library's come with its classes, in the static initialisation pass):
        // the runtime binds a call once, so an early use of an unbound one would stay unbound. The
        // classes were registered with the object model's.
        AddPlayerInternalCallBindings();
        AddAllGraphicsInternalCallBindings();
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
        s_Startup.unresolved = UnresolvedEngineInternalCalls(s_Startup.checkedCount);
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

const StartupResolution& GetStartupResolution()
{
    return s_Startup;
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

TEST(ScriptingRuntime, InternalCallRegisteredBeforeStartResolves)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation invocation(TestMethod("Natives", "CallEarly"));
    EXPECT_EQ(42, invocation.InvokeInt(&exception));
    EXPECT_EQ(nullptr, exception);
}

TEST(ScriptingRuntime, InternalCallRoundTrip)
{
    ScriptingInvocation invocation(TestMethod("Natives", "CallAdd"));
    invocation.AddInt(40);
    invocation.AddInt(2);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(42, invocation.InvokeInt(&exception));

    ScriptingInvocation strings(TestMethod("Natives", "CallNativeString"));
    strings.AddString("h\xC3\xA9llo");
    EXPECT_STREQ("h\xC3\xA9llo!", ScriptingStringToCoreString(strings.InvokeString(&exception)).c_str());
}

TEST(ScriptingRuntime, HooksSeeEveryEngineInternalCallInOrder)
{
    size_t count = 0;
    const InternalCallRegistration* calls = GetInternalCallRegistrations(count);
    ASSERT_EQ(673u, count);
    const std::vector<std::string>& hooked = HookedNames();
    // The early test registration came first, then the engine's list, then the test calls.
    ASSERT_GE(hooked.size(), count + 1);
    EXPECT_EQ("ScriptingTests.Natives::EarlyRegistered", hooked[0]);
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(calls[i].name, hooked[i + 1]) << i;
}

TEST(ScriptingRuntime, UnboundEngineInternalCallRaisesNamedException)
{
    ScriptingInvocation invocation(TestMethod("Natives", "CallUnbound"));
    ScriptingExceptionPtr exception = nullptr;
    const core::string result = ScriptingStringToCoreString(invocation.InvokeString(&exception));
    // The message is the row's full lookup name.
    EXPECT_STREQ("System.MissingMethodException|VuzadEngine.Collider::get_isTrigger()", result.c_str());
}

struct RaisedException
{
    int32_t kind;
    const char* expected;
};

class ScriptingRaise : public testing::TestWithParam<RaisedException>
{
};

TEST_P(ScriptingRaise, ReachesManagedCallerAfterNativeDestructors)
{
    s_GuardDestructions = 0;
    ScriptingInvocation invocation(TestMethod("Natives", "CallRaise"));
    invocation.AddInt(GetParam().kind);
    ScriptingExceptionPtr exception = nullptr;
    const core::string result = ScriptingStringToCoreString(invocation.InvokeString(&exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_STREQ(GetParam().expected, result.c_str());
    EXPECT_EQ(1, s_GuardDestructions);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScriptingRaise,
                         testing::Values(RaisedException{0, "System.ArgumentException|bad 7"}, RaisedException{1, "System.NullReferenceException|"},
                                         RaisedException{2, "System.NullReferenceException|(null)"},
                                         RaisedException{3, "VuzadEngine.VuzadException|engine failure"},
                                         RaisedException{4, "System.ArgumentNullException|Value cannot be null.\nParameter name: param"},
                                         RaisedException{5, "System.InvalidOperationException|state wrong"},
                                         RaisedException{6, "System.IndexOutOfRangeException|index 3"},
                                         RaisedException{7, "System.FormatException|format"}),
                         [](const testing::TestParamInfo<RaisedException>& paramInfo) { return "Kind" + std::to_string(paramInfo.param.kind); });

TEST(ScriptingRuntime, SecondStartIsRefused)
{
    ScopedLogCapture capture;
    const char* arguments[] = {""};
    EXPECT_FALSE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
    EXPECT_TRUE(IsScriptingRuntimeInitialized());
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ(kModeError, capture.GetEntries()[0].mode);
}

TEST(ScriptingRuntime, WorkerThreadIsAttachedByScope)
{
    bool before = true;
    bool inside = false;
    int32_t result = 0;
    std::thread worker([&] {
        before = ScriptingThreadIsAttached();
        ManagedThreadScope scope;
        inside = ScriptingThreadIsAttached();
        ScriptingInvocation invocation(TestMethod("Natives", "CallAdd"));
        invocation.AddInt(1);
        invocation.AddInt(2);
        ScriptingExceptionPtr exception = nullptr;
        result = invocation.InvokeInt(&exception);
    });
    worker.join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(inside);
    EXPECT_EQ(3, result);
    EXPECT_TRUE(ScriptingThreadIsAttached());
}

TEST(ScriptingRuntime, AWorkerAttachesOnceAndDetachesWhenItEnds)
{
    const int32_t before = ScriptingAttachedWorkerThreadCount();
    int32_t afterFirst = 0;
    int32_t afterSecond = 0;
    bool attachedBetween = false;
    std::thread worker([&] {
        {
            ManagedThreadScope first;
            afterFirst = ScriptingAttachedWorkerThreadCount();
        }
        attachedBetween = ScriptingThreadIsAttached();
        ManagedThreadScope second;
        afterSecond = ScriptingAttachedWorkerThreadCount();
    });
    worker.join();
    EXPECT_EQ(before + 1, afterFirst);
    EXPECT_TRUE(attachedBetween);
    EXPECT_EQ(before + 1, afterSecond);
    EXPECT_EQ(before, ScriptingAttachedWorkerThreadCount());
    // The runtime still serves this thread after the worker left it.
    ScriptingInvocation invocation(TestMethod("Natives", "CallAdd"));
    invocation.AddInt(2);
    invocation.AddInt(3);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(5, invocation.InvokeInt(&exception));
    EXPECT_EQ(nullptr, exception);
}

TEST(ScriptingRuntime, EngineObjectHooksAreInstalledWhileRunning)
{
    const ObjectScriptingHooks* hooks = GetObjectScriptingHooks();
    ASSERT_NE(nullptr, hooks);
    ScriptingObjectPtr wrapper = ScriptingObjectNew(TestClass("EngineObjectSubclass"));
    int native = 0;
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + 16) = &native;

    ManagedGCHandle record;
    hooks->acquireStrong(record, wrapper);
    EXPECT_TRUE(record.HasTarget());
    EXPECT_EQ(kGCHandleStrong, record.m_Kind);
    EXPECT_EQ(wrapper, record.m_Object);
    EXPECT_EQ(wrapper, hooks->getTarget(record));
    EXPECT_EQ(&native, hooks->getCachedPtr(wrapper));
    hooks->clearCachedPtr(wrapper);
    EXPECT_EQ(nullptr, hooks->getCachedPtr(wrapper));
    hooks->release(record);
    EXPECT_FALSE(record.HasTarget());
    EXPECT_EQ(kGCHandleNone, record.m_Kind);
    EXPECT_EQ(nullptr, hooks->getTarget(record));
}

TEST(ScriptingRuntime, AnEngineObjectKeepsItsWrapperInTheRuntimesHandleRecord)
{
    Object native(kMemTest);
    ScriptingObjectPtr wrapper = ScriptingObjectNew(TestClass("EngineObjectSubclass"));
    *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingCachedPtrOffset) = &native;

    native.SetCachedScriptingObject(wrapper);
    const ManagedGCHandle& record = native.GetManagedWrapper();
    ASSERT_TRUE(record.HasTarget());
    EXPECT_EQ(kGCHandleStrong, record.m_Kind);
    EXPECT_EQ(wrapper, ManagedGCHandleGetTarget(static_cast<uint32_t>(record.m_Handle)));
    EXPECT_EQ(&native, ScriptingObjectGetCachedPtrOrThrow(wrapper));

    native.SetCachedScriptingObject(nullptr);
    EXPECT_FALSE(record.HasTarget());
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(wrapper));
}
