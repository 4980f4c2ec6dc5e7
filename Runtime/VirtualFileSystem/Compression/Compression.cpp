#include "Runtime/VirtualFileSystem/Compression/Compression.h"
#include <lz4.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/VirtualFileSystem/Compression/LzmaDecompressor.h"

// Reports are made under the compression utility unit.
#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Utilities/Compression/Compression"

IDecompressor* CreateDecompressor(uint32_t type, MemLabelId label)
{
    switch (type)
    {
        case kCompressionNone: return nullptr;
        case kCompressionLzma: return VZ_NEW(LzmaDecompressor, label)();
        case kCompressionLz4:
        case kCompressionLz4HC: return VZ_NEW(Lz4Decompressor, label)();
        default: VZ_REPORT(kModeError, "Decompressing this format (%d) is not supported on this platform.", int(type)); return nullptr;
    }
}

bool Lz4Decompressor::Decompress(const void* source, size_t& sourceSize, void* destination, size_t& destinationSize)
{
    if (sourceSize > kMaxBlockSize || destinationSize > kMaxBlockSize)
        return false;
    // 0 is a valid result (the empty block, a single 0 byte); only a negative one is an error.
    int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination), int(sourceSize), int(destinationSize));
    destinationSize = produced >= 0 ? size_t(produced) : 0;
    return produced >= 0;
}
