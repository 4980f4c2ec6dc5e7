// GPU instancing of 10,000 small cubes (24 vertices, 36 indices each) with a per-instance object
// matrix and colour: the instancing batcher (render nodes, chunked instanced constant buffers
// filled by jobs, one instanced draw per chunk through the OpenGL ES device) against its peer, a
// minimal hand-written GL ES 3 instanced path that writes the same per-instance data into one
// uniform buffer per chunk and draws it with glDrawElementsInstanced. Both use chunks of the same
// size on one llvmpipe context of Mesa's surfaceless EGL; a frame ends with glFinish. Counters:
// draw calls and bytes of instance data written per frame.
// Run once: GLESInstancingBench
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingTestSupport.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"

namespace
{
// Draws one grid of cubes in two ways from the same source data: the world matrices in s_Nodes and
// the colours in s_Sheets. SetUp builds the cube, the nodes and the sheets, then asks
// InstancingProps how many instances fit in one draw and keeps that as s_Chunk. The raw shader's
// array, its uniform buffer and its staging memory are all sized from s_Chunk, so it has to be
// known before they are made. The batcher path reaches the cube through the SetupCube callback,
// while the raw path keeps its own vertex and index buffers with the same contents.
constexpr int32_t kCubes = 10000;
constexpr int32_t kSize = 64;
// Bytes per instance: a mat4 of 64 and a vec4 of 16. Under std140 this struct needs no padding, so
// the CPU can write it as 20 consecutive floats. It has to change together with the struct in
// CompileRawProgram.
constexpr uint32_t kStride = 80;

// The array size falls back to 2 unless the macro is already defined when the source is compiled.
// gl_InstanceID starts at 0 in each draw, so the base uniform is what would let a draw start
// further into the array. The world matrix is used directly as the clip transform, with no view or
// projection.
const char kProgram[] = R"(#version 300 es
#ifndef VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE
#define VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE 2
#endif
#ifdef VERTEX
struct InstanceData
{
    highp mat4 vuzad_ObjectToWorldArray;
    highp vec4 _Color;
};
layout(std140) uniform VuzadInstancing
{
    InstanceData vuzad_Instances[VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE];
};
uniform highp float vuzad_BaseInstanceID;
in highp vec4 in_POSITION0;
out mediump vec4 vs_COLOR0;
void main()
{
    int instance = gl_InstanceID + int(vuzad_BaseInstanceID);
    gl_Position = vuzad_Instances[instance].vuzad_ObjectToWorldArray * in_POSITION0;
    vs_COLOR0 = vuzad_Instances[instance]._Color;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in mediump vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = vs_COLOR0; }
#endif
)";

GfxDeviceGLES* s_Device = nullptr;
GpuProgramCreateOutput s_Output;
std::unique_ptr<GlslGpuProgramGLES> s_Program;
InstancedGeometry s_Cube;
TestRenderNodes s_Nodes;
// The nodes point into this array without owning it, so it has to stay in place for as long as
// s_Nodes is drawn.
std::unique_ptr<ShaderPropertySheet[]> s_Sheets;
std::vector<InstancedBatchEntry> s_Entries;
uint32_t s_Chunk = 0;

GLuint s_RawProgram = 0, s_RawVertices = 0, s_RawIndices = 0, s_RawBuffer = 0;
GLint s_RawBase = -1;
std::vector<float> s_RawStaging;

// Appends to both vectors: 6 * 4 = 24 positions and 6 * 6 = 36 indices. Faces don't share corners,
// so each has four vertices of its own.
void MakeCube(std::vector<float>& vertices, std::vector<uint16_t>& indices)
{
    // Six faces of four vertices each.
    static const float kFaces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},
        {{1, -1, -1}, {-1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, 1}, {1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}},
    };
    for (int f = 0; f < 6; ++f)
    {
        for (int v = 0; v < 4; ++v)
            vertices.insert(vertices.end(), kFaces[f][v], kFaces[f][v] + 3);
        const uint16_t base = uint16_t(f * 4);
        // Two triangles that share the edge between the second and third corner. Face 2 has base 8
        // and gives 8, 9, 10 and 10, 9, 11, which keeps the same winding in both.
        const uint16_t face[6] = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 1), uint16_t(base + 3)};
        indices.insert(indices.end(), face, face + 6);
    }
}

// The geometry callback given to RenderNodes. It ignores its inputs because every node draws the
// same cube, and returning true reports that there is geometry to draw.
bool SetupCube(const InstancedRenderNodes&, uint32_t, void*, uint32_t, InstancedGeometry& out)
{
    out = s_Cube;
    return true;
}

// GLSL ES needs a constant array size, so the size is written into the source text and the program
// fits only that chunk size. The block is tied to binding point 0, the index that
// HandWrittenInstancedCubes passes to glBindBufferBase.
GLuint CompileRawProgram(ApiGLES& api, uint32_t arraySize)
{
    const std::string vertex = "#version 300 es\n"
                               "struct InstanceData { highp mat4 world; highp vec4 color; };\n"
                               "layout(std140) uniform Instances { InstanceData instances[" +
                               std::to_string(arraySize) +
                               "]; };\n"
                               "uniform highp float baseInstance;\n"
                               "in highp vec4 position;\n"
                               "out mediump vec4 color;\n"
                               "void main() { int i = gl_InstanceID + int(baseInstance); gl_Position = instances[i].world * position; "
                               "color = instances[i].color; }\n";
    const char* fragment = "#version 300 es\nprecision mediump float;\nin mediump vec4 color;\nlayout(location = 0) out mediump vec4 target;\n"
                           "void main() { target = color; }\n";
    const GLuint program = CompileRawGLProgram(api, vertex.c_str(), fragment, "position");
    api.glUniformBlockBinding(program, api.glGetUniformBlockIndex(program, "Instances"), 0);
    return program;
}

bool SetUp()
{
    ExecuteStaticInitializations();
    s_Device = StartBenchDeviceGLES([](GfxDeviceGLES& device) { return CreateHeadlessBackBufferGLES(device, kSize, kSize); });
    if (s_Device == nullptr)
        return false;
    InitializeJobSystem();
    InitializeInstancingSupport(GetGraphicsCaps(), kGfxRendererOpenGLES3x);
    s_Program = std::make_unique<GlslGpuProgramGLES>(*s_Device, kProgram, std::strlen(kProgram), s_Output);
    if (!s_Program->HasVariants())
        return false;

    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    MakeCube(vertices, indices);
    GfxBufferDesc desc;
    desc.size = uint32_t(vertices.size() * sizeof(float));
    desc.stride = 12;
    desc.usage = kGfxBufferTargetVertex;
    s_Cube.vertexBuffers[0] = s_Device->CreateBuffer(desc);
    s_Device->InitializeBuffer(s_Cube.vertexBuffers[0], vertices.data(), 0);
    // The descriptor is reused for the indices, so size, stride and usage all have to be replaced:
    // 36 indices of 2 bytes make 72 bytes, against 24 * 12 = 288 for the vertices.
    desc.size = uint32_t(indices.size() * sizeof(uint16_t));
    desc.stride = 2;
    desc.usage = kGfxBufferTargetIndex;
    s_Cube.indexBuffer = s_Device->CreateBuffer(desc);
    s_Device->InitializeBuffer(s_Cube.indexBuffer, indices.data(), 0);
    s_Cube.strides[0] = 12;
    s_Cube.streamCount = 1;
    s_Cube.range.indexCount = uint32_t(indices.size());
    s_Cube.range.vertexCount = 24;
    VertexChannelsInfo layout;
    layout.channels[0] = {0, 0, 0, 3};
    s_Cube.declaration = s_Device->GetVertexDeclaration(layout);

    s_Nodes.nodes.resize(kCubes);
    s_Sheets = std::make_unique<ShaderPropertySheet[]>(kCubes);
    const int32_t color = FastPropertyName("_Color").index;
    for (int32_t i = 0; i < kCubes; ++i)
    {
        Matrix4x4f& world = s_Nodes.nodes[i].world;
        world.SetScale(Vector3f(0.005f, 0.005f, 0.005f));
        // Elements 12 and 13 are the x and y translation of a column-major matrix. The grid has
        // 100 columns and 100 rows, 0.02 apart: cube 257 is column 57, row 2, at (0.15, -0.95).
        // Centres run from -0.99 to 0.99 and a cube reaches 0.005 to each side, so none overlap
        // and none leave the clip volume.
        world.m_Data[12] = float(i % 100) / 50.0f - 0.99f;
        world.m_Data[13] = float(i / 100) / 50.0f - 0.99f;
        s_Sheets[i].SetVector(color, Vector4f(float(i % 7) / 7.0f, float(i % 11) / 11.0f, 0.5f, 1.0f), 0);
        // Comes after SetVector, so that the hash is taken from a sheet that already holds its
        // colour.
        s_Sheets[i].ComputeHash();
        s_Nodes.nodes[i].custom = &s_Sheets[i];
    }
    s_Entries = s_Nodes.Entries();

    InstancingProps props;
    // Only slot 1 is filled, since the one GLSL program holds both the vertex and the fragment
    // stage. The benchmark below fills its arrays the same way.
    const GpuProgramParameters* stages[6] = {nullptr, s_Output.GetParameters(), nullptr, nullptr, nullptr, nullptr};
    props.Initialize(stages);
    if (!props.CanDrawInstanced())
        return false;
    s_Chunk = props.GetMaxInstances();

    ApiGLES& api = s_Device->GetApi();
    s_RawProgram = CompileRawProgram(api, s_Chunk);
    s_RawBase = api.glGetUniformLocation(s_RawProgram, "baseInstance");
    api.glGenBuffers(1, &s_RawVertices);
    api.glBindBuffer(GL_ARRAY_BUFFER, s_RawVertices);
    api.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    api.glGenBuffers(1, &s_RawIndices);
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_RawIndices);
    api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(), GL_STATIC_DRAW);
    api.glGenBuffers(1, &s_RawBuffer);
    api.glBindBuffer(GL_UNIFORM_BUFFER, s_RawBuffer);
    // The null pointer reserves storage for one full chunk without filling it; each draw's
    // glBufferSubData supplies the contents. A chunk of 200 would take 16,000 bytes here and 4,000
    // floats of staging.
    api.glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(s_Chunk * kStride), nullptr, GL_DYNAMIC_DRAW);
    s_RawStaging.resize(size_t(s_Chunk) * kStride / sizeof(float));

    s_Device->SetViewport(RectInt{0, 0, kSize, kSize});
    RasterStateDesc noCulling;
    noCulling.cullMode = 0;
    s_Device->SetRasterState(s_Device->CreateRasterState(noCulling));
    // The raw calls above changed buffer bindings without the device knowing, so its cached state
    // has to be dropped before it draws.
    s_Device->InvalidateState();
    return true;
}

void InstancingBatcherCubes(benchmark::State& state)
{
    GpuProgram* programs[6] = {nullptr, s_Program.get(), nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* parameters[6] = {nullptr, s_Output.GetParameters(), nullptr, nullptr, nullptr, nullptr};
    dynamic_array<uint8_t> packed;
    // An empty sheet is enough, because matrix and colour come from the instance data. The values
    // have to be packed before packed.data() is taken below, since filling the array can move its
    // storage.
    s_Output.GetParameters()->PrepareValues(ShaderPropertySheet(), packed);
    const uint8_t* buffers[6] = {nullptr, packed.data(), nullptr, nullptr, nullptr, nullptr};
    InstancingProps props;
    props.Initialize(parameters);
    dynamic_array<JobFence> fences(kMemTempAlloc);
    // The library may call this function several times, and SetUp or earlier calls may have drawn
    // already. Subtracting this start value leaves only the draws of the present call.
    const uint32_t drawsBefore = s_Device->GetFrameStats().counters.drawCalls;
    uint64_t bytes = 0;
    for (auto _ : state)
    {
        s_Device->SetShadersThreadable(programs, parameters, buffers);
        InstancingBatcher::RenderNodes(*s_Device, props, s_Nodes, s_Entries.data(), kCubes, nullptr, &SetupCube, fences);
        fences.clear();
        s_Device->GetApi().glFinish();
        // The frame's end lets the buffer pool reuse the frame's constant buffers.
        s_Device->EndFrame();
        // What the chunks' buffers carry: (n - 1) strides plus the last property's end each.
        const InstancedPropInfo& last = props.GetProperties()[props.GetLastProperties()[0]];
        // The byte count is worked out from the layout, not measured. With chunks of 300, say,
        // there are 33 full ones and a last one of 100. If stride and end are both 80, each chunk
        // of n counts n * 80 bytes, the same as in the raw path. Subtracting start from kCubes
        // yields an unsigned value, which gives std::min two arguments of one type.
        for (uint32_t start = 0; start < uint32_t(kCubes); start += s_Chunk)
            bytes += uint64_t(std::min(s_Chunk, kCubes - start) - 1) * last.stride + last.End();
    }
    state.counters["draw calls/frame"] =
        benchmark::Counter(double(s_Device->GetFrameStats().counters.drawCalls - drawsBefore), benchmark::Counter::kAvgIterations);
    state.counters["bytes/frame"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kCubes);
}
BENCHMARK(InstancingBatcherCubes)->Unit(benchmark::kMillisecond);

void HandWrittenInstancedCubes(benchmark::State& state)
{
    ApiGLES& api = s_Device->GetApi();
    uint64_t draws = 0, bytes = 0;
    for (auto _ : state)
    {
        api.glUseProgram(s_RawProgram);
        api.glBindBuffer(GL_ARRAY_BUFFER, s_RawVertices);
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        api.glEnableVertexAttribArray(0);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_RawIndices);
        api.glBindBufferBase(GL_UNIFORM_BUFFER, 0, s_RawBuffer);
        // Every chunk is written from the start of the buffer, so the base stays 0 and
        // gl_InstanceID indexes the array directly. The upload needs s_RawProgram to be current.
        const float base = 0.0f;
        api.glUniform1fv(s_RawBase, 1, &base);
        for (uint32_t start = 0; start < uint32_t(kCubes); start += s_Chunk)
        {
            const uint32_t n = std::min(s_Chunk, kCubes - start);
            for (uint32_t j = 0; j < n; ++j)
            {
                // Instance j starts 20 * j floats into the staging memory: 16 floats of matrix,
                // then 4 of colour. Staging restarts at 0 for each chunk, while the source index
                // start + j runs on through all cubes.
                float* element = s_RawStaging.data() + size_t(j) * (kStride / sizeof(float));
                std::memcpy(element, s_Nodes.nodes[start + j].world.m_Data, 64);
                // Reads the first 16 bytes of the sheet's values, which are the colour because
                // SetUp puts nothing else in the sheet. Another property there could shift it.
                std::memcpy(element + 16, s_Sheets[start + j].GetValueBytes(), 16);
            }
            api.glBindBuffer(GL_UNIFORM_BUFFER, s_RawBuffer);
            // Only the n elements in use are uploaded, so a short last chunk costs less. Rewriting
            // the same buffer between draws is well defined, because GL makes each draw see the
            // contents as they were when it was issued.
            api.glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(n * kStride), s_RawStaging.data());
            api.glDrawElementsInstanced(GL_TRIANGLES, GLsizei(s_Cube.range.indexCount), GL_UNSIGNED_SHORT, nullptr, GLsizei(n));
            ++draws;
            bytes += uint64_t(n) * kStride;
        }
        // Waits until the frame is rendered, so that the timing covers the drawing itself and not
        // just the submission of calls.
        api.glFinish();
    }
    state.counters["draw calls/frame"] = benchmark::Counter(double(draws), benchmark::Counter::kAvgIterations);
    state.counters["bytes/frame"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kCubes);
    // Leave GL as the call layer's cache believes it is.
    s_Device->InvalidateState();
}
BENCHMARK(HandWrittenInstancedCubes)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "GLESInstancingBench: no OpenGL ES context (Mesa's surfaceless EGL)");
}
