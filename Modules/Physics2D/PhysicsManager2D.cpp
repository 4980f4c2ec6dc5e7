/*
 * Owns the 2D physics scenes, keyed by handle, and keeps game object Transforms and physics bodies
 * in agreement. A simulation pulls changed Transforms into the bodies, saves the poses
 * interpolation starts from, steps the world, writes the body poses back and drops the changes
 * those writes caused, then checks joints and processes contacts. Between steps, interpolation
 * writes blended poses into the Transforms of the default scene. The pulling relies on the
 * Transform change systems that Initialize registers, and does nothing without them. Settings may
 * be absent, in which case fallback values apply.
 */
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/ParticleCollisions2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Geometry/Ray.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include <cmath>
#include "Runtime/SceneManager/VuzadScene.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccessComponents.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"

namespace
{
constexpr const char* kManagerUnit = "Modules/Physics2D/PhysicsManager2D";
constexpr const char* kFixedUpdateStep = "FixedUpdate/Physics2DFixedUpdate";
constexpr const char* kPreUpdateStep = "PreUpdate/Physics2DUpdate";
// A Transform moved by less than this from an interpolated pose was moved by the interpolation.
constexpr float kInterpolatedMoveTolerance = 1e-4f;
// Interpolation divides by the length of the last step, so shorter steps, zero included, are not
// interpolated.
constexpr float kShortestStep = 1.1920929e-7f;
constexpr float kDegreesToRadians = 0.017453292f;

// Turns a system handle into its bit in a change mask: handle 3 gives 8, and an unregistered
// handle of -1 gives 0, which selects nothing. Handles have to stay below 64.
uint64_t SystemBit(int32_t handle)
{
    return handle < 0 ? 0 : uint64_t(1) << handle;
}
// These iteration counts apply when there is no settings object.
constexpr int32_t kDefaultVelocityIterations = 8;
constexpr int32_t kDefaultPositionIterations = 3;
// The time manager's own default, for a player without one.
constexpr float kDefaultFixedStep = 0.02f;
}

PhysicsManager2D::PhysicsManager2D(MemLabelId label)
    : m_Label(label)
{
}

PhysicsManager2D::~PhysicsManager2D()
{
    // Takes care of the scenes still in the table. Cleanup removes the default scene alone, so
    // others can be left here.
    for (auto& entry : m_Scenes)
        VZ_DELETE(entry.second, m_Label);
    m_Scenes.clear();
}

// The untyped pointer must point to a ContactPair2D, as it is cast without a check. Null gives a
// null object, and without settings the cached collision object is not reused.
ScriptingObjectPtr PhysicsManager2D::ConvertCollision2DToManaged(void* collision)
{
    if (collision == nullptr)
        return ScriptingObjectPtr();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const bool reuse = settings != nullptr && settings->m_ReuseCollisionCallbacks;
    return ConvertCollisionToScripting(*static_cast<const ContactPair2D*>(collision), reuse, m_CollisionCache);
}

// Runs before a scripting domain is unloaded and again on Cleanup, so the cache doesn't hold
// objects past their domain.
void PhysicsManager2D::ReleaseScriptingObjects()
{
    m_CollisionCache.Release();
}

bool PhysicsManager2D::GetRayIntersection(PhysicsSceneHandle2D handle, const Ray& ray, uint32_t layerMask, RaycastHit2D& hit, float distance)
{
    // Room for one hit is passed, so the returned count is 0 or 1 and becomes the result.
    return PhysicsQuery2D::GetRayIntersection(
               GetPhysicsScene(handle), ray.GetOrigin(), ray.GetDirection(), int32_t(layerMask), nullptr, &hit, 1, distance) > 0;
}

GameObject* PhysicsManager2D::GetHitGameObject(const RaycastHit2D& hit)
{
    // The hit names its collider by registration, not by pointer, so a collider that is no longer
    // registered gives null instead of a dangling pointer.
    const Collider2D* collider = dynamic_cast<const Collider2D*>(FindRegisteredObject(hit.collider));
    if (collider == nullptr)
        return nullptr;
    // A collider on a child of a body reports the body's object; one without a body reports its
    // own.
    if (const Rigidbody2D* rigidbody = collider->GetAttachedRigidbody(false))
        return rigidbody->GetGameObject();
    return collider->GetGameObject();
}

void PhysicsManager2D::CollideParticles(PhysicsSceneHandle2D handle, const float timeSteps[4], const ParticleBlock2D* blocks, int32_t blockCount,
                                        int32_t particleCount, const ParticleCollisionSettings2D& settings,
                                        dynamic_array<ParticleCollision2D>& collisions, dynamic_array<ParticleForce2D>& forces)
{
    CollideParticles2D(GetPhysicsScene(handle), timeSteps, blocks, blockCount, particleCount, settings, collisions, forces);
}

void PhysicsManager2D::MarkParticlesInsideColliders(ParticleTriggerBlock2D* blocks, int32_t blockCount, void* const* colliders, int32_t colliderCount)
{
    // The cast adjusts nothing, so each entry must have been stored as a Collider2D pointer, not
    // as a pointer to one of its bases.
    MarkParticlesInsideColliders2D(blocks, blockCount, reinterpret_cast<Collider2D* const*>(colliders), colliderCount);
}

void PhysicsManager2D::ApplyParticleForces(const dynamic_array<ParticleForce2D>& forces)
{
    ApplyParticleForces2D(forces);
}

// A component that is not a Rigidbody2D counts as standing still.
Vector2f PhysicsManager2D::GetRigidbodyVelocity(Vuzad::Component& rigidbody)
{
    return rigidbody.Is<Rigidbody2D>() ? static_cast<Rigidbody2D&>(rigidbody).GetVelocity() : Vector2f(0.0f, 0.0f);
}

bool PhysicsManager2D::IsRigidbodyKinematic(Vuzad::Component& rigidbody)
{
    return rigidbody.Is<Rigidbody2D>() && static_cast<Rigidbody2D&>(rigidbody).m_BodyType == Rigidbody2D::kKinematic;
}

// Syncs when the settings ask for it; without settings nothing is synced here.
void PhysicsManager2D::AutoSyncTransforms()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings != nullptr && settings->m_AutoSyncTransforms)
        SyncTransforms();
}

void PhysicsManager2D::SetAutoSyncTransforms(bool enabled)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetAutoSyncTransforms(enabled);
}

bool PhysicsManager2D::GetAutoSyncTransforms()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->m_AutoSyncTransforms;
}

// The scene is taken from the root of the hierarchy. Without a Transform or a scene the handle is
// 0.
PhysicsSceneHandle2D PhysicsManager2D::GetPhysicsSceneHandle(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryTransform();
    const VuzadScene* sceneRecord = transform != nullptr ? transform->GetRoot().GetSceneInternal() : nullptr;
    return sceneRecord != nullptr ? sceneRecord->GetPhysics2DSceneHandle() : 0;
}

namespace
{
// The manager is looked up at call time, so the callback holds no pointer that could outlive it.
void ReleaseManagerScriptingObjects()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->ReleaseScriptingObjects();
}
}

// Can be called repeatedly: registrations and the default scene are each made only when missing.
void PhysicsManager2D::Initialize()
{
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(kFixedUpdateStep)] = &Physics2DFixedUpdate;
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(kPreUpdateStep)] = &Physics2DUpdate;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // The handles are registered together, so a negative position handle stands for all of them
    // being unregistered.
    if (m_PositionSystem < 0)
    {
        // Position, rotation, scale and animation have a system each, so that SyncTransforms can
        // tell from the mask what kind of change a Transform had.
        m_PositionSystem = dispatch.RegisterSystem("m_RigidbodyTransformChangeSystemHandle_T", TransformChangeDispatch::kTranslation);
        m_RotationSystem = dispatch.RegisterSystem("m_RigidbodyTransformChangeSystemHandle_R", TransformChangeDispatch::kRotation);
        m_ScaleSystem = dispatch.RegisterSystem("m_RigidbodyTransformChangeSystemHandle_S", TransformChangeDispatch::kScale);
        m_AnimationSystem = dispatch.RegisterSystem("m_RigidbodyTransformChangeSystemHandle_Anim", TransformChangeDispatch::kAnimatePhysics);
        // One system covers all three changes for colliders, because each leads to the same
        // question: do the shapes still fit?
        m_ColliderSystem =
            dispatch.RegisterSystem("m_ColliderTransformChangeSystemHandle_TRS",
                                    TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation | TransformChangeDispatch::kScale);
        // Parent changes arrive through callbacks, while the systems above collect changes until
        // they are asked for.
        m_HierarchySystem = GetTransformHierarchyChangeDispatch().RegisterSystem(
            "m_RigidbodyTransformChangeParentHierarchy", TransformHierarchyChangeDispatch::kParentChanged, &OnRigidbodyParentChanged);
        m_ColliderHierarchySystem = GetTransformHierarchyChangeDispatch().RegisterSystem(
            "m_ColliderTransformChangeParentHierarchy", TransformHierarchyChangeDispatch::kParentChanged, &OnColliderParentChanged);
    }
    if (!GlobalCallbacks::Get().beforeDomainUnload.IsRegistered(&ReleaseManagerScriptingObjects))
        GlobalCallbacks::Get().beforeDomainUnload.Register(&ReleaseManagerScriptingObjects);
    if (m_DefaultHandle == kInvalidPhysicsSceneHandle2D)
        m_DefaultHandle = CreatePhysicsScene();
}

void PhysicsManager2D::Cleanup()
{
    ReleaseScriptingObjects();
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&ReleaseManagerScriptingObjects);
    DestroyPhysicsScene(m_DefaultHandle);
    // Marks the default scene as missing, so a later Initialize creates a new one.
    m_DefaultHandle = kInvalidPhysicsSceneHandle2D;
    // Nothing was registered, so there is nothing to unregister.
    if (m_PositionSystem < 0)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (int32_t* system : {&m_PositionSystem, &m_RotationSystem, &m_ScaleSystem, &m_AnimationSystem, &m_ColliderSystem})
        dispatch.UnregisterSystem(*system);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(m_HierarchySystem);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(m_ColliderHierarchySystem);
}

void PhysicsManager2D::OnRigidbodyParentChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = GetTransformFromAccess(transforms[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        Rigidbody2D* rigidbody = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody2D>() : nullptr;
        if (rigidbody == nullptr)
            continue;
        // The parent body is found before the body is inserted into its scene again, so the
        // insertion sees the new parent.
        rigidbody->FindParentBody();
        if (PhysicsScene2D* scene = rigidbody->GetScene())
            scene->InsertBody(*rigidbody);
        // The stored pose dates from the old parent. Interpolation leaves the body alone until
        // StorePreviousPoses makes the pose valid again in the next simulation.
        rigidbody->GetMotionState().m_PreviousPoseValid = false;
    }
}

void PhysicsManager2D::OnColliderParentChanged(const TransformAccess* transforms, size_t count)
{
    ForEachComponentOfTransforms(transforms, count, [](Vuzad::Component& component) {
        Collider2D* collider = dynamic_cast<Collider2D*>(&component);
        if (collider == nullptr || !collider->GetEnabled())
            return;
        // No composite exists, so only the body decides.
        Rigidbody2D* old = collider->GetAttachedRigidbody(false);
        Rigidbody2D* found = FindRigidbody2DInParents(*collider->GetGameObject(), nullptr);
        // A collider moved within the same body's hierarchy keeps its attachment here; a change of
        // its pose relative to the body is handled by SyncColliderTransforms.
        if (old != found)
            collider->Reattach(old);
    });
}

// Rebuilds a collider only if its pose relative to its body, or the body's scale, differs from
// what its shapes were built for. If body and collider move together, say both by 3 in x, the
// relative pose is unchanged and the shapes stay.
void PhysicsManager2D::SyncColliderTransforms()
{
    if (m_ColliderSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    // Reading also clears the changes, so each is handled once. A disabled collider's change is
    // used up without effect.
    const size_t count = GetTransformChangeDispatch().GetAndClearChangedTransformsAndMasks(SystemBit(m_ColliderSystem), changed, masks);
    ForEachComponentOfTransforms(changed.data(), count, [](Vuzad::Component& component) {
        Collider2D* collider = dynamic_cast<Collider2D*>(&component);
        if (collider == nullptr || !collider->GetEnabled())
            return;
        Matrix4x4f relative;
        b2RigidBody* body = collider->ComputeBodyRelativePose(nullptr, relative);
        // The body's user data is its Rigidbody2D. A body without one has no Transform to ask, so
        // the scale falls back to 1.
        const Rigidbody2D* owner = body != nullptr ? static_cast<const Rigidbody2D*>(body->m_UserData) : nullptr;
        GameObject* ownerObject = owner != nullptr ? owner->GetGameObject() : nullptr;
        Transform* ownerTransform = ownerObject != nullptr ? ownerObject->QueryTransform() : nullptr;
        const Vector3f scale = ownerTransform != nullptr ? ownerTransform->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
        if (!collider->BuiltFor(relative, scale))
            collider->Reattach(nullptr);
    });
}

// Switches change tracking and parent tracking together, so a collider is never left with just one
// of them. Does nothing without a Transform or before the systems are registered.
void PhysicsManager2D::SetColliderInterest(Collider2D& collider, bool interested)
{
    GameObject* gameObject = collider.GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr || m_ColliderSystem < 0)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), m_ColliderSystem, interested);
    GetTransformHierarchyChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), m_ColliderHierarchySystem, interested);
}

void PhysicsManager2D::RegisterColliderTransform(Collider2D& collider)
{
    SetColliderInterest(collider, true);
}

void PhysicsManager2D::UnregisterColliderTransform(Collider2D& collider)
{
    SetColliderInterest(collider, false);
}

// Applies outside play mode, and not if the settings turn automatic simulation off. Missing
// settings count as automatic simulation being on.
void PhysicsManager2D::ClearContactsWhenNotPlaying(PhysicsSceneHandle2D handle)
{
    if (IsPlaying())
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings != nullptr && !settings->m_AutoSimulation)
        return;
    PhysicsScene2D* scene = GetPhysicsScene(handle);
    if (scene != nullptr && scene->GetWorld() != nullptr)
        scene->GetWorld()->m_Registry.DestroyAllContacts();
}

// The result is 0 before Initialize, which SyncTransforms uses as its sign to do nothing.
uint64_t PhysicsManager2D::RigidbodySystems() const
{
    return SystemBit(m_PositionSystem) | SystemBit(m_RotationSystem) | SystemBit(m_ScaleSystem) | SystemBit(m_AnimationSystem);
}

// The four change systems and the parent system follow the body's Transform as one set;
// SyncTransforms and OnRigidbodyParentChanged both depend on it.
void PhysicsManager2D::SetRigidbodyInterest(Rigidbody2D& body, bool interested)
{
    GameObject* gameObject = body.GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr || m_PositionSystem < 0)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (int32_t system : {m_PositionSystem, m_RotationSystem, m_ScaleSystem, m_AnimationSystem})
        dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), system, interested);
    GetTransformHierarchyChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), m_HierarchySystem, interested);
}

void PhysicsManager2D::RegisterRigidbodyTransform(Rigidbody2D& body)
{
    SetRigidbodyInterest(body, true);
}

void PhysicsManager2D::UnregisterRigidbodyTransform(Rigidbody2D& body)
{
    SetRigidbodyInterest(body, false);
}

// Called after this class has written Transforms itself. Otherwise the next SyncTransforms would
// take those writes for moves made from outside and reset poses and velocities. Real changes that
// are pending would be lost too, so callers run SyncTransforms before they write.
void PhysicsManager2D::DiscardTransformChanges()
{
    // The colliders under written bodies moved with them: nothing to rebuild.
    if (m_PositionSystem >= 0)
        GetTransformChangeDispatch().GetAndClearAnyChanged(RigidbodySystems() | SystemBit(m_ColliderSystem));
}

void PhysicsManager2D::SyncTransforms()
{
    const uint64_t systems = RigidbodySystems();
    // No systems are registered yet, so there are no changes to ask for.
    if (systems == 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    const size_t count = GetTransformChangeDispatch().GetAndClearChangedTransformsAndMasks(systems, changed, masks);
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = GetTransformFromAccess(changed[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        Rigidbody2D* rigidbody = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody2D>() : nullptr;
        b2RigidBody* body = rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
        if (body == nullptr)
            continue;
        // The mask says what changed. A change of scale or the animation bit alone doesn't move
        // the body, and the loop goes on to the next Transform.
        const bool translated = (masks[i] & SystemBit(m_PositionSystem)) != 0;
        const bool rotated = (masks[i] & SystemBit(m_RotationSystem)) != 0;
        // A static body is treated as moved directly even if the change came from animation.
        const bool animated = (masks[i] & SystemBit(m_AnimationSystem)) != 0 && body->m_Type != b2RigidBody::kStatic;
        if (!translated && !rotated)
            continue;
        Rigidbody2DMotionState& state = rigidbody->GetMotionState();
        const Vector3f position = transform->GetPosition();
        const Quaternionf rotation = transform->GetRotation();
        // For a body with m_Interpolate at 1, the position is compared with the pose last given to
        // the Transform. With x at 2, a Transform at 2.00005 counts as unmoved and one at 2.01 as
        // moved.
        bool moved = translated;
        // Writing an interpolated pose into the Transform does not teleport the body.
        if (moved && state.m_PreviousPoseValid && rigidbody->m_Interpolate == 1)
            moved = std::fabs(position.x - state.m_CurrentPose.position.x) > kInterpolatedMoveTolerance ||
                    std::fabs(position.y - state.m_CurrentPose.position.y) > kInterpolatedMoveTolerance;
        // Overwritten only after the comparison above, which needs the old value.
        state.m_CurrentPose = Pose2DRecord{position, rotation};
        const bool poseSet = rotated || moved;
        if (poseSet)
        {
            // The part that did not change is taken from the body, so a pure rotation keeps the
            // body's position and a pure move keeps its angle.
            const b2Vector newPosition = translated ? b2Vector(position.x, position.y) : body->m_Pose.p;
            const float newAngle = rotated ? AngleAboutZ(rotation) : body->m_Sweep.m_Angle;
            body->SetPose(newPosition, newAngle);
            rigidbody->RefreshColliders();
        }
        // An animated body keeps its stored poses and its velocity, so its interpolation runs on
        // across the change.
        if (animated)
            continue;
        // A body placed directly must not be blended from where it was before.
        if (poseSet)
            state.ResetPoses();
        // The same restore ends a move after each step; a position written from outside ends it
        // early.
        if (translated)
            state.RestoreVelocity();
        if (rotated)
            state.RestoreAngularVelocity();
    }
    // Colliders come after the bodies, so their shapes are checked once the bodies have taken
    // their new poses.
    SyncColliderTransforms();
}

// Must run before the step is written back, because WriteBackPose overwrites the written pose that
// is saved here as the start of the next blend.
void PhysicsManager2D::StorePreviousPoses(PhysicsScene2D& scene)
{
    for (int32_t depth = 0; depth < PhysicsScene2D::kDepthBucketCount; ++depth)
    {
        for (Rigidbody2D* rigidbody : scene.GetDepthBucket(depth))
        {
            // Bodies that are not simulated keep their state untouched.
            if (!rigidbody->m_Simulated)
                continue;
            Rigidbody2DMotionState& state = rigidbody->GetMotionState();
            if (rigidbody->m_Interpolate != 0)
            {
                state.m_PreviousPose = state.m_WrittenPose;
                state.m_PreviousPoseValid = true;
            }
            else
                state.m_PreviousPoseValid = false;
        }
    }
}

// Handles the default scene alone; other scenes show the poses of their last step.
void PhysicsManager2D::InterpolatePoses()
{
    PhysicsScene2D* scene = GetPhysicsScene(m_DefaultHandle);
    if (scene == nullptr || scene->IsEmpty() || scene->m_LastStep < kShortestStep)
        return;
    // Takes in outside changes first, since the discard at the end of this method would drop them.
    SyncTransforms();
    const TimeManager* time = GetTimeManagerPtr();
    const double elapsed = (time != nullptr ? time->GetCurTime() : 0.0) - scene->m_LastSimulateTime;
    // The share of the step that has passed, held between 0 and 1. With a step of 0.02 and 0.005
    // elapsed it is 0.25; after 0.03 it stays at 1.
    const float factor = std::min(1.0f, std::max(0.0f, float(elapsed / double(scene->m_LastStep))));
    for (int32_t depth = 0; depth < PhysicsScene2D::kDepthBucketCount; ++depth)
    {
        for (Rigidbody2D* rigidbody : scene->GetDepthBucket(depth))
        {
            Rigidbody2DMotionState& state = rigidbody->GetMotionState();
            b2RigidBody* body = rigidbody->GetBody();
            // Sleeping and static bodies are skipped, so their Transforms are not written each
            // frame.
            if (!state.m_PreviousPoseValid || !rigidbody->m_Simulated || body == nullptr || rigidbody->IsSleeping() ||
                rigidbody->m_Interpolate == 0 || body->m_Type == b2RigidBody::kStatic)
                continue;
            // A reference into the state: the pose computed below is also the one SyncTransforms
            // later compares the Transform with.
            Pose2DRecord& current = state.m_CurrentPose;
            const Pose2DRecord& previous = state.m_PreviousPose;
            const Pose2DRecord& written = state.m_WrittenPose;
            // Mode 1 blends between the last two poses and so shows the body slightly in the past.
            // Going from x = 1 to x = 2 with a factor of 0.25 gives 1.25.
            if (rigidbody->m_Interpolate == 1)
            {
                current.position.x = factor * written.position.x + (1.0f - factor) * previous.position.x;
                current.position.y = factor * written.position.y + (1.0f - factor) * previous.position.y;
                // The simulation works in x and y, so z is carried over instead of blended.
                current.position.z = previous.position.z;
                current.rotation = QuaternionSlerp(previous.rotation, written.rotation, factor);
            }
            else
            {
                // Other nonzero modes run ahead of the last pose by velocity. At a speed of 3 and
                // 0.01 elapsed, the body is shown 0.03 further on. The elapsed time is not clamped
                // here, unlike the factor above.
                const Vector2f velocity = rigidbody->GetVelocity();
                current.position.x = written.position.x + float(elapsed) * velocity.x;
                current.position.y = written.position.y + float(elapsed) * velocity.y;
                current.position.z = previous.position.z;
                const float degrees = rigidbody->GetAngularVelocityDegrees();
                current.rotation = written.rotation;
                if (std::fabs(degrees) > 1e-5f)
                {
                    // A quaternion holds half the turning angle. At 90 degrees per second and 0.02
                    // elapsed the turn is 1.8 degrees, so sine and cosine are taken of 0.9 degrees
                    // in radians.
                    const float half = 0.5f * float(elapsed) * degrees * kDegreesToRadians;
                    const Quaternionf turn(0.0f, 0.0f, std::sin(half), std::cos(half));
                    current.rotation = turn * written.rotation;
                }
            }
            GameObject* gameObject = rigidbody->GetGameObject();
            if (Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr)
                transform->SetPositionAndRotation(current.position, current.rotation);
        }
    }
    // The poses just written are for display and must not come back as moves of the bodies.
    DiscardTransformChanges();
}

void PhysicsManager2D::SimulateFixedStep()
{
    // With automatic simulation off, stepping is left to explicit Simulate calls. Without settings
    // it counts as on.
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings != nullptr && !settings->m_AutoSimulation)
        return;
    PhysicsScene2D* scene = GetPhysicsScene(m_DefaultHandle);
    if (scene != nullptr)
    {
        const TimeManager* time = GetTimeManagerPtr();
        Simulate(scene, time != nullptr ? time->GetFixedDeltaTime() : kDefaultFixedStep);
    }
}

// Returns false for a missing scene, a negative step and a call from within a running simulation.
// An empty scene returns true without stepping, even for a negative step, because that check comes
// first. Transforms are synced in each of these cases.
bool PhysicsManager2D::Simulate(PhysicsScene2D* scene, float timeStep)
{
    SyncTransforms();
    // A scene that does not exist did not simulate.
    if (scene == nullptr)
        return false;
    if (scene->IsEmpty())
        return true;
    // A step of 0 is let through and runs the whole sequence.
    if (timeStep < 0.0f)
    {
        DebugStringToFile("2D Physics Simulate(...) was called with a negative time.  This is not supported therefore the simulation was not run.",
                          kManagerUnit,
                          608,
                          kModeWarning);
        return false;
    }
    if (scene->m_Simulating)
    {
        DebugStringToFile(
            "2D Physics Simulate(...) was called from a physics callback.  This is not supported as it can cause many side effects therefore "
            "the simulation was not run.",
            kManagerUnit,
            616,
            kModeWarning);
        return false;
    }
    // Stays set until contacts are processed, because their messages can run code that calls
    // Simulate again.
    scene->m_Simulating = true;
    const TimeManager* time = GetTimeManagerPtr();
    // InterpolatePoses measures its elapsed time from this moment and divides it by the step
    // stored next.
    scene->m_LastSimulateTime = time != nullptr ? time->GetFixedCurrentTime() : 0.0;
    scene->m_LastStep = timeStep;
    StorePreviousPoses(*scene);
    const Physics2DSettings* settings = GetPhysics2DSettings();
    scene->Step(settings != nullptr ? settings->m_VelocityIterations : kDefaultVelocityIterations,
                settings != nullptr ? settings->m_PositionIterations : kDefaultPositionIterations,
                timeStep);
    WriteBackPoses(*scene);
    DiscardTransformChanges();
    // Runs before the contacts are processed, so joint break messages precede the collision and
    // trigger messages of the step.
    scene->CheckJointBreaks(timeStep);
    // Outside play mode the records are still processed, but no messages are sent.
    if (PhysicsContacts2D* contacts = scene->GetContacts())
        contacts->ProcessContacts(IsPlaying());
    scene->m_Simulating = false;
    return true;
}

void PhysicsManager2D::WriteBackPoses(PhysicsScene2D& scene)
{
    // Lower depths come first. Writing a Transform carries its children along, so a child written
    // later ends at its own body's pose.
    for (int32_t depth = 0; depth < PhysicsScene2D::kDepthBucketCount; ++depth)
    {
        for (Rigidbody2D* rigidbody : scene.GetDepthBucket(depth))
        {
            // May return early, for a sleeping body for instance; the velocities below are
            // restored regardless.
            WriteBackPose(*rigidbody, depth);
            // A move lasts one step.
            rigidbody->GetMotionState().RestoreVelocity();
            rigidbody->GetMotionState().RestoreAngularVelocity();
        }
    }
}

void PhysicsManager2D::WriteBackPose(Rigidbody2D& rigidbody, int32_t depth)
{
    b2RigidBody* body = rigidbody.GetBody();
    if (!rigidbody.m_Simulated || body == nullptr)
        return;
    Rigidbody2D* parent = rigidbody.GetParentBody();
    // A sleeping body hasn't moved, so its Transform is normally left alone. One with a parent
    // body, or a static one below depth 0, may have been carried along by a Transform above it,
    // and is written again to return to its own pose.
    if (parent == nullptr && !(depth > 0 && rigidbody.m_BodyType == Rigidbody2D::kStatic) && rigidbody.IsSleeping())
        return;
    GameObject* gameObject = rigidbody.GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    Rigidbody2DMotionState& state = rigidbody.GetMotionState();
    // Read first because the body supplies only x, y and the angle; z stays as the Transform has
    // it.
    Vector3f position = transform->GetPosition();
    Quaternionf rotation = transform->GetRotation();
    // A kinematic body under an awake body follows its Transform.
    if (rigidbody.m_BodyType == Rigidbody2D::kKinematic && parent != nullptr && !parent->IsSleeping())
    {
        body->SetPose(b2Vector(position.x, position.y), AngleAboutZ(rotation));
        // Woken so that a body placed by its parent's motion takes part in the next step.
        body->Wake();
        state.m_CurrentPose = Pose2DRecord{position, rotation};
        // Both poses are set to the followed one, so the next step's saved pose starts from where
        // the body really is.
        state.m_WrittenPose = state.m_CurrentPose;
        return;
    }
    // A NaN or infinite pose is reset before it is read, so it doesn't reach the Transform.
    if (!std::isfinite(body->m_Pose.p.x) || !std::isfinite(body->m_Pose.p.y) || !std::isfinite(body->m_Sweep.m_Angle))
        rigidbody.ResetInvalidPose();
    position.x = body->m_Pose.p.x;
    position.y = body->m_Pose.p.y;
    rotation = ComposeRotationAboutZ(rotation, body->m_Sweep.m_Angle);
    transform->SetPositionAndRotation(position, rotation);
    state.m_WrittenPose = Pose2DRecord{position, rotation};
    // The Transform now holds exactly this pose, which is what the next comparison in
    // SyncTransforms has to start from.
    state.m_CurrentPose = state.m_WrittenPose;
}

// Null when the object's handle is not in the table.
PhysicsScene2D* PhysicsManager2D::GetPhysicsSceneForObject(GameObject& gameObject)
{
    return GetPhysicsScene(GetPhysicsSceneHandle(gameObject));
}

PhysicsSceneHandle2D PhysicsManager2D::CreatePhysicsScene()
{
    // Handles count upwards and are not reused, so a handle kept after its scene is destroyed
    // finds nothing rather than a newer scene.
    const PhysicsSceneHandle2D handle = m_NextHandle++;
    // The table owns the scene; it is freed through DestroyPhysicsScene or the destructor.
    PhysicsScene2D* scene = VZ_NEW(PhysicsScene2D, m_Label)(m_Label, handle);
    scene->CreateWorld();
    m_Scenes.emplace(handle, scene);
    return handle;
}

void PhysicsManager2D::DestroyPhysicsScene(PhysicsSceneHandle2D handle)
{
    auto found = m_Scenes.find(handle);
    // An unknown handle is ignored, so a repeated Cleanup, which passes the invalid handle, does
    // no harm.
    if (found == m_Scenes.end())
        return;
    // The world goes first, while its scene still exists, and the table entry last, because the
    // iterator is needed until then.
    found->second->DestroyWorld();
    VZ_DELETE(found->second, m_Label);
    m_Scenes.erase(found);
}

// The pointer stays owned by the manager and is valid until that scene is destroyed. An unknown
// handle gives null.
PhysicsScene2D* PhysicsManager2D::GetPhysicsScene(PhysicsSceneHandle2D handle) const
{
    auto found = m_Scenes.find(handle);
    return found != m_Scenes.end() ? found->second : nullptr;
}

// Scenes with content keep their world. For the others the world object is replaced, so world
// pointers taken earlier are no longer valid, while scene pointers and handles are.
void PhysicsManager2D::RecreateEmptyWorlds()
{
    for (auto& entry : m_Scenes)
    {
        if (!entry.second->IsEmpty())
            continue;
        entry.second->DestroyWorld();
        entry.second->CreateWorld();
    }
}

// Reaches the worlds that exist now; a scene created later doesn't get the value from this call.
void PhysicsManager2D::SetGravity(const Vector2f& gravity)
{
    // Without any pull a sleeping body has no reason to move, so zero gravity wakes nobody.
    const bool pulls = gravity.x != 0.0f || gravity.y != 0.0f;
    for (auto& entry : m_Scenes)
    {
        b2PhysicsWorld* world = entry.second->GetWorld();
        if (world == nullptr)
            continue;
        world->m_Gravity = b2Vector(gravity.x, gravity.y);
        if (!pulls)
            continue;
        for (b2RigidBody* body = world->m_BodyList; body != nullptr; body = body->m_Next)
        {
            // Gravity doesn't act on static or kinematic bodies, nor on dynamic ones with a
            // gravity scale of 0, so they may sleep on.
            if (body->m_Type != b2RigidBody::kDynamic || body->m_GravityScale == 0.0f)
                continue;
            body->SetAwakeFlag(true);
            // The sleep timer restarts too, or a body with time already on it could fall asleep
            // again before it moves.
            body->m_SleepTime = 0.0f;
        }
    }
}

namespace
{
// An unchecked cast: whatever is installed as the interface must be a PhysicsManager2D. Null stays
// null.
PhysicsManager2D* AsManager(IPhysics2D* physics)
{
    return static_cast<PhysicsManager2D*>(physics);
}

// This and the next two callbacks look the manager up when called and do nothing if none is
// installed.
void OnSettingsClassInitialized()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->Initialize();
}

void OnSettingsClassCleanedUp()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->Cleanup();
}

void OnSettingsGravityLoaded(const Vector2f& gravity)
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->SetGravity(gravity);
}

// Filled by position, so the order has to match the members of the listener type.
constexpr Physics2DSettingsListener kSettingsListener{&OnSettingsClassInitialized, &OnSettingsClassCleanedUp, &OnSettingsGravityLoaded};
}

const Physics2DSettingsListener& GetPhysicsManager2DSettingsListener()
{
    return kSettingsListener;
}

PhysicsManager2D* GetPhysicsManager2D()
{
    return AsManager(GetIPhysics2D());
}

// Keeps a manager that is already installed. The new one is not initialized here; that happens
// when the settings class reports its own initialization through the listener.
void InitializePhysics2DModule()
{
    if (GetIPhysics2D() == nullptr)
        SetIPhysics2D(VZ_NEW(PhysicsManager2D, kMemPhysics2D)(kMemPhysics2D));
    Physics2DSettings::SetListener(&kSettingsListener);
}

void CleanupPhysics2DModule()
{
    // The listener goes first, so no settings event arrives during the teardown. The interface is
    // cleared before the delete, so a lookup can't return a manager that is being destroyed.
    Physics2DSettings::SetListener(nullptr);
    PhysicsManager2D* manager = GetPhysicsManager2D();
    SetIPhysics2D(nullptr);
    // The installed manager must have been allocated with this label, as InitializePhysics2DModule
    // does.
    VZ_DELETE(manager, kMemPhysics2D);
}

// Outside play mode nothing is stepped, but changed Transforms are still carried into the bodies.
void Physics2DFixedUpdate()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return;
    if (IsWorldPlaying())
        manager->SimulateFixedStep();
    else
        manager->SyncTransforms();
}

// Interpolation belongs to play mode, as no fixed steps run outside it that could be blended.
void Physics2DUpdate()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager != nullptr && IsWorldPlaying())
        manager->InterpolatePoses();
}
