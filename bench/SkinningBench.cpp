// Skin matrices of 100 renderers of 64 bones each: through the skinned mesh renderer manager's
// cached bone hierarchies (one parent-index walk over the hierarchy's local values per renderer)
// against the same matrices from each bone transform's world matrix times its bind pose. And the
// read of a 100,000-vertex mesh's stored form (positions, normals, one UV set): decoding its
// compressed form against reading its vertex data as stored.
// Run once: SkinningBench
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
// SetUp leaves everything the four benchmarks need in the globals below: registered renderers with
// their bones, and two byte streams stored from one mesh. The two skinning benchmarks visit the
// same renderers and write one matrix per bone into s_Output. The two mesh benchmarks share
// ReadMesh and differ only in the bytes they pass. Building and storing happen in SetUp, outside
// the timed loops.
constexpr int32_t kRendererCount = 100;
constexpr int32_t kBonesPerRenderer = 64;
constexpr uint32_t kMeshVertexCount = 100000;

// Both the class to create and the cast come from T, so the two cannot disagree. T must derive
// from Object and provide GetClassTypeStatic.
template<typename T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// Each transform gets its own game object, attached before parenting; BuildRenderers later takes
// the root's game object for its renderer. A null parent leaves the transform as a root.
Transform* NewTransform(Transform* parent)
{
    GameObject* gameObject = Produce<GameObject>();
    Transform* transform = Produce<Transform>();
    gameObject->AddComponentInternal(*transform);
    if (parent != nullptr)
        transform->SetParent(parent, false);
    return transform;
}

Mesh* s_SkinnedMesh = nullptr;
std::vector<std::unique_ptr<SkinnedMeshRenderer>> s_Renderers;
// Holds a single renderer's matrices. Each renderer overwrites the previous one's, so the
// benchmarks pass the buffer to DoNotOptimize after every renderer.
std::vector<Matrix4x4f> s_Output;
std::vector<uint8_t> s_StoredMesh;
std::vector<uint8_t> s_StoredCompressedMesh;

// A skeleton of 64 bones: a spine of 16, and three limbs of 16 hanging from it.
void BuildRenderers()
{
    s_SkinnedMesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    // The reference is held just long enough to append one bind pose per bone, then released. Pose
    // i must belong to bone i, because the matrices are computed by pairing the two arrays by
    // index. All renderers share this mesh.
    SharedMeshData* shared = s_SkinnedMesh->AcquireSharedMeshData();
    for (int32_t i = 0; i < kBonesPerRenderer; ++i)
        shared->m_BindPose.push_back(Matrix4x4f().SetTranslate(Vector3f(0, -float(i), 0)));
    shared->Release();
    for (int32_t r = 0; r < kRendererCount; ++r)
    {
        Transform* root = NewTransform(nullptr);
        root->SetPosition(Vector3f(float(r), 0, 0));
        std::vector<Transform*> bones;
        Transform* parent = root;
        for (int32_t i = 0; i < kBonesPerRenderer; ++i)
        {
            // The integer division comes first, so bones 16, 32 and 48 hang from bones 4, 8 and
            // 12. Those are all on the spine and already created; every other bone continues the
            // chain from the one before it.
            if (i > 0 && i % 16 == 0)
                parent = bones[size_t(i / 16 * 4)];
            Transform* bone = NewTransform(parent);
            bone->SetLocalPosition(Vector3f(0.1f, 1.0f, 0.0f));
            bone->SetLocalRotation(EulerToQuaternion(Vector3f(0.05f, 0.1f * float(i % 7), 0.0f)));
            bones.push_back(bone);
            parent = bone;
        }
        // Each renderer is allocated separately, so its address stays the same when the vector
        // grows after the manager has been handed a reference to it.
        s_Renderers.push_back(std::make_unique<SkinnedMeshRenderer>());
        SkinnedMeshRenderer& renderer = *s_Renderers.back();
        renderer.m_GameObject = root->GetGameObject();
        renderer.m_Mesh = s_SkinnedMesh;
        for (Transform* bone : bones)
            renderer.m_Bones.push_back(PPtr<Transform>(bone));
        // Registered last, once the game object, mesh and bones are in place.
        GetSkinnedMeshRendererManagerPtr()->Register(renderer);
    }
    s_Output.resize(kBonesPerRenderer);
}

// Runs the mesh's own write transfer into memory, so the bytes reflect the mesh's settings at the
// time of the call.
std::vector<uint8_t> StoreMesh(Mesh& mesh)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { mesh.VirtualRedirectTransfer(t); });
}

void BuildStoredMeshes()
{
    std::vector<Vector3f> positions(kMeshVertexCount), normals(kMeshVertexCount);
    std::vector<float> uv(kMeshVertexCount * 2);
    for (uint32_t v = 0; v < kMeshVertexCount; ++v)
    {
        // Vertices fill rows of 317. Vertex 1000 is column 49 of row 3, giving position (49, 1.5,
        // 3) and UV of about (0.155, 0.009). The last row is 315, so both UV coordinates stay
        // below 1.
        positions[v] = Vector3f(float(v % 317), float(v / 317) * 0.5f, float(v % 13) * 0.25f);
        normals[v] = Vector3f(0.0f, 1.0f, 0.0f);
        uv[2 * v] = float(v % 317) / 317.0f;
        uv[2 * v + 1] = float(v / 317) / 317.0f;
    }
    Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    mesh->SetVertices(positions.data(), kMeshVertexCount);
    mesh->SetNormals(normals.data(), kMeshVertexCount);
    mesh->SetUv(0, uv.data(), 2, kMeshVertexCount);
    // The plain form must be stored before compression is switched on, since both streams come
    // from this one mesh.
    s_StoredMesh = StoreMesh(*mesh);
    mesh->SetMeshCompression(1);
    s_StoredCompressedMesh = StoreMesh(*mesh);
}

void SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    // BuildRenderers registers each renderer with this manager, so it has to exist first.
    CreateSkinnedMeshRendererManager();
    BuildRenderers();
    BuildStoredMeshes();
}

void SkinMatricesThroughCachedHierarchy(benchmark::State& state)
{
    SkinnedMeshRendererManager& manager = *GetSkinnedMeshRendererManagerPtr();
    const Matrix4x4f* bindposes = s_SkinnedMesh->GetBindPoses().data();
    for (auto _ : state)
        for (std::unique_ptr<SkinnedMeshRenderer>& renderer : s_Renderers)
        {
            manager.CalculateSkinMatrices(*renderer, kMatrix4x4Identity, bindposes, s_Output.data(), kBonesPerRenderer);
            benchmark::DoNotOptimize(s_Output.data());
        }
    // Both skinning benchmarks count 100 * 64 = 6,400 matrices per iteration, so their rates
    // compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount * kBonesPerRenderer);
}
BENCHMARK(SkinMatricesThroughCachedHierarchy)->Unit(benchmark::kMicrosecond);

void SkinMatricesFromBoneWorldMatrices(benchmark::State& state)
{
    const Matrix4x4f* bindposes = s_SkinnedMesh->GetBindPoses().data();
    for (auto _ : state)
        for (std::unique_ptr<SkinnedMeshRenderer>& renderer : s_Renderers)
        {
            // Every bone is asked for its world matrix separately, and slot i receives the product
            // for bone i.
            for (int32_t i = 0; i < kBonesPerRenderer; ++i)
                MultiplyMatrices4x4(renderer->m_Bones[size_t(i)]->GetLocalToWorldMatrix(), bindposes[i], s_Output[size_t(i)]);
            benchmark::DoNotOptimize(s_Output.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount * kBonesPerRenderer);
}
BENCHMARK(SkinMatricesFromBoneWorldMatrices)->Unit(benchmark::kMicrosecond);

void ReadMesh(benchmark::State& state, const std::vector<uint8_t>& stored)
{
    // One mesh receives every read, so creating and destroying it stay out of the timing, and
    // reads after the first replace data already there.
    Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    for (auto _ : state)
    {
        serialize_test::ReadBytes(stored, [&](BinaryReadTransfer& t) { mesh->VirtualRedirectTransfer(t); });
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    // Checked once, after timing. SkipWithError marks the run as failed but does not return, so
    // the mesh is still destroyed below.
    if (mesh->GetVertexCount() != kMeshVertexCount)
        state.SkipWithError("the mesh did not read back");
    DestroySingleObject(mesh);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshVertexCount);
}

void CompressedMeshDecode100k(benchmark::State& state)
{
    ReadMesh(state, s_StoredCompressedMesh);
}
BENCHMARK(CompressedMeshDecode100k)->Unit(benchmark::kMicrosecond);

void UncompressedMeshRead100k(benchmark::State& state)
{
    ReadMesh(state, s_StoredMesh);
}
BENCHMARK(UncompressedMeshRead100k)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp);
}
