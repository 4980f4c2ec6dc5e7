// The animation module's start-up and shutdown, the adaptors other modules register through its
// interface, and the controller base's users and clip links.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Animation/AnimatedPropertyEvaluator.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationModuleRegistration.h"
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
#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/TrailRendererParametersAnimationBinding.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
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
    const AnimationSetBindings* GetAnimationSetBindings() const override { return nullptr; }
    void GetAnimationClips(dynamic_array<AnimationClip*>&) const override {}
    void GetClipReferences(dynamic_array<PPtr<AnimationClip>>& clips) const override
    {
        for (InstanceID id : references)
            clips.push_back(PPtr<AnimationClip>(id));
    }
    std::vector<InstanceID> references;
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
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(
            GetClassTypeStatic(),
            kDidModifyAnimatorController,
            [](Object* receiver, int32_t, MessageData&) {
                ControllerUserRecorder& self = *static_cast<ControllerUserRecorder*>(receiver);
                self.linksWhenNotified.push_back(self.users.size());
            },
            nullptr);
    }
    UserList users;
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
    registration.initializeClass = &ControllerUserRecorder::InitializeClass;
    RegisterClassType(registration);
}

namespace
{
// The module tests bind the component classes whose modules register binding adaptors.
StaticInitCleanupRegistration s_ModuleTestLibraries([](void*) { RegisterGfxDeviceClasses(); }, nullptr, 0);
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
    ~ScopedAnimationModule() { AnimationModuleShutdown(); }
};
}

class AnimationModuleTest : public SceneGraphTest
{
};

TEST_F(AnimationModuleTest, StartingTwiceMakesOneInterfaceAndShutdownRemovesIt)
{
    ASSERT_EQ(nullptr, GetIAnimation());
    AnimationModuleShutdown();
    EXPECT_FALSE(IsAnimationModuleInitialized()) << "a shutdown without a start-up does nothing";
    EXPECT_EQ(nullptr, GetIAnimation());

    AnimationModuleStartup();
    IAnimation* first = GetIAnimation();
    ASSERT_NE(nullptr, dynamic_cast<ZezazorAnimation*>(first));
    AnimationModuleStartup();
    EXPECT_EQ(first, GetIAnimation()) << "the second start-up creates no second interface";

    AnimationModuleShutdown();
    EXPECT_FALSE(IsAnimationModuleInitialized());
    EXPECT_EQ(nullptr, GetIAnimation());
    // Skinned meshes find the skin-matrix calculation only through the interface.
    IAnimation* animation = GetIAnimation();
    EXPECT_EQ(nullptr, animation != nullptr ? animation->GetSkinningCallback() : nullptr);
    AnimationModuleShutdown();
    EXPECT_EQ(nullptr, GetIAnimation());
}

TEST_F(AnimationModuleTest, TheBindingCacheExistsFromTheStaticStartUp)
{
    EXPECT_TRUE(IsGenericAnimationBindingCacheCreated());
}

TEST_F(AnimationModuleTest, ACurveOfEachCustomKindBindsThroughTheRealModule)
{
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
    AddComponent<Camera>(child);
    GameObject& line = NewChild(root, "Line");
    AddComponent<LineRenderer>(line);
    GameObject& trail = NewChild(root, "Trail");
    AddComponent<TrailRenderer>(trail);
    GameObject& sprite = NewChild(root, "Sprite");
    AddComponent<SpriteRenderer>(sprite);
    GameObject& rect = NewChild(root, "Rect");
    rect.ReplaceTransform(*static_cast<UI::RectTransform*>(
        Object::Produce(nullptr, &UI::RectTransform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault)));

    struct Case
    {
        int32_t kind;
        GameObject* target;
        const ClassType* type;
        const char* attribute;
        bool pptr;
    };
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
        cache.CreateGenericBinding(core::string(c.target->GetName()), *c.type, kInstanceIDNone, core::string(c.attribute), c.pptr, binding);
        EXPECT_EQ(c.kind, binding.customType) << c.attribute;
        BoundCurve bound;
        Transform& transform = TransformOf(*c.target);
        const ClassType* tag = c.pptr ? cache.BindPPtrGeneric(binding, transform, bound) : cache.BindGeneric(binding, transform, bound);
        EXPECT_NE(nullptr, tag) << c.attribute;
        EXPECT_EQ(c.kind, bound.targetType) << c.attribute;
        EXPECT_EQ(cache.GetIAnimationBinding(c.kind), bound.customBinding) << c.attribute;
    }

    CleanupCameraAnimationBinding();
    UnregisterTrailRendererParametersAnimationBinding();
    CleanupRectTransformAnimationBinding();
    CleanupLightAnimationBinding();
    UnregisterSpriteRendererAnimationBinding();
    UnregisterLineRendererAnimationBinding();
    UnregisterRendererAnimationBindings();
    for (const Case& c : cases)
        EXPECT_EQ(nullptr, cache.GetIAnimationBinding(c.kind)) << "the modules took their adaptors back: " << c.kind;
}

TEST_F(AnimationModuleTest, AnEvaluatorIsMadeOnlyForClipsAndDestroyingItClearsThePointer)
{
    ScopedAnimationModule module;
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    TestController* controller = serialize_test::Create<TestController>();
    AnimatedPropertyEvaluator* evaluator = GetIAnimation()->CreateAnimatedPropertyEvaluator(*clip, nullptr);
    ASSERT_NE(nullptr, evaluator);
    EXPECT_EQ(0u, evaluator->GetEntryCount()) << "without a target nothing resolves";
    GetIAnimation()->DestroyAnimatedPropertyEvaluator(&evaluator);
    EXPECT_EQ(nullptr, evaluator);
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
    controller->GetUserList().AddUser(first->users);
    controller->GetUserList().AddUser(second->users);
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    controller->references = {clip->GetInstanceID()};
    controller->RebuildClipLinks();
    ASSERT_EQ(1u, clip->GetUserList().size());

    DestroySingleObject(controller);

    for (ControllerUserRecorder* user : {first, second})
    {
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
    const InstanceID goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    controller->references = {walk->GetInstanceID(), goneID, kInstanceIDNone, run->GetInstanceID()};

    controller->RebuildClipLinks();
    EXPECT_EQ(2u, controller->GetClipLinks().size());
    EXPECT_TRUE(controller->GetClipLinks().IsLinkedWith(walk->GetUserList()));
    EXPECT_TRUE(controller->GetClipLinks().IsLinkedWith(run->GetUserList()));

    controller->references = {run->GetInstanceID()};
    controller->RebuildClipLinks();
    EXPECT_EQ(1u, controller->GetClipLinks().size());
    EXPECT_EQ(0u, walk->GetUserList().size()) << "the old links are cleared first";

    DestroySingleObject(controller);
    DestroySingleObject(walk);
    DestroySingleObject(run);
}
