// The managed "Collision" of a collision message, over the physics tests' managed runtime: the
// other party and the relative velocity for each party, normals towards the receiver, a fresh
// object and exact array per message, and with callback reuse one object and one array that grows
// only when a message has more contacts than it holds.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsScriptingCollision.h"
#include "Modules/Physics/PhysicsManagedTestSupport.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "VzTestPaths.h"

using physics_test::ManagerInSlot;

namespace
{
// Each test fills a native collision record by hand, converts it with CreateScriptingCollision and
// reads the managed object's fields straight from its memory. No physics step is run, so the
// expected values follow from the record alone. The manager placed in the slot decides whether
// objects and arrays are reused.
class ScriptingCollision : public testing::Test
{
protected:
    static void SetUpTestSuite() { physics_test::EnsureManagedRuntime(); }

    template<typename T>
    static T Field(ScriptingObjectPtr object, const char* name)
    {
        // The field is found by name on the object's own class and then copied from its offset, so
        // T must have the field's exact size. A wrong name is recorded as a failure and yields a
        // zeroed value instead of a read from a bad address.
        ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(object), name);
        EXPECT_NE(field, nullptr) << name;
        T value{};
        if (field != nullptr)
            std::memcpy(&value, reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), sizeof(T));
        return value;
    }
    // A record of n contacts between two colliders (fake addresses: only their IDs are read).
    static PhysicsCollisionRecord Record(int32_t n)
    {
        PhysicsCollisionRecord record;
        record.events = 4;
        record.relativeVelocity = Vector3f(1, 2, 3);
        record.impulse = Vector3f(0, 5, 0);
        // Contact i lies at x = i, so a test can tell from the point which entry it has read. The
        // colliders are null and therefore give the ID 0.
        for (int32_t i = 0; i < n; ++i)
            record.contacts.push_back(PhysicsContact{nullptr, nullptr, Vector3f(float(i), 0, 0), Vector3f(0, 1, 0), -0.01f});
        return record;
    }
};

// Repeats the managed entry's order and its 36 bytes, since entries are copied into it raw.
struct Contact
{
    Vector3f point, normal;
    int32_t thisID, otherID;
    float separation;
};
} // namespace

TEST_F(ScriptingCollision, EachPartySeesTheOtherAndItsContactsTurnedTowardsIt)
{
    ManagerInSlot slot;
    PhysicsCollisionRecord record = Record(3);
    // The same record is told to both parties, with only the flag changed, so every difference in
    // the result comes from the flip.
    for (uint8_t party : {uint8_t(0), uint8_t(1)})
    {
        record.flipped = party;
        ScriptingObjectPtr collision = CreateScriptingCollision(record);
        ASSERT_NE(collision, nullptr);
        const Vector3f relative = Field<Vector3f>(collision, "m_RelativeVelocity");
        // The record's (1, 2, 3) reaches party 1 as it is and party 0 negated.
        EXPECT_EQ(relative, party == 1 ? Vector3f(1, 2, 3) : Vector3f(-1, -2, -3)) << int(party);
        EXPECT_EQ(Field<Vector3f>(collision, "m_Impulse"), Vector3f(0, 5, 0));
        EXPECT_EQ(Field<int32_t>(collision, "m_ContactCount"), 3);
        // Without reuse the array belongs in the legacy field, and the reused one must be null.
        EXPECT_EQ(Field<ScriptingObjectPtr>(collision, "m_ReusedContacts"), nullptr);
        ScriptingArrayPtr contacts = reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(collision, "m_LegacyContacts"));
        ASSERT_NE(contacts, nullptr);
        EXPECT_EQ(ScriptingArrayGetLength(contacts), 3) << "exactly the contacts";
        Contact second;
        // 36 is the entry's size in bytes, so index 1 reads the second contact, the one at x = 1.
        std::memcpy(&second, ScriptingArrayElementAddress(contacts, 1, 36), sizeof(second));
        EXPECT_EQ(second.point, Vector3f(1, 0, 0));
        // The normals turn the opposite way from the velocity: party 0 gets the record's normal
        // unchanged and party 1 gets it negated.
        EXPECT_EQ(second.normal, party == 1 ? Vector3f(0, -1, 0) : Vector3f(0, 1, 0)) << int(party);
        EXPECT_FLOAT_EQ(second.separation, -0.01f);
    }
    record.flipped = 0;
    EXPECT_NE(CreateScriptingCollision(record), CreateScriptingCollision(record)) << "a fresh object each message";
}

TEST_F(ScriptingCollision, ReusedCallbacksShareOneObjectAndGrowTheArrayOnlyPastIt)
{
    ManagerInSlot slot;
    slot.manager->m_ReuseCollisionCallbacks = true;
    // The cache is static and could still hold an array from an earlier test. Starting without one
    // makes the length of 64 below certain.
    ReleaseReusedScriptingCollision();
    PhysicsCollisionRecord few = Record(3);
    ScriptingObjectPtr first = CreateScriptingCollision(few);
    ScriptingObjectPtr second = CreateScriptingCollision(few);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Field<ScriptingObjectPtr>(first, "m_LegacyContacts"), nullptr);
    ScriptingArrayPtr cached = reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(first, "m_ReusedContacts"));
    ASSERT_NE(cached, nullptr);
    // Three contacts are fewer than the 64 a first array holds at least.
    EXPECT_EQ(ScriptingArrayGetLength(cached), 64);
    PhysicsCollisionRecord many = Record(70);
    ScriptingObjectPtr third = CreateScriptingCollision(many);
    // Growing replaces only the array; the collision object stays the same and is pointed at the
    // new array.
    EXPECT_EQ(third, first);
    ScriptingArrayPtr grown = reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(third, "m_ReusedContacts"));
    // Growth goes to exactly the 70 needed, not to a rounded or doubled size.
    EXPECT_EQ(ScriptingArrayGetLength(grown), 70);
    EXPECT_EQ(Field<int32_t>(third, "m_ContactCount"), 70);
    // fewer again: the 70 entries stay, the count says how many count
    ScriptingObjectPtr fourth = CreateScriptingCollision(few);
    EXPECT_EQ(ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(fourth, "m_ReusedContacts"))), 70);
    EXPECT_EQ(Field<int32_t>(fourth, "m_ContactCount"), 3);
}
