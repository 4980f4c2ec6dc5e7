#pragma once
// Shader variant warm-up and the material pass application helpers. Warming a collection up makes
// every listed variant current once by drawing a degenerate triangle with it, so the backend
// creates its GPU programs and pipeline states before the first real draw needs them.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

class Shader;
class ShaderPass;
class ShaderPassContext;
class ShaderSubProgram;
class SharedMaterialData;

// The shaders and variants a collection asks for: per shader (in map order) its variants, each a
// keyword set and a pass type (the light-mode index 0 to 14).
class ShaderVariantCollection
{
public:
    struct Variant
    {
        ShaderKeywordSet keywords;
        int32_t passType = 0;
    };

    // Warms the collection up once; force does it again.
    void WarmUp(bool force);
    bool IsWarmedUp() const { return m_WarmedUp; }
    std::map<PPtr<Shader>, std::vector<Variant>>& GetShaders() { return m_Shaders; }

private:
    bool m_WarmedUp = false;
    std::map<PPtr<Shader>, std::vector<Variant>> m_Shaders;
};

// Applies the pass with the material's state key and sheet and the context; the chosen variants
// go to output (six slots, may be null) and are copied to outputCopy when given. The vertex
// channels the pass uses, or -1.
int32_t ApplyMaterialPass(const SharedMaterialData& material, ShaderPassContext& context, Shader* shader, ShaderPass& pass, ShaderSubProgram** output,
                          ShaderSubProgram** outputCopy);
// The same with the material's keywords added to the context's for the call only.
int32_t ApplyMaterialPassWithKeywords(const SharedMaterialData& material, ShaderPassContext& context, Shader* shader, ShaderPass& pass,
                                      ShaderSubProgram** output, ShaderSubProgram** outputCopy);
