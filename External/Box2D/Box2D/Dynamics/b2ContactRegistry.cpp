#include "External/Box2D/Box2D/Dynamics/b2ContactRegistry.h"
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
    , m_Filter(&s_DefaultFilter)
    , m_Listener(&s_DefaultListener)
    , m_World(nullptr)
    , m_Contacts(kMemPhysics2D)
    , m_ContinuousContacts(kMemPhysics2D)
{
    m_Contacts.reserve(kContactArrayCapacity);
    m_ContinuousContacts.reserve(kContactArrayCapacity);
}

void b2ContactRegistry::CollectNewContacts()
{
    m_BroadPhase.UpdatePairs([this](void* a, void* b) { OfferPair(static_cast<b2ShapeProxy*>(a), static_cast<b2ShapeProxy*>(b)); });
}

void b2ContactRegistry::OfferPair(b2ShapeProxy* proxyA, b2ShapeProxy* proxyB)
{
    b2BodyShape* attachmentA = proxyA->m_Attachment;
    b2BodyShape* attachmentB = proxyB->m_Attachment;
    const int32_t childA = proxyA->m_ChildIndex;
    const int32_t childB = proxyB->m_ChildIndex;
    b2RigidBody* bodyA = attachmentA->m_Body;
    b2RigidBody* bodyB = attachmentB->m_Body;
    if (bodyA == bodyB)
        return;
    for (b2ContactLink* link = bodyB->m_Contacts; link != nullptr; link = link->m_Next)
    {
        if (link->m_Other != bodyA)
            continue;
        const b2Contact* contact = link->m_Contact;
        if ((contact->m_AttachmentA == attachmentA && contact->m_AttachmentB == attachmentB && contact->m_ChildA == childA &&
             contact->m_ChildB == childB) ||
            (contact->m_AttachmentA == attachmentB && contact->m_AttachmentB == attachmentA && contact->m_ChildA == childB &&
             contact->m_ChildB == childA))
            return;
    }
    if (!bodyB->CanCollideWith(*bodyA))
        return;
    if (m_Filter != nullptr && !m_Filter->AcceptPair(*attachmentA, *attachmentB))
        return;
    if (b2Contact* contact = b2Contact::CreateContact(attachmentA, childA, attachmentB, childB, m_World->m_Pool))
        LinkContact(contact);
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

void b2ContactRegistry::CollideContacts(dynamic_array<b2Contact*>& contacts)
{
    size_t i = 0;
    while (i < contacts.size())
    {
        b2Contact* contact = contacts[i];
        b2BodyShape* attachmentA = contact->m_AttachmentA;
        b2BodyShape* attachmentB = contact->m_AttachmentB;
        b2RigidBody* bodyA = attachmentA->m_Body;
        b2RigidBody* bodyB = attachmentB->m_Body;
        if (contact->HasFlag(b2Contact::kFilterFlag))
        {
            if (!bodyB->CanCollideWith(*bodyA) || (m_Filter != nullptr && !m_Filter->AcceptPair(*attachmentA, *attachmentB)))
            {
                DestroyContact(contact);
                continue;
            }
            contact->m_Flags &= ~uint32_t(b2Contact::kFilterFlag);
        }
        const bool activeA = bodyA->IsAwake() && bodyA->m_Type != b2RigidBody::kStatic;
        const bool activeB = bodyB->IsAwake() && bodyB->m_Type != b2RigidBody::kStatic;
        if (!activeA && !activeB)
        {
            ++i;
            continue;
        }
        const int32_t proxyA = attachmentA->m_Proxies[contact->m_ChildA].m_ProxyId;
        const int32_t proxyB = attachmentB->m_Proxies[contact->m_ChildB].m_ProxyId;
        if (!b2Overlap(m_BroadPhase.GetFatBounds(proxyA), m_BroadPhase.GetFatBounds(proxyB)))
        {
            DestroyContact(contact);
            continue;
        }
        contact->UpdateContact(m_Listener);
        ++i;
    }
}
