// The web request module's script-callable functions, called through the module assembly's
// classes. The managed runtime of this test executable starts before the first test.
#include <gtest/gtest.h>
#include <string>
#include "Modules/TLS/TLSModule.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestAsyncOperation.h"
#include "Modules/VuzadWebRequest/Public/WebRequestTestSupport.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace webrequest_test;

namespace
{
constexpr char kModuleAssembly[] = "VuzadEngine.VuzadWebRequestModule.dll";
constexpr char kNamespace[] = "VuzadEngine.Networking";
MonoManager* s_Manager = nullptr;

class WebRequestScriptingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The player's calls too: the asynchronous operation's base class uses them.
        AddPlayerInternalCallBindings();
        RegisterNetworkingLibrary();
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        s_Manager = new MonoManager();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* name : {"VuzadEngine.CoreModule.dll", kModuleAssembly})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        s_Manager->SetAssemblies(names, types);
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new WebRequestScriptingEnvironment);

ScriptingClassPtr ModuleClass(const char* name)
{
    return LookupScriptingClass(kModuleAssembly, kNamespace, name);
}

// Calls a method of a module class (a static one without target) and hands back what it raised.
ScriptingObjectPtr Call(const char* className, const char* method, ScriptingObjectPtr target, std::initializer_list<ScriptingObjectPtr> objects,
                        std::string& raised, int64_t number = INT64_MIN)
{
    const int32_t count = static_cast<int32_t>(objects.size()) + (number != INT64_MIN ? 1 : 0);
    ScriptingMethodPtr found = ScriptingClassFindMethod(ModuleClass(className), method, count);
    EXPECT_NE(nullptr, found) << className << "." << method;
    if (found == nullptr)
        return nullptr;
    ScriptingInvocation invocation(target, found);
    invocation.m_LogException = false;
    if (number != INT64_MIN)
    {
        const std::string type = ScriptingClassGetName(ScriptingTypeGetClassOrElementClass(ScriptingMethodGetParamType(found, 0)));
        if (type == "Int64")
            invocation.AddInt64(number);
        else
            invocation.AddInt(static_cast<int32_t>(number));
    }
    for (ScriptingObjectPtr object : objects)
        invocation.AddObject(object);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    raised = ScriptingExceptionText(exception);
    return result;
}

// A managed object of a module class, made by its default constructor.
ScriptingObjectPtr Construct(const char* className)
{
    ScriptingClassPtr klass = ModuleClass(className);
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    ScriptingMethodPtr constructor = klass != nullptr ? ScriptingClassFindMethod(klass, ".ctor", 0) : nullptr;
    EXPECT_NE(nullptr, constructor) << className;
    if (object == nullptr || constructor == nullptr)
        return nullptr;
    ScriptingInvocation invocation(object, constructor);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    return object;
}

std::string Text(ScriptingObjectPtr string)
{
    return string != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(string)).c_str() : "<null>";
}

template<typename T>
T* Native(ScriptingObjectPtr object)
{
    return ScriptingObjectGetCachedPtr<T>(object);
}

class WebRequestScriptingTest : public WebRequestTest
{
protected:
    std::string m_Raised;
};
}

TEST_F(WebRequestScriptingTest, ErrorTextsAreNullForCodesWithoutOne)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "<null>"}, {1, "<null>"}, {39, "<null>"}, {2, "Unknown Error"}, {31, "Cannot modify request at this time"}};
    for (const auto& [code, text] : cases)
    {
        EXPECT_EQ(text, Text(Call("VuzadWebRequest", "GetWebErrorString", nullptr, {}, m_Raised, code))) << code;
        EXPECT_EQ("none", m_Raised);
    }
    EXPECT_EQ("I'm a teapot", Text(Call("VuzadWebRequest", "GetHTTPStatusString", nullptr, {}, m_Raised, 418)));
    EXPECT_EQ("Unknown HTTP status", Text(Call("VuzadWebRequest", "GetHTTPStatusString", nullptr, {}, m_Raised, 306)));
}

TEST_F(WebRequestScriptingTest, BeginAfterAbortGivesNullWithoutAnExceptionInState4)
{
    ScriptingObjectPtr request = Construct("VuzadWebRequest");
    ASSERT_NE(nullptr, Native<VuzadWebRequest>(request));
    Call("VuzadWebRequest", "SetUrl", request, {reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(ServerURL("/bytes?n=3").c_str()))}, m_Raised);
    Call("VuzadWebRequest", "Abort", request, {}, m_Raised);
    EXPECT_EQ(nullptr, Call("VuzadWebRequest", "BeginWebRequest", request, {}, m_Raised));
    EXPECT_EQ("none", m_Raised);
    EXPECT_EQ(VuzadWebRequest::kStateNetworkError, Native<VuzadWebRequest>(request)->GetState());
    EXPECT_EQ(kWebErrorAborted, *static_cast<int32_t*>(ScriptingObjectUnbox(Call("VuzadWebRequest", "GetError", request, {}, m_Raised))));
    Call("VuzadWebRequest", "Dispose", request, {}, m_Raised);
    EXPECT_EQ(nullptr, Native<VuzadWebRequest>(request));
}

TEST_F(WebRequestScriptingTest, ARequestRunsToItsEndAndItsOperationCompletesWhileAReleasedHandlerWorksOn)
{
    ScriptingObjectPtr request = Construct("VuzadWebRequest");
    ScriptingObjectPtr handler = Construct("DownloadHandlerBuffer");
    VuzadWebRequest* native = Native<VuzadWebRequest>(request);
    ASSERT_NE(nullptr, native);
    Call("VuzadWebRequest",
         "SetUrl",
         request,
         {reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(ServerURL("/bytes?n=300").c_str()))},
         m_Raised);
    Call("VuzadWebRequest", "SetDownloadHandler", request, {handler}, m_Raised);
    // The script lets its handler go before the request has run: the request's reference keeps it.
    DownloadHandler* nativeHandler = Native<DownloadHandler>(handler);
    nativeHandler->Retain();
    Call("DownloadHandler", "Dispose", handler, {}, m_Raised);
    EXPECT_EQ(2, nativeHandler->GetRefCount());
    ScriptingObjectPtr operation = Call("VuzadWebRequest", "BeginWebRequest", request, {}, m_Raised);
    EXPECT_EQ("none", m_Raised);
    ASSERT_NE(nullptr, operation);
    EXPECT_STREQ("VuzadWebRequestAsyncOperation", ScriptingClassGetName(ScriptingObjectGetClass(operation)));
    AsyncOperation* nativeOperation = Native<AsyncOperation>(operation);
    ASSERT_NE(nullptr, nativeOperation);
    WaitUntilDone(*native);
    EXPECT_TRUE(nativeOperation->IsDone());
    EXPECT_EQ(1.0f, nativeOperation->GetProgress());
    EXPECT_EQ(VuzadWebRequest::kStateDone, native->GetState());
    EXPECT_EQ(300u, nativeHandler->GetDataLength());
    EXPECT_TRUE(nativeHandler->IsDone());
    // The operation has completed and let the request go: only the script's reference is left.
    Call("VuzadWebRequest", "Dispose", request, {}, m_Raised);
    EXPECT_EQ(1, nativeHandler->GetRefCount());
    nativeHandler->Release();
    // Sent again: refused with the message of a second send.
    ScriptingObjectPtr second = Construct("VuzadWebRequest");
    Native<VuzadWebRequest>(second)->SetUrl("file:///nonexistent-file");
    ASSERT_NE(nullptr, Call("VuzadWebRequest", "BeginWebRequest", second, {}, m_Raised));
    EXPECT_EQ(nullptr, Call("VuzadWebRequest", "BeginWebRequest", second, {}, m_Raised));
    EXPECT_EQ("System.InvalidOperationException|VuzadWebRequest has already been sent; cannot begin sending the request again", m_Raised);
    WaitUntilDone(*Native<VuzadWebRequest>(second));
    Call("VuzadWebRequest", "Dispose", second, {}, m_Raised);
}

TEST_F(WebRequestScriptingTest, AGoneHandlerRaisesNullReferenceAndAnEmptyBodyIsAnEmptyArray)
{
    ScriptingObjectPtr handler = Construct("DownloadHandlerBuffer");
    ScriptingObjectPtr bytes = Call("DownloadHandler", "InternalGetByteArray", nullptr, {handler}, m_Raised);
    EXPECT_EQ("none", m_Raised);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(bytes)));
    const uint8_t body[] = {7, 8, 9};
    Native<DownloadHandler>(handler)->ReceiveData(body, sizeof(body));
    bytes = Call("DownloadHandler", "InternalGetByteArray", nullptr, {handler}, m_Raised);
    EXPECT_EQ((std::vector<int>{7, 8, 9}), ScriptingByteArrayValues(reinterpret_cast<ScriptingArrayPtr>(bytes)));
    Call("DownloadHandler", "Dispose", handler, {}, m_Raised);
    EXPECT_EQ(nullptr, Call("DownloadHandler", "InternalGetByteArray", nullptr, {handler}, m_Raised));
    EXPECT_EQ("System.NullReferenceException|DownloadHandler has already been destroyed", m_Raised);
}

// Every row of this module with a pointer self check raises ArgumentNullException "_vuzad_self"
// on an object without its native pointer, and does nothing else.
TEST_F(WebRequestScriptingTest, CallsOnAnObjectWithoutItsNativePointerRaiseArgumentNull)
{
    const std::pair<const char*, const char*> calls[] = {
        {"VuzadWebRequest", "Release"},
        {"VuzadWebRequest", "BeginWebRequest"},
        {"VuzadWebRequest", "Abort"},
        {"VuzadWebRequest", "GetError"},
        {"VuzadWebRequest", "GetUrl"},
        {"VuzadWebRequest", "get_responseCode"},
        {"VuzadWebRequest", "get_isModifiable"},
        {"VuzadWebRequest", "get_isDone"},
        {"VuzadWebRequest", "get_isNetworkError"},
        {"VuzadWebRequest", "get_isHttpError"},
        {"DownloadHandler", "Release"},
        {"DownloadHandler", "GetContentType"},
        {"UploadHandler", "Release"},
        {"CertificateHandler", "Release"},
    };
    for (const auto& [className, method] : calls)
    {
        ScriptingObjectPtr unbound = ScriptingObjectNew(ModuleClass(className));
        ASSERT_NE(nullptr, unbound) << className;
        Call(className, method, unbound, {}, m_Raised);
        EXPECT_EQ("System.ArgumentNullException|Value cannot be null.\nParameter name: _vuzad_self", m_Raised) << className << "." << method;
    }
    ScriptingObjectPtr unbound = ScriptingObjectNew(ModuleClass("VuzadWebRequest"));
    Call("VuzadWebRequest", "SetMethod", unbound, {}, m_Raised, 1);
    EXPECT_EQ("System.ArgumentNullException|Value cannot be null.\nParameter name: _vuzad_self", m_Raised);
    Call("VuzadWebRequest", "SetUrl", unbound, {nullptr}, m_Raised);
    EXPECT_EQ("System.ArgumentNullException|Value cannot be null.\nParameter name: _vuzad_self", m_Raised);
}
