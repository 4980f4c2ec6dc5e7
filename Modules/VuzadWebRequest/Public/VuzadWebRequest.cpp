/*
 * Runs a request as a stack of steps that background jobs pop and execute under m_Lock. Send
 * stacks the begin, transmit and complete steps; a null entry suspends the chain until
 * OnTransportDone or the main-thread content completion schedules a new runner. A followed
 * redirect stacks another transmission above the waiting completion. Errors collect in m_Error and
 * do not cut the chain short, so the completion and finish steps also run after a failure. The
 * chain's own reference keeps the request alive until the stack is empty.
 */
#include "Modules/VuzadWebRequest/Public/VuzadWebRequest.h"
#include "Modules/VuzadWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/VuzadWebRequest/Public/Redirect/RedirectResolver.h"
#include "Modules/VuzadWebRequest/Public/Transport/TransportVFS.h"
#include "Modules/VuzadWebRequest/Public/Transport/TransportiPhone.h"
#include "Modules/VuzadWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestAsyncOperation.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

namespace
{
template<typename Handler>
void DropHandler(Handler*& slot)
{
    if (slot != nullptr)
        slot->Release();
    slot = nullptr;
}
}

VuzadWebRequest::VuzadWebRequest()
{
    // The state is still 0 here, which SetRedirectLimit lets through; the modifiable state is
    // stored last, once the request is set up and registered.
    SetRedirectLimit(kDefaultRedirectLimit);
    GetVuzadWebRequestManager().Register(this);
    m_State.store(kStateModifiable, std::memory_order_release);
}

VuzadWebRequest::~VuzadWebRequest()
{
    GetVuzadWebRequestManager().Unregister(this);
    ReleaseHandlers();
    if (VuzadWebRequestTransport* transport = m_Transport.exchange(nullptr))
        VZ_DELETE(transport, kMemWebRequest);
    for (StatusHelper* response : m_Responses)
        VZ_DELETE(response, kMemWebRequest);
}

VuzadWebRequest* VuzadWebRequest::Create()
{
    return VZ_NEW(VuzadWebRequest, kMemWebRequest)();
}

void VuzadWebRequest::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. Abort has
    // to come before the destructor because it may still call the download handler.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Abort();
    this->~VuzadWebRequest();
    FreeWithLabel(this, kMemWebRequest);
}

void VuzadWebRequest::ReleaseHandlers()
{
    DropHandler(m_UploadHandler);
    DropHandler(m_DownloadHandler);
    DropHandler(m_CertificateHandler);
}

// ---- Configuration ----------------------------------------------------------------------------

int32_t VuzadWebRequest::SetUrl(core::string_ref url)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_Url.assign(url);
    return kWebErrorNone;
}

int32_t VuzadWebRequest::SetMethod(int32_t method)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // A leftover verb would still be passed to the transport, since TransmitStep copies both the
    // method and the custom verb.
    m_CustomMethod.clear();
    m_Method = method;
    return kWebErrorNone;
}

int32_t VuzadWebRequest::SetCustomMethod(core::string_ref verb)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_CustomMethod.assign(verb);
    m_Method = kWebRequestCustom;
    return kWebErrorNone;
}

// Replaces the held handler with another one (one reference taken), releasing the old one.
template<typename Handler>
int32_t VuzadWebRequest::SetHandler(Handler*& slot, Handler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // Setting the held handler again must not touch its count: the release below could destroy it
    // before it is retained.
    if (slot == handler)
        return kWebErrorNone;
    if (slot != nullptr)
        slot->Release();
    slot = handler;
    if (handler != nullptr)
        handler->Retain();
    return kWebErrorNone;
}

int32_t VuzadWebRequest::SetDownloadHandler(DownloadHandler* handler)
{
    return SetHandler(m_DownloadHandler, handler);
}

int32_t VuzadWebRequest::SetUploadHandler(UploadHandler* handler)
{
    return SetHandler(m_UploadHandler, handler);
}

int32_t VuzadWebRequest::SetCertificateHandler(CertificateHandler* handler)
{
    return SetHandler(m_CertificateHandler, handler);
}

int32_t VuzadWebRequest::SetRequestHeader(core::string_ref name, core::string_ref value)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    return ::SetRequestHeader(m_RequestHeaders, name, value);
}

int32_t VuzadWebRequest::SetRedirectLimit(int32_t limit)
{
    // Construction sets the default before the state is modifiable.
    if (m_State.load() != 0 && !IsModifiable())
        return kWebErrorCannotModifyRequest;
    if (limit > kMaxRedirectLimit || (limit >= 0 && static_cast<uint32_t>(limit) < static_cast<uint32_t>(m_RedirectCount)))
        return kWebErrorRedirectLimitInvalid;
    // Every negative limit is stored as -1, the one value HandleResponse takes as unlimited.
    m_RedirectLimit = limit < 0 ? -1 : limit;
    return kWebErrorNone;
}

int32_t VuzadWebRequest::SetTimeoutMilliseconds(uint64_t milliseconds)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_TimeoutMilliseconds = milliseconds;
    return kWebErrorNone;
}

// ---- Queries ------------------------------------------------------------------------------------

float VuzadWebRequest::GetDownloadProgress() const
{
    // Failed requests count as done too, so they also report full progress.
    if (IsDone())
        return 1.0f;
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetProgress() : 0.0f;
}

uint64_t VuzadWebRequest::GetDownloadedBytes() const
{
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetReceivedBytes() : 0;
}

float VuzadWebRequest::GetUploadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_UploadHandler != nullptr ? m_UploadHandler->GetProgress() : 0.0f;
}

uint64_t VuzadWebRequest::GetUploadedBytes() const
{
    return m_UploadHandler != nullptr ? m_UploadHandler->GetBytesSent() : 0;
}

int64_t VuzadWebRequest::GetResponseCode() const
{
    const StatusHelper* last = GetLastResponse();
    return last != nullptr ? last->GetStatusCode() : 0;
}

// ---- Sending ------------------------------------------------------------------------------------

void VuzadWebRequest::MergeError(int64_t code)
{
    if (!IsWebError(code))
        return;
    // A failed exchange reloads the current value, so the loop ends when the code is stored or
    // another thread's error is found. With 0 stored, a 14 goes in; a 17 arriving later is
    // dropped.
    int64_t current = m_Error.load();
    while (!IsWebError(current) && !m_Error.compare_exchange_weak(current, code))
    {
    }
}

int32_t VuzadWebRequest::Send()
{
    if (!IsModifiable())
        return kWebErrorAlreadySent;
    const int64_t error = GetError();
    if (IsWebError(error))
    {
        // An abort while modifiable: nothing is transmitted.
        if (m_AsyncOperation != nullptr)
        {
            // No chain will run, so FinishStep never hands the operation over; the request's
            // reference on it is dropped here, without a completion event.
            m_AsyncOperation->Release();
            m_AsyncOperation = nullptr;
        }
        m_State.store(error == kWebErrorHTTPError ? kStateHTTPError : kStateNetworkError, std::memory_order_release);
        return static_cast<int32_t>(error);
    }
    // Pushed in reverse, as the last entry runs first: begin, transmit, complete.
    m_Steps.push_back(&CompleteStep);
    m_Steps.push_back(&TransmitStep);
    m_Steps.push_back(&BeginStep);
    m_State.store(kStateInProgress, std::memory_order_release);
    // The chain's reference must be taken before scheduling, since the runner may reach the end of
    // the chain and release it at once.
    Retain();
    // The first runner's fence is not kept.
    GetBackgroundJobQueue()->ScheduleJob(&RunSteps, this, JobFence(), JobQueue::kScheduleNow);
    return kWebErrorNone;
}

// Runners start at once on a background worker, never waiting for a batch to be kicked.
void VuzadWebRequest::ScheduleSteps()
{
    m_Fence = GetBackgroundJobQueue()->ScheduleJob(&RunSteps, this, JobFence(), JobQueue::kScheduleNow);
}

void VuzadWebRequest::RunSteps(void* userData)
{
    VuzadWebRequest& request = *static_cast<VuzadWebRequest*>(userData);
    bool waiting = false;
    {
        // Held for the whole run, so that OnTransportDone on another thread cannot add steps or
        // start a runner's work before this runner has popped its null entry and left.
        MutexAutoLock lock(request.m_Lock);
        while (!request.m_Steps.empty())
        {
            // Popped before it runs, so that whatever the step pushes lies on top of the remaining
            // steps and runs next.
            const Step step = request.m_Steps.back();
            request.m_Steps.pop_back();
            if (step == nullptr)
            {
                // The chain only pauses: its reference stays for the runner that resumes it.
                waiting = true;
                break;
            }
            // An error does not empty the stack; the following steps check GetError themselves.
            request.MergeError(step(request));
        }
    }
    // The chain has ended: its reference goes.
    if (!waiting)
        request.Release();
}

VuzadWebRequestTransport* VuzadWebRequest::CreateTransport() const
{
    // Chosen from the URL of the first transmission; the redirect hops reuse the same transport.
    if (IsLocalFileUrl(m_Url))
        return VZ_NEW(TransportVFS, kMemWebRequest)();
    return VZ_NEW(TransportiPhone, kMemWebRequest)();
}

int32_t VuzadWebRequest::BeginStep(VuzadWebRequest& request)
{
    // An abort between Send and this step ends it without a transport. TransmitStep then returns
    // on the same error before using one, and CompleteStep accepts a null one.
    if (IsWebError(request.GetError()))
        return static_cast<int32_t>(request.GetError());
    if (UploadHandler* upload = request.m_UploadHandler)
    {
        upload->Rewind();
        // A caller's "Content-Type", even an empty one, stays.
        if (request.m_RequestHeaders.FindHeader("Content-Type") == nullptr)
            request.m_RequestHeaders.SetHeader("Content-Type",
                                               upload->GetContentType().empty() ? core::string_ref("application/octet-stream")
                                                                                : core::string_ref(upload->GetContentType()),
                                               true);
    }
    request.m_RequestHeaders.SetHeader(kVersionHeader, kVersion, true);
    if (!IsWebError(request.GetError()) && request.m_DownloadHandler != nullptr)
    {
        const int32_t started = request.m_DownloadHandler->OnStart();
        if (started != kWebErrorNone)
            return started;
    }
    VuzadWebRequestTransport* transport = request.m_Transport.load(std::memory_order_acquire);
    if (transport == nullptr)
    {
        transport = request.CreateTransport();
        // Published before the error is read again: an abort that came earlier found no transport
        // to stop and left only its error.
        request.m_Transport.store(transport, std::memory_order_release);
    }
    // An abort that raced in before the transport was published.
    if (IsWebError(request.GetError()))
        transport->Abort();
    return transport->GetError();
}

int32_t VuzadWebRequest::TransmitStep(VuzadWebRequest& request)
{
    // Read before the new record is appended, so it is the previous hop's response, or null on the
    // first transmission.
    const StatusHelper* last = request.GetLastResponse();
    if (IsWebError(request.GetError()) || (last != nullptr && last->IsFinal()))
        return kWebErrorNone;
    VuzadWebRequestTransport& transport = *request.m_Transport.load(std::memory_order_acquire);

    // The body goes along on the first transmission, after a 307, and after anything that is
    // no followable redirect.
    if (request.m_UploadHandler != nullptr)
        request.m_UploadHandler->Rewind();
    // After a followable 302 all three tests fail and the body stays behind; after a 307 the last
    // one holds and the body is sent again from its first byte.
    const bool withBody = last == nullptr || !last->IsFollowableRedirect() || last->GetStatusCode() == 307;
    StatusHelper* response = VZ_NEW(StatusHelper, kMemWebRequest)();
    // The request owns the record until its destructor; the transport gets only a pointer to it.
    request.m_Responses.push_back(response);
    WebRequestSendParameters parameters;
    parameters.url.assign(request.m_Url);
    parameters.timeoutMilliseconds = request.m_TimeoutMilliseconds;
    parameters.method = request.m_Method;
    parameters.customMethod.assign(request.m_CustomMethod);
    // The list is passed by address, not copied; the chain's reference keeps it alive during the
    // transmission.
    parameters.headers = &request.m_RequestHeaders;
    parameters.uploadHandler = withBody ? request.m_UploadHandler : nullptr;
    parameters.downloadHandler = request.m_DownloadHandler;
    parameters.response = response;
    parameters.certificateHandler = request.m_CertificateHandler;
    parameters.request = &request;
    const int32_t sent = transport.Send(parameters);

    // A synchronous transport has finished by now, so any stored error counts, an abort's
    // included. For an asynchronous one only a refused send ends the step here; a later abort
    // arrives through OnTransportDone.
    int64_t effective = sent;
    if (transport.IsSynchronous())
    {
        request.MergeError(sent);
        effective = request.GetError();
    }
    if (IsWebError(effective))
    {
        // No null entry is pushed on this path, as no end of transmission is awaited: the runner
        // goes straight on to CompleteStep.
        request.CopyResponseCode();
        return static_cast<int32_t>(effective);
    }
    if (transport.IsSynchronous())
        return request.HandleResponse();
    // The transport's end resumes the chain.
    request.m_Steps.push_back(nullptr);
    return kWebErrorNone;
}

void VuzadWebRequest::CopyResponseCode()
{
    if (!m_Responses.empty())
        m_Responses.back()->SetStatusCode(m_Transport.load(std::memory_order_acquire)->GetResponseCode());
}

void VuzadWebRequest::OnTransportDone(int32_t transportError)
{
    // Waits until the runner that started the transmission has left, so the steps pushed by
    // HandleResponse land directly on CompleteStep and not on the null entry.
    MutexAutoLock lock(m_Lock);
    MergeError(transportError);
    if (IsWebError(GetError()))
        CopyResponseCode();
    else
        MergeError(HandleResponse());
    // Scheduled after a failure as well: CompleteStep still has to release the platform request
    // and notify the handler.
    ScheduleSteps();
}

int32_t VuzadWebRequest::HandleResponse()
{
    // The status must be in the record first, because the tests below read it from there.
    CopyResponseCode();
    const StatusHelper& last = *m_Responses.back();
    VuzadWebRequestTransport& transport = *m_Transport.load(std::memory_order_acquire);
    // A transmission that ended without error but without a response (no status) did not get one.
    if (last.GetStatusCode() == 0)
        return IsWebError(transport.GetFinalError()) ? transport.GetFinalError() : kWebErrorNoResponse;
    if (!last.IsFollowableRedirect())
        return transport.GetFinalError();
    // Counted before the test: with a limit of 2 the first two redirects pass and the third gives
    // 3 > 2 and fails. A limit of 0 refuses the first one.
    ++m_RedirectCount;
    if (m_RedirectLimit != -1 && m_RedirectCount > m_RedirectLimit)
        return kWebErrorRedirectLimitExceeded;
    const core::string* location = last.GetHeaders().GetHeaderValue("Location");
    if (location == nullptr)
        return kWebErrorInvalidRedirect;
    // A target that cannot be resolved (or leaves http and https) empties the URL, so that the
    // next transmission fails in the transport.
    m_Url = ResolveRedirectUrl(m_Url, *location);
    // AfterRedirectStep is pushed last and so runs first: the method has to be settled before
    // TransmitStep copies it.
    m_Steps.push_back(&TransmitStep);
    m_Steps.push_back(&AfterRedirectStep);
    return kWebErrorNone;
}

int32_t VuzadWebRequest::AfterRedirectStep(VuzadWebRequest& request)
{
    VuzadWebRequestTransport& transport = *request.m_Transport.load(std::memory_order_acquire);
    // The transport still holds the redirect's own status here, as the next hop has not been sent.
    const int64_t status = transport.GetResponseCode();
    // A PUT answered with 303 goes on as a GET, and a custom verb is dropped; after other
    // redirects, such as 307, method and verb stay.
    if (status == 302 || status == 303)
    {
        request.m_Method = kWebRequestGet;
        request.m_CustomMethod.clear();
        if (request.m_DownloadHandler == nullptr)
            VZ_REPORT(kModeWarning, "Redirect to %s expects a GET, but DownloadHandler is not set", request.m_Url.c_str());
    }
    return transport.GetFinalError();
}

int32_t VuzadWebRequest::CompleteStep(VuzadWebRequest& request)
{
    if (VuzadWebRequestTransport* transport = request.m_Transport.load(std::memory_order_acquire))
    {
        if (!IsWebError(request.GetError()))
            transport->CancelNative();
        // Released before the handler is completed, since no callback of the platform request
        // reaches the transport afterwards and the content can no longer grow.
        transport->ReleaseNative();
    }
    DownloadHandler* handler = request.m_DownloadHandler;
    if (handler != nullptr)
    {
        // The handler may still be working on received data. The error is read only after the
        // wait, so an abort during it leads to OnAbort instead of a completion.
        while (handler->IsBusy())
            Thread::Sleep(0.01);
        if (IsWebError(request.GetError()))
            handler->OnAbort();
        else
        {
            handler->OnReceiveFinished();
            if (handler->NeedsMainThreadCompletion())
            {
                // FinishStep lies below the null entry: this runner stops at the null, and the one
                // scheduled after the main-thread work finds FinishStep. Should the main thread be
                // quicker, its runner waits for m_Lock.
                request.m_Steps.push_back(&FinishStep);
                request.m_Steps.push_back(nullptr);
                GetBackgroundJobQueue()->ScheduleMainThreadJob(&CompleteContentOnMainThread, &request);
                return kWebErrorNone;
            }
            handler->OnCompleteContent();
        }
    }
    request.m_Steps.push_back(&FinishStep);
    return kWebErrorNone;
}

void VuzadWebRequest::CompleteContentOnMainThread(void* userData)
{
    VuzadWebRequest& request = *static_cast<VuzadWebRequest*>(userData);
    // Runs without m_Lock; the paused chain's reference keeps the request and its handler alive.
    request.m_DownloadHandler->OnCompleteContent();
    request.ScheduleSteps();
}

int32_t VuzadWebRequest::FinishStep(VuzadWebRequest& request)
{
    // Merged only now because completing the content can itself fail; an error already stored
    // wins.
    if (request.m_DownloadHandler != nullptr)
        request.MergeError(request.m_DownloadHandler->GetErrorCode());
    const int64_t error = request.GetError();
    // Stored after the last merge, so a thread that sees the request done also sees its final
    // error, and before the completion is scheduled, so that the event finds the request ended.
    request.m_State.store(!IsWebError(error)            ? kStateDone
                          : error == kWebErrorHTTPError ? kStateHTTPError
                                                        : kStateNetworkError,
                          std::memory_order_release);
    if (VuzadWebRequestAsyncOperation* operation = request.m_AsyncOperation)
    {
        // The request's reference on the operation passes to the main-thread job, which releases
        // it after the event.
        request.m_AsyncOperation = nullptr;
        GetBackgroundJobQueue()->ScheduleMainThreadJob(&InvokeCompletionOnMainThread, operation);
    }
    return kWebErrorNone;
}

void VuzadWebRequest::InvokeCompletionOnMainThread(void* userData)
{
    VuzadWebRequestAsyncOperation* operation = static_cast<VuzadWebRequestAsyncOperation*>(userData);
    operation->InvokeCompletionEvent();
    operation->Release();
}

void VuzadWebRequest::Abort()
{
    // A request that has ended keeps the error it ended with.
    const int32_t state = m_State.load(std::memory_order_acquire);
    if (state != kStateModifiable && state != kStateInProgress)
        return;
    // Ends up as the error found before this call: 0 or 1 when this abort was stored, else the
    // earlier error, which stays.
    int64_t before = m_Error.load();
    while (!IsWebError(before) && !m_Error.compare_exchange_weak(before, kWebErrorAborted))
    {
    }
    // While modifiable there is no transport to stop; the stored error makes a later Send return
    // without transmitting.
    if (state == kStateInProgress)
    {
        if (VuzadWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire))
            transport->Abort();
    }
    // A repeated abort does not notify the handler again. CompleteStep also calls OnAbort once the
    // chain sees the error, so a handler must bear a second call, possibly from another thread.
    if (before != kWebErrorAborted && m_DownloadHandler != nullptr)
        m_DownloadHandler->OnAbort();
}
