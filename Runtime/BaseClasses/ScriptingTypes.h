#pragma once
// The handles of the managed runtime as engine code sees them: plain pointers owned by the
// runtime, never freed by the engine, and the object layouts the engine relies on.
#include <cstddef>
#include <cstdint>

struct _MonoObject;
struct _MonoString;
struct _MonoArray;
struct _MonoClass;
struct _MonoMethod;
struct _MonoClassField;
struct _MonoType;
struct _MonoImage;
struct _MonoDomain;
struct _MonoException;

typedef _MonoObject* ScriptingObjectPtr;
typedef _MonoString* ScriptingStringPtr;
typedef _MonoArray* ScriptingArrayPtr;
typedef _MonoClass* ScriptingClassPtr;
typedef _MonoMethod* ScriptingMethodPtr;
typedef _MonoClassField* ScriptingFieldPtr;
typedef _MonoType* ScriptingTypePtr;
typedef _MonoImage* ScriptingImagePtr;
typedef _MonoDomain* ScriptingDomainPtr;
typedef _MonoException* ScriptingExceptionPtr;

// The custom attributes of one class or method; released with ScriptingCustomAttrsFree.
struct ScriptingCustomAttrInfo;

#include "Runtime/Serialize/InstanceID.h"

// Layouts, checked against the runtime once at start-up.
constexpr size_t kScriptingObjectHeaderSize = 16;   // value data of a boxed value type follows
constexpr size_t kScriptingStringLengthOffset = 16; // int32 length in UTF-16 units
constexpr size_t kScriptingStringCharsOffset = 20;  // UTF-16 characters
constexpr size_t kScriptingArrayLengthOffset = 24;  // element count (low 32 bits)
constexpr size_t kScriptingArrayElementsOffset = 32;
constexpr size_t kScriptingCachedPtrOffset = 16; // native Object pointer of an engine wrapper
// The native Object keeps its instance ID after its virtual table.
constexpr size_t kNativeObjectInstanceIDOffset = 8;

// Type-attribute flags of a class.
enum ScriptingTypeAttributes : uint32_t
{
    kScriptingTypeInterface = 0x20,
    kScriptingTypeAbstract = 0x80,
    kScriptingTypeSerializable = 0x2000,
};

// Filter bits of ScriptingClassFindMethodFiltered.
enum ScriptingMethodFilter : int32_t
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodNoBaseClasses = 8,
};
