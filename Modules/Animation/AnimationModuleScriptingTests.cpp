// The animation module over real scripts: the binding cache's script tables (nested fields,
// enums, object references, fields that must not be animated), the script component's adaptor
// through the real module, the animated-property evaluator on a managed object, and the script
// cache flags the module writes.
#include <cmath>
#include <utility>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/Animation/AnimatedPropertyEvaluator.h"
#include "Modules/Animation/AnimationModuleRegistration.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Director/Core/ManagedFieldBinding.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Mirrors the script's "point" struct so that Field can read it in place. The order of the members
// has to match the managed struct: a test writes "point.y" through a curve and reads y here.
struct AnimatedPoint
{
    float x;
    float y;
};

// Puts an instance of AnimatedFieldsScript on "Child" under "Root". The tests make bindings for
// that script and bind them on the child's transform, then look into the managed instance for the
// effect.
class AnimationScriptBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        root = &NewGameObject("Root");
        child = &NewGameObject("Child");
        child->QueryTransform()->SetParent(root->QueryTransform());
        script = CreateMonoScriptForClass(TestClass("AnimatedFieldsScript"));
        ASSERT_NE(nullptr, script);
        m_Owned.push_back(script->GetInstanceID());
        behaviour = &ProduceObject<MonoBehaviour>();
        // The script reference goes in before the component joins its game object, and the
        // assertion after that expects the managed instance to exist already.
        behaviour->GetScriptReference().SetScript(*behaviour, script->GetInstanceID());
        child->AddComponentInternal(*behaviour);
        ASSERT_NE(nullptr, behaviour->GetInstance());
    }
    void TearDown() override
    {
        // Destroys in reverse order of creation: the script, then the child, then the root.
        // Looking each ID up again skips an object that an earlier destruction has already taken
        // along, where a kept pointer would dangle.
        for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
            if (Object* object = FindRegisteredObject(*it))
                DestroyObjectNow(object);
    }

    // Gives the game object its transform at once, because SetUp parents through QueryTransform,
    // and records the ID so that TearDown destroys it.
    GameObject& NewGameObject(const char* name)
    {
        GameObject& gameObject = ProduceObject<GameObject>();
        gameObject.SetName(name);
        gameObject.AddComponentInternal(ProduceObject<Transform>());
        m_Owned.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // Makes a binding for the path "Child" and the fixture's script. Pass pptr as true for an
    // object reference curve; the tests then bind with BindPPtrGeneric instead of BindGeneric.
    GenericBinding Binding(const char* attribute, bool pptr = false)
    {
        GenericBinding binding;
        cache.CreateGenericBinding(
            core::string("Child"), MonoBehaviour::GetClassTypeStatic(), script->GetInstanceID(), core::string(attribute), pptr, binding);
        return binding;
    }
    // Refers straight into the managed instance: object address plus field offset. The name has to
    // be a field of the class or of one of its bases, without dots, and T has to fit the field's
    // type when the value is read or written.
    template<typename T>
    T& Field(const char* name)
    {
        ScriptingObjectPtr instance = behaviour->GetInstance();
        ScriptingFieldPtr field = FindManagedFieldInHierarchy(ScriptingObjectGetClass(instance), name);
        return *reinterpret_cast<T*>(reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(field));
    }

    // Each test has a cache of its own rather than the process-wide one, so the script table
    // counts start from zero.
    GenericAnimationBindingCache cache;
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    MonoScript* script = nullptr;
    MonoBehaviour* behaviour = nullptr;
    std::vector<InstanceID> m_Owned;
};
}

TEST_F(AnimationScriptBindingTest, ScriptFieldsBindByKindAndNotKeyableFieldsAndWhatTheyHoldDoNot)
{
    struct Case
    {
        const char* attribute;
        int32_t kind;
        // Names the field whose address the bound curve must point to; null skips that check.
        // "point.y" has null because Field takes no nested path, so its target is checked by
        // writing to it further down.
        const char* field;
    };
    const Case cases[] = {
        {"speed", kBindFloat, "speed"},
        {"count", kBindFloatToInt, "count"},
        {"flag", kBindFloatToBool, "flag"},
        {"mode", kBindDiscreteInt, "mode"},
        {"point.y", kBindFloat, nullptr},
        {"locked.x", kBindUnbound, nullptr},
        {"hidden", kBindUnbound, nullptr},
        {"missing", kBindUnbound, nullptr},
    };
    for (const Case& c : cases)
    {
        BoundCurve bound;
        const ClassType* tag = cache.BindGeneric(Binding(c.attribute), *child->QueryTransform(), bound);
        // The returned class and the kind have to agree: a null return goes with kBindUnbound, and
        // a class with every other kind.
        EXPECT_EQ(c.kind != kBindUnbound, tag != nullptr) << c.attribute;
        EXPECT_EQ(c.kind, bound.targetType) << c.attribute;
        if (c.field != nullptr)
        {
            // Only the address is compared, so float serves here for the int, bool and enum fields
            // as well.
            EXPECT_EQ(static_cast<void*>(&Field<float>(c.field)), bound.targetPtr) << c.attribute;
        }
    }
    EXPECT_EQ(1, Binding("mode").isIntCurve) << "an enum field makes a discrete curve";
    EXPECT_EQ(0, Binding("count").isIntCurve);

    BoundCurve nested;
    ASSERT_NE(nullptr, cache.BindGeneric(Binding("point.y"), *child->QueryTransform(), nested));
    // Writes through the nested binding and reads the whole struct back, which shows that the
    // offset of y was added to that of "point".
    EXPECT_TRUE(SetBoundCurveFloatValue(nested, 2.5f));
    EXPECT_EQ(2.5f, Field<AnimatedPoint>("point").y);
    // The attributes that did not bind were looked up for the same script class too, and they
    // leave the count at one.
    EXPECT_EQ(1u, cache.GetScriptTableCount()) << "one table for the script class";
}

TEST_F(AnimationScriptBindingTest, ObjectReferenceFieldsBindToTheirEngineClassAndStoreTheWrapper)
{
    BoundCurve bound;
    // The class returned is that of the field's declared type, Transform, and not that of the
    // script component that holds the field.
    EXPECT_EQ(&Transform::GetClassTypeStatic(), cache.BindPPtrGeneric(Binding("target", true), *child->QueryTransform(), bound));
    EXPECT_EQ(kBindScriptObjectReference, bound.targetType);
    // A reference field that was never assigned reads as no instance, so the first set below is a
    // real change and answers true.
    EXPECT_EQ(kInstanceIDNone, GetBoundCurveInstanceID(bound));
    const InstanceID rootTransform = root->QueryTransform()->GetInstanceID();
    EXPECT_TRUE(SetBoundCurveInstanceID(bound, rootTransform));
    EXPECT_FALSE(SetBoundCurveInstanceID(bound, rootTransform)) << "the same object again is no change";
    EXPECT_EQ(rootTransform, GetBoundCurveInstanceID(bound));

    BoundCurve other;
    EXPECT_EQ(nullptr, cache.BindPPtrGeneric(Binding("otherScript", true), *child->QueryTransform(), other)) << "script classes are no target";
    // The same float field binds as an ordinary curve in the test above; asked for as an object
    // reference it yields nothing.
    EXPECT_EQ(nullptr, cache.BindPPtrGeneric(Binding("speed", true), *child->QueryTransform(), other));
}

TEST_F(AnimationScriptBindingTest, ScriptTablesAreBuiltAgainAfterTheManagedClassesGo)
{
    BoundCurve bound;
    ASSERT_NE(nullptr, cache.BindGeneric(Binding("speed"), *child->QueryTransform(), bound));
    ASSERT_EQ(1u, cache.GetScriptTableCount());
    // Clearing takes the count from 1 to 0. The next bind has to build the table again on its own,
    // and it fills the same BoundCurve anew, so nothing from before the clearing is used.
    cache.ClearScriptTables();
    EXPECT_EQ(0u, cache.GetScriptTableCount());
    ASSERT_NE(nullptr, cache.BindGeneric(Binding("speed"), *child->QueryTransform(), bound));
    EXPECT_EQ(1u, cache.GetScriptTableCount());
}

TEST_F(AnimationScriptBindingTest, TheScriptComponentsEnabledCurveBindsThroughTheRealModule)
{
    // The module starts before the adaptor is created, and at the end the adaptor is destroyed
    // before the module shuts down, so the adaptor exists only while the module's interface does.
    AnimationModuleStartup();
    MonoBehaviourPropertyBinding::Create();
    GenericBinding binding;
    // Uses the process-wide cache and not the fixture's own, since this test is about the adaptor
    // as the running module knows it.
    GetGenericAnimationBindingCache().CreateGenericBinding(
        core::string("Child"), MonoBehaviour::GetClassTypeStatic(), script->GetInstanceID(), core::string("m_Enabled"), false, binding);
    EXPECT_EQ(MonoBehaviourPropertyBinding::kBindingKind, binding.customType);
    BoundCurve bound;
    EXPECT_NE(nullptr, GetGenericAnimationBindingCache().BindGeneric(binding, *child->QueryTransform(), bound));
    // Unlike the field curves above, which point into the managed instance, this one targets the
    // native component; a value of 0 then switches its enabled state off.
    EXPECT_EQ(behaviour, bound.targetObject);
    SetBoundCurveFloatValue(bound, 0.0f);
    EXPECT_FALSE(behaviour->GetEnabled());
    MonoBehaviourPropertyBinding::Destroy();
    AnimationModuleShutdown();
}

namespace
{
// Builds a curve from pairs of time and value. The slopes stay as Key's constructor leaves them,
// so tests that need a straight line set them themselves.
AnimationCurve Curve(std::vector<std::pair<float, float>> keys)
{
    AnimationCurve curve(kMemAnimation);
    for (const auto& key : keys)
    {
        AnimationCurve::Key k;
        k.time = key.first;
        k.value = key.second;
        curve.AddKey(k);
    }
    return curve;
}

AnimatedPropertyDescriptor Descriptor(const char* path, AnimationCurve curve)
{
    AnimatedPropertyDescriptor descriptor;
    descriptor.path = core::string(path);
    descriptor.curve = curve;
    return descriptor;
}

// Resolves the path on every call and refers into the object at the resulting offset. The answer
// of ResolveManagedFieldPath is ignored on purpose: it is false for an int field, whose type code
// and offset are filled in all the same. Only a type code of 0 means that the path was not found.
template<typename T>
T& ManagedField(ScriptingObjectPtr object, const char* path)
{
    ManagedFieldBinding field;
    ResolveManagedFieldPath(path, object, field);
    EXPECT_NE(0, field.m_TypeCode) << path;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field.m_Offset);
}
}

TEST(AnimatedPropertyEvaluator, ASingleKeyCurveWritesItsValueAtEveryTime)
{
    ScriptingObjectPtr target = ScriptingObjectNew(TestClass("AnimatedProperties"));
    ASSERT_NE(nullptr, target);
    AnimatedPropertyEvaluator evaluator;
    // The only key lies at 0.5, so the times below fall before it, on it and after it, and each
    // has to give 0.75.
    ASSERT_TRUE(evaluator.AddProperty(Descriptor("weight", Curve({{0.5f, 0.75f}})), target));
    ASSERT_TRUE(evaluator.AddProperty(Descriptor("point.y", Curve({{0.0f, 0.0f}, {1.0f, 2.0f}})), target));
    for (double time : {-10.0, 0.0, 0.5, 100.0})
    {
        // Resetting the field makes each round prove its own write; otherwise the 0.75 of the
        // round before would pass.
        ManagedField<float>(target, "weight") = 0.0f;
        evaluator.Evaluate(target, time);
        EXPECT_EQ(0.75f, ManagedField<float>(target, "weight")) << time;
    }
    evaluator.Evaluate(target, 0.5);
    // With equal slopes at both keys the slope terms cancel at the midpoint, so the value is half
    // way between 0 and 2, that is 1, whatever the slope.
    EXPECT_NEAR(1.0f, ManagedField<float>(target, "point.y"), 1e-5f) << "two keys are evaluated at the time";
    // Evaluating without an object has to return quietly; there is nothing to compare afterwards.
    evaluator.Evaluate(nullptr, 0.5);
}

TEST(AnimatedPropertyEvaluator, BoolFieldsAreSetBeyondAThousandthAndOtherKindsAreLeftAlone)
{
    ScriptingObjectPtr target = ScriptingObjectNew(TestClass("AnimatedProperties"));
    AnimatedPropertyEvaluator evaluator;
    AnimationCurve value = Curve({{0.0f, 0.0005f}});
    ASSERT_TRUE(evaluator.AddProperty(Descriptor("visible", value), target));
    // The int field is accepted as an entry even though ResolveManagedFieldPath answers false for
    // it. It is the write that passes over it, as the end of the test checks.
    ASSERT_TRUE(evaluator.AddProperty(Descriptor("count", Curve({{0.0f, 7.0f}})), target));
    struct Case
    {
        float value;
        bool visible;
    };
    // The magnitude counts and the limit itself is excluded: -0.002 sets the field, while 0.0005
    // and -0.001 clear it.
    for (const Case& c : {Case{0.0005f, false}, Case{-0.002f, true}, Case{0.0011f, true}, Case{-0.001f, false}})
    {
        AnimatedPropertyEvaluator one;
        ASSERT_TRUE(one.AddProperty(Descriptor("visible", Curve({{0.0f, c.value}})), target));
        // Starts from the opposite of the expected value, so a clearing write has to happen as
        // well and a skipped one is noticed.
        ManagedField<bool>(target, "visible") = !c.visible;
        one.Evaluate(target, 0.0);
        EXPECT_EQ(c.visible, ManagedField<bool>(target, "visible")) << c.value;
    }
    // The curve holds 7, so a value of 3 after the evaluation means that the int entry wrote
    // nothing.
    ManagedField<int32_t>(target, "count") = 3;
    evaluator.Evaluate(target, 0.0);
    EXPECT_EQ(3, ManagedField<int32_t>(target, "count")) << "an int field is not written";
}

TEST(AnimatedPropertyEvaluator, AMissingFieldAddsNoEntryAndLaterOnesStillBind)
{
    ScriptingObjectPtr target = ScriptingObjectNew(TestClass("AnimatedProperties"));
    dynamic_array<AnimatedPropertyDescriptor> descriptors(kMemTempAlloc);
    descriptors.push_back(Descriptor("missing", Curve({{0.0f, 1.0f}})));
    // Here the first step of the path exists and only the second is missing, unlike the plain
    // "missing" above; both have to be dropped without stopping the list.
    descriptors.push_back(Descriptor("point.missing", Curve({{0.0f, 1.0f}})));
    descriptors.push_back(Descriptor("weight", Curve({{0.0f, 4.0f}})));
    AnimatedPropertyEvaluator evaluator;
    evaluator.AddProperties(&descriptors, target);
    // A null list is accepted and adds nothing: the count stays at the single entry that "weight"
    // made.
    evaluator.AddProperties(nullptr, target);
    EXPECT_EQ(1u, evaluator.GetEntryCount());
    // Uses the descriptor that has just bound, so the missing target is the only reason left for
    // the refusal.
    EXPECT_FALSE(evaluator.AddProperty(descriptors[2], nullptr)) << "no target";
    evaluator.Evaluate(target, 0.0);
    EXPECT_EQ(4.0f, ManagedField<float>(target, "weight"));
    evaluator.Clear();
    EXPECT_EQ(0u, evaluator.GetEntryCount());
}

namespace
{
// The field's binding, with what the resolution answered.
std::pair<bool, ManagedFieldBinding> ResolveOn(const char* className, const char* path)
{
    ScriptingObjectPtr target = ScriptingObjectNew(TestClass(className));
    EXPECT_NE(nullptr, target) << className;
    ManagedFieldBinding field;
    // The object serves only to find the class and its field offsets. The binding that is returned
    // holds a type code and an offset, which the callers compare without touching the object.
    const bool resolved = ResolveManagedFieldPath(path, target, field);
    return {resolved, field};
}

// Asks the script itself about its fields through a method that returns a bool, so a write is
// checked against the managed layout and not with the same offset that made it. An exception in
// the script fails the test.
bool CallFlag(ScriptingObjectPtr target, const char* method)
{
    ScriptingInvocation call(target, method);
    ScriptingExceptionPtr exception = nullptr;
    const bool answer = call.InvokeBoolean(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return answer;
}

constexpr int32_t kManagedInt32 = 0x08;
constexpr int32_t kManagedValueType = 0x11;
}

TEST(ManagedFieldPath, PathsResolveToTheFieldsTypeAndOffsetAndOnlyFloatDoubleAndBoolAnswerTrue)
{
    struct Case
    {
        const char* path;
        bool resolved;
        int32_t typeCode;
        int32_t offset;
    };
    // Worked offset for "a.b": the struct starts at 24, and b is at 20 counted with the 16 bytes
    // of object header that a struct inside an object does not have, so 24 + 20 - 16 = 28. "count"
    // and "a" answer false yet still report their type and offset.
    const Case cases[] = {
        {"a.b", true, 0x0c, 24 + 20 - 16},
        {"flag", true, 0x02, 20},
        {"precise", true, 0x0d, 32},
        {"count", false, kManagedInt32, 16},
        {"a", false, kManagedValueType, 24},
        {"a.missing", false, 0, 0},
        {"missing", false, 0, 0},
        // The offsets of a referenced object's fields are not inside this object.
        {"other.weight", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        const auto [resolved, field] = ResolveOn("PlacedFields", c.path);
        EXPECT_EQ(c.resolved, resolved) << c.path;
        EXPECT_EQ(c.typeCode, field.m_TypeCode) << c.path;
        EXPECT_EQ(c.offset, field.m_Offset) << c.path;
        EXPECT_EQ(0, field.m_Reserved) << c.path;
    }
}

TEST(ManagedFieldPath, WritesGoWhereTheScriptReadsThemAndAnIntegerFieldIsLeftAlone)
{
    ScriptingObjectPtr target = ScriptingObjectNew(TestClass("PlacedFields"));
    ManagedFieldBinding pair;
    ASSERT_TRUE(ResolveManagedFieldPath("a.b", target, pair));
    ManagedFieldBinding::WriteValue(pair, target, 2.5f);
    EXPECT_TRUE(CallFlag(target, "PairIsTwoAndAHalfOnly")) << "the struct's second float, and nothing before it";
    ManagedFieldBinding precise;
    ASSERT_TRUE(ResolveManagedFieldPath("precise", target, precise));
    // 0.25 is exact both as a float and as a double, so the script sees precisely a quarter after
    // the widening.
    ManagedFieldBinding::WriteValue(precise, target, 0.25f);
    EXPECT_TRUE(CallFlag(target, "PreciseIsAQuarter")) << "stored as a double";

    ManagedFieldBinding count;
    EXPECT_FALSE(ResolveManagedFieldPath("count", target, count));
    ManagedField<int32_t>(target, "count") = 3;
    // The binding was filled although its resolution answered false, so the write gets a real
    // offset and has to decline because of the type: the 3 stays and no 7 arrives.
    ManagedFieldBinding::WriteValue(count, target, 7.0f);
    EXPECT_EQ(3, ManagedField<int32_t>(target, "count"));

    ManagedFieldBinding flag;
    ASSERT_TRUE(ResolveManagedFieldPath("flag", target, flag));
    struct Case
    {
        float value;
        bool stored;
    };
    for (const Case& c : {Case{0.0005f, false}, Case{-0.002f, true}, Case{0.001f, false}, Case{0.0011f, true}, Case{-0.001f, false}})
    {
        // Set to the opposite first, so that both true and false have to be written. The values
        // include 0.001 and -0.001, which still store false.
        ManagedField<bool>(target, "flag") = !c.stored;
        ManagedFieldBinding::WriteValue(flag, target, c.value);
        EXPECT_EQ(c.stored, ManagedField<bool>(target, "flag")) << c.value;
    }
}

TEST(ManagedFieldPath, TheClassWalkStopsBeforeTheEnginesPlayableBehaviourAndScriptableObject)
{
    struct Case
    {
        const char* className;
        const char* path;
        // Found means that the type code was filled in; resolved means in addition that the
        // field's type takes values. The last row is found but not resolved.
        bool found;
        bool resolved;
    };
    const Case cases[] = {
        {"FieldBehaviour", "weight", true, true},
        {"FieldBehaviour", "baseWeight", true, true},
        {"FieldAsset", "weight", true, true},
        // Declared on the engine's Object, beyond ScriptableObject.
        {"FieldAsset", "m_CachedPtr", false, false},
        // A script component's walk goes on to the engine's Object (a pointer field takes no values).
        {"AnimatedFieldsScript", "m_CachedPtr", true, false},
    };
    for (const Case& c : cases)
    {
        const auto [resolved, field] = ResolveOn(c.className, c.path);
        EXPECT_EQ(c.found, field.m_TypeCode != 0) << c.className << " " << c.path;
        EXPECT_EQ(c.resolved, resolved) << c.className << " " << c.path;
    }
}

TEST(AnimatedPropertyEvaluator, ADoubleFieldIsWrittenAndAPathThroughAnObjectReferenceAddsNothing)
{
    ScriptingObjectPtr target = ScriptingObjectNew(TestClass("PlacedFields"));
    AnimatedPropertyEvaluator evaluator;
    EXPECT_TRUE(evaluator.AddProperty(Descriptor("precise", Curve({{0.0f, 0.25f}})), target));
    // Refused, while an int field is accepted elsewhere: a path through a reference leaves the
    // type code at 0, so there is no field to make an entry for.
    EXPECT_FALSE(evaluator.AddProperty(Descriptor("other.weight", Curve({{0.0f, 1.0f}})), target));
    EXPECT_EQ(1u, evaluator.GetEntryCount());
    evaluator.Evaluate(target, 0.0);
    EXPECT_TRUE(CallFlag(target, "PreciseIsAQuarter"));
}

namespace
{
// An Animator on "Panel" whose controller plays a clip on the float field "speed" of the script
// on its child "Child": the field rises linearly from 0 to 2 over the clip's second. The frames
// run on the test's own time manager.
class AnimatedScriptFieldTest : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        ManagedCallerTest::SetUp();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        ManagedCallerTest::TearDown();
        // The order matters: the base class takes its scene down first, then the director works
        // off its queued commands, and only then does the controller they may concern go away. The
        // pointer is still null if the test stopped before making a controller.
        GetDirectorManager().ProcessCommands();
        if (m_Controller != nullptr)
            animator_test::DestroyPanelController(m_Controller);
    }

    AnimationClip* NewSpeedClip(MonoScript& script)
    {
        AnimationClip* clip = serialize_test::Create<AnimationClip>();
        AnimationCurve curve(kMemAnimation);
        for (float time : {0.0f, 1.0f})
        {
            AnimationCurve::Key key(time, 2.0f * time);
            // Both slopes equal the rise of 2 per second, so the curve is a straight line and its
            // value is twice the time; the test's expectation depends on this.
            key.inSlope = key.outSlope = 2.0f;
            curve.AddKey(key);
        }
        clip->AddFloatCurve(
            curve, core::string("Child"), &MonoBehaviour::GetClassTypeStatic(), core::string("speed"), PPtr<MonoScript>(script.GetInstanceID()));
        clip->BuildMuscleClip();
        return clip;
    }
    AnimatorController* NewController(AnimationClip& clip)
    {
        m_Controller = serialize_test::Create<AnimatorController>();
        m_Controller->SetName("Fields");
        m_Controller->SetController(zezazor::animation::BuildControllerConstant(animator_test::PanelController(1), m_Controller->GetAllocator()), 0);
        // The list holds the same clip twice, so clip indices 0 and 1 both lead to it.
        m_Controller->GetClipList().push_back(PPtr<AnimationClip>(&clip));
        m_Controller->GetClipList().push_back(PPtr<AnimationClip>(&clip));
        // Comes after the constant and the clip list are in place, because waking builds the
        // animation set bindings from them and does not build them again later.
        m_Controller->AwakeFromLoad(kAwakeFromLoadDefault);
        return m_Controller;
    }

    AnimatorController* m_Controller = nullptr;
};
}

TEST_F(AnimatedScriptFieldTest, AClipOnAScriptsFloatFieldWritesTheFieldEveryFrameOverThePlayerLoop)
{
    GameObject& panel = MakeGameObject("Panel");
    GameObject& child = MakeGameObject("Child");
    child.QueryTransform()->SetParent(panel.QueryTransform());
    MonoBehaviour& behaviour = AddScript(child, "AnimatedFieldsScript");
    ASSERT_NE(nullptr, behaviour.GetInstance());
    AnimationClip* clip = NewSpeedClip(*m_Scripts["AnimatedFieldsScript"]);
    Animator* animator = static_cast<Animator*>(AddComponent(panel, Animator::GetClassTypeStatic()));
    ASSERT_NE(nullptr, animator);
    animator->SetRuntimeAnimatorController(NewController(*clip));

    TimeManager& time = m_Managers.GetTime();
    // The clock is the test's own and moves only by the 0.1 added in each frame, so the frames do
    // not depend on real time. The reset comes after the source is set and so starts from 10.
    ScopedTestPlayerManagers::s_ClockNow = 10.0;
    time.SetRealTimeSource(&ScopedTestPlayerManagers::Clock);
    time.ResetTime(true);
    // A reference into the managed object: the -1 stored in the loop goes into the script's field,
    // and later reads see what the frame wrote there.
    float& speed = ManagedField<float>(behaviour.GetInstance(), "speed");
    float previous = -1.0f;
    for (int frame = 0; frame < 5; ++frame)
    {
        ScopedTestPlayerManagers::s_ClockNow += 0.1;
        time.Update();
        // The clip yields only values from 0 to 2, so a frame that writes nothing leaves -1 and
        // fails the comparison.
        speed = -1.0f;
        animator_test::RunDirectorFrameSteps();
        AnimatorStateInfo state;
        ASSERT_TRUE(static_cast<AnimatorControllerPlayable*>(animator->GetControllerPlayable())->GetAnimatorStateInfo(0, kStateInfoCurrent, state));
        // The expected value comes from the state's own time and not from the clock. The clip
        // lasts one second, so a normalized time of 0.3 has to give 0.6.
        EXPECT_NEAR(2.0f * state.m_NormalizedTime, speed, 1e-4f) << frame;
        EXPECT_GT(speed, previous) << "the clip's time moves on every frame";
        previous = speed;
    }
    // The field passes 0.5 after a quarter of the clip, which the five steps of 0.1 seconds have
    // to exceed.
    EXPECT_GT(speed, 0.5f);
}

TEST(AnimationModuleScriptCache, TheModuleMarksStateMachineBehavioursAndSharedOnes)
{
    AnimationModuleStartup();
    struct Case
    {
        const char* className;
        uint8_t stateMachine;
        uint8_t shared;
    };
    for (const Case& c : {Case{"PlainStateBehaviour", 1, 0}, Case{"SharedStateBehaviour", 1, 1}, Case{"AnimatedFieldsScript", 0, 0}})
    {
        // A cache made by hand with only its class set; invoking the callback list is what fills
        // the two flags, through the callback the module added at start-up.
        MonoScriptCache cache;
        cache.klass = TestClass(c.className);
        ASSERT_NE(nullptr, cache.klass) << c.className;
        GlobalCallbacks::Get().scriptCacheCreated.Invoke(&cache);
        EXPECT_EQ(c.stateMachine, cache.isStateMachineBehaviour) << c.className;
        EXPECT_EQ(c.shared, cache.sharedBetweenAnimators) << c.className;
    }
    AnimationModuleShutdown();
    // The same class got a 1 while the module ran, so the 0 now shows that nobody handles the
    // callback any more.
    MonoScriptCache after;
    after.klass = TestClass("PlainStateBehaviour");
    GlobalCallbacks::Get().scriptCacheCreated.Invoke(&after);
    EXPECT_EQ(0, after.isStateMachineBehaviour) << "the callback goes with the module";
}
