#pragma once
// Managed classes and methods named by assembly file name, namespace and class name, resolved
// against the assemblies the scripting manager loaded; the table of core-library classes every
// subsystem reads; and the lists through which generated class tables are built and torn down.
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"

// Null when missing, silently. "mscorlib.dll" is the core library; a miss in the build's first
// assembly continues in the later assemblies marked as fallbacks.
ScriptingClassPtr GetScriptingClassByName(const char* assemblyName, const char* nameSpace, const char* name);
// Nested classes separated by '/'.
ScriptingClassPtr LookupScriptingClass(const char* assemblyName, const char* nameSpace, const char* name);
ScriptingClassPtr LookupScriptingClassOrError(const char* assemblyName, const char* nameSpace, const char* name);
ScriptingMethodPtr LookupScriptingMethod(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
ScriptingMethodPtr LookupScriptingMethodOrError(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
ScriptingClassPtr GetCorlibClassOrError(const char* nameSpace, const char* name);
ScriptingMethodPtr GetCorlibMethodOrError(const char* nameSpace, const char* className, const char* methodName);
// No nested classes.
ScriptingMethodPtr FindMethodByNames(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);

ScriptingMethodPtr ScriptingClassFindMethodAnyCount(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr ScriptingClassFindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int32_t flags);
// Searches the class and its bases below the stop class, each level without its own bases.
ScriptingMethodPtr ScriptingClassFindMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
// The first class, from the given one upwards, that is the stop class or not a generic definition.
ScriptingClassPtr SkipGenericBaseClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// The class in "VuzadEngine.<module>Module.dll", tried under the engine's namespaces in order.
ScriptingClassPtr FindClassInModuleAssembly(const char* className, const char* moduleName);
// The managed class of a native class (its class name in its own module), only when it derives
// from VuzadEngine.Object.
ScriptingClassPtr FindManagedClassForNativeType(const char* className, const char* moduleName);

// The core library's generic List and Dictionary, any instantiation.
bool IsListClass(ScriptingClassPtr klass);
bool IsDictionaryClass(ScriptingClassPtr klass);
// The backing array field (byte offset 16) of a list class; null for any other class.
ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass);

struct CommonScriptingClasses
{
    ScriptingImagePtr engineImage;
    ScriptingClassPtr systemEnum;
    ScriptingClassPtr iEnumerator;
    ScriptingClassPtr systemObject;
    ScriptingClassPtr systemType;
    ScriptingClassPtr valueType;
    ScriptingClassPtr attribute;
    ScriptingClassPtr fixedBufferAttribute;
    ScriptingClassPtr intPtr;
    ScriptingClassPtr uInt16;
    ScriptingClassPtr uInt32;
    ScriptingClassPtr uInt64;
    ScriptingClassPtr int16;
    ScriptingClassPtr int32;
    ScriptingClassPtr int64;
    ScriptingClassPtr boolean;
    ScriptingClassPtr multicastDelegate;
    ScriptingClassPtr attributeUsage;
    ScriptingClassPtr hashtable;
    ScriptingClassPtr arrayList;
    ScriptingClassPtr dateTime;
    ScriptingClassPtr iDictionary;
    ScriptingClassPtr iList;
    ScriptingClassPtr sByte;
    ScriptingClassPtr byte;
    ScriptingClassPtr character;
    ScriptingClassPtr string;
    ScriptingClassPtr single;
    ScriptingClassPtr singleArray;
    ScriptingClassPtr doubleClass;
    ScriptingMethodPtr iEnumeratorMoveNext;
    ScriptingMethodPtr iEnumeratorGetCurrent;
    ScriptingMethodPtr iDisposableDispose;

    // Runs the registered builders, takes the engine image from the core module's Object class,
    // fills the table (reporting every missing entry) and resolves the proxies.
    void Setup();
    void Fill();
    // Cleans the proxies up, runs the registered clean-ups and zeroes the table.
    void Clear();
};

CommonScriptingClasses& GetCommonScriptingClasses();

typedef CallbackArray<> ScriptingClassesCallbacks;
ScriptingClassesCallbacks& GetScriptingClassesBuilders();
ScriptingClassesCallbacks& GetScriptingClassesCleanups();
// Each function is added to its list unless it is already there.
void RegisterScriptingClassesCallbacks(ScriptingClassesCallbacks::CallbackFunction builder, ScriptingClassesCallbacks::CallbackFunction cleanup);
