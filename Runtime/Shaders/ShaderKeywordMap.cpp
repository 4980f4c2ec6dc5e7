/*
 * Stores its own copies of keyword names in an ordered map and numbers them in order of arrival.
 * Create looks a name up first and inserts only on a miss, while the reverse lookups walk the
 * entries because the map is keyed by name. The index mask follows the window, not the stored
 * names, so the constructor and Resize both rebuild it.
 */
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

bool ShaderKeywordMap::NameLess::operator()(const char* a, const char* b) const
{
    // The keys are pointers, so the default order would compare addresses and miss an equal name
    // held in another buffer.
    return std::strcmp(a, b) < 0;
}

ShaderKeywordMap::ShaderKeywordMap(int32_t first, int32_t end)
    : m_First(first)
    , m_End(end)
{
    BuildIndexMask();
}

ShaderKeywordMap::~ShaderKeywordMap()
{
    Clear();
}

void ShaderKeywordMap::Clear()
{
    for (auto& entry : m_Names)
        VZ_FREE(kMemShader, const_cast<char*>(entry.first));
    m_Names.clear();
    m_Count = 0;
}

void ShaderKeywordMap::BuildIndexMask()
{
    m_IndexMask.Reset();
    // Enable does no range check, so indices outside 0 to 319 are left out here.
    for (int32_t i = m_First; i < m_End && i < ShaderKeywordSet::kBitCount; ++i)
        if (i >= 0)
            m_IndexMask.Enable(i);
}

int32_t ShaderKeywordMap::Create(const char* name, int32_t type)
{
    auto found = m_Names.find(name);
    if (found != m_Names.end())
    {
        // Only 16 gives way to 6; a name stored as 2 or 10 keeps its type.
        if (type == kShaderKeywordBuiltinExplicit && found->second.type == kShaderKeywordUser)
            found->second.type = kShaderKeywordBuiltinExplicit;
        return found->second.index;
    }
    const int32_t index = m_First + m_Count;
    // With window [0, 2) and two names stored, 0 + 2 reaches the end, and nothing is allocated.
    if (index >= m_End)
        return -1;
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(VZ_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);
    m_Names.emplace(copy, Entry{index, type == kShaderKeywordUserRequested ? int32_t(kShaderKeywordUser) : type});
    ++m_Count;
    return index;
}

int32_t ShaderKeywordMap::Find(const char* name)
{
    auto found = m_Names.find(name);
    return found != m_Names.end() ? found->second.index : -1;
}

const char* ShaderKeywordMap::GetName(int32_t index)
{
    if (index < m_First || index > m_End)
        return nullptr;
    for (const auto& entry : m_Names)
        if (entry.second.index == index)
            return entry.first;
    return nullptr;
}

int32_t ShaderKeywordMap::GetType(int32_t index)
{
    if (index < m_First || index > m_End)
        return 0;
    for (const auto& entry : m_Names)
        if (entry.second.index == index)
            return entry.second.type;
    return 0;
}

void ShaderKeywordMap::Resize(int32_t count)
{
    m_End = m_First + count;
    BuildIndexMask();
}
