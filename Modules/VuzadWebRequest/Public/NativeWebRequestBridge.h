#pragma once
// What a network request needs of the platform: the callbacks a platform request makes into the
// engine transport that owns it, and the four entry points that create, send, cancel and destroy
// a platform request. The platform layer above installs the entry points at start-up; without
// them a network request cannot be sent.
#include <cstddef>
#include <cstdint>

class HeaderList;

// The engine transport that owns a platform request: the callbacks the platform makes, serially
// for one request, on threads of its own. The transport guards its own state.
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

// A platform request, opaque to the engine.
class NativeWebRequest
{
protected:
    ~NativeWebRequest() = default;
};

// The time-out value that means none.
inline constexpr uint64_t kNativeWebRequestNoTimeout = UINT64_MAX;
// A request time-out in milliseconds as the whole seconds the send entry point takes: rounded up
// (so a time-out under a second is one second, not none); 0 stays 0, the platform's default idle
// time-out; all ones means none.
uint64_t NativeWebRequestTimeoutSeconds(uint64_t milliseconds);

// The platform's entry points. method and url are NUL-terminated UTF-8; headers are every request
// header field. A created request belongs to the caller until it is destroyed.
struct NativeWebRequestBridge
{
    NativeWebRequest* (*create)(NativeWebRequestTransport* transport, const char* method, const HeaderList& headers, const char* url) = nullptr;
    // uploadLength not 0: the body streams from the transport. timeoutSeconds: whole seconds
    // without progress (0: the platform's default; kNativeWebRequestNoTimeout: none).
    void (*send)(NativeWebRequest* request, uint64_t uploadLength, uint64_t timeoutSeconds, bool wantCertificateCallback) = nullptr;
    // Cancels the request's task; its completion follows.
    void (*cancel)(NativeWebRequest* request) = nullptr;
    // Once it returns, no callback of the request reaches its transport (one in progress on
    // another thread is waited for).
    void (*destroy)(NativeWebRequest* request) = nullptr;
};

// Installs the entry points (null removes them); the table must outlive every request.
void SetNativeWebRequestBridge(const NativeWebRequestBridge* bridge);
// The installed entry points, null when none (or an entry is missing).
const NativeWebRequestBridge* GetNativeWebRequestBridge();
