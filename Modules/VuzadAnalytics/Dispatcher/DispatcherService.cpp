#include "Modules/VuzadAnalytics/Dispatcher/DispatcherService.h"
#include <atomic>
#include <cstdio>
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsClock.h"
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsFiles.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Jobs/Internal/JobQueue.h"

using VuzadEngine::Analytics::RestDownloader;
using VuzadEngine::Analytics::WebFileDownloader;

namespace
{
const char* const kServiceKindNames[] = {"UnknownType", "Analytics", "Editor"};

struct ReadFileRecord
{
    core::string name;
    DispatcherService* service;
};
}

bool IsAnalyticsDeliveryEnabled()
{
    const VuzadConnectSettings* settings = GetVuzadConnectSettingsPtr();
    return settings != nullptr && settings->m_Enabled && settings->m_VuzadAnalyticsSettings.IsEnabled();
}

// ---- CloudJobScheduler ------------------------------------------------------------------------

bool CloudJobScheduler::Initialize()
{
    if (m_Initialized)
        return false;
    m_Queue = new JobQueue(1, 0, -1, "CloudJob", "Worker", kStackSize);
    m_Queue->SetWorkerPriority(1);
    m_Initialized = true;
    return true;
}

void CloudJobScheduler::Schedule(JobFunc function, void* data)
{
    if (m_Queue == nullptr)
        return;
    m_Lock.Lock();
    m_Jobs.emplace_back(function, data);
    const bool start = !m_Draining;
    m_Draining = true;
    m_Lock.Unlock();
    if (start)
        m_Queue->ScheduleJobDepends(&CloudJobScheduler::DrainJob, this, m_Queue->GetDefaultDependency(), JobQueue::kScheduleQueued);
}

void CloudJobScheduler::DrainJob(void* data)
{
    CloudJobScheduler& scheduler = *static_cast<CloudJobScheduler*>(data);
    for (;;)
    {
        scheduler.m_Lock.Lock();
        if (scheduler.m_Jobs.empty())
        {
            scheduler.m_Draining = false;
            scheduler.m_Lock.Unlock();
            return;
        }
        const std::pair<JobFunc, void*> job = scheduler.m_Jobs.front();
        scheduler.m_Jobs.pop_front();
        scheduler.m_Lock.Unlock();
        job.first(job.second);
    }
}

bool CloudJobScheduler::Shutdown()
{
    if (!m_Initialized)
        return false;
    m_Queue->Shutdown(JobQueue::kShutdownFinishQueued);
    delete m_Queue;
    m_Queue = nullptr;
    m_Initialized = false;
    return true;
}

// ---- DispatcherService ------------------------------------------------------------------------

DispatcherService::~DispatcherService()
{
    Shutdown();
}

void DispatcherService::SetServiceKind(uint32_t index)
{
    m_ServiceKind = index;
    m_ServiceKindName = kServiceKindNames[index < 3 ? index : 0];
}

core::string DispatcherService::AnalyticsPath(const core::string& name) const
{
    return analytics_files::Join(m_AnalyticsFolder, name.c_str());
}

bool DispatcherService::Initialize(const core::string& appIdentifier, int32_t testInitMode)
{
    if (m_Started)
        return false;
    m_AppIdentifier = appIdentifier;
    core::string root = GetPersistentDataPath();
    if (root.empty())
        root = GetTemporaryCachePath();
    char folder[2048];
    snprintf(folder, sizeof(folder), "%s%c%s%c%s%c%s", root.c_str(), '/', "Vuzad", '/', appIdentifier.c_str(), '/', m_ServiceKindName.c_str());
    m_AnalyticsFolder = folder;
    if ((testInitMode & 2) != 0)
        analytics_files::Delete(m_AnalyticsFolder);
    m_ArchiveFolder = analytics_files::Join(m_AnalyticsFolder, "ArchivedEvents");
    if ((testInitMode & 1) != 0)
        analytics_files::Delete(m_ArchiveFolder);
    if (!analytics_files::IsDirectory(m_ArchiveFolder))
        analytics_files::CreateFolder(m_ArchiveFolder, true);
    m_Scheduler.Initialize();
    m_LoadBuffer = static_cast<char*>(VZ_MALLOC_ALIGNED(kMemCloudService, kLoadBufferSize, 16));
    m_Queue.Initialize(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolder, m_LoadBuffer, kLoadBufferSize, &m_Scheduler);
    m_Dispatcher.SetListener(this);
    m_Queue.SetListener(&m_Dispatcher);
    m_Started = true;
    return true;
}

bool DispatcherService::StartDispatch(const DispatchConfig& configuration, const HeaderPairs& extraHeaders)
{
    // Delivery sends the device's events: only with analytics enabled by the connect settings.
    if (!IsAnalyticsDeliveryEnabled())
        return false;
    m_Config = configuration;
    return m_Dispatcher.Start(&m_Config, extraHeaders);
}

bool DispatcherService::StartQueue(const core::string& sessionHeader, int32_t maxEventsPerContainer, uint32_t closeTimeoutSeconds)
{
    return m_Queue.Start(sessionHeader, maxEventsPerContainer, closeTimeoutSeconds);
}

bool DispatcherService::RequestClose()
{
    if (!m_Started)
        return false;
    m_Queue.RequestClose();
    return true;
}

void DispatcherService::Tick()
{
    if (!m_Started)
        return;
    m_Queue.TimerCheck();
    m_Dispatcher.RetryTimerCheck();
}

bool DispatcherService::RunJob(JobFunc function, void* data)
{
    if (m_Scheduler.IsInitialized())
        m_Scheduler.Schedule(function, data);
    return true;
}

void DispatcherService::DestroyConfigDownloader()
{
    if (m_ConfigDownloader == nullptr)
        return;
    m_ConfigDownloader->Client().Abort();
    delete m_ConfigDownloader;
    m_ConfigDownloader = nullptr;
}

bool DispatcherService::RequestConfig(const core::string& fileName, const core::string& url, const HeaderPairs& headers, const core::string& body)
{
    if (!m_Started || !IsAnalyticsDeliveryEnabled())
        return false;
    DestroyConfigDownloader();
    m_ConfigDownloader = new WebFileDownloader();
    m_ConfigDownloader->SetListener(this);
    m_ConfigDownloader->Client().SetURL(url);
    m_ConfigDownloader->Client().SetTimeoutMilliseconds(m_ConfigTimeout);
    if (!m_ConfigDownloader->Open(AnalyticsPath(fileName)))
    {
        DestroyConfigDownloader();
        return false;
    }
    for (const auto& header : headers)
        m_ConfigDownloader->Client().SetRequestHeader(header.first, header.second);
    m_ConfigDownloader->Body() = body;
    m_ConfigRequestStart = AnalyticsMillisecondsSinceStartup();
    if (body.empty())
        m_ConfigDownloader->Client().SendGET();
    else
    {
        m_ConfigDownloader->Client().SetUploadData(m_ConfigDownloader->Body().c_str(), m_ConfigDownloader->Body().size());
        m_ConfigDownloader->Client().SendPOST();
    }
    return true;
}

void DispatcherService::Done(RestDownloader& downloader)
{
    if (!m_Started || m_ConfigDownloader == nullptr || &downloader != m_ConfigDownloader)
        return;
    m_ConfigTime = AnalyticsMillisecondsSinceStartup() - m_ConfigRequestStart;
    m_ConfigResponse = m_ConfigDownloader->Client().ResponseCode();
    m_ConfigDownloader->CheckETag();
    if (m_Listener != nullptr)
    {
        const core::string name = m_ConfigDownloader->GetFileName();
        const size_t slash = name.rfind('/');
        m_Listener->OnConfigResponse(slash == core::string::npos ? name : name.substr(slash + 1),
                                     m_ConfigDownloader->GetETag(),
                                     m_ConfigDownloader->IsChanged(),
                                     m_ConfigResponse);
    }
}

bool DispatcherService::WriteFile(const core::string& name, const core::string& data)
{
    if (!m_Started)
        return false;
    return analytics_files::WriteWhole(AnalyticsPath(name), data);
}

bool DispatcherService::ReadFile(const core::string& name, core::string& contents)
{
    if (!m_Started)
        return false;
    return analytics_files::ReadWhole(AnalyticsPath(name), contents);
}

void DispatcherService::ReadFileJob(void* data)
{
    ReadFileRecord* record = static_cast<ReadFileRecord*>(data);
    core::string contents;
    const bool ok = record->service->ReadFile(record->name, contents);
    if (record->service->m_Listener != nullptr)
        record->service->m_Listener->OnConfigLoaded(record->name, contents, ok);
    delete record;
}

bool DispatcherService::ReadFileAsync(const core::string& name)
{
    if (!m_Started)
        return false;
    m_Scheduler.Schedule(&DispatcherService::ReadFileJob, new ReadFileRecord{name, this});
    return true;
}

bool DispatcherService::StatisticsRequested()
{
    return m_Listener != nullptr && m_Listener->OnDispatcherStats();
}

void DispatcherService::BeforeSend(const core::string& body, const core::string& url, uint32_t sendCount)
{
    if (m_Listener != nullptr)
        m_Listener->OnBeforeSend(body, url, sendCount);
}

void DispatcherService::Response(const core::string& body, const core::string& url, uint32_t sendCount, uint32_t status)
{
    if (m_Listener != nullptr)
        m_Listener->OnResponse(body, url, sendCount, status);
}

void DispatcherService::ContainerClosed(const core::string& sessionHeader, const std::vector<core::string>& lines, std::vector<uint32_t> flags)
{
    if (m_Listener != nullptr)
        m_Listener->OnContainerClosed(sessionHeader, lines, flags);
}

void DispatcherService::WriteStatistics(JSONWrite& writer)
{
    writer.Transfer(m_ConfigResponse, "config_response");
    writer.Transfer(m_ConfigTime, "config_time_in_ms");
    m_Queue.WriteStatistics(writer);
    m_Dispatcher.WriteStatistics(writer);
}

bool DispatcherService::Shutdown()
{
    if (!m_Started)
        return false;
    m_Started = false;
    if (m_Queue.GetState() != DataProducer::kShutDown)
        m_Queue.Shutdown();
    m_Dispatcher.Shutdown();
    m_Scheduler.Shutdown();
    VZ_FREE(kMemCloudService, m_LoadBuffer);
    m_LoadBuffer = nullptr;
    DestroyConfigDownloader();
    return true;
}
