#pragma once
// How the JSON transfer kinds see the type of a field: its reader type name (the type name under
// which former field names of its members are looked up) and its transfer. A type whose JSON form
// follows its stored form runs its serialization traits; scalars and strings go to the kind's
// scalar transfers; the engine types whose JSON form differs are specialised in
// JSONEngineTypes.h.
#include <cstdint>
#include <type_traits>
#include "Runtime/Serialize/SerializeTraits.h"

template<typename T, typename Enable = void>
struct JSONTraits
{
    static const char* TypeName() { return SerializeTraits<T>::GetTypeString(); }
    template<typename TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        SerializeTraits<T>::Transfer(data, transfer);
    }
};

namespace json_detail
{
template<typename T, bool = std::is_enum_v<T>>
struct Underlying
{
    typedef T Type;
};
template<typename T>
struct Underlying<T, true>
{
    typedef std::underlying_type_t<T> Type;
};

template<size_t Size, bool Signed>
struct FixedWidthInteger;
template<>
struct FixedWidthInteger<1, true>
{
    typedef int8_t Type;
};
template<>
struct FixedWidthInteger<2, true>
{
    typedef int16_t Type;
};
template<>
struct FixedWidthInteger<4, true>
{
    typedef int32_t Type;
};
template<>
struct FixedWidthInteger<8, true>
{
    typedef int64_t Type;
};
template<>
struct FixedWidthInteger<1, false>
{
    typedef uint8_t Type;
};
template<>
struct FixedWidthInteger<2, false>
{
    typedef uint16_t Type;
};
template<>
struct FixedWidthInteger<4, false>
{
    typedef uint32_t Type;
};
template<>
struct FixedWidthInteger<8, false>
{
    typedef uint64_t Type;
};

// The type a scalar is transferred as: bool, float and double as themselves, every integer
// (char, enumerations) as the fixed-width integer of its size and signedness.
template<typename T, typename U = typename Underlying<T>::Type, bool Integer = std::is_integral_v<U> && !std::is_same_v<U, bool>>
struct ScalarOf
{
    typedef U Type;
};
template<typename T, typename U>
struct ScalarOf<T, U, true>
{
    typedef typename FixedWidthInteger<sizeof(U), std::is_signed_v<U>>::Type Type;
};
}

template<typename T>
struct JSONTraits<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>>
{
    typedef typename json_detail::ScalarOf<T>::Type Scalar;
    static const char* TypeName() { return SerializeTraits<Scalar>::GetTypeString(); }
    template<typename TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferScalar(reinterpret_cast<Scalar&>(data));
    }
};

// Engine strings are JSON strings.
template<>
struct JSONTraits<core::string>
{
    static const char* TypeName() { return kCommonString.string; }
    template<typename TransferFunction>
    static void Transfer(core::string& data, TransferFunction& transfer)
    {
        transfer.TransferString(data);
    }
};

// Object names and other immutable strings are JSON strings too.
template<>
struct JSONTraits<ConstantString>
{
    static const char* TypeName() { return kCommonString.string; }
    template<typename TransferFunction>
    static void Transfer(ConstantString& data, TransferFunction& transfer)
    {
        TransferConstantStringAsText(data, transfer, [&](core::string& text) { transfer.TransferString(text); });
    }
};
