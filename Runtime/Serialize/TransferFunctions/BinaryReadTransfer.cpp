/*
 * Bounds stored counts before they size a container, and reads or skips raw byte blocks.
 */
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"

int32_t BinaryReadTransfer::ReadCount(size_t elementSize)
{
    int32_t count = 0;
    m_Cache.Read(count);
    return m_Cache.CanReadElements(count, elementSize) ? count : 0;
}

void BinaryReadTransfer::TransferTypelessDataData(int32_t byteCount, void* buffer)
{
    // Zero bytes must skip the Align below as well: the writer adds no padding then, and aligning
    // would swallow the next value.
    if (byteCount <= 0)
        return;
    if (buffer != nullptr)
        m_Cache.ReadBytes(buffer, static_cast<size_t>(byteCount));
    else
        m_Cache.Skip(static_cast<size_t>(byteCount));
    m_Cache.Align();
}
