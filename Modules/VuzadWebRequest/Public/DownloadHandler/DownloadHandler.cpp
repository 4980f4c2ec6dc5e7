#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include <algorithm>
#include "Modules/VuzadWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Profiler/TimeHelper.h"

DownloadHandler::DownloadHandler()
    : m_ContentType(kMemWebRequest)
{
}

DownloadHandler::~DownloadHandler()
{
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
        m_ExpectedLength = ParseContentLength(*length);
        m_ContentLengthReceived.store(1, std::memory_order_release);
    }
}

double DownloadHandler::GetRemainingTimeEstimate() const
{
    const double elapsed = std::max(0.1, GetTimeSinceStartup() - m_StartTime);
    const double rate = static_cast<double>(static_cast<int32_t>(m_ReceivedBytes)) / elapsed;
    const int32_t remaining = std::max<int32_t>(0, static_cast<int32_t>(GetDataLength()) - static_cast<int32_t>(m_ReceivedBytes));
    return remaining == 0 ? 0.0 : remaining / rate;
}

void DownloadHandler::SetScriptingObject(ScriptingObjectPtr wrapper)
{
    if (m_ManagedWrapper.HasTarget())
    {
        OnDetachScripting();
        m_ManagedWrapper.Release();
    }
    if (wrapper != nullptr)
    {
        m_ManagedWrapper.Acquire(wrapper, kGCHandleWeak);
        OnAttachScripting(wrapper);
    }
}

uint64_t ParseContentLength(core::string_ref text)
{
    size_t i = 0;
    const char* c = text.data();
    while (i < text.size() && (c[i] == ' ' || c[i] == '\t' || c[i] == '\n' || c[i] == '\r' || c[i] == '\v' || c[i] == '\f'))
        ++i;
    if (i < text.size() && (c[i] == '+' || c[i] == '-'))
    {
        if (c[i] == '-')
            return 0;
        ++i;
    }
    uint64_t value = 0;
    for (; i < text.size() && c[i] >= '0' && c[i] <= '9'; ++i)
    {
        const uint64_t digit = static_cast<uint64_t>(c[i] - '0');
        // A number past 64 bits stays at the largest value.
        value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    }
    return value;
}
