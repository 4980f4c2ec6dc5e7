#pragma once
// The four-entry most-recently-used front of vertex declarations each device keeps per recording
// thread, in front of the device's declaration cache.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Four declarations by layout, most recently used first. Not thread-safe: each belongs to the
// thread that records with its device; the values are owned by the device's cache.
struct RecentVertexDeclarations
{
    static constexpr int kEntryCount = 4;
    static constexpr uint8_t kUnused = 0xFF;

    RecentVertexDeclarations() { Reset(); }
    void Reset();
    // The layout's declaration, asking the device on a miss (the least recently used slot goes
    // when all four are taken).
    VertexDeclaration* Get(GfxDevice& device, const VertexChannelsInfo& layout);

    VertexDeclaration* values[kEntryCount];
    VertexChannelsInfo keys[kEntryCount];
    uint8_t order[kEntryCount];
};
