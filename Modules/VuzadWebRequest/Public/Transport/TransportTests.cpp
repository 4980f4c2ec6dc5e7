// The transports under the request: local files, the server certificate's checks and the
// challenge a certificate handler answers, replies the session does not take, and the platform
// error mapping.
#include <gtest/gtest.h>
#include <string>
#include "Modules/TLS/TLSInterface.h"
#include "Modules/VuzadWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/VuzadWebRequest/Public/Transport/TransportVFS.h"
#include "Modules/VuzadWebRequest/Public/Transport/TransportiPhone.h"
#include "Modules/VuzadWebRequest/Public/WebRequestTestSupport.h"

using namespace webrequest_test;
using urlsession_test::LoopbackServers;

namespace
{
using WebRequestTransportTest = WebRequestTest;

std::string Pattern(size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}
}

// ---- Local files --------------------------------------------------------------------------------

TEST(WebRequestFileUrl, OnlyTheLocalHostIsLocal)
{
    const std::pair<const char*, bool> cases[] = {
        {"file:///tmp/a", true},
        {"FILE:///tmp/a", true},
        {"file://localhost/tmp/a", true},
        {"file://LocalHost/tmp/a", true},
        {"file://127.0.0.1/tmp/a", true},
        {"file://otherhost/tmp/a", false},
        {"file:////tmp/a", false},
        {"http://localhost/tmp/a", false},
        {"file:/tmp/a", false},
    };
    for (const auto& [url, local] : cases)
        EXPECT_EQ(local, IsLocalFileUrl(url)) << url;
    EXPECT_EQ("/tmp/a%20b", FileUrlToPath("file://LOCALHOST/tmp/a%20b"));
    EXPECT_EQ("/tmp/a", FileUrlToPath("file://127.0.0.1/tmp/a"));
    EXPECT_EQ("/tmp/a", FileUrlToPath("/tmp/a"));
}

TEST_F(WebRequestTransportTest, LocalFilesAreReadAndOnlyWithGetFromTheLocalHost)
{
    urlsession_test::TempFolder folder;
    const std::string content = Pattern(100000);
    ASSERT_TRUE(urlsession_test::WriteFile(folder.File("page.bin"), content));
    const std::string path = folder.File("page.bin");
    struct Case
    {
        std::string url;
        int32_t method;
        size_t refuseAfter;
        int64_t error;
        VuzadWebRequest::State state;
        int64_t status;
        size_t bodyLength;
    };
    const Case cases[] = {
        {"file://" + path, kWebRequestGet, SIZE_MAX, 0, VuzadWebRequest::kStateDone, 200, content.size()},
        {"file://localhost" + path, kWebRequestGet, SIZE_MAX, 0, VuzadWebRequest::kStateDone, 200, content.size()},
        {"file://LocalHost" + path, kWebRequestGet, SIZE_MAX, 0, VuzadWebRequest::kStateDone, 200, content.size()},
        {"file://127.0.0.1" + path, kWebRequestGet, SIZE_MAX, 0, VuzadWebRequest::kStateDone, 200, content.size()},
        {"file://" + folder.File("missing.bin"), kWebRequestGet, SIZE_MAX, kWebErrorHTTPError, VuzadWebRequest::kStateHTTPError, 404, 0},
        {"file://" + path, kWebRequestPost, SIZE_MAX, kWebErrorInvalidMethod, VuzadWebRequest::kStateNetworkError, 0, 0},
        // A handler that stops taking bytes ends the read.
        {"file://" + path, kWebRequestGet, 40000, kWebErrorAborted, VuzadWebRequest::kStateNetworkError, 200, 40000},
        // Another host goes to the network transport, which takes only http and https.
        {"file://otherhost" + path, kWebRequestGet, SIZE_MAX, kWebErrorUnknown, VuzadWebRequest::kStateNetworkError, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url + " " + std::to_string(c.method));
        SentRequest sent;
        Prepare(sent, c.url, c.method);
        sent.handler->RefuseAfter(c.refuseAfter);
        SendAndWait(sent);
        EXPECT_EQ(c.error, sent.request->GetError());
        EXPECT_EQ(c.state, sent.request->GetState());
        EXPECT_EQ(c.status, sent.request->GetResponseCode());
        ASSERT_EQ(c.bodyLength, sent.handler->GetDataLength());
        EXPECT_EQ(content.substr(0, c.bodyLength), sent.handler->Body());
        EXPECT_EQ(c.error == 0 ? 1 : 0, sent.handler->completions.load());
    }
}

TEST_F(WebRequestTransportTest, AFullBufferEndsAFileReadWithItsOwnError)
{
    urlsession_test::TempFolder folder;
    ASSERT_TRUE(urlsession_test::WriteFile(folder.File("big.bin"), Pattern(5000)));
    SentRequest sent;
    Prepare(sent, "file://" + folder.File("big.bin"));
    sent.handler->SetLimit(1000);
    SendAndWait(sent);
    EXPECT_EQ(kWebErrorOutOfMemory, sent.request->GetError());
    EXPECT_EQ(VuzadWebRequest::kStateNetworkError, sent.request->GetState());
}

// ---- Server certificates ------------------------------------------------------------------------

namespace
{
// Records the chain it is shown (the leaf's DER, through the TLS layer) and answers as told.
class RecordingCertificateHandler final : public CertificateHandler
{
public:
    explicit RecordingCertificateHandler(bool accept)
        : m_Accept(accept)
    {
    }
    bool ValidateCertificate(TLSCertificateListRef chain) override
    {
        const TLSInterface& tls = GetTLSInterface();
        TLSErrorState state = tls.CreateErrorState();
        TLSCertificateRef leaf = tls.GetCertificateAt(chain, 0, &state);
        uint8_t der[8192];
        const size_t length = tls.ExportCertificateDer(leaf, der, sizeof(der), &state);
        if (state.code == kTLSErrorNone)
            shownLeaf.assign(reinterpret_cast<const char*>(der), length);
        ++calls;
        return m_Accept;
    }
    std::atomic<int> calls{0};
    std::string shownLeaf;

private:
    bool m_Accept;
};

// The DER bytes of a PEM certificate file, through the TLS layer.
std::string LeafDer(const std::string& pemPath)
{
    const std::string pem = urlsession_test::ReadFile(pemPath);
    const TLSInterface& tls = GetTLSInterface();
    TLSErrorState state = tls.CreateErrorState();
    TLSCertificateList* list = tls.CreateCertificateList(&state);
    tls.AppendCertificatePem(list, pem.data(), pem.size(), &state);
    uint8_t der[8192];
    const size_t length =
        tls.ExportCertificateDer(tls.GetCertificateAt(tls.GetCertificateListRef(list, &state), 0, &state), der, sizeof(der), &state);
    tls.FreeCertificateList(list);
    return state.code == kTLSErrorNone ? std::string(reinterpret_cast<const char*>(der), length) : std::string();
}
}

TEST_F(WebRequestTransportTest, OnlyAGoodLeafIsAcceptedWithoutACertificateHandler)
{
    const std::pair<size_t, int64_t> cases[] = {
        {LoopbackServers::kTrusted, 0},
        {LoopbackServers::kExpired, kWebErrorSSLCertificate},
        {LoopbackServers::kOtherHost, kWebErrorSSLCertificate},
        {LoopbackServers::kSelfSigned, kWebErrorSSLCertificate},
        {LoopbackServers::kClientOnly, kWebErrorSSLCertificate},
    };
    for (const auto& [listener, error] : cases)
    {
        SCOPED_TRACE(listener);
        SentRequest sent;
        Prepare(sent, ServerURL("/bytes?n=5", listener, "https"));
        SendAndWait(sent);
        EXPECT_EQ(error, sent.request->GetError());
        EXPECT_EQ(error == 0 ? VuzadWebRequest::kStateDone : VuzadWebRequest::kStateNetworkError, sent.request->GetState());
        EXPECT_EQ(error == 0 ? 5u : 0u, sent.handler->GetDataLength());
    }
}

TEST_F(WebRequestTransportTest, ACertificateHandlerSeesTheLeafAndItsNoEndsTheRequest)
{
    struct Case
    {
        size_t listener;
        const char* leaf;
        bool accept;
        int64_t error;
    };
    const Case cases[] = {
        {LoopbackServers::kTrusted, "trusted", false, kWebErrorAborted},
        {LoopbackServers::kTrusted, "trusted", true, 0},
        // A recoverable failure is the handler's to judge; its no ends the request.
        {LoopbackServers::kSelfSigned, "selfsigned", false, kWebErrorAborted},
        {LoopbackServers::kSelfSigned, "selfsigned", true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.leaf) + (c.accept ? " yes" : " no"));
        SentRequest sent;
        Prepare(sent, ServerURL("/bytes?n=5", c.listener, "https"));
        RecordingCertificateHandler* judge = VZ_NEW(RecordingCertificateHandler, kMemWebRequest)(c.accept);
        sent.request->SetCertificateHandler(judge);
        SendAndWait(sent);
        EXPECT_EQ(c.error, sent.request->GetError());
        EXPECT_EQ(1, judge->calls.load());
        EXPECT_EQ(LeafDer(Servers().certificates.PemPath(c.leaf)), judge->shownLeaf);
        EXPECT_EQ(c.accept ? 5u : 0u, sent.handler->GetDataLength());
        judge->Release();
    }
}

// ---- Replies the session does not take ----------------------------------------------------------

TEST_F(WebRequestTransportTest, BadRepliesEndOnceWithANetworkErrorWithinFiveSeconds)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n";
    struct Case
    {
        const char* label;
        std::string path;
        uint64_t timeoutMilliseconds;
        size_t bufferLimit;
        int64_t error;
    };
    const Case cases[] = {
        {"not HTTP", urlsession_test::RawAnswerPath("hello there\r\n\r\n"), 0, DownloadHandlerBuffer::kDefaultLimit, kWebErrorUnknown},
        {"a 300 KB head", "/fields?n=300&s=1000", 0, DownloadHandlerBuffer::kDefaultLimit, kWebErrorUnknown},
        {"broken chunks",
         urlsession_test::RawAnswerPath("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n"),
         0,
         DownloadHandlerBuffer::kDefaultLimit,
         kWebErrorCannotConnect},
        {"a huge length, closed after 1 KiB",
         urlsession_test::RawAnswerPath(head + std::string(1024, 'x')),
         0,
         DownloadHandlerBuffer::kDefaultLimit,
         kWebErrorCannotConnect},
        {"a negative length",
         urlsession_test::RawAnswerPath("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"),
         0,
         DownloadHandlerBuffer::kDefaultLimit,
         kWebErrorUnknown},
        {"past the buffer's limit", "/bytes?n=50000", 0, 1000, kWebErrorOutOfMemory},
        {"stalled", "/stall?s=10", 1000, DownloadHandlerBuffer::kDefaultLimit, kWebErrorTimeout},
        {"a byte every 0.3 s", "/trickle?ms=300&n=100", 2000, DownloadHandlerBuffer::kDefaultLimit, kWebErrorTimeout},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        SentRequest sent;
        Prepare(sent, ServerURL(c.path));
        sent.request->SetTimeoutMilliseconds(c.timeoutMilliseconds);
        sent.handler->SetLimit(c.bufferLimit);
        ASSERT_EQ(kWebErrorNone, sent.request->Send());
        EXPECT_LT(WaitUntilDone(*sent.request, 10.0), 5.0);
        EXPECT_EQ(c.error, sent.request->GetError());
        EXPECT_EQ(VuzadWebRequest::kStateNetworkError, sent.request->GetState());
        // The chain ended once: one abort of the handler, no completion.
        EXPECT_EQ(1, sent.handler->aborts.load());
        EXPECT_EQ(0, sent.handler->completions.load());
        EXPECT_LE(sent.handler->GetDataCapacity(), DownloadHandlerBuffer::kMaxReserveAhead);
        EXPECT_EQ(1u, sent.request->GetResponseCount());
    }
}

TEST(WebRequestPlatformErrors, PlatformCodesMapToWebErrors)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {-999, 17},  {-1001, 14}, {-72007, 14}, {-1002, 5},  {-1003, 7},  {-1004, 8},  {-1005, 8}, {-1007, 18}, {-1009, 38}, {-1010, 30}, {-1015, 26},
        {-1016, 26}, {-1102, 12}, {-1200, 16},  {-1201, 23}, {-1206, 23}, {-3003, 11}, {122, 27},  {300, 20},   {303, 32},   {305, 5},    {306, 6},
        {-1000, 2},  {-1006, 2},  {-1008, 2},   {-1011, 2},  {-1014, 2},  {-1017, 2},  {301, 2},   {302, 2},    {304, 2},    {0, 2},
    };
    for (const auto& [platform, web] : cases)
        EXPECT_EQ(web, TransportiPhone::MapPlatformError(platform)) << platform;
}

TEST(WebRequestPlatformTimeOut, MillisecondsRoundUpToWholeSecondsZeroKeepsThePlatformDefaultAndNoneStaysNone)
{
    const std::pair<uint64_t, uint64_t> cases[] = {
        {0, 0},
        {1, 1},
        {999, 1},
        {1000, 1},
        {1001, 2},
        {60000, 60},
        {UINT64_MAX, kNativeWebRequestNoTimeout},
        {UINT64_MAX - 1, UINT64_MAX / 1000 + 1},
    };
    for (const auto& [milliseconds, seconds] : cases)
        EXPECT_EQ(NativeWebRequestTimeoutSeconds(milliseconds), seconds) << milliseconds;
}
