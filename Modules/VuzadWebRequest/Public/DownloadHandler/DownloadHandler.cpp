/*
 * Implements the bookkeeping that concrete download handlers share: start time, abort flag,
 * response headers, time estimate and script wrapper. OnStart sets the time from which the
 * estimate measures its rate. Received bytes are counted by the derived class.
 */
#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include <algorithm>
#include "Modules/VuzadWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Modules/VuzadWebRequest/Public/HandlerScriptingWrapper.h"

DownloadHandler::DownloadHandler()
    : m_ContentType(kMemWebRequest)
{
}

DownloadHandler::~DownloadHandler()
{
    // Derived parts are already gone here, so the detach notice reaches this class's own empty
    // OnDetachScripting, not an override.
    SetScriptingObject(nullptr);
}

int32_t DownloadHandler::OnStart()
{
    m_StartTime = GetTimeSinceStartup();
    return 0;
}

void DownloadHandler::OnAbort()
{
    m_Aborted.store(1, std::memory_order_release);
}

void DownloadHandler::OnHeaders(const HeaderList& headers)
{
    if (const core::string* type = headers.GetHeaderValue("Content-Type"))
        m_ContentType.assign(*type);
    if (const core::string* length = headers.GetHeaderValue("Content-Length"))
    {
        // Stored before the flag's release store, so a thread that sees the flag also sees the
        // length.
        m_ExpectedLength = ParseContentLength(*length);
        m_ContentLengthReceived.store(1, std::memory_order_release);
    }
}

double DownloadHandler::GetRemainingTimeEstimate() const
{
    // The floor of 0.1 seconds keeps the divisor above zero just after the start.
    const double elapsed = std::max(0.1, GetTimeSinceStartup() - m_StartTime);
    const uint64_t received = GetReceivedBytes();
    const double rate = static_cast<double>(static_cast<int32_t>(received)) / elapsed;
    const int32_t remaining = std::max<int32_t>(0, static_cast<int32_t>(GetDataLength()) - static_cast<int32_t>(received));
    return remaining == 0 ? 0.0 : remaining / rate;
}

void DownloadHandler::SetScriptingObject(ScriptingObjectPtr wrapper)
{
    SetHandlerScriptingObject(*this, m_ManagedWrapper, wrapper);
}
