#pragma once
// The part of a world that turns broad-phase pairs into contacts, keeps every contact, updates
// them once per step and destroys them when their proxies stop overlapping or a filter rejects
// them; and the filter and listener through which the owner decides which pairs may touch and
// learns of touching contacts.
#include <cstdint>
#include "External/Box2D/Box2D/Collision/b2BroadPhase.h"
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

class b2ContactRegistry
{
public:
    static constexpr int32_t kContactArrayCapacity = 1024;

    b2ContactRegistry();
    b2ContactRegistry(const b2ContactRegistry&) = delete;
    b2ContactRegistry& operator=(const b2ContactRegistry&) = delete;

    // New contacts of the moved proxies' pairs.
    void CollectNewContacts();
    // Refilters, destroys and updates the array's contacts.
    void CollideContacts(dynamic_array<b2Contact*>& contacts);
    void OfferPair(b2ShapeProxy* proxyA, b2ShapeProxy* proxyB);
    void LinkContact(b2Contact* contact);
    void DestroyContact(b2Contact* contact);
    void DestroyAllContacts();

    b2ProxyBroadPhase m_BroadPhase;
    b2Contact* m_ContactList;
    b2ContactFilter* m_Filter;
    b2ContactListener* m_Listener;
    b2PhysicsWorld* m_World;
    dynamic_array<b2Contact*> m_Contacts;
    dynamic_array<b2Contact*> m_ContinuousContacts;
};

// The shared default filter and listener.
b2ContactFilter* b2DefaultContactFilter();
b2ContactListener* b2DefaultContactListener();
