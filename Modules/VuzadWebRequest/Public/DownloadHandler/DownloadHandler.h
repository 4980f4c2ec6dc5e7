#pragma once
// The receiving end of a web request: takes the response body, exposes it, and reports progress.
// Shared by the request (one reference while attached) and its creator (a script wrapper, or
// engine code). The base keeps the flags and counts every handler has; DownloadHandlerBuffer is
// the engine's one concrete handler.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Modules/VuzadWebRequest/Public/WebRequestRefCounted.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Core/Containers/String.h"

class HeaderList;

class DownloadHandler : public WebRequestRefCounted<DownloadHandler>
{
public:
    DownloadHandler();
    virtual ~DownloadHandler();
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    virtual void OnDetachScripting() {}
    virtual void OnAttachScripting(ScriptingObjectPtr) {}
    // Stores body bytes: the count accepted (fewer than offered aborts a file transfer).
    virtual size_t ReceiveData(const uint8_t* bytes, size_t length) = 0;
    // The expected body length; may come more than once.
    virtual void ReceiveContentLength(uint64_t length) = 0;
    virtual void OnReceiveFinished() {}
    virtual void OnCompleteContent() = 0;
    virtual bool NeedsMainThreadCompletion() const { return false; }
    virtual const uint8_t* GetData() const = 0;
    virtual size_t GetDataCapacity() const = 0;
    virtual size_t GetDataLength() const = 0;
    virtual float GetProgress() const = 0;
    // Once before the first transmission: a non-zero result aborts the request with that code.
    virtual int32_t OnStart();
    virtual void OnAbort();
    // Reads the response's "Content-Type" and "Content-Length".
    virtual void OnHeaders(const HeaderList& headers);
    virtual bool IsDone() const { return m_Done; }
    virtual int32_t GetErrorCode() const { return 0; }
    virtual bool IsBusy() const { return false; }
    // Seconds until the body is complete at the rate seen so far.
    virtual double GetRemainingTimeEstimate() const;

    // Detaches the held wrapper (OnDetachScripting, then the handle is released), then attaches
    // a non-null one through a weak handle (then OnAttachScripting).
    void SetScriptingObject(ScriptingObjectPtr wrapper);

    void SetHeadersReceived() { m_HeadersReceived = true; }
    bool HeadersReceived() const { return m_HeadersReceived; }
    bool ContentLengthReceived() const { return m_ContentLengthReceived.load(std::memory_order_acquire) != 0; }
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire) != 0; }
    // Read on the main thread while the transport adds to it.
    uint64_t GetReceivedBytes() const { return m_ReceivedBytes.load(std::memory_order_relaxed); }
    uint64_t GetExpectedLength() const { return m_ExpectedLength; }
    const core::string& GetContentType() const { return m_ContentType; }

protected:
    void AddReceivedBytes(size_t count) { m_ReceivedBytes.fetch_add(count, std::memory_order_relaxed); }
    void SetDone() { m_Done = true; }

private:
    ManagedGCHandle m_ManagedWrapper;
    bool m_HeadersReceived = false;
    bool m_Done = false;
    std::atomic<uint64_t> m_ContentLengthReceived{0};
    std::atomic<uint64_t> m_Aborted{0};
    std::atomic<uint64_t> m_ReceivedBytes{0};
    uint64_t m_ExpectedLength = 0;
    double m_StartTime = 0.0;
    core::string m_ContentType;
};
