#include "Runtime/Serialize/SerializationCaching/ResourceImage.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Logging/LogAssert.h"

ResourceImage::ResourceImage(core::string_ref path)
{
    const uint64_t length = GetFileLength(path);
    // The size is a 32-bit count; a larger file is not loaded.
    if (length > UINT32_MAX)
    {
        ErrorString("Resource image couldn't be loaded completely");
        return;
    }
    m_Size = static_cast<uint32_t>(length);
    m_Buffer = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemResource, m_Size != 0 ? m_Size : 1, 16));
    File file;
    const bool complete = m_Size == 0 || (file.Open(path, kFileRead) && file.Read(0, m_Buffer, m_Size) == m_Size);
    if (!complete)
    {
        // Keep the object; the unread bytes are zeros rather than leftovers of the heap.
        memset(m_Buffer, 0, m_Size);
        ErrorString("Resource image couldn't be loaded completely");
    }
}

ResourceImage::~ResourceImage()
{
    VZ_FREE(kMemResource, m_Buffer);
}
