#pragma once
// Typed formatting with placeholders "{index,alignment:format}". Every argument is passed by
// address together with a formatter chosen for its type at compile time, so a format string
// never decides how an argument's bytes are read.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include "Runtime/Core/Containers/String.h"

// Bounds of what a format text may ask for: a placeholder whose alignment or precision lies
// beyond them has that part ignored (no padding; plain decimal) and an error is logged.
constexpr int32_t kMaxFormatAlignment = 1024;
constexpr int32_t kMaxFormatPrecision = 1024;

// An argument that a placeholder may also address by name ("{name}").
// The name comes first: the expansion reads it through the argument's address.
template<typename T>
struct FormatNamedArgument
{
    const char* name;
    const T* value;
};

template<typename T>
FormatNamedArgument<T> FormatNamed(const char* name, const T& value)
{
    return FormatNamedArgument<T>{name, &value};
}

namespace format_detail
{
// Appends the argument's text to output; argument is the address of the argument pointer.
typedef void (*FormatterFunction)(core::string& output, core::string_ref formatCode, const void* const* argument);

struct FormatArgumentType
{
    FormatterFunction formatter;
    const void* typeDescriptor;
};

// Per combination of argument types. Bit i of namedMask: argument i is a FormatNamedArgument.
template<size_t Count>
struct FormatArgumentTypeTable
{
    int32_t count;
    uint32_t namedMask;
    FormatArgumentType entries[Count > 0 ? Count : 1];
};

// The pack: the type table, then one pointer per argument.
template<size_t Count>
struct FormatArgumentPack
{
    const void* typeTable;
    const void* arguments[Count > 0 ? Count : 1];
};

void FormatInt32(core::string& output, core::string_ref formatCode, const void* const* argument);
void FormatUInt64(core::string& output, core::string_ref formatCode, const void* const* argument);
void FormatStringRef(core::string& output, core::string_ref formatCode, const void* const* argument);
void FormatEngineString(core::string& output, core::string_ref formatCode, const void* const* argument);
void FormatCString(core::string& output, core::string_ref formatCode, const void* const* argument);
void FormatCharArray(core::string& output, core::string_ref formatCode, const void* const* argument);

// Identifies the argument type of a table entry.
template<typename T>
struct TypeDescriptor
{
    static constexpr char tag = 0;
};

template<typename T>
struct Formatter;
template<>
struct Formatter<int32_t>
{
    static constexpr FormatterFunction function = FormatInt32;
};
template<>
struct Formatter<uint64_t>
{
    static constexpr FormatterFunction function = FormatUInt64;
};
template<>
struct Formatter<core::string_ref>
{
    static constexpr FormatterFunction function = FormatStringRef;
};
template<>
struct Formatter<core::string>
{
    static constexpr FormatterFunction function = FormatEngineString;
};
template<>
struct Formatter<const char*>
{
    static constexpr FormatterFunction function = FormatCString;
};
template<>
struct Formatter<char*>
{
    static constexpr FormatterFunction function = FormatCString;
};
template<size_t N>
struct Formatter<char[N]>
{
    static constexpr FormatterFunction function = FormatCharArray;
};
template<typename T>
struct Formatter<FormatNamedArgument<T>>
{
    static void Format(core::string& output, core::string_ref formatCode, const void* const* argument)
    {
        const void* value = static_cast<const FormatNamedArgument<T>*>(*argument)->value;
        Formatter<T>::function(output, formatCode, &value);
    }
    static constexpr FormatterFunction function = Format;
};

template<typename T>
struct IsNamed : std::false_type
{
};
template<typename T>
struct IsNamed<FormatNamedArgument<T>> : std::true_type
{
};

template<typename... Args>
struct TypeTableFor
{
    static constexpr uint32_t NamedMask()
    {
        uint32_t mask = 0;
        uint32_t bit = 1;
        ((mask |= IsNamed<std::remove_cv_t<Args>>::value ? bit : 0u, bit <<= 1), ...);
        return mask;
    }

    static constexpr FormatArgumentTypeTable<sizeof...(Args)> table = {
        int32_t(sizeof...(Args)),
        NamedMask(),
        {FormatArgumentType{Formatter<std::remove_cv_t<Args>>::function, &TypeDescriptor<std::remove_cv_t<Args>>::tag}...},
    };
};

// What the expansion reads of a pack and its table.
struct FormatArgumentList
{
    int32_t count;
    uint32_t namedMask;
    const FormatArgumentType* types;
    const void* const* arguments;
};

void ExpandFormat(core::string& output, core::string_ref format, const FormatArgumentList& list);
}

// Appends the expansion of format to output.
template<typename... Args>
void FormatStringTo(core::string& output, core::string_ref format, const Args&... arguments)
{
    static_assert(sizeof...(Args) <= 32, "at most 32 arguments");
    constexpr const auto& table = format_detail::TypeTableFor<Args...>::table;
    const format_detail::FormatArgumentPack<sizeof...(Args)> pack = {
        &table,
        {static_cast<const void*>(&arguments)...},
    };
    const format_detail::FormatArgumentList list = {table.count, table.namedMask, table.entries, pack.arguments};
    format_detail::ExpandFormat(output, format, list);
}

// The expansion of format as a new string (label "TempAlloc").
template<typename... Args>
core::string FormatString(core::string_ref format, const Args&... arguments)
{
    core::string output(kMemTempAlloc);
    FormatStringTo(output, format, arguments...);
    return output;
}
