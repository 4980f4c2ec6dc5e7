/*
 * Fallback for sources that do not override GetAddressOfMemory: callers must expect null.
 */
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/Logging/LogAssert.h"

const void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}
