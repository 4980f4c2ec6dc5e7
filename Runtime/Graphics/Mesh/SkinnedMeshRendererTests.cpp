// The renderer half of skinning: bones per vertex, blend-shape weights and their CPU application,
// skin matrices from bone transforms and through the manager's cached hierarchy, the binding to an
// animator's skeleton and the skinning job records.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// The animation module's animator stands in as a component of the animator's class ID.
class SkinningTestAnimator : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(SkinningTestAnimator, Vuzad::Component)
    explicit SkinningTestAnimator(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
};

VZ_DEFINE_OBJECT_CLASS(SkinningTestAnimator)

void SkinningTestAnimator::RegisterClass(const ClassRegistration& row)
{
    // The row passed in carries the class ID, so the same type could be registered under another
    // ID by changing only the call in RegisterSkinningTestClasses.
    RegisterClassType(MakeObjectClassRegistration<SkinningTestAnimator>(row, false));
}

namespace
{
void RegisterSkinningTestClasses(void*)
{
    SkinningTestAnimator::RegisterClass({"GfxDeviceTests", "SkinningTestAnimator", kAnimatorClassID, ""});
}
// A namespace-scope object, so the class is handed to registration once for the whole test binary
// and not by each fixture. Produce<SkinningTestAnimator> depends on it, since it creates objects
// from the class type.
StaticInitCleanupRegistration s_SkinningTestClassRegistration(&RegisterSkinningTestClasses, nullptr, 1);

// Copies the texts in the order they were logged, so one comparison with a vector checks the
// number, the order and the wording of the messages together.
std::vector<std::string> Messages(const ScopedLogCapture& capture)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

// Creates a bare object that nothing in this helper owns or records. The fixture's callers push
// its instance ID to m_Objects, and an object left out of that list would outlive the test.
template<typename T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// Within tolerance, or for relative within tolerance of the larger magnitude (long chains of
// products lose absolute precision with the size of their values).
bool NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance, bool relative = false)
{
    // The first element out of tolerance decides. A tolerance of 0 accepts only equal elements,
    // which the tests use where matrices are expected to be taken over unchanged.
    for (int i = 0; i < 16; ++i)
    {
        // The floor of 1 keeps the tolerance absolute for small elements. In relative mode with
        // 1e-4, an element near 200 may differ by 0.02, while one near 0.01 may still differ by
        // 1e-4.
        const float scale = relative ? std::max(1.0f, std::max(std::fabs(a[i]), std::fabs(b[i]))) : 1.0f;
        if (std::fabs(a[i] - b[i]) > tolerance * scale)
            return false;
    }
    return true;
}

// Prints the elements in index order, the order of the operator[] used in the tests, where
// elements 12 to 14 are the translation.
std::string Describe(const Matrix4x4f& m)
{
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += std::to_string(m[i]) + " ";
    return text;
}

// The animation module as the skinning code uses it: bone name hashes map through a table, and the
// skinning callback writes a translation by the skeleton index into every output matrix.
class SkeletonAnimation : public IAnimation
{
public:
    void RegisterAnimationBinding(const ClassType&, int32_t, IAnimationBinding*) override {}
    // Stops at the first unknown hash, when the indices before it have already been written. With
    // 13 missing, {11, 12, 13} leaves 4 and 5 in outIndices and returns false, so a caller must
    // discard the array on false.
    bool MapBoneHashesToSkeletonIndices(Object& animator, const uint32_t* hashes, size_t count, uint16_t* outIndices) override
    {
        mappedFor = &animator;
        for (size_t i = 0; i < count; ++i)
        {
            const auto found = skeleton.find(hashes[i]);
            if (found == skeleton.end())
                return false;
            outIndices[i] = found->second;
        }
        return true;
    }
    // A null callback plays a module that cannot take skinning requests. It is read from
    // withCallback on every call, so a test can switch it off while a renderer is already bound.
    SkinningCallback GetSkinningCallback() const override { return withCallback ? &Compute : nullptr; }

    // A plain function pointer has no instance to write to, so the requests go to a static list.
    // The copy is made before the release because the request must not be read after it, and
    // pointers inside the copy still refer to what the original pointed at.
    static void Compute(AnimatorSkinningRequest* request)
    {
        s_Requests.push_back(*request);
        for (int32_t i = 0; i < request->matrixCount; ++i)
            request->outputMatrices[i].SetTranslate(Vector3f(float(request->boneIndices[i]), 0, 0));
        ReleaseAnimatorSkinningRequest(request);
    }

    std::map<uint32_t, uint16_t> skeleton;
    bool withCallback = true;
    Object* mappedFor = nullptr;
    static std::vector<AnimatorSkinningRequest> s_Requests;
};
// Shared by all instances of the class and therefore kept from one test to the next. A test that
// counts requests has to clear it first.
std::vector<AnimatorSkinningRequest> SkeletonAnimation::s_Requests;

class SkinnedMeshRendererTest : public testing::Test
{
protected:
    // The order matters. What still points at test objects is detached first, then the renderers
    // go while the manager still exists, and the objects they referred to go last.
    void TearDown() override
    {
        // The SkeletonAnimation objects are locals of the test bodies and are gone by now, so the
        // global pointer to one must not stay behind.
        SetIAnimation(nullptr);
        // Done before the loop below destroys the QualitySettings that UseQuality put in this
        // slot. Otherwise the table would point at a destroyed object.
        SetManagerPtrInTable(kQualitySettingsSlot, m_PreviousQuality);
        m_Renderers.clear();
        DestroySkinnedMeshRendererManager();
        // Newest first, so a transform goes before its game object and children go before their
        // parents. Each ID is looked up again because a test may have destroyed the object itself,
        // as the binding test does with its animator.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = InstanceIDToObjectNoRead(*it, true))
                DestroySingleObject(object);
    }

    // The game object's ID is recorded before its transform's, which the reversed loop in TearDown
    // turns into transform first. The parent is set last, with false, so the child's local values
    // are kept and not its place in the world.
    GameObject& NewGameObject(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = Produce<GameObject>();
        gameObject->SetName(name);
        Transform* transform = Produce<Transform>();
        gameObject->AddComponentInternal(*transform);
        m_Objects.push_back(gameObject->GetInstanceID());
        m_Objects.push_back(transform->GetInstanceID());
        if (parent != nullptr)
            transform->SetParent(parent, false);
        return *gameObject;
    }
    // Dereferences without a check, so it is only for game objects that have a Transform. Those
    // from NewGameObject do.
    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }
    SkinningTestAnimator& AddAnimator(GameObject& gameObject)
    {
        SkinningTestAnimator* animator = Produce<SkinningTestAnimator>();
        gameObject.AddComponentInternal(*animator);
        m_Objects.push_back(animator->GetInstanceID());
        return *animator;
    }

    // A mesh of vertexCount points with four-bone weights and boneCount bind poses (translations
    // by -i along y, so that they differ).
    Mesh& NewMesh(uint32_t vertexCount, int32_t boneCount)
    {
        // The mesh is destroyed by its instance ID in TearDown like the other objects, so the
        // reference returned here is valid until then, even after more meshes are made.
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        m_Objects.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions(vertexCount, Vector3f(0, 0, 0));
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions[v] = Vector3f(float(v), 0, 0);
        mesh->SetVertices(positions.data(), vertexCount);
        // Every vertex hangs with full weight on bone 0, whatever boneCount is. The tests here
        // compare matrices and not skinned positions, so the other bones need no vertices.
        std::vector<BoneWeights4> weights(vertexCount, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
        mesh->SetBoneWeightsRaw(weights.data(), vertexCount);
        // The bind poses are written directly into the shared data. The reference taken for this
        // is given back below, which keeps the count balanced for tests that measure it. For bone
        // 2 the bind pose translates by (0, -2, 0).
        SharedMeshData* shared = mesh->AcquireSharedMeshData();
        for (int32_t i = 0; i < boneCount; ++i)
            shared->m_BindPose.push_back(Matrix4x4f().SetTranslate(Vector3f(0, -float(i), 0)));
        shared->Release();
        return *mesh;
    }

    // Only sets the two pointers; it neither registers the renderer nor binds it to an animator.
    // The renderers are held through unique_ptr, so a returned reference stays valid when the
    // vector grows.
    SkinnedMeshRenderer& NewRenderer(GameObject* gameObject, Mesh* mesh)
    {
        m_Renderers.push_back(std::make_unique<SkinnedMeshRenderer>());
        SkinnedMeshRenderer& renderer = *m_Renderers.back();
        renderer.m_GameObject = gameObject;
        renderer.m_Mesh = mesh;
        return renderer;
    }

    // A chain of count bones below a root, each moved, turned and scaled against its parent.
    std::vector<Transform*> NewBoneChain(int32_t count, Transform* root)
    {
        // The local values repeat with periods 3, 5 and 4, so no two bones among the first 60 are
        // alike and a swapped bone or parent shows up in the matrices. Bone 4, for example, gets x
        // = 0.25, a turn of 0.8 about y and a y scale of 1.
        std::vector<Transform*> bones;
        Transform* parent = root;
        for (int32_t i = 0; i < count; ++i)
        {
            Transform& bone = TransformOf(NewGameObject(("bone" + std::to_string(i)).c_str(), parent));
            bone.SetLocalPosition(Vector3f(0.25f * float(i % 3), 1.0f, -0.5f));
            bone.SetLocalRotation(EulerToQuaternion(Vector3f(0.1f, 0.2f * float(i % 5), -0.05f)));
            bone.SetLocalScale(Vector3f(1.0f, 1.0f + 0.01f * float(i % 4), 1.0f));
            bones.push_back(&bone);
            parent = &bone;
        }
        return bones;
    }

    // Installs a fresh settings object with a single level, which is why the current quality must
    // be 0. Repeated calls replace the slot's object, and the earlier ones stay alive until
    // TearDown.
    void UseQuality(int32_t skinWeights)
    {
        QualitySettings* quality = Produce<QualitySettings>();
        m_Objects.push_back(quality->GetInstanceID());
        quality->m_QualitySettings.clear();
        quality->m_QualitySettings.push_back(GetDefaultQualityLevel(0));
        quality->m_QualitySettings[0].skinWeights = skinWeights;
        quality->m_CurrentQuality = 0;
        SetManagerPtrInTable(kQualitySettingsSlot, quality);
    }

    // Read when the fixture is constructed, before a test can call UseQuality, so it holds what
    // was in the slot before the test.
    Object* m_PreviousQuality = GetManagerPtrFromTable(kQualitySettingsSlot);
    // IDs instead of pointers, because an ID can still be looked up after its object was
    // destroyed.
    std::vector<InstanceID> m_Objects;
    std::vector<std::unique_ptr<SkinnedMeshRenderer>> m_Renderers;
};
}

// The renderer's own quality of 0 or less defers to the quality level, and otherwise the smaller
// of the two applies: 4 against a level of 1 gives 1. The mesh caps the result, so 5 on a
// four-weight mesh gives 4. A mesh with variable counts takes a level of 5 as 255 and a level of 3
// as 4.
TEST_F(SkinnedMeshRendererTest, BonesPerVertexFollowTheQualityTheQualityLevelAndTheMesh)
{
    Mesh& fourBones = NewMesh(3, 1);
    Mesh& anyBones = NewMesh(3, 1);
    // The offsets are indices into the same array, so four offsets of 4 all point at its end and
    // every vertex has zero entries. Filling the table is enough to make the mesh count as one
    // with variable bone counts.
    SharedMeshData* shared = anyBones.AcquireSharedMeshData();
    // Three vertices with no entries: the table of four offsets.
    shared->m_VariableBoneCountWeights.resize_initialized(4, 4u);
    shared->Release();
    struct Case
    {
        Mesh* mesh;
        int32_t quality;
        int32_t skinWeights; // -1: no quality settings applied
        int32_t expected;
    };
    const Case cases[] = {
        {&fourBones, 0, 2, 2},
        {&fourBones, 4, 1, 1},
        {nullptr, 4, 4, 0},
        {&fourBones, 0, -1, 4},
        {&fourBones, 5, 4, 4},
        {&fourBones, 2, 4, 2},
        {&fourBones, 3, 0, 0},
        {&fourBones, 1, 255, 1},
        {&anyBones, 0, 5, 255},
        {&anyBones, 0, 3, 4},
        {&anyBones, -3, -1, 255},
    };
    for (const Case& c : cases)
    {
        SkinnedMeshRenderer renderer;
        renderer.m_Mesh = c.mesh;
        renderer.m_Quality = c.quality;
        if (c.skinWeights >= 0)
            UseQuality(c.skinWeights);
        // The argument says whether the quality settings count. Cases with -1 leave the previous
        // case's settings installed, which makes the last row telling: a level of 3 is still in
        // the slot and would give 4, but 255 is expected.
        EXPECT_EQ(c.expected, renderer.GetBonesPerVertex(c.skinWeights >= 0)) << c.quality << " / " << c.skinWeights;
        if (c.mesh != nullptr)
        {
            EXPECT_LE(renderer.GetBonesPerVertex(c.skinWeights >= 0), c.mesh->GetBonesPerVertex());
        }
    }
}

namespace
{
// Three channels of one frame each at full weight 100 on vertex 1, and, with twoFrames, a first
// channel of two frames at 50 and 100.
void FillBlendShapes(Mesh& mesh, bool twoFrames, float firstFullWeight)
{
    // Frames are numbered across the whole mesh and not per channel. With twoFrames, channel 0
    // owns frames 0 and 1, channel 1 owns frame 2 and channel 2 owns frame 3. Clearing first lets
    // one mesh be filled again for every case.
    BlendShapeData& shapes = mesh.GetBlendShapes();
    shapes.Clear();
    const int32_t firstFrames = twoFrames ? 2 : 1;
    for (int32_t frame = 0; frame < firstFrames + 2; ++frame)
    {
        BlendShapeVertex vertex;
        // Only frame 0 moves vertex 1; all later frames move vertex 2. The delta grows with the
        // frame number, frame 3 moving by 4 along y, so a sum shows which frames went into it.
        vertex.index = frame == 0 ? 1 : 2;
        vertex.vertex = Vector3f(0, float(frame + 1), 0);
        vertex.normal = Vector3f(0, 0, float(frame + 1));
        MeshBlendShape shape;
        // Taken before the vertex is pushed, so it is the index that vertex will get. With one
        // vertex per frame it equals the frame number.
        shape.firstVertex = uint32_t(shapes.vertices.size());
        shape.vertexCount = 1;
        shape.hasNormals = true;
        shapes.vertices.push_back(vertex);
        shapes.shapes.push_back(shape);
    }
    // One full weight per frame, parallel to the shapes: {50, 100, 100, 100} with two frames, or
    // {firstFullWeight, 100, 100} without. With twoFrames the firstFullWeight argument has no
    // effect.
    shapes.fullWeights.push_back(twoFrames ? 50.0f : firstFullWeight);
    if (twoFrames)
        shapes.fullWeights.push_back(100.0f);
    shapes.fullWeights.push_back(100.0f);
    shapes.fullWeights.push_back(100.0f);
    int32_t frameIndex = 0;
    for (int32_t channel = 0; channel < 3; ++channel)
    {
        MeshBlendShapeChannel record;
        // A running sum of the frame counts, which gives 0, 2, 3 with two frames and 0, 1, 2
        // without. The channels thus cover the frames with no gap or overlap.
        record.frameIndex = frameIndex;
        record.frameCount = channel == 0 ? firstFrames : 1;
        frameIndex += record.frameCount;
        shapes.channels.push_back(std::move(record));
    }
}
}

// The count is the position of the last weight that matters plus one, so {0, 0.0002, 0} gives 2
// including the leading zero, while 0.0001 still counts as zero. A negative full weight makes
// trailing zeros count as well. Neither the number of channels nor the length of the weight list
// is exceeded: five weights give 3, and none give 0.
TEST_F(SkinnedMeshRendererTest, TrailingZeroWeightsDoNotCountUnlessAFrameWeightIsNegative)
{
    Mesh& mesh = NewMesh(3, 0);
    SkinnedMeshRenderer renderer;
    renderer.m_Mesh = &mesh;
    struct Case
    {
        std::vector<float> weights;
        float firstFullWeight;
        int32_t expected;
    };
    const Case cases[] = {
        {{50, 0, 0}, 100.0f, 1},
        {{50, 0, 0}, -100.0f, 3},
        {{0, 0, 0}, 100.0f, 0},
        {{0, 0.0001f, 0.00005f}, 100.0f, 0},
        {{0, 0.0002f, 0}, 100.0f, 2},
        {{1, 2, 3, 4, 5}, 100.0f, 3},
        {{}, -100.0f, 0},
    };
    for (const Case& c : cases)
    {
        FillBlendShapes(mesh, false, c.firstFullWeight);
        renderer.m_BlendShapeWeights.assign(c.weights.data(), c.weights.data() + c.weights.size());
        EXPECT_EQ(c.expected, renderer.GetActiveBlendShapeCount()) << c.weights.size() << " " << c.firstFullWeight;
    }
    renderer.m_Mesh = nullptr;
    EXPECT_EQ(0, renderer.GetActiveBlendShapeCount());
}

TEST_F(SkinnedMeshRendererTest, AWeightBetweenTwoFramesSplitsAndVerticesOutsideAFrameAreLeftAlone)
{
    Mesh& mesh = NewMesh(4, 0);
    FillBlendShapes(mesh, true, 0.0f);
    BlendShapeFrameWeight frames[2];
    // 75 lies halfway between the full weights 50 and 100, so (75 - 50) / (100 - 50) = 0.5 goes to
    // frame 1 and the rest to frame 0. Below the first frame the share is taken from zero, and 25
    // / 50 gives 0.5 of frame 0 alone.
    ASSERT_EQ(2, GetBlendShapeFrameWeights(mesh.GetBlendShapes(), 0, 75.0f, 0.0f, 1.0f, frames));
    EXPECT_EQ(0, frames[0].frame);
    EXPECT_FLOAT_EQ(0.5f, frames[0].weight);
    EXPECT_EQ(1, frames[1].frame);
    EXPECT_FLOAT_EQ(0.5f, frames[1].weight);
    // Below the first frame: a share of it; exactly on the second frame: that frame alone.
    ASSERT_EQ(1, GetBlendShapeFrameWeights(mesh.GetBlendShapes(), 0, 25.0f, 0.0f, 1.0f, frames));
    EXPECT_FLOAT_EQ(0.5f, frames[0].weight);
    ASSERT_EQ(1, GetBlendShapeFrameWeights(mesh.GetBlendShapes(), 0, 100.0f, 0.0f, 1.0f, frames));
    EXPECT_EQ(1, frames[0].frame);
    // A negative weight falls below the lower limit of 0 passed here and yields no frame at all,
    // instead of a frame with weight 0.
    EXPECT_EQ(0, GetBlendShapeFrameWeights(mesh.GetBlendShapes(), 0, -20.0f, 0.0f, 1.0f, frames));

    SkinnedMeshRenderer renderer;
    renderer.m_Mesh = &mesh;
    const float weights[] = {75.0f, 0.0f, 50.0f};
    renderer.m_BlendShapeWeights.assign(weights, weights + 3);
    SkinningJobData* job = renderer.PrepareSkinningJob(kMatrix4x4Identity);
    ASSERT_NE(nullptr, job);
    // Channel 1 has weight 0 but lies before channel 2, which is active, so it is counted too.
    ASSERT_EQ(3, job->activeBlendShapeCount);
    // Starting at 10 and not at 0 shows that the deltas are added to the positions and do not
    // replace them.
    std::vector<Vector3f> positions(4, Vector3f(10, 10, 10));
    std::vector<Vector3f> normals(4, Vector3f(0, 0, 0));
    ApplyBlendShapes(*job, positions.data(), normals.data(), nullptr);
    // Vertex 1: frame 0 (+1 y) at 0.5; frame 1 (+2 y, on vertex 2) at 0.5; channel 2's frame (+4 y
    // on vertex 2) at 0.5. Vertices 0 and 3 are in no frame.
    EXPECT_EQ(Vector3f(10, 10.5f, 10), positions[1]);
    EXPECT_EQ(Vector3f(10, 10 + 1.0f + 2.0f, 10), positions[2]);
    EXPECT_EQ(Vector3f(10, 10, 10), positions[0]);
    EXPECT_EQ(Vector3f(10, 10, 10), positions[3]);
    EXPECT_EQ(Vector3f(0, 0, 0.5f), normals[1]);
    // Without normals only the positions move.
    ApplyBlendShapes(*job, positions.data(), nullptr, nullptr);
    // The second call adds the same deltas to the already moved positions: 10.5 + 0.5 = 11.
    EXPECT_EQ(Vector3f(10, 11.0f, 10), positions[1]);
    SkinningJobData::Release(job);
}

// Stored blend shapes whose channels name frames past the shapes or their full weights, or whose
// shapes name vertices past the blend-shape vertices (a frame index of 2^31 - 1 once overflowed
// the frame after it and read far outside the weights), are reported and dropped: the renderer
// then applies none.
TEST_F(SkinnedMeshRendererTest, StoredBlendShapesOutsideTheirFramesOrVerticesAreReportedAndDropped)
{
    // Has to come before the tolerant reads in the loop below.
    serialize_test::RegisterConversionsForTests();
    // The undamaged mesh has four frames. Channel 1 starts at frame 2, so five frames would reach
    // 7. Without the last full weight, channel 2's frame 3 has none. INT32_MAX plus channel 0's
    // two frames overflows, and UINT32_MAX plus one vertex wraps to 0 in 32 bits. A channel
    // without frames reads nothing, so its index does not matter.
    const struct
    {
        const char* damage;
        void (*apply)(BlendShapeData&);
        bool kept;
    } cases[] = {
        {"none", [](BlendShapeData&) {}, true},
        {"frame index 2^31 - 1", [](BlendShapeData& d) { d.channels[0].frameIndex = INT32_MAX; }, false},
        {"frame index -1", [](BlendShapeData& d) { d.channels[0].frameIndex = -1; }, false},
        {"frames past the shapes", [](BlendShapeData& d) { d.channels[1].frameCount = 5; }, false},
        {"frames past the full weights", [](BlendShapeData& d) { d.fullWeights.pop_back(); }, false},
        {"vertices past the list", [](BlendShapeData& d) { d.shapes[3].firstVertex = UINT32_MAX; }, false},
        {"no frames need no index", [](BlendShapeData& d) { d.channels[2].frameCount = 0, d.channels[2].frameIndex = INT32_MAX; }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        Mesh& mesh = NewMesh(4, 0);
        mesh.SetName("Face");
        FillBlendShapes(mesh, true, 0.0f);
        // The damage is done in memory before the mesh is stored, so the stored form carries it
        // and reading has to find it.
        c.apply(mesh.GetBlendShapes());
        const serialize_test::StoredForm form = serialize_test::StoreObject(mesh);
        // Starts without vertices or blend shapes, so whatever it holds afterwards came from the
        // stored form.
        Mesh& copy = NewMesh(0, 0);
        {
            ScopedLogCapture log;
            serialize_test::ReadObjectTolerantly(form, copy);
            ASSERT_EQ(c.kept ? 0u : 1u, log.GetEntries().size());
            if (!c.kept)
            {
                EXPECT_EQ("Mesh 'Face': the stored blend shapes name frames or vertices they do not hold and were dropped.",
                          log.GetEntries()[0].message);
            }
        }
        // One bad channel or shape drops the whole set, including the channels that were intact.
        EXPECT_EQ(c.kept ? 3u : 0u, copy.GetBlendShapes().channels.size());
        SkinnedMeshRenderer renderer;
        renderer.m_Mesh = &copy;
        const float weights[] = {75.0f, 60.0f, 50.0f};
        renderer.m_BlendShapeWeights.assign(weights, weights + 3);
        SkinningJobData* job = renderer.PrepareSkinningJob(kMatrix4x4Identity);
        ASSERT_NE(nullptr, job);
        EXPECT_EQ(c.kept ? 3 : 0, job->activeBlendShapeCount);
        std::vector<Vector3f> positions(4, Vector3f(10, 10, 10));
        ApplyBlendShapes(*job, positions.data(), nullptr, nullptr);
        // Channel 0 at 75 puts half of frame 0 on vertex 1, which gives 10.5. The other channels'
        // weights reach only vertex 2, so this holds for the channel without frames as well.
        EXPECT_EQ(c.kept ? Vector3f(10, 10.5f, 10) : Vector3f(10, 10, 10), positions[1]);
        SkinningJobData::Release(job);
    }
}

TEST_F(SkinnedMeshRendererTest, AnUnregisteredRendererGetsIdentityForAMissingBoneAndSaysWhetherAnyResolved)
{
    CreateSkinnedMeshRendererManager();
    SkinnedMeshRendererManager& manager = *GetSkinnedMeshRendererManagerPtr();
    GameObject& root = NewGameObject("root");
    std::vector<Transform*> bones = NewBoneChain(2, &TransformOf(root));
    SkinnedMeshRenderer& renderer = NewRenderer(&root, &NewMesh(3, 3));
    renderer.m_Bones.push_back(PPtr<Transform>(bones[0]));
    renderer.m_Bones.push_back(PPtr<Transform>());
    renderer.m_Bones.push_back(PPtr<Transform>(bones[1]));
    // Has room for three matrices, while a later call asks for four. That call must be refused
    // before a fourth matrix is written.
    Matrix4x4f out[3];
    ASSERT_TRUE(manager.GetBoneMatrices(renderer, out, 3));
    EXPECT_TRUE(NearlyEqual(bones[0]->GetLocalToWorldMatrix(), out[0], 0.0f));
    EXPECT_TRUE(NearlyEqual(kMatrix4x4Identity, out[1], 0.0f));
    EXPECT_TRUE(NearlyEqual(bones[1]->GetLocalToWorldMatrix(), out[2], 0.0f));
    // Fewer bones than matrices asked for.
    EXPECT_FALSE(manager.GetBoneMatrices(renderer, out, 4));
    // No bone resolves.
    renderer.m_Bones.clear();
    renderer.m_Bones.resize_initialized(3, PPtr<Transform>());
    EXPECT_FALSE(manager.GetBoneMatrices(renderer, out, 3));
    // Element 2 held the second bone's matrix after the first call, so finding identity here shows
    // that the output is filled even when the result is false.
    EXPECT_TRUE(NearlyEqual(kMatrix4x4Identity, out[2], 0.0f));
}

TEST_F(SkinnedMeshRendererTest, TheCachedHierarchyGivesTheBoneTransformsWorldMatricesTimesTheirBindPoses)
{
    CreateSkinnedMeshRendererManager();
    SkinnedMeshRendererManager& manager = *GetSkinnedMeshRendererManagerPtr();
    // 9 nodes compose on the stack, 42 in temporary memory (where the chain's length, not the
    // cache, sets the precision).
    for (int32_t boneCount : {7, 40})
    {
        const float tolerance = boneCount > 7 ? 1e-4f : 1e-5f;
        GameObject& root = NewGameObject("root");
        TransformOf(root).SetPosition(Vector3f(3, -2, 1));
        std::vector<Transform*> chain = NewBoneChain(boneCount, &TransformOf(root));
        Mesh& mesh = NewMesh(3, boneCount);
        SkinnedMeshRenderer& renderer = NewRenderer(&root, &mesh);
        // Bones out of chain order, so that nodes are shared and visited more than once.
        for (int32_t i = boneCount; i-- > 0;)
            renderer.m_Bones.push_back(PPtr<Transform>(chain[size_t(i)]));
        // Caching reads the bones at this moment, so the list has to be complete before the call.
        // In the second pass the first pass's renderer is still registered, and both records exist
        // side by side.
        manager.Register(renderer);
        ASSERT_TRUE(manager.IsRegistered(renderer));
        ASSERT_FALSE(manager.IsDirty(renderer));
        const SkinnedBoneHierarchy* record = manager.GetHierarchy(renderer);
        ASSERT_NE(nullptr, record);
        // The root above the tree, the tree's top and every bone.
        EXPECT_EQ(boneCount + 2, record->nodeCount);

        // Moved, turned and scaled, so a product taken in the wrong order or a root matrix left
        // out gives a visibly different result.
        Matrix4x4f rootMatrix;
        rootMatrix.SetTranslationRotationScale(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 0, 0)), Vector3f(2, 2, 2));
        std::vector<Matrix4x4f> cached(static_cast<size_t>(boneCount));
        ASSERT_TRUE(manager.CalculateSkinMatrices(renderer, rootMatrix, mesh.GetBindPoses().data(), cached.data(), boneCount));
        for (int32_t i = 0; i < boneCount; ++i)
        {
            Matrix4x4f boneTimesBind, expected;
            MultiplyMatrices4x4(renderer.m_Bones[size_t(i)]->GetLocalToWorldMatrix(), mesh.GetBindPoses()[size_t(i)], boneTimesBind);
            MultiplyMatrices4x4(rootMatrix, boneTimesBind, expected);
            EXPECT_TRUE(NearlyEqual(expected, cached[size_t(i)], tolerance, boneCount > 7))
                << i << ": " << Describe(expected) << "/ " << Describe(cached[size_t(i)]);
        }
        std::vector<Matrix4x4f> world(static_cast<size_t>(boneCount));
        // The same cached record now without a root matrix and bind poses, so the results must be
        // the plain world matrices.
        ASSERT_TRUE(manager.GetBoneMatrices(renderer, world.data(), boneCount));
        for (int32_t i = 0; i < boneCount; ++i)
            EXPECT_TRUE(NearlyEqual(renderer.m_Bones[size_t(i)]->GetLocalToWorldMatrix(), world[size_t(i)], tolerance, boneCount > 7)) << i;
        // The buffer holds exactly boneCount matrices, so asking for one more must fail without
        // writing past its end.
        EXPECT_FALSE(manager.CalculateSkinMatrices(renderer, rootMatrix, mesh.GetBindPoses().data(), cached.data(), boneCount + 1));
    }
}

TEST_F(SkinnedMeshRendererTest, ADirtyRendererFallsBackToItsBoneTransforms)
{
    CreateSkinnedMeshRendererManager();
    SkinnedMeshRendererManager& manager = *GetSkinnedMeshRendererManagerPtr();
    GameObject& root = NewGameObject("root");
    std::vector<Transform*> chain = NewBoneChain(3, &TransformOf(root));
    GameObject& elsewhere = NewGameObject("elsewhere");
    TransformOf(elsewhere).SetPosition(Vector3f(0, 50, 0));
    Mesh& mesh = NewMesh(3, 3);
    SkinnedMeshRenderer& renderer = NewRenderer(&root, &mesh);
    for (Transform* bone : chain)
        renderer.m_Bones.push_back(PPtr<Transform>(bone));
    manager.Register(renderer);
    ASSERT_FALSE(manager.IsDirty(renderer));
    // The record is filed under the middle bone as well as the others, and this is how a change to
    // a single transform finds the renderers that use it.
    EXPECT_EQ(1, manager.CountRecordsUsing(chain[1]->GetInstanceID()));

    // A bone moves to another tree: the record goes, the matrices follow the transforms.
    chain[2]->SetParent(&TransformOf(elsewhere), false);
    EXPECT_TRUE(manager.IsDirty(renderer));
    EXPECT_EQ(1, manager.GetDirtyCount());
    EXPECT_EQ(nullptr, manager.GetHierarchy(renderer));
    // chain[1] did not move, yet its entry is gone too: the record is removed from all the
    // transforms it was filed under, not just from the changed one.
    EXPECT_EQ(0, manager.CountRecordsUsing(chain[1]->GetInstanceID()));
    Matrix4x4f out[3];
    ASSERT_TRUE(manager.CalculateSkinMatrices(renderer, kMatrix4x4Identity, mesh.GetBindPoses().data(), out, 3));
    Matrix4x4f expected;
    MultiplyMatrices4x4(chain[2]->GetLocalToWorldMatrix(), mesh.GetBindPoses()[2], expected);
    EXPECT_TRUE(NearlyEqual(expected, out[2], 1e-5f)) << Describe(expected) << "/ " << Describe(out[2]);
    // The bone's y is 50 + 1 from its new parent, less about 2 from the bind pose, so about 49. At
    // its old place in the first tree it would stay far below 40.
    EXPECT_GT(out[2][13], 40.0f);

    // Marking it dirty again counts once; registering again caches it anew (across two trees it
    // cannot be cached, so it stays dirty).
    manager.SetDirty(renderer);
    EXPECT_EQ(1, manager.GetDirtyCount());
    manager.Register(renderer);
    EXPECT_TRUE(manager.IsDirty(renderer));
    // Moving the bone back does not repair the renderer by itself. Its record is gone, so only the
    // Register call that follows builds a new one and takes it out of the dirty count.
    chain[2]->SetParent(chain[1], false);
    manager.Register(renderer);
    EXPECT_FALSE(manager.IsDirty(renderer));
    EXPECT_EQ(0, manager.GetDirtyCount());
    manager.Unregister(renderer);
    // An index of -1 marks a renderer that the manager does not know.
    EXPECT_EQ(-1, renderer.m_ManagerIndex);
    EXPECT_EQ(0, manager.CountRecordsUsing(chain[1]->GetInstanceID()));
}

TEST_F(SkinnedMeshRendererTest, BindPosesAndBoneHashesOfDifferentCountsStayUnbound)
{
    SkeletonAnimation animation;
    SetIAnimation(&animation);
    GameObject& top = NewGameObject("top");
    AddAnimator(top);
    GameObject& body = NewGameObject("body", &TransformOf(top));
    Mesh& mesh = NewMesh(3, 10);
    // Nine hashes face ten bind poses. The loop makes every one of the nine known to the skeleton,
    // so no bone hash can fail its lookup.
    std::vector<uint32_t> hashes(9);
    for (uint32_t i = 0; i < 9; ++i)
    {
        hashes[i] = 100 + i;
        animation.skeleton[100 + i] = uint16_t(i + 1);
    }
    mesh.SetBoneNameHashes(hashes.data(), hashes.size());
    SkinnedMeshRenderer& renderer = NewRenderer(&body, &mesh);
    {
        ScopedLogCapture capture;
        renderer.BindToAnimator();
        EXPECT_EQ(std::vector<std::string>{"Bones do not match bindpose."}, Messages(capture));
        ASSERT_EQ(1u, capture.GetEntries().size());
        // The message is attached to the mesh, which holds both mismatched lists, and not to the
        // renderer.
        EXPECT_EQ(mesh.GetInstanceID(), capture.GetEntries()[0].instanceID);
    }
    EXPECT_FALSE(renderer.IsBoundToAnimator());
    EXPECT_TRUE(renderer.m_SkeletonIndices.empty());
}

TEST_F(SkinnedMeshRendererTest, BindingMapsEveryBoneAndTheRootThroughTheAnimationModuleUntilTheAnimatorDropsIt)
{
    SkeletonAnimation animation;
    SetIAnimation(&animation);
    GameObject& top = NewGameObject("top");
    SkinningTestAnimator& animator = AddAnimator(top);
    // Puts a level between the animator and the renderer, so the animator must be found further up
    // than the direct parent and the path has more than one part.
    GameObject& middle = NewGameObject("middle", &TransformOf(top));
    GameObject& body = NewGameObject("body", &TransformOf(middle));
    Mesh& mesh = NewMesh(3, 3);
    const uint32_t hashes[] = {11, 12, 13};
    mesh.SetBoneNameHashes(hashes, 3);
    animation.skeleton = {{11, 4}, {12, 5}, {13, 6}};
    // Without a root bone hash, the root is the CRC-32 of the path from the animator down.
    const char* path = "middle/body";
    // The hash covers the names below the animator joined by slashes. The animator's own name
    // "top" is not part of it.
    const uint32_t pathHash = Crc32::Finish(Crc32::Update(Crc32::Begin(), path, std::strlen(path)));
    animation.skeleton[pathHash] = 2;
    SkinnedMeshRenderer& renderer = NewRenderer(&body, &mesh);
    renderer.BindToAnimator();
    ASSERT_TRUE(renderer.IsBoundToAnimator());
    EXPECT_EQ(&animator, renderer.GetAnimator());
    EXPECT_EQ(2, renderer.m_RootSkeletonIndex);
    EXPECT_EQ((std::vector<uint16_t>{4, 5, 6}), std::vector<uint16_t>(renderer.m_SkeletonIndices.begin(), renderer.m_SkeletonIndices.end()));

    // A root bone hash the skeleton does not know stops the binding.
    mesh.SetRootBoneNameHash(999);
    // The renderer was bound before this call, so a failed attempt also has to give up the earlier
    // binding.
    renderer.BindToAnimator();
    EXPECT_FALSE(renderer.IsBoundToAnimator());
    // A bone hash it does not know leaves the renderer bound without indices.
    mesh.SetRootBoneNameHash(11);
    // The hashes 11 and 12 still resolve and are written before 13 fails. The indices must end up
    // empty and not partly filled.
    animation.skeleton.erase(13);
    renderer.BindToAnimator();
    EXPECT_TRUE(renderer.IsBoundToAnimator());
    EXPECT_EQ(4, renderer.m_RootSkeletonIndex);
    EXPECT_TRUE(renderer.m_SkeletonIndices.empty());

    // The animator's event 3 drops the binding; other events do not.
    animation.skeleton[13] = 6;
    // Binds again with all hashes known, so that there are indices for event 3 to clear.
    renderer.BindToAnimator();
    animator.InvokeEvent(1);
    EXPECT_TRUE(renderer.IsBoundToAnimator());
    animator.InvokeEvent(3);
    EXPECT_FALSE(renderer.IsBoundToAnimator());
    EXPECT_TRUE(renderer.m_SkeletonIndices.empty());

    // On the animator's own game object the root is skeleton node 0; without the animation module
    // nothing binds.
    SkinnedMeshRenderer& own = NewRenderer(&top, &mesh);
    own.BindToAnimator();
    EXPECT_TRUE(own.IsBoundToAnimator());
    // The mesh still names 11 as its root bone hash, which maps to 4 in this skeleton. On the
    // animator's own game object that hash is not used and the root is 0.
    EXPECT_EQ(0, own.m_RootSkeletonIndex);
    // A destroyed animator is no longer reached through the binding, which unbinds quietly.
    DestroySingleObject(&animator);
    EXPECT_EQ(nullptr, own.GetAnimator());
    own.UnbindAnimator();
    EXPECT_FALSE(own.IsBoundToAnimator());
    SetIAnimation(nullptr);
    own.BindToAnimator();
    EXPECT_FALSE(own.IsBoundToAnimator());
}

TEST_F(SkinnedMeshRendererTest, BonesInsideTheAnimatorsSkeletonAreComputedByTheAnimationModule)
{
    SkeletonAnimation animation;
    SetIAnimation(&animation);
    // The list is static, so requests from an earlier test would spoil the count below.
    SkeletonAnimation::s_Requests.clear();
    GameObject& top = NewGameObject("top");
    SkinningTestAnimator& animator = AddAnimator(top);
    Mesh& mesh = NewMesh(3, 2);
    const uint32_t hashes[] = {21, 22};
    mesh.SetBoneNameHashes(hashes, 2);
    animation.skeleton = {{21, 7}, {22, 9}};
    // No bone transforms: the bones live in the skeleton, and the first request binds the renderer.
    SkinnedMeshRenderer& renderer = NewRenderer(&top, &mesh);
    SkinningJobData* job = renderer.PrepareSkinningJob(kMatrix4x4Identity);
    ASSERT_NE(nullptr, job);
    EXPECT_TRUE(renderer.IsBoundToAnimator());
    ASSERT_EQ(1u, SkeletonAnimation::s_Requests.size());
    // Refers to an element of the static list and stays valid only while no further request is
    // recorded.
    const AnimatorSkinningRequest& request = SkeletonAnimation::s_Requests[0];
    EXPECT_EQ(&animator, request.animator);
    EXPECT_TRUE(request.rawPose);
    EXPECT_EQ(2, request.matrixCount);
    // The module writes the bone matrices straight into the job's own matrix area, and the bind
    // poses are multiplied in there afterwards.
    EXPECT_EQ(job->skinMatrices, request.outputMatrices);
    EXPECT_EQ(TransformOf(top).GetTransformAccess(), request.animatorTransform);
    // Bone 1 at skeleton node 9, times its bind pose (-1 along y).
    EXPECT_FLOAT_EQ(9.0f, job->skinMatrices[1][12]);
    EXPECT_FLOAT_EQ(-1.0f, job->skinMatrices[1][13]);
    SkinningJobData::Release(job);

    // Without the module's callback nothing is handed over.
    animation.withCallback = false;
    CreateSkinnedMeshRendererManager();
    Matrix4x4f out[2];
    EXPECT_FALSE(GetSkinnedMeshRendererManagerPtr()->GetBoneMatrices(renderer, out, 2));
    // The count still stands at the one request of the job above, so the failed call never reached
    // the module.
    EXPECT_EQ(1u, SkeletonAnimation::s_Requests.size());
}

TEST_F(SkinnedMeshRendererTest, AMisalignedOutputIsReportedAndTheRequestIsStillMade)
{
    GameObject& top = NewGameObject("top");
    SkinningTestAnimator& animator = AddAnimator(top);
    // Floats 1 to 16 make up the misaligned matrix, so it fits inside the storage. It starts 4
    // bytes past a 16-byte boundary.
    alignas(16) float storage[16 * 2 + 4];
    Matrix4x4f* misaligned = reinterpret_cast<Matrix4x4f*>(storage + 1);
    const uint16_t indices[] = {1};
    ScopedLogCapture capture;
    AnimatorSkinningRequest* request = CreateAnimatorSkinningRequest(animator, indices, 1, 0, 1, nullptr, true, TransformAccess(), misaligned);
    ASSERT_NE(nullptr, request);
    // The request keeps the caller's pointer as given; the output is neither moved nor dropped.
    EXPECT_EQ(misaligned, request->outputMatrices);
    EXPECT_EQ(std::vector<std::string>{"Skin matrices must be 16-byte aligned"}, Messages(capture));
    // No callback runs in this test, so the test does the release that Compute does elsewhere.
    ReleaseAnimatorSkinningRequest(request);
}

TEST_F(SkinnedMeshRendererTest, TheLastReleaseOfAJobRecordDropsItsMeshReference)
{
    GameObject& root = NewGameObject("root");
    std::vector<Transform*> chain = NewBoneChain(2, &TransformOf(root));
    Mesh& mesh = NewMesh(3, 2);
    SkinnedMeshRenderer& renderer = NewRenderer(&root, &mesh);
    for (Transform* bone : chain)
        renderer.m_Bones.push_back(PPtr<Transform>(bone));
    SharedMeshData* shared = mesh.AcquireSharedMeshData();
    // Already includes the reference the test took on the line above, so the later checks measure
    // only what the job adds and removes.
    const int32_t before = shared->GetRefCount();
    SkinningJobData* job = renderer.PrepareSkinningJob(kMatrix4x4Identity);
    ASSERT_NE(nullptr, job);
    EXPECT_EQ(shared, job->sharedMeshData);
    EXPECT_EQ(before + 1, shared->GetRefCount());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(job) % 64);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(job->skinMatrices) % 64);
    EXPECT_EQ(2, job->boneCount);
    EXPECT_EQ(3u, job->vertexCount);
    EXPECT_EQ(4, job->bonesPerVertex);
    size_t byteSize = 0;
    // The job points into the shared mesh data instead of copying the weights. This is why it has
    // to hold a reference for as long as it lives.
    EXPECT_EQ(shared->GetBoneWeights(4, byteSize), job->boneWeights);
    // Without a manager the matrices come from the transforms.
    Matrix4x4f expected;
    MultiplyMatrices4x4(chain[1]->GetLocalToWorldMatrix(), mesh.GetBindPoses()[1], expected);
    EXPECT_TRUE(NearlyEqual(expected, job->skinMatrices[1], 1e-5f));

    // Stands for a second user of the record. The first release then only lowers the count and the
    // mesh reference remains; the second is the last one, after which the job must not be read.
    job->refCount.fetch_add(1);
    SkinningJobData::Release(job);
    EXPECT_EQ(before + 1, shared->GetRefCount());
    SkinningJobData::Release(job);
    EXPECT_EQ(before, shared->GetRefCount());
    shared->Release();
    // The null-checked form does nothing.
    SkinningJobData::Release(nullptr);
    // Without a mesh there is no job.
    renderer.m_Mesh = nullptr;
    EXPECT_EQ(nullptr, renderer.PrepareSkinningJob(kMatrix4x4Identity));
}

TEST_F(SkinnedMeshRendererTest, AMisalignedMatrixAreaIsReportedAndTheJobIsStillFilled)
{
    GameObject& root = NewGameObject("root");
    std::vector<Transform*> chain = NewBoneChain(1, &TransformOf(root));
    Mesh& mesh = NewMesh(3, 1);
    SkinnedMeshRenderer& renderer = NewRenderer(&root, &mesh);
    renderer.m_Bones.push_back(PPtr<Transform>(chain[0]));
    SkinningJobData* job = SkinningJobData::Create(1, 0);
    // Four floats in is 16 bytes past a 64-byte boundary, so the matrix is still 16-byte aligned
    // but does not start a cache line. It ends at float 20 of 32, inside the storage.
    alignas(64) float storage[16 + 16];
    // Kept so that the record gets its own matrix area back before it is released; the replacement
    // lives on the stack.
    Matrix4x4f* matrices = job->skinMatrices;
    job->skinMatrices = reinterpret_cast<Matrix4x4f*>(storage + 4);
    {
        ScopedLogCapture capture;
        renderer.FillSkinningJob(*job, kMatrix4x4Identity);
        EXPECT_EQ(std::vector<std::string>{"cachedPose should be cache line aligned"}, Messages(capture));
    }
    Matrix4x4f expected;
    MultiplyMatrices4x4(chain[0]->GetLocalToWorldMatrix(), mesh.GetBindPoses()[0], expected);
    EXPECT_TRUE(NearlyEqual(expected, job->skinMatrices[0], 1e-5f));
    job->skinMatrices = matrices;
    {
        // The same record with its own area fills without a message, so the first message came
        // from the alignment alone.
        ScopedLogCapture capture;
        renderer.FillSkinningJob(*job, kMatrix4x4Identity);
        EXPECT_TRUE(capture.GetEntries().empty());
    }
    SkinningJobData::Release(job);
}

TEST_F(SkinnedMeshRendererTest, ResizingVariableCountWeightsKeepsOldInfluencesAndGivesNewVerticesBoneZero)
{
    // An entry packs the weight into the upper 16 bits and the bone into the lower 16, so 0xFFFF
    // is the full weight.
    const auto entry = [](uint32_t weight, uint32_t bone) { return weight << 16 | bone; };
    struct Case
    {
        std::vector<uint32_t> data;
        uint32_t from, to;
        std::vector<uint32_t> expected;
    };
    // A table starts with one offset per vertex plus an end offset, all counted from the start of
    // the array. Going from two to three vertices adds an offset and pushes every entry back by
    // one, so {3, 4, 6} becomes {4, 5, 7} and the new end is 8. A table for no vertices is the
    // single offset 1, its own size.
    const Case cases[] = {
        // Two vertices (one and two entries) grow to three: one full-weight entry on bone 0.
        {{3, 4, 6, entry(100, 1), entry(50, 2), entry(50, 3)}, 2, 3, {4, 5, 7, 8, entry(100, 1), entry(50, 2), entry(50, 3), entry(0xFFFF, 0)}},
        // Shrinking to one vertex drops the second vertex's entries.
        {{3, 4, 6, entry(100, 1), entry(50, 2), entry(50, 3)}, 2, 1, {2, 3, entry(100, 1)}},
        // From none to two.
        {{1}, 0, 2, {3, 4, 5, entry(0xFFFF, 0), entry(0xFFFF, 0)}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint32_t> data(kMemTempAlloc);
        data.assign(c.data.data(), c.data.data() + c.data.size());
        VariableBoneCountWeights::Resize(data, c.from, c.to);
        EXPECT_EQ(c.expected, std::vector<uint32_t>(data.begin(), data.end())) << c.from << " -> " << c.to;
    }

    // A mesh's vertex count change resizes its table.
    Mesh& mesh = NewMesh(2, 1);
    // Given back at once, so the test holds no extra reference while the mesh is resized. The
    // mesh's own hold keeps the data alive for the assignment below.
    SharedMeshData* shared = mesh.AcquireSharedMeshData();
    shared->Release();
    shared->m_VariableBoneCountWeights.assign(cases[0].data.data(), cases[0].data.data() + cases[0].data.size());
    mesh.ResizeVertices(3, mesh.GetChannelMask());
    // Taken anew after the resize, so the check reads the data the mesh holds now and does not
    // rely on the earlier pointer.
    shared = mesh.AcquireSharedMeshData();
    EXPECT_EQ(cases[0].expected, std::vector<uint32_t>(shared->m_VariableBoneCountWeights.begin(), shared->m_VariableBoneCountWeights.end()));
    shared->Release();
}
