/*
 * Resolves a stored assembly, namespace and class name to a managed class and holds a counted
 * reference to that class's shared script cache. Loading and creation both lead to Rebuild, which
 * looks the class up, gives back the held cache and acquires the one for the current names and
 * execution order. Until the manager has loaded the assemblies Rebuild does nothing, and the class
 * and kind getters answer as for a script without a cache. The free functions work from a class to
 * its names or to a new asset, and from a name to a listed script.
 */
#include "Runtime/Mono/MonoScript.h"

#include <cstring>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(MonoScript)
VZ_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

namespace
{
ProfilerMarker s_RenewMarker(kProfilerCategoryScripts, "MonoScript.Renew");
ProfilerMarker s_RebuildFromAwakeMarker(kProfilerCategoryScripts, "Script RebuildFromAwake");

// The outermost class enclosing klass (klass itself when it is not nested).
ScriptingClassPtr OutermostClass(ScriptingClassPtr klass)
{
    // Classes can be nested several levels deep, and in .NET metadata a nested class has no
    // namespace of its own, so callers need the outermost one.
    while (ScriptingClassPtr outer = ScriptingClassGetDeclaringType(klass))
        klass = outer;
    return klass;
}

// "Outer/Inner" for a nested class.
core::string NestedClassPath(ScriptingClassPtr klass)
{
    core::string path(ScriptingClassGetName(klass), kMemString);
    // Each step puts the next encloser in front: "C" becomes "B/C" and then "A/B/C".
    for (ScriptingClassPtr outer = ScriptingClassGetDeclaringType(klass); outer != nullptr; outer = ScriptingClassGetDeclaringType(outer))
        path = core::string(ScriptingClassGetName(outer), kMemString) + "/" + path;
    return path;
}

bool Matches(const MonoScript& script, const char* name)
{
    const char* dot = strrchr(name, '.');
    if (dot == nullptr)
        return script.GetScriptClassName() == name;
    // In "A.B.C" the last dot is at offset 3, so the namespace must be "A.B" and the class "C".
    // For ".C" the length is 0, which matches only a script without a namespace.
    const size_t namespaceLength = static_cast<size_t>(dot - name);
    const core::string& nameSpace = script.GetNamespace();
    // Comparing the sizes first keeps memcmp within the stored namespace.
    return nameSpace.size() == namespaceLength && memcmp(nameSpace.data(), name, namespaceLength) == 0 && script.GetScriptClassName() == dot + 1;
}
}

void MonoScript::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<MonoScript>(row, false));
}

MonoScript::MonoScript(MemLabelId label)
    : TextAsset(label)
    , m_ClassName(kMemString)
    , m_Namespace(kMemString)
    , m_AssemblyName(kMemString)
{
}

MonoScript::~MonoScript()
{
    ReleaseScriptCache();
}

template<typename TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // Calls NamedObject directly, past TextAsset, which keeps the text out of the stored form. The
    // order of the fields below is part of the format.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(5);
    // The remaining fields are numbers, a hash and strings, with no object references to remap.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kFieldMetaFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kFieldMetaFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kFieldMetaFlags);
    transfer.Transfer(m_Namespace, "m_Namespace", kFieldMetaFlags);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kFieldMetaFlags);
}

void MonoScript::Teardown()
{
    // The release also clears the pointer, so the destructor's later call finds nothing to give
    // back.
    ReleaseScriptCache();
    Super::Teardown();
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 2) != 0)
        return;
    s_RebuildFromAwakeMarker.BeginSample();
    Rebuild();
    s_RebuildFromAwakeMarker.EndSample();
}

void MonoScript::DidReloadFromFile()
{
    Super::DidReloadFromFile();
    Rebuild();
}

void MonoScript::ReleaseScriptCache()
{
    // The member is cleared before the release, so it never points to a cache that the release may
    // have freed.
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    if (cache != nullptr)
        cache->Release();
}

void MonoScript::Rebuild()
{
    const MonoManager* manager = GetMonoManagerPtr();
    // Returning here keeps whatever cache is held; a script awakened too early stays unresolved
    // until Rebuild is called again.
    if (manager == nullptr || !manager->HasLoadedAssemblies())
        return;
    s_RenewMarker.BeginSample();
    ScriptingClassPtr klass =
        m_ClassName.empty() ? nullptr : GetScriptingClassByName(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str());
    ReleaseScriptCache();
    // SetExecutionOrder only writes the field, so a later change is not passed on until the next
    // Rebuild.
    m_ScriptCache = AcquireScriptCache(klass, this, m_ExecutionOrder);
    s_RenewMarker.EndSample();
}

core::string MonoScript::GetFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

ScriptingClassPtr MonoScript::GetScriptClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t MonoScript::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptKind : kScriptKindUninitialized;
}

void MonoScript::SetClass(const core::string& className, const core::string& nameSpace, const core::string& assemblyName)
{
    // Only the names change here: the held cache stays that of the former class until Rebuild
    // runs.
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
}

void MonoScript::SetClass(ScriptingClassPtr klass)
{
    SetClass(NestedClassPath(klass),
             core::string(ScriptingClassGetNamespace(OutermostClass(klass)), kMemString),
             core::string(ScriptingClassGetAssemblyName(klass), kMemString));
}

core::string GetScriptFullClassName(ScriptingClassPtr klass)
{
    const char* nameSpace = ScriptingClassGetNamespace(OutermostClass(klass));
    // For Inner nested in N.Outer this gives "N.Outer/Inner", and without a namespace
    // "Outer/Inner" with no leading dot. It must stay in step with GetFullClassName.
    return nameSpace[0] == 0 ? NestedClassPath(klass) : core::string(nameSpace, kMemString) + "." + NestedClassPath(klass);
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::Produce(nullptr, &MonoScript::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    script->SetScriptText(core::string(kMemString));
    // The names have to be set before AwakeFromLoad, which resolves the class from them.
    script->SetClass(klass);
    // Without a manager the asset is still returned, but it is unlisted and has no cache.
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->AddScript(script->GetInstanceID());
    script->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    return script;
}

MonoScript* FindMonoScriptByName(const dynamic_array<PPtr<MonoScript>>& scripts, const char* name)
{
    for (const PPtr<MonoScript>& reference : scripts)
    {
        MonoScript* script = reference.Get();
        // References that yield no object are skipped. When names are equal the earliest entry
        // wins, which in the manager's ascending list is the lowest instance ID.
        if (script != nullptr && Matches(*script, name))
            return script;
    }
    return nullptr;
}
