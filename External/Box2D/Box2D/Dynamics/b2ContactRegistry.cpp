#include "External/Box2D/Box2D/Dynamics/b2ContactRegistry.h"
#include <algorithm>
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"

namespace
{
b2ContactFilter s_DefaultFilter;
b2ContactListener s_DefaultListener;

// Removes the contact from its array, the array's last contact taking its slot.
void RemoveFromArray(dynamic_array<b2Contact*>& contacts, b2Contact* contact)
{
    const int32_t index = contact->m_ArrayIndex;
    b2Contact* last = contacts.back();
    contacts[size_t(index)] = last;
    last->m_ArrayIndex = index;
    contacts.pop_back();
    contact->m_ArrayIndex = -1;
}

void UnlinkFromBody(b2RigidBody* body, b2ContactLink& link)
{
    if (link.m_Previous != nullptr)
        link.m_Previous->m_Next = link.m_Next;
    if (link.m_Next != nullptr)
        link.m_Next->m_Previous = link.m_Previous;
    if (body->m_Contacts == &link)
        body->m_Contacts = link.m_Next;
    link.m_Previous = nullptr;
    link.m_Next = nullptr;
}

void LinkToBody(b2RigidBody* body, b2ContactLink& link, b2RigidBody* other, b2Contact* contact)
{
    link.m_Other = other;
    link.m_Contact = contact;
    link.m_Previous = nullptr;
    link.m_Next = body->m_Contacts;
    if (body->m_Contacts != nullptr)
        body->m_Contacts->m_Previous = &link;
    body->m_Contacts = &link;
}
}

bool b2ContactFilter::AcceptPair(const b2BodyShape& attachmentA, const b2BodyShape& attachmentB)
{
    if (attachmentA.m_GroupIndex == attachmentB.m_GroupIndex && attachmentA.m_GroupIndex != 0)
        return attachmentA.m_GroupIndex > 0;
    return (attachmentA.m_MaskBits & attachmentB.m_CategoryBits) != 0 && (attachmentA.m_CategoryBits & attachmentB.m_MaskBits) != 0;
}

b2ContactFilter* b2DefaultContactFilter()
{
    return &s_DefaultFilter;
}

b2ContactListener* b2DefaultContactListener()
{
    return &s_DefaultListener;
}

b2ContactRegistry::b2ContactRegistry()
    : m_ContactList(nullptr)
    , m_NextListSequence(0)
    , m_Filter(&s_DefaultFilter)
    , m_Listener(&s_DefaultListener)
    , m_World(nullptr)
    , m_Contacts(kMemPhysics2D)
    , m_ContinuousContacts(kMemPhysics2D)
    , m_PairKeys(kMemPhysics2D)
    , m_MaxPairCount(kDefaultMaxPairCount)
    , m_PairsLeftOut(0)
    , m_SensorContactCount(0)
    , m_Queue(kMemPhysics2D)
{
    m_Contacts.reserve(kContactArrayCapacity);
    m_ContinuousContacts.reserve(kContactArrayCapacity);
}

bool b2FewTrackedBodies(size_t tracked, int32_t bodyCount, size_t contactCount)
{
    return tracked * 4 < contactCount && tracked * 4 < size_t(bodyCount);
}

void b2ContactRegistry::CollectNewContacts()
{
    m_BroadPhase.UpdatePairs([this](uint64_t key) { return m_PairKeys.contains(key); },
                             [this](void* a, void* b) { return OfferPair(static_cast<b2ShapeProxy*>(a), static_cast<b2ShapeProxy*>(b)); });
}

uint64_t b2ContactRegistry::PairKeyOf(const b2Contact& contact)
{
    return b2ProxyPair::Make(contact.m_AttachmentA->m_Proxies[contact.m_ChildA].m_ProxyId,
                             contact.m_AttachmentB->m_Proxies[contact.m_ChildB].m_ProxyId)
        .m_Key;
}

bool b2ContactRegistry::HasContact(const b2ShapeProxy& proxyA, const b2ShapeProxy& proxyB) const
{
    return m_PairKeys.contains(b2ProxyPair::Make(proxyA.m_ProxyId, proxyB.m_ProxyId).m_Key);
}

bool b2ContactRegistry::OfferPair(b2ShapeProxy* proxyA, b2ShapeProxy* proxyB)
{
    b2BodyShape* attachmentA = proxyA->m_Attachment;
    b2BodyShape* attachmentB = proxyB->m_Attachment;
    b2RigidBody* bodyA = attachmentA->m_Body;
    b2RigidBody* bodyB = attachmentB->m_Body;
    // The pair pass hands over only pairs without a contact.
    if (bodyA == bodyB)
        return true;
    if (!bodyB->CanCollideWith(*bodyA))
        return true;
    if (m_Filter != nullptr && !m_Filter->AcceptPair(*attachmentA, *attachmentB))
        return true;
    return MakeContact(proxyA, proxyB);
}

bool b2ContactRegistry::MakeContact(b2ShapeProxy* proxyA, b2ShapeProxy* proxyB)
{
    if (m_PairKeys.size() >= size_t(m_MaxPairCount))
    {
        ++m_PairsLeftOut;
        return false;
    }
    if (b2Contact* contact =
            b2Contact::CreateContact(proxyA->m_Attachment, proxyA->m_ChildIndex, proxyB->m_Attachment, proxyB->m_ChildIndex, m_World->m_Pool))
        LinkContact(contact);
    return true;
}

void b2ContactRegistry::LinkContact(b2Contact* contact)
{
    b2BodyShape* attachmentA = contact->m_AttachmentA;
    b2BodyShape* attachmentB = contact->m_AttachmentB;
    b2RigidBody* bodyA = attachmentA->m_Body;
    b2RigidBody* bodyB = attachmentB->m_Body;
    const bool sensor = attachmentA->m_Sensor || attachmentB->m_Sensor;
    if (!sensor && (bodyA->HasFlag(b2RigidBody::kContinuousFlag) || bodyB->HasFlag(b2RigidBody::kContinuousFlag)))
        contact->m_Flags |= b2Contact::kContinuousFlag;
    dynamic_array<b2Contact*>& contacts = contact->HasFlag(b2Contact::kContinuousFlag) ? m_ContinuousContacts : m_Contacts;
    contact->m_ArrayIndex = int32_t(contacts.size());
    contacts.push_back(contact);
    m_PairKeys.insert(PairKeyOf(*contact));
    if (sensor)
    {
        contact->m_Flags |= b2Contact::kSensorFlag;
        ++m_SensorContactCount;
    }

    contact->m_ListSequence = m_NextListSequence++;
    contact->m_Previous = nullptr;
    contact->m_Next = m_ContactList;
    if (m_ContactList != nullptr)
        m_ContactList->m_Previous = contact;
    m_ContactList = contact;
    LinkToBody(bodyA, contact->m_LinkA, bodyB, contact);
    LinkToBody(bodyB, contact->m_LinkB, bodyA, contact);

    const bool wakes = !sensor || (attachmentA->m_Sensor && bodyA->m_Type == b2RigidBody::kStatic) ||
                       (attachmentB->m_Sensor && bodyB->m_Type == b2RigidBody::kStatic);
    if (!wakes)
        return;
    for (b2RigidBody* body : {bodyA, bodyB})
        if (!body->HasFlag(b2RigidBody::kStayAsleepFlag))
            body->Wake();
}

void b2ContactRegistry::DestroyContact(b2Contact* contact)
{
    if (m_Listener != nullptr && contact->IsTouching())
        m_Listener->ContactEnded(*contact);
    if (contact->m_Previous != nullptr)
        contact->m_Previous->m_Next = contact->m_Next;
    if (contact->m_Next != nullptr)
        contact->m_Next->m_Previous = contact->m_Previous;
    if (m_ContactList == contact)
        m_ContactList = contact->m_Next;
    RemoveFromArray(contact->HasFlag(b2Contact::kContinuousFlag) ? m_ContinuousContacts : m_Contacts, contact);
    m_PairKeys.erase(PairKeyOf(*contact));
    if (contact->HasFlag(b2Contact::kSensorFlag))
        --m_SensorContactCount;
    UnlinkFromBody(contact->BodyA(), contact->m_LinkA);
    UnlinkFromBody(contact->BodyB(), contact->m_LinkB);
    b2Contact::ReleaseContact(contact, m_World->m_Pool);
}

void b2ContactRegistry::DestroyAllContacts()
{
    m_BroadPhase.ClearMoveBuffer();
    while (m_ContactList != nullptr)
        DestroyContact(m_ContactList);
}

bool b2ContactRegistry::CollideContact(b2Contact* contact)
{
    b2BodyShape* attachmentA = contact->m_AttachmentA;
    b2BodyShape* attachmentB = contact->m_AttachmentB;
    b2RigidBody* bodyA = attachmentA->m_Body;
    b2RigidBody* bodyB = attachmentB->m_Body;
    if (contact->HasFlag(b2Contact::kFilterFlag))
    {
        if (!bodyB->CanCollideWith(*bodyA) || (m_Filter != nullptr && !m_Filter->AcceptPair(*attachmentA, *attachmentB)))
        {
            DestroyContact(contact);
            return true;
        }
        contact->m_Flags &= ~uint32_t(b2Contact::kFilterFlag);
    }
    const bool activeA = bodyA->IsAwake() && bodyA->m_Type != b2RigidBody::kStatic;
    const bool activeB = bodyB->IsAwake() && bodyB->m_Type != b2RigidBody::kStatic;
    if (!activeA && !activeB)
        return false;
    const int32_t proxyA = attachmentA->m_Proxies[contact->m_ChildA].m_ProxyId;
    const int32_t proxyB = attachmentB->m_Proxies[contact->m_ChildB].m_ProxyId;
    if (!b2Overlap(m_BroadPhase.GetFatBounds(proxyA), m_BroadPhase.GetFatBounds(proxyB)))
    {
        DestroyContact(contact);
        return true;
    }
    contact->UpdateContact(m_Listener);
    return false;
}

namespace
{
// Appends the contacts of the tracked bodies from `from` that `accept` takes and that are not
// queued yet, then merges them into the queue from `next` in the order `precedes`.
template<typename Accept, typename Precedes>
void QueueTrackedContacts(dynamic_array<b2Contact*>& queue, const dynamic_array<b2RigidBody*>& tracked, size_t from, size_t next, Accept accept,
                          Precedes precedes)
{
    const size_t before = queue.size();
    for (size_t i = from; i < tracked.size(); ++i)
        for (b2ContactLink* link = tracked[i]->m_Contacts; link != nullptr; link = link->m_Next)
        {
            b2Contact* contact = link->m_Contact;
            if (contact->HasFlag(b2Contact::kQueuedFlag) || !accept(*contact))
                continue;
            contact->m_Flags |= b2Contact::kQueuedFlag;
            queue.push_back(contact);
        }
    if (queue.size() == before)
        return;
    std::sort(queue.begin() + std::ptrdiff_t(before), queue.end(), precedes);
    std::inplace_merge(queue.begin() + std::ptrdiff_t(next), queue.begin() + std::ptrdiff_t(before), queue.end(), precedes);
}
}

void b2ContactRegistry::QueueContactsOf(const dynamic_array<b2Contact*>& contacts, size_t from, int32_t slot, size_t next)
{
    QueueTrackedContacts(
        m_Queue,
        m_World->m_TrackedBodies,
        from,
        next,
        [&](const b2Contact& contact) {
            const int32_t index = contact.m_ArrayIndex;
            return index >= slot && size_t(index) < contacts.size() && contacts[size_t(index)] == &contact;
        },
        [](const b2Contact* a, const b2Contact* b) { return a->m_ArrayIndex < b->m_ArrayIndex; });
}

void b2ContactRegistry::CollideContacts(dynamic_array<b2Contact*>& contacts)
{
    // A contact whose bodies are both untracked is asleep on both sides and not to be refiltered:
    // the pass leaves it as it is. With few tracked bodies the pass visits only their contacts, in
    // the order a walk of the array reaches them: a destroyed contact's slot takes the array's
    // last contact, visited next, and a body woken on the way adds its contacts not yet passed.
    const dynamic_array<b2RigidBody*>& tracked = m_World->TrackedBodies();
    if (!b2FewTrackedBodies(tracked.size(), m_World->m_BodyCount, contacts.size()))
    {
        size_t i = 0;
        while (i < contacts.size())
            if (!CollideContact(contacts[i]))
                ++i;
        return;
    }
    m_Queue.clear();
    QueueContactsOf(contacts, 0, 0, 0);
    size_t next = 0;
    while (next < m_Queue.size())
    {
        b2Contact* contact = m_Queue[next];
        contact->m_Flags &= ~uint32_t(b2Contact::kQueuedFlag);
        const int32_t slot = contact->m_ArrayIndex;
        const size_t trackedBefore = tracked.size();
        const bool destroyed = CollideContact(contact);
        if (destroyed && size_t(slot) < contacts.size() && contacts[size_t(slot)]->HasFlag(b2Contact::kQueuedFlag))
        {
            m_Queue[next] = m_Queue.back();
            m_Queue.pop_back();
        }
        else
        {
            ++next;
        }
        if (tracked.size() > trackedBefore)
            QueueContactsOf(contacts, trackedBefore, destroyed ? slot : slot + 1, next);
    }
}

void b2ContactRegistry::QueueListContactsOf(size_t from, uint64_t sequence, size_t next)
{
    QueueTrackedContacts(
        m_Queue,
        m_World->m_TrackedBodies,
        from,
        next,
        [&](const b2Contact& contact) { return contact.m_ListSequence < sequence; },
        [](const b2Contact* a, const b2Contact* b) { return a->m_ListSequence > b->m_ListSequence; });
}

void b2ContactRegistry::UpdateSensorContact(b2Contact* contact)
{
    if (!contact->HasFlag(b2Contact::kEnabledFlag))
        return;
    const b2RigidBody* bodyA = contact->BodyA();
    const b2RigidBody* bodyB = contact->BodyB();
    const bool active = (bodyA->IsAwake() && bodyA->m_Type != b2RigidBody::kStatic) || (bodyB->IsAwake() && bodyB->m_Type != b2RigidBody::kStatic);
    if (active && (contact->m_AttachmentA->m_Sensor || contact->m_AttachmentB->m_Sensor))
        contact->UpdateContact(m_Listener);
}

void b2ContactRegistry::UpdateSensorContacts()
{
    // As in the contact pass: only contacts with a tracked body can have an awake moving body, so
    // with few tracked bodies only their contacts are visited, in the list's order, with the
    // contacts of a body woken on the way that the list has not passed yet.
    if (m_SensorContactCount == 0)
        return;
    const dynamic_array<b2RigidBody*>& tracked = m_World->TrackedBodies();
    if (!b2FewTrackedBodies(tracked.size(), m_World->m_BodyCount, m_Contacts.size() + m_ContinuousContacts.size()))
    {
        for (b2Contact* contact = m_ContactList; contact != nullptr; contact = contact->m_Next)
            UpdateSensorContact(contact);
        return;
    }
    m_Queue.clear();
    QueueListContactsOf(0, UINT64_MAX, 0);
    for (size_t next = 0; next < m_Queue.size(); ++next)
    {
        b2Contact* contact = m_Queue[next];
        contact->m_Flags &= ~uint32_t(b2Contact::kQueuedFlag);
        const size_t trackedBefore = tracked.size();
        UpdateSensorContact(contact);
        if (tracked.size() > trackedBefore)
            QueueListContactsOf(trackedBefore, contact->m_ListSequence, next + 1);
    }
}
