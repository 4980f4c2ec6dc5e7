#include "Modules/VuzadWebRequest/Public/Transport/TransportiPhone.h"
#include <cinttypes>
#include <cstdio>
#include "Modules/TLS/TLSInterface.h"
#include "Modules/VuzadWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/VuzadWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequest.h"
#include "Runtime/Profiler/TimeHelper.h"

namespace
{
const char* MethodText(int32_t method, const core::string& customMethod)
{
    switch (method)
    {
        case kWebRequestGet: return "GET";
        case kWebRequestPost: return "POST";
        case kWebRequestPut: return "PUT";
        case kWebRequestHead: return "HEAD";
        case kWebRequestCustom: return customMethod.c_str();
        default: return "unknown";
    }
}

// The platform's URL-loading codes by the web error they map to; every other code is 2.
struct PlatformErrorRange
{
    int32_t first;
    int32_t last;
    int32_t webError;
};

constexpr PlatformErrorRange kPlatformErrors[] = {
    {-999, -999, kWebErrorAborted},
    {-1001, -1001, kWebErrorTimeout},
    {-72007, -72007, kWebErrorTimeout},
    {-1002, -1002, kWebErrorMalformedURL},
    {-1003, -1003, kWebErrorCannotResolveHost},
    {-1005, -1004, kWebErrorCannotConnect},
    {-1007, -1007, kWebErrorRedirectLimitExceeded},
    {-1009, -1009, kWebErrorNoInternetConnection},
    {-1010, -1010, kWebErrorInvalidRedirect},
    {-1016, -1015, kWebErrorContentEncoding},
    {-1102, -1102, kWebErrorReadFailed},
    {-1200, -1200, kWebErrorSSLConnect},
    {-1206, -1201, kWebErrorSSLCertificate},
    {-3003, -3003, kWebErrorWriteFailed},
    {122, 122, kWebErrorLoginFailed},
    {300, 300, kWebErrorSSLNotSupported},
    {303, 303, kWebErrorHeaderNameContainsInvalidCharacters},
    {305, 305, kWebErrorMalformedURL},
    {306, 306, kWebErrorCannotResolveProxy},
};
}

TransportiPhone::~TransportiPhone()
{
    ReleaseNative();
}

int32_t TransportiPhone::MapPlatformError(int32_t platformCode)
{
    for (const PlatformErrorRange& range : kPlatformErrors)
        if (platformCode >= range.first && platformCode <= range.last)
            return range.webError;
    return kWebErrorUnknown;
}

void TransportiPhone::ReleaseNative()
{
    NativeWebRequest* native = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_NativeLock);
        native = m_Native.exchange(nullptr);
    }
    // Outside the lock: the platform waits here for a callback in progress, which may cancel.
    if (native != nullptr)
        m_Bridge->destroy(native);
}

void TransportiPhone::CancelNative()
{
    std::lock_guard<std::mutex> lock(m_NativeLock);
    if (NativeWebRequest* native = m_Native.load())
        m_Bridge->cancel(native);
}

int32_t TransportiPhone::GetFinalError() const
{
    return GetResponseCode() > 399 ? kWebErrorHTTPError : GetError();
}

int64_t TransportiPhone::GetResponseCode() const
{
    return m_Response != nullptr ? m_Response->GetStatusCode() : 0;
}

int32_t TransportiPhone::Send(const WebRequestSendParameters& parameters)
{
    // The previous transmission's platform request goes first: none of its callbacks comes after.
    ReleaseNative();
    m_Request = parameters.request;
    m_UploadHandler = parameters.uploadHandler;
    m_DownloadHandler.store(parameters.downloadHandler);
    m_Response = parameters.response;
    m_CertificateHandler = parameters.certificateHandler;
    if (m_Aborted.load())
        return kWebErrorAborted;
    const char* method = MethodText(parameters.method, parameters.customMethod);
    if (!m_Started)
        m_StartTime = GetTimeSinceStartup();
    m_Started = true;
    m_Timeout = static_cast<double>(parameters.timeoutMilliseconds) / 1000.0;

    // The caller's framing never goes along: only the transport's own length is sent.
    HeaderList headers;
    if (parameters.headers != nullptr)
        for (const HeaderEntry& entry : parameters.headers->GetEntries())
            headers.SetHeader(entry.name, entry.value, true);
    DropCallerFramingHeaders(headers);
    const uint64_t uploadSize = m_UploadHandler != nullptr ? m_UploadHandler->GetRemaining() : 0;
    char length[24];
    std::snprintf(length, sizeof(length), "%" PRIu64, uploadSize);
    headers.SetHeader("Content-Length", length, true);

    const NativeWebRequestBridge* bridge = GetNativeWebRequestBridge();
    if (bridge == nullptr)
        return kWebErrorBackendInitialization;
    std::lock_guard<std::mutex> lock(m_NativeLock);
    m_Bridge = bridge;
    m_CompletionPending.store(true);
    NativeWebRequest* native = bridge->create(this, method, headers, parameters.url.c_str());
    m_Native.store(native);
    bridge->send(native, uploadSize, NativeWebRequestTimeoutSeconds(parameters.timeoutMilliseconds), m_CertificateHandler != nullptr);
    // An abort that came while the platform request did not exist yet cancels it now.
    if (m_Aborted.load())
        bridge->cancel(native);
    return kWebErrorNone;
}

void TransportiPhone::AbortWith(int32_t code)
{
    if (m_Aborted.exchange(true))
        return;
    m_TransportError.store(code);
    CancelNative();
    ReportEnd();
}

bool TransportiPhone::StoppedOrTimedOut()
{
    if (m_Aborted.load())
        return true;
    if (m_Timeout > 0.0 && GetTimeSinceStartup() - m_StartTime >= m_Timeout)
    {
        AbortWith(kWebErrorTimeout);
        return true;
    }
    return false;
}

void TransportiPhone::ReportEnd()
{
    if (m_CompletionPending.exchange(false))
        m_Request->OnTransportDone(m_TransportError.load());
}

void TransportiPhone::SetErrorOnce(int32_t code)
{
    int32_t none = kWebErrorNone;
    m_TransportError.compare_exchange_strong(none, code);
}

void TransportiPhone::OnResponseStatus(int32_t statusCode)
{
    if (m_Aborted.load())
        return;
    m_Response->SetStatusCode(statusCode);
    if (statusCode >= 400)
        SetErrorOnce(kWebErrorHTTPError);
}

void TransportiPhone::OnResponseHeader(const char* name, const char* value)
{
    if (StoppedOrTimedOut())
        return;
    m_Response->GetHeaders().SetHeader(name, value, false);
}

void TransportiPhone::OnResponse(int64_t estimatedContentLength)
{
    if (StoppedOrTimedOut())
        return;
    DownloadHandler* handler = m_DownloadHandler.load();
    if (handler != nullptr)
    {
        handler->SetHeadersReceived();
        handler->OnHeaders(m_Response->GetHeaders());
    }
    if (m_Response->IsFollowableRedirect())
    {
        ReportEnd();
        return;
    }
    if (handler != nullptr && estimatedContentLength > 0)
        handler->ReceiveContentLength(static_cast<uint64_t>(estimatedContentLength));
}

void TransportiPhone::OnReceivedData(const uint8_t* bytes, size_t count, int64_t estimatedContentLength)
{
    if (StoppedOrTimedOut() || m_Response->IsFollowableRedirect())
        return;
    DownloadHandler* handler = m_DownloadHandler.load();
    if (handler == nullptr)
        return;
    if (estimatedContentLength > 0)
        handler->ReceiveContentLength(static_cast<uint64_t>(estimatedContentLength));
    // A handler that stops taking bytes ends the transfer with its own error.
    if (handler->ReceiveData(bytes, count) < count)
    {
        const int32_t own = handler->GetErrorCode();
        AbortWith(IsWebError(own) ? own : kWebErrorAborted);
    }
}

void TransportiPhone::OnError(int32_t errorCode)
{
    SetErrorOnce(MapPlatformError(errorCode));
}

void TransportiPhone::OnComplete()
{
    m_DownloadHandler.store(nullptr);
    ReportEnd();
}

bool TransportiPhone::OnCertificateChallenge(const uint8_t* der, size_t length)
{
    if (m_CertificateHandler == nullptr)
        return false;
    const TLSInterface& tls = GetTLSInterface();
    TLSErrorState state = tls.CreateErrorState();
    TLSCertificateList* list = tls.CreateCertificateList(&state);
    tls.AppendCertificateDer(list, der, length, &state);
    const TLSCertificateListRef chain = tls.GetCertificateListRef(list, &state);
    const bool accepted = state.code == kTLSErrorNone && m_CertificateHandler->ValidateCertificate(chain);
    tls.FreeCertificateList(list);
    return accepted;
}

const uint8_t* TransportiPhone::GetUploadChunk(size_t& count)
{
    if (StoppedOrTimedOut() || m_UploadHandler == nullptr)
    {
        count = 0;
        return nullptr;
    }
    return m_UploadHandler->PeekChunk(count);
}

void TransportiPhone::ConsumeUploadBytes(size_t count)
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Consume(count);
}
