#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SafeBinaryReadSerializationCommands.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedSerializationServices.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

namespace
{
SafeBinaryRead& TransferOf(const SerializationCommandState& state)
{
    return *static_cast<SafeBinaryRead*>(state.transfer);
}

// Opens the field's node by name alone (its type name not compared); false when it is not stored.
bool BeginNode(SafeBinaryRead& transfer, const char* name, const char* typeName)
{
    return transfer.BeginTransfer(name, typeName, nullptr, true) != SafeBinaryRead::kNotFound;
}

// Reads the stored array of the field into values; whether it was read.
template<typename T>
bool ReadArrayNode(SafeBinaryRead& transfer, const char* name, dynamic_array<T>& values)
{
    if (!BeginNode(transfer, name, "vector"))
        return false;
    transfer.TransferSTLStyleArray(values);
    transfer.EndTransfer();
    return transfer.LastFieldWasRead();
}

// A value whose native type has the managed layout: read over the field's current bytes, so
// members missing from the data keep their values, and stored back once the node was read.
// Primitive types are compared and converted by the native transfer.
template<typename Native>
void NativeValueField(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    void* address = SerializationFieldAddress(data, state);
    Native value{};
    if (address != nullptr)
        std::memcpy(&value, address, sizeof(Native));
    transfer.Transfer(value, data.fieldName);
    if (address != nullptr && transfer.LastFieldWasRead())
        std::memcpy(address, &value, sizeof(Native));
}

template<typename Native>
void NativeValueElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    dynamic_array<Native> values(kMemTempAlloc);
    if (!ReadArrayNode(transfer, data.fieldName, values))
        return;
    ResizeManagedArrayView(state, data.valueClass, static_cast<int32_t>(values.size()));
    if (state.array != nullptr && !values.empty())
        std::memcpy(ScriptingArrayElementAddress(state.array, 0, sizeof(Native)), values.data(), values.size() * sizeof(Native));
}

// A fixed buffer takes as many stored elements as its size holds; the rest keep their bytes.
template<typename Native>
void FixedBuffer(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    char* buffer = static_cast<char*>(SerializationFieldAddress(data, state));
    dynamic_array<Native> values(kMemTempAlloc);
    if (!ReadArrayNode(transfer, data.fieldName, values) || buffer == nullptr)
        return;
    const size_t capacity = static_cast<size_t>(std::max(ScriptingClassValueSize(data.fieldClass), 0)) / sizeof(Native);
    std::memcpy(buffer, values.data(), std::min(values.size(), capacity) * sizeof(Native));
}

// A string stored with another type and no conversion ends the node unread: the field becomes "".
void StringField(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    core::string text(kMemTempAlloc);
    transfer.Transfer(text, data.fieldName);
    if (transfer.LastFieldWasRead() && SerializationFieldAddress(data, state) != nullptr)
        SetManagedStringField(state, data.fieldOffset, ScriptingStringNew(text.c_str()));
}

void StringElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    dynamic_array<core::string> strings(kMemTempAlloc);
    if (ReadArrayNode(TransferOf(state), data.fieldName, strings))
        NativeStringsToManagedArray(strings, state, data.valueClass);
}

template<typename Native>
constexpr BuiltinTypeFunctions ValueRow(bool fixedBuffer)
{
    return {&NativeValueField<Native>, &NativeValueElements<Native>, fixedBuffer ? &FixedBuffer<Native> : nullptr};
}

// The rows this kind reads; those left empty are not read by it.
void FillRows(BuiltinTypeFunctions (&rows)[kBuiltinTypeRowCount])
{
    for (BuiltinTypeFunctions& row : rows)
        row = {nullptr, nullptr, nullptr};
    rows[kRowInt32] = ValueRow<int32_t>(true);
    rows[kRowBoolean] = ValueRow<uint8_t>(true);
    rows[kRowSingle] = ValueRow<float>(true);
    rows[kRowString] = {&StringField, &StringElements, nullptr};
    rows[kRowVector3] = ValueRow<Vector3f>(false);
    rows[kRowVector2] = ValueRow<Vector2f>(false);
    rows[kRowQuaternion] = ValueRow<Quaternionf>(false);
    rows[kRowColor] = ValueRow<ColorRGBAf>(false);
    rows[kRowBounds] = ValueRow<AABB>(false);
    rows[kRowByte] = ValueRow<uint8_t>(true);
    rows[kRowInt16] = ValueRow<int16_t>(true);
    rows[kRowInt64] = ValueRow<int64_t>(true);
    rows[kRowChar] = ValueRow<uint16_t>(true);
    rows[kRowVector4] = ValueRow<Vector4f>(false);
    rows[kRowMatrix4x4] = ValueRow<Matrix4x4f>(false);
    rows[kRowColor32] = ValueRow<ColorRGBA32>(false);
    rows[kRowLayerMask] = ValueRow<BitField>(false);
    rows[kRowSByte] = ValueRow<int8_t>(true);
    rows[kRowUInt16] = ValueRow<uint16_t>(true);
    rows[kRowUInt32] = ValueRow<uint32_t>(true);
    rows[kRowUInt64] = ValueRow<uint64_t>(true);
    rows[kRowDouble] = ValueRow<double>(true);
}

// Reads one object reference node (file and path ID); kInstanceIDNone when nothing was read.
InstanceID ReadInstanceID(SafeBinaryRead& transfer, const char* name, const char* typeName)
{
    PPtrBase reference(kInstanceIDNone);
    if (!BeginNode(transfer, name, typeName))
        return kInstanceIDNone;
    reference.Transfer(transfer);
    transfer.EndTransfer();
    return reference.GetInstanceID();
}

void ObjectReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(SerializationFieldAddress(data, state));
    const InstanceID id = ReadInstanceID(transfer, data.fieldName, "PPtr<$>");
    if (slot != nullptr && transfer.LastFieldWasRead())
        ScriptingStoreReference(slot, InstanceIDToScriptingObject(id, data.valueClass, transfer.GetFlags()));
}

void ObjectReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    if (!BeginNode(transfer, data.fieldName, "vector"))
        return;
    const core::string elementType = core::string("PPtr<$") + ScriptingClassGetName(data.valueClass) + ">";
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    int32_t count = 0;
    if (transfer.BeginArrayTransfer("Array", "Array", count))
    {
        ids.resize_initialized(static_cast<size_t>(count), kInstanceIDNone);
        for (InstanceID& id : ids)
            id = ReadInstanceID(transfer, "data", elementType.c_str());
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
    if (transfer.LastFieldWasRead())
        InstanceIDsToManagedObjectArray(ids, data.valueClass, transfer.GetFlags(), state);
}

// Only OnAfterDeserialize runs, and none with callbacks turned off.
void Callback(const SerializationCommandData& data, SerializationCommandState& state)
{
    if (!data.invokeAfterDeserialize || (TransferOf(state).GetFlags() & kTransferNoSerializationCallbacks) != 0 || state.data == nullptr)
        return;
    ScriptingInvocation invocation(data.callbackMethod);
    SetInvocationTargetFromState(state, invocation);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Splits the nested commands off the outer cursor.
SerializationCommandCursor TakeChildCommands(SerializationCommandState& state, int32_t count)
{
    SerializationCommandCursor& outer = *state.cursor;
    SerializationCommandCursor inner{outer.current, outer.current, outer.current + count, count};
    outer.current += count;
    outer.remaining = static_cast<int32_t>(outer.end - outer.current);
    return inner;
}

// The nested object exists (a null class field gets a new instance) even when its node is absent.
void NestedField(const SerializationCommandData& data, SerializationCommandState& state)
{
    const SerializationCommandState child = SerializationNestedChildState(data, state);
    SerializationCommandCursor inner = TakeChildCommands(state, data.childCommandCount);
    SafeBinaryRead& transfer = TransferOf(state);
    if (!BeginNode(transfer, data.fieldName, data.typeName))
        return;
    RunSerializationCommands(inner, state.transfer, child);
    transfer.EndTransfer();
}

void NestedElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    SerializationCommandCursor inner = TakeChildCommands(state, data.childCommandCount);
    SafeBinaryRead& transfer = TransferOf(state);
    if (!BeginNode(transfer, data.fieldName, data.elementTypeName))
        return;
    int32_t count = 0;
    if (transfer.BeginArrayTransfer("Array", "Array", count))
    {
        ResizeManagedArrayView(state, data.valueClass, count);
        const char* elementType = data.elementTypeName != nullptr ? data.elementTypeName : "Generic Mono";
        if (state.array != nullptr)
            ManagedArrayElementStates(state, data.valueClass, inner, [&](const SerializationCommandState& element) {
                if (!BeginNode(transfer, "data", elementType))
                    return;
                RunSerializationCommands(inner, state.transfer, element);
                transfer.EndTransfer();
            });
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
}
}

template<>
void FillTransferFunctionScriptingTraits<SafeBinaryRead>(TransferFunctionScriptingTraits& traits)
{
    traits.builtinTypes.clear();
    BuiltinTypeFunctions rows[kBuiltinTypeRowCount];
    FillRows(rows);
    traits.AddBuiltinTypeRows(rows, &ObjectReferenceField, &ObjectReferenceElements);
    // The array view (taking, filling and storing back the field's array or list) is the same for
    // every reading kind.
    TransferFunctionScriptingTraits binary;
    FillTransferFunctionScriptingTraits<BinaryReadTransfer>(binary);
    traits.arrayCommand = binary.arrayCommand;
    traits.callbackCommand = &Callback;
    traits.nestedClassCommands = BuiltinTypeCommands{nullptr, &NestedField, &NestedElements, nullptr, 0, 0};
}

void TransferManagedObject(SafeBinaryRead& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    if (object == nullptr || klass == nullptr)
        return;
    transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
    SerializationCommandList local;
    const SerializationCommandList* list =
        FindOrBuildSerializationCommands(klass, scriptCache, SerializationCommandKey{kSerializationSafeBinaryRead, 0}, local);
    if (list == nullptr)
        return;
    SerializationCommandCursor cursor{
        list->commands.begin(), list->commands.begin(), list->commands.end(), static_cast<int32_t>(list->commands.size())};
    RunSerializationCommands(cursor, &transfer, SerializationCommandState{1, object, klass, -1, nullptr, nullptr, nullptr, 0});
}
