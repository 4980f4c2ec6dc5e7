#pragma once
// The analytics core's single entry to delivery and storage: owns the analytics folders
// ("<persistent data>/Vuzad/<app id>/<service kind>", its "ArchivedEvents"), the analytics job
// queue, the event queue, the dispatcher and the configuration they share; downloads the
// configuration document into a file; reads and writes small files of the analytics folder;
// forwards the dispatcher's notifications to its listener. Nothing goes over the network unless
// the connect settings enable analytics.
#include <cstdint>
#include <utility>
#include <vector>
#include "Modules/VuzadAnalytics/Dispatcher/DataDispatcher.h"
#include "Modules/VuzadAnalytics/Dispatcher/DataProducer.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchConfig.h"
#include "Modules/VuzadAnalytics/Dispatcher/RestClient.h"

class IDispatcherServiceListener
{
public:
    virtual void OnConfigResponse(const core::string& fileName, const core::string& etag, bool changed, uint32_t status) = 0;
    virtual void OnConfigLoaded(const core::string& name, const core::string& contents, bool success) = 0;
    virtual bool OnDispatcherStats() = 0;
    virtual void OnBeforeSend(const core::string&, const core::string&, uint32_t) {}
    virtual void OnResponse(const core::string&, const core::string&, uint32_t, uint32_t) {}
    virtual void OnContainerClosed(const core::string&, const std::vector<core::string>&, const std::vector<uint32_t>&) {}
    virtual ~IDispatcherServiceListener() = default;
};

// Whether the connect settings enable analytics (the settings and their analytics record).
bool IsAnalyticsDeliveryEnabled();

class DispatcherService final : public VuzadEngine::Analytics::IRestDownloaderListener, public IDataDispatcherListener
{
public:
    typedef std::vector<std::pair<core::string, core::string>> HeaderPairs;
    static constexpr size_t kLoadBufferSize = 2048;

    DispatcherService() = default;
    ~DispatcherService() override;

    void SetServiceKind(uint32_t index);
    void SetListener(IDispatcherServiceListener* listener) { m_Listener = listener; }
    bool Initialize(const core::string& appIdentifier, int32_t testInitMode);
    bool StartDispatch(const DispatchConfig& configuration, const HeaderPairs& extraHeaders);
    bool StartQueue(const core::string& sessionHeader, int32_t maxEventsPerContainer, uint32_t closeTimeoutSeconds);
    void SetSessionHeader(const core::string& header) { m_Queue.SetSessionHeader(header); }
    bool QueueEvent(DispatchEventData* event) { return m_Queue.QueueEvent(event); }
    bool PauseQueue() { return m_Queue.Pause(); }
    bool StopQueue() { return m_Queue.Stop(); }
    bool StopDispatch() { return m_Dispatcher.Stop(); }
    void RestartRetries() { m_Dispatcher.RestartRetries(); }
    bool RequestClose();
    void Tick();
    bool RunJob(JobFunc function, void* data);
    bool RequestConfig(const core::string& fileName, const core::string& url, const HeaderPairs& headers, const core::string& body);
    bool WriteFile(const core::string& name, const core::string& data);
    bool ReadFile(const core::string& name, core::string& contents);
    bool ReadFileAsync(const core::string& name);
    // "config_response", "config_time_in_ms", then the queue's and the dispatcher's statistics.
    void WriteStatistics(JSONWrite& writer);
    bool Shutdown();

    const core::string& GetAnalyticsFolder() const { return m_AnalyticsFolder; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    uint32_t GetConfigResponse() const { return m_ConfigResponse; }
    bool IsStarted() const { return m_Started; }
    DataDispatcher& Dispatcher() { return m_Dispatcher; }
    DataProducer& Queue() { return m_Queue; }
    VuzadEngine::Analytics::WebFileDownloader* ConfigDownloader() { return m_ConfigDownloader; }
    // The configuration download's own time-out (0: the platform's idle time-out).
    void SetConfigTimeoutMilliseconds(uint64_t milliseconds) { m_ConfigTimeout = milliseconds; }

    void Done(VuzadEngine::Analytics::RestDownloader& downloader) override;
    bool StatisticsRequested() override;
    void BeforeSend(const core::string& body, const core::string& url, uint32_t sendCount) override;
    void Response(const core::string& body, const core::string& url, uint32_t sendCount, uint32_t status) override;
    void ContainerClosed(const core::string& sessionHeader, const std::vector<core::string>& lines, std::vector<uint32_t> flags) override;

private:
    static void ReadFileJob(void* record);
    void DestroyConfigDownloader();
    core::string AnalyticsPath(const core::string& name) const;

    uint32_t m_ServiceKind = 0;
    core::string m_AppIdentifier;
    core::string m_ServiceKindName = "UnknownType";
    core::string m_AnalyticsFolder;
    core::string m_ArchiveFolder;
    DispatchConfig m_Config;
    CloudJobScheduler m_Scheduler;
    DataProducer m_Queue;
    DataDispatcher m_Dispatcher;
    char* m_LoadBuffer = nullptr;
    bool m_Started = false;
    uint32_t m_ConfigResponse = 0;
    uint64_t m_ConfigRequestStart = 0;
    uint64_t m_ConfigTime = 0;
    uint64_t m_ConfigTimeout = 0;
    VuzadEngine::Analytics::WebFileDownloader* m_ConfigDownloader = nullptr;
    IDispatcherServiceListener* m_Listener = nullptr;
};
