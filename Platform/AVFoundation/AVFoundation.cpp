#include "Platform/AVFoundation/AVFoundation.h"
#include <cstdio>

namespace avf
{
Data::Data(void* bytes, size_t length, Deallocator deallocator)
    : m_Bytes(bytes)
    , m_Length(length)
    , m_Deallocator(std::move(deallocator))
{
}

Data::~Data()
{
    if (m_Deallocator)
        m_Deallocator(m_Bytes, m_Length);
}

std::string URLScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::string();
    for (size_t i = 0; i < colon; ++i)
    {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return std::string();
    }
    return url.substr(0, colon);
}

std::string AddPercentEscapes(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text)
    {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                          c == '~' || c == '/' || c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' ||
                          c == ',' || c == ';' || c == '=' || c == ':' || c == '@';
        if (kept)
            escaped += static_cast<char>(c);
        else
        {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

ResourceLoadingRequest::ResourceLoadingRequest(std::string url, bool hasContentInformation, bool hasData, int64_t offset, int64_t length)
    : m_URL(std::move(url))
    , m_HasContentInformation(hasContentInformation)
    , m_HasData(hasData)
    , m_RequestedOffset(offset)
    , m_RequestedLength(length)
{
}

void ResourceLoadingRequest::RespondWithData(std::shared_ptr<Data> data)
{
    m_Responses.push_back(std::move(data));
    if (m_OnResponse)
        m_OnResponse(*this);
}

int64_t ResourceLoadingRequest::GetRespondedLength() const
{
    int64_t total = 0;
    for (const std::shared_ptr<Data>& data : m_Responses)
        total += static_cast<int64_t>(data->GetLength());
    return total;
}

RepeatingTimer::RepeatingTimer(std::chrono::milliseconds interval, std::function<void()> handler)
    : m_State(std::make_shared<State>())
{
    std::shared_ptr<State> state = m_State;
    std::unique_lock<std::mutex> lock(state->mutex);
    std::thread thread([state, interval, handler = std::move(handler)]() {
        std::unique_lock<std::mutex> held(state->mutex);
        while (!state->cancelled)
        {
            handler();
            if (state->cancelled)
                break;
            state->wake.wait_for(held, interval, [&] { return state->cancelled; });
        }
    });
    state->thread = thread.get_id();
    thread.detach();
}

RepeatingTimer::~RepeatingTimer()
{
    Cancel();
}

void RepeatingTimer::Cancel()
{
    // The handler runs under the state's mutex: from the handler only the flag is set.
    if (std::this_thread::get_id() == m_State->thread)
    {
        m_State->cancelled = true;
        return;
    }
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->cancelled = true;
    m_State->wake.notify_all();
}
}
