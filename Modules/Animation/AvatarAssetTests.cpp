// The avatar asset: its users hear of reloads and teardown, its constant loads into memory the
// asset owns (or is refused with the asset's name), and its human index array is repaired.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/AvatarTestSupport.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using zezazor::human::AvatarConstant;

// Stands for an Animator: links itself into an avatar's user list and records what it hears.
class AvatarUserRecorder : public NamedObject
{
    // The recorder is a full object class, since messages are dispatched by the receiver's class
    // type and the tests create it through serialize_test::Create.
    VZ_DECLARE_OBJECT_CLASS(AvatarUserRecorder, NamedObject)
    explicit AvatarUserRecorder(MemLabelId label)
        : NamedObject(label)
        , users(this)
    {
    }
    static void InitializeClass()
    {
        // The callback is registered for this class and this one message. It stores the name
        // looked up from the message index instead of a constant, so the tests compare what was
        // really delivered.
        GetMessageHandler().RegisterMessageCallback(
            GetClassTypeStatic(),
            kDidModifyAvatar,
            [](Object* receiver, int32_t index, MessageData&) {
                static_cast<AvatarUserRecorder*>(receiver)->received.push_back(GetMessageByIndex(index).messageName);
            },
            kDidModifyAvatar.parameterType);
    }

    // Built with this recorder as its owner, so a message sent through a linked avatar's list
    // reaches this object.
    UserList users;
    // One entry per delivery, in order of arrival; a repeated message appears twice.
    std::vector<std::string> received;
};
VZ_DEFINE_OBJECT_CLASS(AvatarUserRecorder)

void AvatarUserRecorder::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<AvatarUserRecorder>(row, false);
    // Without this hook InitializeClass would not be attached to the class, and the callback that
    // fills received would be missing.
    registration.initializeClass = &AvatarUserRecorder::InitializeClass;
    RegisterClassType(registration);
}

namespace
{
// Puts the recorder's registration among the static-initialization callbacks, because the class
// has to be known before a test can create one.
StaticInitCleanupRegistration s_Registration(
    [](void*) {
        AvatarUserRecorder::RegisterClass({"Tests", "AvatarUserRecorder", 1999017501, ""});
    },
    nullptr, 1);

class AvatarAsset : public testing::Test
{
protected:
    // Runs once for the whole suite, before its first test creates an object.
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }
};

// Writes the avatar and reads the bytes into a new one.
Avatar* RoundTrip(Avatar& source)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    // Writing can change source: an avatar without a constant gets a default one linked by
    // TransferConstant. The caller owns both source and the returned avatar and destroys them.
    serialize_test::WriteObject(source, sink);
    Avatar* read = serialize_test::Create<Avatar>();
    serialize_test::ReadObject(*read, sink);
    return read;
}
}

TEST_F(AvatarAsset, UsersHearReloadsAndTeardownAndAnAvatarWithoutUsersSendsNothing)
{
    Avatar* avatar = serialize_test::Create<Avatar>();
    AvatarUserRecorder* user = serialize_test::Create<AvatarUserRecorder>();
    AvatarUserRecorder* bystander = serialize_test::Create<AvatarUserRecorder>();
    // No user is linked yet, so both calls send to an empty list and neither recorder may hear
    // anything.
    avatar->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    avatar->Teardown();
    EXPECT_TRUE(user->received.empty() && bystander->received.empty());

    // Only user is linked. The bystander stays out to show that the message follows the links and
    // is not sent to every recorder.
    avatar->AddUser(user->users);
    avatar->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(std::vector<std::string>{"OnDidModifyAvatar"}, user->received);
    // Destroying the avatar runs Teardown, which accounts for the second message; the first came
    // from AwakeFromLoad.
    DestroySingleObject(avatar);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyAvatar", "OnDidModifyAvatar"}), user->received) << "teardown tells the users";
    EXPECT_EQ(0u, user->users.size()) << "no user keeps a link to the destroyed avatar";
    EXPECT_TRUE(bystander->received.empty());
    DestroySingleObject(user);
    DestroySingleObject(bystander);
}

TEST_F(AvatarAsset, WritingWithoutAConstantWritesADefaultAndLinksIt)
{
    Avatar* avatar = serialize_test::Create<Avatar>();
    EXPECT_FALSE(avatar->IsValid());
    // The write finds m_Avatar null, creates the default constant and links it to the source, so
    // the source is valid afterwards although nothing was loaded into it.
    Avatar* read = RoundTrip(*avatar);
    ASSERT_TRUE(avatar->IsValid()) << "the writer linked the default constant it wrote";
    EXPECT_EQ(-1, avatar->GetAvatarConstant()->m_RootMotionBoneIndex);
    EXPECT_FALSE(avatar->IsHuman());
    ASSERT_TRUE(read->IsValid());
    EXPECT_FALSE(read->IsHuman());
    // Even an empty skeleton arrives as a record with a node count of 0, not as a null pointer.
    ASSERT_FALSE(read->GetAvatarConstant()->m_AvatarSkeleton.IsNull()) << "a read pointer gets its record";
    EXPECT_EQ(0u, read->GetAvatarConstant()->m_AvatarSkeleton->m_Count);
    DestroySingleObject(avatar);
    DestroySingleObject(read);
}

TEST_F(AvatarAsset, AStoredSizeOfZeroStillLoadsFromOrdinaryBlocks)
{
    Avatar* avatar = serialize_test::Create<Avatar>();
    avatar->SetName("Zero");
    avatar->GetHumanDescription().m_RootMotionBoneName = "motion";
    Avatar* read = RoundTrip(*avatar);
    // The default constant never set a stored size, so 0 is written and read back, and the reader
    // has no size to reserve in advance.
    EXPECT_EQ(0u, read->GetAvatarSize());
    ASSERT_TRUE(read->IsValid());
    // The single block has the allocator's ordinary 4096 bytes, which shows that the zero size did
    // not shape it.
    ASSERT_EQ(1u, read->GetAllocator().GetBlockCount());
    EXPECT_EQ(Avatar::kAllocatorBlockSize, read->GetAllocator().GetBlockCapacity(0));
    // The description and the name lie outside the constant, so reading them back correctly shows
    // that the stream stayed aligned around it.
    EXPECT_EQ("motion", read->GetHumanDescription().m_RootMotionBoneName);
    EXPECT_STREQ("Zero", read->GetName());
    DestroySingleObject(avatar);
    DestroySingleObject(read);
}

TEST_F(AvatarAsset, AStoredSizeTheDataCannotBackLoadsFromOrdinaryBlocks)
{
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    zezazor::skeleton::Skeleton* skeleton = zezazor::skeleton::CreateSkeleton(1, 0, heap);
    AvatarConstant* constant = zezazor::human::CreateAvatarConstant(skeleton,
                                                                    zezazor::skeleton::CreateSkeletonPose(*skeleton, heap),
                                                                    zezazor::skeleton::CreateSkeletonPose(*skeleton, heap),
                                                                    nullptr,
                                                                    nullptr,
                                                                    -1,
                                                                    zezazor::math::xform(),
                                                                    heap);
    avatar_test::StoredAvatar stored;
    stored.m_Name = "Corrupt";
    stored.m_Avatar = constant;
    stored.m_TOS[0] = "Root";
    // Both sizes exceed the read limit of twice the remaining bytes plus 4096, because the stored
    // one-node avatar is far smaller than half a mebibyte. The reservation is skipped and the
    // first block stays at 4096.
    for (const uint32_t size : {3187672774u, 1u << 20})
    {
        stored.m_AvatarSize = size;
        Avatar* read = avatar_test::Load(stored);
        ASSERT_TRUE(read->IsValid()) << size;
        EXPECT_EQ(size, read->GetAvatarSize()) << "the stored size is kept, to be written back";
        EXPECT_EQ(Avatar::kAllocatorBlockSize, read->GetAllocator().GetBlockCapacity(0)) << size;
        EXPECT_EQ("Root", read->GetTableOfStrings().at(0));
        DestroySingleObject(read);
    }
    // 4200 is 104 above an ordinary block, so 52 remaining bytes are enough to allow it: 2 * 52 +
    // 4096 = 4200. Being different from 4096, it also shows in the capacity which path was taken.
    stored.m_AvatarSize = 4200;
    Avatar* read = avatar_test::Load(stored);
    EXPECT_EQ(4200u, read->GetAllocator().GetBlockCapacity(0)) << "a size the data can back is reserved in one block";
    DestroySingleObject(read);
    // The source constant belongs to the test's heap, not to the loaded avatars, and must live
    // until the last Load has written it.
    zezazor::human::DestroyAvatarConstant(constant, heap);
}

TEST_F(AvatarAsset, CheckingAGenericAvatarChangesNothing)
{
    Avatar* avatar = serialize_test::Create<Avatar>();
    // CheckConsistency leaves at its IsHuman test, here because there is no constant and below
    // because the constant has no human part.
    avatar->CheckConsistency();
    EXPECT_FALSE(avatar->IsValid());
    Avatar* read = RoundTrip(*avatar);
    const size_t blocks = read->GetAllocator().GetBlockCount();
    read->CheckConsistency();
    EXPECT_EQ(0u, read->GetAvatarConstant()->m_HumanSkeletonIndexArray.m_Count);
    EXPECT_EQ(blocks, read->GetAllocator().GetBlockCount());
    DestroySingleObject(avatar);
    DestroySingleObject(read);
}

TEST_F(AvatarAsset, AConstantWhoseParentIndexLeavesTheSkeletonIsRefusedNamingTheAsset)
{
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    zezazor::skeleton::Skeleton* skeleton = zezazor::skeleton::CreateSkeleton(2, 0, heap);
    // Node 1 hangs below node 0, a valid two-node chain. This is the state loaded first as the
    // control.
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = 7;
    AvatarConstant* constant = zezazor::human::CreateAvatarConstant(skeleton,
                                                                    zezazor::skeleton::CreateSkeletonPose(*skeleton, heap),
                                                                    zezazor::skeleton::CreateSkeletonPose(*skeleton, heap),
                                                                    nullptr,
                                                                    nullptr,
                                                                    -1,
                                                                    zezazor::math::xform(),
                                                                    heap);
    avatar_test::StoredAvatar stored;
    stored.m_Name = "Hero";
    stored.m_Avatar = constant;
    stored.m_TOS[7] = "Hips";
    Avatar* sound = avatar_test::Load(stored);
    EXPECT_TRUE(sound->IsValid());
    EXPECT_EQ("Hips", sound->GetTableOfStrings().at(7));

    // Two nodes allow the parent indices 0 and 1, so 5 points outside the skeleton.
    skeleton->m_Node[1].m_ParentId = 5;
    // A nonzero size is needed here: only then does the 0 expected below prove that the refusal
    // cleared it.
    stored.m_AvatarSize = 1u << 30;
    // The capture has to exist before the load, as the refusal is reported while the constant is
    // being read.
    TestConsoleCapture capture;
    Avatar* refused = avatar_test::Load(stored);
    EXPECT_FALSE(refused->IsValid());
    EXPECT_EQ(0u, refused->GetAvatarSize()) << "the refused constant's size goes with it, so a write-back reserves nothing";
    EXPECT_NE(std::string::npos, capture.GetText().find("The avatar 'Hero' cannot be loaded")) << capture.GetText();
    zezazor::human::DestroyAvatarConstant(constant, heap);
    DestroySingleObject(sound);
    DestroySingleObject(refused);
}
