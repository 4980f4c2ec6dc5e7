/*
 * Answers repeated layouts from four slots by reordering only the slot numbers in order, so keys
 * and values stay put; just a miss reaches the device.
 */
#include "Runtime/GfxDevice/RecentVertexDeclarations.h"

#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"

void RecentVertexDeclarations::Reset()
{
    std::memset(static_cast<void*>(values), 0, sizeof(values));
    std::memset(static_cast<void*>(keys), 0, sizeof(keys));
    std::memset(order, kUnused, sizeof(order));
}

VertexDeclaration* RecentVertexDeclarations::Get(GfxDevice& device, const VertexChannelsInfo& layout)
{
    int position = 0;
    for (; position < kEntryCount; ++position)
    {
        const uint8_t slot = order[position];
        if (slot == kUnused)
            break;
        if (std::memcmp(&keys[slot], &layout, sizeof(layout)) == 0)
        {
            // A hit on slot 1 in {2, 0, 1, 3} gives {1, 2, 0, 3}.
            std::memmove(order + 1, order, size_t(position));
            order[0] = slot;
            return values[slot];
        }
    }
    // A free position takes the slot of its number; a full front reuses the least recently used.
    const uint8_t slot = position < kEntryCount ? uint8_t(position) : order[kEntryCount - 1];
    // From {3, 2, 1, 0}, slot 0 is refilled and the order becomes {0, 3, 2, 1}.
    if (position == kEntryCount)
        position = kEntryCount - 1;
    keys[slot] = layout;
    values[slot] = device.GetVertexDeclaration(layout);
    std::memmove(order + 1, order, size_t(position));
    order[0] = slot;
    return values[slot];
}
