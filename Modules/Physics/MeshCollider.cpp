/*
 * Turns a mesh and the Transform's scale into a PhysX shape, and replaces its geometry when the
 * convexity, the mesh or the scale changes. Create tears everything down and builds anew, while
 * ScaleChanged swaps the geometry inside the living shape; both get their kit mesh from
 * AcquireKitMesh. The collider holds either a shared cache entry or a kit mesh of its own, and
 * releases it after the shape has stopped using it. Mesh edits merely set the dirty flag, which
 * lets SetSharedMesh cook the same mesh again.
 */
#include "Modules/Physics/MeshCollider.h"
#include <cmath>
#include "Modules/Physics/CollisionMeshCache.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(MeshCollider)
VZ_IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

namespace
{
const char kTriggerError[] = "Triggers on concave MeshColliders are not supported";
const char kNonKinematicWarning[] =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported since Vuzad 5.\nIf you want to use a non-convex mesh either make "
    "the Rigidbody kinematic or remove the Rigidbody component.";
const char kTriggerWarning[] =
    "Non-convex MeshCollider cannot be used as a trigger since Vuzad 5.\nIf you want to use this mesh as a trigger you have to make the "
    "MeshCollider convex.";
const char kScaleFailedWarning[] = "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";
constexpr uint32_t kNonUniformScaleFlag = 2;

// The scale must go into the cooked vertices: a mirrored hull (its support turns inside out) or
// a skewed non-uniform scale (the kit's mesh scale is axis-aligned).
bool ScaleNeedsBaking(bool convex, const Matrix3x3f& scale, uint32_t transformFlags)
{
    // A negative axis matters for hulls only; triangles under (-1, 1, 1) can still share the
    // cached mesh and carry the sign in the geometry scale.
    if (convex && (scale.Get(0, 0) < 0 || scale.Get(1, 1) < 0 || scale.Get(2, 2) < 0))
        return true;
    if ((transformFlags & kNonUniformScaleFlag) == 0)
        return false;
    // Off-diagonal terms beyond 0.01 count as skew, so an unrotated stretch such as (1, 2, 3) is
    // left to the geometry scale.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && std::fabs(scale.Get(row, column)) > 0.01f)
                return true;
    return false;
}
} // namespace

MeshCollider::MeshCollider(MemLabelId label)
    : Collider(label)
    , m_MeshUserNode(this)
    , m_WaitNode(this)
{
}

MeshCollider::~MeshCollider()
{
    // The base destructor can no longer reach this override, so the kit mesh and the list nodes
    // are let go here, while the members still exist.
    MeshCollider::Cleanup();
}

void MeshCollider::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<MeshCollider>(row, false);
    registration.initializeClass = &MeshCollider::InitializeClass;
    RegisterClassType(registration);
}

void MeshCollider::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(
        GetClassTypeStatic(),
        kDidModifyMeshDelete,
        [](Object* receiver, int32_t, MessageData&) { static_cast<MeshCollider*>(receiver)->Cleanup(); },
        nullptr);
    // An edit only marks the collider; the shape is not touched here and goes on using the kit
    // mesh cooked before the edit.
    GetMessageHandler().RegisterMessageCallback(
        GetClassTypeStatic(),
        kDidModifyMesh,
        [](Object* receiver, int32_t, MessageData&) { static_cast<MeshCollider*>(receiver)->m_Dirty = true; },
        nullptr);
}

// The reference points into a member or the cache entry, so it must not be used past
// ReleaseKitMesh. With neither held it is a static empty mesh.
const KitMesh& MeshCollider::GetKitMesh() const
{
    static const KitMesh kNone;
    if (m_SharedMesh != nullptr)
        return m_SharedMesh->mesh;
    return m_OwnMesh.IsEmpty() ? kNone : m_OwnMesh;
}

void MeshCollider::Teardown()
{
    Cleanup();
    Super::Teardown();
}

void MeshCollider::ReleaseKitMesh()
{
    m_OwnMesh.Release();
    CollisionMeshCache::Release(m_SharedMesh);
    m_SharedMesh = nullptr;
    m_MeshIsShared = false;
}

void MeshCollider::Cleanup()
{
    m_MeshUserNode.RemoveFromList();
    m_WaitNode.RemoveFromList();
    // Queued warnings describe the state being torn down and are dropped with it.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetColliderWarnings(*this);
    Collider::Cleanup();
    // after the shape: it no longer refers to the kit mesh
    ReleaseKitMesh();
    m_Dirty = false;
}

// On success exactly one of own and shared is set, and the caller must keep or release it. On
// failure both are empty and scale may not have been written.
bool MeshCollider::AcquireKitMesh(physx::PxVec3& scale, KitMesh& own, SharedKitMesh*& shared)
{
    own = KitMesh();
    shared = nullptr;
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return false;
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Transform>() : nullptr;
    const uint32_t transformFlags = transform != nullptr ? transform->GetTransformType() : 0;
    const Matrix3x3f worldScale = transform != nullptr ? transform->GetWorldScale() : MakeIdentityMatrix3x3();
    if (m_CookingOptions != kDefaultCookingOptions || ScaleNeedsBaking(m_Convex, worldScale, transformFlags))
    {
        if (!mesh->IsReadable())
        {
            core::string message = Format("This MeshCollider (GameObject: '%s' Mesh: '%s') requires the mesh to be marked as readable in order to be "
                                          "usable with the given transform.",
                                          GetGameObject() != nullptr ? GetGameObject()->GetName() : "",
                                          mesh->GetName());
            ErrorStringObject(message.c_str(), GetInstanceID());
            return false;
        }
        own = CreateKitMesh(*mesh, m_Convex, m_CookingOptions, worldScale, transformFlags);
        // The vertices already carry the scale, and a geometry scale on top would apply it twice:
        // a hull reaching 0.5 under scale 2 is cooked to reach 1.0.
        scale = physx::PxVec3(1, 1, 1);
        return !own.IsEmpty();
    }
    shared = CollisionMeshCache::Get().Acquire(*mesh, m_Convex);
    scale = physx::PxVec3(worldScale.Get(0, 0), worldScale.Get(1, 1), worldScale.Get(2, 2));
    return shared != nullptr;
}

void MeshCollider::Create(const Rigidbody* ignoreBody)
{
    // Cleanup also clears the dirty flag, and the mesh is noted as applied before anything can
    // fail. After a failed attempt SetSharedMesh with the same mesh therefore does nothing until
    // the mesh is edited, while TransformChanged does try again.
    Cleanup();
    m_AppliedMesh = m_Mesh.GetInstanceID();
    m_AppliedCookingOptions = m_CookingOptions;
    if (GetDynamicsSDK() == nullptr)
        return;
    Mesh* mesh = m_Mesh;
    // Joining the mesh's users comes before the cooking, so a collider whose mesh gives no kit
    // mesh still hears of later edits.
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshUserNode);
    physx::PxVec3 scale;
    KitMesh own;
    SharedKitMesh* shared = nullptr;
    if (!AcquireKitMesh(scale, own, shared))
        return;
    // Stored before any shape exists, so the early returns below and a refused shape leave the kit
    // mesh where the next Cleanup releases it.
    m_OwnMesh = own;
    m_SharedMesh = shared;
    m_MeshIsShared = shared != nullptr;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetColliderWarnings(*this);
    const KitMesh& kit = GetKitMesh();
    if (m_Convex)
        CreateShapeAndActor(physx::PxConvexMeshGeometry(kit.convex, physx::PxMeshScale(scale)), ignoreBody);
    else
    {
        Rigidbody* body = FindAttachedRigidbody(ignoreBody);
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (body != nullptr)
        {
            // Joined under a kinematic body too, so that a later switch of the body in either
            // direction can find this collider: turning dynamic takes the shape away, turning
            // kinematic makes it.
            body->GetWaitingMeshColliders().push_back(m_WaitNode);
            if (!body->GetIsKinematic())
            {
                if (manager != nullptr)
                    manager->QueueColliderWarning(kNonKinematicWarning, *this, false);
                return;
            }
        }
        // Checked after the body, so a trigger under a non-kinematic body queues just the body's
        // warning.
        if (m_IsTrigger)
        {
            if (manager != nullptr)
                manager->QueueColliderWarning(kTriggerWarning, *this, false);
            return;
        }
        CreateShapeAndActor(physx::PxTriangleMeshGeometry(kit.triangles, physx::PxMeshScale(scale)), ignoreBody);
    }
    m_Dirty = false;
}

// Swaps the geometry in place so that the shape itself survives; on failure the old geometry and
// kit mesh stay. A hull going from scale (1, 1, 1) to (-2, 1, 1) moves from the shared mesh to one
// of its own with geometry scale 1.
void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    physx::PxVec3 scale;
    KitMesh own;
    SharedKitMesh* shared = nullptr;
    if (!AcquireKitMesh(scale, own, shared))
    {
        WarningStringObject(kScaleFailedWarning, GetInstanceID());
        return;
    }
    const KitMesh& kit = shared != nullptr ? shared->mesh : own;
    // a scale the kit refuses (a zero axis, an extent past its range) is caught here, so only the
    // warning speaks
    bool set = false;
    const physx::PxConvexMeshGeometry convex(kit.convex, physx::PxMeshScale(scale));
    const physx::PxTriangleMeshGeometry triangles(kit.triangles, physx::PxMeshScale(scale));
    // The shape's own type picks the geometry, not m_Convex, because PhysX does not let
    // setGeometry change the type of a shape.
    if (m_Shape->getGeometryType() == physx::PxGeometryType::eCONVEXMESH && convex.isValid())
        set = m_Shape->setGeometry(convex);
    else if (m_Shape->getGeometryType() == physx::PxGeometryType::eTRIANGLEMESH && triangles.isValid())
        set = m_Shape->setGeometry(triangles);
    if (!set)
    {
        // The members still describe the geometry in use, so only the new candidate is given back.
        own.Release();
        CollisionMeshCache::Release(shared);
        WarningStringObject(kScaleFailedWarning, GetInstanceID());
        return;
    }
    // the shape holds the new kit mesh: the old one can go
    ReleaseKitMesh();
    m_OwnMesh = own;
    m_SharedMesh = shared;
    m_MeshIsShared = shared != nullptr;
    UpdateBodyMass();
}

void MeshCollider::TransformChanged(bool forceMassUpdate)
{
    if (m_Shape != nullptr)
    {
        Collider::TransformChanged(forceMassUpdate);
        return;
    }
    // a collider left without a shape tries again when its Transform changes
    if (GetGameObject() != nullptr && GetGameObject()->IsActive() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    if (m_IsTrigger && !convex)
    {
        ErrorStringObject(kTriggerError, GetInstanceID());
        return;
    }
    // There is no test for an unchanged value: AwakeFromLoad passes m_Convex itself, already
    // overwritten by loading, and relies on the shape being remade.
    m_Convex = convex;
    if (GetGameObject() != nullptr && GetGameObject()->IsActive())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Compared with the mesh last applied, not with m_Mesh, since loading may have overwritten
    // m_Mesh before AwakeFromLoad passes it in.
    if (mesh.GetInstanceID() == m_AppliedMesh && !m_Dirty)
        return;
    m_Mesh = mesh;
    if (GetGameObject() != nullptr && GetGameObject()->IsActive() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    // Order matters to callers: a concave collider must be made convex before it becomes a
    // trigger, and must stop being a trigger before it turns concave.
    if (trigger && !m_Convex)
    {
        ErrorStringObject(kTriggerError, GetInstanceID());
        return;
    }
    Collider::SetIsTrigger(trigger);
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    bool setMesh = m_Shape != nullptr;
    // Loading can change the fields under an existing shape. A hull whose m_Convex now reads false
    // is remade as triangles, unless it is a trigger; the remake also applies the loaded mesh, so
    // SetSharedMesh below then finds nothing to do.
    if (m_Shape != nullptr && m_Convex != (m_Shape->getGeometryType() == physx::PxGeometryType::eCONVEXMESH))
    {
        SetConvex(m_Convex);
        setMesh = m_Shape != nullptr;
    }
    if (setMesh)
        SetSharedMesh(m_Mesh);
    Super::AwakeFromLoad(mode);
}

void MeshCollider::Reset()
{
    Super::Reset();
    GameObject* gameObject = GetGameObject();
    // An assigned mesh is kept; only an empty reference takes the mesh of the filter beside it.
    if (m_Mesh.GetInstanceID() == 0 && gameObject != nullptr)
        if (MeshFilter* filter = gameObject->QueryComponent<MeshFilter>())
        {
            m_Mesh = filter->GetSharedMesh();
            if (gameObject->IsActive())
                Create(nullptr);
        }
    m_Convex = false;
    m_CookingOptions = kDefaultCookingOptions;
    m_AppliedCookingOptions = kDefaultCookingOptions;
    // Left dirty so that the next SetSharedMesh goes through even for the mesh already applied.
    m_Dirty = true;
}
