// The managed proxies over the engine assemblies: their names and registration, what a scripting
// start and shutdown leave in each, and the immediate-mode GUI's proxies and class table over a
// stand-in of its module assembly.
#include <map>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"
#include "Runtime/Scripting/ScriptingManagedProxySupport.h"
#include "Runtime/Scripting/ScriptingProxies.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// How many registry entries carry each proxy's name.
std::map<std::string, int> RegisteredNames()
{
    // The map's int starts at 0 for a new key, so a name registered twice ends at 2 and shows up
    // as a duplicate rather than being folded away.
    std::map<std::string, int> names;
    for (const ScriptingProxyRegistry::Entry& entry : GetScriptingProxyRegistry().GetEntries())
        ++names[entry.name];
    return names;
}

// Linear search by text, not by pointer. An unknown name gives kScriptingProxyCount, one past the
// last valid index, so a caller compares against that before using the result as an index.
size_t FindProxy(const char* name)
{
    for (size_t i = 0; i < kScriptingProxyCount; ++i)
        if (std::string(GetScriptingProxyName(i)) == name)
            return i;
    return kScriptingProxyCount;
}

// A resolved proxy holds one strong handle on an empty array of its class; an unresolved one none.
void ExpectHeldAsAfterAStart(size_t index)
{
    const ScriptingProxyState& state = GetScriptingProxyState(index);
    SCOPED_TRACE(GetScriptingProxyName(index));
    // An unresolved proxy returns here, because the array-class lookup further down needs a class.
    if (state.klass == nullptr)
    {
        EXPECT_FALSE(state.array.HasTarget());
        return;
    }
    // A failed ASSERT leaves only this helper. The caller's loop goes on, so the other proxies are
    // still checked in the same run.
    ASSERT_TRUE(state.array.HasTarget());
    EXPECT_EQ(kGCHandleStrong, state.array.m_Kind);
    // The target is fetched back through the handle number and then compared with the stored
    // m_Object, so the two ways to reach the array have to agree.
    ScriptingObjectPtr target = ManagedGCHandleGetTarget(static_cast<uint32_t>(state.array.m_Handle));
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(target, state.array.m_Object);
    // The array class is asked for with rank 1: for the proxy of Object, the held target has to be
    // an Object[] of length 0.
    EXPECT_EQ(ScriptingArrayClassGet(state.klass, 1), ScriptingObjectGetClass(target));
    EXPECT_EQ(0, ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(target)));
}

void ExpectAllEmpty()
{
    for (size_t i = 0; i < kScriptingProxyCount; ++i)
    {
        // EXPECT instead of ASSERT, so one run lists every proxy that kept something. The cached
        // object pointer is checked apart from the handle, since a stale pointer could outlive a
        // released handle.
        EXPECT_EQ(nullptr, GetScriptingProxyState(i).klass) << GetScriptingProxyName(i);
        EXPECT_FALSE(GetScriptingProxyState(i).array.HasTarget()) << GetScriptingProxyName(i);
        EXPECT_EQ(nullptr, GetScriptingProxyState(i).array.m_Object) << GetScriptingProxyName(i);
    }
}
}

TEST(ScriptingProxies, NamesFollowTheManagedFullNameAndEachRegistersOncePerProcess)
{
    // Samples of each naming case. Namespace VuzadEngine.Events with type VuzadEvent`1 gives
    // VuzadEngine::Events::VuzadEvent_1Proxy, and the nested ProfilerMarker/AutoScope gives
    // ProfilerMarker::AutoScopeProxy.
    const char* const names[] = {"::Scripting::VuzadEngine::ObjectProxy",
                                 "::Scripting::VuzadEngine::Events::VuzadEvent_1Proxy",
                                 "::Scripting::VuzadEngine::_Scripting::APIUpdating::APIUpdaterRuntimeHelpersProxy",
                                 "::Scripting::VuzadEngine::IntegratedSubsystem_1Proxy",
                                 "::Scripting::Vuzad::Profiling::ProfilerMarker::AutoScopeProxy",
                                 "::Scripting::VuzadEngine::Collider2DProxy",
                                 "::Scripting::VuzadEngine::Audio::AudioClipPlayableProxy",
                                 "::Scripting::VuzadEngine::ParticleSystem::ParticleProxy",
                                 "::Scripting::VuzadEngine::RemoteConfigSettingsHelper::TagProxy",
                                 "::Scripting::VuzadEngine::_AndroidJNIHelperProxy",
                                 "::Scripting::VuzadEngine::Experimental::PlayerLoop::EarlyUpdate::ClearLinesProxy"};
    for (const char* name : names)
        EXPECT_NE(kScriptingProxyCount, FindProxy(name)) << name;

    // Two starts in a row: a registration repeated at each start would raise the counts below
    // above 1.
    GetMonoManager().SetupScriptingClasses();
    GetMonoManager().SetupScriptingClasses();
    const std::map<std::string, int> registered = RegisteredNames();
    for (size_t i = 0; i < kScriptingProxyCount; ++i)
    {
        const auto found = registered.find(GetScriptingProxyName(i));
        // Has to be fatal, as the next line dereferences the iterator.
        ASSERT_NE(registered.end(), found) << GetScriptingProxyName(i);
        EXPECT_EQ(1, found->second) << GetScriptingProxyName(i);
    }
    // The registry sits before the proxies in the static initialisation and keeps 128 entries ready.
    EXPECT_LT(kScriptingProxyRegistryInitOrder, 0);
    EXPECT_GE(GetScriptingProxyRegistry().GetEntries().capacity(), 128u);
}

TEST(ScriptingProxies, NestedTypesAreLookedUpByTheirOwnNameAndGenericsWithTheirArity)
{
    struct Case
    {
        const char* proxy;
        const char* nameSpace;
        const char* name;
    };
    // The lookup name differs from the registered one. ParticleSystem::ParticleProxy is looked up
    // as Particle with an empty namespace, and IntegratedSubsystem_1Proxy keeps the grave accent
    // that its registered name replaces with an underscore.
    const Case cases[] = {
        {"::Scripting::Vuzad::Profiling::ProfilerMarker::AutoScopeProxy", "", "AutoScope"},
        {"::Scripting::VuzadEngine::ParticleSystem::ParticleProxy", "", "Particle"},
        {"::Scripting::VuzadEngine::RemoteConfigSettingsHelper::TagProxy", "", "Tag"},
        {"::Scripting::VuzadEngine::IntegratedSubsystem_1Proxy", "VuzadEngine", "IntegratedSubsystem`1"},
        {"::Scripting::VuzadEngine::ObjectProxy", "VuzadEngine", "Object"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.proxy);
        const size_t index = FindProxy(c.proxy);
        // Stops the test before a not-found index reaches GetScriptingProxyRow, which has no row
        // for it.
        ASSERT_NE(kScriptingProxyCount, index);
        const char* nameSpace = nullptr;
        const char* name = nullptr;
        GetScriptingProxyLookup(GetScriptingProxyRow(index), nameSpace, name);
        EXPECT_STREQ(c.nameSpace, nameSpace);
        EXPECT_STREQ(c.name, name);
    }
}

// Two starts in a row leave one handle per resolved proxy, each on an empty array of its class; a
// shutdown empties every proxy and the Object proxy's field record.
TEST(ScriptingProxies, AStartHoldsOneEmptyArrayPerResolvedClassAndAShutdownReleasesThem)
{
    GetMonoManager().SetupScriptingClasses();
    GetMonoManager().SetupScriptingClasses();
    // Counts the proxies that found their class. Without the check for more than one below, the
    // loop would also pass if nearly all of them were unresolved.
    size_t resolved = 0;
    for (size_t i = 0; i < kScriptingProxyCount; ++i)
    {
        ExpectHeldAsAfterAStart(i);
        resolved += GetScriptingProxyState(i).klass != nullptr ? 1 : 0;
    }
    const size_t object = FindProxy("::Scripting::VuzadEngine::ObjectProxy");
    // The expected class comes from a separate lookup by assembly, namespace and name, so the
    // proxy must hold that very class and not just some class.
    EXPECT_EQ(LookupScriptingClass("VuzadEngine.CoreModule.dll", "VuzadEngine", "Object"), GetScriptingProxyState(object).klass);
    EXPECT_GT(resolved, 1u);
    // Classes of assemblies that are not loaded stay unresolved.
    EXPECT_EQ(nullptr, GetScriptingProxyState(FindProxy("::Scripting::VuzadEngine::Tilemaps::TileProxy")).klass);
    EXPECT_EQ(16, GetObjectProxyCachedPtrField().offset);
    EXPECT_NE(nullptr, GetObjectProxyCachedPtrField().field);

    // Clearing the common classes acts as the scripting shutdown here: it has to empty all the
    // proxies as well as the field record.
    GetCommonScriptingClasses().Clear();
    ExpectAllEmpty();
    EXPECT_EQ(-1, GetObjectProxyCachedPtrField().offset);
    EXPECT_EQ(nullptr, GetObjectProxyCachedPtrField().field);
    // The proxies are state of the whole process, so they are filled again for whichever test runs
    // next.
    GetMonoManager().SetupScriptingClasses();
}

// The immediate-mode GUI module's assembly beside the core assemblies for one test.
class WithIMGUIModuleFixture : public testing::Test
{
protected:
    // The order matters: the assembly list is set, then loaded, and only then are the classes
    // looked up, since a proxy resolves only against loaded assemblies.
    void SetUp() override
    {
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        // Names and types are parallel arrays, so each pass pushes one element to both.
        for (const char* name : {"VuzadEngine.dll", "VuzadEngine.CoreModule.dll", kTestAssembly, "VuzadEngine.IMGUIModule.dll"})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        GetMonoManager().SetAssemblies(names, types);
        GetMonoManager().LoadAssemblies();
        GetMonoManager().SetupScriptingClasses();
    }
    // Puts back the default assembly list and resolves the proxies again. The test framework runs
    // this even after a fatal failure in the test body, so the extra module does not leak into
    // later tests.
    void TearDown() override
    {
        SetDefaultScriptingAssemblies();
        GetMonoManager().LoadAssemblies();
        GetMonoManager().SetupScriptingClasses();
    }
};

TEST_F(WithIMGUIModuleFixture, TheGUIContentProxyHoldsThreeDistinctOffsetsUntilShutdown)
{
    size_t count = 0;
    const ScriptingProxyField* fields = GetGUIContentProxyFields(count);
    // Fatal, because the lines below index the records 0 to 2.
    ASSERT_EQ(3u, count);
    EXPECT_STREQ("Text", fields[0].name);
    EXPECT_STREQ("Image", fields[1].name);
    EXPECT_STREQ("Tooltip", fields[2].name);
    ScriptingClassPtr content = LookupScriptingClass("VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUIContent");
    ASSERT_NE(nullptr, content);
    // In the same order as the records, since the loop pairs them by index: record Text belongs to
    // managed field m_Text.
    const char* const managedNames[] = {"m_Text", "m_Image", "m_Tooltip"};
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(fields[i].name);
        EXPECT_NE(-1, fields[i].offset);
        // Handle and offset are each compared with what the scripting API reports for the field,
        // so a record filled from the wrong field fails here.
        EXPECT_EQ(ScriptingClassGetField(content, managedNames[i]), fields[i].field);
        EXPECT_EQ(ScriptingFieldGetOffset(fields[i].field), fields[i].offset);
    }
    // Three comparisons cover every pair of the three fields.
    EXPECT_NE(fields[0].offset, fields[1].offset);
    EXPECT_NE(fields[0].offset, fields[2].offset);
    EXPECT_NE(fields[1].offset, fields[2].offset);
    EXPECT_EQ(LookupScriptingClass("VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUIStyle"), GetGUIStyleProxyClass());
    EXPECT_NE(nullptr, GetGUIStyleProxyClass());

    // The pointer taken before the shutdown is read again afterwards, so the records have to be
    // reset in place. No new start is needed here, because TearDown does one.
    GetCommonScriptingClasses().Clear();
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(-1, fields[i].offset);
        EXPECT_EQ(nullptr, fields[i].field);
    }
    EXPECT_EQ(nullptr, GetGUIStyleProxyClass());
}

// A target-attribute query that throws (a null class) answers 0: into the caller's slot, unlogged,
// or reported when the caller gives none.
TEST_F(WithIMGUIModuleFixture, AThrowingGUITargetQueryAnswersZero)
{
    {
        // The inner block ends this capture before the second one starts, which keeps the log
        // entries of the two calls apart.
        ScopedLogCapture log;
        ScriptingExceptionPtr exception = nullptr;
        // The null class provokes the exception. With a slot given, the caller learns of the
        // failure only from the slot, as the result is 0 and the log stays empty.
        EXPECT_EQ(0, InvokeScriptingGetGUITargetAttrValue(nullptr, "OnGUI", &exception));
        ASSERT_NE(nullptr, exception);
        EXPECT_STREQ("NullReferenceException", ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception))));
        EXPECT_TRUE(log.GetEntries().empty());
    }
    ScopedLogCapture log;
    EXPECT_EQ(0, InvokeScriptingGetGUITargetAttrValue(nullptr, "OnGUI", nullptr));
    // One entry that contains the exception's name is enough, so the message may carry other text
    // around it.
    bool reported = false;
    for (const CapturedLogEntry& entry : log.GetEntries())
        reported = reported || entry.message.find("NullReferenceException") != std::string::npos;
    EXPECT_TRUE(reported);
}
