// The step's reports turned into script messages: the receiver records contact pairs and trigger
// pairs while the kit fetches results; the dispatch at the end of the step sends the trigger
// enters and exits, the stays of the pairs someone listens to, the collision enters, exits and
// stays to both parties and the broken joints' "OnJointBreak", and keeps the overlapping trigger
// pairs across steps.
#include <algorithm>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObjects.h"

namespace
{
Vector3f FromKit(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

physx::PxVec3 VelocityOf(const physx::PxRigidActor* actor)
{
    // The type check has to come before the cast, since only a dynamic actor has a velocity here.
    // A static or missing actor counts as standing still, so callers can subtract two results
    // without testing either.
    if (actor == nullptr || actor->getType() != physx::PxActorType::eRIGID_DYNAMIC)
        return physx::PxVec3(0, 0, 0);
    return static_cast<const physx::PxRigidDynamic*>(actor)->getLinearVelocity();
}

// Relies on a dynamic actor's userData holding exactly a Rigidbody pointer, as the void pointer is
// cast back unchecked. Static and missing actors give null, which the collision messages take as
// "use the collider's object instead".
Rigidbody* BodyOf(const physx::PxRigidActor* actor)
{
    if (actor == nullptr || actor->getType() != physx::PxActorType::eRIGID_DYNAMIC)
        return nullptr;
    return static_cast<Rigidbody*>(actor->userData);
}

// The game object of the collider's body, its own without one.
GameObject* BodyOrOwnGameObject(Collider& collider)
{
    Rigidbody* body = collider.GetRigidbody();
    // A body without a game object falls back to the collider's own object too, so the result is
    // null only when the collider has none either.
    return body != nullptr && body->GetGameObject() != nullptr ? body->GetGameObject() : collider.GetGameObject();
}

bool ListensForStay(GameObject* gameObject)
{
    // Tests the object's supported message mask, so a pair nobody listens to can be kept out of
    // the stay loop that runs in each dispatch.
    return gameObject != nullptr && (gameObject->GetSupportedMessages() & kOnTriggerStay.GetSupportedMessageMask()) != 0;
}

void Send(GameObject* gameObject, const MessageIdentifier& message, Collider& argument)
{
    if (gameObject == nullptr)
        return;
    MessageData data(message.parameterType, static_cast<Object*>(&argument));
    gameObject->SendMessage(message, data);
}

// A trigger message between trigger T and other O: T's game object, O's body's (or O's own),
// O's own when its body sits elsewhere and O is a trigger, and T's body's when it sits elsewhere.
void SendTriggerMessage(const MessageIdentifier& message, Collider& trigger, Collider& other)
{
    // Example: trigger T sits on a child of body B, and O has no body. T's object hears about O,
    // O's object hears about T, and then B's object hears about O, which makes three sends. The
    // inequality tests keep one object from getting the same message twice when collider and body
    // share it.
    Send(trigger.GetGameObject(), message, other);
    GameObject* otherBody = BodyOrOwnGameObject(other);
    Send(otherBody, message, trigger);
    // A plain collider on a child of its body gets nothing on its own object; only a trigger there
    // is told in addition to the body.
    if (otherBody != other.GetGameObject() && other.GetIsTrigger())
        Send(other.GetGameObject(), message, trigger);
    GameObject* triggerBody = BodyOrOwnGameObject(trigger);
    if (triggerBody != trigger.GetGameObject())
        Send(triggerBody, message, other);
}

// Both parties get the same record by pointer, and flipped is set just before each send so that
// the receiver can tell which side it is on. The pointer is good only while the dispatch holds its
// list of records, so a receiver that wants the data later must copy it.
void SendCollisionMessage(const MessageIdentifier& message, PhysicsCollisionRecord& record)
{
    for (uint8_t party = 0; party < 2; ++party)
    {
        record.flipped = party;
        // The body's object is preferred, so a hit on a child collider is reported to the object
        // that carries the Rigidbody. A party with neither body nor collider is skipped and the
        // other is still told.
        GameObject* receiver = record.bodies[party] != nullptr ? record.bodies[party]->GetGameObject()
                                                               : (record.colliders[party] ? record.colliders[party]->GetGameObject() : nullptr);
        if (receiver == nullptr)
            continue;
        MessageData data(message.parameterType, static_cast<void*>(&record));
        receiver->SendMessage(message, data);
    }
}
} // namespace

// ---- the pair sets

bool TriggerPairSet::Mark(const Key& key)
{
    // Marking leaves the entry in place, so a loop over the pairs stays valid, and queues the key
    // for Purge. The result is true only for the first mark; an unknown or already marked pair
    // changes nothing.
    auto found = pairs.find(key);
    if (found == pairs.end() || found->second.marked)
        return false;
    found->second.marked = true;
    removals.push_back(key);
    return true;
}

void TriggerPairSet::Insert(const Key& key, Collider& trigger, Collider& other)
{
    // Inserting a marked pair again revives it: the mark is cleared, and Purge then passes over
    // the key still waiting in removals. The index may list a key twice after that, which costs
    // only a second Mark that returns false.
    Entry& entry = pairs[key];
    entry.marked = false;
    entry.trigger = &trigger;
    entry.other = &other;
    index[&trigger].push_back(key);
    index[&other].push_back(key);
}

void TriggerPairSet::Forget(const Collider& collider)
{
    // Marks the pairs in which the collider takes part on either side, found through the index
    // instead of a scan of the whole set. The index entry is erased after the loop because the
    // loop reads its key list; Mark itself does not touch the index.
    auto found = index.find(&collider);
    if (found == index.end())
        return;
    for (const Key& key : found->second)
        Mark(key);
    index.erase(found);
}

void TriggerPairSet::Purge()
{
    for (const Key& key : removals)
    {
        auto found = pairs.find(key);
        // The mark is tested again because a pair may have been inserted anew after its key was
        // queued. Such a pair is live and must stay.
        if (found != pairs.end() && found->second.marked)
            pairs.erase(found);
    }
    removals.clear();
}

void TriggerPairSet::Clear()
{
    pairs.clear();
    removals.clear();
    index.clear();
}

// ---- the receiver

void SimulationCallbackReceiver::onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs, physx::PxU32 count)
{
    // With an actor removed, the header's actor pointers may no longer be read, so the whole
    // report is dropped before anything is taken from them.
    if (header.flags & (physx::PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | physx::PxContactPairHeaderFlag::eREMOVED_ACTOR_1))
        return;
    // Declared outside the loop so that the pairs of one report share a single buffer.
    std::vector<physx::PxContactPairPoint> points;
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxContactPair& pair = pairs[i];
        // A removed shape must not be followed to its userData. Only this pair is skipped; the
        // others in the report are still recorded.
        if (pair.shapes[0] == nullptr || pair.shapes[1] == nullptr ||
            (pair.flags & (physx::PxContactPairFlag::eREMOVED_SHAPE_0 | physx::PxContactPairFlag::eREMOVED_SHAPE_1)))
            continue;
        PhysicsCollisionRecord record;
        record.events = int32_t(pair.events);
        record.bodies[0] = BodyOf(header.actors[0]);
        record.bodies[1] = BodyOf(header.actors[1]);
        record.colliders[0] = static_cast<Collider*>(pair.shapes[0]->userData);
        record.colliders[1] = static_cast<Collider*>(pair.shapes[1]->userData);
        if (pair.contactCount > 0)
        {
            points.resize(pair.contactCount);
            // Only the number of points actually extracted is read, not the size of the buffer.
            const physx::PxU32 got = pair.extractContacts(points.data(), physx::PxU32(points.size()));
            physx::PxVec3 impulse(0, 0, 0);
            for (physx::PxU32 p = 0; p < got; ++p)
            {
                record.contacts.push_back(PhysicsContact{
                    record.colliders[0], record.colliders[1], FromKit(points[p].position), FromKit(points[p].normal), points[p].separation});
                impulse += points[p].impulse;
            }
            // The sum counts only when the kit says the points carry impulses; otherwise the
            // record keeps its initial value. Two points with impulses (0, 1, 0) and (0, 2, 0)
            // give (0, 3, 0).
            if (pair.flags & physx::PxContactPairFlag::eINTERNAL_HAS_IMPULSES)
                record.impulse = FromKit(impulse);
        }
        // The first actor's velocity minus the second's: a body falling at (0, -5, 0) onto a
        // static floor gives (0, -5, 0), and with the actors swapped (0, 5, 0).
        record.relativeVelocity = FromKit(VelocityOf(header.actors[0]) - VelocityOf(header.actors[1]));
        m_Scene.GetCollisionRecords().push_back(std::move(record));
    }
}

void SimulationCallbackReceiver::onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxTriggerPair& pair = pairs[i];
        // Either shape being removed makes both userData reads off limits, so such a pair takes
        // the path through the stored sets below. The shape pointers then serve only as a key and
        // are not followed.
        const bool removed = (pair.flags & (physx::PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | physx::PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) != 0;
        if (!removed && pair.triggerShape != nullptr && pair.otherShape != nullptr)
        {
            m_Scene.GetTriggerEvents().push_back(PhysicsTriggerEvent{
                int32_t(pair.status), static_cast<Collider*>(pair.triggerShape->userData), static_cast<Collider*>(pair.otherShape->userData)});
            continue;
        }
        // A removed shape is known only through the stored pairs.
        const TriggerPairSet::Key key(pair.triggerShape, pair.otherShape);
        bool known = false;
        // The stay set is asked first and the search ends at the first live hit, so a pair held in
        // both sets yields one event. A marked pair counts as already ended and yields none.
        for (TriggerPairSet* set : {&m_Scene.GetStaySet(), &m_Scene.GetPlainSet()})
        {
            auto found = set->pairs.find(key);
            if (found == set->pairs.end() || found->second.marked)
                continue;
            Collider* trigger = found->second.trigger;
            Collider* other = found->second.other;
            // Marked at once, so a second report of the same removed pair in this set finds it
            // ended.
            set->Mark(key);
            m_Scene.GetTriggerEvents().push_back(PhysicsTriggerEvent{int32_t(pair.status), trigger, other});
            known = true;
            break;
        }
        (void)known;
    }
}

// ---- the dispatch

void PhysicsScene::DispatchSimulationEvents()
{
    const uint32_t savedRestrictions = GetDisallowedOperations();
    // The loops below hold raw collider and body pointers while scripts run, so immediate
    // destruction is disallowed until the messages are sent. The earlier restrictions are kept in
    // the mask and put back afterwards.
    SetDisallowedOperations(savedRestrictions | kDisallowImmediateDestruction);

    std::vector<PhysicsTriggerEvent> triggers;
    // Swapping empties the member list before any script runs. Events added during the messages
    // land there and wait for the next dispatch instead of growing the list being walked.
    triggers.swap(m_TriggerEvents);
    for (const PhysicsTriggerEvent& event : triggers)
    {
        // Without both shapes no key can be built, so the event is dropped and neither party is
        // told.
        if (event.trigger == nullptr || event.other == nullptr || event.trigger->GetShape() == nullptr || event.other->GetShape() == nullptr)
            continue;
        const TriggerPairSet::Key key(event.trigger->GetShape(), event.other->GetShape());
        if (event.status == physx::PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            // Both sets are marked because TrackTriggerStayForCollider can put a plain pair into
            // the stay set as well. Marking a pair that a set does not hold does nothing.
            m_StaySet.Mark(key);
            m_PlainSet.Mark(key);
            SendTriggerMessage(kOnTriggerExit, *event.trigger, *event.other);
        }
        else if (event.status == physx::PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            // The same four objects that a trigger message can reach are asked. One listener among
            // them is enough to put the pair into the stay set.
            const bool stays = ListensForStay(event.trigger->GetGameObject()) || ListensForStay(event.other->GetGameObject()) ||
                               ListensForStay(BodyOrOwnGameObject(*event.other)) || ListensForStay(BodyOrOwnGameObject(*event.trigger));
            (stays ? m_StaySet : m_PlainSet).Insert(key, *event.trigger, *event.other);
            SendTriggerMessage(kOnTriggerEnter, *event.trigger, *event.other);
        }
    }

    // Stays in key order; a message may change the set, so the keys are taken first.
    std::vector<TriggerPairSet::Key> stayKeys;
    // This runs after the enters and exits, so a pair that entered in this step also gets its
    // first stay now, while one that just ended is marked and gets none.
    for (const auto& entry : m_StaySet.pairs)
        if (!entry.second.marked)
            stayKeys.push_back(entry.first);
    for (const TriggerPairSet::Key& key : stayKeys)
    {
        // Looked up again for each key, since an earlier stay message may have ended or removed
        // the pair.
        auto found = m_StaySet.pairs.find(key);
        if (found == m_StaySet.pairs.end() || found->second.marked)
            continue;
        Collider* trigger = found->second.trigger;
        Collider* other = found->second.other;
        // The key holds the shapes from the time of the enter. If a collider has since been given
        // another shape, the stored pair no longer describes an overlap, so it is retired without
        // a message.
        if (trigger->GetShape() == key.first && other->GetShape() == key.second)
            SendTriggerMessage(kOnTriggerStay, *trigger, *other);
        else
            m_StaySet.Mark(key);
    }

    std::vector<PhysicsCollisionRecord> collisions;
    collisions.swap(m_Collisions);
    for (PhysicsCollisionRecord& record : collisions)
    {
        // The events are bits, not one value, so a single record can send more than one message.
        // With both the found and the lost bit set, the enter goes out before the exit.
        if (record.events & physx::PxPairFlag::eNOTIFY_TOUCH_FOUND)
            SendCollisionMessage(kOnCollisionEnter, record);
        if (record.events & physx::PxPairFlag::eNOTIFY_TOUCH_LOST)
            SendCollisionMessage(kOnCollisionExit, record);
        if (record.events & physx::PxPairFlag::eNOTIFY_TOUCH_PERSISTS)
            SendCollisionMessage(kOnCollisionStay, record);
    }

    // Lifted before the joints are handled, because DispatchBrokenJoints destroys them itself and
    // sets the restriction only around each message.
    SetDisallowedOperations(savedRestrictions);
    DispatchBrokenJoints();
    // Purging comes last, so pairs marked by scripts during any of the messages above are erased
    // in the same dispatch.
    m_StaySet.Purge();
    m_PlainSet.Purge();
}

// Each broken joint that still exists on an active game object is told "OnJointBreak" with its
// break force, then destroyed unless a script already did. The force is the length of the kit
// joint's constraint force; the kit keeps no joint forces, so it is 0.
void PhysicsScene::DispatchBrokenJoints()
{
    std::vector<InstanceID> broken;
    broken.swap(m_BrokenJoints);
    for (const InstanceID id : broken)
    {
        Vuzad::Component* joint = dynamic_cast<Vuzad::Component*>(FindRegisteredObject(id));
        // A joint on an inactive object gets no message but is still destroyed below.
        if (joint != nullptr && joint->GetGameObject() != nullptr && joint->GetGameObject()->IsActive())
        {
            const uint32_t saved = SetDisallowedOperations(GetDisallowedOperations() | kDisallowImmediateDestruction);
            const float force = 0.0f;
            MessageData data(kOnJointBreak.parameterType, force);
            joint->GetGameObject()->SendMessage(kOnJointBreak, data);
            SetDisallowedOperations(saved);
        }
        // The ID is looked up again because the script may have destroyed the joint during the
        // message; the earlier pointer must not be used past that point.
        joint = dynamic_cast<Vuzad::Component*>(FindRegisteredObject(id));
        if (joint != nullptr && joint->GetGameObject() != nullptr)
            DestroyObjectChecked(joint, false);
    }
}

// A kit constraint's external reference carries the instance ID of its joint component (an ID,
// not a pointer: a joint destroyed since is found missing, never read).
void SimulationCallbackReceiver::onConstraintBreak(physx::PxConstraintInfo* infos, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const InstanceID id = InstanceID(reinterpret_cast<intptr_t>(infos[i].externalReference));
        // Joints already gone are filtered out here, and the dispatch checks the ID once more
        // because time passes between the two.
        if (id != kInstanceIDNone && FindRegisteredObject(id) != nullptr)
            m_Scene.GetBrokenJoints().push_back(id);
    }
}

// Ends the collider's pairs without an exit message: the entries are only marked, and a later
// report of a removed shape ignores marked pairs. They leave the sets at the next Purge.
void PhysicsScene::ForgetTriggerPairsOfCollider(const Collider& collider)
{
    m_StaySet.Forget(collider);
    m_PlainSet.Forget(collider);
}

void PhysicsScene::TrackTriggerStayForCollider(Collider& collider)
{
    // Lets a collider receive stays for overlaps that began before anyone listened. The pair stays
    // in the plain set too, so the loop never changes the set it walks, and a pair already in the
    // stay set is left as it is.
    for (const auto& entry : m_PlainSet.pairs)
        if (!entry.second.marked && (entry.second.trigger == &collider || entry.second.other == &collider))
            if (m_StaySet.pairs.find(entry.first) == m_StaySet.pairs.end())
                m_StaySet.Insert(entry.first, *entry.second.trigger, *entry.second.other);
}
