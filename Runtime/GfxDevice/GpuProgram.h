#pragma once
// A compiled shader stage as the device holds it, the factory that makes one by program type, and
// the check whether programs of a type are used on the current renderer.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class GpuProgramParameters;

// Program types carried by compiled sub-programs: 2 to 8 OpenGL ES / GLSL, 15 to 22 other
// platforms, 23 and 24 Metal vertex and fragment; 1, 9 to 12 and 25 are known without a backend
// here; 0, 13, 14 and 26 or more are unknown.
enum ShaderGpuProgramType : int32_t
{
    kShaderGpuProgramGLSLFirst = 2,
    // GLSL ES 1.00 and GLSL ES 3.00 programs.
    kShaderGpuProgramGLES2 = 2,
    kShaderGpuProgramGLES3 = 3,
    kShaderGpuProgramGLSLLast = 8,
    kShaderGpuProgramOtherFirst = 15,
    kShaderGpuProgramOtherLast = 22,
    kShaderGpuProgramMetalVS = 23,
    kShaderGpuProgramMetalFS = 24,
};

class GpuProgram
{
public:
    static constexpr int kBindingIntegerCount = 15;

    GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;
    virtual ~GpuProgram() = default;
    virtual bool IsSupported() const { return !m_NotSupported; }

    // -1 until the backend sets it.
    int32_t m_Stage = -1;
    bool m_NotSupported = false;
    // The backend's own kind of program.
    int32_t m_ProgramKind = 1;
    // The vertex channels the program reads, one bit per channel.
    uint32_t m_VertexChannelMask = 0;
    // Filled from the creation output for Metal programs.
    int32_t m_BindingIntegers[kBindingIntegerCount];
};

// The empty Metal vertex program of a vertex program that arrives without code.
class GpuProgramDummyMetal : public GpuProgram
{
};

// What the program creator fills and the factory reads.
struct GpuProgramCreateOutput
{
    GpuProgramCreateOutput() = default;
    ~GpuProgramCreateOutput();
    GpuProgramCreateOutput(const GpuProgramCreateOutput&) = delete;
    GpuProgramCreateOutput& operator=(const GpuProgramCreateOutput&) = delete;

    // The parameters the creator fills, created on first request and owned here until taken.
    GpuProgramParameters& GetOrCreateParameters();
    GpuProgramParameters* GetParameters() const { return m_Parameters; }
    GpuProgramParameters* TakeParameters();

    // The shader's name for messages (may be null) and the backend's creation flags.
    const char* shaderName = nullptr;
    uint32_t flags = 0;
    // The vertex channels the program reads, one bit per channel.
    uint32_t vertexChannelMask = 0;
    int32_t bindingIntegers[GpuProgram::kBindingIntegerCount] = {-1};

private:
    GpuProgramParameters* m_Parameters = nullptr;
};

// The backends' program creators, which the backend libraries install.
typedef GpuProgram* (*GpuProgramCreator)(int32_t programType, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput& output);
void SetGLESGpuProgramCreator(GpuProgramCreator creator);
void SetMetalGpuProgramCreator(GpuProgramCreator creator);

// The program for the type on the real device's renderer, or null; an unknown type is reported.
GpuProgram* CreateGpuProgram(int32_t programType, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput& output);
// 0 when programs of the type are used on the real device's renderer, 1 when they are skipped.
int32_t CheckGpuProgramUsable(int32_t programType);
