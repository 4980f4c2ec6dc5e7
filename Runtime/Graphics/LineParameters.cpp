/*
 * Holds the settings of a line as a reference-counted block that threads can share, and converts
 * the older start/end fields into its width curve and colour gradient. A block is made by Create,
 * and each reference is given up through Destroy. The setters write in place without looking at
 * the count, so a holder of a possibly shared block calls Unshare first and edits the block it
 * returns. Widths are stored as curve values relative to widthMultiplier, which getters and
 * setters multiply in and divide out.
 */
#include "Runtime/Graphics/LineParameters.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

LineParameters::LineParameters(MemLabelId owner)
    : label(owner)
    , widthCurve(owner)
{
    Reset();
}

// The reference count is deliberately absent from this list: a copy starts with its own single
// reference, whatever the source's count is.
LineParameters::LineParameters(const LineParameters& other)
    : label(other.label)
    , widthMultiplier(other.widthMultiplier)
    , widthCurve(other.widthCurve)
    , colorGradient(other.colorGradient)
    , numCornerVertices(other.numCornerVertices)
    , numCapVertices(other.numCapVertices)
    , alignment(other.alignment)
    , textureMode(other.textureMode)
    , shadowBias(other.shadowBias)
    , generateLightingData(other.generateLightingData)
{
}

// The multiplier is the larger width but at least 1, so the division is never by zero. Widths 1
// and 4 give multiplier 4 and keys 0.25 and 1; widths 0.2 and 0.5 keep multiplier 1 and are stored
// as they are.
void LineParameters::SetOldWidths(float start, float end)
{
    const float larger = start >= end ? start : end;
    widthMultiplier = larger > 1.0f ? larger : 1.0f;
    const Keyframe keys[2] = {Keyframe(0.0f, start / widthMultiplier), Keyframe(1.0f, end / widthMultiplier)};
    widthCurve.SetKeys(keys, keys + 2);
    widthCurve.InvalidateCache();
}

void LineParameters::SetOldColors(const ColorRGBA32* colors, int32_t count)
{
    Gradient::ColorKey colorKeys[Gradient::kMaxKeys];
    Gradient::AlphaKey alphaKeys[Gradient::kMaxKeys];
    for (int32_t i = 0; i < count; ++i)
    {
        const ColorRGBA32& c = colors[i];
        // Spreads the keys evenly from 0 to 1, so count must be at least 2, and at most kMaxKeys
        // to fit the arrays.
        const float time = float(i) / float(count - 1);
        colorKeys[i] = {ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f), time};
        alphaKeys[i] = {c.a / 255.0f, time};
    }
    colorGradient.SetColorKeys(colorKeys, count);
    colorGradient.SetAlphaKeys(alphaKeys, count);
}

void LineParameters::ReadOldWidthsAndColors(SafeBinaryRead& transfer)
{
    float start = 1.0f, end = 1.0f;
    transfer.Transfer(start, "startWidth");
    // The flag describes the latest transfer only, so it is saved before the next field is read.
    // One field found is enough to convert; the other keeps its default of 1.
    const bool hadStart = transfer.LastFieldWasRead();
    transfer.Transfer(end, "endWidth");
    if (hadStart || transfer.LastFieldWasRead())
        SetOldWidths(start, end);
    ColorRGBA32 colors[2] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)};
    transfer.Transfer(colors[0], "m_StartColor");
    const bool hadStartColor = transfer.LastFieldWasRead();
    transfer.Transfer(colors[1], "m_EndColor");
    if (hadStartColor || transfer.LastFieldWasRead())
        SetOldColors(colors, 2);
}

LineParameters* LineParameters::Create(MemLabelId label)
{
    return VZ_NEW(LineParameters, label)(label);
}

void LineParameters::Destroy(LineParameters* block)
{
    if (block == nullptr)
        return;
    if (block->m_RefCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    // Pairs with the release decrements, so the last holder sees the other threads' finished
    // accesses before it deletes the block.
    std::atomic_thread_fence(std::memory_order_acquire);
    // Copied out first because the label lives inside the block being deleted.
    const MemLabelId label = block->label;
    VZ_DELETE(block, label);
}

LineParameters* LineParameters::Unshare(LineParameters* block)
{
    if (block->GetRefCount() == 1)
        return block;
    LineParameters* copy = VZ_NEW(LineParameters, block->label)(*block);
    // The caller's reference is dropped only after the copy, since it keeps the source alive while
    // it is read.
    Destroy(block);
    return copy;
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    // Old keys go first, so that the one key added next gives a constant width of 1.
    widthCurve.SetKeys(nullptr, nullptr);
    widthCurve.AddKey(Keyframe(0.0f, 1.0f));
    widthCurve.SetPreInfinity(2);
    widthCurve.SetPostInfinity(2);
    widthCurve.SetRotationOrder(kOrderZXY);
    colorGradient = Gradient();
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = kLineAlignmentFaceView;
    textureMode = kLineTextureStretchAlong;
    shadowBias = 0.5f;
    generateLightingData = false;
}

namespace
{
int32_t ClampExtraVertices(int32_t count)
{
    return count > 0 ? (count < LineParameters::kMaxExtraVertices ? count : LineParameters::kMaxExtraVertices) : 0;
}
}

void LineParameters::Validate()
{
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(widthMultiplier > 0.0f))
        widthMultiplier = 0.0f;
    numCornerVertices = ClampExtraVertices(numCornerVertices);
    numCapVertices = ClampExtraVertices(numCapVertices);
    if (!(shadowBias > 0.0f))
        shadowBias = 0.0f;
}

float LineParameters::GetStartWidth() const
{
    const int count = widthCurve.GetKeyCount();
    return count == 0 ? 0.0f : widthCurve.GetKey(0).value * widthMultiplier;
}

float LineParameters::GetEndWidth() const
{
    const int count = widthCurve.GetKeyCount();
    return count == 0 ? 0.0f : widthCurve.GetKey(count - 1).value * widthMultiplier;
}

// A negative index adds a key at time; otherwise only the value of that key changes and time is
// ignored. Width 3 with multiplier 2 is stored as 1.5, which the getters turn back into 3.
void LineParameters::SetWidthKey(int32_t index, float time, float width)
{
    const float value = widthMultiplier != 0.0f ? width / widthMultiplier : width;
    if (index < 0)
    {
        Keyframe key(time, value);
        key.weightedMode = 0;
        widthCurve.AddKey(key);
        return;
    }
    dynamic_array<Keyframe> keys(widthCurve.GetKeys());
    keys[index].value = value;
    widthCurve.SetKeys(keys.begin(), keys.end());
    widthCurve.InvalidateCache();
}

void LineParameters::SetStartWidth(float width)
{
    SetWidthKey(widthCurve.GetKeyCount() > 0 ? 0 : -1, 0.0f, width);
}

void LineParameters::SetEndWidth(float width)
{
    const int count = widthCurve.GetKeyCount();
    // A lone key is also the start key, so a second one is added at time 1 rather than changing
    // the start width.
    SetWidthKey(count > 1 ? count - 1 : -1, 1.0f, width);
}

namespace
{
ColorRGBAf Quantised(const ColorRGBAf& color)
{
    // Passing through bytes limits each channel to steps of 1/255: 0.5 becomes 128/255.
    const ColorRGBA32 bytes(color);
    return ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
}
}

void LineParameters::SetStartColor(const ColorRGBAf& color)
{
    const ColorRGBAf c = Quantised(color);
    colorGradient.m_Keys[0] = c;
}

void LineParameters::SetEndColor(const ColorRGBAf& color)
{
    const ColorRGBAf c = Quantised(color);
    Gradient& g = colorGradient;
    if (g.m_NumColorKeys < 2)
    {
        g.m_NumColorKeys = 2;
        g.m_ColorTimes[1] = 65535;
    }
    if (g.m_NumAlphaKeys < 2)
    {
        g.m_NumAlphaKeys = 2;
        g.m_AlphaTimes[1] = 65535;
    }
    // Colour and alpha keys share m_Keys but have separate counts. With 3 colour keys and 2 alpha
    // keys, the colour goes to entry 2 and the alpha to entry 1, so the channels are written
    // separately.
    ColorRGBAf& colorKey = g.m_Keys[g.GetColorKeyCount() - 1];
    colorKey.r = c.r;
    colorKey.g = c.g;
    colorKey.b = c.b;
    g.m_Keys[g.GetAlphaKeyCount() - 1].a = c.a;
}
