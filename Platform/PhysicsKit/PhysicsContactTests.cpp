// Convex contacts with the engine's shape settings (contact offset 0.01, rest offset 0, sleep
// threshold 0.005, 6 position and 1 velocity iterations, friction 0.6): where hulls and boxes come
// to rest on box, convex and triangle floors, stacks and piles that stand and stay asleep, stacks
// kept awake that stay still, landings that keep their touch, overlaps of slightly turned boxes,
// and huge shapes on triangle grounds.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitTestSupport.h"

using namespace physx;

namespace
{
constexpr float kContactStep = 0.02f;
constexpr float kPi = 3.14159265f;

struct ContactErrors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum, const char* message, const char*, int) override { messages.push_back(message); }
    std::vector<std::string> messages;
};

// Counts the touches found and lost of every pair.
struct TouchCounter : PxSimulationEventCallback
{
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader&, const PxContactPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            found += (pairs[i].events & PxPairFlag::eNOTIFY_TOUCH_FOUND) != 0;
            lost += (pairs[i].events & PxPairFlag::eNOTIFY_TOUCH_LOST) != 0;
        }
    }
    void onTrigger(PxTriggerPair*, PxU32) override {}
    void onAdvance(const PxRigidActor* const*, const PxTransform*, PxU32) override {}
    int found = 0, lost = 0;
};

// Solved contacts that report their touches found and lost, as the engine's shader asks.
PxFilterFlags ReportingShader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags& flags, const void*, PxU32)
{
    flags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT | PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    return PxFilterFlag::eDEFAULT;
}

std::vector<PxVec3> CubePoints(float half)
{
    std::vector<PxVec3> points;
    for (int i = 0; i < 8; ++i)
        points.emplace_back(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
    return points;
}

// A UV sphere of radius 0.5: the two poles and 15 rings of 16 points (242 points).
std::vector<PxVec3> BallPoints()
{
    std::vector<PxVec3> points{PxVec3(0, 0.5f, 0), PxVec3(0, -0.5f, 0)};
    for (int ring = 1; ring <= 15; ++ring)
        for (int j = 0; j < 16; ++j)
        {
            const float theta = kPi * float(ring) / 16, phi = 2 * kPi * float(j) / 16;
            points.emplace_back(0.5f * std::sin(theta) * std::cos(phi), 0.5f * std::cos(theta), 0.5f * std::sin(theta) * std::sin(phi));
        }
    return points;
}

// A cube of half 0.5 with one more point t under the middle of its bottom face.
std::vector<PxVec3> TipPoints(float t)
{
    std::vector<PxVec3> points = CubePoints(0.5f);
    points.emplace_back(0, -0.5f - t, 0);
    return points;
}

// A capsule lying along x: radius 0.25, its axis 1 long, each end a half sphere of 4 rings of 12.
std::vector<PxVec3> CapsulePoints()
{
    const float radius = 0.25f, half = 0.5f;
    std::vector<PxVec3> points{PxVec3(-half - radius, 0, 0), PxVec3(half + radius, 0, 0)};
    for (float side : {-1.0f, 1.0f})
        for (int ring = 0; ring < 4; ++ring)
        {
            const float theta = 0.5f * kPi * float(ring) / 4; // 0 at the end's rim
            for (int j = 0; j < 12; ++j)
            {
                const float phi = 2 * kPi * float(j) / 12;
                points.emplace_back(
                    side * (half + radius * std::sin(theta)), radius * std::cos(theta) * std::cos(phi), radius * std::cos(theta) * std::sin(phi));
            }
        }
    return points;
}

enum class Floor
{
    kBox,
    kConvex,
    kTriangles,
};

const char* FloorName(Floor floor)
{
    return floor == Floor::kBox ? "box floor" : floor == Floor::kConvex ? "convex floor" : "triangle floor";
}

class PhysicsContact : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Foundation = PxCreateFoundation(PX_FOUNDATION_VERSION, s_Allocator, s_Errors);
        s_Physics = PxCreatePhysics(PX_PHYSICS_VERSION, *s_Foundation, PxTolerancesScale());
        s_Material = s_Physics->createMaterial(0.6f, 0.6f, 0.0f);
        s_Cube = Hull(CubePoints(0.5f));
        VectorStream stream;
        const PxVec3 corners[4] = {PxVec3(-0.5f, 0, -0.5f), PxVec3(0.5f, 0, -0.5f), PxVec3(0.5f, 0, 0.5f), PxVec3(-0.5f, 0, 0.5f)};
        const PxU32 triangles[6] = {0, 2, 1, 0, 3, 2};
        PxTriangleMeshDesc desc;
        desc.points.count = 4;
        desc.points.stride = sizeof(PxVec3);
        desc.points.data = corners;
        desc.triangles.count = 2;
        desc.triangles.stride = 3 * sizeof(PxU32);
        desc.triangles.data = triangles;
        if (PxCookTriangleMesh(desc, stream))
            s_Square = s_Physics->createTriangleMesh(stream);
    }
    static void TearDownTestSuite()
    {
        if (s_Square != nullptr)
            s_Square->release();
        for (PxConvexMesh* hull : s_Hulls)
            hull->release();
        s_Hulls.clear();
        s_Material->release();
        s_Physics->release();
        s_Foundation->release();
    }
    void SetUp() override
    {
        ASSERT_NE(s_Cube, nullptr);
        ASSERT_NE(s_Square, nullptr);
        NewScene();
    }
    void TearDown() override { ReleaseScene(); }

    // A scene of its own for the next case, without the actors made so far.
    void NewScene()
    {
        ReleaseScene();
        PxSceneDesc desc(s_Physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.simulationEventCallback = &m_Touches;
        desc.filterShader = ReportingShader;
        m_Scene = s_Physics->createScene(desc);
        m_Touches = TouchCounter();
    }
    void ReleaseScene()
    {
        if (m_Scene != nullptr)
            m_Scene->release();
        m_Scene = nullptr;
        for (PxActor* actor : m_Actors)
            actor->release();
        m_Actors.clear();
    }

    // A hull of exactly these points, released with the suite.
    static PxConvexMesh* Hull(const std::vector<PxVec3>& points)
    {
        PxConvexMeshDesc desc;
        desc.points.count = PxU32(points.size());
        desc.points.stride = sizeof(PxVec3);
        desc.points.data = points.data();
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        PxConvexMesh* hull = s_Physics->createConvexMesh(desc);
        if (hull != nullptr)
            s_Hulls.push_back(hull);
        return hull;
    }
    static PxShape* Engine(PxShape* shape)
    {
        shape->setRestOffset(0);
        shape->setContactOffset(0.01f);
        return shape;
    }

    // A static floor whose top is the plane y = 0 over [-half.x, half.x] x [-half.z, half.z] (a box,
    // the cube hull scaled, or two triangles), centred at x.
    void AddFloor(Floor kind, const PxVec3& half, float x = 0)
    {
        PxShape* shape = nullptr;
        PxTransform pose(PxVec3(x, -half.y, 0));
        if (kind == Floor::kBox)
            shape = s_Physics->createShape(PxBoxGeometry(half), *s_Material);
        else if (kind == Floor::kConvex)
            shape = s_Physics->createShape(PxConvexMeshGeometry(s_Cube, PxMeshScale(half * 2)), *s_Material);
        else
        {
            shape = s_Physics->createShape(PxTriangleMeshGeometry(s_Square, PxMeshScale(PxVec3(2 * half.x, 1, 2 * half.z))), *s_Material);
            pose = PxTransform(PxVec3(x, 0, 0));
        }
        PxRigidStatic* floor = s_Physics->createRigidStatic(pose);
        floor->attachShape(*Engine(shape));
        m_Scene->addActor(*floor);
        m_Actors.push_back(floor);
    }
    void AddFloor(Floor kind, float half = 10.0f, float x = 0) { AddFloor(kind, PxVec3(half), x); }

    // A body of mass 1 with the engine's settings; sleepThreshold 0 keeps it awake.
    PxRigidDynamic* AddBody(const PxGeometry& geometry, const PxTransform& pose, float sleepThreshold = 0.005f)
    {
        PxRigidDynamic* body = s_Physics->createRigidDynamic(pose);
        body->attachShape(*Engine(s_Physics->createShape(geometry, *s_Material)));
        PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
        body->setSleepThreshold(sleepThreshold);
        body->setSolverIterationCounts(6, 1);
        m_Scene->addActor(*body);
        m_Actors.push_back(body);
        return body;
    }
    // A box of the half extent, or the hull when there is one.
    PxRigidDynamic* AddBody(const PxConvexMesh* hull, float half, const PxTransform& pose, float sleepThreshold = 0.005f)
    {
        if (hull != nullptr)
            return AddBody(PxConvexMeshGeometry(const_cast<PxConvexMesh*>(hull)), pose, sleepThreshold);
        return AddBody(PxBoxGeometry(PxVec3(half)), pose, sleepThreshold);
    }

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE(m_Scene->simulate(kContactStep));
            ASSERT_TRUE(m_Scene->fetchResults(true));
        }
    }

    static float Lowest(const PxRigidDynamic& body, const std::vector<PxVec3>& points)
    {
        const PxTransform pose = body.getGlobalPose();
        float lowest = 1e30f;
        for (const PxVec3& p : points)
            lowest = std::min(lowest, pose.transform(p).y);
        return lowest;
    }
    static bool Finite(const PxRigidDynamic& body)
    {
        return body.getGlobalPose().isValid() && body.getLinearVelocity().isFinite() && body.getAngularVelocity().isFinite();
    }
    // Where a stack of cubes of the side stands: each centre within a tenth of the side of its
    // height and a quarter of it across from its place over (x, z), upright within 8 degrees.
    static std::string Standing(const std::vector<PxRigidDynamic*>& stack, float side, float x, float z)
    {
        for (size_t i = 0; i < stack.size(); ++i)
        {
            const PxTransform pose = stack[i]->getGlobalPose();
            const PxVec3 place(x, side * (0.5f + float(i)), z);
            const float up =
                std::max({std::fabs(pose.q.getBasisVector0().y), std::fabs(pose.q.getBasisVector1().y), std::fabs(pose.q.getBasisVector2().y)});
            const PxVec3 off = pose.p - place;
            if (!(std::fabs(off.y) <= 0.1f * side) || !(PxVec3(off.x, 0, off.z).magnitude() <= 0.25f * side) || !(up > 0.99f))
                return "body " + std::to_string(i) + " at (" + std::to_string(pose.p.x) + ", " + std::to_string(pose.p.y) + ", " +
                       std::to_string(pose.p.z) + "), its most upright axis " + std::to_string(up);
        }
        return "standing";
    }

    static AlignedAllocator s_Allocator;
    static ContactErrors s_Errors;
    static PxFoundation* s_Foundation;
    static PxPhysics* s_Physics;
    static PxMaterial* s_Material;
    static PxConvexMesh* s_Cube;
    static PxTriangleMesh* s_Square;
    static std::vector<PxConvexMesh*> s_Hulls;
    PxScene* m_Scene = nullptr;
    TouchCounter m_Touches;
    std::vector<PxActor*> m_Actors;
};
AlignedAllocator PhysicsContact::s_Allocator;
ContactErrors PhysicsContact::s_Errors;
PxFoundation* PhysicsContact::s_Foundation = nullptr;
PxPhysics* PhysicsContact::s_Physics = nullptr;
PxMaterial* PhysicsContact::s_Material = nullptr;
PxConvexMesh* PhysicsContact::s_Cube = nullptr;
PxTriangleMesh* PhysicsContact::s_Square = nullptr;
std::vector<PxConvexMesh*> PhysicsContact::s_Hulls;

const Floor kFloors[] = {Floor::kBox, Floor::kConvex, Floor::kTriangles};
} // namespace

// Bodies put or dropped on each floor come to rest on it, not in it: the lowest point of a ball
// hull (put down, dropped 0.5 and 2) and of a cube hull with one point t under its bottom face
// within 0.002 of the floor's top; boxes and cube hulls of side 1 and 2 cm within a tenth of
// their side.
TEST_F(PhysicsContact, BodiesRestOnTheFloorNotInIt)
{
    struct Case
    {
        std::string name;
        Floor floor;
        std::vector<PxVec3> points; // a hull of them; a box of the side when empty
        float side, drop, tolerance;
        int steps;
    };
    std::vector<Case> cases;
    for (float drop : {0.0f, 0.5f, 2.0f})
        for (Floor floor : kFloors)
            cases.push_back({"ball dropped " + std::to_string(drop), floor, BallPoints(), 1.0f, drop, 0.002f, 600});
    for (float t : {0.005f, 0.01f, 0.02f})
        for (Floor floor : kFloors)
            cases.push_back({"tip " + std::to_string(t), floor, TipPoints(t), 1.0f, t + 0.001f, 0.002f, 300});
    for (float side : {0.01f, 0.02f})
        for (Floor floor : kFloors)
            for (bool hull : {false, true})
                cases.push_back({std::string(hull ? "hull" : "box") + " of side " + std::to_string(side),
                                 floor,
                                 hull ? CubePoints(side / 2) : std::vector<PxVec3>(),
                                 side,
                                 side * 0.001f,
                                 side / 10,
                                 300});
    for (const Case& c : cases)
    {
        NewScene();
        AddFloor(c.floor);
        const std::vector<PxVec3> points = c.points.empty() ? CubePoints(c.side / 2) : c.points;
        PxRigidDynamic* body = AddBody(c.points.empty() ? nullptr : Hull(c.points), c.side / 2, PxTransform(PxVec3(0, c.side / 2 + c.drop, 0)));
        Step(c.steps);
        ASSERT_TRUE(Finite(*body)) << c.name << " on the " << FloorName(c.floor);
        EXPECT_NEAR(Lowest(*body, points), 0.0f, c.tolerance) << c.name << " on the " << FloorName(c.floor);
    }
}

// Stacks put on the floors stand and fall asleep within 12 s (Bullet's sleep within 1.2 s): five
// cube hulls put 0.05 apart on each floor, and three boxes of side 2 cm on the convex and the
// triangle floor.
TEST_F(PhysicsContact, StacksStandAndSleepOnEveryFloor)
{
    struct Case
    {
        const char* name;
        bool hull;
        float side;
        int count;
        std::vector<Floor> floors;
    };
    for (const Case& c : {Case{"five cube hulls", true, 1.0f, 5, {Floor::kBox, Floor::kConvex, Floor::kTriangles}},
                          Case{"three boxes of side 0.02", false, 0.02f, 3, {Floor::kConvex, Floor::kTriangles}}})
        for (Floor floor : c.floors)
        {
            NewScene();
            AddFloor(floor);
            PxConvexMesh* hull = c.hull ? Hull(CubePoints(c.side / 2)) : nullptr;
            std::vector<PxRigidDynamic*> stack;
            for (int i = 0; i < c.count; ++i)
                stack.push_back(AddBody(hull, c.side / 2, PxTransform(PxVec3(0, c.side * (0.55f + 1.05f * float(i)), 0))));
            Step(600);
            EXPECT_EQ(Standing(stack, c.side, 0, 0), "standing") << c.name << " on the " << FloorName(floor);
            for (size_t i = 0; i < stack.size(); ++i)
                EXPECT_TRUE(stack[i]->isSleeping()) << c.name << " on the " << FloorName(floor) << ", body " << i;
        }
}

// Kept awake (no sleeping), a stack of three cube hulls and a capsule hull lying on each floor
// stay still once settled: from 5 s to 10 s no point of any body moves faster than 0.07 m/s
// (Bullet's stacks 0.001 to 0.067), and the capsule rests within 0.002 of the floor.
TEST_F(PhysicsContact, KeptAwakeHullStacksAndACapsuleHullStayStill)
{
    const std::vector<PxVec3> capsule = CapsulePoints();
    struct Case
    {
        const char* name;
        const std::vector<PxVec3>& points;
        int count;
    };
    const std::vector<PxVec3> cube = CubePoints(0.5f);
    for (const Case& c : {Case{"three cube hulls", cube, 3}, Case{"capsule hull", capsule, 1}})
        for (Floor floor : kFloors)
        {
            NewScene();
            AddFloor(floor);
            PxConvexMesh* hull = Hull(c.points);
            std::vector<PxRigidDynamic*> bodies;
            for (int i = 0; i < c.count; ++i)
                bodies.push_back(AddBody(hull, 0, PxTransform(PxVec3(0, c.count == 1 ? 0.251f : 0.55f + 1.05f * float(i), 0)), 0.0f));
            Step(250);
            float fastest = 0;
            for (int step = 0; step < 250; ++step)
            {
                Step(1);
                for (PxRigidDynamic* body : bodies)
                {
                    // both shapes have their centre of mass at their origin
                    const PxQuat turn = body->getGlobalPose().q;
                    for (const PxVec3& p : c.points)
                        fastest = std::max(fastest, (body->getLinearVelocity() + body->getAngularVelocity().cross(turn.rotate(p))).magnitude());
                }
            }
            EXPECT_LT(fastest, 0.07f) << c.name << " on the " << FloorName(floor);
            if (c.count == 1)
            {
                EXPECT_NEAR(Lowest(*bodies[0], c.points), 0.0f, 0.002f) << c.name << " on the " << FloorName(floor);
            }
        }
}

// Piles of 500 unit bodies (5 layers of 10 x 10, 1.2 apart, each layer shifted and turned a
// little from the one below, from 1 m up, 2 m between layers) dropped onto a floor 20 across: boxes on a convex floor,
// cube hulls on a box floor and boxes on a box floor, each pile in a scene of its own. Each pile
// has 480 of its bodies asleep by its time (12 s for boxes, 25 s for the hulls) and, once it had,
// at least 480 stay asleep to 30 s (Bullet's piles, once asleep, stay asleep).
TEST_F(PhysicsContact, SettledPilesStayAsleep)
{
    struct Case
    {
        const char* name;
        Floor floor;
        bool hulls;
        float byTime;
    };
    for (const Case& c : {Case{"boxes on a convex floor", Floor::kConvex, false, 12.0f},
                          Case{"cube hulls on a box floor", Floor::kBox, true, 25.0f},
                          Case{"boxes on a box floor", Floor::kBox, false, 12.0f}})
    {
        NewScene();
        AddFloor(c.floor);
        std::vector<PxRigidDynamic*> pile;
        for (int layer = 0; layer < 5; ++layer)
            for (int i = 0; i < 100; ++i)
            {
                const float shift = float(layer % 3) * 0.33f;
                const PxTransform pose(PxVec3(float(i % 10) * 1.2f - 5.4f + shift, 1.0f + 2.0f * float(layer), float(i / 10) * 1.2f - 5.4f + shift),
                                       PxQuat(0.1f * float(layer), PxVec3(0, 1, 0)));
                pile.push_back(AddBody(c.hulls ? s_Cube : nullptr, 0.5f, pose));
            }
        float settled = -1; // when 480 were first asleep
        int leastAfter = 500;
        for (int step = 1; step <= 1500; ++step)
        {
            Step(1);
            const int asleep = int(std::count_if(pile.begin(), pile.end(), [](PxRigidDynamic* body) { return body->isSleeping(); }));
            if (settled < 0 && asleep >= 480)
                settled = kContactStep * float(step);
            if (settled >= 0)
                leastAfter = std::min(leastAfter, asleep);
        }
        EXPECT_GE(settled, 0.0f) << c.name << ": never 480 asleep";
        EXPECT_LE(settled, c.byTime) << c.name;
        EXPECT_GE(leastAfter, 480) << c.name << ", 480 asleep at " << settled << " s";
    }
}

// A sleeping box is woken by a box landing on it, not by one falling past it whose box reaches it
// (a box turned by 45 degrees, landing 0.49 from its corner).
TEST_F(PhysicsContact, ASleepingBodyWakesOnATouchNotOnAPassingBody)
{
    struct Case
    {
        const char* name;
        PxVec3 at;
        bool wakes;
    };
    for (const Case& c : {Case{"past it", PxVec3(1.2f, 2.5f, 1.2f), false}, Case{"on it", PxVec3(0, 2.5f, 0), true}})
    {
        NewScene();
        AddFloor(Floor::kBox);
        PxRigidDynamic* resting = AddBody(nullptr, 0.5f, PxTransform(PxVec3(0, 0.5f, 0)));
        Step(100);
        ASSERT_TRUE(resting->isSleeping()) << c.name;
        PxRigidDynamic* falling = AddBody(nullptr, 0.5f, PxTransform(c.at, PxQuat(kPi / 4, PxVec3(0, 1, 0))));
        bool woken = false;
        for (int step = 0; step < 60; ++step)
        {
            Step(1);
            woken = woken || !resting->isSleeping();
        }
        EXPECT_EQ(woken, c.wakes) << c.name;
        EXPECT_LT(falling->getGlobalPose().p.y, c.wakes ? 2.0f : 0.6f) << c.name << ": it came down";
    }
}

// A hull made after a released one, where it may take the released hull's place in memory, meets
// bodies by its own vertices: a box resting on a floor of a cube hull of half 0.5 rests, once that
// floor and hull are gone, on a floor of the same pose made from a cube hull of half 0.25.
TEST_F(PhysicsContact, AHullMadeAfterAReleasedOneMeetsBodiesByItsOwnVertices)
{
    struct Floor
    {
        PxRigidStatic* actor;
        PxConvexMesh* hull;
    };
    const auto addFloor = [&](float half) {
        PxConvexMeshDesc desc;
        const std::vector<PxVec3> points = CubePoints(half);
        desc.points.count = PxU32(points.size());
        desc.points.stride = sizeof(PxVec3);
        desc.points.data = points.data();
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        PxConvexMesh* hull = s_Physics->createConvexMesh(desc);
        PxRigidStatic* actor = s_Physics->createRigidStatic(PxTransform(PxVec3(0, -10, 0)));
        actor->attachShape(*Engine(s_Physics->createShape(PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(20))), *s_Material)));
        m_Scene->addActor(*actor);
        return Floor{actor, hull};
    };
    const Floor first = addFloor(0.5f);
    ASSERT_NE(first.hull, nullptr);
    PxRigidDynamic* box = AddBody(nullptr, 0.5f, PxTransform(PxVec3(0, 0.5f, 0)));
    Step(50);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.002f);
    const PxConvexMesh* firstAt = first.hull;
    first.actor->release();
    first.hull->release();
    const Floor second = addFloor(0.25f);
    ASSERT_NE(second.hull, nullptr);
    if (second.hull != firstAt)
        std::printf("(the second hull took another place in memory)\n");
    box->setGlobalPose(PxTransform(PxVec3(0, -4.5f, 0)));
    box->wakeUp();
    Step(50);
    EXPECT_NEAR(box->getGlobalPose().p.y, -4.5f, 0.002f) << "the box rests on the first floor's top, not the second's";
    second.actor->release();
    second.hull->release();
}

// The step bench's 20 stacks of five unit boxes (3 apart), kept awake, on its floor of half
// 50 x 0.5 x 50 as a box and as a cube hull (in one scene): after 2,000 steps no top box is more
// than 0.05 below where it started nor more than 0.5 from it sideways (Bullet's all stand, the
// largest sideways move 0.16).
TEST_F(PhysicsContact, KeptAwakeStacksOfFiveBoxesStandOnTheBenchFloor)
{
    std::vector<PxRigidDynamic*> tops[2];
    std::vector<PxVec3> starts[2];
    for (int hull = 0; hull < 2; ++hull)
    {
        const float x = 200.0f * float(hull);
        AddFloor(hull ? Floor::kConvex : Floor::kBox, PxVec3(50, 0.5f, 50), x);
        for (int stack = 0; stack < 20; ++stack)
            for (int level = 0; level < 5; ++level)
            {
                const PxVec3 at(x + float(stack % 10) * 3.0f - 13.5f, 0.5f + float(level), float(stack / 10) * 3.0f);
                PxRigidDynamic* box = AddBody(nullptr, 0.5f, PxTransform(at), 0.0f);
                if (level == 4)
                {
                    tops[hull].push_back(box);
                    starts[hull].push_back(at);
                }
            }
    }
    Step(2000);
    for (int hull = 0; hull < 2; ++hull)
    {
        int fallen = 0;
        float lowest = 0, farthest = 0;
        for (size_t i = 0; i < tops[hull].size(); ++i)
        {
            const PxVec3 move = tops[hull][i]->getGlobalPose().p - starts[hull][i];
            const float sideways = PxVec3(move.x, 0, move.z).magnitude();
            fallen += !(move.y >= -0.05f && sideways <= 0.5f);
            lowest = std::min(lowest, move.y);
            farthest = std::max(farthest, sideways);
        }
        EXPECT_EQ(fallen, 0) << (hull ? "cube hull floor" : "box floor") << ": the lowest top " << lowest << " from its start, the farthest "
                             << farthest << " sideways";
    }
}

// A unit box dropped on a static cube hull scaled from 20 to 10^6 (its top at y = 0) rests on it
// at 0.5 where it landed and falls asleep.
TEST_F(PhysicsContact, AVeryLargeConvexFloorHoldsABoxAtRest)
{
    for (float scale : {20.0f, 1e5f, 3e5f, 1e6f})
    {
        NewScene();
        AddFloor(Floor::kConvex, scale / 2);
        PxRigidDynamic* box = AddBody(nullptr, 0.5f, PxTransform(PxVec3(0, 1, 0)));
        Step(400);
        const PxVec3 p = box->getGlobalPose().p;
        EXPECT_NEAR(p.y, 0.5f, 0.005f) << scale;
        EXPECT_LT(PxVec3(p.x, 0, p.z).magnitude(), 0.01f) << scale;
        EXPECT_TRUE(box->isSleeping()) << scale;
    }
}

// A unit box or cube hull put on a floor or dropped 0.5 or 2 onto it, over a triangle's middle
// and over the edge two triangles share, finds its touch once and never loses it while it lands
// and rests: on two triangles of half size 10 to 5 * 10^5, as on box and convex floors.
TEST_F(PhysicsContact, ALandingKeepsItsTouch)
{
    struct Case
    {
        Floor floor;
        float half;
    };
    for (const Case& c : {Case{Floor::kTriangles, 10},
                          Case{Floor::kTriangles, 1e3f},
                          Case{Floor::kTriangles, 1e5f},
                          Case{Floor::kTriangles, 5e5f},
                          Case{Floor::kBox, 10},
                          Case{Floor::kConvex, 10}})
        for (bool hull : {false, true})
            for (float drop : {0.0f, 0.5f, 2.0f})
                for (const PxVec3& across : {PxVec3(3, 0, -2.1f), PxVec3(0, 0, 0)})
                {
                    NewScene();
                    AddFloor(c.floor, c.half);
                    AddBody(hull ? s_Cube : nullptr, 0.5f, PxTransform(across + PxVec3(0, 0.5f + drop, 0)));
                    Step(150);
                    const std::string name = std::string(hull ? "cube hull" : "box") + " dropped " + std::to_string(drop) + " at x " +
                                             std::to_string(across.x) + " on the " + FloorName(c.floor) + " of half " + std::to_string(c.half);
                    EXPECT_EQ(m_Touches.found, 1) << name;
                    EXPECT_EQ(m_Touches.lost, 0) << name;
                }
}

// A unit box turned by less than 2e-3 rad about an axis of any direction, its lowest corner up to
// a depth under the top face of a static cube hull (scaled 20), anywhere over the face: the box
// overlap finds the hull at each of 200 placements; the same placements with the lowest corner
// 1e-3 over the face find nothing.
TEST_F(PhysicsContact, TheBoxOverlapFindsASlightlyTurnedBoxInAHullFace)
{
    AddFloor(Floor::kConvex);
    uint32_t seed = 301;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) * (1.0f / 16777216.0f);
    };
    for (float deepest : {2e-4f, 1.2e-3f})
    {
        int found = 0, clear = 0;
        for (int i = 0; i < 200; ++i)
        {
            const PxVec3 axis = PxVec3(next() - 0.5f, next() - 0.5f, next() - 0.5f).getNormalized();
            const PxQuat turn(2e-3f * next(), axis);
            float corner = 0;
            for (const PxVec3& p : CubePoints(0.5f))
                corner = std::min(corner, turn.rotate(p).y);
            const float depth = deepest * std::max(next(), 1e-3f);
            const PxVec3 across(10 * next() - 5, 0, 10 * next() - 5);
            PxHitBuffer<PxOverlapHit, 4> inside, over;
            m_Scene->overlap(PxBoxGeometry(PxVec3(0.5f)), PxTransform(across + PxVec3(0, -depth - corner, 0), turn), inside);
            m_Scene->overlap(PxBoxGeometry(PxVec3(0.5f)), PxTransform(across + PxVec3(0, 1e-3f - corner, 0), turn), over);
            found += inside.hasAnyHits();
            clear += !over.hasAnyHits();
        }
        EXPECT_EQ(found, 200) << "up to " << deepest << " deep";
        EXPECT_EQ(clear, 200) << "up to " << deepest << " deep, 1e-3 over the face";
    }
}

// On a ground of two triangles (ten times the body's half size), a cube hull or box of half size
// 10^9 to 10^15 resting on it stays finite; a stack of three unit boxes stands on a ground of half
// size 10^6 and 10^8.
TEST_F(PhysicsContact, HugeTriangleGroundsHoldBodiesFiniteAndStacksStanding)
{
    for (float half : {1e9f, 2.5e9f, 1e10f, 1e11f, 1e12f, 1e13f, 1e14f, 1e15f})
        for (bool hull : {false, true})
        {
            NewScene();
            AddFloor(Floor::kTriangles, 10 * half);
            PxRigidDynamic* body = hull ? AddBody(PxConvexMeshGeometry(s_Cube, PxMeshScale(PxVec3(2 * half))), PxTransform(PxVec3(0, half, 0)))
                                        : AddBody(nullptr, half, PxTransform(PxVec3(0, half, 0)));
            Step(60);
            EXPECT_TRUE(Finite(*body)) << (hull ? "cube hull" : "box") << " of half " << half;
        }
    for (float ground : {1e6f, 1e8f})
    {
        NewScene();
        AddFloor(Floor::kTriangles, ground);
        std::vector<PxRigidDynamic*> stack;
        for (int i = 0; i < 3; ++i)
            stack.push_back(AddBody(nullptr, 0.5f, PxTransform(PxVec3(0, 0.55f + 1.05f * float(i), 0))));
        Step(600);
        EXPECT_EQ(Standing(stack, 1.0f, 0, 0), "standing") << "on a ground of half " << ground;
    }
}
