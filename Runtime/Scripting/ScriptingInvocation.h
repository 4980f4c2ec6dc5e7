#pragma once
// Calls from engine code into managed methods: an argument list shaped as the runtime receives
// it, the method, the target and what to do with a thrown exception. A thrown exception never
// unwinds native frames: it is logged (unless disabled) and handed back in an out slot.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

// Lives on the caller's stack (the collector sees the references it holds there) and is never
// copied by the runtime.
class ScriptingArguments
{
public:
    static constexpr int32_t kMaxArguments = 12;

    enum ArgumentType : int32_t
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kDouble = 3,
        kString = 4,
        kObject = 5,
        kStruct = 6,
        kArray = 7,
        kEnum = 8,
        kInt64 = 9,
        kIntPtr = 10,
        kUInt64 = 11,
        kOutReference = 12,
    };

    union Value
    {
        uint8_t boolean;
        int32_t int32;
        float single;
        double float64;
        int64_t int64;
        uint64_t uint64;
        void* pointer;
    };

    // Clears the argument pointers; the value store and tags are left as they are.
    ScriptingArguments();
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    // Each adder fills the next slot; a thirteenth argument is refused with an assertion report.
    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddDouble(double value);
    void AddString(const char* utf8);
    void AddStringObject(ScriptingStringPtr string);
    void AddObject(ScriptingObjectPtr object);
    // The caller keeps the value data alive until the call returns.
    void AddStruct(void* valueData);
    void AddArray(ScriptingArrayPtr array);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* value);
    void AddUInt64(uint64_t value);
    // An out parameter: the variable receives the managed reference the method stores.
    void AddOutReference(ScriptingObjectPtr* variable);

    // Re-stores every slot of the source by its tag; struct and out pointers stay the source's.
    void CopyFrom(const ScriptingArguments& other);

    int32_t GetCount() const { return m_Count; }
    bool IsBooleanTrue(int32_t index) const { return m_Types[index] == kBoolean && m_Values[index].boolean == 1; }
    int32_t GetType(int32_t index) const { return m_Types[index]; }
    void* const* GetArguments() const { return m_Arguments; }
    // Lowers the count to the method's parameter count when it is larger.
    void TrimToMethod(ScriptingMethodPtr method);
    bool MatchesMethod(ScriptingMethodPtr method) const;

protected:
    Value m_Values[kMaxArguments];
    void* m_Arguments[kMaxArguments];
    int32_t m_Types[kMaxArguments];
    int32_t m_Count;

private:
    // The next slot, or -1 (reported) when all are used.
    int32_t Claim(int32_t type);
    void AddValue(int32_t type, const Value& value);
    void AddReference(int32_t type, void* reference);
    void ClearPointers();
};

class ScriptingInvocation : public ScriptingArguments
{
public:
    explicit ScriptingInvocation(ScriptingMethodPtr method);
    ScriptingInvocation(ScriptingObjectPtr object, ScriptingMethodPtr method);
    // The method of that name (any parameter count) on the object's class.
    ScriptingInvocation(ScriptingObjectPtr object, const char* methodName);
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);
    // Null method when the class or the method is missing.
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);

    // Expects a method; the exception slot is optional. The result is a boxed value for value-type results, null for void and
    // after an exception, which stays in the slot. With convertArguments the arguments are boxed
    // and the runtime converts them to the parameter types; when their array cannot be made the
    // method is not called and the slot holds System.OutOfMemoryException.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception, bool convertArguments = false);
    ScriptingObjectPtr InvokeObject(ScriptingExceptionPtr* exception) { return Invoke(exception, false); }
    ScriptingStringPtr InvokeString(ScriptingExceptionPtr* exception) { return reinterpret_cast<ScriptingStringPtr>(Invoke(exception, false)); }
    // False or 0 after an exception.
    bool InvokeBoolean(ScriptingExceptionPtr* exception);
    int32_t InvokeInt(ScriptingExceptionPtr* exception);

    // Without a method reports "Failed to call function because it was null"; otherwise whether
    // the argument count matches the method.
    bool Check() const;
    // Invoke after Check; null without calling when Check fails. The slot is optional.
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exception = nullptr);

    ScriptingMethodPtr m_Method;
    ScriptingObjectPtr m_Object = nullptr;
    ScriptingObjectPtr m_ObjectAlt = nullptr;
    InstanceID m_LogContextInstanceID = 0;
    bool m_LogException = true;

private:
    ScriptingObjectPtr InvokeWithBoxedArguments(ScriptingObjectPtr target, ScriptingExceptionPtr* exception);
};
