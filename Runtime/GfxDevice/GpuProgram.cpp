/*
 * Turns a program type and its source bytes into a GpuProgram by handing them to the creator
 * installed for GLSL or Metal, once the type is found to suit the real device's renderer.
 * CheckGpuProgramUsable sorts types in a similar way without creating anything. The creators sit
 * in atomics, so one can be installed while another thread creates programs. Parameters found by a
 * creator travel back in the output object, which owns them until they are taken.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <atomic>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<GpuProgramCreator> s_GLESCreator{nullptr};
std::atomic<GpuProgramCreator> s_MetalCreator{nullptr};

// Without a device the renderer counts as null, which suits neither GLSL nor Metal programs.
int32_t GetRealRenderer()
{
    const GfxDevice* device = GetRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

bool IsGLESRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

bool IsGLSLType(int32_t type)
{
    return type >= kShaderGpuProgramGLSLFirst && type <= kShaderGpuProgramGLSLLast;
}

bool IsOtherPlatformType(int32_t type)
{
    return type >= kShaderGpuProgramOtherFirst && type <= kShaderGpuProgramOtherLast;
}

bool IsMetalType(int32_t type)
{
    return type == kShaderGpuProgramMetalVS || type == kShaderGpuProgramMetalFS;
}

bool GLSLTypeUsable(int32_t type, int32_t renderer)
{
    // Type 3 tests bit 1 << 3 = 0x8. Callers check IsGLSLType first, so the shift stays between 2
    // and 8.
    return IsGLESRenderer(renderer) && (GetGraphicsCaps().supportedGlslProgramTypes & (1u << type)) != 0;
}
}

GpuProgram::GpuProgram()
{
    // The array has no initialiser of its own, so without this loop its values would be
    // indeterminate.
    for (int32_t& value : m_BindingIntegers)
        value = -1;
}

GpuProgramCreateOutput::~GpuProgramCreateOutput()
{
    // Frees parameters nobody took; after TakeParameters the pointer is null and the delete does
    // nothing.
    delete m_Parameters;
}

GpuProgramParameters& GpuProgramCreateOutput::GetOrCreateParameters()
{
    if (m_Parameters == nullptr)
        m_Parameters = new GpuProgramParameters();
    return *m_Parameters;
}

GpuProgramParameters* GpuProgramCreateOutput::TakeParameters()
{
    GpuProgramParameters* parameters = m_Parameters;
    // Cleared so that the destructor does not delete what the caller now owns.
    m_Parameters = nullptr;
    return parameters;
}

void SetGLESGpuProgramCreator(GpuProgramCreator creator)
{
    s_GLESCreator.store(creator, std::memory_order_release);
}

void SetMetalGpuProgramCreator(GpuProgramCreator creator)
{
    s_MetalCreator.store(creator, std::memory_order_release);
}

GpuProgram* CreateGpuProgram(int32_t programType, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput& output)
{
    const int32_t renderer = GetRealRenderer();
    if (IsGLSLType(programType))
    {
        const GpuProgramCreator creator = s_GLESCreator.load(std::memory_order_acquire);
        if (!GLSLTypeUsable(programType, renderer) || creator == nullptr)
            return nullptr;
        return creator(programType, source, output);
    }
    if (IsOtherPlatformType(programType))
        return nullptr;
    if (IsMetalType(programType))
    {
        if (renderer != kGfxRendererMetal)
            return nullptr;
        GpuProgram* program = nullptr;
        // A vertex program without code needs no creator, so it is made even before one is
        // installed. An empty fragment program still goes to the creator.
        if (programType == kShaderGpuProgramMetalVS && source.empty())
            program = new GpuProgramDummyMetal();
        else if (const GpuProgramCreator creator = s_MetalCreator.load(std::memory_order_acquire))
            program = creator(programType, source, output);
        if (program != nullptr)
            for (int i = 0; i < GpuProgram::kBindingIntegerCount; ++i)
                program->m_BindingIntegers[i] = output.bindingIntegers[i];
        return program;
    }
    if (programType == 1 || (programType >= 9 && programType <= 12) || programType == 25)
        return nullptr;
    VZ_REPORT(kModeWarning,
              "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Vuzad "
              "version.");
    return nullptr;
}

int32_t CheckGpuProgramUsable(int32_t programType)
{
    const int32_t renderer = GetRealRenderer();
    // With a null renderer no type is reported as skipped.
    if (renderer == kGfxRendererNull)
        return 0;
    if (IsGLSLType(programType))
        return GLSLTypeUsable(programType, renderer) ? 0 : 1;
    if (IsOtherPlatformType(programType))
        return 1;
    if (IsMetalType(programType))
        return renderer == kGfxRendererMetal ? 0 : 1;
    if (programType == 1 || (programType >= 9 && programType <= 14) || programType == 25)
        return 1;
    // A type outside the groups above, such as 0 or 26, counts as used, which leaves reporting it
    // to CreateGpuProgram.
    return 0;
}
