// The OpenGL ES device's compute work: compute programs and their uniforms and constant buffers,
// resource binding (textures, storage buffers, images, texel buffers, append counters), dispatch,
// the random-write targets of draws and the compute-buffer data operations. Every shader write
// goes through the lazy barriers of MemoryBarriersGLES.
#include <algorithm>
#include <cstring>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramParamsGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
// Number of 4-byte counters in the shared counter buffer, which is therefore 1024 bytes long. A
// slot number also indexes m_CounterOwners.
constexpr int32_t kCounterSlots = 256;
// Graphics format of texel buffers: 32-bit float RGBA.
constexpr uint32_t kTexelBufferFormat = 49;

bool HasCompute()
{
    return GetGraphicsCaps().HasComputeShaders();
}

// The object behind the opaque GfxComputeProgram handle. CreateComputeProgram allocates it and
// DestroyComputeProgram deletes it together with its GL program.
struct ComputeProgramGLES
{
    GLuint program = 0;
};

// Valid only for handles made by CreateComputeProgram. Null stays null, which the callers test
// for.
ComputeProgramGLES* AsProgram(GfxComputeProgram* program)
{
    return reinterpret_cast<ComputeProgramGLES*>(program);
}
} // namespace

// ---- Random-write targets ----------------------------------------------------------------------

void GfxDeviceGLES::SetRandomWriteTarget(int32_t index, uint32_t textureID, int32_t bufferID)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // The highest index used bounds the loops that bind and clear targets, and -1 means that none
    // was set. It only grows until ClearRandomWriteTargets, even if a target is set back to 0.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    // Both entries are written each time. The texture and buffer setters pass 0 for the other
    // kind, so a new target replaces whichever kind held the index before.
    m_RandomWriteTextures[index] = textureID;
    m_RandomWriteBuffers[index] = bufferID;
}

void GfxDeviceGLES::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    SetRandomWriteTarget(index, texture.m_ID, 0);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int32_t index, GfxBuffer* buffer)
{
    SetRandomWriteTarget(index, 0, buffer != nullptr ? buffer->GetBufferID() : 0);
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int32_t i = 0; i <= m_RandomWriteHighest; ++i)
    {
        m_RandomWriteTextures[i] = 0;
        m_RandomWriteBuffers[i] = 0;
    }
    m_RandomWriteHighest = -1;
}

bool GfxDeviceGLES::HasActiveRandomWriteTargets() const
{
    return m_RandomWriteHighest >= 0;
}

void GfxDeviceGLES::BindRandomWriteTargets()
{
    // A buffer target is bound only at an index the current program declares a random-write
    // entry for (the entries carry no append counter).
    const int32_t declared = m_CurrentParameters != nullptr ? int32_t(m_CurrentParameters->GetUAVParams().size()) : 0;
    // Indices with neither a texture nor a buffer are skipped, so targets may be set with gaps.
    // The binding happens here and not in the setters, which only record IDs.
    for (int32_t i = 0; i <= m_RandomWriteHighest; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
            BindTextureAsImage(m_RandomWriteTextures[i], i, 0);
        else if (m_RandomWriteBuffers[i] != 0 && i < declared)
            BindBufferForRandomWrite(m_RandomWriteBuffers[i], i, -1, -1, false, true);
    }
}

// ---- Binding -----------------------------------------------------------------------------------

void GfxDeviceGLES::BindTextureAsImage(uint32_t textureID, int32_t unit, int32_t level)
{
    GLESTexture* record = TextureIdMapGLES::Get(textureID);
    if (record == nullptr)
        return;
    GLuint name = record->name;
    GLint bindLevel = level;
    GLenum internal =
        record->internalFormat != 0 ? record->internalFormat : m_Api.GetTranslate().GetFormat(uint32_t(record->graphicsFormat)).internalFormat;
    // The format decides whether the texture itself or a view is bound.
    if (internal == GL_SRGB8 || internal == GL_SRGB8_ALPHA8)
    {
        // Images cannot be sRGB: a linear view of the level stands in for the texture.
        if (!GetGraphicsCaps().gles.hasTextureView)
            return;
        internal = internal == GL_SRGB8 ? GL_RGB8 : GL_RGBA8;
        if (record->viewName == 0)
        {
            m_Api.glGenTextures(1, &record->viewName);
            m_Api.glTextureView(record->viewName, record->target, record->name, internal, GLuint(level), 1, 0, GLuint(std::max(record->depth, 1)));
        }
        name = record->viewName;
        // The view was created with a single level, so inside it that level is number 0.
        bindLevel = 0;
    }
    // The barrier is requested against the stamp of the previous write, and only then does the
    // record get a new stamp for the write about to happen. In the other order the earlier write
    // would no longer be the one waited for.
    m_Barriers.MarkPending(kBarrierShaderImageAccess, record->writeStamp);
    record->writeStamp = m_Barriers.NextWriteStamp();
    // Layered binding exposes all layers or slices to the shader, and the access is write-only, so
    // the shader may not load from this image.
    m_Api.glBindImageTexture(GLuint(unit), name, bindLevel, GL_TRUE, 0, GL_WRITE_ONLY, internal);
}

// Returns null for an ID that was never registered or was already forgotten, so callers can pass
// stale or zero IDs and just get no binding.
BufferGLES* GfxDeviceGLES::FindComputeBuffer(int32_t bufferID) const
{
    const auto found = m_ComputeBuffers.find(bufferID);
    return found != m_ComputeBuffers.end() && found->second->HasComputeRecord() ? found->second : nullptr;
}

// Exposes the buffer's storage as a texture. The texture is created on first use, kept in the
// compute record and deleted by ForgetComputeBuffer.
void GfxDeviceGLES::BindTexelBuffer(BufferGLES& buffer, int32_t binding)
{
    if (!GetGraphicsCaps().gles.hasTextureBuffer)
        return;
    ComputeBufferRecordGLES& compute = buffer.m_Compute;
    if (compute.texelTexture == 0)
    {
        compute.texelTexture = CreateTextureID().m_ID;
        GLESTexture* texture = TextureIdMapGLES::GetOrCreate(m_Api, GL_TEXTURE_BUFFER, compute.texelTexture);
        if (texture == nullptr)
            return;
        texture->graphicsFormat = int32_t(kTexelBufferFormat);
        texture->internalFormat = m_Api.GetTranslate().GetFormat(kTexelBufferFormat).internalFormat;
        m_Api.SetTextureBuffer(texture->name, kTexelBufferFormat, buffer.GetGLName());
    }
    GLESTexture* texture = TextureIdMapGLES::Get(compute.texelTexture);
    if (texture == nullptr)
        return;
    // Bit 31 selects sampling, with the texture unit in the low 16 bits. Otherwise the buffer is
    // bound as an image, with the unit in the low 30 bits. So 0x80000003 is texture unit 3 and
    // 0x40000002 is image unit 2.
    if ((uint32_t(binding) & 0x80000000u) != 0)
    {
        // Shader writes are stamped on the buffer's record, so the texture must take over that
        // stamp before the fetch barrier is requested, or it would refer to an older write.
        texture->writeStamp = compute.writeStamp;
        m_Barriers.MarkPending(kBarrierTextureFetch, texture->writeStamp);
        m_DeviceState.SetTexture(texture->name, texture->target, binding & 0xFFFF, 0xFFFFFFFFu);
    }
    else
        BindTextureAsImage(compute.texelTexture, binding & 0x3FFFFFFF, 0);
}

// Binds one compute buffer for shader reads or writes and requests the barriers for it. Nothing is
// issued to GL for the barriers here; BeginDispatch flushes them once everything is bound.
void GfxDeviceGLES::BindBufferForRandomWrite(int32_t bufferID, int32_t binding, int32_t counterBinding, int32_t counterOffset, bool read, bool write)
{
    BufferGLES* buffer = FindComputeBuffer(bufferID);
    if (buffer == nullptr)
        return;
    ComputeBufferRecordGLES& compute = buffer->m_Compute;
    // Without a block binding the barrier, the write stamp and the append counter are still
    // handled, so a buffer can be bound for its counter alone.
    if (binding != kNoBufferBinding)
    {
        // Either of the top two bits marks a texel buffer; a plain number is a storage block
        // binding.
        if ((uint32_t(binding) & 0xC0000000u) != 0)
            BindTexelBuffer(*buffer, binding);
        else
            m_Api.BindShaderStorageBuffer(binding, buffer->GetGLName());
    }
    if (read && buffer->GetDataBuffer() != nullptr)
        buffer->GetDataBuffer()->RecordUse();
    // This must come before the new stamp is taken below, since the barrier concerns the last
    // write and not the coming one.
    m_Barriers.MarkPending(kBarrierShaderStorage, compute.writeStamp);
    if (write)
    {
        compute.writeStamp = m_Barriers.NextWriteStamp();
        if (buffer->GetDataBuffer() != nullptr)
            buffer->GetDataBuffer()->RecordUse();
    }
    // Callers without a counter pass -1 for both values.
    if (counterBinding >= 0 && counterOffset >= 0)
        BindAppendCounter(*buffer, counterBinding, counterOffset);
}

// A buffer's append count lives either in its own counter buffer or in one slot of the shared
// counter buffer. This method moves the count into the slot the shader expects, evicting another
// owner if needed. counterSlot is -1 while the count is at home, and otherwise
// m_CounterOwners[counterSlot] points back at the buffer.
void GfxDeviceGLES::BindAppendCounter(BufferGLES& buffer, int32_t counterBinding, int32_t counterOffset)
{
    ComputeBufferRecordGLES& compute = buffer.m_Compute;
    if (buffer.GetCounterBuffer() == nullptr)
        return;
    // Offsets are in bytes and counters take 4 each, so offset 12 is slot 3. Offset 1024 gives
    // slot 256, which is past the end and rejected.
    const int32_t slot = counterOffset / 4;
    if (slot >= kCounterSlots)
        return;
    compute.counterBinding = counterBinding;
    compute.counterOffset = counterOffset;
    if (m_CounterBuffer == 0)
    {
        // The shared buffer is created on first use without initial data. Clearing the owners
        // makes each buffer copy its count in before a shader counts in a slot.
        m_CounterBuffer = m_Api.CreateBuffer(kGLBufferTargetCopyWrite, kCounterSlots * 4, nullptr, GL_DYNAMIC_DRAW);
        std::fill(std::begin(m_CounterOwners), std::end(m_CounterOwners), nullptr);
    }
    // An owner other than this buffer still has its live count in the slot, and overwriting it
    // would lose that count.
    BufferGLES* owner = m_CounterOwners[slot];
    if (owner != nullptr && owner != &buffer)
    {
        // The slot's count goes back to its owner before this buffer's count moves in.
        m_Barriers.IssueNow(m_Api, kBarrierAtomicCounter, owner->m_Compute.counterStamp);
        m_Api.CopyBufferSubData(m_CounterBuffer, owner->GetCounterBuffer()->GetName(), slot * 4, 0, 4);
        // Marks the evicted count as being at home, so the owner's next bind loads it from its own
        // counter buffer.
        owner->m_Compute.counterSlot = -1;
        m_CounterOwners[slot] = nullptr;
    }
    if (m_CounterOwners[slot] != &buffer)
    {
        // The copy below reads the count right away, so the barrier cannot wait for the dispatch.
        // When the buffer already owns the slot nothing is copied, and a pending barrier is
        // enough.
        m_Barriers.IssueNow(m_Api, kBarrierAtomicCounter, compute.counterStamp);
        // The live count may already sit in another slot, and then it is newer than the one at
        // home. Moving from slot 1 to offset 12 copies bytes 4 to 7 onto bytes 12 to 15.
        if (compute.counterSlot >= 0)
            m_Api.CopyBufferSubData(m_CounterBuffer, m_CounterBuffer, compute.counterSlot * 4, counterOffset, 4);
        else
            m_Api.CopyBufferSubData(buffer.GetCounterBuffer()->GetName(), m_CounterBuffer, 0, counterOffset, 4);
    }
    else
        m_Barriers.MarkPending(kBarrierAtomicCounter, compute.counterStamp);
    compute.counterStamp = m_Barriers.NextWriteStamp();
    // The previous slot is released only after its count was copied out, and before counterSlot is
    // overwritten, since that is the only record of where it was.
    if (compute.counterSlot >= 0 && compute.counterSlot != slot)
        m_CounterOwners[compute.counterSlot] = nullptr;
    compute.counterSlot = slot;
    m_CounterOwners[slot] = &buffer;
    // The whole shared buffer is bound, and the shader's own counter offset selects the slot.
    m_Api.BindAtomicCounterBuffer(counterBinding, m_CounterBuffer);
}

// Removes every reference that would outlive the buffer: its counter slot, its texel texture and
// its entry in the ID map. DeleteBuffer calls this while the object still exists.
void GfxDeviceGLES::ForgetComputeBuffer(BufferGLES& buffer)
{
    if (!buffer.HasComputeRecord())
        return;
    // The slot is cleared only if it still belongs to this buffer, so another buffer's ownership
    // is left alone.
    if (buffer.m_Compute.counterSlot >= 0 && m_CounterOwners[buffer.m_Compute.counterSlot] == &buffer)
        m_CounterOwners[buffer.m_Compute.counterSlot] = nullptr;
    if (buffer.m_Compute.texelTexture != 0)
    {
        // The texture is deleted while its ID is still reserved, and the ID is given back
        // afterwards.
        DeleteTexture(TextureID(buffer.m_Compute.texelTexture));
        FreeTextureID(TextureID(buffer.m_Compute.texelTexture));
    }
    m_ComputeBuffers.erase(buffer.GetBufferID());
}

// Constant buffers are released through their own Release, while the shared counter buffer is
// deleted in GL directly. Its name is set to 0 so that BindAppendCounter creates a new one on next
// use.
void GfxDeviceGLES::ReleaseComputeResources()
{
    for (auto& entry : m_ComputeConstantBuffers)
        entry.second->Release();
    m_ComputeConstantBuffers.clear();
    m_Api.DeleteBuffer(m_CounterBuffer);
    m_CounterBuffer = 0;
}

// Drops the shared counter buffer without any GL call and without copying counts back. Each
// owner's slot is reset to -1, so its next bind starts from the value in its own counter buffer.
void GfxDeviceGLES::ForgetCounterBuffer()
{
    for (BufferGLES*& owner : m_CounterOwners)
        if (owner != nullptr)
        {
            owner->m_Compute.counterSlot = -1;
            owner = nullptr;
        }
    m_CounterBuffer = 0;
}

// ---- Programs ----------------------------------------------------------------------------------

GLuint GfxDeviceGLES::GetComputeProgramName(GfxComputeProgram* program)
{
    return program != nullptr ? AsProgram(program)->program : 0;
}

GfxComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t size, const char* kernelName)
{
    if (!HasCompute() || code == nullptr)
        return nullptr;
    // The code comes with a length and need not end in a zero byte; the string copy supplies the
    // terminator that c_str() relies on.
    const std::string source(reinterpret_cast<const char*>(code), size);
    GLuint shader = m_Api.CreateShader(kGLShaderStageCompute, source.c_str());
    if (!m_Api.CheckShader(shader))
        return nullptr;
    GLuint program = m_Api.CreateComputeProgram(shader);
    // The shader object is no longer needed once the program has been linked, and the program
    // keeps working without it.
    m_Api.DeleteShader(shader);
    if (!m_Api.CheckProgram(program))
    {
        VZ_REPORT(kModeError, "ERROR: Unable to link compute shader: %s", kernelName != nullptr ? kernelName : "");
        return nullptr;
    }
    ComputeProgramGLES* holder = VZ_NEW(ComputeProgramGLES, kMemGfxDevice)();
    holder->program = program;
    return reinterpret_cast<GfxComputeProgram*>(holder);
}

// The handle is taken by reference and set to null, so destroying it a second time does nothing.
void GfxDeviceGLES::DestroyComputeProgram(GfxComputeProgram*& program)
{
    if (ComputeProgramGLES* holder = AsProgram(program))
    {
        m_Api.DeleteProgram(holder->program);
        VZ_DELETE(holder, kMemGfxDevice);
    }
    program = nullptr;
}

// Uses the glProgramUniform calls, which name the program directly, so the program need not be
// current and the draw program stays bound.
void GfxDeviceGLES::SetComputeUniform(GfxComputeProgram* program, const GfxComputeUniform& uniform, uint32_t byteSize, const void* values)
{
    const ComputeProgramGLES* holder = AsProgram(program);
    if (holder == nullptr || values == nullptr)
        return;
    // Counted in 4-byte elements. An array of two 4x4 matrices expects 4 * 4 * 2 = 32 elements,
    // which is 128 bytes.
    const int32_t expected = uniform.rows * uniform.columns * uniform.arraySize;
    const int32_t given = int32_t(byteSize / 4);
    // Too much data is only a warning, because GL reads just the count it is given. Too little is
    // refused, because GL would read past the end of values.
    if (given > expected)
        VZ_REPORT(kModeWarning,
                  "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being discarded.",
                  given,
                  expected);
    else if (given < expected)
    {
        VZ_REPORT(
            kModeError, "ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.", given, expected);
        return;
    }
    const GLuint p = holder->program;
    const GLint location = uniform.location;
    const GLsizei count = uniform.arraySize;
    const int32_t rows = uniform.rows;
    const auto* f = static_cast<const GLfloat*>(values);
    // One column means a scalar or vector. rows gives the component count and picks the call, so
    // rows 3 uses glProgramUniform3fv.
    if (uniform.type == 0 && uniform.columns == 1)
    {
        using Call = PFNGLPROGRAMUNIFORM1FVPROC;
        const Call calls[4] = {m_Api.glProgramUniform1fv, m_Api.glProgramUniform2fv, m_Api.glProgramUniform3fv, m_Api.glProgramUniform4fv};
        if (rows >= 1 && rows <= 4)
            calls[rows - 1](p, location, count, f);
    }
    else if (uniform.type == 0)
    {
        using Call = PFNGLPROGRAMUNIFORMMATRIX2FVPROC;
        // By columns, then rows 2 to 4.
        const Call calls[3][3] = {
            {m_Api.glProgramUniformMatrix2fv, m_Api.glProgramUniformMatrix2x3fv, m_Api.glProgramUniformMatrix2x4fv},
            {m_Api.glProgramUniformMatrix3x2fv, m_Api.glProgramUniformMatrix3fv, m_Api.glProgramUniformMatrix3x4fv},
            {m_Api.glProgramUniformMatrix4x2fv, m_Api.glProgramUniformMatrix4x3fv, m_Api.glProgramUniformMatrix4fv},
        };
        // Four columns and three rows pick calls[2][1], glProgramUniformMatrix4x3fv. GL_FALSE
        // means the values must already be stored column by column.
        if (uniform.columns >= 2 && uniform.columns <= 4 && rows >= 2 && rows <= 4)
            calls[uniform.columns - 2][rows - 2](p, location, count, GL_FALSE, f);
    }
    else if (uniform.type == 1)
    {
        using Call = PFNGLPROGRAMUNIFORM1IVPROC;
        const Call calls[4] = {m_Api.glProgramUniform1iv, m_Api.glProgramUniform2iv, m_Api.glProgramUniform3iv, m_Api.glProgramUniform4iv};
        if (rows >= 1 && rows <= 4)
            calls[rows - 1](p, location, count, static_cast<const GLint*>(values));
    }
    else
    {
        using Call = PFNGLPROGRAMUNIFORM1UIVPROC;
        // Every type other than 0 and 1 ends up here and is set as unsigned integers.
        const Call calls[4] = {m_Api.glProgramUniform1uiv, m_Api.glProgramUniform2uiv, m_Api.glProgramUniform3uiv, m_Api.glProgramUniform4uiv};
        if (rows >= 1 && rows <= 4)
            calls[rows - 1](p, location, count, static_cast<const GLuint*>(values));
    }
}

// ---- Reflection into kernels --------------------------------------------------------------------

namespace
{
// Image uniforms are recognised by their GL type. Samplers and plain values give false and are
// left to the general reflection.
bool IsImageType(GLenum type)
{
    switch (type)
    {
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_CUBE:
        case GL_IMAGE_2D_ARRAY:
        case GL_IMAGE_BUFFER:
        case GL_IMAGE_CUBE_MAP_ARRAY:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_CUBE:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_BUFFER:
        case GL_INT_IMAGE_CUBE_MAP_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_CUBE:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_BUFFER:
        case GL_UNSIGNED_INT_IMAGE_CUBE_MAP_ARRAY: return true;
        default: return false;
    }
}

// name is a FastPropertyName index, so bindings are matched by comparing integers instead of
// strings.
struct NamedBinding
{
    int32_t name;
    int32_t binding;
};

// The image uniforms with their units.
std::vector<NamedBinding> ReflectImages(ApiGLES& api, GLuint program)
{
    std::vector<NamedBinding> images;
    GLint count = 0;
    api.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        api.glGetActiveUniform(program, GLuint(i), sizeof(name), &length, &size, &type, name);
        if (!IsImageType(type))
            continue;
        GLint unit = 0;
        // The value of an image uniform is the image unit it refers to, so reading the uniform
        // back yields the binding.
        api.glGetUniformiv(program, api.glGetUniformLocation(program, name), &unit);
        images.push_back(NamedBinding{FastPropertyName(name).index, unit});
    }
    return images;
}

// Linear search that returns null if nothing matches. The pointer goes into the vector, so it must
// not be kept across an insertion or erasure.
template<typename Entry>
Entry* FindByName(std::vector<Entry>& entries, int32_t name)
{
    for (Entry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}
} // namespace

// Reflects a linked program into the kernel's resource lists. Without update the lists are
// rebuilt. With update, entries already present get their new units and bindings by name, and
// reflected textures and storage blocks that the kernel does not list are ignored.
void GfxDeviceGLES::ResolveComputeProgramResources(GfxComputeProgram* program, GfxComputeKernelDesc& kernel,
                                                   std::vector<GfxComputeSharedConstantBuffer>& shared, std::vector<GfxComputeUniformEntry>& uniforms,
                                                   bool update)
{
    const ComputeProgramGLES* holder = AsProgram(program);
    if (holder == nullptr)
        return;
    // The constant buffers are listed anew even when updating; the other lists update by name.
    kernel.constantBuffers.clear();
    if (!update)
    {
        kernel.textures.clear();
        kernel.randomWrites.clear();
        kernel.randomWriteBindings.clear();
        kernel.buffers.clear();
    }
    m_Api.UseProgram(holder->program);
    // The line above replaced GL's current program, so the draw program has to be bound again
    // before the next draw.
    if (m_CurrentProgram != nullptr)
        m_CurrentProgram->MarkNeedsBinding();
    GpuProgramParameters parameters;
    ReflectGpuProgramGLES(m_Api, holder->program, parameters, nullptr);
    GLint groupSize[3] = {0, 0, 0};
    m_Api.glGetProgramiv(holder->program, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    for (int32_t i = 0; i < 3; ++i)
        kernel.threadGroupSize[i] = groupSize[i];

    // Uniforms are appended in both modes and the list is not cleared here, so entries the caller
    // already had stay in it.
    for (const GpuProgramParameters::ValueParameter& value : parameters.GetValueParams())
        uniforms.push_back(GfxComputeUniformEntry{value.m_Name, value.m_Index, value.m_ArraySize, value.m_Type, value.m_RowCount});

    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
    {
        // The shared list holds one entry per constant buffer name across kernels. The first
        // kernel that reports members for a name fills in the layout, and later ones leave it as
        // it is.
        GfxComputeSharedConstantBuffer* entry = FindByName(shared, buffer.m_Name);
        if (entry == nullptr)
        {
            shared.push_back(GfxComputeSharedConstantBuffer{buffer.m_Name, buffer.m_Size, {}});
            entry = &shared.back();
        }
        if (entry->values.empty())
            entry->values.assign(buffer.m_ValueParams.begin(), buffer.m_ValueParams.end());
        // Here the value after the name and the -1 is the buffer's size, whereas images and
        // storage blocks put their binding in that place.
        kernel.constantBuffers.push_back(GfxComputeKernelParam{buffer.m_Name, -1, buffer.m_Size, -1, -1});
    }

    for (const GpuProgramParameters::TextureParameter& texture : parameters.GetTextureParams())
    {
        if (update)
        {
            // A reflected texture may belong to an entry in the buffer list instead, as with a
            // buffer read through a texture. Its unit then goes into that entry's value.
            if (GfxComputeKernelTexture* entry = FindByName(kernel.textures, texture.m_Name))
            {
                entry->unit = texture.m_Index;
                entry->samplerUnit = texture.m_SamplerIndex;
                entry->dimension = texture.m_Dim;
            }
            else if (GfxComputeKernelParam* buffer = FindByName(kernel.buffers, texture.m_Name))
                buffer->value = texture.m_Index;
            continue;
        }
        kernel.textures.push_back(GfxComputeKernelTexture{texture.m_Name, -1, texture.m_Index, -1, texture.m_SamplerIndex, texture.m_Dim, -1});
    }

    const std::vector<NamedBinding> images = ReflectImages(m_Api, holder->program);
    if (update)
    {
        // Walking backwards lets an entry be erased without shifting those still to be visited.
        // The condition tests i before decrementing it, so the unsigned index ends cleanly at 0,
        // also for an empty list.
        for (size_t i = kernel.randomWrites.size(); i-- > 0;)
        {
            GfxComputeKernelParam& entry = kernel.randomWrites[i];
            const auto image = std::find_if(images.begin(), images.end(), [&](const NamedBinding& b) { return b.name == entry.name; });
            // Only the low 16 bits take the new unit, and the flag bits above them are kept.
            // 0x80000002 with unit 5 becomes 0x80000005.
            if (image != images.end())
                entry.value = int32_t((uint32_t(entry.value) & 0xFFFF0000u) | (uint32_t(image->binding) & 0xFFFFu));
            else
            {
                kernel.randomWrites.erase(kernel.randomWrites.begin() + ptrdiff_t(i));
                // randomWriteBindings runs parallel to randomWrites, so both lose the same index.
                // The bounds check allows for a shorter binding list.
                if (i < kernel.randomWriteBindings.size())
                    kernel.randomWriteBindings.erase(kernel.randomWriteBindings.begin() + ptrdiff_t(i));
            }
        }
    }
    else
        for (const NamedBinding& image : images)
        {
            kernel.randomWrites.push_back(GfxComputeKernelParam{image.name, -1, image.binding, -1, -1});
            // One binding entry is added per image to keep the two lists the same length.
            kernel.randomWriteBindings.push_back(-1);
        }

    // Storage blocks: the reflected buffers with a plain binding (texel buffers set bit 30 or 31,
    // counters without a block have none).
    for (const GpuProgramParameters::BufferBinding& block : parameters.GetBufferParams())
    {
        if (block.m_Index < 0 || (uint32_t(block.m_Index) & 0xC0000000u) != 0)
            continue;
        if (update)
        {
            if (GfxComputeKernelParam* entry = FindByName(kernel.buffers, block.m_Name))
            {
                // The new binding replaces the old value outright, and both extra fields go back
                // to -1, the state of a newly listed buffer.
                entry->value = block.m_Index;
                entry->extra0 = -1;
                entry->extra1 = -1;
            }
            continue;
        }
        kernel.buffers.push_back(GfxComputeKernelParam{block.m_Name, -1, block.m_Index, -1, -1});
    }
}

// ---- Constant buffers --------------------------------------------------------------------------

void GfxDeviceGLES::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outHandles)
{
    const bool compute = HasCompute();
    for (int32_t i = 0; i < count; ++i)
    {
        // A handle of 0 means no buffer. It is what the caller gets in every entry when compute
        // shaders are not supported.
        outHandles[i] = 0;
        if (!compute)
            continue;
        outHandles[i] = CreateBufferID();
        m_ComputeConstantBuffers[outHandles[i]] = DataBuffersGLES::Get().GetBuffer(sizes[i], kDataBufferConstantDynamic, false);
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int32_t count, int32_t* handles)
{
    for (int32_t i = 0; i < count; ++i)
    {
        // Unknown and zero handles are skipped, and every handle is set to 0 afterwards, so
        // calling this again with the same array does nothing.
        const auto found = m_ComputeConstantBuffers.find(handles[i]);
        if (handles[i] != 0 && found != m_ComputeConstantBuffers.end())
        {
            found->second->Release();
            m_ComputeConstantBuffers.erase(found);
        }
        handles[i] = 0;
    }
}

// Uploads the constant buffers whose data changed and binds all that have a binding. Bit i of
// dirtyMask stands for entry i, so a mask of 5 uploads entries 0 and 2. The mask has 32 bits, so
// count must not exceed 32.
void GfxDeviceGLES::UpdateComputeConstantBuffers(int32_t count, const int32_t* handles, uint32_t dirtyMask, const uint8_t* data,
                                                 const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindings)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const auto found = m_ComputeConstantBuffers.find(handles[i]);
        if (bindings[i] < 0 || found == m_ComputeConstantBuffers.end())
            continue;
        // A reference to the map's pointer, so that trading the buffer below also updates the map
        // and the handle stays valid.
        DataBufferGLES*& buffer = found->second;
        if ((dirtyMask & (1u << i)) != 0)
        {
            // A buffer the GPU may still read is traded for a fresh one, so the write never waits.
            if (buffer->IsInFlight())
            {
                // The size is read before Release, because the buffer is no longer this device's
                // to use afterwards.
                const uint64_t size = buffer->GetSize();
                buffer->Release();
                buffer = DataBuffersGLES::Get().GetBuffer(size, kDataBufferConstantDynamic, false);
            }
            buffer->Upload(0, sizes[i], data + offsets[i]);
        }
        // This follows the possible trade, so the use is recorded on the buffer that is actually
        // bound. Buffers that were not dirty are recorded and bound as well.
        buffer->RecordUse();
        m_Api.BindUniformBuffer(bindings[i], buffer->GetName());
    }
}

// ---- Resources and dispatch --------------------------------------------------------------------

void GfxDeviceGLES::UpdateComputeResources(const GfxComputeResources& resources)
{
    for (int32_t i = 0; i < resources.textureCount; ++i)
    {
        const GfxComputeTextureBinding& binding = resources.textures[i];
        // A zero or unknown texture ID is skipped, which leaves the unit with whatever was bound
        // to it before.
        const GLESTexture* record = binding.texture.m_ID != 0 ? TextureIdMapGLES::Get(binding.texture.m_ID) : nullptr;
        if (record == nullptr)
            continue;
        // Requests a barrier for the texture's last shader write, so that the sampling sees the
        // finished result.
        m_Barriers.MarkPending(kBarrierTextureFetch, record->writeStamp);
        m_DeviceState.SetTexture(record->name, record->target, binding.unit, 0xFFFFFFFFu);
    }
    // Bound as read only, so the buffer gets no new write stamp, and no counter is attached.
    for (int32_t i = 0; i < resources.bufferCount; ++i)
        BindBufferForRandomWrite(resources.buffers[i].bufferID, resources.buffers[i].binding, -1, -1, true, false);
    for (int32_t i = 0; i < resources.randomWriteCount; ++i)
    {
        const GfxComputeRandomWrite& entry = resources.randomWrites[i];
        // A negative binding, meaning bit 31 is set, marks a texture and the remaining bits are
        // the image unit: 0x80000002 is unit 2. Other values are buffer bindings, possibly with an
        // append counter.
        if (entry.binding < 0)
            BindTextureAsImage(entry.texture.m_ID, entry.binding & 0x7FFFFFFF, entry.level);
        else
            BindBufferForRandomWrite(entry.bufferID, entry.binding, entry.counterBinding, entry.counterOffset, false, true);
    }
}

// Makes the program current and flushes the barriers requested while binding. It must run after
// all resources are bound and directly before the dispatch, or later requests would miss it.
// Returns false for a null program, and the callers then skip the dispatch.
bool GfxDeviceGLES::BeginDispatch(GfxComputeProgram* program)
{
    const ComputeProgramGLES* holder = AsProgram(program);
    if (holder == nullptr)
        return false;
    m_Api.UseProgram(holder->program);
    // The draw program goes back to GL at the next draw.
    if (m_CurrentProgram != nullptr)
        m_CurrentProgram->MarkNeedsBinding();
    m_Barriers.SetMask(MemoryBarriersGLES::kDispatchMask);
    m_Barriers.Flush(m_Api);
    return true;
}

void GfxDeviceGLES::DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z)
{
    if (BeginDispatch(program))
        m_Api.Dispatch(x, y, z);
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(GfxComputeProgram* program, GfxBuffer* arguments, uint32_t offset)
{
    if (arguments == nullptr)
        return;
    BufferGLES& buffer = *static_cast<BufferGLES*>(arguments);
    // The arguments may have been written by a shader, so the command barrier is requested before
    // BeginDispatch, whose flush issues it. Buffers without a compute record carry no write stamp
    // and need no request.
    if (buffer.HasComputeRecord())
        m_Barriers.MarkPending(kBarrierCommand, buffer.m_Compute.writeStamp);
    if (BeginDispatch(program))
        m_Api.DispatchIndirect(buffer.GetGLName(), offset);
}

// ---- Buffer data -------------------------------------------------------------------------------

void GfxDeviceGLES::SetComputeBufferData(GfxBuffer* buffer, const void* data, uint32_t size, uint32_t destinationOffset)
{
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    if (gles == nullptr || data == nullptr || !gles->HasComputeRecord() || gles->GetDataBuffer() == nullptr)
        return;
    ComputeBufferRecordGLES& compute = gles->m_Compute;
    // Issued at once because the upload follows immediately and must land after earlier shader
    // writes to the buffer.
    m_Barriers.IssueNow(m_Api, kBarrierBufferUpdate, compute.writeStamp);
    if (size == 0)
        size = gles->GetSize();
    // Adding in 64 bits prevents a wrap. A size of 0 was already turned into the full size, so it
    // passes only with offset 0: offset 16 on a 64-byte buffer gives 80 and is rejected.
    if (uint64_t(destinationOffset) + size > gles->GetSize())
        return;
    gles->GetDataBuffer()->Upload(destinationOffset, size, data);
    compute.writeStamp = m_Barriers.GetCounter();
    m_Barriers.MarkPending(kBarrierBufferUpdate, compute.writeStamp);
}

void GfxDeviceGLES::GetComputeBufferData(GfxBuffer* buffer, void* destination, uint32_t size, uint32_t sourceOffset)
{
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    if (gles == nullptr || destination == nullptr || gles->GetDataBuffer() == nullptr)
        return;
    // Reading back also works for buffers without a compute record; they have no shader-write
    // stamp to wait for.
    if (gles->HasComputeRecord())
        m_Barriers.IssueNow(m_Api, kBarrierBufferUpdate, gles->m_Compute.writeStamp);
    if (size == 0)
        size = gles->GetSize();
    if (uint64_t(sourceOffset) + size > gles->GetSize())
        return;
    // The mapping is not unsynchronized, so it can stall until the GPU has finished writing the
    // buffer. If mapping fails, destination is left untouched.
    if (const void* mapped = gles->GetDataBuffer()->Map(sourceOffset, size, GL_MAP_READ_BIT))
    {
        std::memcpy(destination, mapped, size);
        gles->GetDataBuffer()->Unmap();
    }
}

void GfxDeviceGLES::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    if (gles == nullptr || gles->GetCounterBuffer() == nullptr)
        return;
    // The value goes into the buffer's own counter buffer first, and below also into the shared
    // slot if the count currently lives there. Otherwise shaders would go on from the old count.
    gles->GetCounterBuffer()->Upload(0, 4, &value);
    const int32_t slot = gles->m_Compute.counterSlot;
    if (slot >= 0 && m_CounterOwners[slot] == gles)
        m_Api.BufferSubData(m_CounterBuffer, kGLBufferTargetCopyWrite, slot * 4, 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t destinationOffset)
{
    BufferGLES* from = static_cast<BufferGLES*>(source);
    BufferGLES* to = static_cast<BufferGLES*>(destination);
    // counterBinding is set only by BindAppendCounter, so a source whose counter was never bound
    // copies nothing. The last test ensures that the 4-byte count fits at the destination offset.
    if (from == nullptr || to == nullptr || !from->HasComputeRecord() || !to->HasComputeRecord() || from->m_Compute.counterBinding < 0 ||
        m_CounterBuffer == 0 || from->GetCounterBuffer() == nullptr || to->GetDataBuffer() == nullptr ||
        uint64_t(destinationOffset) + 4 > to->GetSize())
        return;
    // The copy runs right away, so earlier writes to the source, its counter and the destination
    // must be finished first.
    m_Barriers.IssueNow(m_Api, kBarrierBufferUpdate, from->m_Compute.writeStamp);
    m_Barriers.IssueNow(m_Api, kBarrierAtomicCounter, from->m_Compute.counterStamp);
    m_Barriers.IssueNow(m_Api, kBarrierBufferUpdate, to->m_Compute.writeStamp);
    const int32_t slot = from->m_Compute.counterSlot;
    // The shared slot holds the live count while the source owns it. Otherwise the count has been
    // moved back to the source's own counter buffer, at offset 0.
    if (slot >= 0 && m_CounterOwners[slot] == from)
        m_Api.CopyBufferSubData(m_CounterBuffer, to->GetGLName(), slot * 4, destinationOffset, 4);
    else
        m_Api.CopyBufferSubData(from->GetCounterBuffer()->GetName(), to->GetGLName(), 0, destinationOffset, 4);
}

void GfxDeviceGLES::CopyBuffer(GfxBuffer* source, GfxBuffer* destination)
{
    BufferGLES* from = static_cast<BufferGLES*>(source);
    BufferGLES* to = static_cast<BufferGLES*>(destination);
    // The copy covers the whole buffer, so both sizes must be equal; a mismatch copies nothing.
    if (from == nullptr || to == nullptr || from->GetDataBuffer() == nullptr || to->GetDataBuffer() == nullptr || from->GetSize() != to->GetSize())
        return;
    m_Api.CopyBufferSubData(from->GetGLName(), to->GetGLName(), 0, 0, from->GetSize());
}
