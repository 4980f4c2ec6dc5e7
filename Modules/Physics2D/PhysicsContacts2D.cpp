/*
 * Folds the physics engine's contact events into one ContactPair2D per pair of colliders and turns
 * those records into script messages after the step. During the step a contact is bound to its
 * record through m_ModuleRecord and to its entry through m_ModuleSlot, and the solve callbacks use
 * that slot to store points, velocities and impulses. ProcessContacts then reads each record's
 * state, queues messages, advances or retires the record and sends the queue last, on one thread
 * or with the reading spread over jobs. m_Records owns the records and m_Pairs maps a collider
 * pair to its index there, so both change together. The filter at the end decides beforehand which
 * shapes may touch.
 */
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "External/Box2D/Box2D/Collision/b2Manifolds.h"
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include <algorithm>

// The last argument becomes parameterType, which SendMessages puts in the MessageData: collision
// messages carry a pointer to a ContactPair2D snapshot, trigger messages the other collider.
MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", MessageIdentifier::kSendToScripts | MessageIdentifier::kHasSupportedMessageBit,
                                      "Collision2D");
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", MessageIdentifier::kSendToScripts | MessageIdentifier::kHasSupportedMessageBit,
                                     "Collision2D");
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", MessageIdentifier::kSendToScripts | MessageIdentifier::kHasSupportedMessageBit,
                                     "Collision2D");
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", MessageIdentifier::kSendToScripts, "Collider2D");
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", MessageIdentifier::kSendToScripts, "Collider2D");
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", MessageIdentifier::kSendToScripts, "Collider2D");

namespace
{
// Slot of a contact the bookkeeping ignores: one of its shapes has no collider, or the pair's
// entries were full. Such a contact was never counted, so ContactEnded must not count it down.
constexpr int32_t kNotTracked = -2;
// Slot of a contact without an entry. It may still have a record, as sensor contacts do, and then
// counts towards m_ContactCount.
constexpr int32_t kNoSlot = -1;

Collider2D* ColliderOf(const b2BodyShape* attachment)
{
    return attachment != nullptr ? static_cast<Collider2D*>(attachment->m_UserData) : nullptr;
}

// Goes through the collider's first shape to its engine body, whose user data is the Rigidbody2D.
// The result is null for a null collider, one without shapes, or a body without a Rigidbody2D.
Rigidbody2D* RigidbodyOf(const Collider2D* collider)
{
    if (collider == nullptr || collider->GetAttachments().empty())
        return nullptr;
    b2RigidBody* body = collider->GetAttachments().front()->m_Body;
    return body != nullptr ? static_cast<Rigidbody2D*>(body->m_UserData) : nullptr;
}

// Awake, or without an engine body (which counts as awake).
bool IsAwake(const Rigidbody2D* rigidbody)
{
    // A missing rigidbody gives false, so a collider without one does not by itself keep stay
    // messages coming.
    return rigidbody != nullptr && !rigidbody->IsSleeping();
}

// A body on its collider's own object would get the object's message twice.
Rigidbody2D* OnOtherObject(Rigidbody2D* rigidbody, const Collider2D* collider)
{
    // The condition covers the whole && chain: null comes back only when both exist and share one
    // game object, otherwise the rigidbody is returned as it came, null included.
    return rigidbody != nullptr && collider != nullptr && rigidbody->GetGameObject() == collider->GetGameObject() ? nullptr : rigidbody;
}

// Linear velocity plus the spin's share at the point's offset from the centre of mass. With
// velocity (1, 0), angular velocity 2 and a point 3 to the right of the centre, the result is (1,
// 6).
b2Vector PointVelocity(const b2RigidBody& body, const b2Vector& point)
{
    return body.m_LinearVelocity + b2Cross(body.m_AngularVelocity, point - body.m_Sweep.m_Centre);
}
}

// Mixes the two instance IDs, with 0 for a null collider, while the map still compares keys by
// pointer. The mix depends on the order, so a key has to name the collider with the smaller ID
// first, as ContactStarted arranges. An ID must not change while its pair is in the map, or the
// lookup would search the wrong bucket.
size_t PhysicsContacts2D::PairKeyHash::operator()(const PairKey& key) const
{
    uint32_t a = key.first != nullptr ? uint32_t(key.first->GetInstanceID()) : 0u;
    const uint32_t b = key.second != nullptr ? uint32_t(key.second->GetInstanceID()) : 0u;
    a = a + (a << 12) + 0x7ED55D16u;
    uint32_t h = a ^ b ^ (a >> 19) ^ 0xC761C23Cu;
    h = h + (h << 5);
    return size_t((h + 0xE9F8CC1Du) ^ ((h << 9) + 0xACCF6200u));
}

PhysicsContacts2D::~PhysicsContacts2D()
{
    // m_Records holds plain owning pointers, and m_Pairs holds just indexes, so this loop is what
    // frees the records.
    for (ContactPair2D* record : m_Records)
        VZ_DELETE(record, kMemPhysics2D);
}

void PhysicsContacts2D::CapturePoints(ContactPair2D& record, ContactPairEntry2D& entry, const b2Contact& contact)
{
    const b2RigidBody* bodyA = contact.BodyA();
    const b2RigidBody* bodyB = contact.BodyB();
    b2WorldContactPoints points;
    b2BuildWorldContactPoints(points, contact.m_Manifold, bodyA->m_Pose, contact.m_RadiusA, bodyB->m_Pose, contact.m_RadiusB);
    // Box2D's world normal points from the contact's A to its B. Negating it for an unswapped
    // record and keeping it for a swapped one makes the stored normal point from the record's
    // collider B towards its collider A in both cases.
    entry.m_Normal = record.m_Swapped ? points.m_Normal : -points.m_Normal;
    entry.m_PointCount = contact.m_Manifold.m_PointCount;
    for (int32_t i = 0; i < entry.m_PointCount; ++i)
    {
        entry.m_Points[i] = points.m_Points[i];
        entry.m_Separations[i] = points.m_Separations[i];
    }
}

// Leaves m_EntryCount alone: the caller raises it after filling the slot at the end.
void PhysicsContacts2D::FillEntry(ContactPair2D& record, int32_t index, b2Contact& contact)
{
    ContactPairEntry2D& entry = record.m_Entries[index];
    // The slot may still hold an entry that was removed earlier, so its points and impulses are
    // reset first.
    entry = ContactPairEntry2D();
    entry.m_EnabledAtStart = contact.HasFlag(b2Contact::kEnabledFlag);
    entry.m_Contact = &contact;
    // Shapes and child indexes are exchanged together, so entry side A matches m_ColliderA
    // whatever order the engine chose.
    if (record.m_Swapped)
    {
        entry.m_AttachmentA = contact.m_AttachmentB;
        entry.m_AttachmentB = contact.m_AttachmentA;
        entry.m_ChildA = contact.m_ChildB;
        entry.m_ChildB = contact.m_ChildA;
    }
    else
    {
        entry.m_AttachmentA = contact.m_AttachmentA;
        entry.m_AttachmentB = contact.m_AttachmentB;
        entry.m_ChildA = contact.m_ChildA;
        entry.m_ChildB = contact.m_ChildB;
    }
    entry.m_Stamp = 0;
    // The back link by which the solve callbacks and ContactEnded find this entry without a
    // search.
    contact.m_ModuleSlot = index;
}

void PhysicsContacts2D::RemoveEntry(ContactPair2D& record, int32_t index)
{
    // Entries stay packed from 0 to m_EntryCount - 1, but their order is not kept. Removing index
    // 0 of 3 copies entry 2 into place 0, sets its contact's slot to 0 and leaves a count of 2.
    const int32_t last = record.m_EntryCount - 1;
    if (index != last)
    {
        record.m_Entries[index] = record.m_Entries[last];
        // An entry whose contact has already ended holds null here and has no slot to correct.
        if (b2Contact* moved = record.m_Entries[index].m_Contact)
            moved->m_ModuleSlot = index;
    }
    --record.m_EntryCount;
}

// Creates the record with its first contact already counted but no entry filled; ContactStarted
// adds the entry when the contact is not a trigger.
ContactPair2D* PhysicsContacts2D::AddPair(b2Contact& contact, Collider2D* colliderA, Collider2D* colliderB, bool swapped, bool trigger)
{
    ContactPair2D* record = VZ_NEW(ContactPair2D, kMemPhysics2D)();
    record->m_Enabled = contact.HasFlag(b2Contact::kEnabledFlag);
    record->m_Swapped = swapped;
    record->m_Trigger = trigger;
    record->m_ColliderA = colliderA;
    record->m_ColliderB = colliderB;
    record->m_RigidbodyA = RigidbodyOf(colliderA);
    record->m_RigidbodyB = RigidbodyOf(colliderB);
    record->m_State = ContactPair2D::kEntered;
    record->m_ContactCount = 1;
    // The size before the push is the index the new record is about to get, so this has to come
    // before push_back.
    m_Pairs.emplace(PairKey(colliderA, colliderB), m_Records.size());
    m_Records.push_back(record);
    return record;
}

// Takes the record out of both containers and deletes it. Collider A must still be alive, since
// its shapes lead to the contacts that have to be unlinked.
void PhysicsContacts2D::RemovePair(size_t index)
{
    ContactPair2D* record = m_Records[index];
    // The key is built from the record's colliders, so it is erased while the record still exists.
    m_Pairs.erase(PairKey(record->m_ColliderA, record->m_ColliderB));
    // The engine contacts still pointing at the record (sensor contacts have no entry) forget it.
    for (const b2BodyShape* attachment : record->m_ColliderA->GetAttachments())
    {
        // Every contact of the pair involves a shape of collider A, so the contact lists of A's
        // bodies are enough. Several shapes on one body walk the same list again, which finds
        // nothing more to clear.
        for (b2ContactLink* link = attachment->m_Body != nullptr ? attachment->m_Body->m_Contacts : nullptr; link != nullptr; link = link->m_Next)
        {
            if (link->m_Contact->m_ModuleRecord != record)
                continue;
            link->m_Contact->m_ModuleRecord = nullptr;
            link->m_Contact->m_ModuleSlot = kNoSlot;
        }
    }
    const size_t last = m_Records.size() - 1;
    if (index != last)
    {
        m_Records[index] = m_Records[last];
        // The last record now sits at the freed index, and its map value still names the old one.
        // Without this update the next contact of that pair would reach the wrong record.
        m_Pairs[PairKey(m_Records[index]->m_ColliderA, m_Records[index]->m_ColliderB)] = index;
    }
    m_Records.pop_back();
    VZ_DELETE(record, kMemPhysics2D);
}

void PhysicsContacts2D::ContactStarted(b2Contact& contact)
{
    // The hook runs for every contact, also for those the bookkeeping then leaves out.
    Collider2D::ContactStartedHook(contact);
    Collider2D* first = ColliderOf(contact.m_AttachmentA);
    Collider2D* second = ColliderOf(contact.m_AttachmentB);
    // Attachments without a collider are not the bookkeeping's.
    if (first == nullptr || second == nullptr)
    {
        contact.m_ModuleSlot = kNotTracked;
        return;
    }
    if (contact.HasFlag(b2Contact::kKeptDisabledFlag))
        contact.m_Flags &= ~uint32_t(b2Contact::kEnabledFlag);
    // Puts the smaller instance ID first, so a pair has one key whichever way round the engine
    // reports it. With IDs 40 and 12, swapped is true and collider A is the one with ID 12.
    const bool swapped = second->GetInstanceID() < first->GetInstanceID();
    Collider2D* colliderA = swapped ? second : first;
    Collider2D* colliderB = swapped ? first : second;
    const bool trigger = contact.m_AttachmentA->m_Sensor || contact.m_AttachmentB->m_Sensor;

    auto found = m_Pairs.find(PairKey(colliderA, colliderB));
    if (found == m_Pairs.end())
    {
        ContactPair2D* record = AddPair(contact, colliderA, colliderB, swapped, trigger);
        contact.m_ModuleRecord = record;
        contact.m_ModuleSlot = kNoSlot;
        // A trigger record keeps no entry, as its messages name only colliders. For a collision,
        // FillEntry replaces the kNoSlot set above with slot 0.
        if (!trigger)
        {
            FillEntry(*record, 0, contact);
            record->m_EntryCount = 1;
        }
        return;
    }
    ContactPair2D& record = *m_Records[found->second];
    if (trigger)
    {
        record.m_Trigger = true;
        ++record.m_ContactCount;
        contact.m_ModuleSlot = kNoSlot;
    }
    else
    {
        // With 32 entries in use, a further contact is neither stored nor counted, and
        // BeforeSolve, AfterSolve and ContactEnded skip it by its slot.
        if (record.m_EntryCount >= ContactPair2D::kMaxEntries)
        {
            contact.m_ModuleSlot = kNotTracked;
            return;
        }
        record.m_Trigger = false;
        ++record.m_ContactCount;
        FillEntry(record, record.m_EntryCount, contact);
        ++record.m_EntryCount;
    }
    contact.m_ModuleRecord = &record;
    // A marked record is being re-established, so here the contact takes its enabled state from
    // the record instead of the other way round. The state stays kStaying, and TreatRecord settles
    // it after the step.
    if (record.m_Marked)
    {
        contact.m_Flags &= ~uint32_t(b2Contact::kEnabledFlag | b2Contact::kKeptDisabledFlag);
        contact.m_Flags |= record.m_Enabled ? uint32_t(b2Contact::kEnabledFlag) : uint32_t(b2Contact::kKeptDisabledFlag);
        return;
    }
    record.m_Enabled = contact.HasFlag(b2Contact::kEnabledFlag);
    // The pair touched again before its end was reported, so the pending exit is withdrawn: a new
    // pair goes back to kEntered and a known one to kStaying, and scripts see no exit in between.
    if (record.m_State == ContactPair2D::kEnteredAndExited)
        record.m_State = ContactPair2D::kEntered;
    else if (record.m_State == ContactPair2D::kExited)
        record.m_State = ContactPair2D::kStaying;
}

void PhysicsContacts2D::ContactEnded(b2Contact& contact)
{
    Collider2D::ContactEndedHook(contact);
    // The contact is left enabled and without the kept-disabled mark, whether or not it was
    // tracked.
    contact.m_Flags &= ~uint32_t(b2Contact::kKeptDisabledFlag);
    contact.m_Flags |= b2Contact::kEnabledFlag;
    ContactPair2D* record = static_cast<ContactPair2D*>(contact.m_ModuleRecord);
    if (contact.m_ModuleSlot == kNotTracked || record == nullptr)
    {
        contact.m_ModuleSlot = kNoSlot;
        contact.m_ModuleRecord = nullptr;
        return;
    }
    --record->m_ContactCount;
    const int32_t slot = contact.m_ModuleSlot;
    if (!record->m_Trigger && slot >= 0 && slot < record->m_EntryCount)
    {
        // A new record has not sent its enter message yet, so the entry stays with its points for
        // that message and only loses its contact pointer. CompactEntries drops it later. For a
        // record already reported, the entry goes at once.
        if (record->m_State == ContactPair2D::kEntered || record->m_State == ContactPair2D::kEnteredAndExited)
            record->m_Entries[slot].m_Contact = nullptr;
        else
            RemoveEntry(*record, slot);
    }
    contact.m_ModuleSlot = kNoSlot;
    contact.m_ModuleRecord = nullptr;
    // Only the last contact's end changes the state. A marked record is left alone because its
    // contacts may come back in the same step; TreatRecord makes it an exit if the count is still
    // 0 then.
    if (record->m_ContactCount <= 0 && !record->m_Marked)
    {
        if (record->m_State == ContactPair2D::kEntered)
            record->m_State = ContactPair2D::kEnteredAndExited;
        else if (record->m_State == ContactPair2D::kStaying)
            record->m_State = ContactPair2D::kExited;
    }
}

void PhysicsContacts2D::BeforeSolve(b2Contact& contact)
{
    ContactPair2D* record = static_cast<ContactPair2D*>(contact.m_ModuleRecord);
    if (contact.m_ModuleSlot == kNotTracked || record == nullptr)
        return;
    record->m_Enabled = contact.HasFlag(b2Contact::kEnabledFlag);
    const int32_t slot = contact.m_ModuleSlot;
    // Sensor contacts arrive with slot -1 and stop here, after the enabled flag was passed on.
    if (slot < 0 || slot >= record->m_EntryCount)
        return;
    ContactPairEntry2D& entry = record->m_Entries[slot];
    CapturePoints(*record, entry, contact);
    // Velocities are captured and impulses zeroed only on the first call under a given step stamp.
    // Later calls in that step refresh the points but keep the first approach velocity and the
    // impulses summed so far.
    if (entry.m_Stamp != m_StepStamp)
    {
        // The entry's shapes are already in record order, so B minus A needs no look at m_Swapped.
        const b2RigidBody* bodyA = entry.m_AttachmentA->m_Body;
        const b2RigidBody* bodyB = entry.m_AttachmentB->m_Body;
        for (int32_t i = 0; i < entry.m_PointCount; ++i)
        {
            entry.m_RelativeVelocities[i] = PointVelocity(*bodyB, entry.m_Points[i]) - PointVelocity(*bodyA, entry.m_Points[i]);
            entry.m_NormalImpulses[i] = 0.0f;
            entry.m_TangentImpulses[i] = 0.0f;
        }
    }
    entry.m_Stamp = m_StepStamp;
}

void PhysicsContacts2D::AfterSolve(b2Contact& contact, const b2ContactImpulses& impulses)
{
    ContactPair2D* record = static_cast<ContactPair2D*>(contact.m_ModuleRecord);
    if (contact.m_ModuleSlot == kNotTracked || record == nullptr)
        return;
    const int32_t slot = contact.m_ModuleSlot;
    if (slot < 0 || slot >= record->m_EntryCount)
        return;
    ContactPairEntry2D& entry = record->m_Entries[slot];
    CapturePoints(*record, entry, contact);
    // Bounded by both counts, so no impulse is read that the solver did not supply and none is
    // stored for a point the entry lacks.
    for (int32_t i = 0; i < entry.m_PointCount && i < impulses.m_Count; ++i)
    {
        // Impulses add up over the solves of one step: 2.0 followed by 0.5 gives 2.5, until
        // BeforeSolve zeroes them under a new stamp.
        entry.m_NormalImpulses[i] += impulses.m_NormalImpulses[i];
        entry.m_TangentImpulses[i] += impulses.m_TangentImpulses[i];
    }
}

void PhysicsContacts2D::CompactEntries(ContactPair2D& record)
{
    // Runs backwards because RemoveEntry fills a hole with the last entry, which has then already
    // been checked. For contacts null, X, null it drops index 2, keeps X, then moves X to index 0.
    for (int32_t i = record.m_EntryCount - 1; i >= 0; --i)
    {
        if (record.m_Entries[i].m_Contact == nullptr)
            RemoveEntry(record, i);
    }
}

// May run on several job threads at once, so it writes only to its own record and bucket.
// Compacting changes engine contacts and removing changes the shared containers; both are just
// requested through the two flags.
void PhysicsContacts2D::TreatRecord(ContactPair2D& record, bool send, ContactMessageBucket2D& bucket, bool& compact, bool& remove)
{
    if (record.m_Marked)
    {
        record.m_Marked = false;
        if (record.m_ContactCount == 0)
            record.m_State = ContactPair2D::kExited;
    }
    // Enter and exit go out whenever sending is on, but a stay message needs at least one awake
    // rigidbody, so a pair at rest falls silent while its record lives on.
    const bool sent = send && (record.m_State != ContactPair2D::kStaying || IsAwake(record.m_RigidbodyA) || IsAwake(record.m_RigidbodyB));
    if (sent)
    {
        Rigidbody2D* rigidbodyA = OnOtherObject(record.m_RigidbodyA, record.m_ColliderA);
        Rigidbody2D* rigidbodyB = OnOtherObject(record.m_RigidbodyB, record.m_ColliderB);
        if (record.m_Trigger)
        {
            const MessageIdentifier* message = record.m_State == ContactPair2D::kExited    ? &kOnTriggerExit2D
                                               : record.m_State == ContactPair2D::kStaying ? &kOnTriggerStay2D
                                                                                           : &kOnTriggerEnter2D;
            bucket.triggers.push_back(TriggerMessage2D{message, record.m_ColliderA, record.m_ColliderB, rigidbodyA, rigidbodyB});
        }
        else
        {
            const MessageIdentifier* message = record.m_State == ContactPair2D::kExited    ? &kOnCollisionExit2D
                                               : record.m_State == ContactPair2D::kStaying ? &kOnCollisionStay2D
                                                                                           : &kOnCollisionEnter2D;
            // Copies the whole record, so the message keeps its points even after the record is
            // compacted or deleted.
            bucket.collisions.push_back(CollisionMessage2D{message, record});
            // Only the snapshot's rigidbodies are replaced. The record keeps its own, which the
            // awake test needs next time.
            bucket.collisions.back().snapshot.m_RigidbodyA = rigidbodyA;
            bucket.collisions.back().snapshot.m_RigidbodyB = rigidbodyB;
        }
    }
    // Entries of contacts that ended while the record was new go once they were reported.
    compact = record.m_EntryCount != record.m_ContactCount && record.m_EntryCount > 0;
    remove = false;
    switch (record.m_State)
    {
        // The pair came and went before it was ever reported, so scripts get both messages. The
        // enter message is the one queued above, which is why back() may be used only when sent is
        // true.
        case ContactPair2D::kEnteredAndExited:
            if (sent)
            {
                if (record.m_Trigger)
                {
                    TriggerMessage2D exit = bucket.triggers.back();
                    exit.message = &kOnTriggerExit2D;
                    bucket.triggers.push_back(exit);
                }
                else
                {
                    // The enter snapshot is relabelled from kEnteredAndExited before the exit is
                    // copied from it; the exit then carries no entries and a contact count of 0.
                    bucket.collisions.back().snapshot.m_State = ContactPair2D::kEntered;
                    CollisionMessage2D exit{&kOnCollisionExit2D, bucket.collisions.back().snapshot};
                    exit.snapshot.m_EntryCount = 0;
                    exit.snapshot.m_State = ContactPair2D::kExited;
                    exit.snapshot.m_ContactCount = 0;
                    bucket.collisions.push_back(exit);
                }
            }
            remove = true;
            break;
        case ContactPair2D::kExited: remove = true; break;
        case ContactPair2D::kEntered: record.m_State = ContactPair2D::kStaying; break;
        default: break;
    }
}

void PhysicsContacts2D::ProcessContacts(bool send)
{
    if (m_Records.empty())
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings != nullptr && settings->m_JobOptions.useMultithreading)
    {
        ProcessContactsOnJobs(send);
        return;
    }
    ContactMessageBucket2D bucket;
    if (send)
    {
        // One message per record is the usual case; a pair that entered and exited adds a second
        // and may make the vector grow.
        bucket.triggers.reserve(m_Records.size());
        bucket.collisions.reserve(m_Records.size());
    }
    size_t index = 0;
    while (index < m_Records.size())
    {
        ContactPair2D& record = *m_Records[index];
        bool compact = false;
        bool remove = false;
        TreatRecord(record, send, bucket, compact, remove);
        if (compact)
            CompactEntries(record);
        if (remove)
        {
            // RemovePair moves the last record to this index, so the index stays put. Advancing
            // would leave the moved record untreated in this pass.
            RemovePair(index);
            continue;
        }
        ++index;
    }
    // Sent only after the loop, so scripts run when no iteration over m_Records is in progress.
    if (send)
        SendMessages(bucket.triggers, bucket.collisions);
}

namespace
{
// What one message job needs: its records by range and its own bucket.
struct ContactMessageJobs2D
{
    // The jobs share this one struct. Ranges and buckets run in parallel, and job i uses element i
    // of each, so no two jobs write to the same bucket.
    PhysicsContacts2D* contacts;
    const std::vector<ContactPair2D*>* records;
    JobRange* ranges;
    PhysicsContacts2D::ContactMessageBucket2D* buckets;
    bool send;
};
}

void PhysicsContacts2D::ContactMessageJob(void* userData, unsigned index)
{
    ContactMessageJobs2D& jobs = *static_cast<ContactMessageJobs2D*>(userData);
    const JobRange& range = jobs.ranges[index];
    ContactMessageBucket2D& bucket = jobs.buckets[index];
    const int64_t end = range.firstItem + range.itemCount.load(std::memory_order_relaxed);
    for (int64_t i = range.firstItem; i < end; ++i)
    {
        ContactPair2D* record = (*jobs.records)[size_t(i)];
        bool compact = false;
        bool remove = false;
        jobs.contacts->TreatRecord(*record, jobs.send, bucket, compact, remove);
        // Record pointers are queued rather than indexes, because each removal can move another
        // record to a new index.
        if (compact)
            bucket.compact.push_back(record);
        if (remove)
            bucket.remove.push_back(record);
    }
}

void PhysicsContacts2D::ProcessContactsOnJobs(bool send)
{
    constexpr int32_t kMinimumRecordsPerJob = 100;
    constexpr int32_t kMaximumJobs = 16;
    JobRange ranges[kMaximumJobs];
    const int32_t jobCount = std::min(kMaximumJobs, SplitWorkIntoJobRanges(ranges, int32_t(m_Records.size()), kMinimumRecordsPerJob));
    // There is at least one bucket, even if the split yields no range.
    std::vector<ContactMessageBucket2D> buckets(size_t(std::max(jobCount, 1)));
    ContactMessageJobs2D jobs{this, &m_Records, ranges, buckets.data(), send};
    if (JobSystemExists())
    {
        JobFence fence;
        ScheduleParallelForJob(fence, &ContactMessageJob, &jobs, jobCount, nullptr);
        // The jobs point into this function's local ranges, buckets and struct, so it has to wait
        // here before using or leaving them.
        CompleteJobFence(fence);
    }
    else
    {
        for (int32_t i = 0; i < jobCount; ++i)
            ContactMessageJob(&jobs, unsigned(i));
    }
    // Bucket by bucket in range order: the compactions, then the removals, then the messages.
    for (ContactMessageBucket2D& bucket : buckets)
    {
        // Compacting comes before removing because one record can be in both lists, for example a
        // pair that entered and exited, and removing deletes it.
        for (ContactPair2D* record : bucket.compact)
            CompactEntries(*record);
        for (ContactPair2D* record : bucket.remove)
        {
            // The index is looked up afresh, since earlier removals may have moved this record.
            auto found = m_Pairs.find(PairKey(record->m_ColliderA, record->m_ColliderB));
            if (found != m_Pairs.end())
                RemovePair(found->second);
        }
    }
    if (!send)
        return;
    for (ContactMessageBucket2D& bucket : buckets)
        SendMessages(bucket.triggers, bucket.collisions);
}

void PhysicsContacts2D::SendMessages(const std::vector<TriggerMessage2D>& triggers, std::vector<CollisionMessage2D>& collisions)
{
    if (triggers.empty() && collisions.empty())
        return;
    // Immediate destruction is disallowed while scripts run, as the queued messages still hold
    // plain pointers to colliders and rigidbodies. The earlier setting is restored at the end.
    const uint32_t saved = SetDisallowedOperations(GetDisallowedOperations() | kDisallowImmediateDestruction);
    const auto sendTo = [](Vuzad::Component* receiver, const MessageIdentifier& message, MessageData& data) {
        // Rigidbody receivers are null when there is none or when it shares the collider's object,
        // which has then been told through the collider.
        if (receiver != nullptr)
            receiver->SendMessage(message, data);
    };
    for (const TriggerMessage2D& trigger : triggers)
    {
        // Each side is told about the other: collider A and its rigidbody receive B, and collider
        // B and its rigidbody receive A.
        MessageData otherB(trigger.message->parameterType, static_cast<Object*>(trigger.colliderB));
        MessageData otherA(trigger.message->parameterType, static_cast<Object*>(trigger.colliderA));
        sendTo(trigger.colliderA, *trigger.message, otherB);
        sendTo(trigger.rigidbodyA, *trigger.message, otherB);
        sendTo(trigger.colliderB, *trigger.message, otherA);
        sendTo(trigger.rigidbodyB, *trigger.message, otherA);
    }
    for (CollisionMessage2D& collision : collisions)
    {
        ContactPair2D& snapshot = collision.snapshot;
        MessageData data(collision.message->parameterType, static_cast<void*>(&snapshot));
        // All four sends pass the same snapshot pointer, so m_Receiver has to be switched before
        // side B is told; it shows the handler which side is being addressed.
        snapshot.m_Receiver = snapshot.m_ColliderA;
        sendTo(snapshot.m_ColliderA, *collision.message, data);
        sendTo(snapshot.m_RigidbodyA, *collision.message, data);
        snapshot.m_Receiver = snapshot.m_ColliderB;
        sendTo(snapshot.m_ColliderB, *collision.message, data);
        sendTo(snapshot.m_RigidbodyB, *collision.message, data);
    }
    SetDisallowedOperations(saved);
}

void PhysicsContacts2D::RemoveCollider(const Collider2D& collider)
{
    // Goes backwards because RemovePair fills index i with the last record, which has already been
    // checked. The test compares before it decrements, so the unsigned index ends cleanly at 0,
    // and an empty list is skipped.
    for (size_t i = m_Records.size(); i-- > 0;)
    {
        if (m_Records[i]->m_ColliderA == &collider || m_Records[i]->m_ColliderB == &collider)
            RemovePair(i);
    }
}

void PhysicsContacts2D::MarkColliderContacts(const Collider2D& collider)
{
    for (ContactPair2D* record : m_Records)
    {
        if (record->m_ColliderA != &collider && record->m_ColliderB != &collider)
            continue;
        // The mark keeps ContactEnded from turning the record into an exit while the contacts are
        // rebuilt. It lasts until TreatRecord clears it and looks at the contact count.
        record->m_Marked = true;
        record->m_State = ContactPair2D::kStaying;
    }
}

bool WorldContactFilter2D::AcceptPair(const b2BodyShape& attachmentA, const b2BodyShape& attachmentB)
{
    const Collider2D* colliderA = ColliderOf(&attachmentA);
    const Collider2D* colliderB = ColliderOf(&attachmentB);
    // Attachments without a collider keep the engine's own rule.
    if (colliderA == nullptr || colliderB == nullptr)
        return b2ContactFilter::AcceptPair(attachmentA, attachmentB);
    if (!colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;
    const b2RigidBody* bodyA = attachmentA.m_Body;
    const b2RigidBody* bodyB = attachmentB.m_Body;
    // Two bodies that are both static or kinematic pass only if a shape is a sensor or a kinematic
    // body asks for full contacts. A plain kinematic platform against static ground is refused,
    // but accepted once m_UseFullKinematicContacts is set on it.
    if (bodyA->m_Type != b2RigidBody::kDynamic && bodyB->m_Type != b2RigidBody::kDynamic)
    {
        const auto fullKinematic = [](const b2RigidBody* body) {
            const Rigidbody2D* owner = static_cast<const Rigidbody2D*>(body->m_UserData);
            return body->m_Type == b2RigidBody::kKinematic && owner != nullptr && owner->m_UseFullKinematicContacts;
        };
        if (!fullKinematic(bodyA) && !fullKinematic(bodyB) && !attachmentA.m_Sensor && !attachmentB.m_Sensor)
            return false;
    }
    const GameObject* objectA = colliderA->GetGameObject();
    const GameObject* objectB = colliderB->GetGameObject();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Without settings or without a game object on either side, the layer test is skipped and the
    // ignored pairs alone decide.
    if (settings != nullptr && objectA != nullptr && objectB != nullptr &&
        settings->GetIgnoreLayerCollision(int32_t(objectA->GetLayer()), int32_t(objectB->GetLayer())))
        return false;
    return !m_Scene.IsCollisionIgnored(colliderA, colliderB);
}
