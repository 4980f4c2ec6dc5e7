// The web request module's script-callable functions, called through the module assembly's
// classes. The managed runtime of this test executable starts before the first test.
#include <gtest/gtest.h>
#include <string>
#include "Modules/TLS/TLSModule.h"
#include "Runtime/Export/Debug/DebugBindings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestAsyncOperation.h"
#include "Modules/VuzadWebRequest/Public/WebRequestTestSupport.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "VzTestPaths.h"

using namespace webrequest_test;

namespace
{
constexpr char kModuleAssembly[] = "VuzadEngine.VuzadWebRequestModule.dll";
constexpr char kNamespace[] = "VuzadEngine.Networking";
// Lives from the environment's SetUp to its TearDown; null outside that span.
MonoManager* s_Manager = nullptr;

// Order matters in both directions: the native calls are registered first, then the runtime
// starts, then the manager loads the assemblies. TearDown goes backwards, manager before runtime.
class WebRequestScriptingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The player's calls too: the asynchronous operation's base class uses them.
        AddPlayerInternalCallBindings();
        // And the managed log's, which the handlers' warnings go through.
        AddDebugBindings();
        RegisterNetworkingLibrary();
        const char* arguments[] = {""};
        // A failed start leaves SetUp at once, so no manager is made on top of a runtime that
        // isn't there. TearDown then deletes a null pointer, which does nothing.
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        s_Manager = new MonoManager();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        // The core assembly goes in ahead of the module's. Names and types are filled in step, one
        // entry in both arrays per assembly.
        for (const char* name : {"VuzadEngine.CoreModule.dll", kModuleAssembly})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        s_Manager->SetAssemblies(names, types);
        // Captures the console until SetUp returns, which covers the loading of the assemblies.
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        // The manager has to go while the runtime still exists, hence before the shutdown below.
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
    }
};

// The variable is there for its initialiser: it registers the environment during static
// initialisation, before the tests are run. Google Test owns the object and deletes it, so nothing
// here does.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new WebRequestScriptingEnvironment);

// Finds classes of the networking namespace alone; those in the module's other namespaces go
// through CallText.
ScriptingClassPtr ModuleClass(const char* name)
{
    return LookupScriptingClass(kModuleAssembly, kNamespace, name);
}

// Calls a method of a module class (a static one without target) and hands back what it raised.
ScriptingObjectPtr Call(const char* className, const char* method, ScriptingObjectPtr target, std::initializer_list<ScriptingObjectPtr> objects,
                        std::string& raised, int64_t number = INT64_MIN)
{
    // INT64_MIN as the number means that none was given, so that value itself can't be passed.
    // SetMethod with no objects and the number 1 looks for a method with one parameter; SetUrl
    // with one string and no number does too.
    const int32_t count = static_cast<int32_t>(objects.size()) + (number != INT64_MIN ? 1 : 0);
    ScriptingMethodPtr found = ScriptingClassFindMethod(ModuleClass(className), method, count);
    // An EXPECT with a return of its own, because the ASSERT macros work only in functions
    // returning void. On this path raised keeps the text of the call before.
    EXPECT_NE(nullptr, found) << className << "." << method;
    if (found == nullptr)
        return nullptr;
    ScriptingInvocation invocation(target, found);
    invocation.m_LogException = false;
    if (number != INT64_MIN)
    {
        // The first parameter's type decides the width that is passed: GetHTTPStatusString takes
        // its status code as an Int64, while a method with a 32-bit parameter gets an int. The
        // number goes in ahead of the objects, so it suits only methods that have it first.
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
    // The text is "none" when nothing was raised, otherwise the exception's full class name, a '|'
    // and its message. The tests compare against this form.
    raised = ScriptingExceptionText(exception);
    return result;
}

// A managed object of a module class, made by its default constructor.
ScriptingObjectPtr Construct(const char* className)
{
    ScriptingClassPtr klass = ModuleClass(className);
    // Allocation and construction are two steps: ScriptingObjectNew runs no constructor, so the
    // object has no native pointer until ".ctor" is invoked below. The tests for a missing self
    // rely on stopping after the first step.
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    ScriptingMethodPtr constructor = klass != nullptr ? ScriptingClassFindMethod(klass, ".ctor", 0) : nullptr;
    EXPECT_NE(nullptr, constructor) << className;
    if (object == nullptr || constructor == nullptr)
        return nullptr;
    ScriptingInvocation invocation(object, constructor);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // A constructor that raised fails the test here, but the object is still returned; callers
    // that depend on the native side check Native themselves.
    EXPECT_EQ(nullptr, exception);
    return object;
}

// A null string reads as "<null>", which keeps it apart from an empty one in comparisons. The
// object must be a string, since the cast doesn't check it, and the result ends at the first NUL
// character.
std::string Text(ScriptingObjectPtr string)
{
    return string != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(string)).c_str() : "<null>";
}

// Gives null once the managed object has been disposed of, so a pointer needed after Dispose has
// to be fetched before it. T must be a type that fits the object's class.
template<typename T>
T* Native(ScriptingObjectPtr object)
{
    return ScriptingObjectGetCachedPtr<T>(object);
}

class WebRequestScriptingTest : public WebRequestTest
{
protected:
    // Overwritten by each call that finds its method, getters included, so a check of it has to
    // follow directly on the call it is about.
    std::string m_Raised;
};
}

TEST_F(WebRequestScriptingTest, ErrorTextsAreNullForCodesWithoutOne)
{
    // Pairs of error code and expected text; the first three are codes without a text.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "<null>"}, {1, "<null>"}, {39, "<null>"}, {2, "Unknown Error"}, {31, "Cannot modify request at this time"}};
    for (const auto& [code, text] : cases)
    {
        EXPECT_EQ(text, Text(Call("VuzadWebRequest", "GetWebErrorString", nullptr, {}, m_Raised, code))) << code;
        EXPECT_EQ("none", m_Raised);
    }
    // The second code has no text of its own, and the answer is a general text rather than null,
    // unlike that of GetWebErrorString.
    EXPECT_EQ("I'm a teapot", Text(Call("VuzadWebRequest", "GetHTTPStatusString", nullptr, {}, m_Raised, 418)));
    EXPECT_EQ("Unknown HTTP status", Text(Call("VuzadWebRequest", "GetHTTPStatusString", nullptr, {}, m_Raised, 306)));
}

TEST_F(WebRequestScriptingTest, BeginAfterAbortGivesNullWithoutAnExceptionInState4)
{
    ScriptingObjectPtr request = Construct("VuzadWebRequest");
    ASSERT_NE(nullptr, Native<VuzadWebRequest>(request));
    Call("VuzadWebRequest", "SetUrl", request, {reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(ServerURL("/bytes?n=3").c_str()))}, m_Raised);
    Call("VuzadWebRequest", "Abort", request, {}, m_Raised);
    // A null without an exception shows that the request passed the check for a second send and
    // was then turned down by Send with the abort's error; the other refusals raise.
    EXPECT_EQ(nullptr, Call("VuzadWebRequest", "BeginWebRequest", request, {}, m_Raised));
    EXPECT_EQ("none", m_Raised);
    EXPECT_EQ(VuzadWebRequest::kStateNetworkError, Native<VuzadWebRequest>(request)->GetState());
    // The error comes back as a boxed value, so it is unboxed to a pointer to its 32 bits and read
    // from there.
    EXPECT_EQ(kWebErrorAborted, *static_cast<int32_t*>(ScriptingObjectUnbox(Call("VuzadWebRequest", "GetError", request, {}, m_Raised))));
    Call("VuzadWebRequest", "Dispose", request, {}, m_Raised);
    // Dispose also clears the managed object's native pointer, which is what makes later calls on
    // it raise instead of reaching a released request.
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
    // The test's own reference lets it look at the handler after the script and the request have
    // let go. With the script's and the request's this makes three; the Dispose below takes it
    // down to the two checked.
    nativeHandler->Retain();
    Call("DownloadHandler", "Dispose", handler, {}, m_Raised);
    EXPECT_EQ(2, nativeHandler->GetRefCount());
    ScriptingObjectPtr operation = Call("VuzadWebRequest", "BeginWebRequest", request, {}, m_Raised);
    EXPECT_EQ("none", m_Raised);
    ASSERT_NE(nullptr, operation);
    EXPECT_STREQ("VuzadWebRequestAsyncOperation", ScriptingClassGetName(ScriptingObjectGetClass(operation)));
    AsyncOperation* nativeOperation = Native<AsyncOperation>(operation);
    ASSERT_NE(nullptr, nativeOperation);
    // Waits for the request through its native pointer, which stays valid because the managed
    // object has not been disposed of yet.
    WaitUntilDone(*native);
    EXPECT_TRUE(nativeOperation->IsDone());
    EXPECT_EQ(1.0f, nativeOperation->GetProgress());
    EXPECT_EQ(VuzadWebRequest::kStateDone, native->GetState());
    // The body arrived in full although the handler's managed object had been disposed of before
    // the request was sent.
    EXPECT_EQ(300u, nativeHandler->GetDataLength());
    EXPECT_TRUE(nativeHandler->IsDone());
    // The operation has completed and let the request go: only the script's reference is left.
    Call("VuzadWebRequest", "Dispose", request, {}, m_Raised);
    // With the request gone its reference on the handler went too, so the one left is the test's.
    // Two would mean that something still held the request.
    EXPECT_EQ(1, nativeHandler->GetRefCount());
    nativeHandler->Release();
    // Sent again: refused with the message of a second send.
    ScriptingObjectPtr second = Construct("VuzadWebRequest");
    // A file URL needs no server, and a file that doesn't exist is enough here, as the test is
    // about the second begin and not about the result.
    Native<VuzadWebRequest>(second)->SetUrl("file:///nonexistent-file");
    ASSERT_NE(nullptr, Call("VuzadWebRequest", "BeginWebRequest", second, {}, m_Raised));
    EXPECT_EQ(nullptr, Call("VuzadWebRequest", "BeginWebRequest", second, {}, m_Raised));
    EXPECT_EQ("System.InvalidOperationException|VuzadWebRequest has already been sent; cannot begin sending the request again", m_Raised);
    // The refused second begin leaves the first send running, so its end is awaited before the
    // request is disposed of.
    WaitUntilDone(*Native<VuzadWebRequest>(second));
    Call("VuzadWebRequest", "Dispose", second, {}, m_Raised);
}

TEST_F(WebRequestScriptingTest, AGoneHandlerRaisesNullReferenceAndAnEmptyBodyIsAnEmptyArray)
{
    ScriptingObjectPtr handler = Construct("DownloadHandlerBuffer");
    // The method is static and takes the handler as its argument, hence the null target. A handler
    // that has received nothing answers an array of length 0, not null.
    ScriptingObjectPtr bytes = Call("DownloadHandler", "InternalGetByteArray", nullptr, {handler}, m_Raised);
    EXPECT_EQ("none", m_Raised);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(bytes)));
    const uint8_t body[] = {7, 8, 9};
    // Feeds the handler directly, so no request or server is involved in reading the body back.
    Native<DownloadHandler>(handler)->ReceiveData(body, sizeof(body));
    bytes = Call("DownloadHandler", "InternalGetByteArray", nullptr, {handler}, m_Raised);
    EXPECT_EQ((std::vector<int>{7, 8, 9}), ScriptingByteArrayValues(reinterpret_cast<ScriptingArrayPtr>(bytes)));
    Call("DownloadHandler", "Dispose", handler, {}, m_Raised);
    // The managed object is still there but its native pointer is gone. That gives null together
    // with the exception, in contrast to the empty array of an empty body.
    EXPECT_EQ(nullptr, Call("DownloadHandler", "InternalGetByteArray", nullptr, {handler}, m_Raised));
    EXPECT_EQ("System.NullReferenceException|DownloadHandler has already been destroyed", m_Raised);
}

// A body whose array cannot be had (as when memory cannot be had) raises the managed out-of-memory
// error and answers null; the next read answers the body.
TEST_F(WebRequestScriptingTest, ABodyWhoseArrayCannotBeHadRaisesOutOfMemory)
{
    ScriptingObjectPtr handler = Construct("DownloadHandlerBuffer");
    const uint8_t body[] = {7, 8, 9};
    Native<DownloadHandler>(handler)->ReceiveData(body, sizeof(body));
    // The call runs while array creation is made to fail. The lambda joins the kind of result and
    // the exception's class into one text, so that a single comparison after it covers both.
    const std::string answer = WithFailingArrays(1, [&] {
        ScriptingObjectPtr none = Call("DownloadHandler", "InternalGetByteArray", nullptr, {handler}, m_Raised);
        return (none == nullptr ? "null " : "an array ") + m_Raised.substr(0, m_Raised.find('|'));
    });
    EXPECT_EQ("null System.OutOfMemoryException", answer);
    // The failed read took nothing from the handler, so the same three bytes come out now that
    // arrays can be made again.
    ScriptingObjectPtr bytes = Call("DownloadHandler", "InternalGetByteArray", nullptr, {handler}, m_Raised);
    EXPECT_EQ((std::vector<int>{7, 8, 9}), ScriptingByteArrayValues(reinterpret_cast<ScriptingArrayPtr>(bytes)));
    Call("DownloadHandler", "Dispose", handler, {}, m_Raised);
}

// Every row of this module with a pointer self check raises ArgumentNullException "_vuzad_self"
// on an object without its native pointer, and does nothing else.
TEST_F(WebRequestScriptingTest, CallsOnAnObjectWithoutItsNativePointerRaiseArgumentNull)
{
    // Holds the methods without parameters, which one loop can call alike. SetMethod and SetUrl
    // stand for those with arguments and follow after the loop.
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
        // Allocated without running the constructor, so the native pointer was never set. An
        // object from Construct would have one and the check would pass.
        ScriptingObjectPtr unbound = ScriptingObjectNew(ModuleClass(className));
        ASSERT_NE(nullptr, unbound) << className;
        Call(className, method, unbound, {}, m_Raised);
        EXPECT_EQ("System.ArgumentNullException|Value cannot be null.\nParameter name: _vuzad_self", m_Raised) << className << "." << method;
    }
    ScriptingObjectPtr unbound = ScriptingObjectNew(ModuleClass("VuzadWebRequest"));
    Call("VuzadWebRequest", "SetMethod", unbound, {}, m_Raised, 1);
    EXPECT_EQ("System.ArgumentNullException|Value cannot be null.\nParameter name: _vuzad_self", m_Raised);
    // Both self's pointer and the URL are missing here, and the exception names self: its check
    // comes before the text is looked at.
    Call("VuzadWebRequest", "SetUrl", unbound, {nullptr}, m_Raised);
    EXPECT_EQ("System.ArgumentNullException|Value cannot be null.\nParameter name: _vuzad_self", m_Raised);
}

// ---- The module assembly's managed faces -----------------------------------------------------

namespace
{
// Stops at the first NUL character of the text, so it suits only texts without one.
ScriptingObjectPtr Str(const std::string& text)
{
    return reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(text.c_str()));
}

// Cuts at the '|', so "System.ArgumentException|..." gives "System.ArgumentException". Without a
// '|' the text comes back whole, and "none" stays "none". Used where the message is not part of
// the check.
std::string RaisedClass(const std::string& raised)
{
    return raised.substr(0, raised.find('|'));
}

// A static method of a class of the module assembly outside the networking namespace, on string
// arguments; the result's text.
std::string CallText(const char* nameSpace, const char* className, const char* method, std::initializer_list<ScriptingObjectPtr> arguments,
                     std::string& raised)
{
    ScriptingClassPtr klass = LookupScriptingClass(kModuleAssembly, nameSpace, className);
    // Found by name and number of arguments, without their types. A missing class leaves the
    // method null too, so one check below covers both.
    ScriptingMethodPtr found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int32_t(arguments.size())) : nullptr;
    EXPECT_NE(nullptr, found) << className << "." << method;
    if (found == nullptr)
        return "<no method>";
    ScriptingInvocation invocation(found);
    invocation.m_LogException = false;
    for (ScriptingObjectPtr argument : arguments)
        invocation.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    raised = ScriptingExceptionText(exception);
    // The result is read as a string without a check, so the method called must return one or
    // null.
    return Text(result);
}

class WebRequestFaceTest : public WebRequestScriptingTest
{
protected:
    // VuzadWebRequest.Get of the URL, sent and run to its end.
    ScriptingObjectPtr Finished(const std::string& url)
    {
        // The request comes back finished but not disposed of: the caller reads its error or body
        // first and then has to call Dispose. A failed creation gives null.
        ScriptingObjectPtr request = Call("VuzadWebRequest", "Get", nullptr, {Str(url)}, m_Raised);
        EXPECT_EQ("none", m_Raised) << url;
        if (request == nullptr)
            return nullptr;
        EXPECT_NE(nullptr, Call("VuzadWebRequest", "SendRequest", request, {}, m_Raised)) << url;
        WaitUntilDone(*Native<VuzadWebRequest>(request));
        return request;
    }
    std::string Error(ScriptingObjectPtr request) { return Text(Call("VuzadWebRequest", "get_error", request, {}, m_Raised)); }
    // Goes through the managed handler, so the text is the decoded one a script would read, not
    // the raw bytes. It leaves the result of its last call in m_Raised.
    std::string BodyText(ScriptingObjectPtr request)
    {
        ScriptingObjectPtr handler = Call("VuzadWebRequest", "get_downloadHandler", request, {}, m_Raised);
        return Text(Call("DownloadHandler", "get_text", handler, {}, m_Raised));
    }
    void Dispose(ScriptingObjectPtr request) { Call("VuzadWebRequest", "Dispose", request, {}, m_Raised); }
};
}

// The four standard verbs in any case select their codes; any other verb is sent upper-cased as a
// custom one (the server answers with the verb it received); a null or empty verb is refused.
TEST_F(WebRequestFaceTest, StandardVerbsSelectTheirCodesInAnyCaseAndOthersGoUpperCasedAsCustomVerbs)
{
    // "patch" and "DELETE" share the code 4, which marks a custom verb. DELETE is therefore not
    // one of the standard four, and the code alone doesn't tell which verb is sent.
    const std::pair<const char*, int32_t> cases[] = {{"get", 0}, {"Post", 1}, {"put", 2}, {"hEaD", 3}, {"patch", 4}, {"DELETE", 4}};
    for (const auto& [verb, code] : cases)
    {
        ScriptingObjectPtr request = Construct("VuzadWebRequest");
        Call("VuzadWebRequest", "set_method", request, {Str(verb)}, m_Raised);
        EXPECT_EQ("none", m_Raised) << verb;
        EXPECT_EQ(code, Native<VuzadWebRequest>(request)->GetMethod()) << verb;
        Dispose(request);
    }
    ScriptingObjectPtr patch = Call("VuzadWebRequest", "Get", nullptr, {Str(ServerURL("/redirect/0/200"))}, m_Raised);
    Call("VuzadWebRequest", "set_method", patch, {Str("patch")}, m_Raised);
    Call("VuzadWebRequest", "SendRequest", patch, {}, m_Raised);
    WaitUntilDone(*Native<VuzadWebRequest>(patch));
    // The code can't show the verb's text, so the server's echo does: set as "patch", it arrived
    // as "PATCH".
    EXPECT_EQ("PATCH 0 0", BodyText(patch));
    Dispose(patch);
    // The cast gives both entries one type; a bare nullptr next to a string object would leave the
    // list's type undecided and not compile.
    for (ScriptingObjectPtr verb : {static_cast<ScriptingObjectPtr>(nullptr), Str("")})
    {
        ScriptingObjectPtr request = Construct("VuzadWebRequest");
        Call("VuzadWebRequest", "set_method", request, {verb}, m_Raised);
        EXPECT_EQ("System.ArgumentException", RaisedClass(m_Raised));
        // The refused verb left the request with the code it was made with, 0, which is also that
        // of "get".
        EXPECT_EQ(0, Native<VuzadWebRequest>(request)->GetMethod());
        Dispose(request);
    }
}

// Once sent, the URL, the method and both handlers are refused with InvalidOperationException and
// keep what they had; sending again is refused too.
TEST_F(WebRequestFaceTest, SettingTheUrlMethodOrAHandlerAfterSendingRaisesAndKeepsTheField)
{
    const std::string url = ServerURL("/redirect/0/200");
    ScriptingObjectPtr request = Call("VuzadWebRequest", "Get", nullptr, {Str(url)}, m_Raised);
    // Kept for the comparison further down, which shows that the refused replacement changed
    // neither the managed field nor the native handler.
    ScriptingObjectPtr handler = Call("VuzadWebRequest", "get_downloadHandler", request, {}, m_Raised);
    ASSERT_NE(nullptr, Call("VuzadWebRequest", "SendRequest", request, {}, m_Raised));
    Call("VuzadWebRequest", "set_url", request, {Str(ServerURL("/bytes?n=4"))}, m_Raised);
    // Looked at before the URL is read back, since that getter's call overwrites m_Raised.
    EXPECT_EQ("System.InvalidOperationException", RaisedClass(m_Raised)) << m_Raised;
    EXPECT_EQ(url, Text(Call("VuzadWebRequest", "get_url", request, {}, m_Raised)));
    Call("VuzadWebRequest", "set_method", request, {Str("POST")}, m_Raised);
    EXPECT_EQ("System.InvalidOperationException", RaisedClass(m_Raised)) << m_Raised;
    EXPECT_EQ(0, Native<VuzadWebRequest>(request)->GetMethod());
    Call("VuzadWebRequest", "set_downloadHandler", request, {Construct("DownloadHandlerBuffer")}, m_Raised);
    EXPECT_EQ("System.InvalidOperationException", RaisedClass(m_Raised)) << m_Raised;
    // The managed field and the native request hold the handler separately, so both are checked: a
    // setter that stored the field before the native side refused would show up here.
    EXPECT_EQ(handler, Call("VuzadWebRequest", "get_downloadHandler", request, {}, m_Raised));
    EXPECT_EQ(Native<DownloadHandler>(handler), Native<VuzadWebRequest>(request)->GetDownloadHandler());
    // Null is refused as well: once the request is sent, a handler can't be taken off either.
    Call("VuzadWebRequest", "set_uploadHandler", request, {nullptr}, m_Raised);
    EXPECT_EQ("System.InvalidOperationException", RaisedClass(m_Raised)) << m_Raised;
    EXPECT_EQ(nullptr, Call("VuzadWebRequest", "SendRequest", request, {}, m_Raised));
    EXPECT_EQ("System.InvalidOperationException|VuzadWebRequest has already been sent; cannot begin sending the request again", m_Raised);
    WaitUntilDone(*Native<VuzadWebRequest>(request));
    // The body is that of the first URL and verb, so none of the refused changes reached the
    // request that ran.
    EXPECT_EQ("GET 0 0", BodyText(request));
    Dispose(request);
}

// Aborted before it was sent, a request's send gives null without an exception and its error is
// the abort's text; a 404 gives the status text, a success none.
TEST_F(WebRequestFaceTest, AbortBeforeSendGivesNullAndRequestAbortedAndStatusErrorsAreFormatted)
{
    ScriptingObjectPtr aborted = Call("VuzadWebRequest", "Get", nullptr, {Str(ServerURL("/bytes?n=3"))}, m_Raised);
    Call("VuzadWebRequest", "Abort", aborted, {}, m_Raised);
    EXPECT_EQ(nullptr, Call("VuzadWebRequest", "SendRequest", aborted, {}, m_Raised));
    EXPECT_EQ("none", m_Raised);
    // Sending answered a quiet null, but the abort stays visible to the script through the error
    // text.
    EXPECT_EQ("Request aborted", Error(aborted));
    Dispose(aborted);

    ScriptingObjectPtr missing = Finished(ServerURL("/status?code=404"));
    EXPECT_EQ("HTTP/1.1 404 Not Found", Error(missing));
    Dispose(missing);
    // A success gives a null error, not an empty text, so a script can test it against null.
    ScriptingObjectPtr found = Finished(ServerURL("/bytes?n=3"));
    EXPECT_EQ("<null>", Error(found));
    Dispose(found);
    // A connection that is refused never gets a status line, so the error is the text of a web
    // error code and not a formatted status as for the 404 above.
    ScriptingObjectPtr refused = Finished("http://127.0.0.1:" + std::to_string(urlsession_test::RefusedPort()) + "/");
    EXPECT_EQ("Cannot connect to destination host", Error(refused));
    Dispose(refused);
}

// The body's text is decoded with the character set its content type names, its value cut at the
// next parameter and unquoted; a set unknown here is warned about once and the text read as UTF-8.
TEST_F(WebRequestFaceTest, TheContentTypesCharacterSetDecodesTheTextAndAnUnknownOneWarnsOnceAndGivesUtf8)
{
    // In the first row the value runs from the '=' to the next ';' and loses its quotes, leaving
    // ISO-8859-1; there the byte E9 is one letter, which is C3 A9 in the UTF-8 that is compared.
    // The second row has the parameter's name in capitals, spaces around the '=' and single
    // quotes.
    const struct
    {
        const char* type;
        // A std::string, because the UTF-16 body holds NUL bytes. Its row gives the length 4
        // explicitly; built from the bare literal it would end after the 'h'.
        std::string body;
        const char* text;
        size_t warnings;
    } cases[] = {
        {"text/plain; charset=\"ISO-8859-1\"; format=flowed", "caf\xe9", "caf\xc3\xa9", 0},
        {"text/plain;CHARSET = 'utf-16le' ", std::string("h\0i\0", 4), "hi", 0},
        {"text/plain; charset=x-no-such-set", "caf\xc3\xa9", "caf\xc3\xa9", 1},
        {"text/plain", "caf\xc3\xa9", "caf\xc3\xa9", 0},
        {"text/plain; charset=iso-8859-1", "", "", 0},
    };
    for (const auto& c : cases)
    {
        // The answer is spelled out as raw HTTP to control the exact Content-Type text. The length
        // is taken from the body's size, so NUL bytes count: 4 for the UTF-16 row.
        const std::string answer = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + c.type +
                                   "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\nConnection: close\r\n\r\n" + c.body;
        ScriptingObjectPtr request = Finished(ServerURL(urlsession_test::RawAnswerPath(answer)));
        std::string text;
        size_t warnings = 0;
        {
            // Open around the decoding alone, so output from sending isn't counted, and closed
            // before the checks below.
            TestConsoleCapture console;
            text = BodyText(request);
            // Counts the writes that carry the warning's wording. The text is read once per
            // request, so an unknown set should give exactly 1 and a known or absent one 0.
            for (const auto& write : console.GetWrites())
                warnings += write.text.find("is not supported") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(c.text, text) << c.type << " " << m_Raised;
        EXPECT_EQ(c.warnings, warnings) << c.type;
        Dispose(request);
    }
}

// URL escaping: null stays null, the empty text empty, a space becomes '+', letters, digits and
// the unreserved marks stay, reserved and non-ASCII bytes become '%' and two hex digits.
TEST_F(WebRequestFaceTest, EscapingTurnsSpacesIntoPlusAndOtherBytesIntoPercentHex)
{
    // The escaping works on the UTF-8 bytes, so one accented letter becomes two escapes, %C3%A9. A
    // '+' in the input has to become %2B, since a bare '+' in the result stands for a space; '%'
    // itself becomes %25 for the same reason.
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "<null>"},
        {"", ""},
        {"a b", "a+b"},
        {"Az09-_.~()*", "Az09-_.~()*"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"a+b&c=d/e?f#g%", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25"},
        {"line\r\nnext", "line%0D%0Anext"},
    };
    for (const auto& [text, escaped] : cases)
    {
        EXPECT_EQ(escaped, CallText("VuzadEngine", "WWW", "EscapeURL", {text != nullptr ? Str(text) : nullptr}, m_Raised)) << (text ? text : "null");
        EXPECT_EQ("none", m_Raised);
    }
}

// A script's URL text made absolute, and redirect targets resolved against their request's URL.
TEST_F(WebRequestFaceTest, UrlTextsAreMadeAbsoluteAndRedirectTargetsResolved)
{
    const std::pair<const char*, const char*> urls[] = {
        {"www.example.org/page?q=1", "http://www.example.org/page?q=1"},
        {"/books/one", "http://localhost/books/one"},
        {"./books/two", "http://localhost/books/two"},
        {"https://example.org/a b", "https://example.org/a%20b"},
        {"https://example.org/a%20b", "https://example.org/a%20b"},
        {"file:///tmp/x%20y", "file:///tmp/x y"},
    };
    for (const auto& [given, sent] : urls)
    {
        ScriptingObjectPtr request = Construct("VuzadWebRequest");
        Call("VuzadWebRequest", "set_url", request, {Str(given)}, m_Raised);
        EXPECT_EQ("none", m_Raised) << given;
        EXPECT_EQ(sent, Text(Call("VuzadWebRequest", "get_url", request, {}, m_Raised))) << given;
        Dispose(request);
    }
    const std::pair<const char*, const char*> redirects[] = {
        {"/z", "https://a.example/z"}, {"w?x=1", "https://a.example/x/w?x=1"}, {"http://b.example/", "http://b.example/"}};
    for (const auto& [location, target] : redirects)
        EXPECT_EQ(target, CallText("VuzadEngineInternal", "WebRequestUtils", "RedirectTo", {Str("https://a.example/x/y"), Str(location)}, m_Raised))
            << location;
}

// Disposing twice gives the request's and its handler's references back once: the references
// the test holds are all that is left.
TEST_F(WebRequestFaceTest, DisposingTwiceReleasesEveryReferenceOnce)
{
    ScriptingObjectPtr request = Call("VuzadWebRequest", "Get", nullptr, {Str(ServerURL("/bytes?n=3"))}, m_Raised);
    VuzadWebRequest* native = Native<VuzadWebRequest>(request);
    DownloadHandler* handler = native->GetDownloadHandler();
    ASSERT_NE(nullptr, handler);
    // The test's own references keep both objects alive past the two Dispose calls; without them
    // the counts could not be read afterwards.
    native->Retain();
    handler->Retain();
    EXPECT_EQ(2, native->GetRefCount());
    // The three are the script's, the request's and the test's. The request has two, the script's
    // and the test's.
    EXPECT_EQ(3, handler->GetRefCount());
    Dispose(request);
    // Must find nothing left to release. If it gave back references again, the request's count
    // would fall from 1 to 0 and take the object away under the checks below.
    Dispose(request);
    EXPECT_EQ("none", m_Raised);
    EXPECT_EQ(1, native->GetRefCount());
    // The script's reference is gone, but the request still lives on the test's one and so keeps
    // its own on the handler.
    EXPECT_EQ(2, handler->GetRefCount());
    native->Release();
    // The last release of the request destroyed it, and with it went its reference on the handler;
    // the remaining one is the test's.
    EXPECT_EQ(1, handler->GetRefCount());
    handler->Release();
}

// The module's managed entries that the engine calls by name are found through its class table:
// the redirect resolver answers the absolute target, a certificate handler's judge the handler's
// own answer (the base class trusts nothing).
TEST_F(WebRequestFaceTest, TheEnginesEntriesOfTheModuleAreFoundAndAnswer)
{
    const VuzadWebRequestScriptingClasses& classes = GetVuzadWebRequestScriptingClasses();
    ScriptingMethodPtr redirect = classes.Method(kVuzadWebRequest_WebRequestUtils_RedirectTo);
    ScriptingMethodPtr judge = classes.Method(kVuzadWebRequest_CertificateHandler_ValidateCertificateNative);
    ASSERT_NE(nullptr, redirect);
    ASSERT_NE(nullptr, judge);
    // Built without a target, since the resolver is static. Its arguments go in by position: the
    // request's URL first, the redirect's location second.
    ScriptingInvocation resolve(redirect);
    resolve.AddString("https://a.example/books/one");
    resolve.AddString("../two");
    ScriptingExceptionPtr exception = nullptr;
    // The directory of "/books/one" is "/books/"; ".." goes up from there to "/", which gives
    // "/two".
    EXPECT_EQ("https://a.example/two", Text(resolve.Invoke(&exception)));
    EXPECT_EQ(nullptr, exception);
    // No constructor runs, so this handler has no native side; the judging entry is managed code
    // and answers without one.
    ScriptingInvocation ask(ScriptingObjectNew(ModuleClass("CertificateHandler")), judge);
    ask.AddObject(reinterpret_cast<ScriptingObjectPtr>(ScriptingArrayNew(GetCommonScriptingClasses().byte, 1, 3)));
    ScriptingObjectPtr answer = ask.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, answer);
    // The answer is a boxed bool, read through its single byte: 0 is false, so the base class
    // rejects the certificate data it was given.
    EXPECT_EQ(0, *static_cast<uint8_t*>(ScriptingObjectUnbox(answer)));
}
