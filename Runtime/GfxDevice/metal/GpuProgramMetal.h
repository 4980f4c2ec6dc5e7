#pragma once
// Metal GPU programs: a program blob holds Metal Shading Language source behind a small header;
// the program keeps the source and its entry-point name, compiles libraries from the source when a
// function is needed (one function per attachment remap word), reads the tessellation description
// of vertex programs, owns the render pipelines built with it as vertex program, and writes its
// packed parameter values into the device's constant buffers.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/MetalPipelineCache.h"

class MTLDevice;
class MTLFunction;
class MTLLibrary;
class MetalConstantBuffers;
class GfxDeviceMetalBase;
class GpuProgramParameters;

// The remap word under which a source is compiled without remapping definitions.
inline constexpr uint64_t kMetalNoAttachmentRemap = 0x0123456701234567ull;
inline constexpr uint32_t kMetalProgramMagic = 0xF00DCAFEu;

// The blob's header as the program keeps it (nine 32-bit words).
struct MetalProgramHeader
{
    uint32_t magic = kMetalProgramMagic;
    uint32_t entryNameOffset = 36;
    uint32_t version = 2;
    uint32_t sourceOffset = 0;
    uint32_t partitionMode = 0;
    uint32_t windingOrder = 0;
    int32_t maxTessellationFactor = 0;
    int32_t patchesPerThreadGroup = 0;
    uint32_t tessellationBufferBase = 0;
};

// What a blob holds once its bounds were checked: the header values, the entry name (inside the
// blob, NUL-terminated) and the source; usable false for the empty program.
struct MetalProgramBlob
{
    bool usable = false;
    MetalProgramHeader header;
    const char* entryName = nullptr;
    const char* source = nullptr;
    size_t sourceLength = 0;
};
// Reads a blob. Outside data: a blob shorter than its header, a source offset not below its size,
// or an entry name without a NUL before the source (or before the end) is not usable.
MetalProgramBlob ReadMetalProgramBlob(const uint8_t* data, size_t size);

// A blob in the standard header layout (36-byte header, version 2, no tessellation values) with
// the entry name and the source behind it.
std::vector<uint8_t> WriteMetalProgramBlob(const char* entryName, const char* source, size_t sourceLength);

// What programs need of the device: set by the Metal device while it exists.
struct MetalProgramServices
{
    MTLDevice* device = nullptr;
    bool supportsTessellation = false;
    const MetalRenderPassFormats* formats = nullptr;
};
void SetMetalProgramServices(const MetalProgramServices* services);
const MetalProgramServices& GetMetalProgramServices();

// The function cache's hash of a remap word: the 32-bit hashes of its halves XORed.
struct MetalRemapHash
{
    uint32_t operator()(uint64_t key) const { return HashInteger32(uint32_t(key)) ^ HashInteger32(uint32_t(key >> 32)); }
};

class GpuProgramMetal : public GpuProgram
{
public:
    GpuProgramMetal();
    ~GpuProgramMetal() override;

    // Fills the program from a blob's parts and builds its default function; the failure flag is
    // set when none could be built.
    void CreateFromShaderSource(int32_t programType, const char* entryName, const char* source, size_t sourceLength);
    // The same for source held by the engine (clear shader, final blit); no failure flag.
    bool CreateFromSource(int32_t stage, const char* source, size_t sourceLength, const char* entryName);
    // The function for the remap word, compiled on first use; nil when it cannot be had (nothing
    // is cached then, so the next request compiles again).
    MTLFunction* GetFunction(uint64_t remap);
    MTLFunction* GetPatchKernel() const { return m_PatchKernel; }
    // The pipeline of the key (whose vertex program is this one), built once.
    MTLRenderPipelineState* GetPipelineState(const metal::PipeKey& key);
    // Writes the packed values into the constant buffers and binds textures, buffers and
    // samplers for the program's stage.
    void ApplyParameters(const GpuProgramParameters& parameters, const uint8_t* packed, size_t packedSize, MetalConstantBuffers& constants,
                         GfxDeviceMetalBase* device);

    void SetHeader(const MetalProgramHeader& header) { m_Header = header; }
    const MetalProgramHeader& GetHeader() const { return m_Header; }
    int32_t GetStage() const { return m_MetalStage; }
    const core::string& GetSource() const { return m_Source; }
    const core::string& GetEntryName() const { return m_EntryName; }
    uint64_t GetTessellationFactorStepFunction() const { return m_FactorStepFunction; }
    uint64_t GetPatchType() const { return m_PatchType; }
    int64_t GetPatchControlPointCount() const { return m_PatchControlPoints; }
    void SetStageInputStrides(uint32_t controlPoint, uint32_t patch)
    {
        m_ControlPointStride = controlPoint;
        m_PatchStride = patch;
    }
    uint32_t GetControlPointStride() const { return m_ControlPointStride; }
    uint32_t GetPatchStride() const { return m_PatchStride; }
    // How a tessellated draw shows its wireframe: 0 not at all, 1 instead of the shaded result,
    // 2 over the shaded result.
    int32_t GetTessellationWireframeMode() const { return m_TessellationWireframeMode; }
    void SetTessellationWireframeMode(int32_t mode) { m_TessellationWireframeMode = mode; }
    const std::string& GetLabel() const { return m_Label; }
    void SetLabel(const char* label) { m_Label = label != nullptr ? label : ""; }
    bool HasLabel() const { return !m_Label.empty(); }
    size_t GetCachedFunctionCount() const { return m_Functions.size(); }
    MetalPipelineCache& GetPipelineCache() { return m_Pipelines; }

private:
    std::string m_Label;
    MetalProgramHeader m_Header;
    uint64_t m_FactorStepFunction = 0;
    uint64_t m_PatchType = 0;
    int64_t m_PatchControlPoints = -1;
    int32_t m_TessellationWireframeMode = 0;
    uint32_t m_ControlPointStride = 0;
    uint32_t m_PatchStride = 0;
    core::string m_Source;
    core::string m_EntryName;
    hash_map<uint64_t, MTLFunction*, MetalRemapHash> m_Functions;
    MTLFunction* m_PatchKernel = nullptr;
    int32_t m_MetalStage = 0;
    MetalPipelineCache m_Pipelines;
};

// The factory entry for program types 23 (vertex) and 24 (fragment); never null.
GpuProgramMetal* CreateGpuProgramMetal(int32_t programType, const uint8_t* data, size_t size);
// Installs CreateGpuProgramMetal as the device layer's Metal program creator.
void RegisterMetalGpuProgramCreator();

// A library from the source (remapping definitions ahead of it unless remap is the no-remapping
// marker); compile errors and warnings are printed with the source. Nil when it did not compile.
MTLLibrary* CompileMetalLibrary(const char* source, size_t length, uint64_t remap);
// The library's function of that name, or nil with a console message.
MTLFunction* GetMetalFunction(MTLLibrary* library, const char* name);

// One value converted to a parameter's value type, written to out; answers the bytes written
// (4 float and int, 1 bool, 2 half and short).
uint32_t ConvertMetalParameterValue(float value, int32_t valueType, uint8_t* out);
