#pragma once
// One transmission of a web request: the response record it fills, the parameters it is sent
// with, and the transport interface that carries it out (a local file read or a platform request).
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

// One response: its status (0 until a transport reports one) and its headers (a repeated name
// joined with ",").
class StatusHelper
{
public:
    int64_t GetStatusCode() const { return m_StatusCode; }
    void SetStatusCode(int64_t code) { m_StatusCode = code; }
    HeaderList& GetHeaders() { return m_Headers; }
    const HeaderList& GetHeaders() const { return m_Headers; }

    // 300 to 308, except 304 and 306.
    bool IsRedirect() const { return m_StatusCode >= 300 && m_StatusCode <= 308 && m_StatusCode != 304 && m_StatusCode != 306; }
    // A redirect the request follows: a 300 only with a "Location".
    bool IsFollowableRedirect() const { return IsRedirect() && (m_StatusCode != 300 || m_Headers.FindHeader("Location") != nullptr); }
    bool IsError() const { return m_StatusCode >= 400; }
    bool IsFinal() const { return !IsRedirect() && m_StatusCode != 100 && m_StatusCode != 101; }

private:
    int64_t m_StatusCode = 0;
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
