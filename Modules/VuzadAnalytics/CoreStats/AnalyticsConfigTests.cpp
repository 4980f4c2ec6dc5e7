// The configuration document's sections overlaid on their records, and the configuration store's
// value tree, listeners and refusal of texts that are no JSON document.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigDocument.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// The record is overlaid, not reset, so successive calls on one record add up; the tests of absent
// members depend on that.
void ReadConnect(const std::string& text, CoreConfigValue& record)
{
    JSONRead reader(text.c_str(), 0, kJSONParseOutsideText);
    ReadConfigSection(reader, "connect", record);
}

// Takes bare members without braces, since the three closing braces end "session", "connect" and
// the root.
std::string Session(const std::string& members)
{
    return "{\"connect\":{\"session\":{" + members + "}}}";
}

// Counts entries by exact message, so a reworded report would count as 0 here.
size_t UnexpectedNodeReports(const ScopedLogCapture& log)
{
    size_t count = 0;
    for (const CapturedLogEntry& entry : log.GetEntries())
        count += entry.message == "Unexpected node type." ? 1 : 0;
    return count;
}
}

TEST(AnalyticsConfigDocument, SecondsListsTakeTheirNonZeroElementsAmongTheFirstTwenty)
{
    // Builds "1,2,...,25", five elements more than are read, so the cut after the twentieth shows.
    std::string twentyFive;
    for (int i = 1; i <= 25; ++i)
        twentyFive += (i > 1 ? "," : "") + std::to_string(i);
    std::vector<int32_t> firstTwenty;
    for (int i = 1; i <= 20; ++i)
        firstTwenty.push_back(i);
    const std::vector<int32_t> defaults = {1, 2, 30, 60, 120, 300};
    // Zeros are dropped and the rest replaces the old list, so "[0,5,0,7]" gives {5, 7}. When
    // nothing is left the old list stays; "[0,0]" starts from {5, 7} to show that the kept value
    // is the record's own and not a reset to the defaults. A null value selects the list of 25
    // built above.
    const struct
    {
        const char* value;
        std::vector<int32_t> before, after;
    } cases[] = {
        {"[0,5,0,7]", defaults, {5, 7}},
        {"[0,0]", {5, 7}, {5, 7}},
        {"[]", defaults, defaults},
        {"null", defaults, defaults},
        {nullptr, defaults, firstTwenty},
    };
    for (const auto& c : cases)
    {
        const std::string value = c.value != nullptr ? c.value : "[" + twentyFive + "]";
        SCOPED_TRACE(value);
        CoreConfigValue record;
        record.session.dispatchRetryInSec = c.before;
        ReadConnect(Session("\"dispatch_retry_in_sec\":" + value), record);
        EXPECT_EQ(c.after, record.session.dispatchRetryInSec);
    }
}

TEST(AnalyticsConfigDocument, AbsentMembersAndAZeroResumeTimeoutKeepTheirFields)
{
    CoreConfigValue record;
    // Zero is not treated alike everywhere: the resume timeout ignores it and stays at 1800, while
    // "max_kbytes_in_group" takes it and becomes 0.
    ReadConnect(Session("\"resume_timeout_in_sec\":0,\"grouping\":{\"max_num_in_group\":7,\"max_kbytes_in_group\":0}"), record);
    EXPECT_EQ(1800, record.session.resumeTimeoutInSec);
    EXPECT_EQ(7u, record.session.grouping.maxNumInGroup);
    EXPECT_EQ(0u, record.session.grouping.maxKBytesInGroup);
    EXPECT_EQ(300u, record.session.grouping.maxNumInQueue);

    // A later document without "session" keeps every grouping value; one with it overlays.
    ReadConnect("{\"connect\":{\"protocol_version\":3,\"enabled\":0}}", record);
    EXPECT_EQ(7u, record.session.grouping.maxNumInGroup);
    EXPECT_EQ(3, record.protocolVersion);
    // The document gives "enabled" as the number 0, which reads as false.
    EXPECT_FALSE(record.enabled);
    ReadConnect(Session("\"resume_timeout_in_sec\":60"), record);
    EXPECT_EQ(60, record.session.resumeTimeoutInSec);
    EXPECT_EQ(7u, record.session.grouping.maxNumInGroup);

    // No "connect", or a root that is no object, leaves the record as it is.
    ReadConnect("{\"analytics\":{\"enabled\":true}}", record);
    ReadConnect("[1,2]", record);
    // Still false from the "connect" document above: the "enabled" in the "analytics" section must
    // not reach this record.
    EXPECT_FALSE(record.enabled);
}

TEST(AnalyticsConfigDocument, LimitMapsFromObjectsArraysNullAndOtherNodes)
{
    // Leaves the root, "connect" and "events" open, so what is appended must end with three
    // closing braces after its own value.
    const std::string limits = "{\"connect\":{\"events\":{\"limits\":";
    CoreConfigValue record;
    ReadConnect(limits + "{\"a\":{\"limits\":5},\"a\":{\"limits\":6}}}}}", record);
    ASSERT_EQ(1u, record.events.limits.size());
    const LimitEventConfig& a = record.events.limits.at(core::string("a"));
    // In the object form a repeated key overwrites, so the second "a" wins with 6; the fields its
    // entry leaves out hold the defaults checked next.
    EXPECT_EQ(6u, a.limits);
    EXPECT_EQ(100u, a.maxEventPerHour);
    EXPECT_EQ(10u, a.maxNumOfItems);
    EXPECT_TRUE(a.enabled);

    ReadConnect(limits + "[{\"first\":\"a\",\"second\":{\"limits\":5}},{\"first\":\"a\",\"second\":{\"limits\":6}},{\"second\":{}}]}}}", record);
    ASSERT_EQ(2u, record.events.limits.size());
    // In the array form the first pair of a key wins, so "a" is 5 and not 6. The map held 6 from
    // the read before, so 5 also shows that the old entries are dropped first. The pair without
    // "first" is entered under the empty key, which makes the second entry.
    EXPECT_EQ(5u, record.events.limits.at(core::string("a")).limits);
    EXPECT_EQ(500u, record.events.limits.at(core::string("")).maxTotalItemsSize);

    {
        ScopedLogCapture log;
        ReadConnect(limits + "5}}}", record);
        // A number is neither map form: it is reported once and the two entries stay, whereas the
        // null read next empties the map.
        EXPECT_EQ(1u, UnexpectedNodeReports(log));
        EXPECT_EQ(2u, record.events.limits.size());
    }
    ReadConnect(limits + "null}}}", record);
    EXPECT_TRUE(record.events.limits.empty());

    // The service object's section: the custom event entered under its own type, and both maps.
    ServiceConfigValue service;
    JSONRead reader("{\"analytics\":{\"events\":{\"custom_event\":{\"max_event_per_hour\":2,\"continuous_event_config\":{\"interval\":1.5}},"
                    "\"custom_limits\":{\"x\":{}},\"limits\":[{\"first\":\"y\",\"second\":{\"enabled\":false}}]}}}",
                    0,
                    kJSONParseOutsideText);
    ReadConfigSection(reader, "analytics", service);
    EXPECT_EQ(2u, service.events.customEvent.maxEventPerHour);
    EXPECT_EQ(1.5f, service.events.customEvent.continuousEventConfig.interval);
    // An empty object is enough to create the entry.
    EXPECT_EQ(1u, service.events.customLimits.count(core::string("x")));
    EXPECT_FALSE(service.events.limits.at(core::string("y")).enabled);
}

namespace
{
struct ListenerLog
{
    std::vector<std::string> calls;
    CoreConfigValue record;
};

// Reads "connect" whatever key it was registered for, so under the key "missing" it overlays that
// same section again. The user pointer must be a ListenerLog that outlives the registration.
void RecordListener(void* user, const char* key, JSONRead& reader, bool received, bool present)
{
    ListenerLog& log = *static_cast<ListenerLog*>(user);
    log.calls.push_back(std::string(key) + (present ? " present" : " absent") + (received ? " received" : ""));
    ReadConfigSection(reader, "connect", log.record);
}

struct UpdateLog
{
    std::vector<std::string> calls;
};

// The two flags print as digits: received, unchanged and code 200 give "10 200".
void RecordUpdate(void* user, bool received, bool changed, int32_t code)
{
    static_cast<UpdateLog*>(user)->calls.push_back(std::to_string(received) + std::to_string(changed) + " " + std::to_string(code));
}
}

TEST(AnalyticsConfigStore, ValuesBecomeNodesOfTheirKinds)
{
    // Made on the heap because the Release at the end takes the count from its initial 1 to 0 and
    // deletes the store; the stores on the stack in the other tests are not released.
    AnalyticsConfigStore* store = new AnalyticsConfigStore();
    ASSERT_TRUE(store->Parse("{\"prefs\":{\"i\":1,\"u\":4294967295,\"big\":18446744073709551615,\"d\":1.5,\"b\":true,\"s\":\"text\",\"n\":null,"
                             "\"same\":[1,2,3],\"mixed\":[1,\"a\"],\"numbers\":[1,2.0],\"empty\":[],\"twice\":1,\"twice\":2}}",
                             false));
    const ConfigNode* prefs = AnalyticsConfigStore::FindObject(store->GetValues(), core::string("prefs"));
    ASSERT_NE(nullptr, prefs);
    // An integer takes the first kind that holds it: 4294967295 is above the int32 maximum of
    // 2147483647 and becomes Int64, and 18446744073709551615 fits only UInt64. An array is plain
    // when its elements share one kind, so [1,2.0] is mixed and an empty one is plain.
    const struct
    {
        const char* name;
        ConfigNodeKind kind;
    } cases[] = {{"i", kConfigNodeInt},
                 {"u", kConfigNodeInt64},
                 {"big", kConfigNodeUInt64},
                 {"d", kConfigNodeDouble},
                 {"b", kConfigNodeBool},
                 {"s", kConfigNodeString},
                 {"n", kConfigNodeNone},
                 {"same", kConfigNodeArray},
                 {"mixed", kConfigNodeMixedArray},
                 {"numbers", kConfigNodeMixedArray},
                 {"empty", kConfigNodeArray},
                 {"twice", kConfigNodeInt}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ConfigNode* node = AnalyticsConfigStore::FindValue(prefs->members, core::string(c.name));
        // Holds for "n" as well: a JSON null is a node of kind None, not a missing member.
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(c.kind, node->kind);
    }
    const ConfigNode::Members& m = prefs->members;
    EXPECT_EQ(4294967295, AnalyticsConfigStore::FindValue(m, core::string("u"))->scalar.int64Value);
    EXPECT_EQ(18446744073709551615ull, AnalyticsConfigStore::FindValue(m, core::string("big"))->scalar.uint64Value);
    EXPECT_EQ(2, AnalyticsConfigStore::FindValue(m, core::string("twice"))->scalar.intValue);
    EXPECT_EQ(core::string("text"), AnalyticsConfigStore::FindValue(m, core::string("s"))->text);
    EXPECT_EQ(3u, AnalyticsConfigStore::FindValue(m, core::string("same"))->elements.size());
    EXPECT_TRUE(AnalyticsConfigStore::FindValue(m, core::string("empty"))->elements.empty());
    // "i" exists, but FindObject gives null for a node that is not an object.
    EXPECT_EQ(nullptr, AnalyticsConfigStore::FindObject(m, core::string("i")));
    store->Release();
}

TEST(AnalyticsConfigStore, ARepeatedContainerMemberKeepsOnlyItsLaterValue)
{
    AnalyticsConfigStore store;
    ASSERT_TRUE(store.Parse("{\"o\":{\"a\":1,\"b\":[1]},\"o\":{\"c\":{\"d\":2}}}", false));
    const ConfigNode* o = AnalyticsConfigStore::FindObject(store.GetValues(), core::string("o"));
    ASSERT_NE(nullptr, o);
    // One member shows that the second "o" replaced the first; a merge would leave "a", "b" and
    // "c".
    ASSERT_EQ(1u, o->members.size());
    const ConfigNode* c = AnalyticsConfigStore::FindObject(o->members, core::string("c"));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(2, AnalyticsConfigStore::FindValue(c->members, core::string("d"))->scalar.intValue);
}

TEST(AnalyticsConfigStore, ListenersHearEachChangeOnceAndUpdatesRunAfterEveryText)
{
    AnalyticsConfigStore store;
    ListenerLog listener;
    UpdateLog updates;
    // The listeners are kept in a sorted map, so "connect" is called before "missing" in each
    // parse.
    store.GetListeners(core::string("connect")).Register(nullptr, &RecordListener, &listener);
    store.GetListeners(core::string("missing")).Register(nullptr, &RecordListener, &listener);
    store.m_UpdateCallbacks.Register(nullptr, &RecordUpdate, &updates);

    const char* text = "{\"connect\":{\"protocol_version\":3}}";
    store.Apply(text, true, true, 200);
    // Same text, same hash: no parse and no listener call, but the update callback still runs and
    // gives "10 200".
    store.Apply(text, true, true, 200);
    EXPECT_EQ((std::vector<std::string>{"connect present received", "missing absent received"}), listener.calls);
    EXPECT_EQ(3, listener.record.protocolVersion);
    // Without this the next Apply would find the hash unchanged and skip the parse.
    store.ResetHash();
    store.Apply(text, false, true, 304);
    store.Apply(text, false, false, 500);
    // Two calls from the first text and two after the reset; the unreadable text added none and
    // shows only as "00 500".
    EXPECT_EQ(4u, listener.calls.size());
    EXPECT_EQ((std::vector<std::string>{"11 200", "10 200", "01 304", "00 500"}), updates.calls);

    // A root that is an array empties the tree; the listeners run with their keys absent.
    store.Apply("[1]", false, true, 200);
    EXPECT_TRUE(store.GetValues().empty());
    // Index 4 is the first call of the third parse, and it lacks " received" because that Apply
    // passed false.
    EXPECT_EQ("connect absent", listener.calls[4]);
}

namespace
{
// The analytics worker's 32 KB stack. AddressSanitizer's frames, with their red zones, take
// several times the room of the same calls uninstrumented, so under it the stack grows alike.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kWorkerStackSize = 8 * 32 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has an #if of its own because a preprocessor without __has_feature could not
// parse the call in a shared condition. The product is 262144 bytes.
constexpr uint64_t kWorkerStackSize = 8 * 32 * 1024;
#else
constexpr uint64_t kWorkerStackSize = 32 * 1024;
#endif
#else
constexpr uint64_t kWorkerStackSize = 32 * 1024;
#endif

// Carries the arguments to the worker and the result back. It owns neither pointer, and it must
// stay in place until the worker has exited. The result starts as true, so a worker that did not
// store it would fail the refusal check.
struct BadDocumentRun
{
    AnalyticsConfigStore* store;
    const std::string* text;
    bool parsed = true;
};

// Takes the text through both entries, the direct parse and the hashed Apply, so a refusal has to
// hold on either path.
void* ApplyBadDocument(void* data)
{
    BadDocumentRun& run = *static_cast<BadDocumentRun*>(data);
    run.parsed = run.store->Parse(run.text->c_str(), true);
    run.store->Apply(run.text->c_str(), true, true, 200);
    return nullptr;
}
}

// Texts that are no JSON document change nothing and run no listener, on a 32 KB stack as the
// analytics worker has; a deep document within the limit is built and freed on it as well.
TEST(AnalyticsConfigStore, TextsThatAreNoDocumentAreRefusedWithinASmallStack)
{
    AnalyticsConfigStore store;
    ListenerLog listener;
    store.GetListeners(core::string("connect")).Register(nullptr, &RecordListener, &listener);
    ASSERT_TRUE(store.Parse("{\"connect\":{\"protocol_version\":3}}", true));
    // The valid document has just called the listener, so that call is removed before the refusals
    // are checked.
    listener.calls.clear();

    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    // 250 arrays inside the root object make 251 levels, which the reader still accepts.
    const std::string withinLimit = "{\"connect\":" + std::string(250, '[') + std::string(250, ']') + "}";
    // In order: nested too deep, cut off inside a key, invalid UTF-8 (0xC3 opens a two-byte
    // sequence that 0x28 cannot continue) and a bare scalar.
    const std::string bad[] = {deep, "{\"connect\":{\"protocol", "{\"connect\":\"\xC3\x28\"}", "42"};
    for (const std::string& text : bad)
    {
        SCOPED_TRACE(text.substr(0, 24));
        BadDocumentRun run{&store, &text};
        Thread worker;
        ASSERT_TRUE(worker.Run(&ApplyBadDocument, &run, kWorkerStackSize));
        // The result and the store are read only after the worker has ended, so they need no lock
        // here.
        worker.WaitForExit();
        EXPECT_FALSE(run.parsed);
        EXPECT_TRUE(listener.calls.empty());
        // "connect" is still the object of the first, valid document.
        EXPECT_NE(nullptr, AnalyticsConfigStore::FindObject(store.GetValues(), core::string("connect")));
    }
    BadDocumentRun run{&store, &withinLimit};
    Thread worker;
    ASSERT_TRUE(worker.Run(&ApplyBadDocument, &run, kWorkerStackSize));
    worker.WaitForExit();
    EXPECT_TRUE(run.parsed);
    // The accepted document replaced that object, so "connect" is now an array.
    EXPECT_EQ(kConfigNodeArray, AnalyticsConfigStore::FindValue(store.GetValues(), core::string("connect"))->kind);
}
