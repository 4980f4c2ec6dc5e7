// Clip evaluation and the streamed and dense builders, checked together: clips are built by the
// builders and evaluated as the players evaluate them.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>
#include "Modules/Animation/AnimationClipTestSupport.h"
#include "Modules/Animation/StreamedClipBuilder.h"
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/CountingBlobAllocatorTestSupport.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Allocator/MemoryManager.h"

using namespace zezazor;
using namespace zezazor::animation;
using animation_test::ClipEvaluator;
using animation_test::Curve;
using animation_test::Key;

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// a within one unit in the last place of b.
void ExpectWithinUlp(float a, float b)
{
    // The tolerance is the gap from b to the next float above it. At b = 0 that gap is the
    // smallest denormal, so a comparison with zero is all but exact; at b = 2 it is 2^-22.
    EXPECT_LE(std::fabs(a - b), std::fabs(std::nextafter(b, kInf) - b)) << a << " against " << b;
}

// A clip whose streamed part holds the given float curves, curve i at index i, or the given
// words, with one evaluator; everything freed with the fixture.
class StreamedClipFixture
{
public:
    explicit StreamedClipFixture(const std::vector<AnimationCurve>& curves)
        : m_Clip(CreateClip(m_Heap))
    {
        // The builder is only needed until Finish has written the stream into m_Clip. The stream
        // comes from m_Heap, so it outlives the builder and the destructor frees it through the
        // clip.
        StreamedClipBuilder* builder = StreamedClipBuilder::Create(static_cast<uint32_t>(curves.size()), 16);
        for (size_t i = 0; i < curves.size(); ++i)
            builder->AddFloatCurve(static_cast<int32_t>(i), curves[i]);
        builder->Finish(m_Clip->m_StreamedClip, m_Heap);
        StreamedClipBuilder::Destroy(builder);
    }
    // Takes a hand-written stream, so a test can fix frame times, coefficients and trailing words
    // that the builder would not write. The words are copied into m_Heap so that the destructor
    // frees both kinds of fixture alike. curveCount has to exceed every curve index the words
    // name.
    StreamedClipFixture(std::vector<uint32_t> words, uint32_t curveCount)
        : m_Clip(CreateClip(m_Heap))
    {
        uint32_t* data = static_cast<uint32_t*>(m_Heap.Allocate(words.size() * 4, 4));
        std::memcpy(data, words.data(), words.size() * 4);
        m_Clip->m_StreamedClip.data.m_Count = static_cast<uint32_t>(words.size());
        m_Clip->m_StreamedClip.data.m_Data.Set(data);
        m_Clip->m_StreamedClip.curveCount = curveCount;
    }
    ~StreamedClipFixture()
    {
        // The evaluator was made from the clip and the heap, so it goes first. The key words go
        // before the clip, because their pointer is read out of the clip.
        m_Evaluator.reset();
        m_Heap.Deallocate(m_Clip->m_StreamedClip.data.data());
        m_Heap.Deallocate(m_Clip);
    }

    float At(float time, uint32_t curve = 0) { return Evaluator().At(time)[curve]; }
    int32_t ReadOffset() { return Evaluator().Memory().m_ReadOffset; }

private:
    // Created on first use, after the constructor body has filled the clip, and then kept.
    // Successive At calls therefore share one ClipMemory, which the tests of repeated and backward
    // times rely on.
    ClipEvaluator& Evaluator()
    {
        if (m_Evaluator == nullptr)
            m_Evaluator = std::make_unique<ClipEvaluator>(*m_Clip, m_Heap);
        return *m_Evaluator;
    }

    // Declared before m_Clip because members are initialized in declaration order and CreateClip
    // already needs the heap.
    memory::HeapAllocator m_Heap{kMemAnimation};
    Clip* m_Clip;
    std::unique_ptr<ClipEvaluator> m_Evaluator;
};

// The bit pattern of a float as a stream word, copied with memcpy because reading a float through
// a uint32_t pointer breaks the aliasing rules.
uint32_t Word(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// The frames of a finished stream: time and the curve indices of its keys.
struct Frame
{
    float time;
    std::vector<int32_t> curves;
    std::vector<float> constants; // c3 of each key
};
std::vector<Frame> FramesOf(const StreamedClip& clip)
{
    std::vector<Frame> frames;
    const uint32_t* words = clip.data.data();
    // A frame is two words, time and key count, followed by five words per key: the curve index
    // and four coefficients, c3 last. A frame of two keys thus advances by 2 + 5 * 2 = 12 words.
    // Nothing here checks bounds, so the stream has to be well formed; an empty one gives no
    // frames.
    for (uint32_t at = 0; at < clip.data.m_Count;)
    {
        Frame frame;
        std::memcpy(&frame.time, &words[at], 4);
        const uint32_t keys = words[at + 1];
        for (uint32_t k = 0; k < keys; ++k)
        {
            frame.curves.push_back(static_cast<int32_t>(words[at + 2 + 5 * k]));
            float c3;
            std::memcpy(&c3, &words[at + 2 + 5 * k + 4], 4);
            frame.constants.push_back(c3);
        }
        frames.push_back(frame);
        at += 2 + 5 * keys;
    }
    return frames;
}
}

TEST(ClipEvaluation, LinearFloatCurveThroughTheBuiltClip)
{
    StreamedClipFixture clip({Curve({Key(0, 0, 2, 2), Key(1, 2, 2, 2)})});
    ExpectWithinUlp(clip.At(0.25f), 0.5f);
    ExpectWithinUlp(clip.At(1.0f), 2.0f);
    ExpectWithinUlp(clip.At(7.5f), 2.0f);
    // Before the first key the leading key holds the first value.
    ExpectWithinUlp(clip.At(-3.0f), 0.0f);
}

TEST(ClipEvaluation, HermiteSegmentWithFlatTangents)
{
    // 3t² − 2t³ over one second.
    StreamedClipFixture clip({Curve({Key(0, 0, 0, 0), Key(1, 1, 0, 0)})});
    // 3 * 0.0625 - 2 * 0.015625 = 0.1875 - 0.03125 = 0.15625, a sum of powers of two that a float
    // holds exactly.
    ExpectWithinUlp(clip.At(0.25f), 0.15625f);
    ExpectWithinUlp(clip.At(0.5f), 0.5f);
}

TEST(ClipEvaluation, SameTimeTwiceKeepsTheReadOffsetAndValues)
{
    StreamedClipFixture clip({Curve({Key(0, 0, 0, 0), Key(1, 1, 0, 0), Key(2, 5, 0, 0)})});
    // 1.5 lies inside the second segment, so the first call has already consumed the frames at 0
    // and 1. The second call has no frame to consume and must leave both the offset and the value
    // as they are.
    const float first = clip.At(1.5f);
    const int32_t offset = clip.ReadOffset();
    EXPECT_EQ(clip.At(1.5f), first);
    EXPECT_EQ(clip.ReadOffset(), offset);
}

TEST(ClipEvaluation, GoingBackReplaysFromTheFirstFrame)
{
    const AnimationCurve curve = Curve({Key(0, 0, 1, 1), Key(1, 3, 0, 0), Key(2.5f, -1, 2, 2), Key(4, 6, 0, 0)});
    StreamedClipFixture played({curve});
    // Time 3 consumes the key at 2.5, so the memory then holds a later segment than the one time 2
    // needs. Since the frames are read forward, the right segment is reached only by starting
    // over, and both value and offset must match a clip that never went past 2.
    played.At(3.0f);
    const float replayed = played.At(2.0f);
    StreamedClipFixture fresh({curve});
    EXPECT_EQ(replayed, fresh.At(2.0f));
    EXPECT_EQ(played.ReadOffset(), fresh.ReadOffset());
    // Rules out a match in which both clips merely returned zero; the curve is about -0.41 at time
    // 2.
    EXPECT_NE(replayed, 0.0f);
}

TEST(ClipEvaluation, AKeyExactlyAtTheTimeIsApplied)
{
    // Frame at 0.5 with c3 = 7 for curve 0, then the terminating frame.
    StreamedClipFixture clip({Word(0.5f), 1, 0, Word(1.0f), Word(1.0f), Word(1.0f), Word(7.0f), Word(kInf), 0}, 1);
    // At the key's own time the time since the key is 0, so the three coefficients of 1 contribute
    // nothing and c3 alone remains. A seek that stopped before an equal time would give 0.
    EXPECT_EQ(clip.At(0.5f), 7.0f);
    // The offset counts bytes: the frame's 2 + 5 words of 4 bytes each make 28, the start of the
    // terminating frame.
    EXPECT_EQ(clip.ReadOffset(), 28);
}

TEST(ClipEvaluation, ATimeOfInfinityStopsAtTheClosingFrame)
{
    // A frame at 0, the closing frame, then words that would read as one more frame and a
    // frame that stops any walk.
    StreamedClipFixture clip({Word(0.0f), 1, 0, 0, 0, 0, Word(2.0f), Word(kInf), 0, Word(5.0f), 1, 0, 0, 0, 0, Word(99.0f), Word(NAN), 0}, 1);
    // The closing frame's time equals the requested one, so a walk that compares times alone would
    // pass it, apply the key worth 99 and halt only at the NaN frame, since ordered comparisons
    // with NaN are false. Offset 28 shows that the walk stopped in front of the closing frame.
    clip.At(kInf);
    EXPECT_EQ(clip.ReadOffset(), 28);
    EXPECT_EQ(clip.At(1.0f), 2.0f);
}

TEST(ClipEvaluation, ACurveWithoutALeadingKeyIsZeroBeforeItsFirstKey)
{
    // The single key is at time 1 and names curve 1. Curve 0 has no key at all, so it stays 0 as
    // well.
    StreamedClipFixture clip({Word(1.0f), 1, 1, 0, 0, 0, Word(4.0f), Word(kInf), 0}, 2);
    EXPECT_EQ(clip.At(0.5f, 1), 0.0f);
    EXPECT_EQ(clip.At(0.5f, 0), 0.0f);
    EXPECT_EQ(clip.At(1.5f, 1), 4.0f);
}

namespace
{
// A dense clip of rows at rate from begin, with its evaluator.
struct DenseClipFixture
{
    // The rows must not be empty, and each needs as many values as the first, which sets the curve
    // count.
    DenseClipFixture(const std::vector<std::vector<float>>& rows, float rate, float begin)
        : clip(CreateClip(heap))
    {
        DenseClip& dense = clip->m_DenseClip;
        dense.m_FrameCount = static_cast<int32_t>(rows.size());
        dense.m_CurveCount = static_cast<uint32_t>(rows[0].size());
        dense.m_SampleRate = rate;
        dense.m_BeginTime = begin;
        for (const std::vector<float>& row : rows)
            samples.insert(samples.end(), row.begin(), row.end());
        dense.m_SampleArray.m_Count = static_cast<uint32_t>(samples.size());
        // The pointer is taken after the last insert, because a growing vector moves its buffer.
        dense.m_SampleArray.m_Data.Set(samples.data());
        evaluator = std::make_unique<ClipEvaluator>(*clip, heap);
    }
    ~DenseClipFixture()
    {
        // The samples belong to the vector member, so apart from the evaluator only the clip
        // record is released here.
        evaluator.reset();
        heap.Deallocate(clip);
    }
    float At(float time, uint32_t curve = 0) { return evaluator->At(time)[curve]; }

    memory::HeapAllocator heap{kMemAnimation};
    Clip* clip;
    std::vector<float> samples;
    std::unique_ptr<ClipEvaluator> evaluator;
};
}

TEST(ClipEvaluation, DenseClipInterpolatesRowsAndHoldsTheEnds)
{
    DenseClipFixture clip({{1, 10}, {3, 30}, {7, 70}}, 30.0f, 0.5f);
    // The clip has no streamed curves, so its memory carries no key cache.
    EXPECT_EQ(clip.evaluator->Memory().m_Cache, nullptr);
    // 0.5 + 1/60 is not a float: its rounding moves the fraction by a few millionths.
    EXPECT_NEAR(clip.At(0.5f + 1.0f / 60.0f), 2.0f, 2e-6f);
    // The second column changes by 20 per frame where the first changes by 2, so the same rounding
    // of the fraction shows up ten times larger and the tolerance grows with it.
    EXPECT_NEAR(clip.At(0.5f + 1.0f / 60.0f, 1), 20.0f, 2e-5f);
    EXPECT_EQ(clip.At(100.0f), 7.0f);
    EXPECT_EQ(clip.At(-100.0f), 1.0f);
    // Half a frame before the first row extrapolates along rows 0 and 1.
    EXPECT_NEAR(clip.At(0.5f - 1.0f / 60.0f), 0.0f, 2e-6f);
    // At a rate whose half frame is a float the midpoint is exact.
    DenseClipFixture exact({{1, 10}, {3, 30}}, 32.0f, 0.5f);
    // 1/64 is half of a 1/32 second frame and 0.515625 is an exact float, so the fraction is 0.5:
    // 1 + 0.5 * 2 = 2 and 10 + 0.5 * 20 = 20.
    ExpectWithinUlp(exact.At(0.5f + 1.0f / 64.0f), 2.0f);
    ExpectWithinUlp(exact.At(0.5f + 1.0f / 64.0f, 1), 20.0f);
}

TEST(ClipEvaluation, DenseTimesFarOutsideTheFramesHoldTheEndRows)
{
    DenseClipFixture clip({{1}, {3}, {7}}, 30.0f, 0.0f);
    // At 30 frames per second 1e10 seconds is frame 3e11, far outside int32_t, and converting such
    // a float to an integer is undefined in C++. The position has to be bounded before it becomes
    // a row index, at both ends and for both infinities.
    const struct
    {
        float time;
        float value;
    } cases[] = {{1e10f, 7.0f}, {1e30f, 7.0f}, {kInf, 7.0f}, {-1e10f, 1.0f}, {-1e30f, 1.0f}, {-kInf, 1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(clip.At(c.time), c.value) << c.time;
}

TEST(ClipEvaluation, OneFrameDenseClipReturnsThatFrameForEveryTime)
{
    // With a single row there is no second one to interpolate with, so times before, at and after
    // it must all give row 0, in both columns.
    DenseClipFixture clip({{4, -2}}, 30.0f, 0.0f);
    for (float time : {-5.0f, 0.0f, 0.01f, 0.5f, 100.0f})
    {
        EXPECT_EQ(clip.At(time), 4.0f) << time;
        EXPECT_EQ(clip.At(time, 1), -2.0f) << time;
    }
}

TEST(ClipEvaluation, ValueCountBoundsTheConstantCopy)
{
    memory::HeapAllocator heap(kMemAnimation);
    Clip* clip = CreateClip(heap);
    float constants[3] = {5, 6, 7};
    clip->m_ConstantClip.data.m_Count = 3;
    clip->m_ConstantClip.data.m_Data.Set(constants);
    // Three memories over one clip of three constants: without a count it covers them all,
    // otherwise the first 0 or 2 values.
    ClipMemory* all = CreateClipMemory(*clip, heap);
    ClipMemory* none = CreateClipMemory(*clip, 0, heap);
    ClipMemory* two = CreateClipMemory(*clip, 2, heap);
    ClipOutput* output = CreateClipOutput(*clip, heap);
    // The counts rise from 0 to 2 to 3 over one shared output. A zero found in a slot therefore
    // means that no run so far has written it; with the full memory first, its values could hide a
    // wrong count.
    EvaluateClip(*clip, 0.0f, *none, *output);
    EXPECT_EQ(output->m_Values[0], 0.0f);
    EvaluateClip(*clip, 0.0f, *two, *output);
    EXPECT_EQ(output->m_Values[1], 6.0f);
    EXPECT_EQ(output->m_Values[2], 0.0f);
    EvaluateClip(*clip, 0.0f, *all, *output);
    EXPECT_EQ(output->m_Values[2], 7.0f);
    // A value count below the streamed and dense curves copies no constant either.
    clip->m_DenseClip.m_CurveCount = 1;
    // The clip now has four curves while the output was created for three, so from here on only
    // the memory is examined and nothing is evaluated.
    clip->m_DenseClip.m_FrameCount = 1;
    float row = 8.0f;
    clip->m_DenseClip.m_SampleArray.m_Count = 1;
    clip->m_DenseClip.m_SampleArray.m_Data.Set(&row);
    ClipMemory* fewer = CreateClipMemory(*clip, 0, heap);
    // A value count of 0 less one dense curve would be -1; the constant count has to stop at 0.
    EXPECT_EQ(fewer->m_ConstantCount, 0);
    DestroyClipMemory(fewer, heap);
    DestroyClipOutput(output, heap);
    for (ClipMemory* memory : {all, none, two})
        DestroyClipMemory(memory, heap);
    // Both destroy functions have to accept null.
    DestroyClipMemory(nullptr, heap);
    DestroyClipOutput(nullptr, heap);
    // The constants and the dense row are locals of this test, so the clip record is all that is
    // left to free.
    heap.Deallocate(clip);
}

TEST(StreamedClipBuilder, KeysAndFramesOfTheFinishedStream)
{
    struct Case
    {
        const char* name;
        std::vector<AnimationCurve> curves;
        std::vector<Frame> expected;
    };
    // In the third case curve 1 starts at time 1, so its leading key already holds 5. The frame at
    // 0 lists curve 0 alone, and the frame at 1 lists both.
    const Case cases[] = {
        {"one key gives a leading and a closing constant key",
         {Curve({Key(0.5f, 3, 1, 1)})},
         {{kStreamedClipLeadingKeyTime, {0}, {3}}, {0.5f, {0}, {3}}, {kInf, {}, {}}}},
        {"a first key at the leading time gets no other",
         {Curve({Key(kStreamedClipLeadingKeyTime, 2, 0, 0)})},
         {{kStreamedClipLeadingKeyTime, {0}, {2}}, {kInf, {}, {}}}},
        {"two curves keyed at one time share a frame in curve order",
         {Curve({Key(0, 1, 0, 0), Key(1, 2, 0, 0)}), Curve({Key(1, 5, 0, 0)})},
         {{kStreamedClipLeadingKeyTime, {0, 1}, {1, 5}}, {0, {0}, {1}}, {1, {0, 1}, {2, 5}}, {kInf, {}, {}}}},
        {"an empty builder holds only the terminating frame", {}, {{kInf, {}, {}}}},
    };
    memory::HeapAllocator heap(kMemAnimation);
    for (const Case& c : cases)
    {
        StreamedClipBuilder* builder = StreamedClipBuilder::Create(static_cast<uint32_t>(c.curves.size()), 4);
        // Added in reverse, so the order comes from the finish.
        for (size_t i = c.curves.size(); i-- > 0;)
            builder->AddFloatCurve(static_cast<int32_t>(i), c.curves[i]);
        StreamedClip clip;
        builder->Finish(clip, heap);
        StreamedClipBuilder::Destroy(builder);
        const std::vector<Frame> frames = FramesOf(clip);
        // Asserted, not just expected, because the loop below indexes the expected frames by the
        // same f.
        ASSERT_EQ(frames.size(), c.expected.size()) << c.name;
        for (size_t f = 0; f < frames.size(); ++f)
        {
            EXPECT_EQ(frames[f].time, c.expected[f].time) << c.name << " frame " << f;
            EXPECT_EQ(frames[f].curves, c.expected[f].curves) << c.name << " frame " << f;
            EXPECT_EQ(frames[f].constants, c.expected[f].constants) << c.name << " frame " << f;
        }
        EXPECT_EQ(clip.curveCount, c.curves.size()) << c.name;
        heap.Deallocate(clip.data.data());
    }
}

TEST(StreamedClipBuilder, StepKeysAndSteppedSegmentsAreConstant)
{
    memory::HeapAllocator heap(kMemAnimation);
    StreamedClipBuilder* builder = StreamedClipBuilder::Create(2, 4);
    const float times[] = {0.0f, 1.0f};
    const float values[] = {4.0f, 9.0f};
    // Linear interpolation would give 4 + 0.75 * 5 = 7.75 at time 0.75; a step key holds 4 until
    // the next key's time.
    builder->AddStepKeys(0, times, values, 2);
    // The infinite outgoing slope of the first key marks the segment as stepped, so it holds 1 up
    // to the key at time 1.
    builder->AddFloatCurve(1, Curve({Key(0, 1, 0, kInf), Key(1, 3, 0, 0)}));
    Clip clip;
    builder->Finish(clip.m_StreamedClip, heap);
    StreamedClipBuilder::Destroy(builder);
    {
        // The inner scope ends the evaluator before the key words it reads are freed. The clip
        // itself is on the stack.
        ClipEvaluator evaluator(clip, heap);
        const float* out = evaluator.At(0.75f);
        EXPECT_EQ(out[0], 4.0f);
        EXPECT_EQ(out[1], 1.0f);
        out = evaluator.At(1.0f);
        EXPECT_EQ(out[0], 9.0f);
        EXPECT_EQ(out[1], 3.0f);
    }
    heap.Deallocate(clip.m_StreamedClip.data.data());
}

TEST(StreamedClipBuilder, DenseClipFrameCounts)
{
    struct Case
    {
        float begin, stop, rate;
        int32_t frames;
    };
    // One second at 30 per second has 30 intervals and so 31 frames. 1.01 seconds is 30.3
    // intervals, rounded up to 31, which gives 32 frames so that the last reaches the stop time.
    // An empty or reversed range still gets two.
    const Case cases[] = {{1.0f, 1.0f, 30.0f, 2}, {0.0f, 1.0f, 30.0f, 31}, {0.0f, 1.01f, 30.0f, 32}, {2.0f, 1.0f, 30.0f, 2}};
    memory::HeapAllocator heap(kMemAnimation);
    for (const Case& c : cases)
    {
        DenseClip dense;
        ASSERT_TRUE(CreateDenseClip(dense, 2, heap, c.begin, c.stop, c.rate));
        EXPECT_EQ(dense.m_FrameCount, c.frames) << c.begin << " to " << c.stop;
        EXPECT_EQ(dense.m_SampleArray.m_Count, static_cast<uint32_t>(c.frames) * 2);
        heap.Deallocate(dense.m_SampleArray.data());
    }
}

TEST(StreamedClipBuilder, DenseSamplesFollowTheCurve)
{
    memory::HeapAllocator heap(kMemAnimation);
    Clip clip;
    // Five rows, at 0, 0.25, 0.5, 0.75 and 1. Column 0 takes the float curve, columns 1 to 3 the
    // vector's x, y and z.
    ASSERT_TRUE(CreateDenseClip(clip.m_DenseClip, 4, heap, 0.0f, 1.0f, 4.0f));
    const AnimationCurve curve = Curve({Key(0, 0, 0, 0), Key(1, 1, 0, 0)});
    Vector3Curve position;
    position.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
    SampleDenseFloatCurve(clip.m_DenseClip, 0, curve);
    SampleDenseVector3Curve(clip.m_DenseClip, 1, position);
    {
        ClipEvaluator evaluator(clip, heap);
        // 0.25 falls exactly on row 1, so the result is the stored sample without interpolation
        // and can be compared for equality.
        const float* values = evaluator.At(0.25f);
        EXPECT_EQ(values[0], curve.Evaluate(0.25f));
        EXPECT_EQ(values[2], 2.0f);
        EXPECT_EQ(values[3], 3.0f);
    }
    heap.Deallocate(clip.m_DenseClip.m_SampleArray.data());
}

TEST(ClipEvaluation, EvaluationAllocatesNothing)
{
    // Streamed, dense and constant curves; memory and output from a counting allocator.
    posecore_test::CountingAllocator allocator;
    Clip* clip = CreateClip(allocator);
    StreamedClipBuilder* builder = StreamedClipBuilder::Create(2, 8);
    builder->AddFloatCurve(0, Curve({Key(0, 0, 1, 1), Key(1, 2, 0, 0), Key(2, 1, 0, 0)}));
    builder->AddFloatCurve(1, Curve({Key(0.5f, 3, 0, 0), Key(1.5f, -3, 0, 0)}));
    builder->Finish(clip->m_StreamedClip, allocator);
    StreamedClipBuilder::Destroy(builder);
    ASSERT_TRUE(CreateDenseClip(clip->m_DenseClip, 1, allocator, 0.0f, 2.0f, 30.0f));
    SampleDenseFloatCurve(clip->m_DenseClip, 0, Curve({Key(0, 1, 1, 1), Key(2, 3, 1, 1)}));
    float constant = 4.0f;
    clip->m_ConstantClip.data.m_Count = 1;
    clip->m_ConstantClip.data.m_Data.Set(&constant);
    // Creating the evaluator allocates its memory and output, so it happens before the counts are
    // taken.
    auto evaluator = std::make_unique<ClipEvaluator>(*clip, allocator);

    // Two counts are kept: calls to the allocator that was passed in, and engine allocations, the
    // latter for this thread only so that other threads cannot disturb the result.
    const int callsBefore = allocator.Calls();
    const allocator_test::ScopedAllocationCounter engine(allocator_test::ScopedAllocationCounter::kCallingThreadOnly);
    for (int i = 0; i < 1000; ++i)
    {
        // Forward, then a jump back every 100 evaluations.
        const float time = static_cast<float>(i % 100) * 0.025f;
        // Times run from 0 to 2.475, past the last keys and the last dense row, and fall back to 0
        // nine times, so seeking, holding the end and replaying are all covered.
        evaluator->At(time);
    }
    EXPECT_EQ(callsBefore, allocator.Calls());
    EXPECT_EQ(0, engine.Calls()) << engine.Describe();
    // Curves 0 and 1 are streamed and 2 is dense, so the constant is curve 3.
    EXPECT_EQ(evaluator->At(0.0f)[3], 4.0f);

    evaluator.reset();
    allocator.Deallocate(clip->m_DenseClip.m_SampleArray.data());
    allocator.Deallocate(clip->m_StreamedClip.data.data());
    allocator.Deallocate(clip);
}

TEST(ClipEvaluation, NineCurvesEqualEachCurvesOwnEvaluation)
{
    // Two groups of four and one more; keys on sixteenths of a second (exact floats).
    std::vector<AnimationCurve> curves;
    for (int c = 0; c < 9; ++c)
    {
        AnimationCurve& curve = curves.emplace_back();
        // The gap between keys varies from 1 to 5 sixteenths with the curve and the step: curve 0
        // has keys at steps 0, 1, 3, 7, 10, while curve 4 has one at every fifth. Frames thus hold
        // changing sets of curves, and groups of four mix segments of different lengths.
        for (int step = 0; step <= 32; step += 1 + (c + step) % 5)
            curve.AddKey(Key(static_cast<float>(step) / 16.0f, std::sin(0.7f * static_cast<float>(step + c)), 0.3f * static_cast<float>(c - 4)));
    }
    StreamedClipFixture clip(curves);
    for (int frame = 0; frame < 120; ++frame)
    {
        const float time = static_cast<float>(frame) / 60.0f;
        for (uint32_t c = 0; c < 9; ++c)
        {
            // The curves end at different times, curve 4 at 30/16 = 1.875 for one, while the times
            // run up to 119/60. Past its own last key a curve is not compared.
            if (time <= curves[c].GetKey(curves[c].GetKeyCount() - 1).time)
            {
                EXPECT_EQ(clip.At(time, c), curves[c].Evaluate(time)) << "curve " << c << " at " << time;
            }
        }
    }
}
