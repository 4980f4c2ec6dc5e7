/*
 * Stores what shader-compiler extensions declare, reserved keywords and stage masks, in two
 * statics and answers queries about them. Configuring or adding masks creates the storage, while
 * the queries use GetIfCreated and answer false when nothing was declared.
 * InstallShaderCompilerExtensionQueries makes the same answers available through the
 * IShaderCompilerExtensions interface.
 */
#include "Runtime/PluginInterface/ShaderCompilerExtension.h"
#include "Runtime/Shaders/ShaderCompilerExtensionInterface.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
RuntimeStatic<VuzadShaderCompilerExtPluginConfigure> s_Configuration(kMemShader, 16, "Shader", "ShaderCompilerExtension");

struct ExtensionMasks
{
    uint32_t first;
    uint32_t second;
};
RuntimeStatic<dynamic_array<ExtensionMasks>> s_ExtensionMasks(kMemShader, 16, "Shader", "ShaderCompilerExtensionMasks");

class ExtensionQueries final : public IShaderCompilerExtensions
{
public:
    // The leading :: is needed: without it the name finds this member again and the call recurses
    // forever.
    bool IsAnyReservedKeywordEnabled(const ShaderKeywordSet& keywords) override { return ::IsAnyReservedKeywordEnabled(keywords); }
    bool HandlesStage(int32_t stage) override { return ExtensionMaskTest(stage); }
};
ExtensionQueries s_Queries;
}

void VuzadShaderCompilerExtPluginConfigure::ReserveKeyword(const char* name)
{
    ShaderGlobalKeywordMap* global = GetShaderGlobalKeywordMap();
    if (global == nullptr)
        return;
    // A negative index or a refused keyword leaves the reserved bits as they were, and the caller
    // isn't told.
    const int32_t index = global->Create(name);
    if (index >= 0 && !IsRefusedShaderKeyword(*global, name, index))
        m_ReservedKeywords.Enable(index);
}

VuzadShaderCompilerExtPluginConfigure& GetShaderCompilerExtensionConfiguration()
{
    return *s_Configuration;
}

bool IsAnyReservedKeywordEnabled(const ShaderKeywordSet& keywords)
{
    const VuzadShaderCompilerExtPluginConfigure* configuration = s_Configuration.GetIfCreated();
    if (configuration == nullptr)
        return false;
    const ShaderKeywordSet& reserved = configuration->GetReservedKeywords();
    // Both sets number their bits by global keyword index, so a non-zero AND of two words means a
    // shared keyword.
    for (int i = 0; i < ShaderKeywordSet::kWordCount; ++i)
        if (keywords.m_Words[i] & reserved.m_Words[i])
            return true;
    return false;
}

void AddShaderCompilerExtensionMasks(uint32_t first, uint32_t second)
{
    s_ExtensionMasks->push_back(ExtensionMasks{first, second});
}

bool ExtensionMaskTest(int32_t bit)
{
    const dynamic_array<ExtensionMasks>* list = s_ExtensionMasks.GetIfCreated();
    if (list == nullptr)
        return false;
    // The unsigned cast keeps the shift within 0 to 31 for negative input too: 33 tests bit 1 and
    // -1 tests bit 31.
    const uint32_t mask = 1u << (uint32_t(bit) % 32);
    for (const ExtensionMasks& entry : *list)
        if ((entry.first & mask) != 0)
            return true;
    return false;
}

void InstallShaderCompilerExtensionQueries()
{
    SetShaderCompilerExtensions(&s_Queries);
}
