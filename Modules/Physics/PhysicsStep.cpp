// The moving half of the physics manager: the fixed step of a scene (Transforms pushed into the
// kit, the kit stepped on the engine's jobs, poses written back parents first, messages sent), the
// Transform change systems that tell which bodies and colliders moved, and the interpolation and
// extrapolation of bodies between steps.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/Word.h"

// The step's refusals are reported as the manager's.
#define VZ_SOURCE_UNIT_OVERRIDE "Modules/Physics/PhysicsManager"

namespace
{
// The handles and the collider counts are the state the whole step shares. Registration fills in
// the handles, tracking marks which Transforms report to them, and SyncPhysicsTransforms collects
// the changes and pushes them into bodies first and colliders second. Whenever poses go the other
// way, from actors to Transforms, the change bits are thrown away afterwards; otherwise the next
// sync would take the written poses for moves made by the game. A handle of -1 means not
// registered.
struct ChangeSystems
{
    int32_t colliderScale = -1;
    int32_t colliderMove = -1;
    int32_t bodyTranslation = -1;
    int32_t bodyRotation = -1;
    int32_t bodyAnimation = -1;
    int32_t colliderHierarchy = -1;
    int32_t bodyHierarchy = -1;
    // Colliders per game object (instance ID), for the collider interests.
    std::unordered_map<int32_t, int32_t> colliderUsers;
};
ChangeSystems s_Systems;

// Turns a handle into its bit of the change mask: handle 3 gives 8. An unregistered system gives 0
// and so drops out of a combined mask, where a shift by -1 would be undefined. Handles must stay
// below 64.
uint64_t Bit(int32_t handle)
{
    return handle < 0 ? 0 : uint64_t(1) << handle;
}

// The animation system is left out, so ClearPhysicsChangeBits does not touch its pending changes.
uint64_t BodyAndColliderMoveSystems()
{
    return Bit(s_Systems.colliderScale) | Bit(s_Systems.colliderMove) | Bit(s_Systems.bodyTranslation) | Bit(s_Systems.bodyRotation);
}

// Writes the interest only where it differs from what the dispatch holds, so a repeated call
// changes nothing. Without a registered system or a hierarchy there is nothing to mark.
void SetHierarchyInterest(Transform& transform, int32_t handle, bool interested)
{
    if (handle < 0)
        return;
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    if (dispatch.IsSystemInterested(*access.hierarchy, int32_t(access.index), handle) != interested)
        dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), handle, interested);
}

// Re-parented Transforms: their colliders move to the body found now; a shape made anew keeps no
// pending move of the old place.
void CollidersReparented(const TransformAccess* transforms, size_t count)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = GetTransformFromAccess(transforms[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (gameObject == nullptr)
            continue;
        bool recreated = false;
        // An object can carry several colliders, and each has to look for its body again. The call
        // stands to the left of the || so that it still runs once recreated is true; the other way
        // round, colliders after the first recreated one would be skipped.
        for (const ComponentPair& pair : gameObject->GetComponentPairs())
            if (pair.component->Is<Collider>())
                recreated = static_cast<Collider*>(pair.component)->RecreateIfBodyChanged() || recreated;
        if (recreated)
            for (int32_t handle : {s_Systems.colliderScale, s_Systems.colliderMove})
                if (handle >= 0)
                    dispatch.GetAndClearChanged(*transforms[i].hierarchy, int32_t(transforms[i].index), handle);
    }
}

// Re-parented Transforms: their bodies look their parent bodies up again.
void BodiesReparented(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = GetTransformFromAccess(transforms[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (gameObject == nullptr)
            continue;
        for (const ComponentPair& pair : gameObject->GetComponentPairs())
            if (pair.component->Is<Rigidbody>())
                static_cast<Rigidbody*>(pair.component)->FindParentRigidbody(nullptr);
    }
}

void SetInterest(Transform& transform, int32_t handle, bool interested)
{
    if (handle < 0)
        return;
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (dispatch.IsSystemInterested(*access.hierarchy, int32_t(access.index), handle) != interested)
        dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), handle, interested);
}

// Setting a Transform marks it as changed for the systems interested in it. The step, the
// interpolation and the reset therefore all call ClearPhysicsChangeBits once their poses are
// written, and a new path that writes poses needs to do the same.
void WritePose(Transform& transform, const physx::PxTransform& pose)
{
    transform.SetPositionAndRotation(Vector3f(pose.p.x, pose.p.y, pose.p.z), Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
}

// Null for a body without a game object or an object without a Transform, so callers have to
// check.
Transform* TransformOf(Rigidbody& body)
{
    return body.GetGameObject() != nullptr ? body.GetGameObject()->QueryComponent<Transform>() : nullptr;
}

// A body without an actor counts as not awake. After a true result GetActor() can therefore be
// used without a null check.
bool ActorAwake(const Rigidbody& body)
{
    return body.GetActor() != nullptr && !body.GetActor()->isSleeping();
}

double FixedTimeNow()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedCurrentTime() : 0.0;
}

// The kit's step, waited for on the calling thread while it helps the job queue.
void StepKitScene(physx::PxScene& scene, float step)
{
    CompletionTask& completion = GetPhysicsModuleGlobals().completionTask;
    completion.Prepare(scene);
    if (!scene.simulate(step, &completion))
    {
        // The reference is dropped on this path too, so a step that never started does not leave
        // the completion task held.
        completion.removeReference();
        return;
    }
    completion.removeReference();
    // The calling thread runs queued jobs while it waits, because the kit's own work may be among
    // them. It yields when there is no job system or no job to take.
    while (!completion.IsDone())
        if (!JobSystemExists() || !GetJobQueue().ExecuteOneJob())
            Thread::Yield();
    // The kit's results become readable only after this call, so it must come before any pose or
    // velocity is read back.
    scene.fetchResults(true);
}

// Warns once when the body's actor left the step with a pose or velocity that is not finite, or a
// speed whose step distance passes the kit's range (the kit keeps such a body away from every
// other one), and again only after it could be simulated once more.
void ReportBodyOutOfRange(Rigidbody& body, float step)
{
    const physx::PxRigidDynamic& actor = *body.GetActor();
    // The linear velocity needs no finite check of its own: an infinite or NaN speed fails the
    // comparison. The speed is multiplied by the step because the limit is a distance, so the same
    // speed can pass with a short step and fail with a long one.
    const bool inRange = actor.getGlobalPose().isFinite() && actor.getAngularVelocity().isFinite() &&
                         actor.getLinearVelocity().magnitude() * step <= physx::PX_MAX_EXTENT;
    // Returns while the state is unchanged: in range and not reported, or out of range and already
    // reported. Only a change gets past here, and only the change to out of range warns.
    if (inRange == !body.IsOutOfRangeReported())
        return;
    body.SetOutOfRangeReported(!inRange);
    if (!inRange)
        WarningStringObject(Format("The Rigidbody of '%s' has a position, rotation or velocity too large to simulate: it touches no other "
                                   "body until it is given smaller values.",
                                   body.GetGameObject() != nullptr ? body.GetGameObject()->GetName() : "")
                                .c_str(),
                            body.GetInstanceID());
}

// Warns once when the kit's step left pairs of touching colliders out at its pair bound (a pile
// of colliders in one place), and again only after a step that left none out.
void ReportPairBound(PhysicsScene& scene, const physx::PxScene& kitScene)
{
    const bool leftOut = kitScene.getNbPairsLeftOut() > 0;
    if (leftOut == scene.IsPairBoundReported())
        return;
    scene.SetPairBoundReported(leftOut);
    if (leftOut)
        WarningString(Format("The physics scene has more than %u pairs of overlapping colliders: the step leaves the others out, and those "
                             "colliders pass through each other.",
                             kitScene.getMaxNbPairs())
                          .c_str());
}

// Sends "OnDidVelocityChange" with the body's velocity when its game object listens.
void SendVelocity(Rigidbody& body)
{
    GameObject* gameObject = body.GetGameObject();
    if (gameObject == nullptr || (gameObject->GetSupportedMessages() & kOnDidVelocityChange.GetSupportedMessageMask()) == 0)
        return;
    // The message data is given the address of this local, so it is valid only until SendVelocity
    // returns.
    const Vector3f velocity = body.GetVelocity();
    MessageData data(kOnDidVelocityChange.parameterType, static_cast<const void*>(&velocity));
    gameObject->SendMessage(kOnDidVelocityChange, data);
}

void PhysicsFixedUpdateStep()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    // Outside play nothing is simulated, but moved Transforms are still pushed in, so actors and
    // shapes follow them.
    if (!IsWorldPlaying())
    {
        SyncPhysicsTransforms();
        return;
    }
    TimeManager* time = GetTimeManagerPtr();
    // With auto simulation off, nothing is stepped or synced here; SimulatePhysicsScene does its
    // own sync when it is called directly.
    if (manager->m_AutoSimulation && time != nullptr)
        SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), time->GetFixedDeltaTime());
}

void PhysicsUpdateStep()
{
    if (IsWorldPlaying())
        InterpolatePhysicsBodies();
}

void PhysicsResetInterpolatedStep()
{
    TimeManager* time = GetTimeManagerPtr();
    if (!IsWorldPlaying() || time == nullptr)
        return;
    // Restores the actors' poses only in a frame whose time has reached the next fixed step. With
    // a fixed time of 1.00 and a step of 0.02, a frame at 1.021 restores them and one at 1.015
    // keeps the interpolated poses.
    if (time->GetFrameCurrentTime() >= time->GetFixedCurrentTime() + double(time->GetFixedDeltaTime()))
        ResetInterpolatedTransformPositions();
}
} // namespace

void RegisterPhysicsChangeSystems()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // A handle already held is kept, so calling this again does not register a system twice.
    if (s_Systems.colliderScale < 0)
        s_Systems.colliderScale = dispatch.RegisterSystem("gColliderChangeHandle_S", TransformChangeDispatch::kScale);
    if (s_Systems.colliderMove < 0)
        s_Systems.colliderMove =
            dispatch.RegisterSystem("gColliderChangeHandle_TR", TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation);
    if (s_Systems.bodyTranslation < 0)
        s_Systems.bodyTranslation = dispatch.RegisterSystem("gBodyChangeHandleT", TransformChangeDispatch::kTranslation);
    if (s_Systems.bodyRotation < 0)
        s_Systems.bodyRotation = dispatch.RegisterSystem("gBodyChangeHandleR", TransformChangeDispatch::kRotation);
    if (s_Systems.bodyAnimation < 0)
        s_Systems.bodyAnimation = dispatch.RegisterSystem("gBodyPhysisAnimationHandle", TransformChangeDispatch::kAnimatePhysics);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    if (s_Systems.colliderHierarchy < 0)
        s_Systems.colliderHierarchy =
            hierarchy.RegisterSystem("gColliderHierarchyChangeHandle", TransformHierarchyChangeDispatch::kParentChanged, &CollidersReparented);
    if (s_Systems.bodyHierarchy < 0)
        s_Systems.bodyHierarchy =
            hierarchy.RegisterSystem("gRigidbodyHierarchyChangeHandle", TransformHierarchyChangeDispatch::kParentChanged, &BodiesReparented);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.stepFunctions[FindPlayerLoopStep("FixedUpdate/PhysicsFixedUpdate")] = &PhysicsFixedUpdateStep;
    loop.stepFunctions[FindPlayerLoopStep("PreUpdate/PhysicsUpdate")] = &PhysicsUpdateStep;
    loop.stepFunctions[FindPlayerLoopStep("EarlyUpdate/PhysicsResetInterpolatedTransformPosition")] = &PhysicsResetInterpolatedStep;
}

void UnregisterPhysicsChangeSystems()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (int32_t* handle :
         {&s_Systems.colliderScale, &s_Systems.colliderMove, &s_Systems.bodyTranslation, &s_Systems.bodyRotation, &s_Systems.bodyAnimation})
        dispatch.UnregisterSystem(*handle);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(s_Systems.colliderHierarchy);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(s_Systems.bodyHierarchy);
    s_Systems.colliderUsers.clear();
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    for (const char* step : {"FixedUpdate/PhysicsFixedUpdate", "PreUpdate/PhysicsUpdate", "EarlyUpdate/PhysicsResetInterpolatedTransformPosition"})
        loop.stepFunctions[FindPlayerLoopStep(step)] = nullptr;
}

// Unlike the colliders' tracking this keeps no count: the latest call decides for the whole
// Transform.
void UpdateBodyTransformTracking(Rigidbody& body, bool on)
{
    if (Transform* transform = TransformOf(body))
    {
        for (int32_t handle : {s_Systems.bodyTranslation, s_Systems.bodyRotation, s_Systems.bodyAnimation})
            SetInterest(*transform, handle, on);
        SetHierarchyInterest(*transform, s_Systems.bodyHierarchy, on);
    }
}

// Interest belongs to the Transform while several colliders can share it, so users are counted per
// game object. With two colliders, the first add sets the count to 1 and turns interest on, and
// the second only makes it 2. The first removal brings it back to 1, and the second erases the
// entry and turns interest off. Adds and removals must therefore come in pairs; a removal without
// an entry does nothing.
void UpdateColliderTransformTracking(Collider& collider, bool add)
{
    GameObject* gameObject = collider.GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    const int32_t key = gameObject->GetInstanceID();
    auto found = s_Systems.colliderUsers.find(key);
    if (add)
    {
        if (found != s_Systems.colliderUsers.end())
        {
            ++found->second;
            return;
        }
        s_Systems.colliderUsers[key] = 1;
    }
    else
    {
        if (found == s_Systems.colliderUsers.end())
            return;
        if (found->second > 1)
        {
            --found->second;
            return;
        }
        s_Systems.colliderUsers.erase(found);
    }
    SetInterest(*transform, s_Systems.colliderScale, add);
    SetInterest(*transform, s_Systems.colliderMove, add);
    SetHierarchyInterest(*transform, s_Systems.colliderHierarchy, add);
}

// Fetching clears the bits as a side effect, and the fetched lists are thrown away. Real moves
// still pending at that moment are lost too, so callers sync before they write poses.
void ClearPhysicsChangeBits()
{
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> bits(kMemTempAlloc);
    GetTransformChangeDispatch().GetAndClearChangedTransformsAndMasks(BodyAndColliderMoveSystems(), changed, bits);
}

void SyncPhysicsTransforms()
{
    if (GetDynamicsSDK() == nullptr)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> bits(kMemTempAlloc);
    const uint64_t translation = Bit(s_Systems.bodyTranslation), rotation = Bit(s_Systems.bodyRotation), animation = Bit(s_Systems.bodyAnimation);
    // The three body systems are fetched together, so one entry tells whether a Transform moved,
    // turned or was animated. The colliders' systems keep their bits for the second pass.
    dispatch.GetAndClearChangedTransformsAndMasks(translation | rotation | animation, changed, bits);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        Transform* transform = GetTransformFromAccess(changed[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        Rigidbody* body = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody>() : nullptr;
        if (body == nullptr)
            continue;
        // An animated kinematic body only gets its target; every other body is teleported.
        const bool applyNow = (bits[i] & animation) == 0 || !body->GetIsKinematic();
        // A Transform that both moved and turned is passed on as one pose instead of two separate
        // changes. An entry with only the animation bit matches no branch and changes nothing.
        const bool moved = (bits[i] & translation) != 0, turned = (bits[i] & rotation) != 0;
        if (moved && turned)
            body->SetPoseFromTransform(applyNow);
        else if (moved)
            body->SetPosition(transform->GetPosition(), applyNow, true);
        else if (turned)
            body->SetRotation(transform->GetRotation(), applyNow, true);
    }
    changed.clear();
    bits.clear();
    const uint64_t scale = Bit(s_Systems.colliderScale), move = Bit(s_Systems.colliderMove);
    dispatch.GetAndClearChangedTransformsAndMasks(scale | move, changed, bits);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        Transform* transform = GetTransformFromAccess(changed[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (gameObject == nullptr)
            continue;
        // All colliders of the object share its Transform, so each one is told of the same move
        // and scale.
        for (const ComponentPair& pair : gameObject->GetComponentPairs())
            if (pair.component->Is<Collider>())
                static_cast<Collider*>(pair.component)->TransformChangedDispatch((bits[i] & move) != 0, (bits[i] & scale) != 0, false);
    }
}

void AutoSyncPhysicsTransforms()
{
    // The setting governs only this call; the step and the interpolation sync whether it is on or
    // off.
    if (PhysicsManager* manager = GetPhysicsManagerPtr(); manager != nullptr && manager->m_AutoSyncTransforms)
        SyncPhysicsTransforms();
}

void WriteBackBodyPoses(PhysicsScene& scene)
{
    // Parents before children, so that a child's world pose is written over its parent's new one.
    for (int32_t depth = 0; depth < PhysicsScene::kDepthListCount; ++depth)
    {
        const PhysicsBodyNode& list = scene.GetDepthList(depth);
        // The list is circular and its head is no body, so the walk ends when it is back at the
        // head. An empty list ends at once.
        for (const PhysicsBodyNode* link = list.next; link != &list; link = link->next)
        {
            Rigidbody& body = *static_cast<Rigidbody*>(link->body);
            Transform* transform = TransformOf(body);
            if (transform == nullptr || body.GetActor() == nullptr)
                continue;
            // A sleeping body has not moved, but an awake parent body has just carried its
            // Transform along. Writing the actor's pose again puts the child back where the
            // simulation has it.
            if (!ActorAwake(body) && !(body.GetParentRigidbody() != nullptr && ActorAwake(*body.GetParentRigidbody())))
                continue;
            // Here the Transform leads: its pose goes into the actor, and the actor's pose is not
            // written back. The body is also left out of the constraints, the range report and the
            // velocity message.
            if (body.GetIsKinematic() && body.IsKinematicTargetPending())
            {
                body.SetPoseFromTransform(true);
                continue;
            }
            // Constraints come before the pose is read, so the Transform and the velocity message
            // get the constrained state.
            if (body.GetConstraints() != 0)
                body.ApplyConstraints();
            ReportBodyOutOfRange(body, scene.GetLastStepLength());
            WritePose(*transform, body.GetActor()->getGlobalPose());
            SendVelocity(body);
        }
    }
}

bool SimulatePhysicsScene(PhysicsSceneHandle handle, float step)
{
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(handle);
    if (scene == nullptr)
    {
        WarningString("Physics.Simulate(...) was called with an invalid scene handle therefore the simulation was not run.");
        return false;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative steps.
    if (!(step > 0.0f))
    {
        WarningString("Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.");
        return false;
    }
    // Events are dispatched before EndSimulation, so a script that asks for a step from its
    // callback is stopped here instead of starting a step inside the running one.
    if (scene->IsSimulating())
    {
        WarningString("Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many side effects "
                      "therefore the simulation was not run.");
        return false;
    }
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ReportPendingColliderWarnings();
    physx::PxScene* kitScene = scene->GetKitScene();
    if (GetDynamicsSDK() == nullptr || kitScene == nullptr)
        return false;
    // Moves made since the last sync have to reach the actors before the kit runs; after the step
    // the written poses would overwrite them.
    SyncPhysicsTransforms();
    CompletePhysicsPendingJobs();
    // An empty scene is not stepped and reports nothing.
    if (scene->IsKitSceneEmpty())
        return false;

    // The poses the interpolation starts from.
    for (const PhysicsBodyNode* link = scene->GetInterpolationList().next; link != &scene->GetInterpolationList(); link = link->next)
    {
        // The cast holds only while the list link lies at the very start of the interpolation
        // node, so nothing may be put in front of it.
        PhysicsInterpolationNode& node = *reinterpret_cast<PhysicsInterpolationNode*>(const_cast<PhysicsBodyNode*>(link));
        Rigidbody& body = *static_cast<Rigidbody*>(node.body);
        // Makes the body eligible for interpolation again, since InterpolatePhysicsBody skips a
        // node while reset is set.
        node.reset = 0;
        // Only mode 1 blends from an old pose. Mode 2 starts from the actor's current pose and
        // needs nothing saved.
        if (body.GetInterpolation() == 1 && body.GetActor() != nullptr)
        {
            const physx::PxTransform pose = body.GetActor()->getGlobalPose();
            node.position = pose.p;
            node.rotation = pose.q;
        }
    }
    // The time and length given here are what InterpolatePhysicsBodies later measures its progress
    // against.
    scene->BeginSimulation(FixedTimeNow(), step);
    StepKitScene(*kitScene, step);
    ReportPairBound(*scene, *kitScene);

    // The order matters: poses are written first so that callbacks see the Transforms after the
    // step, and the bits are cleared before the events so that moves made by the callbacks stay
    // pending for the next sync.
    WriteBackBodyPoses(*scene);
    ClearPhysicsChangeBits();
    scene->DispatchSimulationEvents();
    scene->EndSimulation();
    return true;
}

void InterpolatePhysicsBodies()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle());
    if (manager == nullptr || !manager->GetInterpolationEnabled() || scene == nullptr || !scene->GetInterpolationList().IsLinked())
        return;
    // Moves made by scripts are pushed into the actors first; the interpolated poses and the
    // clearing at the end would otherwise wipe them out.
    SyncPhysicsTransforms();
    TimeManager* time = GetTimeManagerPtr();
    const double elapsed = (time != nullptr ? time->GetCurTime() : 0.0) - scene->GetLastSimulationTime();
    const float length = scene->GetLastStepLength();
    // The share of the last step that has passed: 0.005 seconds into a step of 0.02 gives 0.25.
    // The result is held between 0 and 1, and without a step length it is 1, the actor's current
    // pose. The elapsed time itself stays unclamped for extrapolation.
    float t = length > 0.0f ? float(elapsed / double(length)) : 1.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    struct Entry
    {
        PhysicsInterpolationNode* node;
        int32_t depth;
    };
    dynamic_array<Entry> entries(kMemTempAlloc);
    for (const PhysicsBodyNode* link = scene->GetInterpolationList().next; link != &scene->GetInterpolationList(); link = link->next)
    {
        PhysicsInterpolationNode* node = reinterpret_cast<PhysicsInterpolationNode*>(const_cast<PhysicsBodyNode*>(link));
        Transform* transform = TransformOf(*static_cast<Rigidbody*>(node->body));
        entries.push_back(Entry{node, transform != nullptr ? transform->GetDepth() : 0});
    }
    // World poses are written, so a parent has to come before its children or its own move would
    // carry them off again. The stable sort keeps the list's order among equal depths.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
    for (const Entry& entry : entries)
        InterpolatePhysicsBody(*entry.node, t, float(elapsed));
    ClearPhysicsChangeBits();
}

void InterpolatePhysicsBody(PhysicsInterpolationNode& node, float t, float elapsed)
{
    Rigidbody& body = *static_cast<Rigidbody*>(node.body);
    Transform* transform = TransformOf(body);
    // A node marked reset has no valid starting pose until the next step saves one, so its
    // Transform is left as it is.
    if (node.reset != 0 || transform == nullptr || !ActorAwake(body))
        return;
    const physx::PxTransform pose = body.GetActor()->getGlobalPose();
    physx::PxVec3 position;
    physx::PxQuat rotation;
    if (body.GetInterpolation() == 1)
    {
        // Blends from the pose before the step to the one after it: from x = 2 to x = 4 with t =
        // 0.25 gives 2.5. The body is thus shown up to one step behind the simulation.
        position = node.position * (1.0f - t) + pose.p * t;
        const Quaternionf turned = QuaternionSlerp(
            Quaternionf(node.rotation.x, node.rotation.y, node.rotation.z, node.rotation.w), Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w), t);
        rotation = physx::PxQuat(turned.x, turned.y, turned.z, turned.w);
    }
    else if (body.GetInterpolation() == 2)
    {
        const physx::PxVec3 velocity = body.GetActor()->getLinearVelocity();
        const physx::PxVec3 angular = body.GetActor()->getAngularVelocity();
        // Carries the current pose forward at constant velocity: 3 units a second over 0.01
        // seconds adds 0.03. Collisions on the way are not considered, and the next step sets the
        // true pose.
        position = pose.p + velocity * elapsed;
        physx::PxQuat delta;
        const float speed = angular.magnitude();
        // The axis is found by dividing by the speed, so a body that hardly turns is kept out of
        // the division.
        if (speed > 1e-5f)
        {
            // A quaternion holds half the angle: 2 radians a second over 0.01 seconds turn by
            // 0.02, so half is 0.01. Scaling the angular velocity by sin(half) / speed makes it a
            // unit axis times the sine in one step.
            const float half = speed * elapsed * 0.5f;
            const physx::PxVec3 axis = angular * (std::sin(half) / speed);
            delta = physx::PxQuat(axis.x, axis.y, axis.z, std::cos(half));
            delta = delta.magnitude() < 1e-5f ? physx::PxQuat() : delta.getNormalized();
        }
        // The angular velocity is given in world axes, so the turn is multiplied on the left of
        // the pose's rotation.
        rotation = delta * pose.q;
    }
    else
        return;
    WritePose(*transform, physx::PxTransform(position, rotation));
}

void ResetInterpolatedTransformPositions()
{
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle());
    if (scene == nullptr)
        return;
    for (const PhysicsBodyNode* link = scene->GetInterpolationList().next; link != &scene->GetInterpolationList(); link = link->next)
    {
        const PhysicsInterpolationNode& node = *reinterpret_cast<const PhysicsInterpolationNode*>(link);
        Rigidbody& body = *static_cast<Rigidbody*>(node.body);
        // Puts the simulated pose back in place of the interpolated one, so that scripts in the
        // coming fixed step read where the body really is. A sleeping body is passed over.
        if (Transform* transform = TransformOf(body); transform != nullptr && ActorAwake(body))
            WritePose(*transform, body.GetActor()->getGlobalPose());
    }
    // Without this the next sync would teleport each body to the pose just copied from it.
    ClearPhysicsChangeBits();
}
