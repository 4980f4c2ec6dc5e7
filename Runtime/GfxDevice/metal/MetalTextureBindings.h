#pragma once
// The Metal device's sampler states and texture bindings: sampler states made once per six-byte
// sampler key and kept for the life of the device; per stage (0 compute, 1 vertex, 2 fragment) the
// textures and samplers bound to each slot with the ranges of slots changed, sent to an encoder
// as single-slot or range calls; and the transparent-black fallback texture unknown IDs sample.
#include <cstdint>
#include <map>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class MTLDevice;
class MTLTexture;
class MTLSamplerState;
class MTLCommandEncoder;
struct TextureEntryMetal;

// Filter (0 point, 1 bilinear, 2 trilinear), wrap U, V, W (0 repeat, 1 clamp, 2 mirror, 3 mirror
// once), anisotropy (0 or 1 off), flags (bit 0: the texture has mipmaps).
struct SamplerKeyMetal
{
    uint8_t bytes[6] = {};
    bool operator<(const SamplerKeyMetal& other) const;
    bool operator==(const SamplerKeyMetal& other) const;
};

class MetalTextureBindings
{
public:
    static constexpr int kStageCount = 3;
    static constexpr int kTextureSlots = 64;
    static constexpr int kSamplerSlots = 32;
    // Encoder kinds for ApplyTextureBindings.
    enum EncoderKind
    {
        kEncoderCompute = 0,
        kEncoderVertex = 1,
        kEncoderFragment = 2,
    };

    struct Range
    {
        int32_t first = -1;
        int32_t last = -1;
    };
    // Changed since the stage was reset (full) and since the last send (incremental).
    struct RangePair
    {
        Range full;
        Range incremental;
    };

    explicit MetalTextureBindings(MTLDevice* device);
    ~MetalTextureBindings();
    MetalTextureBindings(const MetalTextureBindings&) = delete;
    MetalTextureBindings& operator=(const MetalTextureBindings&) = delete;

    // The state of the key, made on first request; equal keys give the same object (lent).
    MTLSamplerState* GetSamplerState(const SamplerKeyMetal& key);
    size_t GetSamplerCount() const { return m_Samplers.size(); }

    // Binds the ID's texture (a one-level view of level when level >= 0 and the texture is
    // writable) and sampler to the slots (-1: none). Unknown IDs use the fallback; ID 0 with no
    // entry binds nothing; stages above 2 are ignored.
    void BindTexture(int32_t stage, int32_t textureSlot, int32_t samplerSlot, int32_t level, uint32_t id);
    // Empties the slot when it holds the texture (the next send passes nil there).
    void UnbindTexture(int32_t stage, int32_t textureSlot, const MTLTexture* texture);
    // Sends the stage's full or incremental ranges to an encoder of the kind (render encoders
    // take vertex or fragment calls, compute encoders the plain ones). perSlotSamplers sends one
    // sampler call per slot (a GPU vendor that wants it).
    void ApplyTextureBindings(int32_t stage, int32_t kind, MTLCommandEncoder* encoder, bool full, bool perSlotSamplers = false);
    void ApplyGraphicsTextureBindings(MTLCommandEncoder* renderEncoder, bool full, bool perSlotSamplers = false);
    void ResetTextureBindings(int32_t firstStage, int32_t lastStage);

    MTLTexture* GetBoundTexture(int32_t stage, int32_t slot) const { return m_Textures[stage][slot]; }
    MTLSamplerState* GetBoundSampler(int32_t stage, int32_t slot) const { return m_SamplerStates[stage][slot]; }
    const RangePair& GetTextureRanges(int32_t stage) const { return m_TextureRanges[stage]; }
    const RangePair& GetSamplerRanges(int32_t stage) const { return m_SamplerRanges[stage]; }
    // The fallback texture, made on first use (lent), or nil before.
    MTLTexture* GetFallbackTexture() const { return m_FallbackTexture; }

private:
    static void MarkDirty(RangePair& ranges, int32_t slot);
    TextureEntryMetal* FallbackEntry();

    MTLDevice* m_Device;
    std::map<SamplerKeyMetal, MTLSamplerState*> m_Samplers;
    MTLTexture* m_Textures[kStageCount][kTextureSlots] = {};
    RangePair m_TextureRanges[kStageCount];
    MTLSamplerState* m_SamplerStates[kStageCount][kSamplerSlots] = {};
    SamplerKeyMetal m_SamplerKeys[kStageCount][kSamplerSlots];
    RangePair m_SamplerRanges[kStageCount];
    MTLTexture* m_FallbackTexture = nullptr;
    TextureEntryMetal* m_FallbackEntry = nullptr;
};

// The sampler settings of a texture ID go into its entry's key (no entry: nothing); Metal takes
// filter, the three wraps, the low 8 bits of the anisotropy and the has-mipmaps flag.
void SetMetalTextureParams(uint32_t id, int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW, int32_t anisotropy, bool hasMipmaps);
