#include "Runtime/Shaders/Shader.h"
#include <cstring>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/GLBindings.h"
#include "Runtime/Shaders/Material.h"

VZ_DEFINE_OBJECT_CLASS(Shader)

namespace
{
constexpr uint32_t kHashSeed = 0x8f37154b;
Shader* s_DefaultShader = nullptr;
ApplyShaderPassFunction s_ApplyPass = nullptr;

// The value bytes of a float, vector or matrix entry of the name, or null.
const uint8_t* FindValue(const ShaderPropertySheet& sheet, int32_t name, uint32_t& size)
{
    for (int32_t type = kShaderPropertyFloat; type <= kShaderPropertyMatrix; ++type)
    {
        const int32_t index = sheet.FindPropertyIndex(name, type);
        if (index >= 0)
        {
            const uint32_t word = sheet.GetOffsetWord(index);
            size = GetShaderPropertyElementSize(type) * uint32_t(ShaderPropertyOffsetWord::Count(word));
            return sheet.GetValueBytes() + ShaderPropertyOffsetWord::Offset(word);
        }
    }
    return nullptr;
}
}

Shader::Shader(MemLabelId label)
    : NamedObject(label)
{
}

Shader::~Shader()
{
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
    Material::ForgetShader(this);
    VZ_DELETE(m_Impl, kMemShader);
    // The pass a script applied may have been this shader's.
    SetScriptPassChannels(-1);
}

void Shader::SetShaderImpl(ShaderImpl* impl)
{
    if (impl != m_Impl)
        VZ_DELETE(m_Impl, kMemShader);
    m_Impl = impl;
    SetScriptPassChannels(-1);
}

int32_t Shader::GetActivePassCount() const
{
    if (m_Impl == nullptr || m_Impl->activeSubShader < 0 || size_t(m_Impl->activeSubShader) >= m_Impl->subShaderPassCounts.size())
        return 0;
    return m_Impl->subShaderPassCounts[size_t(m_Impl->activeSubShader)];
}

Shader* Shader::GetDefault()
{
    return s_DefaultShader;
}

void Shader::SetDefault(Shader* shader)
{
    s_DefaultShader = shader;
}

bool Shader::IsNotErrorShader(const Shader* shader)
{
    if (shader == nullptr)
        return false;
    return s_DefaultShader == nullptr || shader->m_Impl != s_DefaultShader->m_Impl;
}

uint32_t Shader::ComputeStateValueHash(const ShaderPropertySheet& material, const ShaderPropertySheet& global) const
{
    if (m_Impl == nullptr || m_Impl->stateProperties.empty())
        return 0;
    std::vector<uint32_t> values;
    values.reserve(m_Impl->stateProperties.size());
    for (int32_t name : m_Impl->stateProperties)
    {
        uint32_t size = 0;
        const uint8_t* bytes = FindValue(material, name, size);
        if (bytes == nullptr)
            bytes = FindValue(global, name, size);
        uint32_t value = 0;
        if (bytes != nullptr && size >= 4)
            std::memcpy(&value, bytes, 4);
        values.push_back(value);
    }
    return XXH32(values.data(), values.size() * sizeof(uint32_t), kHashSeed);
}

uint32_t Shader::ComputeInstancedValueHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet& material) const
{
    XXH32_state_t* state = XXH32_createState();
    XXH32_reset(state, kHashSeed);
    XXH32_update(state, keywords.m_Words, sizeof(keywords.m_Words));
    if (m_Impl != nullptr)
        for (int32_t name : m_Impl->instancedProperties)
        {
            uint32_t size = 0;
            if (const uint8_t* bytes = FindValue(material, name, size))
                XXH32_update(state, bytes, size);
        }
    const uint32_t hash = XXH32_digest(state);
    XXH32_freeState(state);
    return hash;
}

void Shader::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Shader>(row, false));
}

void SetApplyShaderPassFunction(ApplyShaderPassFunction function)
{
    s_ApplyPass = function;
}

ApplyShaderPassFunction GetApplyShaderPassFunction()
{
    return s_ApplyPass;
}
