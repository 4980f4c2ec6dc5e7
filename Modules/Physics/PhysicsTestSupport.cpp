/*
 * Turns the messages a component receives into lines of text, so that tests can compare physics
 * events as strings. A static registration object introduces the class, EnsureKit then runs the
 * class set-up, and that set-up binds a callback to each message. The callbacks append to one
 * process-wide log, which tests read and clear through RecordedMessages.
 */
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/ControllerHitReport.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

VZ_DEFINE_OBJECT_CLASS(PhysicsMessageRecorder)

namespace
{
std::vector<std::string> s_Messages;

const char* NameOf(const Object* object)
{
    return object != nullptr ? object->GetName() : "null";
}

void RecordTrigger(Object* receiver, int32_t messageIndex, MessageData& data)
{
    // Enter, exit and stay share this function, so the index is what tells which of them arrived.
    const char* message = GetRegisteredMessages()[size_t(messageIndex)]->messageName;
    s_Messages.push_back(std::string(NameOf(receiver)) + " " + message + " " + NameOf(data.GetData<Object*>()));
}

void RecordCollision(Object* receiver, int32_t messageIndex, MessageData& data)
{
    const char* message = GetRegisteredMessages()[size_t(messageIndex)]->messageName;
    const PhysicsCollisionRecord* record = data.GetData<const PhysicsCollisionRecord*>();
    // Names the party the message is not delivered to: flipped 0 delivers to the first, so
    // colliders[1] is written, and flipped 1 writes colliders[0].
    const Collider* other = record->colliders[record->flipped == 0 ? 1 : 0];
    s_Messages.push_back(std::string(NameOf(receiver)) + " " + message + " " + NameOf(other));
}

void RegisterPhysicsTestClasses(void*)
{
    PhysicsMessageRecorder::RegisterClass({"Tests", "PhysicsMessageRecorder", 1999022401, ""});
}
StaticInitCleanupRegistration s_PhysicsTestClasses(&RegisterPhysicsTestClasses, nullptr, 1);
} // namespace

namespace physics_test
{
// Returns the live log, not a copy. Lines from an earlier test stay in it until someone clears it.
std::vector<std::string>& RecordedMessages()
{
    return s_Messages;
}

void EnsureKit()
{
    static bool started = false;
    if (!started)
    {
        started = true;
        // The order matters: class set-up registers callbacks with the handler, so the handler is
        // initialized before it and resolves them only once they are all in.
        GetMessageHandler().Initialize(Object::GetClassTypeStatic());
        GetTypeManager().CallInitializeClass();
        GetMessageHandler().ResolveCallbacks();
    }
    // Tested on every call, outside the once-only block, so the kit is also made when the class
    // set-up left none.
    if (GetDynamicsSDK() == nullptr)
        PhysicsManager::InitializeClass();
}
} // namespace physics_test

void PhysicsMessageRecorder::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<PhysicsMessageRecorder>(row, false);
    registration.initializeClass = &PhysicsMessageRecorder::InitializeClass;
    RegisterClassType(registration);
}

void PhysicsMessageRecorder::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    for (const MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay})
        handler.RegisterMessageCallback(GetClassTypeStatic(), *message, &RecordTrigger, message->parameterType);
    for (const MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay})
        handler.RegisterMessageCallback(GetClassTypeStatic(), *message, &RecordCollision, message->parameterType);
    handler.RegisterMessageCallback(
        GetClassTypeStatic(),
        kOnJointBreak,
        [](Object* receiver, int32_t, MessageData& data) {
            // std::to_string writes six decimals, so a force of 2.5 is logged as "2.500000".
            s_Messages.push_back(std::string(NameOf(receiver)) + " OnJointBreak " + std::to_string(data.GetData<float>()));
        },
        kOnJointBreak.parameterType);
    handler.RegisterMessageCallback(
        GetClassTypeStatic(),
        kOnControllerColliderHit,
        [](Object* receiver, int32_t, MessageData&) { s_Messages.push_back(std::string(NameOf(receiver)) + " OnControllerColliderHit"); },
        kOnControllerColliderHit.parameterType);
}

uint32_t PhysicsMessageRecorder::GetSupportedMessages()
{
    // Built anew from the flag on each call. The stay bits are added for collisions and triggers
    // together, never for one alone.
    uint32_t mask = kOnCollisionEnter.GetSupportedMessageMask() | kOnCollisionExit.GetSupportedMessageMask();
    if (listensForStays)
        mask |= kOnCollisionStay.GetSupportedMessageMask() | kOnTriggerStay.GetSupportedMessageMask();
    return mask;
}
