// The strip builder on one page of the app: 500 brush strokes of 200 points each, with round
// corners (4 vertices) and round caps (4 vertices), built facing a perspective-like view, once per
// iteration, on one thread. The peer is the scalar reference builder (the same steps with scalar
// points and the library's sqrt, sin, cos and atan2), which writes the same strip. Before
// measuring, the set-up checks the two strips agree. Counter: the time per stroke.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <vector>
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineBuilderTestSupport.h"
#include "Runtime/Graphics/LineParameters.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int32_t kStrokes = 500;
constexpr int32_t kPoints = 200;

struct Page
{
    LineParameters* parameters = nullptr;
    std::vector<std::vector<Vector3f>> strokes;
    size_t verticesPerStroke = 0;
    std::vector<LineVertex> output;
};

// Smooth wandering strokes across a page at z -10, as a finger draws them.
Page& GetPage()
{
    static Page page;
    if (page.parameters != nullptr)
        return page;
    page.parameters = LineParameters::Create(kMemRenderer);
    page.parameters->widthMultiplier = 0.08f;
    page.parameters->numCornerVertices = 4;
    page.parameters->numCapVertices = 4;
    uint32_t state = 11;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    };
    for (int32_t s = 0; s < kStrokes; ++s)
    {
        std::vector<Vector3f> points;
        float x = next() * 10.0f - 5.0f, y = next() * 8.0f - 4.0f, heading = next() * 6.28f;
        for (int32_t i = 0; i < kPoints; ++i)
        {
            heading += (next() - 0.5f) * 0.8f;
            x += std::cos(heading) * 0.03f;
            y += std::sin(heading) * 0.03f;
            points.push_back(Vector3f(x, y, -10.0f));
        }
        page.strokes.push_back(points);
    }
    page.verticesPerStroke = LineBuilder::GetVertexCount(kPoints, false, 4, 4);
    page.output.resize(page.verticesPerStroke * kStrokes);
    return page;
}

template<void (*BuildFunction)(uint8_t*&, const LineParameters&, const Matrix4x4f&, const Matrix4x4f&, const Vector3f*, const float*, int32_t, bool,
                               float)>
void BuildPage(benchmark::State& state)
{
    Page& page = GetPage();
    for (auto _ : state)
    {
        uint8_t* cursor = reinterpret_cast<uint8_t*>(page.output.data());
        for (const std::vector<Vector3f>& stroke : page.strokes)
            BuildFunction(cursor, *page.parameters, kMatrix4x4Identity, kMatrix4x4Identity, stroke.data(), nullptr, kPoints, false, 0.0f);
        benchmark::DoNotOptimize(page.output.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/stroke"] = benchmark::Counter(double(kStrokes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BuildPageFast(benchmark::State& state)
{
    BuildPage<&LineBuilder::Build>(state);
}
void BuildPageReference(benchmark::State& state)
{
    BuildPage<&BuildReferenceLine>(state);
}
BENCHMARK(BuildPageFast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildPageReference)->Unit(benchmark::kMicrosecond);

// The two builders write the same strip (within float rounding of the approximations).
bool CheckSameStrips()
{
    Page& page = GetPage();
    std::vector<LineVertex> fast(page.verticesPerStroke), reference(page.verticesPerStroke);
    for (const std::vector<Vector3f>& stroke : page.strokes)
    {
        uint8_t* a = reinterpret_cast<uint8_t*>(fast.data());
        uint8_t* b = reinterpret_cast<uint8_t*>(reference.data());
        LineBuilder::Build(a, *page.parameters, kMatrix4x4Identity, kMatrix4x4Identity, stroke.data(), nullptr, kPoints, false, 0.0f);
        BuildReferenceLine(b, *page.parameters, kMatrix4x4Identity, kMatrix4x4Identity, stroke.data(), nullptr, kPoints, false, 0.0f);
        for (size_t i = 0; i < fast.size(); ++i)
            for (int32_t c = 0; c < 3; ++c)
                if (!(std::fabs(fast[i].position[c] - reference[i].position[c]) <= 1e-4f))
                    return false;
    }
    return true;
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &CheckSameStrips, "the strip builder and its scalar reference wrote different strips");
}
