#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SafeBinaryReadSerializationCommands.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedEngineClassConversions.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedValueShapes.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferenceRegistryTransfers.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedSerializationServices.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandSteps.h"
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

bool IsStored(SafeBinaryRead& transfer, const char* name, const char* typeName)
{
    if (!BeginNode(transfer, name, typeName))
        return false;
    transfer.EndTransfer();
    return true;
}

// The name the field is read under: its current name, unless the data stores nothing under it
// but does store one of its former names (the first one found in the attribute order).
const char* StoredName(SafeBinaryRead& transfer, const SerializationCommandData& data)
{
    if (data.formerNames == nullptr || IsStored(transfer, data.fieldName, data.typeName))
        return data.fieldName;
    for (const char* const* former = data.formerNames; *former != nullptr; ++former)
        if (IsStored(transfer, *former, data.typeName))
            return *former;
    return data.fieldName;
}

// Opens the field's stored array node (type name not compared) and its "Array", and calls
// readElements(count) between them when both are stored; whether the field's node was.
template<typename Function>
bool ReadStoredArray(SafeBinaryRead& transfer, const char* name, const char* typeName, Function readElements)
{
    if (!BeginNode(transfer, name, typeName))
        return false;
    int32_t count = 0;
    if (transfer.BeginArrayTransfer("Array", "Array", count))
    {
        readElements(count);
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
    return true;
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
    transfer.Transfer(value, StoredName(transfer, data));
    if (address != nullptr && transfer.LastFieldWasRead())
        std::memcpy(address, &value, sizeof(Native));
}

template<typename Native>
void NativeValueElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    dynamic_array<Native> values(kMemTempAlloc);
    if (!ReadArrayNode(transfer, StoredName(transfer, data), values))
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
    if (!ReadArrayNode(transfer, StoredName(transfer, data), values) || buffer == nullptr)
        return;
    const size_t capacity = static_cast<size_t>(std::max(ScriptingClassValueSize(data.fieldClass), 0)) / sizeof(Native);
    std::memcpy(buffer, values.data(), std::min(values.size(), capacity) * sizeof(Native));
}

// A string stored with another type and no conversion ends the node unread: the field becomes "".
void StringField(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    core::string text(kMemTempAlloc);
    transfer.Transfer(text, StoredName(transfer, data));
    if (transfer.LastFieldWasRead() && SerializationFieldAddress(data, state) != nullptr)
        SetManagedStringField(state, data.fieldOffset, ScriptingStringNew(text.c_str()));
}

void StringElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    dynamic_array<core::string> strings(kMemTempAlloc);
    if (ReadArrayNode(transfer, StoredName(transfer, data), strings))
        NativeStringsToManagedArray(strings, state, data.valueClass);
}

// A 4-byte member read through the conversions of its compared type; a missing one keeps its bytes.
template<typename T>
void ReadShapeLeaf(SafeBinaryRead& transfer, const char* name, char* memory)
{
    T value;
    std::memcpy(&value, memory, sizeof(T));
    transfer.Transfer(value, name);
    std::memcpy(memory, &value, sizeof(T));
}

// The members of a struct row by their stored names, into the struct's memory.
void ReadShapeMembers(SafeBinaryRead& transfer, const managed_value_shape::StructShape& shape, char* memory)
{
    for (int32_t i = 0; i < shape.count; ++i)
    {
        if (shape.component != nullptr)
        {
            if (!BeginNode(transfer, shape.names[i], shape.component->typeName))
                continue;
            ReadShapeMembers(transfer, *shape.component, memory + i * managed_value_shape::StructShapeBytes(*shape.component));
            transfer.EndTransfer();
        }
        else if (std::strcmp(shape.leafType, "int") == 0)
            ReadShapeLeaf<int32_t>(transfer, shape.names[i], memory + i * 4);
        else if (std::strcmp(shape.leafType, "float") == 0)
            ReadShapeLeaf<float>(transfer, shape.names[i], memory + i * 4);
        else
            ReadShapeLeaf<uint32_t>(transfer, shape.names[i], memory + i * 4);
    }
}

// A struct row without an engine transfer of its own, read by its stored shape over the field's
// current bytes.
template<int Row>
void ShapeField(const SerializationCommandData& data, SerializationCommandState& state)
{
    constexpr managed_value_shape::StructShape kShape = managed_value_shape::StructShapeOf(Row);
    SafeBinaryRead& transfer = TransferOf(state);
    char* address = static_cast<char*>(SerializationFieldAddress(data, state));
    if (!BeginNode(transfer, StoredName(transfer, data), kShape.typeName))
        return;
    if (address != nullptr)
        ReadShapeMembers(transfer, kShape, address);
    transfer.EndTransfer();
}

// The elements start zeroed; the managed array is replaced only when its length differs.
template<int Row>
void ShapeElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    constexpr managed_value_shape::StructShape kShape = managed_value_shape::StructShapeOf(Row);
    // Not a constant expression: under the undefined-behaviour sanitizer gcc keeps null-pointer
    // checks and no longer folds the comparison of a component shape's address with null.
    const size_t kBytes = static_cast<size_t>(managed_value_shape::StructShapeBytes(kShape));
    SafeBinaryRead& transfer = TransferOf(state);
    ReadStoredArray(transfer, StoredName(transfer, data), "vector", [&](int32_t count) {
        dynamic_array<char> values(kMemTempAlloc);
        values.resize_initialized(static_cast<size_t>(count) * kBytes, char(0));
        for (int32_t i = 0; i < count; ++i)
        {
            if (!BeginNode(transfer, "data", kShape.typeName))
                continue;
            ReadShapeMembers(transfer, kShape, values.data() + static_cast<size_t>(i) * kBytes);
            transfer.EndTransfer();
        }
        ResizeManagedArrayView(state, data.valueClass, count);
        if (state.array != nullptr && count > 0)
            std::memcpy(ScriptingArrayElementAddress(state.array, 0, static_cast<int32_t>(kBytes)), values.data(), values.size());
    });
}

template<int Row>
constexpr BuiltinTypeFunctions ShapeRow()
{
    return {&ShapeField<Row>, &ShapeElements<Row>, nullptr};
}

// An engine class held by reference, read into a freshly made native value: members missing
// from the data take the native defaults. The field's object receives it once the node was read.
template<typename Native>
void EngineClassField(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    Native value;
    transfer.Transfer(value, StoredName(transfer, data));
    if (transfer.LastFieldWasRead())
        StoreNativeValueInManagedField(static_cast<ScriptingObjectPtr*>(SerializationFieldAddress(data, state)), data.valueClass, value);
}

template<typename Native>
void EngineClassElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    dynamic_array<Native> values(kMemTempAlloc);
    if (ReadArrayNode(transfer, StoredName(transfer, data), values))
        StoreNativeValuesInManagedArray(values, state.array, state.arrayCount, data.valueClass);
}

template<typename Native>
constexpr BuiltinTypeFunctions EngineClassRow()
{
    return {&EngineClassField<Native>, &EngineClassElements<Native>, nullptr};
}

template<typename Native>
constexpr BuiltinTypeFunctions ValueRow(bool fixedBuffer)
{
    return {&NativeValueField<Native>, &NativeValueElements<Native>, fixedBuffer ? &FixedBuffer<Native> : nullptr};
}

// Every row of the table, in its order.
void FillRows(BuiltinTypeFunctions (&rows)[kBuiltinTypeRowCount])
{
    rows[kRowInt32] = ValueRow<int32_t>(true);
    rows[kRowBoolean] = ValueRow<uint8_t>(true);
    rows[kRowSingle] = ValueRow<float>(true);
    rows[kRowString] = {&StringField, &StringElements, nullptr};
    rows[kRowVector3] = ValueRow<Vector3f>(false);
    rows[kRowVector3Int] = ShapeRow<kRowVector3Int>();
    rows[kRowVector2] = ValueRow<Vector2f>(false);
    rows[kRowVector2Int] = ShapeRow<kRowVector2Int>();
    rows[kRowQuaternion] = ValueRow<Quaternionf>(false);
    rows[kRowColor] = ValueRow<ColorRGBAf>(false);
    rows[kRowBounds] = ValueRow<AABB>(false);
    rows[kRowBoundsInt] = ShapeRow<kRowBoundsInt>();
    rows[kRowByte] = ValueRow<uint8_t>(true);
    rows[kRowInt16] = ValueRow<int16_t>(true);
    rows[kRowInt64] = ValueRow<int64_t>(true);
    rows[kRowChar] = ValueRow<uint16_t>(true);
    rows[kRowVector4] = ValueRow<Vector4f>(false);
    rows[kRowRect] = ShapeRow<kRowRect>();
    rows[kRowRectInt] = ShapeRow<kRowRectInt>();
    rows[kRowMatrix4x4] = ValueRow<Matrix4x4f>(false);
    rows[kRowColor32] = ValueRow<ColorRGBA32>(false);
    rows[kRowLayerMask] = ValueRow<BitField>(false);
    rows[kRowPropertyName] = ShapeRow<kRowPropertyName>();
    rows[kRowSphericalHarmonicsL2] = ShapeRow<kRowSphericalHarmonicsL2>();
    rows[kRowAnimationCurve] = EngineClassRow<AnimationCurve>();
    rows[kRowGradient] = EngineClassRow<Gradient>();
    rows[kRowRectOffset] = EngineClassRow<RectOffset>();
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
    const InstanceID id = ReadInstanceID(transfer, StoredName(transfer, data), "PPtr<$>");
    if (slot != nullptr && transfer.LastFieldWasRead())
        ScriptingStoreReference(slot, InstanceIDToScriptingObject(id, data.valueClass, transfer.GetFlags(), &transfer, data.fieldName));
}

void ObjectReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    const core::string elementType = core::string("PPtr<$") + ScriptingClassGetName(data.valueClass) + ">";
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    const bool found = ReadStoredArray(transfer, StoredName(transfer, data), "vector", [&](int32_t count) {
        ids.resize_initialized(static_cast<size_t>(count), kInstanceIDNone);
        for (InstanceID& id : ids)
            id = ReadInstanceID(transfer, "data", elementType.c_str());
    });
    if (found)
        InstanceIDsToManagedObjectArray(ids, data.valueClass, transfer.GetFlags(), state, &transfer, data.fieldName);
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

// The nested object exists (a null class field gets a new instance) even when its node is absent.
void NestedField(const SerializationCommandData& data, SerializationCommandState& state)
{
    const SerializationCommandState child = SerializationNestedChildState(data, state);
    SerializationCommandCursor inner = TakeChildCommands(state, data.childCommandCount);
    SafeBinaryRead& transfer = TransferOf(state);
    if (!BeginNode(transfer, StoredName(transfer, data), data.typeName))
        return;
    RunSerializationCommands(inner, state.transfer, child);
    transfer.EndTransfer();
}

void NestedElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    SerializationCommandCursor inner = TakeChildCommands(state, data.childCommandCount);
    SafeBinaryRead& transfer = TransferOf(state);
    ReadStoredArray(transfer, StoredName(transfer, data), data.elementTypeName, [&](int32_t count) {
        ResizeManagedArrayView(state, data.valueClass, count);
        const char* elementType = data.elementTypeName != nullptr ? data.elementTypeName : "Generic Mono";
        if (state.array == nullptr)
            return;
        ManagedArrayElementStates(state, data.valueClass, inner, [&](const SerializationCommandState& element) {
            if (!BeginNode(transfer, "data", elementType))
                return;
            RunSerializationCommands(inner, state.transfer, element);
            transfer.EndTransfer();
        });
    });
}

ManagedReferencesRegistry& RegistryOf(const SafeBinaryRead& transfer)
{
    return *static_cast<ManagedReferencesRegistry*>(transfer.GetUserData());
}

// The id stored in the current managed-reference node; false when it has none.
bool ReadManagedReferenceId(SafeBinaryRead& transfer, int32_t& id)
{
    transfer.Transfer(id, kManagedReferenceIdName);
    return transfer.LastFieldWasRead();
}

// The field is recorded as a place for its id's object; it is assigned once the registry is read.
void ManagedReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    if (!BeginNode(transfer, StoredName(transfer, data), kManagedReferenceTypeName))
        return;
    int32_t id = 0;
    if (ReadManagedReferenceId(transfer, id) && SerializationFieldAddress(data, state) != nullptr)
        RegistryOf(transfer).AddFieldFixup(id, state, data.fieldOffset, data.fieldClass);
    transfer.EndTransfer();
}

void ManagedReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    SafeBinaryRead& transfer = TransferOf(state);
    ReadStoredArray(transfer, StoredName(transfer, data), data.elementTypeName, [&](int32_t count) {
        ResizeManagedReferenceArrayView(state, data.valueClass, count);
        for (int32_t i = 0; state.array != nullptr && i < state.arrayCount; ++i)
        {
            if (!BeginNode(transfer, "data", kManagedReferenceArrayItemTypeName))
                continue;
            int32_t id = 0;
            if (BeginNode(transfer, kManagedReferenceArrayItemName, kManagedReferenceTypeName))
            {
                if (ReadManagedReferenceId(transfer, id))
                    RegistryOf(transfer).AddArrayElementFixup(id, state.array, i, data.valueClass);
                transfer.EndTransfer();
            }
            transfer.EndTransfer();
        }
    });
}
}

template<>
void FillTransferFunctionScriptingTraits<SafeBinaryRead>(TransferFunctionScriptingTraits& traits)
{
    traits.builtinTypes.clear();
    BuiltinTypeFunctions rows[kBuiltinTypeRowCount];
    FillRows(rows);
    traits.AddBuiltinTypeRows(rows, &ObjectReferenceField, &ObjectReferenceElements);
    // The style row exists only with the GUI module, whose interface names the style class.
    if (GetIIMGUI() != nullptr)
    {
        const BuiltinTypeFunctions style = EngineClassRow<GUIStyle>();
        traits.builtinTypes.push_back(BuiltinTypeCommands{GetIMGUIStyleClass(), style.fieldCommand, style.arrayElementCommand, nullptr, 0, 1});
    }
    // The array view (taking, filling and storing back the field's array or list) is the same for
    // every reading kind.
    TransferFunctionScriptingTraits binary;
    FillTransferFunctionScriptingTraits<BinaryReadTransfer>(binary);
    traits.arrayCommand = binary.arrayCommand;
    traits.callbackCommand = &Callback;
    traits.nestedClassCommands = BuiltinTypeCommands{nullptr, &NestedField, &NestedElements, nullptr, 0, 0};
    traits.managedReferenceCommands = BuiltinTypeCommands{nullptr, &ManagedReferenceField, &ManagedReferenceElements, nullptr, 0, 0};
    traits.readsFormerNames = 1;
}

void TransferManagedObject(SafeBinaryRead& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    if (object == nullptr || klass == nullptr)
        return;
    transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
    ManagedReferencesRegistry registry;
    void* outer = transfer.GetUserData();
    transfer.SetUserData(&registry);
    if (RunObjectSerializationCommands(SerializationCommandKey{kSerializationSafeBinaryRead, 0}, &transfer, object, klass, scriptCache) &&
        !registry.IsEmpty())
    {
        // Without a stored registry every recorded place receives null.
        if (BeginNode(transfer, kManagedReferencesRegistryName, kManagedReferencesRegistryTypeName))
        {
            SafeReadManagedReferenceRegistry(registry, transfer);
            transfer.EndTransfer();
        }
        else
            registry.ApplyFixups();
    }
    transfer.SetUserData(outer);
}
