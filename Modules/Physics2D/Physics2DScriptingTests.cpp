// 2D physics and scripts, over the managed runtime this suite starts for itself: the managed
// collision of a contact record for each receiver, with and without reused callbacks, and the
// script faces over the engine's own natives (the body's rotation, the array, list and
// intersection casts and their argument checks).
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <cmath>
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "Modules/Physics2D/Physics2DTestSupport.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScriptingCollision2D.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Scripting/Physics2DScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingLibrary.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "VzTestPaths.h"

namespace
{
// Registered at static initialisation, so the scripting classes are in place without a test asking
// for them.
StaticInitCleanupRegistration s_ScriptingClasses([](void*) { RegisterScriptingLibrary(); }, nullptr, 0);
// The time and delayed-call managers the script-message test puts in the manager table.
StaticInitCleanupRegistration s_PlayerManagerClasses(
    [](void*) {
        // The row is looked up by name and dereferenced at once, so a registration of exactly this
        // name must exist when this runs; the same holds for the next line.
        TimeManager::RegisterClass(*FindClassRegistration("TimeManager"));
        DelayedCallManager::RegisterClass(*FindClassRegistration("DelayedCallManager"));
    },
    nullptr, 1);
// One manager for the whole suite, made in SetUpTestSuite, deleted and set back to null in
// TearDownTestSuite. The tests share it and must leave it as they found it.
MonoManager* s_Mono = nullptr;

// The managed runtime and its assemblies live as long as the suite, while the physics manager, its
// settings and the game objects are new for each test. A setting changed or a body made by one
// test therefore never reaches the next.
class Physics2DScriptingTest : public ::testing::Test
{
protected:
    // The steps depend on one another: the runtime must run before assemblies load, and the
    // assemblies must be loaded before managed classes can be looked up. A failed ASSERT_TRUE
    // leaves this function early with s_Mono still null, which the delete in TearDownTestSuite
    // accepts.
    static void SetUpTestSuite()
    {
        physics2d_test::EnsureMessages();
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        s_Mono = new MonoManager();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        // The two arrays run in parallel, so each name needs its type pushed in the same pass. The
        // test assembly comes last, after the two engine modules.
        for (const char* name : {"VuzadEngine.CoreModule.dll", "VuzadEngine.Physics2DModule.dll", kTestAssembly})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        s_Mono->SetAssemblies(names, types);
        // Lives to the end of the function, so the assembly load and the class building below all
        // run under the capture.
        TestConsoleCapture quiet;
        s_Mono->AwakeFromLoad(kAwakeFromLoadDefault);
        s_Mono->RebuildClassIDToScriptingClass();
        // Released before being built, so that the cached classes come from the assemblies just
        // loaded.
        ReleasePhysics2DScriptingClasses();
        BuildPhysics2DScriptingClasses();
    }
    // Undoes the set-up backwards: the cached classes and the manager go while the runtime is
    // still up, and the runtime shuts down last.
    static void TearDownTestSuite()
    {
        ReleasePhysics2DScriptingClasses();
        delete s_Mono;
        s_Mono = nullptr;
        ShutdownScriptingRuntime();
    }
    void SetUp() override
    {
        // The manager has to be in place before a test makes objects, because
        // TestCollider2D::Reattach builds no shape when it finds no manager or scene.
        SetIPhysics2D(&m_Manager);
        m_Manager.Initialize();
        m_Settings =
            static_cast<Physics2DSettings*>(Object::Produce(nullptr, &Physics2DSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        m_Settings->Reset();
        // The table only points at the settings; the fixture owns them and destroys them in
        // TearDown.
        SetManagerPtrInTable(kPhysics2DSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        // Objects go first, while the manager and its scenes still exist for their bodies and
        // colliders to leave. Only then is the manager cleaned up and taken out of the interface.
        for (GameObject* object : m_Objects)
            DestroyObjectNow(object);
        m_Manager.Cleanup();
        SetIPhysics2D(nullptr);
        // The slot is emptied before the settings are destroyed, so the table never holds a
        // pointer to a dead object.
        SetManagerPtrInTable(kPhysics2DSettingsSlot, nullptr);
        DestroySingleObject(m_Settings);
    }

    GameObject& MakeObject(const char* name, const Vector3f& position)
    {
        const char* names[] = {"Transform", nullptr};
        GameObject& object = CreateGameObjectWithComponents(name, names);
        // Inserted at the front, so TearDown destroys the newest object first. A test must not
        // destroy such an object itself, or TearDown would do it a second time.
        m_Objects.insert(m_Objects.begin(), &object);
        object.QueryTransform()->SetPosition(position);
        return object;
    }
    // A static body with a 2 x 2 box at the object.
    Rigidbody2D& MakeStaticBox(GameObject& object)
    {
        const char* body[] = {"Rigidbody2D", nullptr};
        AddComponents(object, body);
        Rigidbody2D& rigidbody = *object.QueryComponent<Rigidbody2D>();
        // The type is set before the collider is added, so the shape is built on a body that is
        // already static.
        rigidbody.SetBodyType(Rigidbody2D::kStatic);
        AddCollider(object);
        return rigidbody;
    }
    TestCollider2D& AddCollider(GameObject& object)
    {
        const char* names[] = {"TestCollider2D", nullptr};
        AddComponents(object, names);
        TestCollider2D& collider = *object.QueryComponent<TestCollider2D>();
        // These are half extents: the box reaches from -1 to 1 about the object on both axes. The
        // call also rebuilds the shape, replacing the one of default size.
        collider.SetBox(1.0f, 1.0f);
        return collider;
    }

    template<typename T>
    static T Field(ScriptingObjectPtr object, const char* name)
    {
        // Reads the managed field straight from memory, at its offset from the start of the
        // object. T must have the size of the managed field, since nothing here compares them. A
        // missing field fails the test and gives a zeroed value, so the caller carries on without
        // reading a wrong address.
        ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(object), name);
        EXPECT_NE(field, nullptr) << name;
        T value{};
        if (field != nullptr)
            std::memcpy(&value, reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), sizeof(T));
        return value;
    }
    static ScriptingArrayPtr Points(ScriptingObjectPtr collision, const char* name)
    {
        // The field holds a reference, so it is read as an object pointer and then taken as an
        // array; a null field comes back as a null array.
        return reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(collision, name));
    }
    static ScriptingContactPoint2D Point(ScriptingArrayPtr points, int32_t index)
    {
        ScriptingContactPoint2D point;
        // The native struct's size is used as the element stride, so its layout must match the
        // managed struct. The index has to be below the array's length.
        std::memcpy(&point, ScriptingArrayElementAddress(points, index, int32_t(sizeof(point))), sizeof(point));
        return point;
    }
    static std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects = {})
    {
        // The method is found by name and number of arguments, so overloads in the managed class
        // must differ in their argument count.
        ScriptingInvocation invocation(TestMethod("Physics2DBindingCallers", method, int32_t(objects.size())));
        for (ScriptingObjectPtr object : objects)
            invocation.AddObject(object);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = invocation.Invoke(&exception);
        EXPECT_EQ(nullptr, exception) << method;
        // The result is taken as a string, so the managed method must return a string or null.
        // Null becomes "<null>", which keeps it apart from an empty string.
        return result != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(result)).c_str() : "<null>";
    }

    // A record between the colliders of two objects with the entries' point counts.
    ContactPair2D Record(Collider2D& a, Collider2D& b, std::vector<int32_t> pointCounts)
    {
        // The receiver is left for the test to set before converting. There may be at most
        // kMaxEntries counts, and each count must fit the entry's point arrays.
        ContactPair2D record;
        record.m_ColliderA = &a;
        record.m_ColliderB = &b;
        record.m_Enabled = true;
        record.m_EntryCount = int32_t(pointCounts.size());
        for (size_t e = 0; e < pointCounts.size(); ++e)
        {
            ContactPairEntry2D& entry = record.m_Entries[e];
            entry.m_PointCount = pointCounts[e];
            entry.m_Normal = b2Vector(0.0f, 1.0f);
            for (int32_t i = 0; i < entry.m_PointCount; ++i)
            {
                // The position says where a point came from: x is the entry and y the point within
                // it. Counts {2, 1} give (0, 0), (0, 1) and (1, 0).
                entry.m_Points[i] = b2Vector(float(e), float(i));
                // Every point has the same velocity, so the expected relative velocity does not
                // depend on which point it is taken from.
                entry.m_RelativeVelocities[i] = b2Vector(2.0f, -3.0f);
                entry.m_Separations[i] = -0.01f;
                entry.m_NormalImpulses[i] = 4.0f;
            }
        }
        return record;
    }

    PhysicsManager2D m_Manager{kMemPhysics2D};
    Physics2DSettings* m_Settings = nullptr;
    // Newest first, see MakeObject.
    std::vector<GameObject*> m_Objects;
};

TEST_F(Physics2DScriptingTest, EachColliderSeesTheOtherFirstWithTheBsNormalsAndVelocitiesNegated)
{
    // The boxes span -1 to 1 and 4 to 6 along x, so they never touch. No step is simulated either:
    // the contact exists only in the handmade record.
    Collider2D& a = AddCollider(MakeObject("A", Vector3f(0.0f, 0.0f, 0.0f)));
    Collider2D& b = AddCollider(MakeObject("B", Vector3f(5.0f, 0.0f, 0.0f)));
    ContactPair2D record = Record(a, b, {2, 1});
    // The same record is converted for both sides and only its receiver changes, so any difference
    // in the result comes from the receiver.
    for (const bool toB : {false, true})
    {
        SCOPED_TRACE(toB);
        record.m_Receiver = toB ? &b : &a;
        ScriptingObjectPtr collision = m_Manager.ConvertCollision2DToManaged(&record);
        ASSERT_NE(nullptr, collision);
        // m_Collider is the collider that was hit and m_OtherCollider the receiver's own. With B
        // receiving, the first is A and the second B.
        EXPECT_EQ((toB ? a : b).GetInstanceID(), Field<int32_t>(collision, "m_Collider"));
        EXPECT_EQ((toB ? b : a).GetInstanceID(), Field<int32_t>(collision, "m_OtherCollider"));
        EXPECT_EQ(3, Field<int32_t>(collision, "m_ContactCount"));
        EXPECT_EQ(1, Field<int32_t>(collision, "m_Enabled"));
        // The record is kept from A's side. For B the normal (0, 1) becomes (0, -1) and the
        // velocity (2, -3) becomes (-2, 3).
        const float sign = toB ? -1.0f : 1.0f;
        EXPECT_EQ(Vector2f(2.0f * sign, -3.0f * sign), Field<Vector2f>(collision, "m_RelativeVelocity"));
        // Without reuse the points go into m_LegacyContacts and this field stays null; with reuse
        // it is the other way round.
        EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(collision, "m_ReusedContacts"));
        ScriptingArrayPtr points = Points(collision, "m_LegacyContacts");
        ASSERT_NE(nullptr, points);
        ASSERT_EQ(3, ScriptingArrayGetLength(points));
        // Entries are laid end to end: the first fills indices 0 and 1, so index 2 is point 0 of
        // the second entry, at (1, 0). The position is the same for both receivers, as only
        // directions are negated.
        const ScriptingContactPoint2D last = Point(points, 2);
        EXPECT_EQ(Vector2f(1.0f, 0.0f), last.point);
        EXPECT_EQ(Vector2f(0.0f, sign), last.normal);
        EXPECT_EQ(4.0f, last.normalImpulse);
        EXPECT_EQ((toB ? a : b).GetInstanceID(), last.collider);
    }
    // No entries: no points and no velocity.
    ContactPair2D empty = Record(a, b, {});
    empty.m_Receiver = &a;
    ScriptingObjectPtr collision = m_Manager.ConvertCollision2DToManaged(&empty);
    ASSERT_NE(nullptr, collision);
    EXPECT_EQ(0, Field<int32_t>(collision, "m_ContactCount"));
    EXPECT_EQ(Vector2f(0.0f, 0.0f), Field<Vector2f>(collision, "m_RelativeVelocity"));
    EXPECT_EQ(0, ScriptingArrayGetLength(Points(collision, "m_LegacyContacts")));
}

TEST_F(Physics2DScriptingTest, ReusedCallbacksHandEveryMessageTheSameObjectAndAPointArrayOfAtLeast128)
{
    // Has to be set before the first conversion. The settings belong to this test alone, so it
    // needs no setting back.
    m_Settings->m_ReuseCollisionCallbacks = true;
    Collider2D& a = AddCollider(MakeObject("A", Vector3f(0.0f, 0.0f, 0.0f)));
    Collider2D& b = AddCollider(MakeObject("B", Vector3f(5.0f, 0.0f, 0.0f)));
    ContactPair2D three = Record(a, b, {2, 1});
    three.m_Receiver = &a;
    ScriptingObjectPtr first = m_Manager.ConvertCollision2DToManaged(&three);
    ASSERT_NE(nullptr, first);
    ScriptingArrayPtr shared = Points(first, "m_ReusedContacts");
    ASSERT_NE(nullptr, shared);
    // The array's length says nothing about the contact: only the first m_ContactCount elements,
    // here 3 of 128, belong to it.
    EXPECT_EQ(128, ScriptingArrayGetLength(shared));
    EXPECT_EQ(3, Field<int32_t>(first, "m_ContactCount"));
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(first, "m_LegacyContacts"));

    // The fullest record a pair can hold still fits.
    ContactPair2D full = Record(a, b, std::vector<int32_t>(ContactPair2D::kMaxEntries, 2));
    // Two points in every entry make 64, half of what the shared array holds, so it need not grow.
    full.m_Receiver = &b;
    ScriptingObjectPtr second = m_Manager.ConvertCollision2DToManaged(&full);
    // Both pointers name one object, so from here first shows the second record's data. That is
    // why its fields were checked before this conversion.
    EXPECT_EQ(first, second);
    EXPECT_EQ(shared, Points(second, "m_ReusedContacts"));
    EXPECT_EQ(64, Field<int32_t>(second, "m_ContactCount"));
    EXPECT_EQ(a.GetInstanceID(), Field<int32_t>(second, "m_Collider"));
    // Index 63 is the last point in use, and B receives, so its normal is negated.
    EXPECT_EQ(Vector2f(0.0f, -1.0f), Point(shared, 63).normal);

    // Let go before scripting unloads: a new object next time.
    m_Manager.ReleaseScriptingObjects();
    ScriptingObjectPtr third = m_Manager.ConvertCollision2DToManaged(&three);
    // Checks that a usable object and array are there again, not that their addresses differ from
    // the earlier ones.
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(128, ScriptingArrayGetLength(Points(third, "m_ReusedContacts")));
}

TEST_F(Physics2DScriptingTest, TheScriptFacesReachTheEnginesQueriesAndBodies)
{
    GameObject& object = MakeObject("Body", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rigidbody = MakeStaticBox(object);
    // The pose is set on the engine body in radians (90 degrees is about 1.5708) and the test
    // leaves the Transform alone, so the "90" below must come from the body.
    rigidbody.GetBody()->SetPose(b2Vector(0.0f, 0.0f), 90.0f * 0.017453292f);
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(&rigidbody);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ("90", Call("Rotation", {wrapper}));

    // The box reaches from -1 to 1: a ray from x = -5 hits it 4 along.
    EXPECT_EQ("results 0 1 4", Call("ArrayCasts"));
    EXPECT_EQ("0 1 10", Call("Intersections"));
    EXPECT_EQ("1 1 True 4 8 9", Call("ListCast"));

    // Without an engine body the Transform's angle about z.
    object.Deactivate(0);
    // A quaternion about z holds the sine and cosine of half the angle, so 30 degrees needs those
    // of 15.
    const float half = 0.5f * 30.0f * 0.017453292f;
    object.QueryTransform()->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    // The wrapper is the same as before, but the answer is now the Transform's 30 and no longer
    // the body's 90.
    EXPECT_EQ("30", Call("Rotation", {wrapper}));
}

// A hit array or a list's new backing array that cannot be had (as when memory cannot be had)
// raises the managed out-of-memory error; the next cast answers as before.
TEST_F(Physics2DScriptingTest, AResultArrayThatCannotBeHadRaisesOutOfMemory)
{
    MakeStaticBox(MakeObject("Body", Vector3f(0.0f, 0.0f, 0.0f)));
    const struct
    {
        // How many array creations in a row fail. With 1 the first cast raises and the second
        // still answers; with 2 both raise.
        int32_t failing;
        const char* answer;
    } kCases[] = {{0, "1 1"}, {1, "System.OutOfMemoryException 1"}, {2, "System.OutOfMemoryException System.OutOfMemoryException"}};
    for (const auto& c : kCases)
        EXPECT_EQ(c.answer, WithFailingArrays(c.failing, [] { return Call("ArraysOrFailures"); })) << c.failing;
}

// A contact filter whose flag byte is neither 0 nor 1 reaches the query with the flag exactly true
// (under the undefined-behaviour sanitizer, a bool of another value ends the test).
TEST_F(Physics2DScriptingTest, AFilterFlagByteReachesTheQueryAsAFlag)
{
    // Gives the cast one box to hit, hence the single result expected.
    MakeStaticBox(MakeObject("Body", Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ("1", Call("CastWithAFlagByte"));
}
}

namespace
{
// Scripts on both objects of a resting pair receive the collision messages with the managed
// collision the manager builds: the other collider first.
TEST_F(Physics2DScriptingTest, ScriptsReceiveTheCollisionMessagesWithTheOtherColliderFirst)
{
    ScopedTestPlayerManagers managers;
    // Pulls the box down onto the floor, so the pair stays in contact from one step to the next.
    m_Manager.SetGravity(Vector2f(0.0f, -10.0f));
    std::vector<InstanceID> scripts;
    const auto addScript = [&](GameObject& object) {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(nullptr, &MonoBehaviour::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // The behaviour joins its object first, then gets its script, and wakes last, so that
        // waking finds both.
        object.AddComponentInternal(*behaviour);
        MonoScript* script = CreateMonoScriptForClass(TestClass("Collision2DReceiver"));
        // The script objects are not in m_Objects, so TearDown would not destroy them; their ids
        // are kept for the loop at the end.
        scripts.push_back(script->GetInstanceID());
        behaviour->GetScriptReference().SetScript(*behaviour, script->GetInstanceID());
        behaviour->AwakeFromLoad(kAwakeFromLoadDefault);
    };
    GameObject& floor = MakeObject("Floor", Vector3f(0.0f, 0.0f, 0.0f));
    const char* body[] = {"Rigidbody2D", nullptr};
    AddComponents(floor, body);
    floor.QueryComponent<Rigidbody2D>()->SetBodyType(Rigidbody2D::kStatic);
    TestCollider2D& floorShape = AddCollider(floor);
    // The floor's top lies at 0.5, and so does the underside of the box (centre 1, half height
    // 0.5). The two touch from the start, so the first step can already report the enter.
    floorShape.SetBox(5.0f, 0.5f);
    GameObject& box = MakeObject("Box", Vector3f(0.0f, 1.0f, 0.0f));
    AddComponents(box, body);
    TestCollider2D& boxShape = AddCollider(box);
    boxShape.SetBox(0.5f, 0.5f);
    addScript(floor);
    addScript(box);
    const auto take = [] {
        return ScriptingStringToCoreString(ScriptingInvocation(TestMethod("Collision2DReceiver", "Take")).InvokeString(nullptr));
    };
    take();

    ASSERT_TRUE(m_Manager.Simulate(m_Manager.GetPhysicsScene(0), 0.02f));
    const std::string floorID = std::to_string(floorShape.GetInstanceID());
    const std::string boxID = std::to_string(boxShape.GetInstanceID());
    // Taken once and kept, because both receivers' messages are looked for in the same text.
    const std::string log = take().c_str();
    // The floor's script hears of the box's collider, the box's of the floor's.
    EXPECT_NE(std::string::npos, log.find("enter 2 " + boxID + " " + floorID + ";")) << log;
    EXPECT_NE(std::string::npos, log.find("enter 2 " + floorID + " " + boxID + ";")) << log;
    // The pair already touched in the first step, so this one reports stay in place of enter.
    ASSERT_TRUE(m_Manager.Simulate(m_Manager.GetPhysicsScene(0), 0.02f));
    EXPECT_NE(std::string::npos, std::string(take().c_str()).find("stay 2 " + floorID + " " + boxID + ";"));

    // Destroyed by id through the object registry, so no script pointer is held across the
    // simulation.
    for (InstanceID id : scripts)
        DestroyObjectNow(FindRegisteredObject(id));
}
}
