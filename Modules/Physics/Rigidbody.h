#pragma once
// The component that makes its game object a simulated body: it owns one rigid dynamic actor of
// the kit, keeps its stored settings (mass, damping, gravity, kinematic, interpolation, freeze
// bits, continuous collision mode) pushed into it, moves and teleports it from the Transform and
// links it into its scene's depth lists and interpolation list. The colliders of the game object
// and of its descendants attach their shapes to the actor. Main thread.
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class Collider;

class Rigidbody : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(Rigidbody, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kMinMass = 1e-7f;
    static constexpr float kMaxMass = 1e9f;
    // Freeze bits of "m_Constraints".
    enum Constraint : int32_t
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        kFreezePosition = 14,
        kFreezeRotation = 112,
    };
    // "m_CollisionDetection".
    enum CollisionDetection : int32_t
    {
        kDiscrete = 0,
        kContinuous = 1,
        kContinuousDynamic = 2,
        kContinuousSpeculative = 3,
    };

    explicit Rigidbody(MemLabelId label);
    ~Rigidbody() override;

    // Releases the actor (the colliders' shapes go with it, not re-created).
    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A stored mass not above 1e-7 (or NaN) becomes 1e-7, one above 1e9 becomes 1e9.
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int32_t deactivateKind) override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetMass() const { return m_Mass; }
    // Clamped to [1e-7, 1e9] (NaN becomes 1e-7).
    void SetMass(float mass);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool use);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int32_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int32_t mode);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    // A kinematic body asked for mode 1 or 2 warns and takes mode 3.
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetAppliedCollisionDetectionMode() const { return m_AppliedCollisionDetection; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    void SetCenterOfMass(const Vector3f& centre);
    // Every component above 2^-23, else the inertia error and the tensor stays; either way it no
    // longer comes from the shapes.
    void SetInertiaTensor(const Vector3f& tensor);
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    bool HasImplicitInertiaTensor() const { return m_ImplicitInertiaTensor; }
    void SetSolverIterations(int32_t count);
    void SetSolverVelocityIterations(int32_t count);

    // Zero without an actor.
    Vector3f GetVelocity() const;
    Vector3f GetAngularVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    void SetAngularVelocity(const Vector3f& velocity);
    // The actor's global pose (no sync of moved Transforms first).
    void GetPose(Vector3f& position, Quaternionf& rotation) const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // Teleports: a kinematic body gets a kinematic target (pending as asked), a dynamic one a
    // reset interpolation; applyNow also sets the actor's pose. A rotation that is not unit (within
    // 0.01, finite) logs "Rotation quaternions must be unit length." and nothing moves.
    void SetPosition(const Vector3f& position, bool applyNow, bool markPending);
    void SetRotation(const Quaternionf& rotation, bool applyNow, bool markPending);
    // The Transform's world pose, as a teleport (only where it differs from the body's).
    void SetPoseFromTransform(bool applyNow);
    // Kinematic moves (a dynamic body is placed at once).
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    bool IsSleeping() const;
    void WakeUp();
    // Mode 1 an impulse, 2 a velocity change (impulse times mass), 5 an acceleration (force times
    // mass), other modes a force; nothing for a kinematic or inactive body or a zero force.
    void AddForceInternal(const Vector3f& force, int32_t mode);
    // Mass, centre of mass and inertia from the attached shapes where they are not set by scripts.
    void UpdateMassDistribution();
    // Holds the frozen axes: position from the Transform, velocities zeroed, inertia infinite.
    void ApplyConstraints();

    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    // The scene of the shape (body), or null: looked up by handle, so a scene released with its
    // level is never reached through an old pointer.
    PhysicsScene* GetPhysicsScene() const;
    bool IsActiveInScene() const { return m_IsActive; }
    bool IsKinematicTargetPending() const { return m_KinematicTargetPending; }
    void ClearKinematicTargetPending() { m_KinematicTargetPending = false; }
    // Whether the step has warned that the actor's state is too large to simulate (once until it
    // is not).
    bool IsOutOfRangeReported() const { return m_OutOfRangeReported; }
    void SetOutOfRangeReported(bool reported) { m_OutOfRangeReported = reported; }
    Rigidbody* GetParentRigidbody() const { return m_ParentRigidbody; }
    PhysicsBodyNode& GetManagerNode() { return m_ManagerNode; }
    PhysicsInterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }

    // Creates the actor (in its scene when activating), carrying the old one's state over.
    void CreateActor(bool activate);
    // Finds the nearest body on the Transform's ancestors, not skip.
    void FindParentRigidbody(const Rigidbody* skip);
    // The non-convex mesh colliders under the body that got no shape while it was dynamic: their
    // shapes are made again when it turns kinematic.
    List<Collider>& GetWaitingMeshColliders() { return m_WaitingMeshColliders; }

    static void InitializeClass();

private:
    void ReleaseActor(bool recreateShapes);
    void UpdateInterpolationNode();
    void ApplyCollisionDetectionFlags(int32_t mode);
    void ApplyShapesCollisionMode(int32_t mode);
    void PoseFromTransformOnActivation();
    bool KinematicTargetOrPose(physx::PxTransform& pose) const;
    // Moves the kinematic target or the pose to the given position and/or rotation (null: kept).
    void MovePose(const Vector3f* position, const Quaternionf* rotation, bool applyNow, bool markPending);
    void RefreshDescendantParents(const Rigidbody* skip);

    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = 0;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = kDiscrete;

    physx::PxRigidDynamic* m_Actor = nullptr;
    PhysicsSceneHandle m_PhysicsSceneHandle = kInvalidPhysicsSceneHandle;
    PhysicsBodyNode m_ManagerNode;
    PhysicsInterpolationNode* m_InterpolationNode = nullptr;
    Rigidbody* m_ParentRigidbody = nullptr;
    bool m_IsActive = false;
    bool m_ImplicitInertiaTensor = true;
    bool m_ImplicitCenterOfMass = true;
    int32_t m_AppliedCollisionDetection = kDiscrete;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    bool m_KinematicTargetPending = false;
    bool m_OutOfRangeReported = false;
    List<Collider> m_WaitingMeshColliders;
};

// The contact-report bits of word0 for a supported-messages mask: 0x21C00 with a stay listener,
// 0x21400 with an enter or exit listener, else 0.
uint32_t ContactReportBitsForMessages(uint32_t supportedMessages);

template<typename TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    bool upgraded = false;
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersion(1))
        {
            // The first layout froze all rotation or none; a record without the field froze none.
            bool freezeRotation = false;
            transfer.Transfer(freezeRotation, "m_FreezeRotation");
            m_Constraints = freezeRotation ? kFreezeRotation : 0;
            upgraded = true;
        }
    }
    if (!upgraded)
        transfer.Transfer(m_Constraints, "m_Constraints", 0x00C00001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", 0x00800000);
}
