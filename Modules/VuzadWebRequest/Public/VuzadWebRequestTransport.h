#pragma once
// One transmission of a web request: the response record it fills, the parameters it is sent
// with, and the transport interface that carries it out (a local file read or a platform request).
#include <atomic>
#include <cstdint>
#include "Modules/VuzadWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Core/Containers/String.h"

class CertificateHandler;
class DownloadHandler;
class UploadHandler;
class VuzadWebRequest;

// The methods a request sends.
enum WebRequestMethod : int32_t
{
    kWebRequestGet = 0,
    kWebRequestPost = 1,
    kWebRequestPut = 2,
    kWebRequestHead = 3,
    kWebRequestCustom = 4,
};

// One response: its status (0 until a transport reports one; set on the platform's thread and read
// on others, so atomic) and its headers (a repeated name joined with ",").
class StatusHelper
{
public:
    int64_t GetStatusCode() const { return m_StatusCode.load(std::memory_order_acquire); }
    void SetStatusCode(int64_t code) { m_StatusCode.store(code, std::memory_order_release); }
    HeaderList& GetHeaders() { return m_Headers; }
    const HeaderList& GetHeaders() const { return m_Headers; }

    // 300 to 308, except 304 and 306.
    bool IsRedirect() const
    {
        const int64_t code = GetStatusCode();
        return code >= 300 && code <= 308 && code != 304 && code != 306;
    }
    // A redirect the request follows: a 300 only with a "Location".
    bool IsFollowableRedirect() const { return IsRedirect() && (GetStatusCode() != 300 || m_Headers.FindHeader("Location") != nullptr); }
    bool IsError() const { return GetStatusCode() >= 400; }
    bool IsFinal() const
    {
        const int64_t code = GetStatusCode();
        return !IsRedirect() && code != 100 && code != 101;
    }

private:
    std::atomic<int64_t> m_StatusCode{0};
    HeaderList m_Headers;
};

// What one transmission is sent with.
struct WebRequestSendParameters
{
    core::string url{kMemWebRequest};
    uint64_t timeoutMilliseconds = 0;
    int32_t method = kWebRequestGet;
    core::string customMethod{kMemWebRequest};
    const HeaderList* headers = nullptr;
    // Null when no body goes along.
    UploadHandler* uploadHandler = nullptr;
    DownloadHandler* downloadHandler = nullptr;
    // The record appended for this transmission.
    StatusHelper* response = nullptr;
    CertificateHandler* certificateHandler = nullptr;
    VuzadWebRequest* request = nullptr;
};

class VuzadWebRequestTransport
{
public:
    virtual ~VuzadWebRequestTransport() = default;
    // Stops the transmission with 17.
    virtual void Abort() = 0;
    // Releases the platform request.
    virtual void ReleaseNative() = 0;
    // Cancels the platform task.
    virtual void CancelNative() = 0;
    virtual int32_t GetError() const = 0;
    // Starts (a synchronous transport: performs) one transmission; an error code.
    virtual int32_t Send(const WebRequestSendParameters& parameters) = 0;
    // The code a response that is no redirect ends with.
    virtual int32_t GetFinalError() const = 0;
    virtual int64_t GetResponseCode() const = 0;
    virtual bool IsSynchronous() const = 0;
};
