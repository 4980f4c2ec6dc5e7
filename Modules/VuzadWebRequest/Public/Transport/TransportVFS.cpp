#include "Modules/VuzadWebRequest/Public/Transport/TransportVFS.h"
#include <strings.h>
#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
constexpr char kFileScheme[] = "file://";
constexpr size_t kFileSchemeLength = sizeof(kFileScheme) - 1;
// Both local host names are 9 characters long.
constexpr size_t kLocalHostLength = 9;

bool BeginsWithIgnoringCase(core::string_ref text, size_t at, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= at + length && strncasecmp(text.data() + at, prefix, length) == 0;
}

bool BeginsWithLocalHost(core::string_ref url)
{
    return BeginsWithIgnoringCase(url, kFileSchemeLength, "localhost") || BeginsWithIgnoringCase(url, kFileSchemeLength, "127.0.0.1");
}

// The error of a handler that took fewer bytes than it was given.
int32_t RefusedBytesError(const DownloadHandler& handler)
{
    const int32_t own = handler.GetErrorCode();
    return IsWebError(own) ? own : kWebErrorAborted;
}
}

bool IsLocalFileUrl(core::string_ref url)
{
    if (!BeginsWithIgnoringCase(url, 0, kFileScheme))
        return false;
    if (url.size() > kFileSchemeLength && url[kFileSchemeLength] == '/')
        return !(url.size() > kFileSchemeLength + 1 && url[kFileSchemeLength + 1] == '/');
    return BeginsWithLocalHost(url);
}

core::string FileUrlToPath(core::string_ref url)
{
    if (!BeginsWithIgnoringCase(url, 0, kFileScheme))
        return core::string(url, kMemWebRequest);
    size_t start = kFileSchemeLength;
    if (BeginsWithLocalHost(url))
        start += kLocalHostLength;
    return core::string(url.substr(start), kMemWebRequest);
}

int32_t TransportVFS::Send(const WebRequestSendParameters& parameters)
{
    if (m_Aborted.load(std::memory_order_acquire))
        return kWebErrorAborted;
    if (parameters.method != kWebRequestGet)
        return kWebErrorInvalidMethod;
    const core::string path = FileUrlToPath(parameters.url);
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFileRead))
    {
        m_StatusCode = 404;
        return kWebErrorHTTPError;
    }
    m_StatusCode = 200;
    DownloadHandler* handler = parameters.downloadHandler;
    uint64_t remaining = file.GetFileSize();
    if (handler != nullptr)
        handler->ReceiveContentLength(remaining);
    uint8_t* buffer = static_cast<uint8_t*>(AllocateWithLabel(kReadSize, 16, kMemTempAlloc, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__));
    if (buffer == nullptr)
    {
        file.Close();
        return kWebErrorOutOfMemory;
    }
    int32_t refused = kWebErrorNone;
    while (remaining != 0)
    {
        uint64_t read = 0;
        if (!file.Read(remaining < kReadSize ? remaining : kReadSize, buffer, read))
            break;
        if (m_Aborted.load(std::memory_order_acquire))
            break;
        if (handler != nullptr && handler->ReceiveData(buffer, static_cast<size_t>(read)) < read)
        {
            // The next pass ends the transfer.
            refused = RefusedBytesError(*handler);
            m_Aborted.store(true, std::memory_order_release);
        }
        remaining -= read;
        if (read == 0)
            break;
    }
    FreeWithLabel(buffer, kMemTempAlloc);
    file.Close();
    if (m_Aborted.load(std::memory_order_acquire))
        return refused != kWebErrorNone ? refused : kWebErrorAborted;
    return remaining == 0 ? kWebErrorNone : kWebErrorReadFailed;
}
