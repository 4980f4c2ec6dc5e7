/*
 * Keeps the broad-phase proxies of a body's attachment in step with the body: inserts them at one
 * pose, stretches them over a step's motion, marks them for new filtering and removes them.
 * m_ProxyCount governs the loops over m_Proxies, so once the proxies are removed, moving or
 * refiltering them does nothing, while the array itself stays allocated until ReleaseAttachment.
 */
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"

void b2BodyShape::InsertProxies(b2ProxyBroadPhase& broadPhase, const b2Pose& pose)
{
    m_ProxyCount = m_Shape->ChildCount();
    for (int32_t i = 0; i < m_ProxyCount; ++i)
    {
        b2ShapeProxy& proxy = m_Proxies[i];
        m_Shape->ComputeBounds(proxy.m_Bounds, pose, i, true);
        proxy.m_Attachment = this;
        proxy.m_ChildIndex = i;
        // The broad phase is handed the address of this array element, so m_Proxies must stay
        // where it is while its proxies are inserted.
        proxy.m_ProxyId = broadPhase.AddProxy(proxy.m_Bounds, &proxy);
    }
}

void b2BodyShape::RemoveProxies(b2ProxyBroadPhase& broadPhase)
{
    for (int32_t i = 0; i < m_ProxyCount; ++i)
    {
        broadPhase.RemoveProxy(m_Proxies[i].m_ProxyId);
        m_Proxies[i].m_ProxyId = -1;
    }
    m_ProxyCount = 0;
}

void b2BodyShape::MoveProxies(b2ProxyBroadPhase& broadPhase, const b2Pose& start, const b2Pose& end)
{
    for (int32_t i = 0; i < m_ProxyCount; ++i)
    {
        b2ShapeProxy& proxy = m_Proxies[i];
        b2Bounds first;
        b2Bounds second;
        m_Shape->ComputeBounds(first, start, proxy.m_ChildIndex, true);
        m_Shape->ComputeBounds(second, end, proxy.m_ChildIndex, true);
        proxy.m_Bounds = b2Union(first, second);
        broadPhase.ShiftProxy(proxy.m_ProxyId, proxy.m_Bounds, end.p - start.p);
    }
}

void b2BodyShape::RequestRefilter()
{
    if (m_Body == nullptr)
        return;
    for (b2ContactLink* link = m_Body->m_Contacts; link != nullptr; link = link->m_Next)
    {
        b2Contact* contact = link->m_Contact;
        if (contact->m_AttachmentA == this || contact->m_AttachmentB == this)
            contact->m_Flags |= b2Contact::kFilterFlag;
    }
    if (m_Body->m_World == nullptr)
        return;
    m_Body->m_World->TrackBody(m_Body);
    b2ProxyBroadPhase& broadPhase = m_Body->m_World->m_Registry.m_BroadPhase;
    // Nothing has moved, but a pair the old filter refused has no contact to flag; marking the
    // proxy moved brings it up for pairing again.
    for (int32_t i = 0; i < m_ProxyCount; ++i)
        broadPhase.MarkMoved(m_Proxies[i].m_ProxyId);
}

void b2BodyShape::ReleaseAttachment(b2SmallBlockPool& pool)
{
    if (m_Shape == nullptr)
        return;
    // Sized by the shape's child count, since RemoveProxies sets m_ProxyCount to 0; hence the
    // shape must still exist here.
    pool.Free(m_Proxies, int32_t(sizeof(b2ShapeProxy)) * m_Shape->ChildCount());
    m_Proxies = nullptr;
    if (m_Shape->m_Kind >= b2Shape::kCircle && m_Shape->m_Kind <= b2Shape::kCapsule)
    {
        b2Shape::Destroy(m_Shape, pool);
        m_Shape = nullptr;
    }
}
