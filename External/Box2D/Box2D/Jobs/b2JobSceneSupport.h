#pragma once
// The standard scenes the step is measured and compared on: a pyramid, many small pyramids, a
// tumbler of small bodies in a turning kinematic box, and a fast body through thin walls; and a
// hash of a world's poses and of its contact order, to compare two runs bit for bit.
#include <cstdint>
#include <cstring>
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2WorldTestSupport.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace b2_scenes
{
// The main job queue with the given number of workers for the scope (none for 0); a job system
// that was running before comes back afterwards.
class ScopedWorkers
{
public:
    explicit ScopedWorkers(int32_t workers)
        : m_Restore(JobSystemExists())
    {
        if (m_Restore)
            ShutdownJobSystem();
        if (workers > 0)
            CreateJobQueue("Job", "Worker", workers);
    }
    ~ScopedWorkers()
    {
        DestroyJobQueue();
        if (m_Restore)
            InitializeJobSystem();
    }
    ScopedWorkers(const ScopedWorkers&) = delete;
    ScopedWorkers& operator=(const ScopedWorkers&) = delete;

private:
    bool m_Restore;
};

enum class Scene
{
    kPyramid,
    kPyramids,
    kTumbler,
    kFastBodyThroughWalls,
    // The tumbler with every body discrete: what its continuous bodies add is measured against it.
    kDiscreteTumbler
};

inline const char* NameOf(Scene scene)
{
    switch (scene)
    {
        case Scene::kPyramid: return "Pyramid";
        case Scene::kPyramids: return "Pyramids";
        case Scene::kTumbler: return "Tumbler";
        case Scene::kDiscreteTumbler: return "DiscreteTumbler";
        default: return "FastBodyThroughWalls";
    }
}

// Bodies are numbered in creation order through their user data.
inline b2RigidBody* Add(b2PhysicsWorld& world, const b2BodySetup& setup, const b2Shape& shape, float friction = 0.6f)
{
    b2BodySetup numbered = setup;
    numbered.m_UserData = reinterpret_cast<void*>(uintptr_t(world.m_BodyCount));
    b2RigidBody* body = world.AddBody(numbered);
    b2_test::Attach(world, *body, shape, b2_test::AttachmentOptions{1.0f, friction});
    return body;
}

inline void AddPyramid(b2PhysicsWorld& world, int32_t base, float left)
{
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    for (int32_t row = 0; row < base; ++row)
        for (int32_t i = 0; i < base - row; ++i)
        {
            const float x = left + (float(i) + 0.5f * float(row)) * 1.05f;
            Add(world, b2_test::Setup(b2RigidBody::kDynamic, b2Vector(x, 0.52f + 1.02f * float(row))), box);
        }
}

inline void Build(b2PhysicsWorld& world, Scene scene)
{
    switch (scene)
    {
        case Scene::kPyramid:
            Add(world, b2_test::Setup(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f)), b2_test::MakeBox(40.0f, 0.5f, 0.01f));
            AddPyramid(world, 20, -10.0f);
            break;
        case Scene::kPyramids:
            // 100 pyramids of base 4 (ten boxes each) in ten rows of ten on ten shelves.
            for (int32_t shelf = 0; shelf < 10; ++shelf)
            {
                const float y = float(shelf) * 6.0f;
                Add(world, b2_test::Setup(b2RigidBody::kStatic, b2Vector(0.0f, y - 0.5f)), b2_test::MakeBox(60.0f, 0.5f, 0.01f));
                const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
                for (int32_t i = 0; i < 10; ++i)
                {
                    for (int32_t row = 0; row < 4; ++row)
                        for (int32_t k = 0; k < 4 - row; ++k)
                        {
                            const float x = -55.0f + float(i) * 11.0f + (float(k) + 0.5f * float(row)) * 1.05f;
                            Add(world, b2_test::Setup(b2RigidBody::kDynamic, b2Vector(x, y + 0.52f + 1.02f * float(row))), box);
                        }
                }
            }
            break;
        case Scene::kTumbler:
        case Scene::kDiscreteTumbler:
        {
            // A kinematic box of four walls turning slowly, 2,000 small boxes and circles inside;
            // every tenth body is continuous.
            b2BodySetup drum = b2_test::Setup(b2RigidBody::kKinematic, b2Vector(0.0f, 10.0f));
            drum.m_AngularVelocity = 0.05f * 3.14159265f;
            b2RigidBody* box = Add(world, drum, b2_test::MakeBox(0.5f, 10.0f, 0.01f, b2Vector(10.0f, 0.0f)));
            b2_test::Attach(world, *box, b2_test::MakeBox(0.5f, 10.0f, 0.01f, b2Vector(-10.0f, 0.0f)));
            b2_test::Attach(world, *box, b2_test::MakeBox(10.0f, 0.5f, 0.01f, b2Vector(0.0f, 10.0f)));
            b2_test::Attach(world, *box, b2_test::MakeBox(10.0f, 0.5f, 0.01f, b2Vector(0.0f, -10.0f)));
            const b2PolygonShape small = b2_test::MakeBox(0.125f, 0.125f, 0.01f);
            b2CircleShape circle;
            circle.m_Centre = b2Vector(0.0f, 0.0f);
            circle.m_Radius = 0.125f;
            for (int32_t i = 0; i < 2000; ++i)
            {
                const int32_t column = i % 44;
                const int32_t row = i / 44;
                b2BodySetup setup = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(-8.6f + 0.4f * float(column), 1.4f + 0.37f * float(row)));
                setup.m_Continuous = scene == Scene::kTumbler && i % 10 == 0;
                if (i % 2 == 0)
                    Add(world, setup, small);
                else
                    Add(world, setup, circle);
            }
            break;
        }
        case Scene::kFastBodyThroughWalls:
        {
            Add(world, b2_test::Setup(b2RigidBody::kStatic, b2Vector(0.0f, -0.5f)), b2_test::MakeBox(40.0f, 0.5f, 0.01f));
            for (int32_t i = 0; i < 5; ++i)
            {
                b2EdgeShape wall;
                wall.Set(b2Vector(0.0f, 0.0f), b2Vector(0.0f, 6.0f));
                Add(world, b2_test::Setup(b2RigidBody::kStatic, b2Vector(4.0f + 2.0f * float(i), 0.0f)), wall);
            }
            b2CircleShape bullet;
            bullet.m_Centre = b2Vector(0.0f, 0.0f);
            bullet.m_Radius = 0.1f;
            b2BodySetup fast = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(-2.0f, 2.0f));
            fast.m_Continuous = true;
            fast.m_LinearVelocity = b2Vector(600.0f, 0.0f);
            Add(world, fast, bullet);
            b2BodySetup second = b2_test::Setup(b2RigidBody::kDynamic, b2Vector(-3.0f, 4.0f));
            second.m_Continuous = true;
            second.m_LinearVelocity = b2Vector(400.0f, -20.0f);
            Add(world, second, b2_test::MakeBox(0.1f, 0.1f, 0.01f));
            break;
        }
    }
}

inline void Mix(uint64_t& hash, uint64_t value)
{
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
}

inline uint64_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline uint64_t Number(const b2RigidBody* body)
{
    return uint64_t(reinterpret_cast<uintptr_t>(body->m_UserData));
}

// Every body's pose and velocity, in creation order of the body list.
inline uint64_t PoseHash(const b2PhysicsWorld& world)
{
    uint64_t hash = 0;
    for (const b2RigidBody* body = world.m_BodyList; body != nullptr; body = body->m_Next)
    {
        Mix(hash, Number(body));
        Mix(hash, Bits(body->m_Pose.p.x));
        Mix(hash, Bits(body->m_Pose.p.y));
        Mix(hash, Bits(body->m_Sweep.m_Angle));
        Mix(hash, Bits(body->m_LinearVelocity.x));
        Mix(hash, Bits(body->m_LinearVelocity.y));
        Mix(hash, Bits(body->m_AngularVelocity));
        Mix(hash, body->IsAwake() ? 1 : 0);
    }
    return hash;
}

// The registry's contact list in order: the two bodies, children and touching of each contact.
inline uint64_t ContactOrderHash(const b2PhysicsWorld& world)
{
    uint64_t hash = 0;
    for (const b2Contact* contact = world.m_Registry.m_ContactList; contact != nullptr; contact = contact->m_Next)
    {
        Mix(hash, Number(contact->BodyA()));
        Mix(hash, Number(contact->BodyB()));
        Mix(hash, uint64_t(contact->m_ChildA) << 8 | uint64_t(contact->m_ChildB));
        Mix(hash, contact->IsTouching() ? 1 : 0);
    }
    return hash;
}
}
