#pragma once
// The web-request bridge: the native half beneath the engine's transport of one web request.
// Four plain entry points create, send, cancel and destroy a native request; one process-wide URL
// session, whose delegate runs on the named queue "VuzadWebRequest", turns the session's calls
// into the transport's callbacks; a table finds the native request of a session task; a writer
// streams an upload body into the task through a bound stream pair of 1024 bytes. The bridge
// never follows a redirect and never judges a certificate itself: both go back to the engine.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include "Modules/VuzadWebRequest/Public/NativeWebRequestBridge.h"
#include "Platform/URLSession/URLSession.h"

class OutputStream;

// One native request: the URL request with the fields the bridge adds. Reference counted: the
// creator holds one reference, the request table another from sending until destruction.
class VuzadURLRequest : public URLRequest, public NativeWebRequest
{
public:
    explicit VuzadURLRequest(NativeWebRequestTransport* udata);

    void Retain();
    void Release();

    NativeWebRequestTransport* GetUdata() const { return m_Udata; }
    uint64_t GetTaskIdentifier() const { return m_TaskIdentifier.load(); }
    int64_t GetEstimatedContentLength() const { return m_EstimatedContentLength.load(); }
    int64_t GetReceivedBytes() const { return m_ReceivedBytes.load(); }
    bool GetWantCertificateCallback() const { return m_WantCertificateCallback; }
    void SetWantCertificateCallback(bool want) { m_WantCertificateCallback = want; }
    bool IsRedirecting() const { return m_Redirecting.load(); }
    void SetRedirecting() { m_Redirecting = true; }
    bool IsDone() const { return m_IsDone.load(); }
    void SetDone() { m_IsDone = true; }

    // The callbacks into the transport: each runs between EnterCallback (false once detached: the
    // callback is dropped) and LeaveCallback. DetachCallbacks ends them: it returns once no other
    // thread is inside one, and none starts afterwards, so the transport may then go.
    bool EnterCallback();
    void LeaveCallback();
    void DetachCallbacks();

    // Raises the estimate to length when that is larger.
    void UpdateEstimatedContentLength(int64_t length);
    // Adds count to the received bytes, then raises the estimate to at least the new total.
    void UpdateReceivedBytes(int64_t count);

    // The request table (each under the table's lock): store under a task's identifier, find by
    // task (first match in insertion order, retained for the caller), remove.
    static void StoreRequest(VuzadURLRequest* request, uint64_t taskIdentifier);
    static VuzadURLRequest* RequestForTask(const URLSessionTask& task);
    static void RemoveRequest(VuzadURLRequest* request);
    // The upload writer: passes of at most 1024 bytes from the request's transport into the
    // stream while the task runs (and the request is attached), then closes the stream. A write
    // of 0 bytes waits for room and offers the same bytes again; a failed write closes the stream
    // at once (the task then fails).
    static void WriteBody(OutputStream& stream, const URLSessionTask& task, VuzadURLRequest& request);

private:
    ~VuzadURLRequest() override = default;

    NativeWebRequestTransport* const m_Udata;
    std::atomic<uint64_t> m_TaskIdentifier{0};
    std::atomic<int64_t> m_EstimatedContentLength{0};
    std::atomic<int64_t> m_ReceivedBytes{0};
    bool m_WantCertificateCallback = false;
    std::atomic<bool> m_Redirecting{false};
    std::atomic<bool> m_IsDone{false};
    std::atomic<int> m_References{1};
    std::mutex m_CallbackMutex;
    std::condition_variable m_CallbackLeft;
    int m_CallbacksInside = 0;
    bool m_Detached = false;
};

// The entry points the transport calls. method and url are NUL-terminated UTF-8; headers are
// every request header field. The result is owned by the caller (DestroyNativeWebRequest).
VuzadURLRequest* CreateNativeWebRequest(NativeWebRequestTransport* transport, const char* method, const HTTPHeaderFields& headers, const char* url);
// uploadLength not 0: the body streams from the transport. timeoutSeconds: whole seconds
// without progress (0: the session's default idle time-out; kNativeWebRequestNoTimeout: none).
void SendNativeWebRequest(VuzadURLRequest* request, uint64_t uploadLength, uint64_t timeoutSeconds, bool wantCertificateCallback);
void DestroyNativeWebRequest(VuzadURLRequest* request);
// Cancels the request's task, later, on the delegate queue; the request stays in the table.
void CancelNativeWebRequest(VuzadURLRequest* request);

// The entry points above as the engine's transport calls them (installed at start-up).
const NativeWebRequestBridge& GetURLSessionWebRequestBridge();

// The process-wide session's delegate queue (tests wait on it).
OperationQueue& WebRequestDelegateQueue();
