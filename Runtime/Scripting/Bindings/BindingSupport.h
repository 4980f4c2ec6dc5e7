#pragma once
// Helpers of the hand-written internal-call bodies: the self checks, the argument holders, the
// exception slot and the checked managed arrays (engine code that fills arrays uses them too). Failures become pending managed exceptions (ScriptingRaiseException): the body
// returns a neutral value at once and the runtime throws when the call returns, after the body's
// destructors ran.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/dynamic_array.h"

// ArgumentNullException for the parameter; "_vuzad_self" names a pointer-backed self.
void RaiseArgumentNullException(const char* parameterName);

// Raises the runtime's System.OutOfMemoryException (made in advance: raising needs no memory).
void RaiseOutOfMemoryException();

// A new managed array for the body to fill and answer, or null after raising
// System.OutOfMemoryException when the runtime cannot make it: no memory, or a length outside
// 0 to the largest array. The body returns at once on null, writing nothing.
ScriptingArrayPtr NewArrayOrRaise(ScriptingClassPtr elementClass, int32_t elementSize, int64_t length);

// The same array for engine code that no managed caller waits on (plug-in messages, callbacks,
// sample buffers): null when it cannot be made, reported the first time for the caller's name and
// outcome as "<caller>: a managed array could not be made (out of memory); <outcome>", so that a
// failure every frame logs one line. The outcome says what the caller does without the array; by
// default it skips the call the array was for.
ScriptingArrayPtr NewArrayOrReportOnce(const char* caller, ScriptingClassPtr elementClass, int32_t elementSize, int64_t length,
                                       const char* outcome = "the call was skipped");

// The native object behind a managed engine object (its cached pointer), or null after raising
// System.NullReferenceException with an empty message for a null reference, an object never bound
// or one whose native object was destroyed.
template<typename T>
T* SelfOrRaise(ScriptingObjectPtr self)
{
    T* native = ScriptingObjectGetCachedPtr<T>(self);
    if (native == nullptr)
        RaiseNullReferenceException();
    return native;
}

// A value of the receiving object through its getter; the type's zero after raising for a missing
// receiver. Writing goes through the setter unless the receiver is missing.
template<typename C, typename T, T (C::*Getter)() const>
T ReadSelf(ScriptingObjectPtr self)
{
    C* native = SelfOrRaise<C>(self);
    return native != nullptr ? (native->*Getter)() : T();
}

template<typename C, typename V, void (C::*Setter)(V)>
void WriteSelf(ScriptingObjectPtr self, V value)
{
    if (C* native = SelfOrRaise<C>(self))
        (native->*Setter)(value);
}

// The native object of a pointer-backed managed object (its first field, m_Ptr), or null after
// raising ArgumentNullException "_vuzad_self" for a null reference or a zero pointer.
template<typename T>
T* PointerSelfOrRaise(ScriptingObjectPtr self)
{
    T* native = ScriptingObjectGetCachedPtr<T>(self);
    if (native == nullptr)
        RaiseArgumentNullException("_vuzad_self");
    return native;
}

// An engine-object argument: the reference is kept, the native pointer read on use.
template<typename T>
class ObjectArgumentMarshal
{
public:
    explicit ObjectArgumentMarshal(ScriptingObjectPtr object)
        : m_Object(object)
    {
    }
    ScriptingObjectPtr GetScriptingObject() const { return m_Object; }
    // Null for a null or unbound object.
    T* GetNative() const { return ScriptingObjectGetCachedPtr<T>(m_Object); }
    // A required argument: null after raising the empty-message NullReferenceException.
    T* GetNativeOrRaise() const { return SelfOrRaise<T>(m_Object); }
    // A not-nullable argument: null after raising ArgumentNullException naming the parameter.
    T* GetNativeOrRaiseArgumentNull(const char* parameterName) const
    {
        T* native = GetNative();
        if (native == nullptr)
            RaiseArgumentNullException(parameterName);
        return native;
    }

private:
    ScriptingObjectPtr m_Object;
};

// A string argument, converted to UTF-8 once, on first use.
class StringArgumentMarshal
{
public:
    explicit StringArgumentMarshal(ScriptingStringPtr string)
        : m_String(string)
    {
    }
    bool IsNull() const { return m_String == nullptr; }
    // The engine-string form: a null string reads as "".
    const core::string& ToCoreString();
    // The nullable C-string form: null for a null string.
    const char* ToNullableCString() { return IsNull() ? nullptr : ToCoreString().c_str(); }

private:
    ScriptingStringPtr m_String;
    bool m_Converted = false;
    core::string m_Text{kMemString};
};

// A managed array of plain values, borrowed for the call: a view of its elements (never freed,
// never written by the view); a null or empty array gives an empty view.
template<typename T>
class BorrowedArray
{
public:
    explicit BorrowedArray(ScriptingArrayPtr array)
        : m_View(kMemTempAlloc)
    {
        const int32_t length = ScriptingArrayGetLength(array);
        if (length > 0)
        {
            T* first = static_cast<T*>(ScriptingArrayElementAddress(array, 0, sizeof(T)));
            m_View.assign_external(first, first + length);
        }
    }
    const dynamic_array<T>& Get() const { return m_View; }
    const T* begin() const { return m_View.begin(); }
    const T* end() const { return m_View.end(); }
    size_t size() const { return m_View.size(); }

private:
    dynamic_array<T> m_View;
};

// The exception slot of a call whose engine function can refuse: the function stores its
// exception in the slot (Get()), the body copies its results out, and the exception is raised
// when the slot's scope ends. Declare the slot before the call's temporaries so that they end
// first.
class ExceptionSlot
{
public:
    ExceptionSlot() = default;
    ExceptionSlot(const ExceptionSlot&) = delete;
    ExceptionSlot& operator=(const ExceptionSlot&) = delete;
    ~ExceptionSlot()
    {
        if (m_Exception != nullptr)
            ScriptingRaiseException(m_Exception);
    }
    ScriptingExceptionPtr* Get() { return &m_Exception; }
    bool HasException() const { return m_Exception != nullptr; }

private:
    ScriptingExceptionPtr m_Exception = nullptr;
};
