// GPU-program packing and vertex-declaration look-ups against their usual peers, in one process:
//  - GpuProgramParameters::PrepareValues of a 40-property material (10 floats, 20 vectors, 6
//    matrices, 4 textures) from a ShaderPropertySheet, against the same layout packed from a
//    std::unordered_map of the values; both write into a buffer reserved once, and the
//    "reallocations" counter shows that the timed loop never grows it;
//  - VertexDeclarationCache look-ups of 64 known layouts from 1 and 4 threads, against a
//    std::unordered_map under a std::shared_mutex.
// Run with repetitions, e.g. GpuProgramBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"

namespace
{
// ------------------------------------------------------------------------------------------
// Packing a 40-property material

struct MaterialProperty
{
    std::string name;
    int32_t type;
};

// The one ordered list that both the parameter layout and the property sheet are built from, so
// each name in the layout has a value in the sheet. It is built on the first call and keeps the
// order floats, vectors, matrices, textures.
const std::vector<MaterialProperty>& MaterialProperties()
{
    static const std::vector<MaterialProperty> properties = [] {
        std::vector<MaterialProperty> v;
        for (int i = 0; i < 10; ++i)
            v.push_back({"_Float" + std::to_string(i), kShaderPropertyFloat});
        for (int i = 0; i < 20; ++i)
            v.push_back({"_Vector" + std::to_string(i), kShaderPropertyVector});
        for (int i = 0; i < 6; ++i)
            v.push_back({"_Matrix" + std::to_string(i), kShaderPropertyMatrix});
        for (int i = 0; i < 4; ++i)
            v.push_back({"_Texture" + std::to_string(i), kShaderPropertyTexture});
        return v;
    }();
    return properties;
}

GpuProgramParameters& MaterialParameters()
{
    // Held through a pointer that is never deleted, so no destructor runs at exit and the
    // reference stays valid for the whole process.
    static GpuProgramParameters* parameters = [] {
        GpuProgramParameters* p = new GpuProgramParameters();
        // Each branch advances the offset by its own size before passing it on. Floats land at 4
        // to 40, vectors at 56 to 360 and matrices at 424 to 744, so no two values overlap.
        int32_t offset = 0;
        // Textures take no byte offset. They are numbered 0 to 3 in list order, and the number is
        // passed twice.
        int32_t bind = 0;
        for (const MaterialProperty& property : MaterialProperties())
        {
            const char* name = property.name.c_str();
            if (property.type == kShaderPropertyFloat)
                p->AddVectorParam(name, offset += 4, 0, kShaderParamFloat, 1, -1, -1, nullptr);
            else if (property.type == kShaderPropertyVector)
                p->AddVectorParam(name, offset += 16, 0, kShaderParamFloat, 4, -1, -1, nullptr);
            else if (property.type == kShaderPropertyMatrix)
                p->AddMatrixParam(name, offset += 64, 0, kShaderParamFloat, 4, 4, -1, -1, nullptr);
            else
                p->AddTextureParam(name, bind, bind, false, 2, nullptr), ++bind;
        }
        // Comes after the last parameter is added, because both packing benchmarks reserve their
        // output from GetBufferSize.
        p->CalculateBufferSize();
        return p;
    }();
    return *parameters;
}

ShaderPropertySheet& MaterialSheet()
{
    static ShaderPropertySheet* sheet = [] {
        ShaderPropertySheet* s = new ShaderPropertySheet();
        float value = 1.0f;
        for (const MaterialProperty& property : MaterialProperties())
        {
            // The sheet is keyed by the name's index, not its text, so the property-name table
            // must be running before this function is first called.
            const int32_t name = FastPropertyName(property.name.c_str()).index;
            // Property k, counted from 0, gets the value k + 2, so the ten floats hold 2 to 11 and
            // the four textures get the IDs 38 to 41.
            value += 1.0f;
            if (property.type == kShaderPropertyFloat)
                s->SetFloat(name, 0, value);
            else if (property.type == kShaderPropertyVector)
                s->SetVector(name, Vector4f(value, value, value, value), 0);
            else if (property.type == kShaderPropertyMatrix)
                s->SetMatrix(name, kMatrix4x4Identity, 0);
            else
                s->SetTextureByID(name, TextureID(uint32_t(value)), 2, 0);
        }
        return s;
    }();
    return *sheet;
}

void BM_PrepareValues_Vuzad(benchmark::State& state)
{
    const GpuProgramParameters& parameters = MaterialParameters();
    const ShaderPropertySheet& sheet = MaterialSheet();
    dynamic_array<uint8_t> output(kMemTempAlloc);
    output.reserve(parameters.GetBufferSize());
    // Taken after the reserve, so a different address later means that the output has left the
    // reserved block.
    const uint8_t* storage = output.data();
    int64_t reallocations = 0;
    for (auto _ : state)
    {
        output.clear();
        parameters.PrepareValues(sheet, output);
        // Adds 0 or 1 per iteration. Once the buffer has moved, later iterations can count as
        // well, so zero is the meaningful reading, not the exact total.
        reallocations += output.data() != storage;
        benchmark::DoNotOptimize(output.data());
    }
    // The size left by the last iteration. The peer reports the same counter, which lets the two
    // packed sizes be compared.
    state.counters["bytes"] = double(output.size());
    state.counters["reallocations"] = double(reallocations);
}
BENCHMARK(BM_PrepareValues_Vuzad);

// The peer keeps each property's bytes in a hash map by name and packs the same layout.
struct PeerValue
{
    int32_t type;
    std::vector<uint8_t> bytes;
};

void BM_PrepareValues_UnorderedMap(benchmark::State& state)
{
    std::unordered_map<int32_t, PeerValue> values;
    const ShaderPropertySheet& sheet = MaterialSheet();
    for (int32_t i = 0; i < sheet.GetEntryCount(); ++i)
    {
        int32_t type = 0;
        // Entries are grouped by type, and entry i has type t when GetBoundary(t) <= i <
        // GetBoundary(t + 1). The loop also steps over types with no entries, whose two boundaries
        // are equal.
        while (i >= sheet.GetBoundary(type + 1))
            ++type;
        const uint8_t* bytes = sheet.GetValueBytes() + ShaderPropertyOffsetWord::Offset(sheet.GetOffsetWord(i));
        // Copies the bytes out of the sheet, so the timed loop reads only the map's own storage
        // and never the sheet.
        values[sheet.GetName(i)] = PeerValue{type, std::vector<uint8_t>(bytes, bytes + GetShaderPropertyElementSize(type))};
    }
    const GpuProgramParameters& parameters = MaterialParameters();
    std::vector<uint8_t> output;
    output.reserve(parameters.GetBufferSize());
    const uint8_t* storage = output.data();
    int64_t reallocations = 0;
    // Appends one 32-bit word in native byte order. The write position is noted before the resize
    // and the address taken after it, since growing could move the buffer; memcpy needs no
    // alignment.
    auto word = [&](uint32_t w) {
        const size_t at = output.size();
        output.resize(at + 4);
        std::memcpy(output.data() + at, &w, 4);
    };
    for (auto _ : state)
    {
        output.clear();
        const auto& list = parameters.GetValueParams();
        for (size_t i = 0; i < list.size(); ++i)
        {
            auto it = values.find(list[i].m_Name);
            if (it == values.end())
                continue;
            // The upper half is 1 and the lower half the parameter's position in the list:
            // position 3 gives 0x00010003. Positions must stay below 65536 or they would spill
            // into the upper half.
            word(1u << 16 | uint32_t(i));
            output.insert(output.end(), it->second.bytes.begin(), it->second.bytes.end());
        }
        word(kPackedValuesEndMarker);
        // The texture count is known only after the loop, because textures without a value are
        // skipped. A zero holds its place, remembered as an index rather than a pointer so that
        // growth cannot invalidate it.
        const size_t countAt = output.size();
        word(0);
        uint32_t textures = 0;
        for (const auto& texture : parameters.GetTextureParams())
        {
            auto it = values.find(texture.m_Name);
            if (it == values.end())
                continue;
            int32_t id;
            std::memcpy(&id, it->second.bytes.data(), 4);
            word(uint32_t(texture.m_Index));
            word(uint32_t(texture.m_SamplerIndex));
            word(0);
            word(uint32_t(id));
            ++textures;
        }
        // Fills in the reserved count. With all four textures found, the count, four records of
        // four words and the three closing words take 80 bytes.
        std::memcpy(output.data() + countAt, &textures, 4);
        word(0xFFFFFFFFu);
        word(0);
        word(0);
        reallocations += output.data() != storage;
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["bytes"] = double(output.size());
    state.counters["reallocations"] = double(reallocations);
}
BENCHMARK(BM_PrepareValues_UnorderedMap);

// ------------------------------------------------------------------------------------------
// Vertex-declaration look-ups

constexpr uint32_t kLayoutCount = 64;

// Gives a different layout for each i below kLayoutCount, as channel 3 holds i split into i / 16
// and i % 16. For i = 37, channel 3 starts with 2 and 5, and channel 1 ends with 1 + 37 % 4 = 2.
VertexChannelsInfo BenchLayout(uint32_t i)
{
    VertexChannelsInfo layout;
    layout.channels[0] = {0, 0, 1, 3};
    layout.channels[1] = {0, 12, 1, uint8_t(1 + i % 4)};
    layout.channels[3] = {uint8_t(i / 16), uint8_t(i % 16), 2, 2};
    return layout;
}

class BenchDeclarationCache : public VertexDeclarationCache
{
public:
    // Asks for every layout once, so the timed look-ups find them already known. The calls can
    // reach the override of CreateVertexDeclaration below because the base is complete by the time
    // this body runs.
    BenchDeclarationCache()
        : VertexDeclarationCache(kGfxThreadingModeThreaded)
    {
        for (uint32_t i = 0; i < kLayoutCount; ++i)
            GetVertexDeclaration(BenchLayout(i));
    }
    // Allocates with new, which the delete in DestroyVertexDeclaration must match.
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& layout) override { return new VertexDeclaration(layout); }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

BenchDeclarationCache& DeclarationCache()
{
    static BenchDeclarationCache* cache = new BenchDeclarationCache();
    return *cache;
}

void BM_VertexDeclarationLookup_Vuzad(benchmark::State& state)
{
    VertexDeclarationCache& cache = DeclarationCache();
    std::vector<VertexChannelsInfo> layouts;
    // 37 is odd and so shares no factor with 64, which makes the sequence visit every layout once
    // in a scattered order: thread 0 starts 0, 37, 10, 47. The thread index shifts it by one, so
    // threads at the same step ask for different layouts.
    for (uint32_t i = 0; i < kLayoutCount; ++i)
        layouts.push_back(BenchLayout((i * 37u + uint32_t(state.thread_index())) % kLayoutCount));
    uint32_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.GetVertexDeclaration(layouts[i++ % kLayoutCount]));
}
// ThreadRange doubles from 1 to 4, giving runs with 1, 2 and 4 threads. Wall-clock time is the
// measure because the threads work at the same time.
BENCHMARK(BM_VertexDeclarationLookup_Vuzad)->ThreadRange(1, 4)->UseRealTime();

// Hashes the raw bytes of the whole struct, and LayoutEqual compares the same bytes, so equal keys
// hash equally. Channels that BenchLayout does not set count too.
struct LayoutHash
{
    size_t operator()(const VertexChannelsInfo& layout) const { return HashBytes(&layout, sizeof(layout)); }
};
struct LayoutEqual
{
    bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const { return std::memcmp(&a, &b, sizeof(a)) == 0; }
};

void BM_VertexDeclarationLookup_UnorderedMapSharedMutex(benchmark::State& state)
{
    static std::shared_mutex mutex;
    // Shared by all threads of the run. The language lets one thread build it while the others
    // wait, and this happens before the timed loop, so later access is read-only.
    static std::unordered_map<VertexChannelsInfo, VertexDeclaration*, LayoutHash, LayoutEqual>* map = [] {
        auto* m = new std::unordered_map<VertexChannelsInfo, VertexDeclaration*, LayoutHash, LayoutEqual>();
        for (uint32_t i = 0; i < kLayoutCount; ++i)
            (*m)[BenchLayout(i)] = new VertexDeclaration(BenchLayout(i));
        return m;
    }();
    std::vector<VertexChannelsInfo> layouts;
    for (uint32_t i = 0; i < kLayoutCount; ++i)
        layouts.push_back(BenchLayout((i * 37u + uint32_t(state.thread_index())) % kLayoutCount));
    uint32_t i = 0;
    for (auto _ : state)
    {
        // Taken anew for each look-up, so the cost of locking and unlocking is part of the
        // measurement. No thread ever takes the mutex exclusively.
        std::shared_lock<std::shared_mutex> lock(mutex);
        // The result of find is used without a check against end(), which holds only because every
        // probe is one of the kLayoutCount layouts inserted above.
        benchmark::DoNotOptimize(map->find(layouts[i++ % kLayoutCount])->second);
    }
}
BENCHMARK(BM_VertexDeclarationLookup_UnorderedMapSharedMutex)->ThreadRange(1, 4)->UseRealTime();

void SetUp()
{
    // Starts the property-name table, then builds the inputs outside the timed loops.
    ExecuteStaticInitializations();
    // These calls are made for their side effect: each fills a function-local static, so the
    // benchmarks later get a finished object.
    MaterialParameters();
    MaterialSheet();
    DeclarationCache();
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
