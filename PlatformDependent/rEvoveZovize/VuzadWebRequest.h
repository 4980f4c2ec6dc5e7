#pragma once
// The web-request bridge: the native half beneath the engine's transport of one web request.
// Four plain entry points create, send, cancel and destroy a native request; one process-wide URL
// session, whose delegate runs on the named queue "VuzadWebRequest", turns the session's calls
// into the transport's callbacks; a table finds the native request of a session task; a writer
// streams an upload body into the task through a bound stream pair of 1024 bytes. The bridge
// never follows a redirect and never judges a certificate itself: both go back to the engine.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include "Platform/URLSession/URLSession.h"

class OutputStream;

// The engine transport that owns a native request: the callbacks the bridge makes, all on the
// delegate queue's threads, serially for one request. The transport guards its own state.
class NativeWebRequestTransport
{
public:
    // The HTTP status of the response.
    virtual void OnResponseStatus(int32_t statusCode) = 0;
    // One response header field, as NUL-terminated UTF-8.
    virtual void OnResponseHeader(const char* name, const char* value) = 0;
    // The response has started; the best known body length so far.
    virtual void OnResponse(int64_t estimatedContentLength) = 0;
    virtual void OnReceivedData(const uint8_t* bytes, size_t count, int64_t estimatedContentLength) = 0;
    // The platform's error code of a failed task.
    virtual void OnError(int32_t errorCode) = 0;
    virtual void OnComplete() = 0;
    // The server certificate's DER bytes; true accepts the server.
    virtual bool OnCertificateChallenge(const uint8_t* der, size_t length) = 0;
    // At most count bytes of the body still to send; count becomes the number available.
    virtual const uint8_t* GetUploadChunk(size_t& count) = 0;
    virtual void ConsumeUploadBytes(size_t count) = 0;

protected:
    ~NativeWebRequestTransport() = default;
};

// The time-out value that means none.
inline constexpr uint64_t kNativeWebRequestNoTimeout = UINT64_MAX;
// A request time-out in milliseconds as the whole seconds SendNativeWebRequest takes: rounded
// up (so a time-out under a second is one second, not none); 0 and all ones mean none.
uint64_t NativeWebRequestTimeoutSeconds(uint64_t milliseconds);

// One native request: the URL request with the fields the bridge adds. Reference counted: the
// creator holds one reference, the request table another from sending until destruction.
class VuzadURLRequest : public URLRequest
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

    // Raises the estimate to length when that is larger.
    void UpdateEstimatedContentLength(int64_t length);
    // Adds count to the received bytes, then raises the estimate to at least the new total.
    void UpdateReceivedBytes(int64_t count);

    // The request table (each under the table's lock): store under a task's identifier, find by
    // task (first match in insertion order, retained for the caller), remove.
    static void StoreRequest(VuzadURLRequest* request, uint64_t taskIdentifier);
    static VuzadURLRequest* RequestForTask(const URLSessionTask& task);
    static void RemoveRequest(VuzadURLRequest* request);
    // The upload writer: passes of at most 1024 bytes from the transport into the stream while
    // the task runs, then closes the stream. A write of 0 bytes waits for room and offers the
    // same bytes again; a failed write closes the stream at once (the task then fails).
    static void WriteBody(OutputStream& stream, const URLSessionTask& task, NativeWebRequestTransport* udata);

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
};

// The entry points the transport calls. method and url are NUL-terminated UTF-8; headers are
// every request header field. The result is owned by the caller (DestroyNativeWebRequest).
VuzadURLRequest* CreateNativeWebRequest(NativeWebRequestTransport* transport, const char* method, const HTTPHeaderFields& headers, const char* url);
// uploadLength not 0: the body streams from the transport. timeoutSeconds: whole seconds
// without progress (kNativeWebRequestNoTimeout or 0: none).
void SendNativeWebRequest(VuzadURLRequest* request, uint64_t uploadLength, uint64_t timeoutSeconds, bool wantCertificateCallback);
void DestroyNativeWebRequest(VuzadURLRequest* request);
// Cancels the request's task, later, on the delegate queue; the request stays in the table.
void CancelNativeWebRequest(VuzadURLRequest* request);

// The process-wide session's delegate queue (tests wait on it).
OperationQueue& WebRequestDelegateQueue();
