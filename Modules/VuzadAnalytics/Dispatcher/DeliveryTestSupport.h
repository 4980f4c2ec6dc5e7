#pragma once
// Test helpers for analytics delivery: a settable analytics clock, the connect settings with
// analytics on or off, a loopback HTTPS server whose analytics routes record what they receive
// and answer from a scripted list, and waiting with the main thread's per-frame work running.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <rapidjson/document.h>
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsClock.h"
#include "Modules/VuzadWebRequest/Public/WebRequestTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

namespace delivery_test
{
// The analytics clock of a test: set and advanced by hand.
struct TestClock
{
    static std::atomic<uint64_t>& Milliseconds()
    {
        static std::atomic<uint64_t> value{1700000000000ull};
        return value;
    }
    static std::atomic<uint32_t>& Seconds()
    {
        static std::atomic<uint32_t> value{1000};
        return value;
    }
    // Milliseconds since start-up beyond the whole seconds.
    static std::atomic<uint32_t>& Fraction()
    {
        static std::atomic<uint32_t> value{0};
        return value;
    }
    static void Advance(uint32_t seconds)
    {
        Seconds() += seconds;
        Milliseconds() += uint64_t(seconds) * 1000;
    }
    static void AdvanceMilliseconds(uint64_t milliseconds)
    {
        const uint64_t fraction = Fraction() + milliseconds;
        Seconds() += uint32_t(fraction / 1000);
        Fraction() = uint32_t(fraction % 1000);
        Milliseconds() += milliseconds;
    }
    static void Reset()
    {
        Milliseconds() = 1700000000000ull;
        Seconds() = 1000;
        Fraction() = 0;
    }
};

class ScopedTestClock
{
public:
    ScopedTestClock() { SetAnalyticsClock(&kClock); }
    ~ScopedTestClock() { SetAnalyticsClock(nullptr); }

private:
    static constexpr AnalyticsClock kClock = {[] { return TestClock::Milliseconds().load(); },
                                              [] { return TestClock::Seconds().load(); },
                                              [] { return uint64_t(TestClock::Seconds().load()) * 1000 + TestClock::Fraction().load(); }};
};

// The connect settings of manager slot 17 with analytics on (or off) for a test's scope.
class ScopedConnectSettings
{
public:
    static constexpr int32_t kSlot = 17;
    explicit ScopedConnectSettings(bool analyticsEnabled)
    {
        m_Settings = static_cast<VuzadConnectSettings*>(
            Object::Produce(nullptr, &VuzadConnectSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        m_Settings->m_Enabled = analyticsEnabled;
        m_Settings->m_VuzadAnalyticsSettings.StoreEnabled(analyticsEnabled);
        SetManagerPtrInTable(kSlot, m_Settings);
    }
    ~ScopedConnectSettings() { SetManagerPtrInTable(kSlot, nullptr); }
    VuzadConnectSettings& Get() { return *m_Settings; }

private:
    VuzadConnectSettings* m_Settings;
};

// One received request: its path, headers and body.
struct Received
{
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string Header(const std::string& name) const
    {
        for (const auto& header : headers)
            if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
                return header.second;
        return std::string();
    }
};

// The loopback HTTPS server with its test authority installed as a trust anchor (or, plain, an
// HTTP server for another process, which does not trust that authority), on a port of its own
// or on the one given (to come back where an earlier server was).
class AnalyticsServer
{
public:
    explicit AnalyticsServer(int port = 0, bool plain = false)
        : m_Plain(plain)
    {
        const std::string at = port != 0 ? "@" + std::to_string(port) : std::string();
        if (plain)
            m_Server = std::make_unique<urlsession_test::TestServer>(std::vector<std::string>{"plain" + at});
        else if (m_Certificates.IsMade() && SecTrustStoreAddAnchors(m_Certificates.Authority()))
            m_Server = std::make_unique<urlsession_test::TestServer>(std::vector<std::string>{m_Certificates.Listener("trusted") + at});
    }
    int Port() const { return m_Server->Port(); }
    bool IsRunning() const { return m_Server && m_Server->IsRunning(); }
    std::string URL(const std::string& path) const { return m_Server->URL(path, 0, m_Plain ? "http" : "https"); }
    void ScriptAnswers(const std::string& words) { urlsession_test::WriteFile(m_Server->FolderFile("analytics-codes"), words); }
    void SetConfig(const std::string& mode, const std::string& document = "{}", const std::string& etag = "")
    {
        urlsession_test::WriteFile(m_Server->FolderFile("analytics-config-mode"), mode);
        urlsession_test::WriteFile(m_Server->FolderFile("analytics-config"), document);
        urlsession_test::WriteFile(m_Server->FolderFile("analytics-config-etag"), etag);
    }
    std::vector<Received> Events() const { return Read("analytics-events.log"); }
    std::vector<Received> ConfigRequests() const { return Read("analytics-config.log"); }
    void Clear()
    {
        urlsession_test::WriteFile(m_Server->FolderFile("analytics-events.log"), "");
        urlsession_test::WriteFile(m_Server->FolderFile("analytics-config.log"), "");
        ScriptAnswers("");
    }

private:
    std::vector<Received> Read(const std::string& log) const
    {
        std::vector<Received> result;
        std::istringstream lines(urlsession_test::ReadFile(m_Server->FolderFile(log)));
        std::string line;
        while (std::getline(lines, line))
        {
            rapidjson::Document document;
            document.Parse(line.c_str());
            if (document.HasParseError() || !document.IsObject())
                continue;
            Received received;
            received.path = document["path"].GetString();
            for (auto it = document["headers"].MemberBegin(); it != document["headers"].MemberEnd(); ++it)
                received.headers.emplace_back(it->name.GetString(), it->value.GetString());
            // The body was recorded byte for byte as ISO Latin-1.
            const rapidjson::Value& body = document["body"];
            const std::string utf8(body.GetString(), body.GetStringLength());
            for (size_t i = 0; i < utf8.size(); ++i)
            {
                const unsigned char c = static_cast<unsigned char>(utf8[i]);
                if (c < 0x80)
                    received.body += static_cast<char>(c);
                else if (i + 1 < utf8.size())
                    received.body += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
            }
            result.push_back(std::move(received));
        }
        return result;
    }

    bool m_Plain;
    urlsession_test::TestCertificates m_Certificates;
    std::unique_ptr<urlsession_test::TestServer> m_Server;
};

// One delivered event: its type and its JSON text.
struct Delivered
{
    std::string type;
    std::string line;
    // The event's name: the middle piece of a versioned type.
    std::string Name() const
    {
        const size_t first = type.find('.');
        const size_t last = type.rfind('.');
        return first == std::string::npos || first == last ? type : type.substr(first + 1, last - first - 1);
    }
};

// The events of the batches, in order. A format-1 body joins its events with commas after the
// header, so each event is cut out by its braces.
inline std::vector<Delivered> DeliveredEvents(const std::vector<Received>& batches)
{
    std::vector<Delivered> events;
    for (const Received& batch : batches)
    {
        const std::string& body = batch.body;
        for (size_t at = body.find("{\"type\":\""); at != std::string::npos; at = body.find("{\"type\":\"", at + 1))
        {
            size_t end = at;
            int depth = 0;
            bool text = false;
            for (; end < body.size(); ++end)
            {
                const char c = body[end];
                if (text)
                    text = !(c == '"' && body[end - 1] != '\\');
                else if (c == '"')
                    text = true;
                else if (c == '{')
                    ++depth;
                else if (c == '}' && --depth == 0)
                    break;
            }
            Delivered event;
            event.line = body.substr(at, end + 1 - at);
            const size_t typeStart = at + 9;
            event.type = body.substr(typeStart, body.find('"', typeStart) - typeStart);
            events.push_back(event);
            at = end;
        }
    }
    return events;
}

// The names of the events that are among the names given, in order.
inline std::vector<std::string> Names(const std::vector<Delivered>& events, const std::vector<std::string>& of)
{
    std::vector<std::string> names;
    for (const Delivered& event : events)
        if (std::find(of.begin(), of.end(), event.Name()) != of.end())
            names.push_back(event.Name());
    return names;
}

// Runs the main thread's work (the tick, main-thread jobs) until the condition holds or the
// limit (real seconds) passes; whether it holds.
inline bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& tick, double limitSeconds = 20.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (tick)
            tick();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Keeps the main thread's work running for a while (real seconds).
inline void RunFor(double seconds, const std::function<void()>& tick)
{
    WaitFor([] { return false; }, tick, seconds);
}
}
