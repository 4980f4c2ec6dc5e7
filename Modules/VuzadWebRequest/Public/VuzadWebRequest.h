#pragma once
// One HTTP exchange (or one local file read): configured while it is modifiable, sent once,
// driven to its end by a chain of steps that run as background jobs, following redirects itself,
// and ending done, with a network error or with an HTTP error. The request never talks to the
// network: a transport carries each transmission and reports back through OnTransportDone.
//
// Shared between threads: the creator holds one reference, the step chain one from Send until
// the chain ends, an attached asynchronous operation one until its completion. Configuration,
// Send, the queries and the creator's Release run on the main thread; Abort runs on any thread.
#include <atomic>
#include <cstdint>
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestTransport.h"
#include "Modules/VuzadWebRequest/Public/WebRequestErrors.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class VuzadWebRequestAsyncOperation;

class VuzadWebRequest
{
public:
    enum State : int32_t
    {
        kStateModifiable = 1,
        kStateInProgress = 2,
        kStateDone = 3,
        kStateNetworkError = 4,
        kStateHTTPError = 5,
    };
    static constexpr int32_t kDefaultRedirectLimit = 32;
    static constexpr int32_t kMaxRedirectLimit = 128;
    static constexpr char kVersionHeader[] = "X-Vuzad-Version";
    static constexpr char kVersion[] = "2019.2.17f1";

    // A new request (state 1, reference count 1), registered with the web request manager.
    static VuzadWebRequest* Create();
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    // The release that reaches zero aborts the request and destroys it.
    void Release();

    // Configuration: 31 outside state 1 (nothing changes), else 0 or the setter's own error.
    int32_t SetUrl(core::string_ref url);
    // 0 GET, 1 POST, 2 PUT, 3 HEAD.
    int32_t SetMethod(int32_t method);
    int32_t SetCustomMethod(core::string_ref verb);
    int32_t SetDownloadHandler(DownloadHandler* handler);
    int32_t SetUploadHandler(UploadHandler* handler);
    int32_t SetCertificateHandler(CertificateHandler* handler);
    // Validated: 32, 33 or 34 for a refused header.
    int32_t SetRequestHeader(core::string_ref name, core::string_ref value);
    // 29 above 128 or below the redirects counted already; a negative limit is unlimited.
    int32_t SetRedirectLimit(int32_t limit);
    // The whole request's time-out in milliseconds (0: none of its own); also the platform
    // request's idle time-out.
    int32_t SetTimeoutMilliseconds(uint64_t milliseconds);

    // 0, or 35 when sent before, or the error of an earlier abort.
    int32_t Send();
    void Abort();

    float GetDownloadProgress() const;
    uint64_t GetDownloadedBytes() const;
    float GetUploadProgress() const;
    uint64_t GetUploadedBytes() const;

    // The status of the last response, 0 without one.
    int64_t GetResponseCode() const;
    int64_t GetError() const { return m_Error.load(std::memory_order_acquire); }
    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_acquire)); }
    bool IsModifiable() const { return GetState() == kStateModifiable; }
    bool IsDone() const { return GetState() >= kStateDone; }
    bool IsNetworkError() const { return GetState() == kStateNetworkError; }
    bool IsHttpError() const { return GetState() == kStateHTTPError; }

    const core::string& GetUrl() const { return m_Url; }
    int32_t GetMethod() const { return m_Method; }
    const HeaderList& GetRequestHeaders() const { return m_RequestHeaders; }
    // The last response, null before the first.
    const StatusHelper* GetLastResponse() const { return m_Responses.empty() ? nullptr : m_Responses.back(); }
    size_t GetResponseCount() const { return m_Responses.size(); }
    DownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    UploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    int32_t GetRedirectCount() const { return m_RedirectCount; }

    // The operation a script waits on: the request holds one reference on it until completion.
    void SetAsyncOperation(VuzadWebRequestAsyncOperation* operation) { m_AsyncOperation = operation; }

    // The transport's end of one transmission, once per transmission, on the platform's thread.
    void OnTransportDone(int32_t transportError);

private:
    typedef int32_t (*Step)(VuzadWebRequest& request);

    VuzadWebRequest();
    ~VuzadWebRequest();
    VuzadWebRequest(const VuzadWebRequest&) = delete;
    VuzadWebRequest& operator=(const VuzadWebRequest&) = delete;

    // The first code of 2 or more wins: replaces the stored code only while it is 0 or 1.
    void MergeError(int64_t code);
    template<typename Handler>
    int32_t SetHandler(Handler*& slot, Handler* handler);
    void ScheduleSteps();
    static void RunSteps(void* request);
    static int32_t BeginStep(VuzadWebRequest& request);
    static int32_t TransmitStep(VuzadWebRequest& request);
    static int32_t AfterRedirectStep(VuzadWebRequest& request);
    static int32_t CompleteStep(VuzadWebRequest& request);
    static int32_t FinishStep(VuzadWebRequest& request);
    static void CompleteContentOnMainThread(void* request);
    static void InvokeCompletionOnMainThread(void* operation);
    int32_t HandleResponse();
    void CopyResponseCode();
    VuzadWebRequestTransport* CreateTransport() const;
    void ReleaseHandlers();

    std::atomic<int32_t> m_RefCount{1};
    std::atomic<VuzadWebRequestTransport*> m_Transport{nullptr};
    int32_t m_RedirectLimit = kDefaultRedirectLimit;
    int32_t m_RedirectCount = 0;
    HeaderList m_RequestHeaders;
    // One record per transmission; the records stay where they are while later ones are added.
    dynamic_array<StatusHelper*> m_Responses{kMemWebRequest};
    DownloadHandler* m_DownloadHandler = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    CertificateHandler* m_CertificateHandler = nullptr;
    core::string m_Url{kMemWebRequest};
    int32_t m_Method = kWebRequestGet;
    core::string m_CustomMethod{kMemWebRequest};
    std::atomic<int64_t> m_Error{0};
    std::atomic<int32_t> m_State{0};
    // The continuation stack; a null entry waits for an outside event.
    dynamic_array<Step> m_Steps{kMemWebRequest};
    Mutex m_Lock;
    VuzadWebRequestAsyncOperation* m_AsyncOperation = nullptr;
    JobFence m_Fence;
    uint64_t m_TimeoutMilliseconds = 0;
};
