#pragma once
// The shader asset as materials use it: its name, its keyword space (the global keywords and its
// own local ones) and, once parsed, its runtime form (ShaderImpl) with the default property values,
// the pass counts of its subshaders, the properties its render state and its instanced programs
// read, and its non-modifiable textures. Parsing the stored shader and applying its passes are the
// shader runtime's; until a pass applier is installed, no pass applies.
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Texture;
class ShaderPassContext;

// The parsed form of a shader.
class ShaderImpl
{
public:
    explicit ShaderImpl(MemLabelId label = kMemShader)
        : defaultProperties(label)
    {
    }

    ShaderPropertySheet defaultProperties;
    // Pass count of each subshader, and the subshader in use.
    std::vector<int32_t> subShaderPassCounts;
    int32_t activeSubShader = 0;
    // Property names render state reads, and those the instanced programs read.
    std::vector<int32_t> stateProperties;
    std::vector<int32_t> instancedProperties;
    bool hasInstancingInformation = false;
    bool hasInstancingVariants = false;
    bool hasProceduralInstancingVariants = false;
};

class Shader : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(Shader, NamedObject)

    explicit Shader(MemLabelId label);
    ~Shader() override;

    // The parsed form, or null before parsing. The shader owns an installed form.
    ShaderImpl* GetShaderImpl() const { return m_Impl; }
    void SetShaderImpl(ShaderImpl* impl);
    ShaderKeywordSpace& GetKeywordSpace() { return m_KeywordSpace; }
    int32_t GetActivePassCount() const;

    // Textures the shader fixes: (property name, texture).
    std::vector<std::pair<int32_t, PPtr<Texture>>>& GetNonModifiableTextures() { return m_NonModifiableTextures; }

    // The shader that stands in for a missing one; null until the built-in error shader is installed.
    static Shader* GetDefault();
    static void SetDefault(Shader* shader);
    static bool IsNotErrorShader(const Shader* shader);

    // Hash of the values the render state reads: for each state property the 32-bit value in the
    // material's sheet, else the global sheet, else 0; xxHash32 with the device caches' seed.
    uint32_t ComputeStateValueHash(const ShaderPropertySheet& material, const ShaderPropertySheet& global) const;
    // Hash of the values the instanced programs read (the bytes of each instanced property in the
    // sheet) and of the keyword set they are chosen with.
    uint32_t ComputeInstancedValueHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet& material) const;

private:
    ShaderImpl* m_Impl = nullptr;
    ShaderKeywordSpace m_KeywordSpace;
    std::vector<std::pair<int32_t, PPtr<Texture>>> m_NonModifiableTextures;
};

// Applies one pass of a shader: makes its programs and render state current for the keyword set
// and property values of the pass context and the material's sheet; the vertex channels the pass
// uses, or -1 when it cannot be applied. The shader runtime installs it.
typedef int32_t (*ApplyShaderPassFunction)(Shader& shader, int32_t subShaderIndex, int32_t passIndex, uint32_t stateHash,
                                           const ShaderPropertySheet& material, ShaderPassContext& context, int32_t flags);
void SetApplyShaderPassFunction(ApplyShaderPassFunction function);
ApplyShaderPassFunction GetApplyShaderPassFunction();
