/*
 * Turns a renderer's settings and mesh into the input of a skinning job, and keeps the optional
 * binding that maps the mesh's bones to an animator's skeleton. PrepareSkinningJob sizes a job
 * from the bind pose and active blend-shape counts, then FillSkinningJob adds the weights and skin
 * matrices, the latter through the manager when there is one. The binding is held as an instance
 * ID plus an event registration, and UnbindAnimator undoes both and marks the renderer dirty in
 * the manager.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// The animator's event that drops the bindings to its skeleton.
constexpr int32_t kAnimatorBindingsDropped = 3;

// The bones-per-vertex form of a quality value: 0 and below automatic (any count), 1, 2, 3 or 4
// (as 4), 5 and above any count.
int32_t BonesForQuality(int32_t quality)
{
    if (quality <= 0 || quality >= 5)
        return 255;
    return quality >= 3 ? 4 : quality;
}

// The bones-per-vertex cap of a quality level's skin weights: below 1 none.
int32_t BonesForSkinWeights(int32_t skinWeights)
{
    // The test has to come first: BonesForQuality reads 0 as automatic and would return 255,
    // turning a level without skin weights into one without a cap.
    return skinWeights < 1 ? 0 : BonesForQuality(skinWeights);
}

bool AnyNegativeFrameWeight(const BlendShapeData& shapes)
{
    return std::any_of(shapes.fullWeights.begin(), shapes.fullWeights.end(), [](float weight) { return weight < 0.0f; });
}
}

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label)
    : m_Bones(label)
    , m_BlendShapeWeights(label)
    , m_SkeletonIndices(label)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Unbinding removes the event whose user data is this object, so the animator can't call into
    // a destroyed renderer. It comes before Unregister because it still marks the renderer dirty
    // in the manager.
    UnbindAnimator();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->Unregister(*this);
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh.Get();
}

Transform* SkinnedMeshRenderer::GetTransform() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

int32_t SkinnedMeshRenderer::GetBonesPerVertex(bool applyQualitySettings) const
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return 0;
    int32_t bones = BonesForQuality(m_Quality);
    if (applyQualitySettings)
        if (QualitySettings* quality = GetQualitySettingsPtr())
            bones = std::min(bones, BonesForSkinWeights(quality->GetCurrent().skinWeights));
    // The smallest limit wins: automatic quality gives 255, a level with 2 skin weights lowers it
    // to 2, and a mesh with 4 bones per vertex leaves it at 2.
    return std::min(bones, mesh->GetBonesPerVertex());
}

int32_t SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr || m_BlendShapeWeights.empty())
        return 0;
    const BlendShapeData& shapes = mesh->GetBlendShapes();
    if (shapes.vertices.empty())
        return 0;
    int32_t count = int32_t(std::min(m_BlendShapeWeights.size(), shapes.channels.size()));
    if (AnyNegativeFrameWeight(shapes))
        return count;
    // Only the tail is trimmed, since weights are matched to channels by position. Weights 50, 0,
    // 30, 0.00005 give 3: the zero in the middle stays.
    while (count > 0 && std::fabs(m_BlendShapeWeights[size_t(count - 1)]) <= 0.0001f)
        --count;
    return count;
}

int32_t SkinnedMeshRenderer::GetBindposeCount() const
{
    Mesh* mesh = GetMesh();
    return mesh != nullptr ? int32_t(mesh->GetBindPoses().size()) : 0;
}

void SkinnedMeshRenderer::BindToAnimator()
{
    // The old binding goes first, so each early return below leaves the renderer unbound and not
    // tied to a previous animator.
    UnbindAnimator();
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    const dynamic_array<uint32_t>& hashes = mesh->GetBoneNameHashes();
    // Hashes and bind poses are paired by position, so differing counts would give bones the wrong
    // bind pose.
    if (hashes.size() != mesh->GetBindPoses().size())
    {
        ErrorStringObject("Bones do not match bindpose.", mesh->GetInstanceID());
        return;
    }
    GameObject* gameObject = GetGameObject();
    const ClassType* animatorType = FindClassTypeByClassID(kAnimatorClassID);
    IAnimation* animation = GetIAnimation();
    if (gameObject == nullptr || animatorType == nullptr || animation == nullptr)
        return;
    Vuzad::Component* animator = FindComponentInParents(*gameObject, *animatorType);
    if (animator == nullptr)
        return;

    // Root index 0 stands when the animator sits on the renderer's own game object. Otherwise the
    // root has to be looked up in the skeleton.
    uint16_t root = 0;
    if (animator->GetGameObject() != gameObject)
    {
        uint32_t rootHash = mesh->GetRootBoneNameHash();
        // A hash of 0 means that the mesh names no root bone. The CRC of the path from the
        // animator's transform down to this one is used in its place.
        if (rootHash == 0)
        {
            Transform* own = GetTransform();
            Transform* top = animator->GetGameObject() != nullptr ? animator->GetGameObject()->QueryComponent<Transform>() : nullptr;
            if (own != nullptr)
            {
                const core::string path = Transform::CalculateTransformPath(*own, top);
                rootHash = Crc32::Finish(Crc32::Update(Crc32::Begin(), path.c_str(), path.size()));
            }
        }
        if (rootHash == 0 || !animation->MapBoneHashesToSkeletonIndices(*animator, &rootHash, 1, &root))
            return;
    }
    m_RootSkeletonIndex = root;
    m_SkeletonIndices.resize_uninitialized(hashes.size());
    // A failed bone mapping still binds, with an empty index list. The skinning code takes the
    // empty list as no matrices available and doesn't repeat the mapping until the binding is
    // dropped.
    if (!animation->MapBoneHashesToSkeletonIndices(*animator, hashes.data(), hashes.size(), m_SkeletonIndices.data()))
        m_SkeletonIndices.clear();
    m_Animator = animator->GetInstanceID();
    // The callback and user data must match those given to RemoveEvent in UnbindAnimator, or the
    // registration would outlive the binding.
    animator->AddEvent(&OnAnimatorEvent, this);
}

void SkinnedMeshRenderer::UnbindAnimator()
{
    if (m_Animator == kInstanceIDNone)
        return;
    if (Vuzad::Component* animator = GetAnimator())
        animator->RemoveEvent(&OnAnimatorEvent, this);
    // Work behind the fence has to finish before the index array it guards is cleared.
    CompleteJobFenceIfSet(m_SkeletonIndicesFence);
    m_SkeletonIndices.clear();
    m_Animator = kInstanceIDNone;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        manager->SetDirty(*this);
}

Vuzad::Component* SkinnedMeshRenderer::GetAnimator() const
{
    // Looking the animator up by ID gives null once it has been destroyed, where a stored pointer
    // would dangle.
    Object* object = m_Animator != kInstanceIDNone ? FindRegisteredObject(m_Animator) : nullptr;
    return object != nullptr && object->IsDerivedFrom(Vuzad::Component::GetClassTypeStatic()) ? static_cast<Vuzad::Component*>(object) : nullptr;
}

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, int32_t eventKind)
{
    if (eventKind == kAnimatorBindingsDropped)
        static_cast<SkinnedMeshRenderer*>(userData)->UnbindAnimator();
}

SkinningJobData* SkinnedMeshRenderer::PrepareSkinningJob(const Matrix4x4f& rootMatrix)
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return nullptr;
    SkinningJobData* job = SkinningJobData::Create(GetBindposeCount(), GetActiveBlendShapeCount());
    FillSkinningJob(*job, rootMatrix);
    return job;
}

void SkinnedMeshRenderer::FillSkinningJob(SkinningJobData& job, const Matrix4x4f& rootMatrix)
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    // A record that already holds shared mesh data keeps it, so filling it again doesn't acquire a
    // second time.
    if (job.sharedMeshData == nullptr)
        job.sharedMeshData = mesh->AcquireSharedMeshData();
    job.vertexCount = mesh->GetVertexCount();
    if (job.boneCount > 0 && mesh->HasBoneWeights())
    {
        job.bonesPerVertex = GetBonesPerVertex(true);
        // A quality level without skin weights asks for no form.
        size_t byteSize = 0;
        job.boneWeights = job.bonesPerVertex > 0 ? job.sharedMeshData->GetBoneWeights(job.bonesPerVertex, byteSize) : nullptr;
        CalculateRendererSkinMatrices(*this, rootMatrix, mesh->GetBindPoses().data(), job.skinMatrices, job.boneCount);
    }
    if (job.activeBlendShapeCount > 0)
    {
        // The count comes from the job, not from the current weights, so m_BlendShapeWeights must
        // still hold at least that many when a record made earlier is filled.
        std::copy_n(m_BlendShapeWeights.data(), job.activeBlendShapeCount, job.blendShapeWeights);
        // The job gets a pointer to the mesh's own shapes, not a copy, so they have to stay in
        // place while the job uses them.
        job.blendShapes = &mesh->GetBlendShapes();
        if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManagerPtr())
        {
            job.blendShapeWeightMin = manager->GetBlendShapeWeightMin();
            job.blendShapeWeightMax = manager->GetBlendShapeWeightMax();
        }
    }
    CheckSkinMatricesCacheLineAligned(job.skinMatrices);
}
