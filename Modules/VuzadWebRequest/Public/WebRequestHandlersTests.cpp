/*
 * Drives the download and upload handlers directly, playing the part of the transport: announce a
 * length or headers, hand over pieces, then complete or abort. The download tests follow capacity,
 * progress and error code after those calls, and the upload test follows one read position through
 * reads, peeks and rewinds. Bodies come from one deterministic generator, so what a handler stored
 * or handed out can be compared byte for byte with what went in. A handler that reports its own
 * destruction pins down the reference counting.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VuzadWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/VuzadWebRequest/Public/WebRequestHeaders.h"

namespace
{
// The pattern repeats every 251 bytes, out of step with the 1024-byte passes of the upload test:
// byte 1024 is 20, not 0, so a chunk sent twice or out of place makes the comparison fail.
std::vector<uint8_t> Bytes(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}

TEST(DownloadHandlerBuffer, WithoutALengthTheBufferDoublesAndProgressStaysBelowOneUntilDone)
{
    DownloadHandlerBuffer handler;
    EXPECT_EQ(handler.GetProgress(), 0.0f);
    const std::vector<uint8_t> body = Bytes(100000);
    size_t previousCapacity = 0;
    size_t sent = 0;
    // The pieces add up to exactly 100000, the size of the body. A change to one must keep that
    // sum, or the comparison below fails or the loop reads past the body.
    for (const size_t piece : {size_t{1}, size_t{1}, size_t{2}, size_t{4}, size_t{1000}, size_t{24}, size_t{4096}, size_t{4000}, size_t{90872}})
    {
        ASSERT_EQ(handler.ReceiveData(body.data() + sent, piece), piece);
        sent += piece;
        const size_t capacity = handler.GetDataCapacity();
        // The first allocation has no earlier capacity to compare with, and doubling from 0 would
        // loop forever.
        if (capacity != previousCapacity && previousCapacity != 0)
        {
            // Each growth is a doubling (several at once for a large piece).
            size_t doubled = previousCapacity;
            while (doubled < capacity)
                doubled *= 2;
            EXPECT_EQ(doubled, capacity);
        }
        previousCapacity = capacity;
        // With no announced length, a single byte already gives at least one half, and 1 is kept
        // for OnCompleteContent.
        EXPECT_GE(handler.GetProgress(), 0.5f) << sent;
        EXPECT_LT(handler.GetProgress(), 1.0f) << sent;
    }
    EXPECT_EQ(handler.GetDataLength(), body.size());
    EXPECT_EQ(handler.GetReceivedBytes(), body.size());
    EXPECT_EQ(std::vector<uint8_t>(handler.GetData(), handler.GetData() + handler.GetDataLength()), body);
    handler.OnCompleteContent();
    EXPECT_TRUE(handler.IsDone());
    EXPECT_EQ(handler.GetProgress(), 1.0f);
}

TEST(DownloadHandlerBuffer, AnAnnouncedLengthReservesOnceButBoundedAhead)
{
    struct Case
    {
        uint64_t announced;
        size_t capacity;
    };
    // 5000 is reserved exactly and 0 reserves nothing, while 2^40 bytes are cut to
    // kMaxReserveAhead, so a huge announcement alone does not allocate its full size.
    const Case cases[] = {
        {5000, 5000},
        {0, 0},
        {uint64_t{1} << 40, DownloadHandlerBuffer::kMaxReserveAhead},
    };
    for (const Case& c : cases)
    {
        DownloadHandlerBuffer handler;
        handler.ReceiveContentLength(c.announced);
        EXPECT_EQ(handler.GetDataCapacity(), c.capacity) << c.announced;
        // A smaller announcement changes nothing.
        handler.ReceiveContentLength(c.announced / 2);
        EXPECT_EQ(handler.GetDataCapacity(), c.capacity) << c.announced;
    }
    DownloadHandlerBuffer handler;
    handler.ReceiveContentLength(5000);
    const std::vector<uint8_t> body = Bytes(5000);
    handler.ReceiveData(body.data(), 2500);
    EXPECT_EQ(handler.GetProgress(), 0.5f);
    // The second half fills the reservation exactly, so the capacity stays at 5000, and progress
    // is 5000/5000 although OnCompleteContent has not run.
    handler.ReceiveData(body.data() + 2500, 2500);
    EXPECT_EQ(handler.GetDataCapacity(), 5000u);
    EXPECT_EQ(handler.GetProgress(), 1.0f);
}

TEST(DownloadHandlerBuffer, ABodyPastTheLimitIsRefusedAsOutOfMemory)
{
    DownloadHandlerBuffer handler;
    handler.SetLimit(1000);
    handler.ReceiveContentLength(1 << 30);
    EXPECT_EQ(handler.GetDataCapacity(), 1000u);
    const std::vector<uint8_t> body = Bytes(1200);
    EXPECT_EQ(handler.ReceiveData(body.data(), 600), 600u);
    EXPECT_EQ(handler.GetErrorCode(), 0);
    // 600 + 600 is past the limit of 1000, and the piece is refused whole: the result is 0, not
    // the 400 bytes that would still fit.
    EXPECT_EQ(handler.ReceiveData(body.data() + 600, 600), 0u);
    EXPECT_EQ(handler.GetErrorCode(), kWebErrorOutOfMemory);
    // Once refused, nothing more is taken; what arrived stays readable.
    EXPECT_EQ(handler.ReceiveData(body.data(), 1), 0u);
    EXPECT_EQ(handler.GetDataLength(), 600u);
    EXPECT_EQ(DownloadHandlerBuffer().GetLimit(), size_t{256} << 20);
}

TEST(DownloadHandler, HeadersGiveTheTypeAndTheLength)
{
    struct Case
    {
        const char* length;
        uint64_t expected;
    };
    const Case cases[] = {
        {"1234", 1234},
        {" \t\r\n\v\f42", 42},
        {"+7", 7},
        {"12abc", 12},
        {"-5", 0},
        {"letters", 0},
        {"", 0},
        {"99999999999999999999999", UINT64_MAX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        DownloadHandlerBuffer handler;
        HeaderList headers;
        headers.SetHeader("content-type", "text/plain", true);
        headers.SetHeader("CONTENT-LENGTH", c.length, true);
        handler.SetHeadersReceived();
        handler.OnHeaders(headers);
        EXPECT_TRUE(handler.HeadersReceived());
        // The presence of the header counts, not its value: the flag is set for "letters" and for
        // the empty text too, where the expected length is 0.
        EXPECT_TRUE(handler.ContentLengthReceived());
        EXPECT_EQ(handler.GetExpectedLength(), c.expected);
        EXPECT_EQ(handler.GetContentType(), "text/plain");
    }
    DownloadHandlerBuffer withoutLength;
    withoutLength.OnHeaders(HeaderList());
    EXPECT_FALSE(withoutLength.ContentLengthReceived());
}

TEST(DownloadHandler, AnAbortKeepsTheBytesAndAnEmptyBodyIsEmpty)
{
    DownloadHandlerBuffer handler;
    EXPECT_EQ(handler.OnStart(), 0);
    EXPECT_EQ(handler.GetDataLength(), 0u);
    const std::vector<uint8_t> body = Bytes(10);
    handler.ReceiveData(body.data(), body.size());
    handler.OnAbort();
    EXPECT_TRUE(handler.IsAborted());
    // Aborted and done are separate states; an abort must not look like a completed body.
    EXPECT_FALSE(handler.IsDone());
    EXPECT_EQ(std::vector<uint8_t>(handler.GetData(), handler.GetData() + handler.GetDataLength()), body);
    DownloadHandlerBuffer empty;
    empty.OnCompleteContent();
    EXPECT_EQ(empty.GetDataLength(), 0u);
    EXPECT_EQ(empty.GetProgress(), 1.0f);
    EXPECT_EQ(empty.GetRemainingTimeEstimate(), 0.0);
}

// Reports its destruction through a reference, so the flag must outlive the handler.
struct CountedHandler : DownloadHandlerBuffer
{
    explicit CountedHandler(bool& destroyed)
        : m_Destroyed(destroyed)
    {
    }
    ~CountedHandler() override { m_Destroyed = true; }
    bool& m_Destroyed;
};

TEST(DownloadHandler, TheLastReleaseDestroysTheHandler)
{
    bool destroyed = false;
    // Held through the base type, so the flag is set only if the last release reaches the derived
    // destructor. The allocation label is the one the release frees with.
    DownloadHandler* handler = VZ_NEW(CountedHandler, kMemWebRequest)(destroyed);
    // The request's reference.
    handler->Retain();
    EXPECT_EQ(handler->GetRefCount(), 2);
    // The creator lets go first; the running request keeps the handler.
    handler->SetScriptingObject(nullptr);
    handler->Release();
    EXPECT_FALSE(destroyed);
    // The count goes from 1 to 0 here and the pointer dangles afterwards; only the flag may still
    // be read.
    handler->Release();
    EXPECT_TRUE(destroyed);
}

TEST(UploadHandlerBody, EveryTransmissionRewindsToTheFirstByte)
{
    const std::vector<uint8_t> body = Bytes(3000);
    UploadHandlerBody handler(body.data(), body.size());
    // The second round starts from a fully consumed body, so it fails if Rewind leaves the
    // position, the sent count or the progress behind.
    for (int transmission = 0; transmission < 2; ++transmission)
    {
        SCOPED_TRACE(transmission);
        handler.Rewind();
        EXPECT_EQ(handler.GetRemaining(), body.size());
        EXPECT_EQ(handler.GetProgress(), 0.0f);
        std::vector<uint8_t> sent;
        // Read in 1024-byte passes, then peek and consume the rest.
        uint8_t buffer[1024];
        size_t n = handler.Read(buffer, 1, sizeof(buffer));
        sent.insert(sent.end(), buffer, buffer + n);
        size_t length = 1024;
        // The length goes in as the wish and comes back as what is available. Peeking does not
        // advance; Consume does, by the length that was really used.
        const uint8_t* chunk = handler.PeekChunk(length);
        sent.insert(sent.end(), chunk, chunk + length);
        handler.Consume(length);
        // 1024 bytes read and 1024 consumed leave 952 of 3000, so the wish for 5000 is cut to 952.
        length = 5000;
        chunk = handler.PeekChunk(length);
        EXPECT_EQ(length, body.size() - 2048);
        sent.insert(sent.end(), chunk, chunk + length);
        handler.Consume(length);
        EXPECT_EQ(sent, body);
        EXPECT_EQ(handler.GetRemaining(), 0u);
        EXPECT_EQ(handler.GetBytesSent(), body.size());
        EXPECT_EQ(handler.GetProgress(), 1.0f);
        length = 10;
        EXPECT_EQ(handler.PeekChunk(length), nullptr);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(handler.Read(buffer, 1, sizeof(buffer)), 0u);
    }
    // An empty body counts as fully sent from the start, where a body with bytes begins at 0.
    UploadHandlerBody empty(nullptr, 0);
    EXPECT_EQ(empty.GetProgress(), 1.0f);
    uint8_t byte;
    EXPECT_EQ(empty.Read(&byte, 1, 1), 0u);
}
}
