// The animation module's start-up and shutdown, the adaptors other modules register through its
// interface, the controller base's users and clip links, and the AnimatorController asset.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Modules/Animation/AnimatedPropertyEvaluator.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationClipTestSupport.h"
#include "Modules/Animation/AnimationModuleRegistration.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/CalculateAnimatorSkinMatrices.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/ZezazorAnimation.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/2D/Renderer/SpriteRendererAnimationBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraAnimationBinding.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightAnimationBinding.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/TrailRendererParametersAnimationBinding.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// A controller whose clip references are set by the test; it records its clip messages.
class TestController : public RuntimeAnimatorController
{
    VZ_DECLARE_OBJECT_CLASS(TestController, RuntimeAnimatorController)
    explicit TestController(MemLabelId label)
        : RuntimeAnimatorController(label)
    {
    }
    // There is no constant and there are no bindings: the tests use this class only for its user
    // list and its links to clips.
    const zezazor::animation::ControllerConstant* GetAsset() const override { return nullptr; }
    const AnimationSetBindings* GetAnimationSetBindings() const override { return nullptr; }
    void GetAnimationClips(dynamic_array<AnimationClip*>&) const override {}
    core::string StringFromID(uint32_t) const override { return core::string(); }
    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return description; }
    bool GetMultiThreadedStateMachine() const override { return true; }
    // Hands out the IDs as they are, including those of destroyed clips and the empty ID;
    // RebuildClipLinks has to sort those out.
    void GetClipReferences(dynamic_array<PPtr<AnimationClip>>& clips) const override
    {
        for (InstanceID id : references)
            clips.push_back(PPtr<AnimationClip>(id));
    }
    std::vector<InstanceID> references;
    dynamic_array<PPtr<MonoBehaviour>> behaviours{kMemDynamicArray};
    StateMachineBehaviourVectorDescription description;
};
VZ_DEFINE_OBJECT_CLASS(TestController)

// Stands for an Animator playing a controller: records the controller message and whether it
// was still linked when the message came.
class ControllerUserRecorder : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(ControllerUserRecorder, NamedObject)
    explicit ControllerUserRecorder(MemLabelId label)
        : NamedObject(label)
        , users(this)
    {
    }
    // Runs through the initializeClass pointer that RegisterClass sets. The handler is registered
    // for this class, which is why the cast of the receiver below holds.
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(
            GetClassTypeStatic(),
            kDidModifyAnimatorController,
            [](Object* receiver, int32_t, MessageData&) {
                ControllerUserRecorder& self = *static_cast<ControllerUserRecorder*>(receiver);
                // Notes the number of links at the moment of the message. A later look could not
                // tell whether the links were removed before or after it.
                self.linksWhenNotified.push_back(self.users.size());
            },
            nullptr);
    }
    UserList users;
    // One element for each message received, so {1} means one message that came while one link was
    // still there.
    std::vector<size_t> linksWhenNotified;
};
VZ_DEFINE_OBJECT_CLASS(ControllerUserRecorder)

void TestController::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestController>(row, false));
}

void ControllerUserRecorder::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<ControllerUserRecorder>(row, false);
    // Has to be set before the registration is handed over on the next line, or the message
    // handler would never be registered and linksWhenNotified would stay empty.
    registration.initializeClass = &ControllerUserRecorder::InitializeClass;
    RegisterClassType(registration);
}

namespace
{
// The module tests bind the component classes whose modules register binding adaptors.
StaticInitCleanupRegistration s_ModuleTestLibraries([](void*) { RegisterAllGraphicsClasses(); }, nullptr, 0);
StaticInitCleanupRegistration s_ModuleTestClasses(
    [](void*) {
        TestController::RegisterClass({"Tests", "TestController", 1999016904, ""});
        ControllerUserRecorder::RegisterClass({"Tests", "ControllerUserRecorder", 1999016905, ""});
    },
    nullptr, 1);

// Starts the module for one test and shuts it down after.
struct ScopedAnimationModule
{
    ScopedAnimationModule() { AnimationModuleStartup(); }
    // Being a destructor, this also runs when an ASSERT leaves the test early, so the next test
    // does not find the module started.
    ~ScopedAnimationModule() { AnimationModuleShutdown(); }
};
}

class AnimationModuleTest : public SceneGraphTest
{
};

TEST_F(AnimationModuleTest, StartingTwiceMakesOneInterfaceAndShutdownRemovesIt)
{
    // Expects that no earlier test left the module running; the whole sequence below starts from
    // that state.
    ASSERT_EQ(nullptr, GetIAnimation());
    AnimationModuleShutdown();
    EXPECT_FALSE(IsAnimationModuleInitialized()) << "a shutdown without a start-up does nothing";
    EXPECT_EQ(nullptr, GetIAnimation());

    AnimationModuleStartup();
    IAnimation* first = GetIAnimation();
    // The cast gives null for an interface of another type, so this checks both that one exists
    // and that it is the real one.
    ASSERT_NE(nullptr, dynamic_cast<ZezazorAnimation*>(first));
    EXPECT_EQ(&CalculateAnimatorSkinMatrices, first->GetSkinningCallback());
    AnimationModuleStartup();
    EXPECT_EQ(first, GetIAnimation()) << "the second start-up creates no second interface";

    // Start-ups are not counted: after two of them this single shutdown already removes the
    // interface.
    AnimationModuleShutdown();
    EXPECT_FALSE(IsAnimationModuleInitialized());
    EXPECT_EQ(nullptr, GetIAnimation());
    // Skinned meshes find the skin-matrix calculation only through the interface.
    IAnimation* animation = GetIAnimation();
    EXPECT_EQ(nullptr, animation != nullptr ? animation->GetSkinningCallback() : nullptr);
    // A repeated shutdown finds nothing to clean up and has to leave things as they are.
    AnimationModuleShutdown();
    EXPECT_EQ(nullptr, GetIAnimation());
}

TEST_F(AnimationModuleTest, TheBindingCacheExistsFromTheStaticStartUp)
{
    // The module is deliberately not started here: the cache belongs to the static start-up list
    // and does not depend on AnimationModuleStartup.
    EXPECT_TRUE(IsGenericAnimationBindingCacheCreated());
}

TEST_F(AnimationModuleTest, ACurveOfEachCustomKindBindsThroughTheRealModule)
{
    // Declared first so that it is destroyed last, after the adaptors have been taken back at the
    // end of the test.
    ScopedAnimationModule module;
    // What the classes' initialisation does once the module's interface exists.
    RegisterRendererAnimationBindings();
    RegisterLineRendererAnimationBinding();
    RegisterSpriteRendererAnimationBinding();
    InitializeLightAnimationBinding();
    InitializeRectTransformAnimationBinding();
    RegisterTrailRendererParametersAnimationBinding();
    RegisterCameraAnimationBinding();

    GameObject& root = NewGameObject("Root");
    GameObject& child = NewChild(root, "Child");
    AddComponent<MeshRenderer>(child);
    AddComponent<Light>(child);
    // Reset before it joins its game object, as the engine's component creation does: the camera
    // reads its projection settings when it awakes there.
    Camera& camera = *static_cast<Camera*>(Object::Produce(nullptr, &Camera::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    camera.Reset();
    child.AddComponentInternal(camera);
    GameObject& line = NewChild(root, "Line");
    AddComponent<LineRenderer>(line);
    GameObject& trail = NewChild(root, "Trail");
    AddComponent<TrailRenderer>(trail);
    GameObject& sprite = NewChild(root, "Sprite");
    AddComponent<SpriteRenderer>(sprite);
    GameObject& rect = NewChild(root, "Rect");
    // The game object already has a plain Transform from its creation, so the RectTransform takes
    // its place instead of being added as a second one.
    rect.ReplaceTransform(*static_cast<UI::RectTransform*>(
        Object::Produce(nullptr, &UI::RectTransform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault)));

    struct Case
    {
        // The number under which the adaptor is registered. It has to come back as the binding's
        // customType, as the bound curve's targetType, and as the key for GetIAnimationBinding.
        int32_t kind;
        GameObject* target;
        const ClassType* type;
        const char* attribute;
        bool pptr;
    };
    // The Renderer rows name the base class although the component on the child is a MeshRenderer,
    // so binding has to find a derived component. The child serves several kinds at once, which
    // shows that each curve picks its own component.
    const Case cases[] = {
        {21, &child, &Renderer::GetClassTypeStatic(), "m_Materials.Array.data[0]", true},
        {22, &child, &Renderer::GetClassTypeStatic(), "material._Color.r", false},
        {23, &sprite, &SpriteRenderer::GetClassTypeStatic(), "m_Sprite", true},
        {25, &child, &Light::GetClassTypeStatic(), "m_Intensity", false},
        {26, &child, &Renderer::GetClassTypeStatic(), "m_ReceiveShadows", false},
        {28, &rect, &UI::RectTransform::GetClassTypeStatic(), "m_AnchoredPosition.x", false},
        {29, &line, &LineRenderer::GetClassTypeStatic(), "m_Parameters.widthMultiplier", false},
        {30, &trail, &TrailRenderer::GetClassTypeStatic(), "m_Parameters.widthMultiplier", false},
        {37, &child, &Camera::GetClassTypeStatic(), "field of view", false},
    };
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    for (const Case& c : cases)
    {
        GenericBinding binding;
        // No script is involved, so the script ID is none. The path is only the object's name,
        // since each binding is bound directly on the target's own transform.
        cache.CreateGenericBinding(core::string(c.target->GetName()), *c.type, kInstanceIDNone, core::string(c.attribute), c.pptr, binding);
        EXPECT_EQ(c.kind, binding.customType) << c.attribute;
        BoundCurve bound;
        Transform& transform = TransformOf(*c.target);
        const ClassType* tag = c.pptr ? cache.BindPPtrGeneric(binding, transform, bound) : cache.BindGeneric(binding, transform, bound);
        EXPECT_NE(nullptr, tag) << c.attribute;
        EXPECT_EQ(c.kind, bound.targetType) << c.attribute;
        // The curve has to carry the very adaptor registered for the kind, because its values are
        // read and written through it.
        EXPECT_EQ(cache.GetIAnimationBinding(c.kind), bound.customBinding) << c.attribute;
    }

    // Takes the adaptors back in the reverse order of their registration, while the module is
    // still running.
    CleanupCameraAnimationBinding();
    UnregisterTrailRendererParametersAnimationBinding();
    CleanupRectTransformAnimationBinding();
    CleanupLightAnimationBinding();
    UnregisterSpriteRendererAnimationBinding();
    UnregisterLineRendererAnimationBinding();
    UnregisterRendererAnimationBindings();
    // The module shuts down only when the test returns, so an empty slot here is the work of the
    // calls above and not of the shutdown.
    for (const Case& c : cases)
        EXPECT_EQ(nullptr, cache.GetIAnimationBinding(c.kind)) << "the modules took their adaptors back: " << c.kind;
}

TEST_F(AnimationModuleTest, AnEvaluatorIsMadeOnlyForClipsAndDestroyingItClearsThePointer)
{
    ScopedAnimationModule module;
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    TestController* controller = serialize_test::Create<TestController>();
    // A clip without a target still gives an evaluator, only an empty one; null is kept for
    // objects that are not clips, like the controller below.
    AnimatedPropertyEvaluator* evaluator = GetIAnimation()->CreateAnimatedPropertyEvaluator(*clip, nullptr);
    ASSERT_NE(nullptr, evaluator);
    EXPECT_EQ(0u, evaluator->GetEntryCount()) << "without a target nothing resolves";
    GetIAnimation()->DestroyAnimatedPropertyEvaluator(&evaluator);
    EXPECT_EQ(nullptr, evaluator);
    // The pointer is null by now, so this second call has to do nothing.
    GetIAnimation()->DestroyAnimatedPropertyEvaluator(&evaluator);
    EXPECT_EQ(nullptr, GetIAnimation()->CreateAnimatedPropertyEvaluator(*controller, nullptr));
    DestroySingleObject(controller);
    DestroySingleObject(clip);
}

TEST_F(AnimationModuleTest, DestroyingAControllerTellsItsUsersBeforeTheLinksGo)
{
    TestController* controller = serialize_test::Create<TestController>();
    ControllerUserRecorder* first = serialize_test::Create<ControllerUserRecorder>();
    ControllerUserRecorder* second = serialize_test::Create<ControllerUserRecorder>();
    // Each recorder gets exactly one link, which is the count it has to see when the message
    // comes.
    controller->GetUserList().AddUser(first->users);
    controller->GetUserList().AddUser(second->users);
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    // Setting the references alone links nothing; RebuildClipLinks reads them and joins the clip's
    // user list.
    controller->references = {clip->GetInstanceID()};
    controller->RebuildClipLinks();
    ASSERT_EQ(1u, clip->GetUserList().size());

    DestroySingleObject(controller);

    for (ControllerUserRecorder* user : {first, second})
    {
        // The vector has to hold exactly one 1: a second message would add an element, and a
        // message sent after the unlinking would have recorded 0.
        EXPECT_EQ(std::vector<size_t>{1}, user->linksWhenNotified) << "told once, while still linked";
        EXPECT_EQ(0u, user->users.size());
    }
    EXPECT_EQ(0u, clip->GetUserList().size()) << "the clip link went with the controller";
    DestroySingleObject(first);
    DestroySingleObject(second);
    DestroySingleObject(clip);
}

TEST_F(AnimationModuleTest, RebuildingClipLinksSkipsAMissingClipAndLinksTheOthers)
{
    TestController* controller = serialize_test::Create<TestController>();
    AnimationClip* walk = serialize_test::Create<AnimationClip>();
    AnimationClip* run = serialize_test::Create<AnimationClip>();
    AnimationClip* gone = serialize_test::Create<AnimationClip>();
    // The ID is taken while the clip still exists, so that it later names an object that is gone.
    const InstanceID goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    // Four references, of which two lead to a clip: the destroyed one and the empty one are
    // skipped, and run after them is still linked.
    controller->references = {walk->GetInstanceID(), goneID, kInstanceIDNone, run->GetInstanceID()};

    controller->RebuildClipLinks();
    EXPECT_EQ(2u, controller->GetClipLinks().size());
    EXPECT_TRUE(controller->GetClipLinks().IsLinkedWith(walk->GetUserList()));
    EXPECT_TRUE(controller->GetClipLinks().IsLinkedWith(run->GetUserList()));

    // Only run stays in the list. Without clearing first, the rebuild would keep walk linked.
    controller->references = {run->GetInstanceID()};
    controller->RebuildClipLinks();
    EXPECT_EQ(1u, controller->GetClipLinks().size());
    EXPECT_EQ(0u, walk->GetUserList().size()) << "the old links are cleared first";

    DestroySingleObject(controller);
    DestroySingleObject(walk);
    DestroySingleObject(run);
}

namespace
{
using zezazor::animation::ControllerConstant;
using zezazor::animation::ControllerDescription;

// The stored form of an AnimatorController with a table of strings that may hold a key twice.
struct StoredController
{
    core::string m_Name{kMemString};
    uint32_t m_ControllerSize = 0;
    ControllerConstant* m_Controller = nullptr;
    // A multimap writes equal keys in the order of their insertion, so a test decides which string
    // of a key comes first. The controller's own table cannot hold such a pair to write.
    std::multimap<uint32_t, core::string> m_TOS;
    dynamic_array<PPtr<AnimationClip>> m_AnimationClips{kMemDynamicArray};
    StateMachineBehaviourVectorDescription m_Description;
    dynamic_array<PPtr<MonoBehaviour>> m_Behaviours{kMemDynamicArray};
    bool m_MultiThreadedStateMachine = false;
    static constexpr const char* kSerializedTypeName = "AnimatorController";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        // A string can end at any byte, so the stream is brought back to its alignment before the
        // next number.
        transfer.Align();
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        // The constant is written through its pointer, so m_Controller has to be set before a
        // StoredController is transferred.
        transfer.Transfer(*m_Controller, "m_Controller");
        transfer.Transfer(m_TOS, "m_TOS");
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Align();
        transfer.Transfer(m_Description, "m_StateMachineBehaviourVectorDescription");
        transfer.Align();
        transfer.Transfer(m_Behaviours, "m_StateMachineBehaviours");
        transfer.Align();
        transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine");
        transfer.Align();
    }
};

AnimatorController* LoadController(StoredController& stored)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write(kNoTransferInstructionFlags);
    write.GetCachedWriter().Open(&sink);
    write.Transfer(stored, "Base");
    // Closed before the reading starts, so that the bytes still held by the writer have reached
    // the sink.
    write.GetCachedWriter().Close();
    // The data is written from a StoredController but read into a real AnimatorController, which
    // the caller has to destroy.
    AnimatorController* read = serialize_test::Create<AnimatorController>();
    serialize_test::ReadObject(*read, sink);
    return read;
}

// One state machine of two states playing clips 0 and 1.
ControllerDescription TwoClipController()
{
    ControllerDescription description;
    zezazor::animation::StateMachineDescription machine;
    machine.states.resize(2);
    machine.states[0].clips = {0};
    machine.states[1].clips = {1};
    description.stateMachines = {machine};
    description.layers = {{0, 0, 1.0f}};
    return description;
}

AnimatorController* NewController(const ControllerDescription& description)
{
    AnimatorController* controller = serialize_test::Create<AnimatorController>();
    // The constant is built in the controller's own allocator, so it lives as long as the
    // controller's memory and needs no owner in the test.
    controller->SetController(zezazor::animation::BuildControllerConstant(description, controller->GetAllocator()), 0);
    return controller;
}
}

TEST_F(AnimationModuleTest, AControllerReadsTheFirstStringOfAKeyAndAnswersEmptyForAnAbsentOne)
{
    zezazor::memory::ChainedAllocator allocator(4096, kMemAnimation);
    StoredController stored;
    stored.m_Controller = zezazor::animation::BuildControllerConstant(TwoClipController(), allocator);
    // Two strings for key 5: "Walk" goes in first, is written first, and has to win over "Run".
    stored.m_TOS.insert({5, core::string("Walk")});
    stored.m_TOS.insert({5, core::string("Run")});
    stored.m_TOS.insert({6, core::string("Idle")});
    AnimatorController* controller = LoadController(stored);
    EXPECT_EQ(core::string("Walk"), controller->StringFromID(5));
    EXPECT_EQ(core::string("Idle"), controller->StringFromID(6));
    EXPECT_EQ(core::string(), controller->StringFromID(7));
    // A new controller answers true here, so the false can only have come from the stored data.
    EXPECT_FALSE(controller->GetMultiThreadedStateMachine());
    ASSERT_NE(nullptr, controller->GetAsset());
    EXPECT_EQ(2u, controller->GetAsset()->m_StateMachineArray[0]->m_StateConstantArray.m_Count);
    DestroySingleObject(controller);
}

TEST_F(AnimationModuleTest, AControllerWritesItsTableAsACountAndPaddedStrings)
{
    AnimatorController* controller = NewController(TwoClipController());
    // The lengths are chosen for the padding to four bytes: "a" needs three more, "bcde" none and
    // "xy" two.
    controller->GetTableOfStrings() = {{1, "a"}, {2, "bcde"}, {3, "xy"}};
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    serialize_test::WriteObject(*controller, sink);
    const std::vector<uint8_t> bytes = serialize_test::Bytes(sink);
    const std::vector<uint8_t> table = {3, 0, 0,   0,   1,   0,   0, 0, 1, 0, 0, 0, 'a', 0, 0,   0,   2, 0, 0, 0, 4, 0,
                                        0, 0, 'b', 'c', 'd', 'e', 3, 0, 0, 0, 2, 0, 0,   0, 'x', 'y', 0, 0, 0, 0, 0, 0};
    // The table, then the empty clip list.
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), table.begin(), table.end()));

    AnimatorController* read = serialize_test::Create<AnimatorController>();
    // Reads the same bytes back, so the layout is checked both against the fixed bytes and by a
    // round trip.
    serialize_test::ReadObject(*read, sink);
    EXPECT_EQ(controller->GetTableOfStrings(), read->GetTableOfStrings());
    DestroySingleObject(read);
    DestroySingleObject(controller);
}

TEST_F(AnimationModuleTest, ANewControllerHasNothingToPlayAndTeardownEmptiesIt)
{
    AnimatorController* fresh = serialize_test::Create<AnimatorController>();
    EXPECT_TRUE(fresh->GetMultiThreadedStateMachine());
    EXPECT_EQ(nullptr, fresh->GetAsset());
    EXPECT_EQ(nullptr, fresh->GetAnimationSetBindings());
    // Waking a controller without a constant has to be harmless and must not create bindings.
    fresh->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(nullptr, fresh->GetAnimationSetBindings()) << "no constant, no bindings";
    DestroySingleObject(fresh);

    AnimatorController* controller = NewController(TwoClipController());
    controller->GetTableOfStrings()[9] = "Open";
    // The clip list holds a single empty reference while the states name clips 0 and 1; the
    // bindings are built nevertheless.
    controller->GetClipList().push_back(PPtr<AnimationClip>());
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    const AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    ASSERT_NE(nullptr, bindings);
    // Waking a second time has to keep the same object, since others may hold pointers into the
    // bindings.
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(bindings, controller->GetAnimationSetBindings()) << "built once";
    // Returns the controller to the state of a fresh one, including the multi-threaded flag, which
    // goes back to true. The pointer in bindings must not be followed after this.
    controller->Teardown();
    EXPECT_EQ(nullptr, controller->GetAsset());
    EXPECT_EQ(nullptr, controller->GetAnimationSetBindings());
    EXPECT_TRUE(controller->GetTableOfStrings().empty());
    EXPECT_TRUE(controller->GetClipList().empty());
    EXPECT_TRUE(controller->GetMultiThreadedStateMachine());
    DestroySingleObject(controller);
}

TEST_F(AnimationModuleTest, DeletingAClipZeroesOnlyItsBindingEntriesAndTellsTheUsers)
{
    AnimationClip* walk = serialize_test::Create<AnimationClip>();
    AnimationClip* run = serialize_test::Create<AnimationClip>();
    AnimatorController* controller = NewController(TwoClipController());
    // The clip walk stands at 0 and at 2, so its deletion has to clear both places and not stop at
    // the first.
    controller->GetClipList() = {
        PPtr<AnimationClip>(walk->GetInstanceID()), PPtr<AnimationClip>(run->GetInstanceID()), PPtr<AnimationClip>(walk->GetInstanceID())};
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    ControllerUserRecorder* user = serialize_test::Create<ControllerUserRecorder>();
    controller->GetUserList().AddUser(user->users);
    // Taken before the deletion and read after it, which works only because the entries are zeroed
    // in place and the set is not built again.
    const zezazor::animation::AnimationSet& set = *controller->GetAnimationSetBindings()->animationSet;
    // The set has an entry for every item of the clip list, three here, although the states use
    // only the first two.
    ASSERT_EQ(3u, set.m_ClipCount);

    DestroySingleObject(walk);
    EXPECT_EQ(nullptr, set.m_ClipConstant[0].m_Clip);
    EXPECT_EQ(run, set.m_ClipConstant[1].m_Clip);
    EXPECT_EQ(nullptr, set.m_ClipConstant[2].m_Clip);
    // A single message, even though the deleted clip had two entries. The user's link stays, since
    // only the clip has gone.
    EXPECT_EQ(std::vector<size_t>{1}, user->linksWhenNotified);
    DestroySingleObject(controller);
    DestroySingleObject(user);
    DestroySingleObject(run);
}

TEST_F(AnimationModuleTest, AControllerWhoseConstantIndexesPastItsArraysIsRefusedByName)
{
    zezazor::memory::ChainedAllocator allocator(4096, kMemAnimation);
    StoredController stored;
    // The name is stored ahead of the constant, so it has already been read when the refusal is
    // reported and can appear in the message.
    stored.m_Name = "Broken";
    stored.m_Controller = zezazor::animation::BuildControllerConstant(TwoClipController(), allocator);
    // Changed after the building, in the finished constant. With two states the valid indices are
    // 0 and 1, so 7 points past the array.
    stored.m_Controller->m_StateMachineArray[0]->m_DefaultState = 7;
    // Has to exist before the load, because the message is written while the controller is being
    // read.
    TestConsoleCapture console;
    AnimatorController* controller = LoadController(stored);
    EXPECT_EQ(nullptr, controller->GetAsset());
    EXPECT_NE(std::string::npos, console.GetText().find("'Broken'")) << console.GetText();
    EXPECT_NE(std::string::npos, console.GetText().find("default state 7")) << console.GetText();
    // The object itself survives the refusal and is simply one without a constant: waking it makes
    // no bindings, as with a new controller.
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(nullptr, controller->GetAnimationSetBindings());
    DestroySingleObject(controller);
}

TEST_F(AnimationModuleTest, AControllersTypeTreeAndRemappingFollowItsStoredForm)
{
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    AnimatorController* controller = NewController(TwoClipController());
    controller->GetClipList() = {PPtr<AnimationClip>(clip->GetInstanceID())};
    // No object stands behind this ID. It only has to turn up again in the list of visited
    // references, so it need not resolve.
    controller->GetStateMachineBehaviours().push_back(PPtr<MonoBehaviour>(InstanceID(4242)));
    const serialize_test::StoredForm form = serialize_test::StoreObject(*controller);
    using serialize_test::Find;
    EXPECT_EQ(5, form.tree.Root().GetNode().m_Version);
    EXPECT_STREQ("ControllerConstant", Find(form.tree, {"m_Controller"}).Type());
    EXPECT_STREQ("vector", Find(form.tree, {"m_Controller", "m_LayerArray"}).Type());
    EXPECT_STREQ("map", Find(form.tree, {"m_TOS"}).Type());
    EXPECT_STREQ("string", Find(form.tree, {"m_TOS", "Array", "data", "second"}).Type());
    EXPECT_STREQ("map", Find(form.tree, {"m_StateMachineBehaviourVectorDescription", "m_StateMachineBehaviourRanges"}).Type());
    // Map entries lie under "Array" and "data", each with a "first" and a "second", so the key
    // type of the ranges is found at this path.
    EXPECT_STREQ("StateKey",
                 Find(form.tree, {"m_StateMachineBehaviourVectorDescription", "m_StateMachineBehaviourRanges", "Array", "data", "first"}).Type());
    const TypeTreeIterator flag = Find(form.tree, {"m_MultiThreadedStateMachine"});
    EXPECT_STREQ("bool", flag.Type());
    EXPECT_EQ(1, flag.GetNode().m_MetaFlag & 1);

    // Remapping visits the clips, then the behaviours, and nothing of the constant.
    animation_test::RecordingIDFunctor recorder;
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, false);
    // The functor is set before the redirect, which reports each reference it meets to it, in
    // stored order.
    remap.SetGenerateIDFunctor(&recorder);
    controller->VirtualRedirectTransfer(remap);
    // The exact comparison also shows that each reference is visited once and that the order is
    // clip, then behaviour.
    EXPECT_EQ((std::vector<InstanceID>{clip->GetInstanceID(), InstanceID(4242)}), recorder.seen);
    DestroySingleObject(controller);
    DestroySingleObject(clip);
}
