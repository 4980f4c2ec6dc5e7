/*
 * Moves the serialized fields of managed objects to and from a binary stream through small command
 * functions, built once for reading and once for writing so that both follow one layout.
 * FillBinaryTraits puts these functions in a table, and RunBinaryList runs an object's command
 * list with the transfer in the command state. Commands share the state's cursor, so one that owns
 * child commands must move the cursor past them. Managed reference fields store only IDs; the
 * registry they use hangs on the transfer's user data and follows the fields in the stream. Reader
 * and writer must agree on sizes, counts and padding, because the stream holds no field names or
 * types.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include <algorithm>
#include <cstring>
#include <type_traits>
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedEngineClassConversions.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferenceRegistryTransfers.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedSerializationServices.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandSteps.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"

namespace
{
// Stream bytes of one object reference: file ID (or instance ID) and path ID.
constexpr size_t kObjectReferenceBytes = 12;

// Used with if constexpr, so the branch for the other direction is discarded at compile time and
// may call members that this transfer type does not have. A type other than BinaryReadTransfer
// counts as writing.
template<typename TransferFunction>
constexpr bool kReading = std::is_same_v<TransferFunction, BinaryReadTransfer>;

// The command state holds the transfer without its concrete type, and nothing checks the cast
// here. A command built for reading must therefore run only in a list started with a
// BinaryReadTransfer, and likewise for writing.
template<typename TransferFunction>
TransferFunction& TransferOf(const SerializationCommandState& state)
{
    return *static_cast<TransferFunction*>(state.transfer);
}

// The registry is the one RunBinaryList puts into the user data before it runs the commands. The
// pointer is dereferenced unchecked, so reference commands may run only inside such a run.
ManagedReferencesRegistry& RegistryOf(const TransferBase& transfer)
{
    return *static_cast<ManagedReferencesRegistry*>(transfer.GetUserData());
}

// Lets the cached reader and writer move Size bytes as one value. Copying through it with memcpy
// also avoids any demand on the alignment of the managed address.
template<size_t Size>
struct ValueBytes
{
    char bytes[Size];
};

int32_t ReadInt32(BinaryReadTransfer& transfer)
{
    // Starts at 0, so a Read that stores nothing gives 0 and not an undefined number.
    int32_t value = 0;
    transfer.GetCachedReader().Read(value);
    return value;
}

void WriteInt32(BinaryWriteTransfer& transfer, int32_t value)
{
    transfer.GetCachedWriter().Write(value);
}

// Every count the reader takes from the stream: elements of at least elementBytes stream bytes
// each. A count the reader refuses (negative, more than the rest of the stream holds, or past the
// limit for elements that store nothing) is reported by it and reads as 0, so nothing is sized from
// it.
int32_t ReadCount(BinaryReadTransfer& transfer, size_t elementBytes)
{
    // The count's own four bytes are consumed even when it is then refused. With elements of 4
    // bytes and 20 bytes left after the count, 5 is accepted, while 6 would need 24 bytes and
    // gives 0.
    const int32_t count = ReadInt32(transfer);
    return transfer.GetCachedReader().CanReadElements(count, elementBytes) ? count : 0;
}

// Moves Size bytes between the stream and memory; without memory (a value whose owner could not
// be made) the stored bytes are skipped and zeros written.
template<typename TransferFunction, size_t Size>
void TransferBytes(TransferFunction& transfer, void* address)
{
    ValueBytes<Size> value;
    if constexpr (kReading<TransferFunction>)
    {
        // The read comes before the null test so that the stream moves on by Size either way;
        // otherwise the next field would start at the wrong byte.
        transfer.GetCachedReader().Read(value);
        if (address != nullptr)
            std::memcpy(address, &value, Size);
    }
    else
    {
        // A missing owner still yields Size bytes, so the layout does not depend on whether the
        // value exists.
        if (address != nullptr)
            std::memcpy(&value, address, Size);
        else
            std::memset(&value, 0, Size);
        transfer.GetCachedWriter().Write(value);
    }
}

// Matrix4x4 lies column by column in memory and is stored row by row.
template<typename TransferFunction>
void TransferMatrix(TransferFunction& transfer, void* address)
{
    // Zeroed up front so that writing without memory stores a zero matrix of the usual size.
    float stored[16] = {};
    float* memory = static_cast<float*>(address);
    if constexpr (kReading<TransferFunction>)
    {
        // Swaps the two index orders: the value at row 1, column 2 is stored[6] in the stream and
        // goes to memory[9].
        transfer.GetCachedReader().Read(stored);
        if (memory != nullptr)
            for (int32_t row = 0; row < 4; ++row)
                for (int32_t column = 0; column < 4; ++column)
                    memory[4 * column + row] = stored[4 * row + column];
    }
    else
    {
        if (memory != nullptr)
            for (int32_t row = 0; row < 4; ++row)
                for (int32_t column = 0; column < 4; ++column)
                    stored[4 * row + column] = memory[4 * column + row];
        transfer.GetCachedWriter().Write(stored);
    }
}

// Sixteen floats of 4 bytes. It must equal the size of the array TransferMatrix moves, because
// ValueElements uses it both as the stride in memory and as the stored size when checking a count.
constexpr size_t kMatrixBytes = 64;

// Byte size of a row's value (0: not a plain value) and whether a field of it is padded.
struct RowForm
{
    // Used for the size in managed memory as well as in the stream, so it is right only for types
    // whose two sizes are equal.
    size_t bytes;
    // Concerns single fields only. Array elements and fixed buffers are packed without gaps and
    // padded once at their end.
    bool alignAfter;
};

// Has to be constexpr because RowFunctions passes the result on as template arguments. A wrong
// size here would shift everything that follows in the stream.
constexpr RowForm FormOf(int row)
{
    switch (row)
    {
        case kRowInt32:
        case kRowSingle:
        case kRowColor32:
        case kRowLayerMask:
        case kRowUInt32: return {4, false};
        case kRowPropertyName: return {4, true};
        case kRowBoolean:
        case kRowByte:
        case kRowSByte: return {1, true};
        case kRowInt16:
        case kRowChar:
        case kRowUInt16: return {2, true};
        case kRowInt64:
        case kRowUInt64:
        case kRowDouble:
        case kRowVector2:
        case kRowVector2Int: return {8, false};
        case kRowVector3:
        case kRowVector3Int: return {12, false};
        case kRowQuaternion:
        case kRowColor:
        case kRowVector4:
        case kRowRect:
        case kRowRectInt: return {16, false};
        case kRowBounds:
        case kRowBoundsInt: return {24, false};
        case kRowMatrix4x4: return {kMatrixBytes, false};
        case kRowSphericalHarmonicsL2: return {108, false};
        // Rows that end here either have functions of their own, picked by RowFunctions before it
        // looks at the size, or get none.
        default: return {0, false};
    }
}

// Size, padding and matrix handling are template arguments, so each row gets its own function
// without a switch at run time. A one-byte value at stream position 8 ends at 9, and Align moves
// on to 12.
template<typename TransferFunction, size_t Size, bool AlignAfter, bool Matrix>
void ValueField(const SerializationCommandData& data, SerializationCommandState& state)
{
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    if constexpr (Matrix)
        TransferMatrix(transfer, SerializationFieldAddress(data, state));
    else
        TransferBytes<TransferFunction, Size>(transfer, SerializationFieldAddress(data, state));
    if constexpr (AlignAfter)
        transfer.Align();
}

// Layout is the count, the packed elements, then padding: five one-byte elements take 4 + 5 = 9
// bytes and are padded to 12.
template<typename TransferFunction, size_t Size, bool Matrix>
void ValueElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    int32_t count;
    if constexpr (kReading<TransferFunction>)
    {
        count = ReadCount(transfer, Size);
        // Updates the array held in the state, so the element address below must be taken after
        // this call.
        ResizeManagedArrayView(state, data.valueClass, count);
        if (state.array == nullptr)
            count = 0;
    }
    else
    {
        // A null array is written as count 0, the same as an empty one, so the stream cannot tell
        // the two apart. A negative count is also treated as empty.
        count = state.array != nullptr ? std::max(state.arrayCount, 0) : 0;
        WriteInt32(transfer, count);
    }
    // The address is asked for only when there is an element 0. With no elements the pointer stays
    // null and the transfers below move zero bytes.
    char* elements = count > 0 ? static_cast<char*>(ScriptingArrayElementAddress(state.array, 0, static_cast<int32_t>(Size))) : nullptr;
    // Matrices must go one by one because each is reordered. Other elements are moved as a single
    // block, which relies on their lying Size bytes apart in the array.
    if constexpr (Matrix)
        for (int32_t i = 0; i < count; ++i)
            TransferMatrix(transfer, elements + static_cast<size_t>(i) * Size);
    else if constexpr (kReading<TransferFunction>)
        transfer.GetCachedReader().ReadBytes(elements, static_cast<size_t>(count) * Size);
    else
        transfer.GetCachedWriter().WriteBytes(elements, static_cast<size_t>(count) * Size);
    transfer.Align();
}

// A fixed buffer holds as many elements as its struct's size allows; reading copies at most that
// many and consumes every stored element.
template<typename TransferFunction, size_t Size>
void FixedBuffer(const SerializationCommandData& data, SerializationCommandState& state)
{
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    char* buffer = static_cast<char*>(SerializationFieldAddress(data, state));
    // Whole elements only: a struct of 32 bytes with 4-byte elements holds 8, and a size below
    // zero counts as no room.
    const int32_t capacity = std::max(ScriptingClassValueSize(data.fieldClass), 0) / static_cast<int32_t>(Size);
    if constexpr (kReading<TransferFunction>)
    {
        const int32_t count = ReadCount(transfer, Size);
        // With room for 8 and 10 stored, 8 are copied and the other 2 skipped. With only 3 stored,
        // the last 5 places in the buffer keep what they held. Without a buffer all stored
        // elements are skipped.
        const int32_t kept = buffer != nullptr ? std::min(count, capacity) : 0;
        transfer.GetCachedReader().ReadBytes(buffer, static_cast<size_t>(kept) * Size);
        transfer.GetCachedReader().Skip(static_cast<size_t>(count - kept) * Size);
    }
    else
    {
        // The full capacity is written, since the buffer has no separate count of used elements.
        // If the buffer is missing, the same number of zero elements goes out.
        WriteInt32(transfer, capacity);
        for (int32_t i = 0; i < capacity; ++i)
            TransferBytes<TransferFunction, Size>(transfer, buffer != nullptr ? buffer + static_cast<size_t>(i) * Size : nullptr);
    }
    transfer.Align();
}

void WriteString(BinaryWriteTransfer& transfer, ScriptingStringPtr string)
{
    WriteStoredString(transfer, ScriptingStringToCoreString(string));
}

// The stored form is that of WriteStoredString and ReadStoredString, which do the padding, so no
// Align is needed here.
template<typename TransferFunction>
void StringField(const SerializationCommandData& data, SerializationCommandState& state)
{
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    void* address = SerializationFieldAddress(data, state);
    if constexpr (kReading<TransferFunction>)
    {
        core::string text(kMemTempAlloc);
        // Read before the address is tested, so a string without an owner is still consumed.
        ReadStoredString(transfer, text);
        if (address != nullptr)
            SetManagedStringField(state, data.fieldOffset, ScriptingStringNew(text.c_str()));
    }
    else
        WriteString(transfer, address != nullptr ? *static_cast<ScriptingStringPtr*>(address) : nullptr);
}

template<typename TransferFunction>
void StringElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    if constexpr (kReading<TransferFunction>)
    {
        dynamic_array<core::string> strings(kMemTempAlloc);
        // Even an empty string takes four bytes for its length, so a count larger than a quarter
        // of the remaining bytes is refused before memory is reserved for it.
        strings.resize_initialized(static_cast<size_t>(ReadCount(transfer, sizeof(int32_t))));
        for (core::string& text : strings)
            ReadStoredString(transfer, text);
        transfer.Align();
        // The managed array is made only after all strings have been read into native memory.
        NativeStringsToManagedArray(strings, state, data.valueClass);
    }
    else
    {
        const int32_t count = state.array != nullptr ? std::max(state.arrayCount, 0) : 0;
        WriteInt32(transfer, count);
        for (int32_t i = 0; i < count; ++i)
            WriteString(transfer, reinterpret_cast<ScriptingStringPtr>(*ScriptingArrayObjectSlot(state.array, i)));
        transfer.Align();
    }
}

// ---- Engine classes held by reference: their native value is what is stored ------------------

// The least stream bytes of one stored value of an engine class.
template<typename Native>
constexpr size_t kEngineClassMinimumBytes = 0;
// A curve: key count and the three int32 after the keys.
template<>
constexpr size_t kEngineClassMinimumBytes<AnimationCurve> = 16;
// A gradient: eight colour keys, sixteen key times, the mode and two counts, padded.
template<>
constexpr size_t kEngineClassMinimumBytes<Gradient> = 8 * 16 + 16 * 2 + 8;
// As the element size in the count check: with 64 bytes left, at most 4 values are accepted.
template<>
constexpr size_t kEngineClassMinimumBytes<RectOffset> = 16;
// A style: an empty name, eight states, four offsets, the font reference and the rest.
template<>
constexpr size_t kEngineClassMinimumBytes<GUIStyle> = 4 + 8 * 28 + 4 * 16 + 56;

// The managed object is not copied byte by byte. Its value passes through a Native local,
// converted by the class's conversion row when writing and stored into the field after the
// transfer when reading.
template<typename Native, typename TransferFunction>
void EngineClassField(const SerializationCommandData& data, SerializationCommandState& state)
{
    const ManagedEngineClassConversion<Native>& row = kManagedEngineClassConversion<Native>;
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    ScriptingObjectPtr* field = static_cast<ScriptingObjectPtr*>(SerializationFieldAddress(data, state));
    Native value;
    if constexpr (kReading<TransferFunction>)
    {
        transfer.Transfer(value, "data");
        StoreNativeValueInManagedField(field, data.valueClass, value);
    }
    else
    {
        // A null field is written as a newly constructed value and stays null.
        ScriptingObjectPtr object = field != nullptr ? *field : nullptr;
        row.toNative(data.valueClass, object, value);
        transfer.Transfer(value, "data");
    }
}

template<typename Native, typename TransferFunction>
void EngineClassElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    const ManagedEngineClassConversion<Native>& row = kManagedEngineClassConversion<Native>;
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    dynamic_array<Native> values(kMemTempAlloc);
    if constexpr (kReading<TransferFunction>)
    {
        // The class's least size bounds the count. A class left with the default of 0 bytes would
        // be held back only by the reader's limit for elements that store nothing, so a new engine
        // class needs its own minimum.
        values.resize_initialized(static_cast<size_t>(ReadCount(transfer, kEngineClassMinimumBytes<Native>)));
        for (Native& value : values)
            transfer.Transfer(value, "data");
        transfer.Align();
        StoreNativeValuesInManagedArray(values, state.array, state.arrayCount, data.valueClass);
    }
    else
    {
        row.arrayToNative(values, state.array, state.arrayCount, data.valueClass);
        // The count comes from the converted values and not from state.arrayCount, so it agrees
        // with the number of values written below.
        WriteInt32(transfer, static_cast<int32_t>(values.size()));
        for (Native& value : values)
            transfer.Transfer(value, "data");
        transfer.Align();
    }
}

// The last entry is the fixed buffer function, which these classes do not have because their
// fields hold references and not inline values.
template<typename Native, typename TransferFunction>
constexpr BuiltinTypeFunctions EngineClassFunctions()
{
    return {&EngineClassField<Native, TransferFunction>, &EngineClassElements<Native, TransferFunction>, nullptr};
}

// The order of the branches matters: strings and engine classes also have a FormOf size of 0 and
// must be caught before that test. The test in turn keeps size 0 away from the last branch, where
// ValueBytes would have an array of no length.
template<typename TransferFunction, int Row>
constexpr BuiltinTypeFunctions RowFunctions()
{
    constexpr RowForm form = FormOf(Row);
    if constexpr (Row == kRowString)
        return {&StringField<TransferFunction>, &StringElements<TransferFunction>, nullptr};
    else if constexpr (Row == kRowAnimationCurve)
        return EngineClassFunctions<AnimationCurve, TransferFunction>();
    else if constexpr (Row == kRowGradient)
        return EngineClassFunctions<Gradient, TransferFunction>();
    else if constexpr (Row == kRowRectOffset)
        return EngineClassFunctions<RectOffset, TransferFunction>();
    else if constexpr (form.bytes == 0)
        return {nullptr, nullptr, nullptr};
    else
    {
        constexpr bool matrix = Row == kRowMatrix4x4;
        // For kRowBoolean this gives ValueField with size 1 and padding, and ValueElements and
        // FixedBuffer with size 1.
        return {&ValueField<TransferFunction, form.bytes, form.alignAfter, matrix>,
                &ValueElements<TransferFunction, form.bytes, matrix>,
                &FixedBuffer<TransferFunction, form.bytes>};
    }
}

// Assigns one entry for each index in Rows, so the position in the table is the row constant
// itself. The sequence must cover the whole table, since the caller's array starts uninitialised.
template<typename TransferFunction, int... Rows>
void FillRows(BuiltinTypeFunctions (&functions)[kBuiltinTypeRowCount], std::integer_sequence<int, Rows...>)
{
    ((functions[Rows] = RowFunctions<TransferFunction, Rows>()), ...);
}

// ---- Generic commands ----------------------------------------------------------------------

template<typename TransferFunction>
void Callback(const SerializationCommandData& data, SerializationCommandState& state)
{
    // MinimumElementBytes counts this command as storing nothing in the stream.
    RunSerializationCallback(data, state, kReading<TransferFunction>, TransferOf<TransferFunction>(state).GetFlags());
}

template<typename TransferFunction>
void ArrayCommand(const SerializationCommandData& data, SerializationCommandState& state)
{
    RunArrayOrListCommand(data, state, kReading<TransferFunction>);
}

template<typename TransferFunction>
void NestedField(const SerializationCommandData& data, SerializationCommandState& state)
{
    // The nested object has no marker or count of its own: its children's values lie in the stream
    // as if they were fields of the outer object.
    RunChildCommands(state, data.childCommandCount, SerializationNestedChildState(data, state));
}

// The least number of stream bytes one element of the commands takes: 0 when only callbacks and
// nested classes without values are there, else at least 1.
size_t MinimumElementBytes(const SerializationCommandCursor& elementCommands, SerializationCommandFunction callback,
                           SerializationCommandFunction nestedField)
{
    // A single storing command is enough to prove one byte per element, so the search stops there.
    // An array command counts too, because an empty array still stores its count. The comparison
    // works only if the two pointers come from the same transfer type as the list.
    for (const SerializationCommand* command = elementCommands.first; command != elementCommands.end; ++command)
        if (command->execute != callback && command->execute != nestedField)
            return 1;
    return 0;
}

// No Align follows the elements: the commands inside them that store short values do their own
// padding.
template<typename TransferFunction>
void NestedElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    SerializationCommandCursor& outer = *state.cursor;
    // A separate cursor over the child commands alone. With the outer cursor at command 5 and
    // three children, the inner one covers 5 to 7 and the outer one goes on at 8.
    SerializationCommandCursor inner{outer.current, outer.current, outer.current + data.childCommandCount, data.childCommandCount};
    // The outer cursor, shared through the state, is moved before anything can return early.
    // Otherwise, with a null array, the element's commands would next run as if they were fields
    // of the outer object.
    outer.current += data.childCommandCount;
    outer.remaining = static_cast<int32_t>(outer.end - outer.current);
    if constexpr (kReading<TransferFunction>)
    {
        // Elements made only of callbacks and empty nested classes give a minimum of 0, and then
        // the reader's limit for elements that store nothing applies.
        const int32_t count = ReadCount(transfer, MinimumElementBytes(inner, &Callback<TransferFunction>, &NestedField<TransferFunction>));
        ResizeManagedArrayView(state, data.valueClass, count);
    }
    else
    {
        // Makes a null array store a count of 0, whatever count the state still carries.
        if (state.array == nullptr)
            state.arrayCount = 0;
        WriteInt32(transfer, state.arrayCount);
    }
    // Tested only after the count has been transferred, so that the count is in the stream even
    // for a null array.
    if (state.array == nullptr)
        return;
    // Runs the same child commands for each element, with a state that points at that element. The
    // lambda holds inner by reference, so it must not outlive this call.
    ManagedArrayElementStates(
        state, data.valueClass, inner, [&](const SerializationCommandState& element) { RunSerializationCommands(inner, state.transfer, element); });
}

// Wrapping the ID in a PPtrBase leaves the stored form to that class. The ID is taken back
// afterwards because reading replaces it; one function thus serves both directions.
template<typename TransferFunction>
void TransferInstanceID(TransferFunction& transfer, InstanceID& id)
{
    PPtrBase reference(id);
    reference.Transfer(transfer);
    id = reference.GetInstanceID();
}

template<typename TransferFunction>
void ObjectReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(SerializationFieldAddress(data, state));
    // Remains the value for a missing slot or a null reference, so those are written as a
    // reference to nothing and take the usual place in the stream.
    InstanceID id = kInstanceIDNone;
    if constexpr (!kReading<TransferFunction>)
        id = slot != nullptr && *slot != nullptr ? ScriptingObjectGetInstanceID(*slot) : kInstanceIDNone;
    // Done whether or not there is a slot, so a value without an owner still uses up its stored
    // reference.
    TransferInstanceID(transfer, id);
    if constexpr (kReading<TransferFunction>)
        if (slot != nullptr)
            ScriptingStoreReference(slot, InstanceIDToScriptingObject(id, data.valueClass, transfer.GetFlags(), &transfer, data.fieldName));
}

template<typename TransferFunction>
void ObjectReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    if constexpr (kReading<TransferFunction>)
        ids.resize_initialized(static_cast<size_t>(ReadCount(transfer, kObjectReferenceBytes)), kInstanceIDNone);
    else
    {
        ManagedObjectArrayToInstanceIDs(ids, state);
        WriteInt32(transfer, static_cast<int32_t>(ids.size()));
    }
    // All IDs pass through before a managed object is looked up; the lookups start only once the
    // stream stands behind the padding.
    for (InstanceID& id : ids)
        TransferInstanceID(transfer, id);
    transfer.Align();
    if constexpr (kReading<TransferFunction>)
        InstanceIDsToManagedObjectArray(ids, data.valueClass, transfer.GetFlags(), state, &transfer, data.fieldName);
}

template<typename TransferFunction>
void ManagedReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    ManagedReferencesRegistry& registry = RegistryOf(transfer);
    void* address = SerializationFieldAddress(data, state);
    if constexpr (kReading<TransferFunction>)
    {
        // The registry comes after the fields, so the object behind this ID cannot be fetched yet.
        // The field is recorded with its ID and filled in when the registry is read. Without an
        // owner the ID is consumed and nothing is recorded.
        const int32_t id = ReadInt32(transfer);
        if (address != nullptr)
            registry.AddFieldFixup(id, state, data.fieldOffset, data.fieldClass);
    }
    else
        WriteInt32(transfer, registry.Register(address != nullptr ? *static_cast<ScriptingObjectPtr*>(address) : nullptr));
}

// Stores a count and one int32 ID per element, which needs no padding. When reading, the array
// must have its final size first, because each fixup records that array and an index in it.
template<typename TransferFunction>
void ManagedReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    TransferFunction& transfer = TransferOf<TransferFunction>(state);
    ManagedReferencesRegistry& registry = RegistryOf(transfer);
    if constexpr (kReading<TransferFunction>)
    {
        ResizeManagedReferenceArrayView(state, data.valueClass, ReadCount(transfer, sizeof(int32_t)));
        const int32_t count = state.array != nullptr ? state.arrayCount : 0;
        for (int32_t i = 0; i < count; ++i)
            registry.AddArrayElementFixup(ReadInt32(transfer), state.array, i, data.valueClass);
    }
    else
    {
        const int32_t count = state.array != nullptr ? std::max(state.arrayCount, 0) : 0;
        WriteInt32(transfer, count);
        for (int32_t i = 0; i < count; ++i)
            WriteInt32(transfer, registry.Register(*ScriptingArrayObjectSlot(state.array, i)));
    }
}

template<typename TransferFunction>
void FillBinaryTraits(TransferFunctionScriptingTraits& traits)
{
    // Without this, filling the same table again would append a second set of rows to the first.
    traits.builtinTypes.clear();
    BuiltinTypeFunctions functions[kBuiltinTypeRowCount];
    FillRows<TransferFunction>(functions, std::make_integer_sequence<int, kBuiltinTypeRowCount>());
    traits.AddBuiltinTypeRows(functions, &ObjectReferenceField<TransferFunction>, &ObjectReferenceElements<TransferFunction>);
    // The style row exists only with the GUI module, whose interface names the style class.
    if (GetIIMGUI() != nullptr)
    {
        // GUIStyle has no case in RowFunctions because its class is known only through the GUI
        // module at run time, so its row is added separately.
        const BuiltinTypeFunctions style = EngineClassFunctions<GUIStyle, TransferFunction>();
        traits.builtinTypes.push_back(BuiltinTypeCommands{GetIMGUIStyleClass(), style.fieldCommand, style.arrayElementCommand, nullptr, 0, 1});
    }
    traits.callbackCommand = &Callback<TransferFunction>;
    traits.arrayCommand = &ArrayCommand<TransferFunction>;
    // No class is named in this entry or the next, since they are not tied to one particular type.
    traits.nestedClassCommands = BuiltinTypeCommands{nullptr, &NestedField<TransferFunction>, &NestedElements<TransferFunction>, nullptr, 0, 0};
    traits.managedReferenceCommands =
        BuiltinTypeCommands{nullptr, &ManagedReferenceField<TransferFunction>, &ManagedReferenceElements<TransferFunction>, nullptr, 0, 0};
}

// Runs one object's commands and then its registry. A null object or class returns before the
// transfer is touched, so nothing is stored and nothing consumed.
template<typename TransferFunction>
void RunBinaryList(TransferFunction& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, SerializationCommandKey key,
                   MonoScriptCache* scriptCache, ManagedReferencesRegistry* registry)
{
    if (object == nullptr || klass == nullptr)
        return;
    ManagedReferencesRegistry own;
    ManagedReferencesRegistry& used = registry != nullptr ? *registry : own;
    // Kept and put back at the end, so that a run started while another is using the same transfer
    // does not lose the outer run's registry.
    void* outer = transfer.GetUserData();
    transfer.SetUserData(&used);
    // The registry is transferred only if the run succeeded and a slot exists, so an object
    // without managed references adds no bytes for it. The reader makes the same decision from the
    // places it recorded, which is why its list must match the writer's.
    if (RunObjectSerializationCommands(key, &transfer, object, klass, scriptCache) && !used.IsEmpty())
    {
        if constexpr (kReading<TransferFunction>)
            ReadManagedReferenceRegistry(used, transfer);
        else
            WriteManagedReferenceRegistry(used, transfer);
    }
    // The registry used may be the local one, which is destroyed on return, so the transfer must
    // not keep pointing at it.
    transfer.SetUserData(outer);
}
}

// No terminator is stored: "abc" takes 4 + 3 = 7 bytes and is padded to 8, and an empty string
// takes only the 4 bytes of its length.
void WriteStoredString(BinaryWriteTransfer& transfer, const core::string& text)
{
    WriteInt32(transfer, static_cast<int32_t>(text.size()));
    transfer.GetCachedWriter().WriteBytes(text.data(), text.size());
    transfer.Align();
}

void ReadStoredString(BinaryReadTransfer& transfer, core::string& text)
{
    // One byte per element, so the length is checked against the bytes left before the string is
    // sized by it.
    const int32_t length = ReadCount(transfer, 1);
    // Must come before the read, which writes straight into the string's own buffer.
    text.resize(static_cast<size_t>(length));
    transfer.GetCachedReader().ReadBytes(&text[0], static_cast<size_t>(length));
    transfer.Align();
}

template<>
void FillTransferFunctionScriptingTraits<BinaryReadTransfer>(TransferFunctionScriptingTraits& traits)
{
    FillBinaryTraits<BinaryReadTransfer>(traits);
}

template<>
void FillTransferFunctionScriptingTraits<BinaryWriteTransfer>(TransferFunctionScriptingTraits& traits)
{
    FillBinaryTraits<BinaryWriteTransfer>(traits);
}

// The key has to name the same direction as the transfer, because it selects the list whose
// commands cast the transfer back unchecked.
void TransferManagedObject(BinaryWriteTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* scriptCache,
                           ManagedReferencesRegistry* registry)
{
    RunBinaryList(transfer, object, klass, SerializationCommandKey{kSerializationBinaryWrite, 0}, scriptCache, registry);
}

// Uses the read key for the same reason. References are stored into their fields only at the end
// of the run, so they are not yet in place while the field commands run.
void TransferManagedObject(BinaryReadTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* scriptCache,
                           ManagedReferencesRegistry* registry)
{
    RunBinaryList(transfer, object, klass, SerializationCommandKey{kSerializationBinaryRead, 0}, scriptCache, registry);
}
