// Turns a linked GL program into engine parameter records by querying GL for uniform blocks,
// uniforms, atomic counters and storage blocks. Uniform blocks come first, because later uniforms
// find their buffer through the block-to-buffer list; counters gathered in the uniform loop are
// paired with storage blocks after it, and buffer sizes are calculated last. Each uniform travels
// as one record through struct, matrix and array-name decoding, and a step may rename it, change
// its type or drop it. The raw GL names kept on the way let a second program from the same source
// look up its own locations without a full reflection.
#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/GfxDevice/opengles/GpuProgramParamsGLES"
#include "Runtime/GfxDevice/opengles/GpuProgramParamsGLES.h"

#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderSourceBlocks.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
// GL counts the terminator in this size, so at most 1023 characters of a name are received.
constexpr GLsizei kNameCapacity = 1024;
constexpr int32_t kKindValue = 1;
constexpr int32_t kKindVectorizedMatrix = 3;

// The value parameter a GL type gives: base type and components, or rows by columns for matrices.
struct ValueType
{
    GLenum glType;
    int32_t baseType;
    // Vectors keep rows at 1 and put their component count in columns. GL names matrices columns
    // first, so GL_FLOAT_MAT2x3 is stored as 3 rows by 2 columns.
    int32_t rows;
    int32_t columns;
    bool matrix;
};

constexpr ValueType kValueTypes[] = {
    {GL_FLOAT, 0, 1, 1, false},
    {GL_FLOAT_VEC2, 0, 1, 2, false},
    {GL_FLOAT_VEC3, 0, 1, 3, false},
    {GL_FLOAT_VEC4, 0, 1, 4, false},
    {GL_INT, 1, 1, 1, false},
    {GL_INT_VEC2, 1, 1, 2, false},
    {GL_INT_VEC3, 1, 1, 3, false},
    {GL_INT_VEC4, 1, 1, 4, false},
    {GL_BOOL, 2, 1, 1, false},
    {GL_BOOL_VEC2, 2, 1, 2, false},
    {GL_BOOL_VEC3, 2, 1, 3, false},
    {GL_BOOL_VEC4, 2, 1, 4, false},
    {GL_UNSIGNED_INT, 5, 1, 1, false},
    {GL_UNSIGNED_INT_VEC2, 5, 1, 2, false},
    {GL_UNSIGNED_INT_VEC3, 5, 1, 3, false},
    {GL_UNSIGNED_INT_VEC4, 5, 1, 4, false},
    {GL_FLOAT_MAT2, 0, 2, 2, true},
    {GL_FLOAT_MAT3, 0, 3, 3, true},
    {GL_FLOAT_MAT4, 0, 4, 4, true},
    {GL_FLOAT_MAT2x3, 0, 3, 2, true},
    {GL_FLOAT_MAT2x4, 0, 4, 2, true},
    {GL_FLOAT_MAT3x2, 0, 2, 3, true},
    {GL_FLOAT_MAT3x4, 0, 4, 3, true},
    {GL_FLOAT_MAT4x2, 0, 2, 4, true},
    {GL_FLOAT_MAT4x3, 0, 3, 4, true},
};

// Matrix types of "hlslcc_mtx<R>x<C>" names, indexed by (C - 2) * 3 + (R - 2).
constexpr GLenum kVectorizedMatrixTypes[9] = {
    GL_FLOAT_MAT2,
    GL_FLOAT_MAT2x3,
    GL_FLOAT_MAT2x4,
    GL_FLOAT_MAT3x2,
    GL_FLOAT_MAT3,
    GL_FLOAT_MAT3x4,
    GL_FLOAT_MAT4x2,
    GL_FLOAT_MAT4x3,
    GL_FLOAT_MAT4,
};

// Null means the type is not a plain value. The reflection loop depends on that to pass atomic
// counters and samplers on to its later branches, so neither may be added to the table.
const ValueType* FindValueType(GLenum type)
{
    for (const ValueType& entry : kValueTypes)
        if (entry.glType == type)
            return &entry;
    return nullptr;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // The compare length is cut to what the text holds, so a text shorter than the prefix compares
    // unequal and gives false.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

struct BlockInfo
{
    // Kept next to the name because sorting by binding moves the records away from GL's own order.
    GLuint blockIndex;
    GLint binding;
    std::string name;
    GLint size;
};

// Reads the program's uniform blocks, settles their bindings and adds one constant buffer per
// block in binding order; blockToBuffer maps a GL block index to its buffer's list index.
void ReflectUniformBlocks(ApiGLES& api, GLuint program, GpuProgramParameters& parameters, std::vector<int32_t>& blockToBuffer)
{
    const GraphicsCaps& caps = api.GetCaps();
    GLint count = 0;
    api.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
    if (count <= 0)
        return;
    std::vector<BlockInfo> blocks(static_cast<size_t>(count));
    // Bindings written in the shader survive only if the context has them and no two blocks share
    // one. Two blocks both left at binding 0, for example, make every block get a new number.
    bool keepBindings = caps.gles.hasLevel31Binding;
    for (GLint i = 0; i < count; ++i)
    {
        blocks[i].blockIndex = GLuint(i);
        blocks[i].binding = i;
        if (caps.gles.hasLevel31Binding)
        {
            api.glGetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_BINDING, &blocks[i].binding);
            // Comparing with the earlier blocks alone is enough: each pair is then tested once,
            // when its later block is read.
            for (GLint j = 0; j < i; ++j)
                if (blocks[j].binding == blocks[i].binding)
                    keepBindings = false;
        }
    }
    for (GLint i = 0; i < count; ++i)
    {
        if (!keepBindings)
        {
            // Renumbering covers all blocks or none. Using the block index gives unique bindings,
            // and a mix of old and new numbers could collide again.
            blocks[i].binding = i;
            api.glUniformBlockBinding(program, GLuint(i), GLuint(i));
        }
        char name[kNameCapacity];
        GLsizei length = 0;
        api.glGetActiveUniformBlockName(program, GLuint(i), kNameCapacity, &length, name);
        blocks[i].name.assign(name, size_t(std::max(length, 0)));
        GLint size = 0;
        api.glGetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        // Rounds up to a multiple of 16 bytes: 20 becomes 32, while 32 stays 32.
        blocks[i].size = (size + 15) & ~15;
    }
    // Buffers are added in binding order, but the map stays keyed by GL's block index. With blocks
    // 0 and 1 at bindings 5 and 2, block 1 is added first and block 0 second.
    std::vector<BlockInfo> ordered = blocks;
    std::stable_sort(ordered.begin(), ordered.end(), [](const BlockInfo& a, const BlockInfo& b) { return a.binding < b.binding; });
    blockToBuffer.assign(size_t(count), -1);
    for (const BlockInfo& block : ordered)
    {
        // Compares just the 15 characters of the prefix, so any ending after it still marks the
        // block as instancing data.
        const bool instancing = block.name.compare(0, 15, "VuzadInstancing") == 0;
        blockToBuffer[block.blockIndex] = parameters.AddConstantBuffer(block.name.c_str(), block.size, block.binding, instancing ? 1 : 0);
    }
}

GLint ActiveUniformValue(ApiGLES& api, GLuint program, GLuint index, GLenum property)
{
    // Stays -1 if GL writes nothing. GL itself also answers -1 for the offset and block index of a
    // uniform outside any block, so callers can treat a negative value as "not in a block".
    GLint value = -1;
    api.glGetActiveUniformsiv(program, 1, &index, property, &value);
    return value;
}

// One uniform as reflection carries it from step to step.
struct Uniform
{
    GLuint index;
    std::string name;
    GLenum type;
    GLint arraySize;
    // The meaning changes along the way: a uniform location in the default block, a byte offset
    // for a block member or atomic counter, and an offset relative to the struct once a struct
    // member is resolved.
    GLint location;
    // List index of the constant buffer, or -1 for the default block. For an atomic counter it
    // holds the index of its atomic counter buffer instead.
    int32_t buffer;
    int32_t structIndex;
    int32_t kind;
};

// Struct members of uniform blocks: false when the uniform is to be skipped (logged where the
// name is refused); a member of element 0 continues as a parameter named by the member part.
bool ResolveStructMember(ApiGLES& api, GLuint program, GpuProgramParameters& parameters, Uniform& uniform)
{
    core::string structName, memberName, error;
    int32_t elementIndex = 0;
    // A name without struct form continues unchanged. A struct-form name that is refused comes
    // back with true and an error text, which is reported below, after the instancing and block
    // checks.
    if (!ParseStructParameterName(uniform.name.c_str(), structName, memberName, elementIndex, error))
        return true;
    if (!api.GetCaps().gles.hasInstancing)
    {
        VZ_REPORT(kModeWarning, "GLSL: ignoring struct parameter '%s'.", uniform.name.c_str());
        return false;
    }
    if (uniform.buffer < 0)
    {
        VZ_REPORT(kModeError, "GLSL: struct parameter '%s' resides outside of a uniform block.", uniform.name.c_str());
        return false;
    }
    if (error.size() != 0)
    {
        VZ_REPORT(kModeError, "GLSL: %s. Ignoring.", error.c_str());
        return false;
    }
    const int32_t structID = FastPropertyName(structName.c_str()).index;
    int32_t structIndex = parameters.FindStruct(uniform.buffer, structID);
    // Elements past the first add no parameters and just widen the array: a name with index 3
    // makes the size at least 4. The struct must already exist, and it is element 0 that creates
    // it.
    if (elementIndex > 0)
    {
        if (structIndex < 0)
        {
            VZ_REPORT(kModeError, "GLSL: unexpected struct parameter '%s'.", uniform.name.c_str());
            return false;
        }
        GpuProgramParameters::StructParameter& entry = (*parameters.GetStructs(uniform.buffer))[structIndex];
        entry.m_ArraySize = std::max(entry.m_ArraySize, elementIndex + 1);
        return false;
    }
    // The stride is the distance to the same member of element 1.
    const size_t open = uniform.name.find('[');
    const size_t close = uniform.name.find("].", open);
    // Swaps the index for 1 and keeps the rest. In "items[0].color" the bracket opens at 5 and
    // closes at 7, so "items[" + "1" + "].color" gives "items[1].color".
    const std::string secondName = uniform.name.substr(0, open + 1) + "1" + uniform.name.substr(close);
    const char* secondNames[1] = {secondName.c_str()};
    GLuint secondIndex = GL_INVALID_INDEX;
    api.glGetUniformIndices(program, 1, secondNames, &secondIndex);
    // GL reports names that are not active with this value, so a struct array without an active
    // element 1 has no measurable stride and its member is dropped.
    if (secondIndex == GL_INVALID_INDEX)
    {
        VZ_REPORT(kModeError, "GLSL: Cannot determine the struct size for '%s'.", uniform.name.c_str());
        return false;
    }
    const GLint offset = uniform.location;
    if (structIndex < 0)
    {
        // The stride is the difference of the two offsets: a member at 16 in element 0 and at 48
        // in element 1 gives 32.
        const GLint secondOffset = ActiveUniformValue(api, program, secondIndex, GL_UNIFORM_OFFSET);
        structIndex = parameters.AddStruct(uniform.buffer, structName.c_str(), offset, secondOffset - offset, 1);
    }
    GpuProgramParameters::StructParameter& entry = (*parameters.GetStructs(uniform.buffer))[structIndex];
    // Members need not arrive in offset order. When a lower one turns up, the struct's base moves
    // down and the recorded members move up by the same amount, so their absolute places hold:
    // with base 16 and a new member at 0, a member at relative 0 becomes 16.
    if (offset < entry.m_Offset)
    {
        const int32_t shift = entry.m_Offset - offset;
        for (GpuProgramParameters::StructMember& member : entry.m_Members)
            member.m_Offset += shift;
        entry.m_Offset = offset;
    }
    uniform.name = memberName.c_str();
    uniform.location = offset - entry.m_Offset;
    uniform.structIndex = structIndex;
    return true;
}

// "hlslcc_mtx<R>x<C>name" arrays of vectors become matrices; false when refused.
bool ResolveVectorizedMatrix(Uniform& uniform)
{
    if (uniform.type != GL_FLOAT_VEC4)
    {
        ErrorString("GLSL: Invalid type in hlslcc vectorized matrix");
        return false;
    }
    const std::string& name = uniform.name;
    // The prefix is 10 characters long, so the row digit is at 10, the "x" at 11, the column digit
    // at 12 and the real name starts at 13. Names too short for this give 0 and fail the range
    // test.
    const int32_t rows = name.size() > 12 ? name[10] - '0' : 0;
    const int32_t columns = name.size() > 12 ? name[12] - '0' : 0;
    if (rows < 2 || rows > 4 || columns < 2 || columns > 4)
    {
        ErrorString("GLSL: Invalid matrix dimensions in shader!");
        return false;
    }
    const size_t reportedLength = name.size();
    // For "hlslcc_mtx4x3" this is (3 - 2) * 3 + (4 - 2) = 5, GL_FLOAT_MAT3x4, which the value
    // table lists as 4 rows by 3 columns.
    uniform.type = kVectorizedMatrixTypes[(columns - 2) * 3 + (rows - 2)];
    // One vector holds one column, so 8 vectors of a four-column matrix are an array of 2
    // matrices.
    uniform.arraySize /= columns;
    uniform.name.erase(0, 13);
    // A single matrix is still reported as an array of vectors and ends in "[0]". The suffix goes
    // here, so that the array test afterwards sees a plain name. Length 17 is the 13-character
    // prefix, one name character and "[0]".
    if (uniform.arraySize == 1 && reportedLength >= 17 && uniform.name.size() >= 3 && uniform.name[uniform.name.size() - 3] == '[')
        uniform.name.resize(uniform.name.size() - 3);
    uniform.kind = kKindVectorizedMatrix;
    return true;
}
// An atomic counter as reflection records it, until a storage block of its name takes it.
struct CounterRecord
{
    std::string name;
    GLint binding;
    GLint offset;
};

// The bindings of the program's atomic counter buffers, in resource order.
std::vector<GLint> ReflectAtomicCounterBuffers(ApiGLES& api, GLuint program)
{
    GLint count = 0;
    api.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
    // The position in this list is the value GL gives as a uniform's atomic counter buffer index,
    // which lets the uniform loop turn that index into a binding.
    std::vector<GLint> bindings(size_t(std::max(count, 0)), -1);
    const GLenum property = GL_BUFFER_BINDING;
    for (GLint i = 0; i < count; ++i)
        api.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 1, &property, 1, nullptr, &bindings[size_t(i)]);
    return bindings;
}

// One buffer parameter per storage block, at its binding, with the counter of the same name; the
// counters no block takes get a buffer parameter of their own without binding.
void ReflectStorageBlocks(ApiGLES& api, GLuint program, GpuProgramParameters& parameters, std::vector<CounterRecord>& counters)
{
    struct Entry
    {
        std::string name;
        GLint binding = -1;
        GLint counterBinding = -1;
        GLint counterOffset = -1;
    };
    // Indexed by binding, so parameters come out in binding order. Gaps between bindings remain
    // entries with an empty name and are skipped when the parameters are added.
    std::vector<Entry> entries;
    GLint count = 0;
    api.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char nameBuffer[kNameCapacity];
        GLsizei length = 0;
        api.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), kNameCapacity, &length, nameBuffer);
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = -1;
        api.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr, &binding);
        if (binding < 0)
            continue;
        Entry entry{std::string(nameBuffer, size_t(std::max(length, 0))), binding, -1, -1};
        const auto counter = std::find_if(counters.begin(), counters.end(), [&](const CounterRecord& c) { return c.name == entry.name; });
        if (counter != counters.end())
        {
            entry.counterBinding = counter->binding;
            entry.counterOffset = counter->offset;
            // Taking the counter out leaves exactly the unclaimed ones for the last loop.
            counters.erase(counter);
        }
        // A block at binding 3 grows an empty list to 4 entries.
        if (entries.size() <= size_t(binding))
            entries.resize(size_t(binding) + 1);
        entries[size_t(binding)] = entry;
    }
    for (const Entry& entry : entries)
        if (!entry.name.empty())
            parameters.AddBufferParam(entry.name.c_str(), entry.binding, entry.counterBinding, entry.counterOffset, nullptr);
    for (const CounterRecord& counter : counters)
        parameters.AddBufferParam(counter.name.c_str(), -1, counter.binding, counter.offset, nullptr);
}
}

const std::string* UniformTableGLES::FindValue(int32_t nameID) const
{
    // The first match wins. The returned pointer refers into the table, so it holds only until the
    // values list is changed.
    for (const Value& value : values)
        if (value.nameID == nameID)
            return &value.glName;
    return nullptr;
}

void ReflectGpuProgramGLES(ApiGLES& api, GLuint program, GpuProgramParameters& parameters, UniformTableGLES* table)
{
    const GraphicsCaps& caps = api.GetCaps();
    const bool useUniformBuffers = caps.gles.hasUniformBuffer;
    // Remains empty when the program has no active blocks; the range test in the loop then gives
    // buffer -1.
    std::vector<int32_t> blockToBuffer;
    if (useUniformBuffers)
        ReflectUniformBlocks(api, program, parameters, blockToBuffer);
    const bool useStorageBuffers = caps.gles.hasComputeShader;
    const std::vector<GLint> counterBuffers = useStorageBuffers ? ReflectAtomicCounterBuffers(api, program) : std::vector<GLint>();
    std::vector<CounterRecord> counters;

    GLint uniformCount = 0;
    api.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniformCount);
    // Counts accepted samplers alone, so units handed out from it have no gaps.
    GLint samplerCount = 0;
    for (GLint i = 0; i < uniformCount; ++i)
    {
        char nameBuffer[kNameCapacity];
        GLsizei length = 0;
        Uniform uniform{GLuint(i), std::string(), 0, 0, -1, -1, -1, kKindValue};
        api.glGetActiveUniform(program, GLuint(i), kNameCapacity, &length, &uniform.arraySize, &uniform.type, nameBuffer);
        uniform.name.assign(nameBuffer, size_t(std::max(length, 0)));
        if (StartsWith(uniform.name, "gl_"))
            continue;
        // The decoding below rewrites uniform.name, while GL knows the uniform by its raw
        // spelling. Later lookups in a variant need this copy.
        const std::string glName = uniform.name;
        uniform.location = api.glGetUniformLocation(program, glName.c_str());
        // GL gives no location to block members and atomic counters, so -1 is the sign to ask for
        // an offset and a block instead.
        if (uniform.location == -1 && useUniformBuffers)
        {
            uniform.location = ActiveUniformValue(api, program, uniform.index, GL_UNIFORM_OFFSET);
            const GLint block = ActiveUniformValue(api, program, uniform.index, GL_UNIFORM_BLOCK_INDEX);
            uniform.buffer = block >= 0 && size_t(block) < blockToBuffer.size() ? blockToBuffer[block] : -1;
            // A counter belongs to no uniform block, so the free buffer field takes its atomic
            // counter buffer index. Other uniforms outside a block get -1 from GL.
            if (uniform.buffer == -1 && useStorageBuffers)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                api.glGetProgramResourceiv(program, GL_UNIFORM, uniform.index, 1, &property, 1, nullptr, &uniform.buffer);
            }
        }

        // Struct names are resolved first because what remains, the member part, can itself carry
        // the matrix prefix tested next.
        if (!ResolveStructMember(api, program, parameters, uniform))
            continue;
        if (StartsWith(uniform.name, "hlslcc_mtx") && !ResolveVectorizedMatrix(uniform))
            continue;

        // Set when the name ends in "[0]"; those three characters are cut, so "weights[0]" becomes
        // "weights".
        bool zeroSuffix = false;
        const bool isArray = IsArrayParameterName(uniform.name.c_str(), uniform.name.size(), uniform.arraySize, &zeroSuffix);
        if (zeroSuffix)
            uniform.name.resize(uniform.name.size() - 3);
        if (!isArray)
        {
            // Size 0 tells a plain value from an array of one. The 11-character comparison prefix
            // is also cut here: "hlslcc_zcmpShadow" becomes "Shadow".
            uniform.arraySize = 0;
            if (StartsWith(uniform.name, "hlslcc_zcmp"))
                uniform.name.erase(0, 11);
        }

        const char* name = uniform.name.c_str();
        if (const ValueType* value = FindValueType(uniform.type))
        {
            if (value->matrix)
                parameters.AddMatrixParam(name,
                                          uniform.location,
                                          uniform.arraySize,
                                          value->baseType,
                                          value->rows,
                                          value->columns,
                                          uniform.buffer,
                                          uniform.structIndex,
                                          nullptr,
                                          uniform.kind == kKindVectorizedMatrix);
            else
                parameters.AddVectorParam(
                    name, uniform.location, uniform.arraySize, value->baseType, value->columns, uniform.buffer, uniform.structIndex, nullptr);
            // Block members reach a variant through their buffer binding. A location per program
            // is needed just for default-block values, so those alone are remembered.
            if (table != nullptr && uniform.buffer < 0 && uniform.structIndex < 0 && uniform.location >= 0)
            {
                // The key is the decoded name the parameters use, the stored text the raw GL name.
                const int32_t nameID = FastPropertyName(name).index;
                table->values.push_back(UniformTableGLES::Value{nameID, glName});
                int32_t builtin;
                if (value->matrix && FindBuiltinObjectMatrix(name, builtin))
                    table->builtinNames[builtin] = glName;
            }
            continue;
        }
        if (uniform.type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            if (!useStorageBuffers)
                continue;
            // "<buffer>_counter" is the append counter of the storage block "<buffer>".
            std::string counterName = uniform.name;
            // Nine characters ensure that something is left after cutting the eight of "_counter":
            // "particles_counter" becomes "particles", while a bare "_counter" stays whole.
            if (counterName.size() >= 9 && counterName.compare(counterName.size() - 8, 8, "_counter") == 0)
                counterName.resize(counterName.size() - 8);
            const GLint binding = uniform.buffer >= 0 && size_t(uniform.buffer) < counterBuffers.size() ? counterBuffers[size_t(uniform.buffer)] : -1;
            // For a counter, uniform.location holds the byte offset inside its buffer, since GL
            // gave it no location.
            counters.push_back(CounterRecord{counterName, binding, uniform.location});
            continue;
        }
        const int32_t dimension = api.GetTranslate().GetTextureDimension(uniform.type);
        if (dimension == kTexDimUnknown)
            continue;
        // With level 3.1 bindings the unit equals the sampler's uniform location; otherwise units
        // count up from 0, so the third sampler gets unit 2.
        const GLint unit = caps.gles.hasLevel31Binding ? uniform.location : samplerCount;
        api.glUniform1i(uniform.location, unit);
        // The top bit tells a buffer texture's unit from a storage block's binding in the same
        // parameter list: unit 3 is stored as 0x80000003.
        if (dimension == kTexDimBuffer)
            parameters.AddBufferParam(name, int32_t(uint32_t(unit) | 0x80000000u), -1, -1, nullptr);
        else
            parameters.AddTextureParam(name, unit, -1, uniform.type == GL_SAMPLER_2D_MULTISAMPLE, dimension, nullptr);
        ++samplerCount;
        if (table != nullptr)
            table->samplers.push_back(UniformTableGLES::Sampler{glName, unit});
    }
    // Has to follow the loop, which gathers the counters that the blocks are matched against.
    if (useStorageBuffers)
        ReflectStorageBlocks(api, program, parameters, counters);
    parameters.CalculateBufferSize();
}

void ResolveVariantUniformsGLES(ApiGLES& api, GLuint variant, const GpuProgramParameters& parameters, const UniformTableGLES& table,
                                std::vector<GLint>& valueLocations, GLint builtinLocations[6])
{
    // Block bindings belong to a program object, so the variant needs its own. Block i gets
    // binding i as in reflection, which relies on both programs listing their blocks in the same
    // order.
    if (api.GetCaps().gles.hasUniformBuffer && !api.GetCaps().gles.hasLevel31Binding)
    {
        GLint count = 0;
        api.glGetProgramiv(variant, GL_ACTIVE_UNIFORM_BLOCKS, &count);
        for (GLint i = 0; i < count; ++i)
            api.glUniformBlockBinding(variant, GLuint(i), GLuint(i));
    }
    const dynamic_array<GpuProgramParameters::ValueParameter>& values = parameters.GetValueParams();
    // Entries run parallel to the value parameters. Those missing from the table, such as block
    // members, keep -1, a location that GL ignores when a uniform is set.
    valueLocations.assign(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i)
        if (const std::string* glName = table.FindValue(values[i].m_Name))
            valueLocations[i] = api.glGetUniformLocation(variant, glName->c_str());
    // An empty name means that reflection met no such matrix, which gives -1 without asking GL.
    for (int32_t i = 0; i < 6; ++i)
        builtinLocations[i] = table.builtinNames[i].empty() ? -1 : api.glGetUniformLocation(variant, table.builtinNames[i].c_str());
    // A sampler that the variant does not use gets location -1, and GL ignores the call. The units
    // are written into the current program, so that must be the variant.
    for (const UniformTableGLES::Sampler& sampler : table.samplers)
        api.glUniform1i(api.glGetUniformLocation(variant, sampler.glName.c_str()), sampler.unit);
}
