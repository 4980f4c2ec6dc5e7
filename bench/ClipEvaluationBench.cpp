// A 200-curve streamed clip played at 60 Hz for 10 seconds, forward and by random seeks: the
// compiled clip's evaluation (one segment cache for the whole clip, fed by the time-ordered key
// stream) against the math library's AnimationCurve::Evaluate on the same 200 curves (each curve
// with its own segment cache). The values of both are checked to be equal at every frame before
// anything is timed. Counter "per_curve_frame" is the time per curve and frame (printed with its unit, "n" for ns).
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>
#include "Modules/Animation/StreamedClipBuilder.h"
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "bench/BenchMain.h"

namespace
{
using namespace zezazor;
using namespace zezazor::animation;

constexpr uint32_t kCurveCount = 200;
constexpr uint32_t kFrameCount = 600; // 10 s at 60 Hz

struct ClipFixture
{
    memory::HeapAllocator allocator{kMemAnimation};
    std::vector<AnimationCurve> curves;
    Clip* clip = nullptr;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;
    std::vector<float> forward;
    std::vector<float> seeks;

    ClipFixture()
    {
        std::mt19937 random(173);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::uniform_int_distribution<int> spacing(1, 8);
        StreamedClipBuilder* builder = StreamedClipBuilder::Create(kCurveCount, kCurveCount * 64);
        curves.reserve(kCurveCount);
        for (uint32_t c = 0; c < kCurveCount; ++c)
        {
            AnimationCurve& curve = curves.emplace_back(kMemAnimation);
            // Keys on multiples of 1/16 s (exact floats), 1/16 to 1/2 s apart, up to 10 s.
            for (int step = 0; step <= 160; step += spacing(random))
            {
                Keyframe key(static_cast<float>(step) / 16.0f, value(random));
                key.inSlope = key.outSlope = 4.0f * value(random);
                curve.AddKey(key);
            }
            builder->AddFloatCurve(static_cast<int32_t>(c), curve);
        }
        clip = CreateClip(allocator);
        builder->Finish(clip->m_StreamedClip, allocator);
        StreamedClipBuilder::Destroy(builder);
        memory = CreateClipMemory(*clip, allocator);
        output = CreateClipOutput(*clip, allocator);
        std::uniform_real_distribution<float> time(0.0f, 9.99f);
        for (uint32_t f = 0; f < kFrameCount; ++f)
        {
            forward.push_back(static_cast<float>(f) / 60.0f);
            seeks.push_back(time(random));
        }
    }
};

ClipFixture& Fixture()
{
    // Made once after the memory manager starts and kept to the end of the process.
    static ClipFixture* fixture = new ClipFixture();
    return *fixture;
}

void SetCounters(benchmark::State& state)
{
    state.counters["per_curve_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCurveCount * kFrameCount,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunClip(benchmark::State& state, const std::vector<float>& times)
{
    ClipFixture& f = Fixture();
    for (auto _ : state)
    {
        for (float time : times)
        {
            EvaluateClip(*f.clip, time, *f.memory, *f.output);
            benchmark::DoNotOptimize(f.output->m_Values);
        }
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}

void RunCurves(benchmark::State& state, const std::vector<float>& times)
{
    ClipFixture& f = Fixture();
    for (auto _ : state)
    {
        for (float time : times)
            for (uint32_t c = 0; c < kCurveCount; ++c)
            {
                float v = f.curves[c].Evaluate(time);
                benchmark::DoNotOptimize(v);
            }
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}

void BM_StreamedClip200_Forward(benchmark::State& state)
{
    RunClip(state, Fixture().forward);
}
void BM_AnimationCurve200_Forward(benchmark::State& state)
{
    RunCurves(state, Fixture().forward);
}
void BM_StreamedClip200_RandomSeeks(benchmark::State& state)
{
    RunClip(state, Fixture().seeks);
}
void BM_AnimationCurve200_RandomSeeks(benchmark::State& state)
{
    RunCurves(state, Fixture().seeks);
}
BENCHMARK(BM_StreamedClip200_Forward);
BENCHMARK(BM_AnimationCurve200_Forward);
BENCHMARK(BM_StreamedClip200_RandomSeeks);
BENCHMARK(BM_AnimationCurve200_RandomSeeks);

// Both paths give the same values at every forward frame and every seek.
bool CheckValuesAgree()
{
    ClipFixture& f = Fixture();
    for (const std::vector<float>* times : {&f.forward, &f.seeks})
        for (float time : *times)
        {
            EvaluateClip(*f.clip, time, *f.memory, *f.output);
            for (uint32_t c = 0; c < kCurveCount; ++c)
                if (f.output->m_Values[c] != f.curves[c].Evaluate(time))
                {
                    fprintf(stderr, "curve %u at %.9g: clip %.9g, curve %.9g\n", c, time, f.output->m_Values[c], f.curves[c].Evaluate(time));
                    return false;
                }
        }
    return true;
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, CheckValuesAgree, "The clip's values differ from the curves' values.");
}
