#pragma once
// The runtime objects a parsed shader is made of: subshaders with their passes, each pass with its
// render state (values taken from material properties where the stored state names one) and a
// program per stage, each program with its compiled variants. Programs are shared between the
// passes that use-passes copy, by reference count.
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Utilities/dynamic_array.h"

class GpuProgram;

// A render-state value: the constant, or the property that supplies it at draw time (value 0).
struct ShaderStateValue
{
    float value = 0.0f;
    int32_t property = -1;
};

struct ShaderPassState
{
    struct Blend
    {
        ShaderStateValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
    };
    struct Stencil
    {
        ShaderStateValue comp, pass, fail, zFail;
    };
    ShaderStateValue stencilRef;
    Blend rtBlend[8];
    ShaderStateValue alphaToMask;
    bool rtSeparateBlend = false;
    ShaderStateValue zWrite, zTest, culling, offsetUnits, offsetFactor, zClip, stencilReadMask, stencilWriteMask;
    Stencil stencilOp, stencilOpFront, stencilOpBack;
    int32_t gpuProgramID = -1;
};

// One compiled variant; its GPU program is made on first use.
class ShaderSubProgram
{
public:
    static constexpr int kVertexAttributeTableSize = 56;

    ShaderSubProgram(const char* shaderName, int32_t programType, const std::vector<uint8_t>& code, const ShaderKeywordSet& keywords,
                     const std::vector<int32_t>& stateProperties);
    ~ShaderSubProgram();
    ShaderSubProgram(const ShaderSubProgram&) = delete;
    ShaderSubProgram& operator=(const ShaderSubProgram&) = delete;

    // The stored parameters, or those the GPU program reflected once it was created.
    GpuProgramParameters& GetParameters() { return m_ReflectedParameters != nullptr ? *m_ReflectedParameters : m_Parameters; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int32_t GetProgramType() const { return m_ProgramType; }
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }
    // Creates the GPU program through the real device's backend; the parameters it reflects
    // replace the stored ones.
    GpuProgram* CreateGpuProgramNow();
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    bool IsGpuProgramValid() const;

    int32_t m_UsedVertexChannels = -1;
    uint8_t m_VertexAttributes[kVertexAttributeTableSize];

private:
    core::string m_ShaderName;
    int32_t m_ProgramType;
    dynamic_array<uint8_t> m_Code;
    ShaderKeywordSet m_Keywords;
    std::vector<int32_t> m_StateProperties;
    GpuProgramParameters m_Parameters;
    GpuProgramParameters* m_ReflectedParameters = nullptr;
    GpuProgram* m_GpuProgram = nullptr;
    bool m_GpuProgramCreated = false;
};

// One stage's variants, shared by reference count.
class ShaderProgram
{
public:
    ShaderProgram(int32_t variantCount, int32_t stage, int32_t gpuProgramID);
    void AddSubProgram(ShaderSubProgram* subProgram) { m_SubPrograms.push_back(subProgram); }
    const std::vector<ShaderSubProgram*>& GetSubPrograms() const { return m_SubPrograms; }
    int32_t GetStage() const { return m_Stage; }
    int32_t m_GpuProgramID;

    void AddReference() { ++m_References; }
    // Destroys the program at zero.
    void Release();

private:
    ~ShaderProgram();
    int32_t m_Stage;
    int32_t m_References = 1;
    std::vector<ShaderSubProgram*> m_SubPrograms;
};

enum ShaderPassKind : int32_t
{
    kShaderPassNormal = 0,
    kShaderPassGrab = 2,
};

class ShaderPass
{
public:
    static constexpr int kStageSlots = 6;

    explicit ShaderPass(ShaderPassKind kind);
    // A copy (for a use-pass) holding its own references to the programs.
    ShaderPass(const ShaderPass& other);
    ~ShaderPass();
    ShaderPass& operator=(const ShaderPass&) = delete;

    // Installs the stage's program with a reference of its own.
    void SetProgram(int32_t stage, ShaderProgram* program);
    ShaderProgram* GetProgram(int32_t stage) const { return m_Programs[stage]; }

    ShaderPassKind m_Kind;
    core::string m_Name;
    std::vector<std::pair<int32_t, int32_t>> m_Tags;
    ShaderPassState m_State;
    bool m_HasInstancingVariant = false;
    bool m_HasProceduralInstancingVariant = false;
    int32_t m_GrabTextureName = -1;
    std::vector<int32_t> m_StateProperties;

    // The tag's value id, 0 without the tag.
    int32_t GetTag(int32_t name) const;
    void SetTag(int32_t name, int32_t value);

private:
    ShaderProgram* m_Programs[kStageSlots] = {};
};

class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    int32_t GetPassCount() const { return int32_t(m_Passes.size()); }
    ShaderPass& GetPass(int32_t index) const { return *m_Passes[size_t(index)]; }
    void AddPass(ShaderPass* pass) { m_Passes.push_back(pass); }
    std::vector<ShaderPass*>& GetPasses() { return m_Passes; }

    std::vector<std::pair<int32_t, int32_t>> m_Tags;
    int32_t m_LOD = 0;
    // Pass index by LightMode tag id - 1; -1 where no pass has that light mode.
    std::vector<int16_t> m_PassTypeTable;

private:
    std::vector<ShaderPass*> m_Passes;
};
