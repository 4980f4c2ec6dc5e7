#pragma once
// The styling block that line and trail renderers share with the geometry jobs that read it:
// width, width curve, colour gradient, corner and cap detail, alignment, texture mode and shadow
// bias. The block is reference counted and copy-on-write: a job holds a reference while it runs,
// and every writer first calls Unshare on its pointer and stores the result, so a job never sees
// a block change under it.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"

class SafeBinaryRead;

enum LineAlignment : int32_t
{
    kLineAlignmentFaceView = 0,
    kLineAlignmentTransformFacing = 1, // any value but 0
};

enum LineTextureMode : int32_t
{
    kLineTextureStretchAlong = 0,
    kLineTextureTileByDistance = 1,
    kLineTextureSpreadPerSegment = 2,
    kLineTextureTilePerSegment = 3,
};

class LineParameters
{
public:
    static constexpr int32_t kSerializedVersion = 3;
    static constexpr const char* kSerializedTypeName = "LineParameters";
    static constexpr int32_t kMaxExtraVertices = 90;

    // Count 1 and the defaults of Reset.
    explicit LineParameters(MemLabelId label);

    static LineParameters* Create(MemLabelId label);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the block.
    static void Destroy(LineParameters* block);
    // The block itself when this holder is its only one, else a private copy (the shared block
    // loses one reference).
    static LineParameters* Unshare(LineParameters* block);
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Width 1, one curve key (0, 1), white gradient, no corners or caps, facing the view.
    void Reset();
    // After loading: a width multiplier or shadow bias not above 0 becomes 0, the corner and cap
    // counts are clamped into [0, 90].
    void Validate();

    // The width curve's first and last key times the multiplier; 0 without keys.
    float GetStartWidth() const;
    float GetEndWidth() const;
    // The width w is stored as w / multiplier into the first or last key; with a multiplier of 0
    // the key takes w itself, so no infinite key appears (the drawn width stays 0). An empty curve
    // gets the key added (time 0 for the start, 1 for the end).
    void SetStartWidth(float width);
    void SetEndWidth(float width);
    // The colour quantised to 8 bits per channel into the gradient's first, or last, colour and
    // alpha key; the end raises both key counts to at least 2 first.
    void SetStartColor(const ColorRGBAf& color);
    void SetEndColor(const ColorRGBAf& color);
    // The widths and colours of the oldest stored forms: the larger width above 1 (the start one
    // on a tie) becomes the multiplier and the curve's keys at 0 and 1 the widths over it; the
    // colours become evenly spaced colour and alpha keys from 0 to 1, each byte over 255.
    void SetOldWidths(float start, float end);
    void SetOldColors(const ColorRGBA32* colors, int32_t count);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    MemLabelId label;
    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    int32_t alignment = kLineAlignmentFaceView;
    int32_t textureMode = kLineTextureStretchAlong;
    float shadowBias = 0.5f;
    bool generateLightingData = false;

private:
    LineParameters(const LineParameters& other);
    // Data of version 1 or older: start and end widths and colours in place of the curve and the
    // gradient.
    void ReadOldWidthsAndColors(SafeBinaryRead& transfer);
    void SetWidthKey(int32_t index, float time, float width);

    std::atomic<int32_t> m_RefCount{1};
};

template<typename TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    transfer.Transfer(widthCurve, "widthCurve");
    transfer.Transfer(colorGradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    transfer.Transfer(alignment, "alignment");
    transfer.Transfer(textureMode, "textureMode");
    transfer.Transfer(shadowBias, "shadowBias");
    transfer.Transfer(generateLightingData, "generateLightingData");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionAtMost(1))
            ReadOldWidthsAndColors(transfer);
    }
    if constexpr (requires { transfer.IsVersionAtMost(2); })
    {
        // Data of version 2 or older knew no shadow bias.
        if (transfer.IsVersionAtMost(2))
            shadowBias = 0.0f;
    }
}
