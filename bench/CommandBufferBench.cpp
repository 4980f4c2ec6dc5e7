// A command buffer of 10,000 DrawMesh records replayed on a memory device (the replay state
// prepared, the device state saved, every record read and its pass applied, object matrix set
// and mesh drawn, the state put back) against its peer: the same 10,000 pass applications,
// matrices and draws issued directly through the device. Both draw the same one-triangle mesh with
// the same material, each draw under its own matrix.
// Run once: CommandBufferBench
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "bench/BenchMain.h"
#include "bench/BenchRenderingEngine.h"
#include "bench/MemoryGfxDevice.h"

namespace
{
constexpr int32_t kDraws = 10000;

// The memory device without the call log on the calls a draw makes; draws are counted.
class DrawCountingDevice : public QuietMemoryGfxDevice
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout) override
    {
        return m_Declarations.emplace_back(std::make_unique<RecordingVertexDeclaration>(layout)).get();
    }
    void DrawBuffersStereoAware(GfxBuffer*, uint32_t, GfxBuffer* const*, const uint32_t*, int32_t, const DrawBuffersRange*, int32_t,
                                VertexDeclaration*) override
    {
        ++m_Draws;
    }

    int64_t m_Draws = 0;
    std::vector<std::unique_ptr<RecordingVertexDeclaration>> m_Declarations;
};

// The device, a one-pass shader's material and a triangle mesh, and the draws' matrices.
struct Scene
{
    Scene()
        : scope(device)
        , shader({{""}})
    {
        material = Material::CreateMaterial(shader.Get(), 0);
        mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 3);
        mesh->SetSubMeshCount(1, false);
        const uint32_t triangle[3] = {0, 1, 2};
        mesh->SetIndices(triangle, 3, 0, kPrimitiveTopologyTriangles, true, 0);
        for (int32_t i = 0; i < kDraws; ++i)
        {
            Matrix4x4f matrix = kMatrix4x4Identity;
            matrix.Get(0, 3) = float(i % 100);
            matrix.Get(1, 3) = float(i / 100);
            matrices.push_back(matrix);
        }
    }
    ~Scene()
    {
        DestroySingleObject(mesh);
        DestroySingleObject(material);
    }

    DrawCountingDevice device;
    renderloop_test::DeviceScope scope;
    renderloop_test::TestShader shader;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    std::vector<Matrix4x4f> matrices;
    ShaderPassContext context;
};

void BM_ReplayDrawMesh(benchmark::State& state)
{
    Scene scene;
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    const int32_t material = buffer->AddMaterial(scene.material->GetInstanceID());
    const int32_t entry = buffer->AddDrawEntry({kInstanceIDNone, scene.mesh->GetInstanceID(), material, 0});
    CommandStreamWriter writer(*buffer);
    for (const Matrix4x4f& matrix : scene.matrices)
        writer.Write(kRenderCommandDrawMesh, rendercommand::DrawMesh{matrix, material, 0, -1, -1, entry});
    RenderNodeQueue queue(kMemTempJobAlloc);
    for (auto _ : state)
    {
        ExecuteCommandBuffer(*buffer, scene.context, queue, 0, nullptr, kCommandBufferGraphicsQueue, nullptr);
        queue.Clear(true);
    }
    if (scene.device.m_Draws != int64_t(state.iterations()) * kDraws)
        state.SkipWithError("the replay did not draw every record");
    state.SetItemsProcessed(state.iterations() * kDraws);
    buffer->Release();
}

void BM_DirectDrawMesh(benchmark::State& state)
{
    Scene scene;
    SharedMaterialData* material = scene.material->AcquireSharedMaterialData();
    Shader* shader = scene.material->GetShader();
    ShaderPass& pass = scene.shader.Pass(0);
    GfxDevice& device = scene.device;
    for (auto _ : state)
    {
        PerformPendingMeshUpload(*scene.mesh);
        MeshRenderNodeData record;
        FillMeshRenderNodeData(*scene.mesh, nullptr, record);
        for (const Matrix4x4f& matrix : scene.matrices)
        {
            const ShaderKeywordSet saved = scene.context.keywords;
            scene.context.keywords |= material->keywords;
            ShaderSubProgram* programs[ShaderPass::kStageSlots] = {};
            const int32_t channels = pass.ApplyPass(material->stateHash, material->properties, scene.context, shader, nullptr, programs, nullptr);
            scene.context.keywords = saved;
            device.SetWorldMatrixAndType(matrix, uint32_t(ClassifyMatrixScale(matrix, 1e-5f)));
            MeshDrawSetup setup;
            if (channels != -1 && PrepareMeshForDraw(record, device, 0, uint32_t(channels), setup) != 0)
                DrawPreparedMesh(device, setup);
        }
        record.meshData->Release();
    }
    if (scene.device.m_Draws != int64_t(state.iterations()) * kDraws)
        state.SkipWithError("the direct loop did not draw every mesh");
    state.SetItemsProcessed(state.iterations() * kDraws);
    material->Release();
}
}

BENCHMARK(BM_ReplayDrawMesh);
BENCHMARK(BM_DirectDrawMesh);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &InitializeBenchRenderingEngine);
}
