// The registration rule of behaviours: registered exactly while enabled and active in the
// hierarchy, through AwakeFromLoad, SetEnabled and Deactivate; the class record and the transfer.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Joins the update manager (queue 0) and records every manager call with the registered flag
// as it was at the call.
class TestToggleBehaviour : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(TestToggleBehaviour, Behaviour)
    explicit TestToggleBehaviour(MemLabelId label)
        : Behaviour(label)
    {
    }

    void AddToManager() override
    {
        // The text captures the flag during the call, so a later change of the flag can't hide a
        // wrong order of writing and calling.
        calls.push_back(IsRegistered() ? "add(registered)" : "add(unregistered)");
        GetBehaviourManager().Register(node, 0);
    }
    void RemoveFromManager() override
    {
        calls.push_back(IsRegistered() ? "remove(registered)" : "remove(unregistered)");
        // Unlink does nothing for a node in no list, so this is harmless when the behaviour was
        // never linked.
        node.Unlink();
    }
    void Update() override { ++updates; }

    ManagerListNode node{this};
    std::vector<std::string> calls;
    int updates = 0;
};
VZ_DEFINE_OBJECT_CLASS(TestToggleBehaviour)

void TestToggleBehaviour::RegisterClass(const ClassRegistration& row)
{
    // The false marks the class as concrete, so Object::Produce can create it; Behaviour passes
    // true here and Produce returns null for it.
    RegisterClassType(MakeObjectClassRegistration<TestToggleBehaviour>(row, false));
}

StaticInitCleanupRegistration s_Registration(
    [](void*) {
        TestToggleBehaviour::RegisterClass({"Tests", "TestToggleBehaviour", 1999000201, ""});
    },
    nullptr, 1);

typedef std::vector<std::string> Calls;

// Adds behaviours that were created without a game object to the scene fixture. No component list
// owns them, so the fixture remembers them and destroys them itself.
class BehaviourTest : public SceneGraphTest
{
protected:
    TestToggleBehaviour& NewBehaviour()
    {
        TestToggleBehaviour* behaviour = static_cast<TestToggleBehaviour*>(
            Object::Produce(nullptr, &TestToggleBehaviour::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // The ID is kept instead of the pointer because a test may destroy the behaviour first;
        // the lookup in TearDown then yields null, where a pointer would dangle.
        m_Detached.push_back(behaviour->GetInstanceID());
        return *behaviour;
    }
    void TearDown() override
    {
        for (InstanceID id : m_Detached)
        {
            // Those in no game object's list; the others go with their game object.
            Behaviour* behaviour = static_cast<Behaviour*>(InstanceIDToObjectNoRead(id, true));
            // A behaviour filled by a transfer can point at a game object that doesn't list it.
            // Testing the pointer alone would leave that one undestroyed; the index -1 catches it.
            if (behaviour != nullptr && (behaviour->GetGameObject() == nullptr || behaviour->GetGameObject()->GetComponentIndex(behaviour) == -1))
                DestroySingleObject(behaviour);
        }
        // The base tear-down comes last because the loop above still asks game objects for their
        // component index.
        SceneGraphTest::TearDown();
    }

    std::vector<InstanceID> m_Detached;
};

TEST_F(BehaviourTest, TheClassIsAnAbstractCoreBehaviour)
{
    const ClassType& type = Behaviour::GetClassTypeStatic();
    EXPECT_STREQ("Behaviour", type.className);
    EXPECT_STREQ("Core", type.module);
    EXPECT_TRUE(type.isAbstract);
    EXPECT_TRUE(type.IsDerivedFrom(Vuzad::Component::GetClassTypeStatic()));
    EXPECT_EQ(&type, GetTypeManager().FindByName("Behaviour"));
    // An abstract type has a class record that can be found by name, yet producing an instance of
    // it gives null.
    EXPECT_EQ(nullptr, Object::Produce(nullptr, &type, kInstanceIDNone, kMemBaseObject, kCreateDefault));

    TestToggleBehaviour& behaviour = NewBehaviour();
    EXPECT_TRUE(behaviour.IsBehaviour());
    EXPECT_TRUE(behaviour.Is<Behaviour>());
    EXPECT_TRUE(behaviour.GetEnabled());
    // Enabled alone is not enough: this behaviour has no game object, so nothing has registered
    // it.
    EXPECT_FALSE(behaviour.IsRegistered());
}

TEST_F(BehaviourTest, ClassInitialisationCreatedTheThreeManagers)
{
    BaseBehaviourManager* managers[] = {&GetBehaviourManager(), &GetFixedBehaviourManager(), &GetLateBehaviourManager()};
    EXPECT_NE(nullptr, managers[0]);
    // Three managers form three pairs and each pair is compared, so two accessors that return the
    // same object fail here.
    EXPECT_NE(managers[0], managers[1]);
    EXPECT_NE(managers[1], managers[2]);
    EXPECT_NE(managers[0], managers[2]);
}

TEST_F(BehaviourTest, AddingToAnActiveGameObjectRegistersWithTheFlagWrittenFirst)
{
    GameObject& gameObject = NewGameObject("Active");
    TestToggleBehaviour& behaviour = AddComponent<TestToggleBehaviour>(gameObject);
    // One entry proves two things: adding the component registered it exactly once, and the flag
    // was already set inside AddToManager.
    EXPECT_EQ(Calls({"add(registered)"}), behaviour.calls);
    EXPECT_TRUE(behaviour.IsRegistered());
    EXPECT_TRUE(behaviour.node.IsInList());

    GetBehaviourManager().Update();
    EXPECT_EQ(1, behaviour.updates);

    behaviour.SetEnabled(false);
    EXPECT_EQ(Calls({"add(registered)", "remove(unregistered)"}), behaviour.calls);
    EXPECT_FALSE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsRegistered());
    // The second pass must leave the count at 1, which shows that the node really left the list
    // and not just that the flag was cleared.
    GetBehaviourManager().Update();
    EXPECT_EQ(1, behaviour.updates);
}

TEST_F(BehaviourTest, SettingTheCurrentValueAgainCallsNoManagerOperation)
{
    struct Case
    {
        bool activeGameObject;
        bool enabled;
    };
    // With an active game object, {true, true} records one add and {true, false} an add and a
    // remove. Both inactive cases record nothing.
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}})
    {
        SCOPED_TRACE(std::string("active ") + (c.activeGameObject ? "yes" : "no") + ", enabled " + (c.enabled ? "yes" : "no"));
        GameObject& gameObject = NewGameObject("Toggled", c.activeGameObject);
        TestToggleBehaviour& behaviour = AddComponent<TestToggleBehaviour>(gameObject);
        behaviour.SetEnabled(c.enabled);
        // The snapshot is taken after the first SetEnabled, since that call may make a real
        // change: a behaviour starts enabled, so setting false removes it. Only the second,
        // repeated call is under test.
        const Calls before = behaviour.calls;
        const bool registered = behaviour.IsRegistered();
        behaviour.SetEnabled(c.enabled);
        EXPECT_EQ(before, behaviour.calls);
        EXPECT_EQ(registered, behaviour.IsRegistered());
        EXPECT_EQ(c.activeGameObject && c.enabled, registered);
    }
}

TEST_F(BehaviourTest, AnInactiveGameObjectKeepsTheBehaviourUnregisteredUntilActivated)
{
    GameObject& gameObject = NewGameObject("Inactive", false);
    TestToggleBehaviour& behaviour = AddComponent<TestToggleBehaviour>(gameObject);
    // Switching off and on makes two real changes of the enabled byte, so the sync runs twice with
    // active false and must return both times because the registered flag is 0.
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_TRUE(behaviour.calls.empty());
    EXPECT_FALSE(behaviour.IsRegistered());

    gameObject.Activate();
    EXPECT_EQ(Calls({"add(registered)"}), behaviour.calls);
    EXPECT_TRUE(behaviour.IsRegistered());

    // Deactivation removes the behaviour from its manager but doesn't touch the enabled byte, so a
    // later activation could register it again.
    gameObject.Deactivate(0);
    EXPECT_EQ(Calls({"add(registered)", "remove(unregistered)"}), behaviour.calls);
    EXPECT_FALSE(behaviour.IsRegistered());
    EXPECT_FALSE(behaviour.node.IsInList());
}

TEST_F(BehaviourTest, DeactivatingAParentUnregistersAndReactivatingRegistersAgain)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewChild(parent, "Child");
    TestToggleBehaviour& behaviour = AddComponent<TestToggleBehaviour>(child);
    // Only the parent is switched off; the child's behaviour has to follow because activity is
    // judged through the hierarchy.
    parent.SetActive(false);
    EXPECT_FALSE(behaviour.IsRegistered());
    // A disabled behaviour stays unregistered through activation.
    behaviour.SetEnabled(false);
    // Enabled and registered are both 0 at this point, so the sync returns early and the behaviour
    // stays out until SetEnabled(true) below.
    parent.SetActive(true);
    EXPECT_FALSE(behaviour.IsRegistered());
    behaviour.SetEnabled(true);
    EXPECT_TRUE(behaviour.IsRegistered());
    // Three entries for five steps: disabling under an inactive parent and reactivating while
    // disabled each add none.
    EXPECT_EQ(Calls({"add(registered)", "remove(unregistered)", "add(registered)"}), behaviour.calls);
}

TEST_F(BehaviourTest, DeactivateOfAnUnregisteredBehaviourDoesNothing)
{
    TestToggleBehaviour& behaviour = NewBehaviour();
    // The guard on the registered flag returns before RemoveFromManager, so the call list stays
    // empty.
    behaviour.Deactivate(0);
    EXPECT_TRUE(behaviour.calls.empty());
}

TEST_F(BehaviourTest, WithoutAGameObjectTheHierarchyCountsAsInactive)
{
    TestToggleBehaviour& behaviour = NewBehaviour();
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    // Waking with a null game object must count as inactive instead of following the pointer.
    behaviour.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_TRUE(behaviour.calls.empty());
    EXPECT_FALSE(behaviour.IsRegistered());
}

TEST_F(BehaviourTest, SyncManagerRegistrationFollowsEnabledWhileActive)
{
    TestToggleBehaviour& behaviour = NewBehaviour();
    // The active state is passed in directly, so the rule can be tested without a game object. The
    // second call of each pair finds the flag already right and must record nothing.
    behaviour.SyncManagerRegistration(true);
    behaviour.SyncManagerRegistration(true);
    EXPECT_EQ(Calls({"add(registered)"}), behaviour.calls);
    behaviour.SyncManagerRegistration(false);
    behaviour.SyncManagerRegistration(false);
    EXPECT_EQ(Calls({"add(registered)", "remove(unregistered)"}), behaviour.calls);
    EXPECT_FALSE(behaviour.node.IsInList());
}

// ------------------------------------------------------------------------------------------
// Transfer

TEST_F(BehaviourTest, TheEnabledByteFollowsTheComponentFieldsAndIsAligned)
{
    TestToggleBehaviour& behaviour = AddComponent<TestToggleBehaviour>(NewGameObject("Stored"));
    FieldTransfer fields(false);
    behaviour.Transfer(fields);
    // The order is part of the stored layout: base class fields first, then the enabled byte, then
    // the alignment.
    EXPECT_EQ(Calls({"m_GameObject", "m_Enabled", "<align>"}), fields.visited);
    EXPECT_EQ(0x101, fields.meta["m_Enabled"]);

    TypeTree tree;
    {
        TypeTreeGenerator generator(tree, kNoTransferInstructionFlags);
        behaviour.VirtualRedirectTransfer(generator);
    }
    EXPECT_STREQ("Base", tree.Root().Name());
    // The children start at m_GameObject, so one Next reaches m_Enabled.
    TypeTreeIterator enabled = tree.Root().Children().Next();
    ASSERT_FALSE(enabled.IsNull());
    EXPECT_STREQ("m_Enabled", enabled.Name());
    EXPECT_STREQ("UInt8", enabled.Type());
    // The mask demands both bits of 0x101 and ignores others that the node may carry.
    EXPECT_EQ(0x101u, enabled.GetNode().m_MetaFlag & 0x101u);
}

TEST_F(BehaviourTest, BinaryRoundTripMovesOneByteAndDoesNotRegister)
{
    TestToggleBehaviour& saved = AddComponent<TestToggleBehaviour>(NewGameObject("Saved"));
    saved.SetEnabled(false);
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    {
        BinaryWriteTransfer write(kNoTransferInstructionFlags);
        write.GetCachedWriter().Open(&sink);
        saved.VirtualRedirectTransfer(write);
        // The writer is closed before the sink is measured and read back.
        write.GetCachedWriter().Close();
    }
    // The game object reference, the byte, the alignment.
    EXPECT_EQ(12u + 1 + 3, sink.GetLength());

    TestToggleBehaviour& loaded = NewBehaviour();
    {
        MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
        BinaryReadTransfer read(kNoTransferInstructionFlags, loaded.GetMemoryLabel());
        read.GetCachedReader().Open(&source, 0, sink.GetLength());
        loaded.VirtualRedirectTransfer(read);
        read.GetCachedReader().Close();
    }
    // A new behaviour starts enabled, so false can only have come from the stored byte.
    EXPECT_FALSE(loaded.GetEnabled());
    EXPECT_EQ(saved.GetGameObject(), loaded.GetGameObject());
    // The transfer writes the enabled byte directly and not through SetEnabled, so reading alone
    // calls no manager; registration waits for AwakeFromLoad.
    EXPECT_TRUE(loaded.calls.empty());
}

TEST_F(BehaviourTest, TheTolerantReadTakesTheStoredByteConvertsOtherTypesAndKeepsAnAbsentValue)
{
    serialize_test::RegisterConversionsForTests();
    TestToggleBehaviour& saved = AddComponent<TestToggleBehaviour>(NewGameObject("Saved"));
    // The stored byte is 0 while a new behaviour holds 1. In the table below, false therefore
    // means that the stored value was taken and true that the initial one was kept.
    saved.SetEnabled(false);
    const struct
    {
        const char* storedName;
        const char* storedType;
        bool enabled;
    } cases[] = {
        {"m_Enabled", "UInt8", false},
        {"m_Enabled", "bool", false},
        {"m_Enabled", "SInt8", false},
        {"m_Enabled", "float", true}, // no conversion: the value stays
        {"m_Active", "UInt8", true},  // not stored: the value stays
    };
    for (const auto& c : cases)
    {
        // Each case stores the object afresh, because the renaming below edits the tree of the
        // stored form and would otherwise carry over into the next case.
        serialize_test::StoredForm form = serialize_test::StoreObject(saved);
        const TypeTreeIterator enabled = serialize_test::Find(form.tree, {"m_Enabled"});
        // Only the description of the field changes, not the stored bytes. Renamed to m_Active,
        // the byte is still there but no longer matches the name that Transfer asks for.
        enabled.SetFieldName(c.storedName);
        enabled.SetTypeName(c.storedType);
        TestToggleBehaviour& loaded = NewBehaviour();
        serialize_test::ReadObjectTolerantly(form, loaded);
        EXPECT_EQ(c.enabled, loaded.GetEnabled()) << c.storedName << " " << c.storedType;
        // The game object reference must arrive in every case, including those where the enabled
        // byte is passed over.
        EXPECT_EQ(saved.GetGameObject(), loaded.GetGameObject());
        EXPECT_TRUE(loaded.calls.empty());
    }
}
}
