/*
 * Tests a bounded stream pair, an operation queue and a URL session, the session against servers
 * on the loopback interface. Most session tests go through Fetch, which starts a task and blocks
 * in RecordingDelegate::Finish until that task has completed. Meanwhile the session calls the
 * delegate on the queue's workers, which fill one record per task identifier under a mutex, and
 * the test thread then checks a copy. Breaches of the calling rules are gathered as strings and
 * compared with an empty list in TearDown, so every fixture test checks them too.
 */
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>
#include <pthread.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include "Platform/URLSession/BoundStream.h"
#include "Platform/URLSession/OperationQueue.h"
#include "Platform/URLSession/URLSession.h"
#include "Platform/URLSession/URLSessionTestSupport.h"

using namespace urlsession_test;

namespace
{
std::string ThreadName()
{
    // Linux thread names hold at most 15 characters and the terminator, so 16 bytes take any of
    // them whole.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

TEST(BoundStream, WritesUpToTheCapacityAreAcceptedWholeOnceThereIsRoom)
{
    auto [input, output] = CreateBoundStreamPair(8);
    output->Open();
    const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(output->Write(bytes, 6), 6);
    // A write of 4 does not fit beside 6; it waits until the reader has made room for all 4.
    std::atomic<long> written{0};
    // The init-capture copies the handle, because a C++17 lambda cannot capture a structured
    // binding by name.
    std::thread writer([&, out = output] { written = out->Write(bytes + 6, 4); });
    uint8_t read[32];
    // Two single reads take the buffer from 6 bytes to 4, and 4 + 4 just fits the capacity of 8.
    // After the first read alone, 5 + 4 would still be too much.
    EXPECT_EQ(input->Read(read, 1), 1);
    EXPECT_EQ(input->Read(read + 1, 1), 1);
    writer.join();
    EXPECT_EQ(written.load(), 4);
    // Longer than the buffer: as much as it holds.
    EXPECT_EQ(input->Read(read + 2, 16), 8);
    // The buffer is empty here, so a write of 12 is cut to 8 instead of waiting for room that can
    // never exist.
    EXPECT_EQ(output->Write(bytes, 12), 8);
    EXPECT_EQ(input->Read(read + 10, 16), 8);
    // Empty but still open reads as kWouldBlock. After Close the wait reports true at once, since
    // the end of the stream is something to read, and the read gives 0.
    EXPECT_EQ(input->Read(read, 16), InputStream::kWouldBlock);
    EXPECT_FALSE(input->WaitForBytesAvailable(0.0));
    output->Close();
    EXPECT_TRUE(input->WaitForBytesAvailable(0.0));
    EXPECT_EQ(input->Read(read, 16), 0);
}

TEST(BoundStream, AWriteFailsOnceTheReaderHasGoneAndAFailedStreamNeverEndsCleanly)
{
    auto [input, output] = CreateBoundStreamPair(4);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Not opened: the write fails, and closing then ends the stream in failure.
    EXPECT_EQ(output->Write(bytes, 4), -1);
    // The reader must see -1 here and not 0, or a body that was cut short would pass for a
    // complete one.
    output->Close();
    uint8_t read[4];
    EXPECT_EQ(input->Read(read, 4), -1);

    auto [input2, output2] = CreateBoundStreamPair(4);
    output2->Open();
    ASSERT_EQ(output2->Write(bytes, 4), 4);
    std::atomic<long> written{0};
    // The 4 bytes written before fill the buffer, so this write cannot be accepted. Whether it is
    // already waiting when the reader closes or starts afterwards, it has to return -1.
    std::thread writer([&, out = output2] { written = out->Write(bytes, 4); });
    input2->Close();
    writer.join();
    EXPECT_EQ(written.load(), -1);
}

TEST(OperationQueue, RunsOperationsOnNamedWorkersAndABlockedOneHoldsBackNoOther)
{
    OperationQueue queue("VuzadTestQueueWithALongName");
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool secondRan = false;
    std::string names[2];
    OperationQueue* current = nullptr;
    // This operation can finish only after the second one has run. A queue with a single worker
    // that took this one first would hang in the wait below.
    queue.AddOperation([&] {
        std::unique_lock<std::mutex> lock(mutex);
        names[0] = ThreadName();
        // Waiting gives up the mutex, which lets the second operation take it. The predicate also
        // covers the second operation running first, when the notification is already past.
        changed.wait(lock, [&] { return released; });
    });
    queue.AddOperation([&] {
        std::lock_guard<std::mutex> lock(mutex);
        names[1] = ThreadName();
        current = OperationQueue::Current();
        secondRan = true;
        released = true;
        changed.notify_all();
    });
    // The operations refer to locals of this test, so it must not go on before both are done.
    // After that the locals are read without the mutex.
    queue.WaitUntilAllOperationsAreFinished();
    EXPECT_TRUE(secondRan);
    // The queue's name is cut to its first 15 characters, the most a thread name can hold.
    EXPECT_EQ(names[0], "VuzadTestQueueW");
    EXPECT_EQ(names[1], "VuzadTestQueueW");
    EXPECT_EQ(current, &queue);
    // The test's own thread is no worker of a queue, so it has no current one.
    EXPECT_EQ(OperationQueue::Current(), nullptr);
}

// Records what the session delivers, checking that each task's calls never overlap and arrive
// on the delegate queue's workers.
class RecordingDelegate : public URLSessionDelegate
{
public:
    // What one task was given, found by its identifier. Finish hands out a copy, so a test can
    // read it without the mutex.
    struct Record
    {
        // Repeats in a row are stored once: three data calls after a response give "response",
        // "data". The tests can therefore compare whole sequences however the body was cut up.
        std::vector<std::string> events;
        std::string body;
        // Counted from the lengths of the data, so it is right even when the body is not kept.
        int64_t received = 0;
        int64_t expectedLength = 0;
        int status = 0;
        HTTPHeaderFields headers;
        // A count and not a flag, so that a second completion would show as 2.
        int completions = 0;
        // 0 stands for a completion without an error, and is also the value before any completion.
        // Tests that expect 0 need another check to tell the two apart.
        int errorCode = 0;
        SecTrustResultType trustResult = SecTrustResultType::kInvalid;
        int challenges = 0;
    };

    // Read on a worker without the mutex, so tests change it only between fetches. The same holds
    // for keepBodies.
    URLSessionAuthChallengeDisposition challengeAnswer = URLSessionAuthChallengeDisposition::kPerformDefaultHandling;
    // False: bodies are counted, not kept.
    bool keepBodies = true;

    void DidReceiveResponse(URLSession&, URLSessionTask& task, const URLResponse& response,
                            std::function<void(URLSessionResponseDisposition)> completionHandler) override
    {
        Enter(task, "response");
        // A response of another kind leaves status, headers and length at their initial values.
        if (const auto* http = dynamic_cast<const HTTPURLResponse*>(&response))
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Records[task.GetTaskIdentifier()].status = http->statusCode;
            m_Records[task.GetTaskIdentifier()].headers = http->allHeaderFields;
            m_Records[task.GetTaskIdentifier()].expectedLength = http->expectedContentLength;
        }
        // The call must count as over before the handler runs. The handler lets the session go on,
        // and its next call for this task could reach another worker before this function returns,
        // which would be noted as an overlap.
        Leave(task);
        completionHandler(URLSessionResponseDisposition::kAllow);
    }
    void DidReceiveData(URLSession&, URLSessionTask& task, const URLData& data) override
    {
        Enter(task, "data");
        // Enter has released the mutex by now. From here it is held to the end, so the identifier
        // is erased directly: Leave would lock the same non-recursive mutex again.
        std::lock_guard<std::mutex> lock(m_Mutex);
        Record& record = m_Records[task.GetTaskIdentifier()];
        record.received += static_cast<int64_t>(data.GetLength());
        // The data may lie in several separate pieces, which are appended in order.
        for (const URLData::Range& range : data.GetByteRanges())
            if (keepBodies)
                record.body.append(reinterpret_cast<const char*>(range.bytes), range.count);
        m_InCall.erase(task.GetTaskIdentifier());
    }
    void WillPerformHTTPRedirection(URLSession&, URLSessionTask& task, const HTTPURLResponse&, const URLRequest& next,
                                    std::function<void(std::shared_ptr<URLRequest>)> completionHandler) override
    {
        Enter(task, "redirect");
        Leave(task);
        // Asking to follow: the session still does not.
        completionHandler(std::make_shared<URLRequest>(next));
    }
    void DidReceiveChallenge(URLSession&, URLSessionTask& task, const URLAuthenticationChallenge& challenge,
                             std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completionHandler) override
    {
        Enter(task, "challenge");
        SecTrustResultType result = SecTrustResultType::kInvalid;
        // Evaluated before the mutex is taken, so that calls for other tasks and waiting tests are
        // not held up by it.
        challenge.protectionSpace.serverTrust->Evaluate(result);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Records[task.GetTaskIdentifier()].trustResult = result;
            ++m_Records[task.GetTaskIdentifier()].challenges;
        }
        Leave(task);
        // Built from the very trust the server presented, and handed over only with
        // kUseCredential. The other answers go with a null credential.
        auto credential = std::make_shared<URLCredential>(URLCredential{challenge.protectionSpace.serverTrust});
        completionHandler(challengeAnswer, challengeAnswer == URLSessionAuthChallengeDisposition::kUseCredential ? credential : nullptr);
    }
    void DidCompleteWithError(URLSession&, URLSessionTask& task, const URLError* error) override
    {
        Enter(task, "complete");
        std::lock_guard<std::mutex> lock(m_Mutex);
        Record& record = m_Records[task.GetTaskIdentifier()];
        ++record.completions;
        record.errorCode = error != nullptr ? error->code : 0;
        // Done under the same lock as the count, so a test woken by the notification finds the
        // call already marked as over.
        m_InCall.erase(task.GetTaskIdentifier());
        m_Changed.notify_all();
    }

    // Waits (bounded) for the task's completion and returns what it got.
    Record Finish(const URLSessionTask& task)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The condition is shared by all tasks, so the predicate looks at this task's own count.
        // After 30 seconds without a completion the record comes back as it stands, with
        // completions at 0.
        m_Changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_Records[task.GetTaskIdentifier()].completions > 0; });
        return m_Records[task.GetTaskIdentifier()];
    }
    std::vector<std::string> Faults()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Faults;
    }

private:
    // Marks the task as being in a call and notes the event. The insertion fails when the
    // identifier is already there, which means that an earlier call for the same task has not
    // ended.
    void Enter(URLSessionTask& task, const char* event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_InCall.insert(task.GetTaskIdentifier()).second)
            m_Faults.push_back(std::string("overlapping call: ") + event);
        // Must equal the name SetUp gives the queue. It has exactly 15 characters, so the thread
        // name is not cut.
        if (ThreadName() != "URLSessionTests")
            m_Faults.push_back(std::string("call off the delegate queue: ") + event);
        auto& events = m_Records[task.GetTaskIdentifier()].events;
        if (events.empty() || events.back() != event)
            events.push_back(event);
    }
    void Leave(URLSessionTask& task)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_InCall.erase(task.GetTaskIdentifier());
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::map<uint64_t, Record> m_Records;
    // Identifiers of the tasks that have a delegate call running at this moment.
    std::set<uint64_t> m_InCall;
    std::vector<std::string> m_Faults;
};

// The servers are started once for the whole suite, while each test gets its own delegate, session
// and queue. Records and faults therefore do not carry over from one test to the next.
class URLSessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Servers = new LoopbackServers;
        ASSERT_TRUE(s_Servers->IsRunning());
        // Borrowed from s_Servers, which owns it, and valid until TearDownTestSuite.
        s_Server = s_Servers->server.get();
    }
    static void TearDownTestSuite()
    {
        delete s_Servers;
        s_Server = nullptr;
    }

    void SetUp() override
    {
        m_Delegate = std::make_shared<RecordingDelegate>();
        m_Session = URLSession::Create(
            URLSessionConfiguration::DefaultSessionConfiguration(), m_Delegate, std::make_shared<OperationQueue>("URLSessionTests"));
    }
    void TearDown() override { EXPECT_EQ(m_Delegate->Faults(), std::vector<std::string>()); }

    // Runs one request to its end and returns its record. It blocks the test thread, which is no
    // worker of the delegate queue, so the delegate's calls can go on meanwhile.
    RecordingDelegate::Record Fetch(const std::string& url, double timeout = URLRequest::kDefaultTimeoutInterval)
    {
        URLRequest request(url);
        request.SetTimeoutInterval(timeout);
        auto task = m_Session->DataTaskWithRequest(request);
        task->Resume();
        return m_Delegate->Finish(*task);
    }

    static LoopbackServers* s_Servers;
    static TestServer* s_Server;
    std::shared_ptr<RecordingDelegate> m_Delegate;
    std::shared_ptr<URLSession> m_Session;
};
LoopbackServers* URLSessionTest::s_Servers = nullptr;
TestServer* URLSessionTest::s_Server = nullptr;

// Both paths must give the same result, whichever way the length of the body is made known.
TEST_F(URLSessionTest, DeliversTheResponseBeforeTheDataInOrderAndCompletesOnce)
{
    for (const char* path : {"/bytes?n=70000", "/chunked?n=70000"})
    {
        const auto record = Fetch(s_Server->URL(path));
        EXPECT_EQ(record.events, (std::vector<std::string>{"response", "data", "complete"})) << path;
        EXPECT_EQ(record.status, 200);
        ASSERT_EQ(record.body.size(), 70000u);
        // Byte i of the body is i % 251, for example 244 at 997. As 251 is odd and above 1, a lost
        // or doubled block whose size is a power of two shifts the pattern and shows in the
        // samples after it.
        for (size_t i = 0; i < record.body.size(); i += 997)
            ASSERT_EQ(static_cast<uint8_t>(record.body[i]), i % 251);
        EXPECT_EQ(record.completions, 1);
        EXPECT_EQ(record.errorCode, 0);
    }
}

TEST_F(URLSessionTest, MergesRepeatedHeaderNamesAndReadsOtherBytesAsLatin1)
{
    const auto record = Fetch(s_Server->URL("/headers"));
    // The two values of X-Twice must come as one field, joined by a comma. The last letter of
    // X-Latin is the single byte E9 in Latin-1 and C3 A9 in UTF-8.
    HTTPHeaderFields expected = {{"X-Twice", "one, two"}, {"X-Latin", "caf\xC3\xA9"}};
    HTTPHeaderFields found;
    for (const auto& field : record.headers)
        if (field.first == "X-Twice" || field.first == "X-Latin")
            found.push_back(field);
    EXPECT_EQ(found, expected);
}

TEST_F(URLSessionTest, AHeaderFieldHoldingALineBreakIsNotSent)
{
    URLRequest request(s_Server->URL("/request-headers"));
    // One field has the line break in its value and one in its name. X-Last comes after both, to
    // show that leaving a field out does not end the list.
    request.SetAllHTTPHeaderFields({{"X-Kept", "1"}, {"X-Split", "a\r\nX-Injected: b"}, {"X-Also\nInjected", "c"}, {"X-Last", "2"}});
    auto task = m_Session->DataTaskWithRequest(request);
    task->Resume();
    // The answer's body lists the names of the header fields that arrived, each followed by a line
    // feed.
    const std::string names = m_Delegate->Finish(*task).body;
    EXPECT_NE(names.find("X-Kept\n"), std::string::npos);
    EXPECT_NE(names.find("X-Last\n"), std::string::npos);
    EXPECT_EQ(names.find("Injected"), std::string::npos) << names;
    // The field is dropped whole: it is not sent with its value cut at the line break either.
    EXPECT_EQ(names.find("X-Split"), std::string::npos) << names;
}

TEST_F(URLSessionTest, AReportedRedirectIsNotFollowedEvenWhenTheDelegateAsks)
{
    const auto record = Fetch(s_Server->URL("/redirect"));
    // As the redirect is not followed, the 302 itself becomes the task's response, with its own
    // body and no error.
    EXPECT_EQ(record.events, (std::vector<std::string>{"redirect", "response", "data", "complete"}));
    EXPECT_EQ(record.status, 302);
    EXPECT_EQ(record.body, "moved");
    EXPECT_EQ(record.errorCode, 0);
}

TEST_F(URLSessionTest, TransportFailuresEndInOneCompletionWithThePlatformCode)
{
    struct Case
    {
        std::string url;
        double timeout;
        int code;
    };
    // Only the stalled answer is meant to meet its limit, 1 second against a stall of 6. A case
    // that ran into a limit of 60 would fail with 0 completions, as Finish gives up after 30
    // seconds. The last two URLs are refused for their port and their scheme.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(RefusedPort()) + "/", 60.0, kURLErrorCannotConnectToHost},
        {s_Server->URL("/close-mid"), 60.0, kURLErrorNetworkConnectionLost},
        {s_Server->URL("/stall?s=6"), 1.0, kURLErrorTimedOut},
        {"http://127.0.0.1:bad/", 60.0, kURLErrorBadURL},
        {"ftp://127.0.0.1/file", 60.0, kURLErrorUnsupportedURL},
    };
    for (const Case& c : cases)
    {
        const auto record = Fetch(c.url, c.timeout);
        EXPECT_EQ(record.completions, 1) << c.url;
        EXPECT_EQ(record.errorCode, c.code) << c.url;
        EXPECT_EQ(record.events.back(), "complete") << c.url;
    }
}

TEST_F(URLSessionTest, CancellingEndsTheTaskOnceWithCancelledAndLaterCancelsChangeNothing)
{
    URLRequest request(s_Server->URL("/stall?s=6"));
    auto task = m_Session->DataTaskWithRequest(request);
    task->Resume();
    // Cancelled before it ran, or while it waits for the body: the one completion says cancelled.
    task->Cancel();
    const auto record = m_Delegate->Finish(*task);
    EXPECT_EQ(record.completions, 1);
    EXPECT_EQ(record.errorCode, kURLErrorCancelled);
    EXPECT_EQ(task->GetState(), URLSessionTaskState::kCompleted);
    task->Cancel();
    // The predicate in Finish already holds, so this returns at once with the count as it is.
    EXPECT_EQ(m_Delegate->Finish(*task).completions, 1);

    // A task that was never resumed must complete as well when it is cancelled, or whoever waits
    // for it would wait in vain.
    auto never = m_Session->DataTaskWithRequest(request);
    never->Cancel();
    EXPECT_EQ(m_Delegate->Finish(*never).errorCode, kURLErrorCancelled);
}

TEST_F(URLSessionTest, StreamsAChunkedBodyFromABoundStream)
{
    auto [input, output] = CreateBoundStreamPair(1024);
    output->Open();
    URLRequest request(s_Server->URL("/echo"));
    request.SetHTTPMethod("POST");
    request.SetHTTPBodyStream(input);
    auto task = m_Session->DataTaskWithRequest(request);
    // The task has to run before the body is written. The stream holds 1024 bytes, so with no
    // reader the second write would wait for ever.
    task->Resume();
    std::vector<uint8_t> body(5000);
    long sum = 0;
    // The assignment inside gives the byte as stored, so the sum is one of values cut to 8 bits: i
    // = 37 gives 259, which is stored and added as 3.
    for (size_t i = 0; i < body.size(); ++i)
        sum += body[i] = static_cast<uint8_t>(i * 7);
    for (size_t sent = 0; sent < body.size();)
    {
        // 5000 bytes go out as four writes of 1024 and one of 904. A write may take less than it
        // was offered, so the loop advances by what was accepted.
        const long written = output->Write(body.data() + sent, std::min<size_t>(1024, body.size() - sent));
        ASSERT_GT(written, 0);
        sent += static_cast<size_t>(written);
    }
    // The request states no length, so closing the stream is what ends its body.
    output->Close();
    const auto record = m_Delegate->Finish(*task);
    EXPECT_EQ(record.errorCode, 0);
    // The server answers with the number of bytes it received and their sum, which shows that none
    // was lost or changed.
    EXPECT_EQ(record.body, "5000 " + std::to_string(sum));
}

TEST_F(URLSessionTest, ServerCertificatesAreEvaluatedAndTheDelegateMayAcceptOnlyWhatItIsShown)
{
    struct Case
    {
        size_t listener;
        SecTrustResultType result;
        int defaultCode;  // with the default handling
        int acceptedCode; // when the delegate answers with the server's trust
    };
    // The result is what evaluating the trust gives. The two codes are how the same request ends,
    // first when the delegate leaves the decision to the session and then when it accepts the
    // trust.
    const Case cases[] = {
        {LoopbackServers::kTrusted, SecTrustResultType::kUnspecified, 0, 0},
        {LoopbackServers::kSelfSigned, SecTrustResultType::kRecoverableTrustFailure, kURLErrorServerCertificateUntrusted, 0},
        {LoopbackServers::kExpired, SecTrustResultType::kRecoverableTrustFailure, kURLErrorServerCertificateHasBadDate, 0},
        {LoopbackServers::kClientOnly, SecTrustResultType::kFatalTrustFailure, kURLErrorServerCertificateUntrusted, 0},
        // The host check is the transfer's own as well: another host's certificate stays refused.
        {LoopbackServers::kOtherHost,
         SecTrustResultType::kRecoverableTrustFailure,
         kURLErrorServerCertificateUntrusted,
         kURLErrorServerCertificateUntrusted},
    };
    for (const Case& c : cases)
    {
        m_Delegate->challengeAnswer = URLSessionAuthChallengeDisposition::kPerformDefaultHandling;
        // Despite the name, the trusted listener's request succeeds here: its default code is 0.
        const auto refused = Fetch(s_Server->URL("/bytes?n=3", c.listener, "https"));
        EXPECT_EQ(refused.challenges, 1) << c.listener;
        EXPECT_EQ(refused.trustResult, c.result) << c.listener;
        EXPECT_EQ(refused.errorCode, c.defaultCode) << c.listener;
        m_Delegate->challengeAnswer = URLSessionAuthChallengeDisposition::kUseCredential;
        const auto accepted = Fetch(s_Server->URL("/bytes?n=3", c.listener, "https"));
        EXPECT_EQ(accepted.errorCode, c.acceptedCode) << c.listener;
        // The three bytes arrive only when the connection was accepted. Otherwise no body may
        // reach the delegate.
        EXPECT_EQ(accepted.body.size(), c.acceptedCode == 0 ? 3u : 0u) << c.listener;
        m_Delegate->challengeAnswer = URLSessionAuthChallengeDisposition::kCancelAuthenticationChallenge;
        // Cancelling the challenge ends the task as cancelled for every listener, the trusted one
        // included.
        EXPECT_EQ(Fetch(s_Server->URL("/bytes?n=3", c.listener, "https")).errorCode, kURLErrorCancelled) << c.listener;
    }
}

TEST_F(URLSessionTest, AnswersThatAreNoHTTPResponseEndWithThePlatformCodeBeforeAnyResponse)
{
    struct Case
    {
        const char* answer;
        int code;
    };
    // The statuses lie just outside or far from 200 to 599. 9223372036854775808 is one more than a
    // signed 64-bit number can hold, and the longer length is far above that. Two lengths that
    // differ are refused both as two fields and as one list, since the end of the body would be in
    // doubt.
    const Case cases[] = {
        // A protocol switch nobody asked for: the bytes after it are another protocol's.
        {"HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: other\r\n\r\nanother protocol", kURLErrorBadServerResponse},
        {"HTTP/1.1 600 Odd\r\nContent-Length: 3\r\n\r\nabc", kURLErrorBadServerResponse},
        {"HTTP/1.1 999 Odd\r\nContent-Length: 3\r\n\r\nabc", kURLErrorBadServerResponse},
        {"HTTP/1.1 099 Odd\r\nContent-Length: 3\r\n\r\nabc", kURLErrorBadServerResponse},
        {"HTTP/1.1 000 Odd\r\nContent-Length: 3\r\n\r\nabc", kURLErrorBadServerResponse},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabc", kURLErrorBadServerResponse},
        {"HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\nabc", kURLErrorBadServerResponse},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde", kURLErrorBadServerResponse},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5, 3\r\n\r\nabcde", kURLErrorBadServerResponse},
        // A head cut after its status line, and the connection closed: curl ends it without an
        // error (a head cut inside a line or after a field ends as a lost connection).
        {"HTTP/1.1 200 OK\r\n", kURLErrorBadServerResponse},
    };
    for (const Case& c : cases)
    {
        const auto record = Fetch(s_Server->URL(RawAnswerPath(c.answer)));
        EXPECT_EQ(record.errorCode, c.code) << c.answer;
        // The head is refused before anything is delivered, so the delegate sees the completion
        // alone.
        EXPECT_EQ(record.events, std::vector<std::string>{"complete"}) << c.answer;
        EXPECT_EQ(record.received, 0) << c.answer;
    }
}

TEST_F(URLSessionTest, InterimAnswersAreSkippedAndRepeatedEqualLengthsAreOneLength)
{
    // 599 is the highest status let through, next to the 600 refused above. In the first answer
    // the 100 and the 103 must leave no trace in the events or the status.
    const char* const answers[] = {
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 599 Last\r\nContent-Length: 3\r\n\r\nabc",
        "HTTP/1.1 599 Last\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc",
    };
    for (const char* answer : answers)
    {
        const auto record = Fetch(s_Server->URL(RawAnswerPath(answer)));
        EXPECT_EQ(record.errorCode, 0) << answer;
        EXPECT_EQ(record.events, (std::vector<std::string>{"response", "data", "complete"})) << answer;
        EXPECT_EQ(record.status, 599) << answer;
        EXPECT_EQ(record.expectedLength, 3) << answer;
        EXPECT_EQ(record.body, "abc") << answer;
    }
}

TEST_F(URLSessionTest, AHeadOverTheReadLimitsCannotBeParsedAndManyFieldsBelowThemArriveInOrder)
{
    // One line longer than curl's line buffer, and a head of many short lines over 256 KiB.
    for (const char* path : {"/fields?n=1&s=200000", "/fields?n=40000&s=1"})
    {
        const auto record = Fetch(s_Server->URL(path));
        EXPECT_EQ(record.errorCode, kURLErrorCannotParseResponse) << path;
        EXPECT_EQ(record.events, std::vector<std::string>{"complete"}) << path;
    }
    // At roughly 18 bytes a line, 5000 fields come to about 90,000 bytes, well below 256 KiB,
    // whereas 40,000 such lines are far over it.
    const auto record = Fetch(s_Server->URL("/fields?n=5000&s=2"));
    EXPECT_EQ(record.errorCode, 0);
    HTTPHeaderFields fields;
    for (const auto& field : record.headers)
        if (field.first.rfind("X-Field-", 0) == 0)
            fields.push_back(field);
    ASSERT_EQ(fields.size(), 5000u);
    // Steps of 499 check 11 fields, from 0 to 4990. As the names carry their index, a field out of
    // place shows.
    for (size_t i = 0; i < fields.size(); i += 499)
        EXPECT_EQ(fields[i], (std::pair<std::string, std::string>{"X-Field-" + std::to_string(i), "vv"}));
}

TEST_F(URLSessionTest, DecodedBodiesCountAgainstTheDownloadCap)
{
    // The second body is as long as the download cap, so it is counted and not held in memory.
    m_Delegate->keepBodies = false;
    const auto small = Fetch(s_Server->URL("/gzip?n=100000"));
    EXPECT_EQ(small.errorCode, 0);
    EXPECT_EQ(small.received, 100000);
    // About 260 KB on the wire that decode to a MiB more than the cap.
    const auto bomb = Fetch(s_Server->URL("/gzip?n=" + std::to_string(kURLSessionMaximumDownloadLength + (1 << 20))));
    EXPECT_EQ(bomb.errorCode, kURLErrorDataLengthExceedsMaximum);
    EXPECT_EQ(bomb.events, (std::vector<std::string>{"response", "data", "complete"}));
    // What is delivered stays within the cap. That more than half of it arrived shows that the
    // body was stopped while it was being decoded, not refused at the start.
    EXPECT_LE(bomb.received, kURLSessionMaximumDownloadLength);
    EXPECT_GT(bomb.received, kURLSessionMaximumDownloadLength / 2);
}
}
