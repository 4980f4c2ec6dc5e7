/*
 * Turns packed shader blobs into Metal functions and pipelines, and feeds a program its parameters
 * at draw time. A creator callback parses a blob into header, entry name and source, then compiles
 * at once, so the shared services, which supply the device, have to be set before programs are
 * created. Each program keeps its source so that GetFunction can compile further variants, one per
 * attachment remap, and keeps its pipelines by key. ApplyParameters walks a packed byte stream
 * whose sections have a fixed order, sending values to the constant buffers and resources to the
 * device.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include "Platform/Metal/Metal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatToHalf.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Shared by every program here: compiling reads the device, GetFunction the tessellation flag, and
// pipeline creation the device and formats. Changing it leaves functions already in a program's
// map as they are.
MetalProgramServices s_Services;

// Copies the bytes instead of casting the pointer, so a word may start at an unaligned address.
// The value is taken in the machine's own byte order.
uint32_t ReadWord(const uint8_t* data)
{
    uint32_t value;
    std::memcpy(&value, data, 4);
    return value;
}

// The header layout's fixed part; the tessellation buffer base follows from version 2 on.
constexpr size_t kHeaderWords = 8;
}

// Null puts the default services back. The struct is copied, so the caller's own need not outlive
// the call.
void SetMetalProgramServices(const MetalProgramServices* services)
{
    s_Services = services != nullptr ? *services : MetalProgramServices();
}

const MetalProgramServices& GetMetalProgramServices()
{
    return s_Services;
}

// Accepts two layouts, told apart by the first word: the magic opens a full header, while any
// other value is itself the source offset. Each early return leaves before usable is set. The name
// and source pointers point into data, so they are good only as long as it is.
MetalProgramBlob ReadMetalProgramBlob(const uint8_t* data, size_t size)
{
    MetalProgramBlob blob;
    if (data == nullptr || size < 4)
        return blob;
    MetalProgramHeader header;
    const uint32_t first = ReadWord(data);
    if (first == kMetalProgramMagic)
    {
        // Eight words are read without further checks below, so 32 bytes must be there first.
        if (size < kHeaderWords * 4)
            return blob;
        header.entryNameOffset = ReadWord(data + 4);
        header.version = ReadWord(data + 8);
        header.sourceOffset = ReadWord(data + 12);
        header.partitionMode = ReadWord(data + 16);
        header.windingOrder = ReadWord(data + 20);
        header.maxTessellationFactor = int32_t(ReadWord(data + 24));
        header.patchesPerThreadGroup = int32_t(ReadWord(data + 28));
        header.tessellationBufferBase = 0;
        if (header.version >= 2)
        {
            // Version 2 adds a ninth word, which raises the smallest size to 36 bytes.
            if (size < (kHeaderWords + 1) * 4)
                return blob;
            header.tessellationBufferBase = ReadWord(data + 32);
        }
    }
    else
    {
        // The short layout has the name right after the first word. With a first word of 12, the
        // name has bytes 4 to 11, its NUL included, and the source starts at 12.
        header.sourceOffset = first;
        header.entryNameOffset = 4;
        header.version = 0;
    }
    header.magic = kMetalProgramMagic;
    // An offset equal to the size is refused too, so a usable blob has at least one byte of
    // source.
    if (header.sourceOffset >= size)
        return blob;
    // The entry name must end before the source starts (or before the blob ends when the source
    // lies before it).
    const size_t nameEnd = header.entryNameOffset < header.sourceOffset ? header.sourceOffset : size;
    // Also keeps the unsigned subtraction in the search below from wrapping around.
    if (header.entryNameOffset >= nameEnd)
        return blob;
    // The name is later used as a C string, so its NUL has to be found within bounds first.
    const void* nul = std::memchr(data + header.entryNameOffset, 0, nameEnd - header.entryNameOffset);
    if (nul == nullptr)
        return blob;
    blob.usable = true;
    blob.header = header;
    blob.entryName = reinterpret_cast<const char*>(data + header.entryNameOffset);
    blob.source = reinterpret_cast<const char*>(data + header.sourceOffset);
    blob.sourceLength = size - header.sourceOffset;
    return blob;
}

// Writes the version 2 layout: nine words, the name with its NUL, then the source without a
// terminator. For the name "main" the name starts at 36 and the source at 36 + 4 + 1 = 41. The
// tessellation words stay 0, which GetFunction replaces with defaults for patch functions.
std::vector<uint8_t> WriteMetalProgramBlob(const char* entryName, const char* source, size_t sourceLength)
{
    const size_t nameLength = std::strlen(entryName);
    const uint32_t words[9] = {kMetalProgramMagic, 36, 2, uint32_t(36 + nameLength + 1), 0, 0, 0, 0, 0};
    std::vector<uint8_t> blob(sizeof(words) + nameLength + 1 + sourceLength);
    std::memcpy(blob.data(), words, sizeof(words));
    std::memcpy(blob.data() + sizeof(words), entryName, nameLength + 1);
    // An empty source may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (sourceLength > 0)
        std::memcpy(blob.data() + sizeof(words) + nameLength + 1, source, sourceLength);
    return blob;
}

// The caller owns the library returned and releases it. Null comes back without a device or
// source, or when Metal makes no library.
MTLLibrary* CompileMetalLibrary(const char* source, size_t length, uint64_t remap)
{
    MTLDevice* device = s_Services.device;
    if (device == nullptr || source == nullptr)
        return nullptr;
    const std::string_view text(source, length);
    const MTLClass* optionsClass = MTLClassFromName("MTLCompileOptions");
    MTLCompileOptions* options = optionsClass != nullptr ? static_cast<MTLCompileOptions*>(optionsClass->alloc()) : new MTLCompileOptions();
    // The marker counts wherever it occurs in the text, even inside a shader comment, and turns
    // fast math off for the whole library.
    options->fastMathEnabled = text.find("VUZAD_DISABLE_FASTMATH") == std::string_view::npos;

    std::string full;
    if (remap == kMetalNoAttachmentRemap)
        full.assign(source, length);
    else
    {
        // The remap packs sixteen 4-bit values, lowest first: the low eight fill XLT_REMAP_I, the
        // high eight XLT_REMAP_O. A remap of 0x21 gives values[0] = 1, values[1] = 2 and zeros
        // after them.
        int values[16];
        for (int i = 0; i < 16; ++i)
            values[i] = int((remap >> (4 * i)) & 0xF);
        // The source is read up to its first NUL, never past its length.
        const size_t textLength = strnlen(source, length);
        const core::string definitions =
            FormatToString("#define XLT_REMAP_I {%d,%d,%d,%d,%d,%d,%d,%d}\n#define XLT_REMAP_O {%d,%d,%d,%d,%d,%d,%d,%d}",
                           values[0],
                           values[1],
                           values[2],
                           values[3],
                           values[4],
                           values[5],
                           values[6],
                           values[7],
                           values[8],
                           values[9],
                           values[10],
                           values[11],
                           values[12],
                           values[13],
                           values[14],
                           values[15]);
        full.assign(definitions.c_str(), definitions.size());
        // The second define ends without a line break; without this one the first source line
        // would become part of the macro.
        full += '\n';
        full.append(source, textLength);
    }

    MTLError error;
    MTLLibrary* library = device->newLibraryWithSource(full, options, &error);
    options->release();
    // Metal can report warnings along with a working library, so the message decides only what is
    // printed, and the library is returned either way.
    if (error.code != 0 || !error.description.empty() || !error.reason.empty())
    {
        PrintConsoleMessage("%s\n%s\n\n", error.description.empty() ? "<unknown>" : error.description.c_str(), error.reason.c_str());
        // The source need not end in a NUL, so a bounded copy supplies one for the printing.
        const std::string lines(source, strnlen(source, length));
        PrintLongMessageLines(lines.c_str());
    }
    return library;
}

MTLFunction* GetMetalFunction(MTLLibrary* library, const char* name)
{
    MTLFunction* function = library != nullptr && name != nullptr ? library->newFunctionWithName(name) : nullptr;
    if (function == nullptr)
        PrintConsoleMessage("Metal: Failed to get shader entry point '%s'\n", name != nullptr ? name : "");
    return function;
}

GpuProgramMetal::GpuProgramMetal()
    : m_Source(kMemShader)
    , m_EntryName(kMemShader)
    , m_Functions(kMemHashMap)
    , m_Pipelines(kMemGfxDevice, true)
{
}

// Gives back the references that GetFunction stored: one per remap in the map, plus the patch
// kernel.
GpuProgramMetal::~GpuProgramMetal()
{
    for (auto& entry : m_Functions)
        MTLRelease(entry.second);
    m_Functions.clear();
    MTLRelease(m_PatchKernel);
    if (m_MetalStage == 1)
        ClearMetalPipelineCache(m_Pipelines);
}

// Any type other than the Metal vertex one is treated as stage 2. Compiling the variant without a
// remap right away shows a broken shader at creation, where it is recorded in m_NotSupported.
void GpuProgramMetal::CreateFromShaderSource(int32_t programType, const char* entryName, const char* source, size_t sourceLength)
{
    m_MetalStage = programType == kShaderGpuProgramMetalVS ? 1 : 2;
    m_Stage = m_MetalStage;
    m_ProgramKind = 2;
    m_Source.assign(source, sourceLength);
    m_EntryName.assign(entryName, std::strlen(entryName));
    if (GetFunction(kMetalNoAttachmentRemap) == nullptr)
        m_NotSupported = true;
}

// Unlike CreateFromShaderSource, takes the stage as given and reports a failed compile through its
// result, leaving m_NotSupported alone.
bool GpuProgramMetal::CreateFromSource(int32_t stage, const char* source, size_t sourceLength, const char* entryName)
{
    m_MetalStage = stage;
    m_Stage = stage;
    m_ProgramKind = 2;
    m_Source.assign(source, sourceLength);
    m_EntryName.assign(entryName, std::strlen(entryName));
    return GetFunction(kMetalNoAttachmentRemap) != nullptr;
}

// Compiles on the first request for a remap and answers later ones from the map. The program keeps
// ownership, so callers must not release the result. A failure is not stored: asking again
// compiles again.
MTLFunction* GpuProgramMetal::GetFunction(uint64_t remap)
{
    const auto found = m_Functions.find(remap);
    if (found != m_Functions.end())
        return found->second;
    MTLLibrary* library = CompileMetalLibrary(m_Source.c_str(), m_Source.size(), remap);
    if (library == nullptr)
        return nullptr;
    MTLFunction* function = GetMetalFunction(library, m_EntryName.c_str());
    if (function != nullptr)
        m_Functions[remap] = function;
    // A non-zero patch type marks a vertex function that runs on tessellated patches, and only
    // those need the settings below.
    if (function != nullptr && m_MetalStage == 1 && s_Services.supportsTessellation && function->patchType() != 0)
    {
        m_PatchType = function->patchType();
        m_PatchControlPoints = function->patchControlPointCount();
        // Fills about 32 control points per thread group: 3 per patch gives 10 patches, 4 gives 8.
        // A count from the blob is kept.
        if (m_Header.patchesPerThreadGroup == 0 && m_PatchControlPoints > 0)
            m_Header.patchesPerThreadGroup = int32_t(32 / m_PatchControlPoints);
        // Unset becomes 64 and odd factors go up to the next even one, 15 to 16. The result is
        // even and non-zero, so compiling another remap leaves it unchanged.
        if (m_Header.maxTessellationFactor == 0)
            m_Header.maxTessellationFactor = 64;
        else if ((m_Header.maxTessellationFactor & 1) != 0)
            m_Header.maxTessellationFactor += 1;
        if (MTLFunction* kernel = library->newFunctionWithName("patchKernel"))
        {
            // Each compiled variant can bring its own kernel; the newest replaces the one held,
            // whose reference must be given back.
            MTLRelease(m_PatchKernel);
            m_PatchKernel = kernel;
            m_FactorStepFunction = 1;
        }
    }
    // Reached with or without a function, so the reference from compiling is not leaked when the
    // entry point is missing.
    library->release();
    return function;
}

// The pipeline is built from the services as they stand when the key is first asked for.
MTLRenderPipelineState* GpuProgramMetal::GetPipelineState(const metal::PipeKey& key)
{
    return m_Pipelines.Get(key, [](const metal::PipeKey& k) { return CreateMetalPipelineState(k, s_Services.device, s_Services.formats); });
}

// Returns the number of bytes written, 4, 2 or 1 by type, which callers add up to place the next
// value. Types without a case of their own are written as 32-bit integers.
uint32_t ConvertMetalParameterValue(float value, int32_t valueType, uint8_t* out)
{
    switch (valueType)
    {
        case kShaderParamFloat: std::memcpy(out, &value, 4); return 4;
        case kShaderParamBool:
            // NaN is not 0.0 either.
            out[0] = value != 0.0f ? 1 : 0;
            return 1;
        case kShaderParamHalf:
        {
            const uint16_t half = FloatToHalf(value);
            std::memcpy(out, &half, 2);
            return 2;
        }
        case kShaderParamShort:
        {
            // Drops the fraction, then keeps the low 16 bits: -1.5 becomes -1, and 70000 wraps to
            // 4464.
            const int16_t truncated = int16_t(uint32_t(int32_t(std::trunc(value))) & 0xFFFF);
            std::memcpy(out, &truncated, 2);
            return 2;
        }
        default:
        {
            const int32_t truncated = int32_t(std::trunc(value));
            std::memcpy(out, &truncated, 4);
            return 4;
        }
    }
}

namespace
{
// A bounded reader over the packed buffer: reads past its end give zeros and stop the walk.
struct PackedReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Stays false once a read fails, so several words can be read in a row and checked once
    // afterwards.
    bool ok = true;

    bool Has(size_t bytes) const { return ok && at + bytes <= size; }
    uint32_t Word()
    {
        if (!Has(4))
        {
            ok = false;
            return 0;
        }
        const uint32_t value = ReadWord(data + at);
        at += 4;
        return value;
    }
    // Moves past the bytes and returns where they began, without copying. Zero bytes can give a
    // non-null pointer, so callers test their count as well.
    const uint8_t* Take(size_t bytes)
    {
        if (!Has(bytes))
        {
            ok = false;
            return nullptr;
        }
        const uint8_t* start = data + at;
        at += bytes;
        return start;
    }
};

// One list of value entries: each converted and written at its parameter's offset (slot -1:
// skipped).
void WalkValues(PackedReader& reader, const dynamic_array<GpuProgramParameters::ValueParameter>& params, int32_t slot,
                MetalConstantBuffers* constants)
{
    while (reader.ok)
    {
        // The low half is the parameter index, the high half the element count: 0x00020003 means
        // two elements of parameter 3. Index 0xFFFF ends the list.
        const uint32_t header = reader.Word();
        const uint32_t index = header & 0xFFFF;
        if (!reader.ok || index == 0xFFFF)
            return;
        const uint32_t count = header >> 16;
        // Without the parameter the entry's size is unknown and the next header can't be found, so
        // the whole walk stops, later sections included.
        if (index >= params.size())
        {
            reader.ok = false;
            return;
        }
        const GpuProgramParameters::ValueParameter& param = params[index];
        // bytes is the room the entry takes in the stream, values the number of floats to convert.
        // Two matrices take 128 bytes and hold 32 values.
        size_t bytes, values;
        if (param.m_IsMatrix)
            bytes = size_t(count) * 64, values = size_t(count) * 16;
        else if (param.m_ColCount == 1)
            bytes = size_t(count) * 4, values = count;
        else
            bytes = size_t(count) * 16, values = size_t(count) * (param.m_ColCount == 2 ? 2 : 4);
        // Taken before the slot is tested: a skipped entry must still be stepped over to reach the
        // next header.
        const uint8_t* data = reader.Take(bytes);
        if (data == nullptr || slot < 0 || constants == nullptr)
            continue;
        // Converted values: on the stack below 2000 bytes, else from the temporary allocator.
        const size_t outBytes = values * 4;
        uint8_t stack[2000];
        // Sized for the widest type, 4 bytes per value: 499 values need 1996 bytes and fit the
        // stack, 500 go to the allocator.
        uint8_t* out = outBytes < sizeof(stack) ? stack : static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, outBytes, 16));
        uint32_t written = 0;
        for (size_t i = 0; i < values; ++i)
        {
            float value;
            std::memcpy(&value, data + i * 4, 4);
            // Results are packed without gaps, so four halves fill 8 bytes.
            written += ConvertMetalParameterValue(value, param.m_Type, out + written);
        }
        constants->Write(slot, uint32_t(param.m_Index), out, written);
        if (out != stack)
            VZ_FREE(kMemTempAlloc, out);
    }
}
}

// Reads the sections in stream order: global values, one value list per constant buffer, textures,
// buffers, samplers, constant buffer bindings. The order must match the writer's, as nothing in
// the stream names a section. If the data ends early, what was applied before that stays applied.
void GpuProgramMetal::ApplyParameters(const GpuProgramParameters& parameters, const uint8_t* packed, size_t packedSize,
                                      MetalConstantBuffers& constants, GfxDeviceMetalBase* device)
{
    // A null stream gets size 0, so the first read fails and the sections after it do nothing.
    PackedReader reader{packed, packed != nullptr ? packedSize : 0};
    const int32_t stage = m_MetalStage;
    // Global values belong to no constant buffer: skipped.
    WalkValues(reader, parameters.GetValueParams(), -1, nullptr);
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
        WalkValues(reader, buffer.m_ValueParams, constants.Find(int64_t(buffer.GetKey())), &constants);

    const uint32_t textureCount = reader.Word();
    const uint8_t* textures = reader.Take(size_t(textureCount) * sizeof(GfxTextureBinding));
    if (textures != nullptr && textureCount != 0 && device != nullptr)
    {
        // The stream promises no alignment for the binding structs, so they are copied into a
        // typed array first.
        dynamic_array<GfxTextureBinding> bindings(kMemTempAlloc);
        bindings.resize_uninitialized(textureCount);
        std::memcpy(bindings.data(), textures, size_t(textureCount) * sizeof(GfxTextureBinding));
        device->SetTextures(stage, int32_t(textureCount), bindings.data());
    }
    while (reader.ok)
    {
        const int32_t index = int32_t(reader.Word());
        if (!reader.ok || index == -1)
            break;
        // Read before the index is checked, so that skipping a pair leaves the reader at the next
        // one. If the stream ends here the ID reads as 0, and the pair is dropped.
        const int32_t bufferID = int32_t(reader.Word());
        if (bufferID == 0 || device == nullptr || index < 0 || size_t(index) >= parameters.GetBufferParams().size())
            continue;
        if (BufferMetal* buffer = device->GetBuffers().FindBuffer(bufferID))
        {
            buffer->StampFrame(GetMetalSubmittedFrame());
            constants.SetBinding(stage, parameters.GetBufferParams()[index].m_Index, buffer->GetRegion().buffer, buffer->GetRegion().offset, false);
        }
    }
    const uint32_t samplerCount = reader.Word();
    const uint8_t* samplers = reader.Take(size_t(samplerCount) * sizeof(GfxSamplerBinding));
    if (samplers != nullptr && samplerCount != 0 && device != nullptr)
    {
        dynamic_array<GfxSamplerBinding> bindings(kMemTempAlloc);
        bindings.resize_uninitialized(samplerCount);
        std::memcpy(bindings.data(), samplers, size_t(samplerCount) * sizeof(GfxSamplerBinding));
        device->SetSamplers(stage, int32_t(samplerCount), bindings.data());
    }
    const uint32_t cbCount = reader.Word();
    // The count comes from the stream; testing ok as well ends the loop when the data runs out,
    // however large the count is.
    for (uint32_t i = 0; i < cbCount && reader.ok; ++i)
    {
        const int32_t bindIndex = int32_t(reader.Word());
        const int32_t bufferID = int32_t(reader.Word());
        const uint32_t offset = reader.Word();
        // Still has to be consumed, since each entry is four words long.
        reader.Word(); // size, not read here
        if (!reader.ok || bufferID == 0 || device == nullptr)
            continue;
        if (BufferMetal* buffer = device->GetBuffers().FindBuffer(bufferID))
        {
            // The frame the GPU may read the buffer in: its memory is not reused before that ends.
            buffer->StampFrame(GetMetalSubmittedFrame());
            // The offset counts from the start of the buffer's region: a region at 4096 with
            // offset 256 binds at 4352.
            constants.SetBinding(stage, bindIndex, buffer->GetRegion().buffer, buffer->GetRegion().offset + offset, false);
        }
    }
}

// Returns a program even for an unusable blob, in which case nothing has been compiled. The caller
// owns it.
GpuProgramMetal* CreateGpuProgramMetal(int32_t programType, const uint8_t* data, size_t size)
{
    GpuProgramMetal* program = new GpuProgramMetal();
    const MetalProgramBlob blob = ReadMetalProgramBlob(data, size);
    if (!blob.usable)
        return program;
    // Must come before creation, since compiling fills in missing tessellation values in the
    // header, and setting it afterwards would overwrite them.
    program->SetHeader(blob.header);
    program->CreateFromShaderSource(programType, blob.entryName, blob.source, blob.sourceLength);
    return program;
}

void RegisterMetalGpuProgramCreator()
{
    SetMetalGpuProgramCreator([](int32_t programType, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput&) -> GpuProgram* {
        return CreateGpuProgramMetal(programType, source.data(), source.size());
    });
}
