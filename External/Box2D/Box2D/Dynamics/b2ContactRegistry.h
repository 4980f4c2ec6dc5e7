#pragma once
// The part of a world that turns broad-phase pairs into contacts, keeps every contact, updates
// them once per step and destroys them when their proxies stop overlapping or a filter rejects
// them; and the filter and listener through which the owner decides which pairs may touch and
// learns of touching contacts.
#include <cstdint>
#include "External/Box2D/Box2D/Collision/b2BroadPhase.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Core/Containers/hash_set.h"
#include "Runtime/Utilities/dynamic_array.h"

class b2BodyShape;
class b2Contact;
class b2PhysicsWorld;
struct b2ContactManifold;

class b2ContactFilter
{
public:
    virtual ~b2ContactFilter() = default;
    // Same non-zero group: accepted when positive; else both category and mask tests.
    virtual bool AcceptPair(const b2BodyShape& attachmentA, const b2BodyShape& attachmentB);
};

struct b2ContactImpulses
{
    float m_NormalImpulses[2];
    float m_TangentImpulses[2];
    int32_t m_Count;
};

class b2ContactListener
{
public:
    virtual ~b2ContactListener() = default;
    virtual void ContactStarted(b2Contact& contact) {}
    virtual void ContactEnded(b2Contact& contact) {}
    virtual void BeforeSolve(b2Contact& contact, const b2ContactManifold& previous) {}
    virtual void AfterSolve(b2Contact& contact, const b2ContactImpulses& impulses) {}
};

// The hash of a proxy pair's key: both proxy ids mixed.
struct b2PairKeyHash
{
    uint32_t operator()(uint64_t key) const { return HashInteger32(uint32_t(key) ^ HashInteger32(uint32_t(key >> 32))); }
};

class b2ContactRegistry
{
public:
    static constexpr int32_t kContactArrayCapacity = 1024;
    // The default bound on the world's contacts (pairs of shape children whose fat boxes overlap).
    static constexpr int32_t kDefaultMaxPairCount = 1000000;

    b2ContactRegistry();
    b2ContactRegistry(const b2ContactRegistry&) = delete;
    b2ContactRegistry& operator=(const b2ContactRegistry&) = delete;

    // New contacts of the moved proxies' pairs.
    void CollectNewContacts();
    // Refilters, destroys and updates the array's contacts.
    void CollideContacts(dynamic_array<b2Contact*>& contacts);
    // Refilters, destroys or updates one contact of the array: true when it was destroyed.
    bool CollideContact(b2Contact* contact);
    // Updates the enabled sensor contacts with an awake moving body, in the contact list's order.
    void UpdateSensorContacts();
    // A pair of the pair pass (which has no contact yet) becomes a contact when its bodies may
    // collide and the filter accepts it: false when it is left out at the bound.
    bool OfferPair(b2ShapeProxy* proxyA, b2ShapeProxy* proxyB);
    // The key (b2ProxyPair) of the contact's proxy pair, under which the registry lists it while
    // the contact is linked (the proxies outlive their contacts).
    static uint64_t PairKeyOf(const b2Contact& contact);
    // Whether the two proxies have a contact.
    bool HasContact(const b2ShapeProxy& proxyA, const b2ShapeProxy& proxyB) const;
    // The contact of an accepted pair, made and linked; none for shape kinds that never touch; and
    // none once the world holds its bound of contacts: then the pair is counted as left out and
    // the answer is false, at which a pass looking for new pairs stops (every pair it would find
    // after it would be left out too, so a pile of many shapes at one point would test every two of
    // them only to leave nearly all of those pairs out).
    bool MakeContact(b2ShapeProxy* proxyA, b2ShapeProxy* proxyB);
    void LinkContact(b2Contact* contact);
    void DestroyContact(b2Contact* contact);
    void DestroyAllContacts();

    b2ProxyBroadPhase m_BroadPhase;
    b2Contact* m_ContactList;
    uint64_t m_NextListSequence;
    b2ContactFilter* m_Filter;
    b2ContactListener* m_Listener;
    b2PhysicsWorld* m_World;
    dynamic_array<b2Contact*> m_Contacts;
    dynamic_array<b2Contact*> m_ContinuousContacts;
    // The key of every linked contact's proxy pair.
    hash_set<uint64_t, b2PairKeyHash> m_PairKeys;
    // Accepted pairs found while the world held this many contacts are left out: their shapes
    // pass through each other until their proxies move again with room under the bound.
    int32_t m_MaxPairCount;
    // Accepted pairs left out at the bound since the step began: one for each pass that stopped at
    // the bound.
    int64_t m_PairsLeftOut;
    // The linked contacts with a sensor on either side: the sensor update has nothing to do without.
    int32_t m_SensorContactCount;

private:
    // Queues the array's contacts of the bodies from index `from` of the tracked bodies whose slot
    // is at least `slot`, keeping the queue from `next` in slot order.
    void QueueContactsOf(const dynamic_array<b2Contact*>& contacts, size_t from, int32_t slot, size_t next);
    // Queues the contacts of the bodies from index `from` of the tracked bodies that come after
    // `sequence` in the contact list, keeping the queue from `next` in list order.
    void QueueListContactsOf(size_t from, uint64_t sequence, size_t next);
    void UpdateSensorContact(b2Contact* contact);

    // The contact pass's queue, kept for its capacity.
    dynamic_array<b2Contact*> m_Queue;
};

// Whether a pass over the contacts visits only the tracked bodies' contacts: when the tracked
// bodies are fewer than a quarter of the bodies and of the contacts. Else most contacts have a
// tracked body, and walking every contact once costs less than gathering and sorting theirs.
bool b2FewTrackedBodies(size_t tracked, int32_t bodyCount, size_t contactCount);

// The shared default filter and listener.
b2ContactFilter* b2DefaultContactFilter();
b2ContactListener* b2DefaultContactListener();
