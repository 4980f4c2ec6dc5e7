#pragma once
// The component that puts a game object under 2D physics: its serialized body properties, one
// engine body in the 2D world of its scene kept in step with them, and its place in the scene's
// depth order so nested bodies are written back parent first. Main thread.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

#include <vector>

class b2RigidBody;
class Collider2D;
class PhysicsMaterial2D;
class PhysicsScene2D;
class Rigidbody2D;

// A pose as the Transform holds it.
struct Pose2DRecord
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
};

// The poses a body moves between and the velocities a move saved.
struct Rigidbody2DMotionState
{
    int32_t m_ListIndex = -1;
    Rigidbody2D* m_Owner = nullptr;
    // At the start of the last simulation, last put into or read from the Transform, produced by
    // the last simulation.
    Pose2DRecord m_PreviousPose;
    Pose2DRecord m_CurrentPose;
    Pose2DRecord m_WrittenPose;
    Vector2f m_SavedLinearVelocity = Vector2f(0.0f, 0.0f);
    float m_SavedAngularVelocity = 0.0f;
    bool m_PreviousPoseValid = false;
    bool m_LinearMovePending = false;
    bool m_AngularMovePending = false;

    // The previous and written poses become the current one; interpolation starts over.
    void ResetPoses();
    // A pending move ends: the velocity it saved comes back (waking the body when not zero) and the
    // body's drag is the component's again.
    void RestoreVelocity();
    void RestoreAngularVelocity();
};

// What an animator's root motion hands a body (Modules/Animation/Animator.h).
struct RootMotionData;

class Rigidbody2D : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(Rigidbody2D, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int32_t kClassVersion = 4;
    enum BodyType : int32_t
    {
        kDynamic = 0,
        kKinematic = 1,
        kStatic = 2
    };
    enum Constraints : int32_t
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4
    };
    enum SleepMode : int32_t
    {
        kNeverSleep = 0,
        kStartAwake = 1,
        kStartAsleep = 2
    };

    explicit Rigidbody2D(MemLabelId label);
    ~Rigidbody2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Any deactivation destroys the engine body.
    void Deactivate(int32_t deactivateKind) override;

    void SetSimulated(bool simulated);
    void SetBodyType(int32_t type);
    void SetMass(float mass);
    void SetGravityScale(float scale);
    void SetSleepMode(int32_t mode);
    void SetConstraints(int32_t constraints);

    // The colliders of the body take their material again (a material of their own, else this one,
    // else the settings' default).
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    // The body's enabled colliders have their contacts filtered again (a static body's wake the
    // bodies touching them), and the body wakes.
    void RefreshColliders();
    // The colliders of this object and its descendants (down to the next body) that are on another
    // body build their shapes again, onto this one.
    void ReattachChildColliders();
    // The colliders of the body's attachments, each once, appended; their number.
    int32_t GetColliders(std::vector<Collider2D*>& colliders) const;
    // Has a body and it is not awake.
    bool IsSleeping() const;
    // The nearest body above this one in the hierarchy, other than the excluded one; none for a
    // static body.
    void FindParentBody(const Rigidbody2D* exclude = nullptr);
    // The engine body to (0, 0) with angle 0 and no velocity: for a pose that is not finite.
    void ResetInvalidPose();

    // Moves that reach the target within the next fixed step by velocity, the earlier velocity
    // coming back after it; a static body refuses them with a warning.
    void MovePosition(const Vector2f& target);
    void MoveRotation(float degrees);
    // The body's position and angle (degrees), or the Transform's without a body.
    Vector2f GetPosition();
    void SetPosition(const Vector2f& position);
    float GetRotation();
    // Zero for a static body or without one; the saved velocity while a move is pending.
    Vector2f GetVelocity() const;
    float GetAngularVelocityDegrees() const;
    // Mode 0 adds a force, 1 an impulse; only on an awake dynamic body.
    void AddForce(const Vector2f& force, int32_t mode);
    // The animator's root motion as the body's velocity (a kinematic body is placed); once per
    // frame, the first receiver marking it handled.
    void ApplyRootMotion(RootMotionData& data);
    // The message handlers: a layer change wakes the body, root motion moves it.
    static void InitializeClass();

    // The scene's world went away with the engine body: nothing of it is kept.
    void ForgetScene();

    b2RigidBody* GetBody() const { return m_Body; }
    PhysicsScene2D* GetScene() const { return m_Scene; }
    Rigidbody2D* GetParentBody() const { return m_ParentBody; }
    Rigidbody2DMotionState& GetMotionState() { return m_MotionState; }
    // The depth bucket the body is listed in; -1 when none.
    int32_t GetDepthBucket() const { return m_DepthBucket; }
    void SetDepthBucket(int32_t bucket) { m_DepthBucket = bucket; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_Simulated = true;
    bool m_UseAutoMass = false;
    bool m_UseFullKinematicContacts = false;
    int32_t m_Constraints = 0;
    int32_t m_Interpolate = 0;
    int32_t m_SleepingMode = kStartAwake;
    int32_t m_CollisionDetection = 0;
    int32_t m_BodyType = kDynamic;
    PPtr<PhysicsMaterial2D> m_Material;

private:
    void CreateBody();
    void DestroyBody();
    // Each nearest body below this one finds its parent again, excluding the given one.
    void RefreshChildBodies(const Rigidbody2D* exclude);
    void ApplyProperties(AwakeFromLoadMode mode);

    b2RigidBody* m_Body = nullptr;
    int32_t m_DepthBucket = -1;
    Rigidbody2DMotionState m_MotionState;
    Rigidbody2D* m_ParentBody = nullptr;
    PhysicsScene2D* m_Scene = nullptr;
};

// The engine body type of a stored body type: 0 dynamic, 1 kinematic, 2 and 3 static.
int32_t EngineBodyType(int32_t bodyType);
// The object's own active body other than the excluded one, else the first such on an ancestor.
Rigidbody2D* FindRigidbody2DInParents(GameObject& gameObject, const Rigidbody2D* exclude);
// The angle about z of a rotation, in radians: 2 atan2(z', |w|), z' negated when w < 0.
float AngleAboutZ(const Quaternionf& rotation);
// The rotation turned about z so its angle about z becomes the given one (radians), keeping any
// tilt about x and y.
Quaternionf ComposeRotationAboutZ(const Quaternionf& rotation, float angle);

template<typename TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_BodyType, "m_BodyType", kMetaEnumeration);
    transfer.Transfer(m_Simulated, "m_Simulated");
    transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Transfer(m_Constraints, "m_Constraints", TransferMetaFlags(0xC00000));
    if constexpr (requires { transfer.LastFieldWasRead(); })
    {
        // Data from before the constraints knew only a frozen angle.
        if (transfer.IsVersionAtMost(1))
        {
            bool fixedAngle = false;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            if (transfer.LastFieldWasRead())
                m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
        // Data from before the body types knew only kinematic or not.
        if (transfer.IsVersionAtMost(3))
        {
            bool isKinematic = false;
            transfer.Transfer(isKinematic, "m_IsKinematic");
            if (transfer.LastFieldWasRead())
                m_BodyType = isKinematic ? kKinematic : kDynamic;
        }
    }
}
