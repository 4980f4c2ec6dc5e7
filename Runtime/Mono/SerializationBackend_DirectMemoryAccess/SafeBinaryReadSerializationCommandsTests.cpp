// Tolerant reading of managed fields: an object written with an older layout of its class is read
// into the current one (fields by name, conversions, renames keyed by the script class, missing
// fields kept), the null fields reading fills or leaves alone, and the value rows read by their
// stored shapes or through the native values of engine classes.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedFieldTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedSerializationServices.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SafeBinaryReadSerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TypeTreeSerializationCommands.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"

namespace
{
using namespace managed_field_test;

std::string Text(ScriptingObjectPtr string)
{
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(string)).c_str();
}

class SafeBinaryReadSerializationCommandsTest : public testing::Test
{
protected:
    void SetUp() override { serialize_test::RegisterConversionsForTests(); }
    void TearDown() override
    {
        SerializationCache::Clear();
        SafeBinaryRead::ClearConverters();
    }
};

TEST_F(SafeBinaryReadSerializationCommandsTest, OlderLayoutReadsByNameWithConversionsAndRenames)
{
    RegisterFieldRename("SafeReadCurrent", "m_OldScale", "m_Scale");
    const serialize_test::StoredForm form = StoreFields(Construct("SafeReadOlder"));
    ScriptingObjectPtr current = Construct("SafeReadCurrent");
    int32_t* three = &Field<int32_t>(current, "m_Three");
    for (int32_t i = 0; i < 8; ++i)
        three[i] = -1;
    ReadFieldsInto(form, current);

    // A bool reads from its "UInt8" node and from an "int" through the conversion; a "float"
    // (no conversion into "UInt8", low byte 1) leaves it alone.
    EXPECT_EQ(1, Field<uint8_t>(current, "m_Byte"));
    EXPECT_EQ(1, Field<uint8_t>(current, "m_Flag"));
    EXPECT_EQ(0, Field<uint8_t>(current, "m_FloatFlag"));
    // A string stored as "int" without a conversion becomes "".
    EXPECT_EQ("", Text(Field<ScriptingObjectPtr>(current, "m_Text")));
    const int32_t* ten = &Field<int32_t>(current, "m_Ten");
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}), std::vector<int32_t>(ten, ten + 8));
    EXPECT_EQ((std::vector<int32_t>{11, 12, 13, -1, -1, -1, -1, -1}), std::vector<int32_t>(three, three + 8));
    EXPECT_FLOAT_EQ(2.5f, Field<float>(current, "m_Scale"));
    EXPECT_EQ(7, Field<int64_t>(current, "m_Count"));
    const Vector3f& position = Field<Vector3f>(current, "m_Position");
    EXPECT_EQ(Vector3f(1, 2, 3), position);
    ScriptingObjectPtr names = Field<ScriptingObjectPtr>(current, "m_Names");
    ASSERT_NE(nullptr, names);
    ScriptingArrayPtr items = *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<char*>(names) + GetManagedListLayout().itemsOffset);
    EXPECT_EQ(2, *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(names) + GetManagedListLayout().sizeOffset));
    EXPECT_EQ("b", Text(*ScriptingArrayObjectSlot(items, 1)));
    // A stored empty array replaces the five elements.
    ScriptingArrayPtr empty = Field<ScriptingArrayPtr>(current, "m_Empty");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, ScriptingArrayGetLength(empty));
    EXPECT_EQ(42, Field<int32_t>(current, "m_Missing"));
}

// Fields the data has no node for: a null list gets the new empty list made for its view, a null
// array stays null, a null class field gets a default instance; the stored one keeps the rename
// out (not registered for this class) and the renamed field its value.
TEST_F(SafeBinaryReadSerializationCommandsTest, AbsentNodesLeaveFieldsOrFillNullOnes)
{
    const serialize_test::StoredForm form = StoreFields(Construct("SafeReadOlder"));
    ScriptingObjectPtr current = ScriptingObjectNew(TestClass("SafeReadCurrent"));
    Field<float>(current, "m_Scale") = 4.0f;
    ReadFieldsInto(form, current);
    ScriptingObjectPtr list = Field<ScriptingObjectPtr>(current, "m_NullList");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + GetManagedListLayout().sizeOffset));
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(current, "m_NullArray"));
    ScriptingObjectPtr inner = Field<ScriptingObjectPtr>(current, "m_Inner");
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(17, Field<int32_t>(inner, "m_Value"));
}

TEST_F(SafeBinaryReadSerializationCommandsTest, ObjectReferencesKeepOnlyObjectsOfTheFieldsClass)
{
    GetMonoManager().RebuildClassIDToScriptingClass();
    GameObject& gameObject = ProduceObject<GameObject>();
    ScriptingObjectPtr source = ScriptingObjectNew(TestClass("BinaryEngineObjects"));
    // The stored Transform field names a game object.
    ScriptingStoreReference(&Field<ScriptingObjectPtr>(source, "m_Transform"), ScriptingWrapperFor(&gameObject));
    ScriptingStoreReference(&Field<ScriptingObjectPtr>(source, "m_GameObject"), ScriptingWrapperFor(&gameObject));
    // So does an element of the Transform array.
    ScriptingArrayPtr transforms = ScriptingArrayNew(EngineClass("Transform"), sizeof(ScriptingObjectPtr), 1);
    ScriptingArraySetObjectElement(transforms, 0, ScriptingWrapperFor(&gameObject));
    SetField(source, "m_Transforms", reinterpret_cast<ScriptingObjectPtr>(transforms));
    const serialize_test::StoredForm form = StoreFields(source);
    ScriptingObjectPtr target = ScriptingObjectNew(TestClass("BinaryEngineObjects"));
    ReadFieldsInto(form, target);
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(target, "m_Transform"));
    EXPECT_EQ(ScriptingWrapperFor(&gameObject), Field<ScriptingObjectPtr>(target, "m_GameObject"));
    ScriptingArrayPtr read = Field<ScriptingArrayPtr>(target, "m_Transforms");
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(1, ScriptingArrayGetLength(read));
    EXPECT_EQ(nullptr, *ScriptingArrayObjectSlot(read, 0));
    DestroySingleObject(&gameObject);
}

TEST_F(SafeBinaryReadSerializationCommandsTest, AfterReadCallbacksRunUnlessTurnedOff)
{
    const int32_t cases[][2] = {{kNoTransferInstructionFlags, 1}, {kTransferNoSerializationCallbacks, 0}};
    for (const auto& c : cases)
    {
        ScriptingObjectPtr object = Construct("BinaryCallbacks");
        int32_t* point = &Field<int32_t>(object, "m_Point");
        point[0] = 41;
        const serialize_test::StoredForm form = StoreFields(object);
        point[0] = 0;
        ReadFieldsInto(form, object, c[0]);
        EXPECT_EQ(c[1], Field<int32_t>(object, "m_After")) << c[0];
        EXPECT_EQ(41, point[0]);
        // The inline struct gets its callback on its own storage.
        EXPECT_EQ(c[1] != 0 ? 42 : 0, point[1]) << c[0];
    }
}

std::vector<int32_t> Ints(ScriptingObjectPtr object, const char* name, int32_t count)
{
    const int32_t* values = &Field<int32_t>(object, name);
    return std::vector<int32_t>(values, values + count);
}

std::vector<float> Floats(const float* values, int32_t count)
{
    return std::vector<float>(values, values + count);
}

template<typename Native>
const Native& NativeOf(ScriptingObjectPtr object)
{
    return *ScriptingObjectGetCachedPtr<Native>(object);
}

// Every value row read by its stored shape and every engine class through its native value
// reaches an object whose fields were all zero or null.
TEST_F(SafeBinaryReadSerializationCommandsTest, ShapeRowsAndEngineClassesRoundTrip)
{
    ScriptingObjectPtr source = Construct("SafeReadRows");
    float* harmonics = &Field<float>(source, "m_Harmonics");
    for (int32_t i = 0; i < 27; ++i)
        harmonics[i] = 0.5f * static_cast<float>(i);
    ScriptingObjectGetCachedPtr<AnimationCurve>(Field<ScriptingObjectPtr>(source, "m_Curve"))->SetPreInfinity(1);
    ScriptingObjectGetCachedPtr<Gradient>(Field<ScriptingObjectPtr>(source, "m_Gradient"))->m_Mode = 1;
    ScriptingObjectPtr target = Blank("SafeReadRows");
    ReadFieldsInto(StoreFields(source), target);

    EXPECT_EQ((std::vector<int32_t>{1, 2}), Ints(target, "m_Int2", 2));
    EXPECT_EQ((std::vector<int32_t>{3, 4, 5}), Ints(target, "m_Int3", 3));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, 6}), Ints(target, "m_BoundsInt", 6));
    EXPECT_EQ((std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f}), Floats(&Field<float>(target, "m_Rect"), 4));
    EXPECT_EQ((std::vector<int32_t>{6, 7, 8, 9}), Ints(target, "m_RectInt", 4));
    EXPECT_EQ(77, Field<int32_t>(target, "m_Property"));
    EXPECT_EQ(Floats(harmonics, 27), Floats(&Field<float>(target, "m_Harmonics"), 27));
    ScriptingObjectPtr curve = Field<ScriptingObjectPtr>(target, "m_Curve");
    ASSERT_NE(nullptr, curve);
    EXPECT_TRUE(NativeOf<AnimationCurve>(Field<ScriptingObjectPtr>(source, "m_Curve")) == NativeOf<AnimationCurve>(curve));
    ScriptingObjectPtr gradient = Field<ScriptingObjectPtr>(target, "m_Gradient");
    ASSERT_NE(nullptr, gradient);
    EXPECT_EQ(1, NativeOf<Gradient>(gradient).m_Mode);
    ScriptingObjectPtr offset = Field<ScriptingObjectPtr>(target, "m_Offset");
    ASSERT_NE(nullptr, offset);
    EXPECT_EQ((RectOffset{1, 2, 3, 4}), NativeOf<RectOffset>(offset));

    ScriptingArrayPtr int3s = Field<ScriptingArrayPtr>(target, "m_Int3s");
    ASSERT_NE(nullptr, int3s);
    ASSERT_EQ(2, ScriptingArrayGetLength(int3s));
    const int32_t* int3 = static_cast<const int32_t*>(ScriptingArrayElementAddress(int3s, 0, 12));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, 6}), std::vector<int32_t>(int3, int3 + 6));
    ScriptingArrayPtr rects = Field<ScriptingArrayPtr>(target, "m_Rects");
    ASSERT_NE(nullptr, rects);
    ASSERT_EQ(1, ScriptingArrayGetLength(rects));
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), Floats(static_cast<const float*>(ScriptingArrayElementAddress(rects, 0, 16)), 4));
    // A null element was stored as a default offset and reads back as a new one.
    ScriptingArrayPtr offsets = Field<ScriptingArrayPtr>(target, "m_Offsets");
    ASSERT_NE(nullptr, offsets);
    ASSERT_EQ(2, ScriptingArrayGetLength(offsets));
    EXPECT_EQ((RectOffset{5, 6, 7, 8}), NativeOf<RectOffset>(*ScriptingArrayObjectSlot(offsets, 0)));
    ASSERT_NE(nullptr, *ScriptingArrayObjectSlot(offsets, 1));
    EXPECT_EQ((RectOffset{}), NativeOf<RectOffset>(*ScriptingArrayObjectSlot(offsets, 1)));
}

// Members are compared leaves: an int member converts into a float, a float member (no
// conversion into "int") leaves the member alone; an engine class stored as another type
// without a conversion takes its native default.
TEST_F(SafeBinaryReadSerializationCommandsTest, ShapeMembersConvertAndEngineClassesTakeNativeDefaults)
{
    const serialize_test::StoredForm form = StoreFields(Construct("SafeReadRowsOlder"));
    ScriptingObjectPtr current = Construct("SafeReadRows");
    ScriptingObjectPtr offset = Field<ScriptingObjectPtr>(current, "m_Offset");
    ReadFieldsInto(form, current);
    EXPECT_EQ((std::vector<int32_t>{3, 4, 5}), Ints(current, "m_Int3", 3));
    EXPECT_EQ((std::vector<int32_t>{6, 7, 8, 9}), Ints(current, "m_RectInt", 4));
    EXPECT_EQ((std::vector<float>{10, 20, 30, 40}), Floats(&Field<float>(current, "m_Rect"), 4));
    EXPECT_EQ(offset, Field<ScriptingObjectPtr>(current, "m_Offset"));
    EXPECT_EQ((RectOffset{}), NativeOf<RectOffset>(offset));
}

// A stored style holding only its name and font size.
struct StoredNameAndSizeStyle
{
    static constexpr const char* kSerializedTypeName = "GUIStyle";
    core::string m_Name;
    int32_t m_FontSize = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_FontSize, "m_FontSize");
    }
};

// A style is read into a fresh native style, so members missing from the data take the native
// defaults, not the previous values; the after-read hook then runs once.
TEST_F(SafeBinaryReadSerializationCommandsTest, StylesReadIntoFreshNativeStylesAndRunTheirHook)
{
    StyleRowScope scope;
    StoredNameAndSizeStyle stored;
    stored.m_Name = "stored";
    stored.m_FontSize = 12;
    int32_t after = 9;
    serialize_test::StoredForm form;
    TypeTreeGenerator generator(form.tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    generator.Transfer(stored, "m_Style");
    generator.Transfer(after, "m_After");
    generator.EndTransfer();
    form.bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& transfer) {
        transfer.Transfer(stored, "m_Style");
        transfer.Transfer(after, "m_After");
    });

    // The managed style wraps the native style given to Prepare.
    GUIStyle wrapped;
    ScriptingInvocation prepare(TestMethod("BinaryStyle", "Prepare"));
    prepare.AddIntPtr(&wrapped);
    prepare.Invoke(nullptr);
    ScriptingObjectPtr target = Construct("BinaryStyles");
    ScriptingObjectPtr previous = Construct("BinaryStyle");
    SetField(target, "m_Style", previous);
    GUIStyle* native = ScriptingObjectGetCachedPtr<GUIStyle>(previous);
    ASSERT_EQ(&wrapped, native);
    native->m_RichText = !GUIStyle().m_RichText;
    native->m_FixedWidth = 5.0f;
    const int32_t callsBefore = AfterDeserializeCalls();
    ReadFieldsInto(form, target);
    ASSERT_EQ(previous, Field<ScriptingObjectPtr>(target, "m_Style"));
    const GUIStyle defaults;
    EXPECT_EQ("stored", std::string(native->m_Name.c_str()));
    EXPECT_EQ(12, native->m_FontSize);
    EXPECT_EQ(defaults.m_RichText, native->m_RichText);
    EXPECT_EQ(defaults.m_FixedWidth, native->m_FixedWidth);
    EXPECT_EQ(9, Field<int32_t>(target, "m_After"));
    EXPECT_EQ(callsBefore + 1, AfterDeserializeCalls());
}

int32_t ListCount(ScriptingObjectPtr list)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + GetManagedListLayout().sizeOffset);
}

ScriptingObjectPtr ListItem(ScriptingObjectPtr list, int32_t index)
{
    ScriptingArrayPtr items = *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<char*>(list) + GetManagedListLayout().itemsOffset);
    return *ScriptingArrayObjectSlot(items, index);
}

// Renamed fields of every command shape (values, a converted value, a string, nested classes, a
// list of them with renamed fields of their own, an array) read what was stored under a former
// name; a field with both names stored reads the current one; one with neither keeps its value.
TEST_F(SafeBinaryReadSerializationCommandsTest, RenamedFieldsReadDataStoredUnderTheirFormerNames)
{
    const serialize_test::StoredForm form = StoreFields(Construct("FormerNameOlder"));
    ScriptingObjectPtr current = Construct("FormerNameCurrent");
    ReadFieldsInto(form, current);
    EXPECT_EQ(7, Field<int32_t>(current, "m_Total"));
    EXPECT_EQ(9, Field<int32_t>(current, "m_Widened"));
    EXPECT_EQ("old", Text(Field<ScriptingObjectPtr>(current, "m_Caption")));
    EXPECT_FLOAT_EQ(2.5f, Field<float>(current, "m_Ratio"));
    EXPECT_EQ(2, Field<int32_t>(current, "m_Both"));
    EXPECT_EQ(42, Field<int32_t>(current, "m_Kept"));
    ScriptingObjectPtr nested = Field<ScriptingObjectPtr>(current, "m_Nested");
    ASSERT_NE(nullptr, nested);
    EXPECT_EQ(5, Field<int32_t>(nested, "m_Amount"));
    ScriptingObjectPtr list = Field<ScriptingObjectPtr>(current, "m_NestedList");
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, ListCount(list));
    EXPECT_EQ(6, Field<int32_t>(ListItem(list, 0), "m_Amount"));
    EXPECT_EQ(8, Field<int32_t>(ListItem(list, 1), "m_Amount"));
    ScriptingArrayPtr items = Field<ScriptingArrayPtr>(current, "m_Items");
    ASSERT_NE(nullptr, items);
    ASSERT_EQ(3, ScriptingArrayGetLength(items));
    EXPECT_EQ(3, *static_cast<int32_t*>(ScriptingArrayElementAddress(items, 2, sizeof(int32_t))));
}

std::vector<std::string> StoredFieldNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

// Writing and the stored layout use the current names only, and an object stored with them reads
// back unchanged through the tolerant read.
TEST_F(SafeBinaryReadSerializationCommandsTest, WritingUsesTheCurrentNames)
{
    ScriptingObjectPtr source = Construct("FormerNameCurrent");
    Field<int32_t>(source, "m_Total") = 13;
    Field<int32_t>(source, "m_Both") = 4;
    const serialize_test::StoredForm form = StoreFields(source);
    EXPECT_EQ((std::vector<std::string>{"m_Total", "m_Widened", "m_Caption", "m_Ratio", "m_Both", "m_Kept", "m_Nested", "m_NestedList", "m_Items"}),
              StoredFieldNames(form.tree));
    ScriptingObjectPtr read = Construct("FormerNameCurrent");
    ReadFieldsInto(form, read);
    EXPECT_EQ(13, Field<int32_t>(read, "m_Total"));
    EXPECT_EQ(4, Field<int32_t>(read, "m_Both"));
}
}
