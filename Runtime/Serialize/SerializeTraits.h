#pragma once
// What the transfer kinds know about the type of a field: its type name in type trees, whether
// it is a basic value, whether its memory bytes are its stream bytes (arrays of it are then
// copied in bulk), whether it may hold object references, the fewest stream bytes one value
// takes (the check on counts read from data), and the transfer function that describes it.
//
// A class or struct describes itself with a member template Transfer(TransferFunction&); its
// type name is its kSerializedTypeName when it declares one, else its C++ name; one that declares
// kAllowTransferOptimization is copied in bulk when it fills an array. Basic values,
// engine strings, arrays, maps, sets, pairs, object references and the math and identifier types
// are described here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include "Runtime/Core/Containers/CommonStringTable.h"
#include "Runtime/Core/Containers/ConstantString.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/BitField.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace serialize_detail
{
// The C++ name of T, from the compiler's signature of this function, as a constant string.
template<typename T>
constexpr std::string_view CompilerTypeNameView()
{
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr size_t start = signature.find("T = ") + 4;
    constexpr size_t end = signature.find_first_of(";]", start);
    return signature.substr(start, end - start);
}

template<size_t N>
struct FixedName
{
    char text[N + 1] = {};
};

template<typename T>
constexpr auto MakeCompilerTypeName()
{
    constexpr std::string_view view = CompilerTypeNameView<T>();
    FixedName<view.size()> name;
    for (size_t i = 0; i < view.size(); ++i)
        name.text[i] = view[i];
    return name;
}

template<typename T>
inline constexpr auto kCompilerTypeName = MakeCompilerTypeName<T>();

// "PPtr<Class>" from the referenced class's C++ name without its namespaces. Neither the class's
// definition nor its registration is needed, so a reference to a class this build lacks is named.
template<typename T>
constexpr auto MakeReferenceTypeName()
{
    constexpr std::string_view full = CompilerTypeNameView<T>();
    constexpr size_t scope = full.rfind("::");
    constexpr std::string_view className = scope == std::string_view::npos ? full : full.substr(scope + 2);
    constexpr std::string_view prefix = "PPtr<";
    FixedName<prefix.size() + className.size() + 1> name;
    size_t at = 0;
    for (char c : prefix)
        name.text[at++] = c;
    for (char c : className)
        name.text[at++] = c;
    name.text[at] = '>';
    return name;
}

template<typename T>
inline constexpr auto kReferenceTypeName = MakeReferenceTypeName<T>();

// A struct declares static constexpr bool kAllowTransferOptimization = true when its memory
// bytes are its stream bytes (no padding) and it holds no object reference.
template<typename T>
constexpr bool DeclaresTransferOptimization()
{
    if constexpr (requires { T::kAllowTransferOptimization; })
        return T::kAllowTransferOptimization;
    else
        return false;
}
}

template<typename T>
const char* SerializeTypeName()
{
    if constexpr (requires { T::kSerializedTypeName; })
        return T::kSerializedTypeName;
    else
        return serialize_detail::kCompilerTypeName<T>.text;
}

// Classes and structs with a member transfer function.
template<typename T, typename Enable = void>
struct SerializeTraits
{
    static const char* GetTypeString() { return SerializeTypeName<T>(); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = serialize_detail::DeclaresTransferOptimization<T>();
    static constexpr bool kMightContainObjectReference = !kAllowTransferOptimization;
    static constexpr size_t kMinimumByteSize = kAllowTransferOptimization ? sizeof(T) : 1;

    template<typename TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// ---------------------------------------------------------------------------------------------
// Basic values: one TransferBasicData of the kind. Type names that are common strings are given
// as their pointers into the common buffer, which tolerant reading compares by address.

template<typename T>
struct BasicSerializeTraits
{
    static constexpr bool kIsBasicType = true;
    static constexpr bool kAllowTransferOptimization = !std::is_same_v<T, bool>;
    static constexpr bool kMightContainObjectReference = false;
    static constexpr size_t kMinimumByteSize = sizeof(T);

    template<typename TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define VZ_BASIC_SERIALIZE_TRAITS(TYPE, NAME)                                                                                                        \
    template<>                                                                                                                                       \
    struct SerializeTraits<TYPE> : BasicSerializeTraits<TYPE>                                                                                        \
    {                                                                                                                                                \
        static const char* GetTypeString() { return NAME; }                                                                                          \
    };

VZ_BASIC_SERIALIZE_TRAITS(bool, kCommonString.Bool)
VZ_BASIC_SERIALIZE_TRAITS(char, kCommonString.Char)
VZ_BASIC_SERIALIZE_TRAITS(signed char, kCommonString.SInt8)
VZ_BASIC_SERIALIZE_TRAITS(unsigned char, kCommonString.UInt8)
VZ_BASIC_SERIALIZE_TRAITS(short, kCommonString.SInt16)
VZ_BASIC_SERIALIZE_TRAITS(unsigned short, kCommonString.UInt16)
VZ_BASIC_SERIALIZE_TRAITS(int, kCommonString.Int)
VZ_BASIC_SERIALIZE_TRAITS(unsigned int, kCommonString.unsigned_int)
VZ_BASIC_SERIALIZE_TRAITS(long, kCommonString.SInt64)
VZ_BASIC_SERIALIZE_TRAITS(unsigned long, kCommonString.UInt64)
VZ_BASIC_SERIALIZE_TRAITS(long long, kCommonString.SInt64)
VZ_BASIC_SERIALIZE_TRAITS(unsigned long long, kCommonString.UInt64)
VZ_BASIC_SERIALIZE_TRAITS(float, kCommonString.Float)
VZ_BASIC_SERIALIZE_TRAITS(double, kCommonString.Double)
#undef VZ_BASIC_SERIALIZE_TRAITS

// Enumerations are stored as their underlying integer.
template<typename T>
struct SerializeTraits<T, std::enable_if_t<std::is_enum_v<T>>> : BasicSerializeTraits<T>
{
    static const char* GetTypeString() { return SerializeTraits<std::underlying_type_t<T>>::GetTypeString(); }
};

// ---------------------------------------------------------------------------------------------
// Containers: an int32 count, then the elements ("Array" with "size" and one "data" node).

namespace serialize_detail
{
template<typename Element>
struct ArrayTraitsBase
{
    typedef Element value_type;
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainObjectReference = SerializeTraits<Element>::kMightContainObjectReference;
    static constexpr size_t kMinimumByteSize = 4;
};
}

// How the transfer kinds size, fill and walk a resizable array container.
template<typename Container>
struct SerializeContainer;

template<typename T, size_t A>
struct SerializeContainer<dynamic_array<T, A>>
{
    typedef T value_type;
    static void ResizeForRead(dynamic_array<T, A>& data, size_t count)
    {
        // Elements read in bulk are overwritten in full (with zeros when the data ends early).
        if constexpr (SerializeTraits<T>::kAllowTransferOptimization)
            data.resize_uninitialized(count);
        else
            data.resize_initialized(count);
    }
    // Tolerant reading fills only the elements it finds: new elements start as zero.
    static void ResizeZeroed(dynamic_array<T, A>& data, size_t count) { data.resize_initialized(count); }
    static T* Data(dynamic_array<T, A>& data) { return data.data(); }
    static const T* ConstData(const dynamic_array<T, A>& data) { return data.data(); }
};

template<typename T, typename Allocator>
struct SerializeContainer<std::vector<T, Allocator>>
{
    typedef T value_type;
    static void ResizeForRead(std::vector<T, Allocator>& data, size_t count) { data.resize(count); }
    static void ResizeZeroed(std::vector<T, Allocator>& data, size_t count) { data.resize(count); }
    static T* Data(std::vector<T, Allocator>& data) { return data.data(); }
    static const T* ConstData(const std::vector<T, Allocator>& data) { return data.data(); }
};

template<>
struct SerializeContainer<core::string>
{
    typedef char value_type;
    static void ResizeForRead(core::string& data, size_t count) { data.resize(count); }
    static void ResizeZeroed(core::string& data, size_t count)
    {
        const size_t kept = data.size() < count ? data.size() : count;
        data.resize(count);
        if (count > kept)
            memset(data.begin() + kept, 0, count - kept);
    }
    static char* Data(core::string& data) { return data.begin(); }
    static const char* ConstData(const core::string& data) { return data.data(); }
};

template<typename T, size_t A>
struct SerializeTraits<dynamic_array<T, A>> : serialize_detail::ArrayTraitsBase<T>
{
    static const char* GetTypeString() { return kCommonString.vector; }
    template<typename TransferFunction>
    static void Transfer(dynamic_array<T, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template<typename T, typename Allocator>
struct SerializeTraits<std::vector<T, Allocator>> : serialize_detail::ArrayTraitsBase<T>
{
    static const char* GetTypeString() { return kCommonString.vector; }
    template<typename TransferFunction>
    static void Transfer(std::vector<T, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

// Engine strings: the characters as an array of "char" (its "Array" node carries meta flag 0x1),
// aligned to 4 afterwards.
template<>
struct SerializeTraits<core::string> : serialize_detail::ArrayTraitsBase<char>
{
    static const char* GetTypeString() { return kCommonString.string; }
    template<typename TransferFunction>
    static void Transfer(core::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kMetaInternalNode);
        transfer.Align();
    }
};

// Runs transferText over an engine-string copy of an immutable string; a read text is stored
// under the transfer's memory label.
template<typename TransferFunction, typename TransferText>
void TransferConstantStringAsText(ConstantString& data, TransferFunction& transfer, TransferText transferText)
{
    core::string text(kMemTempAlloc);
    if (!transfer.IsReading() && data.c_str() != nullptr)
        text.assign(data.c_str());
    transferText(text);
    if (transfer.IsReading())
        data.assign(text.c_str(), text.size(), transfer.GetMemoryLabel());
}

// Object names and other immutable strings: stored as engine strings.
template<>
struct SerializeTraits<ConstantString> : serialize_detail::ArrayTraitsBase<char>
{
    static const char* GetTypeString() { return kCommonString.string; }
    template<typename TransferFunction>
    static void Transfer(ConstantString& data, TransferFunction& transfer)
    {
        TransferConstantStringAsText(data, transfer, [&](core::string& text) { SerializeTraits<core::string>::Transfer(text, transfer); });
    }
};

// Maps and sets: an int32 count, then each entry ("pair" of "first" and "second" for maps).
// Entries are read one by one and inserted.
template<typename Container>
struct SerializeAssociative;

template<typename K, typename V, typename C, typename A>
struct SerializeAssociative<std::map<K, V, C, A>>
{
    typedef std::pair<K, V> value_type;
};

// A multimap is stored as a "map"; entries are inserted in stored order, after any entries with the same key.
template<typename K, typename V, typename C, typename A>
struct SerializeAssociative<std::multimap<K, V, C, A>>
{
    typedef std::pair<K, V> value_type;
};

template<typename K, typename C, typename A>
struct SerializeAssociative<std::set<K, C, A>>
{
    typedef K value_type;
};

template<typename K, typename V, typename C, typename A>
struct SerializeTraits<std::map<K, V, C, A>> : serialize_detail::ArrayTraitsBase<std::pair<K, V>>
{
    static const char* GetTypeString() { return kCommonString.map; }
    template<typename TransferFunction>
    static void Transfer(std::map<K, V, C, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template<typename K, typename V, typename C, typename A>
struct SerializeTraits<std::multimap<K, V, C, A>> : serialize_detail::ArrayTraitsBase<std::pair<K, V>>
{
    static const char* GetTypeString() { return kCommonString.map; }
    template<typename TransferFunction>
    static void Transfer(std::multimap<K, V, C, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template<typename K, typename C, typename A>
struct SerializeTraits<std::set<K, C, A>> : serialize_detail::ArrayTraitsBase<K>
{
    static const char* GetTypeString() { return kCommonString.set; }
    template<typename TransferFunction>
    static void Transfer(std::set<K, C, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template<typename A, typename B>
struct SerializeTraits<std::pair<A, B>>
{
    static const char* GetTypeString() { return kCommonString.pair; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainObjectReference =
        SerializeTraits<A>::kMightContainObjectReference || SerializeTraits<B>::kMightContainObjectReference;
    static constexpr size_t kMinimumByteSize = SerializeTraits<A>::kMinimumByteSize + SerializeTraits<B>::kMinimumByteSize;

    template<typename TransferFunction>
    static void Transfer(std::pair<A, B>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// ---------------------------------------------------------------------------------------------
// Object references: "m_FileID" int and "m_PathID" SInt64, 12 bytes, named "PPtr<Class>" in type
// trees whether or not the class is defined or registered. The remapping pass hands them to its
// functor. The object model defines both classes: a unit that transfers references includes
// Runtime/BaseClasses/PPtr.h, and these bodies are instantiated there.

class Object;
template<typename T>
class PPtr;

template<typename T>
struct SerializeTraits<PPtr<T>>
{
    static const char* GetTypeString() { return serialize_detail::kReferenceTypeName<T>.text; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainObjectReference = true;
    static constexpr size_t kMinimumByteSize = 12;

    template<typename TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// A reference held as a pointer to the object: stored like a PPtr; reading resolves the ID.
template<typename T>
struct SerializeTraits<T*, std::enable_if_t<std::is_base_of_v<Object, T>>>
{
    static const char* GetTypeString() { return serialize_detail::kReferenceTypeName<T>.text; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainObjectReference = true;
    static constexpr size_t kMinimumByteSize = 12;

    template<typename TransferFunction>
    static void Transfer(T*& data, TransferFunction& transfer)
    {
        PPtr<T> reference(data);
        reference.Transfer(transfer);
        if (transfer.IsReading())
            data = reference.GetWhileTransferring(transfer, nullptr);
    }
};

// ---------------------------------------------------------------------------------------------
// Math and identifier types. Those whose memory bytes equal their stream bytes are copied in
// bulk when they fill an array.

namespace serialize_detail
{
template<typename T>
struct PlainValueTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainObjectReference = false;
    static constexpr size_t kMinimumByteSize = sizeof(T);
};

// N float members named by names, in flow style.
template<typename T, size_t N, typename TransferFunction>
void TransferFloatComponents(T& data, float T::*const (&members)[N], const char* const* names, TransferFunction& transfer)
{
    transfer.AddMetaFlag(kMetaFlowStyle);
    for (size_t i = 0; i < N; ++i)
        transfer.Transfer(data.*members[i], names[i]);
}

inline constexpr const char* kXYZWNames[4] = {"x", "y", "z", "w"};
inline constexpr const char* kGUIDNames[4] = {"data[0]", "data[1]", "data[2]", "data[3]"};
inline constexpr const char* kHash128Names[16] = {"bytes[0]",
                                                  "bytes[1]",
                                                  "bytes[2]",
                                                  "bytes[3]",
                                                  "bytes[4]",
                                                  "bytes[5]",
                                                  "bytes[6]",
                                                  "bytes[7]",
                                                  "bytes[8]",
                                                  "bytes[9]",
                                                  "bytes[10]",
                                                  "bytes[11]",
                                                  "bytes[12]",
                                                  "bytes[13]",
                                                  "bytes[14]",
                                                  "bytes[15]"};
}

template<>
struct SerializeTraits<Vector2f> : serialize_detail::PlainValueTraits<Vector2f>
{
    static const char* GetTypeString() { return kCommonString.Vector2f; }
    template<typename TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        static constexpr float Vector2f::*kMembers[2] = {&Vector2f::x, &Vector2f::y};
        serialize_detail::TransferFloatComponents(data, kMembers, serialize_detail::kXYZWNames, transfer);
    }
};

template<>
struct SerializeTraits<Vector3f> : serialize_detail::PlainValueTraits<Vector3f>
{
    static const char* GetTypeString() { return kCommonString.Vector3f; }
    template<typename TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        static constexpr float Vector3f::*kMembers[3] = {&Vector3f::x, &Vector3f::y, &Vector3f::z};
        serialize_detail::TransferFloatComponents(data, kMembers, Vector3f::kSerializedFieldNames, transfer);
    }
};

template<>
struct SerializeTraits<Vector4f> : serialize_detail::PlainValueTraits<Vector4f>
{
    static const char* GetTypeString() { return kCommonString.Vector4f; }
    template<typename TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        static constexpr float Vector4f::*kMembers[4] = {&Vector4f::x, &Vector4f::y, &Vector4f::z, &Vector4f::w};
        serialize_detail::TransferFloatComponents(data, kMembers, serialize_detail::kXYZWNames, transfer);
    }
};

template<>
struct SerializeTraits<Quaternionf> : serialize_detail::PlainValueTraits<Quaternionf>
{
    static const char* GetTypeString() { return kCommonString.Quaternionf; }
    template<typename TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        static constexpr float Quaternionf::*kMembers[4] = {&Quaternionf::x, &Quaternionf::y, &Quaternionf::z, &Quaternionf::w};
        serialize_detail::TransferFloatComponents(data, kMembers, Quaternionf::kSerializedFieldNames, transfer);
    }
};

template<>
struct SerializeTraits<ColorRGBAf> : serialize_detail::PlainValueTraits<ColorRGBAf>
{
    static const char* GetTypeString() { return ColorRGBAf::kSerializedTypeName; }
    template<typename TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        static constexpr float ColorRGBAf::*kMembers[4] = {&ColorRGBAf::r, &ColorRGBAf::g, &ColorRGBAf::b, &ColorRGBAf::a};
        serialize_detail::TransferFloatComponents(data, kMembers, ColorRGBAf::kSerializedFieldNames, transfer);
    }
};

// The packed colour: version 2, one "unsigned int" named "rgba" (r in the low byte).
template<>
struct SerializeTraits<ColorRGBA32> : serialize_detail::PlainValueTraits<ColorRGBA32>
{
    static const char* GetTypeString() { return kCommonString.ColorRGBA; }
    template<typename TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t rgba = data.GetUInt32();
        transfer.Transfer(rgba, "rgba", kMetaInternalNode);
        if (transfer.IsReading())
            data = ColorRGBA32::FromUInt32(rgba);
    }
};

// Sixteen "float" fields "eRC", row by row (the transpose of the column-major memory order).
template<>
struct SerializeTraits<Matrix4x4f> : serialize_detail::PlainValueTraits<Matrix4x4f>
{
    static constexpr bool kAllowTransferOptimization = false;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<typename TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        for (const MatrixSerializedField& field : kMatrix4x4fSerializedFields)
            transfer.Transfer(data.m_Data[field.element], field.name);
    }
};

template<>
struct SerializeTraits<AABB> : serialize_detail::PlainValueTraits<AABB>
{
    static const char* GetTypeString() { return AABB::kSerializedTypeName; }
    template<typename TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, AABB::kSerializedFieldNames[0]);
        transfer.Transfer(data.m_Extent, AABB::kSerializedFieldNames[1]);
    }
};

// The flags as "m_Bits" ("unsigned int", meta flags 0x400001), aligned after.
template<>
struct SerializeTraits<BitField> : serialize_detail::PlainValueTraits<BitField>
{
    static constexpr int32_t kBitsMetaFlags = 0x400001;
    static const char* GetTypeString() { return "BitField"; }
    template<typename TransferFunction>
    static void Transfer(BitField& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Bits, "m_Bits", kBitsMetaFlags);
        transfer.Align();
    }
};

template<>
struct SerializeTraits<GUID> : serialize_detail::PlainValueTraits<GUID>
{
    static const char* GetTypeString() { return "GUID"; }
    template<typename TransferFunction>
    static void Transfer(GUID& data, TransferFunction& transfer)
    {
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.data[i], serialize_detail::kGUIDNames[i]);
    }
};

template<>
struct SerializeTraits<Hash128> : serialize_detail::PlainValueTraits<Hash128>
{
    static const char* GetTypeString() { return "Hash128"; }
    template<typename TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        uint8_t* bytes = data.bytes();
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], serialize_detail::kHash128Names[i]);
    }
};
