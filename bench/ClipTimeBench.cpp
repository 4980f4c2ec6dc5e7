// One frame of 1,000 clip playables: each clip's time at the previous and the current normalized
// time (looping or clamped, forward or reverse, some frame-snapped), then the clips' root motion
// deltas accumulated by weight and normalised, as a mixer does; against the same arithmetic
// written out by hand in the loop. There is no outside program with this clip time to compare
// against; the ratio is the cost of the pose core's calls over plain inline code. The set-up
// checks once that both give the same times and the same accumulated delta.
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>
#include "Modules/Animation/zezazor/ClipTime.h"
#include "Modules/Animation/zezazor/RootMotionDelta.h"
#include "bench/BenchMain.h"

namespace
{
using namespace zezazor;
using namespace zezazor::animation;

constexpr int kClipCount = 1000;

struct Playable
{
    bool loop;
    float previous, time, start, stop, cycleOffset, speed, frameRate, weight;
};

// Input shared by both paths and only read by them, so a time difference cannot come from
// different data. playables[i] and deltas[i] belong to the same clip, and totalWeight is the sum
// of the playables' weights.
struct Frame
{
    std::vector<Playable> playables;
    std::vector<RootMotionDelta> deltas;
    float totalWeight = 0.0f;

    Frame()
    {
        // The fixed seed repeats the same sequence on every run. An extra draw inside the loop
        // shifts every value drawn after it.
        std::mt19937 random(172);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kClipCount; ++i)
        {
            Playable p;
            p.loop = i % 3 != 0;
            // Spans -0.5 to 2.5, so clips fall before the start, inside the first cycle and beyond
            // it, which reaches both clamps and the loop wrap.
            p.time = 3.0f * unit(random) - 0.5f;
            p.previous = p.time - 0.02f;
            p.start = 0.5f * unit(random);
            // Keeps the duration at 0.5 s or more, so it is never zero or negative.
            p.stop = p.start + 0.5f + 2.0f * unit(random);
            p.cycleOffset = i % 5 == 0 ? 0.25f : 0.0f;
            p.speed = i % 4 == 0 ? -1.0f : 1.0f;
            // A rate that is not positive turns frame snapping off; every seventh clip snaps to 30
            // frames per second.
            p.frameRate = i % 7 == 0 ? 30.0f : -1.0f;
            // Dividing by the clip count keeps the total near 0.5, so the normalising step has
            // missing weight to fill in.
            p.weight = unit(random) / kClipCount;
            totalWeight += p.weight;
            playables.push_back(p);
            RootMotionDelta d;
            d.m_DeltaX.t = math::float4(unit(random), 0.0f, unit(random), 0.0f);
            const float angle = unit(random) - 0.5f;
            // The cosine is positive for these angles, so odd clips get a negative w. That makes
            // the sign choice in the rotation accumulation matter.
            d.m_DeltaX.q = math::float4(0.0f, std::sin(angle), 0.0f, (i % 2 == 0 ? 1.0f : -1.0f) * std::cos(angle));
            d.m_GravityWeight = 1.0f;
            d.m_RootX.t = math::float3(0.0f, unit(random), 0.0f);
            deltas.push_back(d);
        }
    }
};

Frame& Fixture()
{
    // Built on the first call and never deleted, so references to it stay valid until the process
    // ends.
    static Frame* frame = new Frame();
    return *frame;
}

struct Result
{
    float timeSum = 0.0f;
    RootMotionDelta delta;
};

// The pose core's calls.
void Run(const Frame& f, Result& r)
{
    // The caller reuses one Result for every iteration, so the sums must restart here.
    r.timeSum = 0.0f;
    ClearRootMotionDelta(r.delta, false);
    const HumanPoseMask mask;
    for (int i = 0; i < kClipCount; ++i)
    {
        const Playable& p = f.playables[i];
        float normalized, cycles;
        // The sign of the current time serves both calls below, the previous time included;
        // InlineClipTime tests p.time for the same reason.
        const bool negative = p.time < 0.0f;
        // Previous is added before current, as in RunInline. Float sums depend on order, and
        // SameResults compares timeSum exactly.
        r.timeSum += ComputeClipTime(p.loop, negative, p.previous, p.start, p.stop, p.cycleOffset, p.speed, p.frameRate, normalized, cycles);
        r.timeSum += ComputeClipTime(p.loop, negative, p.time, p.start, p.stop, p.cycleOffset, p.speed, p.frameRate, normalized, cycles);
        AccumulateRootMotionDelta(r.delta, f.deltas[i], false, mask, p.weight);
    }
    NormalizeAccumulatedRootMotionDelta(r.delta, false, mask, f.totalWeight);
}

// The same arithmetic by hand.
inline float InlineClipTime(const Playable& p, float n)
{
    const float duration = p.stop - p.start;
    float whole;
    const float frac = std::modf(n + p.cycleOffset, &whole);
    // Only looping clips use the cycle offset; the others clamp n itself to 0..1.
    float u = p.loop ? frac : (n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n));
    if (p.loop && p.time < 0.0f)
        u += 1.0f;
    // Reverse play mirrors the position: 0.25 becomes 0.75.
    if (std::signbit(p.speed))
        u = 1.0f - u;
    float time = duration * u + p.start;
    // Snaps to the nearest frame: at 30 frames per second, 0.51 s is frame 15.3, rounds to 15 and
    // gives 0.5 s.
    if (p.frameRate > 0.0f && duration > 0.0f)
        time = std::round(time * p.frameRate) / p.frameRate;
    return time;
}

// q and -q are the same rotation, so q is added with the sign that agrees with the sum; otherwise
// equal rotations would cancel. With sum w 0.5, q w -1 and weight 0.25, the dot is -0.5 and the
// sum grows to 0.75 instead of falling to 0.25.
inline void InlineAccumulateRotation(float* sum, const math::float4& q, float w)
{
    const float dot = sum[0] * q.x + sum[1] * q.y + sum[2] * q.z + sum[3] * q.w;
    const float s = std::signbit(dot) ? -w : w;
    sum[0] += s * q.x;
    sum[1] += s * q.y;
    sum[2] += s * q.z;
    sum[3] += s * q.w;
}

// Counts the missing weight as identity rotation by adding it to w, then scales to unit length.
// The length is not tested, so the sum must not be zero.
inline math::float4 InlineNormalize(const float* q, float missing)
{
    const float w = q[3] + missing;
    const float inverse = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + w * w);
    return math::float4(q[0] * inverse, q[1] * inverse, q[2] * inverse, w * inverse);
}

void RunInline(const Frame& f, Result& r)
{
    float timeSum = 0.0f;
    float t[4] = {0, 0, 0, 0}, q[4] = {0, 0, 0, 0}, rootT[4] = {0, 0, 0, 0}, rootQ[4] = {0, 0, 0, 0};
    float gravity = 0.0f;
    for (int i = 0; i < kClipCount; ++i)
    {
        const Playable& p = f.playables[i];
        timeSum += InlineClipTime(p, p.previous);
        timeSum += InlineClipTime(p, p.time);
        const RootMotionDelta& d = f.deltas[i];
        const float w = p.weight;
        t[0] += w * d.m_DeltaX.t.x;
        t[1] += w * d.m_DeltaX.t.y;
        t[2] += w * d.m_DeltaX.t.z;
        t[3] += w * d.m_DeltaX.t.w;
        InlineAccumulateRotation(q, d.m_DeltaX.q, w);
        gravity += w * d.m_GravityWeight;
        rootT[0] += w * d.m_RootX.t.x;
        rootT[1] += w * d.m_RootX.t.y;
        rootT[2] += w * d.m_RootX.t.z;
        InlineAccumulateRotation(rootQ, d.m_RootX.q, w);
    }
    const float total = f.totalWeight;
    // A total of 0.6 leaves 0.4 for identity; a total above 1 leaves 0.
    const float missing = std::fmin(std::fmax(1.0f - total, 0.0f), 1.0f);
    r.timeSum = timeSum;
    r.delta.m_DeltaX.t = math::float4(t[0], t[1], t[2], t[3]);
    r.delta.m_DeltaX.q = InlineNormalize(q, missing);
    // Gravity becomes a weighted average, while the translations stay plain weighted sums, so
    // missing weight counts as no movement.
    r.delta.m_GravityWeight = total > 0.0f ? gravity / total : gravity;
    r.delta.m_RootX.t = math::float3(rootT[0], rootT[1], rootT[2]);
    r.delta.m_RootX.q = InlineNormalize(rootQ, missing);
}

// One frame per iteration through run.
void MeasureFrames(benchmark::State& state, void (*run)(const Frame&, Result&))
{
    // Fetched before the timed loop, so building the fixture is never measured.
    const Frame& f = Fixture();
    Result r;
    for (auto _ : state)
    {
        // Both paths go through the same function pointer, so they carry the same call overhead.
        run(f, r);
        benchmark::DoNotOptimize(r.timeSum);
        benchmark::DoNotOptimize(r.delta.m_DeltaX.q.w);
        benchmark::ClobberMemory();
    }
    // One item is one clip, which covers two time evaluations and one accumulated delta.
    state.SetItemsProcessed(state.iterations() * kClipCount);
}

void BM_ClipTimeAndDeltas(benchmark::State& state)
{
    MeasureFrames(state, Run);
}
BENCHMARK(BM_ClipTimeAndDeltas);

void BM_ClipTimeAndDeltasInlined(benchmark::State& state)
{
    MeasureFrames(state, RunInline);
}
BENCHMARK(BM_ClipTimeAndDeltasInlined);

bool SameResults()
{
    Result a, b;
    Run(Fixture(), a);
    RunInline(Fixture(), b);
    // The tolerance is absolute near zero and relative for large values: for y = 0.5 it is 1.5e-5.
    // A NaN on either side fails.
    const auto near = [](float x, float y) { return std::fabs(x - y) <= 1e-5f * (1.0f + std::fabs(y)); };
    // The time sums must match bit for bit, so InlineClipTime has to keep its order of operations;
    // the deltas may differ by rounding.
    return a.timeSum == b.timeSum && near(a.delta.m_DeltaX.t.x, b.delta.m_DeltaX.t.x) && near(a.delta.m_DeltaX.t.z, b.delta.m_DeltaX.t.z) &&
           near(a.delta.m_DeltaX.q.y, b.delta.m_DeltaX.q.y) && near(a.delta.m_DeltaX.q.w, b.delta.m_DeltaX.q.w) &&
           near(a.delta.m_GravityWeight, b.delta.m_GravityWeight) && near(a.delta.m_RootX.q.w, b.delta.m_RootX.q.w);
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SameResults, "The pose core's clip time and deltas differ from the inline arithmetic.");
}
