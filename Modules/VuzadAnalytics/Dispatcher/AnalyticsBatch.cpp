#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsBatch.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include "Modules/VuzadAnalytics/Dispatcher/DispatchConfig.h"
#include "Modules/VuzadAnalytics/Dispatcher/RestClient.h"
#include "Runtime/Utilities/SpookyV2.h"

namespace analytics_batch
{
bool IsValidLine(const core::string& line)
{
    return !line.empty() && line[0] == '{' && line[line.size() - 1] == '}';
}

uint32_t FormatOfGroupHeader(const core::string& groupHeader, uint32_t defaultFormat)
{
    if (groupHeader.empty())
        return defaultFormat;
    const char* p = groupHeader.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9' && value < 100)
        value = value * 10 + (*p++ - '0');
    if (negative)
        value = -value;
    return value >= 0 && value <= 3 ? static_cast<uint32_t>(value) : defaultFormat;
}

core::string AddressOfGroupHeader(const core::string& groupHeader)
{
    const size_t bar = groupHeader.find('|');
    if (bar == core::string::npos || bar + 1 >= groupHeader.size())
        return core::string();
    return groupHeader.substr(bar + 1);
}

PackResult PackLines(const std::vector<core::string>& lines, size_t first, size_t maxLines, uint64_t byteBudget, uint32_t format, bool batchEmpty,
                     core::string& events)
{
    PackResult result;
    for (size_t i = first; i < lines.size() && result.accepted < maxLines; ++i)
    {
        const core::string& line = lines[i];
        if (!IsValidLine(line))
        {
            ++result.skipped;
            continue;
        }
        const bool empty = batchEmpty && result.accepted == 0;
        // byteBudget - 1 wraps to no limit when the budget is 0.
        if (!empty && result.bytes + line.size() > byteBudget - 1)
            break;
        if (format == 1)
        {
            if (!empty)
            {
                events += ',';
                ++result.bytes;
            }
            events += line;
        }
        else
        {
            events += line;
            events += '\n';
            ++result.bytes;
        }
        result.bytes += line.size();
        ++result.accepted;
    }
    return result;
}

core::string BuildBody(uint32_t format, const core::string& sessionHeader, const core::string& events, const DispatchConfig& config)
{
    if (format == 3)
        return events;
    core::string body;
    if (format == 1)
    {
        body += '{';
        if (!sessionHeader.empty())
            body += "\"" + config.headerKey + "\":" + sessionHeader;
        if (!events.empty())
        {
            if (!sessionHeader.empty())
                body += ',';
            body += "\"" + config.eventsKey + "\":" + events;
        }
        body += '}';
        return body;
    }
    if (!sessionHeader.empty())
        body += "{\"" + config.commonKey + "\":" + sessionHeader + "}\n";
    body += events;
    return body;
}

core::string DataBlockId(const void* data, size_t size)
{
    uint64_t halves[2] = {0, 0};
    SpookyHash::Hash128(data, size, &halves[0], &halves[1]);
    unsigned char bytes[16];
    memcpy(bytes, halves, sizeof(bytes));
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02hhx", bytes[i]);
    return core::string(text, 32);
}

namespace
{
core::string Decimal(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    return core::string(text);
}
}

void SetComposeHeaders(VuzadEngine::Analytics::WebRequestRestClient& client, const core::string& body, uint32_t eventCount, uint32_t expiredDropped)
{
    client.SetRequestHeader("Accept", "*/*");
    client.SetRequestHeader("Content-Type", "application/json");
    client.SetRequestHeader("event_count", Decimal(eventCount));
    client.SetUploadData(body.c_str(), body.size());
    client.SetRequestHeader("data_block_id", DataBlockId(body.c_str(), body.size()));
    client.SetRequestHeader("expired_session_dropped", Decimal(expiredDropped));
}

void SetSendHeaders(VuzadEngine::Analytics::WebRequestRestClient& client, uint32_t sendCount, uint32_t continuousRequests, uint64_t requestTimestamp)
{
    client.SetRequestHeader("data_retry_count", Decimal(sendCount));
    client.SetRequestHeader("continuous_request", Decimal(continuousRequests));
    client.SetRequestHeader("request_ts", Decimal(requestTimestamp));
}

bool IsAccepted(uint32_t status, bool transferError)
{
    return (status >= 1 && status <= 499 && !transferError) || (status >= 400 && status <= 499);
}
}
