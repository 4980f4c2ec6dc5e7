/*
 * Translates the engine's state indices into GL values and tracks what the texture units hold, so
 * that a repeated texture or sampler bind stops here instead of reaching the call layer. State
 * descriptions pass through the translation tables once and are stored in sets, whose nodes keep
 * their address as the sets grow. Calls to GL go through api, which has to be set before Init;
 * Init runs before the first SetTexture, because it fills the unit records that SetTexture
 * compares against. Program changes and resets raise vertexInputDirty, while the vertex channel
 * binding works from its arguments and caches nothing here.
 */
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include <algorithm>
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

DeviceStateGLES* gActiveDeviceStateGLES = nullptr;

namespace
{
// Indexed by the engine's compare value, so the order is fixed. Both 0 and 8 give GL_ALWAYS.
constexpr GLenum kCompareFunctions[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr GLenum kBlendFactors[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_DST_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};
constexpr GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// Operations 21 to 35: the advanced equations.
constexpr GLenum kAdvancedBlendOps[] = {
    0x9294, 0x9295, 0x9296, 0x9297, 0x9298, 0x9299, 0x929A, 0x929B, 0x929C, 0x929E, 0x92A0, 0x92AD, 0x92AE, 0x92AF, 0x92B0};
// Operations 0 to 4 are the basic equations, 5 to 20 the logic operations and 21 to 35 the
// advanced ones. kAdvancedBlendOps needs one entry for each value of the last range.
constexpr uint32_t kFirstLogicOp = 5;
constexpr uint32_t kFirstAdvancedOp = 21;
constexpr uint32_t kLastBlendOp = 35;

// The table's length is deduced, so an entry added at the end becomes reachable without another
// edit. An index past the end gives the caller's fallback instead of reading outside the table.
template<size_t N>
GLenum Lookup(const GLenum (&table)[N], uint32_t index, GLenum fallback)
{
    return index < N ? table[index] : fallback;
}

// Returns bits rather than a running number, so that the classes of a colour and an alpha
// operation can be joined with OR. Logic operations count as ordinary (0).
uint8_t EquationClass(uint32_t operation)
{
    if (operation == 3 || operation == 4)
        return 1;
    return operation >= kFirstAdvancedOp && operation <= kLastBlendOp ? 2 : 0;
}
}

GLenum TranslateCompareFunctionGLES(uint32_t compare)
{
    return Lookup(kCompareFunctions, compare, GL_ALWAYS);
}

GLenum TranslateBlendFactorGLES(uint32_t factor)
{
    // An unknown factor becomes GL_ZERO, whereas an unknown compare function becomes GL_ALWAYS and
    // an unknown stencil operation GL_KEEP.
    return Lookup(kBlendFactors, factor, GL_ZERO);
}

GLenum TranslateStencilOpGLES(uint32_t operation)
{
    return Lookup(kStencilOps, operation, GL_KEEP);
}

GLenum TranslateBlendOpGLES(uint32_t operation)
{
    static constexpr GLenum kBasic[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    if (operation < kFirstLogicOp)
        return kBasic[operation];
    // The logic operations are consecutive GL values, so an offset replaces a table: operation 8
    // gives 0x1500 + 3 = 0x1503.
    if (operation < kFirstAdvancedOp)
        return 0x1500 + (operation - kFirstLogicOp);
    return operation <= kLastBlendOp ? kAdvancedBlendOps[operation - kFirstAdvancedOp] : GL_FUNC_ADD;
}

int32_t DeviceStateGLES::TextureUnitLimit() const
{
    // Capped by the size of textureUnits: a device reporting 96 units is used up to 64, one
    // reporting 32 up to 32.
    return std::min(api->GetCaps().maxTexUnits, kTextureUnitCount);
}

void DeviceStateGLES::Init(GLObjectPair defaultFramebuffer, GLObjectPair defaultVertexArray)
{
    // No real texture has the invalid name and no key below 512 equals 0xFFFFFFFF, so the first
    // bind on a unit passes both comparisons in SetTexture.
    for (TextureUnit& unit : textureUnits)
        unit = TextureUnit{kGLESInvalidName, 0xFFFFFFFFu, 0};
    unitsInUse = 0;
    activeUnit = 0xFFFFFFFFu;
    Invalidate(defaultFramebuffer, defaultVertexArray);
}

// Leaves the texture unit records and sampler objects as they are; Init is the call that clears
// the records. On a repeated call the Create functions find the stored defaults again, so the
// default pointers do not change.
void DeviceStateGLES::Invalidate(GLObjectPair defaultFramebuffer, GLObjectPair defaultVertexArray)
{
    api->ResetState(defaultFramebuffer, defaultVertexArray);
    DepthStateDesc depth;
    depth.depthWrite = 0;
    // Index 0 translates to GL_ALWAYS, so the default depth state neither rejects nor writes
    // depth.
    depth.depthFunc = 0;
    defaultDepthState = CreateDepthState(depth);
    defaultStencilState = CreateStencilState(StencilStateDesc());
    defaultRasterState = CreateRasterState(RasterStateDesc());
    defaultBlendState = CreateBlendState(BlendStateDesc());
    currentBlendState = nullptr;
    currentDepthState = nullptr;
    currentStencilState = nullptr;
    currentRasterState = nullptr;
    currentStencilRef = 0;
    // The reset disabled every vertex attribute.
    vertexInputDirty = true;
}

void DeviceStateGLES::SetTexture(GLuint texture, GLenum target, int32_t unitIndex, uint32_t samplerKey)
{
    if (unitIndex < 0 || unitIndex >= TextureUnitLimit())
    {
        ErrorString("OpenGL Error: Invalid texture unit!");
        return;
    }
    // The bind further down acts on whichever unit is active, so the switch has to come first.
    // After Init activeUnit matches no valid index, which forces the first switch.
    if (static_cast<uint32_t>(unitIndex) != activeUnit)
    {
        api->ActiveTexture(unitIndex);
        activeUnit = static_cast<uint32_t>(unitIndex);
    }
    TextureUnit& record = textureUnits[unitIndex];
    // Checked before the early return for an unchanged texture, so that the same texture with a
    // new key still gets its new sampler.
    if (samplerKey != record.samplerKey && api->GetCaps().HasComputeShaders())
    {
        GLuint sampler = 0;
        if (samplerKey < kSamplerKeyCount)
        {
            // Samplers are made on first use of their key. Key 86, for example, unpacks to filter
            // 2 and wrap 1 on all three axes (2 + 4 + 16 + 64).
            if (samplers[samplerKey] == 0)
                samplers[samplerKey] =
                    api->CreateSampler(target, samplerKey & 3, (samplerKey >> 2) & 3, (samplerKey >> 4) & 3, (samplerKey >> 6) & 3, 0, true);
            sampler = samplers[samplerKey];
        }
        api->BindSampler(unitIndex, sampler);
        record.samplerKey = samplerKey;
    }
    // unitsInUse is one past the highest unit bound since Init. A unit at or above it is bound
    // without comparing names; below it, an unchanged name ends the call.
    if (unitIndex >= unitsInUse)
        unitsInUse = unitIndex + 1;
    else if (record.name == texture)
        return;
    api->BindTextureOnActiveUnit(texture, target);
    record.name = texture;
    record.target = target;
}

// GL may hand a deleted texture's name to a new texture. With the old record in place, SetTexture
// would take the new texture for the bound one and skip the bind. The sampler key is dropped as
// well, so the sampler is also bound again.
void DeviceStateGLES::ForgetTexture(GLuint texture)
{
    const int32_t limit = TextureUnitLimit();
    for (int32_t unit = 0; unit < limit; ++unit)
        if (textureUnits[unit].name == texture)
            textureUnits[unit] = TextureUnit{kGLESInvalidName, 0xFFFFFFFFu, 0};
}

void DeviceStateGLES::SetProgram(GLuint program, bool hasTessellation, GLint patchVertices, uint32_t clipDistanceMask)
{
    api->UseProgram(program, hasTessellation);
    // The patch size is sent only for a tessellation program on a device whose shaderCaps has bit
    // 0x8000.
    if (hasTessellation && (api->GetCaps().shaderCaps & 0x8000) != 0)
        api->SetPatchVertices(patchVertices);
    api->SetClipDistances(clipDistanceMask);
    vertexInputDirty = true;
}

void DeviceStateGLES::DeleteSamplers()
{
    if (!api->GetCaps().gles.hasSamplerObject)
        return;
    for (GLuint& sampler : samplers)
    {
        api->DeleteSampler(sampler);
        sampler = 0;
    }
}

// Translates all eight targets whether or not the description separates them. If an equal
// description is already stored, insert keeps the old object and the new one is discarded.
const DeviceBlendState* DeviceStateGLES::CreateBlendState(const BlendStateDesc& desc)
{
    DeviceBlendState state = {};
    state.desc = desc;
    bool differs = false;
    for (int32_t i = 0; i < 8; ++i)
    {
        const BlendStateDesc::Target& source = desc.targets[i];
        DeviceBlendState::GLTarget& target = state.glTargets[i];
        const auto factor = [](uint8_t value) { return static_cast<uint16_t>(TranslateBlendFactorGLES(value)); };
        const auto equation = [](uint8_t value) { return static_cast<uint16_t>(TranslateBlendOpGLES(value)); };
        target.srcColor = factor(source.srcColor);
        target.dstColor = factor(source.dstColor);
        target.srcAlpha = factor(source.srcAlpha);
        target.dstAlpha = factor(source.dstAlpha);
        target.colorEquation = equation(source.colorOp);
        target.alphaEquation = equation(source.alphaOp);
        // A min or max colour operation with an advanced alpha operation gives 1 | 2 = 3.
        target.equationClass = static_cast<uint8_t>(EquationClass(source.colorOp) | EquationClass(source.alphaOp));
        differs |= target.srcColor != GL_ONE || target.dstColor != GL_ZERO || target.srcAlpha != GL_ONE || target.dstAlpha != GL_ZERO ||
                   target.colorEquation != GL_FUNC_ADD || target.alphaEquation != GL_FUNC_ADD;
    }
    // Blending stays off only when the targets are not separate and all eight are plain
    // replacement (ONE, ZERO, add). Source factor 5 with destination factor 10, GL_SRC_ALPHA and
    // GL_ONE_MINUS_SRC_ALPHA, turns it on.
    state.blendEnabled = desc.separateTargets != 0 || differs;
    return &*m_BlendStates.insert(state).first;
}

const DeviceDepthState* DeviceStateGLES::CreateDepthState(const DepthStateDesc& desc)
{
    return &*m_DepthStates.insert(DeviceDepthState{desc, static_cast<uint16_t>(TranslateCompareFunctionGLES(desc.depthFunc))}).first;
}

const DeviceStencilState* DeviceStateGLES::CreateStencilState(const StencilStateDesc& desc)
{
    const auto compare = [](uint8_t value) { return static_cast<uint16_t>(TranslateCompareFunctionGLES(value)); };
    const auto operation = [](uint8_t value) { return static_cast<uint16_t>(TranslateStencilOpGLES(value)); };
    DeviceStencilState state = {};
    state.desc = desc;
    state.frontCompare = compare(desc.front.func);
    state.backCompare = compare(desc.back.func);
    state.frontPass = operation(desc.front.pass);
    state.frontFail = operation(desc.front.fail);
    state.frontDepthFail = operation(desc.front.depthFail);
    state.backPass = operation(desc.back.pass);
    state.backFail = operation(desc.back.fail);
    state.backDepthFail = operation(desc.back.depthFail);
    // Filled by position, so the order has to match the members of GLStencilState. These are the
    // untranslated indices, unlike the GL values stored above.
    state.forApi = GLStencilState{desc.enabled,
                                  desc.readMask,
                                  desc.writeMask,
                                  desc.front.func,
                                  desc.front.pass,
                                  desc.front.fail,
                                  desc.front.depthFail,
                                  desc.back.func,
                                  desc.back.pass,
                                  desc.back.fail,
                                  desc.back.depthFail};
    return &*m_StencilStates.insert(state).first;
}

const DeviceRasterState* DeviceStateGLES::CreateRasterState(const RasterStateDesc& desc)
{
    return &*m_RasterStates.insert(DeviceRasterState{desc}).first;
}

void BindVertexChannelsGLES(DeviceStateGLES& state, uint32_t channelMask, const VertexChannelsInfo::Channel* channels, BufferGLES* const* streams,
                            const uint32_t* strides, int32_t streamCount, int32_t baseVertex, BufferGLES* extraBuffer)
{
    ApiGLES& api = *state.api;
    const int32_t limit = std::min(api.GetCaps().gles.maxVertexAttributes, ApiGLES::kMaxVertexAttributes);
    uint32_t used = 0;
    int32_t attribute = 0;
    // The attribute number advances in the loop header, so a skipped channel still uses up its
    // number. Mask 0b1011 puts channels 0, 1 and 3 on attributes 0, 1 and 2; if channel 1 is
    // invalid, channel 3 stays on 2.
    for (uint32_t mask = channelMask; mask != 0; mask &= mask - 1, ++attribute)
    {
        const VertexChannelsInfo::Channel& channel = channels[__builtin_ctz(mask)];
        if (!channel.IsValid() || channel.stream > streamCount)
            continue;
        BufferGLES* buffer = nullptr;
        uint32_t stride = 0;
        if (channel.stream == streamCount)
        {
            buffer = extraBuffer;
            stride = buffer != nullptr ? buffer->GetStride() : 0;
        }
        else
        {
            buffer = streams[channel.stream];
            // A null strides array means that each buffer's own stride applies.
            if (buffer != nullptr)
                stride = strides != nullptr ? strides[channel.stream] : buffer->GetStride();
        }
        if (buffer == nullptr)
            continue;
        if (attribute < limit)
        {
            // The base vertex is folded into the byte offset, computed in 64 bits so that the
            // product does not wrap at 32: stride 32, base vertex 100 and channel offset 12 give
            // 3212.
            const uint64_t offset = static_cast<uint64_t>(stride) * static_cast<uint32_t>(baseVertex) + channel.offset;
            api.SetVertexAttrib(attribute, buffer->GetGLName(), channel.format, channel.dimension & 0xF, stride, offset);
            used |= 1u << attribute;
        }
        else
        {
            PrintConsoleMessage("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", attribute, limit);
        }
    }
    // Attributes skipped above have no bit in used, so arrays left enabled by an earlier draw do
    // not feed this one.
    api.DisableVertexAttribsExcept(used, limit);
}

void InsertDebugMarkerGLES(const char* text)
{
    ApiGLES* api = gActiveApiGLES;
    // The length of -1 tells GL that the text is null-terminated.
    if (api != nullptr && api->GetCaps().gles.hasKHRDebug && api->glDebugMessageInsert != nullptr)
        api->glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1, text);
}
