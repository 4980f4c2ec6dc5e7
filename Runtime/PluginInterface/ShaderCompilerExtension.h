#pragma once
// The configuration through which shader-compiler extension plug-ins reserve shader keywords: the
// reserved keyword bits (320 keyword indices, as a keyword set) and two masks of bits the
// extensions add. Created on first use under the shader label. Also the extension-mask list, two
// masks per extension, the first telling the program stages the extension handles.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

class VuzadShaderCompilerExtPluginConfigure
{
public:
    explicit VuzadShaderCompilerExtPluginConfigure(MemLabelId) {}
    virtual ~VuzadShaderCompilerExtPluginConfigure() {}

    // The keyword's global index (the keyword created when new) joins the reserved bits.
    virtual void ReserveKeyword(const char* name);
    virtual void AddToFirstMask(uint32_t bits) { m_FirstMask |= bits; }
    virtual void AddToSecondMask(uint32_t bits) { m_SecondMask |= bits; }

    const ShaderKeywordSet& GetReservedKeywords() const { return m_ReservedKeywords; }
    uint32_t GetFirstMask() const { return m_FirstMask; }
    uint32_t GetSecondMask() const { return m_SecondMask; }

private:
    ShaderKeywordSet m_ReservedKeywords;
    uint32_t m_FirstMask = 0;
    uint32_t m_SecondMask = 0;
};

VuzadShaderCompilerExtPluginConfigure& GetShaderCompilerExtensionConfiguration();

// Whether the set holds a keyword an extension reserved.
bool IsAnyReservedKeywordEnabled(const ShaderKeywordSet& keywords);

// Appends an extension's entry to the extension-mask list.
void AddShaderCompilerExtensionMasks(uint32_t first, uint32_t second);
// Whether any entry's first mask has bit (bit mod 32) set; false for an empty list.
bool ExtensionMaskTest(int32_t bit);

// Installs the answers variant selection asks of the extensions (the reserved keywords, and the
// stages the list's first masks name); the player library's registration does it.
void InstallShaderCompilerExtensionQueries();
