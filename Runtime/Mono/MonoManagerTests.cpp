// The scripting manager: the managed counterparts of the native classes, its stored form and its
// start.
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "VzTestPaths.h"

namespace
{
// Checks the mapping both ways: from a native class to a managed one, where the nearest base may
// stand in, and from a managed class back to the native class of the same name.
TEST(MonoManagerClassTable, NativeClassesMapToTheirOwnOrTheirNearestBasesManagedClass)
{
    // A rebuild maps nothing while the native classes have no runtime type index, so the test
    // stops here instead of failing at each lookup.
    ASSERT_TRUE(GameObject::GetClassTypeStatic().HasRuntimeTypeIndex()) << "the object model is numbered by the test environment";
    MonoManager& manager = GetMonoManager();
    manager.RebuildClassIDToScriptingClass();

    struct Case
    {
        // Held by reference because the checks below compare addresses: a native class is
        // identified by its one static ClassType.
        const ClassType& type;
        const char* managed; // own or nearest base's
        bool own;
    };
    const Case cases[] = {
        {GameObject::GetClassTypeStatic(), "GameObject", true},
        {Transform::GetClassTypeStatic(), "Transform", true},
        {Vuzad::Component::GetClassTypeStatic(), "Component", true},
        {Object::GetClassTypeStatic(), "Object", true},
        {TestScriptComponent::GetClassTypeStatic(), "Component", false},
        {TestScriptAsset::GetClassTypeStatic(), "Object", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type.className);
        ScriptingClassPtr expected = EngineClass(c.managed);
        // Without this check a misspelt name in the table would give null, which would compare
        // equal to a class that was not mapped.
        ASSERT_NE(nullptr, expected);
        EXPECT_EQ(expected, manager.ClassIDToScriptingClass(c.type));
        // A class that borrows its base's managed class has no way back: TestScriptComponent maps
        // to "Component", but "Component" leads to Vuzad::Component. The reverse checks therefore
        // hold for own mappings only.
        if (!c.own)
            continue;
        EXPECT_EQ(&c.type, manager.FindNativeTypeForClass(expected));
        EXPECT_EQ(&c.type, ScriptingClassGetUserData(expected));
    }
    // Below Object only: Object itself and classes that reach it alone answer null.
    EXPECT_EQ(EngineClass("Component"), manager.GetScriptingClassForClassType(TestScriptComponent::GetClassTypeStatic()));
    // ClassIDToScriptingClass did answer a class for this same type above; the walk up the bases
    // differs in that it stops short of Object.
    EXPECT_EQ(nullptr, manager.GetScriptingClassForClassType(Object::GetClassTypeStatic()));
    // The non-object message parameter types have their core-library classes.
    EXPECT_EQ(GetTypeManager().FindByName("int"), manager.FindNativeTypeForClass(ScriptingGetCorlibClass("System", "Int32")));
    EXPECT_EQ(nullptr, manager.FindNativeTypeForClass(ScriptingGetCorlibClass("System", "String")));
}
}

// A native class named like a core-module class that does not derive from VuzadEngine.Object.
class ManagedNamesakeComponent : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(ManagedNamesakeComponent, Vuzad::Component)
    explicit ManagedNamesakeComponent(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
};
VZ_DEFINE_OBJECT_CLASS(ManagedNamesakeComponent)

void ManagedNamesakeComponent::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<ManagedNamesakeComponent>(row, false));
}

namespace
{
// Registered by the static initialisation pass, before the test environment numbers the classes.
StaticInitCleanupRegistration s_NamesakeRegistration(
    [](void*) {
        // The registered name "YieldInstruction", not the C++ class name, is what makes this class
        // a namesake of the managed one.
        ManagedNamesakeComponent::RegisterClass({"Core", "YieldInstruction", 1999021601, ""});
    },
    nullptr, 1);

// The managed class of that name exists but is not usable as a counterpart, so the native class
// must fall back to its base's class, and the namesake must stay unlinked both in the manager's
// map and in its own user data.
TEST(MonoManagerClassTable, ANamesakeNotDerivedFromTheEngineObjectMapsNothingOfItsOwn)
{
    MonoManager& manager = GetMonoManager();
    manager.RebuildClassIDToScriptingClass();
    ScriptingClassPtr namesake = EngineClass("YieldInstruction");
    // The null answers expected below mean something only if the managed class was really found.
    ASSERT_NE(nullptr, namesake);
    EXPECT_EQ(EngineClass("Component"), manager.ClassIDToScriptingClass(ManagedNamesakeComponent::GetClassTypeStatic()));
    EXPECT_EQ(nullptr, manager.FindNativeTypeForClass(namesake));
    EXPECT_EQ(nullptr, ScriptingClassGetUserData(namesake));
}

// The stored manager: scripts, then the assembly names and types; the test restores the manager.
class MonoManagerStoredForm : public testing::Test
{
protected:
    // The manager is shared by the whole process, so its stored form is captured before each test
    // as the means to put it back.
    void SetUp() override { m_Default = Write(); }
    void TearDown() override
    {
        // Reading brings back the stored lists only. LoadAssemblies has to come last, because it
        // opens the assemblies that are listed at that moment.
        Read(m_Default);
        SetDefaultScriptingAssemblies();
        GetMonoManager().LoadAssemblies();
    }

    static std::vector<uint8_t> Write()
    {
        return serialize_test::WriteBytes([](BinaryWriteTransfer& t) { GetMonoManager().VirtualRedirectTransfer(t); });
    }
    static size_t Read(const std::vector<uint8_t>& bytes)
    {
        return serialize_test::ReadBytes(bytes, [](BinaryReadTransfer& t) { GetMonoManager().VirtualRedirectTransfer(t); });
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < GetMonoManager().GetAssemblyCount(); ++i)
            names.push_back(GetMonoManager().GetAssemblyName(i).c_str());
        return names;
    }

    std::vector<uint8_t> m_Default;
};

// Scripts (file ID = instance ID in memory streams, path ID 0), names padded to four, types.
std::vector<uint8_t> StoredManager(std::initializer_list<int32_t> scripts, std::initializer_list<const char*> names,
                                   std::initializer_list<int32_t> types)
{
    // The bytes are put together by hand rather than by the writer, so a format change shows up
    // even when reader and writer still agree with each other.
    std::vector<uint8_t> bytes;
    serialize_test::AppendInt32(bytes, int32_t(scripts.size()));
    for (int32_t id : scripts)
    {
        serialize_test::AppendInt32(bytes, id);
        // The eight zero bytes are the path ID; with the four-byte file ID before them a script
        // takes 12 bytes.
        bytes.resize(bytes.size() + 8, 0);
    }
    serialize_test::AppendInt32(bytes, int32_t(names.size()));
    for (const char* name : names)
    {
        serialize_test::AppendInt32(bytes, int32_t(strlen(name)));
        bytes.insert(bytes.end(), name, name + strlen(name));
        // Rounds up to a multiple of 4. "VuzadEngine.CoreModule.dll" has 26 characters, so its
        // length is written as 26 and two zero bytes follow; a length already divisible by 4 gets
        // none.
        bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
    }
    serialize_test::AppendInt32(bytes, int32_t(types.size()));
    for (int32_t type : types)
        serialize_test::AppendInt32(bytes, type);
    return bytes;
}

TEST_F(MonoManagerStoredForm, ScriptsAndAssembliesRoundTrip)
{
    MonoManager& manager = GetMonoManager();
    // The second assembly is listed with its directory, so that the lookup by bare name further
    // down has a path and an extension to see past.
    const std::string withDirectory = std::string(VZ_MANAGED_DIR) + "/" + kTestAssembly;
    const std::vector<uint8_t> stored = StoredManager({6, 20}, {"VuzadEngine.CoreModule.dll", withDirectory.c_str()}, {2, 5});
    // The count of bytes read must equal the input's size, which shows that the reader left
    // nothing over.
    EXPECT_EQ(stored.size(), Read(stored));
    // This holds because 6 and 20 are given in ascending order, the order in which the manager
    // keeps them.
    EXPECT_EQ(stored, Write());
    ASSERT_EQ(2u, manager.GetScripts().size());
    EXPECT_EQ(6, manager.GetScripts()[0].GetInstanceID());
    EXPECT_EQ(2, manager.GetAssemblyCount());
    EXPECT_EQ(5, manager.GetAssemblyType(1));
    manager.LoadAssemblies();
    EXPECT_EQ(1, manager.FindAssemblyIndex("ScriptingRuntimeTests"));

    // The script list is a set: read in any order, kept ascending and once.
    Read(StoredManager({20, 6, 20}, {}, {}));
    // Three stored entries come back as two. The assembly lists, two entries long before this
    // read, are empty now, so a read replaces them and does not append.
    EXPECT_EQ(StoredManager({6, 20}, {}, {}), Write());

    // Fills the lists again after the empty read, so that the form stored next has elements to
    // carry over.
    Read(stored);
    serialize_test::StoredForm form = serialize_test::StoreObject(manager);
    EXPECT_EQ(3, form.tree.Root().GetNode().m_Version);
    struct Field
    {
        std::initializer_list<const char*> path;
        const char* type;
    };
    // Each path runs from the root through the node names; the elements of a set or vector lie two
    // levels down, under "Array" and then "data".
    const Field fields[] = {
        {{"m_Scripts"}, "set"},
        {{"m_Scripts", "Array", "data"}, "PPtr<MonoScript>"},
        {{"m_AssemblyNames"}, "vector"},
        {{"m_AssemblyNames", "Array", "data"}, "string"},
        {{"m_AssemblyTypes"}, "vector"},
        {{"m_AssemblyTypes", "Array", "data"}, "int"},
    };
    for (const Field& field : fields)
        EXPECT_STREQ(field.type, serialize_test::Find(form.tree, field.path).Type()) << *field.path.begin();
    // Puts the default content back first, so that the values compared at the end come from the
    // tolerant read and not from the earlier one.
    Read(m_Default);
    serialize_test::ReadObjectTolerantly(form, manager);
    EXPECT_EQ(stored, Write());
}

TEST(MonoManagerStart, TheManagerSitsInItsSlotAndAnnouncesTheLoadedScripts)
{
    // Static, because a lambda that becomes a plain function pointer cannot capture a local. The
    // separate assignment below starts the count at 0 again if the test is repeated in one
    // process.
    static int s_Announced = 0;
    s_Announced = 0;
    // The unary plus turns the lambda into a function pointer, so Register and Unregister are
    // given the same value.
    const auto announce = +[] { ++s_Announced; };
    GlobalCallbacks::Get().scriptingRuntimeInitialized.Register(announce);
    GetMonoManager().AwakeFromLoad(kAwakeFromLoadDefault);
    // The callback list outlives the test; if left in it, the callback would run at later starts
    // too.
    GlobalCallbacks::Get().scriptingRuntimeInitialized.Unregister(announce);
    EXPECT_EQ(1, s_Announced);
    EXPECT_TRUE(GetMonoManager().HasLoadedAssemblies());
    // The manager's own accessor and the manager table must lead to the same object.
    EXPECT_EQ(&GetMonoManager(), GetScriptingManager());
}
}
