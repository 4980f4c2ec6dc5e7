/*
 * Builds Metal render pipeline states from compact keys and releases those a cache holds.
 * MakePipeKey packs programs, vertex declaration, blend state, stream strides and attachment data
 * into a PipeKey, and CreateMetalPipelineState turns a key into a descriptor for the device.
 * Vertex inputs come from the vertex function's patch attributes under tessellation, else from the
 * vertex declaration if the key has one, else from the function's own attributes. The caller owns
 * a returned state; null means failure. A key stores bare pointers, so their targets must be alive
 * when the state is made.
 */
#include "Runtime/GfxDevice/metal/MetalPipelineCache.h"
#include <string>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/RenderTargetsMetal.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Metal's blend factors and operations by the blend description's byte values.
constexpr uint32_t kBlendFactors[] = {0 /*zero*/,
                                      1 /*one*/,
                                      6 /*destination colour*/,
                                      2 /*source colour*/,
                                      7 /*one minus destination colour*/,
                                      4 /*source alpha*/,
                                      3 /*one minus source colour*/,
                                      8 /*destination alpha*/,
                                      9 /*one minus destination alpha*/,
                                      10 /*source alpha saturated*/,
                                      5 /*one minus source alpha*/};
// Values past the table's eleven entries become 0, Metal's zero factor, instead of reading out of
// bounds.
uint32_t BlendFactor(uint8_t value)
{
    return value < sizeof(kBlendFactors) / sizeof(kBlendFactors[0]) ? kBlendFactors[value] : 0;
}
// 0 add, 1 subtract, 2 reverse subtract, 3 min, 4 max; every other value adds.
uint32_t BlendOperation(uint8_t value)
{
    return value <= 4 ? value : 0;
}

// True when the source replaces the destination and all four channels are written. An untouched
// colour attachment does just that, so the caller can leave it alone.
bool IsPlainBlend(const BlendStateDesc::Target& t)
{
    return t.srcColor == 1 && t.dstColor == 0 && t.srcAlpha == 1 && t.dstAlpha == 0 && t.colorOp == 0 && t.alphaOp == 0 && t.writeMask == 15;
}

// Bytes per component, indexed by a channel's format; callers must check that the format is below
// 12.
constexpr uint32_t kChannelFormatBytes[12] = {4, 2, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
constexpr uint32_t kStepConstant = 0, kStepPerVertex = 1, kStepPerPatch = 3, kStepPerPatchControlPoint = 4;

// Divides instead of masking, so the alignment need not be a power of two: 16 aligned to 12 gives
// 24. An alignment of 0 returns the value unchanged, where the division would be undefined.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// The tessellation stage's inputs: control-point data in buffer base, patch data in base + 1.
void FillTessellationInputs(MTLVertexDescriptor* descriptor, MTLFunction* vertexFunction, uint32_t base, GpuProgramMetal& vertexProgram)
{
    uint32_t strides[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass)
    {
        const uint32_t buffer = base + uint32_t(pass);
        uint32_t running = 0, largest = 0;
        if (vertexFunction != nullptr)
            for (const MTLVertexAttribute& attribute : vertexFunction->vertexAttributes())
            {
                if ((pass == 0 && !attribute.patchControlPointData) || (pass == 1 && !attribute.patchData))
                    continue;
                if (attribute.attributeIndex >= uint32_t(MTLVertexDescriptor::kSlotCount))
                    continue;
                uint32_t format = 0;
                const uint32_t size = GetVertexFormatForMetalDataType(attribute.attributeType, &format);
                // Each attribute is aligned to its own size, in the order the function lists them:
                // sizes 4 and 16 get offsets 0 and 16 and leave running at 32.
                const uint32_t offset = AlignUp(running, size);
                MTLVertexAttributeDescriptor* slot = descriptor->attributes[attribute.attributeIndex];
                slot->offset = offset;
                slot->bufferIndex = buffer;
                slot->format = format;
                running = offset + size;
                largest = size > largest ? size : largest;
            }
        // Rounded up to a multiple of the largest attribute: sizes 16 and then 4 end at 20 and
        // give a stride of 32. Without attributes the stride is 0 and the layout stays unset.
        strides[pass] = largest == 0 ? 0 : AlignUp(running, largest);
        if (strides[pass] != 0 && buffer < uint32_t(MTLVertexDescriptor::kSlotCount))
        {
            descriptor->layouts[buffer]->stride = strides[pass];
            descriptor->layouts[buffer]->stepFunction = pass == 0 ? kStepPerPatchControlPoint : kStepPerPatch;
            descriptor->layouts[buffer]->stepRate = 1;
        }
    }
    // Stored on the program even when 0; this write is one reason the caller casts away const.
    vertexProgram.SetStageInputStrides(strides[0], strides[1]);
}

// Works in two steps: the channels first, noting how far into each stream they read, then one
// layout per stream. The order matters because a stream of stride 0 takes its layout stride from
// those ends.
void FillDeclarationInputs(MTLVertexDescriptor* descriptor, const metal::PipeKey& key, uint32_t base)
{
    const GpuProgramMetal& program = *key.vertexProgram;
    const VertexChannelsInfo& layout = key.vertexDeclaration->GetLayout();
    uint32_t ends[metal::kPipeKeyStreamCount] = {};
    for (int channel = 0; channel < VertexChannelsInfo::kChannelCount; ++channel)
    {
        if ((program.m_VertexChannelMask & (1u << channel)) == 0)
            continue;
        // A channel past the binding table counts as unbound, just like a negative index.
        const int32_t attributeIndex = channel < GpuProgram::kBindingIntegerCount ? program.m_BindingIntegers[channel] : -1;
        if (attributeIndex < 0 || attributeIndex >= MTLVertexDescriptor::kSlotCount)
            continue;
        const VertexChannelsInfo::Channel& record = layout.channels[channel];
        const uint32_t dimension = record.dimension & 0xF;
        MTLVertexAttributeDescriptor* attribute = descriptor->attributes[attributeIndex];
        attribute->format = GetMetalVertexFormat(record.format, dimension);
        attribute->offset = record.offset;
        attribute->bufferIndex = base + record.stream;
        if (record.stream < metal::kPipeKeyStreamCount && record.format < 12)
        {
            const uint32_t end = record.offset + kChannelFormatBytes[record.format] * dimension;
            // Keeps the furthest end: channels ending at 12 and 20 leave 20.
            ends[record.stream] = end > ends[record.stream] ? end : ends[record.stream];
        }
    }
    for (int stream = 0; stream < metal::kPipeKeyStreamCount; ++stream)
    {
        const uint8_t strideByte = key.strides[stream];
        // A stride byte of 0 is a stream that does not advance. Its layout still needs a stride,
        // so the end of its furthest channel serves: four 4-byte components at offset 0 give 16.
        const uint32_t stride = strideByte != 0 ? strideByte : ends[stream];
        const uint32_t buffer = base + uint32_t(stream);
        // Skips absent streams, streams of stride 0 that no channel reads, and buffers past the
        // layout table.
        if (strideByte == metal::kPipeKeyNoStream || stride == 0 || buffer >= uint32_t(MTLVertexDescriptor::kSlotCount))
            continue;
        MTLVertexBufferLayoutDescriptor* slot = descriptor->layouts[buffer];
        slot->stride = stride;
        // A stream of stride 0 feeds the same value to every vertex.
        slot->stepFunction = strideByte != 0 ? kStepPerVertex : kStepConstant;
        // Metal requires a step rate of 0 with the constant step function.
        slot->stepRate = strideByte != 0 ? 1 : 0;
    }
}

// Points the attributes at the start of buffer 0 with a constant step, so every vertex reads the
// same value. The 16-byte stride has room for four 32-bit components. Without attributes the
// descriptor stays empty.
void FillProceduralInputs(MTLVertexDescriptor* descriptor, MTLFunction* vertexFunction)
{
    if (vertexFunction == nullptr || vertexFunction->vertexAttributes().empty())
        return;
    for (const MTLVertexAttribute& attribute : vertexFunction->vertexAttributes())
    {
        if (attribute.attributeIndex >= uint32_t(MTLVertexDescriptor::kSlotCount))
            continue;
        MTLVertexAttributeDescriptor* slot = descriptor->attributes[attribute.attributeIndex];
        slot->format = GetMetalVertexFormatForDataType(attribute.attributeType);
        slot->offset = 0;
        slot->bufferIndex = 0;
    }
    descriptor->layouts[0]->stride = 16;
    descriptor->layouts[0]->stepFunction = kStepConstant;
    descriptor->layouts[0]->stepRate = 0;
}
}

namespace metal
{
PipeKey MakePipeKey(const GpuProgramMetal* vertexProgram, const GpuProgramMetal* fragmentProgram, const VertexDeclarationMetal* declaration,
                    const BlendStateDesc* blend, const uint32_t* strides, int32_t streamCount, uint16_t formatSetIndex, uint16_t vertexBufferBase,
                    uint64_t remap, bool tessellation)
{
    PipeKey key;
    // Clears padding bytes as well as fields, which matters wherever keys are hashed or compared
    // as raw memory.
    std::memset(&key, 0, sizeof(key));
    key.vertexProgram = vertexProgram;
    key.fragmentProgram = fragmentProgram;
    key.vertexDeclaration = declaration;
    key.blendState = blend;
    const int32_t count = streamCount < 0 ? 0 : streamCount > kPipeKeyStreamCount ? kPipeKeyStreamCount : streamCount;
    // Absent streams get kPipeKeyNoStream rather than 0, because 0 stands for a bound stream that
    // feeds one value to all vertices. Null strides make every stream absent.
    for (int32_t stream = 0; stream < kPipeKeyStreamCount; ++stream)
        key.strides[stream] = stream < count && strides != nullptr ? uint8_t(strides[stream] & 0xFF) : kPipeKeyNoStream;
    key.formatSetIndex = formatSetIndex;
    key.vertexBufferBase = vertexBufferBase;
    key.attachmentRemap = remap;
    key.flags = tessellation ? kPipeKeyTessellation : 0;
    return key;
}
}

MTLRenderPipelineState* CreateMetalPipelineState(const metal::PipeKey& key, MTLDevice* device, const MetalRenderPassFormats* formats)
{
    if (key.vertexProgram == nullptr || key.fragmentProgram == nullptr || device == nullptr)
        return nullptr;
    GpuProgramMetal& vertexProgram = const_cast<GpuProgramMetal&>(*key.vertexProgram);
    GpuProgramMetal& fragmentProgram = const_cast<GpuProgramMetal&>(*key.fragmentProgram);
    MetalRenderPassFormatKey attachments;
    // Without formats, or with an index out of range, the default-constructed attachments are
    // used.
    if (formats != nullptr && key.formatSetIndex < formats->GetCount())
        attachments = formats->GetKey(key.formatSetIndex);

    const MTLClass* descriptorClass = MTLClassFromName("MTLRenderPipelineDescriptor");
    MTLRenderPipelineDescriptor* descriptor =
        descriptorClass != nullptr ? static_cast<MTLRenderPipelineDescriptor*>(descriptorClass->alloc()) : new MTLRenderPipelineDescriptor();
    descriptor->depthAttachmentPixelFormat = attachments.depthFormat;
    // Set only when the depth format carries stencil too; both attachments then name the same
    // format.
    descriptor->stencilAttachmentPixelFormat = IsStencilMetalFormat(attachments.depthFormat) ? attachments.depthFormat : 0;
    descriptor->sampleCount = attachments.sampleCount;
    const BlendStateDesc* blend = key.blendState;
    // Alpha to coverage turns alpha into a sample mask, so it is enabled only with two or more
    // samples.
    descriptor->alphaToCoverageEnabled = attachments.sampleCount >= 2 && blend != nullptr && blend->alphaToCoverage != 0;

    const int colorCount = attachments.colorCount < MTLRenderPipelineDescriptor::kColorAttachmentCount
                               ? attachments.colorCount
                               : MTLRenderPipelineDescriptor::kColorAttachmentCount;
    for (int i = 0; i < colorCount; ++i)
    {
        MTLRenderPipelineColorAttachmentDescriptor* attachment = descriptor->colorAttachments[i];
        attachment->pixelFormat = attachments.colorFormats[i];
        // Format 0 is an empty slot, and a null blend state asks for no blending; both keep the
        // attachment's defaults.
        if (attachment->pixelFormat == 0 || blend == nullptr)
            continue;
        const BlendStateDesc::Target& record = blend->targets[blend->separateTargets != 0 ? i : 0];
        if (IsPlainBlend(record))
            continue;
        // An unblendable format does not fail the pipeline: the message is printed and the
        // attachment goes without blending.
        if (!IsBlendableMetalFormat(attachment->pixelFormat))
        {
            PrintConsoleMessage("Metal: Blending not supported for format %d\n", int(attachment->pixelFormat));
            continue;
        }
        attachment->blendingEnabled = true;
        attachment->rgbBlendOperation = BlendOperation(record.colorOp);
        attachment->alphaBlendOperation = BlendOperation(record.alphaOp);
        attachment->sourceRGBBlendFactor = BlendFactor(record.srcColor);
        attachment->destinationRGBBlendFactor = BlendFactor(record.dstColor);
        attachment->sourceAlphaBlendFactor = BlendFactor(record.srcAlpha);
        attachment->destinationAlphaBlendFactor = BlendFactor(record.dstAlpha);
        // Bit 0 alpha, 1 blue, 2 green, 3 red: Metal's order already.
        attachment->writeMask = record.writeMask;
    }

    // Only the fragment function writes colour attachments, so the key's remap applies to it
    // alone.
    MTLFunction* vertexFunction = vertexProgram.GetFunction(kMetalNoAttachmentRemap);
    MTLFunction* fragmentFunction = fragmentProgram.GetFunction(key.attachmentRemap);
    descriptor->setVertexFunction(vertexFunction);
    descriptor->setFragmentFunction(fragmentFunction);
    if (fragmentProgram.HasLabel())
        descriptor->setLabel(fragmentProgram.GetLabel());

    MTLVertexDescriptor* vertexDescriptor = new MTLVertexDescriptor();
    const bool tessellation = (key.flags & metal::kPipeKeyTessellation) != 0;
    if (tessellation)
        FillTessellationInputs(vertexDescriptor, vertexFunction, key.vertexBufferBase, vertexProgram);
    else if (key.vertexDeclaration != nullptr)
        FillDeclarationInputs(vertexDescriptor, key, key.vertexBufferBase);
    else
        FillProceduralInputs(vertexDescriptor, vertexFunction);
    descriptor->setVertexDescriptor(vertexDescriptor);
    vertexDescriptor->release();

    if (tessellation)
    {
        const MetalProgramHeader& header = vertexProgram.GetHeader();
        descriptor->tessellationPartitionMode = header.partitionMode;
        // Clamped to 0 to 16: 64 becomes 16 and -3 becomes 0.
        descriptor->maxTessellationFactor =
            header.maxTessellationFactor > 16 ? 16u : uint32_t(header.maxTessellationFactor < 0 ? 0 : header.maxTessellationFactor);
        descriptor->tessellationFactorScaleEnabled = false;
        descriptor->tessellationFactorFormat = 0;
        descriptor->tessellationControlPointIndexType = 0;
        descriptor->tessellationFactorStepFunction = uint32_t(vertexProgram.GetTessellationFactorStepFunction());
        descriptor->tessellationOutputWindingOrder = header.windingOrder;
    }

    MTLError error;
    MTLRenderPipelineState* state = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    descriptor->release();
    // An error code counts as failure even when a state came back; that state is released, since
    // the caller gets null.
    if (state == nullptr || error.code != 0)
    {
        // The finished text is passed as an argument to "%s", so percent signs in Metal's messages
        // are not read as conversions.
        PrintConsoleMessage("%s",
                            FormatToString("Metal: Error creating pipeline state (%s): %s\n%s",
                                           vertexProgram.GetLabel().c_str(),
                                           error.description.c_str(),
                                           error.reason.c_str())
                                .c_str());
        MTLRelease(state);
        return nullptr;
    }
    return state;
}

// Releases each state while the table can still be walked, and only then clears it, as the
// pointers are out of reach afterwards. States taken from the cache without a reference of their
// own must not be used after this.
void ClearMetalPipelineCache(MetalPipelineCache& cache)
{
    if (const MetalPipelineCache::Table* table = cache.GetTable())
        for (MetalPipelineCache::Table::value_type entry : *table)
            MTLRelease(entry.second);
    cache.Clear();
}
