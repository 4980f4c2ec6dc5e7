#pragma once
// The download handler that collects the body in memory (label "WebRequest"). Its memory is
// bounded: an announced length reserves at most kMaxReserveAhead bytes beyond what arrived, and
// the body may not grow past the handler's limit (kDefaultLimit unless set): a body that would
// is refused (ReceiveData takes 0 bytes) and the handler reports kWebErrorOutOfMemory, as it does
// when memory cannot be had. No allocation here aborts the process.
#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/VuzadWebRequest/Public/WebRequestErrors.h"

class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static constexpr size_t kMaxReserveAhead = size_t{16} << 20;
    static constexpr size_t kDefaultLimit = size_t{256} << 20;

    DownloadHandlerBuffer() = default;
    ~DownloadHandlerBuffer() override;

    size_t ReceiveData(const uint8_t* bytes, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override { SetDone(); }
    const uint8_t* GetData() const override { return m_Data; }
    size_t GetDataCapacity() const override { return m_Capacity; }
    size_t GetDataLength() const override { return m_Size; }
    float GetProgress() const override;
    int32_t GetErrorCode() const override { return m_OutOfMemory ? kWebErrorOutOfMemory : 0; }

    // The most body bytes the handler keeps.
    void SetLimit(size_t limit) { m_Limit = limit; }
    size_t GetLimit() const { return m_Limit; }

private:
    // Exactly this capacity, or false (nothing changed) when the memory cannot be had.
    bool SetCapacity(size_t capacity);

    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    size_t m_Limit = kDefaultLimit;
    bool m_OutOfMemory = false;
    bool m_LengthAnnounced = false;
};
