#pragma once
// The sending end of a web request: supplies the body, from the first byte again before every
// transmission (a redirect that keeps the method sends the whole body again). Shared like the
// download handlers. UploadHandlerBody is the handler that owns a copy of its body.
#include <cstddef>
#include <cstdint>
#include "Modules/VuzadWebRequest/Public/WebRequestRefCounted.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Core/Containers/String.h"

class UploadHandler : public WebRequestRefCounted<UploadHandler>
{
public:
    // The result of Read when the handler has no data.
    static constexpr size_t kNoData = ~size_t(0);

    UploadHandler();
    virtual ~UploadHandler();
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    virtual void OnDetachScripting() {}
    virtual void OnAttachScripting(ScriptingObjectPtr) {}
    // Back to the first byte.
    virtual void Rewind() = 0;
    // Copies up to elementSize × count bytes: the bytes copied, 0 at the end, kNoData without data.
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    // The next unsent bytes; length is lowered to what is available (0, and null, at the end).
    virtual const uint8_t* PeekChunk(size_t& length) = 0;
    virtual void Consume(size_t count) = 0;
    // Bytes not yet sent (0 when the position is past the end).
    virtual size_t GetRemaining() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual size_t GetBytesSent() const = 0;
    // Position / length, 1 for an empty body.
    virtual float GetProgress() const = 0;

    void SetScriptingObject(ScriptingObjectPtr wrapper);
    // The request's default "Content-Type" when the handler names one.
    const core::string& GetContentType() const { return m_ContentType; }
    void SetContentType(core::string_ref type) { m_ContentType.assign(type); }

private:
    ManagedGCHandle m_ManagedWrapper;
    core::string m_ContentType;
};

class UploadHandlerBody : public UploadHandler
{
public:
    // A copy of the bytes (label "WebRequest"); null with a length of 0 is an empty body.
    UploadHandlerBody(const uint8_t* bytes, size_t length);
    ~UploadHandlerBody() override;

    void Rewind() override { m_Position = 0; }
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    const uint8_t* PeekChunk(size_t& length) override;
    void Consume(size_t count) override { m_Position += count; }
    size_t GetRemaining() const override { return m_Position < m_Length ? m_Length - m_Position : 0; }
    const uint8_t* GetData() const override { return m_Data; }
    size_t GetBytesSent() const override { return m_Position; }
    float GetProgress() const override;
    size_t GetLength() const { return m_Length; }
    // False when the copy could not be made (the handler then has no data).
    bool HasData() const { return m_Data != nullptr || m_Length == 0; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Length = 0;
    size_t m_Position = 0;
};
