#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManagedProxySupport.h"
#include "Runtime/Scripting/ScriptingClassTableTestSupport.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "VzTestPaths.h"

namespace
{
// Sets the scripting manager's assemblies for one test and restores the default list after it.
class ScriptingLookupFixture : public testing::Test
{
protected:
    void UseAssemblies(std::vector<std::pair<const char*, int32_t>> assemblies)
    {
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const auto& assembly : assemblies)
        {
            names.push_back(core::string(assembly.first));
            types.push_back(assembly.second);
        }
        GetMonoManager().SetAssemblies(names, types);
        GetMonoManager().LoadAssemblies();
    }

    void TearDown() override
    {
        SetDefaultScriptingAssemblies();
        GetMonoManager().LoadAssemblies();
    }
};

std::vector<std::string> s_Calls;
void ResolveFirst()
{
    s_Calls.push_back("resolve first");
}
void CleanupFirst()
{
    s_Calls.push_back("cleanup first");
}
void ResolveSecond()
{
    s_Calls.push_back("resolve second");
}
void Builder()
{
    s_Calls.push_back("build");
}
void Cleanup()
{
    s_Calls.push_back("clean");
}
}

TEST(ScriptingClassLookup, CorlibIsFoundByNameWithoutBeingListed)
{
    EXPECT_EQ(ScriptingGetCorlibClass("System", "String"), GetScriptingClassByName("mscorlib.dll", "System", "String"));
    EXPECT_EQ(nullptr, GetScriptingClassByName("mscorlib.dll", "System", "NoSuchType"));
    EXPECT_EQ(nullptr, GetScriptingClassByName("NotLoaded.dll", "System", "String"));
}

TEST(ScriptingClassLookup, AssembliesAreFoundByFileNameAndBareName)
{
    EXPECT_EQ(TestClass("Square"), GetScriptingClassByName("ScriptingRuntimeTests", "ScriptingTests", "Square"));
    EXPECT_NE(nullptr, GetScriptingClassByName("ScriptingRuntimeTests.dll", "ScriptingTests", "Square"));
    // The facade forwards to the core module.
    ScriptingClassPtr viaFacade = GetScriptingClassByName("VuzadEngine.dll", "VuzadEngine", "StackTraceUtility");
    ASSERT_NE(nullptr, viaFacade);
    EXPECT_EQ(GetScriptingClassByName("VuzadEngine.CoreModule.dll", "VuzadEngine", "StackTraceUtility"), viaFacade);
    EXPECT_STREQ("VuzadEngine.CoreModule", ScriptingClassGetAssemblyName(viaFacade));
}

TEST_F(ScriptingLookupFixture, FirstAssemblyFallsBackToMarkedAssembliesOnly)
{
    for (int32_t type : {0, 1, 2, 4, 6})
    {
        UseAssemblies({{kTestAssembly, 0}, {"VuzadEngine.CoreModule.dll", type}});
        const bool fallback = (type & 6) != 0;
        EXPECT_EQ(fallback, GetScriptingClassByName(kTestAssembly, "VuzadEngine", "StackTraceUtility") != nullptr) << type;
    }
    // A miss in any later assembly is final.
    UseAssemblies({{"VuzadEngine.CoreModule.dll", 2}, {kTestAssembly, 2}});
    EXPECT_NE(nullptr, GetScriptingClassByName("VuzadEngine.CoreModule.dll", "ScriptingTests", "Square"));
    UseAssemblies({{"VuzadEngine.dll", 2}, {"VuzadEngine.CoreModule.dll", 2}, {kTestAssembly, 2}});
    EXPECT_EQ(nullptr, GetScriptingClassByName("VuzadEngine.CoreModule.dll", "ScriptingTests", "Square"));
}

TEST_F(ScriptingLookupFixture, AssemblyNamesImagesAndDuplicates)
{
    const std::string directoryName = std::string(VZ_MANAGED_DIR) + "/" + kTestAssembly;
    UseAssemblies({{directoryName.c_str(), 0}, {"", 0}, {"Missing.dll", 0}, {kTestAssembly, 0}, {"VuzadEngine.CoreModule.dll", 0}});
    MonoManager& manager = GetMonoManager();
    EXPECT_EQ(5, manager.GetAssemblyCount());
    // A name with a directory and an extension is found by its bare name too; the first keeps it.
    EXPECT_EQ(0, manager.FindAssemblyIndex("ScriptingRuntimeTests"));
    EXPECT_EQ(0, manager.FindAssemblyIndex(directoryName.c_str()));
    EXPECT_EQ(3, manager.FindAssemblyIndex(kTestAssembly));
    EXPECT_EQ(-1, manager.FindAssemblyIndex("Missing.dll"));
    EXPECT_EQ(nullptr, manager.GetAssemblyImage(2));
    EXPECT_EQ("", std::string(manager.GetAssemblyName(2).c_str()));
    EXPECT_EQ("", std::string(manager.GetAssemblyName(1).c_str()));
    EXPECT_EQ("", std::string(manager.GetAssemblyName(9).c_str()));
    EXPECT_STREQ("VuzadEngine.CoreModule.dll", manager.GetAssemblyName(4).c_str());
    EXPECT_EQ(4, manager.GetAssemblyIndexFromImage(manager.GetAssemblyImage(4)));
    EXPECT_EQ(0, manager.GetAssemblyIndexFromImage(ScriptingClassGetImage(TestClass("Square"))));
    EXPECT_EQ(-1, manager.GetAssemblyIndexFromImage(ScriptingGetCorlib()));
    // Listed by its path alone, an assembly is found by its file name too.
    UseAssemblies({{directoryName.c_str(), 0}, {"VuzadEngine.CoreModule.dll", 0}});
    EXPECT_EQ(0, manager.FindAssemblyIndex(kTestAssembly));
}

TEST(ScriptingClassLookup, NestedNamesResolveLevelByLevel)
{
    ScriptingClassPtr inner = LookupScriptingClass(kTestAssembly, "ScriptingTests", "Outer/Middle/Inner");
    ASSERT_NE(nullptr, inner);
    EXPECT_STREQ("Inner", ScriptingClassGetName(inner));
    EXPECT_EQ(inner, LookupScriptingClass(kTestAssembly, "ScriptingTests", "Outer/Middle/Inner/"));
    EXPECT_EQ(nullptr, LookupScriptingClass(kTestAssembly, "ScriptingTests", "Outer/Inner"));
    EXPECT_EQ(nullptr, LookupScriptingClass(kTestAssembly, "ScriptingTests", "Outer/Middle/Inn"));
}

TEST(ScriptingClassLookup, OrErrorFormsReport)
{
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, LookupScriptingClassOrError("A.dll", "Ns", "Type"));
    EXPECT_EQ(nullptr, LookupScriptingMethodOrError(kTestAssembly, "ScriptingTests", "Calls", "Missing"));
    EXPECT_EQ(nullptr, GetCorlibClassOrError("System", "Missing"));
    EXPECT_EQ(nullptr, GetCorlibMethodOrError("System", "String", "Missing"));
    EXPECT_NE(nullptr, LookupScriptingMethodOrError(kTestAssembly, "ScriptingTests", "Calls", "Echo"));
    const std::vector<CapturedLogEntry>& entries = capture.GetEntries();
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ("Unable to find type [A.dll]Ns.Type", entries[0].message);
    EXPECT_EQ("Unable to find method Missing in [ScriptingRuntimeTests.dll]ScriptingTests.Calls", entries[1].message);
    EXPECT_EQ("Unable to find corlib type System.Missing", entries[2].message);
    EXPECT_EQ("Unable to find method Missing in corlib System.String", entries[3].message);
    EXPECT_EQ(126, entries[0].line);
    EXPECT_EQ(143, entries[1].line);
    for (const CapturedLogEntry& entry : entries)
    {
        EXPECT_EQ("Runtime/Scripting/CommonScriptingClasses", entry.file);
        EXPECT_EQ(kModeError, entry.mode);
    }
}

TEST(ScriptingClassLookup, MethodsByNamesAndInHierarchy)
{
    EXPECT_NE(nullptr, FindMethodByNames(kTestAssembly, "ScriptingTests", "Derived", "Inherited"));
    EXPECT_EQ(nullptr, FindMethodByNames(kTestAssembly, "ScriptingTests", "Derived", "Missing"));
    EXPECT_NE(nullptr, LookupScriptingMethod(kTestAssembly, "ScriptingTests", "Outer/Middle", "ToString"));
    EXPECT_EQ(nullptr, ScriptingClassFindMethodAnyCount(nullptr, "Echo"));
    ScriptingClassPtr derived = TestClass("Derived");
    ScriptingClassPtr base = TestClass("Base");
    EXPECT_NE(nullptr, ScriptingClassFindMethodInHierarchy(derived, "StaticOnBase", kScriptingMethodNoBaseClasses));
    EXPECT_EQ(nullptr, ScriptingClassFindMethodInHierarchy(derived, "StaticOnBase", kScriptingMethodInstanceOnly));
    EXPECT_NE(nullptr, ScriptingClassFindMethodBelow("Inherited", derived, ScriptingGetCorlibClass("System", "Object")));
    EXPECT_EQ(nullptr, ScriptingClassFindMethodBelow("Inherited", derived, base));
    EXPECT_EQ(nullptr, ScriptingClassFindMethodBelow("ToString", derived, ScriptingGetCorlibClass("System", "Object")));
}

TEST(ScriptingClassLookup, SkipGenericBaseClasses)
{
    ScriptingClassPtr box = TestClass("Box`1");
    ScriptingClassPtr object = ScriptingGetCorlibClass("System", "Object");
    EXPECT_EQ(object, SkipGenericBaseClasses(box, nullptr));
    EXPECT_EQ(box, SkipGenericBaseClasses(box, box));
    EXPECT_EQ(TestClass("Square"), SkipGenericBaseClasses(TestClass("Square"), object));
}

TEST(ScriptingClassLookup, ListAndDictionaryClasses)
{
    ScriptingClassPtr owner = TestClass("ListOwner");
    ScriptingClassPtr list = ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetField(owner, "numbers")));
    ScriptingClassPtr dictionary = ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetField(owner, "names")));
    EXPECT_TRUE(IsListClass(list));
    EXPECT_FALSE(IsListClass(dictionary));
    EXPECT_TRUE(IsDictionaryClass(dictionary));
    EXPECT_FALSE(IsDictionaryClass(TestClass("Box`1")));
    ScriptingFieldPtr items = GetListItemsField(list);
    ASSERT_NE(nullptr, items);
    EXPECT_EQ(16, ScriptingFieldGetOffset(items));
    EXPECT_EQ(0x1D, ScriptingTypeGetTypeCode(ScriptingFieldGetType(items)));
    EXPECT_EQ(nullptr, GetListItemsField(dictionary));
}

TEST(ScriptingClassLookup, ModuleAssemblyAndNativeTypeLookups)
{
    // Module assemblies are "VuzadEngine.<module>Module.dll".
    EXPECT_NE(nullptr, FindClassInModuleAssembly("StackTraceUtility", "Core"));
    EXPECT_EQ(nullptr, FindClassInModuleAssembly("StackTraceUtility", "Audio"));
    EXPECT_NE(nullptr, FindManagedClassForNativeType("Object", "Core"));
    // Found in the module, but not derived from VuzadEngine.Object.
    EXPECT_EQ(nullptr, FindManagedClassForNativeType("StackTraceUtility", "Core"));
}

TEST(CommonScriptingClasses, TableIsFilledFromTheCoreLibrary)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    EXPECT_EQ(ScriptingClassGetImage(GetCoreScriptingClasses().Class(kCore_Object)), common.engineImage);
    EXPECT_STREQ("Enum", ScriptingClassGetName(common.systemEnum));
    EXPECT_STREQ("IEnumerator", ScriptingClassGetName(common.iEnumerator));
    EXPECT_STREQ("FixedBufferAttribute", ScriptingClassGetName(common.fixedBufferAttribute));
    EXPECT_STREQ("MoveNext", ScriptingMethodGetName(common.iEnumeratorMoveNext));
    EXPECT_STREQ("get_Current", ScriptingMethodGetName(common.iEnumeratorGetCurrent));
    EXPECT_STREQ("Dispose", ScriptingMethodGetName(common.iDisposableDispose));
    EXPECT_EQ(common.single, ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(common.singleArray)));
    // Every entry is set.
    const void* const* entries = reinterpret_cast<const void* const*>(&common);
    for (size_t i = 0; i < sizeof(CommonScriptingClasses) / sizeof(void*); ++i)
        EXPECT_NE(nullptr, entries[i]) << i;
    EXPECT_EQ(33u, sizeof(CommonScriptingClasses) / sizeof(void*));
}

TEST(CommonScriptingClasses, CoreTableFindsTheCoreModule)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_NE(nullptr, core.Class(kCore_Object));
    EXPECT_NE(nullptr, core.Method(kCore_StackTraceUtility_ExtractStringFromExceptionInternal));
    EXPECT_NE(nullptr, core.Method(kCore_StackTraceUtility_SetProjectFolder));
    EXPECT_NE(nullptr, core.Class(kCore_MonoBehaviour));
    EXPECT_NE(nullptr, core.Class(kCore_RequireComponent));
    EXPECT_NE(nullptr, core.Class(kCore_AnimationCurve));
    EXPECT_NE(nullptr, core.Class(kCore_SphericalHarmonicsL2));
    EXPECT_NE(nullptr, core.Method(kCore_PlayableAsset_Internal_CreatePlayable));
    EXPECT_NE(nullptr, core.Method(kCore_IPlayableBehaviour_ProcessFrame));
    // Not part of this core module yet: absent entries stay null.
    EXPECT_EQ(nullptr, core.Method(kCore_INotificationReceiver_OnNotify));
    EXPECT_EQ(nullptr, core.MethodToInvoke(kCore_INotificationReceiver_OnNotify));
}

TEST(CommonScriptingClasses, BuildersRegisterOnceAndRunAroundTheTable)
{
    const uint32_t builders = GetScriptingClassesBuilders().GetCount();
    RegisterScriptingClassesCallbacks(Builder, Cleanup);
    RegisterScriptingClassesCallbacks(Builder, Cleanup);
    EXPECT_EQ(builders + 1, GetScriptingClassesBuilders().GetCount());

    // The registry lives for the process: the proxies join it once.
    ScriptingProxyRegistry& proxies = GetScriptingProxyRegistry();
    static const size_t proxyCount = proxies.GetEntries().size();
    if (proxies.GetEntries().size() == proxyCount)
    {
        proxies.Register("::Scripting::ScriptingTests::FirstProxy", ResolveFirst, CleanupFirst);
        proxies.Register("::Scripting::ScriptingTests::SecondProxy", ResolveSecond, nullptr);
    }
    EXPECT_EQ(proxyCount + 2, proxies.GetEntries().size());

    s_Calls.clear();
    GetMonoManager().SetupScriptingClasses();
    EXPECT_EQ((std::vector<std::string>{"cleanup first", "clean", "build", "resolve first", "resolve second"}), s_Calls);
    EXPECT_NE(nullptr, GetCommonScriptingClasses().string);

    s_Calls.clear();
    GetCommonScriptingClasses().Clear();
    EXPECT_EQ((std::vector<std::string>{"cleanup first", "clean"}), s_Calls);
    EXPECT_EQ(nullptr, GetCommonScriptingClasses().string);
    EXPECT_EQ(nullptr, GetCommonScriptingClasses().iDisposableDispose);

    GetScriptingClassesBuilders().Unregister(Builder);
    GetScriptingClassesCleanups().Unregister(Cleanup);
    GetMonoManager().SetupScriptingClasses();
    EXPECT_NE(nullptr, GetCommonScriptingClasses().string);
}

// A scripting start with the engine assemblies logs nothing: the core table's error rows that the
// managed code declares are all found, and the rows provided later are silent.
TEST(CommonScriptingClasses, ScriptingStartWithTheEngineAssembliesReportsOnlyTableMisses)
{
    ForgetFirstUseModuleTables();
    ScopedLogCapture capture;
    GetMonoManager().AwakeFromLoad(kAwakeFromLoadDefault);
    const std::vector<std::string> expected =
        ExpectedLookupMisses(GetCoreScriptingClasses().m_Slots, CoreScriptingClassRows(), "VuzadEngine.CoreModule.dll");
    const std::set<std::string> misses(expected.begin(), expected.end());
    std::set<std::string> seen;
    for (const CapturedLogEntry& entry : capture.GetEntries())
    {
        if (misses.count(entry.message) == 0 || entry.file != "Runtime/Scripting/CommonScriptingClasses")
            ADD_FAILURE() << entry.message;
        seen.insert(entry.message);
    }
    EXPECT_EQ(misses, seen);
    EXPECT_TRUE(capture.GetEntries().empty());
    EXPECT_EQ(ScriptingGetCorlibClass("System", "String"), GetCommonScriptingClasses().string);
}

TEST(CommonScriptingClasses, ScriptingStartGivesTheProjectFolderWithSeparator)
{
    const core::string previous = VirtualFileSystem::SetCurrentDirectory("/work/project");
    for (const char* folder : {"/work/project", ""})
    {
        VirtualFileSystem::SetCurrentDirectory(folder);
        GetMonoManager().SetupScriptingClasses();
        ScriptingInvocation read(TestMethod("Traces", "ProjectFolder"));
        const core::string stored = ScriptingStringToCoreString(read.InvokeString(nullptr));
        EXPECT_EQ(std::string(folder) + (folder[0] != '\0' ? "/" : ""), stored.c_str());
    }
    VirtualFileSystem::SetCurrentDirectory(previous.c_str());
}
