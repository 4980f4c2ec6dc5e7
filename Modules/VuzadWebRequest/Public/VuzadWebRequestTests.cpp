// The web request core: its states and verdicts, its own redirects, what it puts on the wire, and
// the manager. Network requests go to the loopback server through the URL session's bridge.
#include "Modules/VuzadWebRequest/Public/VuzadWebRequest.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "Modules/VuzadWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestManager.h"
#include "Modules/VuzadWebRequest/Public/WebRequestTestSupport.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

using namespace webrequest_test;

namespace
{
// The caller gets a reference of its own and must release it, also after handing the body to a
// request.
UploadHandlerBody* Body(const std::string& text)
{
    return VZ_NEW(UploadHandlerBody, kMemWebRequest)(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The header lines the echo route answered, by name as sent.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Only the name in the line is lowered, so lowerName must already be in lower case or nothing
// matches. A line without a colon counts as a name in full, because substr then takes the whole
// line.
int CountNamed(const std::vector<std::string>& lines, const std::string& lowerName)
{
    int count = 0;
    for (const std::string& line : lines)
    {
        std::string name = line.substr(0, line.find(':'));
        // std::tolower is undefined for negative values other than EOF, hence the step through
        // unsigned char.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        count += name == lowerName ? 1 : 0;
    }
    return count;
}
}

TEST_F(WebRequestTest, ANewRequestIsModifiableWithItsDefaults)
{
    VuzadWebRequest* request = VuzadWebRequest::Create();
    EXPECT_EQ(VuzadWebRequest::kStateModifiable, request->GetState());
    EXPECT_EQ(0, request->GetError());
    EXPECT_EQ(0, request->GetResponseCode());
    EXPECT_EQ(kWebRequestGet, request->GetMethod());
    EXPECT_EQ(0.0f, request->GetDownloadProgress());
    request->Release();
}

// 128 is the highest limit taken. A negative limit means no limit at all, which the tests with -5
// and -1 further down rely on.
TEST_F(WebRequestTest, RedirectLimitsAbove128AreRefusedAndNegativeOnesAreTaken)
{
    VuzadWebRequest* request = VuzadWebRequest::Create();
    EXPECT_EQ(kWebErrorRedirectLimitInvalid, request->SetRedirectLimit(129));
    EXPECT_EQ(kWebErrorNone, request->SetRedirectLimit(128));
    EXPECT_EQ(kWebErrorNone, request->SetRedirectLimit(-5));
    EXPECT_EQ(kWebErrorNone, request->SetRedirectLimit(0));
    request->Release();
}

TEST_F(WebRequestTest, SendTwiceGives35AndTheFirstCarriesOnThenNothingCanBeChanged)
{
    SentRequest sent;
    Prepare(sent, ServerURL("/bytes?n=10"));
    ASSERT_EQ(kWebErrorNone, sent.request->Send());
    // The refusal is only a return value: the running request still ends in kStateDone with 200,
    // its 10 bytes and a single completion.
    EXPECT_EQ(kWebErrorAlreadySent, sent.request->Send());
    WaitUntilDone(*sent.request);
    EXPECT_EQ(VuzadWebRequest::kStateDone, sent.request->GetState());
    EXPECT_EQ(200, sent.request->GetResponseCode());
    EXPECT_EQ(10u, sent.handler->GetDataLength());
    EXPECT_EQ(1, sent.handler->completions.load());
    EXPECT_EQ(kWebErrorAlreadySent, sent.request->Send());
    // Each setter is tried after the end, since a finished request is as closed to changes as a
    // running one.
    EXPECT_EQ(kWebErrorCannotModifyRequest, sent.request->SetUrl("http://127.0.0.1/"));
    EXPECT_EQ(kWebErrorCannotModifyRequest, sent.request->SetMethod(kWebRequestPost));
    EXPECT_EQ(kWebErrorCannotModifyRequest, sent.request->SetCustomMethod("PATCH"));
    EXPECT_EQ(kWebErrorCannotModifyRequest, sent.request->SetDownloadHandler(nullptr));
    EXPECT_EQ(kWebErrorCannotModifyRequest, sent.request->SetRequestHeader("X-A", "b"));
    EXPECT_EQ(kWebErrorCannotModifyRequest, sent.request->SetRedirectLimit(3));
    EXPECT_EQ(1.0f, sent.request->GetDownloadProgress());
    // An ended request keeps its verdict when aborted.
    sent.request->Abort();
    EXPECT_EQ(0, sent.request->GetError());
}

TEST_F(WebRequestTest, AbortBeforeSendEnds17InState4WithoutTransmissionAndOneAbort)
{
    SentRequest sent;
    Prepare(sent, ServerURL("/bytes?n=10"));
    // Aborting an unsent request records the error and tells the handler at once; the repeat below
    // must not tell it again.
    sent.request->Abort();
    EXPECT_EQ(kWebErrorAborted, sent.request->GetError());
    EXPECT_EQ(1, sent.handler->aborts.load());
    sent.request->Abort();
    EXPECT_EQ(1, sent.handler->aborts.load());
    // Send hands back the recorded abort code instead of starting, and the request is then in its
    // network error state.
    EXPECT_EQ(kWebErrorAborted, sent.request->Send());
    EXPECT_EQ(VuzadWebRequest::kStateNetworkError, sent.request->GetState());
    WaitUntilDone(*sent.request);
    // A record is appended for each transmission, so a count of 0 shows that none was begun.
    EXPECT_EQ(0u, sent.request->GetResponseCount());
    EXPECT_EQ(1, sent.handler->aborts.load());
    EXPECT_EQ(0u, sent.handler->GetDataLength());
}

TEST_F(WebRequestTest, ReleasingAnUnsentRequestAbortsItsHandler)
{
    RecordingHandler* handler = RecordingHandler::Create();
    VuzadWebRequest* request = VuzadWebRequest::Create();
    request->SetDownloadHandler(handler);
    request->Release();
    // The request's last release tells the handler of the abort and gives up the request's
    // reference. The count of 1 that remains is the test's own from Create, which is why the
    // handler can still be read here.
    EXPECT_EQ(1, handler->aborts.load());
    EXPECT_EQ(1, handler->GetRefCount());
    handler->Release();
}

TEST_F(WebRequestTest, A404EndsInState5With10AfterTheHandlerGotTheBodyAndAnAbort)
{
    SentRequest sent;
    Prepare(sent, ServerURL("/no-such-route"));
    SendAndWait(sent);
    EXPECT_EQ(VuzadWebRequest::kStateHTTPError, sent.request->GetState());
    EXPECT_EQ(kWebErrorHTTPError, sent.request->GetError());
    EXPECT_EQ(404, sent.request->GetResponseCode());
    // An error status does not keep the body from the handler; the verdict comes after the data.
    // The handler then sees an abort and no completion, so it can't take the error page for a good
    // result.
    EXPECT_EQ("no such route", sent.handler->Body());
    EXPECT_GE(sent.handler->aborts.load(), 1);
    EXPECT_EQ(0, sent.handler->completions.load());
}

TEST_F(WebRequestTest, AbortMidTransferEndsOnceWith17AtOnce)
{
    SentRequest sent;
    Prepare(sent, ServerURL("/trickle?ms=200&n=100"));
    ASSERT_EQ(kWebErrorNone, sent.request->Send());
    // Sleeps at least 1 ms per round, up to 5000 rounds, until the first bytes are counted.
    // Without this the abort could land before the transfer and test the wrong case.
    for (int i = 0; i < 5000 && sent.request->GetDownloadedBytes() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(sent.request->GetDownloadedBytes(), 0u);
    sent.request->Abort();
    sent.request->Abort();
    EXPECT_LT(WaitUntilDone(*sent.request), 2.0);
    EXPECT_EQ(VuzadWebRequest::kStateNetworkError, sent.request->GetState());
    EXPECT_EQ(kWebErrorAborted, sent.request->GetError());
    // One record means that the abort led to no further transmission.
    EXPECT_EQ(1u, sent.request->GetResponseCount());
    // The first abort tells the handler, the second does not; the chain's end tells it once more.
    EXPECT_EQ(2, sent.handler->aborts.load());
    EXPECT_EQ(0, sent.handler->completions.load());
    // Nothing arrives after the end.
    const size_t length = sent.handler->GetDataLength();
    // Half a second gives a late chunk time to show up as a changed length.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(length, sent.handler->GetDataLength());
}

// The request (and its transport) goes right after an abort while bytes pour in.
TEST_F(WebRequestTest, ARequestAbortedDuringAFastTransferCanGoAtOnce)
{
    // The outcome depends on how the abort and the arriving data interleave, so ten rounds give
    // the race more chances. The SentRequest leaves scope at the end of each round, right after
    // the wait.
    for (int i = 0; i < 10; ++i)
    {
        SentRequest sent;
        Prepare(sent, ServerURL("/bytes?n=20000000"));
        ASSERT_EQ(kWebErrorNone, sent.request->Send());
        // Waits on the handler's count, so data has really reached the handler before the abort;
        // 5000 sleeps of 200 microseconds allow at least one second.
        for (int wait = 0; wait < 5000 && sent.handler->GetReceivedBytes() == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        sent.request->Abort();
        WaitUntilDone(*sent.request);
        EXPECT_EQ(kWebErrorAborted, sent.request->GetError());
        EXPECT_EQ(VuzadWebRequest::kStateNetworkError, sent.request->GetState());
    }
}

TEST_F(WebRequestTest, WithoutABridgeANetworkRequestEndsAtSendWith3)
{
    // The bridge is shared by all tests in the process, so it is put back as soon as the request
    // has ended.
    SetNativeWebRequestBridge(nullptr);
    SentRequest sent;
    Prepare(sent, ServerURL("/bytes?n=10"));
    SendAndWait(sent);
    SetNativeWebRequestBridge(&GetURLSessionWebRequestBridge());
    EXPECT_EQ(kWebErrorBackendInitialization, sent.request->GetError());
    EXPECT_EQ(VuzadWebRequest::kStateNetworkError, sent.request->GetState());
    EXPECT_STREQ("Backend Initialization Error", GetWebErrorString(sent.request->GetError()));
}

namespace
{
// A platform whose requests complete, without error, before any response: the completion comes
// from a thread of the request's own, as the platform's callbacks do.
struct SilentPlatformRequest : NativeWebRequest
{
    // Not owned. The completion thread calls through it, so it must stay valid until that thread
    // has been joined.
    NativeWebRequestTransport* transport = nullptr;
    std::thread completion;
};

// The entries are matched by position: the first creates the request, the second starts its
// completion thread, the third does nothing, and the last joins the thread and deletes the
// request. No entry reports a status, headers or data.
const NativeWebRequestBridge kSilentBridge = {
    [](NativeWebRequestTransport* transport, const char*, const HeaderList&, const char*) -> NativeWebRequest* {
        SilentPlatformRequest* request = new SilentPlatformRequest;
        request->transport = transport;
        return request;
    },
    [](NativeWebRequest* request, uint64_t, uint64_t, bool) {
        SilentPlatformRequest& silent = *static_cast<SilentPlatformRequest*>(request);
        // The lambda refers to the heap object itself, which stays alive because the last entry
        // joins the thread before deleting it.
        silent.completion = std::thread([&silent] { silent.transport->OnComplete(); });
    },
    [](NativeWebRequest*) {},
    [](NativeWebRequest* request) {
        SilentPlatformRequest* silent = static_cast<SilentPlatformRequest*>(request);
        // A request that was never started has no thread, and join would throw on it. A started
        // one must be joined first, because destroying a joinable std::thread ends the process.
        if (silent->completion.joinable())
            silent->completion.join();
        delete silent;
    },
};
}

TEST_F(WebRequestTest, ATransmissionThatEndsWithoutAResponseEndsWith19)
{
    SetNativeWebRequestBridge(&kSilentBridge);
    SentRequest sent;
    Prepare(sent, ServerURL("/bytes?n=10"));
    SendAndWait(sent);
    SetNativeWebRequestBridge(&GetURLSessionWebRequestBridge());
    // OnComplete brought no error, yet the status is still 0, so the request itself supplies the
    // verdict: code 19, "Received no data in response".
    EXPECT_EQ(kWebErrorNoResponse, sent.request->GetError());
    EXPECT_EQ(VuzadWebRequest::kStateNetworkError, sent.request->GetState());
    EXPECT_EQ(0, sent.request->GetResponseCode());
    EXPECT_EQ(1, sent.handler->aborts.load());
    EXPECT_EQ(0, sent.handler->completions.load());
}

// One table for every redirect rule; a POST carries "abc" (byte sum 294).
TEST_F(WebRequestTest, RedirectsFollowTheirRules)
{
    // The method is that of the first transmission; the other values are read after the whole
    // chain has ended.
    struct Case
    {
        const char* path;
        int32_t method;
        int64_t error;
        VuzadWebRequest::State state;
        int64_t status;
        const char* body;
        int32_t redirects;
    };
    // The number in a redirect path is the count of hops, and the final body gives method, body
    // length and byte sum. After 302 and 303 a POST becomes a GET without a body; 307 repeats
    // method and body, so "abc" arrives as "POST 3 294" (97 + 98 + 99); 301 and 308 keep POST but
    // drop the body. The default limit is 32: the 33rd redirect is still counted, then refused,
    // leaving 302 as the status. A 301 without a target is likewise counted before it fails.
    const Case cases[] = {
        {"/redirect/1/302", kWebRequestPost, 0, VuzadWebRequest::kStateDone, 200, "GET 0 0", 1},
        {"/redirect/1/303", kWebRequestPost, 0, VuzadWebRequest::kStateDone, 200, "GET 0 0", 1},
        {"/redirect/2/307", kWebRequestPost, 0, VuzadWebRequest::kStateDone, 200, "POST 3 294", 2},
        {"/redirect/1/301", kWebRequestPost, 0, VuzadWebRequest::kStateDone, 200, "POST 0 0", 1},
        {"/redirect/1/308", kWebRequestPost, 0, VuzadWebRequest::kStateDone, 200, "POST 0 0", 1},
        // A 300 without "Location" is the final response.
        {"/status?code=300", kWebRequestGet, 0, VuzadWebRequest::kStateDone, 300, "", 0},
        {"/status?code=301", kWebRequestGet, kWebErrorInvalidRedirect, VuzadWebRequest::kStateNetworkError, 301, "", 1},
        {"/redirect/32/302", kWebRequestGet, 0, VuzadWebRequest::kStateDone, 200, "GET 0 0", 32},
        {"/redirect/33/302", kWebRequestGet, kWebErrorRedirectLimitExceeded, VuzadWebRequest::kStateNetworkError, 302, "", 33},
        // A redirect never leaves http and https: nothing is read.
        {"/redirect/1/302?to=file%3A%2F%2F%2Fetc%2Fpasswd", kWebRequestGet, kWebErrorUnknown, VuzadWebRequest::kStateNetworkError, 0, "", 1},
        {"/redirect/1/307?to=ftp%3A%2F%2F127.0.0.1%2Fx", kWebRequestGet, kWebErrorUnknown, VuzadWebRequest::kStateNetworkError, 0, "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        SentRequest sent;
        Prepare(sent, ServerURL(c.path), c.method);
        UploadHandlerBody* body = Body("abc");
        // Only a POST is given the body. In the GET rows the release below drops the sole
        // reference.
        if (c.method == kWebRequestPost)
        {
            EXPECT_EQ(kWebErrorNone, sent.request->SetUploadHandler(body));
        }
        // Released before the send, so the request has to hold a reference of its own for the body
        // to survive until it is transmitted.
        body->Release();
        SendAndWait(sent);
        EXPECT_EQ(c.error, sent.request->GetError());
        EXPECT_EQ(c.state, sent.request->GetState());
        EXPECT_EQ(c.status, sent.request->GetResponseCode());
        EXPECT_EQ(c.redirects, sent.request->GetRedirectCount());
        EXPECT_EQ(c.body, sent.handler->Body());
    }
}

TEST_F(WebRequestTest, AnUnlimitedRequestFollowsMoreThan32Redirects)
{
    SentRequest sent;
    Prepare(sent, ServerURL("/redirect/40/302"));
    // Without this call the default limit would end the chain at its 33rd redirect; a negative
    // limit lets all 40 through.
    ASSERT_EQ(kWebErrorNone, sent.request->SetRedirectLimit(-5));
    SendAndWait(sent);
    EXPECT_EQ(VuzadWebRequest::kStateDone, sent.request->GetState());
    EXPECT_EQ(40, sent.request->GetRedirectCount());
    EXPECT_EQ("GET 0 0", sent.handler->Body());
}

// The time-out is the whole request's: a redirect loop followed without a limit ends when it
// passes, not at each hop.
TEST_F(WebRequestTest, AnUnlimitedRedirectLoopEndsAtTheRequestsTimeOut)
{
    SentRequest sent;
    Prepare(sent, ServerURL("/loop"));
    ASSERT_EQ(kWebErrorNone, sent.request->SetRedirectLimit(-1));
    ASSERT_EQ(kWebErrorNone, sent.request->SetTimeoutMilliseconds(1000));
    ASSERT_EQ(kWebErrorNone, sent.request->Send());
    // The wait allows far longer than the request's own 1000 ms, so it is the request's time-out
    // that ends the loop and not the test giving up.
    WaitUntilDone(*sent.request, 20.0);
    ASSERT_TRUE(sent.request->IsDone());
    EXPECT_EQ(kWebErrorTimeout, sent.request->GetError());
    EXPECT_EQ(VuzadWebRequest::kStateNetworkError, sent.request->GetState());
    // More than one redirect proves that the time ran out while hops were being followed, not
    // during a first, slow answer.
    EXPECT_GT(sent.request->GetRedirectCount(), 1);
}

TEST_F(WebRequestTest, AGetWithoutADownloadHandlerAfterA302IsWarnedAboutAndGoesOn)
{
    VuzadWebRequest* request = VuzadWebRequest::Create();
    request->SetUrl(ServerURL("/redirect/1/302").c_str());
    // The capture has to exist before Send, because the warning is logged while the redirect is
    // handled.
    ScopedLogCapture log;
    ASSERT_EQ(kWebErrorNone, request->Send());
    WaitUntilDone(*request);
    EXPECT_EQ(VuzadWebRequest::kStateDone, request->GetState());
    bool warned = false;
    // Other entries may be logged as well, so the whole list is searched. The address in the text
    // is the redirect's target, with the hop count already down from 1 to 0.
    for (const CapturedLogEntry& entry : log.GetEntries())
        warned = warned || entry.message == "Redirect to " + ServerURL("/redirect/0/302") + " expects a GET, but DownloadHandler is not set";
    EXPECT_TRUE(warned);
    request->Release();
}

// What goes on the wire: the echo route answers the header fields as received.
TEST_F(WebRequestTest, EveryRequestCarriesItsLengthAndTheVersionAndTheCallersContentTypeWins)
{
    // A null callerType skips SetRequestHeader altogether. When both types are given the caller's
    // is sent: "image/png" replaces the body's "text/plain".
    struct Case
    {
        const char* label;
        bool withBody;
        const char* bodyType;
        const char* callerType;   // null: none set
        const char* expectedType; // null: none sent
        const char* expectedLength;
    };
    const Case cases[] = {
        {"a GET", false, "", nullptr, nullptr, "0"},
        {"a body", true, "", nullptr, "application/octet-stream", "3"},
        {"a typed body", true, "text/plain", nullptr, "text/plain", "3"},
        {"the caller's type", true, "text/plain", "image/png", "image/png", "3"},
        {"the caller's empty type", true, "text/plain", "", "", "3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        SentRequest sent;
        Prepare(sent, ServerURL("/echo-headers"), c.withBody ? kWebRequestPost : kWebRequestGet);
        if (c.withBody)
        {
            UploadHandlerBody* body = Body("abc");
            body->SetContentType(c.bodyType);
            sent.request->SetUploadHandler(body);
            body->Release();
        }
        if (c.callerType != nullptr)
        {
            ASSERT_EQ(0, sent.request->SetRequestHeader("Content-Type", c.callerType));
        }
        // A caller's framing never goes along.
        ASSERT_EQ(0, sent.request->SetRequestHeader("content-length", "99"));
        // Setting a length or a host reports success and has no effect on the wire: the server
        // still sees one "Host" with its own address and a length that matches the body, 3 for
        // "abc" and not 99.
        ASSERT_EQ(0, sent.request->SetRequestHeader("host", "elsewhere.invalid"));
        // The version header is treated differently from the two above: the setter itself refuses
        // it.
        EXPECT_EQ(kWebErrorCannotOverrideSystemHeaders, sent.request->SetRequestHeader("X-Vuzad-Version", "1"));
        SendAndWait(sent);
        const std::vector<std::string> lines = Lines(sent.handler->Body());
        EXPECT_EQ(1, CountNamed(lines, "content-length"));
        EXPECT_EQ(1, CountNamed(lines, "host"));
        EXPECT_EQ(1, CountNamed(lines, "x-vuzad-version"));
        // This compares the complete line, spelling included, while CountNamed ignores the case of
        // the name. The count rules out a second header under another spelling.
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), std::string("X-Vuzad-Version: 2019.2.17f1")));
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Host: 127.0.0.1:" + std::to_string(Servers().server->Port())));
        bool lengthSeen = false;
        // CountNamed is given a list of just this line, as a test of its name. The value starts
        // two characters after the colon, past the space: "Content-Length: 3" yields "3".
        for (const std::string& line : lines)
            lengthSeen = lengthSeen || (CountNamed({line}, "content-length") == 1 && line.substr(line.find(':') + 2) == c.expectedLength);
        EXPECT_TRUE(lengthSeen);
        EXPECT_EQ(c.expectedType != nullptr ? 1 : 0, CountNamed(lines, "content-type"));
        if (c.expectedType != nullptr)
        {
            EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), std::string("Content-Type: ") + c.expectedType));
        }
    }
}

TEST_F(WebRequestTest, TheErrorTextsCoverCodes2To38)
{
    EXPECT_EQ(nullptr, GetWebErrorString(0));
    EXPECT_EQ(nullptr, GetWebErrorString(1));
    // 39 is the first code past the table. 0 and 1 lie below its start and give null too.
    EXPECT_EQ(nullptr, GetWebErrorString(39));
    EXPECT_STREQ("Unknown Error", GetWebErrorString(2));
    EXPECT_STREQ("Request aborted", GetWebErrorString(17));
    EXPECT_STREQ("No Internet Connection", GetWebErrorString(38));
}

// ---- The manager ------------------------------------------------------------------------------

namespace
{
class CountdownItem final : public WebRequestPendingItem
{
public:
    explicit CountdownItem(int frames)
        : m_Frames(frames)
    {
    }
    // The old value is compared and then lowered, so an item built with n finishes on call n + 1.
    // With 1, the first call compares 1 and answers false, the second compares 0 and answers true.
    bool IsFinished() override { return m_Frames-- <= 0; }

private:
    int m_Frames;
};
}

TEST_F(WebRequestTest, TheUpdateStepDropsFinishedItemsAndLooksAtTheOneMovedIntoTheirPlace)
{
    VuzadWebRequestManager& manager = GetVuzadWebRequestManager();
    // The items live on the stack while the manager keeps plain pointers to them, so the list must
    // be empty again before the test returns.
    CountdownItem first(0), second(1), third(0);
    manager.AddPendingItem(&first);
    manager.AddPendingItem(&second);
    manager.AddPendingItem(&third);
    // Taking the step from the player loop's table also checks that module start installed it
    // there.
    PlayerLoopStepFunction step = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("EarlyUpdate/VuzadWebRequestUpdate")];
    ASSERT_NE(nullptr, step);
    // The list is first, second, third. First is finished and third moves to index 0; it is asked
    // there and is finished as well, then second moves up and answers false. One item stays. Had
    // the index moved on after the first removal, third would have been skipped and two would
    // remain.
    step();
    EXPECT_EQ(1u, manager.GetPendingItemCount());
    step();
    EXPECT_EQ(0u, manager.GetPendingItemCount());
}

TEST_F(WebRequestTest, ModuleCleanupAbortsRunningRequestsAndLaterRequestsAreNotRegistered)
{
    SentRequest sent;
    Prepare(sent, ServerURL("/stall?s=10"));
    // Taken after Prepare, so the count already includes this request. It serves below to show
    // that a later one was not added.
    const size_t registered = GetVuzadWebRequestManager().GetRequestCount();
    // The request must be in progress before the cleanup, since Shutdown passes over requests in
    // other states.
    ASSERT_EQ(kWebErrorNone, sent.request->Send());
    CleanupVuzadWebRequestModule(nullptr);
    EXPECT_LT(WaitUntilDone(*sent.request), 2.0);
    EXPECT_EQ(kWebErrorAborted, sent.request->GetError());
    EXPECT_EQ(nullptr, GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("EarlyUpdate/VuzadWebRequestUpdate")]);
    {
        ScopedLogCapture log;
        VuzadWebRequest* unregistered = VuzadWebRequest::Create();
        // An assertion that stops the test, because the next line reads entry 0.
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ("Cannot create web request without initializing the system", log.GetEntries()[0].message);
        // The aborted request is still registered, as sent keeps it alive, and the new one was
        // turned away, so the count is unchanged.
        EXPECT_EQ(registered, GetVuzadWebRequestManager().GetRequestCount());
        unregistered->Release();
    }
    // The manager and the player-loop table are shared by the whole process. Later tests need the
    // module running, so it is started again here.
    InitializeVuzadWebRequestModule(nullptr);
    EXPECT_TRUE(GetVuzadWebRequestManager().IsActive());
}
