// The physics kit against hand computation: free flight and damping step for step, resting, sleep,
// bounce and stacking, the filter shader and the reports, the seam, and refused input.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitTestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <random>
#include <thread>
#include "Platform/PhysicsKit/PhysicsKitInternal.h"
#include "Platform/PhysicsKit/PhysicsKitTestSeam.h"

using namespace physx;

namespace
{
constexpr float kStep = 0.02f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
int s_ShaderCalls = 0;

struct Errors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<PxErrorCode::Enum> codes;
    std::vector<std::string> messages;
};

// Runs each task on a thread of its own, as the engine's jobs would on a worker.
struct ThreadDispatcher : PxCpuDispatcher
{
    void submitTask(PxBaseTask& task) override
    {
        std::thread([&task] {
            task.run();
            task.release();
        }).detach();
    }
    PxU32 getWorkerCount() const override { return 1; }
};

// Done once released: the dispatcher's thread touches the task no more after its release, so the
// test may then let it go.
struct Completion : PxLightCpuTask
{
    void run() override {}
    void release() override
    {
        PxLightCpuTask::release();
        ran = true;
    }
    const char* getName() const override { return "test completion"; }
    std::atomic<bool> ran{false};
};

struct Recorder : PxSimulationEventCallback
{
    struct Contact
    {
        PxShape* shapes[2];
        PxU32 events;
        PxU16 flags, headerFlags;
        std::vector<PxContactPairPoint> points;
    };
    void onConstraintBreak(PxConstraintInfo* infos, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            breaks.push_back(infos[i].externalReference);
    }
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            Contact c{{pairs[i].shapes[0], pairs[i].shapes[1]}, pairs[i].events, pairs[i].flags, header.flags, {}};
            c.points.resize(pairs[i].contactCount);
            pairs[i].extractContacts(c.points.data(), PxU32(c.points.size()));
            contacts.push_back(c);
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            triggers.push_back(pairs[i]);
    }
    void onAdvance(const PxRigidActor* const*, const PxTransform*, PxU32) override {}
    std::vector<Contact> contacts;
    std::vector<PxTriggerPair> triggers;
    std::vector<void*> breaks;
};

PxConvexMeshDesc CloudDesc(const std::vector<PxVec3>& points);

class PhysicsKit : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Foundation = PxCreateFoundation(PX_FOUNDATION_VERSION, s_Allocator, s_Errors);
        s_Physics = PxCreatePhysics(PX_PHYSICS_VERSION, *s_Foundation, PxTolerancesScale());
    }
    static void TearDownTestSuite()
    {
        s_Physics->release();
        s_Foundation->release();
    }
    void SetUp() override
    {
        s_Errors.codes.clear();
        s_Errors.messages.clear();
        m_Material = s_Physics->createMaterial(0.6f, 0.6f, 0.0f);
        PxSceneDesc desc(s_Physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.simulationEventCallback = &m_Recorder;
        desc.filterShader = m_Shader;
        m_Scene = s_Physics->createScene(desc);
    }
    void TearDown() override
    {
        m_Scene->release();
        for (PxActor* actor : m_Actors)
            actor->release();
        m_Material->release();
    }

    // The scene replaced by a new one of the description, without the actors made so far.
    void ReplaceScene(const PxSceneDesc& desc)
    {
        m_Scene->release();
        for (PxActor* actor : m_Actors)
            actor->release();
        m_Actors.clear();
        m_Scene = s_Physics->createScene(desc);
    }

    PxRigidDynamic* Box(const PxVec3& position, const PxVec3& half, PxMaterial* material = nullptr)
    {
        PxRigidDynamic* body = s_Physics->createRigidDynamic(PxTransform(position));
        PxShape* shape = s_Physics->createShape(PxBoxGeometry(half), material ? *material : *m_Material);
        body->attachShape(*shape);
        body->setMass(1.0f);
        // a solid box's inertia
        body->setMassSpaceInertiaTensor(
            PxVec3(half.y * half.y + half.z * half.z, half.x * half.x + half.z * half.z, half.x * half.x + half.y * half.y) * (4.0f / 3.0f));
        m_Scene->addActor(*body);
        m_Actors.push_back(body);
        return body;
    }
    PxRigidStatic* Floor(PxMaterial* material = nullptr, float top = 0.0f)
    {
        PxRigidStatic* floor = s_Physics->createRigidStatic(PxTransform(PxVec3(0, top - 0.5f, 0)));
        floor->attachShape(*s_Physics->createShape(PxBoxGeometry(PxVec3(20, 0.5f, 20)), material ? *material : *m_Material));
        m_Scene->addActor(*floor);
        m_Actors.push_back(floor);
        return floor;
    }
    void Step(int count = 1, float h = kStep)
    {
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE(m_Scene->simulate(h));
            ASSERT_TRUE(m_Scene->fetchResults(true));
        }
    }
    static PxShape* ShapeOf(PxRigidActor* actor)
    {
        PxShape* shape = nullptr;
        actor->getShapes(&shape, 1);
        return shape;
    }
    // Cooks the cloud (expected to cook) and makes its hull from the bytes; null when it is not made.
    static PxConvexMesh* CookAndMake(const std::vector<PxVec3>& cloud, const std::string& label)
    {
        s_Errors.messages.clear();
        VectorStream stream;
        PxConvexMeshCookingResult::Enum result = PxConvexMeshCookingResult::eFAILURE;
        EXPECT_TRUE(PxCookConvexMesh(CloudDesc(cloud), stream, &result)) << label;
        EXPECT_EQ(result, PxConvexMeshCookingResult::eSUCCESS) << label;
        return s_Physics->createConvexMesh(stream);
    }

    static AlignedAllocator s_Allocator;
    static Errors s_Errors;
    static PxFoundation* s_Foundation;
    static PxPhysics* s_Physics;
    PxSimulationFilterShader m_Shader = PxDefaultSimulationFilterShader;
    PxMaterial* m_Material = nullptr;
    PxScene* m_Scene = nullptr;
    Recorder m_Recorder;
    std::vector<PxActor*> m_Actors;
};
AlignedAllocator PhysicsKit::s_Allocator;
Errors PhysicsKit::s_Errors;
PxFoundation* PhysicsKit::s_Foundation = nullptr;
PxPhysics* PhysicsKit::s_Physics = nullptr;

TEST_F(PhysicsKit, AFreeBoxFollowsSemiImplicitEulerExactlyOnTheDispatcher)
{
    ThreadDispatcher dispatcher;
    m_Scene->release();
    PxSceneDesc desc(s_Physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.cpuDispatcher = &dispatcher;
    m_Scene = s_Physics->createScene(desc);
    PxRigidDynamic* box = Box(PxVec3(1, 10, -2), PxVec3(0.5f));
    box->setLinearVelocity(PxVec3(0.5f, 3, 0));
    PxVec3 x(1, 10, -2), v(0.5f, 3, 0);
    for (int i = 0; i < 50; ++i)
    {
        Completion completion;
        completion.setContinuation(*m_Scene->getTaskManager(), nullptr);
        ASSERT_TRUE(m_Scene->simulate(kStep, &completion));
        completion.removeReference();
        ASSERT_TRUE(m_Scene->fetchResults(true));
        while (!completion.ran)
            std::this_thread::yield();
        v.y = v.y + -9.81f * kStep;
        x = x + v * kStep;
        ASSERT_EQ(box->getLinearVelocity(), v) << "step " << i;
        ASSERT_EQ(box->getGlobalPose().p, x) << "step " << i;
    }
    EXPECT_EQ(box->getGlobalPose().q, PxQuat());
}

TEST_F(PhysicsKit, DampingScalesVelocitiesByOneOverOnePlusStepTimesDamping)
{
    struct Case
    {
        float linear, angular;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.5f, 0.05f}, Case{3.0f, 10.0f}})
    {
        PxRigidDynamic* box = Box(PxVec3(0, 0, 0), PxVec3(0.5f));
        box->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        box->setLinearDamping(c.linear);
        box->setAngularDamping(c.angular);
        box->setLinearVelocity(PxVec3(4, -2, 1));
        box->setAngularVelocity(PxVec3(0, 1.5f, 0));
        PxVec3 v(4, -2, 1), w(0, 1.5f, 0);
        for (int i = 0; i < 10; ++i)
        {
            Step();
            v = v * (1.0f / (1.0f + kStep * c.linear));
            w = w * (1.0f / (1.0f + kStep * c.angular));
            ASSERT_EQ(box->getLinearVelocity(), v) << c.linear;
            ASSERT_EQ(box->getAngularVelocity(), w) << c.angular;
        }
        m_Scene->removeActor(*box);
    }
}

TEST_F(PhysicsKit, ABoxDroppedOnAStaticBoxRestsOnItAndSleeps)
{
    Floor();
    PxRigidDynamic* box = Box(PxVec3(0.3f, 3, 0), PxVec3(0.5f));
    Step(250);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.01f);
    EXPECT_NEAR(box->getGlobalPose().p.x, 0.3f, 0.01f);
    EXPECT_TRUE(box->isSleeping());
    EXPECT_EQ(box->getLinearVelocity(), PxVec3());
    // a sleeping box wakes when pushed, and falls asleep again
    box->addForce(PxVec3(0, 200, 0), PxForceMode::eFORCE);
    EXPECT_FALSE(box->isSleeping());
    Step();
    EXPECT_GT(box->getGlobalPose().p.y, 0.5f);
    Step(250);
    EXPECT_TRUE(box->isSleeping());
}

TEST_F(PhysicsKit, RestitutionOneReturnsABoxToItsDropHeight)
{
    PxMaterial* bouncy = s_Physics->createMaterial(0.0f, 0.0f, 1.0f);
    bouncy->setRestitutionCombineMode(PxCombineMode::eMAX);
    Floor(bouncy);
    const float drop = 2.0f;
    PxRigidDynamic* box = Box(PxVec3(0, 0.5f + drop, 0), PxVec3(0.5f), bouncy);
    bool bounced = false;
    float highest = 0;
    for (int i = 0; i < 200; ++i)
    {
        Step();
        const float y = box->getGlobalPose().p.y - 0.5f;
        if (box->getLinearVelocity().y > 0)
            bounced = true;
        if (bounced)
        {
            highest = std::max(highest, y);
            if (box->getLinearVelocity().y < 0 && y < highest - 0.1f)
                break; // on its way down again
        }
    }
    EXPECT_TRUE(bounced);
    EXPECT_NEAR(highest, drop, 0.05f * drop) << highest;
    bouncy->release();
}

TEST_F(PhysicsKit, ATenBoxStackStandsForFiveSeconds)
{
    Floor();
    std::vector<PxRigidDynamic*> stack;
    for (int i = 0; i < 10; ++i)
        stack.push_back(Box(PxVec3(0, 0.5f + float(i), 0), PxVec3(0.5f)));
    Step(250);
    // each box stays within 0.01 of its place on the box below it
    PxVec3 below(0, 0, 0);
    for (int i = 0; i < 10; ++i)
    {
        const PxVec3 p = stack[size_t(i)]->getGlobalPose().p;
        EXPECT_LE((p - below - PxVec3(0, i == 0 ? 0.5f : 1.0f, 0)).magnitude(), 0.01f) << "box " << i;
        below = p;
    }
    EXPECT_TRUE(stack.back()->isSleeping());
}

TEST_F(PhysicsKit, AConvexHullRestsOnABoxAndFindsItsDistancesByGjkAndEpa)
{
    const PxVec3 corners[8] = {PxVec3(-0.5f, -0.5f, -0.5f),
                               PxVec3(0.5f, -0.5f, -0.5f),
                               PxVec3(-0.5f, 0.5f, -0.5f),
                               PxVec3(0.5f, 0.5f, -0.5f),
                               PxVec3(-0.5f, -0.5f, 0.5f),
                               PxVec3(0.5f, -0.5f, 0.5f),
                               PxVec3(-0.5f, 0.5f, 0.5f),
                               PxVec3(0.5f, 0.5f, 0.5f)};
    PxConvexMeshDesc meshDesc;
    meshDesc.points.count = 8;
    meshDesc.points.data = corners;
    PxConvexMesh* mesh = s_Physics->createConvexMesh(meshDesc);
    ASSERT_NE(mesh, nullptr);
    Floor();
    PxRigidDynamic* hull = s_Physics->createRigidDynamic(PxTransform(PxVec3(0, 2, 0)));
    hull->attachShape(*s_Physics->createShape(PxConvexMeshGeometry(mesh, PxMeshScale(PxVec3(1, 0.5f, 1))), *m_Material));
    hull->setMassSpaceInertiaTensor(PxVec3(1.0f / 6.0f));
    m_Scene->addActor(*hull);
    m_Actors.push_back(hull);
    Step(250);
    EXPECT_NEAR(hull->getGlobalPose().p.y, 0.25f, 0.01f);
    EXPECT_TRUE(hull->isSleeping());

    // separated by 1 along x, then overlapping by 0.2
    PxShape* box = s_Physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material);
    PxShape* convex = s_Physics->createShape(PxConvexMeshGeometry(mesh), *m_Material);
    float distance = 0;
    PxVec3 normal, p0, p1;
    ASSERT_TRUE(KitConvexDistance(*convex, PxTransform(PxVec3(2, 0.1f, 0)), *box, PxTransform(), distance, normal, p0, p1));
    EXPECT_NEAR(distance, 1.0f, 1e-4f);
    EXPECT_NEAR(normal.x, 1.0f, 1e-4f);
    ASSERT_TRUE(KitConvexDistance(*convex, PxTransform(PxVec3(0.8f, 0.1f, 0)), *box, PxTransform(), distance, normal, p0, p1));
    EXPECT_NEAR(distance, -0.2f, 1e-3f);
    EXPECT_NEAR(normal.x, 1.0f, 1e-3f);
    box->release();
    convex->release();
    mesh->release();
}

// A hull resting on a face of more than four corners (a hexagonal prism, its bottom face 1e-3 into a
// box floor, turned about the vertical) meets it at four of that face's corners, each 1e-3 deep,
// spread over most of the face (the largest four corners of a hexagon cover two thirds of it).
TEST_F(PhysicsKit, AHullRestingOnAFaceOfSixCornersKeepsFourContacts)
{
    std::vector<PxVec3> points;
    for (int k = 0; k < 6; ++k)
        for (float y : {-0.2f, 0.2f})
            points.push_back(PxVec3(0.5f * std::cos(float(k) * 1.0471976f), y, 0.5f * std::sin(float(k) * 1.0471976f)));
    PxConvexMeshDesc desc;
    desc.points.count = PxU32(points.size());
    desc.points.data = points.data();
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    PxConvexMesh* mesh = s_Physics->createConvexMesh(desc);
    ASSERT_NE(mesh, nullptr);
    PxShape* prism = s_Physics->createShape(PxConvexMeshGeometry(mesh), *m_Material);
    PxShape* floor = s_Physics->createShape(PxBoxGeometry(PxVec3(5, 0.5f, 5)), *m_Material);
    const float hexagon = 6 * 0.25f * 0.8660254f * 0.5f;
    for (float turn : {0.0f, 0.3f, 1.0f})
    {
        const PxTransform pose(PxVec3(0.2f, 0.2f - 1e-3f, -0.1f), PxQuat(turn, PxVec3(0, 1, 0)));
        KitContact contacts[kKitMaxContacts];
        const int count = KitCollide(*prism, pose, *floor, PxTransform(PxVec3(0, -0.5f, 0)), 0.02f, contacts);
        ASSERT_EQ(count, 4) << "turn " << turn;
        for (int k = 0; k < count; ++k)
        {
            EXPECT_NEAR(contacts[k].separation, -1e-3f, 1e-5f) << "turn " << turn;
            EXPECT_NEAR(contacts[k].normal.y, 1.0f, 1e-5f) << "turn " << turn;
            EXPECT_NEAR((contacts[k].point - pose.p).multiply(PxVec3(1, 0, 1)).magnitude(), 0.5f, 1e-4f) << "a corner, turn " << turn;
        }
        // the area the four enclose: the largest of their three orders around
        float area = 0;
        for (const std::array<int, 4>& order : {std::array<int, 4>{0, 1, 2, 3}, std::array<int, 4>{0, 1, 3, 2}, std::array<int, 4>{0, 2, 1, 3}})
        {
            float twice = 0;
            for (int k = 0; k < 4; ++k)
                twice += contacts[order[size_t(k)]].point.cross(contacts[order[size_t(k + 1) % 4]].point).y;
            area = std::max(area, 0.5f * std::fabs(twice));
        }
        EXPECT_GE(area, 0.6f * hexagon) << "turn " << turn;
    }
    prism->release();
    floor->release();
    mesh->release();
}

PxConvexMeshDesc CloudDesc(const std::vector<PxVec3>& points)
{
    PxConvexMeshDesc desc;
    desc.points.count = PxU32(points.size());
    desc.points.data = points.data();
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    return desc;
}

// Every point of the cloud lies inside every face plane of the hull, within the tolerance; the
// faces are found by brute force over the hull's vertices (planes through three of them with all
// the others on one side).
void ExpectEveryPointInside(const PxConvexMesh& mesh, const std::vector<PxVec3>& cloud, float tolerance)
{
    const PxU32 n = mesh.getNbVertices();
    const PxVec3* v = mesh.getVertices();
    const float flat = 0.1f * tolerance;
    int faces = 0;
    for (PxU32 a = 0; a < n; ++a)
        for (PxU32 b = a + 1; b < n; ++b)
            for (PxU32 c = b + 1; c < n; ++c)
            {
                const PxVec3 normalRaw = (v[b] - v[a]).cross(v[c] - v[a]);
                if (normalRaw.magnitude() < 1e-6f)
                    continue;
                const PxVec3 normal = normalRaw * (1.0f / normalRaw.magnitude());
                float lo = 0, hi = 0;
                for (PxU32 k = 0; k < n; ++k)
                {
                    const float d = normal.dot(v[k] - v[a]);
                    lo = std::min(lo, d), hi = std::max(hi, d);
                }
                if (hi > flat && lo < -flat)
                    continue; // not a face plane
                const PxVec3 outwards = hi > flat ? normal * -1.0f : normal;
                ++faces;
                for (const PxVec3& p : cloud)
                    ASSERT_LE(outwards.dot(p - v[a]), tolerance) << "a point outside the hull";
            }
    EXPECT_GT(faces, 0);
}

// 1,000 points on a unit sphere (a golden-angle spiral): the cooked hull keeps at most 255 of them
// within 256 polygons (the hull of 255 would have about 500) and every point lies inside every
// face plane of the hull read back (the hull's faces are recomputed here by brute force over its
// vertices) within 1e-4; its vertices stay near the sphere.
TEST_F(PhysicsKit, CookingASphereCloudKeepsAtMost255VerticesWithEveryPointInside)
{
    std::vector<PxVec3> cloud;
    for (int i = 0; i < 1000; ++i)
    {
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / 1000.0f, r = std::sqrt(1.0f - y * y), a = 2.39996323f * float(i);
        cloud.emplace_back(r * std::cos(a), y, r * std::sin(a));
    }
    VectorStream stream;
    PxConvexMeshCookingResult::Enum result = PxConvexMeshCookingResult::eFAILURE;
    ASSERT_TRUE(PxCookConvexMesh(CloudDesc(cloud), stream, &result));
    EXPECT_EQ(PxConvexMeshCookingResult::eSUCCESS, result);
    PxConvexMesh* mesh = s_Physics->createConvexMesh(stream);
    ASSERT_NE(mesh, nullptr);
    const PxU32 n = mesh->getNbVertices();
    const PxVec3* v = mesh->getVertices();
    EXPECT_LE(n, 255u);
    EXPECT_GE(n, 20u);
    EXPECT_LE(KitAccess::Topology(*mesh).FaceCount(), 256u);
    ExpectEveryPointInside(*mesh, cloud, 1e-4f);
    for (PxU32 k = 0; k < n; ++k)
        EXPECT_NEAR(v[k].magnitude(), 1.0f, 0.1f);
    mesh->release();
}

// Clouds of 30,000 random points: inside a cube off the origin with its eight corners added, the
// hull is exactly the corners; inside a cube and on a sphere with a vertex limit, the hull keeps
// at most that many vertices and every point lies inside it.
TEST_F(PhysicsKit, CookingALargeCloudKeepsTheVertexLimitAndEveryPointInside)
{
    uint32_t seed = 2027;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    const PxVec3 centre(5, -3, 2);
    std::vector<PxVec3> corners;
    for (int k = 0; k < 8; ++k)
        corners.push_back(centre + PxVec3(k & 1 ? 2.0f : -2.0f, k & 2 ? 2.0f : -2.0f, k & 4 ? 2.0f : -2.0f));
    std::vector<PxVec3> boxed = corners, cube, sphere;
    while (sphere.size() < 30000)
    {
        const PxVec3 p(next(), next(), next());
        boxed.push_back(centre + p * 1.99f);
        cube.push_back(p);
        if (p.magnitude() > 1e-3f && p.magnitude() <= 1.0f)
            sphere.push_back(p * (1.0f / p.magnitude()));
    }
    const struct
    {
        const char* name;
        const std::vector<PxVec3>& cloud;
        PxU16 vertexLimit;
    } cases[] = {{"corners", boxed, 255}, {"cube", cube, 24}, {"sphere", sphere, 64}};
    for (const auto& c : cases)
    {
        PxConvexMeshDesc desc = CloudDesc(c.cloud);
        desc.vertexLimit = c.vertexLimit;
        VectorStream stream;
        ASSERT_TRUE(PxCookConvexMesh(desc, stream)) << c.name;
        PxConvexMesh* mesh = s_Physics->createConvexMesh(stream);
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_LE(mesh->getNbVertices(), c.vertexLimit) << c.name;
        ExpectEveryPointInside(*mesh, c.cloud, 1e-4f);
        if (&c.cloud == &boxed)
        {
            ASSERT_EQ(8u, mesh->getNbVertices());
            for (PxU32 i = 0; i < 8; ++i)
                EXPECT_NE(std::find(corners.begin(), corners.end(), mesh->getVertices()[i]), corners.end()) << i;
        }
        mesh->release();
    }
}

// Eight points of a square of the half size in a plane turned about an oblique axis, at the centre:
// one plane, the points as floats rounded off it.
std::vector<PxVec3> TurnedSquare(float half, const PxVec3& centre)
{
    const PxQuat turn(0.9f, PxVec3(1, 2, 3).getNormalized());
    std::vector<PxVec3> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(centre + turn.rotate(PxVec3(std::cos(0.785f * float(i)), std::sin(0.785f * float(i)), 0) * half));
    return points;
}

// Clouds spanning no volume give the degenerate result code and no bytes; invalid descriptions
// fail; a tetrahedron's bytes give back its four points.
TEST_F(PhysicsKit, CookingGivesTheDegenerateCodeForFlatCloudsAndKeepsATetrahedron)
{
    const struct
    {
        const char* name;
        std::vector<PxVec3> points;
        PxConvexMeshCookingResult::Enum code;
        // a hull made of the points as they are is refused too
        bool refusedAsTheyAre = false;
    } cases[] = {
        {"four coplanar",
         {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 1, 0), PxVec3(1, 1, 0)},
         PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED,
         true},
        {"on a line",
         {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(2, 0, 0), PxVec3(3, 0, 0), PxVec3(4, 0, 0)},
         PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED,
         true},
        {"one point", {PxVec3(1, 1, 1), PxVec3(1, 1, 1), PxVec3(1, 1, 1), PxVec3(1, 1, 1)}, PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED, true},
        {"in a turned plane", TurnedSquare(1.0f, PxVec3(0)), PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED, true},
        // rounded off its plane by as much as 4e-6 of its size: too little for cooking, enough for
        // a hull made of the points as they are
        {"in a turned plane off the origin", TurnedSquare(1.0f, PxVec3(100, -40, 70)), PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED},
        {"in a turned plane of half 1e14", TurnedSquare(1e14f, PxVec3(0)), PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED, true},
        {"on a turned line",
         {PxVec3(-1, -2, 3) * 0.7f, PxVec3(-1, -2, 3) * 0.1f, PxVec3(-1, -2, 3) * -0.3f, PxVec3(-1, -2, 3) * -1.1f},
         PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED,
         true},
        {"5e14 on a line",
         {PxVec3(0, 0, 0), PxVec3(5e14f, 0, 0), PxVec3(1e14f, 0, 0), PxVec3(3e14f, 0, 0)},
         PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED,
         true},
        {"in a turned plane far off the origin",
         TurnedSquare(10.0f, PxVec3(3e5f, 1e5f, -2e5f)),
         PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED,
         true},
        // a point far out in the plane leaves the square as flat
        {"in a turned plane with a point 1e9 out",
         [] {
             std::vector<PxVec3> points = TurnedSquare(1.0f, PxVec3(0));
             points.push_back(TurnedSquare(1e9f, PxVec3(0))[1]);
             return points;
         }(),
         PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED,
         true},
        {"on a turned line with a point 1e9 out",
         {PxVec3(-1, -2, 3) * 0.7f, PxVec3(-1, -2, 3) * 0.1f, PxVec3(-1, -2, 3) * -0.3f, PxVec3(-1, -2, 3) * 3e8f},
         PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED,
         true},
        {"three points", {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 1, 0)}, PxConvexMeshCookingResult::eFAILURE},
        {"not finite", {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 1, 0), PxVec3(0, 0, kNaN)}, PxConvexMeshCookingResult::eFAILURE},
        // a sound tetrahedron at scales whose squares leave the float range: a scale error
        {"1e30 across", {PxVec3(0, 0, 0), PxVec3(1e30f, 0, 0), PxVec3(0, 1e30f, 0), PxVec3(0, 0, 1e30f)}, PxConvexMeshCookingResult::eFAILURE},
        {"1e-30 across", {PxVec3(0, 0, 0), PxVec3(1e-30f, 0, 0), PxVec3(0, 1e-30f, 0), PxVec3(0, 0, 1e-30f)}, PxConvexMeshCookingResult::eFAILURE},
    };
    for (const auto& c : cases)
    {
        VectorStream stream;
        s_Errors.messages.clear();
        PxConvexMeshCookingResult::Enum result = PxConvexMeshCookingResult::eSUCCESS;
        EXPECT_FALSE(PxCookConvexMesh(CloudDesc(c.points), stream, &result)) << c.name;
        EXPECT_EQ(c.code, result) << c.name;
        EXPECT_TRUE(stream.bytes.empty()) << c.name;
        if (c.refusedAsTheyAre)
        {
            s_Errors.messages.clear();
            EXPECT_EQ(s_Physics->createConvexMesh(CloudDesc(c.points)), nullptr) << c.name;
            ASSERT_EQ(s_Errors.messages.size(), 1u) << c.name;
            EXPECT_EQ(s_Errors.messages[0], "createConvexMesh: the points span no volume") << c.name;
            s_Errors.messages.clear();
        }
        if (std::string(c.name).find("across") != std::string::npos)
        {
            ASSERT_EQ(s_Errors.messages.size(), 1u) << c.name;
            EXPECT_NE(s_Errors.messages[0].find("outside the range"), std::string::npos) << s_Errors.messages[0];
        }
    }
    // squares in planes of 300 turns, of half sizes 1e-3 to 1e6 and centres up to 100 of those out,
    // are as flat
    uint32_t seed = 11;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    for (int k = 0; k < 300; ++k)
    {
        const PxVec3 axis(next(), next(), next() + 2.0f);
        const PxQuat turn(3.0f * next(), axis.getNormalized());
        const float half = std::pow(10.0f, 1.5f + 4.5f * next());
        const PxVec3 centre = k % 3 == 0 ? PxVec3(0) : PxVec3(next(), next(), next()) * (half * std::pow(10.0f, 1.0f + next()));
        std::vector<PxVec3> points;
        for (int i = 0; i < 8; ++i)
            points.push_back(centre + turn.rotate(PxVec3(std::cos(0.785f * float(i)), std::sin(0.785f * float(i)), 0) * half));
        VectorStream stream;
        PxConvexMeshCookingResult::Enum result = PxConvexMeshCookingResult::eSUCCESS;
        EXPECT_FALSE(PxCookConvexMesh(CloudDesc(points), stream, &result)) << "turn " << k;
        EXPECT_EQ(result, PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED) << "turn " << k;
    }
    // a quad 1e30 across is refused by the triangle mesh cooking too
    const PxVec3 quad[] = {PxVec3(-1e30f, 0, -1e30f), PxVec3(1e30f, 0, -1e30f), PxVec3(1e30f, 0, 1e30f), PxVec3(-1e30f, 0, 1e30f)};
    const PxU32 quadIndices[] = {0, 2, 1, 0, 3, 2};
    PxTriangleMeshDesc quadDesc;
    quadDesc.points.count = 4;
    quadDesc.points.data = quad;
    quadDesc.triangles.count = 2;
    quadDesc.triangles.data = quadIndices;
    VectorStream quadStream;
    EXPECT_FALSE(PxCookTriangleMesh(quadDesc, quadStream));
    EXPECT_TRUE(quadStream.bytes.empty());
    const std::vector<PxVec3> tetrahedron{PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 1, 0), PxVec3(0, 0, 1), PxVec3(0.1f, 0.1f, 0.1f)};
    PxConvexMeshDesc noFlag = CloudDesc(tetrahedron);
    noFlag.flags = 0;
    VectorStream refused;
    EXPECT_FALSE(PxCookConvexMesh(noFlag, refused));
    VectorStream stream;
    ASSERT_TRUE(PxCookConvexMesh(CloudDesc(tetrahedron), stream));
    EXPECT_EQ(12u + 4u * 12u, stream.bytes.size()) << "the inner point is left out";
    PxConvexMesh* mesh = s_Physics->createConvexMesh(stream);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(4u, mesh->getNbVertices());
    for (PxU32 i = 0; i < 4; ++i)
        EXPECT_TRUE(std::find(tetrahedron.begin(), tetrahedron.begin() + 4, mesh->getVertices()[i]) != tetrahedron.begin() + 4) << i;
    mesh->release();
}

// Cubes up to the kit's range (half 1e10 to 5e17) cook into their eight corners, read back, and
// are made from their points as they are.
TEST_F(PhysicsKit, CookingKeepsHugeCubes)
{
    for (float half : {1e10f, 5e14f, 5e17f})
    {
        std::vector<PxVec3> corners;
        for (int i = 0; i < 8; ++i)
            corners.emplace_back(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
        PxConvexMesh* cooked = CookAndMake(corners, std::to_string(half));
        EXPECT_NE(cooked, nullptr) << half;
        if (cooked != nullptr)
        {
            ASSERT_EQ(cooked->getNbVertices(), 8u) << half;
            for (PxU32 i = 0; i < 8; ++i)
                EXPECT_NE(std::find(corners.begin(), corners.end(), cooked->getVertices()[i]), corners.end()) << half << ", vertex " << i;
            cooked->release();
        }
        PxConvexMesh* direct = s_Physics->createConvexMesh(CloudDesc(corners));
        EXPECT_NE(direct, nullptr) << half;
        if (direct != nullptr)
            direct->release();
        EXPECT_TRUE(s_Errors.messages.empty()) << half << ": " << (s_Errors.messages.empty() ? "" : s_Errors.messages[0]);
    }
}

// A unit cube with one more point far out along an axis or a diagonal cooks into a hull that holds
// every point of the cloud (within 1e-6 of each point's largest coordinate, or of 1 for the cube's
// corners), its faces found by brute force in double precision over its vertices, and no vertex of
// it lies outside the cloud's bounds by more than 1e-6 of the cloud's size. Along the axis the hull
// is the cube's bottom face and the far point; along the diagonal, the seven corners not hidden by
// the far point and the far point (the other corners lie outside those by 5e-7 at most, which only
// at 1e6 is more than the rounding of the coordinates).
TEST_F(PhysicsKit, CookingACubeWithAFarPointKeepsItsTrueHull)
{
    for (const float far : {1e6f, 1e9f, 1e12f})
        for (const bool diagonal : {false, true})
        {
            std::vector<PxVec3> cloud;
            for (int i = 0; i < 8; ++i)
                cloud.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
            cloud.push_back(diagonal ? PxVec3(far, far, far) : PxVec3(0, far, 0));
            const std::string name = std::string(diagonal ? "diagonal " : "axis ") + std::to_string(far);
            // the corners the far point does not hide, and the far point; the others may be kept as
            // well where they lie outside the hull of those by more than the coordinates' rounding
            const PxU32 fewestVertices = diagonal ? 8u : 5u;
            PxConvexMesh* mesh = CookAndMake(cloud, name);
            ASSERT_NE(mesh, nullptr) << name;
            EXPECT_TRUE(s_Errors.messages.empty()) << name << ": " << (s_Errors.messages.empty() ? "" : s_Errors.messages[0]);
            const PxU32 n = mesh->getNbVertices();
            EXPECT_GE(n, fewestVertices) << name;
            EXPECT_LE(n, 9u) << name;
            std::vector<std::array<double, 3>> v(n);
            for (PxU32 k = 0; k < n; ++k)
                v[k] = {mesh->getVertices()[k].x, mesh->getVertices()[k].y, mesh->getVertices()[k].z};
            mesh->release();
            const double size = double(far) + 0.5;
            for (PxU32 k = 0; k < n; ++k)
                for (int a = 0; a < 3; ++a)
                {
                    const double high = a == 1 || diagonal ? double(far) : 0.5;
                    EXPECT_GE(v[k][size_t(a)], -0.5 - 1e-6 * size) << name << ", vertex " << k;
                    EXPECT_LE(v[k][size_t(a)], high + 1e-6 * size) << name << ", vertex " << k;
                }
            using Point = std::array<double, 3>;
            const auto sub = [](const Point& p, const Point& q) { return Point{p[0] - q[0], p[1] - q[1], p[2] - q[2]}; };
            const auto dot = [](const Point& p, const Point& q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
            int faces = 0;
            for (PxU32 a = 0; a < n; ++a)
                for (PxU32 b = a + 1; b < n; ++b)
                    for (PxU32 c = b + 1; c < n; ++c)
                    {
                        // the normal from the corner opposite the longest edge, heights from the
                        // nearest corner: the long thin triangles keep their digits
                        std::array<Point, 3> corner{v[a], v[b], v[c]};
                        for (int turn = 0; turn < 2; ++turn)
                            if (dot(sub(corner[1], corner[2]), sub(corner[1], corner[2])) <
                                std::max(dot(sub(corner[0], corner[1]), sub(corner[0], corner[1])),
                                         dot(sub(corner[2], corner[0]), sub(corner[2], corner[0]))))
                                std::rotate(corner.begin(), corner.begin() + 1, corner.end());
                        const Point u = sub(corner[1], corner[0]), w = sub(corner[2], corner[0]);
                        Point normal{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
                        const double length = std::sqrt(dot(normal, normal));
                        if (!(length > 0))
                            continue;
                        for (double& x : normal)
                            x /= length;
                        const auto height = [&](const Point& q, double& rounding) {
                            Point d = sub(q, corner[0]);
                            for (const Point& k : corner)
                                if (dot(sub(q, k), sub(q, k)) < dot(d, d))
                                    d = sub(q, k);
                            rounding = 1e-12 * (1.0 + std::sqrt(dot(d, d)));
                            return dot(normal, d);
                        };
                        // a face plane: every vertex on one side of it, heights within their rounding counted as on it
                        bool above = false, below = false;
                        for (PxU32 k = 0; k < n; ++k)
                        {
                            double rounding = 0;
                            const double h = height(v[k], rounding);
                            above = above || h > rounding;
                            below = below || h < -rounding;
                        }
                        if (above && below)
                            continue;
                        const double outwards = above ? -1.0 : 1.0;
                        ++faces;
                        for (const PxVec3& p : cloud)
                        {
                            const Point q{p.x, p.y, p.z};
                            const double largest = std::max({1.0, std::fabs(q[0]), std::fabs(q[1]), std::fabs(q[2])});
                            double rounding = 0;
                            EXPECT_LE(outwards * height(q, rounding), 1e-6 * largest) << name << ": a point outside the hull";
                        }
                    }
            EXPECT_GT(faces, 3) << name;
        }
}

// Cooked hull bytes cut short, of another format, version or vertex count, or with points that
// are not finite, give an error and no mesh, never a read past the bytes.
TEST_F(PhysicsKit, BrokenCookedHullBytesGiveAnErrorAndNoMesh)
{
    VectorStream cooked;
    ASSERT_TRUE(PxCookConvexMesh(CloudDesc({PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 1, 0), PxVec3(0, 0, 1)}), cooked));
    const auto withWord = [&](size_t at, PxU32 word) {
        std::vector<uint8_t> bytes = cooked.bytes;
        std::memcpy(bytes.data() + at, &word, 4);
        return bytes;
    };
    const float nan = kNaN;
    std::vector<uint8_t> notFinite = cooked.bytes;
    std::memcpy(notFinite.data() + 12, &nan, 4);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header cut", std::vector<uint8_t>(cooked.bytes.begin(), cooked.bytes.begin() + 11)},
        {"vertices cut", std::vector<uint8_t>(cooked.bytes.begin(), cooked.bytes.end() - 1)},
        {"other magic", withWord(0, 0x58434B4Eu)},
        {"other version", withWord(4, 2)},
        {"three vertices", withWord(8, 3)},
        {"256 vertices", withWord(8, 256)},
        {"huge count", withWord(8, 0xFFFFFFFFu)},
        {"more vertices than bytes", withWord(8, 5)},
        {"not finite", notFinite},
        {"flat",
         [&] {
             std::vector<uint8_t> bytes = cooked.bytes;
             std::memset(bytes.data() + 12, 0, bytes.size() - 12);
             return bytes;
         }()},
    };
    for (const auto& c : cases)
    {
        s_Errors.codes.clear();
        VectorStream stream;
        stream.bytes = c.bytes;
        EXPECT_EQ(nullptr, s_Physics->createConvexMesh(stream)) << c.name;
        EXPECT_FALSE(s_Errors.codes.empty()) << c.name;
        EXPECT_LE(stream.position, c.bytes.size()) << c.name;
    }
}

// A grid of quads (two triangles each), size n by n, over the unit square in x and z, its height a
// gentle bump.
PxTriangleMeshDesc GridDesc(int n, std::vector<PxVec3>& points, std::vector<PxU32>& indices)
{
    points.clear();
    indices.clear();
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            points.emplace_back(float(x) / float(n), 0.1f * std::sin(float(x + z)), float(z) / float(n));
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            const PxU32 a = PxU32(z * (n + 1) + x), b = a + 1, c = a + PxU32(n + 1), d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    PxTriangleMeshDesc desc;
    desc.points.count = PxU32(points.size());
    desc.points.data = points.data();
    desc.triangles.count = PxU32(indices.size() / 3);
    desc.triangles.data = indices.data();
    return desc;
}

// A cooked 2,048-triangle grid reads back with its vertices and triangles in their order (the
// remap table the identity), the flip-normals flag turning each triangle; boxes find through the
// tree exactly the triangles a brute-force test of their bounds finds.
TEST_F(PhysicsKit, ACookedTriangleMeshKeepsItsTrianglesAndItsTreeFindsTheBruteForceOverlaps)
{
    std::vector<PxVec3> points;
    std::vector<PxU32> indices;
    const PxTriangleMeshDesc desc = GridDesc(32, points, indices);
    VectorStream stream;
    ASSERT_TRUE(PxCookTriangleMesh(desc, stream));
    PxTriangleMesh* mesh = s_Physics->createTriangleMesh(stream);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(2048u, mesh->getNbTriangles());
    ASSERT_EQ(points.size(), mesh->getNbVertices());
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), mesh->getTriangles()));
    for (PxU32 t = 0; t < 2048; ++t)
        ASSERT_EQ(t, mesh->getTrianglesRemap()[t]);
    for (const PxBounds3& box : {PxBounds3{PxVec3(0.2f, -1, 0.2f), PxVec3(0.3f, 1, 0.25f)},
                                 PxBounds3{PxVec3(-1, -1, -1), PxVec3(2, 2, 2)},
                                 PxBounds3{PxVec3(0.5f, 0.2f, 0.5f), PxVec3(0.6f, 0.3f, 0.6f)},
                                 PxBounds3{PxVec3(3, 3, 3), PxVec3(4, 4, 4)}})
    {
        std::vector<PxU32> found, expected;
        mesh->overlapBounds(box, found);
        for (PxU32 t = 0; t < 2048; ++t)
        {
            PxBounds3 b{points[indices[t * 3]], points[indices[t * 3]]};
            for (int k = 1; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                {
                    b.minimum[a] = std::min(b.minimum[a], points[indices[t * 3 + PxU32(k)]][a]);
                    b.maximum[a] = std::max(b.maximum[a], points[indices[t * 3 + PxU32(k)]][a]);
                }
            if (b.intersects(box))
                expected.push_back(t);
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(expected, found) << box.minimum.x << " " << box.minimum.y;
    }
    mesh->release();

    PxTriangleMeshDesc flipped = desc;
    flipped.flags = PxMeshFlag::eFLIPNORMALS;
    VectorStream flippedStream;
    ASSERT_TRUE(PxCookTriangleMesh(flipped, flippedStream));
    mesh = s_Physics->createTriangleMesh(flippedStream);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(indices[0], mesh->getTriangles()[0]);
    EXPECT_EQ(indices[2], mesh->getTriangles()[1]);
    EXPECT_EQ(indices[1], mesh->getTriangles()[2]);
    mesh->release();

    std::vector<PxU32> outOfRange = indices;
    outOfRange[5] = PxU32(points.size());
    PxTriangleMeshDesc bad = desc;
    bad.triangles.data = outOfRange.data();
    VectorStream refused;
    EXPECT_FALSE(PxCookTriangleMesh(bad, refused));
    EXPECT_TRUE(refused.bytes.empty());
}

// Cooked triangle mesh bytes cut anywhere, or with a count, index, node or leaf changed to one that
// does not hold, give an error and no mesh, never a read past the bytes.
TEST_F(PhysicsKit, BrokenCookedTriangleMeshBytesGiveAnErrorAndNoMesh)
{
    std::vector<PxVec3> points;
    std::vector<PxU32> indices;
    VectorStream cooked;
    ASSERT_TRUE(PxCookTriangleMesh(GridDesc(4, points, indices), cooked));
    const size_t vertexBytes = points.size() * 12, triangleBytes = indices.size() * 4;
    PxU32 nodeCount = 0;
    std::memcpy(&nodeCount, cooked.bytes.data() + 16, 4);
    const size_t nodes = 20 + vertexBytes + triangleBytes, leaves = nodes + size_t(nodeCount) * 32;
    const auto withWord = [&](size_t at, PxU32 word) {
        std::vector<uint8_t> bytes = cooked.bytes;
        std::memcpy(bytes.data() + at, &word, 4);
        return bytes;
    };
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"other magic", withWord(0, 0x12345678u)},
        {"other version", withWord(4, 7)},
        {"no vertices", withWord(8, 0)},
        {"huge vertex count", withWord(8, 0xFFFFFFFFu)},
        {"huge triangle count", withWord(12, 0x0FFFFFFFu)},
        {"too many nodes", withWord(16, 2 * 32 + 1)},
        {"index out of range", withWord(20 + vertexBytes, PxU32(points.size()))},
        {"root's child before it", withWord(nodes + 24, 0)},
        {"child past the end", withWord(nodes + 24, nodeCount - 1)},
        {"leaf past the list", withWord(nodes + (nodeCount - 1) * 32 + 24, 32)},
        {"leaf too large", withWord(nodes + (nodeCount - 1) * 32 + 28, 5)},
        {"two parents of one child",
         [&] {
             // inner nodes i < j, the children of i after j: j takes i's children
             const auto word = [&](PxU32 node, int field) {
                 PxU32 value = 0;
                 std::memcpy(&value, cooked.bytes.data() + nodes + node * 32 + 24 + PxU32(field) * 4, 4);
                 return value;
             };
             for (PxU32 i = 0; i < nodeCount; ++i)
                 for (PxU32 j = i + 1; j < nodeCount; ++j)
                     if (word(i, 1) == 0 && word(j, 1) == 0 && word(i, 0) > j)
                         return withWord(nodes + j * 32 + 24, word(i, 0));
             ADD_FAILURE() << "no two inner nodes";
             return std::vector<uint8_t>();
         }()},
        {"leaves overlapping", withWord(nodes + (nodeCount - 1) * 32 + 24, 0)},
        {"triangle listed twice",
         withWord(leaves,
                  [&] {
                      PxU32 second = 0;
                      std::memcpy(&second, cooked.bytes.data() + leaves + 4, 4);
                      return second;
                  }())},
    };
    for (const auto& c : cases)
    {
        VectorStream stream;
        stream.bytes = c.bytes;
        s_Errors.codes.clear();
        EXPECT_EQ(nullptr, s_Physics->createTriangleMesh(stream)) << c.name;
        EXPECT_FALSE(s_Errors.codes.empty()) << c.name;
    }
    // a one-quad mesh whose root leaf holds more triangles than the mesh has
    {
        std::vector<PxVec3> quadPoints;
        std::vector<PxU32> quadIndices;
        VectorStream quad;
        ASSERT_TRUE(PxCookTriangleMesh(GridDesc(1, quadPoints, quadIndices), quad));
        ASSERT_EQ(quadIndices.size(), 6u);
        const size_t root = 20 + quadPoints.size() * 12 + quadIndices.size() * 4;
        const PxU32 count = 4;
        std::memcpy(quad.bytes.data() + root + 28, &count, 4);
        s_Errors.codes.clear();
        EXPECT_EQ(nullptr, s_Physics->createTriangleMesh(quad)) << "leaf past the triangle count";
        EXPECT_FALSE(s_Errors.codes.empty());
    }
    for (size_t cut = 0; cut < cooked.bytes.size(); cut += 7)
    {
        VectorStream stream;
        stream.bytes.assign(cooked.bytes.begin(), cooked.bytes.begin() + std::ptrdiff_t(cut));
        EXPECT_EQ(nullptr, s_Physics->createTriangleMesh(stream)) << "cut at " << cut;
    }
    VectorStream whole;
    whole.bytes = cooked.bytes;
    PxTriangleMesh* mesh = s_Physics->createTriangleMesh(whole);
    EXPECT_NE(nullptr, mesh);
    if (mesh != nullptr)
        mesh->release();
}

// The filter shader of these tests: word2 bit 1 suppresses, word0 bits 8-31 become pair flags.
PxFilterFlags WordShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1, PxPairFlags& flags, const void*,
                         PxU32)
{
    ++s_ShaderCalls;
    if ((d0.word2 | d1.word2) & 1)
        return PxFilterFlag::eSUPPRESS;
    flags = ((d0.word0 | d1.word0) >> 8) | (((a0 | a1) & PxFilterObjectFlag::eTRIGGER) ? 0x414u : 0x401u);
    return PxFilterFlag::eDEFAULT;
}

TEST_F(PhysicsKit, TheFilterShaderSeesNewPairsOnceAndItsFlagsChooseResponseAndReports)
{
    m_Scene->release();
    PxSceneDesc desc(s_Physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.simulationEventCallback = &m_Recorder;
    desc.filterShader = WordShader;
    m_Scene = s_Physics->createScene(desc);
    s_ShaderCalls = 0;
    PxRigidStatic* floor = Floor();
    // reports found, persists, lost and contact points
    ShapeOf(floor)->setSimulationFilterData(PxFilterData((4 | 8 | 16 | 0x200) << 8, 0, 0, 0));
    PxRigidDynamic* box = Box(PxVec3(0, 0.6f, 0), PxVec3(0.5f));
    PxRigidDynamic* ghost = Box(PxVec3(3, 0.6f, 0), PxVec3(0.5f));
    ShapeOf(ghost)->setSimulationFilterData(PxFilterData(0, 0, 1, 0));
    Step(20);
    EXPECT_EQ(s_ShaderCalls, 2); // box-floor and ghost-floor, once each
    EXPECT_LT(ghost->getGlobalPose().p.y, 0.0f) << "a suppressed pair has no contacts";
    ASSERT_GE(m_Recorder.contacts.size(), 2u);
    EXPECT_EQ(m_Recorder.contacts[0].events, PxU32(PxPairFlag::eNOTIFY_TOUCH_FOUND));
    EXPECT_EQ(m_Recorder.contacts[1].events, PxU32(PxPairFlag::eNOTIFY_TOUCH_PERSISTS));
    EXPECT_EQ(m_Recorder.contacts[0].shapes[0], ShapeOf(floor));
    ASSERT_EQ(m_Recorder.contacts[1].points.size(), 4u);
    float impulse = 0;
    ASSERT_EQ(m_Recorder.contacts.back().points.size(), 4u);
    for (const PxContactPairPoint& point : m_Recorder.contacts.back().points)
    {
        // the normal points from the box (second) towards the floor (first)
        EXPECT_NEAR(point.normal.y, -1.0f, 1e-5f);
        EXPECT_NEAR(point.position.y, 0.0f, 0.01f);
        impulse -= point.impulse.y;
    }
    EXPECT_NEAR(impulse, 9.81f * kStep, 0.05f) << "the resting box's weight over a step";
    // lifted away: lost
    m_Recorder.contacts.clear();
    box->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    Step();
    ASSERT_EQ(m_Recorder.contacts.size(), 1u);
    EXPECT_EQ(m_Recorder.contacts[0].events, PxU32(PxPairFlag::eNOTIFY_TOUCH_LOST));
    EXPECT_EQ(m_Recorder.contacts[0].flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1), 0);
    // falling back and then removed while touching: lost with the removed flags
    Step(150);
    m_Recorder.contacts.clear();
    m_Scene->removeActor(*box);
    Step();
    ASSERT_EQ(m_Recorder.contacts.size(), 1u);
    EXPECT_EQ(m_Recorder.contacts[0].events, PxU32(PxPairFlag::eNOTIFY_TOUCH_LOST));
    EXPECT_EQ(m_Recorder.contacts[0].headerFlags, PxContactPairHeaderFlag::eREMOVED_ACTOR_1);
}

TEST_F(PhysicsKit, TriggersReportFoundAndLostWithoutPushingAndRemovedShapesAreFlagged)
{
    PxRigidStatic* zone = s_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* zoneShape = s_Physics->createShape(PxBoxGeometry(PxVec3(1)), *m_Material, true, PxShapeFlag::eTRIGGER_SHAPE);
    zone->attachShape(*zoneShape);
    m_Scene->addActor(*zone);
    m_Actors.push_back(zone);
    PxRigidDynamic* box = Box(PxVec3(0, 2, 0), PxVec3(0.25f));
    for (int i = 0; i < 60 && m_Recorder.triggers.size() < 2; ++i)
        Step();
    ASSERT_EQ(m_Recorder.triggers.size(), 2u);
    EXPECT_EQ(m_Recorder.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(m_Recorder.triggers[0].triggerShape, zoneShape);
    EXPECT_EQ(m_Recorder.triggers[0].otherActor, box);
    EXPECT_EQ(m_Recorder.triggers[1].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_LT(box->getGlobalPose().p.y, -1.25f) << "a trigger does not hold the box";
    // a box inside: its shape released there gives a lost with the removed flag
    m_Recorder.triggers.clear();
    box->setGlobalPose(PxTransform(PxVec3(0, 0, 0)));
    box->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    box->setLinearVelocity(PxVec3());
    Step();
    ASSERT_EQ(m_Recorder.triggers.size(), 1u);
    EXPECT_EQ(m_Recorder.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    m_Recorder.triggers.clear();
    ShapeOf(box)->release();
    Step();
    ASSERT_EQ(m_Recorder.triggers.size(), 1u);
    EXPECT_EQ(m_Recorder.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(m_Recorder.triggers[0].flags, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
    // a shape cannot be a trigger and a simulation shape
    EXPECT_FALSE(zoneShape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, true));
    EXPECT_EQ(s_Errors.codes.back(), PxErrorCode::eINVALID_PARAMETER);
}

TEST_F(PhysicsKit, TheSeamHandsInjectedReportsOverAtTheNextFetch)
{
    PxContactPairPoint points[2];
    points[0].position = PxVec3(1, 2, 3);
    points[1].separation = -0.5f;
    PxContactPair pair;
    pair.shapes[0] = reinterpret_cast<PxShape*>(0x10);
    pair.shapes[1] = reinterpret_cast<PxShape*>(0x20);
    pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    pair.contactPoints = points;
    pair.contactCount = 2;
    kittest::InjectContactPairs(*m_Scene, PxContactPairHeader(), &pair, 1);
    PxTriggerPair trigger;
    trigger.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
    trigger.flags = PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
    kittest::InjectTriggerPairs(*m_Scene, &trigger, 1);
    PxConstraintInfo info;
    info.externalReference = &info;
    kittest::InjectConstraintBreaks(*m_Scene, &info, 1);
    points[0].position = PxVec3(); // copied when injected
    EXPECT_TRUE(m_Recorder.contacts.empty());
    Step();
    ASSERT_EQ(m_Recorder.contacts.size(), 1u);
    EXPECT_EQ(m_Recorder.contacts[0].events, pair.events);
    ASSERT_EQ(m_Recorder.contacts[0].points.size(), 2u);
    EXPECT_EQ(m_Recorder.contacts[0].points[0].position, PxVec3(1, 2, 3));
    EXPECT_EQ(m_Recorder.contacts[0].points[1].separation, -0.5f);
    ASSERT_EQ(m_Recorder.triggers.size(), 1u);
    EXPECT_EQ(m_Recorder.triggers[0].flags, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
    ASSERT_EQ(m_Recorder.breaks.size(), 1u);
    EXPECT_EQ(m_Recorder.breaks[0], &info);
    Step();
    EXPECT_EQ(m_Recorder.contacts.size(), 1u) << "delivered once";
}

TEST_F(PhysicsKit, AKinematicBodyReachesItsTargetAndCarriesItsVelocity)
{
    PxRigidDynamic* body = Box(PxVec3(0, 0, 0), PxVec3(0.5f));
    EXPECT_FALSE(body->setKinematicTarget(PxTransform(PxVec3(1, 0, 0))));
    EXPECT_EQ(s_Errors.codes.back(), PxErrorCode::eINVALID_OPERATION);
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    ASSERT_TRUE(body->setKinematicTarget(PxTransform(PxVec3(1, 0, 0))));
    Step();
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(1, 0, 0));
    EXPECT_NEAR(body->getLinearVelocity().x, 1.0f / kStep, 1e-3f);
    Step();
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(1, 0, 0)) << "no gravity, no target: it stays";
    PxTransform target;
    EXPECT_FALSE(body->getKinematicTarget(target));
}

TEST_F(PhysicsKit, BadInputIsRefusedWithAnErrorCodeAndSimulatesNothing)
{
    const float bad[] = {kNaN, kInfinity, -1.0f, 0.0f};
    for (float value : bad)
    {
        s_Errors.codes.clear();
        EXPECT_EQ(s_Physics->createShape(PxBoxGeometry(PxVec3(1, value, 1)), *m_Material), nullptr) << value;
        ASSERT_EQ(s_Errors.codes.size(), 1u);
        EXPECT_EQ(s_Errors.codes[0], PxErrorCode::eINVALID_PARAMETER);
    }
    PxRigidDynamic* box = Box(PxVec3(0, 5, 0), PxVec3(0.5f));
    PxShape* shape = ShapeOf(box);
    EXPECT_FALSE(shape->setGeometry(PxBoxGeometry(PxVec3(kNaN, 1, 1))));
    PxBoxGeometry kept;
    shape->getBoxGeometry(kept);
    EXPECT_EQ(kept.halfExtents, PxVec3(0.5f));
    EXPECT_EQ(s_Physics->createRigidDynamic(PxTransform(PxVec3(kNaN, 0, 0))), nullptr);
    EXPECT_EQ(s_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, 0, 1.02f))), nullptr);
    for (float value : bad)
    {
        EXPECT_FALSE(box->setMass(value)) << value;
        EXPECT_FALSE(box->setGlobalPose(PxTransform(PxVec3(0, value == 0.0f ? kNaN : value * kInfinity, 0))));
    }
    EXPECT_FALSE(box->setMass(1e-45f)) << "positive, but its inverse is infinite";
    for (float mass : {kNaN, kInfinity, 1e-45f})
        EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*box, mass)) << mass;
    EXPECT_EQ(box->getMass(), 1.0f);
    EXPECT_FALSE(box->setGlobalPose(PxTransform(PxVec3(0, 5, 0), PxQuat(kNaN, 0, 0, 1))));
    EXPECT_FALSE(box->setLinearVelocity(PxVec3(kNaN, 0, 0)));
    EXPECT_FALSE(box->addForce(PxVec3(0, kInfinity, 0)));
    EXPECT_FALSE(box->setSolverIterationCounts(0, 1));
    EXPECT_FALSE(box->setMassSpaceInertiaTensor(PxVec3(1, kNaN, 1)));
    s_Errors.codes.clear();
    for (float h : bad)
    {
        EXPECT_FALSE(m_Scene->simulate(h)) << h;
        EXPECT_FALSE(m_Scene->fetchResults(true));
    }
    EXPECT_EQ(s_Errors.codes, std::vector<PxErrorCode::Enum>(4, PxErrorCode::eINVALID_PARAMETER));
    EXPECT_EQ(box->getGlobalPose().p, PxVec3(0, 5, 0));
    EXPECT_EQ(box->getLinearVelocity(), PxVec3());
    EXPECT_TRUE(box->getGlobalPose().isValid());
    // a second step before the first is fetched; the structure of a simulating scene stays
    ASSERT_TRUE(m_Scene->simulate(kStep));
    EXPECT_FALSE(m_Scene->simulate(kStep));
    EXPECT_EQ(s_Errors.codes.back(), PxErrorCode::eINVALID_OPERATION);
    s_Errors.codes.clear();
    box->release();
    shape->release();
    PxShape* spare = s_Physics->createShape(PxBoxGeometry(PxVec3(1)), *m_Material);
    EXPECT_FALSE(box->attachShape(*spare));
    spare->release();
    EXPECT_EQ(s_Errors.codes, std::vector<PxErrorCode::Enum>(3, PxErrorCode::eINVALID_OPERATION));
    EXPECT_EQ(ShapeOf(box), shape);
    EXPECT_EQ(box->getScene(), m_Scene);
    EXPECT_TRUE(m_Scene->fetchResults(true));
}

// One body given a huge but finite speed, spin, force or impulse; a box 100 m away touching
// nothing and a box resting on a floor of its own. Only the abused body may turn non-finite: the
// other two move exactly as in the scene without the abuse.
TEST_F(PhysicsKit, AHugeValueOnOneBodyReachesNoOtherBody)
{
    enum Abuse
    {
        kNone,
        kSpeed,
        kSpin,
        kForce,
        kImpulse
    };
    auto run = [&](Abuse abuse) {
        m_Scene->release();
        PxSceneDesc desc(s_Physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        m_Scene = s_Physics->createScene(desc);
        PxRigidDynamic* abused = Box(PxVec3(0, 3, 0), PxVec3(0.5f));
        PxRigidDynamic* far = Box(PxVec3(100, 3, 0), PxVec3(0.5f));
        PxRigidStatic* floor = s_Physics->createRigidStatic(PxTransform(PxVec3(-100, -0.5f, 0)));
        floor->attachShape(*s_Physics->createShape(PxBoxGeometry(PxVec3(5, 0.5f, 5)), *m_Material));
        m_Scene->addActor(*floor);
        m_Actors.push_back(floor);
        PxRigidDynamic* resting = Box(PxVec3(-100, 0.5f, 0), PxVec3(0.5f));
        const PxVec3 huge(3e38f, 0, 0);
        bool accepted = true;
        if (abuse == kSpeed)
            accepted = abused->setLinearVelocity(huge);
        if (abuse == kSpin)
            accepted = abused->setAngularVelocity(PxVec3(1e30f, 0, 0));
        if (abuse == kForce)
            accepted = abused->addForce(huge);
        if (abuse == kImpulse)
            accepted = abused->addForce(huge, PxForceMode::eIMPULSE);
        EXPECT_TRUE(accepted) << "finite values are accepted";
        std::vector<PxTransform> poses;
        for (int i = 0; i < 20; ++i)
        {
            Step();
            if (abuse == kForce)
                abused->addForce(huge);
            poses.push_back(far->getGlobalPose());
            poses.push_back(resting->getGlobalPose());
        }
        return poses;
    };
    const std::vector<PxTransform> plain = run(kNone);
    for (const PxTransform& pose : plain)
        ASSERT_TRUE(pose.isValid());
    for (Abuse abuse : {kSpeed, kSpin, kForce, kImpulse})
    {
        const std::vector<PxTransform> poses = run(abuse);
        ASSERT_EQ(poses.size(), plain.size());
        for (size_t i = 0; i < poses.size(); ++i)
        {
            EXPECT_EQ(poses[i].p, plain[i].p) << "abuse " << abuse << ", pose " << i;
            EXPECT_EQ(poses[i].q, plain[i].q) << "abuse " << abuse << ", pose " << i;
        }
    }
}

// A dynamic box of a huge half size over two unit boxes resting on a floor, covering them. Half
// sizes past 1e18 (whose squares and cross products the kit's collisions compute with would
// overflow) are refused with the invalid-parameter code, as a shape and as new geometry; the body
// left without a shape changes nothing for the other two. A box of 1e18 is taken, and the boxes it
// covers stay finite.
TEST_F(PhysicsKit, ABoxPastTheKitsRangeIsRefusedAndOneAtItLeavesTheBoxesItCoversFinite)
{
    const auto run = [&](float half, bool withBody, bool& refused) -> std::vector<PxTransform> {
        PxSceneDesc desc(s_Physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        ReplaceScene(desc);
        Floor();
        std::vector<PxRigidDynamic*> boxes = {Box(PxVec3(-2, 0.5f, 0), PxVec3(0.5f)), Box(PxVec3(2, 0.5f, 1), PxVec3(0.5f))};
        refused = false;
        if (withBody)
        {
            PxRigidDynamic* body = s_Physics->createRigidDynamic(PxTransform(PxVec3(0, 3, 0)));
            s_Errors.codes.clear();
            PxShape* shape = s_Physics->createShape(PxBoxGeometry(PxVec3(half, 1, 1)), *m_Material);
            refused = shape == nullptr;
            EXPECT_EQ(s_Errors.codes, std::vector<PxErrorCode::Enum>(refused ? 1 : 0, PxErrorCode::eINVALID_PARAMETER)) << half;
            if (!refused)
                body->attachShape(*shape);
            body->setMass(1.0f);
            body->setMassSpaceInertiaTensor(PxVec3(1));
            m_Scene->addActor(*body);
            m_Actors.push_back(body);
            // as new geometry of a unit box's shape
            s_Errors.codes.clear();
            PxShape* unit = s_Physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material);
            EXPECT_EQ(unit->setGeometry(PxBoxGeometry(PxVec3(1, 1, half))), !refused) << half;
            EXPECT_EQ(s_Errors.codes.size(), refused ? 1u : 0u) << half;
            unit->release();
            if (!refused)
            {
                EXPECT_TRUE(shape->setGeometry(PxBoxGeometry(PxVec3(half)))) << "all three axes at the size";
            }
        }
        Step(3);
        std::vector<PxTransform> poses;
        for (PxRigidDynamic* box : boxes)
            poses.push_back(box->getGlobalPose());
        for (PxRigidDynamic* box : boxes)
        {
            EXPECT_TRUE(box->getLinearVelocity().isFinite()) << half;
            EXPECT_TRUE(box->getAngularVelocity().isFinite()) << half;
        }
        return poses;
    };
    bool refused = false;
    const std::vector<PxTransform> without = run(0, false, refused);
    for (float half : {1e19f, 1e26f, 3e29f, 1e30f, 3.4e38f})
    {
        const std::vector<PxTransform> poses = run(half, true, refused);
        EXPECT_TRUE(refused) << half;
        ASSERT_EQ(poses.size(), without.size());
        for (size_t i = 0; i < poses.size(); ++i)
        {
            EXPECT_EQ(poses[i].p, without[i].p) << half << " " << i;
            EXPECT_EQ(poses[i].q, without[i].q) << half << " " << i;
        }
    }
    for (float half : {1e6f, 1e12f, 1e18f})
    {
        const std::vector<PxTransform> poses = run(half, true, refused);
        EXPECT_FALSE(refused) << half;
        for (const PxTransform& pose : poses)
            EXPECT_TRUE(pose.isValid()) << half;
    }
}

// A pile of boxes at one point, every two of them touching: the scene keeps no more pairs than its
// bound; the step stops looking at the first new pair past it and counts that one left out.
TEST_F(PhysicsKit, APileKeepsNoMorePairsThanTheSceneBound)
{
    m_Scene->release();
    PxSceneDesc desc(s_Physics->getTolerancesScale());
    EXPECT_EQ(desc.maxNbPairs, 1000000u);
    desc.maxNbPairs = 0;
    EXPECT_FALSE(desc.isValid());
    desc.maxNbPairs = 100;
    m_Scene = s_Physics->createScene(desc);
    EXPECT_FALSE(m_Scene->setMaxNbPairs(0));
    EXPECT_EQ(m_Scene->getMaxNbPairs(), 100u);
    for (int i = 0; i < 20; ++i)
        Box(PxVec3(0, 0, 0), PxVec3(0.5f));
    Step();
    PxSimulationStatistics stats;
    m_Scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbActiveConstraints, 100u);
    EXPECT_EQ(m_Scene->getNbPairsLeftOut(), 1u);
    // the boxes pushed apart: still no more than the bound
    for (int step = 0; step < 3; ++step)
    {
        Step();
        m_Scene->getSimulationStatistics(stats);
        EXPECT_LE(stats.nbActiveConstraints, 100u) << step;
        EXPECT_EQ(m_Scene->getNbPairsLeftOut(), 1u) << step;
    }
    ASSERT_TRUE(m_Scene->setMaxNbPairs(1000));
    Step();
    EXPECT_EQ(m_Scene->getNbPairsLeftOut(), 0u);
}

// Under the bound the step finds and solves every pair as with room to spare: a pile of 20 boxes
// (190 pairs) moves exactly alike with a bound of 190 and of 10^6, and leaves nothing out; with
// 189 it leaves the one pair out.
TEST_F(PhysicsKit, APileUnderItsPairBoundMovesAsWithoutABound)
{
    const auto run = [&](PxU32 bound, PxU32& leftOut) {
        PxSceneDesc desc(s_Physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.maxNbPairs = bound;
        ReplaceScene(desc);
        std::vector<PxRigidDynamic*> boxes;
        for (int i = 0; i < 20; ++i)
            boxes.push_back(Box(PxVec3(0.01f * float(i), 0.02f * float(i), 0), PxVec3(0.5f)));
        Step();
        leftOut = m_Scene->getNbPairsLeftOut();
        Step(4);
        std::vector<PxTransform> poses;
        for (PxRigidDynamic* box : boxes)
            poses.push_back(box->getGlobalPose());
        return poses;
    };
    PxU32 leftOut = 0;
    const std::vector<PxTransform> free = run(1000000, leftOut);
    EXPECT_EQ(leftOut, 0u);
    const std::vector<PxTransform> exact = run(190, leftOut);
    EXPECT_EQ(leftOut, 0u);
    ASSERT_EQ(exact.size(), free.size());
    for (size_t i = 0; i < free.size(); ++i)
    {
        EXPECT_EQ(exact[i].p, free[i].p) << i;
        EXPECT_EQ(exact[i].q, free[i].q) << i;
    }
    run(189, leftOut);
    EXPECT_EQ(leftOut, 1u);
}

// A bound of one pair: a box rests on the floor; a second box falls onto the floor nearer the
// floor's start along the sweep, so that the sweep meets the new pair before the kept one and
// stops there. The kept pair is still found and solved (the resting box stays), and the new one is
// left out (the falling box passes through the floor).
TEST_F(PhysicsKit, AKeptPairTheSweepNoLongerReachesIsStillSolved)
{
    m_Scene->release();
    PxSceneDesc desc(s_Physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.maxNbPairs = 1;
    m_Scene = s_Physics->createScene(desc);
    Floor();
    PxRigidDynamic* resting = Box(PxVec3(5, 0.5f, 0), PxVec3(0.5f));
    PxRigidDynamic* falling = Box(PxVec3(-5, 0.8f, 0), PxVec3(0.5f));
    bool leftOut = false;
    for (int step = 0; step < 40; ++step)
    {
        Step();
        leftOut = leftOut || m_Scene->getNbPairsLeftOut() == 1;
    }
    EXPECT_TRUE(leftOut);
    EXPECT_NEAR(resting->getGlobalPose().p.y, 0.5f, 0.01f);
    EXPECT_LT(falling->getGlobalPose().p.y, 0.0f);
}

TEST_F(PhysicsKit, TheErrorLevelChoosesWhichCodesReachTheCallback)
{
    s_Foundation->setErrorLevel(PxErrorCode::Enum(PxErrorCode::eMASK_ALL & ~PxErrorCode::eINVALID_PARAMETER));
    EXPECT_EQ(s_Physics->createShape(PxBoxGeometry(PxVec3(-1)), *m_Material), nullptr);
    EXPECT_TRUE(s_Errors.codes.empty());
    s_Foundation->setErrorLevel(PxErrorCode::eMASK_ALL);
    EXPECT_EQ(s_Physics->createShape(PxBoxGeometry(PxVec3(-1)), *m_Material), nullptr);
    EXPECT_EQ(s_Errors.codes.size(), 1u);
    // one foundation at a time, one version word
    Errors other;
    EXPECT_EQ(PxCreateFoundation(PX_FOUNDATION_VERSION, s_Allocator, other), nullptr);
    EXPECT_EQ(PxCreateFoundation(0x01000001, s_Allocator, other), nullptr);
    EXPECT_EQ(other.codes.size(), 2u);
}
} // namespace

namespace
{
TEST_F(PhysicsKit, TheRegionBroadphaseGivesPairsOnlyInsideItsRegions)
{
    PxBounds3 regions[16];
    EXPECT_EQ(PxBroadPhaseExt::createRegionsFromWorldBounds(regions, PxBounds3{PxVec3(-10), PxVec3(10)}, 4, 1), 16u);
    EXPECT_EQ(regions[5].minimum.x, -5.0f);
    EXPECT_EQ(regions[5].maximum.z, -0.0f);
    EXPECT_EQ(regions[5].minimum.y, -10.0f) << "regions span the up axis";
    EXPECT_EQ(m_Scene->addBroadPhaseRegion(regions[0]), 0xFFFFFFFFu) << "not a region broadphase";
    m_Scene->release();
    PxSceneDesc desc(s_Physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.broadPhaseType = PxBroadPhaseType::eMBP;
    m_Scene = s_Physics->createScene(desc);
    EXPECT_EQ(m_Scene->addBroadPhaseRegion(PxBounds3{PxVec3(-10), PxVec3(10)}), 0u);
    Floor();
    PxRigidDynamic* inside = Box(PxVec3(0, 1, 0), PxVec3(0.5f));
    PxRigidDynamic* outside = Box(PxVec3(15, 1, 0), PxVec3(0.5f));
    Step(50);
    EXPECT_NEAR(inside->getGlobalPose().p.y, 0.5f, 0.01f);
    EXPECT_LT(outside->getGlobalPose().p.y, 0.0f) << "out of every region: no contacts";
}
} // namespace

TEST_F(PhysicsKit, MassAndInertiaComeFromTheSimulationShapesSharedByVolume)
{
    const auto near = [](const PxVec3& a, const PxVec3& b) { return (a - b).magnitude() < 1e-4f; };
    // one box 2 x 1 x 1 of mass 12: I = m / 3 (b² + c²) over the half extents
    PxRigidDynamic* body = s_Physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    m_Actors.push_back(body);
    body->attachShape(*s_Physics->createShape(PxBoxGeometry(PxVec3(1, 0.5f, 0.5f)), *m_Material));
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 12.0f));
    EXPECT_FLOAT_EQ(body->getMass(), 12.0f);
    PxVec3 inertia = body->getMassSpaceInertiaTensor();
    EXPECT_TRUE(near(inertia, PxVec3(2, 5, 5)) || near(inertia, PxVec3(5, 2, 5)) || near(inertia, PxVec3(5, 5, 2))) << inertia.x << " " << inertia.y;
    EXPECT_TRUE(near(body->getCMassLocalPose().p, PxVec3(0, 0, 0)));
    // the same box turned a quarter about z has its long axis on y: the mass frame turns with it
    PxShape* turned = ShapeOf(body);
    turned->setLocalPose(PxTransform(PxVec3(0, 0, 0), PxQuat(1.5707964f, PxVec3(0, 0, 1))));
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 12.0f));
    const PxTransform frame = body->getCMassLocalPose();
    inertia = body->getMassSpaceInertiaTensor();
    // the inertia about world y is the long-axis value 2
    const PxVec3 worldY = frame.q.rotateInv(PxVec3(0, 1, 0));
    EXPECT_NEAR(worldY.x * worldY.x * inertia.x + worldY.y * worldY.y * inertia.y + worldY.z * worldY.z * inertia.z, 2.0f, 1e-3f);

    // two unit boxes, one twice the other's volume: the centre of mass sits a third of the way
    PxRigidDynamic* pair = s_Physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    m_Actors.push_back(pair);
    PxShape* small = s_Physics->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *m_Material);
    small->setLocalPose(PxTransform(PxVec3(3, 0, 0)));
    PxShape* large = s_Physics->createShape(PxBoxGeometry(PxVec3(1.0f, 0.5f, 0.5f)), *m_Material);
    pair->attachShape(*small);
    pair->attachShape(*large);
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*pair, 3.0f));
    EXPECT_TRUE(near(pair->getCMassLocalPose().p, PxVec3(1, 0, 0))) << pair->getCMassLocalPose().p.x;
    // a given centre stays
    const PxVec3 fixed(0, 0, 0);
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*pair, 3.0f, &fixed));
    EXPECT_TRUE(near(pair->getCMassLocalPose().p, fixed));

    // shapes that do not simulate do not count unless asked
    PxRigidDynamic* ghost = s_Physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    m_Actors.push_back(ghost);
    PxShape* trigger = s_Physics->createShape(PxBoxGeometry(PxVec3(1, 1, 1)), *m_Material);
    trigger->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    trigger->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    ghost->attachShape(*trigger);
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*ghost, 2.0f));
    EXPECT_FLOAT_EQ(ghost->getMass(), 2.0f);
    EXPECT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*ghost, 2.0f, nullptr, true));
}

namespace
{
// A flat square of 2 n^2 triangles over [-size, size] in x and z at height 0, facing up.
PxTriangleMesh* CookFlatGrid(PxPhysics& physics, int n, float size)
{
    std::vector<PxVec3> points;
    std::vector<PxU32> indices;
    PxTriangleMeshDesc desc = GridDesc(n, points, indices);
    for (PxVec3& p : points)
        p = PxVec3((p.x * 2 - 1) * size, 0, (p.z * 2 - 1) * size);
    VectorStream stream;
    if (!PxCookTriangleMesh(desc, stream))
        return nullptr;
    return physics.createTriangleMesh(stream);
}

PxConvexMesh* CookCube(PxPhysics& physics, float half)
{
    std::vector<PxVec3> points;
    for (int i = 0; i < 8; ++i)
        points.emplace_back((i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half);
    VectorStream stream;
    if (!PxCookConvexMesh(CloudDesc(points), stream))
        return nullptr;
    return physics.createConvexMesh(stream);
}

// Keeps every hit handed over, in batches it counts.
template<typename HitType>
struct Collect : PxHitCallback<HitType>
{
    explicit Collect(PxU32 capacity, int stopAfter = 1000)
        : PxHitCallback<HitType>(nullptr, capacity)
        , buffer(capacity)
        , batchesLeft(stopAfter)
    {
        this->touches = buffer.data();
    }
    bool processTouches(const HitType* hits, PxU32 count) override
    {
        all.insert(all.end(), hits, hits + count);
        ++batches;
        return --batchesLeft > 0;
    }
    std::vector<HitType> buffer, all;
    int batches = 0, batchesLeft;
};

// Drops shapes by their query filter word0 and hits by distance, as the test sets.
struct WordFilter : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
    {
        ++preCalls;
        return shape->getQueryFilterData().word0 == dropWord ? PxQueryHitType::eNONE : kind;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        ++postCalls;
        return static_cast<const PxLocationHit&>(hit).distance > 0 ? kind : PxQueryHitType::eNONE;
    }
    PxU32 dropWord = 0xFFFF;
    PxQueryHitType::Enum kind = PxQueryHitType::eBLOCK;
    int preCalls = 0, postCalls = 0;
};
} // namespace

// A box and a cube hull dropped on a static triangle-mesh floor come to rest on it, flat (the
// face contacts give the corners, so neither tips), and fall asleep.
TEST_F(PhysicsKit, ABoxAndAHullRestFlatOnAStaticTriangleMeshFloor)
{
    PxTriangleMesh* mesh = CookFlatGrid(*s_Physics, 8, 5.0f);
    PxConvexMesh* cube = CookCube(*s_Physics, 0.5f);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(cube, nullptr);
    PxRigidStatic* floor = s_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    floor->attachShape(*s_Physics->createShape(PxTriangleMeshGeometry(mesh), *m_Material));
    m_Scene->addActor(*floor);
    m_Actors.push_back(floor);
    PxRigidDynamic* box = Box(PxVec3(0.3f, 2, 0.2f), PxVec3(0.5f));
    PxRigidDynamic* hull = s_Physics->createRigidDynamic(PxTransform(PxVec3(-2.2f, 1.5f, 1.7f)));
    hull->attachShape(*s_Physics->createShape(PxConvexMeshGeometry(cube), *m_Material));
    hull->setMass(1.0f);
    hull->setMassSpaceInertiaTensor(PxVec3(1.0f / 6.0f));
    m_Scene->addActor(*hull);
    m_Actors.push_back(hull);
    Step(250);
    for (PxRigidDynamic* body : {box, hull})
    {
        EXPECT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.01f);
        EXPECT_NEAR(std::fabs(body->getGlobalPose().q.getBasisVector1().y), 1.0f, 1e-3f);
        EXPECT_TRUE(body->isSleeping());
    }
    EXPECT_NEAR(box->getGlobalPose().p.x, 0.3f, 0.01f);
    // meshes are never dynamic shapes of their own, and two meshes never touch
    PxBounds3 bounds = PxShapeExt::getWorldBounds(*ShapeOf(floor), *floor, 1.0f);
    EXPECT_NEAR(bounds.minimum.x, -5.0f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.z, 5.0f, 1e-5f);
    for (PxActor* actor : m_Actors)
        actor->release();
    m_Actors.clear();
    mesh->release();
    cube->release();
}

// Bodies dropped on a static convex floor (a unit cube hull scaled 20) rest as on a box floor of
// the same size, with the engine's shape settings (contact offset 0.01, rest offset 0, sleep
// threshold 0.005, 6 position iterations): a box with a little bounce, a stack of three boxes, a
// tilted box, a cube hull, and a stack on a floor turned about the vertical. Each case runs on
// both floors in one scene apart: the top body's height agrees within 0.01, every body sleeps and
// the stack stands.
TEST_F(PhysicsKit, BodiesRestOnAConvexFloorAsOnABoxFloor)
{
    PxConvexMesh* cube = CookCube(*s_Physics, 0.5f);
    ASSERT_NE(cube, nullptr);
    const auto engine = [](PxShape* shape) {
        shape->setRestOffset(0);
        shape->setContactOffset(0.01f);
        return shape;
    };
    struct Case
    {
        const char* name;
        int bodies;
        float bounce, tilt, turn;
        bool hull;
    };
    for (const Case& c : {Case{"box bouncing", 1, 0.1f, 0, 0, false},
                          Case{"stack of three", 3, 0, 0, 0, false},
                          Case{"tilted box", 1, 0, 0.3f, 0, false},
                          Case{"cube hull bouncing", 1, 0.1f, 0, 0, true},
                          Case{"stack on a turned floor", 3, 0, 0, 0.785f, false}})
    {
        PxSceneDesc desc(s_Physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        ReplaceScene(desc);
        PxMaterial* material = s_Physics->createMaterial(0.6f, 0.6f, c.bounce);
        std::vector<PxRigidDynamic*> stacks[2];
        for (int convex = 0; convex < 2; ++convex)
        {
            // the two floors 100 apart, far beyond each other's reach
            const float x = 100.0f * float(convex);
            PxRigidStatic* floor = s_Physics->createRigidStatic(PxTransform(PxVec3(x, -10, 0), PxQuat(c.turn, PxVec3(0, 1, 0))));
            floor->attachShape(*engine(convex ? s_Physics->createShape(PxConvexMeshGeometry(cube, PxMeshScale(PxVec3(20))), *material)
                                              : s_Physics->createShape(PxBoxGeometry(PxVec3(10)), *material)));
            m_Scene->addActor(*floor);
            m_Actors.push_back(floor);
            for (int i = 0; i < c.bodies; ++i)
            {
                PxRigidDynamic* body = s_Physics->createRigidDynamic(
                    PxTransform(PxVec3(x, (c.bodies == 1 ? 1.0f : 0.6f) + 1.05f * float(i), 0), PxQuat(c.tilt, PxVec3(1, 0, 0))));
                body->attachShape(*engine(c.hull ? s_Physics->createShape(PxConvexMeshGeometry(cube), *material)
                                                 : s_Physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *material)));
                body->setSleepThreshold(0.005f);
                body->setSolverIterationCounts(6, 1);
                body->setMass(1);
                body->setMassSpaceInertiaTensor(PxVec3(1.0f / 6.0f));
                m_Scene->addActor(*body);
                m_Actors.push_back(body);
                stacks[convex].push_back(body);
            }
        }
        Step(800);
        const float onBox = stacks[0].back()->getGlobalPose().p.y, onHull = stacks[1].back()->getGlobalPose().p.y;
        EXPECT_NEAR(onHull, onBox, 0.01f) << c.name;
        EXPECT_NEAR(onBox, 0.5f + float(c.bodies - 1), 0.01f) << c.name;
        for (int convex = 0; convex < 2; ++convex)
            for (size_t i = 0; i < stacks[convex].size(); ++i)
            {
                const PxTransform pose = stacks[convex][i]->getGlobalPose();
                EXPECT_TRUE(stacks[convex][i]->isSleeping()) << c.name << (convex ? " convex" : " box") << " floor, body " << i;
                // standing: over the floor's middle, upright on a face
                EXPECT_NEAR(pose.p.x, 100.0f * float(convex), 0.05f) << c.name << " body " << i;
                EXPECT_NEAR(std::fabs(pose.q.getBasisVector1().y) + std::fabs(pose.q.getBasisVector2().y) + std::fabs(pose.q.getBasisVector0().y),
                            1.0f,
                            5e-3f)
                    << c.name << " body " << i;
            }
        material->release();
    }
    cube->release();
}

// A ground of two triangles (a unit square scaled to a half size) under a pile: 100 boxes resting
// on it and 100 dropped onto them. The contacts are worked out near each box, so none goes through
// the ground up to half size 1e6 (1e4 let a third of them through), and past it up to the kit's
// range none becomes non-finite.
TEST_F(PhysicsKit, BoxesStayOnAGroundOfHugeTriangles)
{
    PxTriangleMesh* square = CookFlatGrid(*s_Physics, 1, 0.5f);
    ASSERT_NE(square, nullptr);
    for (float half : {50.0f, 1e4f, 1e5f, 1e6f, 1e9f, 1e18f})
    {
        PxSceneDesc desc(s_Physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        ReplaceScene(desc);
        PxRigidStatic* ground = s_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
        ground->attachShape(*s_Physics->createShape(PxTriangleMeshGeometry(square, PxMeshScale(PxVec3(2 * half, 1, 2 * half))), *m_Material));
        m_Scene->addActor(*ground);
        m_Actors.push_back(ground);
        std::vector<PxRigidDynamic*> boxes;
        for (int i = 0; i < 100; ++i)
            boxes.push_back(Box(PxVec3(2.0f * float(i % 10) - 9.3f, 0.5f, 2.0f * float(i / 10) - 8.7f), PxVec3(0.5f)));
        for (int i = 0; i < 100; ++i)
            boxes.push_back(Box(PxVec3(1.05f * float(i % 5) - 2.6f, 2.0f + 1.5f * float(i / 25), 1.05f * float((i / 5) % 5) - 2.4f), PxVec3(0.5f)));
        Step(60);
        int below = 0, broken = 0;
        for (PxRigidDynamic* box : boxes)
        {
            const PxTransform pose = box->getGlobalPose();
            broken += !pose.isValid() || !box->getLinearVelocity().isFinite() || !box->getAngularVelocity().isFinite();
            below += pose.isValid() && pose.p.y < 0.4f;
        }
        EXPECT_EQ(broken, 0) << half;
        if (half <= 1e6f)
        {
            EXPECT_EQ(below, 0) << half;
        }
    }
    square->release();
}

// A unit-cube hull scaled to a huge half size, its bottom face 0.01 over 100 boxes resting on a
// floor, on a static or a dynamic body: up to the kit's range every body stays finite (at 3e9 a
// static one turned every box non-finite).
TEST_F(PhysicsKit, AHugeHullRestingOnBoxesLeavesEveryBodyFinite)
{
    PxConvexMesh* cube = CookCube(*s_Physics, 0.5f);
    ASSERT_NE(cube, nullptr);
    for (float half : {1e6f, 3e9f, 1e10f, 1e14f, 1e18f})
        for (bool dynamic : {false, true})
        {
            PxSceneDesc desc(s_Physics->getTolerancesScale());
            desc.gravity = PxVec3(0, -9.81f, 0);
            ReplaceScene(desc);
            Floor();
            std::vector<PxRigidDynamic*> boxes;
            for (int i = 0; i < 100; ++i)
                boxes.push_back(Box(PxVec3(2.0f * float(i % 10) - 10, 0.5f, 2.0f * float(i / 10) - 10), PxVec3(0.5f)));
            const PxTransform at(PxVec3(0, 1.01f + half, 0));
            PxRigidActor* hull = dynamic ? static_cast<PxRigidActor*>(s_Physics->createRigidDynamic(at)) : s_Physics->createRigidStatic(at);
            hull->attachShape(*s_Physics->createShape(PxConvexMeshGeometry(cube, PxMeshScale(PxVec3(2 * half))), *m_Material));
            m_Scene->addActor(*hull);
            m_Actors.push_back(hull);
            Step(3);
            int broken = 0;
            for (PxRigidDynamic* box : boxes)
                broken += !box->getGlobalPose().isValid() || !box->getLinearVelocity().isFinite() || !box->getAngularVelocity().isFinite();
            EXPECT_EQ(broken, 0) << half << (dynamic ? " dynamic" : " static");
            EXPECT_TRUE(hull->getGlobalPose().isValid()) << half << (dynamic ? " dynamic" : " static");
        }
    cube->release();
}

namespace
{
std::string Text(const PxVec3& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}
} // namespace

// A unit-cube hull scaled to a huge half size over 400 unit boxes resting on a floor, covering
// them, on a dynamic or a static body. Scaled extents past 1e18 are refused with the
// invalid-parameter code, as a shape and as new geometry of a hull's shape, mirrored or not, on all
// three axes or on one alone, and so is a triangle mesh of that scaled extent; the body left
// without a shape changes nothing for the boxes. A hull scaled to 1e18 is taken, and the boxes it
// covers stay finite.
TEST_F(PhysicsKit, AHullScaledPastTheKitsRangeIsRefusedAndOneAtItLeavesTheBoxesItCoversFinite)
{
    PxConvexMesh* mesh = CookCube(*s_Physics, 0.5f);
    // a triangle mesh reaching as far as the hull on each axis: a corner of the cube and its three
    // neighbours
    const PxVec3 corners[4] = {PxVec3(-0.5f), PxVec3(0.5f, -0.5f, -0.5f), PxVec3(-0.5f, 0.5f, -0.5f), PxVec3(-0.5f, -0.5f, 0.5f)};
    const PxU32 faces[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    PxTriangleMeshDesc tetrahedron;
    tetrahedron.points.count = 4;
    tetrahedron.points.data = corners;
    tetrahedron.triangles.count = 4;
    tetrahedron.triangles.data = faces;
    VectorStream cooked;
    ASSERT_TRUE(PxCookTriangleMesh(tetrahedron, cooked));
    PxTriangleMesh* triangles = s_Physics->createTriangleMesh(cooked);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(triangles, nullptr);
    // half: the scaled hull's half size on each axis (0: no hull)
    const auto run = [&](const PxVec3& half, bool dynamic, bool& refused) -> std::vector<PxTransform> {
        PxSceneDesc desc(s_Physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        ReplaceScene(desc);
        Floor();
        std::vector<PxRigidDynamic*> boxes;
        for (int i = 0; i < 400; ++i)
            boxes.push_back(Box(PxVec3(1.5f * float(i % 20 - 10), 0.5f, 1.5f * float(i / 20 - 10)), PxVec3(0.5f)));
        refused = false;
        if (half != PxVec3(0, 0, 0))
        {
            const PxConvexMeshGeometry geometry(mesh, PxMeshScale(half * 2.0f));
            s_Errors.codes.clear();
            PxShape* shape = s_Physics->createShape(geometry, *m_Material);
            refused = shape == nullptr;
            EXPECT_EQ(s_Errors.codes, std::vector<PxErrorCode::Enum>(refused ? 1 : 0, PxErrorCode::eINVALID_PARAMETER)) << Text(half);
            // as new geometry of a unit hull's shape
            s_Errors.codes.clear();
            PxShape* unit = s_Physics->createShape(PxConvexMeshGeometry(mesh), *m_Material);
            EXPECT_EQ(unit->setGeometry(geometry), !refused) << Text(half);
            EXPECT_EQ(s_Errors.codes.size(), refused ? 1u : 0u) << Text(half);
            unit->release();
            // the triangle mesh at the same scale
            s_Errors.codes.clear();
            PxShape* floor = s_Physics->createShape(PxTriangleMeshGeometry(triangles, geometry.scale), *m_Material);
            EXPECT_EQ(floor == nullptr, refused) << Text(half);
            EXPECT_EQ(s_Errors.codes, std::vector<PxErrorCode::Enum>(refused ? 1 : 0, PxErrorCode::eINVALID_PARAMETER)) << Text(half);
            if (floor != nullptr)
                floor->release();
            PxRigidActor* body = nullptr;
            if (dynamic)
            {
                PxRigidDynamic* moving = s_Physics->createRigidDynamic(PxTransform(PxVec3(0, 3, 0)));
                moving->setMass(1.0f);
                moving->setMassSpaceInertiaTensor(PxVec3(1));
                body = moving;
            }
            else
                body = s_Physics->createRigidStatic(PxTransform(PxVec3(0, 3, 0)));
            if (!refused)
                body->attachShape(*shape);
            m_Scene->addActor(*body);
            m_Actors.push_back(body);
        }
        Step(3);
        std::vector<PxTransform> poses;
        size_t moving = 0;
        for (PxRigidDynamic* box : boxes)
        {
            poses.push_back(box->getGlobalPose());
            moving += box->getLinearVelocity().isFinite() && box->getAngularVelocity().isFinite();
        }
        EXPECT_EQ(moving, boxes.size()) << "finite velocities, " << Text(half) << (dynamic ? " dynamic" : " static");
        return poses;
    };
    bool refused = false;
    const std::vector<PxTransform> without = run(PxVec3(0, 0, 0), false, refused);
    struct Case
    {
        PxVec3 half;
        bool refused;
    };
    for (const Case& c : {Case{PxVec3(1e19f), true},
                          Case{PxVec3(1e26f), true},
                          Case{PxVec3(1e30f), true},
                          Case{PxVec3(-1e30f), true},
                          Case{PxVec3(1e18f), false},
                          Case{PxVec3(-1e18f), false},
                          Case{PxVec3(1e19f, 0.5f, 0.5f), true},
                          Case{PxVec3(0.5f, 1e19f, 0.5f), true},
                          Case{PxVec3(0.5f, 0.5f, -1e19f), true},
                          Case{PxVec3(0.5f, 1e18f, 0.5f), false}})
        for (bool dynamic : {true, false})
        {
            const std::vector<PxTransform> poses = run(c.half, dynamic, refused);
            EXPECT_EQ(refused, c.refused) << Text(c.half) << (dynamic ? " dynamic" : " static");
            ASSERT_EQ(poses.size(), without.size());
            size_t finite = 0, same = 0;
            for (size_t i = 0; i < poses.size(); ++i)
            {
                finite += poses[i].isValid();
                same += poses[i].p == without[i].p && poses[i].q == without[i].q;
            }
            EXPECT_EQ(finite, poses.size()) << Text(c.half) << (dynamic ? " dynamic" : " static");
            if (c.refused)
            {
                EXPECT_EQ(same, poses.size()) << Text(c.half) << (dynamic ? " dynamic" : " static");
            }
        }
    mesh->release();
    triangles->release();
}

// Cooking keeps one of each set of triangles with the same three points in the same turn (given by
// the same indices, by other vertices at the same places, or starting at another corner), the
// first, in order, with its index as given in the remap table; the other turn is another triangle.
// On 10^5 copies of one triangle, cooked into one triangle, a box and a hull come to rest.
TEST_F(PhysicsKit, RepeatedTrianglesAreCookedOnceAndBodiesRestOnThem)
{
    std::vector<PxVec3> points = {PxVec3(-10, 0, -10), PxVec3(0, 0, 10), PxVec3(10, 0, -10), PxVec3(0, 0, 10), PxVec3(20, 0, 10)};
    // 0: the triangle; 1: another; 2: 0 again; 3: 0 from its second corner with its own copy of
    // a vertex; 4: 0 turned the other way; 5: 4 again; 6: 1 again.
    std::vector<PxU32> indices = {0, 1, 2, 1, 4, 2, 0, 1, 2, 3, 2, 0, 0, 2, 1, 2, 1, 0, 1, 4, 2};
    const auto cook = [&] {
        PxTriangleMeshDesc desc;
        desc.points.count = PxU32(points.size());
        desc.points.data = points.data();
        desc.triangles.count = PxU32(indices.size() / 3);
        desc.triangles.data = indices.data();
        VectorStream stream;
        return PxCookTriangleMesh(desc, stream) ? s_Physics->createTriangleMesh(stream) : nullptr;
    };
    PxTriangleMesh* mesh = cook();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(3u, mesh->getNbTriangles());
    EXPECT_EQ((std::vector<PxU32>{0, 1, 4}), std::vector<PxU32>(mesh->getTrianglesRemap(), mesh->getTrianglesRemap() + 3));
    EXPECT_EQ((std::vector<PxU32>{0, 1, 2, 1, 4, 2, 0, 2, 1}), std::vector<PxU32>(mesh->getTriangles(), mesh->getTriangles() + 9));
    mesh->release();

    points.resize(3);
    indices.clear();
    for (int i = 0; i < 100000; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    mesh = cook();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(1u, mesh->getNbTriangles());
    PxConvexMesh* cube = CookCube(*s_Physics, 0.5f);
    ASSERT_NE(cube, nullptr);
    PxRigidStatic* floor = s_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    floor->attachShape(*s_Physics->createShape(PxTriangleMeshGeometry(mesh), *m_Material));
    m_Scene->addActor(*floor);
    m_Actors.push_back(floor);
    PxRigidDynamic* box = Box(PxVec3(0.3f, 2, -2), PxVec3(0.5f));
    PxRigidDynamic* hull = s_Physics->createRigidDynamic(PxTransform(PxVec3(-2, 1.5f, -4)));
    hull->attachShape(*s_Physics->createShape(PxConvexMeshGeometry(cube), *m_Material));
    hull->setMass(1.0f);
    hull->setMassSpaceInertiaTensor(PxVec3(1.0f / 6.0f));
    m_Scene->addActor(*hull);
    m_Actors.push_back(hull);
    Step(250);
    for (PxRigidDynamic* body : {box, hull})
        EXPECT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.01f);
    for (PxActor* actor : m_Actors)
        actor->release();
    m_Actors.clear();
    mesh->release();
    cube->release();
}

// Exact raycasts: a box by its slabs, a hull by advancement, a mesh triangle with its index and
// barycentrics (front faces only unless both sides are asked for); a ray starting inside a box
// hits it at distance 0; bad rays are refused.
TEST_F(PhysicsKit, RaycastsHitBoxesHullsAndTrianglesExactly)
{
    PxTriangleMesh* mesh = CookFlatGrid(*s_Physics, 4, 2.0f);
    PxConvexMesh* cube = CookCube(*s_Physics, 0.5f);
    ASSERT_NE(mesh, nullptr);
    PxRigidStatic* box = s_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    box->attachShape(*s_Physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material));
    PxRigidStatic* hull = s_Physics->createRigidStatic(PxTransform(PxVec3(10, 0, 0), PxQuat(0.3f, PxVec3(0, 1, 0))));
    hull->attachShape(*s_Physics->createShape(PxConvexMeshGeometry(cube), *m_Material));
    PxRigidStatic* floor = s_Physics->createRigidStatic(PxTransform(PxVec3(0, -3, 20)));
    floor->attachShape(*s_Physics->createShape(PxTriangleMeshGeometry(mesh), *m_Material));
    for (PxRigidStatic* actor : {box, hull, floor})
    {
        m_Scene->addActor(*actor);
        m_Actors.push_back(actor);
    }
    PxHitBuffer<PxRaycastHit> hit;
    ASSERT_TRUE(m_Scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.block.shape, ShapeOf(box));
    EXPECT_FLOAT_EQ(hit.block.distance, 4.5f);
    EXPECT_EQ(hit.block.position, PxVec3(0, 0, -0.5f));
    EXPECT_EQ(hit.block.normal, PxVec3(0, 0, -1));
    EXPECT_EQ(hit.block.faceIndex, 0xFFFFFFFFu);
    EXPECT_FALSE(m_Scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 4.4f, hit));
    ASSERT_TRUE(m_Scene->raycast(PxVec3(0.1f, 0.2f, 0), PxVec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.block.distance, 0.0f);
    // a moved box is found where it is now, a removed one no more
    box->setGlobalPose(PxTransform(PxVec3(0, 0, 1)));
    ASSERT_TRUE(m_Scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 100, hit));
    EXPECT_FLOAT_EQ(hit.block.distance, 5.5f);
    m_Scene->removeActor(*box);
    EXPECT_FALSE(m_Scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 9, hit));
    m_Scene->addActor(*box);
    box->setGlobalPose(PxTransform(PxVec3(0, 0, 0)));

    // the hull turned about y: its face along the ray is 0.5 / cos(0.3) from its centre ... on x
    ASSERT_TRUE(m_Scene->raycast(PxVec3(10, 0, -5), PxVec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.block.shape, ShapeOf(hull));
    EXPECT_NEAR(hit.block.distance, 5.0f - 0.5f / std::cos(0.3f), 1e-4f);
    EXPECT_NEAR(hit.block.normal.dot(PxQuat(0.3f, PxVec3(0, 1, 0)).rotate(PxVec3(0, 0, -1))), 1.0f, 1e-3f);

    const PxVec3 origin(0.3f, 0, 20.7f);
    ASSERT_TRUE(m_Scene->raycast(origin, PxVec3(0, -1, 0), 100, hit));
    EXPECT_EQ(hit.block.shape, ShapeOf(floor));
    EXPECT_NEAR(hit.block.distance, 3.0f, 1e-5f);
    ASSERT_LT(hit.block.faceIndex, mesh->getNbTriangles());
    const PxU32* t = mesh->getTriangles() + 3 * hit.block.faceIndex;
    const PxVec3 offset(0, -3, 20);
    const PxVec3 rebuilt = (mesh->getVertices()[t[0]] * (1 - hit.block.u - hit.block.v) + mesh->getVertices()[t[1]] * hit.block.u +
                            mesh->getVertices()[t[2]] * hit.block.v) +
                           offset;
    EXPECT_NEAR((rebuilt - PxVec3(0.3f, -3, 20.7f)).magnitude(), 0.0f, 1e-5f);
    EXPECT_EQ(hit.block.normal, PxVec3(0, 1, 0));
    // from below: the back face counts only with both sides
    EXPECT_FALSE(m_Scene->raycast(PxVec3(0.3f, -6, 20.7f), PxVec3(0, 1, 0), 100, hit));
    ASSERT_TRUE(m_Scene->raycast(PxVec3(0.3f, -6, 20.7f), PxVec3(0, 1, 0), 100, hit, PxHitFlag::eMESH_BOTH_SIDES));
    EXPECT_EQ(hit.block.normal, PxVec3(0, -1, 0));

    struct BadRay
    {
        PxVec3 origin, dir;
        float distance;
    };
    for (const BadRay& bad : {BadRay{PxVec3(kNaN, 0, 0), PxVec3(0, 0, 1), 10},
                              BadRay{PxVec3(0, 0, -5), PxVec3(0, 0, 0), 10},
                              BadRay{PxVec3(0, 0, -5), PxVec3(0, kInfinity, 0), 10},
                              BadRay{PxVec3(0, 0, -5), PxVec3(0, 0, 1), -1},
                              BadRay{PxVec3(0, 0, -5), PxVec3(0, 0, 1), kNaN}})
    {
        s_Errors.codes.clear();
        EXPECT_FALSE(m_Scene->raycast(bad.origin, bad.dir, bad.distance, hit));
        EXPECT_FALSE(hit.hasAnyHits());
        ASSERT_EQ(s_Errors.codes.size(), 1u);
        EXPECT_EQ(s_Errors.codes[0], PxErrorCode::eINVALID_PARAMETER);
    }
    // an infinite distance reaches as far as the largest float
    EXPECT_TRUE(m_Scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), kInfinity, hit));
    mesh->release();
    cube->release();
}

// A ray that hits a hull reports the point where it meets the hull's surface, with the distance
// along the ray and the face's normal, wherever the hull stands, however it is turned or scaled.
TEST_F(PhysicsKit, ARaycastOnAHullReportsThePointOnItsSurface)
{
    PxConvexMesh* cube = CookCube(*s_Physics, 0.5f);
    ASSERT_NE(cube, nullptr);
    const PxQuat turn(0.3f, PxVec3(0, 1, 0));
    const struct
    {
        const char* name;
        PxTransform pose;
        float scale;
        PxVec3 origin, dir, point, normal;
    } cases[] = {
        {"upright", PxTransform(PxVec3(5, 2, -3)), 1, PxVec3(5.2f, 10, -3.1f), PxVec3(0, -1, 0), PxVec3(5.2f, 2.5f, -3.1f), PxVec3(0, 1, 0)},
        {"turned",
         PxTransform(PxVec3(10, 0, 0), turn),
         1,
         PxVec3(10, 0, -5),
         PxVec3(0, 0, 1),
         PxVec3(10, 0, -0.5f / std::cos(0.3f)),
         turn.rotate(PxVec3(0, 0, -1))},
        {"scaled 20", PxTransform(PxVec3(0, -10, 40)), 20, PxVec3(3, 5, 38), PxVec3(0, -1, 0), PxVec3(3, 0, 38), PxVec3(0, 1, 0)},
        {"from the side", PxTransform(PxVec3(-7, 1, 2)), 2, PxVec3(-20, 1.5f, 2.25f), PxVec3(1, 0, 0), PxVec3(-8, 1.5f, 2.25f), PxVec3(-1, 0, 0)},
    };
    for (const auto& c : cases)
    {
        ReplaceScene(PxSceneDesc(s_Physics->getTolerancesScale()));
        PxRigidStatic* hull = s_Physics->createRigidStatic(c.pose);
        hull->attachShape(*s_Physics->createShape(PxConvexMeshGeometry(cube, PxMeshScale(PxVec3(c.scale))), *m_Material));
        m_Scene->addActor(*hull);
        m_Actors.push_back(hull);
        PxHitBuffer<PxRaycastHit> hit;
        ASSERT_TRUE(m_Scene->raycast(c.origin, c.dir, 100, hit)) << c.name;
        EXPECT_LT((hit.block.position - c.point).magnitude(), 1e-4f)
            << c.name << ": (" << hit.block.position.x << ", " << hit.block.position.y << ", " << hit.block.position.z << ")";
        EXPECT_NEAR(hit.block.distance, (c.point - c.origin).magnitude(), 1e-4f) << c.name;
        EXPECT_NEAR(hit.block.normal.dot(c.normal), 1.0f, 1e-3f) << c.name;
    }
    cube->release();
}

// Sphere sweeps stop where the sphere first touches (a box face, a hull, a mesh triangle with its
// index) and hit at distance 0 where they start overlapping; overlaps find what the sphere or box
// reaches within its radius.
TEST_F(PhysicsKit, SphereSweepsAndOverlapsTouchBoxesHullsAndMeshes)
{
    PxTriangleMesh* mesh = CookFlatGrid(*s_Physics, 4, 2.0f);
    PxConvexMesh* cube = CookCube(*s_Physics, 0.5f);
    PxRigidStatic* box = s_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    box->attachShape(*s_Physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material));
    PxRigidDynamic* hull = s_Physics->createRigidDynamic(PxTransform(PxVec3(10, 0, 0)));
    hull->attachShape(*s_Physics->createShape(PxConvexMeshGeometry(cube), *m_Material));
    PxRigidStatic* floor = s_Physics->createRigidStatic(PxTransform(PxVec3(0, -3, 20)));
    floor->attachShape(*s_Physics->createShape(PxTriangleMeshGeometry(mesh), *m_Material));
    for (PxRigidActor* actor : std::initializer_list<PxRigidActor*>{box, hull, floor})
    {
        m_Scene->addActor(*actor);
        m_Actors.push_back(actor);
    }
    PxHitBuffer<PxSweepHit> hit;
    ASSERT_TRUE(m_Scene->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0, -5)), PxVec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.block.shape, ShapeOf(box));
    EXPECT_NEAR(hit.block.distance, 4.0f, 1e-4f);
    EXPECT_NEAR((hit.block.position - PxVec3(0, 0, -0.5f)).magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR(hit.block.normal.z, -1.0f, 1e-4f);
    ASSERT_TRUE(m_Scene->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(10, 0.2f, -5)), PxVec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.block.shape, ShapeOf(hull));
    EXPECT_NEAR(hit.block.distance, 4.0f, 1e-4f);
    ASSERT_TRUE(m_Scene->sweep(PxSphereGeometry(0.25f), PxTransform(PxVec3(0.3f, 0, 20.7f)), PxVec3(0, -1, 0), 100, hit));
    EXPECT_EQ(hit.block.shape, ShapeOf(floor));
    EXPECT_NEAR(hit.block.distance, 2.75f, 1e-4f);
    EXPECT_LT(hit.block.faceIndex, mesh->getNbTriangles());
    ASSERT_TRUE(m_Scene->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(0.2f, 0, 0)), PxVec3(1, 0, 0), 100, hit));
    EXPECT_EQ(hit.block.distance, 0.0f);
    // a box swept down onto the floor
    ASSERT_TRUE(m_Scene->sweep(PxBoxGeometry(PxVec3(0.5f)), PxTransform(PxVec3(0.3f, 0, 20.7f)), PxVec3(0, -1, 0), 100, hit));
    EXPECT_NEAR(hit.block.distance, 2.5f, 1e-4f);

    Collect<PxOverlapHit> found(8);
    struct Case
    {
        PxVec3 centre;
        float radius;
        std::vector<PxShape*> shapes;
    };
    for (const Case& c : {Case{PxVec3(0, 0, -0.9f), 0.5f, {ShapeOf(box)}},
                          Case{PxVec3(0, 0, -1.1f), 0.5f, {}},
                          Case{PxVec3(0.5f, 0, 20), 0.5f, {}},
                          Case{PxVec3(0.5f, -2.6f, 20), 0.5f, {ShapeOf(floor)}},
                          Case{PxVec3(5, 0, 0), 5.2f, {ShapeOf(box), ShapeOf(hull)}}})
    {
        found.all.clear();
        m_Scene->overlap(PxSphereGeometry(c.radius),
                         PxTransform(c.centre),
                         found,
                         PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::eNO_BLOCK));
        std::vector<PxShape*> shapes;
        for (const PxOverlapHit& h : found.all)
            shapes.push_back(h.shape);
        EXPECT_EQ(shapes, c.shapes) << c.centre.x << " " << c.centre.z;
    }
    // the query flags choose static or dynamic actors
    found.all.clear();
    m_Scene->overlap(PxSphereGeometry(5.2f), PxTransform(PxVec3(5, 0, 0)), found, PxQueryFilterData(PxQueryFlag::eDYNAMIC | PxQueryFlag::eNO_BLOCK));
    ASSERT_EQ(found.all.size(), 1u);
    EXPECT_EQ(found.all[0].shape, ShapeOf(hull));
    found.all.clear();
    m_Scene->overlap(PxBoxGeometry(PxVec3(0.5f)),
                     PxTransform(PxVec3(0.95f, 0.95f, 0), PxQuat(0.7853982f, PxVec3(0, 0, 1))),
                     found,
                     PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eNO_BLOCK));
    EXPECT_TRUE(found.all.empty()); // turned 45 degrees its corner stays short of the box's
    s_Errors.codes.clear();
    EXPECT_FALSE(m_Scene->sweep(PxSphereGeometry(-1.0f), PxTransform(PxVec3(0, 0, -5)), PxVec3(0, 0, 1), 100, hit));
    EXPECT_EQ(s_Errors.codes.size(), 1u);
    mesh->release();
    cube->release();
}

// Box overlaps and sweeps over a floor and two boxes: a box of half size 1e18 covering them finds
// all three shapes (and, swept, hits at once); a larger one is refused with the invalid-parameter
// code, as the kit refuses such a box as a shape, instead of finding nothing.
TEST_F(PhysicsKit, BoxQueriesUpToTheKitsRangeFindWhatTheyCoverAndLargerOnesAreRefused)
{
    PxRigidStatic* floor = Floor();
    PxRigidDynamic* left = Box(PxVec3(-2, 0.5f, 0), PxVec3(0.5f));
    PxRigidDynamic* right = Box(PxVec3(2, 0.5f, 1), PxVec3(0.5f));
    const std::vector<PxShape*> all = {ShapeOf(floor), ShapeOf(left), ShapeOf(right)};
    const PxQueryFilterData filter(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::eNO_BLOCK);
    struct Case
    {
        PxVec3 half;
        bool refused;
    };
    for (const Case& c : {Case{PxVec3(1e18f), false},
                          Case{PxVec3(1e19f), true},
                          Case{PxVec3(1, 1e19f, 1), true},
                          Case{PxVec3(1e30f), true},
                          Case{PxVec3(3.4e38f), true}})
    {
        s_Errors.codes.clear();
        Collect<PxOverlapHit> found(8);
        EXPECT_EQ(m_Scene->overlap(PxBoxGeometry(c.half), PxTransform(PxVec3(0, 0.5f, 0)), found, filter), !c.refused) << c.half.y;
        std::vector<PxShape*> shapes;
        for (const PxOverlapHit& h : found.all)
            shapes.push_back(h.shape);
        std::sort(shapes.begin(), shapes.end());
        std::vector<PxShape*> expected = c.refused ? std::vector<PxShape*>() : all;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shapes, expected) << c.half.y;
        PxHitBuffer<PxSweepHit> hit;
        EXPECT_EQ(m_Scene->sweep(PxBoxGeometry(c.half), PxTransform(PxVec3(0, 10, 0)), PxVec3(0, -1, 0), 100, hit), !c.refused) << c.half.y;
        EXPECT_EQ(hit.hasBlock && hit.block.distance == 0.0f, !c.refused) << c.half.y;
        const size_t errors = c.refused ? 2 : 0;
        EXPECT_EQ(s_Errors.codes, std::vector<PxErrorCode::Enum>(errors, PxErrorCode::eINVALID_PARAMETER)) << c.half.y;
    }
}

// A sweep against one shape finds what the scene sweep finds for it; with eMTD a sphere that
// starts inside a box reports minus its depth and the normal out of the nearest face, one whose
// centre is outside but within its radius the depth along the closest points.
TEST_F(PhysicsKit, SingleShapeSweepsAndStartPenetration)
{
    PxShape* shape = s_Physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material);
    const PxTransform pose(PxVec3(0, 0, 0));
    const PxHitFlags flags = PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    const PxHitFlags mtd = flags | PxHitFlag::eMTD;
    PxSweepHit hit;
    ASSERT_TRUE(PxShapeExt::sweep(*shape, pose, PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0, -5)), PxVec3(0, 0, 1), 100, hit, flags));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit.shape, shape);
    EXPECT_FALSE(PxShapeExt::sweep(*shape, pose, PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0, -5)), PxVec3(0, 0, 1), 3.9f, hit, flags));
    EXPECT_FALSE(PxShapeExt::sweep(*shape, pose, PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0, -5)), PxVec3(0, 0, -1), 100, hit, flags));
    struct Case
    {
        PxVec3 centre;
        PxHitFlags flags;
        float distance;
        PxVec3 normal;
    };
    for (const Case& c : {Case{PxVec3(0.3f, 0, 0), flags, 0.0f, PxVec3(0, 0, -1)},
                          Case{PxVec3(0.3f, 0, 0), mtd, -0.7f, PxVec3(1, 0, 0)},
                          Case{PxVec3(0, -0.4f, 0.1f), mtd, -0.6f, PxVec3(0, -1, 0)},
                          Case{PxVec3(0, 0, -0.7f), mtd, -0.3f, PxVec3(0, 0, -1)}})
    {
        ASSERT_TRUE(PxShapeExt::sweep(*shape, pose, PxSphereGeometry(0.5f), PxTransform(c.centre), PxVec3(0, 0, 1), 10, hit, c.flags));
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
        EXPECT_NEAR((hit.normal - c.normal).magnitude(), 0.0f, 1e-4f) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
    }
    s_Errors.codes.clear();
    EXPECT_FALSE(PxShapeExt::sweep(*shape, pose, PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0, -5)), PxVec3(0, 0, 2), 100, hit, flags));
    EXPECT_EQ(s_Errors.codes.size(), 1u);
    shape->release();
}

// The filter callback: preFilter drops candidates and picks the hit kind, postFilter sees exact
// hits; touching hits come in batches of the buffer, a batch answered false ends the query;
// blocking hits keep the closest and any-hit stops at the first.
TEST_F(PhysicsKit, QueryFiltersChooseHitsAndTouchesComeInBatches)
{
    for (int i = 0; i < 5; ++i)
    {
        PxRigidStatic* actor = s_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, float(i) * 2)));
        PxShape* shape = s_Physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material);
        shape->setQueryFilterData(PxFilterData(PxU32(i), 0, 0, 0));
        actor->attachShape(*shape);
        m_Scene->addActor(*actor);
        m_Actors.push_back(actor);
    }
    // a trigger shape without the query flag is never seen
    PxShape* hidden = s_Physics->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material, true, PxShapeFlag::eTRIGGER_SHAPE);
    PxRigidStatic* hiddenActor = s_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 3)));
    hiddenActor->attachShape(*hidden);
    m_Scene->addActor(*hiddenActor);
    m_Actors.push_back(hiddenActor);

    const PxQueryFilterData both(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER);
    WordFilter filter;
    filter.kind = PxQueryHitType::eTOUCH;
    filter.dropWord = 3;
    Collect<PxRaycastHit> hits(2);
    ASSERT_TRUE(m_Scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 100, hits, PxHitFlag::ePOSITION, both, &filter));
    EXPECT_EQ(filter.preCalls, 5);
    EXPECT_EQ(filter.postCalls, 4);
    ASSERT_EQ(hits.all.size(), 4u);
    EXPECT_EQ(hits.batches, 2);
    EXPECT_FALSE(hits.hasBlock);
    // the first batch answered false: two hits and no more
    Collect<PxRaycastHit> once(2, 1);
    m_Scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 100, once, PxHitFlag::ePOSITION, both, &filter);
    EXPECT_EQ(once.all.size(), 2u);
    EXPECT_EQ(once.nbTouches, 2u);
    // the post filter drops the box the ray starts in
    filter.kind = PxQueryHitType::eBLOCK;
    PxHitBuffer<PxRaycastHit> block;
    ASSERT_TRUE(m_Scene->raycast(PxVec3(0, 0, 4), PxVec3(0, 0, 1), 100, block, PxHitFlag::ePOSITION, both, &filter));
    EXPECT_EQ(block.block.shape->getQueryFilterData().word0, 4u);
    EXPECT_FLOAT_EQ(block.block.distance, 3.5f); // the box at z = 8 (the one at 6 is dropped)
    // any hit: the first blocking candidate in actor order ends the query
    filter.dropWord = 0xFFFF;
    filter.preCalls = 0;
    const PxQueryFilterData any(PxFilterData(), both.flags | PxQueryFlag::eANY_HIT);
    ASSERT_TRUE(m_Scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 100, block, PxHitFlag::ePOSITION, any, &filter));
    EXPECT_EQ(filter.preCalls, 1);
    // touches beyond the blocking hit are not handed over
    Collect<PxRaycastHit> mixed(8);
    struct BlockAtTwo : WordFilter
    {
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
        {
            return shape->getQueryFilterData().word0 == 2 ? PxQueryHitType::eBLOCK : PxQueryHitType::eTOUCH;
        }
    } blockAtTwo;
    const PxQueryFilterData pre(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER);
    ASSERT_TRUE(m_Scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 100, mixed, PxHitFlag::ePOSITION, pre, &blockAtTwo));
    EXPECT_TRUE(mixed.hasBlock);
    EXPECT_EQ(mixed.block.shape->getQueryFilterData().word0, 2u);
    EXPECT_EQ(mixed.all.size(), 2u);
}

// Queries over a few hundred boxes find exactly the boxes they reach, touches in actor order,
// while the boxes are added in shuffled order, moved a little, moved across the scene, removed,
// added again and stepped.
TEST_F(PhysicsKit, QueriesFindTheShapesTheyReachInActorOrderAsShapesMoveComeAndGo)
{
    constexpr int kColumns = 20, kRows = 15;
    struct Placed
    {
        PxRigidStatic* actor;
        int column, row;
        float lift;
    };
    std::vector<Placed> placed; // in actor order
    std::vector<int> cells(kColumns * kRows);
    for (int i = 0; i < int(cells.size()); ++i)
        cells[size_t(i)] = i;
    std::mt19937 random(7);
    std::shuffle(cells.begin(), cells.end(), random);
    auto centre = [](const Placed& p) { return PxVec3(float(p.column), p.lift, float(p.row)); };
    auto add = [&](int column, int row) {
        PxRigidStatic* actor = s_Physics->createRigidStatic(PxTransform(PxVec3(float(column), 0, float(row))));
        actor->attachShape(*s_Physics->createShape(PxBoxGeometry(PxVec3(0.4f)), *m_Material));
        m_Scene->addActor(*actor);
        m_Actors.push_back(actor);
        placed.push_back({actor, column, row, 0.0f});
    };
    for (int cell : cells)
        add(cell % kColumns, cell / kColumns);
    auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        const PxQueryFilterData touchAll(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::eNO_BLOCK);
        // a ray along each row of cells (and one beyond the grid) touches its boxes in actor order
        for (int row = -1; row <= kRows + 2; ++row)
        {
            std::vector<PxRigidActor*> expected, found;
            for (const Placed& p : placed)
                if (p.row == row && std::fabs(p.lift) < 0.3f)
                    expected.push_back(p.actor);
            Collect<PxRaycastHit> hits(7);
            m_Scene->raycast(PxVec3(-5, 0, float(row)), PxVec3(1, 0, 0), 100, hits, PxHitFlag::ePOSITION, touchAll);
            for (const PxRaycastHit& hit : hits.all)
                found.push_back(hit.actor);
            EXPECT_EQ(found, expected) << "row " << row;
        }
        for (const Placed& p : placed)
        {
            // a small sphere at the centre overlaps that box alone; one swept down meets its top
            Collect<PxOverlapHit> overlaps(4);
            m_Scene->overlap(PxSphereGeometry(0.3f), PxTransform(centre(p)), overlaps, touchAll);
            ASSERT_EQ(overlaps.all.size(), 1u) << p.column << " " << p.row;
            EXPECT_EQ(overlaps.all[0].actor, p.actor);
            PxHitBuffer<PxSweepHit> sweep;
            ASSERT_TRUE(m_Scene->sweep(PxSphereGeometry(0.05f), PxTransform(centre(p) + PxVec3(0, 5, 0)), PxVec3(0, -1, 0), 100, sweep));
            EXPECT_EQ(sweep.block.actor, p.actor);
            EXPECT_NEAR(sweep.block.distance, 4.55f, 1e-4f);
        }
    };
    check("added");
    for (Placed& p : placed)
    {
        p.lift = 0.05f;
        p.actor->setGlobalPose(PxTransform(centre(p)));
    }
    check("moved a little");
    // every box takes another's cell
    std::shuffle(cells.begin(), cells.end(), random);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        placed[i].column = cells[i] % kColumns, placed[i].row = cells[i] / kColumns;
        placed[i].actor->setGlobalPose(PxTransform(centre(placed[i])));
    }
    check("moved across");
    for (size_t i = 0; i < placed.size(); i += 7)
        m_Scene->removeActor(*placed[i].actor);
    std::vector<Placed> kept;
    for (size_t i = 0; i < placed.size(); ++i)
        if (i % 7 != 0)
            kept.push_back(placed[i]);
    placed = kept;
    check("removed");
    for (int i = 0; i < 30; ++i)
        add(kColumns + 3 + i % 5, i / 5);
    check("added again");
    // a falling body is found where the step took it
    PxRigidDynamic* body = Box(PxVec3(-10, 3, -10), PxVec3(0.4f));
    Step(20);
    const float top = body->getGlobalPose().p.y + 0.4f;
    ASSERT_LT(top, 3.0f);
    PxHitBuffer<PxRaycastHit> hit;
    ASSERT_TRUE(m_Scene->raycast(PxVec3(-10, 10, -10), PxVec3(0, -1, 0), 100, hit));
    EXPECT_EQ(hit.block.actor, body);
    EXPECT_NEAR(hit.block.distance, 10.0f - top, 1e-4f);
    check("stepped");
}

namespace
{
PxFilterFlags ContinuousShader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags& pairFlags, const void*,
                               PxU32)
{
    pairFlags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT;
    return PxFilterFlag::eDEFAULT;
}
} // namespace

// A small box thrown at a thin wall covers more than the wall's thickness in one step: with
// continuous detection it stops at the wall (or bounces off it), without it it passes.
TEST_F(PhysicsKit, ContinuousDetectionStopsAFastSmallBoxAtAThinWall)
{
    struct Case
    {
        bool continuous;
        float restitution;
        float speed;
    };
    for (const Case& c : {Case{false, 0.0f, 100}, Case{false, 0.5f, 100}, Case{true, 0.0f, 100}, Case{true, 0.5f, 100}, Case{true, 0.5f, 1000}})
    {
        PxSceneDesc desc(s_Physics->getTolerancesScale());
        desc.filterShader = ContinuousShader;
        desc.flags = PxSceneFlag::eENABLE_CCD;
        ReplaceScene(desc);
        PxMaterial* material = s_Physics->createMaterial(0.0f, 0.0f, c.restitution);
        PxRigidStatic* wall = s_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
        wall->attachShape(*s_Physics->createShape(PxBoxGeometry(PxVec3(0.01f, 2, 2)), *material));
        m_Scene->addActor(*wall);
        m_Actors.push_back(wall);
        PxRigidDynamic* box = Box(PxVec3(-1.5f, 0, 0), PxVec3(0.05f), material);
        box->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, c.continuous);
        box->setLinearVelocity(PxVec3(c.speed, 0, 0));
        float furthest = -10;
        for (int i = 0; i < 10; ++i)
        {
            Step();
            furthest = std::max(furthest, box->getGlobalPose().p.x);
        }
        const float x = box->getGlobalPose().p.x, v = box->getLinearVelocity().x;
        if (!c.continuous)
            EXPECT_GT(x, 0.06f) << "passed through, restitution " << c.restitution;
        else
        {
            EXPECT_LE(furthest, -0.06f + 0.01f) << "stopped at the wall's face, restitution " << c.restitution << " speed " << c.speed;
            if (c.restitution > 0)
                EXPECT_NEAR(v, -c.restitution * c.speed, 0.01f * c.speed) << "bounced back";
            else // the spin the contacts gave it on the way in may turn it off the wall, slowly
                EXPECT_TRUE(v <= 0.01f && v > -1.0f) << "stopped by the wall: " << v;
        }
        material->release();
    }
}

// A sphere that starts overlapping a triangle mesh: distance 0 against the sweep without eMTD; with
// it minus the depth of its deepest triangle, pushed out along the closest points (the face normal
// for a centre on the surface).
TEST_F(PhysicsKit, ASphereSweepStartingInAMeshReportsItsPenetrationWithMtd)
{
    PxTriangleMesh* mesh = CookFlatGrid(*s_Physics, 4, 2.0f);
    ASSERT_NE(mesh, nullptr);
    PxShape* shape = s_Physics->createShape(PxTriangleMeshGeometry(mesh), *m_Material);
    const PxHitFlags flags = PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    const PxHitFlags mtd = flags | PxHitFlag::eMTD;
    struct Case
    {
        PxVec3 centre;
        PxHitFlags flags;
        float distance;
        PxVec3 normal;
    };
    for (const Case& c : {Case{PxVec3(0.1f, 0.2f, 0.3f), flags, 0.0f, PxVec3(0, 0, -1)},
                          Case{PxVec3(0.1f, 0.2f, 0.3f), mtd, -0.3f, PxVec3(0, 1, 0)},
                          Case{PxVec3(-0.7f, -0.4f, 0.2f), mtd, -0.1f, PxVec3(0, -1, 0)},
                          Case{PxVec3(0.3f, 0, -0.6f), mtd, -0.5f, PxVec3(0, 1, 0)},
                          Case{PxVec3(2.3f, 0, 0), mtd, -0.2f, PxVec3(1, 0, 0)}})
    {
        PxSweepHit hit;
        ASSERT_TRUE(PxShapeExt::sweep(
            *shape, PxTransform(PxVec3(0, 0, 0)), PxSphereGeometry(0.5f), PxTransform(c.centre), PxVec3(0, 0, 1), 10, hit, c.flags));
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
        EXPECT_NEAR((hit.normal - c.normal).magnitude(), 0.0f, 1e-4f) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
    }
    shape->release();
    mesh->release();
}
