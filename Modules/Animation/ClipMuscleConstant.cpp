/*
 * Examines a compiled clip's record before it is evaluated, and bounds the size of its blob image.
 * The fault search goes from the arrays to the key stream, the dense samples and the counts that
 * must agree, and ends with the curve slots. Each stage relies on what the earlier ones
 * established, so their order matters, and the first failed check decides the phrase returned. The
 * slot shift serves the upgrade of older data in the record's Transfer.
 */
#include "Modules/Animation/ClipMuscleConstant.h"
#include <cmath>
#include <cstring>
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/FaultFinder.h"

namespace zezazor
{
namespace animation
{
// A slot counts as animated when its entry is anything but -1; whether the entry names an existing
// curve is checked in FindClipMuscleConstantFault.
bool ClipMuscleConstant::HasHumanoidCurves() const
{
    for (int32_t slot = kFirstHumanoidCurveSlot; slot < kClipCurveSlotCount; ++slot)
        if (m_IndexArray[slot] != -1)
            return true;
    return false;
}

size_t ClipMuscleConstant::GetMostImageBytes() const
{
    // The index array lies inside the record, so the overhead covers it. With 10 curves the value
    // deltas add 80 bytes, and a reference pose 40 more.
    size_t bytes = kClipMuscleConstantImageOverhead + size_t(m_ValueArrayDelta.m_Count) * sizeof(ValueDelta) +
                   size_t(m_ValueArrayReferencePose.m_Count) * sizeof(float);
    if (const Clip* clip = m_Clip.Get())
        bytes += size_t(clip->m_StreamedClip.data.m_Count) * sizeof(uint32_t) + size_t(clip->m_DenseClip.m_SampleArray.m_Count) * sizeof(float) +
                 size_t(clip->m_ConstantClip.data.m_Count) * sizeof(float);
    return bytes;
}

namespace
{
// The frames a seek can walk: each inside the stream, its keys naming streamed curves, up to the
// closing frame. A clip without streamed curves never seeks.
bool CheckKeyStream(const StreamedClip& streamed, FaultFinder& finder)
{
    if (streamed.curveCount == 0)
        return true;
    const uint32_t* words = streamed.data.data();
    // 64-bit arithmetic keeps the offsets from wrapping: even the largest 32-bit key count times
    // the words of a key fits.
    const uint64_t wordCount = streamed.data.m_Count;
    constexpr uint64_t kHeaderWords = sizeof(StreamedClipFrameHeader) / sizeof(uint32_t);
    constexpr uint64_t kKeyWords = sizeof(StreamedClipKey) / sizeof(uint32_t);
    for (uint64_t offset = 0;;)
    {
        if (!finder.Check(
                offset + kHeaderWords <= wordCount, "its key stream of %llu words ends without its closing frame", (unsigned long long)wordCount))
            return false;
        StreamedClipFrameHeader header;
        std::memcpy(&header, words + offset, sizeof(header));
        const uint64_t keyWords = uint64_t(header.keyCount) * kKeyWords;
        // The header check above makes this subtraction non-negative. For a 9-word stream of one
        // key and a closing frame, 5 key words fit the 7 left, and the next header ends exactly at
        // word 9.
        if (!finder.Check(keyWords <= wordCount - offset - kHeaderWords,
                          "a frame at word %llu of its key stream holds %u keys past its %llu words",
                          (unsigned long long)offset,
                          header.keyCount,
                          (unsigned long long)wordCount))
            return false;
        for (uint64_t key = offset + kHeaderWords; key < offset + kHeaderWords + keyWords; key += kKeyWords)
        {
            int32_t curve;
            std::memcpy(&curve, words + key, sizeof(curve));
            // The sign is tested first, because the curve count has no upper bound yet at this
            // point and a negative index cast to unsigned could pass a very large one.
            if (!finder.Check(curve >= 0 && uint32_t(curve) < streamed.curveCount,
                              "a key of its key stream names curve %d of %u streamed curves",
                              curve,
                              streamed.curveCount))
                return false;
        }
        // Tested after the keys, so those of a closing frame are checked too. Otherwise the offset
        // grows by at least a header, so the walk ends.
        if (header.time == INFINITY)
            return true;
        offset += kHeaderWords + keyWords;
    }
}
}

core::string FindClipMuscleConstantFault(const ClipMuscleConstant& constant)
{
    FaultFinder finder;
    const Clip* clip = constant.m_Clip.Get();
    if (!finder.Check(clip != nullptr, "it has no curve data"))
        return finder.Fault();
    const StreamedClip& streamed = clip->m_StreamedClip;
    const DenseClip& dense = clip->m_DenseClip;
    // The key stream comes last because it reads the words whose presence the first check
    // confirms; the || stops at the first failure.
    if (!finder.Elements(streamed.data, "its key stream") || !finder.Elements(dense.m_SampleArray, "its sample array") ||
        !finder.Elements(clip->m_ConstantClip.data, "its constant values") ||
        !finder.Elements(constant.m_ValueArrayDelta, "its start and stop values") ||
        !finder.Elements(constant.m_ValueArrayReferencePose, "its reference pose") || !CheckKeyStream(streamed, finder))
        return finder.Fault();
    // Excluding negative frame counts comes first, since the cast below would make them huge. The
    // product is 64-bit: 65536 frames of 65536 curves would wrap to 0 in 32 bits and match an
    // empty array.
    if (!finder.Check(dense.m_FrameCount >= 0 && (dense.m_FrameCount > 0 || dense.m_CurveCount == 0),
                      "its %u sampled curves have %d frames",
                      dense.m_CurveCount,
                      dense.m_FrameCount) ||
        !finder.Check(uint64_t(dense.m_FrameCount) * dense.m_CurveCount == dense.m_SampleArray.m_Count,
                      "its sample array holds %u values for %d frames of %u curves",
                      dense.m_SampleArray.m_Count,
                      dense.m_FrameCount,
                      dense.m_CurveCount))
        return finder.Fault();
    // Summed in 64 bits, unlike GetCurveCount, so that large counts cannot wrap to a small total.
    const uint64_t curves = uint64_t(streamed.curveCount) + dense.m_CurveCount + clip->m_ConstantClip.data.m_Count;
    if (!finder.Check(curves <= kMostClipCurves, "it has %llu curves, more than %u", (unsigned long long)curves, kMostClipCurves) ||
        !finder.Check(constant.m_ValueArrayDelta.m_Count == curves,
                      "it has %u start and stop values for %llu curves",
                      constant.m_ValueArrayDelta.m_Count,
                      (unsigned long long)curves) ||
        !finder.Check(constant.m_ValueArrayReferencePose.m_Count == 0 || constant.m_ValueArrayReferencePose.m_Count == curves,
                      "its reference pose has %u values for %llu curves",
                      constant.m_ValueArrayReferencePose.m_Count,
                      (unsigned long long)curves))
        return finder.Fault();
    for (int32_t slot = 0; slot < kClipCurveSlotCount; ++slot)
    {
        const int32_t index = constant.m_IndexArray[slot];
        if (!finder.Check(index == -1 || (index >= 0 && uint64_t(index) < curves),
                          "curve slot %d names curve %d of %llu",
                          slot,
                          index,
                          (unsigned long long)curves))
            break;
    }
    return finder.Fault();
}

void ClipMuscleConstant::InsertThreeSlotsAt51()
{
    // Runs downward so that each entry is read before it is overwritten; upward, entry 48 would be
    // copied over 51, then 54 and so on. The first write goes to 199, the last slot.
    for (int32_t k = 196; k >= 48; --k)
        m_IndexArray[k + 3] = m_IndexArray[k];
}
}
}
