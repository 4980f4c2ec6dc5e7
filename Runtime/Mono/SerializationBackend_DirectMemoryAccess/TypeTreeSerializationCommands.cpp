#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TypeTreeSerializationCommands.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"

namespace
{
constexpr int32_t kObjectReferenceChildFlags = 0x800001;

TypeTreeGenerator& Generator(SerializationCommandState& state)
{
    return *static_cast<TypeTreeGenerator*>(state.transfer);
}

template<size_t Size>
struct ValueBytes
{
    char bytes[Size];
};

// A node of a value of 1, 2, 4 or 8 bytes.
void Leaf(TypeTreeGenerator& generator, const char* name, const char* typeName, int32_t byteSize, const void* address, int32_t metaFlags)
{
    generator.BeginTransfer(name, typeName, address, metaFlags);
    ValueBytes<1> one;
    ValueBytes<2> two;
    ValueBytes<4> four;
    ValueBytes<8> eight;
    switch (byteSize)
    {
        case 1: generator.TransferBasicData(one); break;
        case 2: generator.TransferBasicData(two); break;
        case 4: generator.TransferBasicData(four); break;
        default: generator.TransferBasicData(eight); break;
    }
    generator.EndTransfer();
}

// The primitive rows' value nodes: type name, byte size, and whether alignment follows.
struct PrimitiveShape
{
    const char* typeName;
    int32_t byteSize;
};

constexpr PrimitiveShape Shape(int Row)
{
    switch (Row)
    {
        case kRowInt32: return {"int", 4};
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

// The value node of the row (a field node, or an element's "data" node).
template<int Row>
void ValueNode(TypeTreeGenerator& generator, const char* name, const void* address, int32_t metaFlags)
{
    if constexpr (Row == kRowString)
    {
        generator.BeginTransfer(name, "string", address, metaFlags);
        int32_t count = 0;
        generator.BeginArrayTransfer("Array", "Array", count, kMetaInternalNode);
        Leaf(generator, "data", "char", 1, nullptr, kNoTransferFlags);
        generator.EndArrayTransfer();
        generator.Align();
        generator.EndTransfer();
    }
    else
        Leaf(generator, name, Shape(Row).typeName, Shape(Row).byteSize, address, metaFlags);
}

template<int Row>
constexpr bool SmallValue()
{
    return Row != kRowString && Shape(Row).byteSize < 4;
}

template<int Row>
void RowField(const SerializationCommandData& data, SerializationCommandState& state)
{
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
    if constexpr (SmallValue<Row>())
        generator.Align();
}

template<int Row>
constexpr BuiltinTypeFunctions RowFunctions()
{
    if constexpr (Row == kRowString || Shape(Row).typeName != nullptr)
        return {&RowField<Row>, &RowElements<Row>, Row == kRowString ? nullptr : &RowElements<Row>};
    else
        return {nullptr, nullptr, nullptr};
}

template<int... Rows>
void FillRows(BuiltinTypeFunctions (&functions)[kBuiltinTypeRowCount], std::integer_sequence<int, Rows...>)
{
    ((functions[Rows] = RowFunctions<Rows>()), ...);
}

void Callback(const SerializationCommandData&, SerializationCommandState&) {}

void ArrayCommand(const SerializationCommandData& data, SerializationCommandState& state)
{
    const SerializationArrayContents contents = SerializationArrayViewGet(data, state);
    SerializationCommandState elements = state;
    elements.array = contents.array;
    elements.arrayCount = contents.count;
    data.elementCommand(data, elements);
}

SerializationCommandState NestedChildState(const SerializationCommandData& data, const SerializationCommandState& state)
{
    if (state.data != nullptr && data.fieldClassIsValueType)
    {
        const int32_t offset = state.hasObjectHeader ? data.fieldOffset : data.fieldOffset + state.inlineOffset - kScriptingObjectHeaderSize;
        return SerializationCommandState{0, state.data, data.fieldClass, offset, nullptr, nullptr, nullptr, 0};
    }
    if (state.data != nullptr)
        return SerializationGetOrCreateFieldObject(data, state, true);
    ScriptingObjectPtr value = data.fieldClassIsValueType ? ScriptingObjectNew(data.fieldClass) : nullptr;
    return SerializationCommandState{1, value, data.fieldClass, -1, nullptr, nullptr, nullptr, 0};
}

void NestedField(const SerializationCommandData& data, SerializationCommandState& state)
{
    TypeTreeGenerator& generator = Generator(state);
    generator.BeginTransfer(data.fieldName, data.typeName, SerializationFieldAddress(data, state), static_cast<int32_t>(data.metaFlags));
    RunChildCommands(state, data.childCommandCount, NestedChildState(data, state));
    generator.EndTransfer();
}

void NestedElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    TypeTreeGenerator& generator = Generator(state);
    generator.BeginTransfer(data.fieldName, data.elementTypeName, nullptr, static_cast<int32_t>(data.metaFlags));
    int32_t count = 0;
    generator.BeginArrayTransfer("Array", "Array", count, kNoTransferFlags);
    const char* elementName = state.klass != nullptr ? ScriptingClassGetName(data.valueClass) : "Generic Mono";
    generator.BeginTransfer("data", elementName, nullptr, kNoTransferFlags);
    RunChildCommands(state, data.childCommandCount, SerializationCommandState{1, nullptr, data.valueClass, -1, nullptr, nullptr, nullptr, 0});
    generator.EndTransfer();
    generator.EndArrayTransfer();
    generator.EndTransfer();
}

void ObjectReferenceNode(TypeTreeGenerator& generator, const char* name, ScriptingClassPtr klass, const void* address, int32_t metaFlags)
{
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
}

TransferFunctionScriptingTraits* CreateTypeTreeTransferTraits()
{
    TransferFunctionScriptingTraits* traits = VZ_NEW(TransferFunctionScriptingTraits, kMemSerialization)();
    BuiltinTypeFunctions functions[kBuiltinTypeRowCount];
    FillRows(functions, std::make_integer_sequence<int, kBuiltinTypeRowCount>());
    traits->AddBuiltinTypeRows(functions, &ObjectReferenceField, &ObjectReferenceElements);
    traits->callbackCommand = &Callback;
    traits->arrayCommand = &ArrayCommand;
    traits->nestedClassCommands = BuiltinTypeCommands{nullptr, &NestedField, &NestedElements, nullptr, 0, 0};
    return traits;
}

void TransferManagedObject(TypeTreeGenerator& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    const SerializationCommandKey key{kSerializationTypeTreeGenerator, 0};
    SerializationCache::CacheEntry* entry = SerializationCache::GetEntry(klass);
    const SerializationCommandList* list = SerializationCache::CacheEntry::Find(entry, key);
    SerializationCommandList local;
    if (list == nullptr)
    {
        const TransferFunctionScriptingTraits* traits = TransferFunctionScriptingTraitsCache::Get(key);
        if (traits == nullptr || klass == nullptr)
            return;
        BuildSerializationCommands(SerializationBuildContext{klass, klass, &GetCoreScriptingClasses(), 0, key, traits}, local, entry, false, nullptr);
        list = &local;
    }
    SerializationCommandCursor cursor{
        list->commands.begin(), list->commands.begin(), list->commands.end(), static_cast<int32_t>(list->commands.size())};
    RunSerializationCommands(cursor, &transfer, SerializationCommandState{1, object, klass, -1, nullptr, nullptr, nullptr, 0});
}
