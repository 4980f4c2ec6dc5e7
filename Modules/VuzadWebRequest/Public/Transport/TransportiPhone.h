#pragma once
// The transport of network URLs: it hands each transmission to the platform's URL session through
// the installed web-request bridge and is driven by the bridge's callbacks, which arrive on the
// session's queue. One transport serves every redirect hop of its request. The end of a
// transmission (redirect response, abort, time-out or completion, whichever comes first) is
// reported to the request exactly once.
#include <atomic>
#include <mutex>
#include "Modules/VuzadWebRequest/Public/NativeWebRequestBridge.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestTransport.h"

class TransportiPhone final : public VuzadWebRequestTransport, public NativeWebRequestTransport
{
public:
    TransportiPhone() = default;
    // Releases a platform request still held.
    ~TransportiPhone() override;

    void Abort() override { AbortWith(kWebErrorAborted); }
    void ReleaseNative() override;
    void CancelNative() override;
    int32_t GetError() const override { return m_TransportError.load(std::memory_order_acquire); }
    // 17 after an abort; 3 without an installed bridge; else 0 and the rest comes through the
    // callbacks.
    int32_t Send(const WebRequestSendParameters& parameters) override;
    // 10 for a status above 399, else the transport's error.
    int32_t GetFinalError() const override;
    int64_t GetResponseCode() const override;
    bool IsSynchronous() const override { return false; }

    // The bridge's callbacks.
    void OnResponseStatus(int32_t statusCode) override;
    void OnResponseHeader(const char* name, const char* value) override;
    void OnResponse(int64_t estimatedContentLength) override;
    void OnReceivedData(const uint8_t* bytes, size_t count, int64_t estimatedContentLength) override;
    void OnError(int32_t errorCode) override;
    void OnComplete() override;
    bool OnCertificateChallenge(const uint8_t* der, size_t length) override;
    const uint8_t* GetUploadChunk(size_t& count) override;
    void ConsumeUploadBytes(size_t count) override;

    // The web error of a platform URL-loading error code.
    static int32_t MapPlatformError(int32_t platformCode);

private:
    // Stops the transmission with the code (the first stop only) and reports the end.
    void AbortWith(int32_t code);
    // Whether a callback is dropped: after an abort, or after the request's time-out elapsed
    // (which aborts with 14).
    bool StoppedOrTimedOut();
    void ReportEnd();
    // Sets the transport error when none is set yet.
    void SetErrorOnce(int32_t code);

    VuzadWebRequest* m_Request = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    std::atomic<DownloadHandler*> m_DownloadHandler{nullptr};
    StatusHelper* m_Response = nullptr;
    CertificateHandler* m_CertificateHandler = nullptr;
    const NativeWebRequestBridge* m_Bridge = nullptr;
    // The platform request; its creation, cancel and release take the lock, so that an abort from
    // another thread never cancels a request being released. Once released, no callback of it
    // reaches the transport.
    std::mutex m_NativeLock;
    std::atomic<NativeWebRequest*> m_Native{nullptr};
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_CompletionPending{false};
    std::atomic<int32_t> m_TransportError{kWebErrorNone};
    // The start of the first transmission: the time-out is the whole request's, so the hops of
    // a redirect chain share it.
    double m_StartTime = 0.0;
    bool m_Started = false;
    // Seconds; 0: none.
    double m_Timeout = 0.0;
};
