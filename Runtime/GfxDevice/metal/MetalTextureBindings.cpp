/*
 * Turns texture IDs into the textures and sampler states a Metal encoder receives. Binding looks
 * up the ID's entry, stores references in per-stage slots and widens the stage's dirty ranges;
 * applying sends those ranges to an encoder and empties the incremental one. Sampler states come
 * from a map keyed by the six bytes that SetMetalTextureParams writes into the entry, so a changed
 * parameter reaches a slot at its next bind. The slots, the map and the fallback entry hold their
 * own references, given back on reset or destruction.
 */
#include "Runtime/GfxDevice/metal/MetalTextureBindings.h"
#include <cstdio>
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

namespace
{
// Metal: min/mag 0 nearest, 1 linear; mip 1 nearest, 2 linear; address 0 clamp to edge, 2 repeat,
// 3 mirror repeat.
constexpr uint32_t kMinMagFilter[3] = {0, 1, 1};
// Indexed by the key's filter: bilinear (1) samples linearly within a level but takes the nearest
// level, and only trilinear (2) blends levels.
constexpr uint32_t kMipFilter[3] = {1, 1, 2};
constexpr uint32_t kAddressMode[4] = {2, 0, 3, 3};

// Values past the table's end take entry 0, so a filter byte of 255 reads as point and a wrap byte
// of 255 as repeat.
uint32_t Pick(const uint32_t* table, uint32_t count, uint8_t value)
{
    return table[value < count ? value : 0];
}
}

bool SamplerKeyMetal::operator<(const SamplerKeyMetal& other) const
{
    return std::memcmp(bytes, other.bytes, sizeof(bytes)) < 0;
}

bool SamplerKeyMetal::operator==(const SamplerKeyMetal& other) const
{
    return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
}

MetalTextureBindings::MetalTextureBindings(MTLDevice* device)
    : m_Device(device)
{
}

MetalTextureBindings::~MetalTextureBindings()
{
    // The slots give back their references first; the map's states and the fallback texture then
    // lose the ones their owners hold.
    ResetTextureBindings(0, kStageCount - 1);
    for (auto& entry : m_Samplers)
        MTLRelease(entry.second);
    if (m_FallbackEntry != nullptr)
    {
        MTLRelease(m_FallbackEntry->texture);
        VZ_DELETE(m_FallbackEntry, kMemGfxDevice);
    }
}

MTLSamplerState* MetalTextureBindings::GetSamplerState(const SamplerKeyMetal& key)
{
    const auto found = m_Samplers.find(key);
    if (found != m_Samplers.end())
        return found->second;
    MTLSamplerDescriptor* descriptor = new MTLSamplerDescriptor();
    const uint8_t filter = key.bytes[0];
    descriptor->minFilter = descriptor->magFilter = Pick(kMinMagFilter, 3, filter);
    descriptor->mipFilter = Pick(kMipFilter, 3, filter);
    descriptor->sAddressMode = Pick(kAddressMode, 4, key.bytes[1]);
    descriptor->tAddressMode = Pick(kAddressMode, 4, key.bytes[2]);
    descriptor->rAddressMode = Pick(kAddressMode, 4, key.bytes[3]);
    // Zero leaves the descriptor's own default in place; 8 stays 8 and 32 becomes 16, the cap.
    if (key.bytes[4] > 0)
        descriptor->maxAnisotropy = key.bytes[4] < 16 ? key.bytes[4] : 16;
    char label[64];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i%i%i", int(filter), int(key.bytes[1]), int(key.bytes[2]), int(key.bytes[3]));
    descriptor->setLabel(label);
    MTLSamplerState* state = m_Device != nullptr ? m_Device->newSamplerStateWithDescriptor(descriptor) : nullptr;
    descriptor->release();
    // The map keeps the creation reference and callers borrow the pointer. Byte 5 takes no part in
    // the descriptor but does in the key, so textures that differ just in having mipmaps get
    // separate objects.
    m_Samplers.emplace(key, state);
    return state;
}

TextureEntryMetal* MetalTextureBindings::FallbackEntry()
{
    if (m_FallbackEntry != nullptr || m_Device == nullptr)
        return m_FallbackEntry;
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 4, 4, false);
    m_FallbackTexture = m_Device->newTextureWithDescriptor(descriptor);
    descriptor->release();
    if (m_FallbackTexture == nullptr)
        return nullptr;
    const uint8_t zeros[64] = {};
    m_FallbackTexture->replaceRegion(MTLRegion{{0, 0, 0}, {4, 4, 1}}, 0, 0, zeros, 16, 0);
    m_FallbackEntry = VZ_NEW(TextureEntryMetal, kMemGfxDevice)();
    // The entry takes over the single creation reference; m_FallbackTexture is a plain alias, so
    // the destructor releases through the entry alone.
    m_FallbackEntry->texture = m_FallbackTexture;
    // Point filtering, clamped on every axis.
    const uint8_t key[6] = {0, 1, 1, 1, 0, 0};
    std::memcpy(m_FallbackEntry->samplerKey, key, sizeof(key));
    return m_FallbackEntry;
}

void MetalTextureBindings::MarkDirty(RangePair& ranges, int32_t slot)
{
    // A first of -1 marks an empty range. Full absorbs the incremental range each time and so
    // always contains it: after slots 2 and 5 both are 2 to 5; once a send empties incremental,
    // slot 3 makes it 3 to 3 while full stays 2 to 5.
    Range& inc = ranges.incremental;
    if (inc.first < 0)
        inc.first = inc.last = slot;
    else
    {
        inc.first = slot < inc.first ? slot : inc.first;
        inc.last = slot > inc.last ? slot : inc.last;
    }
    Range& full = ranges.full;
    if (full.first < 0)
        full = inc;
    else
    {
        full.first = inc.first < full.first ? inc.first : full.first;
        full.last = inc.last > full.last ? inc.last : full.last;
    }
}

void MetalTextureBindings::BindTexture(int32_t stage, int32_t textureSlot, int32_t samplerSlot, int32_t level, uint32_t id)
{
    // An ID out of the map's range is reported by the map and samples the fallback too.
    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr)
    {
        if (id == 0)
            return;
        entry = FallbackEntry();
        if (entry == nullptr)
            return;
    }
    if (stage < 0 || stage >= kStageCount)
        return;
    if (textureSlot >= 0 && textureSlot < kTextureSlots)
    {
        MTLTexture* texture = entry->texture;
        MTLTexture* view = nullptr;
        if (level >= 0 && texture != nullptr && (texture->usage() & MTLTextureUsageShaderWrite) != 0)
        {
            const uint32_t type = texture->textureType();
            const uint32_t slices = type == MTLTextureTypeCube ? 6 : texture->arrayLength();
            view = texture->newTextureViewWithPixelFormat(texture->pixelFormat(), type, uint32_t(level), 1, 0, slices);
            texture = view;
        }
        // Comparing pointers keeps an unchanged binding out of the dirty range. A level view is a
        // new object at every bind, so binding the same level again counts as a change.
        if (texture != m_Textures[stage][textureSlot])
        {
            MTLAssign(m_Textures[stage][textureSlot], texture);
            MarkDirty(m_TextureRanges[stage], textureSlot);
        }
        // The slot holds its own reference by now, so the one from creating the view is given
        // back; view is null when the texture was bound whole.
        MTLRelease(view);
    }
    if (samplerSlot >= 0 && samplerSlot < kSamplerSlots)
    {
        SamplerKeyMetal key;
        std::memcpy(key.bytes, entry->samplerKey, sizeof(key.bytes));
        // An unused slot's key is all zeros, which is also the valid key for point filtering with
        // repeat; the null test makes the first such bind go through.
        if (m_SamplerKeys[stage][samplerSlot] == key && m_SamplerStates[stage][samplerSlot] != nullptr)
            return;
        m_SamplerKeys[stage][samplerSlot] = key;
        MTLAssign(m_SamplerStates[stage][samplerSlot], GetSamplerState(key));
        MarkDirty(m_SamplerRanges[stage], samplerSlot);
    }
}

void MetalTextureBindings::UnbindTexture(int32_t stage, int32_t textureSlot, const MTLTexture* texture)
{
    // An empty slot would equal a null texture, so null is turned away before the comparison to
    // keep the slot from being marked.
    if (stage < 0 || stage >= kStageCount || textureSlot < 0 || textureSlot >= kTextureSlots || texture == nullptr ||
        m_Textures[stage][textureSlot] != texture)
        return;
    MTLAssign(m_Textures[stage][textureSlot], static_cast<MTLTexture*>(nullptr));
    MarkDirty(m_TextureRanges[stage], textureSlot);
}

void MetalTextureBindings::ApplyTextureBindings(int32_t stage, int32_t kind, MTLCommandEncoder* encoder, bool full, bool perSlotSamplers)
{
    if (stage < 0 || stage >= kStageCount || encoder == nullptr)
        return;
    // An encoder that doesn't match kind fails its cast, and the return below leaves the ranges
    // pending for a later send.
    MTLRenderCommandEncoder* render = kind != kEncoderCompute ? dynamic_cast<MTLRenderCommandEncoder*>(encoder) : nullptr;
    MTLComputeCommandEncoder* compute = kind == kEncoderCompute ? dynamic_cast<MTLComputeCommandEncoder*>(encoder) : nullptr;
    if (render == nullptr && compute == nullptr)
        return;
    const Range textures = full ? m_TextureRanges[stage].full : m_TextureRanges[stage].incremental;
    if (textures.first >= 0)
    {
        MTLTexture* const* slots = m_Textures[stage];
        // The range is inclusive and may span slots that didn't change: binds at 2 and 5 send four
        // slots from 2, with 3 and 4 as they stand, null included.
        const uint32_t first = uint32_t(textures.first), count = uint32_t(textures.last - textures.first + 1);
        if (count == 1)
        {
            if (compute != nullptr)
                compute->setTexture(slots[first], first);
            else if (kind == kEncoderVertex)
                render->setVertexTexture(slots[first], first);
            else
                render->setFragmentTexture(slots[first], first);
        }
        else if (compute != nullptr)
            compute->setTextures(slots + first, first, count);
        else if (kind == kEncoderVertex)
            render->setVertexTextures(slots + first, first, count);
        else
            render->setFragmentTextures(slots + first, first, count);
    }
    const Range samplers = full ? m_SamplerRanges[stage].full : m_SamplerRanges[stage].incremental;
    if (samplers.first >= 0)
    {
        MTLSamplerState* const* slots = m_SamplerStates[stage];
        const uint32_t first = uint32_t(samplers.first), count = uint32_t(samplers.last - samplers.first + 1);
        if (count == 1 || perSlotSamplers)
        {
            for (uint32_t slot = first; slot < first + count; ++slot)
            {
                if (compute != nullptr)
                    compute->setSamplerState(slots[slot], slot);
                else if (kind == kEncoderVertex)
                    render->setVertexSamplerState(slots[slot], slot);
                else
                    render->setFragmentSamplerState(slots[slot], slot);
            }
        }
        else if (compute != nullptr)
            compute->setSamplerStates(slots + first, first, count);
        else if (kind == kEncoderVertex)
            render->setVertexSamplerStates(slots + first, first, count);
        else
            render->setFragmentSamplerStates(slots + first, first, count);
    }
    // Sending a stage to another stage's encoder (tessellation's compute pass) keeps its ranges.
    if (kind == stage)
    {
        // Cleared after a full send as well, because full covers incremental. Full itself stays,
        // so a newly opened encoder can be given everything bound since the reset.
        m_TextureRanges[stage].incremental = Range();
        m_SamplerRanges[stage].incremental = Range();
    }
}

void MetalTextureBindings::ApplyGraphicsTextureBindings(MTLCommandEncoder* renderEncoder, bool full, bool perSlotSamplers)
{
    ApplyTextureBindings(1, kEncoderVertex, renderEncoder, full, perSlotSamplers);
    ApplyTextureBindings(2, kEncoderFragment, renderEncoder, full, perSlotSamplers);
}

void MetalTextureBindings::ResetTextureBindings(int32_t firstStage, int32_t lastStage)
{
    for (int32_t stage = firstStage < 0 ? 0 : firstStage; stage <= lastStage && stage < kStageCount; ++stage)
    {
        for (MTLTexture*& texture : m_Textures[stage])
        {
            MTLRelease(texture);
            texture = nullptr;
        }
        for (int slot = 0; slot < kSamplerSlots; ++slot)
        {
            MTLRelease(m_SamplerStates[stage][slot]);
            m_SamplerStates[stage][slot] = nullptr;
            m_SamplerKeys[stage][slot] = SamplerKeyMetal();
        }
        // With empty ranges even a full send passes nothing until the next bind; an encoder
        // already open is not told of the emptied slots.
        m_TextureRanges[stage] = RangePair();
        m_SamplerRanges[stage] = RangePair();
    }
}

void SetMetalTextureParams(uint32_t id, int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW, int32_t anisotropy, bool hasMipmaps)
{
    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr)
        return;
    // Only the entry changes here; slots already bound keep their state until BindTexture copies
    // the new key.
    entry->samplerKey[0] = uint8_t(filter);
    entry->samplerKey[1] = uint8_t(wrapU);
    entry->samplerKey[2] = uint8_t(wrapV);
    entry->samplerKey[3] = uint8_t(wrapW);
    entry->samplerKey[4] = uint8_t(anisotropy & 0xFF);
    entry->samplerKey[5] = hasMipmaps ? 1 : 0;
}
