#pragma once
// Random access to the bytes of one video for a media reader, whatever holds them: a range of a
// local file, a block of memory, or the body of a web download. Positions are relative to the
// start of the readable range (the offset given to Open), never to the start of the file.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class File;

class VideoDataProvider
{
public:
    VideoDataProvider() = default;
    virtual ~VideoDataProvider() = default;
    VideoDataProvider(const VideoDataProvider&) = delete;
    VideoDataProvider& operator=(const VideoDataProvider&) = delete;

    // A size of 0 means the rest of the file; a range beyond the end is cut there.
    virtual bool Open(const char* location, uint64_t offset, uint64_t size) = 0;
    // Bytes copied from the current position, which advances by them.
    virtual uint64_t Read(uint64_t count, void* buffer) = 0;
    // Bytes copied from the position.
    virtual uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) = 0;
    // A position beyond the range stops at its end.
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() = 0;
    virtual uint64_t GetPosition() = 0;

    // "file://" and the rest made absolute; another URL as it is; anything else made absolute.
    static core::string ResolveFileUrl(const char* location);
    // The provider a reader opens for a location (label "Video"): a web provider for a resolved
    // location that is a URL, else a file provider; resolved receives what to open.
    static VideoDataProvider* CreateForLocation(const char* location, core::string& resolved);
};

// A range of a file; reads leave the file positioned after the bytes read.
class VideoDataFileProvider : public VideoDataProvider
{
public:
    VideoDataFileProvider();
    ~VideoDataFileProvider() override;

    bool Open(const char* location, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* buffer) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() override { return m_Size; }
    uint64_t GetPosition() override;

private:
    void ReleaseFile();

    File* m_File = nullptr;
    core::string m_Location;
    uint64_t m_Size = 0;
    uint64_t m_Offset = 0;
};

// A range of a file read into memory at Open; ReadAt leaves the position alone.
class VideoDataMemProvider : public VideoDataProvider
{
public:
    VideoDataMemProvider();

    bool Open(const char* location, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* buffer) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() override { return m_Data.size(); }
    uint64_t GetPosition() override { return m_Position; }

protected:
    dynamic_array<uint8_t> m_Data;
    uint64_t m_Position = 0;
};

// The body of a web download, taken as it arrives: the calling thread waits for the request to
// finish; the result code and the response status are not examined.
class VideoDataWebProvider : public VideoDataMemProvider
{
public:
    bool Open(const char* location, uint64_t offset, uint64_t size) override;
};

// The web requests the web provider downloads with, installed by the networking library. States
// are the request's: 1 created (its URL may be set), 3, 4 and 5 finished.
class VideoWebRequestInterface
{
public:
    static constexpr int32_t kStateCreated = 1;

    virtual ~VideoWebRequestInterface() = default;
    virtual void* CreateRequest() = 0;
    virtual void* CreateBufferDownloadHandler() = 0;
    virtual void AttachDownloadHandler(void* request, void* handler) = 0;
    virtual int32_t GetState(void* request) = 0;
    virtual void SetUrl(void* request, const char* url) = 0;
    virtual void Send(void* request) = 0;
    virtual uint64_t GetReceivedByteCount(void* handler) = 0;
    virtual const uint8_t* GetData(void* handler) = 0;
    virtual void ReleaseDownloadHandler(void* handler) = 0;
    virtual void ReleaseRequest(void* request) = 0;
};

// Null until networking installs its requests; without them a web provider opens nothing.
void SetVideoWebRequestInterface(VideoWebRequestInterface* requests);
VideoWebRequestInterface* GetVideoWebRequestInterface();
