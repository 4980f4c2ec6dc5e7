/*
 * Moves the serialized fields of a managed object between its memory and a JSON tree, with one set
 * of functions templated on the reader or the writer. NewJSONTraits gathers these functions into a
 * table per direction, and command lists built for a class call them with a field description and
 * a running state. TransferManagedObject starts a run: RunJSONList attaches a registry to the
 * transfer, runs the class's list, then handles the "references" member that holds objects
 * referred to by id. Nested values recurse through ReadInside and WriteInside, which move the
 * transfer's current node and put it back afterwards.
 */
#include "Modules/JSONSerialize/Public/JSONSerializationCommands.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedEngineClassConversions.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedSerializationServices.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandSteps.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferTraitsFill.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// Type names the reader looks former field names up under.
constexpr const char* kGenericObjectTypeName = "Generic Mono";
constexpr const char* kArrayTypeName = "Array";

// Picks the direction at compile time. Used with if constexpr, it also keeps the other branch from
// being instantiated, which matters because helpers such as FindMember accept a JSONRead only and
// WriteInside a JSONWrite only.
template<typename Transfer>
constexpr bool kReading = std::is_same_v<Transfer, JSONRead>;

// The state carries the transfer as an untyped pointer and the cast is not checked, so a list
// built for one direction must be run with that direction's transfer class. The keys passed by the
// two TransferManagedObject overloads keep this pairing.
template<typename Transfer>
Transfer& TransferOf(const SerializationCommandState& state)
{
    return *static_cast<Transfer*>(state.transfer);
}

// Valid only while RunJSONList is active, since it is what places the registry in the user data.
// Commands for managed references dereference the result without a null check.
ManagedReferencesRegistry& RegistryOf(const TransferBase& transfer)
{
    return *static_cast<ManagedReferencesRegistry*>(transfer.GetUserData());
}

// Both sides must agree: a marked field is still transferred when the transfer does not ask for
// omission, and an unmarked one is transferred even when it does. Commands that build or look up
// their node by hand call this themselves; the others hand the meta flags to Transfer.
bool IsOmitted(const TransferBase& transfer, uint32_t metaFlags)
{
    return (metaFlags & kJSONMetaOmittable) != 0 && (transfer.GetFlags() & kJSONTransferOmitMarkedFields) != 0;
}

const char* ClassTypeName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetName(klass) : kGenericObjectTypeName;
}

// The member of the reader's current object named name, or null.
const JSONNode* FindMember(const JSONRead& reader, const char* name)
{
    // The object check comes first because a key lookup makes sense on JSON objects only. With a
    // number or an array as the current node, the member counts as absent.
    const JSONNode* node = reader.GetCurrentNode();
    return node != nullptr && node->IsObject() ? JSONRead::GetValueForKey(reader.GetCurrentTypeName(), *node, name) : nullptr;
}

// Runs read with node as the reader's current node under the type name, then restores both.
template<typename Function>
void ReadInside(JSONRead& reader, const JSONNode& node, const char* typeName, uint32_t metaFlags, Function read)
{
    // The saved values live in this call's frame, so calls can nest to the depth of the JSON tree
    // and each one returns the reader to its parent's node. The node is only pointed to and has to
    // outlive the call.
    const JSONNode* outerNode = reader.GetCurrentNode();
    const char* outerTypeName = reader.GetCurrentTypeName();
    reader.SetCurrentNode(&node);
    reader.SetCurrentTypeName(typeName);
    reader.PushMetaFlag(static_cast<int32_t>(metaFlags));
    read();
    reader.PopMetaFlag();
    reader.SetCurrentNode(outerNode);
    reader.SetCurrentTypeName(outerTypeName);
}

// Runs write with a new node of the kind as the writer's current node, then adds it to parent.
template<typename Function>
void WriteInside(JSONWrite& writer, JSONNode& parent, const char* name, rapidjson::Type kind, uint32_t metaFlags, Function write)
{
    // The new node is a local that is filled completely before it joins the parent. Commands
    // inside write find it through GetCurrentNode, so the outer node must be current again before
    // the local goes out of scope, or the writer would keep a dangling pointer.
    JSONNode* outer = writer.GetCurrentNode();
    JSONNode value(kind);
    writer.SetCurrentNode(&value);
    writer.PushMetaFlag(static_cast<int32_t>(metaFlags));
    write(value);
    writer.PopMetaFlag();
    writer.SetCurrentNode(outer);
    writer.AppendToNode(parent, name, value);
}

// The managed reference id inside an {"id": N} node; false without the member.
bool ReadReferenceId(JSONRead& reader, const JSONNode& node, uint32_t metaFlags, int32_t& id)
{
    bool found = false;
    // The answer of LastMemberFound concerns the latest transfer, so it is taken directly after
    // the id is read. The result tells a missing id apart from an id that happens to equal the
    // caller's initial value.
    ReadInside(reader, node, kManagedReferenceTypeName, metaFlags, [&] {
        reader.Transfer(id, kManagedReferenceIdName);
        found = reader.LastMemberFound();
    });
    return found;
}

void WriteReferenceId(JSONWrite& writer, JSONNode& parent, const char* name, int32_t id)
{
    // Adds {"id": N} to the parent under the name. For id 3 and the name "target" the parent gains
    // "target": {"id": 3}.
    WriteInside(writer, parent, name, rapidjson::kObjectType, 0, [&](JSONNode&) { writer.Transfer(id, kManagedReferenceIdName); });
}

void ReportUnexpectedNodeType()
{
    DebugStringToFile("Unexpected node type.", "Modules/JSONSerialize/Public/JSONRead", 322, kModeError);
}

// ---- Values stored inline: the native type of each row ---------------------------------------

template<int Row>
struct RowNative
{
    // A row without a mapping below keeps void, for which ValueField cannot be compiled. A new row
    // therefore needs either a mapping here or its own branch in RowFunctions, and forgetting both
    // stops the build.
    typedef void Type;
};
#define VZ_JSON_ROW(row, type)                                                                                                                       \
    template<>                                                                                                                                       \
    struct RowNative<row>                                                                                                                            \
    {                                                                                                                                                \
        typedef type Type;                                                                                                                           \
    }
VZ_JSON_ROW(kRowInt32, int32_t);
// Handled as a one-byte integer, so copying the raw byte never forms an invalid bool. It shares
// its functions with kRowByte, as both use uint8_t.
VZ_JSON_ROW(kRowBoolean, uint8_t);
VZ_JSON_ROW(kRowSingle, float);
VZ_JSON_ROW(kRowVector3, Vector3f);
VZ_JSON_ROW(kRowVector3Int, int3_storage);
VZ_JSON_ROW(kRowVector2, Vector2f);
VZ_JSON_ROW(kRowVector2Int, int2_storage);
VZ_JSON_ROW(kRowQuaternion, Quaternionf);
VZ_JSON_ROW(kRowColor, ColorRGBAf);
VZ_JSON_ROW(kRowBounds, AABB);
VZ_JSON_ROW(kRowBoundsInt, BoundsInt);
VZ_JSON_ROW(kRowByte, uint8_t);
VZ_JSON_ROW(kRowInt16, int16_t);
VZ_JSON_ROW(kRowInt64, int64_t);
// A 16-bit integer here, not text: the character 'A' is transferred as the value 65.
VZ_JSON_ROW(kRowChar, uint16_t);
VZ_JSON_ROW(kRowVector4, Vector4f);
VZ_JSON_ROW(kRowRect, Rectf);
VZ_JSON_ROW(kRowRectInt, RectInt);
VZ_JSON_ROW(kRowMatrix4x4, Matrix4x4f);
VZ_JSON_ROW(kRowColor32, ColorRGBA32);
VZ_JSON_ROW(kRowLayerMask, BitField);
VZ_JSON_ROW(kRowPropertyName, PropertyName);
VZ_JSON_ROW(kRowSphericalHarmonicsL2, SphericalHarmonicsL2);
VZ_JSON_ROW(kRowSByte, int8_t);
VZ_JSON_ROW(kRowUInt16, uint16_t);
VZ_JSON_ROW(kRowUInt32, uint32_t);
VZ_JSON_ROW(kRowUInt64, uint64_t);
VZ_JSON_ROW(kRowDouble, double);
#undef VZ_JSON_ROW

// Managed values lie in the same layout as their native types; they are copied bytewise.
template<typename T>
T LoadValue(const void* address)
{
    // With a null address the value stays as initialised here, so a writer still has something to
    // put in the JSON. Because of the bytewise copy, T must have exactly the size and layout of
    // the managed field.
    T value{};
    if (address != nullptr)
        std::memcpy(static_cast<void*>(&value), address, sizeof(T));
    return value;
}

template<typename Transfer, typename T>
void ValueField(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    void* address = SerializationFieldAddress(data, state);
    // The present value is loaded for reading too. A member that gives only part of a compound
    // value then changes just that part: {"x": 5} read into (1, 2, 3) gives (5, 2, 3).
    T value = LoadValue<T>(address);
    transfer.Transfer(value, data.fieldName, static_cast<int32_t>(data.metaFlags));
    // Without the member the field's bytes are not touched at all. The check for a null address
    // mirrors the one in LoadValue.
    if constexpr (kReading<Transfer>)
        if (transfer.LastMemberFound() && address != nullptr)
            std::memcpy(address, static_cast<const void*>(&value), sizeof(T));
}

// A JSON array of count values starting at memory, copied out of and into a temporary.
template<typename T>
void WriteValues(JSONWrite& writer, const char* name, uint32_t metaFlags, const void* memory, int32_t count)
{
    // The memory may be null when count is zero or less, since the copy is then skipped and an
    // empty array is written. Otherwise it must hold count elements lying side by side.
    dynamic_array<T> values(kMemTempAlloc);
    // The clamp has to come before the cast, because a negative count turned into size_t would ask
    // for an enormous array. Uninitialised storage is enough, as the copy below overwrites all of
    // it.
    values.resize_uninitialized(static_cast<size_t>(std::max(count, 0)));
    if (!values.empty())
        std::memcpy(static_cast<void*>(values.data()), memory, values.size() * sizeof(T));
    writer.Transfer(values, name, static_cast<int32_t>(metaFlags));
}

template<typename Transfer, typename T>
void ValueElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    if constexpr (kReading<Transfer>)
    {
        dynamic_array<T> values(kMemTempAlloc);
        transfer.Transfer(values, data.fieldName, static_cast<int32_t>(data.metaFlags));
        // A missing member leaves the managed array as it was, while a member that is present but
        // empty goes on and shrinks it to length zero.
        if (!transfer.LastMemberFound())
            return;
        // Resizing comes before the element address is taken, because the view in the state,
        // including state.array, may change here. Three JSON numbers give a view of length 3 and,
        // for int32_t, a copy of 12 bytes.
        ResizeManagedArrayView(state, data.valueClass, static_cast<int32_t>(values.size()));
        if (state.array != nullptr && !values.empty())
            std::memcpy(ScriptingArrayElementAddress(state.array, 0, sizeof(T)), static_cast<const void*>(values.data()), values.size() * sizeof(T));
    }
    else
    {
        // The number written comes from the view's arrayCount, and a null array counts as empty.
        // The address of element 0 is requested only when there is such an element.
        const int32_t count = state.array != nullptr ? std::max(state.arrayCount, 0) : 0;
        WriteValues<T>(
            transfer, data.fieldName, data.metaFlags, count > 0 ? ScriptingArrayElementAddress(state.array, 0, sizeof(T)) : nullptr, count);
    }
}

// A fixed buffer holds as many elements as its struct's size allows: reading copies at most that
// many, elements past the JSON array's end keep their values.
template<typename Transfer, typename T>
void FixedBuffer(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    char* buffer = static_cast<char*>(SerializationFieldAddress(data, state));
    // The capacity comes from the size of the buffer's struct, not from an element count: a
    // 16-byte struct of int32_t holds 16 / 4 = 4 elements. A null buffer gets capacity 0, so
    // neither direction touches memory through it.
    const int32_t capacity = buffer != nullptr ? std::max(ScriptingClassValueSize(data.fieldClass), 0) / static_cast<int32_t>(sizeof(T)) : 0;
    if constexpr (kReading<Transfer>)
    {
        dynamic_array<T> values(kMemTempAlloc);
        transfer.Transfer(values, data.fieldName, static_cast<int32_t>(data.metaFlags));
        // With a capacity of 4, a JSON array of 6 gives 4 copied elements, and one of 2 overwrites
        // the first 2 and leaves the rest. An empty result copies nothing, so no separate test for
        // the member is needed.
        const size_t kept = std::min(values.size(), static_cast<size_t>(capacity));
        if (kept > 0)
            std::memcpy(buffer, static_cast<const void*>(values.data()), kept * sizeof(T));
    }
    else
        WriteValues<T>(transfer, data.fieldName, data.metaFlags, buffer, capacity);
}

template<typename Transfer>
void StringField(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    void* address = SerializationFieldAddress(data, state);
    core::string text(kMemString);
    if constexpr (kReading<Transfer>)
    {
        transfer.Transfer(text, data.fieldName, static_cast<int32_t>(data.metaFlags));
        // A found member gets a newly created managed string, stored through the state and field
        // offset, not by a bytewise copy as for inline values. As null is written as "", a null
        // string does not survive a round trip as null.
        if (transfer.LastMemberFound() && address != nullptr)
            SetManagedStringField(state, data.fieldOffset, ScriptingStringNew(text.c_str()));
    }
    else
    {
        // A null string is written as "".
        if (address != nullptr)
            text = ScriptingStringToCoreString(*static_cast<ScriptingStringPtr*>(address));
        transfer.Transfer(text, data.fieldName, static_cast<int32_t>(data.metaFlags));
    }
}

template<typename Transfer>
void StringElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    dynamic_array<core::string> strings(kMemTempAlloc);
    if constexpr (kReading<Transfer>)
    {
        transfer.Transfer(strings, data.fieldName, static_cast<int32_t>(data.metaFlags));
        if (transfer.LastMemberFound())
            NativeStringsToManagedArray(strings, state, data.valueClass);
    }
    else
    {
        const int32_t count = state.array != nullptr ? std::max(state.arrayCount, 0) : 0;
        // The strings have to be constructed before the loop assigns to them, so unlike the
        // numeric arrays this one cannot use uninitialised storage. A null array gives count 0 and
        // is written without elements.
        strings.resize_initialized(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            strings[static_cast<size_t>(i)] =
                ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(*ScriptingArrayObjectSlot(state.array, i)));
        transfer.Transfer(strings, data.fieldName, static_cast<int32_t>(data.metaFlags));
    }
}

// ---- Engine classes held by reference: their native value is the JSON form -------------------

// Reading starts from a default value, so members absent from the JSON take the defaults.
template<typename Native, typename Transfer>
void EngineClassField(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    ScriptingObjectPtr* field = static_cast<ScriptingObjectPtr*>(SerializationFieldAddress(data, state));
    Native value;
    if constexpr (kReading<Transfer>)
    {
        transfer.Transfer(value, data.fieldName, static_cast<int32_t>(data.metaFlags));
        // The managed field is replaced or filled only when the member exists; otherwise the
        // native value built above is dropped and the field keeps its object.
        if (transfer.LastMemberFound())
            StoreNativeValueInManagedField(field, data.valueClass, value);
    }
    else
    {
        // A null field is written as a newly constructed value and stays null.
        ScriptingObjectPtr object = field != nullptr ? *field : nullptr;
        // The conversion also receives a null object, in which case the value keeps its
        // constructed state. Nothing is stored back, so writing leaves the managed field
        // unchanged.
        kManagedEngineClassConversion<Native>.toNative(data.valueClass, object, value);
        transfer.Transfer(value, data.fieldName, static_cast<int32_t>(data.metaFlags));
    }
}

template<typename Native, typename Transfer>
void EngineClassElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    dynamic_array<Native> values(kMemTempAlloc);
    if constexpr (kReading<Transfer>)
    {
        transfer.Transfer(values, data.fieldName, static_cast<int32_t>(data.metaFlags));
        // All elements are first read into native values and stored in one step, which also
        // receives the array and its count by way of the state. A missing member skips the step
        // and leaves the array alone.
        if (transfer.LastMemberFound())
            StoreNativeValuesInManagedArray(values, state.array, state.arrayCount, data.valueClass);
    }
    else
    {
        kManagedEngineClassConversion<Native>.arrayToNative(values, state.array, state.arrayCount, data.valueClass);
        transfer.Transfer(values, data.fieldName, static_cast<int32_t>(data.metaFlags));
    }
}

template<typename Native, typename Transfer>
constexpr BuiltinTypeFunctions EngineClassFunctions()
{
    // The last entry, the fixed buffer function, stays null: these classes are held by reference,
    // and a fixed buffer stores its elements inline.
    return {&EngineClassField<Native, Transfer>, &EngineClassElements<Native, Transfer>, nullptr};
}

template<typename Transfer, int Row>
constexpr BuiltinTypeFunctions RowFunctions()
{
    // Strings and the three engine classes need branches of their own because their fields hold a
    // reference that cannot be copied as a value. The remaining rows are inline values and take
    // their native type from RowNative.
    if constexpr (Row == kRowString)
        return {&StringField<Transfer>, &StringElements<Transfer>, nullptr};
    else if constexpr (Row == kRowAnimationCurve)
        return EngineClassFunctions<AnimationCurve, Transfer>();
    else if constexpr (Row == kRowGradient)
        return EngineClassFunctions<Gradient, Transfer>();
    else if constexpr (Row == kRowRectOffset)
        return EngineClassFunctions<RectOffset, Transfer>();
    else
    {
        typedef typename RowNative<Row>::Type T;
        return {&ValueField<Transfer, T>, &ValueElements<Transfer, T>, &FixedBuffer<Transfer, T>};
    }
}

// Expands to one assignment per row index, so functions[0], functions[1] and so on get the
// functions instantiated for that row. The caller passes the full sequence up to
// kBuiltinTypeRowCount, which leaves no entry unset.
template<typename Transfer, int... Rows>
void FillRows(BuiltinTypeFunctions (&functions)[kBuiltinTypeRowCount], std::integer_sequence<int, Rows...>)
{
    ((functions[Rows] = RowFunctions<Transfer, Rows>()), ...);
}

// ---- Generic commands ----------------------------------------------------------------------

template<typename Transfer>
void Callback(const SerializationCommandData& data, SerializationCommandState& state)
{
    // A callback has no JSON member of its own; the transfer is consulted only for its flags.
    RunSerializationCallback(data, state, kReading<Transfer>, TransferOf<Transfer>(state).GetFlags());
}

template<typename Transfer>
void ArrayCommand(const SerializationCommandData& data, SerializationCommandState& state)
{
    RunArrayOrListCommand(data, state, kReading<Transfer>);
}

// The nested object is prepared whether or not its member exists: a null class field receives a
// new object (stored only when reading); its commands run only with the member present.
template<typename Transfer>
void NestedField(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    // Reading, embedded structs and a missing parent object use the nested child state. Only
    // writing a class field takes the other path, where the final false keeps a substitute object
    // for a null field from being stored, so writing does not alter the managed object.
    SerializationCommandState child = kReading<Transfer> || data.fieldClassIsValueType || state.data == nullptr
                                          ? SerializationNestedChildState(data, state)
                                          : SerializationGetOrCreateFieldObject(data, state, false);
    // The child commands are taken from the parent's sequence even if the field is then omitted or
    // absent. With childCommandCount 3, the parent must go on behind those three; returning
    // earlier would leave them to run against the parent's own state.
    SerializationCommandCursor inner = TakeChildCommands(state, data.childCommandCount);
    if (IsOmitted(transfer, data.metaFlags))
        return;
    if constexpr (kReading<Transfer>)
    {
        // A missing member skips the child commands altogether, so the nested object's fields keep
        // their values. The lookup happens under the parent's type name, and only then does
        // ReadInside switch to the nested class's name.
        const JSONNode* member = FindMember(transfer, data.fieldName);
        if (member != nullptr)
            ReadInside(
                transfer, *member, ClassTypeName(data.fieldClass), data.metaFlags, [&] { RunSerializationCommands(inner, state.transfer, child); });
    }
    else
        WriteInside(transfer, *transfer.GetCurrentNode(), data.fieldName, rapidjson::kObjectType, data.metaFlags, [&](JSONNode&) {
            RunSerializationCommands(inner, state.transfer, child);
        });
}

// Runs element(index, elementState) for each element of the view with the element commands.
template<typename Function>
void ForEachElement(const SerializationCommandData& data, SerializationCommandState& state, SerializationCommandCursor& inner, Function element)
{
    // The index just counts the calls, so it equals the array position only because the element
    // states arrive in array order. NestedElements depends on this to pair each managed element
    // with the JSON element at the same index.
    int32_t index = 0;
    ManagedArrayElementStates(state, data.valueClass, inner, [&](const SerializationCommandState& elementState) { element(index++, elementState); });
}

// A member for an array of nested objects or references: null empties the array, an array gives
// its length, another kind is reported and changes nothing. The result is the array node or null.
const JSONNode* ReadArrayMember(JSONRead& reader, const SerializationCommandData& data, SerializationCommandState& state, bool references)
{
    const JSONNode* member = FindMember(reader, data.fieldName);
    if (member == nullptr)
        return nullptr;
    if (!member->IsNull() && !member->IsArray())
    {
        ReportUnexpectedNodeType();
        return nullptr;
    }
    // Null counts as length 0 and still reaches the resize. A null result from this function
    // therefore does not mean the array is unchanged: for a null member it has already been
    // emptied, and callers only learn that no elements are left to read.
    const int32_t count = member->IsArray() ? static_cast<int32_t>(member->Size()) : 0;
    if (references)
        ResizeManagedReferenceArrayView(state, data.valueClass, count);
    else
        ResizeManagedArrayView(state, data.valueClass, count);
    // After the resize the view has as many elements as the JSON array, which lets callers index
    // both with the same counter.
    return member->IsArray() && state.array != nullptr ? member : nullptr;
}

template<typename Transfer>
void NestedElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    // Taken before any return, as in NestedField, so that an omitted or missing array does not
    // leave its element commands in the parent's sequence.
    SerializationCommandCursor inner = TakeChildCommands(state, data.childCommandCount);
    if (IsOmitted(transfer, data.metaFlags))
        return;
    const char* elementTypeName = ClassTypeName(data.valueClass);
    if constexpr (kReading<Transfer>)
    {
        const JSONNode* elements = ReadArrayMember(transfer, data, state, false);
        if (elements == nullptr)
            return;
        // Two levels are entered: the array under the array type name with the field's meta flags,
        // then each element under its class name with none. Renamed fields are thus looked up
        // under the element class, not under the class that owns the array.
        ReadInside(transfer, *elements, kArrayTypeName, data.metaFlags, [&] {
            ForEachElement(data, state, inner, [&](int32_t index, const SerializationCommandState& element) {
                ReadInside(transfer, (*elements)[static_cast<rapidjson::SizeType>(index)], elementTypeName, 0, [&] {
                    RunSerializationCommands(inner, state.transfer, element);
                });
            });
        });
    }
    else
    {
        // Zeroing the count keeps the loop below from visiting elements of an array that does not
        // exist; the member is still written, as an empty array.
        if (state.array == nullptr)
            state.arrayCount = 0;
        WriteInside(transfer, *transfer.GetCurrentNode(), data.fieldName, rapidjson::kArrayType, data.metaFlags, [&](JSONNode& elements) {
            ForEachElement(data, state, inner, [&](int32_t, const SerializationCommandState& element) {
                // Each element becomes an object of its own. The name "data" is passed only
                // because WriteInside takes one, as elements of a JSON array have no names.
                WriteInside(transfer, elements, "data", rapidjson::kObjectType, 0, [&](JSONNode&) {
                    RunSerializationCommands(inner, state.transfer, element);
                });
            });
        });
    }
}

// Object references are instance IDs ("m_FileID"); reading keeps only objects of the field's class.
template<typename Transfer>
void ObjectReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(SerializationFieldAddress(data, state));
    PPtr<Object> reference;
    // A null slot and a null object both give kInstanceIDNone, so the member is written in either
    // case.
    if constexpr (!kReading<Transfer>)
        reference.SetInstanceID(slot != nullptr && *slot != nullptr ? ScriptingObjectGetInstanceID(*slot) : kInstanceIDNone);
    // The same call serves both directions: writing sends the id set above, reading fills the
    // empty reference, which is turned into a managed object of the expected class below.
    transfer.Transfer(reference, data.fieldName, static_cast<int32_t>(data.metaFlags));
    if constexpr (kReading<Transfer>)
        if (transfer.LastMemberFound() && slot != nullptr)
            ScriptingStoreReference(slot, InstanceIDToScriptingObject(reference.GetInstanceID(), data.valueClass, transfer.GetFlags()));
}

template<typename Transfer>
void ObjectReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    dynamic_array<PPtr<Object>> references(kMemTempAlloc);
    if constexpr (!kReading<Transfer>)
    {
        // The references are built from ids in array order, and reading goes the opposite way.
        // Both directions collect the whole list before transferring or storing it, so the managed
        // array is handled in one step.
        ManagedObjectArrayToInstanceIDs(ids, state);
        for (InstanceID id : ids)
            references.push_back(PPtr<Object>(id));
    }
    transfer.Transfer(references, data.fieldName, static_cast<int32_t>(data.metaFlags));
    if constexpr (kReading<Transfer>)
    {
        if (!transfer.LastMemberFound())
            return;
        for (const PPtr<Object>& reference : references)
            ids.push_back(reference.GetInstanceID());
        InstanceIDsToManagedObjectArray(ids, data.valueClass, transfer.GetFlags(), state);
    }
}

// A SerializeReference field is {"id": N}; reading records where the id's object goes.
template<typename Transfer>
void ManagedReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    ManagedReferencesRegistry& registry = RegistryOf(transfer);
    void* address = SerializationFieldAddress(data, state);
    if (IsOmitted(transfer, data.metaFlags))
        return;
    if constexpr (kReading<Transfer>)
    {
        // Only the id is noted, because the object does not exist yet: it is created from the
        // "references" member after the main list has run, and ApplyFixups then fills the field. A
        // field without a member gets no fixup and keeps its value.
        const JSONNode* member = FindMember(transfer, data.fieldName);
        int32_t id = 0;
        // A record without an id records nothing.
        if (member != nullptr && address != nullptr && ReadReferenceId(transfer, *member, data.metaFlags, id))
            registry.AddFieldFixup(id, state, data.fieldOffset, data.fieldClass);
    }
    else
        WriteReferenceId(transfer,
                         *transfer.GetCurrentNode(),
                         data.fieldName,
                         registry.Register(address != nullptr ? *static_cast<ScriptingObjectPtr*>(address) : nullptr));
}

// Elements of SerializeReference arrays and lists are {"reference": {"id": N}}.
template<typename Transfer>
void ManagedReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    Transfer& transfer = TransferOf<Transfer>(state);
    ManagedReferencesRegistry& registry = RegistryOf(transfer);
    if (IsOmitted(transfer, data.metaFlags))
        return;
    if constexpr (kReading<Transfer>)
    {
        // The resize inside this call has to come before any fixup is recorded, since a fixup
        // remembers state.array together with an index. The last argument selects the resize meant
        // for reference arrays.
        const JSONNode* elements = ReadArrayMember(transfer, data, state, true);
        if (elements == nullptr)
            return;
        ReadInside(transfer, *elements, kArrayTypeName, data.metaFlags, [&] {
            for (int32_t i = 0; i < state.arrayCount; ++i)
            {
                const JSONNode& element = (*elements)[static_cast<rapidjson::SizeType>(i)];
                const JSONNode* reference =
                    element.IsObject() ? JSONRead::GetValueForKey(kManagedReferenceArrayItemTypeName, element, kManagedReferenceArrayItemName)
                                       : nullptr;
                int32_t id = 0;
                // An element that is not an object, or has no usable reference or id, is passed
                // over without stopping the loop. For [{"reference": {"id": 2}}, 7] only index 0
                // gets a fixup.
                if (reference != nullptr && ReadReferenceId(transfer, *reference, 0, id))
                    registry.AddArrayElementFixup(id, state.array, i, data.valueClass);
            }
        });
    }
    else
    {
        const int32_t count = state.array != nullptr ? std::max(state.arrayCount, 0) : 0;
        WriteInside(transfer, *transfer.GetCurrentNode(), data.fieldName, rapidjson::kArrayType, data.metaFlags, [&](JSONNode& elements) {
            for (int32_t i = 0; i < count; ++i)
            {
                // Registering yields the id to write; the object's own fields are left for
                // WriteManagedReferencesRegistry. Null elements are registered too, so each
                // position keeps its record and the indices still match when read back.
                const int32_t id = registry.Register(*ScriptingArrayObjectSlot(state.array, i));
                WriteInside(transfer, elements, "data", rapidjson::kObjectType, 0, [&](JSONNode& item) {
                    WriteReferenceId(transfer, item, kManagedReferenceArrayItemName, id);
                });
            }
        });
    }
}

template<typename Transfer>
TransferFunctionScriptingTraits* NewJSONTraits()
{
    // The table is allocated here and handed to the caller, which passes it on to the traits
    // cache.
    TransferFunctionScriptingTraits* traits = VZ_NEW(TransferFunctionScriptingTraits, kMemSerialization)();
    BuiltinTypeFunctions rows[kBuiltinTypeRowCount];
    FillRows<Transfer>(rows, std::make_integer_sequence<int, kBuiltinTypeRowCount>());
    // GUIStyle is passed separately because it is not one of the built-in rows, though it uses the
    // same engine class functions. The rows must be filled before this call, since the local array
    // starts out uninitialised.
    FillTransferTraits(*traits, rows, EngineClassFunctions<GUIStyle, Transfer>(), VZ_TRANSFER_TRAITS_ENTRIES(<Transfer>));
    return traits;
}

// ---- The "references" member -----------------------------------------------------------------

void AddStringMember(JSONWrite& writer, JSONNode& parent, const char* name, const core::string& text)
{
    JSONNode value;
    // Passing the allocator makes rapidjson copy the characters into the document's memory. This
    // is required, as the names come from a temporary that is gone before the document is. The
    // explicit size saves a search for the terminator.
    value.SetString(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), writer.GetAllocator());
    writer.AppendToNode(parent, name, value);
}

// One entry: "type" with the class's names and "data" with the object's fields ({} for null).
void WriteReferencedObject(JSONWrite& writer, JSONNode& references, const char* name, ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    WriteInside(writer, references, name, rapidjson::kObjectType, 0, [&](JSONNode& entry) {
        const ManagedReferenceTypeNames names = ManagedReferenceTypeToNames(klass);
        WriteInside(writer, entry, kReferencedTypeName, rapidjson::kObjectType, 0, [&](JSONNode& type) {
            AddStringMember(writer, type, kReferencedClassName, names.className);
            AddStringMember(writer, type, kReferencedNamespaceName, names.nameSpace);
            AddStringMember(writer, type, kReferencedAssemblyName, names.assemblyName);
        });
        WriteInside(writer, entry, kReferencedDataName, rapidjson::kObjectType, 0, [&](JSONNode&) {
            // The object's list runs with the "data" node as the current one and the same registry
            // still attached, so references inside this object get ids from the same run. For null
            // the node simply stays empty.
            if (object != nullptr)
                RunObjectSerializationCommands(SerializationCommandKey{kSerializationJSONWrite, 0}, &writer, object, klass, nullptr);
        });
    });
}

void WriteManagedReferencesRegistry(JSONWrite& writer, ManagedReferencesRegistry& registry)
{
    WriteInside(writer, *writer.GetCurrentNode(), kManagedReferencesRegistryName, rapidjson::kObjectType, 0, [&](JSONNode& references) {
        // Writing an object can register further objects: the same loop writes them.
        for (int32_t id = 0; id < registry.GetSlotCount(); ++id)
        {
            char name[16];
            // Ids are written as eight hexadecimal digits, so id 10 becomes "0000000A".
            // ReadManagedReferencesRegistry builds its keys with the same format, and the two must
            // stay alike.
            std::snprintf(name, sizeof(name), "%08X", static_cast<uint32_t>(id));
            ScriptingObjectPtr object = registry.GetSlot(id);
            WriteReferencedObject(writer, references, name, object, object != nullptr ? ScriptingObjectGetClass(object) : nullptr);
        }
        // Written after the loop, when no further object can be added, so the marker closes the
        // list.
        WriteReferencedObject(writer, references, kEndOfObjectListMarkerName, nullptr, ManagedReferenceEndMarker());
    });
}

// The entry of the id: its class resolved from "type" and, when it can be created and "data" is
// there, a new object (no constructor run) filled from "data".
void ReadReferencedObject(JSONRead& reader, ManagedReferencesRegistry& registry, const JSONNode& entry, int32_t id)
{
    const JSONNode* type = JSONRead::GetValueForKey(kReferencedObjectTypeName, entry, kReferencedTypeName);
    if (type == nullptr)
        return;
    ManagedReferenceTypeNames names;
    ReadInside(reader, *type, kReferencedTypeTypeName, 0, [&] {
        reader.Transfer(names.className, kReferencedClassName);
        reader.Transfer(names.nameSpace, kReferencedNamespaceName);
        reader.Transfer(names.assemblyName, kReferencedAssemblyName);
    });
    // The class is resolved from all three names together, so they must have been read first. A
    // name missing from the JSON leaves its string as constructed.
    ScriptingClassPtr klass = ResolveReferencedClass(names);
    const JSONNode* data = JSONRead::GetValueForKey(kReferencedObjectTypeName, entry, kReferencedDataName);
    // In these cases the id's slot is not set, and fixups that name the id are still applied later
    // with whatever the registry holds for it.
    if (klass == nullptr || klass == ManagedReferenceEndMarker() || data == nullptr)
        return;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    // Each id gets one object here, and the fields that name the id share it. An object may refer
    // to itself: if the data of id 0 contains {"id": 0}, reading it only records another fixup and
    // does not recurse.
    registry.SetSlot(id, object);
    ReadInside(reader, *data, kReferencedDataTypeName, 0, [&] {
        RunObjectSerializationCommands(SerializationCommandKey{kSerializationJSONRead, 0}, &reader, object, klass, nullptr);
    });
}

void ReadManagedReferencesRegistry(JSONRead& reader, ManagedReferencesRegistry& registry)
{
    // Fixups are recorded only where a reference field or element had an id, so without them the
    // "references" member is not even looked up.
    if (!registry.HasPendingFixups())
        return;
    const JSONNode* references = FindMember(reader, kManagedReferencesRegistryName);
    if (references != nullptr && references->IsObject())
    {
        // Reading an object can record further ids: the same loop reads them.
        for (int32_t id = 0; id < registry.GetSlotCount(); ++id)
        {
            char name[16];
            std::snprintf(name, sizeof(name), "%08X", static_cast<uint32_t>(id));
            const JSONNode* entry = JSONRead::GetValueForKey(kManagedReferencesRegistryTypeName, *references, name);
            if (entry != nullptr && entry->IsObject())
                ReadReferencedObject(reader, registry, *entry, id);
        }
    }
    // Runs last, because a fixup can name an id whose object is created late in the loop. It also
    // runs when the "references" member is missing, so recorded fields are settled in that case
    // too.
    registry.ApplyFixups();
}

template<typename Transfer>
void RunJSONList(Transfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, SerializationCommandKey key)
{
    if (object == nullptr || klass == nullptr)
        return;
    // The registry covers one run, so ids are meaningful only within the JSON of this object.
    // Saving the outer user data lets a run start while another is using the same transfer.
    ManagedReferencesRegistry registry;
    void* outer = transfer.GetUserData();
    transfer.SetUserData(&registry);
    // The registry is looked at only after the main list has run, since running it is what fills
    // it. Without any managed reference no "references" member is written.
    if (RunObjectSerializationCommands(key, &transfer, object, klass, nullptr) && !registry.IsEmpty())
    {
        if constexpr (kReading<Transfer>)
            ReadManagedReferencesRegistry(transfer, registry);
        else
            WriteManagedReferencesRegistry(transfer, registry);
    }
    // The registry is a local, so leaving its address in the user data would give later commands a
    // dangling pointer. It has to stay attached until the references are done, as their objects
    // use it as well.
    transfer.SetUserData(outer);
}
}

// The key's direction must match the transfer's class, because the commands cast the transfer
// without a check. A null object or class makes the call do nothing.
void TransferManagedObject(JSONRead& reader, ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    RunJSONList(reader, object, klass, SerializationCommandKey{kSerializationJSONRead, 0});
}

void TransferManagedObject(JSONWrite& writer, ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    RunJSONList(writer, object, klass, SerializationCommandKey{kSerializationJSONWrite, 0});
}

// Each key receives the table instantiated for its own transfer class; exchanging them would make
// TransferOf cast to the wrong type. The tables have to be registered before lists for these keys
// are built.
void CreateJSONTraitsCaches()
{
    TransferFunctionScriptingTraitsCache::Register(kSerializationJSONRead, NewJSONTraits<JSONRead>());
    TransferFunctionScriptingTraitsCache::Register(kSerializationJSONWrite, NewJSONTraits<JSONWrite>());
}

// Both directions are built into the same cache entry. The flag is passed by reference to both
// calls, so what the first build sets is visible to the second.
void BuildJSONCommandLists(ScriptingClassPtr klass, SerializationCache::CacheEntry& entry, uint8_t& depthLimitReported)
{
    SerializationCache::BuildCommandsForKeyCode(kSerializationJSONRead, klass, entry, depthLimitReported);
    SerializationCache::BuildCommandsForKeyCode(kSerializationJSONWrite, klass, entry, depthLimitReported);
}
