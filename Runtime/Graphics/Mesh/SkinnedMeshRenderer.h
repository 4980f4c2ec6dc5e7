#pragma once
// The record of a skinned mesh renderer as the skinning code reads it: the mesh, the bone
// transforms, the bones-per-vertex quality, the blend-shape weights, its index in the skinned
// mesh renderer manager and its binding to an animator whose skeleton holds the bones. It is no
// component of its own (the class table has no skinned mesh renderer); its owner (the particle
// shape module, a test) gives it the game object it belongs to. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;

// The class ID of the animation module's Animator, the component BindToAnimator looks for.
inline constexpr ClassID kAnimatorClassID = 95;

class SkinnedMeshRenderer
{
public:
    explicit SkinnedMeshRenderer(MemLabelId label = kMemRenderer);
    // Unbinds the animator and leaves the manager.
    ~SkinnedMeshRenderer();
    SkinnedMeshRenderer(const SkinnedMeshRenderer&) = delete;
    SkinnedMeshRenderer& operator=(const SkinnedMeshRenderer&) = delete;

    Mesh* GetMesh() const;
    // 0, 1, 2, 4 or 255: the renderer's quality, with applyQualitySettings capped by the current
    // quality level's skin weights, and never more than the mesh's; 0 without a mesh.
    int32_t GetBonesPerVertex(bool applyQualitySettings) const;
    // The blend-shape weights that count: up to the mesh's channel count, trailing weights of
    // absolute value 0.0001 or less left out unless a frame of the mesh has a negative weight.
    int32_t GetActiveBlendShapeCount() const;
    int32_t GetBindposeCount() const;

    // Binds the renderer to the nearest animator on its game object or above it, mapping every
    // bone name hash of the mesh to a skeleton index through the animation module.
    void BindToAnimator();
    void UnbindAnimator();
    bool IsBoundToAnimator() const { return m_Animator != kInstanceIDNone; }
    // The bound animator; null when unbound or when it no longer exists.
    Vuzad::Component* GetAnimator() const;

    // A job record with the mesh's bone weights in the renderer's form, the skin matrices relative
    // to rootMatrix and the active blend-shape weights; null without a mesh.
    SkinningJobData* PrepareSkinningJob(const Matrix4x4f& rootMatrix);
    // Fills a record made for this renderer's counts (PrepareSkinningJob's steps after the
    // allocation).
    void FillSkinningJob(SkinningJobData& job, const Matrix4x4f& rootMatrix);

    GameObject* GetGameObject() const { return m_GameObject.Get(); }
    Transform* GetTransform() const;

    PPtr<GameObject> m_GameObject;
    PPtr<Mesh> m_Mesh;
    dynamic_array<PPtr<Transform>> m_Bones;
    // 0 automatic, 1, 2 or 4 bones.
    int32_t m_Quality = 0;
    dynamic_array<float> m_BlendShapeWeights;
    // -1 while not registered with the manager.
    int32_t m_ManagerIndex = -1;

    // The animator binding: the animator's instance ID, none while unbound.
    InstanceID m_Animator = kInstanceIDNone;
    dynamic_array<uint16_t> m_SkeletonIndices;
    int32_t m_RootSkeletonIndex = 0;
    JobFence m_SkeletonIndicesFence;

private:
    static void OnAnimatorEvent(void* userData, Object* sender, int32_t eventKind);
};
