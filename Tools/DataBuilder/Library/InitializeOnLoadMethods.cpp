/*
 * Fills a RuntimeInitializeOnLoadManager with the static, parameterless methods that carry the
 * load attribute, walking the assemblies of a MonoManager through reflection. For each class,
 * CollectMarkedMethods sorts usable methods into a name-to-load-type map and turns unusable ones
 * into errors. ListInitializeOnLoadMethods then writes that map into tables that refer to each
 * other by index, so rows must be appended in step. Errors do not stop the walk: a false result
 * can come with a manager that already holds the valid methods.
 */
#include "Tools/DataBuilder/Library/InitializeOnLoadMethods.h"
#include <cstring>
#include <map>
#include <utility>
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char kAttributeNamespace[] = "VuzadEngine";
const char kAttributeName[] = "RuntimeInitializeOnLoadMethodAttribute";
const char kLoadTypeField[] = "m_LoadType";
const char kEngineAssemblyPrefix[] = "VuzadEngine.";
// Bounds both the rows of kLists and the load type check in CollectMarkedMethods; a new load type
// needs a row as well as a higher count.
constexpr int32_t kLoadTypeCount = 5;

// Pointer to a member of the manager, so that one table lookup selects the list to append to
// instead of a switch over ten lists.
typedef RuntimeInitializeOnLoadManager::MethodList RuntimeInitializeOnLoadManager::*ListMember;
// By load type: the list of the engine's classes and the list of the others.
constexpr ListMember kLists[kLoadTypeCount][2] = {
    {&RuntimeInitializeOnLoadManager::m_AfterVuzadMethodExecutionOrders, &RuntimeInitializeOnLoadManager::m_AfterMethodExecutionOrders},
    {&RuntimeInitializeOnLoadManager::m_BeforeVuzadMethodExecutionOrders, &RuntimeInitializeOnLoadManager::m_BeforeMethodExecutionOrders},
    {&RuntimeInitializeOnLoadManager::m_AfterAssembliesLoadedVuzadMethodExecutionOrders,
     &RuntimeInitializeOnLoadManager::m_AfterAssembliesLoadedMethodExecutionOrders},
    {&RuntimeInitializeOnLoadManager::m_BeforeSplashScreenVuzadMethodExecutionOrders,
     &RuntimeInitializeOnLoadManager::m_BeforeSplashScreenMethodExecutionOrders},
    {&RuntimeInitializeOnLoadManager::m_SubsystemRegistrationVuzadMethodExecutionOrders,
     &RuntimeInitializeOnLoadManager::m_SubsystemRegistrationMethodExecutionOrders},
};

// The attribute class from whichever listed assembly defines it; null when none does.
ScriptingClassPtr FindAttributeClass(MonoManager& scripting)
{
    for (int32_t i = 0; i < scripting.GetAssemblyCount(); ++i)
        if (ScriptingImagePtr image = scripting.GetAssemblyImage(i))
            if (ScriptingClassPtr klass = ScriptingClassFromName(image, kAttributeNamespace, kAttributeName))
                return klass;
    return nullptr;
}

// The index of the name in the list, which gets it when missing.
int32_t IndexOf(dynamic_array<core::string>& names, const core::string& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int32_t>(i);
    // Appending keeps indices handed out earlier valid. With names {A, B}, B gives 1 and C is
    // added and gives 2.
    names.push_back(name);
    return static_cast<int32_t>(names.size() - 1);
}

// The class's marked methods by name; an error for each one that cannot run as the player runs them.
void CollectMarkedMethods(ScriptingClassPtr klass, ScriptingClassPtr attribute, ScriptingFieldPtr loadTypeField, int32_t assembly,
                          std::map<core::string, int32_t>& out, dynamic_array<InitializeOnLoadError>& errors)
{
    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    ScriptingClassGetMethods(klass, methods);
    for (ScriptingMethodPtr method : methods)
    {
        ScriptingCustomAttrInfo* attributes = ScriptingCustomAttrsFromMethod(method);
        if (attributes == nullptr)
            continue;
        ScriptingObjectPtr marker =
            ScriptingCustomAttrsHasAttribute(attributes, attribute) ? ScriptingCustomAttrsGetAttribute(attributes, attribute) : nullptr;
        // Freed before the null check, so methods without the marker release their attribute info
        // too.
        ScriptingCustomAttrsFree(attributes);
        if (marker == nullptr)
            continue;
        const core::string name = GetScriptFullClassName(klass) + "." + ScriptingMethodGetName(method);
        // Reads the enum value straight from the object's memory as 32 bits, with the field offset
        // counted from the start of the object.
        const int32_t loadType = *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(marker) + ScriptingFieldGetOffset(loadTypeField));
        // The checks form one chain, so a method with several problems yields one error, for the
        // first that matches. The range check must stay, because the load type later indexes
        // kLists unchecked.
        const char* problem = nullptr;
        if (ScriptingMethodIsInstance(method))
            problem = "is no static method";
        else if (ScriptingMethodGetParamCount(method) != 0)
            problem = "takes parameters";
        else if (ScriptingClassGetDeclaringType(klass) != nullptr || ScriptingClassIsGeneric(klass))
            problem = "belongs to a nested or generic class, which the player does not find by name";
        else if (loadType < 0 || loadType >= kLoadTypeCount)
            problem = "has an unknown load type";
        if (problem != nullptr)
        {
            InitializeOnLoadError& error = errors.emplace_back();
            error.assembly = assembly;
            error.message = FormatToString("the initialize-on-load method %s %s", name.c_str(), problem);
        }
        else
            out[core::string(ScriptingMethodGetName(method))] = loadType;
    }
}
}

bool ListInitializeOnLoadMethods(MonoManager& scripting, RuntimeInitializeOnLoadManager& manager, dynamic_array<InitializeOnLoadError>& errors)
{
    ScriptingClassPtr attribute = FindAttributeClass(scripting);
    ScriptingFieldPtr loadTypeField = attribute != nullptr ? ScriptingClassGetField(attribute, kLoadTypeField) : nullptr;
    // Without the attribute class or its field no method can be recognised, which counts as
    // success and leaves the manager untouched.
    if (loadTypeField == nullptr)
        return true;
    for (int32_t assembly = 0; assembly < scripting.GetAssemblyCount(); ++assembly)
    {
        ScriptingImagePtr image = scripting.GetAssemblyImage(assembly);
        if (image == nullptr)
            continue;
        const core::string assemblyName = scripting.GetAssemblyName(assembly);
        // The prefix ends in a dot, so VuzadEngine.Foo counts as an engine assembly and
        // VuzadEngineFoo does not.
        const bool engine = strncmp(assemblyName.c_str(), kEngineAssemblyPrefix, strlen(kEngineAssemblyPrefix)) == 0;
        // By full name, so that the order does not follow the assembly's metadata order.
        std::map<core::string, ScriptingClassPtr> classes;
        const int32_t count = ScriptingImageGetClassCount(image);
        // emplace keeps the first class when two in the image share a full name.
        for (int32_t i = 0; i < count; ++i)
            if (ScriptingClassPtr klass = ScriptingImageGetClass(image, i))
                classes.emplace(GetScriptFullClassName(klass), klass);
        for (const auto& [fullName, klass] : classes)
        {
            std::map<core::string, int32_t> methods;
            CollectMarkedMethods(klass, attribute, loadTypeField, assembly, methods, errors);
            // A class whose marked methods were all rejected gets no row either, only its errors.
            if (methods.empty())
                continue;
            // The reference stays valid because m_ClassInfos does not grow again until the next
            // class.
            RuntimeInitializeOnLoadManager::ClassInfo& info = manager.m_ClassInfos.emplace_back();
            info.m_AssemblyNameIndex = IndexOf(manager.m_AssemblyNames, assemblyName);
            info.m_NamespaceIndex = IndexOf(manager.m_NamespaceNames, core::string(ScriptingClassGetNamespace(klass)));
            info.m_ClassName = ScriptingClassGetName(klass);
            info.m_NumOfMethods = static_cast<int32_t>(methods.size());
            // Start of this class's run in m_ClassMethodInfos, taken before its methods are
            // appended. With 3 rows present and methods A and B, the index is 3, the count 2, and
            // the rows are 3 and 4.
            info.m_MethodIndex = static_cast<int32_t>(manager.m_ClassMethodInfos.size());
            info.m_IsVuzadClass = engine;
            // The list receives the current size of m_ClassMethodInfos, which is the index of the
            // row added right after; swapping the two steps would make each entry point one row
            // too far.
            for (const auto& [name, loadType] : methods)
            {
                (manager.*kLists[loadType][engine ? 0 : 1]).push_back(static_cast<int32_t>(manager.m_ClassMethodInfos.size()));
                RuntimeInitializeOnLoadManager::ClassMethodInfo& method = manager.m_ClassMethodInfos.emplace_back();
                // The class row was appended last, so its index is the size less one.
                method.m_ClassIndex = static_cast<int32_t>(manager.m_ClassInfos.size() - 1);
                method.m_MethodName = name;
            }
        }
    }
    // Looks at the whole list, so errors the caller passed in also make the result false.
    return errors.empty();
}
