/*
 * Runs each task as one curl transfer on a worker of the session's delegate queue and calls the
 * delegate from there. Resume, or Cancel on a task not yet resumed, queues RunTransfer; it
 * configures a curl handle, and Perform drives it while curl calls back for header lines, body
 * bytes, upload data, progress and the server's certificate. These callbacks block on the
 * delegate's completion handlers, so the transfer stands still until an answer or a cancel comes.
 * A cancel is a change of the atomic state that the callbacks and loops look for, helped by a
 * wake-up of curl and the closing of the body stream. CompleteTransfer then reports the end to the
 * delegate.
 */
#include "Platform/URLSession/URLSession.h"
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <strings.h>
#include "Platform/URLSession/BoundStream.h"
#include "Platform/URLSession/OperationQueue.h"
#include "Platform/URLSession/ResponseHead.h"

namespace
{
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

HTTPHeaderFields::iterator FindField(HTTPHeaderFields& fields, const std::string& name)
{
    return std::find_if(fields.begin(), fields.end(), [&](const auto& field) { return SameName(field.first, name); });
}

// An answer a completion handler gives, possibly later and from another thread.
template<typename T>
struct PendingAnswer
{
    std::mutex mutex;
    std::condition_variable given;
    std::optional<T> value;
};

// The handler shares ownership of the answer, so it may still be called after the waiting transfer
// gave up on a cancel. The first answer counts; later calls change nothing.
template<typename T>
std::function<void(T)> AnswerHandler(const std::shared_ptr<PendingAnswer<T>>& answer)
{
    return [answer](T value) {
        std::lock_guard<std::mutex> lock(answer->mutex);
        if (!answer->value)
            answer->value = std::move(value);
        answer->given.notify_all();
    };
}

// The status codes the platform treats as redirects when a location comes with them.
bool IsRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The fallback translation: TransferError comes here after the reasons the session knows itself,
// because curl reports an end forced by a callback with a general code.
int URLErrorCodeForCurlResult(CURLcode result)
{
    switch (result)
    {
        case CURLE_OPERATION_TIMEDOUT: return kURLErrorTimedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return kURLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT: return kURLErrorCannotConnectToHost;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE: return kURLErrorNetworkConnectionLost;
        case CURLE_UNSUPPORTED_PROTOCOL: return kURLErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT: return kURLErrorBadURL;
        case CURLE_SSL_CONNECT_ERROR: return kURLErrorSecureConnectionFailed;
        case CURLE_PEER_FAILED_VERIFICATION: return kURLErrorServerCertificateUntrusted;
        case CURLE_WEIRD_SERVER_REPLY: return kURLErrorBadServerResponse;
        case CURLE_BAD_CONTENT_ENCODING: return kURLErrorCannotDecodeContentData;
        case CURLE_ABORTED_BY_CALLBACK: return kURLErrorCancelled;
        default: return kURLErrorUnknown;
    }
}

// The error of a refused certificate, from the evaluation's failures.
int URLErrorCodeForTrustErrors(const std::vector<int>& errors)
{
    // A date failure decides wherever it stands in the list, so an untrusted issuer followed by an
    // expired certificate gives the bad-date error. With several date failures the first one
    // counts.
    for (const int error : errors)
    {
        if (error == X509_V_ERR_CERT_HAS_EXPIRED)
            return kURLErrorServerCertificateHasBadDate;
        if (error == X509_V_ERR_CERT_NOT_YET_VALID)
            return kURLErrorServerCertificateNotYetValid;
    }
    return kURLErrorServerCertificateUntrusted;
}

// Why a transfer was ended from inside it.
enum class AbortReason
{
    // A reason is recorded only over kNone, so the first one stays even when ending the transfer
    // makes later callbacks fail as well.
    kNone,
    kTimedOut,
    kBodyFailed,
    // An answer the session does not take; the transfer's refusal holds its error.
    kRefused,
};
}

// A name given twice keeps the place and spelling of its first field and the value of its last:
// "A: 1" then "a: 2" leaves "A: 2". Unlike a response's fields, the values are not joined.
void URLRequest::SetAllHTTPHeaderFields(const HTTPHeaderFields& fields)
{
    m_Headers.clear();
    FieldIndex index;
    for (const auto& [name, value] : fields)
        *index.FindOrAdd(m_Headers, name).first = value;
}

void URLRequest::SetValueForHTTPHeaderField(const std::string& name, const std::string& value)
{
    const auto found = FindField(m_Headers, name);
    if (found != m_Headers.end())
        found->second = value;
    else
        m_Headers.emplace_back(name, value);
}

// The result points into the request's own list, so use it before the headers change again; null
// when the field is absent.
const std::string* URLRequest::GetValueForHTTPHeaderField(const std::string& name) const
{
    for (const auto& field : m_Headers)
        if (SameName(field.first, name))
            return &field.second;
    return nullptr;
}

size_t URLData::GetLength() const
{
    size_t length = 0;
    for (const Range& range : m_Ranges)
        length += range.count;
    return length;
}

// The default methods answer before they return, so a delegate that does not override them never
// makes the transfer wait.
void URLSessionDelegate::DidReceiveResponse(URLSession&, URLSessionTask&, const URLResponse&,
                                            std::function<void(URLSessionResponseDisposition)> completionHandler)
{
    completionHandler(URLSessionResponseDisposition::kAllow);
}

void URLSessionDelegate::DidReceiveData(URLSession&, URLSessionTask&, const URLData&) {}

void URLSessionDelegate::WillPerformHTTPRedirection(URLSession&, URLSessionTask&, const HTTPURLResponse&, const URLRequest&,
                                                    std::function<void(std::shared_ptr<URLRequest>)> completionHandler)
{
    completionHandler(nullptr);
}

// Default handling leaves the decision to the result of the trust evaluation in
// VerifyServerCertificate.
void URLSessionDelegate::DidReceiveChallenge(
    URLSession&, URLSessionTask&, const URLAuthenticationChallenge&,
    std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completionHandler)
{
    completionHandler(URLSessionAuthChallengeDisposition::kPerformDefaultHandling, nullptr);
}

void URLSessionDelegate::DidCompleteWithError(URLSession&, URLSessionTask&, const URLError*) {}

// The session's live tasks and its task numbers.
struct URLSession::Tasks
{
    // Guards both the list and the counter. The list holds a task from its creation until
    // CompleteTransfer removes it, so a task runs to its end even if the caller lets go of it.
    std::mutex mutex;
    std::vector<std::shared_ptr<URLSessionTask>> live;
    uint64_t nextIdentifier = 1;
};

struct URLSessionTask::Transfer
{
    // Weak because the session's task list owns the task that owns this transfer; a strong
    // reference would close a ring. While the transfer runs, the queued operation holds the
    // session instead.
    std::weak_ptr<URLSession> session;
    std::shared_ptr<URLSession::Tasks> tasks;
    uint64_t identifier = 0;
    URLRequest request;
    // Goes from suspended to running, to canceling if cancelled, and to completed. Resume and
    // Cancel change it by compare-and-exchange, so neither overwrites a step the other took first.
    std::atomic<URLSessionTaskState> state{URLSessionTaskState::kSuspended};
    // Resume and Cancel both exchange this to true, and the one that finds false queues the
    // transfer, so it is queued at most once.
    std::atomic<bool> started{false};
    std::atomic<int64_t> expectedToReceive{0};
    std::atomic<int64_t> received{0};

    // Used by the transfer's own thread only.
    URLSession* runningSession = nullptr;
    URLSessionTask* task = nullptr;
    CURL* easy = nullptr;
    std::string host;
    int port = 0;
    ResponseHead head;
    // Set once a final head was accepted, just before the delegate hears of it. Later header lines
    // are then taken as trailers, and a transfer that ends with this still false counts as failed.
    bool responseDelivered = false;
    double timeout = 0.0;
    // Seconds on the steady clock, so a change of the system time neither causes nor delays a
    // time-out.
    double lastActivity = 0.0;
    curl_off_t lastUploaded = 0;
    curl_off_t lastDownloaded = 0;
    AbortReason abortReason = AbortReason::kNone;
    URLError refusal;
    bool challengeCancelled = false;
    // The running transfer's multi handle, woken by a cancel from another thread.
    std::mutex wakeMutex;
    // Not null only while Perform loops. The mutex keeps the handle from being cleaned up while
    // Cancel wakes it.
    CURLM* multi = nullptr;
    // Zero until a certificate is refused. Kept here because curl's own result says only that the
    // verification failed, not whether a date was the cause.
    int trustFailureCode = 0;

    bool IsCanceling() const { return state.load() == URLSessionTaskState::kCanceling; }
    // Zero, negative, infinite and NaN intervals all mean that the transfer never times out for
    // idleness.
    bool HasTimeout() const { return timeout > 0.0 && std::isfinite(timeout); }
    // Whether no byte moved for the time-out; marks the transfer timed out.
    bool IdleTooLong()
    {
        // With a time-out of 60 and the last activity at second 100, the transfer is idle too long
        // from second 160 on.
        if (!HasTimeout() || Now() - lastActivity < timeout)
            return false;
        if (abortReason == AbortReason::kNone)
            abortReason = AbortReason::kTimedOut;
        return true;
    }
    // Ends the transfer with the error unless it already ends for another reason; false.
    bool Refuse(const URLError& error)
    {
        if (abortReason == AbortReason::kNone)
        {
            abortReason = AbortReason::kRefused;
            refusal = error;
        }
        return false;
    }
    // Waits for a completion handler's answer; none when the task is cancelled first.
    template<typename T>
    std::optional<T> Wait(PendingAnswer<T>& answer)
    {
        // Cancel does not notify this condition, so the wait wakes every 50 ms to look at the
        // state; a cancel is noticed about that late at most. An answer that is already there is
        // returned without waiting.
        std::unique_lock<std::mutex> lock(answer.mutex);
        while (!answer.value && !IsCanceling())
            answer.given.wait_for(lock, std::chrono::milliseconds(50));
        return answer.value;
    }
};

namespace
{
// The task is marked completed and leaves the list before the delegate is told, so the delegate
// sees it finished. The lock is released by then, because the delegate may create a task, which
// takes the same mutex. The caller must hold its own reference to the task, since the list's may
// be the last other one.
void CompleteTransfer(URLSession& session, URLSessionTask& task, URLSessionTask::Transfer& t, const URLError* error)
{
    if (const auto& body = t.request.GetHTTPBodyStream())
        body->Close();
    t.state = URLSessionTaskState::kCompleted;
    {
        std::lock_guard<std::mutex> lock(t.tasks->mutex);
        auto& live = t.tasks->live;
        live.erase(std::remove_if(live.begin(), live.end(), [&](const auto& other) { return other.get() == &task; }), live.end());
    }
    session.GetDelegate().DidCompleteWithError(session, task, error);
}

// The end of a header block: hands a final response to the delegate (a redirect first as a
// redirect). False ends the transfer.
bool DeliverResponse(URLSessionTask::Transfer& t)
{
    // An interim status such as 103 returns true, so curl reads on to the next head; a refused
    // head records its error before false ends the transfer.
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    const ResponseHead::Answer kind = t.head.Finish(status);
    if (kind == ResponseHead::Answer::kInterim)
        return true;
    if (kind == ResponseHead::Answer::kRefused)
        return t.Refuse(t.head.GetRefusal());
    URLSession& session = *t.runningSession;
    HTTPURLResponse response;
    char* effectiveURL = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effectiveURL);
    response.url = effectiveURL != nullptr ? effectiveURL : t.request.GetURL();
    response.statusCode = static_cast<int>(status);
    // Moving the fields out leaves the body length as it is, so it can still be read on the next
    // line.
    response.allHeaderFields = t.head.TakeFields();
    response.expectedContentLength = t.head.GetContentLength();
    t.expectedToReceive = response.expectedContentLength;
    t.responseDelivered = true;

    const auto location = FindField(response.allHeaderFields, "Location");
    if (IsRedirectStatus(status) && location != response.allHeaderFields.end())
    {
        URLRequest next = t.request;
        char* redirectURL = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &redirectURL);
        // curl resolves a relative location against the current URL; the raw field serves when
        // curl has no such URL to give.
        next.SetURL(redirectURL != nullptr ? redirectURL : location->second);
        // A 303 becomes a GET whatever the method was, a 301 or 302 only after a POST. So a POST
        // answered with 302 is proposed as a GET without a body, while a PUT answered with 302 or
        // a POST answered with 307 keeps its method and body.
        if (status == 303 || ((status == 301 || status == 302) && t.request.GetHTTPMethod() == "POST"))
        {
            next.SetHTTPMethod("GET");
            next.SetHTTPBodyStream(nullptr);
        }
        auto answer = std::make_shared<PendingAnswer<std::shared_ptr<URLRequest>>>();
        session.GetDelegate().WillPerformHTTPRedirection(session, *t.task, response, next, AnswerHandler(answer));
        // Holds the transfer until the delegate has answered or the task is cancelled. The
        // redirect's own response then goes on to DidReceiveResponse like any other.
        t.Wait(*answer);
        if (t.IsCanceling())
            return false;
    }
    auto answer = std::make_shared<PendingAnswer<URLSessionResponseDisposition>>();
    session.GetDelegate().DidReceiveResponse(session, *t.task, response, AnswerHandler(answer));
    // Empty when the task was cancelled before an answer came; that compares unequal to kCancel,
    // and the state check at the end returns false.
    const auto disposition = t.Wait(*answer);
    if (disposition == URLSessionResponseDisposition::kCancel)
        t.task->Cancel();
    return !t.IsCanceling();
}

// Returning less than the length makes curl end the transfer. curl cannot say why, so the reason
// must be in the task's state or in abortReason before 0 is returned.
size_t OnHeaderLine(char* bytes, size_t size, size_t count, void* userData)
{
    auto& t = *static_cast<URLSessionTask::Transfer*>(userData);
    const size_t length = size * count;
    t.lastActivity = Now();
    if (t.IsCanceling())
        return 0;
    // Trailers after the body are not part of the response.
    if (t.responseDelivered)
        return length;
    switch (t.head.Add(bytes, length))
    {
        case ResponseHead::Line::kMore: return length;
        case ResponseHead::Line::kEnd: return DeliverResponse(t) ? length : 0;
        case ResponseHead::Line::kRefused: break;
    }
    t.Refuse(t.head.GetRefusal());
    return 0;
}

size_t OnBodyBytes(char* bytes, size_t size, size_t count, void* userData)
{
    auto& t = *static_cast<URLSessionTask::Transfer*>(userData);
    const size_t length = size * count;
    t.lastActivity = Now();
    if (t.IsCanceling())
        return 0;
    // The count is of decoded bytes, so that a small compressed body cannot grow past the cap.
    if (t.received + static_cast<int64_t>(length) > kURLSessionMaximumDownloadLength)
    {
        t.Refuse({kURLErrorDataLengthExceedsMaximum, "the resource exceeds the maximum download size"});
        return 0;
    }
    t.received += static_cast<int64_t>(length);
    URLSession& session = *t.runningSession;
    // The bytes lie in curl's buffer, which is valid during this call only.
    session.GetDelegate().DidReceiveData(session, *t.task, URLData({{reinterpret_cast<const uint8_t*>(bytes), length}}));
    // The delegate may have cancelled the task inside the call above, so the state is read again.
    return t.IsCanceling() ? 0 : length;
}

// Waits inside curl's callback until the body has bytes. Perform's loop stands still meanwhile, so
// the cancel and the time-out have to be checked here as well.
size_t OnReadBody(char* buffer, size_t size, size_t count, void* userData)
{
    auto& t = *static_cast<URLSessionTask::Transfer*>(userData);
    InputStream& body = *t.request.GetHTTPBodyStream();
    for (;;)
    {
        if (t.IsCanceling() || t.IdleTooLong())
            return CURL_READFUNC_ABORT;
        const long read = body.Read(reinterpret_cast<uint8_t*>(buffer), size * count);
        if (read > 0)
        {
            t.lastActivity = Now();
            return static_cast<size_t>(read);
        }
        // Zero tells curl that the body is complete.
        if (read == 0)
            return 0;
        if (read != InputStream::kWouldBlock)
        {
            if (t.abortReason == AbortReason::kNone)
                t.abortReason = AbortReason::kBodyFailed;
            return CURL_READFUNC_ABORT;
        }
        // Waits until the time-out is due, but at most a quarter of a second, so that a cancel is
        // noticed. With a time-out of 10 and 9.9 seconds idle it waits 0.1 seconds, and the next
        // pass times out.
        const double wait = t.HasTimeout() ? std::max(0.0, t.lastActivity + t.timeout - Now()) : 0.25;
        body.WaitForBytesAvailable(std::min(wait, 0.25));
    }
}

// curl calls this also when nothing moves, so only changed totals count as activity. This notices
// compressed bytes that arrived but have not yet given any decoded ones. A result other than zero
// ends the transfer.
int OnProgress(void* userData, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto& t = *static_cast<URLSessionTask::Transfer*>(userData);
    if (downloaded != t.lastDownloaded || uploaded != t.lastUploaded)
    {
        t.lastDownloaded = downloaded;
        t.lastUploaded = uploaded;
        t.lastActivity = Now();
    }
    return t.IsCanceling() || t.IdleTooLong() ? 1 : 0;
}

// The chain the server sent, leaf first.
std::vector<std::shared_ptr<SecCertificate>> PeerChain(X509_STORE_CTX* context)
{
    std::vector<std::shared_ptr<SecCertificate>> chain;
    const auto add = [&](X509* certificate) {
        // The first call gives the size, the second writes the bytes. It also moves the pointer it
        // is given, hence the separate out. A certificate that cannot be encoded or parsed is left
        // out of the chain.
        const int length = i2d_X509(certificate, nullptr);
        if (length <= 0)
            return;
        std::vector<uint8_t> der(static_cast<size_t>(length));
        unsigned char* out = der.data();
        i2d_X509(certificate, &out);
        if (auto parsed = SecCertificate::CreateWithData(der.data(), der.size()))
            chain.push_back(std::move(parsed));
    };
    if (X509* leaf = X509_STORE_CTX_get0_cert(context))
        add(leaf);
    // The server's list usually holds the leaf too, so the certificate equal to it is skipped;
    // otherwise it would stand in the chain twice. The context keeps ownership of these
    // certificates.
    if (STACK_OF(X509)* untrusted = X509_STORE_CTX_get0_untrusted(context))
        for (int i = 0; i < sk_X509_num(untrusted); ++i)
            if (X509_cmp(sk_X509_value(untrusted, i), X509_STORE_CTX_get0_cert(context)) != 0)
                add(sk_X509_value(untrusted, i));
    return chain;
}

// Evaluates the server's chain against the trust store and the request's host, then lets the
// delegate decide through a server-trust challenge. Replaces OpenSSL's own verification, which
// it runs in full.
int VerifyServerCertificate(X509_STORE_CTX* context, void* userData)
{
    auto& t = *static_cast<URLSessionTask::Transfer*>(userData);
    auto trust = SecTrust::CreateWithCertificates(PeerChain(context), SecPolicyCreateSSL(t.host));
    // Without a trust object there is nothing to put in a challenge, so the certificate is refused
    // without asking the delegate.
    if (trust == nullptr)
    {
        t.trustFailureCode = kURLErrorServerCertificateUntrusted;
        X509_STORE_CTX_set_error(context, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
    SecTrustResultType result = SecTrustResultType::kOtherError;
    // An evaluation that could not be carried out counts as a failure, which default handling then
    // refuses.
    if (!trust->Evaluate(result))
        result = SecTrustResultType::kOtherError;
    const std::vector<int> errors = trust->GetTrustErrors();

    URLAuthenticationChallenge challenge;
    challenge.protectionSpace.host = t.host;
    challenge.protectionSpace.port = t.port;
    challenge.protectionSpace.authenticationMethod = kURLAuthenticationMethodServerTrust;
    challenge.protectionSpace.serverTrust = trust;
    using Answer = std::pair<URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>>;
    auto answer = std::make_shared<PendingAnswer<Answer>>();
    URLSession& session = *t.runningSession;
    session.GetDelegate().DidReceiveChallenge(
        session, *t.task, challenge, [answer](URLSessionAuthChallengeDisposition disposition, std::shared_ptr<URLCredential> credential) {
            AnswerHandler(answer)(Answer{disposition, std::move(credential)});
        });
    // The TLS handshake stands still during this wait. A cancel leaves the answer empty, and the
    // certificate is refused.
    const std::optional<Answer> given = t.Wait(*answer);
    bool accepted = false;
    // A credential counts only when it carries the very trust object of this challenge; with it
    // the delegate can accept a chain whose evaluation failed. A disposition other than these two
    // follows the evaluation's result.
    if (given && given->first == URLSessionAuthChallengeDisposition::kUseCredential)
        accepted = given->second != nullptr && given->second->trust == trust;
    else if (given && given->first == URLSessionAuthChallengeDisposition::kCancelAuthenticationChallenge)
        t.challengeCancelled = true;
    else if (given)
        accepted = result == SecTrustResultType::kProceed || result == SecTrustResultType::kUnspecified;
    if (accepted)
    {
        // OpenSSL keeps this error as the connection's verify result, so a failure left over from
        // the evaluation has to be cleared along with the acceptance.
        X509_STORE_CTX_set_error(context, X509_V_OK);
        return 1;
    }
    t.trustFailureCode = URLErrorCodeForTrustErrors(errors);
    // A refusal must not leave the result at OK; an error already set is more exact and stays.
    if (X509_STORE_CTX_get_error(context) == X509_V_OK)
        X509_STORE_CTX_set_error(context, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

// curl calls this for a new TLS context before the handshake, so the callback is in place when the
// server's certificate arrives.
CURLcode OnTLSContext(CURL*, void* tlsContext, void* userData)
{
    auto* context = static_cast<SSL_CTX*>(tlsContext);
    SSL_CTX_set_cert_verify_callback(context, VerifyServerCertificate, userData);
    return CURLE_OK;
}

// Fills in the host and port for the trust evaluation and the challenge. A URL that does not parse
// leaves them empty and zero; the transfer itself then reports the bad URL.
void ReadHost(URLSessionTask::Transfer& t)
{
    CURLU* url = curl_url();
    if (url == nullptr)
        return;
    if (curl_url_set(url, CURLUPART_URL, t.request.GetURL().c_str(), 0) == CURLUE_OK)
    {
        char* host = nullptr;
        if (curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK)
        {
            t.host = host;
            curl_free(host);
        }
        char* port = nullptr;
        // The flag yields the scheme's port when the URL names none: 443 for https.
        if (curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        {
            t.port = std::atoi(port);
            curl_free(port);
        }
    }
    curl_url_cleanup(url);
    // The URL form of an IPv6 address has brackets that are not part of the address: "[::1]"
    // becomes "::1".
    if (t.host.size() > 2 && t.host.front() == '[' && t.host.back() == ']')
        t.host = t.host.substr(1, t.host.size() - 2);
}

// Sets the transfer up; returns the header list the transfer owns.
curl_slist* Configure(URLSessionTask::Transfer& t)
{
    CURL* easy = t.easy;
    const URLRequest& request = t.request;
    // curl copies the strings it is given here, but not the header list or the error buffer, which
    // have to outlive the transfer.
    curl_easy_setopt(easy, CURLOPT_URL, request.GetURL().c_str());
    // Another scheme, such as file, fails as an unsupported protocol before any request goes out,
    // which becomes kURLErrorUnsupportedURL.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Transfers run on several worker threads, where curl must not use signals for its time-outs.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A redirect has to end up in DeliverResponse, where the delegate hears of it, instead of
    // being followed by curl.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // curl compares the host name with the certificate itself as well, also after the delegate has
    // accepted the chain.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, OnTLSContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    // Progress calls are off by default; without this OnProgress would not run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    // Rounded up because 0 would select curl's default: 0.0004 seconds becomes 1 ms. The upper
    // bound keeps the number within a 32-bit long.
    if (t.HasTimeout())
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(std::ceil(t.timeout * 1000.0), 1e9)));

    const std::string& method = request.GetHTTPMethod();
    const bool hasBody = request.GetHTTPBodyStream() != nullptr;
    // A HEAD request needs the no-body option, since with the method name alone curl would wait
    // for a body. A GET with a body needs its name set, because an upload is otherwise sent as
    // PUT.
    if (method == "HEAD")
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (method != "GET" || hasBody)
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());

    curl_slist* headers = nullptr;
    int64_t bodyLength = -1;
    for (const auto& [name, value] : request.GetAllHTTPHeaderFields())
    {
        // A streamed body's length is the transfer's to send; its own field would come twice.
        if (hasBody && SameName(name, "Content-Length"))
        {
            bodyLength = std::strtoll(value.c_str(), nullptr, 10);
            continue;
        }
        // A line break would end the field and start another of the sender's making.
        if ((name + value).find_first_of("\r\n") != std::string::npos || name.find(':') != std::string::npos)
            continue;
        // curl takes "Name;" as a field with an empty value, whereas "Name:" would remove the
        // field.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        headers = curl_slist_append(headers, line.c_str());
    }
    if (hasBody)
    {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, OnReadBody);
        curl_easy_setopt(easy, CURLOPT_READDATA, &t);
        // Without a size curl sends the body in chunks over HTTP/1.1. A Transfer-Encoding field of
        // the request also leaves the size unset, so that the two do not contradict each other.
        if (bodyLength >= 0 && request.GetValueForHTTPHeaderField("Transfer-Encoding") == nullptr)
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bodyLength));
        // The platform sends no "Expect: 100-continue".
        headers = curl_slist_append(headers, "Expect:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    return headers;
}

// Runs the transfer to its end. Between passes it waits for the connection at most until the
// idle time-out is due (and at most a second), and a cancel wakes it at once.
CURLcode Perform(URLSessionTask::Transfer& t)
{
    CURLM* multi = curl_multi_init();
    if (multi == nullptr || curl_multi_add_handle(multi, t.easy) != CURLM_OK)
    {
        curl_multi_cleanup(multi);
        return CURLE_OUT_OF_MEMORY;
    }
    {
        // Held just for the assignment, not while curl runs: a delegate called from inside a curl
        // callback may call Cancel, which takes this mutex on the same thread.
        std::lock_guard<std::mutex> lock(t.wakeMutex);
        t.multi = multi;
    }
    // Stands when the loop ends on a cancel or time-out, where curl has no result to give;
    // TransferError finds the actual reason.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;)
    {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
        {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        // The multi handle has a single transfer, so none running means that it ended and its
        // result is waiting in the message queue.
        if (running == 0)
        {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            break;
        }
        if (t.IsCanceling() || t.IdleTooLong())
            break;
        // With a time-out of 60, 10 seconds idle gives a wait of one second and 59.5 seconds idle
        // gives 500 ms. Rounding up avoids polls of 0 ms just before the time-out is due.
        const double wait = t.HasTimeout() ? std::clamp(t.lastActivity + t.timeout - Now(), 0.0, 1.0) : 1.0;
        // A wake-up sent before this call makes it return at once, so a cancel between the check
        // above and the poll is not lost.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::ceil(wait * 1000.0)), nullptr);
    }
    {
        // Must come before the clean-up: from here on Cancel finds null and no longer touches the
        // handle.
        std::lock_guard<std::mutex> lock(t.wakeMutex);
        t.multi = nullptr;
    }
    curl_multi_remove_handle(multi, t.easy);
    curl_multi_cleanup(multi);
    return result;
}

// Whether the request went out and the head of its final response was not read yet.
bool ReadingHead(URLSessionTask::Transfer& t)
{
    // Stays 0 when the transfer failed earlier, for example while connecting, so such errors are
    // not blamed on the answer.
    long requestSize = 0;
    curl_easy_getinfo(t.easy, CURLINFO_REQUEST_SIZE, &requestSize);
    return requestSize > 0 && !t.responseDelivered;
}

// The error a failed transfer completes with; called before the transfer is released.
URLError TransferError(URLSessionTask::Transfer& t, CURLcode result, const char* errorText)
{
    // The session's own reasons come before curl's result, which for them is just a general code.
    // A cancel is tested before a failed body because Cancel closes the body, and a read that
    // fails from that should still count as a cancellation.
    if (t.abortReason == AbortReason::kTimedOut)
        return {kURLErrorTimedOut, "the request timed out"};
    if (t.abortReason == AbortReason::kRefused)
        return t.refusal;
    if (t.challengeCancelled || t.IsCanceling())
        return {kURLErrorCancelled, "cancelled"};
    if (t.abortReason == AbortReason::kBodyFailed)
        return {kURLErrorUnknown, "the request body stream failed"};
    if (t.trustFailureCode != 0 && (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CONNECT_ERROR))
        return {t.trustFailureCode, errorText};
    // curl reports a header line longer than its line buffer as out of memory.
    if (ReadingHead(t) && result == CURLE_OUT_OF_MEMORY)
        return {kURLErrorCannotParseResponse, ResponseHead::kTooLarge};
    // Once the request went out, an unsupported protocol is the answer's: a status line curl
    // does not read (a status below 100, an unknown version).
    if (ReadingHead(t) && result == CURLE_UNSUPPORTED_PROTOCOL)
        return {kURLErrorBadServerResponse, errorText[0] != '\0' ? errorText : "bad server response"};
    return {URLErrorCodeForCurlResult(result), errorText[0] != '\0' ? errorText : curl_easy_strerror(result)};
}

void RunTransfer(URLSession& session, URLSessionTask& task, URLSessionTask::Transfer& t)
{
    // Covers a task cancelled before it started or while it waited in the queue: it completes
    // without a connection being made.
    if (t.IsCanceling())
    {
        const URLError cancelled{kURLErrorCancelled, "cancelled"};
        CompleteTransfer(session, task, t, &cancelled);
        return;
    }
    // Workers can get here at the same time, and curl's global set-up has to happen once, before
    // the first handle.
    static std::once_flag s_CurlInitialized;
    std::call_once(s_CurlInitialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    t.easy = curl_easy_init();
    if (t.easy == nullptr)
    {
        const URLError failed{kURLErrorUnknown, "cannot create a transfer"};
        CompleteTransfer(session, task, t, &failed);
        return;
    }
    // Plain pointers suffice, since the queued operation holds the session and the task until this
    // function returns.
    t.runningSession = &session;
    t.task = &task;
    t.timeout = t.request.GetTimeoutInterval();
    // The idle time starts here, so time spent waiting in the queue does not count.
    t.lastActivity = Now();
    ReadHost(t);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(t.easy, CURLOPT_ERRORBUFFER, errorText);
    curl_slist* headers = Configure(t);
    const CURLcode result = Perform(t);
    // Worked out before the clean-up because it still asks the handle for details. A cancel that
    // comes after curl ended well does not make the task fail.
    URLError error = result == CURLE_OK ? URLError{0, {}} : TransferError(t, result, errorText);
    // curl ends an answer cut inside its head (a status line and the close) without an error: no
    // response was delivered, so it is no HTTP response.
    const bool failed = result != CURLE_OK || !t.responseDelivered;
    if (result == CURLE_OK && !t.responseDelivered)
        error = {kURLErrorBadServerResponse, "bad server response: the answer ended inside its head"};
    // The handle refers to the header list and the error buffer, so it goes first.
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    curl_slist_free_all(headers);
    CompleteTransfer(session, task, t, failed ? &error : nullptr);
}
}

URLSessionTask::URLSessionTask(std::unique_ptr<Transfer> transfer)
    : m_Transfer(std::move(transfer))
{
}

// Defined here, where Transfer is a complete type, as deleting it requires.
URLSessionTask::~URLSessionTask() = default;

uint64_t URLSessionTask::GetTaskIdentifier() const
{
    return m_Transfer->identifier;
}

URLSessionTaskState URLSessionTask::GetState() const
{
    return m_Transfer->state.load();
}

const URLRequest& URLSessionTask::GetOriginalRequest() const
{
    return m_Transfer->request;
}

// 0 until a final response arrives, then its announced length, or -1 when it announces none.
int64_t URLSessionTask::GetCountOfBytesExpectedToReceive() const
{
    return m_Transfer->expectedToReceive.load();
}

// Counts decoded bytes, so for a compressed body it can exceed the expected count.
int64_t URLSessionTask::GetCountOfBytesReceived() const
{
    return m_Transfer->received.load();
}

namespace
{
// Runs the task's one transfer on the delegate queue.
void ScheduleTransfer(URLSessionTask& task, URLSessionTask::Transfer& t)
{
    std::shared_ptr<URLSession> session = t.session.lock();
    if (!session)
        return;
    // The operation keeps the task alive through this reference, and with it the transfer it
    // captures by reference.
    std::shared_ptr<URLSessionTask> self = task.shared_from_this();
    // When no worker could be had, the task completes with an error right here, on the thread that
    // called Resume or Cancel.
    if (!session->GetDelegateQueue().AddOperation([session, self, &t] { RunTransfer(*session, *self, t); }))
    {
        const URLError failed{kURLErrorUnknown, "no worker thread for the task"};
        CompleteTransfer(*session, task, t, &failed);
    }
}
}

void URLSessionTask::Resume()
{
    Transfer& t = *m_Transfer;
    if (t.started.exchange(true))
        return;
    // The exchange fails if a cancel came first, and the state stays canceling. The transfer is
    // still queued, and RunTransfer completes it as cancelled.
    URLSessionTaskState suspended = URLSessionTaskState::kSuspended;
    t.state.compare_exchange_strong(suspended, URLSessionTaskState::kRunning);
    ScheduleTransfer(*this, t);
}

// Asks for the end and returns; the delegate hears of it when the transfer completes. Calls after
// the first, or on a completed task, do nothing.
void URLSessionTask::Cancel()
{
    Transfer& t = *m_Transfer;
    URLSessionTaskState state = t.state.load();
    do
    {
        // A failed exchange reloads the state, so this test runs again on the new value, for
        // example when the transfer completed in between.
        if (state != URLSessionTaskState::kRunning && state != URLSessionTaskState::kSuspended)
            return;
    } while (!t.state.compare_exchange_weak(state, URLSessionTaskState::kCanceling));
    // Wakes a transfer waiting for the connection or for body bytes, and the body's writer.
    {
        std::lock_guard<std::mutex> lock(t.wakeMutex);
        if (t.multi != nullptr)
            curl_multi_wakeup(t.multi);
    }
    if (const auto& body = t.request.GetHTTPBodyStream())
        body->Close();
    // A task that was not resumed is queued as well, so that the delegate still gets its
    // completion, with the cancelled error.
    if (!t.started.exchange(true))
        ScheduleTransfer(*this, t);
}

URLSession::URLSession(std::shared_ptr<URLSessionDelegate> delegate, std::shared_ptr<OperationQueue> delegateQueue)
    : m_Delegate(std::move(delegate))
    , m_DelegateQueue(std::move(delegateQueue))
    , m_Tasks(std::make_shared<Tasks>())
{
}

URLSession::~URLSession() = default;

std::shared_ptr<URLSession> URLSession::Create(const URLSessionConfiguration&, std::shared_ptr<URLSessionDelegate> delegate,
                                               std::shared_ptr<OperationQueue> delegateQueue)
{
    // The base class answers each call with its default, so the transfer need not test for a
    // missing delegate.
    if (!delegate)
        delegate = std::make_shared<URLSessionDelegate>();
    if (!delegateQueue)
        delegateQueue = std::make_shared<OperationQueue>("URLSession");
    // The session has to be owned by a shared pointer, because each task takes a weak reference to
    // it from weak_from_this.
    return std::shared_ptr<URLSession>(new URLSession(std::move(delegate), std::move(delegateQueue)));
}

std::shared_ptr<URLSessionTask> URLSession::DataTaskWithRequest(const URLRequest& request)
{
    auto transfer = std::make_unique<URLSessionTask::Transfer>();
    transfer->session = weak_from_this();
    transfer->tasks = m_Tasks;
    // The task works on its own copy, so setting another URL or header on the caller's request
    // later does not affect it.
    transfer->request = request;
    // Numbering and listing happen under one lock, so the list is in order of the task numbers,
    // which start at 1. Nothing runs yet: the task stays suspended until Resume or Cancel.
    std::lock_guard<std::mutex> lock(m_Tasks->mutex);
    transfer->identifier = m_Tasks->nextIdentifier++;
    std::shared_ptr<URLSessionTask> task(new URLSessionTask(std::move(transfer)));
    m_Tasks->live.push_back(task);
    return task;
}

void URLSession::GetAllTasks(std::function<void(std::vector<std::shared_ptr<URLSessionTask>>)> completionHandler)
{
    std::vector<std::shared_ptr<URLSessionTask>> live;
    {
        std::lock_guard<std::mutex> lock(m_Tasks->mutex);
        // Copied under the lock and handed over outside it, so the handler may create or cancel
        // tasks. By the time it runs, some of these tasks may have completed.
        live = m_Tasks->live;
    }
    m_DelegateQueue->AddOperation([handler = std::move(completionHandler), live = std::move(live)] { handler(live); });
}
