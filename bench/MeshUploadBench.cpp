// Setting the positions of a 65,536-vertex mesh and uploading them (the channel copy, the dirty
// bits, the vertex buffer made and filled through the device) against one glBufferData of the
// same bytes in raw GL, on one llvmpipe context of Mesa's surfaceless EGL.
// Run once: MeshUploadBench
#include <vector>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"

namespace
{
constexpr uint32_t kVertexCount = 65536;

GfxDeviceGLES* s_Device = nullptr;
Mesh* s_Mesh = nullptr;
std::vector<Vector3f> s_Positions;
GLuint s_RawBuffer = 0;

bool SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    s_Device = StartBenchDeviceGLES();
    if (s_Device == nullptr)
        return false;
    SetGfxDevice(s_Device);
    for (uint32_t i = 0; i < kVertexCount; ++i)
        s_Positions.push_back(Vector3f(float(i % 256), float(i / 256), 0.0f));
    s_Mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    s_Mesh->SetVertices(s_Positions.data(), kVertexCount);
    s_Device->GetApi().glGenBuffers(1, &s_RawBuffer);
    return true;
}

void MeshSetVerticesAndUpload(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_Mesh->SetVertices(s_Positions.data(), kVertexCount);
        s_Mesh->CreateMesh();
    }
    s_Device->FinishRendering();
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertexCount * sizeof(Vector3f));
}
BENCHMARK(MeshSetVerticesAndUpload)->Unit(benchmark::kMicrosecond);

void RawBufferDataUpload(benchmark::State& state)
{
    ApiGLES& api = s_Device->GetApi();
    for (auto _ : state)
    {
        api.glBindBuffer(GL_ARRAY_BUFFER, s_RawBuffer);
        api.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kVertexCount * sizeof(Vector3f)), s_Positions.data(), GL_STATIC_DRAW);
    }
    s_Device->FinishRendering();
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertexCount * sizeof(Vector3f));
    // Leave GL as the call layer's cache believes it is.
    s_Device->InvalidateState();
}
BENCHMARK(RawBufferDataUpload)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "MeshUploadBench: no OpenGL ES context (Mesa's surfaceless EGL)");
}
