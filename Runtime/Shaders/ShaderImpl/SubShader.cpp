/*
 * Builds and tears down the objects of a loaded shader, tying their lifetimes together by
 * reference counts. A subshader releases its passes, a pass releases its stage programs, and a
 * variant owns its GPU program and reflected parameters outright. Stage programs enter a pass
 * through SetProgram, which the copy constructor also uses, so counts and failing keyword sets are
 * handled in one place. GPU programs are created on request, at most one attempt per variant.
 */
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Utilities/Word.h"

ShaderSubProgram::ShaderSubProgram(const char* shaderName, int32_t programType, const std::vector<uint8_t>& code, const ShaderKeywordSet& keywords,
                                   const std::vector<int32_t>& stateProperties)
    : m_ShaderName(shaderName)
    , m_ProgramType(programType)
    , m_Code(kMemShader)
    , m_Keywords(keywords)
    , m_StateProperties(stateProperties)
{
    std::memset(m_VertexAttributes, 0xFF, sizeof(m_VertexAttributes));
    m_Code.assign(code.data(), code.data() + code.size());
}

ShaderSubProgram::~ShaderSubProgram()
{
    delete m_GpuProgram;
    delete m_ReflectedParameters;
}

GpuProgram* ShaderSubProgram::CreateGpuProgramNow()
{
    if (m_GpuProgramCreated)
        return m_GpuProgram;
    // Set before the attempt, so a null result is remembered too: later calls return null without
    // trying again.
    m_GpuProgramCreated = true;
    GpuProgramCreateOutput output;
    output.shaderName = m_ShaderName.c_str();
    // Through the device, so that a threaded client creates it on the thread that owns the context.
    GfxDevice* device = GetGfxDevice();
    m_GpuProgram = device != nullptr ? device->CreateGpuProgram(m_ProgramType, m_Code, output) : CreateGpuProgram(m_ProgramType, m_Code, output);
    if (output.GetParameters() != nullptr)
    {
        delete m_ReflectedParameters;
        // From here GetParameters answers the reflected set; a reference fetched earlier still
        // names the stored one.
        m_ReflectedParameters = output.TakeParameters();
    }
    return m_GpuProgram;
}

bool ShaderSubProgram::IsGpuProgramValid() const
{
    // False both before creation and after a creation that gave null.
    return m_GpuProgram != nullptr && m_GpuProgram->IsSupported();
}

ShaderPass::ShaderPass(ShaderPassKind kind)
    : m_Kind(kind)
{
}

ShaderPass::ShaderPass(const ShaderPass& other)
    : m_Kind(other.m_Kind)
    , m_Name(other.m_Name)
    , m_Tags(other.m_Tags)
    , m_State(other.m_State)
    , m_HasInstancingVariant(other.m_HasInstancingVariant)
    , m_HasProceduralInstancingVariant(other.m_HasProceduralInstancingVariant)
    , m_GrabTextureName(other.m_GrabTextureName)
    , m_StateProperties(other.m_StateProperties)
    , m_FailingKeywords(other.m_FailingKeywords)
    , m_VariantFailure(other.m_VariantFailure)
{
    // The slots start null, so SetProgram has nothing to release here and only adds this copy's
    // references.
    for (int stage = 0; stage < kStageSlots; ++stage)
        SetProgram(stage, other.m_Programs[stage]);
}

void ShaderPass::Release()
{
    if (--m_References == 0)
        delete this;
}

ShaderPass::~ShaderPass()
{
    for (ShaderProgram* program : m_Programs)
        if (program != nullptr)
            program->Release();
}

void ShaderPass::SetProgram(int32_t stage, ShaderProgram* program)
{
    // A program without variants still empties the slot: the previous program is released below
    // and null stored.
    if (program != nullptr && !program->HasVariants())
    {
        m_VariantFailure = true;
        program = nullptr;
    }
    if (program != nullptr)
    {
        // Taken before the old program is released, so reinstalling the slot's own program is
        // harmless: a count of 1 goes to 2 and back to 1, never to 0.
        program->AddReference();
        const std::vector<ShaderKeywordSet> failing = program->GetFailingKeywords();
        m_FailingLock.WriteLock();
        m_FailingKeywords.insert(m_FailingKeywords.end(), failing.begin(), failing.end());
        m_FailingLock.WriteUnlock();
    }
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
}

int32_t ShaderPass::GetTag(int32_t name) const
{
    for (const auto& [tag, value] : m_Tags)
        if (tag == name)
            return value;
    return 0;
}

void ShaderPass::SetTag(int32_t name, int32_t value)
{
    // Overwriting in place matters because GetTag returns the first match, so an appended
    // duplicate would be ignored.
    for (auto& tag : m_Tags)
        if (tag.first == name)
        {
            tag.second = value;
            return;
        }
    m_Tags.emplace_back(name, value);
}

SubShader::~SubShader()
{
    for (ShaderPass* pass : m_Passes)
        pass->Release();
}

void SubShader::FindPassesByName(const char* name, std::vector<ShaderPass*>& found) const
{
    for (ShaderPass* pass : m_Passes)
        if (StrICmp(pass->m_Name.c_str(), name) == 0)
        {
            // The caller owes one Release for each entry appended.
            pass->AddReference();
            found.push_back(pass);
        }
}
