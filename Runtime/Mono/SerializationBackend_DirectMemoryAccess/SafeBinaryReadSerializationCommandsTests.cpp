// Tolerant reading of managed fields: an object written with an older layout of its class is read
// into the current one (fields by name, conversions, renames keyed by the script class, missing
// fields kept), and the null fields reading fills or leaves alone.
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
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/Scripting.h"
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

// The stored form (tree and bytes) of the object's fields under a "Base" root.
serialize_test::StoredForm Store(ScriptingObjectPtr object)
{
    serialize_test::StoredForm form;
    TypeTreeGenerator generator(form.tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferManagedObject(generator, object, ScriptingObjectGetClass(object));
    generator.EndTransfer();
    form.bytes =
        serialize_test::WriteBytes([&](BinaryWriteTransfer& transfer) { TransferManagedObject(transfer, object, ScriptingObjectGetClass(object)); });
    return form;
}

void ReadInto(const serialize_test::StoredForm& form, ScriptingObjectPtr object, int32_t options = kNoTransferInstructionFlags)
{
    serialize_test::ReadTolerantly(
        form.tree,
        form.bytes,
        [&](SafeBinaryRead& transfer) {
            if (transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, true) == SafeBinaryRead::kNotFound)
                return;
            TransferManagedObject(transfer, object, ScriptingObjectGetClass(object));
            transfer.EndTransfer();
        },
        options);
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
    const serialize_test::StoredForm form = Store(Construct("SafeReadOlder"));
    ScriptingObjectPtr current = Construct("SafeReadCurrent");
    int32_t* three = &Field<int32_t>(current, "m_Three");
    for (int32_t i = 0; i < 8; ++i)
        three[i] = -1;
    ReadInto(form, current);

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
    const serialize_test::StoredForm form = Store(Construct("SafeReadOlder"));
    ScriptingObjectPtr current = ScriptingObjectNew(TestClass("SafeReadCurrent"));
    Field<float>(current, "m_Scale") = 4.0f;
    ReadInto(form, current);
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
    const serialize_test::StoredForm form = Store(source);
    ScriptingObjectPtr target = ScriptingObjectNew(TestClass("BinaryEngineObjects"));
    ReadInto(form, target);
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(target, "m_Transform"));
    EXPECT_EQ(ScriptingWrapperFor(&gameObject), Field<ScriptingObjectPtr>(target, "m_GameObject"));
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
        const serialize_test::StoredForm form = Store(object);
        point[0] = 0;
        ReadInto(form, object, c[0]);
        EXPECT_EQ(c[1], Field<int32_t>(object, "m_After")) << c[0];
        EXPECT_EQ(41, point[0]);
        // The inline struct gets its callback on its own storage.
        EXPECT_EQ(c[1] != 0 ? 42 : 0, point[1]) << c[0];
    }
}
}
