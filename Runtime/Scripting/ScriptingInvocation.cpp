/*
 * Collects the arguments of a managed call in fixed slots and makes the call, either with raw
 * argument pointers or with an array of boxed objects. Each adder claims a slot, tags it with its
 * type and sets a pointer, to the list's own value store for simple values or straight to the
 * caller's data for references. Invoke picks the target, runs one of the two routes, logs a thrown
 * exception and applies the process policy. InvokeBoolean, InvokeInt and InvokeChecked are built
 * on it, and the tags decide how a slot is copied and boxed.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cstdlib>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/UnhandledExceptionPolicy.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

// ---- Argument list ------------------------------------------------------------------------------

ScriptingArguments::ScriptingArguments()
    : m_Count(0)
{
    ClearPointers();
}

ScriptingArguments::ScriptingArguments(const ScriptingArguments& other)
    : m_Count(0)
{
    // The slots hold pointers into the list's own m_Values, so a member-by-member copy would point
    // into the source. CopyFrom adds the values again, which makes the pointers refer to this
    // object.
    ClearPointers();
    CopyFrom(other);
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    if (this != &other)
    {
        // CopyFrom resets the count but not the pointers. Going from five arguments to two would
        // otherwise leave slots 2 to 4 pointing at old data.
        ClearPointers();
        CopyFrom(other);
    }
    return *this;
}

void ScriptingArguments::ClearPointers()
{
    memset(m_Arguments, 0, sizeof(m_Arguments));
}

// Tags the slot and counts it at once, so the caller must fill the slot it gets back. With 11
// arguments stored it returns slot 11 and the count becomes 12; the next call returns -1 and
// changes nothing.
int32_t ScriptingArguments::Claim(int32_t type)
{
    if (m_Count >= kMaxArguments)
    {
        AssertString("A scripting call cannot take more than 12 arguments; the argument was dropped.");
        return -1;
    }
    m_Types[m_Count] = type;
    return m_Count++;
}

void ScriptingArguments::AddValue(int32_t type, const Value& value)
{
    const int32_t slot = Claim(type);
    if (slot < 0)
        return;
    m_Values[slot] = value;
    m_Arguments[slot] = &m_Values[slot];
}

void ScriptingArguments::AddReference(int32_t type, void* reference)
{
    const int32_t slot = Claim(type);
    if (slot >= 0)
        m_Arguments[slot] = reference;
}

void ScriptingArguments::AddBoolean(bool value)
{
    Value stored;
    // Stored as exactly 1 or 0, because IsBooleanTrue and CopyFrom compare with 1.
    stored.boolean = value ? 1 : 0;
    AddValue(kBoolean, stored);
}

void ScriptingArguments::AddInt(int32_t value)
{
    Value stored;
    stored.int32 = value;
    AddValue(kInt, stored);
}

void ScriptingArguments::AddFloat(float value)
{
    Value stored;
    stored.single = value;
    AddValue(kFloat, stored);
}

void ScriptingArguments::AddDouble(double value)
{
    Value stored;
    stored.float64 = value;
    AddValue(kDouble, stored);
}

void ScriptingArguments::AddString(const char* utf8)
{
    AddReference(kString, ScriptingStringNew(utf8));
}

void ScriptingArguments::AddStringObject(ScriptingStringPtr string)
{
    AddReference(kString, string);
}

void ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    AddReference(kObject, object);
}

void ScriptingArguments::AddStruct(void* valueData)
{
    AddReference(kStruct, valueData);
}

void ScriptingArguments::AddArray(ScriptingArrayPtr array)
{
    AddReference(kArray, array);
}

// Stored like an int, but the separate tag makes the boxed route use the parameter's own enum type
// instead of System.Int32.
void ScriptingArguments::AddEnum(int32_t value)
{
    Value stored;
    stored.int32 = value;
    AddValue(kEnum, stored);
}

void ScriptingArguments::AddInt64(int64_t value)
{
    Value stored;
    stored.int64 = value;
    AddValue(kInt64, stored);
}

void ScriptingArguments::AddIntPtr(void* value)
{
    Value stored;
    stored.pointer = value;
    AddValue(kIntPtr, stored);
}

void ScriptingArguments::AddUInt64(uint64_t value)
{
    Value stored;
    stored.uint64 = value;
    AddValue(kUInt64, stored);
}

void ScriptingArguments::AddOutReference(ScriptingObjectPtr* variable)
{
    AddReference(kOutReference, variable);
}

void ScriptingArguments::CopyFrom(const ScriptingArguments& other)
{
    m_Count = 0;
    for (int32_t i = 0; i < other.m_Count; ++i)
    {
        switch (other.m_Types[i])
        {
            case kBoolean: AddBoolean(other.m_Values[i].boolean == 1); break;
            case kString: AddStringObject(static_cast<ScriptingStringPtr>(other.m_Arguments[i])); break;
            case kObject:
            case kArray:
            case kStruct:
            case kOutReference: AddReference(other.m_Types[i], other.m_Arguments[i]); break;
            // Reached by the tags whose data lives in the value store: int, float, double, enum,
            // int64, pointer and uint64. AddValue gives each a pointer into this list.
            default: AddValue(other.m_Types[i], other.m_Values[i]); break;
        }
    }
}

void ScriptingArguments::TrimToMethod(ScriptingMethodPtr method)
{
    const int32_t parameterCount = ScriptingMethodGetParamCount(method);
    if (m_Count > parameterCount)
        m_Count = parameterCount;
}

bool ScriptingArguments::MatchesMethod(ScriptingMethodPtr method) const
{
    return m_Count == ScriptingMethodGetParamCount(method);
}

// ---- Invocation ---------------------------------------------------------------------------------

ScriptingInvocation::ScriptingInvocation(ScriptingMethodPtr method)
    : m_Method(method)
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr object, ScriptingMethodPtr method)
    : m_Method(method)
    , m_Object(object)
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr object, const char* methodName)
    : m_Method(object != nullptr ? ScriptingClassFindMethod(ScriptingObjectGetClass(object), methodName, -1) : nullptr)
    , m_Object(object)
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
    : m_Method(klass != nullptr ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr)
{
}

// A class that is not found arrives as null at the class constructor, which turns it into a null
// method, so no separate test is needed.
ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
    : ScriptingInvocation(GetScriptingClassByName(assemblyName, nameSpace, className), methodName)
{
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exception, bool convertArguments)
{
    ScriptingExceptionPtr local = nullptr;
    if (exception == nullptr)
        exception = &local;
    *exception = nullptr;
    // A method slot the class table could not fill (reported once, when the table was built) is
    // skipped: the caller gets the default result.
    if (m_Method == nullptr)
        return nullptr;
    // m_Object wins when both targets are set; with neither, the target is null, as for a static
    // method.
    ScriptingObjectPtr target = m_Object != nullptr ? m_Object : m_ObjectAlt;
    ScriptingObjectPtr result =
        convertArguments ? InvokeWithBoxedArguments(target, exception) : ScriptingMethodInvoke(m_Method, target, m_Arguments, exception);
    if (*exception == nullptr)
        return result;
    // Logging comes before the process policy, so the report is made even when the process then
    // ends. The policy applies with logging disabled too.
    if (m_LogException)
        LogScriptingException(*exception, m_LogContextInstanceID, nullptr, true);
    // The platform decides whether a managed exception ends the process.
    if (ManagedExceptionEndsProcess())
        std::abort();
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocation::InvokeWithBoxedArguments(ScriptingObjectPtr target, ScriptingExceptionPtr* exception)
{
    struct TagClass
    {
        const char* nameSpace;
        const char* name;
    };
    // Indexed by ArgumentType, so the rows must keep the order of the enum: kInt64 is 9 and row 9
    // is System.Int64. Tags 4 to 7 have null rows because the switch below handles them, and
    // kOutReference, 12, has no row, so its case must stay out of the default branch.
    static const TagClass kTagClasses[] = {
        {"System", "Boolean"},
        {"System", "Int32"},
        {"System", "Single"},
        {"System", "Double"},
        {nullptr, nullptr},
        {nullptr, nullptr},
        {nullptr, nullptr},
        {nullptr, nullptr},
        {"System", "Int32"},
        {"System", "Int64"},
        {"System", "IntPtr"},
        {"System", "UInt64"},
    };

    // Without the argument array the method is not called: the caller gets the runtime's
    // System.OutOfMemoryException in its slot, as from a method that threw it.
    ScriptingArrayPtr boxed = ScriptingArrayNew(ScriptingGetCorlibClass("System", "Object"), sizeof(ScriptingObjectPtr), m_Count);
    if (boxed == nullptr)
    {
        *exception = ScriptingGetOutOfMemoryException();
        return nullptr;
    }
    for (int32_t i = 0; i < m_Count; ++i)
    {
        ScriptingObjectPtr element = nullptr;
        switch (m_Types[i])
        {
            case kString:
            case kObject:
            case kArray: element = static_cast<ScriptingObjectPtr>(m_Arguments[i]); break;
            // The variable's present reference goes into the array; the method's replacement lands
            // in the array element, not in the variable.
            case kOutReference: element = *static_cast<ScriptingObjectPtr*>(m_Arguments[i]); break;
            case kStruct:
            case kEnum:
                // Boxed as the parameter's own type: the value data is laid out as that type.
                element = ScriptingValueBox(ScriptingClassFromType(ScriptingMethodGetParamType(m_Method, i)), m_Arguments[i]);
                break;
            default:
                element = ScriptingValueBox(ScriptingGetCorlibClass(kTagClasses[m_Types[i]].nameSpace, kTagClasses[m_Types[i]].name), m_Arguments[i]);
                break;
        }
        ScriptingArraySetObjectElement(boxed, i, element);
    }
    ScriptingObjectPtr result = ScriptingMethodInvokeBoxed(m_Method, target, boxed, exception);
    // Copies the out references from the array back to the caller's variables. The raw route needs
    // no such step because the runtime gets the variable's address.
    for (int32_t i = 0; i < m_Count; ++i)
        if (m_Types[i] == kOutReference)
            ScriptingStoreReference(static_cast<ScriptingObjectPtr*>(m_Arguments[i]), *ScriptingArrayObjectSlot(boxed, i));
    return result;
}

bool ScriptingInvocation::InvokeBoolean(ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingObjectPtr result = Invoke(exception != nullptr ? exception : &local, false);
    if (result == nullptr)
        return false;
    // Reads one byte from the box, so the method has to return a boolean.
    return *static_cast<const uint8_t*>(ScriptingObjectUnbox(result)) != 0;
}

int32_t ScriptingInvocation::InvokeInt(ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingObjectPtr result = Invoke(exception != nullptr ? exception : &local, false);
    if (result == nullptr)
        return 0;
    // Reads four bytes from the box, so the method has to return a 32-bit integer. An exception
    // gives null above and never gets this far.
    return *static_cast<const int32_t*>(ScriptingObjectUnbox(result));
}

bool ScriptingInvocation::Check() const
{
    if (m_Method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    // A wrong count gives false without a report, unlike a missing method.
    return MatchesMethod(m_Method);
}

ScriptingObjectPtr ScriptingInvocation::InvokeChecked(ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    if (exception == nullptr)
        exception = &local;
    if (!Check())
    {
        *exception = nullptr;
        return nullptr;
    }
    return Invoke(exception, false);
}
