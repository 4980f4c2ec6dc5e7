#pragma once
// The analytics client's small REST layer over the engine's web request: WebRequestRestClient
// keeps an address, request headers, optional upload data and a response sink, and makes one
// web request per send. Sinks: RestDownloader discards the body (batches), RestFileDownloader
// writes it into a file, WebFileDownloader is a file sink with a client of its own that keeps
// the response's ETag (the configuration download).
#include <atomic>
#include <cstdint>
#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/VuzadWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/VuzadWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"

class VuzadWebRequest;
class FileAccessor;

namespace VuzadEngine
{
namespace Analytics
{
class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void Done(RestDownloader& downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

// The sink that discards the body.
class RestDownloader
{
public:
    virtual ~RestDownloader() = default;
    virtual size_t Write(const uint8_t* data, size_t length) { return length; }
    virtual void SetContentLength(uint64_t) {}
    // The first of Success and Failure after a Reset tells the listener.
    virtual void Success();
    virtual void Failure();
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    bool HasError() const { return m_Error.load(std::memory_order_acquire); }
    void Reset();
    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

protected:
    bool Finish(bool error);

private:
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Error{false};
    IRestDownloaderListener* m_Listener = nullptr;
};

// Serves a private copy of the upload bytes.
class WebRequestUploadHandler final : public UploadHandlerBody
{
public:
    WebRequestUploadHandler(const uint8_t* bytes, size_t length)
        : UploadHandlerBody(bytes, length)
    {
    }
};

// Forwards every response byte and event to a sink until the client lets go of it.
class WebRequestDownloadHandler final : public DownloadHandler
{
public:
    explicit WebRequestDownloadHandler(RestDownloader* sink)
        : m_Sink(sink)
    {
    }
    size_t ReceiveData(const uint8_t* bytes, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override;
    void OnAbort() override;
    const uint8_t* GetData() const override { return nullptr; }
    size_t GetDataCapacity() const override { return 0; }
    size_t GetDataLength() const override { return 0; }
    float GetProgress() const override;
    void Detach();

private:
    // Guards the sink against the client's detaching while a callback runs.
    Mutex m_Lock;
    RestDownloader* m_Sink;
    bool m_Detached = false;
    bool m_Complete = false;
    uint64_t m_ContentLength = 0;
    uint64_t m_Received = 0;
};

class WebRequestRestClient
{
public:
    WebRequestRestClient();
    ~WebRequestRestClient();
    WebRequestRestClient(const WebRequestRestClient&) = delete;
    WebRequestRestClient& operator=(const WebRequestRestClient&) = delete;

    void SetURL(const core::string& url) { m_URL = url; }
    const core::string& GetURL() const { return m_URL; }
    // Borrowed until the next send copies them.
    void SetUploadData(const void* data, size_t size);
    void SetDownloadSink(RestDownloader* sink) { m_Sink = sink; }
    void SetRequestHeader(const core::string& name, const core::string& value);
    const core::string* GetRequestHeader(const core::string& name) const { return m_RequestHeaders.GetHeaderValue(name); }
    const HeaderList& RequestHeaders() const { return m_RequestHeaders; }
    // Filled once from the finished request.
    const HeaderList& ResponseHeaders();
    const core::string* GetResponseHeader(const core::string& name);
    // The request's own time-out (0: the platform's idle time-out of 60 s).
    void SetTimeoutMilliseconds(uint64_t milliseconds) { m_TimeoutMilliseconds = milliseconds; }

    void Release();
    // Non-zero when the request could not be created or begun.
    int32_t SendGET();
    int32_t SendPOST();
    bool IsDone() const;
    void Abort();
    // Aborts a request in progress and keeps it (safe from another thread than the sender's).
    void AbortRequest();
    uint32_t ResponseCode();

private:
    int32_t Send(int32_t method);
    int32_t Begin();

    core::string m_URL;
    const void* m_UploadData = nullptr;
    size_t m_UploadSize = 0;
    RestDownloader* m_Sink = nullptr;
    VuzadWebRequest* m_Request = nullptr;
    WebRequestUploadHandler* m_UploadHandler = nullptr;
    WebRequestDownloadHandler* m_DownloadHandler = nullptr;
    uint32_t m_ResponseCode = 0;
    HeaderList m_RequestHeaders;
    HeaderList m_ResponseHeaders;
    bool m_ResponseHeadersRead = false;
    core::string m_ContentType;
    uint64_t m_TimeoutMilliseconds = 0;
};

// Writes the body into a file.
class RestFileDownloader : public RestDownloader
{
public:
    ~RestFileDownloader() override;
    virtual bool Open(const core::string& path);
    size_t Write(const uint8_t* data, size_t length) override;
    void SetContentLength(uint64_t length) override { m_ContentLength.store(length, std::memory_order_release); }
    void Success() override;
    void Failure() override;
    const core::string& GetPath() const { return m_Path; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }
    uint64_t GetContentLength() const { return m_ContentLength.load(std::memory_order_acquire); }

protected:
    // The file the body goes into; a subclass may put it elsewhere than the path.
    virtual core::string WritePath() const { return m_Path; }
    void CloseFile();

private:
    bool m_Prepared = false;
    bool m_Opened = false;
    bool m_OpenFailed = false;
    core::string m_Path;
    ::FileAccessor* m_File = nullptr;
    std::atomic<uint64_t> m_ContentLength{0};
    uint64_t m_BytesWritten = 0;
};

// The configuration download: a client of its own, the ETag, the request body. The body goes
// into "<file>.tmp" and replaces the file only after a complete 2xx response of at most
// kMaxDocumentBytes that parses as outside JSON; any other outcome deletes the temporary file
// and leaves the last good document.
class WebFileDownloader final : public RestFileDownloader
{
public:
    static constexpr uint64_t kMaxDocumentBytes = 1024 * 1024;

    WebFileDownloader();
    bool Open(const core::string& path) override;
    size_t Write(const uint8_t* data, size_t length) override;
    void Success() override;
    void Failure() override;
    WebRequestRestClient& Client() { return m_Client; }
    // changed = true; the "ETag" response header (as given, then upper case) is kept, and with
    // an "If-None-Match" request header changed tells whether it differs.
    void CheckETag();
    const core::string& GetETag() const { return m_ETag; }
    bool IsChanged() const { return m_Changed; }
    const core::string& GetFileName() const { return m_FileName; }
    core::string& Body() { return m_Body; }
    // Whether the last download replaced the file.
    bool IsCommitted() const { return m_Committed; }

protected:
    core::string WritePath() const override { return GetPath() + ".tmp"; }

private:
    bool Commit();

    WebRequestRestClient m_Client;
    core::string m_ETag;
    bool m_Changed = false;
    core::string m_FileName;
    core::string m_Body;
    bool m_Committed = false;
};
}
}
