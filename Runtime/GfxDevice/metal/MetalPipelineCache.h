#pragma once
// The render pipeline cache of a Metal vertex program: the key a draw fills from its current
// state (compared and hashed as raw bytes), and the creation of a pipeline state from a key, which
// the cache runs once per key under its mutex while lookups take no lock.
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/GfxDoubleCache.h"

class GpuProgramMetal;
class VertexDeclarationMetal;
class MetalRenderPassFormats;
class MTLDevice;
class MTLRenderPipelineState;

namespace metal
{
struct PipeKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* vertexDeclaration;
    const BlendStateDesc* blendState;
    uint64_t attachmentRemap;
    uint16_t formatSetIndex;
    uint16_t vertexBufferBase;
    // Bit 0: tessellation.
    uint8_t flags;
    // Per stream 0-7: the low 8 bits of the bound buffer's stride, 0xFF when none is bound.
    uint8_t strides[8];
    uint8_t tail[3];
};
static_assert(sizeof(PipeKey) == 56, "a pipeline key is 56 bytes");
inline constexpr uint8_t kPipeKeyTessellation = 1;
inline constexpr uint8_t kPipeKeyNoStream = 0xFF;
inline constexpr int kPipeKeyStreamCount = 8;

// A zeroed key with the draw's state; strides of streams from streamCount on (at most 8) are 0xFF.
PipeKey MakePipeKey(const GpuProgramMetal* vertexProgram, const GpuProgramMetal* fragmentProgram, const VertexDeclarationMetal* declaration,
                    const BlendStateDesc* blend, const uint32_t* strides, int32_t streamCount, uint16_t formatSetIndex, uint16_t vertexBufferBase,
                    uint64_t remap, bool tessellation);
}

// The empty key has every byte 0xFE; the deleted key every byte of the fields 0xFF and the three
// bytes after the last field 0xFE.
struct MetalPipeKeyMarkers
{
    template<typename Key>
    static Key GetEmptyKey()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFE, sizeof(Key));
        return key;
    }
    template<typename Key>
    static Key GetDeletedKey()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFF, sizeof(Key));
        std::memset(key.tail, 0xFE, sizeof(key.tail));
        return key;
    }
};

typedef GfxDoubleCache<metal::PipeKey, MTLRenderPipelineState*, GfxGenericHash, GfxGenericEqual, GfxDoubleCacheConcurrencyPolicy::LocklessGet,
                       MetalPipeKeyMarkers>
    MetalPipelineCache;

// A new pipeline state for the key, or nil (null program, or the device refused the descriptor,
// which is printed). formats gives the attachment formats of the key's format set index.
MTLRenderPipelineState* CreateMetalPipelineState(const metal::PipeKey& key, MTLDevice* device, const MetalRenderPassFormats* formats);
// Releases every state of the cache and empties it; only while no other thread uses it.
void ClearMetalPipelineCache(MetalPipelineCache& cache);
