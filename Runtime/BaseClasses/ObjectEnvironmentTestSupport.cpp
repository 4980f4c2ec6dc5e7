// The object model's start-up for the test executable, as the player runs it: the static
// initialisation pass creates the registries, the bound classes and the test classes are
// registered and numbered, and the manager types are resolved.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(TestShape)
VZ_DEFINE_OBJECT_CLASS(TestCircle)
VZ_DEFINE_OBJECT_CLASS(TestSquare)
VZ_DEFINE_OBJECT_CLASS(TestLoner)
VZ_DEFINE_OBJECT_CLASS(TestGlobalManager)
VZ_DEFINE_OBJECT_CLASS(TestReferenceHolder)
VZ_IMPLEMENT_OBJECT_SERIALIZE(TestReferenceHolder)

TestShape::~TestShape()
{
    // The flag belongs to the test and must outlive the shape; null means that nobody is watching.
    if (destroyed != nullptr)
        *destroyed = true;
}

void TestShape::Teardown()
{
    if (journal != nullptr)
        journal->push_back("Teardown");
}

void TestShape::RegisterClass(const ClassRegistration& row)
{
    // The abstract argument selects ProduceNothing even though the C++ class could be constructed,
    // so shapes are produced only as circles or squares.
    RegisterClassType(MakeObjectClassRegistration<TestShape>(row, true));
}

void TestCircle::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestCircle>(row, false));
}

void TestSquare::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestSquare>(row, false));
}

void TestLoner::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestLoner>(row, false));
}

void TestGlobalManager::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestGlobalManager>(row, false));
}

void TestReferenceHolder::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestReferenceHolder>(row, false));
}

// Each class has its own ID, running from 1999000001 to 1999000006. A new test class needs a row
// here as well as its record definition above.
void RegisterObjectTestClasses()
{
    TestShape::RegisterClass({"Tests", "TestShape", 1999000001, ""});
    TestCircle::RegisterClass({"Tests", "TestCircle", 1999000002, ""});
    TestSquare::RegisterClass({"Tests", "TestSquare", 1999000003, ""});
    TestLoner::RegisterClass({"Tests", "TestLoner", 1999000004, ""});
    TestGlobalManager::RegisterClass({"Tests", "TestGlobalManager", 1999000005, ""});
    TestReferenceHolder::RegisterClass({"Tests", "TestReferenceHolder", 1999000006, ""});
}

// ------------------------------------------------------------------------------------------

RecordingScriptingHooks* RecordingScriptingHooks::current = nullptr;

// The hooks are plain function pointers made from lambdas without captures, so they reach the
// counters through the static current pointer. Only one recorder may therefore exist at a time.
RecordingScriptingHooks::RecordingScriptingHooks()
{
    current = this;
    // Handles count up from nextHandle, so the first two acquisitions get 1 and 2. The kind comes
    // from acquireKind, which lets a test act out a record that is not strong.
    hooks.acquireStrong = [](ManagedGCHandle& record, ScriptingObjectPtr object) {
        record.m_Handle = current->nextHandle++;
        record.m_Kind = current->acquireKind;
        record.m_Object = object;
        ++current->acquired;
    };
    hooks.release = [](ManagedGCHandle& record) {
        record.m_Handle = ManagedGCHandle::kEmpty;
        record.m_Kind = kGCHandleNone;
        ++current->released;
    };
    // A released record has kind kGCHandleNone and so yields weakTarget, which is null unless the
    // test sets it; the object left in the record is ignored.
    hooks.getTarget = [](const ManagedGCHandle& record) {
        return record.m_Kind == kGCHandleStrong ? record.m_Object : ToManaged(current->weakTarget);
    };
    // Undoes the cast of ToManaged, so the argument must be a non-null FakeManagedObject.
    hooks.getCachedPtr = [](ScriptingObjectPtr object) { return reinterpret_cast<FakeManagedObject*>(object)->cachedPtr; };
    hooks.clearCachedPtr = [](ScriptingObjectPtr object) {
        reinterpret_cast<FakeManagedObject*>(object)->cachedPtr = nullptr;
        ++current->cleared;
    };
    // Only counts the call and throws nothing, so the calling code carries on to its own return.
    hooks.raiseNullReferenceException = []() { ++current->raised; };
    // The installed table is this member, so a test that needs the call can fill it in after
    // construction.
    hooks.sendReapplyDrivenProperties = nullptr;
    SetObjectScriptingHooks(&hooks);
}

RecordingScriptingHooks::~RecordingScriptingHooks()
{
    // The hooks are removed before current is cleared, since they dereference it without a check.
    SetObjectScriptingHooks(nullptr);
    current = nullptr;
}

// ------------------------------------------------------------------------------------------

namespace
{
class ObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Classes are registered and numbered once per process, also when tests repeat.
        static bool started = false;
        if (started)
            return;
        started = true;
        // The test executables of higher libraries that share this environment bind their own
        // libraries in the static initialisation pass, before this runs.
        RegisterObjectModelLibrary();
        // Both registration calls must precede InitializeAllTypes, which numbers the classes known
        // by then; the managers are resolved from the finished types.
        RegisterAllClasses();
        RegisterObjectTestClasses();
        GetTypeManager().InitializeAllTypes();
        GetManagerContext().ResolveManagerTypes();
    }
};

// Linking this file is enough to add the environment. GoogleTest takes ownership of the object and
// runs its SetUp after static initialisation, when the tests start.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
}
