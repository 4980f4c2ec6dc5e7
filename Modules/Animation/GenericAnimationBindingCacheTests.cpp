// The generic binding cache over native components: the active flag, the tables built from type
// trees (float, int, bool and flagged byte fields, nested names, fields that must not be
// animated), the value writes with their rounding and thresholds, and the custom adaptors.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// Nested to show how names are joined: its field is reached as "m_Inner.value", while neither
// "m_Inner" nor "value" alone binds. Renaming the field changes the attribute hash the tests bind
// by.
struct AnimatedInner
{
    static constexpr const char* kSerializedTypeName = "AnimatedInner";
    float value = 0.0f;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
};

// A component with one field of each kind the cache knows.
class AnimatedFields : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(AnimatedFields, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()
public:
    explicit AnimatedFields(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
    // The names and flags given here are what the cache finds when it walks the type tree, so they
    // decide which fields become animatable. The attribute strings in the tests must match them
    // exactly.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(speed, "m_Speed");
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(flag, "m_Flag");
        transfer.Align();
        // The flag is what sets this byte apart from m_PlainByte below, which is transferred
        // without one: this field binds as a bool, the other not at all.
        transfer.Transfer(byteAsBool, "m_ByteAsBool", 0x100);
        transfer.Transfer(plainByte, "m_PlainByte");
        transfer.Align();
        // A float like m_Speed, but transferred with a flag that keeps it out of the binding
        // table, so binding it gives null.
        transfer.Transfer(locked, "m_Locked", 0x800000);
        transfer.Transfer(inner, "m_Inner");
    }

    float speed = 0.0f;
    int32_t count = 0;
    bool flag = false;
    uint8_t byteAsBool = 0;
    uint8_t plainByte = 0;
    float locked = 0.0f;
    AnimatedInner inner;
    // Holds the mode of the latest load hook call; each call overwrites it, so modes do not add
    // up.
    int32_t awakeModes = 0;
    void AwakeFromLoad(AwakeFromLoadMode mode) override { awakeModes = mode; }
};
VZ_DEFINE_OBJECT_CLASS(AnimatedFields)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AnimatedFields)

void AnimatedFields::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AnimatedFields>(row, false));
}

namespace
{
// Registers the test class during static start-up, before any test asks for its type. Its class ID
// must differ from kNoClassID below, which has to stay unregistered.
StaticInitCleanupRegistration s_Registration([](void*) { AnimatedFields::RegisterClass({"Tests", "AnimatedFields", 1999016902, ""}); }, nullptr, 1);
// A class ID that no registered class has.
constexpr int32_t kNoClassID = 1999016903;

// An adaptor that binds any attribute named "m_Custom" and keeps the last written value.
class RecordingBinding : public IAnimationBinding
{
public:
    // Mutable because the adaptor interface writes through const methods. There is one value per
    // adaptor, so all curves bound to the same adaptor share it.
    mutable float value = 0.0f;
    float GetFloatValue(const BoundCurve&) const override { return value; }
    void SetFloatValue(const BoundCurve&, float v) const override { value = v; }
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }
    // Returning true claims the attribute. Only the attribute number is filled in here; the custom
    // kind in the finished binding comes from the cache, which knows what kind the adaptor was
    // registered under. Returning false leaves the attribute to be bound as a plain field.
    bool GenerateBinding(const core::string& attribute, bool, GenericBinding& out) const override
    {
        if (attribute != core::string("m_Custom"))
            return false;
        out.attribute = 7;
        return true;
    }
    // Carries the generated attribute (7) over to bindIndex, so a test can follow it from
    // generation to binding. The target object, kind and adaptor pointer are not set here, yet the
    // bound curve holds them after a successful bind. The non-null tag marks success.
    const ClassType* BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const override
    {
        bound.bindIndex = int32_t(binding.attribute);
        return GetAnimationFloatTag();
    }
    core::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return core::string(); }
    core::string CurveAttributeToSerializedPath(const BoundCurve&) const override { return core::string(); }
};
}

// Builds Root with one Child that carries the animated component. Each test gets its own cache, so
// tables and adaptors from one test cannot reach another or the engine's cache.
class GenericBindingCacheTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        root = &NewGameObject("Root");
        child = &NewChild(*root, "Child");
        fields = &AddComponent<AnimatedFields>(*child);
    }

    // Makes a float-curve binding, not an object reference one, on the path "Child". With no type
    // given it addresses the AnimatedFields component.
    GenericBinding FieldBinding(const char* attribute, const ClassType& type = AnimatedFields::GetClassTypeStatic())
    {
        GenericBinding binding;
        cache.CreateGenericBinding(core::string("Child"), type, kInstanceIDNone, core::string(attribute), false, binding);
        return binding;
    }
    // Hands the child's transform over directly: the caller picks the target, and the cache does
    // not search the hierarchy for the binding's path.
    const ClassType* Bind(const GenericBinding& binding, BoundCurve& bound) { return cache.BindGeneric(binding, TransformOf(*child), bound); }

    GenericAnimationBindingCache cache;
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    AnimatedFields* fields = nullptr;
};

TEST_F(GenericBindingCacheTest, TheActiveFlagBindsOnAChildButNeverOnTheRoot)
{
    GenericBinding onRoot;
    // The empty path stands for the root itself and hashes to 0, the CRC-32 of an empty text.
    cache.CreateGenericBinding(core::string(""), GameObject::GetClassTypeStatic(), kInstanceIDNone, core::string("m_IsActive"), false, onRoot);
    EXPECT_EQ(0u, onRoot.path);
    BoundCurve bound;
    EXPECT_EQ(nullptr, cache.BindGeneric(onRoot, TransformOf(*root), bound));

    GenericBinding onChild = FieldBinding("m_IsActive", GameObject::GetClassTypeStatic());
    ASSERT_EQ(GetAnimationBoolTag(), Bind(onChild, bound));
    EXPECT_EQ(kBindGameObjectActive, bound.targetType);
    EXPECT_EQ(child, bound.targetObject);
    EXPECT_EQ(1.0f, GetBoundCurveFloatValue(bound));
    // 0.0005 is not zero but still switches the object off, so the value is compared with a
    // threshold and not with zero. The result is false although the state changed, because this
    // kind is not among those that report changes.
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 0.0005f)) << "the active flag reports no change";
    EXPECT_FALSE(child->IsSelfActive());
    SetBoundCurveFloatValue(bound, 1.0f);
    EXPECT_TRUE(child->IsSelfActive());

    GenericBinding other = FieldBinding("m_Name", GameObject::GetClassTypeStatic());
    EXPECT_EQ(nullptr, Bind(other, bound));
}

TEST_F(GenericBindingCacheTest, FieldsBindByTheirKindAndTheRestDoNot)
{
    struct Case
    {
        const char* attribute;
        const ClassType* tag;
        int32_t kind;
        // The exact address expected inside the component, which also checks the byte offset
        // stored in the record.
        const void* address;
    };
    // The last five must fail for different reasons: a byte without the flag, a float with the
    // excluding flag, a struct that is no value itself, a nested name without its prefix, and a
    // name that does not exist.
    const Case cases[] = {
        {"m_Speed", GetAnimationFloatTag(), kBindFloat, &fields->speed},
        {"m_Count", GetAnimationIntTag(), kBindFloatToInt, &fields->count},
        {"m_Flag", GetAnimationBoolTag(), kBindFloatToBool, &fields->flag},
        {"m_ByteAsBool", GetAnimationBoolTag(), kBindFloatToBool, &fields->byteAsBool},
        {"m_Inner.value", GetAnimationFloatTag(), kBindFloat, &fields->inner.value},
        {"m_PlainByte", nullptr, kBindUnbound, nullptr},
        {"m_Locked", nullptr, kBindUnbound, nullptr},
        {"m_Inner", nullptr, kBindUnbound, nullptr},
        {"value", nullptr, kBindUnbound, nullptr},
        {"m_Missing", nullptr, kBindUnbound, nullptr},
    };
    for (const Case& c : cases)
    {
        // A fresh curve each time, so the refused cases prove that a failed bind leaves kind,
        // address and object unset.
        BoundCurve bound;
        EXPECT_EQ(c.tag, Bind(FieldBinding(c.attribute), bound)) << c.attribute;
        EXPECT_EQ(c.kind, bound.targetType) << c.attribute;
        EXPECT_EQ(c.address, bound.targetPtr) << c.attribute;
        EXPECT_EQ(c.tag != nullptr ? static_cast<Object*>(fields) : nullptr, bound.targetObject) << c.attribute;
    }
    // Must come after the loop: the table is null until the first bind on this class builds it.
    const ClassBindingTable* table = cache.GetNativeTable(AnimatedFields::GetClassTypeStatic());
    ASSERT_NE(nullptr, table);
    // The five are m_Speed, m_Count, m_Flag, m_ByteAsBool and m_Inner.value. The exact count also
    // shows that the base class adds no records and that failed lookups leave none behind.
    ASSERT_EQ(5u, table->count) << "the table is built once and holds the five animatable fields";
    // Strictly ascending, so two records with the same hash would fail too.
    for (uint32_t i = 1; i < table->count; ++i)
        EXPECT_LT(table->records[i - 1].attribute, table->records[i].attribute);

    BoundCurve pptr;
    GenericBinding reference = FieldBinding("m_Speed");
    EXPECT_EQ(nullptr, cache.BindPPtrGeneric(reference, TransformOf(*child), pptr)) << "a native class holds no script references";
}

TEST_F(GenericBindingCacheTest, AFloatCurveOnAnIntFieldRoundsHalfUpAndReportsAChangeOnce)
{
    BoundCurve bound;
    ASSERT_NE(nullptr, Bind(FieldBinding("m_Count"), bound));
    struct Case
    {
        float value;
        int32_t stored;
    };
    // The results match floor(value + 0.5): 2.5 gives 3, and -2.5 gives floor(-2.0) = -2. Rounding
    // halves away from zero would give -3, and rounding halves to even would give 2 for 2.5.
    for (const Case& c : {Case{1.5f, 2}, Case{2.5f, 3}, Case{-1.5f, -1}, Case{-2.5f, -2}, Case{0.49f, 0}, Case{-0.5f, 0}})
    {
        // No case stores 100, so the first write is a change every time. Without this reset, -0.5
        // would follow 0.49, find 0 already stored and report no change.
        fields->count = 100;
        EXPECT_TRUE(SetBoundCurveFloatValue(bound, c.value)) << c.value;
        EXPECT_EQ(c.stored, fields->count) << c.value;
        EXPECT_FALSE(SetBoundCurveFloatValue(bound, c.value)) << "the same value again is no change: " << c.value;
        EXPECT_EQ(float(c.stored), GetBoundCurveFloatValue(bound));
    }
}

TEST_F(GenericBindingCacheTest, ABoolFieldIsSetOnlyBeyondAThousandth)
{
    BoundCurve bound;
    ASSERT_NE(nullptr, Bind(FieldBinding("m_Flag"), bound));
    struct Case
    {
        float value;
        bool stored;
    };
    // The magnitude counts, not the sign, and the limit itself is excluded: 0.001 stores false
    // while 0.0011 and -0.0011 store true. NaN fails every ordered comparison and so stores false.
    for (const Case& c : {Case{0.0011f, true}, Case{0.001f, false}, Case{-0.0009f, false}, Case{-0.0011f, true}, Case{std::nanf(""), false}})
    {
        // Starts from the opposite state, so that each write really changes the field and has to
        // report it.
        fields->flag = !c.stored;
        EXPECT_TRUE(SetBoundCurveFloatValue(bound, c.value)) << c.value;
        EXPECT_EQ(c.stored, fields->flag) << c.value;
    }
    BoundCurve floatBound;
    ASSERT_NE(nullptr, Bind(FieldBinding("m_Speed"), floatBound));
    EXPECT_TRUE(SetBoundCurveFloatValue(floatBound, 0.25f));
    EXPECT_FALSE(SetBoundCurveFloatValue(floatBound, 0.25f));
    EXPECT_EQ(0.25f, fields->speed);
    BoundCurveValueAwake(floatBound);
    EXPECT_EQ(16, fields->awakeModes) << "the load hook runs with mode 16";
}

TEST_F(GenericBindingCacheTest, CustomAdaptorsGenerateAndBindTheirAttributesForDerivedClassesToo)
{
    RecordingBinding adaptor;
    // Registered for the base class, while the binding below names AnimatedFields; a derived class
    // fits its base's adaptor.
    cache.RegisterIAnimationBinding(Vuzad::Component::GetClassTypeStatic(), 33, &adaptor);
    GenericBinding binding = FieldBinding("m_Custom");
    EXPECT_EQ(33, binding.customType);
    EXPECT_EQ(7u, binding.attribute);
    BoundCurve bound;
    ASSERT_EQ(GetAnimationFloatTag(), Bind(binding, bound));
    EXPECT_EQ(33, bound.targetType);
    EXPECT_EQ(&adaptor, bound.customBinding);
    EXPECT_EQ(fields, bound.targetObject);
    EXPECT_EQ(7, bound.bindIndex);
    // The write reaches the adaptor, as the next check shows, but custom kinds report no change,
    // so false does not mean the value was refused.
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 4.0f));
    EXPECT_EQ(4.0f, adaptor.value);
    EXPECT_EQ(4.0f, GetBoundCurveFloatValue(bound));

    EXPECT_EQ(0, FieldBinding("m_Speed").customType) << "attributes the adaptor refuses stay plain fields";

    cache.RegisterIAnimationBinding(Vuzad::Component::GetClassTypeStatic(), 33, nullptr);
    EXPECT_EQ(0, FieldBinding("m_Custom").customType);
    // This binding was generated earlier and still carries kind 33. It is not retried as a plain
    // field once the adaptor is gone.
    EXPECT_EQ(nullptr, Bind(binding, bound)) << "a kind whose adaptor went binds nothing";
}

// An adaptor uses its target as a component of its registration's class: a binding of another
// class (the root object class finds the game object's first component, the transform), or of a
// class ID naming no class, binds nothing and is named as a misfit.
TEST_F(GenericBindingCacheTest, ACustomBindingOfAClassItsAdaptorDoesNotAnimateBindsNothing)
{
    RecordingBinding adaptor;
    // Registered for the derived class this time, so its own base classes are misfits: the fit
    // runs from base to derived only.
    cache.RegisterIAnimationBinding(AnimatedFields::GetClassTypeStatic(), 34, &adaptor);
    GenericBinding binding = FieldBinding("m_Custom");
    ASSERT_EQ(34, binding.customType);
    EXPECT_EQ(nullptr, cache.FindCustomBindingMisfit(binding));
    BoundCurve bound;
    ASSERT_EQ(GetAnimationFloatTag(), Bind(binding, bound));
    // Guards the constant: if a class were ever registered under this ID, the last case below
    // would test something else.
    ASSERT_EQ(nullptr, FindClassTypeByClassID(kNoClassID));
    const struct
    {
        const char* name;
        int32_t classID;
    } others[] = {
        {"the root object class", Object::GetClassTypeStatic().classID},
        {"the component class", Vuzad::Component::GetClassTypeStatic().classID},
        {"the transform", Transform::GetClassTypeStatic().classID},
        {"a class ID naming no class", kNoClassID},
    };
    for (const auto& other : others)
    {
        // Only the class ID changes; the kind and attribute stay valid, so a refusal can come from
        // the class alone.
        binding.typeID = other.classID;
        BoundCurve misfit;
        EXPECT_EQ(&AnimatedFields::GetClassTypeStatic(), cache.FindCustomBindingMisfit(binding)) << other.name;
        EXPECT_EQ(nullptr, Bind(binding, misfit)) << other.name;
        EXPECT_EQ(nullptr, misfit.targetObject) << other.name;
    }
    // The class ID still names no class here, yet the result is null: without an adaptor there is
    // no class to compare against.
    binding.customType = 35;
    EXPECT_EQ(nullptr, cache.FindCustomBindingMisfit(binding)) << "a kind without an adaptor names no class";
    cache.RegisterIAnimationBinding(AnimatedFields::GetClassTypeStatic(), 34, nullptr);
}

// A clip read with misfit custom bindings reports each of them, naming the clip, the binding, its
// class ID and the class the adaptor animates; a binding that fits is not reported. The adaptor is
// the engine cache's while the test runs.
TEST_F(GenericBindingCacheTest, AClipReadWithMisfitCustomBindingsReportsEachOfThem)
{
    // Clips generate and check their bindings through the process's cache, so registering the
    // adaptor in the fixture's cache would have no effect here.
    GenericAnimationBindingCache& engineCache = GetGenericAnimationBindingCache();
    RecordingBinding adaptor;
    engineCache.RegisterIAnimationBinding(AnimatedFields::GetClassTypeStatic(), 34, &adaptor);
    const struct
    {
        const char* name;
        // One class ID per binding, by index; the number of entries also sets how many curves the
        // clip gets.
        std::vector<int32_t> classIDs;
        std::vector<std::string> reports;
    } cases[] = {
        {"bindings that fit", {AnimatedFields::GetClassTypeStatic().classID, AnimatedFields::GetClassTypeStatic().classID}, {}},
        {"a class ID naming no class",
         {AnimatedFields::GetClassTypeStatic().classID, kNoClassID},
         {"Animation Clip 'Sway': binding 1 binds nothing, its class ID 1999016903 is not a AnimatedFields, the class its custom "
          "binding 34 animates"}},
        {"two misfit bindings",
         {Object::GetClassTypeStatic().classID, AnimatedFields::GetClassTypeStatic().classID, kNoClassID},
         {"Animation Clip 'Sway': binding 0 binds nothing, its class ID 0 is not a AnimatedFields, the class its custom binding 34 animates",
          "Animation Clip 'Sway': binding 2 binds nothing, its class ID 1999016903 is not a AnimatedFields, the class its custom "
          "binding 34 animates"}},
    };
    for (const auto& c : cases)
    {
        AnimationClip* clip = serialize_test::Create<AnimationClip>();
        clip->SetName("Sway");
        AnimationCurve curve;
        curve.AddKey(Keyframe(0.0f, 0.0f));
        curve.AddKey(Keyframe(1.0f, 1.0f));
        // Each curve gets its own path (Child0, Child1 and so on), which keeps the bindings
        // distinct and their count equal to that of the class IDs.
        for (size_t i = 0; i < c.classIDs.size(); ++i)
            clip->AddFloatCurve(curve,
                                core::string(("Child" + std::to_string(i)).c_str()),
                                &AnimatedFields::GetClassTypeStatic(),
                                core::string("m_Custom"),
                                PPtr<MonoScript>());
        // Turns the curves into the generic bindings patched below, so it has to run first.
        clip->BuildMuscleClip();
        dynamic_array<GenericBinding>& bindings = clip->m_ClipBindingConstant.genericBindings;
        ASSERT_EQ(c.classIDs.size(), bindings.size()) << c.name;
        for (size_t i = 0; i < bindings.size(); ++i)
        {
            ASSERT_EQ(34, bindings[i].customType) << c.name;
            // The class is swapped after generation, since the curves were added with the class
            // that fits. The written bytes then carry the misfit.
            bindings[i].typeID = c.classIDs[i];
        }
        const std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { clip->VirtualRedirectTransfer(t); });
        AnimationClip* read = serialize_test::Create<AnimationClip>();
        // Capturing starts after the write, so the text holds only what reading the clip reports.
        TestConsoleCapture console;
        // Reading must consume every byte: a misfit is reported but does not stop the read, and
        // the next check shows that the binding is kept.
        EXPECT_EQ(bytes.size(), serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { read->VirtualRedirectTransfer(t); })) << c.name;
        EXPECT_EQ(c.classIDs.size(), read->m_ClipBindingConstant.genericBindings.size()) << c.name;
        const std::string& text = console.GetText();
        size_t reported = 0;
        // Counts the reports in the whole text, so an extra one fails the test even when all the
        // expected texts are found.
        for (size_t at = text.find("binds nothing"); at != std::string::npos; at = text.find("binds nothing", at + 1))
            ++reported;
        EXPECT_EQ(c.reports.size(), reported) << c.name << ": " << text;
        for (const std::string& report : c.reports)
            EXPECT_NE(std::string::npos, text.find(report)) << c.name << ": " << text;
        DestroySingleObject(read);
        DestroySingleObject(clip);
    }
    // The engine's cache outlives this test and holds a plain pointer to the local adaptor, which
    // would dangle if it stayed registered.
    engineCache.RegisterIAnimationBinding(AnimatedFields::GetClassTypeStatic(), 34, nullptr);
}

TEST(GenericBindingHashes, PathsAndAttributesAreTheStandardCrc32OfTheirText)
{
    EXPECT_EQ(0u, AnimationNameHash(""));
    // The well-known CRC-32 check value for the digits 1 to 9; it pins down the polynomial, bit
    // order and final inversion together.
    EXPECT_EQ(0xCBF43926u, AnimationNameHash("123456789"));
    GenericBinding transform;
    // Channel 2 is the quaternion rotation. Transform bindings store the channel number itself as
    // the attribute, not the hash of a name.
    CreateTransformGenericBinding(core::string("A/B"), 2, transform);
    EXPECT_EQ(AnimationNameHash("A/B"), transform.path);
    EXPECT_EQ(2u, transform.attribute);
    EXPECT_TRUE(IsTransformBinding(transform));
    EXPECT_FALSE(IsMuscleBinding(transform));
}
