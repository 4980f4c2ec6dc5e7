/*
 * Drives native web requests against loopback servers and checks which callbacks reach the
 * transport, in what order and on which thread. Most tests follow one path: construct a transport
 * on the sending thread, send, wait until the task is done and the delegate queue is idle, compare
 * what was recorded, then destroy the request. The recording fields are public and read without a
 * lock, so the wait has to come before the checks. Requests hold a plain pointer to their
 * transport, which is why each request is destroyed or released before its transport leaves scope.
 * The upload writer is also called directly with a scripted stream, where no server is involved.
 */
#include "PlatformDependent/rEvoveZovize/VuzadWebRequest.h"
#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include <chrono>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include "Platform/URLSession/BoundStream.h"
#include "Platform/URLSession/OperationQueue.h"
#include "Platform/URLSession/URLSessionTestSupport.h"

using namespace urlsession_test;

namespace
{
std::string ThreadName()
{
    // Sixteen bytes hold a name of 15 characters and its terminator, which is exactly the length
    // of the queue's name that Enter compares with.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// The engine transport's stand-in until the web-request core exists: it records every callback
// and checks that the session's callbacks of one request never overlap and never run on the
// thread that sent the request.
class TestTransport final : public NativeWebRequestTransport
{
public:
    // Must be constructed on the thread that sends the request, because that thread's id is what
    // Enter later treats as forbidden for callbacks.
    explicit TestTransport(std::string uploadBody = {})
        : m_Body(std::move(uploadBody))
        , m_Sender(std::this_thread::get_id())
    {
    }

    void OnResponseStatus(int32_t statusCode) override
    {
        // Each session callback follows the same three steps: Enter notes the event and raises the
        // in-call flag, Locked stores the values, Leave lowers the flag. The mutex is released
        // between the steps, so a second callback that arrives in the middle is recorded as a
        // fault instead of silently waiting its turn.
        Enter("status");
        Locked([&] { status = statusCode; });
        Leave();
    }
    void OnResponseHeader(const char* name, const char* value) override
    {
        Enter("header");
        Locked([&] { headers.emplace_back(name, value); });
        Leave();
    }
    void OnResponse(int64_t estimatedContentLength) override
    {
        Enter("response");
        Locked([&] { responseEstimate = estimatedContentLength; });
        Leave();
    }
    void OnReceivedData(const uint8_t* bytes, size_t count, int64_t estimatedContentLength) override
    {
        Enter("data");
        // Data is appended because a body may come in several pieces, while the estimate is
        // overwritten and so ends as the one passed with the last piece.
        Locked([&] {
            body.append(reinterpret_cast<const char*>(bytes), count);
            dataEstimate = estimatedContentLength;
        });
        Leave();
    }
    void OnError(int32_t errorCode) override
    {
        Enter("error");
        Locked([&] { errors.push_back(errorCode); });
        Leave();
    }
    void OnComplete() override
    {
        Enter("complete");
        Locked([&] { ++completions; });
        Leave();
    }
    bool OnCertificateChallenge(const uint8_t* der, size_t length) override
    {
        Enter("certificate");
        Locked([&] {
            ++challenges;
            // The bytes are copied, so the test can look at the certificate after the callback has
            // returned.
            leaf.assign(der, der + length);
        });
        Leave();
        return acceptCertificate;
    }
    // The whole body is there at once: every pass gets as much as it asks for.
    const uint8_t* GetUploadChunk(size_t& count) override
    {
        // The upload calls take the lock but skip Enter and Leave, so they may run on another
        // thread than the delegate queue; WriteBodyFor runs them on the test's own thread.
        std::lock_guard<std::mutex> lock(m_Mutex);
        offered.push_back(count);
        // On entry count is the room the writer has, on return the bytes available. With 2500
        // bytes and 2048 already consumed, a request for 1024 comes back as 452. Once everything
        // is consumed, count is 0 and the pointer null.
        count = std::min(count, m_Body.size() - m_Sent);
        return count > 0 ? reinterpret_cast<const uint8_t*>(m_Body.data() + m_Sent) : nullptr;
    }
    void ConsumeUploadBytes(size_t count) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        consumed.push_back(count);
        // The read position moves here and not in GetUploadChunk, so a chunk that was handed out
        // but not written is handed out again from the same address.
        m_Sent += count;
    }

    // Waits (bounded) until the request's task is done and the delegate queue is idle, so no
    // callback can follow.
    void WaitForTheEnd(const VuzadURLRequest* request)
    {
        // Polls in steps of a millisecond, so the limit is at least 30 seconds. A failed ASSERT
        // leaves just this function: the calling test carries on with its own checks.
        for (int i = 0; i < 30000 && !request->IsDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(request->IsDone());
        // A task can be done while its last callbacks are still queued, so the queue has to drain
        // before the recorded fields are read.
        WebRequestDelegateQueue().WaitUntilAllOperationsAreFinished();
    }

    bool acceptCertificate = true;
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    // The estimates start at -2, so a test that expects 0 can tell a reported zero from a callback
    // that never came.
    int64_t responseEstimate = -2;
    int64_t dataEstimate = -2;
    std::string body;
    std::vector<int> errors;
    int completions = 0;
    int challenges = 0;
    std::vector<uint8_t> leaf;
    std::vector<size_t> offered;
    std::vector<size_t> consumed;
    // Callback names in order of arrival, with direct repeats merged: three headers in a row give
    // one "header" entry. This keeps expected lists independent of how many headers or data pieces
    // the server sends.
    std::vector<std::string> events;
    // Broken threading rules are collected as text here, since the callbacks run off the test's
    // thread. Tests expect the list to be empty at the end.
    std::vector<std::string> faults;

private:
    template<typename F>
    void Locked(F f)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        f();
    }
    // Checks both threading rules before the callback stores anything. Being off the sending
    // thread is not enough: the thread must also carry the delegate queue's name.
    void Enter(const char* event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_InCall)
            faults.push_back(std::string("overlapping callback: ") + event);
        if (std::this_thread::get_id() == m_Sender || ThreadName() != "VuzadWebRequest")
            faults.push_back(std::string("callback off the delegate queue: ") + event);
        m_InCall = true;
        if (events.empty() || events.back() != event)
            events.push_back(event);
    }
    void Leave()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_InCall = false;
    }

    std::mutex m_Mutex;
    std::string m_Body;
    // Bytes of m_Body consumed so far; it must stay at or below the body's size, or the
    // subtraction in GetUploadChunk would wrap around.
    size_t m_Sent = 0;
    bool m_InCall = false;
    std::thread::id m_Sender;
};

class VuzadWebRequestTest : public testing::Test
{
protected:
    // The servers are started once and shared by the whole suite. s_Server points into the object
    // s_Servers owns, so it is not deleted separately and is cleared when the owner goes.
    static void SetUpTestSuite()
    {
        s_Servers = new LoopbackServers;
        ASSERT_TRUE(s_Servers->IsRunning());
        s_Server = s_Servers->server.get();
    }
    static void TearDownTestSuite()
    {
        delete s_Servers;
        s_Server = nullptr;
    }

    // Sends as the transport does; returns the native request (the caller destroys it).
    static VuzadURLRequest* Send(TestTransport& transport, const std::string& url, const char* method = "GET",
                                 HTTPHeaderFields headers = {{"Content-Length", "0"}}, uint64_t uploadLength = 0,
                                 uint64_t timeoutSeconds = kNativeWebRequestNoTimeout, bool wantCertificateCallback = false)
    {
        // The request keeps the transport's address, so the transport has to outlive it. Tests get
        // this by declaring the transport first and destroying the request before the scope ends.
        VuzadURLRequest* request = CreateNativeWebRequest(&transport, method, headers, url.c_str());
        SendNativeWebRequest(request, uploadLength, timeoutSeconds, wantCertificateCallback);
        return request;
    }

    static LoopbackServers* s_Servers;
    static TestServer* s_Server;
};
LoopbackServers* VuzadWebRequestTest::s_Servers = nullptr;
TestServer* VuzadWebRequestTest::s_Server = nullptr;

// Sum of the test pattern 0, 1, ... 250, 0, 1, ... over length bytes. For 2500 bytes that is nine
// full cycles of 31375 plus 0 to 240, which is 28920, together 311295.
long PatternSum(size_t length)
{
    long sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += static_cast<long>(i % 251);
    return sum;
}

TEST_F(VuzadWebRequestTest, ABodyGivenInOnePieceIsWrittenInPassesOf1024BytesThenTheStreamCloses)
{
    // The pattern's period of 251 does not divide 1024, so passes differ in content. If the first
    // pass were sent again in place of the second, the length would still be 2500, but that part
    // would add 125690 to the sum instead of 126090.
    std::string body(2500, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i % 251);
    // The body is sent once with a declared length and once chunked; the passes taken from the
    // transport must be the same for both.
    const HTTPHeaderFields framings[] = {{{"Content-Length", "2500"}}, {{"Transfer-Encoding", "chunked"}}};
    for (const HTTPHeaderFields& framing : framings)
    {
        TestTransport transport(body);
        VuzadURLRequest* request = Send(transport, s_Server->URL("/echo"), "POST", framing, body.size());
        transport.WaitForTheEnd(request);
        // 2500 splits into 1024 + 1024 + 452. The consumed sizes show what was written, while the
        // offered sizes below show how much the writer asked for at a time.
        EXPECT_EQ(transport.consumed, (std::vector<size_t>{1024, 1024, 452})) << framing[0].first;
        for (const size_t offer : transport.offered)
            EXPECT_LE(offer, 1024u);
        // The server saw exactly the body, so the stream ended after the last pass.
        EXPECT_EQ(transport.body, "2500 " + std::to_string(PatternSum(2500)));
        EXPECT_EQ(transport.status, 200);
        EXPECT_EQ(transport.errors, std::vector<int>());
        EXPECT_EQ(transport.completions, 1);
        EXPECT_EQ(transport.faults, std::vector<std::string>());
        DestroyNativeWebRequest(request);
    }
}

TEST_F(VuzadWebRequestTest, ARedirectReachesTheEngineAsStatusAndHeadersAndEndsThere)
{
    TestTransport transport;
    VuzadURLRequest* request = Send(transport, s_Server->URL("/redirect"));
    transport.WaitForTheEnd(request);
    EXPECT_EQ(transport.status, 302);
    EXPECT_NE(std::find(transport.headers.begin(), transport.headers.end(), std::make_pair(std::string("Location"), std::string("/bytes?n=10"))),
              transport.headers.end());
    // The list ends at "response": neither data nor completion may follow a redirect. That makes
    // IsRedirecting the way to recognise this ending, as there is no error and no completion to go
    // by.
    EXPECT_EQ(transport.events, (std::vector<std::string>{"status", "header", "response"}));
    EXPECT_EQ(transport.body, "");
    EXPECT_EQ(transport.errors, std::vector<int>());
    EXPECT_EQ(transport.completions, 0);
    EXPECT_TRUE(request->IsRedirecting());
    EXPECT_EQ(transport.faults, std::vector<std::string>());
    DestroyNativeWebRequest(request);
}

TEST_F(VuzadWebRequestTest, TwoRequestsInFlightEachGetOnlyTheirOwnCallbacksOneAtATime)
{
    TestTransport first;
    TestTransport second;
    // Both are sent before either is waited for, so their callbacks share the delegate queue. Each
    // transport has its own in-call flag, so overlap is judged per request.
    VuzadURLRequest* a = Send(first, s_Server->URL("/slow?n=20000"));
    VuzadURLRequest* b = Send(second, s_Server->URL("/slow?n=30000"));
    first.WaitForTheEnd(a);
    second.WaitForTheEnd(b);
    for (TestTransport* transport : {&first, &second})
    {
        // The single "data" entry also proves that no other callback came between two pieces of
        // the body.
        EXPECT_EQ(transport->events, (std::vector<std::string>{"status", "header", "response", "data", "complete"}));
        EXPECT_EQ(transport->completions, 1);
        EXPECT_EQ(transport->faults, std::vector<std::string>());
    }
    ASSERT_EQ(first.body.size(), 20000u);
    ASSERT_EQ(second.body.size(), 30000u);
    EXPECT_EQ(first.responseEstimate, 20000);
    EXPECT_EQ(second.dataEstimate, 30000);
    // A step of 101 visits 298 positions of the 30000 and, as 251 is prime, meets every value of
    // the pattern. The cast to unsigned is needed because values above 127 are negative where char
    // is signed.
    for (size_t i = 0; i < second.body.size(); i += 101)
        ASSERT_EQ(static_cast<uint8_t>(second.body[i]), i % 251);
    DestroyNativeWebRequest(a);
    DestroyNativeWebRequest(b);
}

TEST_F(VuzadWebRequestTest, AResponseWithoutALengthLeavesTheEstimateAtZeroWhateverArrives)
{
    TestTransport transport;
    VuzadURLRequest* request = Send(transport, s_Server->URL("/chunked?n=9000"));
    transport.WaitForTheEnd(request);
    EXPECT_EQ(transport.body.size(), 9000u);
    // Zero is the value for an unknown length here, and the 9000 bytes that arrive must not raise
    // it.
    EXPECT_EQ(transport.responseEstimate, 0);
    EXPECT_EQ(transport.dataEstimate, 0);
    EXPECT_EQ(request->GetEstimatedContentLength(), 0);
    DestroyNativeWebRequest(request);

    // The opposite case, counted on a request without a transport: an estimate that was set is
    // raised once more bytes than that have arrived. 10 bytes, then an estimate of 5, then 7 more
    // bytes give 17 for both numbers.
    auto* counted = new VuzadURLRequest(nullptr);
    counted->UpdateReceivedBytes(10);
    counted->UpdateEstimatedContentLength(5);
    counted->UpdateReceivedBytes(7);
    EXPECT_EQ(counted->GetReceivedBytes(), 17);
    EXPECT_EQ(counted->GetEstimatedContentLength(), 17);
    counted->Release();
}

TEST_F(VuzadWebRequestTest, TheEngineJudgesOnlyCertificatesThePlatformWouldLetItJudge)
{
    // One server and one answer per row. The number of challenges tells who decided: with 0 the
    // platform did, and the accept value has no effect.
    struct Case
    {
        size_t listener;
        bool wantCallback;
        bool accept;
        // Also decides whether the leaf may be filled: a certificate is recorded exactly when the
        // engine was asked.
        int challenges;
        int error; // 0: the body arrived
    };
    const Case cases[] = {
        // Without the flag the platform decides alone: the self-signed server is refused.
        {LoopbackServers::kSelfSigned, false, true, 0, kURLErrorServerCertificateUntrusted},
        {LoopbackServers::kTrusted, false, true, 0, 0},
        // Trusted (unspecified), self-signed and expired (recoverable): the engine decides.
        {LoopbackServers::kTrusted, true, false, 1, kURLErrorCancelled},
        {LoopbackServers::kSelfSigned, true, true, 1, 0},
        {LoopbackServers::kSelfSigned, true, false, 1, kURLErrorCancelled},
        {LoopbackServers::kExpired, true, true, 1, 0},
        // A fatal failure keeps the platform's handling, and it refuses.
        {LoopbackServers::kClientOnly, true, true, 0, kURLErrorServerCertificateUntrusted},
    };
    for (const Case& c : cases)
    {
        TestTransport transport;
        transport.acceptCertificate = c.accept;
        // The listener picks the certificate the server presents. The path asks for five bytes, so
        // an accepted connection is recognised by a body of that size.
        VuzadURLRequest* request =
            Send(transport, s_Server->URL("/bytes?n=5", c.listener, "https"), "GET", {}, 0, kNativeWebRequestNoTimeout, c.wantCallback);
        transport.WaitForTheEnd(request);
        const std::string label = std::to_string(c.listener) + (c.wantCallback ? " asked" : " not asked");
        EXPECT_EQ(transport.challenges, c.challenges) << label;
        EXPECT_EQ(transport.errors, c.error != 0 ? std::vector<int>{c.error} : std::vector<int>()) << label;
        EXPECT_EQ(transport.body.size(), c.error != 0 ? 0u : 5u) << label;
        // A refused certificate still ends in one completion, after its error.
        EXPECT_EQ(transport.completions, 1) << label;
        // The leaf's DER bytes reach the engine.
        EXPECT_EQ(transport.leaf.empty(), c.challenges == 0) << label;
        EXPECT_EQ(transport.faults, std::vector<std::string>()) << label;
        DestroyNativeWebRequest(request);
    }
}

TEST_F(VuzadWebRequestTest, FailuresEndInOneErrorWithThePlatformCodeThenOneCompletion)
{
    struct Case
    {
        std::string url;
        uint64_t timeoutMilliseconds;
        int error;
    };
    // The three rows fail at different stages: in the middle of a response, while connecting, and
    // while waiting for an answer.
    const Case cases[] = {
        {s_Server->URL("/close-mid"), 0, kURLErrorNetworkConnectionLost},
        {"http://127.0.0.1:" + std::to_string(RefusedPort()) + "/", 0, kURLErrorCannotConnectToHost},
        // 300 ms becomes one second, not "none".
        {s_Server->URL("/stall?s=8"), 300, kURLErrorTimedOut},
    };
    for (const Case& c : cases)
    {
        TestTransport transport;
        // Dividing 300 ms by 1000 in whole numbers would give 0 seconds, which stands for the
        // session's default time-out, so the helper has to round up for this row to time out
        // early.
        VuzadURLRequest* request = Send(transport, c.url, "GET", {{"Content-Length", "0"}}, 0, NativeWebRequestTimeoutSeconds(c.timeoutMilliseconds));
        transport.WaitForTheEnd(request);
        EXPECT_EQ(transport.errors, std::vector<int>{c.error}) << c.url;
        EXPECT_EQ(transport.completions, 1) << c.url;
        EXPECT_EQ(transport.events.back(), "complete") << c.url;
        EXPECT_EQ(transport.faults, std::vector<std::string>()) << c.url;
        DestroyNativeWebRequest(request);
    }
}

TEST_F(VuzadWebRequestTest, CancellingEndsWithCancelledOnceAndAFinishedTaskIsLeftAlone)
{
    TestTransport transport;
    VuzadURLRequest* request = Send(transport, s_Server->URL("/stall?s=8"));
    // Cancels straight after sending, so the task may be in an early state; the outcome must be
    // the same cancelled error and one completion.
    CancelNativeWebRequest(request);
    transport.WaitForTheEnd(request);
    EXPECT_EQ(transport.errors, std::vector<int>{kURLErrorCancelled});
    EXPECT_EQ(transport.completions, 1);
    // The request is done but not yet destroyed, so its pointer is still valid for a second
    // cancel. The queue is drained again before counting, to catch a completion that this call
    // might have added.
    CancelNativeWebRequest(request);
    WebRequestDelegateQueue().WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(transport.completions, 1);
    DestroyNativeWebRequest(request);

    // A destroyed request's task calls nothing more.
    TestTransport dropped;
    DestroyNativeWebRequest(Send(dropped, s_Server->URL("/stall?s=1")));
    // Waits longer than the stall asked of the server, so that an answer arriving after the
    // destruction has its chance to cause a callback.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    WebRequestDelegateQueue().WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(dropped.completions, 0);
    EXPECT_EQ(dropped.errors, std::vector<int>());
}

// A write end that answers each write from a list (-1 fails, 0 takes nothing, n takes at most n),
// then takes everything.
class ScriptedStream final : public OutputStream
{
public:
    explicit ScriptedStream(std::vector<long> answers)
        : m_Answers(std::move(answers))
    {
    }
    void Open() override {}
    long Write(const uint8_t* bytes, size_t count) override
    {
        // Address and size are both kept, so a test can see whether a later write offered the very
        // same bytes again.
        writes.emplace_back(bytes, count);
        const long answer = m_Next < m_Answers.size() ? m_Answers[m_Next++] : static_cast<long>(count);
        // A positive answer is capped at what was offered, so the stream cannot claim more bytes
        // than it was given.
        return answer < 0 ? -1 : std::min(answer, static_cast<long>(count));
    }
    void WaitForSpaceAvailable() override { ++waits; }
    void Close() override { ++closes; }

    std::vector<std::pair<const uint8_t*, size_t>> writes;
    int waits = 0;
    int closes = 0;

private:
    std::vector<long> m_Answers;
    size_t m_Next = 0;
};

// A transport whose first data callback takes its time.
class SlowDataTransport final : public NativeWebRequestTransport
{
public:
    void OnResponseStatus(int32_t) override {}
    void OnResponseHeader(const char*, const char*) override {}
    void OnResponse(int64_t) override {}
    void OnReceivedData(const uint8_t*, size_t, int64_t) override
    {
        // The exchange lets one call through to the slow part. A later call returns at once and
        // counts as late if the slow one has finished.
        if (entered.exchange(true))
        {
            lateCalls.fetch_add(left.load() ? 1 : 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set as the last step, so a caller that sees it true knows the slow callback is past its
        // sleep.
        left = true;
    }
    void OnError(int32_t) override {}
    void OnComplete() override {}
    bool OnCertificateChallenge(const uint8_t*, size_t) override { return false; }
    const uint8_t* GetUploadChunk(size_t& count) override
    {
        count = 0;
        return nullptr;
    }
    void ConsumeUploadBytes(size_t) override {}

    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
    std::atomic<int> lateCalls{0};
};

// Destroying a request waits for a callback in progress and ends its callbacks, even while its
// task still runs: the transport may go at once.
TEST_F(VuzadWebRequestTest, DestroyingARequestWaitsForItsCallbackAndEndsThem)
{
    SlowDataTransport transport;
    VuzadURLRequest* request = CreateNativeWebRequest(&transport, "GET", {{"Content-Length", "0"}}, s_Server->URL("/trickle?ms=20&n=40").c_str());
    SendNativeWebRequest(request, 0, kNativeWebRequestNoTimeout, false);
    // The request must be destroyed while the callback sleeps, so the test first waits until the
    // callback has begun.
    for (int i = 0; i < 5000 && !transport.entered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(transport.entered);
    DestroyNativeWebRequest(request);
    // Has to be true the moment the destroy call returns; without waiting for the callback it
    // would still be false during the 300 ms sleep.
    EXPECT_TRUE(transport.left);
    // Data that arrives during this second would enter OnReceivedData with left set and be
    // counted. A callback queued behind the slow one must not start either, or the count would not
    // be zero.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(0, transport.lateCalls.load());
}

// The writer of a native request made for the transport alone.
void WriteBodyFor(OutputStream& stream, const URLSessionTask& task, TestTransport& transport)
{
    // The request is never sent: it just links the transport to the writer, which then runs to its
    // end on the calling thread.
    VuzadURLRequest* request = CreateNativeWebRequest(&transport, "POST", {}, "");
    VuzadURLRequest::WriteBody(stream, task, *request);
    request->Release();
}

TEST_F(VuzadWebRequestTest, TheUploadWriterClosesOnAFailedWriteAndWaitsOnlyAfterAnEmptyOne)
{
    auto session = URLSession::Create(URLSessionConfiguration::DefaultSessionConfiguration(), nullptr, nullptr);
    // A task that never runs stays suspended, as a running one would for the writer.
    auto task = session->DataTaskWithRequest(URLRequest(s_Server->URL("/")));
    const std::string body(1500, 'x');

    TestTransport failing(body);
    ScriptedStream broken({-1});
    WriteBodyFor(broken, *task, failing);
    // The failure ends the loop at once: one attempt, no waiting, and nothing reported as consumed
    // although 1024 bytes had been offered.
    EXPECT_EQ(broken.writes.size(), 1u);
    EXPECT_EQ(broken.closes, 1);
    EXPECT_EQ(broken.waits, 0);
    EXPECT_EQ(failing.consumed, std::vector<size_t>());

    TestTransport waiting(body);
    ScriptedStream full({0, 1024});
    WriteBodyFor(full, *task, waiting);
    // The three writes are 1024 bytes refused, the same 1024 taken, and the remaining 476. The
    // refused write consumes nothing, so three writes give two consumed sizes.
    ASSERT_EQ(full.writes.size(), 3u);
    EXPECT_EQ(full.waits, 1);
    // The bytes refused are offered again.
    EXPECT_EQ(full.writes[0], full.writes[1]);
    EXPECT_EQ(waiting.consumed, (std::vector<size_t>{1024, 476}));
    EXPECT_EQ(full.closes, 1);

    // A cancelled task ends the writing after the pass in progress.
    task->Cancel();
    TestTransport stopped(body);
    ScriptedStream open({});
    WriteBodyFor(open, *task, stopped);
    // The pass of 1024 is completed and reported, the other 476 bytes stay unsent, and the stream
    // is closed all the same.
    EXPECT_EQ(stopped.consumed, std::vector<size_t>{1024});
    EXPECT_EQ(open.closes, 1);
}

// A request that sets no time-out keeps the session's default idle time-out (a silent server
// then ends it); whole seconds are kept; none is an infinite interval.
TEST_F(VuzadWebRequestTest, NoTimeOutKeepsTheSessionDefaultAndNoneIsInfinite)
{
    const std::pair<uint64_t, double> cases[] = {
        {0, URLRequest::kDefaultTimeoutInterval},
        {2, 2.0},
        {kNativeWebRequestNoTimeout, std::numeric_limits<double>::infinity()},
    };
    for (const auto& [seconds, interval] : cases)
    {
        TestTransport transport;
        VuzadURLRequest* request = Send(transport, s_Server->URL("/bytes?n=1"), "GET", {{"Content-Length", "0"}}, 0, seconds);
        // Exact comparison works here because 2.0 has an exact double value and infinity equals
        // itself.
        EXPECT_EQ(request->GetTimeoutInterval(), interval) << seconds;
        transport.WaitForTheEnd(request);
        DestroyNativeWebRequest(request);
    }
}
}
