/*
 * Answers the player's loading requests for a clip inside a larger file with bytes read from a
 * VideoDataProvider. The URL builder, the scheme check and the serving function share one scheme
 * constant, so they agree on which URLs belong here. The chunk size worked out from the data rate
 * sets both the size of a read and the limit of one answer. Buffers go from the pool into the
 * response data, whose deleter returns them, so the pool must outlive every response.
 */
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationFileRange.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include "Modules/Video/Public/Base/VideoDataProvider.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationReadPool.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/LightLock.h"
#include "Runtime/Threads/Mutex.h"

const char kAVFoundationFileRangeScheme[] = "dedorevuvi";

namespace
{
constexpr uint64_t kUnknownRateChunk = 4194304;
constexpr uint64_t kUnknownRateLimit = 8388608;
constexpr uint64_t kChunksPerRequest = 8;
}

core::string AVFoundationFileRangeURL(const char* path)
{
    const std::string url = std::string(kAVFoundationFileRangeScheme) + "://" + avf::AddPercentEscapes(path);
    return core::string(url.c_str(), kMemVideo);
}

bool AVFoundationSchemeSupported(const char* scheme)
{
    return std::strcmp(scheme, kAVFoundationFileRangeScheme) == 0;
}

uint64_t AVFoundationReadChunkSize(double estimatedDataRate, double frameRate)
{
    const double perFrame = estimatedDataRate / frameRate;
    // Limits come before the cast, since converting a double beyond 32 bits is undefined. 0 / 0
    // gives NaN, which fails both comparisons and becomes 0.
    const uint32_t n = perFrame >= 4294967295.0 ? 0xFFFFFFFFu : (perFrame > 0.0 ? static_cast<uint32_t>(perFrame) : 0u);
    uint64_t p = 0;
    if (n != 0)
    {
        p = 1;
        while (p < n)
            p <<= 1;
    }
    const uint64_t half = p / 2;
    // For n = 600000, p is 1048576 and half 524288; the distances 75712 and 448576 pick half. For
    // n = 0 both are 0 and the clamp raises the result to the smallest buffer.
    const uint64_t nearer = (n - half < p - n) ? half : p;
    return std::clamp<uint64_t>(nearer, AVFoundationReadPool::kSmallestBuffer, 16777216);
}

bool AVFoundationServeFileRange(avf::ResourceLoadingRequest& request, VideoDataProvider& provider, LightLock& providerLock, uint64_t chunkSize,
                                AVFoundationReadPool& pool)
{
    if (avf::URLScheme(request.GetURL()) != kAVFoundationFileRangeScheme)
        return false;
    if (avf::ResourceLoadingRequest::ContentInformation* information = request.GetContentInformationRequest())
    {
        information->contentType = "public.mpeg-4";
        {
            AutoLockT<LightLock> lock(providerLock);
            information->contentLength = static_cast<int64_t>(provider.GetSize());
        }
        information->byteRangeAccessSupported = true;
    }
    if (!request.HasDataRequest())
        return true;

    const uint64_t requested = static_cast<uint64_t>(request.GetRequestedLength());
    uint64_t remaining = requested;
    uint64_t offset = static_cast<uint64_t>(request.GetRequestedOffset());
    const uint64_t chunk = chunkSize != 0 ? chunkSize : kUnknownRateChunk;
    const uint64_t limit = chunkSize != 0 ? kChunksPerRequest * chunkSize : kUnknownRateLimit;
    for (;;)
    {
        const uint64_t n = std::min(chunk, remaining);
        void* buffer = pool.Take(n);
        uint64_t got;
        {
            AutoLockT<LightLock> lock(providerLock);
            got = provider.ReadAt(offset, n, buffer);
        }
        // The data gives the buffer back to the class it was taken from when the player lets go.
        auto data = std::make_shared<avf::Data>(buffer, got, [&pool, n](void* bytes, size_t) { pool.Return(bytes, n); });
        // An empty read fails the request only if bytes were wanted; a zero-length request goes on
        // and finishes. On failure data gives its buffer back as it goes out of scope.
        if (got == 0 && n != 0)
            return false;
        request.RespondWithData(std::move(data));
        remaining -= got;
        if (remaining == 0 || request.IsCancelled())
            break;
        offset += got;
        if (requested - remaining >= limit)
            break;
    }
    request.FinishLoading();
    return true;
}
