/*
 * Holds the physics settings, hands them to the kit's scenes, and governs the lifetime of the kit
 * itself. Initialization builds the foundation, the physics object, a first material and the
 * default scene, in that order, and cleanup takes them down from the scenes back to the
 * foundation. Scenes live in the module globals and are reached by handle, so the scene functions
 * need no manager object. The manager also collects collider warnings and job fences, which are
 * held until someone asks for them to be reported or completed.
 */
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysXRaycast.h"
#include "Modules/Physics/CollisionMeshCache.h"
#include <algorithm>
#include <cfloat>
#include "Modules/Physics/PhysicsScriptingCollision.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/SceneManager/VuzadScene.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"

VZ_DEFINE_OBJECT_CLASS(PhysicsManager)
VZ_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

PhysicsManager::PhysicsManager(MemLabelId label)
    : GlobalGameManager(label)
{
    // The settings get their defaults even without a kit; the material and interpolation steps
    // below need one.
    SetDefaults(true);
    m_KitMessages = true;
    if (GetDynamicsSDK() != nullptr)
    {
        RefreshDefaultMaterial();
        m_InterpolationEnabled = true;
        m_ClothGravity = Vector3f(0.0f, -9.81f, 0.0f);
    }
}

// The flag decides whether the default maximum angular speed is touched. The constructor passes
// true to give it a first value, while Reset passes false and so leaves the current one alone.
void PhysicsManager::SetDefaults(bool withMaxAngularSpeed)
{
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_DefaultMaterial = PPtr<Object>();
    m_BounceThreshold = 2.0f;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_QueriesHitBackfaces = false;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_ClothInterCollisionDistance = 0.1f;
    m_ClothInterCollisionStiffness = 0.2f;
    m_ContactsGeneration = 1;
    // Cleared first so that the resize fills each row, not just newly added ones. A row of all
    // ones means that layer collides with every layer.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    m_AutoSimulation = true;
    m_AutoSyncTransforms = false;
    m_ReuseCollisionCallbacks = false;
    m_ClothInterCollisionSettingsToggle = false;
    m_ClothGravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_ContactPairsMode = 0;
    m_BroadphaseType = 0;
    m_WorldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(250.0f, 250.0f, 250.0f));
    m_WorldSubdivisions = 8;
    m_FrictionType = 0;
    m_EnableEnhancedDeterminism = false;
    m_EnableUnifiedHeightmaps = true;
    if (withMaxAngularSpeed)
        m_DefaultMaxAngularSpeed = 50.0f;
}

void PhysicsManager::Reset()
{
    Super::Reset();
    // Without the kit the settings keep their present values instead of going back to the
    // defaults.
    if (GetDynamicsSDK() == nullptr)
        return;
    SetDefaults(false);
    RefreshDefaultMaterial();
}

void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetDynamicsSDK() == nullptr)
        return;
    // Loaded gravity and bounce threshold must be pushed into scenes that already exist, since
    // those hold their own copies. Entries without a kit scene are passed over.
    for (auto& entry : GetPhysicsModuleGlobals().scenes)
        if (physx::PxScene* scene = entry.second->GetKitScene())
        {
            scene->setGravity(physx::PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
            scene->setBounceThresholdVelocity(m_BounceThreshold);
        }
    if (GetManagerPtrFromTable(kPhysicsManagerSlot) != nullptr)
        RefreshDefaultMaterial();
}

bool PhysicsManager::GetIgnoreCollision(int32_t layerA, int32_t layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        VZ_REPORT(kModeError, "layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    // A stored matrix may have fewer rows than there are layers; a layer without a row ignores
    // nothing.
    if (size_t(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    // A cleared bit means "ignore". For layers 3 and 5 the mask is 1 << 5 = 32: a row 3 of
    // 0xFFFFFFDF has that bit clear and gives true, while 0xFFFFFFFF gives false. Only layerA's
    // row is read.
    return (m_LayerCollisionMatrix[size_t(layerA)] & (1u << layerB)) == 0;
}

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (GetDynamicsSDK() == nullptr)
        return;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // The old offset then stays.
    if (!(value > 0.0f))
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = value;
}

// Keeps the newest warning at the front and holds one entry per collider and message. Queuing A, B
// and then A again leaves A, B, not three entries; the repeated entry keeps the warning flag it
// was first queued with.
void PhysicsManager::QueueColliderWarning(const char* message, Object& collider, bool warning)
{
    for (auto entry = m_PendingWarnings.begin(); entry != m_PendingWarnings.end(); ++entry)
        if (entry->collider == collider.GetInstanceID() && entry->message == message)
        {
            // Copied before the erase, which destroys the entry and invalidates the iterator.
            // Returning right after the insert keeps the loop from using it again.
            PendingWarning moved = *entry;
            m_PendingWarnings.erase(entry);
            m_PendingWarnings.insert(m_PendingWarnings.begin(), moved);
            return;
        }
    m_PendingWarnings.insert(m_PendingWarnings.begin(), PendingWarning{core::string(message), collider.GetInstanceID(), warning});
}

void PhysicsManager::ForgetColliderWarnings(const Object& collider)
{
    // Matches by instance ID and drops the collider's entries whatever their message, so nothing
    // is reported for it later. The order of the others is unchanged.
    m_PendingWarnings.erase(std::remove_if(m_PendingWarnings.begin(),
                                           m_PendingWarnings.end(),
                                           [&](const PendingWarning& entry) { return entry.collider == collider.GetInstanceID(); }),
                            m_PendingWarnings.end());
}

void PhysicsManager::ReportPendingColliderWarnings()
{
    std::vector<PendingWarning> pending;
    // The member list is emptied before logging, so each entry is reported once, and a warning
    // queued meanwhile waits for the next call.
    pending.swap(m_PendingWarnings);
    for (const PendingWarning& entry : pending)
    {
        core::string text = entry.message;
        Object* collider = FindRegisteredObject(entry.collider);
        // The path is worked out now, not when the warning was queued, so it shows where the
        // collider sits at report time. A collider destroyed since is not found by its ID, and the
        // message goes out without a path.
        const core::string where = collider != nullptr && collider->Is<Vuzad::Component>()
                                       ? FormatSceneHierarchyPath(static_cast<Vuzad::Component*>(collider)->GetGameObject())
                                       : core::string();
        if (!text.empty() && !where.empty())
            text += " ";
        text += where;
        LogMessageOnce(text.c_str(), entry.warning ? kModeWarning : kModeError, entry.collider);
    }
}

void PhysicsManager::ReportStoredReadProblem(physics_detail::StoredReadProblem problem) const
{
    const char* what =
        problem == physics_detail::StoredReadProblem::kTruncated ? "its stored data ends early" : "a setting is stored with another type";
    const char* name = GetName();
    VZ_REPORT_OBJECT(kModeError,
                     GetInstanceID(),
                     "The physics settings '%s' could not be read completely (%s); the rest keeps its values.",
                     name != nullptr && name[0] != '\0' ? name : GetClassType()->className,
                     what);
}

void PhysicsManager::RefreshDefaultMaterial()
{
    physx::PxPhysics* physics = GetDynamicsSDK();
    if (physics == nullptr)
        return;
    physx::PxMaterial* kitDefault = nullptr;
    // Asks for at most one material. A result of 0 means the kit has none yet, so one is created
    // with the same values that are set below.
    if (physics->getMaterials(&kitDefault, 1) == 0)
        kitDefault = physics->createMaterial(0.6f, 0.6f, 0.0f);
    if (kitDefault == nullptr)
        return;
    // No material class is stored yet: the default material names none, and the kit's serves.
    kitDefault->setDynamicFriction(0.6f);
    // Set again even on a material that already existed, so changes made to it elsewhere are
    // undone.
    kitDefault->setStaticFriction(0.6f);
    kitDefault->setRestitution(0.0f);
}

PhysicsSceneHandle PhysicsManager::CreatePhysicsScene()
{
    PhysicsModuleGlobals& globals = GetPhysicsModuleGlobals();
    // Handles come from a running counter, so releasing a scene does not free its number for the
    // next one, and an old handle does not lead to a newer scene.
    const PhysicsSceneHandle handle = globals.nextSceneHandle++;
    PhysicsScene* scene = VZ_NEW(PhysicsScene, kMemPhysics)(handle);
    scene->CreateKitScene();
    globals.scenes[handle] = scene;
    return handle;
}

void PhysicsManager::ReleasePhysicsScene(PhysicsSceneHandle handle)
{
    PhysicsModuleGlobals& globals = GetPhysicsModuleGlobals();
    auto found = globals.scenes.find(handle);
    if (found == globals.scenes.end())
        return;
    // The pointer is taken before the erase makes the iterator invalid. The scene leaves the table
    // before it is torn down, so a lookup during the release finds nothing. An unknown handle is
    // ignored.
    PhysicsScene* scene = found->second;
    globals.scenes.erase(found);
    scene->ReleaseKitScene();
    VZ_DELETE(scene, kMemPhysics);
}

PhysicsScene* PhysicsManager::GetPhysicsScene(PhysicsSceneHandle handle)
{
    PhysicsModuleGlobals& globals = GetPhysicsModuleGlobals();
    auto found = globals.scenes.find(handle);
    return found == globals.scenes.end() ? nullptr : found->second;
}

PhysicsSceneHandle PhysicsManager::GetPhysicsSceneHandleForGameObject(GameObject& gameObject)
{
    // An object without a transform, or whose transform has no root scene, belongs to the default
    // physics scene.
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        if (VuzadScene* scene = transform->GetRootScene())
            return scene->GetPhysicsSceneHandle();
    return GetDefaultPhysicsSceneHandle();
}

PhysicsScene* PhysicsManager::GetPhysicsSceneForGameObject(GameObject& gameObject)
{
    return GetPhysicsScene(GetPhysicsSceneHandleForGameObject(gameObject));
}

void PhysicsManager::RecreateEmptyPhysicsScenes()
{
    if (GetDynamicsSDK() == nullptr)
        return;
    for (auto& entry : GetPhysicsModuleGlobals().scenes)
        if (entry.second->IsKitSceneEmpty())
        {
            // Only the kit scene is replaced; the PhysicsScene object and its handle stay the
            // same, so both remain usable. Kit scene pointers taken earlier do not.
            entry.second->ReleaseKitScene();
            entry.second->CreateKitScene();
        }
}

void PhysicsManager::InitializeClass()
{
    // Data stored under the older field names is read into the present members; removing a line
    // would leave such values at their defaults.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldRename("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");
    InstallPhysXRaycast();
    PhysXGlobals& kit = GetPhysXGlobals();
    // The null tests here and below let initialization run again without creating a second
    // foundation, physics object or default scene.
    if (kit.foundation == nullptr)
        kit.foundation = PxCreateFoundation(physx::PX_FOUNDATION_VERSION, kit.allocator, kit.errorStream);
    if (kit.foundation == nullptr)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    // This kit has no visual debugger: nothing to announce or connect.
    kit.foundation->setErrorLevel(
        physx::PxErrorCode::Enum(physx::PxErrorCode::eMASK_ALL & ~(physx::PxErrorCode::eDEBUG_WARNING | physx::PxErrorCode::ePERF_WARNING)));
    // The scale is given to the physics object at creation, so a change here has no effect on one
    // that already exists.
    physx::PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    if (kit.physics == nullptr)
        kit.physics = PxCreatePhysics(physx::PX_PHYSICS_VERSION, *kit.foundation, scale, false, nullptr);
    if (kit.physics == nullptr)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    // The kit's first material serves every shape without one.
    physx::PxMaterial* first = nullptr;
    if (kit.physics->getMaterials(&first, 1) == 0)
        kit.physics->createMaterial(0.6f, 0.6f, 0.0f);
    PhysicsModuleGlobals& globals = GetPhysicsModuleGlobals();
    if (globals.defaultSceneHandle == kInvalidPhysicsSceneHandle)
        globals.defaultSceneHandle = CreatePhysicsScene();
    RegisterPhysicsChangeSystems();
    // Scenes left empty by an unload get a fresh kit scene.
    GlobalCallbacks::EventArray& unloaded = GlobalCallbacks::Get().levelObjectsUnloaded;
    // The registration test keeps a repeated initialization from adding the callback twice, as
    // CleanupClass does not take it out.
    if (!unloaded.IsRegistered(&PhysicsManager::RecreateEmptyPhysicsScenes))
        unloaded.Register(&PhysicsManager::RecreateEmptyPhysicsScenes);
    // The reused managed collision goes before the scripting domain does.
    GlobalCallbacks::EventArray& domainUnload = GlobalCallbacks::Get().beforeDomainUnload;
    if (!domainUnload.IsRegistered(&ReleaseReusedScriptingCollision))
        domainUnload.Register(&ReleaseReusedScriptingCollision);
    // Set last, so an early return on a failed kit leaves the module marked as not initialized.
    globals.initialized = true;
}

void PhysicsManager::CleanupClass()
{
    PhysicsModuleGlobals& globals = GetPhysicsModuleGlobals();
    // Cleared before anything is released, so the flag does not read true while the kit is half
    // gone.
    globals.initialized = false;
    UninstallPhysXRaycast();
    PhysXGlobals& kit = GetPhysXGlobals();
    if (kit.physics == nullptr)
        return;
    UnregisterPhysicsChangeSystems();
    // Releasing the default scene also takes it out of the table, so the loop below cannot delete
    // it a second time.
    if (globals.defaultSceneHandle != kInvalidPhysicsSceneHandle)
        ReleasePhysicsScene(globals.defaultSceneHandle);
    globals.defaultSceneHandle = kInvalidPhysicsSceneHandle;
    for (auto& entry : globals.scenes)
    {
        // The loop deletes the scenes but leaves their table entries, since erasing would disturb
        // the iteration; the clear that follows drops the dangling pointers.
        entry.second->ReleaseKitScene();
        VZ_DELETE(entry.second, kMemPhysics);
    }
    globals.scenes.clear();
    // Cached collision meshes and scenes must go before the physics object that made them, and the
    // physics object before its foundation. Releasing in another order would leave objects
    // pointing at a destroyed kit.
    CollisionMeshCache::Get().Clear();
    kit.physics->release();
    kit.physics = nullptr;
    kit.foundation->release();
    kit.foundation = nullptr;
}

void PhysicsManager::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<PhysicsManager>(row, false);
    registration.initializeClass = &PhysicsManager::InitializeClass;
    registration.cleanupClass = &PhysicsManager::CleanupClass;
    RegisterClassType(registration);
}

PhysicsManager* GetPhysicsManagerPtr()
{
    Object* manager = GetManagerPtrFromTable(kPhysicsManagerSlot);
    // The table stores plain objects, so the type is checked before the cast. Callers get null
    // both for an empty slot and for an object of another class.
    return manager != nullptr && manager->Is<PhysicsManager>() ? static_cast<PhysicsManager*>(manager) : nullptr;
}

void PhysicsManager::AddPendingJob(const JobFence& fence)
{
    // Empty fences are not stored, as there would be nothing to wait for.
    if (!fence.IsEmpty())
        m_PendingJobs.push_back(fence);
}

void PhysicsManager::CompletePendingJobs()
{
    // Waits for the fences in the order they were added. AddPendingJob must not be called from
    // within this loop, since growing the list would invalidate the reference in use.
    for (JobFence& fence : m_PendingJobs)
    {
        CompleteJobFenceIfSet(fence);
        fence.Clear();
    }
    m_PendingJobs.clear();
}

void CompletePhysicsPendingJobs()
{
    // Can be called at any time: without a physics manager in the table it does nothing.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->CompletePendingJobs();
}
