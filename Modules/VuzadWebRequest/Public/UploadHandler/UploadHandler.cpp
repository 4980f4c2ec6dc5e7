/*
 * A body copied at construction is handed out from a moving position, either copied by Read, which
 * advances it, or lent by PeekChunk, which leaves the advance to Consume.
 */
#include "Modules/VuzadWebRequest/Public/UploadHandler/UploadHandler.h"
#include <algorithm>
#include <cstring>
#include "Modules/VuzadWebRequest/Public/HandlerScriptingWrapper.h"

UploadHandler::UploadHandler()
    : m_ContentType(kMemWebRequest)
{
}

UploadHandler::~UploadHandler()
{
    SetScriptingObject(nullptr);
}

void UploadHandler::SetScriptingObject(ScriptingObjectPtr wrapper)
{
    SetHandlerScriptingObject(*this, m_ManagedWrapper, wrapper);
}

UploadHandlerBody::UploadHandlerBody(const uint8_t* bytes, size_t length)
{
    if (length == 0)
        return;
    m_Data = static_cast<uint8_t*>(AllocateWithLabel(length, 16, kMemWebRequest, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__));
    if (m_Data == nullptr)
        return;
    std::memcpy(m_Data, bytes, length);
    m_Length = length;
}

UploadHandlerBody::~UploadHandlerBody()
{
    FreeWithLabel(m_Data, kMemWebRequest);
}

size_t UploadHandlerBody::Read(void* destination, size_t elementSize, size_t count)
{
    if (!HasData())
        return kNoData;
    // A product that would overflow becomes SIZE_MAX and is then cut to the remaining bytes; an
    // element size of 0 asks for nothing.
    const size_t wanted = elementSize != 0 && count > SIZE_MAX / elementSize ? SIZE_MAX : elementSize * count;
    const size_t copied = std::min(wanted, GetRemaining());
    if (copied != 0)
        std::memcpy(destination, m_Data + m_Position, copied);
    m_Position += copied;
    return copied;
}

const uint8_t* UploadHandlerBody::PeekChunk(size_t& length)
{
    length = std::min(length, GetRemaining());
    return length != 0 ? m_Data + m_Position : nullptr;
}

float UploadHandlerBody::GetProgress() const
{
    if (m_Length == 0)
        return 1.0f;
    // Consume does not clamp the position, so the minimum keeps the result at 1 at most: position
    // 12 of a 10-byte body counts as 10 / 10.
    return static_cast<float>(static_cast<double>(std::min(m_Position, m_Length)) / static_cast<double>(m_Length));
}
