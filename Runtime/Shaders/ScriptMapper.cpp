#include "Runtime/Shaders/ScriptMapper.h"
#include <cstring>
#include <iterator>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Shader.h"

VZ_DEFINE_OBJECT_CLASS(ScriptMapper)
VZ_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

namespace
{
constexpr uint32_t kHiddenDuplicateFlags = 61;

// Rows 0-37 take "Legacy Shaders/" in front of the same name.
const char* const kLegacyNames[] = {"Diffuse",
                                    "Bumped Specular",
                                    "Bumped Diffuse",
                                    "VertexLit",
                                    "Parallax Specular",
                                    "Parallax Diffuse",
                                    "Specular",
                                    "Diffuse Detail",
                                    "Decal",
                                    "Reflective/Bumped Diffuse",
                                    "Reflective/VertexLit",
                                    "Reflective/Parallax Specular",
                                    "Reflective/Parallax Diffuse",
                                    "Reflective/Specular",
                                    "Reflective/Diffuse",
                                    "Reflective/Bumped VertexLit",
                                    "Reflective/Bumped Specular",
                                    "Reflective/Bumped Unlit",
                                    "Self-Illumin/Bumped Diffuse",
                                    "Self-Illumin/Parallax Specular",
                                    "Self-Illumin/Parallax Diffuse",
                                    "Self-Illumin/Specular",
                                    "Self-Illumin/Diffuse",
                                    "Self-Illumin/Bumped Specular",
                                    "Self-Illumin/VertexLit",
                                    "Transparent/Bumped Diffuse",
                                    "Transparent/VertexLit",
                                    "Transparent/Parallax Specular",
                                    "Transparent/Parallax Diffuse",
                                    "Transparent/Specular",
                                    "Transparent/Diffuse",
                                    "Transparent/Bumped Specular",
                                    "Transparent/Cutout/VertexLit",
                                    "Transparent/Cutout/Soft Edge Unlit",
                                    "Transparent/Cutout/Specular",
                                    "Transparent/Cutout/Diffuse",
                                    "Transparent/Cutout/Bumped Specular",
                                    "Transparent/Cutout/Bumped Diffuse"};

struct Alias
{
    const char* oldName;
    const char* currentName;
};
// Rows 38-77.
const Alias kAliases[] = {
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
static_assert(std::size(kLegacyNames) + std::size(kAliases) == 78, "the alias table has 78 rows");

// The current names of rows 0-37, built once.
const core::string* LegacyCurrentNames()
{
    static const std::vector<core::string> s_Names = [] {
        std::vector<core::string> names;
        for (const char* name : kLegacyNames)
            names.push_back(core::string("Legacy Shaders/") + name);
        return names;
    }();
    return s_Names.data();
}
}

void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.emplace(name, shader);
}

template<typename TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
        m_ObjectToName.clear();
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    if constexpr (TransferFunction::IsReading())
        RebuildNameIndex();
}

ScriptMapper::ScriptMapper(MemLabelId label)
    : GlobalGameManager(label)
{
}

template<typename TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if ((transfer.GetFlags() & kSkipShadersUnlessPreloading) == 0 || m_PreloadShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
    transfer.Align();
}

const char* ScriptMapper::GetShaderAlias(const char* name)
{
    for (size_t i = 0; i < std::size(kLegacyNames); ++i)
        if (std::strcmp(kLegacyNames[i], name) == 0)
            return LegacyCurrentNames()[i].c_str();
    for (const Alias& alias : kAliases)
        if (std::strcmp(alias.oldName, name) == 0)
            return alias.currentName;
    return nullptr;
}

Shader* ScriptMapper::FindByName(const char* name) const
{
    Shader* result = nullptr;
    const auto range = m_Shaders.m_NameToObject.equal_range(core::string(name));
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        Shader* shader = entry->second.Get();
        if (shader == nullptr)
            continue;
        // A twin hidden with every bit of 61 is taken only when nothing else is there.
        if (result == nullptr || (shader->GetHideFlags() & kHiddenDuplicateFlags) != kHiddenDuplicateFlags)
            result = shader;
    }
    return result;
}

Shader* ScriptMapper::FindShader(const char* name) const
{
    if (Shader* shader = FindByName(name))
        return shader;
    const char* alias = GetShaderAlias(name);
    return alias != nullptr ? FindByName(alias) : nullptr;
}

void ScriptMapper::AddShader(Shader& shader)
{
    m_Shaders.m_ObjectToName[PPtr<Shader>(&shader)] = shader.GetMessageName();
    m_Shaders.RebuildNameIndex();
}

void ScriptMapper::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<ScriptMapper>(row, false));
}

ScriptMapper* GetScriptMapper()
{
    Object* manager = GetManagerPtrFromTable(kScriptMapperSlot);
    return manager != nullptr && manager->Is<ScriptMapper>() ? static_cast<ScriptMapper*>(manager) : nullptr;
}
