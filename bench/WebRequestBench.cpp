// Web transfers over loopback: 10 MB down and 10 MB up (chunked) through the web-request bridge
// (native request, URL session, delegate queue, the transport's callbacks, uploads streamed in
// 1024-byte passes) against plain libcurl easy transfers of the same bytes in the same process;
// an answer of many header fields through the bridge, whose reading stays linear in them; a
// response's header list merging 20,000 fields of distinct names against as many of one name; and
// whole web requests (the step chain on background jobs, the transport, a buffer handler) of
// 1 KiB and 10 MiB against plain libcurl GETs: requests per second, and the latency the request
// adds is the difference of the two times.
// Time is wall-clock; the CPU time is the whole process's (every thread), so the bridge's
// queue threads count as much as curl's one.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/URLSession/URLSessionTestSupport.h"
#include <chrono>
#include <thread>
#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequest.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestManager.h"
#include "PlatformDependent/rEvoveZovize/VuzadWebRequest.h"
#include "Runtime/Jobs/Jobs.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kBytes = 10 * 1024 * 1024;
std::unique_ptr<urlsession_test::TestServer> s_Server;
std::string s_Body;

// A transport that counts what arrives, serves the upload from memory and signals the end.
class CountingTransport final : public NativeWebRequestTransport
{
public:
    void OnResponseStatus(int32_t statusCode) override { m_Status = statusCode; }
    void OnResponseHeader(const char*, const char*) override { ++m_Headers; }
    void OnResponse(int64_t) override {}
    void OnReceivedData(const uint8_t*, size_t count, int64_t) override { m_Received += count; }
    void OnError(int32_t errorCode) override { m_Error = errorCode; }
    void OnComplete() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done = true;
        m_Changed.notify_all();
    }
    bool OnCertificateChallenge(const uint8_t*, size_t) override { return false; }
    const uint8_t* GetUploadChunk(size_t& count) override
    {
        count = std::min(count, s_Body.size() - m_Sent);
        return count > 0 ? reinterpret_cast<const uint8_t*>(s_Body.data() + m_Sent) : nullptr;
    }
    void ConsumeUploadBytes(size_t count) override { m_Sent += count; }
    size_t Headers() const { return m_Headers; }

    // Sends and waits for the end; the bytes received, or 0 after a failure.
    size_t Run(const std::string& url, bool upload)
    {
        const HTTPHeaderFields headers = upload ? HTTPHeaderFields{{"Transfer-Encoding", "chunked"}} : HTTPHeaderFields{{"Content-Length", "0"}};
        VuzadURLRequest* request = CreateNativeWebRequest(this, upload ? "POST" : "GET", headers, url.c_str());
        SendNativeWebRequest(request, upload ? s_Body.size() : 0, kNativeWebRequestNoTimeout, false);
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [&] { return m_Done; });
        }
        DestroyNativeWebRequest(request);
        return m_Error == 0 && m_Status == 200 ? m_Received : 0;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Done = false;
    int m_Status = 0;
    int m_Error = 0;
    size_t m_Received = 0;
    size_t m_Sent = 0;
    size_t m_Headers = 0;
};

size_t CountBytes(char*, size_t size, size_t count, void* received)
{
    *static_cast<size_t*>(received) += size * count;
    return size * count;
}

struct UploadSource
{
    size_t sent = 0;
};

template<size_t kPass>
size_t ReadBody(char* buffer, size_t size, size_t count, void* userData)
{
    auto& source = *static_cast<UploadSource*>(userData);
    const size_t length = std::min({size * count, kPass, s_Body.size() - source.sent});
    std::memcpy(buffer, s_Body.data() + source.sent, length);
    source.sent += length;
    return length;
}

// One plain easy transfer, set up as the session sets up its own (no signals, no redirects); an
// upload reads at most kPass bytes per call (so many per chunk).
template<size_t kPass>
size_t CurlTransfer(const std::string& url, bool upload)
{
    CURL* easy = curl_easy_init();
    size_t received = 0;
    UploadSource source;
    curl_slist* headers = nullptr;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CountBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
    if (upload)
    {
        headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "POST");
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, ReadBody<kPass>);
        curl_easy_setopt(easy, CURLOPT_READDATA, &source);
    }
    long status = 0;
    const bool ok = curl_easy_perform(easy) == CURLE_OK && curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return ok && status == 200 ? received : 0;
}

// The upload's answer is "<length> <sum>": its length says whether the whole body arrived.
size_t ExpectedEchoLength()
{
    long sum = 0;
    for (const char c : s_Body)
        sum += static_cast<unsigned char>(c);
    return (std::to_string(kBytes) + " " + std::to_string(sum)).size();
}

// The bridge's upload passes, and the most a plain transfer reads per call.
constexpr size_t kBridgePass = 1024;
constexpr size_t kCurlPass = SIZE_MAX;

template<bool kBridge, bool kUpload, size_t kPass = kCurlPass>
void Transfer(benchmark::State& state)
{
    const std::string url = s_Server->URL(kUpload ? "/echo" : "/bytes?n=" + std::to_string(kBytes));
    const size_t expected = kUpload ? ExpectedEchoLength() : kBytes;
    for (auto _ : state)
    {
        CountingTransport transport;
        const size_t received = kBridge ? transport.Run(url, kUpload) : CurlTransfer<kPass>(url, kUpload);
        if (received != expected)
        {
            state.SkipWithError("the transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_Download_Bridge(benchmark::State& state)
{
    Transfer<true, false>(state);
}
void BM_Download_Curl(benchmark::State& state)
{
    Transfer<false, false>(state);
}
void BM_UploadChunked_Bridge(benchmark::State& state)
{
    Transfer<true, true>(state);
}
void BM_UploadChunked_Curl(benchmark::State& state)
{
    Transfer<false, true>(state);
}
// The same chunks as the bridge's passes: what the bridge itself adds to 1024-byte chunks.
void BM_UploadChunked1K_Curl(benchmark::State& state)
{
    Transfer<false, true, kBridgePass>(state);
}
// 12,000 fields of distinct names, near the most header bytes a session reads (the server's
// writing of them is in the time too).
void BM_ManyHeaderFields_Bridge(benchmark::State& state)
{
    constexpr size_t kFields = 12000;
    const std::string url = s_Server->URL("/fields?n=" + std::to_string(kFields) + "&s=1");
    for (auto _ : state)
    {
        CountingTransport transport;
        transport.Run(url, false);
        if (transport.Headers() < kFields)
        {
            state.SkipWithError("the transfer failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFields));
}
// A response's header list filled as the transport fills it (each field merged into the list),
// n fields of distinct names against n fields of one name, whose values join.
template<bool kDistinct>
void BM_HeaderMerge(benchmark::State& state)
{
    const size_t fields = static_cast<size_t>(state.range(0));
    std::vector<std::string> names(fields);
    for (size_t i = 0; i < fields; ++i)
        names[i] = kDistinct ? "X-Field-" + std::to_string(i) : "X-Field";
    for (auto _ : state)
    {
        HeaderList headers;
        for (const std::string& name : names)
            headers.SetHeader(core::string_ref(name.data(), name.size()), "v", false);
        benchmark::DoNotOptimize(headers.GetCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * fields));
}
BENCHMARK_TEMPLATE(BM_HeaderMerge, true)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HeaderMerge, false)->Arg(20000)->Unit(benchmark::kMillisecond);

// One GET of n bytes as a web request with a buffer handler, waited for by polling its state;
// the bytes it collected, 0 after a failure.
size_t WebRequestGet(const std::string& url)
{
    VuzadWebRequest* request = VuzadWebRequest::Create();
    DownloadHandlerBuffer* handler = VZ_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    request->SetUrl(url);
    request->SetDownloadHandler(handler);
    size_t received = 0;
    if (request->Send() == kWebErrorNone)
    {
        while (!request->IsDone())
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        if (request->GetState() == VuzadWebRequest::kStateDone && request->GetResponseCode() == 200)
            received = handler->GetDataLength();
    }
    request->Release();
    handler->Release();
    return received;
}

template<bool kWebRequest>
void Request(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    const std::string url = s_Server->URL("/bytes?n=" + std::to_string(bytes));
    for (auto _ : state)
    {
        const size_t received = kWebRequest ? WebRequestGet(url) : CurlTransfer<kCurlPass>(url, false);
        if (received != bytes)
        {
            state.SkipWithError("the request failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Request_WebRequest(benchmark::State& state)
{
    Request<true>(state);
}
void BM_Request_Curl(benchmark::State& state)
{
    Request<false>(state);
}
BENCHMARK(BM_Request_WebRequest)->Arg(1024)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Request_Curl)->Arg(1024)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Download_Bridge)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Download_Curl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_UploadChunked_Bridge)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_UploadChunked_Curl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_UploadChunked1K_Curl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ManyHeaderFields_Bridge)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

bool SetUp()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    InitializeJobSystem();
    InitializeVuzadWebRequestModule(nullptr);
    SetNativeWebRequestBridge(&GetURLSessionWebRequestBridge());
    s_Body.resize(kBytes);
    for (size_t i = 0; i < kBytes; ++i)
        s_Body[i] = static_cast<char>((i * 131) >> 7);
    s_Server = std::make_unique<urlsession_test::TestServer>(std::vector<std::string>{"plain"}, 600.0);
    return s_Server->IsRunning();
}
}

int main(int argc, char** argv)
{
    const int result = RunBenchmarks(argc, argv, SetUp, "the loopback server (python3) did not start");
    s_Server.reset();
    return result;
}
