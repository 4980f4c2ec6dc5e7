#pragma once
// The project-wide map from shader names to the build's shaders (manager slot 4), which name
// lookups of scripts, use-passes and materials go through; old shader names of the alias table
// are redirected to their current ones. Names compare byte-wise and case-sensitively.
#include <map>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class Shader;

// Shaders by reference with their names, and the name index rebuilt from them after every read.
struct NameToObjectMap
{
    static constexpr const char* kSerializedTypeName = "NameToObjectMap";
    struct ByInstanceID
    {
        bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
    };
    std::map<PPtr<Shader>, core::string, ByInstanceID> m_ObjectToName;
    std::multimap<core::string, PPtr<Shader>> m_NameToObject;

    void RebuildNameIndex();
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class ScriptMapper : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    // The instruction flag under which the shader list is stored only when preloading is on.
    static constexpr int32_t kSkipShadersUnlessPreloading = 0x2000000;

    explicit ScriptMapper(MemLabelId label);

    // The shader registered under the name, else under the name's current name; null when neither.
    Shader* FindShader(const char* name) const;
    // The current name of an old name of the alias table, or null.
    static const char* GetShaderAlias(const char* name);
    // Registers the shader under its parsed name.
    void AddShader(Shader& shader);
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Shader* FindByName(const char* name) const;

    bool m_PreloadShaders = false;
    NameToObjectMap m_Shaders;
};

// The mapper in manager slot 4, or null.
ScriptMapper* GetScriptMapper();
