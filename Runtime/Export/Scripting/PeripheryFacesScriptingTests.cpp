// The script faces of 3D and 2D physics, the particle system and the analytics client over
// natives registered under their calls' names (the engine bodies come with those subsystems):
// the natives record what reaches them and answer fixed hits. The player connection, the
// memory-snapshot and reflection-probe entries and the analytics events are called the way the
// engine calls them, through its class tables.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Host/Host.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"
#include "Runtime/Scripting/Physics2DScriptingClasses.h"

namespace
{
// The records as the physics and particle modules lay them out.
struct TestRay
{
    float origin[3];
    float direction[3];
};

struct TestHit
{
    float point[3];
    float normal[3];
    uint32_t faceID;
    float distance;
    float uv[2];
    int32_t collider;
};
static_assert(sizeof(TestHit) == 44);

struct TestHit2D
{
    float centroid[2];
    float point[2];
    float normal[2];
    float distance;
    float fraction;
    int32_t collider;
};
static_assert(sizeof(TestHit2D) == 36);

struct TestFilter2D
{
    bool useTriggers, useLayerMask, useDepth, useOutsideDepth, useNormalAngle, useOutsideNormalAngle;
    int32_t layerMask;
    float minDepth, maxDepth, minNormalAngle, maxNormalAngle;
};
static_assert(sizeof(TestFilter2D) == 28);

struct TestParticle
{
    float position[3], velocity[3], animatedVelocity[3], initialVelocity[3], axisOfRotation[3], rotation[3], angularVelocity[3], startSize[3];
    uint8_t startColor[4];
    uint32_t randomSeed;
    float lifetime;
    float startLifetime;
    int32_t reserved[3];
    uint32_t flags;
};
static_assert(sizeof(TestParticle) == 128);

template<typename... T>
std::string Joined(T... values)
{
    std::ostringstream text;
    ((text << values << " "), ...);
    std::string joined = text.str();
    joined.pop_back();
    return joined;
}

std::string Vector(const float* v, int count)
{
    std::ostringstream text;
    text << '(';
    for (int i = 0; i < count; ++i)
        text << (i == 0 ? "" : ",") << v[i] + 0.0f;
    return text.str() + ')';
}

std::string TakeCalls()
{
    std::string calls = RecordedCalls();
    RecordedCalls().clear();
    return calls;
}

ScriptingClassPtr ModuleClass(const char* assembly, const char* name)
{
    ScriptingClassPtr klass = LookupScriptingClass(assembly, "VuzadEngine", name);
    EXPECT_NE(nullptr, klass) << name;
    return klass;
}

// --- 3D physics natives -----------------------------------------------------------------------

constexpr int32_t kDefaultScene = 7;
// The collider instance ID the closest hit names, and the distances of the world's hits in the
// order the world answers.
int32_t s_HitCollider = 0;
const float kWorldHits[] = {3.0f, 1.0f, 2.0f};

void RecordQuery(const char* kind, const int32_t* scene, const TestRay& ray, float maxDistance, int32_t mask, int32_t trigger)
{
    RecordCall(Joined(kind, *scene, Vector(ray.direction, 3), maxDistance, mask, trigger));
}

void TestDefaultScene(int32_t* scene)
{
    *scene = kDefaultScene;
}

bool TestRaycastTest(const int32_t* scene, const TestRay* ray, float maxDistance, int32_t mask, int32_t trigger)
{
    RecordQuery("test", scene, *ray, maxDistance, mask, trigger);
    return true;
}

bool TestRaycast(const int32_t* scene, const TestRay* ray, float maxDistance, TestHit* hit, int32_t mask, int32_t trigger)
{
    RecordQuery("closest", scene, *ray, maxDistance, mask, trigger);
    *hit = TestHit{};
    hit->distance = 1.5f;
    hit->collider = s_HitCollider;
    return true;
}

// A new array of zeroed hit records of the module's class.
ScriptingArrayPtr NewHits(const char* assembly, const char* className, int32_t elementSize, int32_t count)
{
    return ScriptingArrayNew(ModuleClass(assembly, className), elementSize, count);
}

ScriptingArrayPtr TestRaycastAll(const int32_t* scene, const TestRay* ray, float maxDistance, int32_t mask, int32_t trigger)
{
    RecordQuery("all", scene, *ray, maxDistance, mask, trigger);
    ScriptingArrayPtr hits = NewHits("VuzadEngine.PhysicsModule.dll", "RaycastHit", sizeof(TestHit), 3);
    for (int32_t i = 0; i < 3; ++i)
        static_cast<TestHit*>(ScriptingArrayElementAddress(hits, i, sizeof(TestHit)))->distance = kWorldHits[i];
    return hits;
}

int32_t TestRaycastNonAlloc(const int32_t* scene, const TestRay* ray, ScriptingArrayPtr hits, float maxDistance, int32_t mask, int32_t trigger)
{
    RecordQuery("buffer", scene, *ray, maxDistance, mask, trigger);
    const int32_t count = std::min(ScriptingArrayGetLength(hits), 3);
    for (int32_t i = 0; i < count; ++i)
        static_cast<TestHit*>(ScriptingArrayElementAddress(hits, i, sizeof(TestHit)))->distance = kWorldHits[i];
    return count;
}

ScriptingArrayPtr TestSphereCastAll(const int32_t* scene, const float* origin, float radius, const float* direction, float maxDistance, int32_t mask,
                                    int32_t trigger)
{
    RecordCall(Joined("sphere", *scene, Vector(origin, 3), radius, Vector(direction, 3), maxDistance, mask, trigger));
    return NewHits("VuzadEngine.PhysicsModule.dll", "RaycastHit", sizeof(TestHit), 1);
}

ScriptingArrayPtr TestOverlapSphere(const int32_t* scene, const float* position, float radius, int32_t mask, int32_t trigger)
{
    RecordCall(Joined("overlap", *scene, Vector(position, 3), radius, mask, trigger));
    return ScriptingArrayNew(ModuleClass("VuzadEngine.PhysicsModule.dll", "Collider"), sizeof(ScriptingObjectPtr), 0);
}

// A body at (1,2,3) moving at (0,-1,0), turned by the identity; a 2D body at (5,6) at 45 degrees.
void TestBodyVelocity(ScriptingObjectPtr, float* value)
{
    const float velocity[] = {0, -1, 0};
    std::memcpy(value, velocity, sizeof(velocity));
}

void TestBodyPosition(ScriptingObjectPtr, float* value)
{
    const float position[] = {1, 2, 3};
    std::memcpy(value, position, sizeof(position));
}

void TestBodyRotation(ScriptingObjectPtr, float* value)
{
    const float rotation[] = {0, 0, 0, 1};
    std::memcpy(value, rotation, sizeof(rotation));
}

void TestBodySetRotation(ScriptingObjectPtr, const float* value)
{
    RecordCall(Joined("rotate", Vector(value, 4)));
}

void TestBodyMovePosition(ScriptingObjectPtr, const float* value)
{
    RecordCall(Joined("move", Vector(value, 3)));
}

void TestBodyMoveRotation(ScriptingObjectPtr, const float* value)
{
    RecordCall(Joined("turn", Vector(value, 4)));
}

void TestBody2DPosition(ScriptingObjectPtr, float* value)
{
    value[0] = 5;
    value[1] = 6;
}

float TestBody2DRotation(ScriptingObjectPtr)
{
    return 45;
}

void TestBody2DSetPosition(ScriptingObjectPtr, const float* value)
{
    RecordCall(Joined("place2d", Vector(value, 2)));
}

void TestBody2DMovePosition(ScriptingObjectPtr, const float* value)
{
    RecordCall(Joined("move2d", Vector(value, 2)));
}

void TestBody2DMoveRotation(ScriptingObjectPtr, float angle)
{
    RecordCall(Joined("turn2d", angle));
}

// --- 2D physics natives -----------------------------------------------------------------------

std::string FilterText(const TestFilter2D& filter)
{
    return Joined(filter.useTriggers, filter.useLayerMask, filter.useDepth, filter.layerMask, filter.minDepth, filter.maxDepth);
}

bool TestQueriesHitTriggers()
{
    return true;
}

void TestRaycast2D(const int32_t* scene, const float* origin, const float* direction, float distance, const TestFilter2D* filter, TestHit2D* hit)
{
    RecordCall(Joined("ray2d", *scene, Vector(origin, 2), Vector(direction, 2), distance, FilterText(*filter)));
    *hit = TestHit2D{};
    hit->collider = s_HitCollider;
}

int32_t TestRaycastArray2D(const int32_t* scene, const float*, const float*, float distance, const TestFilter2D*, ScriptingArrayPtr results)
{
    RecordCall(Joined("array2d", *scene, distance));
    const int32_t count = std::min(ScriptingArrayGetLength(results), 5);
    for (int32_t i = 0; i < count; ++i)
        static_cast<TestHit2D*>(ScriptingArrayElementAddress(results, i, sizeof(TestHit2D)))->distance = float(i + 1);
    return count;
}

// The world's five hits replace the list's contents.
int32_t TestRaycastList2D(const int32_t* scene, const float*, const float*, float distance, const TestFilter2D*, ScriptingObjectPtr results)
{
    RecordCall(Joined("list2d", *scene, distance));
    ScriptingInvocation fill(TestMethod("PhysicsFaces", "FillHits", 2));
    fill.AddObject(results);
    fill.AddInt(5);
    ScriptingExceptionPtr exception = nullptr;
    fill.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    return 5;
}

ScriptingArrayPtr TestIntersectionAll2D(const int32_t* scene, const float* origin, const float* direction, float distance, int32_t mask)
{
    RecordCall(Joined("intersect", *scene, Vector(origin, 3), Vector(direction, 3), distance, mask));
    return NewHits("VuzadEngine.Physics2DModule.dll", "RaycastHit2D", sizeof(TestHit2D), 4);
}

int32_t TestIntersectionArray2D(const int32_t* scene, const float*, const float*, float distance, int32_t mask, ScriptingArrayPtr results)
{
    RecordCall(Joined("intersectArray", *scene, distance, mask));
    return std::min(ScriptingArrayGetLength(results), 4);
}

// --- Particle natives -------------------------------------------------------------------------

// As the engine emits an old-style particle: the remaining lifetime limited to the start
// lifetime, nothing emitted at 0 or less.
void TestEmitOld(ScriptingObjectPtr, TestParticle* particle)
{
    const TestParticle& p = *particle;
    const float remaining = std::min(p.lifetime, p.startLifetime);
    RecordCall(Joined("old",
                      Vector(p.position, 3),
                      Vector(p.velocity, 3),
                      Vector(p.startSize, 3),
                      Vector(p.rotation, 3),
                      Vector(p.angularVelocity, 3),
                      int(p.startColor[0]),
                      int(p.startColor[3]),
                      p.randomSeed,
                      p.lifetime,
                      p.startLifetime,
                      p.flags,
                      remaining > 0.0f ? "emitted" : "none"));
}

void TestEmitCount(ScriptingObjectPtr, int32_t count)
{
    RecordCall(Joined("count", count));
}

void TestEmitParams(ScriptingObjectPtr, const TestParticle*, int32_t count)
{
    RecordCall(Joined("params", count));
}

// A renderer of two meshes writes them into the array, as many as fit.
int32_t TestGetMeshes(ScriptingObjectPtr, ScriptingArrayPtr meshes)
{
    const int32_t count = std::min(ScriptingArrayGetLength(meshes), 2);
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingInvocation mesh(TestMethod("PeripheryChecks", "RendererMesh", 1));
        mesh.AddInt(i);
        ScriptingArraySetObjectElement(meshes, i, mesh.Invoke(nullptr));
    }
    return count;
}

// --- Release natives (notification records on the finaliser thread, configuration objects) ---

std::mutex s_ReleaseLock;
std::vector<std::string> s_Released;

void Released(const char* kind, void* pointer)
{
    std::lock_guard<std::mutex> lock(s_ReleaseLock);
    s_Released.push_back(Joined(kind, reinterpret_cast<uintptr_t>(pointer)));
}

void TestDestroyLocal(void* record)
{
    Released("local", record);
}

void TestDestroyRemote(void* record)
{
    Released("remote", record);
}

void TestDestroyConfig(void* config)
{
    Released("config", config);
}

void RegisterPeripheryNatives()
{
    static const bool registered = [] {
        const std::pair<const char*, const void*> kNatives[] = {
            {"VuzadEngine.Physics::get_defaultPhysicsScene_Injected", reinterpret_cast<const void*>(&TestDefaultScene)},
            {"VuzadEngine.PhysicsScene::Internal_RaycastTest_Injected", reinterpret_cast<const void*>(&TestRaycastTest)},
            {"VuzadEngine.PhysicsScene::Internal_Raycast_Injected", reinterpret_cast<const void*>(&TestRaycast)},
            {"VuzadEngine.PhysicsScene::Internal_RaycastNonAlloc_Injected", reinterpret_cast<const void*>(&TestRaycastNonAlloc)},
            {"VuzadEngine.Physics::Internal_RaycastAll_Injected", reinterpret_cast<const void*>(&TestRaycastAll)},
            {"VuzadEngine.Physics::Query_SphereCastAll_Injected", reinterpret_cast<const void*>(&TestSphereCastAll)},
            {"VuzadEngine.Physics::OverlapSphere_Internal_Injected", reinterpret_cast<const void*>(&TestOverlapSphere)},
            {"VuzadEngine.Rigidbody::get_velocity_Injected", reinterpret_cast<const void*>(&TestBodyVelocity)},
            {"VuzadEngine.Rigidbody::get_position_Injected", reinterpret_cast<const void*>(&TestBodyPosition)},
            {"VuzadEngine.Rigidbody::get_rotation_Injected", reinterpret_cast<const void*>(&TestBodyRotation)},
            {"VuzadEngine.Rigidbody::set_rotation_Injected", reinterpret_cast<const void*>(&TestBodySetRotation)},
            {"VuzadEngine.Rigidbody::MovePosition_Injected", reinterpret_cast<const void*>(&TestBodyMovePosition)},
            {"VuzadEngine.Rigidbody::MoveRotation_Injected", reinterpret_cast<const void*>(&TestBodyMoveRotation)},
            {"VuzadEngine.Rigidbody2D::get_position_Injected", reinterpret_cast<const void*>(&TestBody2DPosition)},
            {"VuzadEngine.Rigidbody2D::get_rotation", reinterpret_cast<const void*>(&TestBody2DRotation)},
            {"VuzadEngine.Rigidbody2D::set_position_Injected", reinterpret_cast<const void*>(&TestBody2DSetPosition)},
            {"VuzadEngine.Rigidbody2D::MovePosition_Injected", reinterpret_cast<const void*>(&TestBody2DMovePosition)},
            {"VuzadEngine.Rigidbody2D::MoveRotation_Angle", reinterpret_cast<const void*>(&TestBody2DMoveRotation)},
            {"VuzadEngine.Physics2D::get_queriesHitTriggers", reinterpret_cast<const void*>(&TestQueriesHitTriggers)},
            {"VuzadEngine.PhysicsScene2D::Raycast_Internal_Injected", reinterpret_cast<const void*>(&TestRaycast2D)},
            {"VuzadEngine.PhysicsScene2D::RaycastArray_Internal_Injected", reinterpret_cast<const void*>(&TestRaycastArray2D)},
            {"VuzadEngine.PhysicsScene2D::RaycastList_Internal_Injected", reinterpret_cast<const void*>(&TestRaycastList2D)},
            {"VuzadEngine.Physics2D::GetRayIntersectionAll_Internal_Injected", reinterpret_cast<const void*>(&TestIntersectionAll2D)},
            {"VuzadEngine.PhysicsScene2D::GetRayIntersectionArray_Internal_Injected", reinterpret_cast<const void*>(&TestIntersectionArray2D)},
            {"VuzadEngine.ParticleSystem::EmitOld_Internal", reinterpret_cast<const void*>(&TestEmitOld)},
            {"VuzadEngine.ParticleSystem::Emit_Internal", reinterpret_cast<const void*>(&TestEmitCount)},
            {"VuzadEngine.ParticleSystem::Emit_Injected", reinterpret_cast<const void*>(&TestEmitParams)},
            {"VuzadEngine.ParticleSystemRenderer::GetMeshes", reinterpret_cast<const void*>(&TestGetMeshes)},
            {"VuzadEngine.iOS.NotificationHelper::DestroyLocal", reinterpret_cast<const void*>(&TestDestroyLocal)},
            {"VuzadEngine.iOS.NotificationHelper::DestroyRemote", reinterpret_cast<const void*>(&TestDestroyRemote)},
            {"VuzadEngine.RemoteConfigSettings::Internal_Destroy", reinterpret_cast<const void*>(&TestDestroyConfig)},
        };
        for (const auto& [name, function] : kNatives)
            ScriptingRegisterRawInternalCall(name, function);
        return true;
    }();
    (void)registered;
}

// The answer of a parameterless caller and what reached the natives meanwhile.
std::string Answer(const char* className, const char* method, std::initializer_list<const char*> strings = {})
{
    RegisterPeripheryNatives();
    TakeCalls();
    return AnswerText(InvokeCaller(className, method, {}, strings));
}

std::string Physics(const char* method, std::initializer_list<const char*> strings = {})
{
    return Answer("PhysicsFaces", method, strings);
}

std::string Periphery(const char* method, std::initializer_list<const char*> strings = {})
{
    return Answer("PeripheryChecks", method, strings);
}

ScriptingExceptionPtr Invoke(ScriptingInvocation& invocation)
{
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    return exception;
}

ScriptingMethodPtr CoreEntry(CoreScriptingSlot slot)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().MethodToInvoke(slot);
    EXPECT_NE(nullptr, method) << slot;
    return method;
}

class PeripheryFaces : public ManagedCallerTest
{
};
} // namespace

// One table: the casts of the default world, what reaches the world and what comes back.
TEST_F(PeripheryFaces, PhysicsQueriesFillTheirDefaultsAndSkipAZeroDirection)
{
    const std::string inf = Joined(INFINITY);
    struct Case
    {
        const char* method;
        std::string answer;
        std::string calls;
    };
    const Case kCases[] = {
        // A zero (or not a number) direction asks nothing of the world.
        {"ZeroDirection", "False False 0 False 0 0 0 0 False", ""},
        // The test casts along the unit direction, the array form along the zero vector a length
        // of 1e-6 normalises to.
        {"TinyDirection", "True 1", Joined("test 7 (0,1,0) 3 -5 0 buffer 7 (0,0,0) 3 -5 0")},
        // Casts skip layer 2 (-5) and follow the global trigger option; the sphere overlap takes
        // every layer (-1).
        {"Defaults",
         "",
         Joined("test 7 (0,-1,0)",
                inf,
                "-5 0 closest 7 (0,-1,0) 8 1 0 all 7 (0,-1,0)",
                inf,
                "-5 0 sphere 7 (0,0,0) 0.5 (0,-1,0) 4 -5 0",
                "overlap 7 (1,1,1) 2 -1 0 overlap 7 (1,1,1) 2 8 1")},
        // The world's order is kept; the array form writes at most its length and leaves the rest.
        {"NativeOrder", "3,1,2|2 3,1|3 3,1,2,0,42", Joined("buffer 7 (0,0,1)", inf, "-5 0 all 7 (0,0,1)", inf, "-5 0 buffer 7 (0,0,1)", inf, "-5 0")},
        {"Scenes", "(7) True False (0) True", ""},
        {"Bodies",
         "(0.0, -1.0, 0.0) (1.0, 2.0, 3.0) 1 (5.0, 6.0) 45",
         "rotate (0,0,1,0) move (4,5,6) turn (1,0,0,0) place2d (7,8) move2d (9,10) turn2d 30"},
        {"UICache", "3 3 True 4", "all 7 (0,0,1) 10 1 0 intersectArray 0 4 2"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(c.answer, Physics(c.method));
        EXPECT_EQ(c.calls, TakeCalls());
    }
}

// A miss (collider 0), a destroyed object and an object that is no collider give a null collider,
// in 3D and 2D alike.
TEST_F(PeripheryFaces, HitsOnNothingDestroyedObjectsOrOtherObjectsHaveNoCollider)
{
    GameObject& other = MakeGameObject("no collider");
    GameObject& gone = MakeGameObject("gone");
    const int32_t goneID = gone.GetInstanceID();
    DestroyObjectNow(&gone);
    for (int32_t id : {0, goneID, other.GetInstanceID(), other.QueryTransform()->GetInstanceID()})
    {
        SCOPED_TRACE(id);
        s_HitCollider = id;
        EXPECT_EQ("True 1.5 null", Physics("ClosestCollider"));
        EXPECT_EQ("null", Physics("CheckCollider2D"));
    }
    s_HitCollider = 0;
}

// One table: a filter's depths and normal angles after the consistency check.
TEST_F(PeripheryFaces, ContactFiltersKeepFiniteOrderedDepthsAndAngles)
{
    struct Case
    {
        const char* minDepth;
        const char* maxDepth;
        const char* minAngle;
        const char* maxAngle;
        const char* expected;
    };
    const Case kCases[] = {
        {"-Infinity", "Infinity", "0", "0", "-3.40282347E+38 3.40282347E+38 0 0 True"},
        {"Infinity", "-Infinity", "10", "20", "-3.40282347E+38 3.40282347E+38 10 20 True"},
        {"NaN", "NaN", "NaN", "NaN", "-3.40282347E+38 3.40282347E+38 0 359.9999 True"},
        {"5", "-2", "400", "-10", "-2 5 0 359.9999 True"},
        {"1", "2", "-10", "400", "1 2 0 359.9999 True"},
        {"0", "0", "90", "45", "0 0 45 90 True"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.expected, Physics("Filter", {c.minDepth, c.maxDepth, c.minAngle, c.maxAngle})) << c.minDepth << " " << c.maxDepth;
}

// The mask overloads build a layer/depth filter over the full depth range with the trigger
// option of the settings; a miss has no collider; the array form writes at most its length and
// the list form takes every hit.
TEST_F(PeripheryFaces, Raycasts2DBuildTheirFiltersAndFillArraysAndLists)
{
    const std::string inf = Joined(INFINITY);
    EXPECT_EQ("True 0|3|5 5 5", Physics("Casts2D"));
    EXPECT_EQ(Joined("ray2d 0 (0,0) (0,3)",
                     inf,
                     "1 1 1 -5 -3.40282e+38 3.40282e+38 ray2d 0 (0,0) (0,1) 5 1 1 1 16 2 3.40282e+38 array2d 0",
                     inf,
                     "list2d 0 9"),
              TakeCalls());
    EXPECT_EQ("4 4 2 4", Physics("Intersections2D"));
    EXPECT_EQ(Joined("intersect 0 (0,0,-10) (0,0,1)", inf, "-5 intersect 0 (0,0,-10) (0,0,1) 3 1 intersectArray 0", inf, "-5 intersectArray 0 6 -5"),
              TakeCalls());
}

// The 2D physics records the engine fills field by field: every class of the 2D table is found,
// and the contact point, the job options and the collision lie where the engine writes them.
TEST_F(PeripheryFaces, Physics2DRecordsLieWhereTheEngineWritesThem)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    for (int32_t slot = 0; slot < kPhysics2DScriptingClassesSlotCount; ++slot)
        EXPECT_NE(nullptr, classes.m_Slots[slot]) << slot;
    struct Field
    {
        const char* name;
        int32_t offset; // after the object header
    };
    struct Case
    {
        Physics2DSlot slot;
        bool valueType;
        int32_t size; // of the value; 0 for a class
        std::vector<Field> fields;
    };
    const Case cases[] = {
        {kPhysics2D_ContactPoint2D,
         true,
         56,
         {{"m_Point", 0},
          {"m_Normal", 8},
          {"m_RelativeVelocity", 16},
          {"m_Separation", 24},
          {"m_NormalImpulse", 28},
          {"m_TangentImpulse", 32},
          {"m_Collider", 36},
          {"m_OtherCollider", 40},
          {"m_Rigidbody", 44},
          {"m_OtherRigidbody", 48},
          {"m_Enabled", 52}}},
        {kPhysics2D_PhysicsJobOptions2D,
         true,
         64,
         {{"m_UseMultithreading", 0}, {"m_UseConsistencySorting", 1}, {"m_InterpolationPosesPerJob", 4}, {"m_IslandSolverContactsPerJob", 60}}},
        {kPhysics2D_Collision2D,
         false,
         0,
         {{"m_Collider", 0},
          {"m_OtherCollider", 4},
          {"m_Rigidbody", 8},
          {"m_OtherRigidbody", 12},
          {"m_RelativeVelocity", 16},
          {"m_Enabled", 24},
          {"m_ContactCount", 28},
          {"m_ReusedContacts", 32},
          {"m_LegacyContacts", 40}}},
    };
    for (const Case& c : cases)
    {
        ScriptingClassPtr klass = classes.Class(c.slot);
        ASSERT_NE(nullptr, klass) << c.slot;
        SCOPED_TRACE(ScriptingClassGetName(klass));
        EXPECT_EQ(c.valueType, ScriptingClassIsValueType(klass));
        if (c.valueType)
        {
            EXPECT_EQ(c.size, ScriptingClassValueSize(klass));
        }
        for (const Field& field : c.fields)
        {
            ScriptingFieldPtr found = ScriptingClassGetField(klass, field.name);
            ASSERT_NE(nullptr, found) << field.name;
            EXPECT_EQ(int32_t(kScriptingObjectHeaderSize) + field.offset, ScriptingFieldGetOffset(found)) << field.name;
        }
    }
}

// The five-argument emit passes the lifetime as both lifetimes, the size on every axis, zero
// rotations in three dimensions (flag 2) and seed 5: at lifetime 0 nothing is emitted.
TEST_F(PeripheryFaces, ParticleEmissionBuildsTheOldStyleRecord)
{
    EXPECT_EQ("128 12 36 48 60 72 84 96 100 104 108 112 124", Periphery("ParticleLayout"));
    Periphery("EmitParticles");
    EXPECT_EQ(Joined("old (1,2,3) (0,4,0) (0.5,0.5,0.5) (0,0,0) (0,0,0) 10 40 5 0 0 2 none",
                     "old (1,2,3) (0,4,0) (0.5,0.5,0.5) (0,0,0) (0,0,0) 10 40 5 2 2 2 emitted",
                     "old (0,0,0) (0,0,0) (0,0,0) (3.14159,0,0) (0,0,0) 0 0 0 5 3 2 emitted count 3 params 6"),
              TakeCalls());
}

// The renderer's meshes land in the caller's own array: a longer one keeps what lies after them,
// a shorter one takes as many as fit.
TEST_F(PeripheryFaces, RendererMeshesFillTheArrayAsFarAsTheyGo)
{
    EXPECT_EQ("2 first second sentinel sentinel|1 first", Periphery("MeshesOfRenderer"));
}

// Registering two callbacks for one id registers it once natively; removing one keeps it;
// removing both unregisters it once. The empty id is refused; enabling initialises once.
TEST_F(PeripheryFaces, PlayerConnectionSubscriptionsRegisterEachIdOnce)
{
    Periphery("ResetConnection");
    EXPECT_EQ("init register|init register|init register unregister|ArgumentException ArgumentException|send 0 try 0 True True",
              Periphery("Subscriptions"));
}

// A wait of no time ends at once without polling; the engine's own side answers nothing, so a
// wait runs out, sending reaches no one and a try to send fails.
TEST_F(PeripheryFaces, PlayerConnectionWaitsRunOutAndSendsFail)
{
    Periphery("ResetConnection");
    EXPECT_EQ("False init register unregister polls 0|False True|False False", Periphery("Waits"));
}

// On the virtual clock, where the date and time stand still while a frame runs, a wait still runs
// out after its milliseconds.
TEST_F(PeripheryFaces, PlayerConnectionWaitsRunOutOnTheVirtualClockToo)
{
    Periphery("ResetConnection");
    HostSetClockKind(HostClockKind::kVirtual);
    const std::string waits = Periphery("Waits");
    HostSetClockKind(HostClockKind::kReal);
    EXPECT_EQ("False init register unregister polls 0|False True|False False", waits);
}

// The engine's connection entries: peers 3 and 5 replay in order to a callback registered after
// them, which then hears later peers; a disconnection removes the first 3. Messages of size 0
// carry null data; a message nobody listens to is logged.
TEST_F(PeripheryFaces, PlayerConnectionEntriesReplayPeersAndDeliverMessages)
{
    Periphery("ResetConnection");
    for (int32_t player : {3, 5})
    {
        ScriptingInvocation connected(CoreEntry(kCore_PlayerConnection_ConnectedCallbackInternal));
        connected.AddInt(player);
        Invoke(connected);
    }
    Periphery("ListenToPeers");
    for (const auto& [slot, player] :
         {std::pair{kCore_PlayerConnection_ConnectedCallbackInternal, 8}, std::pair{kCore_PlayerConnection_DisconnectedCallback, 3}})
    {
        ScriptingInvocation entry(CoreEntry(slot));
        entry.AddInt(player);
        Invoke(entry);
    }
    EXPECT_EQ("connected 3 connected 5 connected 8 disconnected 3", Periphery("Heard"));

    Periphery("ListenToMessages");
    const std::string id = Periphery("MessageId");
    const uint8_t bytes[] = {0xAB, 0x01};
    for (uint64_t size : {0u, 2u})
    {
        ScriptingInvocation message(CoreEntry(kCore_PlayerConnection_MessageCallbackInternal));
        message.AddIntPtr(const_cast<uint8_t*>(bytes));
        message.AddUInt64(size);
        message.AddUInt64(0x100000009ull);
        message.AddString(id.c_str());
        Invoke(message);
    }
    EXPECT_EQ("9 null 9 AB-01", Periphery("Heard"));
    ScopedLogCapture log;
    ScriptingInvocation unheard(CoreEntry(kCore_PlayerConnection_MessageCallbackInternal));
    unheard.AddIntPtr(nullptr);
    unheard.AddUInt64(0);
    unheard.AddUInt64(1);
    unheard.AddString("00000000-0000-0000-0000-0000000000aa");
    Invoke(unheard);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_NE(std::string::npos, log.GetEntries()[0].message.find("00000000-0000-0000-0000-0000000000aa"));
    Periphery("ResetConnection");
}

namespace
{
std::vector<int> PreparedMetadata()
{
    ScriptingInvocation prepare(CoreEntry(kCore_MemoryProfiler_PrepareMetadata));
    ScriptingExceptionPtr exception = nullptr;
    const std::vector<int> bytes = ScriptingByteArrayValues(reinterpret_cast<ScriptingArrayPtr>(prepare.Invoke(&exception)));
    EXPECT_EQ(nullptr, exception);
    return bytes;
}
} // namespace

// Without a listener the blob is empty; content "ab" alone gives its length, its UTF-16 units,
// an empty platform and no screenshot.
TEST_F(PeripheryFaces, SnapshotMetadataIsLengthPrefixedUTF16)
{
    Periphery("StopMetadata");
    EXPECT_EQ(std::vector<int>(), PreparedMetadata());
    Periphery("FillContent", {"ab"});
    EXPECT_EQ((std::vector<int>{2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0}), PreparedMetadata());
    Periphery("FillMetadata", {"", "\xC3\xA9"});
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0xE9, 0, 0, 0, 0, 0}), PreparedMetadata());
    Periphery("StopMetadata");
}

// The snapshot's end reaches its callback once; one it sets meanwhile waits for the next end.
TEST_F(PeripheryFaces, SnapshotFinishedCallbackRunsOnce)
{
    Periphery("Heard");
    Periphery("AwaitSnapshot");
    for (const char* path : {"one.snap", "two.snap", "three.snap"})
    {
        ScriptingInvocation finalize(CoreEntry(kCore_MemoryProfiler_FinalizeSnapshot));
        finalize.AddString(path);
        finalize.AddBoolean(true);
        Invoke(finalize);
    }
    EXPECT_EQ("first one.snap True second two.snap True", Periphery("Heard"));
}

// The reflection-probe events reach their listeners when there are any; the preloading entry
// does nothing.
TEST_F(PeripheryFaces, ReflectionProbeEventsReachTheirListeners)
{
    Periphery("Heard");
    for (bool listen : {false, true})
    {
        ScriptingInvocation listenCall(TestMethod("PeripheryChecks", "ListenToProbes", 1));
        listenCall.AddBoolean(listen);
        Invoke(listenCall);
        ScriptingInvocation changed(CoreEntry(kCore_ReflectionProbe_CallReflectionProbeEvent));
        changed.AddObject(nullptr);
        changed.AddInt(2);
        Invoke(changed);
        ScriptingInvocation set(CoreEntry(kCore_ReflectionProbe_CallSetDefaultReflection));
        set.AddObject(nullptr);
        Invoke(set);
        ScriptingInvocation preload(CoreEntry(kCore_PreloadData_PreloadDataDontStripMe));
        Invoke(preload);
        EXPECT_EQ(listen ? "changed null 2 default null" : "", Periphery("Heard"));
    }
    ScriptingInvocation stop(TestMethod("PeripheryChecks", "ListenToProbes", 1));
    stop.AddBoolean(false);
    Invoke(stop);
}

// Each wrapper's finaliser releases its record once, a zero pointer included (the release does
// nothing for it); the reference instant is 2001-01-01 00:00:00 UTC.
TEST_F(PeripheryFaces, NotificationWrappersReleaseTheirRecordsWhenFinalised)
{
    {
        std::lock_guard<std::mutex> lock(s_ReleaseLock);
        s_Released.clear();
    }
    EXPECT_EQ("631139040000000000 2001-01-01T00:00:00.0000000Z", Periphery("FinaliseNotifications"));
    std::lock_guard<std::mutex> lock(s_ReleaseLock);
    std::vector<std::string> released = s_Released;
    std::sort(released.begin(), released.end());
    EXPECT_EQ((std::vector<std::string>{"local 0", "local 64", "remote 65"}), released);
}

// The engine's session and remote-settings entries reach the listeners in subscription order and
// do nothing without listeners; the updated entry raises its event for either flag; a
// configuration object's entry passes its flag on, and its release runs once.
TEST_F(PeripheryFaces, AnalyticsEntriesReachTheirListenersInOrder)
{
    RegisterPeripheryNatives();
    Periphery("Heard");
    const auto callAll = [] {
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingSessionStateChanged(2, 77, 1500, true, &exception);
        InvokeScriptingRemoteSettingsBeforeFetchFromServer(&exception);
        InvokeScriptingRemoteSettingsUpdateCompleted(true, false, 204, &exception);
        InvokeScriptingRemoteSettingsUpdated(true, &exception);
        InvokeScriptingRemoteSettingsUpdated(false, &exception);
        EXPECT_EQ(nullptr, exception);
    };
    {
        ScopedLogCapture log;
        callAll();
        EXPECT_TRUE(log.GetEntries().empty()) << log.GetEntries()[0].message;
    }
    EXPECT_EQ("", Periphery("Heard"));
    Periphery("ListenToAnalytics");
    callAll();
    EXPECT_EQ("session1 2 77 1500 True session2 2 77 1500 True before1 before2 completed1 True False 204 completed2 True False 204 "
              "updated1 updated2 updated1 updated2",
              Periphery("Heard"));
    Periphery("StopListeningToAnalytics");

    ScriptingObjectPtr settings = InvokeCaller("PeripheryChecks", "ConfigSettings", {});
    ASSERT_NE(nullptr, settings);
    ScriptingInvocation updated(settings,
                                GetVuzadAnalyticsScriptingClasses().Method(kVuzadAnalytics_RemoteConfigSettings_RemoteConfigSettingsUpdated));
    updated.AddBoolean(false);
    Invoke(updated);
    EXPECT_EQ("config False", Periphery("Heard"));
    {
        std::lock_guard<std::mutex> lock(s_ReleaseLock);
        s_Released.clear();
    }
    EXPECT_EQ("0", AnswerText(InvokeCaller("PeripheryChecks", "DestroyTwice", {settings})));
    std::lock_guard<std::mutex> lock(s_ReleaseLock);
    EXPECT_EQ((std::vector<std::string>{"config 85"}), s_Released);
}
