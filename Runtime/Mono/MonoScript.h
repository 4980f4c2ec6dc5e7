#pragma once
// A script asset: names one managed class by assembly, namespace and class name and carries its
// execution order. Once the scripting manager has loaded the assemblies the asset resolves its
// class and holds the class's shared script cache.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class MonoScript : public TextAsset
{
    VZ_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    VZ_DECLARE_OBJECT_SERIALIZE()

    // Meta flag of the stored fields after the name.
    static constexpr int32_t kFieldMetaFlags = 0x10;

    explicit MonoScript(MemLabelId label);
    ~MonoScript() override;

    // Releases the script cache.
    void Teardown() override;
    // Rebuilds unless the mode has the value-2 bit (objects read from files rebuild after the
    // read instead).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void DidReloadFromFile() override;
    bool HoldsNoObjectReferences() const override { return true; }

    // Resolves the class (once the scripting manager has loaded its assemblies) and replaces the
    // script cache with the shared cache of that class; an empty or unknown name gives the cache
    // of no class.
    void Rebuild();

    // "Namespace.Class", or the class name without a namespace; used in messages about scripts.
    core::string GetFullClassName() const;
    const core::string& GetScriptClassName() const { return m_ClassName; }
    const core::string& GetNamespace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // Null without a cache.
    ScriptingClassPtr GetScriptClass() const;
    // kScriptKindUninitialized without a cache.
    int32_t GetScriptKind() const;
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    // A nested class is named by its enclosing classes' names and its own, joined by "/"; its
    // namespace is the outermost class's.
    void SetClass(const core::string& className, const core::string& nameSpace, const core::string& assemblyName);
    // The same names for a managed class: its nested-name path, its outermost class's namespace
    // and its assembly's name.
    void SetClass(ScriptingClassPtr klass);

    // Version 5, after the name (the text of the text asset is neither stored nor read):
    // "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName", "m_Namespace", "m_AssemblyName", each
    // with kFieldMetaFlags. The remapping kind visits only the name.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ReleaseScriptCache();

    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr; // counted; not stored
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
};

// What GetFullClassName answers for the script asset of the class.
core::string GetScriptFullClassName(ScriptingClassPtr klass);
// A new registered script asset for a class without a stored one, listed by the scripting
// manager and rebuilt.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
// The first live script of the list whose name matches: a name without "." is compared with the
// class name; otherwise the part before its last "." with the namespace and the rest with the
// class name. Null when none matches.
MonoScript* FindMonoScriptByName(const dynamic_array<PPtr<MonoScript>>& scripts, const char* name);
