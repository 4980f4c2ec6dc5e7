/*
 * Gives the 2D physics tests a collider that builds real engine shapes and a recorder that turns
 * physics messages into lines of text. The collider drops its shapes and builds them anew on the
 * body it belongs to whenever it wakes on an active object, is reattached or has its shape
 * changed. The recorder's callbacks append to one list shared by the whole process, which tests
 * read through RecordedMessages. EnsureMessages must run before messages are expected, since it
 * registers those callbacks and then resolves the handler.
 */
#include "Modules/Physics2D/Physics2DTestSupport.h"
#include <cmath>
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

VZ_DEFINE_OBJECT_CLASS(TestCollider2D)
VZ_DEFINE_OBJECT_CLASS(Physics2DMessageRecorder)
VZ_DEFINE_OBJECT_CLASS(TestJoint2D)

namespace
{
// Passed with box polygons only; a circle carries its own radius.
constexpr float kShapeRadius = 0.01f;
// Nothing here empties the list, so lines from an earlier test stay until a test clears it.
std::vector<std::string> s_Messages;

const char* NameOf(const Object* object)
{
    // A missing object is written as "null", so a test sees it in the text and the callback does
    // not stop on it.
    return object != nullptr ? object->GetName() : "null";
}

void RecordTrigger(Object* receiver, int32_t messageIndex, MessageData& data)
{
    const char* message = GetRegisteredMessages()[size_t(messageIndex)]->messageName;
    // The payload is cast without a check, so whoever sends a trigger message must pass a
    // Collider2D or null.
    const Collider2D* other = static_cast<const Collider2D*>(data.GetData<Object*>());
    s_Messages.push_back(std::string(NameOf(receiver)) + " " + message + " " + NameOf(other != nullptr ? other->GetGameObject() : nullptr));
}

void RecordJointBreak(Object* receiver, int32_t, MessageData& data)
{
    // The line tells only whether a joint came with the message, not which one.
    s_Messages.push_back(std::string(NameOf(receiver)) + " OnJointBreak2D " + (data.GetData<Object*>() != nullptr ? "joint" : "null"));
}

void RecordCollision(Object* receiver, int32_t messageIndex, MessageData& data)
{
    const char* message = GetRegisteredMessages()[size_t(messageIndex)]->messageName;
    const ContactPair2D* pair = data.GetData<const ContactPair2D*>();
    // The record names its receiver, and the other collider is the opposite one. Any receiver but
    // A counts as B, so the sender must set it before sending.
    const Collider2D* other = pair->m_Receiver == pair->m_ColliderA ? pair->m_ColliderB : pair->m_ColliderA;
    int32_t points = 0;
    // Points are added up over all entries: two entries with 2 and 1 points are recorded as 3.
    for (int32_t i = 0; i < pair->m_EntryCount; ++i)
        points += pair->m_Entries[i].m_PointCount;
    s_Messages.push_back(std::string(NameOf(receiver)) + " " + message + " " + NameOf(other->GetGameObject()) + " " + std::to_string(points));
}

void RegisterPhysics2DTestClasses(void*)
{
    // Each base class is registered ahead of the test class derived from it, and each row has an
    // id of its own.
    Collider2D::RegisterClass({"Physics2D", "Collider2D", 1999032001, ""});
    TestCollider2D::RegisterClass({"Tests", "TestCollider2D", 1999032002, ""});
    Physics2DMessageRecorder::RegisterClass({"Tests", "Physics2DMessageRecorder", 1999032003, ""});
    Joint2D::RegisterClass({"Physics2D", "Joint2D", 1999032004, ""});
    TestJoint2D::RegisterClass({"Tests", "TestJoint2D", 1999032005, ""});
}
StaticInitCleanupRegistration s_Physics2DTestClasses(&RegisterPhysics2DTestClasses, nullptr, 1);
}

void TestCollider2D::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestCollider2D>(row, false));
}

void TestJoint2D::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestJoint2D>(row, false));
}

void Physics2DMessageRecorder::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Physics2DMessageRecorder>(row, false));
}

void TestCollider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObject();
    // On an inactive object no shape is made. Passing null excludes no body from the search.
    if (gameObject != nullptr && gameObject->IsActive())
        Reattach(nullptr);
}

void TestCollider2D::Deactivate(int32_t deactivateKind)
{
    Super::Deactivate(deactivateKind);
    // With the flag off the shapes outlive deactivation, which lets a test look at a collider that
    // is inactive but still attached.
    if (m_DetachWhenDeactivated)
        Detach();
}

void TestCollider2D::Reattach(const Rigidbody2D* excluded)
{
    // Old shapes go before anything else is looked up, so a collider that finds no scene or world
    // ends with none and keeps no stale ones.
    RemoveAttachments();
    PhysicsManager2D* manager = GetPhysicsManager2D();
    GameObject* gameObject = GetGameObject();
    PhysicsScene2D* scene = manager != nullptr && gameObject != nullptr ? manager->GetPhysicsSceneForObject(*gameObject) : nullptr;
    if (scene == nullptr || scene->GetWorld() == nullptr)
        return;
    Matrix4x4f relative;
    b2RigidBody* body = ComputeBodyRelativePose(excluded, relative);
    if (body == nullptr)
        body = scene->GetGroundBody();
    // The body's user data is read as its Rigidbody2D. It may be null, and then the recorded scale
    // is 1 on each axis.
    const Rigidbody2D* owner = static_cast<const Rigidbody2D*>(body->m_UserData);
    GameObject* ownerObject = owner != nullptr ? owner->GetGameObject() : nullptr;
    Transform* ownerTransform = ownerObject != nullptr ? ownerObject->QueryTransform() : nullptr;
    // Comes before the translation is cleared below, so it is handed the full relative pose.
    RecordBuild(relative, ownerTransform != nullptr ? ownerTransform->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f));
    // On the body's own object the shape sits at the body's origin.
    if (const Rigidbody2D* own = gameObject->QueryComponent<Rigidbody2D>(); own != nullptr && own->GetBody() == body)
    {
        // Only the translation is cleared; the rest of the matrix still turns and scales the
        // shape.
        relative.Get(0, 3) = 0.0f;
        relative.Get(1, 3) = 0.0f;
    }
    b2_test::AttachmentOptions options;
    options.sensor = m_IsTrigger;
    options.friction = kDefaultFriction;
    options.restitution = kDefaultBounciness;
    for (int32_t shape = 0; shape < m_ShapeCount; ++shape)
    {
        // With no offset, a count of 3 and a spacing of 2, the centres lie at x = 0, 2 and 4. A
        // count of 0 builds nothing.
        const b2Vector centre = m_Offset + b2Vector(m_ShapeSpacing * float(shape), 0.0f);
        const auto place = [&](b2Vector local) {
            const Vector3f world = relative.MultiplyPoint3(Vector3f(local.x, local.y, 0.0f));
            return b2Vector(world.x, world.y);
        };
        b2BodyShape* attachment = nullptr;
        if (m_Kind == kCircle)
        {
            b2CircleShape circle;
            circle.m_Centre = place(centre);
            // Only the centre goes through the relative pose; the radius is taken as it was set.
            circle.m_Radius = m_Size.x;
            attachment = b2_test::Attach(*scene->GetWorld(), *body, circle, options);
        }
        else
        {
            // Each corner goes through the pose, so a box turns and scales with it. The corners
            // run counter-clockwise from the lower left: half extents of 1 give (-1, -1), (1, -1),
            // (1, 1) and (-1, 1).
            const b2PolygonShape box = b2_test::MakePolygon({place(centre + b2Vector(-m_Size.x, -m_Size.y)),
                                                             place(centre + b2Vector(m_Size.x, -m_Size.y)),
                                                             place(centre + b2Vector(m_Size.x, m_Size.y)),
                                                             place(centre + b2Vector(-m_Size.x, m_Size.y))},
                                                            kShapeRadius);
            attachment = b2_test::Attach(*scene->GetWorld(), *body, box, options);
        }
        // Hands the shape to the base class, so that the next Reattach can remove it.
        AddAttachment(*scene, attachment);
    }
}

void TestCollider2D::SetBox(float halfWidth, float halfHeight, b2Vector offset)
{
    m_Kind = kBox;
    m_Size = b2Vector(halfWidth, halfHeight);
    m_Offset = offset;
    Reattach(nullptr);
}

void TestCollider2D::SetCircle(float radius, b2Vector offset)
{
    m_Kind = kCircle;
    // Both parts are set, though the build reads only x for a circle.
    m_Size = b2Vector(radius, radius);
    m_Offset = offset;
    Reattach(nullptr);
}

void TestCollider2D::SetTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    // The sensor flag is read only while a shape is built, so a change needs a rebuild to take
    // effect.
    Reattach(nullptr);
}

void Physics2DMessageRecorder::InitializeClass()
{
    // Each message is registered with its own parameter type, which must match what the callback
    // reads: an object for triggers and joint breaks, a contact record for collisions.
    MessageHandler& handler = GetMessageHandler();
    for (const MessageIdentifier* message : {&kOnTriggerEnter2D, &kOnTriggerExit2D, &kOnTriggerStay2D})
        handler.RegisterMessageCallback(GetClassTypeStatic(), *message, &RecordTrigger, message->parameterType);
    for (const MessageIdentifier* message : {&kOnCollisionEnter2D, &kOnCollisionExit2D, &kOnCollisionStay2D})
        handler.RegisterMessageCallback(GetClassTypeStatic(), *message, &RecordCollision, message->parameterType);
    handler.RegisterMessageCallback(GetClassTypeStatic(), kOnJointBreak2D, &RecordJointBreak, kOnJointBreak2D.parameterType);
}

uint32_t Physics2DMessageRecorder::GetSupportedMessages()
{
    // The mask holds the three collision messages; the trigger and joint-break callbacks are
    // registered without a bit here.
    return kOnCollisionEnter2D.GetSupportedMessageMask() | kOnCollisionExit2D.GetSupportedMessageMask() |
           kOnCollisionStay2D.GetSupportedMessageMask();
}

namespace physics2d_test
{
std::vector<std::string>& RecordedMessages()
{
    return s_Messages;
}

void EnsureMessages()
{
    static bool started = false;
    if (started)
        return;
    // Set before the work, so the set-up is entered once per process however many suites call it.
    started = true;
    // Every class's own callbacks (the rigid body's and the script component's among them), then
    // the recorder's.
    EnsureSceneGraphStarted();
    Physics2DMessageRecorder::InitializeClass();
    // Comes last, so that the recorder's callbacks are among those resolved.
    GetMessageHandler().ResolveCallbacks();
}
}
