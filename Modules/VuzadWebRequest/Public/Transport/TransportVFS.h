#pragma once
// The transport of local file URLs: it reads the file through the engine's file system on the
// step-runner thread, inside the request's lock, before Send returns.
#include <atomic>
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestTransport.h"

// "file://" followed by an empty host ("file:///path"), by "localhost" in any letter case or by
// "127.0.0.1"; every other URL (another host, four slashes, another scheme) is not local.
bool IsLocalFileUrl(core::string_ref url);
// The path of a file URL: "file://" and then a leading "localhost" or "127.0.0.1" removed (any
// letter case); no percent-decoding. Other text is returned unchanged.
core::string FileUrlToPath(core::string_ref url);

class TransportVFS final : public VuzadWebRequestTransport
{
public:
    // The most bytes one read takes.
    static constexpr uint64_t kReadSize = 32768;

    void Abort() override { m_Aborted.store(true, std::memory_order_release); }
    void ReleaseNative() override {}
    void CancelNative() override {}
    int32_t GetError() const override { return m_Aborted.load(std::memory_order_acquire) ? kWebErrorAborted : kWebErrorNone; }
    // 17 after an abort, 36 for a method other than GET, 10 (status 404) for a file that cannot be
    // opened, 12 when the file ends before its size, a download handler's own error (17 when it
    // has none) when it refuses bytes, else 0 (status 200).
    int32_t Send(const WebRequestSendParameters& parameters) override;
    int32_t GetFinalError() const override { return kWebErrorNone; }
    int64_t GetResponseCode() const override { return m_StatusCode; }
    bool IsSynchronous() const override { return true; }

private:
    std::atomic<bool> m_Aborted{false};
    int64_t m_StatusCode = 0;
};
