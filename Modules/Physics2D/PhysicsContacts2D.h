#pragma once
// The contact bookkeeping of one 2D physics scene: the engine's contact events of a step folded
// into one record per pair of colliders (up to 32 contacts with their points, normals, relative
// velocities and impulses), turned after the step into the collision and trigger messages for
// scripts, and retired when the pair no longer touches. With its contact listener and the contact
// filter that decides which attachments may touch at all. Main thread (the thread that steps).
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>
#include "External/Box2D/Box2D/Common/b2Math.h"
#include "External/Box2D/Box2D/Dynamics/b2ContactRegistry.h"

class b2BodyShape;
class b2Contact;
class Collider2D;
class MessageIdentifier;
class PhysicsScene2D;
class Rigidbody2D;

struct ContactPairEntry2D
{
    bool m_EnabledAtStart = false;
    // Null once the contact ended within the step in which its record was entered.
    b2Contact* m_Contact = nullptr;
    // In record order: A is collider A's.
    b2BodyShape* m_AttachmentA = nullptr;
    b2BodyShape* m_AttachmentB = nullptr;
    int32_t m_ChildA = 0;
    int32_t m_ChildB = 0;
    // The step stamp of the last relative-velocity capture.
    uint32_t m_Stamp = 0;
    int32_t m_PointCount = 0;
    b2Vector m_Normal;
    b2Vector m_Points[2];
    // Velocity of body B minus velocity of body A at each point.
    b2Vector m_RelativeVelocities[2];
    float m_Separations[2] = {0.0f, 0.0f};
    float m_NormalImpulses[2] = {0.0f, 0.0f};
    float m_TangentImpulses[2] = {0.0f, 0.0f};
};

struct ContactPair2D
{
    enum State : int32_t
    {
        kEntered = 1,
        kExited = 2,
        kEnteredAndExited = 3,
        kStaying = 4
    };
    static constexpr int32_t kMaxEntries = 32;

    ContactPairEntry2D m_Entries[kMaxEntries];
    int32_t m_EntryCount = 0;
    int32_t m_State = kEntered;
    // Live engine contacts of the pair, sensor contacts included.
    int32_t m_ContactCount = 0;
    // Collider A has the smaller instance ID.
    Collider2D* m_ColliderA = nullptr;
    Collider2D* m_ColliderB = nullptr;
    Rigidbody2D* m_RigidbodyA = nullptr;
    Rigidbody2D* m_RigidbodyB = nullptr;
    // The collider being told, in snapshots while they are sent.
    Collider2D* m_Receiver = nullptr;
    bool m_Enabled = false;
    bool m_Trigger = false;
    // A body of the pair changed type.
    bool m_Marked = false;
    // Collider A belongs to the engine contact's attachment B.
    bool m_Swapped = false;
};

class PhysicsContacts2D
{
public:
    PhysicsContacts2D() = default;
    ~PhysicsContacts2D();
    PhysicsContacts2D(const PhysicsContacts2D&) = delete;
    PhysicsContacts2D& operator=(const PhysicsContacts2D&) = delete;

    // The engine's contact events during a step.
    void ContactStarted(b2Contact& contact);
    void ContactEnded(b2Contact& contact);
    void BeforeSolve(b2Contact& contact);
    void AfterSolve(b2Contact& contact, const b2ContactImpulses& impulses);

    // After every step: the records' messages (sent only when asked), records advanced and the
    // finished ones retired.
    void ProcessContacts(bool send);
    // Every record naming the collider goes, without messages.
    void RemoveCollider(const Collider2D& collider);
    // Every record naming the collider continues as staying, so a pair re-established after a body
    // changed type stays and the others end with an exit.
    void MarkColliderContacts(const Collider2D& collider);

    void IncrementStepStamp() { ++m_StepStamp; }
    uint32_t GetStepStamp() const { return m_StepStamp; }
    const std::vector<ContactPair2D*>& GetRecords() const { return m_Records; }

private:
    typedef std::pair<const Collider2D*, const Collider2D*> PairKey;
    struct PairKeyHash
    {
        size_t operator()(const PairKey& key) const;
    };
    struct TriggerMessage2D
    {
        const MessageIdentifier* message;
        Collider2D* colliderA;
        Collider2D* colliderB;
        Rigidbody2D* rigidbodyA;
        Rigidbody2D* rigidbodyB;
    };
    struct CollisionMessage2D
    {
        const MessageIdentifier* message;
        // A full copy of the record, kept until the messages are sent.
        ContactPair2D snapshot;
    };

public:
    // One range's messages and the records it found to compact and to remove.
    struct ContactMessageBucket2D
    {
        std::vector<TriggerMessage2D> triggers;
        std::vector<CollisionMessage2D> collisions;
        std::vector<ContactPair2D*> compact;
        std::vector<ContactPair2D*> remove;
    };

private:
    // A record's messages into the bucket and its next state; whether its entries need compacting
    // and whether it is done.
    void TreatRecord(ContactPair2D& record, bool send, ContactMessageBucket2D& bucket, bool& compact, bool& remove);
    static void CompactEntries(ContactPair2D& record);
    // The records in ranges of at least 100 (at most 16 jobs), each job writing only its bucket;
    // compacting, removing and sending on this thread afterwards, bucket by bucket.
    void ProcessContactsOnJobs(bool send);
    static void ContactMessageJob(void* userData, unsigned index);

    ContactPair2D* AddPair(b2Contact& contact, Collider2D* colliderA, Collider2D* colliderB, bool swapped, bool trigger);
    void RemovePair(size_t index);
    // Fills entry index of the record from the contact.
    void FillEntry(ContactPair2D& record, int32_t index, b2Contact& contact);
    // Removes the entry, moving the last one into its place.
    static void RemoveEntry(ContactPair2D& record, int32_t index);
    // The entry's points and normal from the contact's manifold.
    static void CapturePoints(ContactPair2D& record, ContactPairEntry2D& entry, const b2Contact& contact);
    static void SendMessages(const std::vector<TriggerMessage2D>& triggers, std::vector<CollisionMessage2D>& collisions);

    std::unordered_map<PairKey, size_t, PairKeyHash> m_Pairs;
    std::vector<ContactPair2D*> m_Records;
    uint32_t m_StepStamp = 0;
};

// The engine's contact events to the scene's bookkeeping.
class WorldContactListener2D : public b2ContactListener
{
public:
    explicit WorldContactListener2D(PhysicsContacts2D& contacts)
        : m_Contacts(contacts)
    {
    }
    void ContactStarted(b2Contact& contact) override { m_Contacts.ContactStarted(contact); }
    void ContactEnded(b2Contact& contact) override { m_Contacts.ContactEnded(contact); }
    void BeforeSolve(b2Contact& contact, const b2ContactManifold&) override { m_Contacts.BeforeSolve(contact); }
    void AfterSolve(b2Contact& contact, const b2ContactImpulses& impulses) override { m_Contacts.AfterSolve(contact, impulses); }

private:
    PhysicsContacts2D& m_Contacts;
};

// Which attachments of the scene's world may touch: both colliders enabled; two bodies of which
// none is dynamic only with a sensor or a kinematic body asking for full kinematic contacts; the
// settings' layer matrix; the scene's ignored pairs.
class WorldContactFilter2D : public b2ContactFilter
{
public:
    explicit WorldContactFilter2D(const PhysicsScene2D& scene)
        : m_Scene(scene)
    {
    }
    bool AcceptPair(const b2BodyShape& attachmentA, const b2BodyShape& attachmentB) override;

private:
    const PhysicsScene2D& m_Scene;
};

// The messages of the bookkeeping.
extern MessageIdentifier kOnCollisionEnter2D;
extern MessageIdentifier kOnCollisionExit2D;
extern MessageIdentifier kOnCollisionStay2D;
extern MessageIdentifier kOnTriggerEnter2D;
extern MessageIdentifier kOnTriggerExit2D;
extern MessageIdentifier kOnTriggerStay2D;
