#pragma once
// Test helpers for web requests: the environment (job system, the module started, the URL
// session's bridge installed), the loopback servers of the URL-session tests, a recording
// download handler, and sending a request until it has ended.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <gtest/gtest.h>
#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequest.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestManager.h"
#include "Platform/URLSession/URLSessionTestSupport.h"
#include "PlatformDependent/rEvoveZovize/VuzadWebRequest.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace webrequest_test
{
// The job system, the file system and the module, started once per test executable (the first
// fixture that asks), as the player starts them.
inline void StartWebRequests()
{
    if (!JobSystemExists())
        InitializeJobSystem();
    if (GetVirtualFileSystem() == nullptr)
        CreateVirtualFileSystem();
    InitializeVuzadWebRequestModule(nullptr);
    SetNativeWebRequestBridge(&GetURLSessionWebRequestBridge());
}

// The loopback servers (plain and TLS listeners), made once per test executable and stopped, their
// folder removed, when it ends.
inline urlsession_test::LoopbackServers& Servers()
{
    static urlsession_test::LoopbackServers s_Servers;
    return s_Servers;
}

inline std::string ServerURL(const std::string& path, size_t listener = urlsession_test::LoopbackServers::kPlain, const char* scheme = "http")
{
    return Servers().server->URL(path, listener, scheme);
}

// A buffer handler that counts its aborts and completions and can refuse bytes after a number
// of them.
class RecordingHandler final : public DownloadHandlerBuffer
{
public:
    static RecordingHandler* Create() { return VZ_NEW(RecordingHandler, kMemWebRequest)(); }

    size_t ReceiveData(const uint8_t* bytes, size_t length) override
    {
        const size_t room = m_RefuseAfter - std::min(m_RefuseAfter, GetDataLength());
        return DownloadHandlerBuffer::ReceiveData(bytes, std::min(length, room));
    }
    void OnAbort() override
    {
        ++aborts;
        DownloadHandlerBuffer::OnAbort();
    }
    void OnCompleteContent() override
    {
        ++completions;
        DownloadHandlerBuffer::OnCompleteContent();
    }
    void RefuseAfter(size_t bytes) { m_RefuseAfter = bytes; }
    std::string Body() const { return std::string(reinterpret_cast<const char*>(GetData()), GetDataLength()); }

    std::atomic<int> aborts{0};
    std::atomic<int> completions{0};

private:
    size_t m_RefuseAfter = SIZE_MAX;
};

// Waits (bounded) until the request has ended and its chain has let go of it, running the main
// thread's jobs meanwhile; the seconds it took.
inline double WaitUntilDone(VuzadWebRequest& request, double limitSeconds = 30.0)
{
    const double start = GetTimeSinceStartup();
    while (!request.IsDone() && GetTimeSinceStartup() - start < limitSeconds)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double took = GetTimeSinceStartup() - start;
    // The chain's last step has set the state; let its runner finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    return took;
}

// A request for the URL with a recording handler attached; released by the test.
struct SentRequest
{
    VuzadWebRequest* request = nullptr;
    RecordingHandler* handler = nullptr;

    SentRequest() = default;
    SentRequest(const SentRequest&) = delete;
    SentRequest& operator=(const SentRequest&) = delete;
    ~SentRequest()
    {
        if (request != nullptr)
            request->Release();
        if (handler != nullptr)
            handler->Release();
    }
};

inline void Prepare(SentRequest& sent, const std::string& url, int32_t method = kWebRequestGet)
{
    sent.request = VuzadWebRequest::Create();
    sent.handler = RecordingHandler::Create();
    sent.request->SetUrl(url);
    sent.request->SetMethod(method);
    sent.request->SetDownloadHandler(sent.handler);
}

// Sends a prepared request and waits for its end.
inline void SendAndWait(SentRequest& sent)
{
    ASSERT_EQ(kWebErrorNone, sent.request->Send());
    WaitUntilDone(*sent.request);
    ASSERT_TRUE(sent.request->IsDone());
}

// The fixture of tests that send requests: everything started, the servers running.
class WebRequestTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { StartWebRequests(); }
    void SetUp() override { ASSERT_TRUE(Servers().IsRunning()); }
};
}
