/*
 * Ties a collider component to its attachments on an engine body and keeps the two consistent.
 * AddAttachment links a shape to the collider and its scene, and the shape's user data leads back
 * from engine contacts to the component. ComputeBodyRelativePose picks the body to attach to and
 * the matrix that places the shape on it, while RecordBuild and BuiltFor tell whether an earlier
 * build still fits. RemoveAttachments clears the shapes but keeps the scene, Detach leaves the
 * scene altogether, and ForgetAttachments is for a world that is being destroyed. The contact
 * hooks filter pairs and keep per-collider records of running contacts.
 */
#include "Modules/Physics2D/Public/Collider2D.h"
#include <algorithm>
#include <cmath>
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(Collider2D)

namespace
{
// The angle about z of a rotation with both z and w negated when w < 0: 2 atan2(z', w').
float AngleOfPose(const Quaternionf& rotation)
{
    // A quaternion and its negation describe the same rotation, and the sign makes both give the
    // same angle. For z = w = -0.7071 the result is 90 degrees; without the flip it would be -270.
    const float sign = rotation.w < 0.0f ? -1.0f : 1.0f;
    return 2.0f * std::atan2(sign * rotation.z, sign * rotation.w);
}

Matrix4x4f RotationAboutZ(float angle)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Positive angles turn counterclockwise: at 90 degrees the x axis (1, 0) becomes (0, 1).
    matrix.Get(0, 0) = c;
    matrix.Get(0, 1) = -s;
    matrix.Get(1, 0) = s;
    matrix.Get(1, 1) = c;
    return matrix;
}

// The body of a game object's Rigidbody2D when it is not the excluded one, its object is active
// and it has a body.
b2RigidBody* UsableBody(GameObject& gameObject, const Rigidbody2D* excluded, Transform*& owner)
{
    // Passing a Rigidbody2D as excluded gives the answer as if that component were gone. The owner
    // is written only on success.
    Rigidbody2D* rigidbody = gameObject.QueryComponent<Rigidbody2D>();
    if (rigidbody == nullptr || rigidbody == excluded || !gameObject.IsActive() || rigidbody->GetBody() == nullptr)
        return nullptr;
    owner = gameObject.QueryTransform();
    return rigidbody->GetBody();
}
}

void Collider2D::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Collider2D>(row, true));
}

Collider2D::Collider2D(MemLabelId label)
    : Behaviour(label)
{
    m_RecordedRelative.SetIdentity();
}

Collider2D::~Collider2D()
{
    // After WillDestroyComponent has run this finds no scene and returns at once; it covers a
    // collider destroyed without that call.
    Detach();
}

void Collider2D::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    Detach();
}

void Collider2D::AddAttachment(PhysicsScene2D& scene, b2BodyShape* attachment)
{
    // A null scene marks the first attachment, so the Transform is registered once however many
    // shapes follow. RemoveAttachments keeps m_Scene, so a rebuild does not register it again.
    if (m_Scene == nullptr)
    {
        if (PhysicsManager2D* manager = GetPhysicsManager2D())
            manager->RegisterColliderTransform(*this);
    }
    m_Scene = &scene;
    attachment->m_UserData = this;
    m_Attachments.push_back(attachment);
}

void Collider2D::RecordBuild(const Matrix4x4f& relative, const Vector3f& bodyScale)
{
    m_RecordedRelative = relative;
    m_RecordedBodyScale = bodyScale;
}

bool Collider2D::BuiltFor(const Matrix4x4f& relative, const Vector3f& bodyScale) const
{
    // The limit applies to the squared length, so it stands for a difference of 1e-5: a scale
    // change of 0.00002 gives 4e-10 and asks for a rebuild.
    if (SqrMagnitude(bodyScale - m_RecordedBodyScale) > 1e-10f)
        return false;
    for (int32_t i = 0; i < 16; ++i)
    {
        // Written as a negated comparison so that a NaN element counts as a difference instead of
        // a match.
        if (!(std::fabs(relative[i] - m_RecordedRelative[i]) <= 1e-5f))
            return false;
    }
    return true;
}

void Collider2D::RemoveAttachments()
{
    if (m_Scene == nullptr)
        return;
    // Without a world the shapes no longer exist, so only the list of pointers is emptied.
    if (b2PhysicsWorld* world = m_Scene->GetWorld())
    {
        for (b2BodyShape* attachment : m_Attachments)
            world->RemoveAttachment(attachment);
    }
    m_Attachments.clear();
}

void Collider2D::Detach()
{
    if (m_Scene == nullptr)
        return;
    // The scene pointer is cleared last because the steps before it still reach the world and the
    // contact bookkeeping through it. Once it is null, a second Detach does nothing.
    RemoveAttachments();
    if (PhysicsContacts2D* contacts = m_Scene->GetContacts())
        contacts->RemoveCollider(*this);
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->UnregisterColliderTransform(*this);
    m_Scene = nullptr;
}

void Collider2D::ForgetAttachments()
{
    // Called while the scene tears its world down. The shapes are freed with the world, so the
    // pointers are dropped without asking the world to remove them, and a later Detach returns
    // early.
    m_Attachments.clear();
    m_Scene = nullptr;
}

b2RigidBody* Collider2D::GetBody() const
{
    return m_Attachments.empty() ? nullptr : m_Attachments.front()->m_Body;
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    // The body actually attached to wins over the hierarchy. A body without user data falls
    // through to the search.
    if (b2RigidBody* body = GetBody(); body != nullptr && body->m_UserData != nullptr)
        return static_cast<Rigidbody2D*>(body->m_UserData);
    GameObject* gameObject = GetGameObject();
    if (!search || gameObject == nullptr)
        return nullptr;
    if (Rigidbody2D* own = gameObject->QueryComponent<Rigidbody2D>())
        return own;
    Transform* transform = gameObject->QueryTransform();
    // The nearest ancestor wins. Unlike ComputeBodyRelativePose, this search also accepts a
    // Rigidbody2D that is inactive or has no engine body.
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        GameObject* owner = parent->GetGameObject();
        if (Rigidbody2D* found = owner != nullptr ? owner->QueryComponent<Rigidbody2D>() : nullptr)
            return found;
    }
    return nullptr;
}

// Looks for a usable body on the collider's own object, then on its ancestors from the nearest up,
// and falls back to the scene's ground body. Scale stays in the matrix, because only the 2D pose
// of the body is taken out. Without a Transform the result is null and the matrix is the identity.
b2RigidBody* Collider2D::ComputeBodyRelativePose(const Rigidbody2D* excluded, Matrix4x4f& relative) const
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    relative.SetIdentity();
    if (transform == nullptr)
        return nullptr;
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    Transform* owner = nullptr;
    if (b2RigidBody* body = UsableBody(*gameObject, excluded, owner))
    {
        relative = RotationAboutZ(-AngleOfPose(transform->GetRotation()));
        relative.MultiplyInPlace(localToWorld);
        return body;
    }
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        GameObject* parentObject = parent->GetGameObject();
        b2RigidBody* body = parentObject != nullptr ? UsableBody(*parentObject, excluded, owner) : nullptr;
        if (body == nullptr)
            continue;
        // The inverse of the ancestor's 2D pose: turn back by its angle, then move its position
        // (turned back likewise) to the origin.
        const float angle = AngleOfPose(parent->GetRotation());
        relative = RotationAboutZ(-angle);
        // The position is turned while the matrix is still a pure rotation; the translation is
        // filled in afterwards. Take an ancestor at (2, 0) turned by 90 degrees and a collider at
        // (2, 3): turning back gives (0, -2) and (3, -2), so the collider sits at (3, 0) relative
        // to the ancestor.
        const Vector3f position = relative.MultiplyVector3(parent->GetPosition());
        relative.Get(0, 3) = -position.x;
        relative.Get(1, 3) = -position.y;
        relative.Get(2, 3) = -position.z;
        relative.MultiplyInPlace(localToWorld);
        return body;
    }
    // The ground body sits at the origin, so the world matrix is already relative to it. A
    // collider that has no scene yet gets null here, but the matrix is still filled in.
    relative = localToWorld;
    return m_Scene != nullptr ? m_Scene->GetGroundBody() : nullptr;
}

void Collider2D::GetMaterialValues(float& friction, float& bounciness) const
{
    // No physics material class exists in this engine, so no material reference resolves.
    friction = kDefaultFriction;
    bounciness = kDefaultBounciness;
}

void Collider2D::ApplyMaterial()
{
    float friction = 0.0f;
    float bounciness = 0.0f;
    GetMaterialValues(friction, bounciness);
    // The attachments take the new values first, because the mixing step reads them back from
    // there.
    for (b2BodyShape* attachment : m_Attachments)
    {
        attachment->m_Friction = friction;
        attachment->m_Restitution = bounciness;
    }
    RefreshMaterialMix();
}

void Collider2D::RefreshMaterialMix()
{
    for (b2BodyShape* attachment : m_Attachments)
        attachment->RequestRefilter();
    b2RigidBody* body = GetBody();
    if (body == nullptr)
        return;
    body->Wake();
    for (b2ContactLink* link = body->m_Contacts; link != nullptr; link = link->m_Next)
    {
        b2Contact* contact = link->m_Contact;
        // Existing contacts hold their own mixed values and would otherwise keep the old ones.
        // Frictions of 0.4 and 0.9 mix to 0.6, the root of 0.36, while for bounciness the larger
        // value counts, so 0 and 0.5 give 0.5.
        contact->m_Friction = std::sqrt(contact->m_AttachmentA->m_Friction * contact->m_AttachmentB->m_Friction);
        contact->m_Restitution = std::max(contact->m_AttachmentA->m_Restitution, contact->m_AttachmentB->m_Restitution);
    }
}

void Collider2D::WakeTouchingBodies()
{
    b2RigidBody* body = GetBody();
    if (body == nullptr)
        return;
    // Walks the contacts of the whole body, so neighbours that touch another collider on the same
    // body are woken too.
    for (b2ContactLink* link = body->m_Contacts; link != nullptr; link = link->m_Next)
    {
        b2Contact* contact = link->m_Contact;
        if (contact->HasFlag(b2Contact::kKeptDisabledFlag))
            continue;
        contact->BodyA()->Wake();
        contact->BodyB()->Wake();
    }
}

bool Collider2D::ContainsPoint(const b2Vector& point) const
{
    for (b2BodyShape* attachment : m_Attachments)
    {
        // The body's pose is applied to the shape, so the point is expected in world space. One
        // containing shape is enough, and a collider without attachments contains nothing.
        if (attachment->m_Shape->ContainsPoint(attachment->m_Body->m_Pose, point))
            return true;
    }
    return false;
}

namespace
{
// The first collider's hook admits the second.
bool SideAdmits(const Collider2D& first, const Collider2D& second)
{
    // The order of the tests matters: a collider that does not use a hook admits everything, one
    // that uses a hook but has none admits nothing, and a hook that is switched off admits
    // everything again.
    if (!first.m_UseContactHook)
        return true;
    ColliderContactHook* hook = first.m_ContactHook;
    if (hook == nullptr)
        return false;
    if (!hook->m_On)
        return true;
    if (hook->Refuses(second))
        return false;
    const GameObject* other = second.GetGameObject();
    // The other object's layer selects one bit of the mask: layer 8 needs bit 0x100. Masking with
    // 31 keeps the shift within the 32 bits.
    return other != nullptr && (hook->m_LayerMask & (1u << (other->GetLayer() & 31u))) != 0;
}
}

bool Collider2D::CanCollide(const Collider2D& a, const Collider2D& b)
{
    // Both sides have to agree, so the result does not depend on the order of the two colliders.
    return a.GetEnabled() && b.GetEnabled() && SideAdmits(a, b) && SideAdmits(b, a);
}

void Collider2D::ContactStartedHook(b2Contact& contact)
{
    // Runs once per side, so each collider with a hook gets a record from its own point of view,
    // with itself as the body and the partner as the other.
    for (const bool sideA : {true, false})
    {
        b2BodyShape* own = sideA ? contact.m_AttachmentA : contact.m_AttachmentB;
        b2BodyShape* other = sideA ? contact.m_AttachmentB : contact.m_AttachmentA;
        Collider2D* collider = static_cast<Collider2D*>(own->m_UserData);
        if (collider == nullptr || !collider->m_UseContactHook || collider->m_ContactHook == nullptr)
            continue;
        ColliderContactRecord record;
        record.body = own->m_Body;
        record.collider = collider;
        record.attachment = own;
        record.child = sideA ? contact.m_ChildA : contact.m_ChildB;
        record.otherBody = other->m_Body;
        record.otherCollider = static_cast<Collider2D*>(other->m_UserData);
        record.otherAttachment = other;
        record.otherChild = sideA ? contact.m_ChildB : contact.m_ChildA;
        record.contact = &contact;
        record.sideA = sideA;
        ColliderContactHook& hook = *collider->m_ContactHook;
        // Whether the record is kept does not depend on the hook being enabled; that decides only
        // whether the hook is handed the record now.
        if (hook.KeepRecord(record))
            hook.m_Records.push_back(record);
        if (hook.IsEnabled())
            hook.TakeRecord(record);
    }
}

void Collider2D::ContactEndedHook(b2Contact& contact)
{
    for (b2BodyShape* attachment : {contact.m_AttachmentA, contact.m_AttachmentB})
    {
        Collider2D* collider = static_cast<Collider2D*>(attachment->m_UserData);
        if (collider == nullptr || collider->m_ContactHook == nullptr)
            continue;
        std::vector<ColliderContactRecord>& records = collider->m_ContactHook->m_Records;
        // Records hold the contact's address, so they have to go when the contact ends. The
        // m_UseContactHook flag is not tested here, so records kept before it was turned off are
        // removed as well.
        records.erase(std::remove_if(records.begin(), records.end(), [&](const ColliderContactRecord& r) { return r.contact == &contact; }),
                      records.end());
    }
}
