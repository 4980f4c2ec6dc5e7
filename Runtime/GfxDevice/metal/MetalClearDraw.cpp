// Clears inside an open render pass: the pass stays open and a full-screen quad in the clear
// colour is drawn with the device's own clear programs, over the state of the draws around it,
// which is put back afterwards.
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

namespace
{
// The clear programs' source: the position goes through the object-to-world and view-projection
// matrices of "VGlobals" (buffer 0); the colour is written to target 0.
constexpr char kClearProgramSource[] = R"(#include <metal_stdlib>
using namespace metal;
struct VGlobals
{
    float4x4 vuzad_ObjectToWorld;
    float4x4 vuzad_MatrixVP;
};
struct ClearVertexInput
{
    float4 position [[attribute(0)]];
    half4 color [[attribute(3)]];
};
struct ClearVertexOutput
{
    float4 position [[position]];
    half4 color;
};
vertex ClearVertexOutput mtlClearVertexShader(ClearVertexInput input [[stage_in]], constant VGlobals& globals [[buffer(0)]])
{
    ClearVertexOutput output;
    const float4 world = globals.vuzad_ObjectToWorld * input.position;
    output.position = globals.vuzad_MatrixVP * world;
    output.color = input.color;
    return output;
}
fragment half4 mtlClearFragmentShader(ClearVertexOutput input [[stage_in]])
{
    return input.color;
}
)";
// This array, the program types below, m_ClearPrograms and m_ClearParameters share one index: 0 is
// the vertex program and 1 the fragment program.
constexpr const char* kClearEntries[2] = {"mtlClearVertexShader", "mtlClearFragmentShader"};
constexpr int32_t kClearProgramTypes[2] = {kShaderGpuProgramMetalVS, kShaderGpuProgramMetalFS};
// Position and colour.
constexpr uint32_t kClearChannelMask = 9;
// Two float4x4 of 64 bytes each, in the order of the shader's VGlobals. A change to that struct
// must be made here and in the offset below too.
constexpr int32_t kVGlobalsSize = 128;
constexpr uint32_t kMatrixVPOffset = 64;
// Blend factors one and zero, stencil pass operation zero, compare function always, cull off.
constexpr uint8_t kBlendOne = 1, kBlendZero = 0, kStencilZero = 1, kCompareAlways = 8;
constexpr int32_t kCullOff = 0;
}

// Makes the two programs on first use and returns true at once when both exist. If one fails, a
// program made before it is kept, and the next call tries just the missing one. The parameters are
// made after both programs succeed, so they exist whenever this returns true.
bool GfxDeviceMetalBase::MakeClearPrograms()
{
    if (m_ClearPrograms[0] != nullptr && m_ClearPrograms[1] != nullptr)
        return true;
    for (int32_t i = 0; i < 2; ++i)
    {
        if (m_ClearPrograms[i] != nullptr)
            continue;
        // sizeof counts the terminating null, so the blob's source includes it.
        const std::vector<uint8_t> blob = WriteMetalProgramBlob(kClearEntries[i], kClearProgramSource, sizeof(kClearProgramSource));
        GpuProgramMetal* program = CreateGpuProgramMetal(kClearProgramTypes[i], blob.data(), blob.size());
        // A program that was made but isn't supported is deleted here, since nothing else holds it
        // yet; deleting null does nothing.
        if (program == nullptr || !program->IsSupported())
        {
            delete program;
            return false;
        }
        m_ClearPrograms[i] = program;
    }
    // Mask 9 is bits 0 and 3, the attribute numbers of position and colour in the shader's vertex
    // input.
    m_ClearPrograms[0]->m_VertexChannelMask = kClearChannelMask;
    m_ClearParameters[0] = new GpuProgramParameters();
    const int32_t globals = m_ClearParameters[0]->AddConstantBuffer("VGlobals", kVGlobalsSize, 0, 0);
    m_ClearParameters[0]->AddMatrixParam("vuzad_ObjectToWorld", 0, 0, kShaderParamFloat, 4, 4, globals, -1, nullptr);
    m_ClearParameters[0]->AddMatrixParam("vuzad_MatrixVP", int32_t(kMatrixVPOffset), 0, kShaderParamFloat, 4, 4, globals, -1, nullptr);
    m_ClearParameters[0]->CalculateBufferSize();
    // The fragment program reads no constants, but it still gets a parameter object, because
    // RegisterProgramConstantBuffers skips a stage without one.
    m_ClearParameters[1] = new GpuProgramParameters();
    m_ClearParameters[1]->CalculateBufferSize();
    return true;
}

// Setting the pointers to null lets MakeClearPrograms build everything again after a release, and
// makes a second release harmless.
void GfxDeviceMetalBase::ReleaseClearPrograms()
{
    for (int32_t i = 0; i < 2; ++i)
    {
        delete m_ClearPrograms[i];
        delete m_ClearParameters[i];
        m_ClearPrograms[i] = nullptr;
        m_ClearParameters[i] = nullptr;
    }
}

// Rebuilds the list of constant buffers from the current programs. Stage 1 is the vertex stage and
// 2 the fragment stage; a stage lacking its program or its parameters adds nothing.
void GfxDeviceMetalBase::RegisterProgramConstantBuffers()
{
    m_ConstantBuffers.BeginRegistration();
    for (int32_t stage : {1, 2})
    {
        if (m_CurrentPrograms[stage] == nullptr || m_CurrentParameters[stage] == nullptr)
            continue;
        for (const GpuProgramParameters::ConstantBuffer& buffer : m_CurrentParameters[stage]->GetConstantBuffers())
            m_ConstantBuffers.Register(int64_t(buffer.GetKey()), uint32_t(buffer.m_Size), buffer.m_Kind == 1 ? 1 : 0, stage, buffer.m_BindIndex);
    }
}

// Saves the state of the surrounding draws, sets the clear's own states, matrices and programs,
// draws one quad and puts everything back. State changed here in future also needs a save above
// the draw and a restore below it.
void GfxDeviceMetalBase::DrawClear(uint32_t clearFlags, const ColorRGBAf& color)
{
    // Leaves before anything is changed, so when the programs can't be made the clear is skipped
    // and the outer state is untouched.
    if (!MakeClearPrograms() || GetDrawImmediate() == nullptr)
        return;
    // What the draws around the clear use.
    const DeviceBlendState* blend = m_BlendState;
    const DeviceRasterState* raster = m_RasterState;
    const DeviceDepthState* depth = m_DepthState;
    const DeviceStencilState* stencil = m_StencilState;
    const int32_t stencilRef = m_StencilRef;
    GpuProgram* programs[kProgramStages];
    const GpuProgramParameters* parameters[kProgramStages];
    std::memcpy(programs, m_CurrentPrograms, sizeof(programs));
    std::memcpy(parameters, m_CurrentParameters, sizeof(parameters));
    // Taken before the clear's programs and matrices are set, because those calls and the writes
    // below change the constant buffers.
    const MetalConstantBuffers::SavedSlices slices = m_ConstantBuffers.SaveSlices();

    // The clear writes exactly the parts asked for, whatever the depth test.
    BlendStateDesc blendDesc;
    // Source times one plus target times zero stores the clear colour itself, its alpha included,
    // instead of blending it.
    for (BlendStateDesc::Target& target : blendDesc.targets)
    {
        target.srcColor = target.srcAlpha = kBlendOne;
        target.dstColor = target.dstAlpha = kBlendZero;
        target.colorOp = target.alphaOp = 0;
    }
    // With mask 0 a clear of depth or stencil alone leaves the colour as it was.
    blendDesc.targets[0].writeMask = (clearFlags & kGfxClearColor) != 0 ? 15 : 0;
    DepthStateDesc depthDesc;
    depthDesc.depthWrite = (clearFlags & kGfxClearDepth) != 0 ? 1 : 0;
    depthDesc.depthFunc = kCompareAlways;
    StencilStateDesc stencilDesc;
    if ((clearFlags & kGfxClearStencil) != 0)
    {
        // The zero operation stores 0 in the stencil, so the reference value 0 passed below isn't
        // what gets written.
        stencilDesc.enabled = 1;
        stencilDesc.front.pass = stencilDesc.back.pass = kStencilZero;
    }
    RasterStateDesc rasterDesc;
    // Without culling the winding of the quad doesn't matter, even if the device's projection
    // flips it.
    rasterDesc.cullMode = kCullOff;
    SetBlendState(CreateBlendState(blendDesc));
    SetDepthState(CreateDepthState(depthDesc));
    SetStencilState(CreateStencilState(stencilDesc), 0);
    SetRasterState(CreateRasterState(rasterDesc));

    const bool wireframe = m_Wireframe;
    // In wireframe mode just the quad's edges would be drawn, and the clear would miss its inside.
    SetWireframe(false);
    const Matrix4x4f world = GetWorldMatrix(), view = GetViewMatrix(), projection = GetProjectionMatrix();
    Matrix4x4f ortho;
    // Maps x and y from 0 to 1 onto the whole viewport, which is why the quad's corners are zeros
    // and ones.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    SetProjectionMatrix(ortho);
    SetViewMatrix(kMatrix4x4Identity);
    SetWorldMatrix(kMatrix4x4Identity);
    // Stages are numbered from 1 here, so the vertex program at index 0 goes into slot 1 and the
    // fragment program at index 1 into slot 2.
    GpuProgram* clearPrograms[kProgramStages] = {nullptr, m_ClearPrograms[0], m_ClearPrograms[1]};
    const GpuProgramParameters* clearParameters[kProgramStages] = {nullptr, m_ClearParameters[0], m_ClearParameters[1]};
    SetShadersThreadable(clearPrograms, clearParameters, nullptr);
    const int32_t globals = m_ConstantBuffers.Find(int64_t(m_ClearParameters[0]->GetConstantBuffers()[0].GetKey()));
    // Uses the device's form of the projection, not the one passed to the setter. It is read after
    // the matrices were set, so it belongs to the clear and not to the outer draws.
    Matrix4x4f viewProjection = GetDeviceProjectionMatrix();
    viewProjection.MultiplyInPlace(GetViewMatrix());
    // Both writes must come before the quad is drawn. They fill VGlobals at offsets 0 and 64.
    m_ConstantBuffers.Write(globals, 0, GetWorldMatrix().m_Data, sizeof(Matrix4x4f));
    m_ConstantBuffers.Write(globals, kMatrixVPOffset, viewProjection.m_Data, sizeof(Matrix4x4f));
    DrawImmediate& quad = *GetDrawImmediate();
    // The channels must be the ones the vertex program was given, position and colour.
    quad.Begin(kPrimitiveQuads, kClearChannelMask, false);
    quad.Color(color.r, color.g, color.b, color.a);
    quad.Vertex(0.0f, 0.0f, -100.0f);
    quad.Vertex(0.0f, 1.0f, -100.0f);
    quad.Vertex(1.0f, 1.0f, -100.0f);
    quad.Vertex(1.0f, 0.0f, -100.0f);
    quad.End();

    SetWireframe(wireframe);
    // The arrays are copied back directly, without SetShadersThreadable, so the constant buffers
    // of the outer programs must be registered again by hand.
    std::memcpy(m_CurrentPrograms, programs, sizeof(programs));
    std::memcpy(m_CurrentParameters, parameters, sizeof(parameters));
    RegisterProgramConstantBuffers();
    SetWorldMatrix(world);
    SetViewMatrix(view);
    SetProjectionMatrix(projection);
    // Comes after the registration and the matrix setters, so the saved slices have the last word
    // on the constant buffers.
    m_ConstantBuffers.RestoreSlices(slices);
    SetRasterState(raster);
    SetDepthState(depth);
    // The reference goes back together with the state, because the clear set it to 0.
    SetStencilState(stencil, stencilRef);
    SetBlendState(blend);
}
