// The scripting API over the embedded managed runtime: strings, classes, methods, fields,
// types, objects, arrays and custom attributes, and the text extraction of managed exceptions.
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <atomic>
#include <cstring>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/row-indexes.h>
#include "Runtime/ScriptingBackend/Va2Rud/MetadataConstants.h"
#include <mono/utils/mono-error.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/Utilities/TextUtil.h"

namespace
{
// Strings, objects, arrays and reflection objects are created in the domain answered here. A
// thread with no current domain falls back to the root domain rather than handing null to the
// runtime.
MonoDomain* CurrentDomain()
{
    MonoDomain* domain = mono_domain_get();
    return domain != nullptr ? domain : mono_get_root_domain();
}

// Strings of up to this many UTF-16 units convert through a stack buffer.
constexpr int32_t kStackConversionUnits = 499;
// UTF-8 texts of up to this many bytes convert to UTF-16 through a stack buffer.
constexpr size_t kStackConversionBytes = 1024;

// TypeOrMethodDef coded index of the generic-parameter owner column.
constexpr uint32_t kOwnerTagTypeDef = 0;
// The owner column packs a row number and this tag into one value, with the tag in the lowest bit.
// Type 5 is stored as 10 and method 5 as 11, so the two never collide.
constexpr uint32_t kOwnerTagMethodDef = 1;
// The top byte of a metadata token names its table, and the lower three bytes give the row in it.
constexpr uint32_t kTokenTableTypeDef = 0x02;
constexpr uint32_t kTokenTableMethodDef = 0x06;

// Whether a type or method definition of the image owns generic parameters: the
// generic-parameter table is sorted by its owner column.
bool OwnsGenericParameters(MonoImage* image, uint32_t token, uint32_t table, uint32_t tag)
{
    // A token from another table is refused here, because its row number would otherwise be looked
    // up as if it belonged to the expected table.
    if (image == nullptr || (token >> 24) != table)
        return false;
    // Builds the search key in the column's own encoding: method token 0x06000005 has row 5, which
    // becomes (5 << 1) | 1 = 11.
    const uint32_t owner = ((token & 0x00FFFFFFu) << 1) | tag;
    const MonoTableInfo* parameters = mono_image_get_table_info(image, MONO_TABLE_GENERICPARAM);
    int lo = 0;
    // An absent table counts as having no rows, so the search ends at once with false.
    int hi = parameters != nullptr ? mono_table_info_get_rows(parameters) : 0;
    // Binary search over the half-open range lo to hi. An owner with several generic parameters
    // fills several adjacent rows, and hitting any one of them is enough.
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const uint32_t value = mono_metadata_decode_row_col(parameters, mid, MONO_GENERICPARAM_OWNER);
        if (value == owner)
            return true;
        if (value < owner)
            lo = mid + 1;
        else
            hi = mid;
    }
    return false;
}

// True for a method that declares type parameters of its own. A plain method inside a generic
// class answers false, since there the parameters belong to the type's row.
bool IsGenericMethodDefinition(MonoMethod* method)
{
    return OwnsGenericParameters(
        mono_class_get_image(mono_method_get_class(method)), mono_method_get_token(method), kTokenTableMethodDef, kOwnerTagMethodDef);
}

bool IsStaticMethod(MonoMethod* method)
{
    uint32_t implementationFlags = 0;
    return (mono_method_get_flags(method, &implementationFlags) & kMethodAttributeStatic) != 0;
}

// A by-reference type and its plain form resolve to the same class, so ref int and int would look
// equal without the separate by-reference comparison.
bool SameParameterType(MonoType* a, MonoType* b)
{
    return mono_type_is_byref(a) == mono_type_is_byref(b) && mono_class_from_mono_type(a) == mono_class_from_mono_type(b);
}

// A count of -1 accepts any parameter list, and the types are then ignored. Otherwise the count
// must agree exactly, and the types are compared in order only when an array is given, which must
// hold at least that many entries.
bool MatchesParameters(MonoMethodSignature* signature, int32_t count, const ScriptingTypePtr* types)
{
    if (count == -1)
        return true;
    if (static_cast<int32_t>(mono_signature_get_param_count(signature)) != count)
        return false;
    if (types == nullptr || count <= 0)
        return true;
    // The runtime hands out parameters through an opaque iterator that has to start as null and
    // advances by one on each call.
    void* iterator = nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        if (parameter == nullptr || !SameParameterType(parameter, types[i]))
            return false;
    }
    return true;
}

// Flags combine as conditions that must all hold, so asking for instance-only and static-only
// together rejects every method. With none of the three flags set, the method's attributes are not
// read at all.
bool PassesFilter(MonoMethod* method, MonoMethodSignature* signature, int32_t flags)
{
    if ((flags & (kScriptingMethodInstanceOnly | kScriptingMethodStaticOnly | kScriptingMethodNoParameters)) == 0)
        return true;
    const bool isStatic = IsStaticMethod(method);
    if ((flags & kScriptingMethodStaticOnly) && !isStatic)
        return false;
    if ((flags & kScriptingMethodInstanceOnly) && isStatic)
        return false;
    if ((flags & kScriptingMethodNoParameters) && mono_signature_get_param_count(signature) != 0)
        return false;
    return true;
}

// Answers the bytes a value of the type takes when stored in a field or passed by value:
// references and pointers count as 8, void as 0. By-reference types and codes not listed, such as
// open generic parameters, answer -1, so callers must test for a negative size.
int32_t ValueSizeOfType(MonoType* type)
{
    if (mono_type_is_byref(type))
        return -1;
    switch (mono_type_get_type(type))
    {
        case MONO_TYPE_VOID: return 0;
        case MONO_TYPE_BOOLEAN:
        case MONO_TYPE_I1:
        case MONO_TYPE_U1: return 1;
        case MONO_TYPE_CHAR:
        case MONO_TYPE_I2:
        case MONO_TYPE_U2: return 2;
        case MONO_TYPE_I4:
        case MONO_TYPE_U4:
        case MONO_TYPE_R4: return 4;
        case MONO_TYPE_I8:
        case MONO_TYPE_U8:
        case MONO_TYPE_R8:
        case MONO_TYPE_I:
        case MONO_TYPE_U:
        case MONO_TYPE_PTR:
        case MONO_TYPE_FNPTR:
        case MONO_TYPE_CLASS:
        case MONO_TYPE_STRING:
        case MONO_TYPE_OBJECT:
        case MONO_TYPE_SZARRAY:
        case MONO_TYPE_ARRAY: return 8;
        case MONO_TYPE_VALUETYPE:
        // Both codes cover more than one case. An enum takes the size of its underlying type, so
        // one based on byte answers 1. A generic instance may be a class, which is stored as an
        // 8-byte reference.
        case MONO_TYPE_GENERICINST:
        {
            MonoClass* klass = mono_class_from_mono_type(type);
            if (mono_class_is_enum(klass))
                return ValueSizeOfType(mono_class_enum_basetype(klass));
            if (!mono_class_is_valuetype(klass))
                return 8;
            // The runtime's instance size describes the boxed form. Taking off the object header
            // leaves the bare value: a struct of three floats answers 12.
            return mono_class_instance_size(klass) - static_cast<int32_t>(kScriptingObjectHeaderSize);
        }
        default: return -1;
    }
}

// Engine-owned user data of managed classes.
hash_map<ScriptingClassPtr, const void*>& ClassUserData()
{
    static hash_map<ScriptingClassPtr, const void*> table(kMemScriptingNativeRuntime);
    return table;
}

// A short text is converted on the stack and copied into the string; a longer one is measured
// first and converted straight into the string's characters.
ScriptingStringPtr NewStringFromUTF8(const char* utf8, size_t byteCount)
{
    MonoString* result;
    bool valid = true;
    if (byteCount <= kStackConversionBytes)
    {
        valid = IsValidUTF8(utf8, byteCount);
        // One unit per byte is enough for well-formed text: ASCII gives one unit per byte, and a
        // four-byte sequence gives only two units. 1024 ASCII bytes fill the buffer exactly.
        uint16_t units[kStackConversionBytes];
        const size_t count = byteCount != 0 ? ConvertUTF8toUTF16(utf8, byteCount, units) : 0;
        result = mono_string_new_utf16(CurrentDomain(), units, static_cast<int32_t>(count));
    }
    else
    {
        // The measuring call is handed the validity flag, so this branch has no separate pass
        // through IsValidUTF8. Its count must agree with what the conversion below writes, because
        // the managed string is allocated at exactly that length.
        const size_t count = MeasureUTF8AsUTF16(utf8, byteCount, valid);
        result = mono_string_new_size(CurrentDomain(), static_cast<int32_t>(count));
        if (result != nullptr)
            ConvertUTF8toUTF16(utf8, byteCount, reinterpret_cast<uint16_t*>(mono_string_chars(result)));
    }
    // Invalid input is reported but does not stop the creation; the caller still gets the string.
    if (!valid)
        ErrorString("A managed string was created from text that is not valid UTF-8; the invalid bytes became U+FFFD.");
    return reinterpret_cast<ScriptingStringPtr>(result);
}
}

// Pairs the runtime's attribute data with the element it came from, because constructing the
// attributes later needs the owner's reflection object. WrapAttributes creates it and
// ScriptingCustomAttrsFree releases it together with the data it holds.
struct ScriptingCustomAttrInfo
{
    MonoCustomAttrInfo* attributes;
    MonoClass* ownerClass;      // set for class attributes, and the declaring class of a field's
    MonoMethod* ownerMethod;    // set for method attributes
    MonoClassField* ownerField; // set for field attributes
};

// ---- Strings -------------------------------------------------------------------------------

core::string ScriptingStringToCoreString(ScriptingStringPtr string)
{
    // Null must be caught here, since the length and character accessors read straight from the
    // object's memory. A null string becomes an empty one.
    if (string == nullptr)
        return core::string(kMemString);
    const int32_t length = ScriptingStringLength(string);
    const uint16_t* chars = ScriptingStringChars(string);
    if (length <= kStackConversionUnits)
    {
        // Four bytes per unit is more than the encoder can need: 499 units of three bytes each
        // take 1497 of the 1996 bytes. A surrogate pair uses four bytes for two units.
        char buffer[4 * kStackConversionUnits];
        const size_t bytes = ConvertUTF16toUTF8(chars, static_cast<size_t>(length), buffer);
        return core::string(buffer, bytes, kMemString);
    }
    // A longer text is measured first and converted straight into the string's characters.
    core::string result(kMemString);
    // The size has to be set before converting, as the encoder writes through a raw pointer and
    // does not grow the string.
    result.resize(MeasureUTF16AsUTF8(chars, static_cast<size_t>(length)));
    ConvertUTF16toUTF8(chars, static_cast<size_t>(length), result.begin());
    return result;
}

// Takes the address of a reference, as passed for by-reference string arguments. Both a null
// address and a null string at that address give an empty text.
core::string ScriptingStringToCoreStringFromRef(const ScriptingStringPtr* string)
{
    return ScriptingStringToCoreString(string != nullptr ? *string : nullptr);
}

// Null text yields an empty managed string, not a null reference. The text must be
// zero-terminated, since its length is found by scanning.
ScriptingStringPtr ScriptingStringNew(const char* utf8)
{
    return NewStringFromUTF8(utf8 != nullptr ? utf8 : "", utf8 != nullptr ? strlen(utf8) : 0);
}

// Takes the length from the caller, so the text needs no terminator and may contain zero bytes.
// With null text the length is ignored and the result is empty.
ScriptingStringPtr ScriptingStringNewWithLength(const char* utf8, size_t byteCount)
{
    return NewStringFromUTF8(utf8 != nullptr ? utf8 : "", utf8 != nullptr ? byteCount : 0);
}

// Answers an address inside the managed string, not a copy. It is of use only while the string
// stays alive, and the string must not be null.
const uint16_t* ScriptingStringChars(ScriptingStringPtr string)
{
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(string) + kScriptingStringCharsOffset);
}

// Reads the length field directly, in UTF-16 units: a character outside the basic plane counts as
// two. The string must not be null.
int32_t ScriptingStringLength(ScriptingStringPtr string)
{
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(string) + kScriptingStringLengthOffset);
}

// ---- Classes -------------------------------------------------------------------------------

const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return mono_class_get_name(klass);
}

const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return mono_class_get_namespace(klass);
}

const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    return mono_image_get_name(mono_class_get_image(klass));
}

ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return mono_class_get_parent(klass);
}

ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass)
{
    return mono_class_get_nesting_type(klass);
}

ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return mono_class_get_image(klass);
}

// The last argument decides whether implemented interfaces count as bases. Here they do; in the
// NoInterfaces variant below only the chain of parent classes is followed.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return mono_class_is_subclass_of(klass, base, true);
}

bool ScriptingClassIsSubclassOfNoInterfaces(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return mono_class_is_subclass_of(klass, base, false);
}

bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return mono_class_is_valuetype(klass);
}

bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return mono_class_is_enum(klass);
}

// An open generic parameter such as T is treated as an interface too, because it has no concrete
// class that could be instantiated.
bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return (mono_class_get_flags(klass) & kScriptingTypeInterface) != 0 || mono_type_is_generic_parameter(mono_class_get_type(klass));
}

bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return (mono_class_get_flags(klass) & kScriptingTypeAbstract) != 0;
}

// An inflated class such as List<int> carries the same type token as its definition List<T>, so
// the table lookup alone would call both generic. The first test leaves only the definition.
bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    return !ScriptingClassIsInflated(klass) &&
           OwnsGenericParameters(mono_class_get_image(klass), mono_class_get_type_token(klass), kTokenTableTypeDef, kOwnerTagTypeDef);
}

bool ScriptingClassIsInflated(ScriptingClassPtr klass)
{
    return mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST;
}

uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return mono_class_get_flags(klass);
}

// Includes the object header, even for value types. ScriptingClassValueSize gives the size without
// it.
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return mono_class_instance_size(klass);
}

// Gives the stride of an array whose elements are of this class: the size of a reference for
// classes, and the unboxed size for value types.
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass)
{
    return mono_class_array_element_size(klass);
}

int32_t ScriptingClassValueSize(ScriptingClassPtr klass)
{
    return ValueSizeOfType(mono_class_get_type(klass));
}

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace, name);
}

ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
        return nullptr;
    return mono_class_from_mono_type(mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(systemType)));
}

ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return mono_class_from_mono_type(type);
}

// Strips one array level only: int[] gives int, while int[][] gives int[]. Types that are not
// arrays give their own class.
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type)
{
    MonoClass* klass = mono_class_from_mono_type(type);
    const int code = mono_type_get_type(type);
    if (code == MONO_TYPE_SZARRAY || code == MONO_TYPE_ARRAY)
        return mono_class_get_element_class(klass);
    return klass;
}

ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    return mono_class_get_type(klass);
}

ScriptingObjectPtr ScriptingClassGetSystemTypeObject(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    return reinterpret_cast<ScriptingObjectPtr>(mono_type_get_object(CurrentDomain(), mono_class_get_type(klass)));
}

ScriptingTypePtr ScriptingClassEnumBaseType(ScriptingClassPtr klass)
{
    return mono_class_enum_basetype(klass);
}

// Looks through the fields the class itself declares, static ones included, and compares names
// exactly. Inherited fields are not found, so a caller that wants them must walk the parents
// itself.
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if (strcmp(mono_field_get_name(field), name) == 0)
            return field;
    }
    return nullptr;
}

// Appends to the list without clearing it, so results of several classes can be gathered by
// repeated calls. The two functions below do the same.
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& fields)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        fields.push_back(field);
}

void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& nested)
{
    void* iterator = nullptr;
    while (MonoClass* inner = mono_class_get_nested_types(klass, &iterator))
        nested.push_back(inner);
}

void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& methods)
{
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        methods.push_back(method);
}

// Steps through the declared methods one per call. The caller's iterator must be null before the
// first call and be left alone in between; a null result marks the end.
ScriptingMethodPtr ScriptingClassIterateMethods(ScriptingClassPtr klass, void** iterator)
{
    return mono_class_get_methods(klass, iterator);
}

ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int32_t parameterCount)
{
    return ScriptingClassFindMethodFiltered(klass, name, parameterCount, 0, nullptr);
}

// Searches from the class up through its parents and returns the first method that meets all
// conditions, so an override or hiding method in a derived class wins over the base version. Null
// means nothing matched.
ScriptingMethodPtr ScriptingClassFindMethodFiltered(ScriptingClassPtr klass, const char* name, int32_t parameterCount, int32_t flags,
                                                    const ScriptingTypePtr* parameterTypes)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            if (strcmp(mono_method_get_name(method), name) != 0)
                continue;
            // The signature may fail to load, for instance when a parameter's type cannot be
            // resolved. Such a method is passed over and the search continues.
            MonoMethodSignature* signature = mono_method_signature(method);
            if (signature == nullptr || !MatchesParameters(signature, parameterCount, parameterTypes))
                continue;
            // An open generic method cannot be invoked before its type arguments are supplied, so
            // it is skipped even when name and parameters match.
            if (IsGenericMethodDefinition(method))
                continue;
            if (PassesFilter(method, signature, flags))
                return method;
        }
        if (flags & kScriptingMethodNoBaseClasses)
            return nullptr;
        // Exact parameter types apply to the starting class alone. From the first parent on, the
        // name, the count and the flags decide.
        parameterTypes = nullptr;
    }
    return nullptr;
}

// Reads attribute data from metadata and does not construct the attributes. The data belongs to
// this function once fetched, so it is freed before returning. The method and field versions
// follow the same pattern.
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass);
    mono_custom_attrs_free(attributes);
    return has;
}

// Setting a class again replaces its earlier entry.
void ScriptingClassSetUserData(ScriptingClassPtr klass, const void* classType)
{
    ClassUserData()[klass] = classType;
}

const void* ScriptingClassGetUserData(ScriptingClassPtr klass)
{
    // Looked up with find rather than the index operator, so asking about an unknown class does
    // not add an empty entry to the table.
    const hash_map<ScriptingClassPtr, const void*>& table = ClassUserData();
    auto found = table.find(klass);
    return found != table.end() ? found->second : nullptr;
}

// Rank 1 gives the class of T[], rank 2 that of T[,].
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int32_t rank)
{
    return mono_array_class_get(elementClass, static_cast<uint32_t>(rank));
}

// ---- Methods, fields and types ---------------------------------------------------------------

const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return mono_method_get_name(method);
}

// Answers 0 also when the signature cannot be loaded, so a zero does not prove that the method
// takes no parameters.
int32_t ScriptingMethodGetParamCount(ScriptingMethodPtr method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr ? static_cast<int32_t>(mono_signature_get_param_count(signature)) : 0;
}

// The runtime offers only forward iteration, so reaching index 2 takes three steps. An index past
// the last parameter ends the walk early with null, as does a negative one at the start.
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int32_t index)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr || index < 0)
        return nullptr;
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int32_t i = 0; i <= index; ++i)
    {
        type = mono_signature_get_params(signature, &iterator);
        if (type == nullptr)
            return nullptr;
    }
    return type;
}

ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
}

ScriptingClassPtr ScriptingMethodGetDeclaringClass(ScriptingMethodPtr method)
{
    return mono_method_get_class(method);
}

bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return !IsStaticMethod(method);
}

bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass);
    mono_custom_attrs_free(attributes);
    return has;
}

const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return mono_field_get_name(field);
}

uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return mono_field_get_flags(field);
}

ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return mono_field_get_parent(field);
}

ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return mono_field_get_type(field);
}

// The offset counts from the start of the object, header included, and this also holds for fields
// of value types. For unboxed data the header size has to be taken off.
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return static_cast<int32_t>(mono_field_get_offset(field));
}

bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr declaringClass, ScriptingClassPtr attributeClass)
{
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(declaringClass, field);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass);
    mono_custom_attrs_free(attributes);
    return has;
}

int32_t ScriptingTypeGetTypeCode(ScriptingTypePtr type)
{
    return mono_type_get_type(type);
}

bool ScriptingTypeIsByRef(ScriptingTypePtr type)
{
    return mono_type_is_byref(type);
}

bool ScriptingTypeIsOutParameter(ScriptingMethodPtr method, int32_t parameterIndex)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    // The index is checked against the count first, because the out query at the end takes the
    // index as given.
    if (signature == nullptr || parameterIndex < 0 || parameterIndex >= static_cast<int32_t>(mono_signature_get_param_count(signature)))
        return false;
    // Both conditions matter: a ref parameter is by reference but not out, while a plain array
    // marked with the Out attribute carries the flag without being by reference.
    return ScriptingTypeIsByRef(ScriptingMethodGetParamType(method, parameterIndex)) && mono_signature_param_is_out(signature, parameterIndex);
}

// The name is allocated by the runtime and belongs to the caller, who must hand it to
// ScriptingFree; another allocator's free would not match.
char* ScriptingTypeGetName(ScriptingTypePtr type)
{
    return mono_type_get_name(type);
}

void ScriptingFree(void* memory)
{
    mono_free(memory);
}

// ---- Objects and arrays ---------------------------------------------------------------------

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    return mono_object_new(CurrentDomain(), klass);
}

// The object is returned even when its constructor threw, so success has to be judged by the
// exception slot, not by the result. That slot is written on every call, with null when nothing
// was thrown.
ScriptingObjectPtr ScriptingObjectNewAndConstruct(ScriptingClassPtr klass, ScriptingExceptionPtr* exception)
{
    MonoObject* thrown = nullptr;
    MonoObject* object = mono_object_new(CurrentDomain(), klass);
    if (object != nullptr)
    {
        // Value types without a parameterless constructor are complete once allocated.
        MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 0);
        if (constructor != nullptr)
            mono_runtime_invoke(constructor, object, nullptr, &thrown);
    }
    if (exception != nullptr)
        *exception = reinterpret_cast<ScriptingExceptionPtr>(thrown);
    return object;
}

ScriptingObjectPtr ScriptingObjectNewIfClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}

ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return mono_object_get_class(object);
}

// Resolves a base or interface method to the implementation that the object's actual class
// provides.
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return mono_object_get_virtual_method(object, method);
}

// Follows the wrapper's native pointer and reads the ID straight from native memory at a fixed
// offset. Zero stands for a wrapper with no native object behind it.
InstanceID ScriptingObjectGetInstanceID(ScriptingObjectPtr object)
{
    const char* native = ScriptingObjectGetCachedPtr<const char>(object);
    if (native == nullptr)
        return 0;
    return *reinterpret_cast<const InstanceID*>(native + kNativeObjectInstanceIDOffset);
}

namespace
{
// Counts the array allocations still to be refused. It is atomic because arrays may be created on
// several threads at once.
std::atomic<int32_t> s_FailingArrayAllocations{0};
}

void ScriptingFailNextArrayAllocationsForTests(int32_t count)
{
    // A negative count is stored as zero, so the counter never starts below zero and a call with 0
    // cancels what is pending.
    s_FailingArrayAllocations.store(count > 0 ? count : 0);
}

int32_t ScriptingPendingArrayAllocationFailuresForTests()
{
    return s_FailingArrayAllocations.load();
}

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int32_t elementSize, int32_t length)
{
    // Claims one pending failure by lowering the counter. If another thread changes it first, the
    // failed exchange reloads left and the loop tests again, so a count of 2 refuses exactly two
    // allocations. In normal operation the counter is 0 and the loop body never runs.
    for (int32_t left = s_FailingArrayAllocations.load(std::memory_order_relaxed); left > 0;)
        if (s_FailingArrayAllocations.compare_exchange_weak(left, left - 1))
            return nullptr;
    return mono_array_new(CurrentDomain(), elementClass, static_cast<uintptr_t>(length));
}

// A null array counts as empty, so callers can loop over the result without a test of their own.
int32_t ScriptingArrayGetLength(ScriptingArrayPtr array)
{
    return array != nullptr ? static_cast<int32_t>(mono_array_length(array)) : 0;
}

void ScriptingArraySetObjectElement(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr object)
{
    // Stores through the runtime's macro because the collector must be told of a new reference
    // inside an array. The macro does no bounds check, so the index must already be in range.
    mono_array_setref(array, index, object);
}

// For reference slots in managed memory. A plain assignment would hide the new reference from a
// generational collector, which could then free or move the target without updating the slot.
void ScriptingStoreReference(ScriptingObjectPtr* slot, ScriptingObjectPtr value)
{
    mono_gc_wbarrier_generic_store(slot, value);
}

// ---- Invocation -------------------------------------------------------------------------------

ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, ScriptingObjectPtr target, void* const* arguments,
                                         ScriptingExceptionPtr* exception)
{
    // Passing a place for the exception makes the runtime hand it back instead of letting it
    // unwind through native frames. This is done even if the caller gave no slot, in which case
    // the exception is dropped.
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method, target, const_cast<void**>(arguments), &thrown);
    if (exception != nullptr)
        *exception = reinterpret_cast<ScriptingExceptionPtr>(thrown);
    // A result is never returned beside an exception. Null alone does not show a failure, since
    // void methods and methods returning null give it too; only the exception slot tells them
    // apart.
    return thrown != nullptr ? nullptr : result;
}

// Differs from ScriptingMethodInvoke in taking a managed object array, with value types boxed,
// instead of raw argument pointers. The rules for result and exception are the same.
ScriptingObjectPtr ScriptingMethodInvokeBoxed(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingArrayPtr arguments,
                                              ScriptingExceptionPtr* exception)
{
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke_array(method, target, arguments, &thrown);
    if (exception != nullptr)
        *exception = reinterpret_cast<ScriptingExceptionPtr>(thrown);
    return thrown != nullptr ? nullptr : result;
}

// Copies as many bytes as the class's value size from the given address into a new object, so the
// source may go away afterwards.
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, const void* value)
{
    return mono_value_box(CurrentDomain(), klass, const_cast<void*>(value));
}

ScriptingClassPtr ScriptingGetCorlibClass(const char* nameSpace, const char* name)
{
    return mono_class_from_name(mono_get_corlib(), nameSpace, name);
}

// ---- Custom attributes ----------------------------------------------------------------------

namespace
{
// An element without attributes gives null and no wrapper is allocated. The functions below accept
// that null and treat it as an empty set.
ScriptingCustomAttrInfo* WrapAttributes(MonoCustomAttrInfo* attributes, MonoClass* ownerClass, MonoMethod* ownerMethod,
                                        MonoClassField* ownerField = nullptr)
{
    if (attributes == nullptr)
        return nullptr;
    return VZ_NEW(ScriptingCustomAttrInfo, kMemScriptingNativeRuntime){attributes, ownerClass, ownerMethod, ownerField};
}

// Constructs the owner's attributes of the class (every attribute for null) through the
// error-returning reflection call: a throwing attribute constructor is reported, not fatal.
MonoArray* ConstructAttributes(const ScriptingCustomAttrInfo* info, MonoClass* attributeClass)
{
    MonoDomain* domain = CurrentDomain();
    MonoObject* owner = nullptr;
    // The field must be tested first, since a field's record also has ownerClass set. With the
    // order reversed, a field would yield the attributes of its declaring class.
    if (info->ownerField != nullptr)
        owner = reinterpret_cast<MonoObject*>(mono_field_get_object(domain, info->ownerClass, info->ownerField));
    else if (info->ownerClass != nullptr)
        owner = reinterpret_cast<MonoObject*>(mono_type_get_object(domain, mono_class_get_type(info->ownerClass)));
    else
        owner = reinterpret_cast<MonoObject*>(mono_method_get_object(domain, info->ownerMethod, nullptr));
    if (owner == nullptr)
        return nullptr;
    MonoError error;
    // The error record must be initialised before the call. On failure its message is owned by the
    // record, so it is reported before the cleanup releases it.
    mono_error_init(&error);
    MonoArray* attributes = mono_reflection_get_custom_attrs_by_type(owner, attributeClass, &error);
    if (!mono_error_ok(&error))
    {
        VZ_REPORT(kModeError, "Custom attributes could not be created: %s", mono_error_get_message(&error));
        mono_error_cleanup(&error);
        return nullptr;
    }
    return attributes;
}
}

ScriptingCustomAttrInfo* ScriptingCustomAttrsFromClass(ScriptingClassPtr klass)
{
    return WrapAttributes(mono_custom_attrs_from_class(klass), klass, nullptr);
}

// The class stays null here so that ConstructAttributes falls through to the method branch.
ScriptingCustomAttrInfo* ScriptingCustomAttrsFromMethod(ScriptingMethodPtr method)
{
    return WrapAttributes(mono_custom_attrs_from_method(method), nullptr, method);
}

ScriptingCustomAttrInfo* ScriptingCustomAttrsFromField(ScriptingFieldPtr field, ScriptingClassPtr declaringClass)
{
    return WrapAttributes(mono_custom_attrs_from_field(declaringClass, field), declaringClass, nullptr, field);
}

bool ScriptingCustomAttrsHasAttribute(ScriptingCustomAttrInfo* info, ScriptingClassPtr attributeClass)
{
    return info != nullptr && mono_custom_attrs_has_attr(info->attributes, attributeClass);
}

// The metadata is asked first, so no attribute constructor runs unless a match exists. If several
// attributes match, only the first is returned. Null can also mean that construction failed, which
// has been reported by then.
ScriptingObjectPtr ScriptingCustomAttrsGetAttribute(ScriptingCustomAttrInfo* info, ScriptingClassPtr attributeClass)
{
    if (info == nullptr || attributeClass == nullptr || !mono_custom_attrs_has_attr(info->attributes, attributeClass))
        return nullptr;
    MonoArray* attributes = ConstructAttributes(info, attributeClass);
    if (attributes == nullptr || mono_array_length(attributes) == 0)
        return nullptr;
    return mono_array_get(attributes, MonoObject*, 0);
}

// Passing null as the class selects all attributes of the owner. A null result stands for an empty
// record or a failed construction.
ScriptingArrayPtr ScriptingCustomAttrsConstruct(ScriptingCustomAttrInfo* info)
{
    return info != nullptr ? ConstructAttributes(info, nullptr) : nullptr;
}

void ScriptingCustomAttrsFree(ScriptingCustomAttrInfo* info)
{
    if (info == nullptr)
        return;
    // The runtime's data goes first, as its address is held in the record deleted next. The delete
    // names the same memory label as the allocation in WrapAttributes.
    mono_custom_attrs_free(info->attributes);
    VZ_DELETE(info, kMemScriptingNativeRuntime);
}

// ---- Exception text ---------------------------------------------------------------------------

namespace
{
const char* const kExceptionFileText = "currently not available on va2rud";
}

// Lets a managed helper split the exception into a message and a stack trace, then parses the
// trace. There are three outcomes: without the helper only file and line are filled in, when the
// helper itself throws info is left as it was, and otherwise all parts are set.
void ScriptingExceptionExtractInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    MonoManager* manager = GetMonoManagerPtr();
    ScriptingMethodPtr extract = nullptr;
    // The class table is consulted only while a manager exists and is not being destroyed; in
    // other cases extract stays null and the short answer below is given.
    if (manager != nullptr && !manager->IsDestroying())
        extract = GetCoreScriptingClasses().Method(kCore_StackTraceUtility_ExtractStringFromExceptionInternal);
    if (extract == nullptr)
    {
        info.file = kExceptionFileText;
        info.line = -1;
        return;
    }

    // The managed method writes its two results into these locals through their addresses, so they
    // must outlive the Invoke call. They start as null in case it leaves them unset.
    ScriptingObjectPtr message = nullptr;
    ScriptingObjectPtr stackTrace = nullptr;
    ScriptingInvocation invocation(extract);
    // Switched off because a failure inside the helper is collected in thrown and reported below
    // in this function's own words.
    invocation.m_LogException = false;
    invocation.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
    invocation.AddOutReference(&message);
    invocation.AddOutReference(&stackTrace);
    ScriptingExceptionPtr thrown = nullptr;
    invocation.Invoke(&thrown, false);
    if (thrown != nullptr)
    {
        VZ_REPORT(kModeError,
                  "Couldn't extract exception string from exception (another exception of class '%s' was thrown while processing the stack trace)",
                  ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(thrown))));
        return;
    }
    info.file = kExceptionFileText;
    info.line = -1;
    // Without a message the text already in info.message is kept, whereas a null stack trace is
    // converted below and gives an empty one.
    if (message != nullptr)
        info.message = ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(message));
    info.stackTrace = ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(stackTrace));
    // Runs last because it reads the raw trace stored on the line before and fills the processed
    // form from it.
    ProcessStackTrace(info.stackTrace.c_str(), info.processedStackTrace);
}
