// The physics calls from scripts, through the managed runtime: a body's velocity, position and
// rotation, its rotation check and kinematic moves, a collider's body and trigger flag, a destroyed
// self, the default scene; and the scene queries' conversion of native hits into managed arrays
// (and their refusal when an array cannot be had), over a scripted stand-in of the query code and
// over the scene's own queries.
#include <gtest/gtest.h>
#include <iomanip>
#include <sstream>
#include <vector>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/PhysicsManagedTestSupport.h"
#include "Modules/Physics/PhysicsQueryBindings.h"
#include "Modules/Physics/PhysicsQuery.h"
#include "Modules/Physics/PhysicsQueryForward.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

using physics_test::CallChecks;
using physics_test::LogCapture;
using physics_test::ManagerInSlot;

namespace
{
// Each test builds native objects, passes their managed wrappers to a named managed check through
// CallChecks and compares the text that comes back. Query tests also install a table of query
// functions, either the scripted ones below or the scene's own. The fixture remembers every object
// made through Make, and TearDown takes down both the query table and the objects, so one test's
// state does not reach the next.
class ScriptBindings : public testing::Test
{
protected:
    static void SetUpTestSuite() { physics_test::EnsureManagedRuntime(); }
    void TearDown() override
    {
        // The tests install a pointer to a table that is a local of the test body. That local is
        // gone by now, so the pointer must not stay installed.
        SetPhysicsQueryForward(nullptr);
        // Objects go in the reverse order of their making. The lookup by ID passes over those the
        // test has already destroyed itself, such as the crate of the destroyed-self test.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindRegisteredObject(*it))
                DestroyObjectNow(object);
    }
    GameObject& Make(const char* name, std::initializer_list<const char*> parts)
    {
        std::vector<const char*> names(parts);
        // The list carries no count; the null entry marks its end.
        names.push_back(nullptr);
        GameObject& gameObject = CreateGameObjectWithComponents(name, names.data());
        // The ID is kept rather than the address, because an address could not tell TearDown
        // whether the object still exists.
        m_Made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    std::vector<InstanceID> m_Made;
};

// The scripted query code: two ray hits, the closest first; one overlapped collider.
std::vector<RaycastHit> s_Hits;
// Null stands for an overlap query that finds nothing.
Collider* s_Overlapped = nullptr;

// The scripted queries ignore scene, ray, mask and distance, so a test's result depends only on
// what it put into s_Hits and s_Overlapped.
void AllHits(PhysicsSceneHandle, const Ray&, uint32_t, int32_t, float, dynamic_array<RaycastHit>& hits)
{
    for (const RaycastHit& hit : s_Hits)
        hits.push_back(hit);
}

bool ClosestHit(PhysicsSceneHandle, const Ray&, RaycastHit& hit, uint32_t, int32_t, float)
{
    if (s_Hits.empty())
        return false;
    // The front entry is taken as the closest without comparing distances, so tests must fill
    // s_Hits nearest first.
    hit = s_Hits.front();
    return true;
}

void Overlapping(PhysicsSceneHandle, const Vector3f&, uint32_t, int32_t, float, dynamic_array<Collider*>& colliders)
{
    if (s_Overlapped != nullptr)
        colliders.push_back(s_Overlapped);
}

ScriptingArrayPtr SweepWithoutHitClass(int32_t*, Vector3f*, float, Vector3f*, float, int32_t, int32_t)
{
    // The hit list is empty on purpose: the refusal has to come from the missing class alone, not
    // from converting a hit.
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    return RaycastHitsToManaged(hits, nullptr);
}

} // namespace

TEST_F(ScriptBindings, ABodyReadsItsVelocityAndItsPoseAfterItsTransformMoved)
{
    ManagerInSlot slot;
    // With this on, reading the position first pushes the moved Transform into the body. That is
    // why the script sees 4,5,6 although no step has run.
    slot.manager->m_AutoSyncTransforms = true;
    GameObject& gameObject = Make("Body", {"Transform", "Rigidbody"});
    Rigidbody& body = *gameObject.QueryComponent<Rigidbody>();
    body.SetVelocity(Vector3f(0.0f, 2.0f, 0.0f));
    gameObject.QueryComponent<Transform>()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(CallChecks("Read", {ScriptingWrapperFor(&body)}), "0,2,0|4,5,6|0,0,0,1");

    // Produced directly, without a game object, so the body has no actor. It did not come from
    // Make, so its ID has to be added to the list by hand for TearDown to destroy it.
    Rigidbody* loose = static_cast<Rigidbody*>(Object::Produce(nullptr, &Rigidbody::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    m_Made.push_back(loose->GetInstanceID());
    ASSERT_EQ(loose->GetActor(), nullptr);
    // Only the six characters of the velocity are compared; the pose of a body without an actor is
    // left open.
    EXPECT_EQ(CallChecks("Read", {ScriptingWrapperFor(loose)}).substr(0, 6), "0,0,0|") << "no actor: no velocity";
}

TEST_F(ScriptBindings, ARotationMustBeUnitAndKinematicMovesReachTheTarget)
{
    Rigidbody& body = *Make("Body", {"Transform", "Rigidbody"}).QueryComponent<Rigidbody>();
    ScriptingObjectPtr managed = ScriptingWrapperFor(&body);
    {
        LogCapture capture;
        // A length of 1.02 is 0.02 away from unit: the call logs the error and the actor keeps its
        // w of 1. The later 1.005 is only 0.005 away, so the count of errors stays at one.
        CallChecks("Turn", {managed}, {0.0f, 0.0f, 0.0f, 1.02f});
        EXPECT_EQ(capture.Count("Rotation quaternions must be unit length."), 1u);
        EXPECT_EQ(body.GetActor()->getGlobalPose().q.w, 1.0f);
        CallChecks("Turn", {managed}, {0.0f, 0.0f, 0.0f, 1.005f});
        EXPECT_EQ(capture.Count("Rotation quaternions must be unit length."), 1u) << "within 0.01 of unit";
    }
    // The kit holds a kinematic target only for a kinematic actor, so the flag has to be set
    // before the moves.
    body.SetIsKinematic(true);
    CallChecks("Move", {managed});
    physx::PxTransform target;
    ASSERT_TRUE(body.GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p, physx::PxVec3(1.0f, 2.0f, 3.0f));
    // 0.70710678 is the sine of 45 degrees, the z part of a quarter turn about the z axis.
    EXPECT_NEAR(target.q.z, 0.70710678f, 1e-6f);
}

TEST_F(ScriptBindings, AColliderNamesItsBodyOnlyOnADynamicActor)
{
    GameObject& wall = Make("Wall", {"Transform", "BoxCollider"});
    GameObject& crate = Make("Crate", {"Transform", "Rigidbody", "BoxCollider"});
    // The trigger flag is set on the wall alone, so the two expected texts differ in both the body
    // and the flag.
    wall.QueryComponent<BoxCollider>()->SetIsTrigger(true);
    EXPECT_EQ(CallChecks("Attached", {ScriptingWrapperFor(wall.QueryComponent<BoxCollider>())}), "null True") << "a static actor";
    EXPECT_EQ(CallChecks("Attached", {ScriptingWrapperFor(crate.QueryComponent<BoxCollider>())}), "Crate False");
}

TEST_F(ScriptBindings, ADestroyedSelfRaisesTheEmptyNullReferenceAndDoesNothing)
{
    GameObject& crate = Make("Crate", {"Transform", "Rigidbody", "BoxCollider"});
    ScriptingObjectPtr body = ScriptingWrapperFor(crate.QueryComponent<Rigidbody>());
    ScriptingObjectPtr collider = ScriptingWrapperFor(crate.QueryComponent<BoxCollider>());
    // the wrappers stay alive through these references (the collector scans the stack)
    DestroyObjectNow(&crate);
    std::string expected;
    // One entry for each of the eight calls the managed check makes. Nothing stands between the
    // bar and the semicolon because the exception's message is empty.
    for (int i = 0; i < 8; ++i)
        expected += "System.NullReferenceException|;";
    EXPECT_EQ(CallChecks("Destroyed", {body, collider}), expected);
}

TEST_F(ScriptBindings, TheDefaultSceneIsTheManagersDefaultHandle)
{
    EXPECT_EQ(CallChecks("DefaultScene", {}), "(" + std::to_string(PhysicsManager::GetDefaultPhysicsSceneHandle()) + ")");
}

TEST_F(ScriptBindings, QueryHitsReachScriptsUnchangedAndEmptyResultsAreEmptyArrays)
{
    PhysicsQueryForward forward;
    forward.raycast = &ClosestHit;
    forward.raycastAll = &AllHits;
    forward.overlapSphere = &Overlapping;
    SetPhysicsQueryForward(&forward);

    s_Hits.clear();
    s_Overlapped = nullptr;
    // Two lengths of 0 show that scripts receive real arrays; a null array would have no length to
    // read.
    EXPECT_EQ(CallChecks("Empty", {}), "0 0");

    BoxCollider& wall = *Make("Wall", {"Transform", "BoxCollider"}).QueryComponent<BoxCollider>();
    RaycastHit first;
    first.m_HitPoint = Vector3f(0.0f, 0.0f, -0.5f);
    first.m_HitNormal = Vector3f(0.0f, 0.0f, -1.0f);
    first.m_HitDistance = 4.5f;
    // Only the ID travels in the hit; the managed side has to find the collider from it to print
    // "Wall".
    first.m_ColliderInstanceID = wall.GetInstanceID();
    RaycastHit second;
    second.m_HitDistance = 6.0f;
    second.m_TriangleIndex = 3;
    s_Hits = {first, second};
    s_Overlapped = &wall;
    // The first hit never sets its triangle index, so its default comes out as 4294967295, which
    // is all 32 bits set. The second carries its 3 through.
    EXPECT_EQ(CallChecks("Queries", {}), "2:4.5/4294967295;6/3;|True 0,0,-0.5 0,0,-1 4.5 Wall");
    EXPECT_EQ(CallChecks("Overlaps", {}), "Wall;");
    // These globals outlive the test, and s_Overlapped would keep pointing at a wall that TearDown
    // destroys.
    s_Hits.clear();
    s_Overlapped = nullptr;
}

// An array of hits or colliders that cannot be had (as when memory cannot be had) raises the
// managed out-of-memory error; the next query answers as before.
TEST_F(ScriptBindings, AResultArrayThatCannotBeHadRaisesOutOfMemory)
{
    PhysicsQueryForward forward;
    forward.raycastAll = &AllHits;
    forward.overlapSphere = &Overlapping;
    SetPhysicsQueryForward(&forward);
    s_Hits.clear();
    s_Overlapped = nullptr;
    // The number says how many array requests fail. With 1 the first query raises and the second
    // still answers 0, which shows that a failure leaves nothing behind; with 2 both raise.
    const struct
    {
        int32_t failing;
        const char* answer;
    } kCases[] = {{0, "0 0"}, {1, "System.OutOfMemoryException 0"}, {2, "System.OutOfMemoryException System.OutOfMemoryException"}};
    for (const auto& c : kCases)
        EXPECT_EQ(WithFailingArrays(c.failing, [] { return CallChecks("EmptyOrFailed", {}); }), c.answer) << c.failing;
}

TEST_F(ScriptBindings, HitsWithoutTheirManagedClassRaiseTheUnmarshalArgumentException)
{
    // (the only caller of the sphere cast here: a resolved call keeps its first native)
    ScriptingRegisterRawInternalCall("VuzadEngine.Physics::Query_SphereCastAll_Injected", reinterpret_cast<const void*>(&SweepWithoutHitClass));
    EXPECT_EQ(CallChecks("SweepRefused", {}), "System.ArgumentException|Cannot unmarshal. No scripting class type for element!");
}

TEST_F(ScriptBindings, ScriptQueriesOverTheSceneGiveTheNativeHitAndTheRealCollider)
{
    // The table is copied into a local, which has to live as long as the script calls below use
    // it.
    const PhysicsQueryForward real = GetScenePhysicsQueries();
    SetPhysicsQueryForward(&real);
    BoxCollider& wall = *Make("Wall", {"Transform", "BoxCollider"}).QueryComponent<BoxCollider>();
    RaycastHit native;
    ASSERT_TRUE(PhysicsQuery::Raycast(PhysicsManager::GetDefaultPhysicsSceneHandle(),
                                      Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)),
                                      native,
                                      -5,
                                      kQueryTriggerInteractionUseGlobal,
                                      10.0f));
    ASSERT_EQ(native.m_ColliderInstanceID, wall.GetInstanceID());
    const auto text = [](float value) {
        std::ostringstream out;
        // Nine significant digits are enough to tell any two floats apart, so equal texts mean
        // that the hit reached the script without rounding.
        out << std::setprecision(9) << value;
        return out.str();
    };
    const std::string nativeFields = text(native.m_HitPoint.x) + "," + text(native.m_HitPoint.y) + "," + text(native.m_HitPoint.z) + " " +
                                     text(native.m_HitNormal.x) + "," + text(native.m_HitNormal.y) + "," + text(native.m_HitNormal.z) + " " +
                                     text(native.m_HitDistance);
    EXPECT_EQ(CallChecks("SceneQueries", {}), "True " + nativeFields + " Wall|True False|1|1 Wall|Wall;");
}
