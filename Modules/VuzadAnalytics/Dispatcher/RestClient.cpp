#include "Modules/VuzadAnalytics/Dispatcher/RestClient.h"
#include <cctype>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsFiles.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequest.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace VuzadEngine
{
namespace Analytics
{
// ---- RestDownloader ---------------------------------------------------------------------------

bool RestDownloader::Finish(bool error)
{
    bool expected = false;
    if (!m_Done.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return false;
    m_Error.store(error, std::memory_order_release);
    return true;
}

void RestDownloader::Success()
{
    if (Finish(false) && m_Listener != nullptr)
        m_Listener->Done(*this);
}

void RestDownloader::Failure()
{
    if (Finish(true) && m_Listener != nullptr)
        m_Listener->Done(*this);
}

void RestDownloader::Reset()
{
    m_Error.store(false, std::memory_order_release);
    m_Done.store(false, std::memory_order_release);
}

// ---- WebRequestDownloadHandler ----------------------------------------------------------------

size_t WebRequestDownloadHandler::ReceiveData(const uint8_t* bytes, size_t length)
{
    m_Lock.Lock();
    size_t taken = 0;
    if (!m_Detached)
    {
        m_Received += length;
        AddReceivedBytes(length);
        taken = m_Sink != nullptr ? m_Sink->Write(bytes, length) : length;
    }
    m_Lock.Unlock();
    return taken;
}

void WebRequestDownloadHandler::ReceiveContentLength(uint64_t length)
{
    m_Lock.Lock();
    if (!m_Detached)
    {
        m_ContentLength = length;
        if (m_Sink != nullptr)
            m_Sink->SetContentLength(length);
    }
    m_Lock.Unlock();
}

void WebRequestDownloadHandler::OnCompleteContent()
{
    m_Lock.Lock();
    m_Complete = true;
    SetDone();
    if (!m_Detached && m_Sink != nullptr)
        m_Sink->Success();
    m_Lock.Unlock();
}

void WebRequestDownloadHandler::OnAbort()
{
    DownloadHandler::OnAbort();
    m_Lock.Lock();
    if (!m_Detached && m_Sink != nullptr)
        m_Sink->Failure();
    m_Lock.Unlock();
}

float WebRequestDownloadHandler::GetProgress() const
{
    if (m_Complete)
        return 1.0f;
    if (m_ContentLength == 0)
        return 0.5f;
    return static_cast<float>(static_cast<double>(m_Received) / static_cast<double>(m_ContentLength));
}

void WebRequestDownloadHandler::Detach()
{
    m_Lock.Lock();
    m_Detached = true;
    m_Lock.Unlock();
}

// ---- WebRequestRestClient ---------------------------------------------------------------------

WebRequestRestClient::WebRequestRestClient() = default;

WebRequestRestClient::~WebRequestRestClient()
{
    Release();
}

void WebRequestRestClient::SetUploadData(const void* data, size_t size)
{
    m_UploadData = data;
    m_UploadSize = size;
}

void WebRequestRestClient::SetRequestHeader(const core::string& name, const core::string& value)
{
    if (StrICmp(name.c_str(), "Content-Type") == 0)
        m_ContentType = value;
    m_RequestHeaders.SetHeader(name, value, true);
}

const HeaderList& WebRequestRestClient::ResponseHeaders()
{
    // The headers are complete once the request has ended, or its sink has the whole body (the
    // sink hears of the end before the request reports it).
    if (!m_ResponseHeadersRead && m_Request != nullptr && (m_Request->IsDone() || (m_Sink != nullptr && m_Sink->IsDone())))
    {
        if (const StatusHelper* response = m_Request->GetLastResponse())
            for (const HeaderEntry& entry : response->GetHeaders().GetEntries())
                m_ResponseHeaders.SetHeader(entry.name, entry.value, true);
        m_ResponseHeadersRead = true;
    }
    return m_ResponseHeaders;
}

const core::string* WebRequestRestClient::GetResponseHeader(const core::string& name)
{
    const HeaderList& headers = ResponseHeaders();
    if (const core::string* value = headers.GetHeaderValue(name))
        return value;
    core::string upper = name;
    for (size_t i = 0; i < upper.size(); ++i)
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
    return headers.GetHeaderValue(upper);
}

void WebRequestRestClient::Release()
{
    if (m_Request != nullptr)
    {
        m_Request->Release();
        m_Request = nullptr;
    }
    if (m_UploadHandler != nullptr)
    {
        m_UploadHandler->Release();
        m_UploadHandler = nullptr;
    }
    if (m_DownloadHandler != nullptr)
    {
        m_DownloadHandler->Detach();
        m_DownloadHandler->Release();
        m_DownloadHandler = nullptr;
    }
    m_ResponseHeaders = HeaderList();
    m_ResponseHeadersRead = false;
}

int32_t WebRequestRestClient::Send(int32_t method)
{
    Release();
    m_ResponseCode = 0;
    m_Request = VuzadWebRequest::Create();
    if (m_Request == nullptr)
        return 1;
    if (m_Request->IsModifiable())
    {
        m_Request->SetUrl(m_URL);
        if (m_UploadData != nullptr && m_UploadSize != 0)
        {
            m_UploadHandler = VZ_NEW(WebRequestUploadHandler, kMemWebRequest)(static_cast<const uint8_t*>(m_UploadData), m_UploadSize);
            m_UploadHandler->SetContentType(m_ContentType);
            m_Request->SetUploadHandler(m_UploadHandler);
        }
        if (m_Sink != nullptr)
        {
            m_Sink->Reset();
            m_DownloadHandler = VZ_NEW(WebRequestDownloadHandler, kMemWebRequest)(m_Sink);
            m_Request->SetDownloadHandler(m_DownloadHandler);
        }
        if (m_TimeoutMilliseconds != 0)
            m_Request->SetTimeoutMilliseconds(m_TimeoutMilliseconds);
    }
    m_Request->SetMethod(method);
    return Begin();
}

int32_t WebRequestRestClient::SendGET()
{
    return Send(kWebRequestGet);
}

int32_t WebRequestRestClient::SendPOST()
{
    return Send(kWebRequestPost);
}

int32_t WebRequestRestClient::Begin()
{
    for (const HeaderEntry& entry : m_RequestHeaders.GetEntries())
        m_Request->SetRequestHeader(entry.name, entry.value);
    return m_Request->Send();
}

bool WebRequestRestClient::IsDone() const
{
    return m_Request != nullptr && m_Request->IsDone();
}

void WebRequestRestClient::Abort()
{
    if (m_Request != nullptr && !m_Request->IsDone())
        m_Request->Abort();
    Release();
}

void WebRequestRestClient::AbortRequest()
{
    if (VuzadWebRequest* request = m_Request)
        if (!request->IsDone())
            request->Abort();
}

uint32_t WebRequestRestClient::ResponseCode()
{
    if (m_ResponseCode == 0 && m_Request != nullptr)
        m_ResponseCode = static_cast<uint32_t>(m_Request->GetResponseCode());
    return m_ResponseCode;
}

// ---- RestFileDownloader -----------------------------------------------------------------------

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_File != nullptr)
    {
        m_File->Close();
        delete m_File;
        m_File = nullptr;
    }
    m_Opened = false;
}

bool RestFileDownloader::Open(const core::string& path)
{
    CloseFile();
    m_Prepared = false;
    m_OpenFailed = false;
    m_BytesWritten = 0;
    m_ContentLength.store(0, std::memory_order_release);
    m_Path = path;
    const size_t slash = path.rfind('/');
    if (slash != core::string::npos && !analytics_files::CreateFolder(path.substr(0, slash), true))
        return false;
    FileEntryData entry(WritePath().c_str());
    if (!entry.Exists() && !entry.CreateAsFile())
        return false;
    m_Prepared = true;
    return true;
}

size_t RestFileDownloader::Write(const uint8_t* data, size_t length)
{
    if (m_OpenFailed || !m_Prepared)
        return 0;
    if (!m_Opened)
    {
        FileEntryData entry(WritePath().c_str());
        entry.SetFileFlags(analytics_files::kExcludeFromBackupFlags, analytics_files::kExcludeFromBackupFlags);
        m_File = new FileAccessor();
        if (!m_File->Open(entry, kFileWrite))
        {
            delete m_File;
            m_File = nullptr;
            m_OpenFailed = true;
            return 0;
        }
        m_Opened = true;
    }
    uint64_t written = 0;
    m_File->Write(length, data, written);
    m_BytesWritten += written;
    return static_cast<size_t>(written);
}

void RestFileDownloader::Success()
{
    if (m_Prepared)
        CloseFile();
    RestDownloader::Success();
}

void RestFileDownloader::Failure()
{
    if (m_Prepared)
        CloseFile();
    RestDownloader::Failure();
}

// ---- WebFileDownloader ------------------------------------------------------------------------

WebFileDownloader::WebFileDownloader()
{
    m_Client.SetDownloadSink(this);
}

bool WebFileDownloader::Open(const core::string& path)
{
    m_FileName = path;
    m_Committed = false;
    return RestFileDownloader::Open(path);
}

size_t WebFileDownloader::Write(const uint8_t* data, size_t length)
{
    // A document over the limit is refused: taking fewer bytes ends the transfer as a failure.
    if (GetBytesWritten() + length > kMaxDocumentBytes)
        return 0;
    return RestFileDownloader::Write(data, length);
}

bool WebFileDownloader::Commit()
{
    const uint32_t status = m_Client.ResponseCode();
    const uint64_t announced = GetContentLength();
    if (status < 200 || status > 299 || (announced != 0 && announced != GetBytesWritten()))
        return false;
    core::string text;
    if (!analytics_files::ReadWhole(WritePath(), text) || text.size() > kMaxDocumentBytes)
        return false;
    JSONRead reader(text.c_str(), 0, kJSONParseOutsideText);
    if (reader.HasParseError())
        return false;
    return analytics_files::Rename(WritePath(), GetPath());
}

void WebFileDownloader::Success()
{
    CloseFile();
    m_Committed = Commit();
    if (!m_Committed)
        analytics_files::Delete(WritePath());
    RestFileDownloader::Success();
}

void WebFileDownloader::Failure()
{
    CloseFile();
    m_Committed = false;
    analytics_files::Delete(WritePath());
    RestFileDownloader::Failure();
}

void WebFileDownloader::CheckETag()
{
    m_Changed = true;
    if (const core::string* etag = m_Client.GetResponseHeader("ETag"))
    {
        m_ETag = *etag;
        if (const core::string* match = m_Client.GetRequestHeader("If-None-Match"))
            m_Changed = *match != m_ETag;
    }
}
}
}
