/*
 * Makes, updates and frees the contact between two shape attachments. CreateContact looks the two
 * shape kinds up in a table filled on first use and builds the class registered for that pair,
 * swapping the attachments when the class expects the other order, so that ComputeManifold can
 * cast both shapes. UpdateManifold then refreshes the manifold, impulses and touching flag and
 * returns event bits, which ApplyUpdateEvents turns into wakes and listener calls. ReleaseContact
 * finds the table entry again to free the block, so the shapes must outlive their contacts.
 */
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include <cmath>
#include <new>
#include "External/Box2D/Box2D/Collision/b2Distance.h"
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2ContactRegistry.h"

namespace
{
float ContactOffset()
{
    return b2GetTuningValues().m_ContactOffset;
}

// Temporary shapes for one manifold call: first given the contact offset, then the radius of the
// shape they stand for.
b2PolygonShape SegmentPolygon(const b2Vector& a, const b2Vector& b, float radius)
{
    b2PolygonShape polygon;
    polygon.m_Radius = ContactOffset();
    polygon.SetAsSegment(a, b);
    polygon.m_Radius = radius;
    return polygon;
}

b2EdgeShape SegmentEdge(const b2Vector& a, const b2Vector& b, float radius)
{
    b2EdgeShape edge;
    edge.m_Radius = ContactOffset();
    edge.Set(a, b);
    edge.m_Radius = radius;
    return edge;
}

template<typename A, typename B>
struct ShapesOf
{
    const A& a;
    const B& b;
};

// The casts are unchecked: they hold because CreateContact puts the attachments in the order the
// class was registered with. The result only refers to the shapes and copies nothing.
template<typename A, typename B>
ShapesOf<A, B> Shapes(const b2Contact& contact)
{
    return ShapesOf<A, B>{*static_cast<const A*>(contact.m_AttachmentA->m_Shape), *static_cast<const B*>(contact.m_AttachmentB->m_Shape)};
}

class b2CircleContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2CircleShape, b2CircleShape>(*this);
        b2ManifoldCircleCircle(manifold, s.a, poseA, s.b, poseB);
    }
};

class b2PolygonAndCircleContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2PolygonShape, b2CircleShape>(*this);
        b2ManifoldPolygonCircle(manifold, s.a, poseA, s.b, poseB);
    }
};

class b2PolygonContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2PolygonShape, b2PolygonShape>(*this);
        // The plain polygon function is used only while neither radius exceeds the offset. With an
        // offset of 0.01, radii 0.01 and 0.01 take it, while 0.01 and 0.2 take the rounded one.
        const float offset = ContactOffset();
        if (s.a.m_Radius <= offset && offset >= s.b.m_Radius)
            b2ManifoldPolygonPolygon(manifold, s.a, poseA, s.b, poseB);
        else
            b2ManifoldRoundedPolygons(manifold, s.a, poseA, s.b, poseB);
    }
};

class b2EdgeAndCircleContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2EdgeShape, b2CircleShape>(*this);
        b2ManifoldEdgeCircle(manifold, s.a, poseA, s.b, poseB);
    }
};

class b2EdgeAndPolygonContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2EdgeShape, b2PolygonShape>(*this);
        b2ManifoldEdgePolygon(manifold, s.a, poseA, s.b, poseB);
    }
};

class b2ChainAndCircleContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2EdgeChainShape, b2CircleShape>(*this);
        // A chain holds vertices, so the one segment this contact stands for is built on the stack
        // at each call, chosen by m_ChildA.
        b2EdgeShape edge;
        edge.m_Radius = ContactOffset();
        s.a.GetChildSegment(edge, m_ChildA);
        b2ManifoldEdgeCircle(manifold, edge, poseA, s.b, poseB);
    }
};

class b2ChainAndPolygonContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2EdgeChainShape, b2PolygonShape>(*this);
        const float offset = ContactOffset();
        if (s.a.m_Radius <= offset && offset >= s.b.m_Radius)
        {
            b2EdgeShape edge;
            edge.m_Radius = offset;
            s.a.GetChildSegment(edge, m_ChildA);
            b2ManifoldEdgePolygon(manifold, edge, poseA, s.b, poseB);
            return;
        }
        // Child i of a chain runs from vertex i to vertex i + 1, so child 2 uses vertices 2 and 3,
        // and m_ChildA must stay below the last vertex index.
        const b2PolygonShape segment = SegmentPolygon(s.a.m_Vertices[m_ChildA], s.a.m_Vertices[m_ChildA + 1], s.a.m_Radius);
        b2ManifoldRoundedPolygons(manifold, segment, poseA, s.b, poseB);
    }
};

class b2CapsuleContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2CapsuleShape, b2CapsuleShape>(*this);
        // A capsule is treated as a two-point polygon with the capsule's radius, so the
        // rounded-polygon function serves it unchanged.
        const b2PolygonShape a = SegmentPolygon(s.a.m_P1, s.a.m_P2, s.a.m_Radius);
        const b2PolygonShape b = SegmentPolygon(s.b.m_P1, s.b.m_P2, s.b.m_Radius);
        b2ManifoldRoundedPolygons(manifold, a, poseA, b, poseB);
    }
};

class b2CapsuleAndCircleContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2CapsuleShape, b2CircleShape>(*this);
        const b2EdgeShape edge = SegmentEdge(s.a.m_P1, s.a.m_P2, s.a.m_Radius);
        b2ManifoldEdgeCircle(manifold, edge, poseA, s.b, poseB);
    }
};

class b2PolygonAndCapsuleContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2PolygonShape, b2CapsuleShape>(*this);
        const b2PolygonShape b = SegmentPolygon(s.b.m_P1, s.b.m_P2, s.b.m_Radius);
        b2ManifoldRoundedPolygons(manifold, s.a, poseA, b, poseB);
    }
};

class b2EdgeAndCapsuleContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2EdgeShape, b2CapsuleShape>(*this);
        const b2PolygonShape a = SegmentPolygon(s.a.m_Vertex1, s.a.m_Vertex2, s.a.m_Radius);
        const b2PolygonShape b = SegmentPolygon(s.b.m_P1, s.b.m_P2, s.b.m_Radius);
        b2ManifoldRoundedPolygons(manifold, a, poseA, b, poseB);
    }
};

class b2ChainAndCapsuleContact final : public b2Contact
{
public:
    using b2Contact::b2Contact;
    void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) override
    {
        const auto s = Shapes<b2EdgeChainShape, b2CapsuleShape>(*this);
        const b2PolygonShape a = SegmentPolygon(s.a.m_Vertices[m_ChildA], s.a.m_Vertices[m_ChildA + 1], s.a.m_Radius);
        const b2PolygonShape b = SegmentPolygon(s.b.m_P1, s.b.m_P2, s.b.m_Radius);
        b2ManifoldRoundedPolygons(manifold, a, poseA, b, poseB);
    }
};

// create and destroy are paired per class because the pool needs the block's size both times and
// only the concrete type gives it. primary tells whether the slot's kinds stand in the order the
// class takes as A and B.
struct ContactClass
{
    b2Contact* (*create)(b2BodyShape*, int32_t, b2BodyShape*, int32_t, b2SmallBlockPool&);
    void (*destroy)(b2Contact*, b2SmallBlockPool&);
    bool primary;
};

// Only the chain classes keep the child indices they are given.
template<typename T, bool KeepChildren>
b2Contact* CreateOf(b2BodyShape* a, int32_t childA, b2BodyShape* b, int32_t childB, b2SmallBlockPool& pool)
{
    return new (pool.Allocate(sizeof(T))) T(a, KeepChildren ? childA : 0, b, KeepChildren ? childB : 0);
}

template<typename T>
void DestroyOf(b2Contact* contact, b2SmallBlockPool& pool)
{
    contact->~b2Contact();
    pool.Free(contact, sizeof(T));
}

// The row is the first kind, the column the second. Being static it starts zeroed, so a pair never
// registered, such as edge with edge or chain with edge, has a null create.
ContactClass s_Table[b2Shape::kKindCount * b2Shape::kKindCount];
bool s_TableFilled = false;

template<typename T, bool KeepChildren = false>
void Register(int32_t kindA, int32_t kindB)
{
    s_Table[kindA * b2Shape::kKindCount + kindB] = ContactClass{&CreateOf<T, KeepChildren>, &DestroyOf<T>, true};
    // The mirrored slot holds the same class but is not primary. For equal kinds both slots are
    // one and the same, and writing it again would turn primary off and swap the attachments for
    // nothing.
    if (kindA != kindB)
        s_Table[kindB * b2Shape::kKindCount + kindA] = ContactClass{&CreateOf<T, KeepChildren>, &DestroyOf<T>, false};
}

void FillTable()
{
    Register<b2CircleContact>(b2Shape::kCircle, b2Shape::kCircle);
    Register<b2PolygonAndCircleContact>(b2Shape::kPolygon, b2Shape::kCircle);
    Register<b2PolygonContact>(b2Shape::kPolygon, b2Shape::kPolygon);
    Register<b2EdgeAndCircleContact>(b2Shape::kEdge, b2Shape::kCircle);
    Register<b2EdgeAndPolygonContact>(b2Shape::kEdge, b2Shape::kPolygon);
    Register<b2ChainAndCircleContact, true>(b2Shape::kChain, b2Shape::kCircle);
    Register<b2ChainAndPolygonContact, true>(b2Shape::kChain, b2Shape::kPolygon);
    Register<b2CapsuleContact>(b2Shape::kCapsule, b2Shape::kCapsule);
    Register<b2CapsuleAndCircleContact>(b2Shape::kCapsule, b2Shape::kCircle);
    Register<b2PolygonAndCapsuleContact>(b2Shape::kPolygon, b2Shape::kCapsule);
    Register<b2EdgeAndCapsuleContact>(b2Shape::kEdge, b2Shape::kCapsule);
    Register<b2ChainAndCapsuleContact, true>(b2Shape::kChain, b2Shape::kCapsule);
    s_TableFilled = true;
}

const ContactClass* ClassOf(int32_t kindA, int32_t kindB)
{
    // Both kinds are checked on their own because a bad column can still give an index inside the
    // table: with 5 kinds, row 0 and column 5 is index 5, the first slot of row 1.
    if (kindA < 0 || kindA >= b2Shape::kKindCount || kindB < 0 || kindB >= b2Shape::kKindCount)
        return nullptr;
    const ContactClass& entry = s_Table[kindA * b2Shape::kKindCount + kindB];
    return entry.create != nullptr ? &entry : nullptr;
}
}

// Friction is the geometric mean and restitution the larger value: frictions 0.4 and 0.9 give 0.6,
// restitutions 0.1 and 0.5 give 0.5. Both are taken from the attachments here, and UpdateManifold
// does not refresh them. The attachments must already have their shapes, as the radii are read.
b2Contact::b2Contact(b2BodyShape* attachmentA, int32_t childA, b2BodyShape* attachmentB, int32_t childB)
    : m_Flags(kEnabledFlag)
    , m_Previous(nullptr)
    , m_Next(nullptr)
    , m_LinkA{nullptr, nullptr, nullptr, nullptr}
    , m_LinkB{nullptr, nullptr, nullptr, nullptr}
    , m_AttachmentA(attachmentA)
    , m_AttachmentB(attachmentB)
    , m_ChildA(childA)
    , m_ChildB(childB)
    , m_IslandIndexA(-1)
    , m_IslandIndexB(-1)
    , m_RadiusA(attachmentA->m_Shape->m_Radius)
    , m_RadiusB(attachmentB->m_Shape->m_Radius)
    , m_PreviousRadiusA(0.0f)
    , m_PreviousRadiusB(0.0f)
    , m_ImpactCount(0)
    , m_ImpactFraction(0.0f)
    , m_Friction(std::sqrt(attachmentA->m_Friction * attachmentB->m_Friction))
    , m_Restitution(attachmentA->m_Restitution > attachmentB->m_Restitution ? attachmentA->m_Restitution : attachmentB->m_Restitution)
    , m_TangentSpeed(0.0f)
    , m_ArrayIndex(-1)
    , m_ListSequence(0)
    , m_ModuleSlot(-1)
    , m_ModuleRecord(nullptr)
{
    // UpdateManifold copies m_Manifold into the previous one before computing, then loops over its
    // point count, so the count has to be valid before the first update.
    m_Manifold.m_PointCount = 0;
    m_PreviousManifold.m_PointCount = 0;
}

b2RigidBody* b2Contact::BodyA() const
{
    return m_AttachmentA->m_Body;
}

b2RigidBody* b2Contact::BodyB() const
{
    return m_AttachmentB->m_Body;
}

b2Contact* b2Contact::CreateContact(b2BodyShape* attachmentA, int32_t childA, b2BodyShape* attachmentB, int32_t childB, b2SmallBlockPool& pool)
{
    if (!s_TableFilled)
        FillTable();
    const ContactClass* entry = ClassOf(attachmentA->m_Shape->m_Kind, attachmentB->m_Shape->m_Kind);
    // A pair with no class, such as two edges, gets no contact, so callers must expect null.
    if (entry == nullptr)
        return nullptr;
    if (entry->primary)
        return entry->create(attachmentA, childA, attachmentB, childB, pool);
    // The child indices swap along with their attachments: a circle given first and a chain second
    // becomes a contact with the chain as A and the chain's child in m_ChildA.
    return entry->create(attachmentB, childB, attachmentA, childA, pool);
}

void b2Contact::ReleaseContact(b2Contact* contact, b2SmallBlockPool& pool)
{
    // Bodies that were pressing on each other must wake, or one resting on the other could stay
    // asleep with its support gone. Contacts with a sensor wake nobody.
    if (contact->m_Manifold.m_PointCount > 0 && !contact->m_AttachmentA->m_Sensor && !contact->m_AttachmentB->m_Sensor)
    {
        contact->BodyA()->Wake();
        contact->BodyB()->Wake();
    }
    // The entry cannot be null, as the contact was created through the same table. Its list links
    // are not touched here, so it must already be out of the lists.
    const ContactClass* entry = ClassOf(contact->m_AttachmentA->m_Shape->m_Kind, contact->m_AttachmentB->m_Shape->m_Kind);
    entry->destroy(contact, pool);
}

// Writes only the contact's own fields and reports the rest as event bits; waking bodies and
// calling the listener wait for ApplyUpdateEvents. When not listening, only the wake bit can come
// back.
uint32_t b2Contact::UpdateManifold(bool listening)
{
    // Saved before anything is recomputed: the old points supply the impulses below, and
    // BeforeSolve is given this manifold.
    m_PreviousManifold = m_Manifold;
    m_PreviousRadiusA = m_RadiusA;
    m_PreviousRadiusB = m_RadiusB;
    // Disabling a contact lasts until its next update unless kKeptDisabledFlag is set too.
    if (!HasFlag(kKeptDisabledFlag))
        m_Flags |= kEnabledFlag;
    const bool wasTouching = HasFlag(kTouchingFlag);
    const bool sensor = m_AttachmentA->m_Sensor || m_AttachmentB->m_Sensor;
    b2RigidBody* bodyA = BodyA();
    b2RigidBody* bodyB = BodyB();
    bool touching;
    // A body whose state is not finite touches nothing: its contacts would carry that state into
    // the bodies it meets.
    const bool finite = bodyA->IsStateFinite() && bodyB->IsStateFinite();
    if (sensor)
    {
        touching = finite && b2ShapesOverlap(*m_AttachmentA->m_Shape, m_ChildA, *m_AttachmentB->m_Shape, m_ChildB, bodyA->m_Pose, bodyB->m_Pose);
        m_Manifold.m_PointCount = 0;
    }
    else
    {
        m_RadiusA = m_AttachmentA->m_Shape->m_Radius;
        m_RadiusB = m_AttachmentB->m_Shape->m_Radius;
        if (finite)
            ComputeManifold(m_Manifold, bodyA->m_Pose, bodyB->m_Pose);
        else
            m_Manifold.m_PointCount = 0;
        touching = m_Manifold.m_PointCount > 0;
        for (int32_t i = 0; i < m_Manifold.m_PointCount; ++i)
        {
            b2ContactManifoldPoint& point = m_Manifold.m_Points[i];
            // Impulses carry over to points with the same key. If the old keys are 5 and 9 and the
            // new ones 9 and 12, point 9 keeps its impulses and point 12 starts from zero.
            point.m_NormalImpulse = 0.0f;
            point.m_TangentImpulse = 0.0f;
            const uint32_t key = point.m_Key.Key();
            for (int32_t j = 0; j < m_PreviousManifold.m_PointCount; ++j)
            {
                const b2ContactManifoldPoint& old = m_PreviousManifold.m_Points[j];
                if (old.m_Key.Key() == key)
                {
                    point.m_NormalImpulse = old.m_NormalImpulse;
                    point.m_TangentImpulse = old.m_TangentImpulse;
                    break;
                }
            }
        }
    }
    if (touching)
        m_Flags |= kTouchingFlag;
    else
        m_Flags &= ~uint32_t(kTouchingFlag);
    // Set on both changes, touching to apart and apart to touching, and never for sensors. A
    // contact that touched before and still touches gives 0 here.
    uint32_t events = !sensor && touching != wasTouching ? uint32_t(kWakeEvent) : 0u;
    if (!listening)
        return events;
    if (!wasTouching && touching)
        events |= kStartedEvent;
    if (wasTouching && !touching)
        events |= kEndedEvent;
    if (touching && !sensor)
        events |= kBeforeSolveEvent;
    return events;
}

void b2Contact::ApplyUpdateEvents(uint32_t events, b2ContactListener* listener)
{
    // Wakes come first and do not depend on the listener, so a null listener still wakes the
    // bodies.
    if ((events & kWakeEvent) != 0)
    {
        BodyA()->Wake();
        BodyB()->Wake();
    }
    if (listener == nullptr)
        return;
    if ((events & kStartedEvent) != 0)
        listener->ContactStarted(*this);
    if ((events & kEndedEvent) != 0)
        listener->ContactEnded(*this);
    // m_PreviousManifold holds the manifold from before the last UpdateManifold, so the events
    // must be applied before the contact is updated again.
    if ((events & kBeforeSolveEvent) != 0)
        listener->BeforeSolve(*this, m_PreviousManifold);
}
