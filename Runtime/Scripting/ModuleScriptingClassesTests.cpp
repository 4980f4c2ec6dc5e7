// The module tables: their rows against a fixture assembly of the classes and methods they name,
// and the build on first use through the invokers while no module assembly is loaded.
#include <initializer_list>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"
#include "Runtime/Scripting/ScriptingClassTableTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
const char* const kFixtureAssembly = "ModuleTableFixtures.dll";

struct TableRows
{
    const char* name;
    const ScriptingClassRow* (*rows)(size_t& count);
    size_t slotCount;
};

const TableRows kTables[] = {
    {"Audio", &GetAudioScriptingClassRows, kAudioScriptingClassesSlotCount},
    {"UI", &GetUIScriptingClassRows, kUIScriptingClassesSlotCount},
    {"IMGUI", &GetIMGUIScriptingClassRows, kIMGUIScriptingClassesSlotCount},
    {"Physics", &GetPhysicsScriptingClassRows, kPhysicsScriptingClassesSlotCount},
    {"TextRendering", &GetTextRenderingScriptingClassRows, kTextRenderingScriptingClassesSlotCount},
    {"VuzadWebRequest", &GetVuzadWebRequestScriptingClassRows, kVuzadWebRequestScriptingClassesSlotCount},
    {"InputLegacy", &GetInputLegacyScriptingClassRows, kInputLegacyScriptingClassesSlotCount},
    {"VuzadAnalytics", &GetVuzadAnalyticsScriptingClassRows, kVuzadAnalyticsScriptingClassesSlotCount},
    {"Video", &GetVideoScriptingClassRows, kVideoScriptingClassesSlotCount},
    {"Animation", &GetAnimationScriptingClassRows, kAnimationScriptingClassesSlotCount},
    {"XR", &GetXRScriptingClassRows, kXRScriptingClassesSlotCount},
};

// The named assemblies for one test; restores the default list.
class WithAssemblies : public testing::Test
{
protected:
    static void Load(std::initializer_list<const char*> assemblies)
    {
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* name : assemblies)
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        GetMonoManager().SetAssemblies(names, types);
        GetMonoManager().LoadAssemblies();
    }
    void TearDown() override
    {
        SetDefaultScriptingAssemblies();
        GetMonoManager().LoadAssemblies();
        GetMonoManager().SetupScriptingClasses();
    }
};

// The engine and test assemblies plus the fixture.
class WithModuleTableFixture : public WithAssemblies
{
protected:
    void SetUp() override { Load({"VuzadEngine.dll", "VuzadEngine.CoreModule.dll", kTestAssembly, kFixtureAssembly}); }
};

// The error entries of one call.
template<typename Call>
std::vector<std::string> ErrorsOf(Call call)
{
    ScopedLogCapture log;
    call();
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : log.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

size_t ErrorRowCount(const ScriptingClassRow* rows, size_t count)
{
    size_t errorRows = 0;
    for (size_t i = 0; i < count; ++i)
        errorRows += (rows[i].kind == kLookupClassOrError || rows[i].kind == kLookupMethodOrError) && rows[i].provision != kRowProvidedLater ? 1 : 0;
    return errorRows;
}
}

// Every row of every table names a class or method of the fixture, with its namespace, nested
// path and generic arity, so each slot fills and nothing is reported.
TEST_F(WithModuleTableFixture, EveryRowFindsItsClassOrMethod)
{
    for (const TableRows& table : kTables)
    {
        SCOPED_TRACE(table.name);
        size_t count = 0;
        const ScriptingClassRow* rows = table.rows(count);
        ASSERT_EQ(table.slotCount, count);
        std::vector<void*> slots(count, nullptr);
        EXPECT_EQ(std::vector<std::string>(), ErrorsOf([&] { FillScriptingClassSlots(slots.data(), kFixtureAssembly, rows, count); }));
        for (size_t i = 0; i < count; ++i)
            EXPECT_NE(nullptr, slots[i]) << rows[i].nameSpace << "." << rows[i].className << " " << (rows[i].methodName ? rows[i].methodName : "");
    }
}

// Without the module assemblies the first invoker call builds its whole table (each missing error
// row reported once), registers its builder for every later scripting start and skips the call
// with the default result; a later call looks nothing up. The XR table is built only by its own
// invokers.
// The engine and test assemblies alone, without the module assemblies.
class WithoutModuleAssemblies : public WithAssemblies
{
protected:
    void SetUp() override { Load({"VuzadEngine.dll", "VuzadEngine.CoreModule.dll", kTestAssembly}); }
};

TEST_F(WithoutModuleAssemblies, TheFirstCallBuildsTheTableAndLaterCallsLookNothingUp)
{
    ReleaseIMGUIScriptingClasses();
    ReleaseXRScriptingClasses();
    size_t imguiCount = 0;
    const ScriptingClassRow* imguiRows = GetIMGUIScriptingClassRows(imguiCount);
    EXPECT_EQ(ErrorRowCount(imguiRows, imguiCount), ErrorsOf([] { InvokeScriptingTakeCapture(); }).size());
    EXPECT_TRUE(GetScriptingClassesBuilders().IsRegistered(BuildIMGUIScriptingClasses));
    EXPECT_TRUE(GetScriptingClassesCleanups().IsRegistered(ReleaseIMGUIScriptingClasses));
    EXPECT_EQ(std::vector<std::string>(), ErrorsOf([] { InvokeScriptingTakeCapture(); }));
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(0, InvokeScriptingGetGUITargetAttrValue(nullptr, "OnGUI", &exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_FALSE(InvokeScriptingEndGUIFromException(nullptr));

    size_t xrCount = 0;
    const ScriptingClassRow* xrRows = GetXRScriptingClassRows(xrCount);
    EXPECT_EQ(80u, xrCount);
    const std::vector<std::string> xrErrors = ErrorsOf([] { InvokeScriptingClearManagedDescriptors(); });
    ASSERT_EQ(ErrorRowCount(xrRows, xrCount), xrErrors.size());
    EXPECT_EQ("Unable to find type [VuzadEngine.XRModule.dll]VuzadEngine.XR.InputTracking", xrErrors.front());
    EXPECT_EQ(std::vector<std::string>(), ErrorsOf([] { InvokeScriptingClearManagedInstances(); }));

    // Later scripting starts of this process run without these tables again.
    ForgetFirstUseModuleTables();
}
