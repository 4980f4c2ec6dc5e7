// Copies between managed curves, gradients, rect offsets and GUI styles and their native values,
// for single fields and arrays; the style hook called after a read.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedEngineClassConversions.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Native side of the managed style's constructor, registered by TestGUIModule. The allocation
// label must match the one TestStyleDestroy frees with.
GUIStyle* TestStyleCreate()
{
    return VZ_NEW(GUIStyle, kMemDefault)();
}

// Accepts null, so an object that never received a native style can still be destroyed.
void TestStyleDestroy(GUIStyle* style)
{
    if (style != nullptr)
        VZ_DELETE(style, kMemDefault);
}

// The GUI module as a test installs it while alive: its style class is the test assembly's.
class TestGUIModule : public IIMGUI
{
public:
    // Remembers the module installed before, then installs itself last, once both members are set.
    explicit TestGUIModule(const char* styleClass)
        : m_StyleClass(TestClass(styleClass))
        , m_Outer(GetIIMGUI())
    {
        // A function-local static runs its initializer once per process, so later modules do not
        // register again. The registered functions are free functions and stay valid after this
        // object is gone.
        static const bool registered = [] {
            ScriptingRegisterInternalCall("ScriptingTests.GUIStyle::Internal_Create", reinterpret_cast<const void*>(&TestStyleCreate));
            ScriptingRegisterInternalCall("ScriptingTests.GUIStyle::Internal_Destroy", reinterpret_cast<const void*>(&TestStyleDestroy));
            return true;
        }();
        (void)registered;
        SetIIMGUI(this);
    }
    // Puts back the module found at construction, so nested instances must end in reverse order,
    // as scoped locals do.
    ~TestGUIModule() override { SetIIMGUI(m_Outer); }
    ScriptingClassPtr GetGUIStyleClass() override { return m_StyleClass; }

private:
    ScriptingClassPtr m_StyleClass;
    IIMGUI* m_Outer;
};

// Keys lie at times 0, 1, 2 and so on, with values rising by one: CurveWithKeys(1.0f, 3) holds 1,
// 2 and 3. The repeat wrap gives the copy something to carry besides keys.
AnimationCurve CurveWithKeys(float firstValue, int count)
{
    AnimationCurve curve;
    for (int i = 0; i < count; ++i)
        curve.AddKey(Keyframe(float(i), firstValue + float(i)));
    curve.SetPostInfinity(kCurveWrapRepeat);
    return curve;
}

// Changes the mode and the first key's red, the two fields that Same compares by itself; the rest
// stays at the default.
Gradient GradientWithMode(int32_t mode, float red)
{
    Gradient gradient;
    gradient.m_Mode = mode;
    gradient.m_Keys[0].r = red;
    return gradient;
}

// Sets a string, a number and a nested struct, so a copy has to carry members of different kinds.
GUIStyle StyleNamed(const char* name, int32_t fontSize)
{
    GUIStyle style;
    style.m_Name = name;
    style.m_FontSize = fontSize;
    style.m_Padding = RectOffset{1, 2, 3, 4};
    return style;
}

bool Same(const AnimationCurve& a, const AnimationCurve& b)
{
    return a == b;
}
// Compares the first key's red and the mode directly as well as through Equals, so the check on
// the fields GradientWithMode sets does not depend on what Equals covers.
bool Same(const Gradient& a, const Gradient& b)
{
    return a.Equals(b) && a.m_Keys[0].r == b.m_Keys[0].r && a.m_Mode == b.m_Mode;
}
bool Same(const RectOffset& a, const RectOffset& b)
{
    return a == b;
}
// Compares four chosen fields, not the whole style. A field newly set in StyleNamed must be added
// here, or its loss in a copy goes unnoticed.
bool Same(const GUIStyle& a, const GUIStyle& b)
{
    return a.m_Name == b.m_Name && a.m_FontSize == b.m_FontSize && a.m_Padding == b.m_Padding && a.m_RichText == b.m_RichText;
}

// One class's four conversions and two distinct values of its native type.
template<typename T>
struct Conversions
{
    // Names the class in the trace of a failed check, since the same checks run for four types.
    const char* name;
    ScriptingClassPtr klass;
    // The four pointers have the signatures of the header's ManagedEngineClassConversion. The
    // functions below fill this struct by position, so the member order must match their lists.
    void (*toNative)(ScriptingClassPtr, ScriptingObjectPtr&, T&);
    void (*toManaged)(ScriptingClassPtr, ScriptingObjectPtr&, const T&);
    void (*arrayToNative)(dynamic_array<T>&, ScriptingArrayPtr, int32_t, ScriptingClassPtr);
    void (*arrayToManaged)(const dynamic_array<T>&, ScriptingArrayPtr&, int32_t&, ScriptingClassPtr);
    // Both values must differ from each other and from a default T; otherwise a conversion that
    // copies nothing could pass.
    T first;
    T second;
};

template<typename T>
const T* ValueOf(ScriptingObjectPtr object)
{
    return ScriptingObjectGetCachedPtr<T>(object);
}

// A null slot gets a new object of the class (constructor run, so with a default value of its
// own); an object in the slot is kept and its value copied out of or replaced.
template<typename T>
void CheckFieldConversions(const Conversions<T>& c)
{
    SCOPED_TRACE(c.name);
    ASSERT_NE(nullptr, c.klass);
    const T defaults;

    ScriptingObjectPtr slot = nullptr;
    // Starts from a non-default value, so finding the default afterwards proves that the call
    // wrote to it.
    T native = c.first;
    c.toNative(c.klass, slot, native);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(c.klass, ScriptingObjectGetClass(slot));
    EXPECT_TRUE(Same(defaults, native)) << "a new object's value is the default";

    ScriptingObjectPtr created = nullptr;
    c.toManaged(c.klass, created, c.first);
    ASSERT_NE(nullptr, created);
    ASSERT_NE(nullptr, ValueOf<T>(created));
    EXPECT_TRUE(Same(c.first, *ValueOf<T>(created)));

    // The second write goes through a copy of the reference. Equal objects and an equal native
    // address afterwards show that the value was replaced in place, with no new wrapper.
    ScriptingObjectPtr kept = created;
    const T* value = ValueOf<T>(created);
    c.toManaged(c.klass, kept, c.second);
    EXPECT_EQ(created, kept);
    EXPECT_EQ(value, ValueOf<T>(kept));
    EXPECT_TRUE(Same(c.second, *value));

    // The slot is filled this time, so the value must come from the object and the slot must not
    // change.
    c.toNative(c.klass, kept, native);
    EXPECT_EQ(created, kept);
    EXPECT_TRUE(Same(c.second, native));
}

template<typename T>
void CheckArrayConversions(const Conversions<T>& c)
{
    SCOPED_TRACE(c.name);
    const T defaults;
    // Three elements with the middle one left null, which gives the copy a gap between two filled
    // places.
    ScriptingArrayPtr array = ScriptingArrayNew(c.klass, sizeof(ScriptingObjectPtr), 3);
    ScriptingObjectPtr first = nullptr;
    ScriptingObjectPtr third = nullptr;
    c.toManaged(c.klass, first, c.first);
    c.toManaged(c.klass, third, c.second);
    ScriptingArraySetObjectElement(array, 0, first);
    ScriptingArraySetObjectElement(array, 2, third);

    // Null elements leave the default in their place.
    dynamic_array<T> native(kMemTempAlloc);
    // Starts with 5 entries, so the first copy has to shrink the array to 3.
    native.resize_initialized(5);
    c.arrayToNative(native, array, 3, c.klass);
    ASSERT_EQ(3u, native.size());
    EXPECT_TRUE(Same(c.first, native[0]));
    EXPECT_TRUE(Same(defaults, native[1]));
    EXPECT_TRUE(Same(c.second, native[2]));
    // A list counts fewer elements than its items array holds; a count beyond it is cut.
    c.arrayToNative(native, array, 1, c.klass);
    EXPECT_EQ(1u, native.size());
    c.arrayToNative(native, array, 9, c.klass);
    EXPECT_EQ(3u, native.size());
    // The pair for no array: -1 counts as zero elements, and the entries of the previous copy must
    // go.
    c.arrayToNative(native, nullptr, -1, c.klass);
    EXPECT_EQ(0u, native.size());

    // The same count keeps the array and its objects; a null element gets a new object.
    dynamic_array<T> stored(kMemTempAlloc);
    // The order is chosen so that both existing objects must change: element 0 holds the first
    // value and receives the second, element 2 the reverse. Element 1 is still null and needs an
    // object.
    stored.push_back(c.second);
    stored.push_back(c.first);
    stored.push_back(c.first);
    ScriptingArrayPtr view = array;
    int32_t count = 3;
    c.arrayToManaged(stored, view, count, c.klass);
    EXPECT_EQ(array, view);
    EXPECT_EQ(3, count);
    // The same objects must still be in place, so managed code holding a reference to one sees the
    // new value.
    EXPECT_EQ(first, *ScriptingArrayObjectSlot(view, 0));
    EXPECT_EQ(third, *ScriptingArrayObjectSlot(view, 2));
    for (int32_t i = 0; i < 3; ++i)
    {
        ScriptingObjectPtr element = *ScriptingArrayObjectSlot(view, i);
        ASSERT_NE(nullptr, element) << i;
        EXPECT_TRUE(Same(stored[i], *ValueOf<T>(element))) << i;
    }

    // Another count, or no array at all, gives a new array of new objects.
    for (int32_t before : {-1, 2})
    {
        // With 2, the array passed in has three slots, as many as there are values, and is still
        // replaced because the count of 2 differs from 3. With -1 there is no array to keep.
        ScriptingArrayPtr replaced = before < 0 ? nullptr : array;
        int32_t replacedCount = before;
        c.arrayToManaged(stored, replaced, replacedCount, c.klass);
        ASSERT_NE(nullptr, replaced);
        EXPECT_NE(array, replaced);
        EXPECT_EQ(3, replacedCount);
        EXPECT_EQ(3, ScriptingArrayGetLength(replaced));
        // The new array must have the array type built from the element class passed in, here its
        // one-dimensional array class.
        EXPECT_EQ(ScriptingArrayClassGet(c.klass, 1), ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(replaced)));
        for (int32_t i = 0; i < 3; ++i)
        {
            ScriptingObjectPtr element = *ScriptingArrayObjectSlot(replaced, i);
            ASSERT_NE(nullptr, element);
            // The old array still holds its first object, and the replacement must have objects of
            // its own, not references to the old ones.
            EXPECT_NE(first, element);
            EXPECT_TRUE(Same(stored[i], *ValueOf<T>(element))) << i;
        }
    }
}

// Three keys against one, so writing the second curve over the first also has to drop keys.
Conversions<AnimationCurve> CurveConversions()
{
    return {"AnimationCurve",
            GetCoreScriptingClasses().Class(kCore_AnimationCurve),
            &ManagedAnimationCurveToNative,
            &NativeAnimationCurveToManaged,
            &ManagedAnimationCurveArrayToNative,
            &NativeAnimationCurveArrayToManaged,
            CurveWithKeys(1.0f, 3),
            CurveWithKeys(-4.0f, 1)};
}

Conversions<Gradient> GradientConversions()
{
    return {"Gradient",
            GetCoreScriptingClasses().Class(kCore_Gradient),
            &ManagedGradientToNative,
            &NativeGradientToManaged,
            &ManagedGradientArrayToNative,
            &NativeGradientArrayToManaged,
            GradientWithMode(kGradientModeFixed, 0.25f),
            GradientWithMode(kGradientModeBlend, 0.75f)};
}

// The values include negatives, a zero and 400, which would not survive being narrowed to a byte.
Conversions<RectOffset> RectOffsetConversions()
{
    return {"RectOffset",
            GetCoreScriptingClasses().Class(kCore_RectOffset),
            &ManagedRectOffsetToNative,
            &NativeRectOffsetToManaged,
            &ManagedRectOffsetArrayToNative,
            &NativeRectOffsetArrayToManaged,
            RectOffset{1, -2, 3, 400},
            RectOffset{-7, 0, 9, 8}};
}

// The class comes in as a parameter because it belongs to the installed GUI module, while the
// other three come from the core classes. The names differ in length, 3 and 24 characters.
Conversions<GUIStyle> StyleConversions(ScriptingClassPtr styleClass)
{
    return {"GUIStyle",
            styleClass,
            &ManagedGUIStyleToNative,
            &NativeGUIStyleToManaged,
            &ManagedGUIStyleArrayToNative,
            &NativeGUIStyleArrayToManaged,
            StyleNamed("box", 12),
            StyleNamed("a much longer label name", 30)};
}

// Invoked without an instance: the counter belongs to the managed test class, not to one style, so
// it carries over from test to test.
int32_t AfterDeserializeCalls()
{
    ScriptingInvocation calls(TestMethod("GUIStyle", "AfterDeserializeCalls"));
    return calls.InvokeInt(nullptr);
}

// Sets the count back to zero and chooses whether the next hook call throws. Call it before
// counting, since earlier tests may have left calls behind.
void ResetStyleHook(bool throwing)
{
    ScriptingInvocation reset(TestMethod("GUIStyle", "Reset"));
    reset.AddBoolean(throwing);
    reset.Invoke(nullptr);
}
}

TEST(ManagedEngineClassConversions, FieldsCopyIntoAndOutOfTheManagedObjectsValue)
{
    // The module must exist before the style line: GetIMGUIStyleClass asks it for the class, and
    // the style's constructor needs the functions it registers.
    TestGUIModule module("GUIStyle");
    CheckFieldConversions(CurveConversions());
    CheckFieldConversions(GradientConversions());
    CheckFieldConversions(RectOffsetConversions());
    CheckFieldConversions(StyleConversions(GetIMGUIStyleClass()));
}

TEST(ManagedEngineClassConversions, ArraysKeepTheirObjectsWhenTheCountsAgreeAndFillNullElements)
{
    TestGUIModule module("GUIStyle");
    CheckArrayConversions(CurveConversions());
    CheckArrayConversions(GradientConversions());
    CheckArrayConversions(RectOffsetConversions());
    CheckArrayConversions(StyleConversions(GetIMGUIStyleClass()));
}

// A class without a parameterless constructor that works leaves the slot null and the native
// value untouched; the constructor's exception is logged.
TEST(ManagedEngineClassConversions, AFailedConstructionLeavesTheSlotNull)
{
    // Opened before the conversion, so that the logged constructor exception lands in the capture.
    ScopedLogCapture capture;
    ScriptingObjectPtr slot = nullptr;
    RectOffset native{5, 6, 7, 8};
    // The class argument alone decides what is constructed, so a class unrelated to RectOffset can
    // stand in to make the constructor fail.
    ManagedRectOffsetToNative(TestClass("ThrowingConstructor"), slot, native);
    EXPECT_EQ(nullptr, slot);
    EXPECT_EQ((RectOffset{5, 6, 7, 8}), native);
    EXPECT_FALSE(capture.GetEntries().empty());
}

TEST(ManagedEngineClassConversions, TheStyleHookRunsOnceByNameAndItsExceptionIsLogged)
{
    // Declared outside the block, because the object has to outlive the module that was needed to
    // create it.
    ScriptingObjectPtr style = nullptr;
    {
        TestGUIModule module("GUIStyle");
        NativeGUIStyleToManaged(GetIMGUIStyleClass(), style, GUIStyle());
    }
    ASSERT_NE(nullptr, style);
    ResetStyleHook(false);
    // Without the module there is no style class and nothing is called.
    InvokeGUIStyleInternalOnAfterDeserialize(style);
    EXPECT_EQ(0, AfterDeserializeCalls());

    // The object stays the same plain GUIStyle in both rounds and only the module's class changes.
    // One call each time shows that the method is looked up from the module's class, including one
    // derived from GUIStyle.
    for (const char* styleClass : {"GUIStyle", "DerivedGUIStyle"})
    {
        SCOPED_TRACE(styleClass);
        TestGUIModule module(styleClass);
        ResetStyleHook(false);
        // A null style must return before anything is invoked, so the count stays 0 with a module
        // installed.
        InvokeGUIStyleInternalOnAfterDeserialize(nullptr);
        EXPECT_EQ(0, AfterDeserializeCalls());
        InvokeGUIStyleInternalOnAfterDeserialize(style);
        EXPECT_EQ(1, AfterDeserializeCalls());
    }

    TestGUIModule module("GUIStyle");
    ResetStyleHook(true);
    // Opened after the setup, so the first entry read below is the one from the hook.
    ScopedLogCapture capture;
    InvokeGUIStyleInternalOnAfterDeserialize(style);
    // The hook is counted even when it throws, and the test goes on after the call, so the
    // exception did not reach the caller.
    EXPECT_EQ(1, AfterDeserializeCalls());
    ASSERT_FALSE(capture.GetEntries().empty());
    EXPECT_NE(std::string::npos, capture.GetEntries()[0].message.find("style hook failed")) << capture.GetEntries()[0].message;
}
