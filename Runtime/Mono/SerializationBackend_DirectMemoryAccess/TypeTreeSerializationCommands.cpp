/*
 * Describes the serialized fields of a script class as type-tree nodes by running the class's
 * command list against a TypeTreeGenerator. CreateTypeTreeTransferTraits supplies the table of
 * functions from which such lists are built, and TransferManagedObject finds or builds the list
 * and runs it. Each function opens its nodes and closes them again, so whatever runs in between
 * becomes their content. Managed references met on the way collect in a registry that travels as
 * the generator's user data. After the fields, a registry that is not empty adds one more node,
 * and the trees of the referenced classes go to the type-tree cache.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TypeTreeSerializationCommands.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedValueShapes.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeCache.h"

namespace
{
using namespace managed_value_shape;

constexpr int32_t kObjectReferenceChildFlags = 0x800001;
constexpr int32_t kReferencedTypeMetaFlags = 0x200000;

// The transfer pointer is untyped, and the cast holds because RunTypeTreeCommands passes a
// TypeTreeGenerator. The functions below must therefore not be run with any other kind of
// transfer.
TypeTreeGenerator& Generator(SerializationCommandState& state)
{
    return *static_cast<TypeTreeGenerator*>(state.transfer);
}

// Gives each value size a type of its own, so that TransferBasicData can be called for a size
// without knowing the real value type.
template<size_t Size>
struct ValueBytes
{
    char bytes[Size];
};

// A node of a value of 1, 2, 4 or 8 bytes.
void Leaf(TypeTreeGenerator& generator, const char* name, const char* typeName, int32_t byteSize, const void* address, int32_t metaFlags)
{
    generator.BeginTransfer(name, typeName, address, metaFlags);
    // These are never filled: they stand for the value by their size alone, and nothing may depend
    // on their contents.
    ValueBytes<1> one;
    ValueBytes<2> two;
    ValueBytes<4> four;
    ValueBytes<8> eight;
    switch (byteSize)
    {
        case 1: generator.TransferBasicData(one); break;
        case 2: generator.TransferBasicData(two); break;
        case 4: generator.TransferBasicData(four); break;
        // Any size other than 1, 2 or 4 ends up here as 8 bytes. The size 0 that Shape returns for
        // a non-primitive row must not get this far; HasValueNode and the branches of ValueNode
        // keep it out.
        default: generator.TransferBasicData(eight); break;
    }
    generator.EndTransfer();
}

// The primitive rows' value nodes: type name, byte size, and whether alignment follows.
struct PrimitiveShape
{
    const char* typeName;
    // This also decides alignment: SmallValue treats primitives below 4 bytes as needing it.
    int32_t byteSize;
};

// Has to stay constexpr, as the compile-time branches on a row depend on its result. A null type
// name means that the row is not a primitive.
constexpr PrimitiveShape Shape(int Row)
{
    switch (Row)
    {
        case kRowInt32: return {"int", 4};
        // Booleans and bytes give the same node type; what sets a boolean field apart is the meta
        // flag its command carries. Characters and UInt16 share a node type in the same way.
        case kRowBoolean:
        case kRowByte: return {"UInt8", 1};
        case kRowSingle: return {"float", 4};
        case kRowInt16: return {"SInt16", 2};
        case kRowInt64: return {"SInt64", 8};
        case kRowChar:
        case kRowUInt16: return {"UInt16", 2};
        case kRowSByte: return {"SInt8", 1};
        case kRowUInt32: return {"unsigned int", 4};
        case kRowUInt64: return {"UInt64", 8};
        case kRowDouble: return {"double", 8};
        default: return {nullptr, 0};
    }
}

void StructNode(TypeTreeGenerator& generator, const char* name, const void* address, int32_t metaFlags, const StructShape& shape)
{
    // The field's own flags are combined with those of the shape, so neither set replaces the
    // other.
    generator.BeginTransfer(name, shape.typeName, address, metaFlags | shape.metaFlags);
    if (shape.version != 1)
        generator.SetVersion(shape.version);
    for (int32_t i = 0; i < shape.count; ++i)
    {
        // A shape built from other structs recurses: this shape supplies the names, the component
        // shape the content below them. Otherwise the members are leaves of 4 bytes each. Members
        // get no address in either case.
        if (shape.component != nullptr)
            StructNode(generator, shape.names[i], nullptr, kNoTransferFlags, *shape.component);
        else
            Leaf(generator, shape.names[i], shape.leafType, 4, nullptr, shape.leafMetaFlags);
    }
    // Done while the struct's node is still open, whereas RowField aligns a small primitive after
    // its node has closed.
    if (shape.alignAfter)
        generator.Align();
    generator.EndTransfer();
}

// The engine classes held by reference are described by their native values' transfers; a
// default value on the stack gives the addresses, its values do not reach the tree.
template<typename Native>
void NativeNode(TypeTreeGenerator& generator, const char* name, int32_t metaFlags)
{
    Native value;
    generator.Transfer(value, name, metaFlags);
}

// The style row, present only with the GUI module, follows the table's rows.
constexpr int kRowGUIStyle = kBuiltinTypeRowCount;

// Rows that fail this test get no functions in the table. The style row is not listed because
// FillRows stops before it; its functions are named directly in CreateTypeTreeTransferTraits.
template<int Row>
constexpr bool HasValueNode()
{
    return Row == kRowString || Shape(Row).typeName != nullptr || StructShapeOf(Row).typeName != nullptr || Row == kRowAnimationCurve ||
           Row == kRowGradient || Row == kRowRectOffset;
}

// The value node of the row (a field node, or an element's "data" node).
template<int Row>
void ValueNode(TypeTreeGenerator& generator, const char* name, const void* address, int32_t metaFlags)
{
    // The branch is picked at compile time, and the final one needs a primitive row, since it
    // takes name and size from Shape. The rows described by native values ignore the address
    // passed in.
    if constexpr (Row == kRowString)
    {
        generator.BeginTransfer(name, "string", address, metaFlags);
        // The count is there because the call needs one; a single "data" node describes the
        // characters whatever the string's length.
        int32_t count = 0;
        generator.BeginArrayTransfer("Array", "Array", count, kMetaInternalNode);
        Leaf(generator, "data", "char", 1, nullptr, kNoTransferFlags);
        generator.EndArrayTransfer();
        generator.Align();
        generator.EndTransfer();
    }
    else if constexpr (StructShapeOf(Row).typeName != nullptr)
        StructNode(generator, name, address, metaFlags, StructShapeOf(Row));
    else if constexpr (Row == kRowAnimationCurve)
        NativeNode<AnimationCurve>(generator, name, metaFlags);
    else if constexpr (Row == kRowGradient)
        NativeNode<Gradient>(generator, name, metaFlags);
    else if constexpr (Row == kRowRectOffset)
        NativeNode<RectOffset>(generator, name, metaFlags);
    else if constexpr (Row == kRowGUIStyle)
        NativeNode<GUIStyle>(generator, name, metaFlags);
    else
        Leaf(generator, name, Shape(Row).typeName, Shape(Row).byteSize, address, metaFlags);
}

// The null check matters: a non-primitive row has size 0, which would otherwise count as small.
// Int16 with 2 bytes is small, Int32 with 4 is not.
template<int Row>
constexpr bool SmallValue()
{
    return Shape(Row).typeName != nullptr && Shape(Row).byteSize < 4;
}

template<int Row>
void RowField(const SerializationCommandData& data, SerializationCommandState& state)
{
    // The field's address goes along with the node, in contrast to element nodes, which describe
    // no particular element and pass null.
    ValueNode<Row>(Generator(state), data.fieldName, SerializationFieldAddress(data, state), static_cast<int32_t>(data.metaFlags));
    if constexpr (SmallValue<Row>())
        Generator(state).Align();
}

// "vector" / "Array" ("size") / "data": the shape of arrays, lists and fixed buffers.
template<int Row>
void RowElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    TypeTreeGenerator& generator = Generator(state);
    generator.BeginTransfer(data.fieldName, "vector", nullptr, static_cast<int32_t>(data.metaFlags));
    int32_t count = 0;
    generator.BeginArrayTransfer("Array", "Array", count, kNoTransferFlags);
    ValueNode<Row>(generator, "data", nullptr, kNoTransferFlags);
    generator.EndArrayTransfer();
    generator.Align();
    generator.EndTransfer();
    // Small elements get a second alignment once the outer node is closed: a byte array aligns
    // twice, an int array once.
    if constexpr (SmallValue<Row>())
        generator.Align();
}

// Primitive rows alone get a fixed-buffer function, and it is the same one that describes arrays,
// because both have the same node shape.
template<int Row>
constexpr BuiltinTypeFunctions RowFunctions()
{
    if constexpr (HasValueNode<Row>())
        return {&RowField<Row>, &RowElements<Row>, Shape(Row).typeName != nullptr ? &RowElements<Row> : nullptr};
    else
        return {nullptr, nullptr, nullptr};
}

template<int... Rows>
void FillRows(BuiltinTypeFunctions (&functions)[kBuiltinTypeRowCount], std::integer_sequence<int, Rows...>)
{
    ((functions[Rows] = RowFunctions<Rows>()), ...);
}

// Callbacks keep their place in the command list, so the table needs a function for them. It does
// nothing, so describing a class does not call into the script here.
void Callback(const SerializationCommandData&, SerializationCommandState&) {}

void ArrayCommand(const SerializationCommandData& data, SerializationCommandState& state)
{
    const SerializationArrayContents contents = SerializationArrayViewGet(data, state);
    // The array is set on a copy, so the caller's state does not carry it over to the next field.
    SerializationCommandState elements = state;
    elements.array = contents.array;
    elements.arrayCount = contents.count;
    // Called without a null check, so an array command must have been built with an element
    // function. The element functions here describe the shape without looking at the count, so a
    // null array yields the same nodes as a filled one.
    data.elementCommand(data, elements);
}

void NestedField(const SerializationCommandData& data, SerializationCommandState& state)
{
    TypeTreeGenerator& generator = Generator(state);
    generator.BeginTransfer(data.fieldName, data.typeName, SerializationFieldAddress(data, state), static_cast<int32_t>(data.metaFlags));
    // The children are the commands that follow this one in the list. They run before EndTransfer,
    // which is what places their nodes inside this one.
    RunChildCommands(state, data.childCommandCount, SerializationNestedChildState(data, state));
    generator.EndTransfer();
}

void NestedElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    TypeTreeGenerator& generator = Generator(state);
    // The outer node takes the command's element type name here, where RowElements and
    // ObjectReferenceElements write "vector".
    generator.BeginTransfer(data.fieldName, data.elementTypeName, nullptr, static_cast<int32_t>(data.metaFlags));
    int32_t count = 0;
    generator.BeginArrayTransfer("Array", "Array", count, kNoTransferFlags);
    // The test is on the class of the surrounding state, while the name comes from the element
    // class.
    const char* elementName = state.klass != nullptr ? ScriptingClassGetName(data.valueClass) : "Generic Mono";
    generator.BeginTransfer("data", elementName, nullptr, kNoTransferFlags);
    // The children run exactly once and without an object, because the tree needs one sample
    // element even when the array is empty or null. A managed reference among them that has no
    // address registers null.
    RunChildCommands(state, data.childCommandCount, SerializationCommandState{1, nullptr, data.valueClass, -1, nullptr, nullptr, nullptr, 0});
    generator.EndTransfer();
    generator.EndArrayTransfer();
    generator.EndTransfer();
}

void ObjectReferenceNode(TypeTreeGenerator& generator, const char* name, ScriptingClassPtr klass, const void* address, int32_t metaFlags)
{
    // A class called Foo gives "PPtr<$Foo>".
    const core::string typeName = core::string("PPtr<$") + ScriptingClassGetName(klass) + ">";
    generator.BeginTransfer(name, typeName.c_str(), address, metaFlags);
    Leaf(generator, "m_FileID", "int", 4, nullptr, kObjectReferenceChildFlags);
    Leaf(generator, "m_PathID", "SInt64", 8, nullptr, kObjectReferenceChildFlags);
    generator.EndTransfer();
}

void ObjectReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    ObjectReferenceNode(
        Generator(state), data.fieldName, data.valueClass, SerializationFieldAddress(data, state), static_cast<int32_t>(data.metaFlags));
}

// Ends without the alignment that RowElements adds: an element consists of a 4-byte and an 8-byte
// value, 12 bytes in all.
void ObjectReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    TypeTreeGenerator& generator = Generator(state);
    generator.BeginTransfer(data.fieldName, "vector", nullptr, static_cast<int32_t>(data.metaFlags));
    int32_t count = 0;
    generator.BeginArrayTransfer("Array", "Array", count, kNoTransferFlags);
    ObjectReferenceNode(generator, "data", data.valueClass, nullptr, kNoTransferFlags);
    generator.EndArrayTransfer();
    generator.EndTransfer();
}

// Valid only while RunTypeTreeCommands has its registry set as the generator's user data; the
// pointer is not checked.
ManagedReferencesRegistry& Registry(SerializationCommandState& state)
{
    return *static_cast<ManagedReferencesRegistry*>(Generator(state).GetUserData());
}

void ManagedReferenceNode(TypeTreeGenerator& generator, const char* name)
{
    generator.BeginTransfer(name, kManagedReferenceTypeName, nullptr, kNoTransferFlags);
    // Called while this node is the innermost open one, so it belongs before the id leaf and
    // EndTransfer.
    generator.AddNodeFlags(TypeTreeNode::kNodeIsManagedReference);
    Leaf(generator, kManagedReferenceIdName, "int", 4, nullptr, kNoTransferFlags);
    generator.EndTransfer();
}

void GenerateManagedReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    const void* address = SerializationFieldAddress(data, state);
    // The referenced object is read from the field itself; a field without an address registers
    // null instead. The node written next holds just an id, so the registry is the only way to the
    // object's class later on.
    Registry(state).Register(address != nullptr ? *static_cast<const ScriptingObjectPtr*>(address) : nullptr);
    ManagedReferenceNode(Generator(state), data.fieldName);
}

void GenerateManagedReferenceArray(const SerializationCommandData& data, SerializationCommandState& state)
{
    TypeTreeGenerator& generator = Generator(state);
    generator.BeginTransfer(data.fieldName, data.elementTypeName, nullptr, static_cast<int32_t>(data.metaFlags));
    int32_t count = 0;
    generator.BeginArrayTransfer("Array", "Array", count, kNoTransferFlags);
    generator.BeginTransfer("data", kManagedReferenceArrayItemTypeName, nullptr, kNoTransferFlags);
    ManagedReferenceNode(generator, kManagedReferenceArrayItemName);
    generator.EndTransfer();
    generator.EndArrayTransfer();
    // Comes after the inner array has closed and before the field's node does, so that the field's
    // node is the open one.
    generator.AddNodeFlags(TypeTreeNode::kNodeIsArrayOfManagedReferences);
    generator.EndTransfer();
    // The array's elements are not registered here. TransferManagedObject leaves out the
    // references node when the registry is empty, so a class whose one reference field is an array
    // puts in a null entry.
    if (Registry(state).IsEmpty())
        Registry(state).Register(nullptr);
}

void StringNode(TypeTreeGenerator& generator, const char* name)
{
    ValueNode<kRowString>(generator, name, nullptr, kNoTransferFlags);
}

void RunTypeTreeCommands(TypeTreeGenerator& generator, ManagedReferencesRegistry& registry, const SerializationCommandList& list,
                         ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    // The previous user data is put back after the run, so the generator leaves with the pointer
    // it came with and does not keep one to a registry that may be gone.
    void* outer = generator.GetUserData();
    generator.SetUserData(&registry);
    // The cursor points into the list, which must therefore stay alive and unchanged until the run
    // is over.
    SerializationCommandCursor cursor{list.commands.begin(), list.commands.begin(), list.commands.end(), static_cast<int32_t>(list.commands.size())};
    RunSerializationCommands(cursor, &generator, SerializationCommandState{1, object, klass, -1, nullptr, nullptr, nullptr, 0});
    generator.SetUserData(outer);
}

// The content of the "references" node: one template entry; the referenced classes' trees go
// to the type-tree cache (generating them can register further objects).
void GenerateManagedReferencesRegistry(ManagedReferencesRegistry& registry, TypeTreeGenerator& generator)
{
    generator.BeginTransfer(kRegistryTemplateEntryName, kReferencedObjectTypeName, nullptr, kNoTransferFlags);
    generator.BeginTransfer(kReferencedTypeName, kReferencedTypeTypeName, nullptr, kReferencedTypeMetaFlags);
    StringNode(generator, kReferencedClassName);
    StringNode(generator, kReferencedNamespaceName);
    StringNode(generator, kReferencedAssemblyName);
    generator.EndTransfer();
    // The data node is opened and closed without content, because that content differs from class
    // to class; the loop below produces it as separate trees.
    generator.BeginTransfer(kReferencedDataName, kReferencedDataTypeName, nullptr, kNoTransferFlags);
    generator.EndTransfer();
    generator.EndTransfer();
    // The template entry has just been closed, so the innermost open node is again the references
    // node that TransferManagedObject began.
    generator.AddNodeFlags(TypeTreeNode::kNodeIsManagedReferenceRegistry);
    const SerializationCommandKey key{kSerializationTypeTreeGenerator, 0};
    // The slot count is read again on every turn because the body can add slots. If the object in
    // slot 0 refers to another one, the count grows from 1 to 2 and the new object is visited too;
    // a bound saved beforehand would miss it.
    for (int32_t id = 0; id < registry.GetSlotCount(); ++id)
    {
        ScriptingObjectPtr object = registry.GetSlot(id);
        if (object == nullptr)
            continue;
        ScriptingClassPtr klass = ScriptingObjectGetClass(object);
        const SerializationCommandList* list = SerializationCache::CacheEntry::Find(SerializationCache::GetEntry(klass), key);
        // There is no fallback to a locally built list as in TransferManagedObject: such a class
        // simply gets no tree.
        if (list == nullptr)
            continue;
        TypeTree tree;
        // The class tree is made with the outer generator's flags, the same ones it is filed under
        // below.
        TypeTreeGenerator classGenerator(tree, generator.GetFlags());
        classGenerator.BeginTransfer("Base", ScriptingClassGetName(klass), nullptr, kNoTransferFlags);
        // Passing on the same registry is what lets references inside this object reach the loop.
        // The walk goes by object, so two objects of one class generate its tree twice.
        RunTypeTreeCommands(classGenerator, registry, *list, object, klass);
        classGenerator.EndTransfer();
        TypeTreeCache::AddManagedClassTree(klass, generator.GetFlags(), tree);
    }
}
}

// Returns a newly allocated table to which nothing here keeps a pointer.
TransferFunctionScriptingTraits* CreateTypeTreeTransferTraits()
{
    TransferFunctionScriptingTraits* traits = VZ_NEW(TransferFunctionScriptingTraits, kMemSerialization)();
    BuiltinTypeFunctions functions[kBuiltinTypeRowCount];
    FillRows(functions, std::make_integer_sequence<int, kBuiltinTypeRowCount>());
    traits->AddBuiltinTypeRows(functions, &ObjectReferenceField, &ObjectReferenceElements);
    // The style row needs the class that the GUI module provides, so without the module the table
    // ends with the built-in rows.
    if (GetIIMGUI() != nullptr)
        traits->builtinTypes.push_back(BuiltinTypeCommands{GetIMGUIStyleClass(), &RowField<kRowGUIStyle>, &RowElements<kRowGUIStyle>, nullptr, 0, 1});
    traits->callbackCommand = &Callback;
    traits->arrayCommand = &ArrayCommand;
    traits->nestedClassCommands = BuiltinTypeCommands{nullptr, &NestedField, &NestedElements, nullptr, 0, 0};
    traits->managedReferenceCommands = BuiltinTypeCommands{nullptr, &GenerateManagedReferenceField, &GenerateManagedReferenceArray, nullptr, 0, 0};
    return traits;
}

void TransferManagedObject(TypeTreeGenerator& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    const SerializationCommandKey key{kSerializationTypeTreeGenerator, 0};
    SerializationCache::CacheEntry* entry = SerializationCache::GetEntry(klass, scriptCache);
    const SerializationCommandList* list = SerializationCache::CacheEntry::Find(entry, key);
    // Declared outside the branch because list may point to it until the commands have run.
    SerializationCommandList local;
    if (list == nullptr)
    {
        const TransferFunctionScriptingTraits* traits = TransferFunctionScriptingTraitsCache::Get(key);
        // Without a command table or a class there is nothing to build from, and the tree is left
        // untouched.
        if (traits == nullptr || klass == nullptr)
            return;
        BuildSerializationCommands(SerializationBuildContext{klass, klass, &GetCoreScriptingClasses(), 0, key, traits}, local, entry, false, nullptr);
        list = &local;
    }
    ManagedReferencesRegistry registry;
    RunTypeTreeCommands(transfer, registry, *list, object, klass);
    // A class that registered no reference gets no references node at all. The test has to follow
    // the run above, since that is what fills the registry.
    if (registry.IsEmpty())
        return;
    transfer.BeginTransfer(kManagedReferencesRegistryName, kManagedReferencesRegistryTypeName, nullptr, 1);
    GenerateManagedReferencesRegistry(registry, transfer);
    transfer.EndTransfer();
}
