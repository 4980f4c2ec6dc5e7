/*
 * Fills the serialized fields of a managed object from a tree of configuration nodes.
 * RemoteSettingsReadObject puts a reader on the stack and runs the class's command list; the field
 * commands get that reader back from their state, look up the member by name and store the
 * converted value in managed memory. The Fill overloads convert, and call back into the reader's
 * Transfer for inner members. All reads share one did-read flag, which speaks of the latest
 * finished lookup, so it is tested right after the read it belongs to. The install function hooks
 * in the function table and the command-list builder.
 */
#include "Modules/VuzadAnalytics/RemoteSettings/RemoteSettingsRead.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include "Modules/VuzadAnalytics/RemoteSettings/RemoteSettings.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/IntVectors.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedEngineClassConversions.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedSerializationServices.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandSteps.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferTraitsFill.h"
#include "Runtime/Scripting/Bindings/InternalCallsAnalytics.gen.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/BitField.h"
#include "Runtime/Utilities/PropertyName.h"

namespace
{
// An object reference as read: the instance ID its "m_FileID" and "m_PathID" stand for.
struct ObjectReferenceRecord
{
    // A type of its own, so that overload resolution picks the "m_FileID"/"m_PathID" reader; a
    // bare InstanceID is read as one plain value, as the PPtr reader does with "instanceID".
    InstanceID instanceID = kInstanceIDNone;
};

// Both array kinds keep their items in node.elements, and each item is converted by its own kind,
// so callers need not tell the two apart.
bool IsList(const ConfigNode& node)
{
    return node.kind == kConfigNodeArray || node.kind == kConfigNodeMixedArray;
}

// A double as a signed 64-bit value: toward zero, NaN 0, saturated beyond the range.
int64_t TruncateToInt64(double value)
{
    // NaN fails both range comparisons below and would reach the cast, which C++ leaves undefined
    // for a value that does not fit.
    if (std::isnan(value))
        return 0;
    // The literal has no exact double and rounds up to 2^63, the first value that no longer fits;
    // hence >= and not >.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    // -2^63 is exact as a double, so at equality this gives the same result as the cast would.
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Numbers: the node as a 64-bit integer or a double, stored at the destination's width (integers
// keep the low bits); nodes that are no number give 0.
template<typename T>
void FillNumber(T& value, const ConfigNode& node)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        double number = 0.0;
        switch (node.kind)
        {
            case kConfigNodeInt: number = node.scalar.intValue; break;
            // A double holds whole numbers exactly only up to 2^53: 9007199254740993 arrives as
            // 9007199254740992. Integer destinations take the other branch and keep all 64 bits.
            case kConfigNodeInt64: number = static_cast<double>(node.scalar.int64Value); break;
            case kConfigNodeUInt64: number = static_cast<double>(node.scalar.uint64Value); break;
            case kConfigNodeDouble: number = node.scalar.doubleValue; break;
            case kConfigNodeBool: number = node.scalar.boolValue ? 1.0 : 0.0; break;
            default: break;
        }
        value = static_cast<T>(number);
    }
    else
    {
        // Every integer source is first widened to 64 bits and then cut to the destination's
        // width. An int of -1 is sign-extended to all ones, so it gives 255 in a uint8_t and -1 in
        // an int64_t; 300 gives 44 in a uint8_t.
        uint64_t bits = 0;
        switch (node.kind)
        {
            case kConfigNodeInt: bits = static_cast<uint64_t>(static_cast<int64_t>(node.scalar.intValue)); break;
            case kConfigNodeInt64: bits = static_cast<uint64_t>(node.scalar.int64Value); break;
            case kConfigNodeUInt64: bits = node.scalar.uint64Value; break;
            // Saturation happens at 64 bits, before the narrowing: 1e300 becomes the largest
            // int64_t, whose low 32 bits are all ones, so an int32_t field gets -1. A small value
            // such as -1.9 becomes -1.
            case kConfigNodeDouble: bits = static_cast<uint64_t>(TruncateToInt64(node.scalar.doubleValue)); break;
            case kConfigNodeBool: bits = node.scalar.boolValue ? 1 : 0; break;
            default: break;
        }
        value = static_cast<T>(bits);
    }
}

// ---- What each native type reads inside its member's node -----------------------------------

template<typename T>
std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> Fill(RemoteSettingsRead&, T& value, const ConfigNode& node)
{
    // bool is kept out of this template although it counts as arithmetic; its own overload below
    // turns the number into true or false.
    FillNumber(value, node);
}
// These declarations must stand above RemoteSettingsRead::Transfer: the Fill call in its body
// finds overloads of this unnamed namespace by ordinary lookup, which sees only what was declared
// before it. An overload for a new type needs its declaration here too.
void Fill(RemoteSettingsRead& reader, bool& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, core::string& value, const ConfigNode& node);
// Vectors and quaternions: "x", "y", then "z" and "w" as far as the type has them.
template<typename T>
constexpr int kVectorComponents = std::is_same_v<T, Vector2f> || std::is_same_v<T, int2_storage>   ? 2
                                  : std::is_same_v<T, Vector3f> || std::is_same_v<T, int3_storage> ? 3
                                  : std::is_same_v<T, Vector4f> || std::is_same_v<T, Quaternionf>  ? 4
                                                                                                   : 0;
// A type not listed in kVectorComponents counts 0 components, which takes this template out of the
// overload set for it.
template<typename T>
std::enable_if_t<(kVectorComponents<T> > 0)> Fill(RemoteSettingsRead& reader, T& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, ColorRGBAf& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, ColorRGBA32& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, Rectf& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, RectInt& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, AABB& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, BoundsInt& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, Matrix4x4f& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, BitField& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, PropertyName& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, SphericalHarmonicsL2& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, Keyframe& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, AnimationCurve& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, Gradient& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, RectOffset& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, GUIStyleState& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, GUIStyle& value, const ConfigNode& node);
void Fill(RemoteSettingsRead& reader, ObjectReferenceRecord& value, const ConfigNode& node);
template<typename T>
void Fill(RemoteSettingsRead& reader, PPtr<T>& value, const ConfigNode& node);
template<typename T>
void Fill(RemoteSettingsRead& reader, dynamic_array<T>& values, const ConfigNode& node);
}

template<typename T>
void RemoteSettingsRead::Transfer(T& value, const char* name, int32_t)
{
    // Without such a member the lambda does not run, so value stays untouched; callers see the
    // difference through DidRead. While it runs, the current object is the member's own if the
    // member is an object, which is where the Fill overloads look up their inner names.
    ReadMember(name, [&](const ConfigNode& node) { Fill(*this, value, node); });
}

// The reader keeps pointers into the node, so the tree must outlive it and stay unchanged while it
// reads. For a node that is no object the current object is null, and each member lookup from
// there finds nothing.
RemoteSettingsRead::RemoteSettingsRead(const ConfigNode& object, uint32_t flags, ManagedReferencesRegistry* registry)
    : m_Flags(flags)
    , m_Registry(registry)
    , m_CurrentValue(&object)
    , m_CurrentObject(object.kind == kConfigNodeObject ? &object.members : nullptr)
{
}

namespace
{
// A bool is read as its byte: any byte but 0 is true.
void Fill(RemoteSettingsRead&, bool& value, const ConfigNode& node)
{
    // The number is cut to eight bits before the test: 256 has a low byte of 0 and reads as false,
    // 0.5 truncates to 0 and is false too, while -1 becomes 255 and is true.
    uint8_t byte = 0;
    FillNumber(byte, node);
    value = byte != 0;
}

void Fill(RemoteSettingsRead&, core::string& value, const ConfigNode& node)
{
    // Numbers are not formatted as text: a node holding 5 gives an empty string, not "5".
    if (node.kind == kConfigNodeString)
        value = node.text;
    else
        value.clear();
}

// Value types read their members inside the node, or in the enclosing object when the node is no
// object; members not found keep their values.
template<typename T>
std::enable_if_t<(kVectorComponents<T> > 0)> Fill(RemoteSettingsRead& reader, T& value, const ConfigNode&)
{
    // Each Transfer overwrites the did-read flag, but the ReadMember around this call sets it to
    // true once Fill returns. A vector member holding only "x" therefore still counts as read,
    // with the other components left alone.
    reader.Transfer(value.x, "x");
    reader.Transfer(value.y, "y");
    // The test has to be made at compile time, since the two-component types need not have a z or
    // w for the call to name.
    if constexpr (kVectorComponents<T> >= 3)
        reader.Transfer(value.z, "z");
    if constexpr (kVectorComponents<T> == 4)
        reader.Transfer(value.w, "w");
}

void Fill(RemoteSettingsRead& reader, ColorRGBAf& value, const ConfigNode&)
{
    reader.Transfer(value.r, "r");
    reader.Transfer(value.g, "g");
    reader.Transfer(value.b, "b");
    reader.Transfer(value.a, "a");
}

// One number "rgba": its lowest byte is red, its highest alpha. Without it the colour stays.
void Fill(RemoteSettingsRead& reader, ColorRGBA32& value, const ConfigNode&)
{
    // Worked example: 4278190335 is 0xFF0000FF, giving r 255, g 0, b 0, a 255. The signed form
    // -16776961 has the same low 32 bits and gives the same colour.
    uint32_t rgba = 0;
    reader.Transfer(rgba, "rgba");
    // At this point the flag speaks of "rgba" itself, not of the member around it, whose lookup
    // has not finished.
    if (!reader.DidRead())
        return;
    value.r = static_cast<uint8_t>(rgba);
    value.g = static_cast<uint8_t>(rgba >> 8);
    value.b = static_cast<uint8_t>(rgba >> 16);
    value.a = static_cast<uint8_t>(rgba >> 24);
}

// Shared by the float and the integer rectangle; the type of each field picks the conversion, so
// 2.7 stays 2.7 in a float field and becomes 2 in an integer one.
template<typename Rect>
void FillRect(RemoteSettingsRead& reader, Rect& value)
{
    reader.Transfer(value.x, "x");
    reader.Transfer(value.y, "y");
    reader.Transfer(value.width, "width");
    reader.Transfer(value.height, "height");
}

void Fill(RemoteSettingsRead& reader, Rectf& value, const ConfigNode&)
{
    FillRect(reader, value);
}

void Fill(RemoteSettingsRead& reader, RectInt& value, const ConfigNode&)
{
    FillRect(reader, value);
}

void Fill(RemoteSettingsRead& reader, AABB& value, const ConfigNode&)
{
    // Reading the centre moves the reader into that member and back again, so the second name is
    // looked up from the same place as the first.
    reader.Transfer(value.m_Center, "m_Center");
    reader.Transfer(value.m_Extent, "m_Extent");
}

void Fill(RemoteSettingsRead& reader, BoundsInt& value, const ConfigNode&)
{
    reader.Transfer(value.m_Position, "m_Position");
    reader.Transfer(value.m_Size, "m_Size");
}

// "eRC" is row R, column C: element R + 4 C of the column-major storage.
void Fill(RemoteSettingsRead& reader, Matrix4x4f& value, const ConfigNode&)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // The name is built as a C string, hence the closing 0. Row 1, column 2 gives "e12",
            // stored in m_Data[1 + 4 * 2], which is element 9.
            char name[4] = {'e', static_cast<char>('0' + row), static_cast<char>('0' + column), 0};
            reader.Transfer(value.m_Data[row + 4 * column], name);
        }
}

// A mask with bit 5 set gets the upper 16 bits too.
void Fill(RemoteSettingsRead& reader, BitField& value, const ConfigNode&)
{
    reader.Transfer(value.m_Bits, "m_Bits");
    // Only bits just read are widened: 33 (0x21) has bit 5 set and becomes 0xFFFF0021, 16 stays
    // 16. When "m_Bits" is absent the old mask is kept as it is.
    if (reader.DidRead() && (value.m_Bits & 0x20u) != 0)
        value.m_Bits |= 0xFFFF0000u;
}

void Fill(RemoteSettingsRead& reader, PropertyName& value, const ConfigNode&)
{
    reader.Transfer(value.id, "id");
}

void Fill(RemoteSettingsRead& reader, SphericalHarmonicsL2& value, const ConfigNode&)
{
    // The coefficients and their names are parallel arrays, so index i must mean the same
    // coefficient in both.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        reader.Transfer(value.sh[i], SphericalHarmonicsL2::kSerializedFieldNames[i]);
}

void Fill(RemoteSettingsRead& reader, Keyframe& value, const ConfigNode&)
{
    // The type's own transfer function names its members and calls back into this reader, which
    // stands in as the transfer object; IsReading, SetVersion and Align exist on the reader for
    // such functions.
    value.Transfer(reader);
}

// Keys in node order, then the three modes; the evaluation caches are emptied.
void Fill(RemoteSettingsRead& reader, AnimationCurve& value, const ConfigNode&)
{
    value.Transfer(reader);
}

void Fill(RemoteSettingsRead& reader, RectOffset& value, const ConfigNode&)
{
    value.Transfer(reader);
}

// Key N's colour from the "rgba" of member "keyN" (bytes over 255); then the times, the mode and
// the counts, and two keys of each kind at least.
void Fill(RemoteSettingsRead& reader, Gradient& value, const ConfigNode&)
{
    // One cursor runs through the name table across all the reads below, and moves on whether or
    // not a member is found. The reads must therefore keep the table's order: key colours, colour
    // times, alpha times, mode, then the two counts.
    const char* const* name = Gradient::kSerializedFieldNames;
    for (ColorRGBAf& key : value.m_Keys)
        reader.ReadMember(*name++, [&](const ConfigNode& node) {
            ColorRGBA32 bytes(0, 0, 0, 0);
            // Fill is called directly, so the test after it asks whether "rgba" was found. A key
            // without it keeps its colour instead of taking the zero bytes.
            Fill(reader, bytes, node);
            // Bytes map onto 0 to 1: 255 gives 1.0 and 51 gives 0.2.
            if (reader.DidRead())
                key = ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
        });
    for (uint16_t& time : value.m_ColorTimes)
        reader.Transfer(time, *name++);
    for (uint16_t& time : value.m_AlphaTimes)
        reader.Transfer(time, *name++);
    reader.Transfer(value.m_Mode, *name++);
    reader.Transfer(value.m_NumColorKeys, *name++);
    reader.Transfer(value.m_NumAlphaKeys, *name++);
    // Both checks come after the counts are read, and run even when the node held none, so they
    // work on the final counts.
    value.ValidateColorKeys();
    value.ValidateAlphaKeys();
}

void Fill(RemoteSettingsRead& reader, GUIStyleState& value, const ConfigNode&)
{
    value.Transfer(reader);
}

void Fill(RemoteSettingsRead& reader, GUIStyle& value, const ConfigNode&)
{
    value.Transfer(reader);
}

// A style's texture and font: the one member "instanceID" is the instance ID, whatever the
// transfer flags; a node without it gives none.
template<typename T>
void Fill(RemoteSettingsRead& reader, PPtr<T>& value, const ConfigNode&)
{
    // Unlike the value types, this starts from none and sets the result without testing DidRead,
    // so a reference the object held before does not survive.
    InstanceID id = kInstanceIDNone;
    reader.Transfer(id, "instanceID");
    value.SetInstanceID(id);
}

// "m_FileID" and "m_PathID": a file reference with kRemoteSettingsFileReferences, else the file
// ID is the instance ID.
void Fill(RemoteSettingsRead& reader, ObjectReferenceRecord& value, const ConfigNode&)
{
    // Both members are read in either mode, but the path ID matters only when the flag asks for
    // file references.
    SerializedFileReference reference;
    reader.Transfer(reference.fileID, "m_FileID");
    reader.Transfer(reference.pathID, "m_PathID");
    value.instanceID = (reader.GetFlags() & kRemoteSettingsFileReferences) != 0 ? FileReferenceToInstanceID(reference) : reference.fileID;
}

// A list node gives exactly its elements, each read from a new element inside its own node;
// another node gives an empty list.
template<typename T>
void Fill(RemoteSettingsRead& reader, dynamic_array<T>& values, const ConfigNode& node)
{
    values.clear();
    if (!IsList(node))
        return;
    // The array gets its full size before the loop, so no element moves while a Fill holds a
    // reference to it.
    values.resize_initialized(node.elements.size());
    // Elements have no names, so ReadInside is used; it does not touch the did-read flag itself.
    // Each element converts on its own: the list 1, "a", 3 read as integers gives 1, 0, 3.
    for (size_t i = 0; i < values.size(); ++i)
        reader.ReadInside(node.elements[i], [&](const ConfigNode& element) { Fill(reader, values[i], element); });
}

// ---- The command functions of the rows --------------------------------------------------------

RemoteSettingsRead& ReaderOf(const SerializationCommandState& state)
{
    // The state carries the transfer as an untyped pointer, so these functions may only run in
    // command lists started with a RemoteSettingsRead, as RemoteSettingsReadObject does.
    return *static_cast<RemoteSettingsRead*>(state.transfer);
}

// The field's member read as a list of T, handed to use only when the member was found.
template<typename T, typename Use>
void ReadListMember(const SerializationCommandData& data, const SerializationCommandState& state, Use use)
{
    RemoteSettingsRead& reader = ReaderOf(state);
    dynamic_array<T> values(kMemTempAlloc);
    reader.Transfer(values, data.fieldName);
    // A member that is there but is no list arrives in use as an empty list, which empties the
    // managed array. An absent member skips use and leaves the array alone.
    if (reader.DidRead())
        use(values);
}

// Values lie in managed memory as their native types do: copied bytewise.
template<typename T>
void ValueField(const SerializationCommandData& data, SerializationCommandState& state)
{
    RemoteSettingsRead& reader = ReaderOf(state);
    void* address = SerializationFieldAddress(data, state);
    T value{};
    // The field's present value is the starting point, so a partly given value changes only in the
    // parts given: (1, 2, 3) read from a node with just "y": 5 ends as (1, 5, 3).
    if (address != nullptr)
        std::memcpy(static_cast<void*>(&value), address, sizeof(T));
    reader.Transfer(value, data.fieldName);
    // Without an address the member is still looked up, but nothing is stored.
    if (reader.DidRead() && address != nullptr)
        std::memcpy(address, static_cast<const void*>(&value), sizeof(T));
}

template<typename T>
void ValueElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    ReadListMember<T>(data, state, [&](const dynamic_array<T>& values) {
        // The resize comes first because the copy below goes to the array held in state after it.
        // Elements are written whole from new values, so a partly given element does not take its
        // other parts from the old array.
        ResizeManagedArrayView(state, data.valueClass, static_cast<int32_t>(values.size()));
        // An empty list ends with the resize: there is no element 0 whose address could be asked
        // for.
        if (state.array != nullptr && !values.empty())
            std::memcpy(ScriptingArrayElementAddress(state.array, 0, sizeof(T)), static_cast<const void*>(values.data()), values.size() * sizeof(T));
    });
}

// As many elements as the buffer holds; elements past the list's end keep their values.
template<typename T>
void FixedBuffer(const SerializationCommandData& data, SerializationCommandState& state)
{
    RemoteSettingsRead& reader = ReaderOf(state);
    char* buffer = static_cast<char*>(SerializationFieldAddress(data, state));
    if (buffer == nullptr)
        return;
    // The max keeps a negative size from turning into a huge unsigned capacity. A buffer class of
    // 16 bytes holds four int32_t: a list of six stores its first four, a list of two replaces
    // only the first two.
    const size_t capacity = static_cast<size_t>(std::max(ScriptingClassValueSize(data.fieldClass), 0)) / sizeof(T);
    dynamic_array<T> values(kMemTempAlloc);
    reader.Transfer(values, data.fieldName);
    // An absent member needs no DidRead test here: values stays empty, kept is 0 and the buffer is
    // not touched.
    const size_t kept = std::min(values.size(), capacity);
    if (kept > 0)
        std::memcpy(buffer, static_cast<const void*>(values.data()), kept * sizeof(T));
}

void StringField(const SerializationCommandData& data, SerializationCommandState& state)
{
    RemoteSettingsRead& reader = ReaderOf(state);
    core::string text(kMemString);
    reader.Transfer(text, data.fieldName);
    // The managed string is created only once the member is found and the field has an address;
    // otherwise the field keeps its string.
    if (reader.DidRead() && SerializationFieldAddress(data, state) != nullptr)
        SetManagedStringField(state, data.fieldOffset, ScriptingStringNew(text.c_str()));
}

void StringElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    ReadListMember<core::string>(
        data, state, [&](const dynamic_array<core::string>& strings) { NativeStringsToManagedArray(strings, state, data.valueClass); });
}

// Engine classes read into a new native value, so members absent from the node take its start
// values; a found member replaces the native value behind the field's object.
template<typename Native>
void EngineClassField(const SerializationCommandData& data, SerializationCommandState& state)
{
    RemoteSettingsRead& reader = ReaderOf(state);
    Native value;
    reader.Transfer(value, data.fieldName);
    if (reader.DidRead())
        StoreNativeValueInManagedField(static_cast<ScriptingObjectPtr*>(SerializationFieldAddress(data, state)), data.valueClass, value);
}

template<typename Native>
void EngineClassElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    ReadListMember<Native>(data, state, [&](const dynamic_array<Native>& values) {
        StoreNativeValuesInManagedArray(values, state.array, state.arrayCount, data.valueClass);
    });
}

void ObjectReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    RemoteSettingsRead& reader = ReaderOf(state);
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(SerializationFieldAddress(data, state));
    ObjectReferenceRecord reference;
    reader.Transfer(reference, data.fieldName);
    // Once the member is found the slot is written whatever the ID is, so a reference that stands
    // for no object replaces the old one as well.
    if (reader.DidRead() && slot != nullptr)
        ScriptingStoreReference(slot, InstanceIDToScriptingObject(reference.instanceID, data.valueClass, static_cast<int32_t>(reader.GetFlags())));
}

void ObjectReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    ReadListMember<ObjectReferenceRecord>(data, state, [&](const dynamic_array<ObjectReferenceRecord>& references) {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        // Each element adds one ID, in list order and with kInstanceIDNone included, so positions
        // in the managed array match those in the list.
        for (const ObjectReferenceRecord& reference : references)
            ids.push_back(reference.instanceID);
        InstanceIDsToManagedObjectArray(ids, data.valueClass, static_cast<int32_t>(ReaderOf(state).GetFlags()), state);
    });
}

// The nested object is prepared whether or not its member is there (a null class field gets a
// stored new instance); its commands run only over a found member.
void NestedField(const SerializationCommandData& data, SerializationCommandState& state)
{
    RemoteSettingsRead& reader = ReaderOf(state);
    SerializationCommandState child = SerializationNestedChildState(data, state);
    // The child commands are taken before the lookup and outside its lambda, so this happens for
    // an absent member too. They belong to the nested object and must not be left for the
    // enclosing list to run on the parent.
    SerializationCommandCursor inner = TakeChildCommands(state, data.childCommandCount);
    reader.ReadMember(data.fieldName, [&](const ConfigNode&) { RunSerializationCommands(inner, state.transfer, child); });
}

// A found list sizes the array to its elements, anything else to none; each element (a new
// instance for a null class element) is read inside its node.
void NestedElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    RemoteSettingsRead& reader = ReaderOf(state);
    // Taken once, ahead of the lookup, for the same reason as in NestedField; the same commands
    // then serve every element.
    SerializationCommandCursor inner = TakeChildCommands(state, data.childCommandCount);
    reader.ReadMember(data.fieldName, [&](const ConfigNode& node) {
        const bool list = IsList(node);
        ResizeManagedArrayView(state, data.valueClass, list ? static_cast<int32_t>(node.elements.size()) : 0);
        if (!list || state.array == nullptr)
            return;
        // The index pairs each call of the lambda with the next list element. It fits because the
        // array was just sized to the list.
        size_t index = 0;
        ManagedArrayElementStates(state, data.valueClass, inner, [&](const SerializationCommandState& element) {
            reader.ReadInside(node.elements[index++], [&](const ConfigNode&) { RunSerializationCommands(inner, state.transfer, element); });
        });
    });
}

// The inner member "id" of the current member; false when there is none.
bool ReadReferenceId(RemoteSettingsRead& reader, int32_t& id)
{
    reader.Transfer(id, "id");
    // The flag has to be returned from here: as soon as the enclosing ReadMember ends, it reports
    // that member and no longer "id".
    return reader.DidRead();
}

// A SerializeReference field: a record (id, object, offset) for the registry's owner to resolve.
// A member without "id" records nothing.
void ManagedReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    RemoteSettingsRead& reader = ReaderOf(state);
    ManagedReferencesRegistry* registry = reader.GetRegistry();
    int32_t id = 0;
    // Kept apart from id because 0 may be an id given in the tree, so the value alone cannot show
    // that none was found.
    bool hasId = false;
    reader.ReadMember(data.fieldName, [&](const ConfigNode&) { hasId = ReadReferenceId(reader, id); });
    if (hasId && registry != nullptr && SerializationFieldAddress(data, state) != nullptr)
        registry->AddFieldFixup(id, state, data.fieldOffset, data.fieldClass);
}

// Elements are {"reference": {"id": N}}: one record (id, array, index) per element with an id.
void ManagedReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    RemoteSettingsRead& reader = ReaderOf(state);
    ManagedReferencesRegistry* registry = reader.GetRegistry();
    reader.ReadMember(data.fieldName, [&](const ConfigNode& node) {
        const bool list = IsList(node);
        ResizeManagedReferenceArrayView(state, data.valueClass, list ? static_cast<int32_t>(node.elements.size()) : 0);
        if (!list || state.array == nullptr)
            return;
        // The count comes from the view just resized to the list, so i stays within node.elements.
        for (int32_t i = 0; i < state.arrayCount; ++i)
            reader.ReadInside(node.elements[static_cast<size_t>(i)], [&](const ConfigNode&) {
                // Declared anew for each element, so nothing carries over: for {"reference":
                // {"id": 7}} followed by {} one record is made, with id 7 and index 0.
                int32_t id = 0;
                bool hasId = false;
                reader.ReadMember("reference", [&](const ConfigNode&) { hasId = ReadReferenceId(reader, id); });
                if (hasId && registry != nullptr)
                    registry->AddArrayElementFixup(id, state.array, i, data.valueClass);
            });
    });
}

// Reading calls OnAfterDeserialize only, and not under kRemoteSettingsNoAfterDeserialize.
void Callback(const SerializationCommandData& data, SerializationCommandState& state)
{
    RunSerializationCallback(data, state, true, static_cast<int32_t>(ReaderOf(state).GetFlags()));
}

void ArrayCommand(const SerializationCommandData& data, SerializationCommandState& state)
{
    RunArrayOrListCommand(data, state, true);
}

// ---- The rows ----------------------------------------------------------------------------------

template<int Row>
struct RowNative
{
    // Rows without an entry below fall back to void. If RowFunctions does not handle such a row
    // itself, it asks for ValueField<void>, which does not compile, so a forgotten row shows up at
    // build time.
    typedef void Type;
};
// The type named for a row is copied bytewise to and from managed memory, so it must match the
// managed value's size and layout.
#define VZ_REMOTE_ROW(row, type)                                                                                                                     \
    template<>                                                                                                                                       \
    struct RowNative<row>                                                                                                                            \
    {                                                                                                                                                \
        typedef type Type;                                                                                                                           \
    }
VZ_REMOTE_ROW(kRowInt32, int32_t);
// Read as a byte rather than through the bool overload, as the field takes up one byte in managed
// memory; a true node stores 1, a false one 0.
VZ_REMOTE_ROW(kRowBoolean, uint8_t);
VZ_REMOTE_ROW(kRowSingle, float);
VZ_REMOTE_ROW(kRowVector3, Vector3f);
VZ_REMOTE_ROW(kRowVector3Int, int3_storage);
VZ_REMOTE_ROW(kRowVector2, Vector2f);
VZ_REMOTE_ROW(kRowVector2Int, int2_storage);
VZ_REMOTE_ROW(kRowQuaternion, Quaternionf);
VZ_REMOTE_ROW(kRowColor, ColorRGBAf);
VZ_REMOTE_ROW(kRowBounds, AABB);
VZ_REMOTE_ROW(kRowBoundsInt, BoundsInt);
VZ_REMOTE_ROW(kRowByte, uint8_t);
VZ_REMOTE_ROW(kRowInt16, int16_t);
VZ_REMOTE_ROW(kRowInt64, int64_t);
// A character is read as its 16-bit code: 65 gives 'A', while a string node "A" is no number and
// gives 0.
VZ_REMOTE_ROW(kRowChar, uint16_t);
VZ_REMOTE_ROW(kRowVector4, Vector4f);
VZ_REMOTE_ROW(kRowRect, Rectf);
VZ_REMOTE_ROW(kRowRectInt, RectInt);
VZ_REMOTE_ROW(kRowMatrix4x4, Matrix4x4f);
VZ_REMOTE_ROW(kRowColor32, ColorRGBA32);
VZ_REMOTE_ROW(kRowLayerMask, BitField);
VZ_REMOTE_ROW(kRowPropertyName, PropertyName);
VZ_REMOTE_ROW(kRowSphericalHarmonicsL2, SphericalHarmonicsL2);
VZ_REMOTE_ROW(kRowSByte, int8_t);
VZ_REMOTE_ROW(kRowUInt16, uint16_t);
VZ_REMOTE_ROW(kRowUInt32, uint32_t);
VZ_REMOTE_ROW(kRowUInt64, uint64_t);
VZ_REMOTE_ROW(kRowDouble, double);
#undef VZ_REMOTE_ROW

template<typename Native>
constexpr BuiltinTypeFunctions EngineClassFunctions()
{
    // The third entry is for fixed buffers, which hold plain values in place; engine classes are
    // reached through object references, so they have none.
    return {&EngineClassField<Native>, &EngineClassElements<Native>, nullptr};
}

template<int Row>
constexpr BuiltinTypeFunctions RowFunctions()
{
    // These four rows have no RowNative entry and must be caught before the last branch, which
    // relies on one.
    if constexpr (Row == kRowString)
        return {&StringField, &StringElements, nullptr};
    else if constexpr (Row == kRowAnimationCurve)
        return EngineClassFunctions<AnimationCurve>();
    else if constexpr (Row == kRowGradient)
        return EngineClassFunctions<Gradient>();
    else if constexpr (Row == kRowRectOffset)
        return EngineClassFunctions<RectOffset>();
    else
    {
        typedef typename RowNative<Row>::Type T;
        return {&ValueField<T>, &ValueElements<T>, &FixedBuffer<T>};
    }
}

// The row number serves as both template argument and array index. With the sequence from 0 to
// kBuiltinTypeRowCount - 1, each entry is written once.
template<int... Rows>
void FillRows(BuiltinTypeFunctions (&functions)[kBuiltinTypeRowCount], std::integer_sequence<int, Rows...>)
{
    ((functions[Rows] = RowFunctions<Rows>()), ...);
}

// Makes a repeated install or remove do nothing, so the two hooks are not registered twice.
bool s_TransferInstalled = false;
}

void RemoteSettingsReadObject(const ConfigNode& node, ScriptingObjectPtr object, uint32_t flags, ManagedReferencesRegistry* registry)
{
    if (object == nullptr || node.kind != kConfigNodeObject)
        return;
    // The reader lives only for this call, and the commands get its address as their transfer.
    // Records in the registry outlast it, so they hold ids and managed places, not pointers to the
    // reader.
    RemoteSettingsRead reader(node, flags, registry);
    RunObjectSerializationCommands(
        SerializationCommandKey{kSerializationRemoteSettingsRead, 0}, &reader, object, ScriptingObjectGetClass(object), nullptr);
}

void FillRemoteSettingsReadTraits(TransferFunctionScriptingTraits& traits)
{
    BuiltinTypeFunctions rows[kBuiltinTypeRowCount];
    FillRows(rows, std::make_integer_sequence<int, kBuiltinTypeRowCount>());
    FillTransferTraits(traits, rows, EngineClassFunctions<GUIStyle>(), VZ_TRANSFER_TRAITS_ENTRIES());
}

void CreateRemoteSettingsReadTraits()
{
    TransferFunctionScriptingTraits* traits = VZ_NEW(TransferFunctionScriptingTraits, kMemSerialization)();
    // The table is filled before it is registered, so a lookup under this code finds it complete.
    FillRemoteSettingsReadTraits(*traits);
    TransferFunctionScriptingTraitsCache::Register(kSerializationRemoteSettingsRead, traits);
}

void BuildRemoteSettingsReadCommands(ScriptingClassPtr klass, SerializationCache::CacheEntry& entry, uint8_t& depthLimitReported)
{
    SerializationCache::BuildCommandsForKeyCode(kSerializationRemoteSettingsRead, klass, entry, depthLimitReported);
}

void InstallRemoteSettingsTransfer()
{
    if (s_TransferInstalled)
        return;
    s_TransferInstalled = true;
    GlobalCallbacks::Get().scriptingRuntimeInitialized.Register(&CreateRemoteSettingsReadTraits);
    RegisterSerializationCommandBuilder(&BuildRemoteSettingsReadCommands);
}

void RemoveRemoteSettingsTransfer()
{
    if (!s_TransferInstalled)
        return;
    s_TransferInstalled = false;
    // This takes back the two hooks by the same function pointers that installed them; it does not
    // itself touch a table already registered.
    GlobalCallbacks::Get().scriptingRuntimeInitialized.Unregister(&CreateRemoteSettingsReadTraits);
    UnregisterSerializationCommandBuilder(&BuildRemoteSettingsReadCommands);
}

// The native side of a managed remote configuration object: detached from the store as it goes.
void RemoteConfigSettings_Internal_Destroy(void* ptr)
{
    // The cast is needed for the destructor to run, so ptr must come from a RemoteSettings made
    // with new. A null pointer is allowed and does nothing.
    delete static_cast<RemoteSettings*>(ptr);
}
