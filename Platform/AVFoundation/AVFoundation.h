#pragma once
// The platform media framework's stand-in: the pieces of resource loading that a custom URL
// scheme is served through (a loading request with its content-information and data parts, and
// byte data handed over without copying), a repeating timer on a background thread, and (in the
// headers included at the end) media times, pixel buffers, texture caches and the player.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace avf
{
// Bytes owned elsewhere; the deallocator runs once, when the last holder lets go.
class Data
{
public:
    typedef std::function<void(void* bytes, size_t length)> Deallocator;

    Data(void* bytes, size_t length, Deallocator deallocator);
    ~Data();
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    const void* GetBytes() const { return m_Bytes; }
    size_t GetLength() const { return m_Length; }

private:
    void* m_Bytes;
    size_t m_Length;
    Deallocator m_Deallocator;
};

// The scheme of a URL ("scheme:…"), empty when it has none.
std::string URLScheme(const std::string& url);
// The UTF-8 bytes of text with every byte outside the unreserved and path characters escaped as %XX.
std::string AddPercentEscapes(const std::string& text);

// What the media framework asks a resource loader for: the resource's description, a byte range,
// or both. The loader answers with data in order and finishes the request.
class ResourceLoadingRequest
{
public:
    struct ContentInformation
    {
        std::string contentType;
        int64_t contentLength = 0;
        bool byteRangeAccessSupported = false;
    };

    // hasContentInformation / hasData choose the parts; length counts bytes from offset.
    ResourceLoadingRequest(std::string url, bool hasContentInformation, bool hasData, int64_t offset = 0, int64_t length = 0);

    const std::string& GetURL() const { return m_URL; }
    ContentInformation* GetContentInformationRequest() { return m_HasContentInformation ? &m_ContentInformation : nullptr; }
    bool HasDataRequest() const { return m_HasData; }
    int64_t GetRequestedOffset() const { return m_RequestedOffset; }
    int64_t GetRequestedLength() const { return m_RequestedLength; }

    // Hands one piece of the range over; the request keeps the data until it is released.
    void RespondWithData(std::shared_ptr<Data> data);
    void FinishLoading() { m_Finished = true; }
    bool IsCancelled() const { return m_Cancelled.load(); }
    void Cancel() { m_Cancelled = true; }

    // What the loader handed over.
    bool IsFinished() const { return m_Finished; }
    const std::vector<std::shared_ptr<Data>>& GetResponses() const { return m_Responses; }
    int64_t GetRespondedLength() const;
    // Lets go of every piece handed over (as the framework does once it has used the bytes).
    void ReleaseResponses() { m_Responses.clear(); }
    // A test hook: called after each piece is handed over.
    void SetOnResponse(std::function<void(ResourceLoadingRequest&)> onResponse) { m_OnResponse = std::move(onResponse); }

private:
    std::string m_URL;
    bool m_HasContentInformation;
    bool m_HasData;
    int64_t m_RequestedOffset;
    int64_t m_RequestedLength;
    ContentInformation m_ContentInformation;
    std::vector<std::shared_ptr<Data>> m_Responses;
    std::function<void(ResourceLoadingRequest&)> m_OnResponse;
    std::atomic<bool> m_Cancelled{false};
    bool m_Finished = false;
};

// A repeating timer on a background thread: the handler runs first at once, then every interval.
// Cancel may be called from the handler itself; from another thread it waits for a running handler.
class RepeatingTimer
{
public:
    RepeatingTimer(std::chrono::milliseconds interval, std::function<void()> handler);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void Cancel();

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable wake;
        bool cancelled = false;
        std::thread::id thread;
    };
    std::shared_ptr<State> m_State;
};
}

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/CoreMedia.h"
