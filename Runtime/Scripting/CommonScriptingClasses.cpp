#include "Runtime/Scripting/CommonScriptingClasses.h"

#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManagedProxySupport.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* const kCorlibAssemblyName = "mscorlib.dll";

// Bits of an assembly's type value that make it a fallback of lookups in the first assembly.
constexpr int32_t kFallbackAssemblyTypes = 6;

// The lines the type and method lookup errors are known by.
constexpr int32_t kTypeLookupErrorLine = 126;
constexpr int32_t kMethodLookupErrorLine = 143;

const char* const kModuleNamespaces[] = {
    "VuzadEngine",
    "VuzadEngine.Audio",
    "VuzadEngine.Playables",
    "VuzadEngine.Playables.Audio",
    "VuzadEngine.U2D",
    "VuzadEngine.AI",
    "VuzadEngine.Profiling",
    "VuzadEngine.XR",
    "VuzadEngine.Rendering",
    "VuzadEngine.Animations",
    "VuzadEngine.Tilemaps",
    "VuzadEngine.Experimental.U2D",
    "VuzadEngine.Video",
    "VuzadEngine.Experimental.VFX",
};

ScriptingClassPtr FindNestedClass(ScriptingClassPtr outer, const char* name, size_t length)
{
    dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
    ScriptingClassGetNestedTypes(outer, nested);
    for (ScriptingClassPtr inner : nested)
    {
        const char* innerName = ScriptingClassGetName(inner);
        if (strlen(innerName) == length && memcmp(innerName, name, length) == 0)
            return inner;
    }
    return nullptr;
}

bool IsCorlibClassNamed(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr && ScriptingClassGetImage(klass) == ScriptingGetCorlib() && strcmp(ScriptingClassGetName(klass), name) == 0;
}
}

ScriptingClassPtr GetScriptingClassByName(const char* assemblyName, const char* nameSpace, const char* name)
{
    if (strcmp(assemblyName, kCorlibAssemblyName) == 0)
        return ScriptingClassFromName(ScriptingGetCorlib(), nameSpace, name);
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const int32_t index = manager->FindAssemblyIndex(assemblyName);
    if (index < 0)
        return nullptr;
    if (ScriptingClassPtr klass = ScriptingClassFromName(manager->GetAssemblyImage(index), nameSpace, name))
        return klass;
    if (index != 0)
        return nullptr;
    for (int32_t i = 1; i < manager->GetAssemblyCount(); ++i)
    {
        ScriptingImagePtr image = manager->GetAssemblyImage(i);
        if (image == nullptr || (manager->GetAssemblyType(i) & kFallbackAssemblyTypes) == 0)
            continue;
        if (ScriptingClassPtr klass = ScriptingClassFromName(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

ScriptingClassPtr LookupScriptingClass(const char* assemblyName, const char* nameSpace, const char* name)
{
    const char* separator = strchr(name, '/');
    if (separator == nullptr)
        return GetScriptingClassByName(assemblyName, nameSpace, name);
    const core::string outer(name, static_cast<size_t>(separator - name), kMemTempAlloc);
    ScriptingClassPtr klass = GetScriptingClassByName(assemblyName, nameSpace, outer.c_str());
    for (const char* part = separator + 1; klass != nullptr && *part != '\0';)
    {
        const char* end = strchr(part, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - part) : strlen(part);
        klass = FindNestedClass(klass, part, length);
        part += length + (end != nullptr ? 1 : 0);
    }
    return klass;
}

ScriptingClassPtr LookupScriptingClassOrError(const char* assemblyName, const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = LookupScriptingClass(assemblyName, nameSpace, name);
    if (klass == nullptr)
        ReportFormatted(VZ_SOURCE_UNIT, kTypeLookupErrorLine, kModeError, 0, "Unable to find type [%s]%s.%s", assemblyName, nameSpace, name);
    return klass;
}

ScriptingMethodPtr LookupScriptingMethod(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingClassPtr klass = LookupScriptingClass(assemblyName, nameSpace, className);
    return klass != nullptr ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr;
}

ScriptingMethodPtr LookupScriptingMethodOrError(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingMethodPtr method = LookupScriptingMethod(assemblyName, nameSpace, className, methodName);
    if (method == nullptr)
        ReportFormatted(VZ_SOURCE_UNIT,
                        kMethodLookupErrorLine,
                        kModeError,
                        0,
                        "Unable to find method %s in [%s]%s.%s",
                        methodName,
                        assemblyName,
                        nameSpace,
                        className);
    return method;
}

ScriptingClassPtr GetCorlibClassOrError(const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlib(), nameSpace, name);
    if (klass == nullptr)
        VZ_REPORT(kModeError, "Unable to find corlib type %s.%s", nameSpace, name);
    return klass;
}

ScriptingMethodPtr GetCorlibMethodOrError(const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlib(), nameSpace, className);
    ScriptingMethodPtr method = klass != nullptr ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr;
    if (method == nullptr)
        VZ_REPORT(kModeError, "Unable to find method %s in corlib %s.%s", methodName, nameSpace, className);
    return method;
}

ScriptingMethodPtr FindMethodByNames(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingClassPtr klass = GetScriptingClassByName(assemblyName, nameSpace, className);
    return klass != nullptr ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr;
}

ScriptingMethodPtr ScriptingClassFindMethodAnyCount(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr ? ScriptingClassFindMethod(klass, name, -1) : nullptr;
}

ScriptingMethodPtr ScriptingClassFindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int32_t flags)
{
    if (klass == nullptr)
        return nullptr;
    return ScriptingClassFindMethodFiltered(klass, name, -1, flags & ~kScriptingMethodNoBaseClasses);
}

ScriptingMethodPtr ScriptingClassFindMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr current = klass; current != nullptr && current != stopClass; current = ScriptingClassGetParent(current))
    {
        if (ScriptingMethodPtr method = ScriptingClassFindMethodFiltered(current, name, -1, kScriptingMethodNoBaseClasses))
            return method;
    }
    return nullptr;
}

ScriptingClassPtr SkipGenericBaseClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    while (klass != nullptr && klass != stopClass && ScriptingClassIsGeneric(klass))
        klass = ScriptingClassGetParent(klass);
    return klass;
}

ScriptingClassPtr FindClassInModuleAssembly(const char* className, const char* moduleName)
{
    const core::string assembly = FormatToString("VuzadEngine.%sModule.dll", moduleName);
    for (const char* nameSpace : kModuleNamespaces)
    {
        if (ScriptingClassPtr klass = GetScriptingClassByName(assembly.c_str(), nameSpace, className))
            return klass;
    }
    return nullptr;
}

ScriptingClassPtr FindManagedClassForNativeType(const char* className, const char* moduleName)
{
    ScriptingClassPtr klass = FindClassInModuleAssembly(className, moduleName);
    ScriptingClassPtr engineObject = GetCoreScriptingClasses().Class(kCore_Object);
    if (klass == nullptr || engineObject == nullptr || !ScriptingClassIsSubclassOfNoInterfaces(klass, engineObject))
        return nullptr;
    return klass;
}

bool IsListClass(ScriptingClassPtr klass)
{
    return IsCorlibClassNamed(klass, "List`1");
}

bool IsDictionaryClass(ScriptingClassPtr klass)
{
    return IsCorlibClassNamed(klass, "Dictionary`2");
}

ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass)
{
    if (!IsListClass(klass))
        return nullptr;
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(klass, fields);
    for (ScriptingFieldPtr field : fields)
        if (ScriptingFieldGetOffset(field) == static_cast<int32_t>(kScriptingObjectHeaderSize))
            return field;
    return nullptr;
}

// ---- The common table -------------------------------------------------------------------------

void CommonScriptingClasses::Setup()
{
    // Every registered table is built anew; the core table's accessor builds it when it never was.
    GetScriptingClassesBuilders().Invoke();
    ScriptingClassPtr engineObject = GetCoreScriptingClasses().Class(kCore_Object);
    engineImage = engineObject != nullptr ? ScriptingClassGetImage(engineObject) : nullptr;
    Fill();
    GetScriptingProxyRegistry().ResolveAll();
}

void CommonScriptingClasses::Fill()
{
    iEnumerator = GetCorlibClassOrError("System.Collections", "IEnumerator");
    systemObject = GetCorlibClassOrError("System", "Object");
    systemType = GetCorlibClassOrError("System", "Type");
    valueType = GetCorlibClassOrError("System", "ValueType");
    attribute = GetCorlibClassOrError("System", "Attribute");
    string = GetCorlibClassOrError("System", "String");
    int32 = GetCorlibClassOrError("System", "Int32");
    single = GetCorlibClassOrError("System", "Single");
    doubleClass = GetCorlibClassOrError("System", "Double");
    sByte = GetCorlibClassOrError("System", "SByte");
    byte = GetCorlibClassOrError("System", "Byte");
    character = GetCorlibClassOrError("System", "Char");
    intPtr = GetCorlibClassOrError("System", "IntPtr");
    uInt16 = GetCorlibClassOrError("System", "UInt16");
    uInt32 = GetCorlibClassOrError("System", "UInt32");
    uInt64 = GetCorlibClassOrError("System", "UInt64");
    int16 = GetCorlibClassOrError("System", "Int16");
    int64 = GetCorlibClassOrError("System", "Int64");
    uInt64 = GetCorlibClassOrError("System", "UInt64");
    boolean = GetCorlibClassOrError("System", "Boolean");
    multicastDelegate = GetCorlibClassOrError("System", "MulticastDelegate");
    attributeUsage = GetCorlibClassOrError("System", "AttributeUsageAttribute");
    hashtable = GetCorlibClassOrError("System.Collections", "Hashtable");
    arrayList = GetCorlibClassOrError("System.Collections", "ArrayList");
    iList = GetCorlibClassOrError("System.Collections", "IList");
    iDictionary = GetCorlibClassOrError("System.Collections", "IDictionary");
    dateTime = GetCorlibClassOrError("System", "DateTime");
    fixedBufferAttribute = GetCorlibClassOrError("System.Runtime.CompilerServices", "FixedBufferAttribute");
    iEnumeratorMoveNext = GetCorlibMethodOrError("System.Collections", "IEnumerator", "MoveNext");
    iEnumeratorGetCurrent = GetCorlibMethodOrError("System.Collections", "IEnumerator", "get_Current");
    iDisposableDispose = GetCorlibMethodOrError("System", "IDisposable", "Dispose");
    systemEnum = GetCorlibClassOrError("System", "Enum");
    singleArray = single != nullptr ? ScriptingArrayClassGet(single, 1) : nullptr;
}

void CommonScriptingClasses::Clear()
{
    GetScriptingProxyRegistry().CleanupAll();
    GetScriptingClassesCleanups().Invoke();
    *this = CommonScriptingClasses();
}

CommonScriptingClasses& GetCommonScriptingClasses()
{
    // Without a scripting manager every entry is null.
    static CommonScriptingClasses s_Empty = {};
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
    {
        s_Empty = CommonScriptingClasses();
        return s_Empty;
    }
    return manager->GetCommonScriptingClasses();
}

ScriptingClassesCallbacks& GetScriptingClassesBuilders()
{
    static ScriptingClassesCallbacks builders;
    return builders;
}

ScriptingClassesCallbacks& GetScriptingClassesCleanups()
{
    static ScriptingClassesCallbacks cleanups;
    return cleanups;
}

void RegisterScriptingClassesCallbacks(ScriptingClassesCallbacks::CallbackFunction builder, ScriptingClassesCallbacks::CallbackFunction cleanup)
{
    if (builder != nullptr && !GetScriptingClassesBuilders().IsRegistered(builder))
        GetScriptingClassesBuilders().Register(builder);
    if (cleanup != nullptr && !GetScriptingClassesCleanups().IsRegistered(cleanup))
        GetScriptingClassesCleanups().Register(cleanup);
}
