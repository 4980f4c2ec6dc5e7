#pragma once
// The URL-session stand-in over libcurl. A session runs each data task on a worker of its
// delegate queue and calls its delegate there, serially per task: the response (status and
// headers) before any data, data in arrival order, one completion with an optional error. A
// redirect response is reported to the delegate and never followed. The request's time-out is an
// idle time-out: the task fails when no byte moved for that long. Server certificates are always
// verified against the platform trust store (Platform/Security/); the delegate sees the
// evaluation as a server-trust challenge and may accept a recoverable failure. Transport failures
// complete the task with the platform's URL-loading error codes, and so do answers the session
// does not take: a protocol switch, a status outside 100-599, a body length that is not one
// number, a head over 256 KiB or a header line over curl's line buffer, a body (counted
// decoded) over the download cap.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Security/Security.h"

class InputStream;
class OperationQueue;

// The most body bytes a task receives, counted after content decoding.
inline constexpr int64_t kURLSessionMaximumDownloadLength = int64_t{256} << 20;

// Header fields in order; names compare without ASCII case.
using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

// The platform's URL-loading error codes the session reports.
enum URLErrorCode : int
{
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorBadServerResponse = -1011,
    kURLErrorCannotDecodeContentData = -1016,
    kURLErrorCannotParseResponse = -1017,
    kURLErrorDataLengthExceedsMaximum = -1103,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateHasBadDate = -1201,
    kURLErrorServerCertificateUntrusted = -1202,
    kURLErrorServerCertificateNotYetValid = -1204,
};

struct URLError
{
    int code = kURLErrorUnknown;
    std::string description;
};

enum class URLRequestCachePolicy
{
    kUseProtocolCachePolicy = 0,
    kReloadIgnoringLocalCacheData = 1,
};

class URLRequest
{
public:
    // The platform's default time-out, seconds.
    static constexpr double kDefaultTimeoutInterval = 60.0;

    URLRequest() = default;
    explicit URLRequest(std::string url)
        : m_URL(std::move(url))
    {
    }
    virtual ~URLRequest() = default;
    URLRequest(const URLRequest&) = default;
    URLRequest& operator=(const URLRequest&) = default;

    const std::string& GetURL() const { return m_URL; }
    void SetURL(std::string url) { m_URL = std::move(url); }
    const std::string& GetHTTPMethod() const { return m_Method; }
    void SetHTTPMethod(std::string method) { m_Method = std::move(method); }
    const HTTPHeaderFields& GetAllHTTPHeaderFields() const { return m_Headers; }
    // Replaces every field; of names repeated without regard to case the last value stays.
    void SetAllHTTPHeaderFields(const HTTPHeaderFields& fields);
    void SetValueForHTTPHeaderField(const std::string& name, const std::string& value);
    // The field's value, null when absent.
    const std::string* GetValueForHTTPHeaderField(const std::string& name) const;
    URLRequestCachePolicy GetCachePolicy() const { return m_CachePolicy; }
    void SetCachePolicy(URLRequestCachePolicy policy) { m_CachePolicy = policy; }
    // Seconds without progress after which the task fails; infinite or not positive: none.
    double GetTimeoutInterval() const { return m_TimeoutInterval; }
    void SetTimeoutInterval(double seconds) { m_TimeoutInterval = seconds; }
    // The body, streamed; null: no body.
    const std::shared_ptr<InputStream>& GetHTTPBodyStream() const { return m_BodyStream; }
    void SetHTTPBodyStream(std::shared_ptr<InputStream> stream) { m_BodyStream = std::move(stream); }

private:
    std::string m_URL;
    std::string m_Method = "GET";
    HTTPHeaderFields m_Headers;
    URLRequestCachePolicy m_CachePolicy = URLRequestCachePolicy::kUseProtocolCachePolicy;
    double m_TimeoutInterval = kDefaultTimeoutInterval;
    std::shared_ptr<InputStream> m_BodyStream;
};

class URLResponse
{
public:
    virtual ~URLResponse() = default;
    std::string url;
    // The body's length from the response, -1 when unknown.
    int64_t expectedContentLength = -1;
};

class HTTPURLResponse : public URLResponse
{
public:
    int statusCode = 0;
    // Repeated names merged into one field (values joined with ", "), in order of first
    // appearance; bytes outside ASCII read as ISO Latin-1, so every text is valid UTF-8.
    HTTPHeaderFields allHeaderFields;
};

// Received bytes: one or more contiguous ranges, valid during the delegate call only.
class URLData
{
public:
    struct Range
    {
        const uint8_t* bytes;
        size_t count;
    };
    explicit URLData(std::vector<Range> ranges)
        : m_Ranges(std::move(ranges))
    {
    }
    const std::vector<Range>& GetByteRanges() const { return m_Ranges; }
    size_t GetLength() const;

private:
    std::vector<Range> m_Ranges;
};

inline constexpr char kURLAuthenticationMethodServerTrust[] = "NSURLAuthenticationMethodServerTrust";

struct URLProtectionSpace
{
    std::string host;
    int port = 0;
    std::string authenticationMethod;
    // Set for a server-trust challenge.
    std::shared_ptr<SecTrust> serverTrust;
};

struct URLAuthenticationChallenge
{
    URLProtectionSpace protectionSpace;
};

// An answer accepting the server: made from the challenge's server trust.
struct URLCredential
{
    std::shared_ptr<SecTrust> trust;
};

enum class URLSessionAuthChallengeDisposition
{
    kUseCredential = 0,
    kPerformDefaultHandling = 1,
    kCancelAuthenticationChallenge = 2,
    kRejectProtectionSpace = 3,
};

enum class URLSessionResponseDisposition
{
    kCancel = 0,
    kAllow = 1,
};

enum class URLSessionTaskState
{
    kRunning = 0,
    kSuspended = 1,
    kCanceling = 2,
    kCompleted = 3,
};

class URLSession;

class URLSessionTask : public std::enable_shared_from_this<URLSessionTask>
{
public:
    ~URLSessionTask();
    uint64_t GetTaskIdentifier() const;
    URLSessionTaskState GetState() const;
    const URLRequest& GetOriginalRequest() const;
    // The body length the response announced, -1 when unknown (0 before the response).
    int64_t GetCountOfBytesExpectedToReceive() const;
    int64_t GetCountOfBytesReceived() const;
    // Starts a suspended task once.
    void Resume();
    // Ends the task: its completion follows with kURLErrorCancelled. Nothing for a task that
    // is cancelling or completed.
    void Cancel();

    struct Transfer;

private:
    friend class URLSession;
    explicit URLSessionTask(std::unique_ptr<Transfer> transfer);
    std::unique_ptr<Transfer> m_Transfer;
};

// The session's calls, on its delegate queue; a completion handler may be answered later and
// from any thread (the task waits for it). Each default answers as the platform would without
// the method, except that a redirect is never followed.
class URLSessionDelegate
{
public:
    virtual ~URLSessionDelegate() = default;
    virtual void DidReceiveResponse(URLSession& session, URLSessionTask& task, const URLResponse& response,
                                    std::function<void(URLSessionResponseDisposition)> completionHandler);
    virtual void DidReceiveData(URLSession& session, URLSessionTask& task, const URLData& data);
    // Answering a new request asks to follow; this session never follows, so any answer ends
    // the redirect here: the redirect response goes on as the task's response.
    virtual void WillPerformHTTPRedirection(URLSession& session, URLSessionTask& task, const HTTPURLResponse& response, const URLRequest& newRequest,
                                            std::function<void(std::shared_ptr<URLRequest>)> completionHandler);
    virtual void DidReceiveChallenge(URLSession& session, URLSessionTask& task, const URLAuthenticationChallenge& challenge,
                                     std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completionHandler);
    // error: null on success.
    virtual void DidCompleteWithError(URLSession& session, URLSessionTask& task, const URLError* error);
};

struct URLSessionConfiguration
{
    static URLSessionConfiguration DefaultSessionConfiguration() { return {}; }
};

class URLSession : public std::enable_shared_from_this<URLSession>
{
public:
    static std::shared_ptr<URLSession> Create(const URLSessionConfiguration& configuration, std::shared_ptr<URLSessionDelegate> delegate,
                                              std::shared_ptr<OperationQueue> delegateQueue);
    ~URLSession();

    // A suspended task for a copy of the request.
    std::shared_ptr<URLSessionTask> DataTaskWithRequest(const URLRequest& request);
    // The tasks not yet completed, handed to completionHandler on the delegate queue.
    void GetAllTasks(std::function<void(std::vector<std::shared_ptr<URLSessionTask>>)> completionHandler);
    URLSessionDelegate& GetDelegate() const { return *m_Delegate; }
    OperationQueue& GetDelegateQueue() const { return *m_DelegateQueue; }

    struct Tasks;

private:
    URLSession(std::shared_ptr<URLSessionDelegate> delegate, std::shared_ptr<OperationQueue> delegateQueue);
    std::shared_ptr<URLSessionDelegate> m_Delegate;
    std::shared_ptr<OperationQueue> m_DelegateQueue;
    std::shared_ptr<Tasks> m_Tasks;
};
