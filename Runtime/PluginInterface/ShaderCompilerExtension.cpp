#include "Runtime/PluginInterface/ShaderCompilerExtension.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<VuzadShaderCompilerExtPluginConfigure> s_Configuration(kMemShader, 16, "Shader", "ShaderCompilerExtension");
}

void VuzadShaderCompilerExtPluginConfigure::ReserveKeyword(const char* name)
{
    ShaderGlobalKeywordMap* global = GetShaderGlobalKeywordMap();
    if (global == nullptr)
        return;
    const int32_t index = global->Create(name);
    if (index >= 0 && !IsShaderKeywordSink(GetGlobalShaderKeywordSpace(), index))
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
    for (int i = 0; i < ShaderKeywordSet::kWordCount; ++i)
        if (keywords.m_Words[i] & reserved.m_Words[i])
            return true;
    return false;
}
