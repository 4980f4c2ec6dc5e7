#pragma once
// The wire form of one analytics delivery request: the batch format and address from a
// container's group header, the packing of event lines, the body and the request headers.
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers/String.h"

struct DispatchConfig;
namespace VuzadEngine
{
namespace Analytics
{
class WebRequestRestClient;
}
}

namespace analytics_batch
{
// A line is valid when it is not empty, begins with "{" and ends with "}".
bool IsValidLine(const core::string& line);
// The group header's leading decimal number when it is 0 to 3, else the default format.
uint32_t FormatOfGroupHeader(const core::string& groupHeader, uint32_t defaultFormat);
// The text after the first '|' when at least one character follows it, else empty.
core::string AddressOfGroupHeader(const core::string& groupHeader);

struct PackResult
{
    uint32_t accepted = 0;
    uint32_t skipped = 0;
    uint64_t bytes = 0;
};
// Packs up to maxLines lines from first on into events (format 0 to 2; byteBudget 0: no limit);
// batchEmpty tells whether the batch has no line yet, from this or an earlier container.
PackResult PackLines(const std::vector<core::string>& lines, size_t first, size_t maxLines, uint64_t byteBudget, uint32_t format, bool batchEmpty,
                     core::string& events);

// The body of a batch with session header H and the packed text E.
core::string BuildBody(uint32_t format, const core::string& sessionHeader, const core::string& events, const DispatchConfig& config);
// 32 lowercase hexadecimal digits of the SpookyHash V2 128-bit hash (seeds 0) of the bytes, the
// two halves' bytes in memory order.
core::string DataBlockId(const void* data, size_t size);

// The headers set when a batch is composed (the body becomes the upload data), and those set
// at every send.
void SetComposeHeaders(VuzadEngine::Analytics::WebRequestRestClient& client, const core::string& body, uint32_t eventCount, uint32_t expiredDropped);
void SetSendHeaders(VuzadEngine::Analytics::WebRequestRestClient& client, uint32_t sendCount, uint32_t continuousRequests, uint64_t requestTimestamp);

// Whether a response accepts the batch: status 1 to 499 without a transfer error, or any 4xx.
bool IsAccepted(uint32_t status, bool transferError);
}
