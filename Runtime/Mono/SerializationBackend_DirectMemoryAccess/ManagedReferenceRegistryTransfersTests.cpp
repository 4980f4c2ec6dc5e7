// The registry of managed references after a script object's fields: its stored form, objects
// shared by several fields read back as one new object, objects registered while writing, ids
// beyond the slots, classes the data may not create, and the tolerant reading by slot names.
#include <cstdio>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedFieldTestSupport.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SafeBinaryReadSerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"

namespace
{
using namespace managed_field_test;

typedef std::vector<uint8_t> Bytes;

Bytes Write(ScriptingObjectPtr object)
{
    return serialize_test::WriteBytes(
        [&](BinaryWriteTransfer& transfer) { TransferManagedObject(transfer, object, ScriptingObjectGetClass(object)); });
}

void Read(const Bytes& bytes, ScriptingObjectPtr object)
{
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& transfer) { TransferManagedObject(transfer, object, ScriptingObjectGetClass(object)); });
}

void Append(Bytes& bytes, std::initializer_list<int32_t> values)
{
    for (int32_t value : values)
        serialize_test::AppendInt32(bytes, value);
}

// A stored string: length, bytes, zero padding to 4.
void Append(Bytes& bytes, const std::string& text)
{
    serialize_test::AppendInt32(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

void AppendType(Bytes& bytes, const std::string& className, const std::string& nameSpace = "ScriptingTests",
                const std::string& assembly = "ScriptingRuntimeTests")
{
    Append(bytes, className);
    Append(bytes, nameSpace);
    Append(bytes, assembly);
}

void AppendNull(Bytes& bytes)
{
    AppendType(bytes, "", "", "");
}

void AppendEnd(Bytes& bytes)
{
    AppendType(bytes, "Terminus", "VuzadEngine.DMAT", "FAKE_ASM");
}

ScriptingObjectPtr Node(int32_t value, ScriptingObjectPtr next = nullptr)
{
    ScriptingObjectPtr node = Construct("RegistryNode");
    Field<int32_t>(node, "m_Value") = value;
    SetField(node, "m_Next", next);
    return node;
}

ScriptingArrayPtr Shapes(std::initializer_list<ScriptingObjectPtr> elements)
{
    ScriptingArrayPtr array = ScriptingArrayNew(TestClass("ISerializedShape"), sizeof(ScriptingObjectPtr), static_cast<int32_t>(elements.size()));
    int32_t index = 0;
    for (ScriptingObjectPtr element : elements)
        ScriptingArraySetObjectElement(array, index++, element);
    return array;
}

ScriptingObjectPtr Holder(ScriptingObjectPtr first, ScriptingObjectPtr second, ScriptingArrayPtr shapes)
{
    ScriptingObjectPtr holder = Construct("RegistryHolder");
    SetField(holder, "m_First", first);
    SetField(holder, "m_Second", second);
    SetField(holder, "m_Shapes", reinterpret_cast<ScriptingObjectPtr>(shapes));
    return holder;
}

ScriptingArrayPtr ShapesOf(ScriptingObjectPtr holder)
{
    return reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(holder, "m_Shapes"));
}

ScriptingObjectPtr Element(ScriptingArrayPtr array, int32_t index)
{
    return *ScriptingArrayObjectSlot(array, index);
}

class ManagedReferenceRegistryTransfersTest : public testing::Test
{
protected:
    void SetUp() override { serialize_test::RegisterConversionsForTests(); }
    void TearDown() override
    {
        SerializationCache::Clear();
        SafeBinaryRead::ClearConverters();
    }
};

// One object in two fields is written once; an object only its registered object holds is
// written after it in the same loop; the null reference has its own slot of empty names.
TEST_F(ManagedReferenceRegistryTransfersTest, BinaryFormWritesEachObjectOnceAndReadsOneNewObject)
{
    ScriptingObjectPtr inner = Node(9);
    ScriptingObjectPtr shared = Node(7, inner);
    ScriptingObjectPtr holder = Holder(shared, shared, Shapes({nullptr}));
    Bytes expected;
    Append(expected, {0, 0, 1, 1});
    AppendType(expected, "RegistryNode");
    Append(expected, {7, 2});
    AppendNull(expected);
    AppendType(expected, "RegistryNode");
    Append(expected, {9, 1});
    AppendEnd(expected);
    const Bytes written = Write(holder);
    ASSERT_EQ(expected, written);

    ScriptingObjectPtr target = Blank("RegistryHolder");
    Read(written, target);
    ScriptingObjectPtr first = Field<ScriptingObjectPtr>(target, "m_First");
    ASSERT_NE(nullptr, first);
    EXPECT_NE(shared, first);
    EXPECT_EQ(first, Field<ScriptingObjectPtr>(target, "m_Second"));
    EXPECT_EQ(TestClass("RegistryNode"), ScriptingObjectGetClass(first));
    EXPECT_EQ(7, Field<int32_t>(first, "m_Value"));
    ScriptingObjectPtr next = Field<ScriptingObjectPtr>(first, "m_Next");
    ASSERT_NE(nullptr, next);
    EXPECT_NE(inner, next);
    EXPECT_EQ(9, Field<int32_t>(next, "m_Value"));
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(next, "m_Next"));
    ASSERT_EQ(1, ScriptingArrayGetLength(ShapesOf(target)));
    EXPECT_EQ(nullptr, Element(ShapesOf(target), 0));
    EXPECT_EQ(written, Write(target));
}

// A field whose id is more than one past those seen appends one slot; ids at or beyond the
// slots are never applied, so that field keeps its value.
TEST_F(ManagedReferenceRegistryTransfersTest, IdsBeyondTheSlotsAreNeverApplied)
{
    Bytes stored;
    Append(stored, {0, 5, 1, 1});
    AppendType(stored, "RegistryNode");
    Append(stored, {4, 1});
    AppendNull(stored);
    AppendEnd(stored);
    ScriptingObjectPtr kept = Node(3);
    ScriptingObjectPtr target = Holder(nullptr, kept, Shapes({kept}));
    Read(stored, target);
    ScriptingObjectPtr first = Field<ScriptingObjectPtr>(target, "m_First");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(4, Field<int32_t>(first, "m_Value"));
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(first, "m_Next"));
    EXPECT_EQ(kept, Field<ScriptingObjectPtr>(target, "m_Second"));
    EXPECT_EQ(nullptr, Element(ShapesOf(target), 0));
}

// The data names the classes: only serializable classes of a listed assembly that can have
// instances are created, and an object lands only in places declared with one of its bases (any
// other place is reported once and stays null).
TEST_F(ManagedReferenceRegistryTransfersTest, StoredClassesAreCreatedOnlyWhenTheyMayBeReferenced)
{
    struct Case
    {
        const char* className;
        const char* nameSpace;
        const char* assembly;
        bool created;
        bool reported;
    };
    const Case cases[] = {
        {"RegistryNode", "ScriptingTests", "ScriptingRuntimeTests", true, false},
        {"RegistryStranger", "ScriptingTests", "ScriptingRuntimeTests", false, true},
        {"Object", "System", "mscorlib", false, true},
        {"Missing", "ScriptingTests", "ScriptingRuntimeTests", false, true},
        {"ISerializedShape", "ScriptingTests", "ScriptingRuntimeTests", false, true},
        {"RegistryHolder", "ScriptingTests", "ScriptingRuntimeTests", false, true},
    };
    for (const Case& c : cases)
    {
        Bytes stored;
        Append(stored, {0, 0, 1, 0});
        AppendType(stored, c.className, c.nameSpace, c.assembly);
        // A node's value and its m_Next id; a stranger's value.
        if (c.created)
            Append(stored, {5, 1});
        else
            Append(stored, {5});
        AppendNull(stored);
        AppendEnd(stored);
        ScriptingObjectPtr target = Holder(Node(1), Node(2), Shapes({Node(3)}));
        ScopedLogCapture log;
        Read(stored, target);
        ScriptingObjectPtr first = Field<ScriptingObjectPtr>(target, "m_First");
        EXPECT_EQ(c.created, first != nullptr) << c.className;
        EXPECT_EQ(first, Field<ScriptingObjectPtr>(target, "m_Second")) << c.className;
        EXPECT_EQ(first, Element(ShapesOf(target), 0)) << c.className;
        if (first != nullptr)
        {
            EXPECT_EQ(5, Field<int32_t>(first, "m_Value"));
        }
        ASSERT_EQ(c.reported ? 1u : 0u, log.GetEntries().size()) << c.className;
        if (c.reported)
        {
            EXPECT_EQ(kModeWarning, log.GetEntries()[0].mode);
            EXPECT_NE(std::string::npos, log.GetEntries()[0].message.find(std::string("\"") + c.className + "\"")) << c.className;
        }
    }
}

// ---- Tolerant reading ----------------------------------------------------------------------

void ManagedReferenceNode(TypeTreeGenerator& generator, const char* name)
{
    generator.BeginTransfer(name, "managedReference", nullptr, kNoTransferFlags);
    int32_t id = 0;
    generator.Transfer(id, "id");
    generator.EndTransfer();
}

// The stored tree of a RegistryHolder whose registry holds the given entries (a RegistryNode, a
// null slot or the end entry) under the given names; valueName names the nodes' value field.
struct StoredEntry
{
    std::string name;
    bool isNode;
};

TypeTree HolderTree(const std::vector<StoredEntry>& entries, const char* valueName = "m_Value")
{
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    ManagedReferenceNode(generator, "m_First");
    ManagedReferenceNode(generator, "m_Second");
    generator.BeginTransfer("m_Shapes", "ISerializedShape", nullptr, kNoTransferFlags);
    int32_t count = 0;
    generator.BeginArrayTransfer("Array", "Array", count, kNoTransferFlags);
    generator.BeginTransfer("data", "ManagedRefArrayItem", nullptr, kNoTransferFlags);
    ManagedReferenceNode(generator, "reference");
    generator.EndTransfer();
    generator.EndArrayTransfer();
    generator.EndTransfer();
    generator.BeginTransfer("references", "ManagedReferencesRegistry", nullptr, 1);
    for (const StoredEntry& entry : entries)
    {
        generator.BeginTransfer(entry.name.c_str(), "ReferencedObject", nullptr, kNoTransferFlags);
        generator.BeginTransfer("type", "ReferencedManagedType", nullptr, kNoTransferFlags);
        core::string text;
        generator.Transfer(text, "class");
        generator.Transfer(text, "ns");
        generator.Transfer(text, "asm");
        generator.EndTransfer();
        generator.BeginTransfer("data", "ReferencedObjectData", nullptr, kNoTransferFlags);
        if (entry.isNode)
        {
            int32_t value = 0;
            generator.Transfer(value, valueName);
            ManagedReferenceNode(generator, "m_Next");
        }
        generator.EndTransfer();
        generator.EndTransfer();
    }
    generator.EndTransfer();
    generator.EndTransfer();
    return tree;
}

std::string SlotName(int32_t id)
{
    char name[16];
    std::snprintf(name, sizeof(name), "%08X", static_cast<unsigned>(id));
    return name;
}

void ReadTolerantly(const TypeTree& tree, const Bytes& bytes, ScriptingObjectPtr object)
{
    serialize_test::ReadTolerantly(tree, bytes, [&](SafeBinaryRead& transfer) {
        if (transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        TransferManagedObject(transfer, object, ScriptingObjectGetClass(object));
        transfer.EndTransfer();
    });
}

// Slots are found by their index in 8 uppercase hex digits, past 0000001F; one object in two
// fields becomes one new object; an object's fields missing from its data keep the runtime's
// zeros (no constructor ran).
TEST_F(ManagedReferenceRegistryTransfersTest, TolerantReadFindsSlotsByHexNames)
{
    constexpr int32_t kShapes = 32;
    ScriptingArrayPtr shapes = ScriptingArrayNew(TestClass("ISerializedShape"), sizeof(ScriptingObjectPtr), kShapes);
    for (int32_t i = 0; i < kShapes; ++i)
        ScriptingArraySetObjectElement(shapes, i, Node(100 + i));
    ScriptingObjectPtr shared = Node(7);
    const Bytes bytes = Write(Holder(shared, shared, shapes));
    // Slot 0 the shared node, 1-32 the array's nodes, 33 the null their m_Next fields hold.
    std::vector<StoredEntry> entries;
    for (int32_t id = 0; id <= kShapes; ++id)
        entries.push_back({SlotName(id), true});
    entries.push_back({SlotName(kShapes + 1), false});
    entries.push_back({"EndOfObjectListMarker", false});
    ASSERT_EQ("0000001F", entries[31].name);
    ASSERT_EQ("00000020", entries[32].name);

    ScriptingObjectPtr target = Blank("RegistryHolder");
    ReadTolerantly(HolderTree(entries), bytes, target);
    ScriptingObjectPtr first = Field<ScriptingObjectPtr>(target, "m_First");
    ASSERT_NE(nullptr, first);
    EXPECT_NE(shared, first);
    EXPECT_EQ(first, Field<ScriptingObjectPtr>(target, "m_Second"));
    EXPECT_EQ(7, Field<int32_t>(first, "m_Value"));
    ASSERT_EQ(kShapes, ScriptingArrayGetLength(ShapesOf(target)));
    for (int32_t i = 0; i < kShapes; ++i)
    {
        ASSERT_NE(nullptr, Element(ShapesOf(target), i)) << i;
        EXPECT_EQ(100 + i, Field<int32_t>(Element(ShapesOf(target), i), "m_Value")) << i;
    }

    // A slot whose node is not stored under its name stays null, and so do its fields; a field
    // missing from the data keeps zero, not the constructor's -1.
    entries[0].name = "0000000g";
    ScriptingObjectPtr renamed = Holder(Node(1), Node(2), nullptr);
    ReadTolerantly(HolderTree(entries, "m_Renamed"), bytes, renamed);
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(renamed, "m_First"));
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(renamed, "m_Second"));
    ASSERT_EQ(kShapes, ScriptingArrayGetLength(ShapesOf(renamed)));
    EXPECT_EQ(0, Field<int32_t>(Element(ShapesOf(renamed), 31), "m_Value"));
}

// The tolerant reading refuses the same classes: the slot stays empty and its places null,
// while the entries after it are still found by name.
TEST_F(ManagedReferenceRegistryTransfersTest, TolerantReadRefusesClassesTheDataMayNotCreate)
{
    Bytes stored;
    Append(stored, {0, 1, 0});
    AppendType(stored, "Object", "System", "mscorlib");
    Append(stored, {5, 1});
    AppendType(stored, "RegistryNode");
    Append(stored, {6, 1});
    AppendEnd(stored);
    const TypeTree tree = HolderTree({{SlotName(0), true}, {SlotName(1), true}, {"EndOfObjectListMarker", false}});
    ScriptingObjectPtr target = Holder(Node(1), Node(2), nullptr);
    ScopedLogCapture log;
    ReadTolerantly(tree, stored, target);
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(target, "m_First"));
    ScriptingObjectPtr second = Field<ScriptingObjectPtr>(target, "m_Second");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(6, Field<int32_t>(second, "m_Value"));
    EXPECT_EQ(second, Field<ScriptingObjectPtr>(second, "m_Next"));
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_NE(std::string::npos, log.GetEntries()[0].message.find("\"Object\""));
}
}
