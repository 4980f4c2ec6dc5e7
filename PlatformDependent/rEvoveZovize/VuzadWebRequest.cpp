/*
 * Carries web requests between the engine's transport and a shared URL session. A request is
 * created, stored in a table under its task's identifier and started; the session's delegate then
 * looks it up for each event and forwards the event to the transport. An upload body takes the
 * other way, from the transport through a bound stream pair written by an operation on the
 * delegate queue. Two mechanisms govern lifetime: a reference count keeps the request object
 * alive, and the enter, leave and detach calls keep the transport from being used after
 * destruction. Destroying therefore has to remove, detach and release in that order.
 */
#include "PlatformDependent/rEvoveZovize/VuzadWebRequest.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>
#include "Modules/VuzadWebRequest/Public/WebRequestHeaders.h"
#include "Platform/URLSession/BoundStream.h"
#include "Platform/URLSession/OperationQueue.h"

namespace
{
// The upload buffer and the most a writer pass offers.
constexpr size_t kUploadBufferSize = 1024;
constexpr char kDelegateQueueName[] = "VuzadWebRequest";

// The request of a callback whose transport callback happens in this thread, if any.
thread_local VuzadURLRequest* t_CallbackRequest = nullptr;

// Keeps a request found in the table alive while a callback uses it, inside its callback scope;
// false for none, or for one detached from its transport.
class RequestReference
{
public:
    // Takes over a reference the caller has already retained, as RequestForTask does. A detached
    // request tests false here but is still held, so the destructor has to release it.
    explicit RequestReference(VuzadURLRequest* request)
        : m_Request(request)
        , m_Entered(request != nullptr && request->EnterCallback())
    {
    }
    ~RequestReference()
    {
        // Leaving comes before releasing, since the release may delete the request together with
        // the mutex that LeaveCallback locks.
        if (m_Entered)
            m_Request->LeaveCallback();
        if (m_Request != nullptr)
            m_Request->Release();
    }
    // A copy would leave the callback and release the reference a second time.
    RequestReference(const RequestReference&) = delete;
    RequestReference& operator=(const RequestReference&) = delete;
    VuzadURLRequest* operator->() const { return m_Request; }
    explicit operator bool() const { return m_Entered; }

private:
    VuzadURLRequest* m_Request;
    bool m_Entered;
};

// Holds no state of its own: each call finds its request through the task's identifier. If none is
// found, because the request was destroyed meanwhile, the event is dropped, but a completion
// handler is still answered.
class VuzadWebRequestDelegate final : public URLSessionDelegate
{
public:
    void DidReceiveResponse(URLSession&, URLSessionTask& task, const URLResponse& response,
                            std::function<void(URLSessionResponseDisposition)> completionHandler) override;
    void DidReceiveData(URLSession&, URLSessionTask& task, const URLData& data) override;
    void WillPerformHTTPRedirection(URLSession&, URLSessionTask& task, const HTTPURLResponse& response, const URLRequest&,
                                    std::function<void(std::shared_ptr<URLRequest>)> completionHandler) override;
    void DidReceiveChallenge(URLSession&, URLSessionTask& task, const URLAuthenticationChallenge& challenge,
                             std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completionHandler) override;
    void DidCompleteWithError(URLSession&, URLSessionTask& task, const URLError* error) override;

private:
    static void HandleHTTPResponse(const HTTPURLResponse& response, VuzadURLRequest& request);
    static void HandleResponse(const URLResponse& response, VuzadURLRequest& request);
};

// Created once on first use and never destroyed.
struct WebRequestSession
{
    std::shared_ptr<OperationQueue> queue;
    std::shared_ptr<URLSession> session;
    // Guards the table. Its entries are raw pointers, each backed by the one reference
    // StoreRequest takes and RemoveRequest gives back.
    std::mutex tableLock;
    std::vector<VuzadURLRequest*> table;
};

WebRequestSession& CreateWebRequestSession()
{
    // A function-local static is initialised once even when several threads arrive together. Only
    // the pointer is static, so nothing is torn down at exit while the queue may still be running
    // callbacks.
    static WebRequestSession* s_Session = [] {
        auto* state = new WebRequestSession;
        state->queue = std::make_shared<OperationQueue>(kDelegateQueueName);
        state->session =
            URLSession::Create(URLSessionConfiguration::DefaultSessionConfiguration(), std::make_shared<VuzadWebRequestDelegate>(), state->queue);
        return state;
    }();
    return *s_Session;
}

void VuzadWebRequestDelegate::DidReceiveResponse(URLSession&, URLSessionTask& task, const URLResponse& response,
                                                 std::function<void(URLSessionResponseDisposition)> completionHandler)
{
    // The reference lives only as long as this if statement, so the callback scope is left before
    // the completion handler runs.
    if (RequestReference request{VuzadURLRequest::RequestForTask(task)})
    {
        if (const auto* http = dynamic_cast<const HTTPURLResponse*>(&response))
            HandleHTTPResponse(*http, *request.operator->());
        else
            HandleResponse(response, *request.operator->());
    }
    completionHandler(URLSessionResponseDisposition::kAllow);
}

void VuzadWebRequestDelegate::HandleHTTPResponse(const HTTPURLResponse& response, VuzadURLRequest& request)
{
    // The transport sees the status first, then each header, then OnResponse with the length
    // estimate. A redirect response takes the same path.
    request.GetUdata()->OnResponseStatus(response.statusCode);
    for (const auto& [name, value] : response.allHeaderFields)
        request.GetUdata()->OnResponseHeader(name.c_str(), value.c_str());
    HandleResponse(response, request);
}

void VuzadWebRequestDelegate::HandleResponse(const URLResponse& response, VuzadURLRequest& request)
{
    // -1 is the session's value for an unknown length; the estimate then keeps what it had, 0 for
    // a fresh request.
    if (response.expectedContentLength != -1)
        request.UpdateEstimatedContentLength(response.expectedContentLength);
    request.GetUdata()->OnResponse(request.GetEstimatedContentLength());
}

void VuzadWebRequestDelegate::DidReceiveData(URLSession&, URLSessionTask& task, const URLData& data)
{
    RequestReference request{VuzadURLRequest::RequestForTask(task)};
    if (!request)
        return;
    // An unknown length of -1 has no effect here, because the estimate only ever grows from 0.
    request->UpdateEstimatedContentLength(task.GetCountOfBytesExpectedToReceive());
    // The data may consist of several separate pieces; each is passed on where it lies, in order,
    // without joining them first.
    for (const URLData::Range& range : data.GetByteRanges())
        request->GetUdata()->OnReceivedData(range.bytes, range.count, request->GetEstimatedContentLength());
}

void VuzadWebRequestDelegate::WillPerformHTTPRedirection(URLSession&, URLSessionTask& task, const HTTPURLResponse& response, const URLRequest&,
                                                         std::function<void(std::shared_ptr<URLRequest>)> completionHandler)
{
    RequestReference request{VuzadURLRequest::RequestForTask(task)};
    if (request)
    {
        // Set before the cancel below, because DidCompleteWithError reads the flag to tell this
        // cancellation from a real failure.
        request->SetRedirecting();
        HandleHTTPResponse(response, *request.operator->());
    }
    // Following is the engine's decision: it sends a new native request.
    completionHandler(nullptr);
    // The redirect's status and headers have been delivered by now, so the rest of this task is of
    // no use. A task without an attached request is not cancelled here.
    if (request)
        task.Cancel();
}

// Answers completionHandler exactly once on each path. The system's default handling applies
// unless the challenge concerns server trust, the request asked for the certificate callback and
// the evaluation gave a result the engine may decide on.
void VuzadWebRequestDelegate::DidReceiveChallenge(
    URLSession&, URLSessionTask& task, const URLAuthenticationChallenge& challenge,
    std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completionHandler)
{
    const URLProtectionSpace& space = challenge.protectionSpace;
    if (space.authenticationMethod != kURLAuthenticationMethodServerTrust)
        return completionHandler(URLSessionAuthChallengeDisposition::kPerformDefaultHandling, nullptr);
    RequestReference request{VuzadURLRequest::RequestForTask(task)};
    if (!request || !request->GetWantCertificateCallback())
        return completionHandler(URLSessionAuthChallengeDisposition::kPerformDefaultHandling, nullptr);
    SecTrustResultType result = SecTrustResultType::kInvalid;
    if (!space.serverTrust || !space.serverTrust->Evaluate(result))
        return completionHandler(URLSessionAuthChallengeDisposition::kPerformDefaultHandling, nullptr);
    // A recoverable failure is let through to the engine along with the two successful results, so
    // the engine can accept a certificate the system would refuse. Other results never reach the
    // engine.
    if (result != SecTrustResultType::kProceed && result != SecTrustResultType::kUnspecified &&
        result != SecTrustResultType::kRecoverableTrustFailure)
        return completionHandler(URLSessionAuthChallengeDisposition::kPerformDefaultHandling, nullptr);
    // Index 0 is the server's own certificate; those of its issuers follow it.
    const SecCertificate* leaf = space.serverTrust->GetCertificateAtIndex(0);
    if (leaf == nullptr)
        return completionHandler(URLSessionAuthChallengeDisposition::kCancelAuthenticationChallenge, nullptr);
    // The bytes are lent for the duration of the call only. A yes turns the evaluated trust into
    // the credential; a no cancels the challenge instead of falling back to the default handling.
    if (request->GetUdata()->OnCertificateChallenge(leaf->CopyData().data(), leaf->CopyData().size()))
        completionHandler(URLSessionAuthChallengeDisposition::kUseCredential, std::make_shared<URLCredential>(URLCredential{space.serverTrust}));
    else
        completionHandler(URLSessionAuthChallengeDisposition::kCancelAuthenticationChallenge, nullptr);
}

void VuzadWebRequestDelegate::DidCompleteWithError(URLSession&, URLSessionTask& task, const URLError* error)
{
    RequestReference request{VuzadURLRequest::RequestForTask(task)};
    if (!request)
        return;
    // Set for a cancelled redirect as well, before the early return below.
    request->SetDone();
    // The completion caused by cancelling a redirect.
    if (request->IsRedirecting())
        return;
    // A failure is reported as OnError followed by OnComplete, so OnComplete marks the end in both
    // cases.
    if (error != nullptr)
        request->GetUdata()->OnError(error->code);
    request->GetUdata()->OnComplete();
}
}

VuzadURLRequest::VuzadURLRequest(NativeWebRequestTransport* udata)
    : m_Udata(udata)
{
}

void VuzadURLRequest::Retain()
{
    // Relaxed order is enough here: whoever retains already has access through an existing
    // reference or the table's lock.
    m_References.fetch_add(1, std::memory_order_relaxed);
}

void VuzadURLRequest::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire and release order makes the other threads' earlier writes visible before the
    // delete.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool VuzadURLRequest::EnterCallback()
{
    // The test and the count share one lock with DetachCallbacks: either the callback is counted
    // and waited for, or it sees the detachment and is dropped.
    std::lock_guard<std::mutex> lock(m_CallbackMutex);
    if (m_Detached)
        return false;
    ++m_CallbacksInside;
    t_CallbackRequest = this;
    return true;
}

void VuzadURLRequest::LeaveCallback()
{
    std::lock_guard<std::mutex> lock(m_CallbackMutex);
    --m_CallbacksInside;
    t_CallbackRequest = nullptr;
    m_CallbackLeft.notify_all();
}

void VuzadURLRequest::DetachCallbacks()
{
    std::unique_lock<std::mutex> lock(m_CallbackMutex);
    m_Detached = true;
    // A callback of this request on the calling thread is not waited for.
    const int own = t_CallbackRequest == this ? 1 : 0;
    m_CallbackLeft.wait(lock, [&] { return m_CallbacksInside <= own; });
}

void VuzadURLRequest::UpdateEstimatedContentLength(int64_t length)
{
    // A failed exchange reloads current, and the loop tests again. Raising 100 to 300 while
    // another thread stores 500 fails once, reads 500 and stops, so the larger value stays.
    int64_t current = m_EstimatedContentLength.load();
    while (length > current && !m_EstimatedContentLength.compare_exchange_weak(current, length))
    {
    }
}

void VuzadURLRequest::UpdateReceivedBytes(int64_t count)
{
    // fetch_add returns the old total, so count is added once more: 100 received plus 50 gives 150
    // as the new lower bound of the estimate.
    UpdateEstimatedContentLength(m_ReceivedBytes.fetch_add(count) + count);
}

void VuzadURLRequest::StoreRequest(VuzadURLRequest* request, uint64_t taskIdentifier)
{
    WebRequestSession& state = CreateWebRequestSession();
    std::lock_guard<std::mutex> lock(state.tableLock);
    request->m_TaskIdentifier = taskIdentifier;
    request->Retain();
    state.table.push_back(request);
}

VuzadURLRequest* VuzadURLRequest::RequestForTask(const URLSessionTask& task)
{
    WebRequestSession& state = CreateWebRequestSession();
    std::lock_guard<std::mutex> lock(state.tableLock);
    for (VuzadURLRequest* request : state.table)
        if (request->GetTaskIdentifier() == task.GetTaskIdentifier())
        {
            // Retained while the table is still locked; otherwise RemoveRequest on another thread
            // could drop the last reference between the search and the use.
            request->Retain();
            return request;
        }
    return nullptr;
}

void VuzadURLRequest::RemoveRequest(VuzadURLRequest* request)
{
    WebRequestSession& state = CreateWebRequestSession();
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(state.tableLock);
        const auto found = std::find(state.table.begin(), state.table.end(), request);
        if (found != state.table.end())
        {
            state.table.erase(found);
            removed = true;
        }
    }
    // Done outside the lock, as this may delete the request. A request that was never sent, or was
    // removed before, is not in the table, and no reference is dropped for it.
    if (removed)
        request->Release();
}

void VuzadURLRequest::WriteBody(OutputStream& stream, const URLSessionTask& task, VuzadURLRequest& request)
{
    for (;;)
    {
        // Stays -1 when the request is detached, the transport has no more bytes or the write is
        // skipped, so these cases end the loop just as a failed write does.
        long written = -1;
        {
            // The transport's bytes are read and copied while the request is attached; the wait
            // for room comes after, outside.
            request.Retain();
            // Gives back the reference retained just above when the block ends.
            RequestReference attached(&request);
            size_t count = kUploadBufferSize;
            const uint8_t* bytes = attached ? request.GetUdata()->GetUploadChunk(count) : nullptr;
            if (bytes != nullptr && count != 0)
            {
                // The transport may offer more than was asked for, hence the minimum. If 1024
                // bytes are offered and 600 are taken, only 600 are consumed, and the next pass
                // continues with the rest.
                written = stream.Write(bytes, std::min(count, kUploadBufferSize));
                if (written > 0)
                    request.GetUdata()->ConsumeUploadBytes(static_cast<size_t>(written));
            }
        }
        if (written < 0)
            break;
        // Waiting here rather than in the block above keeps a full stream from holding up
        // DetachCallbacks, which waits for callbacks still inside.
        if (written == 0)
            stream.WaitForSpaceAvailable();
        // Looked at after the wait, during which the task may have been cancelled or have
        // finished. A suspended task can resume, so its writer carries on.
        const URLSessionTaskState state = task.GetState();
        if (state != URLSessionTaskState::kRunning && state != URLSessionTaskState::kSuspended)
            break;
    }
    // Reached from each exit of the loop; closing is what tells the reading end that no more body
    // follows.
    stream.Close();
}

VuzadURLRequest* CreateNativeWebRequest(NativeWebRequestTransport* transport, const char* method, const HTTPHeaderFields& headers, const char* url)
{
    // Sets up the session on first use, before a request exists. The request starts with one
    // reference, which belongs to the caller.
    CreateWebRequestSession();
    auto* request = new VuzadURLRequest(transport);
    request->SetURL(url != nullptr ? url : "");
    request->SetHTTPMethod(method != nullptr ? method : "");
    request->SetAllHTTPHeaderFields(headers);
    request->SetCachePolicy(URLRequestCachePolicy::kReloadIgnoringLocalCacheData);
    return request;
}

void SendNativeWebRequest(VuzadURLRequest* request, uint64_t uploadLength, uint64_t timeoutSeconds, bool wantCertificateCallback)
{
    WebRequestSession& state = CreateWebRequestSession();
    request->SetWantCertificateCallback(wantCertificateCallback);
    // The marker stays unsigned: no time-out is an infinite interval, never a negative one. A
    // request that sets none keeps the session's default idle time-out, so a silent server ends it.
    if (timeoutSeconds == kNativeWebRequestNoTimeout)
        request->SetTimeoutInterval(std::numeric_limits<double>::infinity());
    else if (timeoutSeconds != 0)
        request->SetTimeoutInterval(static_cast<double>(timeoutSeconds));
    std::shared_ptr<OutputStream> writeStream;
    // Only tested against 0 here: the body ends when the transport offers no more bytes, not at a
    // counted length.
    if (uploadLength != 0)
    {
        auto [readStream, writeEnd] = CreateBoundStreamPair(kUploadBufferSize);
        writeEnd->Open();
        // The body stream has to be in place before the task is made from the request below.
        request->SetHTTPBodyStream(readStream);
        writeStream = writeEnd;
    }
    std::shared_ptr<URLSessionTask> task = state.session->DataTaskWithRequest(*request);
    // Stored before the task starts, so that every callback of the task finds its request.
    VuzadURLRequest::StoreRequest(request, task->GetTaskIdentifier());
    task->Resume();
    if (writeStream)
    {
        // The writer keeps the request alive; it writes only while the request is attached.
        request->Retain();
        // The operation shares ownership of the stream and the task. The request is a plain
        // pointer covered by the Retain above, so the release has to follow WriteBody.
        state.queue->AddOperation([writeStream, task, request] {
            VuzadURLRequest::WriteBody(*writeStream, *task, *request);
            request->Release();
        });
    }
}

void DestroyNativeWebRequest(VuzadURLRequest* request)
{
    if (request == nullptr)
        return;
    // First out of the table, so that later events of the task find no request. The task itself is
    // not cancelled here.
    VuzadURLRequest::RemoveRequest(request);
    // After this no callback reaches the transport, which may then be destroyed.
    request->DetachCallbacks();
    // Drops the creator's reference. The object may live on while an upload writer or a running
    // callback still holds one.
    request->Release();
}

void CancelNativeWebRequest(VuzadURLRequest* request)
{
    WebRequestSession& state = CreateWebRequestSession();
    // Copied out so that the lambda, which runs later, does not touch a request that may be gone
    // by then. If the task is no longer listed, nothing happens.
    const uint64_t identifier = request->GetTaskIdentifier();
    state.session->GetAllTasks([identifier](std::vector<std::shared_ptr<URLSessionTask>> tasks) {
        for (const auto& task : tasks)
            if (task->GetTaskIdentifier() == identifier)
            {
                task->Cancel();
                return;
            }
    });
}

OperationQueue& WebRequestDelegateQueue()
{
    return *CreateWebRequestSession().queue;
}

namespace
{
NativeWebRequest* CreateFromHeaderList(NativeWebRequestTransport* transport, const char* method, const HeaderList& headers, const char* url)
{
    HTTPHeaderFields fields;
    fields.reserve(headers.GetCount());
    // Names and values are built with their explicit sizes, so a NUL inside one does not cut it
    // short. Order and repeated names are kept.
    for (const HeaderEntry& entry : headers.GetEntries())
        fields.emplace_back(std::string(entry.name.c_str(), entry.name.size()), std::string(entry.value.c_str(), entry.value.size()));
    return CreateNativeWebRequest(transport, method, fields, url);
}

void SendNative(NativeWebRequest* request, uint64_t uploadLength, uint64_t timeoutSeconds, bool wantCertificateCallback)
{
    // The downcast is valid because the bridge's requests all come from CreateFromHeaderList,
    // which makes them VuzadURLRequest objects.
    SendNativeWebRequest(static_cast<VuzadURLRequest*>(request), uploadLength, timeoutSeconds, wantCertificateCallback);
}

void CancelNative(NativeWebRequest* request)
{
    CancelNativeWebRequest(static_cast<VuzadURLRequest*>(request));
}

void DestroyNative(NativeWebRequest* request)
{
    // A null pointer stays null through the cast, and DestroyNativeWebRequest ignores it.
    DestroyNativeWebRequest(static_cast<VuzadURLRequest*>(request));
}
}

const NativeWebRequestBridge& GetURLSessionWebRequestBridge()
{
    // Filled by position, so the order must match the members of NativeWebRequestBridge.
    static const NativeWebRequestBridge s_Bridge = {&CreateFromHeaderList, &SendNative, &CancelNative, &DestroyNative};
    return s_Bridge;
}
