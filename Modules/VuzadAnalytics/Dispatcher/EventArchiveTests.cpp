// The archive of event containers, the event queue's grouping and the batches' wire form,
// without a server.
#include <regex>
#include <gtest/gtest.h>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsBatch.h"
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsFiles.h"
#include "Modules/VuzadAnalytics/Dispatcher/DataProducer.h"
#include "Modules/VuzadAnalytics/Dispatcher/DeliveryTestSupport.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchConfig.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchEventData.h"
#include "Modules/VuzadAnalytics/Dispatcher/EventContainer.h"
#include "Modules/VuzadAnalytics/Dispatcher/RestClient.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
using delivery_test::ScopedTestClock;
using delivery_test::TestClock;

// Gives each test its own temporary folder, which serves as the archive folder and in which every
// container is a subfolder. FileText reads one file of a container directly from disk, so the
// expectations check the stored bytes and not what EventContainer itself would parse back.
class EventArchive : public testing::Test
{
protected:
    // EventQueue inherits this function, so googletest calls it once for each of the two suites,
    // not once for the process.
    static void SetUpTestSuite() { webrequest_test::StartWebRequests(); }
    std::string FileText(const std::string& container, const char* file) const
    {
        return urlsession_test::ReadFile(m_Folder.Path() + "/" + container + "/" + file);
    }
    core::string Folder() const { return core::string(m_Folder.Path().c_str()); }

    vfs_test::TempDirectory m_Folder;
    ScopedTestClock m_Clock;
};

// The two lines carry flags 0 and 2, because only non-zero flags are written as a prefix: the
// second record becomes "(2){"b":2}" while the first stays bare. Headers are stored twice, as
// "(s)|" and "(g)|" records in "e" and alone in "s" and "g"; "c" holds the line count.
TEST_F(EventArchive, AContainerWritesItsRecordsAndLoadsThemBack)
{
    EventContainer container;
    container.Folder() = Folder();
    container.SetHeaders("{\"h\":1}");
    container.SetGroupHeader("2");
    container.AddLine("{\"a\":1}", 0);
    container.AddLine("{\"b\":2}", 2);
    ASSERT_TRUE(container.Save());
    const std::string name = container.Name().c_str();
    EXPECT_EQ("(s)|{\"h\":1}\n(g)|2\n{\"a\":1}\n(2){\"b\":2}\n", FileText(name, "e"));
    EXPECT_EQ("{\"h\":1}", FileText(name, "s"));
    EXPECT_EQ("2", FileText(name, "g"));
    EXPECT_EQ("2", FileText(name, "c"));

    // A buffer smaller than a record makes records span chunks.
    for (const size_t bufferSize : {size_t(2048), size_t(5)})
    {
        // Load appends to the lines a container already has, so each buffer size needs a fresh
        // object; a reused one would report 4 lines in the second pass.
        EventContainer loaded;
        loaded.Folder() = Folder();
        std::vector<char> buffer(bufferSize);
        ASSERT_TRUE(loaded.Load(container.Name(), buffer.data(), buffer.size()));
        EXPECT_EQ("{\"h\":1}", std::string(loaded.SessionHeader().c_str()));
        EXPECT_EQ("2", std::string(loaded.GroupHeader().c_str()));
        // SessionHeader() comes from the file "s", this copy from the "(s)|" record in "e", so
        // both ways of reading the header are covered.
        EXPECT_EQ("{\"h\":1}", std::string(loaded.Lines().sessionHeader.c_str()));
        ASSERT_EQ(2u, loaded.LineCount());
        EXPECT_EQ("{\"a\":1}", std::string(loaded.Lines().lines[0].c_str()));
        EXPECT_EQ("{\"b\":2}", std::string(loaded.Lines().lines[1].c_str()));
        EXPECT_EQ(0u, loaded.Lines().flags[0]);
        EXPECT_EQ(2u, loaded.Lines().flags[1]);
        EXPECT_EQ(container.Number(), loaded.Number());
    }
}

// Only a number in closed parentheses at the very start counts as flags. "(5){"a":1}" yields flags
// 5 and the rest as the line, and "(3)" yields an empty line with flags 3. With "(x)", "()" or no
// closing parenthesis the whole record is kept as the line with flags 0, so no text is dropped.
TEST_F(EventArchive, RecordsParseByTheirPrefix)
{
    struct Case
    {
        const char* record;
        const char* line;
        uint32_t flags;
    };
    const Case cases[] = {
        {"(x){\"a\":1}", "(x){\"a\":1}", 0},
        {"(){\"a\":1}", "(){\"a\":1}", 0},
        {"(5){\"a\":1}", "{\"a\":1}", 5},
        {"(3)", "", 3},
        {"{\"plain\":true}", "{\"plain\":true}", 0},
        {"(unclosed", "(unclosed", 0},
    };
    for (const Case& c : cases)
    {
        EventLinesBlock block;
        EventContainer::ParseRecord(block, c.record, strlen(c.record));
        ASSERT_EQ(1u, block.lines.size()) << c.record;
        EXPECT_EQ(c.line, std::string(block.lines[0].c_str())) << c.record;
        EXPECT_EQ(c.flags, block.flags[0]) << c.record;
    }
}

// A record counts only once its "\n" is there, so the half-written "{"cut":" is dropped while the
// complete record before it survives. No file "s" exists here; Load still succeeds because reading
// "e" is enough.
TEST_F(EventArchive, ALastRecordWithoutALineEndIsLost)
{
    const std::string name = "170000000000001.0000abcd";
    ASSERT_TRUE(analytics_files::CreateFolder(Folder() + "/" + name.c_str(), false));
    urlsession_test::WriteFile(m_Folder.Path() + "/" + name + "/e", "{\"a\":1}\n{\"cut\":");
    EventContainer loaded;
    loaded.Folder() = Folder();
    char buffer[2048];
    ASSERT_TRUE(loaded.Load(core::string(name.c_str()), buffer, sizeof(buffer)));
    ASSERT_EQ(1u, loaded.LineCount());
    EXPECT_EQ("{\"a\":1}", std::string(loaded.Lines().lines[0].c_str()));
}

// A name is the seconds, five counter digits, a dot and eight hex digits of the header's hash.
// Both containers get the same second and the same header, so the counter alone tells them apart.
TEST_F(EventArchive, NamesCarryTheClockTheCounterAndTheHeaderKeyAndSortInCreationOrder)
{
    TestClock::Milliseconds() = 1700000123456ull;
    std::vector<std::string> created;
    for (int i = 0; i < 2; ++i)
    {
        EventContainer container;
        container.Folder() = Folder();
        container.SetHeaders("{\"session\":7}");
        container.AddLine("{}", 0);
        ASSERT_TRUE(container.Save());
        created.push_back(container.Name().c_str());
        EXPECT_EQ(1700000123u, container.Seconds());
    }
    char key[9];
    // 13 is the byte length of the header text. The seed is spelled out instead of taken from the
    // container's constant, so changing that constant fails this test; names already on disk carry
    // keys made with it.
    snprintf(key, sizeof(key), "%08x", XXH32("{\"session\":7}", 13, 0x8F37154B));
    const std::regex form("^1700000123[0-9]{5}\\.([0-9a-f]{8})$");
    std::smatch match;
    for (const std::string& name : created)
    {
        ASSERT_TRUE(std::regex_match(name, match, form)) << name;
        EXPECT_EQ(key, match[1].str());
    }
    EXPECT_NE(created[0], created[1]);

    // A name that does not start with a digit has number 0, so it sorts ahead of every real
    // container.
    ASSERT_TRUE(analytics_files::CreateFolder(Folder() + "/junk.folder", false));
    const std::vector<core::string> listed = EventContainer::List(Folder());
    ASSERT_EQ(3u, listed.size());
    EXPECT_EQ("junk.folder", std::string(listed[0].c_str()));
    EXPECT_EQ(created[0], listed[1].c_str());
    EXPECT_EQ(created[1], listed[2].c_str());
}

// The second Save goes to the same folder, because the name is fixed by the first one and does not
// follow the new header. Each file must end up exactly as long as its new text: a "7" written over
// "10" without cutting the rest would read back as position 70.
TEST_F(EventArchive, AShorterRewriteLeavesNoStaleBytes)
{
    EventContainer container;
    container.Folder() = Folder();
    container.SetHeaders("{\"a long session header\":12345}");
    for (int i = 0; i < 12; ++i)
        container.AddLine("{}", 0);
    container.SetDispatchPosition(10);
    ASSERT_TRUE(container.Save());
    const std::string name = container.Name().c_str();
    EXPECT_EQ("12", FileText(name, "c"));
    EXPECT_EQ("10", FileText(name, "p"));

    container.SetHeaders("{}");
    container.SetDispatchPosition(7);
    ASSERT_TRUE(container.Save());
    EXPECT_EQ("{}", FileText(name, "s"));
    EXPECT_EQ("7", FileText(name, "p"));
    EXPECT_FALSE(analytics_files::Exists(Folder() + "/" + name.c_str() + "/s.tmp"));
}

// ---- Batches -----------------------------------------------------------------------------------

TEST(AnalyticsBatch, GroupHeadersChooseTheFormatAndTheAddress)
{
    struct Case
    {
        const char* header;
        uint32_t format;
        const char* address;
    };
    const Case cases[] = {
        {"", 1, ""},
        {"2", 2, ""},
        {"3|https://x.test/e", 3, "https://x.test/e"},
        {"7", 1, ""},
        {" +0", 0, ""},
        {"3|", 3, ""},
        {"-1", 1, ""},
        {"x", 0, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.format, analytics_batch::FormatOfGroupHeader(c.header, 1)) << c.header;
        EXPECT_EQ(c.address, std::string(analytics_batch::AddressOfGroupHeader(c.header).c_str())) << c.header;
    }
}

// Packing depends on the format: format 1 joins lines with commas, format 2 ends each with "\n".
// "not json" is left out of the text and counted in skipped, so a caller that advances through the
// lines has to add accepted and skipped, here 3 + 1 = 4.
TEST(AnalyticsBatch, BodiesByFormat)
{
    const DispatchConfig config;
    const std::vector<core::string> lines = {"{\"a\":1}", "not json", "{\"b\":2}", "{\"c\":3}"};
    core::string commaJoined;
    const analytics_batch::PackResult one = analytics_batch::PackLines(lines, 0, 10, 0, 1, true, commaJoined);
    EXPECT_EQ(3u, one.accepted);
    EXPECT_EQ(1u, one.skipped);
    EXPECT_EQ("{\"header\":{\"h\":1},\"events\":{\"a\":1},{\"b\":2},{\"c\":3}}",
              std::string(analytics_batch::BuildBody(1, "{\"h\":1}", commaJoined, config).c_str()));

    // The same line-ended text serves formats 2 and 0; format 0 only puts a first line with the
    // header under "common" ahead of it. Format 3 passes the events through untouched and ignores
    // the header.
    core::string lineEnded;
    analytics_batch::PackLines(lines, 0, 10, 0, 2, true, lineEnded);
    EXPECT_EQ("{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n", std::string(analytics_batch::BuildBody(2, "", lineEnded, config).c_str()));
    EXPECT_EQ("{\"common\":{\"h\":1}}\n{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n",
              std::string(analytics_batch::BuildBody(0, "{\"h\":1}", lineEnded, config).c_str()));
    EXPECT_EQ("anything", std::string(analytics_batch::BuildBody(3, "{\"h\":1}", "anything", config).c_str()));
}

// The first line has 24 bytes and the budget is 10, yet it is accepted; otherwise a line longer
// than the budget could never be sent. The second call starts at index 1 and passes false for the
// first-line argument, so the budget applies at once and the text begins with a comma, ready to be
// appended to earlier events.
TEST(AnalyticsBatch, TheFirstLineAlwaysFitsAndLaterOnesStayInsideTheBudget)
{
    const std::vector<core::string> lines = {"{\"long line\":1234567890}", "{\"b\":2}", "{\"c\":3}"};
    core::string events;
    const analytics_batch::PackResult first = analytics_batch::PackLines(lines, 0, 10, 10, 1, true, events);
    EXPECT_EQ(1u, first.accepted);
    core::string more;
    // A comma and 7 bytes make 8; 8 more bytes and 7 would exceed 15 - 1.
    const analytics_batch::PackResult later = analytics_batch::PackLines(lines, 1, 10, 15, 1, false, more);
    EXPECT_EQ(1u, later.accepted);
    EXPECT_EQ(",{\"b\":2}", std::string(more.c_str()));
}

// The status decides before the transfer error does: 404 and 499 count as accepted although the
// transfer is marked as failed. 500 is the first status above them that does not, and neither a
// redirect nor status 0, where no answer came, is accepted.
TEST(AnalyticsBatch, VerdictsByStatus)
{
    struct Case
    {
        uint32_t status;
        bool transferError;
        bool accepted;
    };
    const Case cases[] = {{200, false, true},
                          {404, true, true},
                          {499, true, true},
                          {500, true, false},
                          {503, false, false},
                          {0, true, false},
                          {0, false, false},
                          {302, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, analytics_batch::IsAccepted(c.status, c.transferError)) << c.status;
}

// ---- The event queue ---------------------------------------------------------------------------

class RecordingProducerListener final : public IDataProducerListener
{
public:
    void ContainerOpened(EventContainer& container) override { ++opened; }
    // Copies the texts into plain strings, so the expectations do not depend on the container
    // after the callback returns. The vectors have no lock, so tests read them only after Drain.
    void ContainerClosed(EventContainer& container) override
    {
        std::vector<std::string> lines;
        for (const core::string& line : container.Lines().lines)
            lines.push_back(line.c_str());
        closed.push_back(lines);
        groups.push_back(container.GroupHeader().c_str());
    }
    std::atomic<int> opened{0};
    std::vector<std::vector<std::string>> closed;
    std::vector<std::string> groups;
};

// Runs the real queue on a real job scheduler, writing to the fixture's folder. Events are handled
// by jobs, so a test calls Drain before it looks at the listener or the folder.
class EventQueue : public EventArchive
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Scheduler.Initialize());
        ASSERT_TRUE(m_Queue.Initialize(Folder(), &m_Scheduler));
        m_Queue.SetListener(&m_Listener);
    }
    void TearDown() override
    {
        // The queue holds a pointer to the scheduler, so it is shut down first, while its jobs can
        // still run.
        m_Queue.Shutdown();
        m_Scheduler.Shutdown();
    }
    bool Queue(const char* line, uint32_t kind = 0, uint32_t flags = 0, const char* address = "")
    {
        DispatchEventData* event = DispatchEventData::Create();
        event->name = "test";
        event->line = line;
        event->dispatchKind = kind;
        event->flags = flags;
        event->address = address;
        const bool queued = m_Queue.QueueEvent(event);
        // Gives up the reference from Create whether or not the queue took the event; the result
        // is saved first so that it can still be returned.
        event->Release();
        return queued;
    }
    // Waits until the jobs scheduled so far have run.
    void Drain()
    {
        std::atomic<bool> ran{false};
        // The flag is set by a job scheduled after all earlier ones, so seeing it set means those
        // have run. This relies on the scheduler running jobs in order.
        m_Scheduler.Schedule([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &ran);
        ASSERT_TRUE(delivery_test::WaitFor([&] { return ran.load(); }, nullptr));
    }

    CloudJobScheduler m_Scheduler;
    DataProducer m_Queue;
    RecordingProducerListener m_Listener;
};

// The closing flag ends the first container at once, and after that each change of kind ends the
// open one. Events of kind 3 do not share a container even when their address is the same, so six
// events make six containers. The group header is empty for kind 0, the number for kind 2, and
// number, "|" and address for kind 3.
TEST_F(EventQueue, KindsAndTheClosingFlagMakeContainers)
{
    ASSERT_TRUE(m_Queue.Start("{\"s\":1}", 300, 300));
    Queue("{\"first\":0}", 0, kEventLineCloses);
    Queue("{\"k0\":1}", 0);
    Queue("{\"k2\":1}", 2);
    Queue("{\"k0\":2}", 0);
    Queue("{\"k3\":1}", 3, 0, "https://a.test/");
    Queue("{\"k3\":2}", 3, 0, "https://a.test/");
    // Nothing follows the last event to push its container out, so the close is asked for
    // explicitly before the check.
    m_Queue.RequestClose();
    Drain();
    const std::vector<std::vector<std::string>> expected = {
        {"{\"first\":0}"}, {"{\"k0\":1}"}, {"{\"k2\":1}"}, {"{\"k0\":2}"}, {"{\"k3\":1}"}, {"{\"k3\":2}"}};
    EXPECT_EQ(expected, m_Listener.closed);
    EXPECT_EQ((std::vector<std::string>{"", "", "2", "", "3|https://a.test/", "3|https://a.test/"}), m_Listener.groups);
}

// With a limit of 3, the first three of four events close as one container and the fourth stays in
// an open one. The new session header closes that one with its single line, since a container has
// only one session header; "{"new":1}" is still open at the end.
TEST_F(EventQueue, AFullContainerAndANewSessionHeaderClose)
{
    ASSERT_TRUE(m_Queue.Start("{\"s\":1}", 3, 300));
    for (int i = 0; i < 4; ++i)
        Queue("{}");
    Drain();
    ASSERT_EQ(1u, m_Listener.closed.size());
    EXPECT_EQ(3u, m_Listener.closed[0].size());
    m_Queue.SetSessionHeader("{\"s\":2}");
    Queue("{\"new\":1}");
    Drain();
    ASSERT_EQ(2u, m_Listener.closed.size());
    EXPECT_EQ(1u, m_Listener.closed[1].size());
}

// The first event arrives at 5000 with a time-out of 300, so at 5299 one second is missing. At
// 5400 the time is over, but the paused queue leaves the container open.
TEST_F(EventQueue, TheCloseTimerRunsFromTheFirstEventAndNotWhilePaused)
{
    TestClock::Seconds() = 5000;
    ASSERT_TRUE(m_Queue.Start("{\"s\":1}", 300, 300));
    Queue("{\"a\":1}");
    Drain();
    TestClock::Seconds() = 5299;
    m_Queue.TimerCheck();
    Drain();
    EXPECT_TRUE(m_Listener.closed.empty());
    ASSERT_TRUE(m_Queue.Pause());
    TestClock::Seconds() = 5400;
    m_Queue.TimerCheck();
    Drain();
    EXPECT_TRUE(m_Listener.closed.empty());
    ASSERT_TRUE(m_Queue.Start("{\"s\":1}", 300, 300));
    Queue("{\"b\":1}");
    Drain();
    // Start again arms the timer anew at the next event.
    TestClock::Seconds() = 5700;
    m_Queue.TimerCheck();
    Drain();
    ASSERT_EQ(2u, m_Listener.closed.size());
}

// The closing and save-now flags do not get an event past a stopped queue; only the always-queue
// flag does. The accepted event also carries the closing flag, so its container reaches the
// listener without a further request.
TEST_F(EventQueue, AfterStopOnlyAlwaysQueuedEventsAreTaken)
{
    ASSERT_TRUE(m_Queue.Start("{\"s\":1}", 300, 300));
    ASSERT_TRUE(m_Queue.Stop());
    EXPECT_FALSE(Queue("{\"refused\":1}"));
    EXPECT_FALSE(Queue("{\"refused\":2}", 0, kEventLineCloses | kEventLineSaveNow));
    EXPECT_TRUE(Queue("{\"taken\":1}", 0, kEventLineAlwaysQueue | kEventLineCloses));
    Drain();
    ASSERT_EQ(1u, m_Listener.closed.size());
    EXPECT_EQ("{\"taken\":1}", m_Listener.closed[0][0]);
}

// Saving does not close: the container is on disk and reported as opened, yet can still take
// lines, so no closed notification may arrive.
TEST_F(EventQueue, SaveNowWritesTheContainerAndTellsItOpen)
{
    ASSERT_TRUE(m_Queue.Start("{\"s\":1}", 300, 300));
    Queue("{\"a\":1}", 0, kEventLineSaveNow);
    Drain();
    EXPECT_EQ(1, m_Listener.opened.load());
    EXPECT_EQ(1u, EventContainer::List(Folder()).size());
    EXPECT_TRUE(m_Listener.closed.empty());
}
}

namespace
{
// Claims to have taken all bytes it is given and only counts them, so the count shows exactly what
// the handler passed on.
class CountingSink final : public VuzadEngine::Analytics::RestDownloader
{
public:
    size_t Write(const uint8_t*, size_t length) override
    {
        written += length;
        return length;
    }
    size_t written = 0;
};

TEST(AnalyticsRestClient, TheDownloadHandlerForwardsUntilDetached)
{
    CountingSink sink;
    VuzadEngine::Analytics::WebRequestDownloadHandler* handler = VZ_NEW(VuzadEngine::Analytics::WebRequestDownloadHandler, kMemWebRequest)(&sink);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Before the content length is known, progress is a fixed 0.5. Once it is 8, the value is
    // computed: 4 of 8 bytes give 0.5 again, and 8 of 8 give 1.
    EXPECT_EQ(0.5f, handler->GetProgress());
    EXPECT_EQ(4u, handler->ReceiveData(bytes, 4));
    handler->ReceiveContentLength(8);
    EXPECT_EQ(0.5f, handler->GetProgress());
    EXPECT_EQ(4u, handler->ReceiveData(bytes, 4));
    EXPECT_EQ(1.0f, handler->GetProgress());
    handler->OnCompleteContent();
    EXPECT_TRUE(sink.IsDone());
    EXPECT_FALSE(sink.HasError());
    EXPECT_EQ(1.0f, handler->GetProgress());
    // The first end after a reset counts: a later abort changes nothing.
    handler->OnAbort();
    EXPECT_FALSE(sink.HasError());
    // After Detach the handler reports 0 bytes taken and no longer reaches the sink, whose count
    // stays at 8.
    handler->Detach();
    EXPECT_EQ(0u, handler->ReceiveData(bytes, 4));
    EXPECT_EQ(8u, sink.written);
    handler->Release();
}

// Header names compare without regard to case, so the second call replaces the first value and one
// entry remains.
TEST(AnalyticsRestClient, ResponseHeadersAndContentTypeLookups)
{
    VuzadEngine::Analytics::WebRequestRestClient client;
    client.SetRequestHeader("content-type", "application/json");
    client.SetRequestHeader("Content-Type", "text/plain");
    ASSERT_NE(nullptr, client.GetRequestHeader("CONTENT-TYPE"));
    EXPECT_EQ("text/plain", std::string(client.GetRequestHeader("Content-Type")->c_str()));
    EXPECT_EQ(1u, client.RequestHeaders().GetCount());
    // Nothing sent: no response, no headers; an abort only releases.
    EXPECT_EQ(0u, client.ResponseCode());
    EXPECT_EQ(nullptr, client.GetResponseHeader("ETag"));
    EXPECT_FALSE(client.IsDone());
    client.Abort();
}
}
