// The animation module's foundations: dependent lists, the motion base's user links, the human
// trait tables.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationDependentList.h"
#include "Modules/Animation/HumanTrait.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// Stands for an Animator: links itself into a clip's user list and records the clip messages.
class MotionUserRecorder : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(MotionUserRecorder, NamedObject)
    explicit MotionUserRecorder(MemLabelId label)
        : NamedObject(label)
        , users(this)
    {
    }
    // One handler is registered for both messages, each under its own parameter type, so the
    // handler has to work out from the index which message arrived.
    static void InitializeClass()
    {
        for (const MessageIdentifier* message : {&kDidDeleteMotion, &kDidModifyMotion})
            GetMessageHandler().RegisterMessageCallback(
                GetClassTypeStatic(),
                *message,
                [](Object* receiver, int32_t index, MessageData& data) {
                    MotionUserRecorder& self = *static_cast<MotionUserRecorder*>(receiver);
                    self.received.push_back(GetMessageByIndex(index).messageName);
                    // Only the pointer is stored. The deletion test compares it after the clip has
                    // been destroyed, so a recorded value is good for comparing addresses and must
                    // not be dereferenced.
                    self.data.push_back(data.GetData<Object*>());
                },
                message->parameterType);
    }

    // Built with this recorder as its owner. A test links it with clip->AddUser(recorder->users),
    // and clearing it ends the link from the user's side.
    UserList users;
    std::vector<std::string> received;
    std::vector<Object*> data;
};
VZ_DEFINE_OBJECT_CLASS(MotionUserRecorder)

void MotionUserRecorder::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<MotionUserRecorder>(row, false);
    // The hook has to be in the registration before RegisterClassType receives it, since it is
    // what connects the two motion messages to this class.
    registration.initializeClass = &MotionUserRecorder::InitializeClass;
    RegisterClassType(registration);
}

namespace
{
StaticInitCleanupRegistration s_Registration(
    [](void*) {
        MotionUserRecorder::RegisterClass({"Tests", "MotionUserRecorder", 1999016901, ""});
    },
    nullptr, 1);

// A listener for the list tests. It hands its own address to the entry as user data, so it must
// stay at the same place in memory while attached.
struct Dependant
{
    AnimationDependentEntry entry;
    std::vector<uint32_t> messages;
    // Set to detach this dependant's own entry when it is called.
    bool detachOnCall = false;

    static void Callback(void* userData, uint32_t message)
    {
        Dependant& self = *static_cast<Dependant*>(userData);
        // Recorded before the detach below, so the call in which a dependant removes itself still
        // counts as received.
        self.messages.push_back(message);
        if (self.detachOnCall)
            self.entry.Detach();
    }
    // Assigning over the member is also how an attached entry is attached again or moved to
    // another list. The list refers to the member itself, not to the temporary: the first test
    // finds &first.entry in list[0].
    void Attach(AnimationDependentList& list) { entry = AnimationDependentEntry(&list, this, &Callback); }
};
}

TEST(AnimationDependentList, ACallbackThatDetachesItselfDuringNotifyDoesNotStopTheOthers)
{
    AnimationDependentList list;
    Dependant first, second, third;
    first.Attach(list);
    second.Attach(list);
    third.Attach(list);
    // The middle entry is the telling one: if its removal closed the gap at once during the walk,
    // third would slide into the slot just visited and be skipped.
    second.detachOnCall = true;

    list.Notify(kAnimationDependentDataReleased);

    // The braces make a vector with one element of value 0, so each check covers both which
    // message came and that it came exactly once.
    EXPECT_EQ(std::vector<uint32_t>{0}, first.messages);
    EXPECT_EQ(std::vector<uint32_t>{0}, second.messages);
    EXPECT_EQ(std::vector<uint32_t>{0}, third.messages);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(&first.entry, list[0]);
    EXPECT_EQ(&third.entry, list[1]) << "the order of the others is kept";
}

TEST(AnimationDependentList, ReattachingWithTheSameUserDataAddsNoDuplicateAndAnotherListMovesTheEntry)
{
    AnimationDependentList list, other;
    Dependant dependant;
    dependant.Attach(list);
    // The same list and user data again: the count stays at 1.
    dependant.Attach(list);
    EXPECT_EQ(1u, list.size());

    // The entry belongs to one list at a time, so joining the second takes it out of the first:
    // sizes go from 1 and 0 to 0 and 1.
    dependant.Attach(other);
    EXPECT_EQ(0u, list.size());
    EXPECT_EQ(1u, other.size());
    EXPECT_EQ(&other, dependant.entry.GetList());
}

TEST(AnimationDependentList, AfterTeardownOldEntriesReportNoListAndDetachDoesNothing)
{
    AnimationDependentList list;
    Dependant first, second;
    first.Attach(list);
    second.Attach(list);

    // Each entry is called with message 2 and then loses its list, user data and callback. The
    // entries live in the dependants and outlast their membership, which is why they can still be
    // questioned below.
    list.NotifyDestroyedAndClear();

    EXPECT_EQ(0u, list.size());
    for (Dependant* d : {&first, &second})
    {
        EXPECT_EQ(std::vector<uint32_t>{2}, d->messages);
        EXPECT_EQ(nullptr, d->entry.GetList());
        EXPECT_EQ(nullptr, d->entry.GetUserData());
        EXPECT_EQ(nullptr, d->entry.GetCallback());
        // A dependant may detach late, when its list has already let go of it. With no list set,
        // this has to leave everything as it is.
        d->entry.Detach();
    }
    EXPECT_EQ(0u, list.size());
    // Nobody is attached any more, so first still holds just the 2 from the teardown.
    list.Notify(0);
    EXPECT_EQ(std::vector<uint32_t>{2}, first.messages);
}

class MotionBase : public testing::Test
{
protected:
    // Runs once, before the first test of the suite creates its objects.
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }
};

TEST_F(MotionBase, DestroyingAClipAUserHoldsSendsOnDidDeleteMotionOnceAndClearsTheUserList)
{
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    MotionUserRecorder* animator = serialize_test::Create<MotionUserRecorder>();
    MotionUserRecorder* controller = serialize_test::Create<MotionUserRecorder>();
    clip->AddUser(animator->users);
    clip->AddUser(animator->users);
    clip->AddUser(controller->users);
    Dependant dependant;
    // Dependants are a separate channel from users: they get a number through a plain callback,
    // while users get a named message. Destroying the clip has to reach both.
    dependant.Attach(clip->GetDependentList());
    ASSERT_EQ(2u, clip->GetUserList().size()) << "a second link of the same user is not doubled";

    DestroySingleObject(clip);

    for (MotionUserRecorder* user : {animator, controller})
    {
        EXPECT_EQ(std::vector<std::string>{"OnDidDeleteMotion"}, user->received);
        ASSERT_EQ(1u, user->data.size());
        EXPECT_EQ(static_cast<Object*>(clip), user->data[0]) << "the clip is the message's data";
        EXPECT_EQ(0u, user->users.size()) << "no user keeps a link to the clip";
    }
    EXPECT_EQ((std::vector<uint32_t>{2}), dependant.messages) << "the dependants hear of the destruction once";
    EXPECT_EQ(nullptr, dependant.entry.GetList());
    DestroySingleObject(animator);
    DestroySingleObject(controller);
}

TEST_F(MotionBase, UsersHearModificationsAndAUserThatLeavesIsNotCalled)
{
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    MotionUserRecorder* first = serialize_test::Create<MotionUserRecorder>();
    MotionUserRecorder* second = serialize_test::Create<MotionUserRecorder>();
    clip->AddUser(first->users);
    clip->AddUser(second->users);
    NotifyMotionUsers(*clip, kDidModifyMotion);
    // Unlinking from the user's side must also take it off the clip's list. The first notification
    // reaches both recorders and the second only one, giving counts of 1 and 2.
    first->users.Clear();
    NotifyMotionUsers(*clip, kDidModifyMotion);
    EXPECT_EQ(1u, first->received.size());
    EXPECT_EQ(2u, second->received.size());
    DestroySingleObject(first);
    DestroySingleObject(second);
    DestroySingleObject(clip);
}

class HumanTraitTables : public testing::Test
{
protected:
    // The tables are built once for the suite and released after its last test, so references
    // taken from them are good only inside these tests.
    static void SetUpTestSuite() { human_trait::InitHumanTraitTables(); }
    static void TearDownTestSuite() { human_trait::CleanupHumanTraitTables(); }
};

TEST_F(HumanTraitTables, BoneAndMuscleNamesOfTheHandsAreComposedInOrder)
{
    struct Case
    {
        const dynamic_array<core::string>& list;
        int32_t index;
        const char* name;
    };
    const dynamic_array<core::string>& bones = human_trait::GetHumanBoneNameList();
    const dynamic_array<core::string>& muscles = human_trait::GetMuscleNameList();
    // The sizes are asserted first because the cases below index up to 54 and 94, the last element
    // of each list.
    ASSERT_EQ(55u, bones.size());
    ASSERT_EQ(95u, muscles.size());
    // The cases sit on the seams between blocks. Bones: 25 for the body, then 15 per hand, so left
    // is 25 to 39 and right 40 to 54. Muscles: 55 for the body, then 20 per hand, so left starts
    // at 55 and right at 75. With four muscles per finger, 75 + 4 = 79 is the first one of the
    // right index finger.
    const Case cases[] = {
        {bones, 0, "Hips"},
        {bones, 24, "Jaw"},
        {bones, 25, "Left Thumb Proximal"},
        {bones, 39, "Left Little Distal"},
        {bones, 40, "Right Thumb Proximal"},
        {bones, 54, "Right Little Distal"},
        {muscles, 0, "Spine Front-Back"},
        {muscles, 54, "Right Hand In-Out"},
        {muscles, 55, "Left Thumb 1 Stretched"},
        {muscles, 56, "Left Thumb Spread"},
        {muscles, 79, "Right Index 1 Stretched"},
        {muscles, 94, "Right Little 3 Stretched"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, c.list[c.index].c_str()) << c.index;
    // Hand bones count from 0 to 14 and hand muscles from 0 to 19, so 15 and 20 are one past the
    // end: only the side prefix comes back.
    EXPECT_STREQ("Left ", human_trait::MakeHandBoneName(true, 15).c_str());
    EXPECT_STREQ("Right ", human_trait::MakeHandMuscleName(false, 20).c_str());
}

TEST_F(HumanTraitTables, RequiredBonesParentsAndDisplayOrder)
{
    for (const char* name : {"Chest", "UpperChest", "Neck", "LeftShoulder", "RightShoulder", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"})
    {
        int32_t bone = -1;
        for (int32_t b = 0; b < human_trait::GetBodyBoneCount(); ++b)
            if (std::string(human_trait::GetBodyBoneName(b)) == name)
                bone = b;
        // A name that is not found leaves bone at -1, and the assertion stops the test before that
        // is used as an index.
        ASSERT_GE(bone, 0) << name;
        EXPECT_FALSE(human_trait::IsRequiredHumanBone(bone)) << name;
    }
    for (int32_t bone : {0, 7, 11, 14, 19})
        EXPECT_TRUE(human_trait::IsRequiredHumanBone(bone)) << bone;
    EXPECT_FALSE(human_trait::IsRequiredHumanBone(25));
    // -1 answers two cases: 55 is one past the last bone, and 0 is the root, which has no parent.
    EXPECT_EQ(-1, human_trait::GetParentHumanBone(55));
    EXPECT_EQ(-1, human_trait::GetParentHumanBone(0));
    EXPECT_EQ(18, human_trait::GetParentHumanBone(25)) << "the left thumb hangs from the left hand";

    const dynamic_array<int32_t>& order = human_trait::GetBoneDisplayOrder();
    ASSERT_EQ(55u, order.size());
    // Bone 9 is taken out of its place and put at the end, so later bones move up by one: slot 8
    // holds 8, slot 9 holds 10, slot 54 holds 9. The position table is the inverse, mapping bone 9
    // back to slot 54.
    EXPECT_EQ(8, order[8]);
    EXPECT_EQ(10, order[9]);
    EXPECT_EQ(9, order[54]) << "UpperChest is shown last";
    EXPECT_EQ(54, human_trait::GetBoneDisplayPosition()[9]);
    EXPECT_STREQ("UpperChest", human_trait::GetBoneNamesInDisplayOrder()[54].c_str());
    EXPECT_GT(human_trait::GetBoneHierarchyMasses()[0], human_trait::GetBoneHierarchyMasses()[7]) << "the hips carry the whole body";
}

TEST_F(MotionBase, RenamingAClipToItsOwnNameSendsNothingAndAnotherNameOneMessage)
{
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    // Named before the user is linked, so this first change is not recorded and the counts below
    // start from zero.
    clip->SetName("Walk");
    MotionUserRecorder* user = serialize_test::Create<MotionUserRecorder>();
    clip->AddUser(user->users);
    clip->SetName("Walk");
    EXPECT_TRUE(user->received.empty());
    clip->SetName("Run");
    ASSERT_EQ(1u, user->received.size());
    EXPECT_EQ("OnDidModifyMotion", user->received[0]);
    // Awaking notifies the users although the name stays the same, which takes the count from 1 to
    // 2.
    clip->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(2u, user->received.size());
    DestroySingleObject(user);
    DestroySingleObject(clip);
}
