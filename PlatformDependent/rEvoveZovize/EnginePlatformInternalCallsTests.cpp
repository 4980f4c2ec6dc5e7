// The script-callable functions of this library, called through the core module's managed
// classes. The managed runtime of this test executable starts before the first test.
#include "PlatformDependent/rEvoveZovize/EnginePlatformInternalCalls.h"
#include "Modules/GameCenter/GameCenterModule.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/rEvoveZovize/Notifications.h"
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include "PlatformDependent/rEvoveZovize/SystemInfoAnswers.h"
#include "Platform/Foundation/Foundation.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/Bindings/InternalCallsEnginePlatform.gen.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "VzTestPaths.h"

namespace
{
ScriptingClassPtr s_PlayerPrefs = nullptr;
ScriptingClassPtr s_SystemInfo = nullptr;

// The setters' calls go through stand-ins registered under the calls' names once the runtime has
// started, before it binds them at their first use: they reach the engine's functions unless a test makes the store refuse the write.
const char* const kTrySetInt = "VuzadEngine.PlayerPrefs::TrySetInt";
// The doubled "Set" belongs to the name, as in PlayerPrefs_TrySetSetString. The call is looked up
// and replaced by this exact text.
const char* const kTrySetString = "VuzadEngine.PlayerPrefs::TrySetSetString";
// Read at each call, so a test can switch it without binding the calls again. It outlives the test
// that sets it and must be set back to false.
bool s_RefuseWrites = false;
bool (*s_EngineSetInt)(ScriptingStringPtr, int32_t) = nullptr;
bool (*s_EngineSetString)(ScriptingStringPtr, ScriptingStringPtr) = nullptr;

bool RefusableSetInt(ScriptingStringPtr key, int32_t value)
{
    // While writes are refused the engine's function is not called at all, so the store stays
    // untouched and the managed setter sees only false.
    return !s_RefuseWrites && s_EngineSetInt(key, value);
}

bool RefusableSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return !s_RefuseWrites && s_EngineSetString(key, value);
}

class EnginePlatformScriptingEnvironment : public testing::Environment
{
public:
    // GoogleTest runs no test after a fatal failure in a global SetUp, so the tests can use the
    // class pointers and engine functions without checking them for null.
    void SetUp() override
    {
        RegisterEnginePlatformInternalCalls();
        RegisterGameCenterLibrary();
        RegisterAllGraphicsLibraries();
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        s_EngineSetInt = reinterpret_cast<bool (*)(ScriptingStringPtr, int32_t)>(const_cast<void*>(ScriptingFindInternalCall(kTrySetInt)));
        s_EngineSetString =
            reinterpret_cast<bool (*)(ScriptingStringPtr, ScriptingStringPtr)>(const_cast<void*>(ScriptingFindInternalCall(kTrySetString)));
        ASSERT_NE(nullptr, s_EngineSetInt);
        ASSERT_NE(nullptr, s_EngineSetString);
        ScriptingRegisterRawInternalCall(kTrySetInt, reinterpret_cast<const void*>(&RefusableSetInt));
        ScriptingRegisterRawInternalCall(kTrySetString, reinterpret_cast<const void*>(&RefusableSetString));
        ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/VuzadEngine.CoreModule.dll");
        ASSERT_NE(nullptr, image);
        s_PlayerPrefs = ScriptingClassFromName(image, "VuzadEngine", "PlayerPrefs");
        s_SystemInfo = ScriptingClassFromName(image, "VuzadEngine", "SystemInfo");
        ASSERT_NE(nullptr, s_PlayerPrefs);
        ASSERT_NE(nullptr, s_SystemInfo);
    }
    void TearDown() override { ShutdownScriptingRuntime(); }
};

// Registered while the globals are initialised, before the tests run. GoogleTest owns the
// environment from here on and deletes it, so nothing else may.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EnginePlatformScriptingEnvironment);

// One argument of a managed call: a string (null allowed) or an int.
struct Argument
{
    const char* text;
    int number;
    bool isText;
    // Both constructors are implicit so that a braced list can mix the kinds, as in {"lives@1",
    // -1}. A nullptr fits only this one and becomes a null string, while a literal 0 is an exact
    // match for int and becomes a number.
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

ScriptingObjectPtr Invoke(const char* method, std::initializer_list<Argument> arguments, ScriptingExceptionPtr& exception, bool logException = true)
{
    const int32_t count = int32_t(arguments.size());
    // The argument count picks the overload: GetInt with {"pages"} finds the getter without a
    // default, and with {"pages", 12} the one with it. PlayerPrefs is searched first, so a name
    // and count found in both classes would go to it.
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
    invocation.m_LogException = logException;
    // Cleared here because the callers pass an uninitialised pointer and compare it with null
    // afterwards.
    exception = nullptr;
    return invocation.Invoke(&exception);
}

bool CallBool(const char* method, std::initializer_list<Argument> arguments)
{
    ScriptingExceptionPtr exception;
    ScriptingObjectPtr result = Invoke(method, arguments, exception);
    EXPECT_EQ(nullptr, exception) << method;
    // A missing result reads as false. When an exception is the cause, the expectation above has
    // already failed the test.
    return result != nullptr && *static_cast<const bool*>(ScriptingObjectUnbox(result));
}

int CallInt(const char* method, std::initializer_list<Argument> arguments)
{
    ScriptingExceptionPtr exception;
    ScriptingObjectPtr result = Invoke(method, arguments, exception);
    EXPECT_EQ(nullptr, exception) << method;
    // INT32_MIN stands for a missing result, and no test here expects it as a real value.
    return result != nullptr ? *static_cast<const int32_t*>(ScriptingObjectUnbox(result)) : INT32_MIN;
}

std::string CallString(const char* method, std::initializer_list<Argument> arguments)
{
    ScriptingExceptionPtr exception;
    ScriptingObjectPtr result = Invoke(method, arguments, exception);
    EXPECT_EQ(nullptr, exception) << method;
    // A managed string is the result object itself, so it is cast and not unboxed. "<null>" keeps
    // a null string apart from an empty one, so a test that expects "" also proves that the result
    // was not null.
    return result != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(result)).c_str() : "<null>";
}

void CallVoid(const char* method, std::initializer_list<Argument> arguments = {})
{
    ScriptingExceptionPtr exception;
    Invoke(method, arguments, exception);
    EXPECT_EQ(nullptr, exception) << method;
}

// What a call raised: "Namespace.Class|message|Namespace.BaseClass", or "none".
std::string RaisedBy(const char* method, std::initializer_list<Argument> arguments)
{
    // The exception is expected here, so its logging is turned off. A refused SetInt gives text
    // that starts with "VuzadEngine.PreferenceStoreException|" and ends with "|System.Exception".
    ScriptingExceptionPtr exception;
    Invoke(method, arguments, exception, false);
    if (exception == nullptr)
        return "none";
    ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(exception);
    ScriptingExceptionPtr inner = nullptr;
    // The message is read through the managed property getter, called on the exception object. An
    // exception from the getter itself lands in inner, apart from the one being described.
    const core::string message = ScriptingStringToCoreString(ScriptingInvocation(object, "get_Message").InvokeString(&inner));
    const auto fullName = [](ScriptingClassPtr klass) { return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass); };
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    return fullName(klass) + "|" + message.c_str() + "|" + fullName(ScriptingClassGetParent(klass));
}

// Each callback adds one entry to both vectors, so entry 0 belongs to the call before the clearing
// and entry 1 to the call after it.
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

// The sync observer is a plain function without user data, so its count has to be a global. A test
// sets it to 0 before it installs the observer.
int s_Syncs = 0;
void CountSync()
{
    ++s_Syncs;
}
}

// The wrappers' release calls free their records and with them the reference on the platform
// notification the record held; a zero pointer does nothing.
TEST(NotificationScripting, ReleasingARecordFreesItAndDropsItsPlatformNotification)
{
    auto notification = std::make_shared<const Notification>(Notification{"kVuzadDidReceiveLocalNotification", nullptr, {}});
    // Watches the notification without holding it, so expired() turns true exactly when the last
    // owner lets go.
    const std::weak_ptr<const Notification> watched = notification;
    // The release calls take over both records, so the test must not delete them itself.
    LocalNotificationRecord* local = VZ_NEW(LocalNotificationRecord, kMemDefault)();
    local->notification = notification;
    RemoteNotificationRecord* remote = VZ_NEW(RemoteNotificationRecord, kMemDefault)();
    remote->notification = notification;
    remote->texts[0] = "a text long enough to live outside the string's own storage";
    // Drops the test's own reference. The count goes from three to two here, to one with the local
    // record and to zero with the remote one.
    notification.reset();
    NotificationHelper_DestroyLocal(local);
    EXPECT_FALSE(watched.expired()) << "the remote record still holds it";
    NotificationHelper_DestroyRemote(remote);
    EXPECT_TRUE(watched.expired());
    NotificationHelper_DestroyLocal(nullptr);
    NotificationHelper_DestroyRemote(nullptr);
}

TEST(PlayerPrefsScripting, ScriptCallsReachTheStoreUnchanged)
{
    TemporaryAppBundle bundle;
    EXPECT_TRUE(CallBool("TrySetInt", {"lives@1", -1}));
    // Written as "lives@1" and read as "lives_1": both spellings reach the same entry, so the
    // default 7 is not used.
    EXPECT_EQ(-1, CallInt("GetInt", {"lives_1", 7}));
    EXPECT_EQ(7, CallInt("GetInt", {"missing", 7}));
    EXPECT_TRUE(CallBool("HasKey", {"lives@1"}));
    EXPECT_FALSE(CallBool("HasKey", {"missing"}));
    EXPECT_TRUE(CallBool("TrySetSetString", {"title", "B\xC3\xA4r und \xE2\x82\xAC"}));
    EXPECT_EQ("B\xC3\xA4r und \xE2\x82\xAC", CallString("GetString", {"title", "none"}));
    // An entry of the other kind counts as absent for a getter: the number stored under "lives@1"
    // gives the text default, and the text under "title" gives the number default 3 below.
    EXPECT_EQ("none", CallString("GetString", {"lives@1", "none"}));
    // The null default turns into an empty string on the native side, so the script gets "" and
    // not null.
    EXPECT_EQ("", CallString("GetString", {"missing", nullptr}));
    EXPECT_EQ(3, CallInt("GetInt", {"title", 3}));
    EXPECT_FALSE(CallBool("HasKey", {nullptr}));
    EXPECT_TRUE(CallBool("TrySetInt", {"", 1}));
    EXPECT_TRUE(CallBool("HasKey", {nullptr})) << "a null key is the key \"\"";

    CallVoid("Save");
    // Drops the store held in memory, so the -1 read next must come from what Save wrote. The
    // default 0 would show up if it had not been written.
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
    // The listener gets a pointer to a local record, so it must be unregistered before the test
    // returns.
    GetPlayerPrefsDeleteAllCallbacks().Register(nullptr, &RecordDeleteAll, &record);
    s_Syncs = 0;
    PlayerPrefs::SetSyncObserver(&CountSync);
    CallVoid("DeleteAll");
    PlayerPrefs::SetSyncObserver(nullptr);
    GetPlayerPrefsDeleteAllCallbacks().Unregister(&RecordDeleteAll, &record);

    // Just one write for the whole call, so the key set back by the listener causes no write of
    // its own.
    EXPECT_EQ(1, s_Syncs);

    EXPECT_EQ((std::vector<bool>{false, true}), record.arguments);
    EXPECT_EQ((std::vector<bool>{true, false}), record.hadKey);
    PlistValue stored;
    // The file is read directly, because the store in memory would show the same keys even without
    // a write.
    ASSERT_TRUE(PlistReadFile(bundle.GetPreferencesPath().c_str(), stored));
    EXPECT_EQ(nullptr, stored.Find("page"));
    ASSERT_NE(nullptr, stored.Find("vuzad.cloud_userid"));
    EXPECT_EQ("kept", stored.Find("vuzad.cloud_userid")->GetText());
}

// The managed setters and the getters without a default: a stored value wins over any default,
// a missing key gives 0 or the empty string (never null).
TEST(PlayerPrefsScripting, ManagedSettersStoreAndTheShortGettersDefaultToZeroAndEmpty)
{
    TemporaryAppBundle bundle;
    CallVoid("SetInt", {"pages", 12});
    CallVoid("SetString", {"title", "Der B\xC3\xA4r"});
    // In the "title" row the integer getters find text, so they fall back to -5 with a default and
    // to 0 without one. In the "pages" row the string getter finds a number and gives "".
    const struct
    {
        const char* key;
        int withDefault;
        int withoutDefault;
        const char* text;
    } cases[] = {
        {"pages", 12, 12, ""},
        {"title", -5, 0, "Der B\xC3\xA4r"},
        {"missing", -5, 0, ""},
    };
    for (const auto& c : cases)
    {
        // The default -5 differs from the built-in 0, so a mix-up of the two overloads would show.
        EXPECT_EQ(c.withDefault, CallInt("GetInt", {c.key, -5})) << c.key;
        EXPECT_EQ(c.withoutDefault, CallInt("GetInt", {c.key})) << c.key;
        EXPECT_EQ(c.text, CallString("GetString", {c.key})) << c.key;
    }
    CallVoid("SetInt", {"pages", 13});
    EXPECT_EQ(13, CallInt("GetInt", {"pages", 12}));
}

// A store that refuses a write: both setters raise the one exception, and nothing is stored.
TEST(PlayerPrefsScripting, ARefusedWriteRaisesThePreferenceStoreExceptionAndStoresNothing)
{
    TemporaryAppBundle bundle;
    s_RefuseWrites = true;
    const std::string fromInt = RaisedBy("SetInt", {"refused", 4});
    const std::string fromString = RaisedBy("SetString", {"refused", "text"});
    // Set back before the checks, because the setter call further down must reach the engine again
    // and later tests share the switch.
    s_RefuseWrites = false;
    EXPECT_EQ(0u, fromInt.find("VuzadEngine.PreferenceStoreException|")) << fromInt;
    EXPECT_NE(std::string::npos, fromInt.find("|System.Exception")) << fromInt;
    // Class, message and base class are the same for both setters, so the exception does not tell
    // which of them was refused.
    EXPECT_EQ(fromInt, fromString);
    EXPECT_FALSE(CallBool("HasKey", {"refused"}));
    // The same setter goes through again once the store accepts.
    EXPECT_EQ("none", RaisedBy("SetInt", {"refused", 4}));
    EXPECT_EQ(4, CallInt("GetInt", {"refused"}));
}

TEST(SystemInfoScripting, DeviceQueriesAnswerFromTheDevice)
{
    // The three answers are joined into one text, so a single failed comparison shows all of them.
    const std::string expected = std::string(systeminfo::GetDeviceModel().c_str()) + "|" + systeminfo::GetOperatingSystem().c_str() + "|" +
                                 std::to_string(systeminfo::GetProcessorCount());
    EXPECT_EQ(expected,
              CallString("GetDeviceModel", {}) + "|" + CallString("GetOperatingSystem", {}) + "|" + std::to_string(CallInt("GetProcessorCount", {})));
    EXPECT_EQ(0u, systeminfo::GetOperatingSystem().find("iOS "));
}

// The script properties answer the host's device profile ("--host-device"): its model, and the
// system's name and the profile's version joined by a blank.
TEST(SystemInfoScripting, ScriptPropertiesAnswerTheHostDeviceProfile)
{
    const DeviceProfile& profile = CurrentDeviceProfile();
    EXPECT_EQ(profile.model, CallString("get_deviceModel", {}));
    EXPECT_EQ(std::string(DeviceSystemName()) + " " + profile.systemVersion, CallString("get_operatingSystem", {}));
    EXPECT_EQ(systeminfo::GetProcessorCount(), CallInt("get_processorCount", {}));
    EXPECT_TRUE(CallBool("get_supportsImageEffects", {}));
    // Values outside the format enumerations are refused before the engine is asked.
    EXPECT_EQ(0u, RaisedBy("SupportsTextureFormat", {6}).find("System.ArgumentException|")) << RaisedBy("SupportsTextureFormat", {6});
    EXPECT_EQ(0u, RaisedBy("SupportsRenderTextureFormat", {21}).find("System.ArgumentException|"));
    // 4 is a defined format, so the call must get past the range check. Only the absence of an
    // exception is tested, not the answer.
    EXPECT_EQ("none", RaisedBy("SupportsTextureFormat", {4}));
}

namespace
{
// A static format query of the core module with integer arguments, through the managed runtime.
int32_t FormatQuery(const char* nameSpace, const char* className, const char* method, std::initializer_list<int32_t> arguments)
{
    // Looks the class up by namespace on each call, since Invoke knows only PlayerPrefs and
    // SystemInfo and the format utility lives in another namespace.
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/VuzadEngine.CoreModule.dll");
    ScriptingClassPtr klass = image != nullptr ? ScriptingClassFromName(image, nameSpace, className) : nullptr;
    ScriptingMethodPtr found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int32_t(arguments.size())) : nullptr;
    EXPECT_NE(nullptr, found) << method;
    if (found == nullptr)
        return INT32_MIN;
    ScriptingInvocation invocation(found);
    for (int32_t argument : arguments)
        invocation.AddInt(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    if (result == nullptr)
        return INT32_MIN;
    // Booleans come back as one byte, formats as 32-bit values.
    ScriptingClassPtr resultClass = ScriptingObjectGetClass(result);
    // A boxed Boolean must be read as a bool. Reading 32 bits from it would take in bytes that do
    // not belong to the value.
    if (std::string(ScriptingClassGetName(resultClass)) == "Boolean")
        return *static_cast<const bool*>(ScriptingObjectUnbox(result)) ? 1 : 0;
    return *static_cast<const int32_t*>(ScriptingObjectUnbox(result));
}

int32_t SystemInfoQuery(const char* method, std::initializer_list<int32_t> arguments)
{
    return FormatQuery("VuzadEngine", "SystemInfo", method, arguments);
}

int32_t FormatUtilityQuery(const char* method, std::initializer_list<int32_t> arguments)
{
    return FormatQuery("VuzadEngine.Experimental.Rendering", "GraphicsFormatUtility", method, arguments);
}
}

// The format queries answer through the managed runtime as the native functions do.
TEST(SystemInfoScripting, FormatQueriesAnswerThroughTheManagedRuntime)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are one object for the whole process, so the test edits a live table and
    // puts this copy back. The checks in between do not end the test when they fail, so the
    // restoring line is still reached.
    const GraphicsCaps saved = caps;
    for (uint32_t& entry : caps.formatCaps)
        entry = 0;
    // Only BGRA8 UNorm (59) renders and samples.
    caps.formatCaps[59] = (1u << kFormatUsageRender) | (1u << kFormatUsageBitSample);
    caps.defaultFormats[kDefaultFormatHDR] = 48;

    EXPECT_EQ(1, SystemInfoQuery("IsFormatSupported", {59, kFormatUsageRender}));
    EXPECT_EQ(0, SystemInfoQuery("IsFormatSupported", {8, kFormatUsageRender}));
    EXPECT_EQ(0, SystemInfoQuery("IsFormatSupported", {-1, kFormatUsageRender}));
    // 8 has lost its bits with the rest of the table, so the search for a renderable substitute
    // can only end at 59.
    EXPECT_EQ(59, SystemInfoQuery("GetCompatibleFormat", {8, kFormatUsageRender}));
    EXPECT_EQ(48, SystemInfoQuery("GetGraphicsFormat", {kDefaultFormatHDR}));
    // 20 is the render texture format that belongs to 59, as the last check of this test shows, so
    // it is available while everything else is cleared.
    EXPECT_EQ(1, SystemInfoQuery("HasRenderTextureNative", {20}));
    EXPECT_EQ(0, SystemInfoQuery("SupportsTextureFormatNative", {4}));
    caps = saved;

    EXPECT_EQ(1, FormatUtilityQuery("IsSRGBFormat", {4}));
    EXPECT_EQ(0, FormatUtilityQuery("IsSRGBFormat", {8}));
    // Numbers outside the format range, such as 200 here and -4 below, answer 0 and raise nothing.
    EXPECT_EQ(0, FormatUtilityQuery("IsSRGBFormat", {200}));
    EXPECT_EQ(1, FormatUtilityQuery("IsCompressedTextureFormat", {24}));
    EXPECT_EQ(0, FormatUtilityQuery("IsCompressedTextureFormat", {-4}));
    EXPECT_EQ(20, FormatUtilityQuery("GetRenderTextureFormat", {59}));
}
