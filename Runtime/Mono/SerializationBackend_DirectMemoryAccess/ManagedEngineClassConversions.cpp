/*
 * Copies values between managed wrapper objects and the native values they point to, singly and in
 * arrays, through one set of templates that a macro stamps out for four types. Both directions
 * find the wrapped value through NativeValueOf and assign through that pointer, so a wrapper's
 * pointer stays as it was. Null objects are constructed on the way, except when a managed array is
 * copied to native data, where they are skipped. The style hook at the end stands apart: the
 * conversions do not run it, the header's store helpers do after their copy.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedEngineClassConversions.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// The native value a managed wrapper holds in its first field; null for a null object.
template<typename T>
T* NativeValueOf(ScriptingObjectPtr object)
{
    return ScriptingObjectGetCachedPtr<T>(object);
}

// A new object of the class with its parameterless constructor run. When the constructor throws
// the exception is logged and there is no object: its first field may hold no native value.
ScriptingObjectPtr NewConstructed(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(klass, &exception);
    if (exception == nullptr)
        return object;
    LogScriptingException(exception, 0, nullptr, true);
    return nullptr;
}

// The slot's object; a null slot first receives a new object of the class.
ScriptingObjectPtr GetOrCreate(ScriptingClassPtr klass, ScriptingObjectPtr& slot)
{
    // The slot is a reference, so the caller sees the new object; after a failed construction it
    // sees null and can try again later.
    if (slot == nullptr)
        slot = NewConstructed(klass);
    return slot;
}

// Reading from a null slot is not a no-op: the new object's value, as its constructor left it,
// overwrites the native one. The native value stays untouched when construction fails.
template<typename T>
void ManagedToNative(ScriptingClassPtr klass, ScriptingObjectPtr& slot, T& native)
{
    if (const T* value = NativeValueOf<T>(GetOrCreate(klass, slot)))
        native = *value;
}

// Assigns into the value the object already wraps, so other managed references to the same object
// see the change too.
template<typename T>
void NativeToManaged(ScriptingClassPtr klass, ScriptingObjectPtr& slot, const T& native)
{
    if (T* value = NativeValueOf<T>(GetOrCreate(klass, slot)))
        *value = native;
}

template<typename T>
void ManagedArrayToNative(dynamic_array<T>& native, ScriptingArrayPtr array, int32_t count)
{
    // A list's count never exceeds its items array; a stale count must not read past it.
    int32_t elements = array != nullptr && count > 0 ? count : 0;
    // Count 9 over an array of length 3 gives 3 elements; count 1 over the same array gives 1.
    if (array != nullptr && elements > ScriptingArrayGetLength(array))
        elements = ScriptingArrayGetLength(array);
    // Runs for zero as well, so a null array or a count of -1 empties the native array.
    native.resize_initialized(static_cast<size_t>(elements));
    for (int32_t i = 0; i < elements; ++i)
        if (const T* value = NativeValueOf<T>(*ScriptingArrayObjectSlot(array, i)))
            native[i] = *value;
}

template<typename T>
void NativeArrayToManaged(const dynamic_array<T>& native, ScriptingArrayPtr& array, int32_t& count, ScriptingClassPtr elementClass)
{
    const int32_t elements = static_cast<int32_t>(native.size());
    // The count is compared, not the array's length: a list with 2 elements in an items array of 3
    // gets a new array when three values arrive, although they would fit.
    if (array == nullptr || count != elements)
    {
        array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), elements);
        // The pair changes together, so a failed allocation leaves null with -1, the form that
        // means no array.
        count = array != nullptr ? elements : -1;
        if (array == nullptr)
            return;
    }
    // Serves both cases: a new array starts with null elements and has them filled here, while a
    // kept array has its objects reused.
    for (int32_t i = 0; i < elements; ++i)
    {
        ScriptingObjectPtr element = *ScriptingArrayObjectSlot(array, i);
        if (element == nullptr)
        {
            // A failed construction leaves this element null and the loop goes on with the next
            // one.
            element = NewConstructed(elementClass);
            if (element == nullptr)
                continue;
            ScriptingArraySetObjectElement(array, i, element);
        }
        if (T* value = NativeValueOf<T>(element))
            *value = native[i];
    }
}
}

// The four conversions of the managed class over the native type of that name.
#define VZ_DEFINE_ENGINE_CLASS_CONVERSIONS(Type)                                                                                                     \
    void Managed##Type##ToNative(ScriptingClassPtr klass, ScriptingObjectPtr& slot, Type& native)                                                    \
    {                                                                                                                                                \
        ManagedToNative(klass, slot, native);                                                                                                        \
    }                                                                                                                                                \
    void Native##Type##ToManaged(ScriptingClassPtr klass, ScriptingObjectPtr& slot, const Type& native)                                              \
    {                                                                                                                                                \
        NativeToManaged(klass, slot, native);                                                                                                        \
    }                                                                                                                                                \
    void Managed##Type##ArrayToNative(dynamic_array<Type>& native, ScriptingArrayPtr array, int32_t count, ScriptingClassPtr)                        \
    {                                                                                                                                                \
        ManagedArrayToNative(native, array, count);                                                                                                  \
    }                                                                                                                                                \
    void Native##Type##ArrayToManaged(const dynamic_array<Type>& native, ScriptingArrayPtr& array, int32_t& count, ScriptingClassPtr elementClass)   \
    {                                                                                                                                                \
        NativeArrayToManaged(native, array, count, elementClass);                                                                                    \
    }

// These expansions define the functions whose addresses the header's kManagedEngineClassConversion
// tables take, so a new type needs a line here as well as declarations and a table there.
VZ_DEFINE_ENGINE_CLASS_CONVERSIONS(AnimationCurve)
VZ_DEFINE_ENGINE_CLASS_CONVERSIONS(Gradient)
VZ_DEFINE_ENGINE_CLASS_CONVERSIONS(RectOffset)
VZ_DEFINE_ENGINE_CLASS_CONVERSIONS(GUIStyle)

#undef VZ_DEFINE_ENGINE_CLASS_CONVERSIONS

void InvokeGUIStyleInternalOnAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    // Asked for at each call and not kept, so the answer follows whichever GUI module is installed
    // at that moment.
    ScriptingClassPtr klass = GetIMGUIStyleClass();
    if (klass == nullptr)
        return;
    ScriptingMethodPtr method = ScriptingClassFindMethod(klass, "InternalOnAfterDeserialize", 0);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(style, method);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
