#pragma once
// The scripting API: the one thin layer through which engine code reaches the managed runtime.
// Managed strings become engine strings, exceptions become out-values or pending managed
// exceptions, and every object reference engine code keeps across calls lives in a GC handle.
//
// Threads: queries are safe on any thread attached to the runtime. References held in native
// locals stay valid for the duration of a call (the collector pins what native stacks hold);
// references stored in native heap memory must be held by a pinned handle.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct ManagedGCHandle;

// ---- Strings -------------------------------------------------------------------------------

// UTF-8 copy (label "String"); null gives an empty string. Lone surrogates become U+FFFD.
core::string ScriptingStringToCoreString(ScriptingStringPtr string);
core::string ScriptingStringToCoreStringFromRef(const ScriptingStringPtr* string);
// New managed strings from UTF-8. Invalid UTF-8 is reported as an error and converted with
// U+FFFD replacements, so a valid string is always returned. The first form stops at the NUL.
ScriptingStringPtr ScriptingStringNew(const char* utf8);
ScriptingStringPtr ScriptingStringNewWithLength(const char* utf8, size_t byteCount);
const uint16_t* ScriptingStringChars(ScriptingStringPtr string);
int32_t ScriptingStringLength(ScriptingStringPtr string);

// ---- Classes -------------------------------------------------------------------------------

const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
// The name of the class's image without its file extension ("VuzadEngine.CoreModule").
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
// True for the class itself, a base class or an implemented interface.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
bool ScriptingClassIsSubclassOfNoInterfaces(ScriptingClassPtr klass, ScriptingClassPtr base);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
// Also true for generic parameters.
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
// A generic definition ("List`1" itself); a constructed generic class is inflated instead.
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsInflated(ScriptingClassPtr klass);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass);
// Byte size of one value by type code; -1 for codes without a value size (by-reference).
int32_t ScriptingClassValueSize(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingObjectPtr ScriptingClassGetSystemTypeObject(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassEnumBaseType(ScriptingClassPtr klass);
// The class's own field of that name (base classes are not searched).
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name);
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& fields);
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& nested);
void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& methods);
// The next method of the class; the iterator starts null. Null at the end.
ScriptingMethodPtr ScriptingClassIterateMethods(ScriptingClassPtr klass, void** iterator);
// Parameter count -1 accepts any count; same as the filtered form with flags 0.
ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int32_t parameterCount = -1);
// Flags are ScriptingMethodFilter bits; parameterTypes (optional) must match index by index.
ScriptingMethodPtr ScriptingClassFindMethodFiltered(ScriptingClassPtr klass, const char* name, int32_t parameterCount, int32_t flags,
                                                    const ScriptingTypePtr* parameterTypes = nullptr);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
// The engine's user data of a class: the native ClassType of a class that wraps one. Written at
// start-up on the main thread only; read from any thread afterwards.
void ScriptingClassSetUserData(ScriptingClassPtr klass, const void* classType);
const void* ScriptingClassGetUserData(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int32_t rank);

// ---- Methods, fields and types ---------------------------------------------------------------

const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int32_t ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int32_t index);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetDeclaringClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
// Byte offset inside the object, counting the 16-byte header.
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr declaringClass, ScriptingClassPtr attributeClass);
int32_t ScriptingTypeGetTypeCode(ScriptingTypePtr type);
bool ScriptingTypeIsByRef(ScriptingTypePtr type);
// The runtime keeps the "out" marking on the signature, so the parameter is named by its method.
bool ScriptingTypeIsOutParameter(ScriptingMethodPtr method, int32_t parameterIndex);
// A heap copy; the caller frees it with ScriptingFree.
char* ScriptingTypeGetName(ScriptingTypePtr type);
void ScriptingFree(void* memory);

// ---- Objects and arrays ---------------------------------------------------------------------

// A new object without constructor; null when the runtime fails (never a throw).
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
// A new object whose parameterless constructor ran; a constructor exception lands in the slot.
ScriptingObjectPtr ScriptingObjectNewAndConstruct(ScriptingClassPtr klass, ScriptingExceptionPtr* exception);
ScriptingObjectPtr ScriptingObjectNewIfClass(ScriptingClassPtr klass);
// A new object bound to the native object (AttachScriptingWrapper) before any constructor runs;
// the second form then runs the parameterless constructor, its exception landing in the slot.
ScriptingObjectPtr ScriptingObjectNewAndAttach(ScriptingClassPtr klass, Object* object);
ScriptingObjectPtr ScriptingObjectNewAttachAndConstruct(ScriptingClassPtr klass, Object* object, ScriptingExceptionPtr* exception);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);

// Plain address arithmetic over the fixed layouts: the generated bindings call these constantly.
inline void* ScriptingObjectUnbox(ScriptingObjectPtr object)
{
    return reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize;
}
template<typename T = void>
inline T* ScriptingObjectGetCachedPtr(ScriptingObjectPtr object)
{
    return object == nullptr ? nullptr : *reinterpret_cast<T**>(reinterpret_cast<char*>(object) + kScriptingCachedPtrOffset);
}
// The instance ID of the native object behind a managed engine object; 0 without one.
InstanceID ScriptingObjectGetInstanceID(ScriptingObjectPtr object);

// Null when the runtime cannot allocate the array (memory, or a length past the largest array).
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int32_t elementSize, int32_t length);
// Tests only: the next `count` arrays ScriptingArrayNew makes fail as when memory cannot be had;
// the second call answers how many of them are still to come.
void ScriptingFailNextArrayAllocationsForTests(int32_t count);
int32_t ScriptingPendingArrayAllocationFailuresForTests();
int32_t ScriptingArrayGetLength(ScriptingArrayPtr array);
inline void* ScriptingArrayElementAddress(ScriptingArrayPtr array, int32_t index, int32_t elementSize)
{
    return reinterpret_cast<char*>(array) + kScriptingArrayElementsOffset + static_cast<ptrdiff_t>(index) * elementSize;
}
inline ScriptingObjectPtr* ScriptingArrayObjectSlot(ScriptingArrayPtr array, int32_t index)
{
    return static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(array, index, sizeof(ScriptingObjectPtr)));
}
// Stores a reference element through the collector's write barrier.
void ScriptingArraySetObjectElement(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr object);
// Stores a reference into memory that may be managed (a boxed struct, an array element, an
// out parameter) through the write barrier.
void ScriptingStoreReference(ScriptingObjectPtr* slot, ScriptingObjectPtr value);

// ---- Handles ----------------------------------------------------------------------------------

// The target of a runtime handle; null once a weak target was collected.
ScriptingObjectPtr ManagedGCHandleGetTarget(uint32_t handle);
// The object the record holds while it is alive; otherwise the record is released, a new object
// of the class is created without constructor, held strongly, and given the record's address as
// its native pointer. Null for a null record.
ScriptingObjectPtr ScriptingGetOrCreateObjectForHandle(ManagedGCHandle* record, ScriptingClassPtr klass);

// ---- Invocation -------------------------------------------------------------------------------

// Calls the method with the runtime's argument array (value kinds point at their value, reference
// kinds are the reference, out parameters point at the variable). A thrown exception lands in
// the slot (cleared first) and the result is null; otherwise a boxed value, or null for void.
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, ScriptingObjectPtr target, void* const* arguments,
                                         ScriptingExceptionPtr* exception);
// The same with every argument boxed in an object array; the runtime converts them to the
// parameter types and stores by-reference results back into the array.
ScriptingObjectPtr ScriptingMethodInvokeBoxed(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingArrayPtr arguments,
                                              ScriptingExceptionPtr* exception);
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, const void* value);
ScriptingClassPtr ScriptingGetCorlibClass(const char* nameSpace, const char* name);

// ---- Custom attributes ----------------------------------------------------------------------

ScriptingCustomAttrInfo* ScriptingCustomAttrsFromClass(ScriptingClassPtr klass);
ScriptingCustomAttrInfo* ScriptingCustomAttrsFromMethod(ScriptingMethodPtr method);
ScriptingCustomAttrInfo* ScriptingCustomAttrsFromField(ScriptingFieldPtr field, ScriptingClassPtr declaringClass);
bool ScriptingCustomAttrsHasAttribute(ScriptingCustomAttrInfo* info, ScriptingClassPtr attributeClass);
// Attribute instances are constructed by the runtime; a throwing attribute constructor is logged
// and the attribute treated as absent (null, or an array without it).
ScriptingObjectPtr ScriptingCustomAttrsGetAttribute(ScriptingCustomAttrInfo* info, ScriptingClassPtr attributeClass);
ScriptingArrayPtr ScriptingCustomAttrsConstruct(ScriptingCustomAttrInfo* info);
void ScriptingCustomAttrsFree(ScriptingCustomAttrInfo* info);

// ---- Runtime, threads and collection ---------------------------------------------------------

ScriptingDomainPtr ScriptingDomainGet();
void ScriptingThreadAttach(ScriptingDomainPtr domain);
bool ScriptingThreadIsAttached();
// How many engine worker threads a ManagedThreadScope attached and that have not ended yet; each
// attaches once and detaches when it ends.
int32_t ScriptingAttachedWorkerThreadCount();
ScriptingImagePtr ScriptingGetCorlib();
// Opens the assembly file in the current domain; null when it cannot be opened.
ScriptingImagePtr ScriptingLoadAssemblyImage(const char* path);
int32_t ScriptingImageGetClassCount(ScriptingImagePtr image);
ScriptingClassPtr ScriptingImageGetClass(ScriptingImagePtr image, int32_t index);

// Makes the exception pending: the runtime throws it when the current internal call returns.
// The caller returns at once, so that native destructors still run.
void ScriptingRaiseException(ScriptingExceptionPtr exception);
// The System.OutOfMemoryException made when the runtime started, so that raising it needs no
// memory (the same object each time); null before the start.
ScriptingExceptionPtr ScriptingGetOutOfMemoryException();

typedef void (*InternalCallHook)(const char* name, const void* function);
// Every hook sees the pair, in the order the hooks were added; then the runtime learns the call
// (at once when it is running, else when it starts). Names look like "Ns.Class::Method"; a name
// registered again keeps the later function. The raw form skips the runtime's thread-state
// transition around the call: only for functions that never block or wait.
void ScriptingRegisterInternalCall(const char* name, const void* function);
void ScriptingRegisterRawInternalCall(const char* name, const void* function);
void RegisterInternalCallHook(InternalCallHook hook);
// The function last registered under the name, or null.
const void* ScriptingFindInternalCall(const char* name);
// Whether the method is an extern internal call, and whether the runtime finds a function for it
// (the exact lookup name first, then the name without its parameter list).
bool ScriptingMethodIsInternalCall(ScriptingMethodPtr method);
bool ScriptingInternalCallResolves(ScriptingMethodPtr method);

void ScriptingGCCollect();
// The collector here is not incremental: these answer so and the slice is only kept.
bool ScriptingGCIsIncremental();
int64_t ScriptingGCGetMaxTimeSlice();
void ScriptingGCSetMaxTimeSlice(int64_t nanoseconds);
bool ScriptingGCCollectALittle();
bool ScriptingGCCollectIncremental(int64_t budgetNanoseconds);
int32_t ScriptingGCFinalizePending();

// The liveness walk: which objects of a class (and its subclasses) are reachable from the roots
// fed in. The report callback receives the live objects in batches while the world is stopped
// (between the two world callbacks): it must not call into the managed runtime. The end answers
// false when the walk could not be made whole (a root array or the heap graph could not be had):
// the objects reported are then not all the live ones, and nothing may be freed on their account.
typedef void (*ScriptingLivenessReportCallback)(ScriptingObjectPtr* objects, int32_t count, void* userData);
typedef void (*ScriptingLivenessWorldCallback)();
struct ScriptingLivenessState;
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, int32_t maxCount, ScriptingLivenessReportCallback report, void* userData,
                                               ScriptingLivenessWorldCallback onWorldStopped, ScriptingLivenessWorldCallback onWorldStarted);
void ScriptingLivenessFromRoot(ScriptingLivenessState* state, ScriptingObjectPtr root);
void ScriptingLivenessFromStatics(ScriptingLivenessState* state);
bool ScriptingLivenessEnd(ScriptingLivenessState* state);
