// The script-callable functions of this library, called through the core module's managed
// classes. The managed runtime of this test executable starts before the first test.
#include "PlatformDependent/rEvoveZovize/EnginePlatformInternalCalls.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include "PlatformDependent/rEvoveZovize/SystemInfoAnswers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"

namespace
{
ScriptingClassPtr s_PlayerPrefs = nullptr;
ScriptingClassPtr s_SystemInfo = nullptr;

class EnginePlatformScriptingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterEnginePlatformInternalCalls();
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/VuzadEngine.CoreModule.dll");
        ASSERT_NE(nullptr, image);
        s_PlayerPrefs = ScriptingClassFromName(image, "VuzadEngine", "PlayerPrefs");
        s_SystemInfo = ScriptingClassFromName(image, "VuzadEngine", "SystemInfo");
        ASSERT_NE(nullptr, s_PlayerPrefs);
        ASSERT_NE(nullptr, s_SystemInfo);
    }
    void TearDown() override { ShutdownScriptingRuntime(); }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EnginePlatformScriptingEnvironment);

// One argument of a managed call: a string (null allowed) or an int.
struct Argument
{
    const char* text;
    int number;
    bool isText;
    Argument(const char* value)
        : text(value)
        , number(0)
        , isText(true)
    {
    }
    Argument(int value)
        : text(nullptr)
        , number(value)
        , isText(false)
    {
    }
};

ScriptingObjectPtr Invoke(const char* method, std::initializer_list<Argument> arguments, ScriptingExceptionPtr& exception)
{
    const int32_t count = int32_t(arguments.size());
    ScriptingMethodPtr found = ScriptingClassFindMethod(s_PlayerPrefs, method, count);
    if (found == nullptr)
        found = ScriptingClassFindMethod(s_SystemInfo, method, count);
    EXPECT_NE(nullptr, found) << method;
    ScriptingInvocation invocation(found);
    for (const Argument& argument : arguments)
    {
        if (argument.isText)
            invocation.AddString(argument.text);
        else
            invocation.AddInt(argument.number);
    }
    exception = nullptr;
    return invocation.Invoke(&exception);
}

bool CallBool(const char* method, std::initializer_list<Argument> arguments)
{
    ScriptingExceptionPtr exception;
    ScriptingObjectPtr result = Invoke(method, arguments, exception);
    EXPECT_EQ(nullptr, exception) << method;
    return result != nullptr && *static_cast<const bool*>(ScriptingObjectUnbox(result));
}

int CallInt(const char* method, std::initializer_list<Argument> arguments)
{
    ScriptingExceptionPtr exception;
    ScriptingObjectPtr result = Invoke(method, arguments, exception);
    EXPECT_EQ(nullptr, exception) << method;
    return result != nullptr ? *static_cast<const int32_t*>(ScriptingObjectUnbox(result)) : INT32_MIN;
}

std::string CallString(const char* method, std::initializer_list<Argument> arguments)
{
    ScriptingExceptionPtr exception;
    ScriptingObjectPtr result = Invoke(method, arguments, exception);
    EXPECT_EQ(nullptr, exception) << method;
    return result != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(result)).c_str() : "<null>";
}

void CallVoid(const char* method)
{
    ScriptingExceptionPtr exception;
    Invoke(method, {}, exception);
    EXPECT_EQ(nullptr, exception) << method;
}

struct DeleteAllRecord
{
    std::vector<bool> arguments;
    std::vector<bool> hadKey;
};

// What a listener sees: its argument and whether the app's key was still there; after the
// clearing it writes its key back, as the analytics session does.
void RecordDeleteAll(void* userData, bool afterDeletion)
{
    DeleteAllRecord& record = *static_cast<DeleteAllRecord*>(userData);
    record.arguments.push_back(afterDeletion);
    record.hadKey.push_back(PlayerPrefs::HasKey("page"));
    if (afterDeletion)
        PlayerPrefs::SetString("vuzad.cloud_userid", "kept");
}

int s_Syncs = 0;
void CountSync()
{
    ++s_Syncs;
}
}

TEST(PlayerPrefsScripting, ScriptCallsReachTheStoreUnchanged)
{
    TemporaryAppBundle bundle;
    EXPECT_TRUE(CallBool("TrySetInt", {"lives@1", -1}));
    EXPECT_EQ(-1, CallInt("GetInt", {"lives_1", 7}));
    EXPECT_EQ(7, CallInt("GetInt", {"missing", 7}));
    EXPECT_TRUE(CallBool("HasKey", {"lives@1"}));
    EXPECT_FALSE(CallBool("HasKey", {"missing"}));
    EXPECT_TRUE(CallBool("TrySetSetString", {"title", "B\xC3\xA4r und \xE2\x82\xAC"}));
    EXPECT_EQ("B\xC3\xA4r und \xE2\x82\xAC", CallString("GetString", {"title", "none"}));
    EXPECT_EQ("none", CallString("GetString", {"lives@1", "none"}));
    EXPECT_EQ("", CallString("GetString", {"missing", nullptr}));
    EXPECT_EQ(3, CallInt("GetInt", {"title", 3}));
    EXPECT_FALSE(CallBool("HasKey", {nullptr}));
    EXPECT_TRUE(CallBool("TrySetInt", {"", 1}));
    EXPECT_TRUE(CallBool("HasKey", {nullptr})) << "a null key is the key \"\"";

    CallVoid("Save");
    UserDefaults::ResetStandard();
    EXPECT_EQ(-1, CallInt("GetInt", {"lives@1", 0}));
}

// Delete-all tells its listeners false, clears, tells them true, then writes the store once: what
// a listener wrote back is on disk.
TEST(PlayerPrefsScripting, DeleteAllRaisesTheCallbacksAroundTheClearingThenSyncs)
{
    TemporaryAppBundle bundle;
    PlayerPrefs::SetInt("page", 3);
    DeleteAllRecord record;
    GetPlayerPrefsDeleteAllCallbacks().Register(nullptr, &RecordDeleteAll, &record);
    s_Syncs = 0;
    PlayerPrefs::SetSyncObserver(&CountSync);
    CallVoid("DeleteAll");
    PlayerPrefs::SetSyncObserver(nullptr);
    GetPlayerPrefsDeleteAllCallbacks().Unregister(&RecordDeleteAll, &record);

    EXPECT_EQ(1, s_Syncs);

    EXPECT_EQ((std::vector<bool>{false, true}), record.arguments);
    EXPECT_EQ((std::vector<bool>{true, false}), record.hadKey);
    PlistValue stored;
    ASSERT_TRUE(PlistReadFile(bundle.GetPreferencesPath().c_str(), stored));
    EXPECT_EQ(nullptr, stored.Find("page"));
    ASSERT_NE(nullptr, stored.Find("vuzad.cloud_userid"));
    EXPECT_EQ("kept", stored.Find("vuzad.cloud_userid")->GetText());
}

TEST(SystemInfoScripting, DeviceQueriesAnswerFromTheDevice)
{
    const std::string expected = std::string(systeminfo::GetDeviceModel().c_str()) + "|" + systeminfo::GetOperatingSystem().c_str() + "|" +
                                 std::to_string(systeminfo::GetProcessorCount());
    EXPECT_EQ(expected,
              CallString("GetDeviceModel", {}) + "|" + CallString("GetOperatingSystem", {}) + "|" + std::to_string(CallInt("GetProcessorCount", {})));
    EXPECT_EQ(0u, systeminfo::GetOperatingSystem().find("iOS "));
}
