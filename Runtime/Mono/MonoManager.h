#pragma once
// The scripting manager: the build's assemblies, their images and the name map through which
// managed classes are found by assembly file name, the scripting start that opens them, and the
// managed counterparts of the native classes.
//
// The assembly list ("m_AssemblyNames", "m_AssemblyTypes") is the manager's stored data; the
// constructor makes this the process's manager and the destructor withdraws it.
#include <utility>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ClassType;

class MonoManager
{
public:
    MonoManager();
    ~MonoManager();
    MonoManager(const MonoManager&) = delete;
    MonoManager& operator=(const MonoManager&) = delete;

    // The stored assembly list: file names and one type value per assembly.
    void SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<int32_t>& types);

    // Opens the assemblies, sets up the scripting classes, maps the native classes to their
    // managed counterparts and installs the log stack-trace callback.
    void AwakeFromLoad(int32_t awakeMode);
    void LoadAssemblies();
    void SetupScriptingClasses();
    // Gives every native class the managed class of its own name in its module, or else that of
    // its nearest base (VuzadEngine.Object for Object), and stores in each managed class that has
    // a native namesake its ClassType (ScriptingClassGetUserData). Nothing is mapped while the
    // native classes are not numbered yet.
    void RebuildClassIDToScriptingClass();

    // The class-table entry of the native class; null when it has none.
    ScriptingClassPtr ClassIDToScriptingClass(const ClassType& type) const;
    // The entry of the class or of its nearest base that has one, below Object; null otherwise.
    ScriptingClassPtr GetScriptingClassForClassType(const ClassType& type) const;
    // The native class a managed class is the counterpart of; null when none.
    const ClassType* FindNativeTypeForClass(ScriptingClassPtr klass) const;

    int32_t GetAssemblyCount() const { return static_cast<int32_t>(m_AssemblyNames.size()); }
    // Empty unless the assembly's image is loaded.
    core::string GetAssemblyName(int32_t index) const;
    ScriptingImagePtr GetAssemblyImage(int32_t index) const;
    int32_t GetAssemblyType(int32_t index) const;
    int32_t GetAssemblyIndexFromImage(ScriptingImagePtr image) const;
    // By file name or by file name without directory and extension; -1 when unknown.
    int32_t FindAssemblyIndex(const char* name) const;

    CommonScriptingClasses& GetCommonScriptingClasses() { return m_CommonScriptingClasses; }
    bool IsDestroying() const { return m_Destroying; }

private:
    CommonScriptingClasses m_CommonScriptingClasses = {};
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes;
    dynamic_array<ScriptingImagePtr> m_Images;
    hash_map<core::string, int32_t> m_AssemblyNameToIndex;
    // By runtime type index.
    dynamic_array<ScriptingClassPtr> m_ClassIDToClass;
    // Sorted by class pointer, one entry per class.
    dynamic_array<std::pair<ScriptingClassPtr, const ClassType*>> m_NativeTypeMap;
    bool m_Destroying = false;
};

MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();
