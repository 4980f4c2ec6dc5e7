/*
 * Fallback for sinks without one contiguous memory area: logs, and callers get null.
 */
#include "Runtime/Serialize/SerializationCaching/CacheWriterBase.h"
#include "Runtime/Logging/LogAssert.h"

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
