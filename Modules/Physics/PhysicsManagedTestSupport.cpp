/*
 * Starts the managed scripting runtime for the physics tests on first demand and runs static check
 * methods in it, handing their answers back as text. A test calls EnsureManagedRuntime before
 * CallChecks, which looks its class up in the assemblies loaded there. The manager pointer doubles
 * as the "already started" flag, and a global test environment takes everything down in reverse
 * once the tests are over.
 */
#include "Modules/Physics/PhysicsManagedTestSupport.h"
#include <gtest/gtest.h>
#include "Modules/Physics/PhysicsScriptingCollision.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Runtime/Export/Scripting/GameObjectBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "VzTestPaths.h"

namespace
{
// Owned here; non-null only between a successful start and TearDown.
MonoManager* s_Manager = nullptr;

class ManagedRuntimeEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        // A run whose tests never started the runtime has nothing to shut down. Otherwise the
        // cached collision object and classes go first, while the manager and the runtime they
        // belong to still exist.
        if (s_Manager == nullptr)
            return;
        ReleaseReusedScriptingCollision();
        ReleasePhysicsScriptingClasses();
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
    }
};
// Registered during static initialization, before the tests run. The test framework takes
// ownership, so the environment is not deleted here.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ManagedRuntimeEnvironment());
} // namespace

namespace physics_test
{
void EnsureManagedRuntime()
{
    if (s_Manager != nullptr)
        return;
    EnsureKit();
    // The engine objects' own calls (names, instance IDs) that the script callers use.
    AddGameObjectBindings();
    const char* arguments[] = {""};
    // A failed assertion returns from this function with the manager still null, so the next call
    // tries again.
    ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
    s_Manager = new MonoManager();
    dynamic_array<core::string> names(kMemTempAlloc);
    dynamic_array<int32_t> types(kMemTempAlloc);
    for (const char* name : {"VuzadEngine.CoreModule.dll", "VuzadEngine.PhysicsModule.dll", "PhysicsBindingChecks.dll"})
    {
        names.push_back(core::string(name));
        types.push_back(2);
    }
    s_Manager->SetAssemblies(names, types);
    TestConsoleCapture quiet;
    s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    s_Manager->RebuildClassIDToScriptingClass();
    // Classes cached earlier are dropped first, so the build looks them up in the assemblies just
    // loaded.
    ReleasePhysicsScriptingClasses();
    BuildPhysicsScriptingClasses();
}

std::string CallChecks(const char* method, std::initializer_list<ScriptingObjectPtr> objects, std::initializer_list<float> numbers)
{
    ScriptingClassPtr klass = LookupScriptingClass("PhysicsBindingChecks.dll", "ScriptingTests", "PhysicsBindingChecks");
    EXPECT_NE(klass, nullptr);
    if (klass == nullptr)
        return "<no class>";
    // The method is chosen by name and argument count: two objects and one float look for a method
    // with three parameters, the float last.
    ScriptingMethodPtr found = ScriptingClassFindMethod(klass, method, int32_t(objects.size() + numbers.size()));
    EXPECT_NE(found, nullptr) << method;
    if (found == nullptr)
        return "<no method>";
    ScriptingInvocation invocation(found);
    for (ScriptingObjectPtr object : objects)
        invocation.AddObject(object);
    for (float number : numbers)
        invocation.AddFloat(number);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr answer = invocation.Invoke(&exception);
    if (exception != nullptr)
    {
        // An exception is recorded as a test failure but does not stop the test; the caller gets a
        // marker text to compare against.
        ADD_FAILURE() << method << " raised " << ScriptingExceptionText(exception);
        return "<exception>";
    }
    if (answer == nullptr)
        return "<null>";
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(answer)).c_str();
}
} // namespace physics_test
