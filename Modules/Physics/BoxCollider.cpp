/*
 * Keeps a PhysX box shape in step with a size and a centre held in local space. GetHalfExtents
 * turns the size and the Transform's scale into geometry for Create and UpdateGeometry, while
 * GetWorldShapePose turns the centre into the pose the base class asks for when it places the
 * shape. The setters store the new value first and then push it to the shape, if one exists.
 * Warnings are queued in the PhysicsManager against this collider, so Cleanup, Teardown and the
 * destructor withdraw them.
 */
#include "Modules/Physics/BoxCollider.h"
#include <cmath>
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(BoxCollider)
VZ_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

namespace
{
const char kNegativeScaleWarning[] =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely to give unexpected "
    "collision geometry.\nIf you absolutely need to use negative scaling you can use the convex MeshCollider.";
const char kStaticBatchWarning[] =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes cannot be expected to have the "
    "same size as the original Mesh.\nPlease either add the BoxColliders in the Editor or avoid setting the GameObject to Static.";

// The renderer's local bounds in the space of the transform that positions it (its own, or a
// static batch's root); false for no renderer or bounds of extent exactly zero.
bool GetRendererBoundsInTransformSpace(Renderer* renderer, AABB& bounds)
{
    bounds = AABB::zero;
    if (renderer == nullptr)
        return false;
    const RendererData& data = renderer->UpdateTransformInfo();
    // Only a fully zero extent is refused. A flat renderer of extent (0.5, 0, 0.5) passes and
    // gives a size of (1, 0, 1), whose zero axis GetHalfExtents later raises to kMinHalfExtent.
    if (data.localAABB.m_Extent == Vector3f(0.0f, 0.0f, 0.0f))
        return false;
    Transform* placing = renderer->GetTransformForRendering();
    Matrix4x4f toPlacing = placing != nullptr ? placing->GetWorldToLocalMatrix() : kMatrix4x4Identity;
    // The product takes a point from the renderer's local space to world space and then into the
    // placing transform's space.
    toPlacing.MultiplyInPlace(data.worldMatrix);
    TransformAABB(data.localAABB, toPlacing, bounds);
    return true;
}
} // namespace

BoxCollider::BoxCollider(MemLabelId label)
    : Collider(label)
{
}

BoxCollider::~BoxCollider()
{
    // The base destructor calls Collider::Cleanup by its qualified name, which does not reach this
    // class's override, so the warnings are withdrawn here.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetColliderWarnings(*this);
}

void BoxCollider::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<BoxCollider>(row, false));
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::PostReset()
{
    Super::PostReset();
    Renderer* renderer = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Renderer>() : nullptr;
    AABB bounds;
    if (GetRendererBoundsInTransformSpace(renderer, bounds))
    {
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetSize(Vector3f(1.0f, 1.0f, 1.0f));
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    }
    if (renderer != nullptr && renderer->GetRendererData().staticBatchSubMeshCount != 0 && m_Shape != nullptr)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->QueueColliderWarning(kStaticBatchWarning, *this, true);
}

void BoxCollider::Teardown()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetColliderWarnings(*this);
    Super::Teardown();
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading can change size and centre behind a live shape, so both are pushed again. Without a
    // shape nothing is lost: the base call creates one from the loaded values if the collider is
    // active and enabled.
    if (m_Shape != nullptr)
    {
        UpdateGeometry();
        TransformChanged(true);
    }
    Super::AwakeFromLoad(mode);
}

Vector3f BoxCollider::GetHalfExtents()
{
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Transform>() : nullptr;
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    float half[3] = {scale.x * m_Size.x * 0.5f, scale.y * m_Size.y * 0.5f, scale.z * m_Size.z * 0.5f};
    bool negative = false;
    for (float& h : half)
    {
        // The sign is dealt with before the lower limit, or a negative extent would be raised to
        // the minimum instead of mirrored. Scale (2, -1, 1) with size (1, 3, 0) gives 1, -1.5 and
        // 0, which become 1, 1.5 and kMinHalfExtent, with the warning flag set by the second axis.
        if (h < 0.0f)
        {
            h = -h;
            negative = true;
        }
        // NaN too becomes the least extent: the kit takes only finite positive boxes.
        if (!(h >= kMinHalfExtent))
            h = kMinHalfExtent;
        else if (!std::isfinite(h))
            h = 3.4028235e38f;
    }
    if (negative && m_Shape != nullptr)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->QueueColliderWarning(kNegativeScaleWarning, *this, true);
    return Vector3f(half[0], half[1], half[2]);
}

void BoxCollider::Create(const Rigidbody* ignoreBody)
{
    CompletePhysicsPendingJobs();
    // Drops the old shape along with its queued warnings. m_Shape is null afterwards, so the first
    // GetHalfExtents below cannot queue one.
    Cleanup();
    const Vector3f half = GetHalfExtents();
    CreateShapeAndActor(physx::PxBoxGeometry(physx::PxVec3(half.x, half.y, half.z)), ignoreBody);
    // The warning needs the shape: asked again now that one exists.
    if (m_Shape != nullptr)
        GetHalfExtents();
}

void BoxCollider::Cleanup()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetColliderWarnings(*this);
    Collider::Cleanup();
}

void BoxCollider::UpdateGeometry()
{
    if (m_Shape == nullptr)
        return;
    const Vector3f half = GetHalfExtents();
    m_Shape->setGeometry(physx::PxBoxGeometry(physx::PxVec3(half.x, half.y, half.z)));
    // The attached body's mass distribution depends on the box's dimensions, so it follows every
    // geometry change.
    UpdateBodyMass();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    CompletePhysicsPendingJobs();
    if (size == m_Size)
        return;
    m_Size = size;
    UpdateGeometry();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    CompletePhysicsPendingJobs();
    if (center == m_Center)
        return;
    m_Center = center;
    // Forced, because a collider on the body's own game object would otherwise skip the mass
    // update, though its offset from the body has just changed.
    TransformChanged(true);
}

void BoxCollider::ScaleChanged()
{
    CompletePhysicsPendingJobs();
    // Geometry only: TransformChangedDispatch has already called TransformChanged, which places
    // the scaled centre.
    UpdateGeometry();
}

physx::PxTransform BoxCollider::GetWorldShapePose(Transform& transform) const
{
    const Vector3f p = transform.TransformPoint(m_Center);
    const Quaternionf q = transform.GetRotation();
    // A PxTransform holds no scale; the scale reaches the shape through the half extents instead.
    return physx::PxTransform(physx::PxVec3(p.x, p.y, p.z), physx::PxQuat(q.x, q.y, q.z, q.w).getNormalized());
}
