#include "Modules/Physics2D/PhysicsManager2D.h"
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include <cmath>
#include "Runtime/SceneManager/VuzadScene.h"
#include "Runtime/Transform/Transform.h"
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
    for (auto& entry : m_Scenes)
        VZ_DELETE(entry.second, m_Label);
    m_Scenes.clear();
}

ScriptingObjectPtr PhysicsManager2D::ConvertCollision2DToManaged(void*)
{
    return ScriptingObjectPtr();
}

GameObject* PhysicsManager2D::Raycast(GameObject&, const Ray&, float, uint32_t)
{
    return nullptr;
}

void PhysicsManager2D::Initialize()
{
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(kFixedUpdateStep)] = &Physics2DFixedUpdate;
    if (m_DefaultHandle == kInvalidPhysicsSceneHandle2D)
        m_DefaultHandle = CreatePhysicsScene();
}

void PhysicsManager2D::Cleanup()
{
    DestroyPhysicsScene(m_DefaultHandle);
    m_DefaultHandle = kInvalidPhysicsSceneHandle2D;
}

void PhysicsManager2D::SimulateFixedStep()
{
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

bool PhysicsManager2D::Simulate(PhysicsScene2D* scene, float timeStep)
{
    // A scene that does not exist did not simulate.
    if (scene == nullptr)
        return false;
    if (scene->IsEmpty())
        return true;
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
    scene->m_Simulating = true;
    const TimeManager* time = GetTimeManagerPtr();
    scene->m_LastSimulateTime = time != nullptr ? time->GetFixedCurrentTime() : 0.0;
    scene->m_LastStep = timeStep;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    scene->Step(settings != nullptr ? settings->m_VelocityIterations : kDefaultVelocityIterations,
                settings != nullptr ? settings->m_PositionIterations : kDefaultPositionIterations,
                timeStep);
    WriteBackPoses(*scene);
    scene->m_Simulating = false;
    return true;
}

void PhysicsManager2D::WriteBackPoses(PhysicsScene2D& scene)
{
    for (int32_t depth = 0; depth < PhysicsScene2D::kDepthBucketCount; ++depth)
    {
        for (Rigidbody2D* rigidbody : scene.GetDepthBucket(depth))
        {
            b2RigidBody* body = rigidbody->GetBody();
            if (!rigidbody->m_Simulated || body == nullptr)
                continue;
            Rigidbody2D* parent = rigidbody->GetParentBody();
            if (parent == nullptr && !(depth > 0 && rigidbody->m_BodyType == Rigidbody2D::kStatic) && rigidbody->IsSleeping())
                continue;
            GameObject* gameObject = rigidbody->GetGameObject();
            Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
            if (transform == nullptr)
                continue;
            Rigidbody2DMotionState& state = rigidbody->GetMotionState();
            Vector3f position = transform->GetPosition();
            Quaternionf rotation = transform->GetRotation();
            // A kinematic body under an awake body follows its Transform.
            if (rigidbody->m_BodyType == Rigidbody2D::kKinematic && parent != nullptr && !parent->IsSleeping())
            {
                body->SetPose(b2Vector(position.x, position.y), AngleAboutZ(rotation));
                body->Wake();
                state.m_CurrentPose = Pose2DRecord{position, rotation};
                state.m_WrittenPose = state.m_CurrentPose;
                continue;
            }
            if (!std::isfinite(body->m_Pose.p.x) || !std::isfinite(body->m_Pose.p.y) || !std::isfinite(body->m_Sweep.m_Angle))
                rigidbody->ResetInvalidPose();
            position.x = body->m_Pose.p.x;
            position.y = body->m_Pose.p.y;
            rotation = ComposeRotationAboutZ(rotation, body->m_Sweep.m_Angle);
            transform->SetPositionAndRotation(position, rotation);
            state.m_WrittenPose = Pose2DRecord{position, rotation};
            state.m_CurrentPose = state.m_WrittenPose;
        }
    }
}

PhysicsScene2D* PhysicsManager2D::GetPhysicsSceneForObject(GameObject& gameObject) const
{
    Transform* transform = gameObject.QueryTransform();
    const VuzadScene* sceneRecord = transform != nullptr ? transform->GetRoot().GetSceneInternal() : nullptr;
    return GetPhysicsScene(sceneRecord != nullptr ? sceneRecord->GetPhysics2DSceneHandle() : 0);
}

PhysicsSceneHandle2D PhysicsManager2D::CreatePhysicsScene()
{
    const PhysicsSceneHandle2D handle = m_NextHandle++;
    PhysicsScene2D* scene = VZ_NEW(PhysicsScene2D, m_Label)(m_Label, handle);
    scene->CreateWorld();
    m_Scenes.emplace(handle, scene);
    return handle;
}

void PhysicsManager2D::DestroyPhysicsScene(PhysicsSceneHandle2D handle)
{
    auto found = m_Scenes.find(handle);
    if (found == m_Scenes.end())
        return;
    found->second->DestroyWorld();
    VZ_DELETE(found->second, m_Label);
    m_Scenes.erase(found);
}

PhysicsScene2D* PhysicsManager2D::GetPhysicsScene(PhysicsSceneHandle2D handle) const
{
    auto found = m_Scenes.find(handle);
    return found != m_Scenes.end() ? found->second : nullptr;
}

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

void PhysicsManager2D::SetGravity(const Vector2f& gravity)
{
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
            if (body->m_Type != b2RigidBody::kDynamic || body->m_GravityScale == 0.0f)
                continue;
            body->m_Flags |= b2RigidBody::kAwakeFlag;
            body->m_SleepTime = 0.0f;
        }
    }
}

namespace
{
PhysicsManager2D* AsManager(IPhysics2D* physics)
{
    return static_cast<PhysicsManager2D*>(physics);
}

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

void InitializePhysics2DModule()
{
    if (GetIPhysics2D() == nullptr)
        SetIPhysics2D(VZ_NEW(PhysicsManager2D, kMemPhysics2D)(kMemPhysics2D));
    Physics2DSettings::SetListener(&kSettingsListener);
}

void CleanupPhysics2DModule()
{
    Physics2DSettings::SetListener(nullptr);
    PhysicsManager2D* manager = GetPhysicsManager2D();
    SetIPhysics2D(nullptr);
    VZ_DELETE(manager, kMemPhysics2D);
}

void Physics2DFixedUpdate()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return;
    if (IsWorldPlaying())
        manager->SimulateFixedStep();
}
